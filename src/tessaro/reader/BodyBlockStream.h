#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "tessaro/models/Numbering.h"
#include "tessaro/models/Relationship.h"
#include "tessaro/reader/BodyReader.h"
#include "tessaro/reader/ParagraphReader.h"
#include "tessaro/zip/PackageArchive.h"

namespace tessaro::reader {

// Where the body stands in a main document part, found by a light scan of
// its bytes: the root's and the body's start tags, and the body's content
// [contentBegin, contentEnd) (its end tag starts at contentEnd).
struct BodyLayout {
  // One block element of the body: its bytes [begin, end) in the part.
  struct Span {
    std::size_t begin = 0;
    std::size_t end = 0;
  };
  std::size_t rootBegin = 0;
  std::size_t rootStartTagEnd = 0;
  std::size_t bodyBegin = 0;
  std::size_t contentBegin = 0;
  std::size_t contentEnd = 0;
  std::string rootName;
  std::string bodyName;
  // The body's element children (its blocks), in order, as the scan found
  // them.
  std::vector<Span> spans;
};

// The block children of a main document part's w:body read one at a time,
// so a reader that needs them in order (an export) never holds the DOM or
// the model of the whole body. Each top-level child is cut from the bytes,
// parsed on its own inside copies of the root's and the body's start tags
// (so its namespaces and its nesting depth are those it has in the part),
// with the part's hardening (XMLPart), and read by the body reader. Blocks
// are read the same way on every pass.
class BodyBlockStream {
 public:
  // The part could not be read block by block though it is sound XML (the
  // light scan saw something it does not vouch for): read it whole instead.
  class Unstreamable : public std::runtime_error {
   public:
    Unstreamable() : std::runtime_error("body cannot be read block by block") {}
  };

  // The body of a part whose blocks can be streamed; none when the part is
  // not plainly UTF-8, holds a document type declaration, has no body that
  // is a child of its root (or an element named body before it), an empty
  // body, or markup the scan does not follow. None is never an error: the
  // caller reads the part whole, which refuses what must be refused.
  static std::optional<BodyLayout> locate(std::string_view bytes);

  // The part's bytes without the body's content (for reading the rest of the
  // part, its root attributes and the elements around the body).
  static std::string frameOf(std::string_view bytes, const BodyLayout& layout);

  using Span = BodyLayout::Span;

  // The stream over a part's bytes (the layout locate gave for them), with
  // what the block readers need: the part's relationships, the document's
  // styles and numbering.
  BodyBlockStream(std::string bytes, std::string partPath, BodyLayout layout, RelationshipsCollection relationships,
                  std::vector<StyleInfo> styles, Numbering numbering);
  // The same over bytes shared with other readers of the part.
  BodyBlockStream(std::shared_ptr<const std::string> bytes, std::string partPath, BodyLayout layout,
                  RelationshipsCollection relationships, std::vector<StyleInfo> styles, Numbering numbering);
  // The same over the part `partPath` of a package, decompressed only when
  // the blocks are first read (and kept for later passes), so whoever reads
  // the rest of the package first does not hold it meanwhile.
  BodyBlockStream(PackageArchive package, std::string partPath, BodyLayout layout,
                  RelationshipsCollection relationships, std::vector<StyleInfo> styles, Numbering numbering);

  const std::string& path() const noexcept { return path_; }

  // Reads every block in order and hands them to `visit`, a few at a time:
  // their children (one block element gives one child) and, for a w:sectPr
  // that is the body's last element, the section instead. A block that is not well-formed XML,
  // or nested too deep, fails as reading the whole part fails (the part is
  // then parsed whole for the exact error); Unstreamable when the whole part
  // reads though a block alone did not. The readers' own errors pass on.
  // Not for two threads at once (the part is decompressed on first use).
  void forEach(const std::function<void(ParsedBody& block)>& visit) const;

