#pragma once

#include <pugixml.hpp>
#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <unordered_set>
#include <vector>

#include "tessaro/models/Numbering.h"
#include "tessaro/models/Paragraph.h"
#include "tessaro/models/Relationship.h"
#include "tessaro/models/Revision.h"
#include "tessaro/reader/ParagraphSemantics.h"
#include "tessaro/reader/SharedRuns.h"
#include "tessaro/xml/XMLPart.h"

namespace tessaro::reader {

// The revision ids taken so far in one package read. Word gives every
// tracked change its own id, but some writers repeat one (an insertion and a
// deletion both "1"); a repeated id would let accepting one change resolve
// the other's runs, so the later change gets an id of its own.
class RevisionIdRegistry {
 public:
  // The id to use for a change read with `id`.
  std::int64_t claim(std::int64_t id) {
    if (taken_.insert(id).second) {
      highest_ = std::max(highest_, id);
      return id;
    }
    renumbered_ = true;
    while (!taken_.insert(++highest_).second) {
    }
    return highest_;
  }

  // True once a claim was given another id than the one it asked for.
  bool renumbered() const noexcept { return renumbered_; }

  // Takes in what `later` holds, as if its claims had come after this
  // registry's: false, taking nothing, when an id is in both (those claims
  // would then have been given other ids).
  bool absorb(const RevisionIdRegistry& later) {
    for (const std::int64_t id : later.taken_) {
      if (taken_.count(id) != 0) return false;
    }
    taken_.insert(later.taken_.begin(), later.taken_.end());
    highest_ = std::max(highest_, later.highest_);
    renumbered_ = renumbered_ || later.renumbered_;
    return true;
  }

 private:
  std::unordered_set<std::int64_t> taken_;
  std::int64_t highest_ = 0;
  bool renumbered_ = false;
};

// What reading the block content of one part needs besides its XML: the
// part's relationships (for link targets), the document's styles and
// numbering (for classifying paragraphs), and the time of reading (the date
// of a tracked change that carries none).
struct BlockReadContext {
  const RelationshipsCollection& relationships;
  const std::vector<StyleInfo>& styles;
  const Numbering& numbering;
  Revision::Date readingTime;
  // A header, footer or notes part names its hyperlinks with its file name
  // ("header1.xml:rId3@2"), so their ids are unique across the package.
  std::optional<std::string> hyperlinkPrefix{};
  // Filled as the part's paragraphs are read.
  mutable SemanticsOfRead semantics{};
  // Shared by every part of one package read; none when reading alone.
  RevisionIdRegistry* revisionIds = nullptr;
  // Runs of equal bytes and value read so far, held once; none for a read
  // that drops its blocks as it goes (the table would keep them).
  SharedRuns* runs = nullptr;
};

// One w:p. Every element child after w:pPr becomes the next child of the
// paragraph: runs (direct ones, and those of revision wrappers holding only
// runs, marked with the revision), hyperlinks, content controls, simple
// fields, alternate content, bookmark, comment, permission and proofing
// markers. Anything else is a kept element as read (smart tags, custom XML,
// bidirectional blocks), and so is an element the model cannot hold (a
// marker without a usable id, a proofing mark of an unknown type, a bookmark
// start without a name, a wrapper holding more than runs, a second w:pPr),
// so that nothing read is lost.
//
// The first w:pPr gives the properties; its w:pPrChange gives the first
// revision and marks the paragraph as format-changed with the old
// properties. A direct run's w:rPrChange gives a format-change revision.
// w14:paraId and w14:textId (when not empty) and the other attributes of the
// w:p are kept; the semantic annotation is set from the properties, the runs,
// the styles and the numbering. The paragraph keeps its source for writing
// back unchanged. Never fails.
Paragraph parseParagraph(const XMLPart& part, pugi::xml_node p, const BlockReadContext& context);

}  // namespace tessaro::reader