  // The reading forEach does, with the body cut into stretches
  // (claimedStretchBounds) read side by side, each thread taking the next
  // stretch in turn once it is free: visit(k, block) is called on the thread
  // that reads stretch k with that stretch's blocks in order. Each stretch numbers the tracked changes
  // it meets on its own, so the ids may differ from a read in order's: for
  // readers that do not look at them. Errors as forEach's, the first stretch's
  // first.
  void forEachSideBySide(const std::function<void(std::size_t stretch, ParsedBody& block)>& visit) const;
  // The same, each block element first offered, parsed, to take(k, part,
  // element), in order: one it takes (true) is never read into a model,
  // the others are handed to visit one by one. The body's last piece (which
  // may hold its section) is read as forEachSideBySide reads it.
  using BlockTake = std::function<bool(std::size_t stretch, const XMLPart& part, pugi::xml_node element)>;
  void forEachSideBySide(const std::function<void(std::size_t stretch, ParsedBody& block)>& visit,
                         const BlockTake& take) const;
  // The reading forEachSideBySide does, each block then handed to visit(k,
  // block) on this thread in document order as soon as its stretch k has
  // read it and the blocks before it are visited: the caller works through
  // the body in order while the stretches after the one it is at are read
  // ahead, and a block is dropped once visited. look(k, block) is called
  // first, on the thread that read the stretch, for what can be done side by
  // side (it may empty the block). Tracked changes are numbered as
  // forEachSideBySide numbers them. Errors as forEach's, the first in
  // document order: once a visit throws, the reading ahead ends.
  void forEachInOrder(const std::function<void(std::size_t stretch, ParsedBody& block)>& look,
                      const std::function<void(std::size_t stretch, ParsedBody& block)>& visit) const;
  // How many stretches forEachSideBySide and forEachInOrder read.
  std::size_t stretchesSideBySide() const;

  // Where the stretches of a body read side by side start, and the end (span
  // indexes): one stretch per kStretchBytes of the part (stretchCount), of
  // about equal bytes; {0, spans.size()} when one is enough.
  static std::vector<std::size_t> stretchBounds(const std::vector<Span>& spans, std::size_t partBytes);
  static constexpr std::size_t kStretchBytes = 512 * 1024;
  // The same body cut finer, one stretch per kClaimedStretchBytes (never
  // fewer than stretchBounds gives), for as many threads as stretchBounds
  // has stretches, each taking the next stretch in turn: a thread the
  // machine starts late, or a stretch that reads slowly, then holds up the
  // end by a short stretch rather than by an eighth of the body.
  static std::vector<std::size_t> claimedStretchBounds(const std::vector<Span>& spans, std::size_t partBytes);
  static constexpr std::size_t kClaimedStretchBytes = 128 * 1024;

  // The reading forEach does, over `spans` (the layout's of the same bytes)
  // with the caller's context: for a reader that keeps every block
  // and reads the rest of the package with the same context.
  // Blocks are parsed a few at a time (about kPieceBytes of the part, never
  // splitting one), and handed on together; their sources share `bytes`.
  // Only the blocks of spans [from, to) are read (the body's final section
  // is its last span of all), so parts of one body can be read apart.
  // `take`, when given, is offered each block first, as forEachSideBySide
  // offers it.
  static void readBlocks(const std::shared_ptr<const std::string>& bytes, const std::string& partPath,
                         const std::vector<Span>& spans, std::size_t from, std::size_t to,
                         const BlockReadContext& context, const std::function<void(ParsedBody& block)>& visit,
                         const std::function<bool(const XMLPart&, pugi::xml_node)>* take = nullptr);
  static constexpr std::size_t kPieceBytes = 64 * 1024;

 private:
  BodyBlockStream(std::optional<PackageArchive> package, std::optional<std::string> bytes, std::string partPath,
                  BodyLayout layout, RelationshipsCollection relationships, std::vector<StyleInfo> styles,
                  Numbering numbering);
  const std::shared_ptr<const std::string>& bytes() const;

  std::optional<PackageArchive> package_;
  mutable std::shared_ptr<const std::string> bytes_;
  std::string path_;
  BodyLayout layout_;
  RelationshipsCollection relationships_;
  std::vector<StyleInfo> styles_;
  Numbering numbering_;
  Revision::Date readingTime_;
};

}  // namespace tessaro::reader
