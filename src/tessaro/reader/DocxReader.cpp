#include "tessaro/reader/DocxReader.h"

#include "tessaro/crypto/AgileEncryption.h"
#include "tessaro/crypto/CompoundFile.h"
#include "tessaro/crypto/EncryptedPackageError.h"
#include "tessaro/crypto/PasswordHash.h"
#include "tessaro/zip/ZipHelper.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <exception>
#include <functional>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "tessaro/errors/Warning.h"
#include "tessaro/errors/WordError.h"
#include "tessaro/models/ParagraphId.h"
#include "tessaro/models/ShownText.h"
#include "tessaro/opc/RelationshipsPath.h"
#include "tessaro/package/PackagePath.h"
#include "tessaro/package/StrictNames.h"
#include "tessaro/reader/BodyReader.h"
#include "tessaro/reader/CommentsReader.h"
#include "tessaro/reader/CorePropertiesReader.h"
#include "tessaro/reader/DocumentFrameReader.h"
#include "tessaro/reader/DocumentPasses.h"
#include "tessaro/reader/ImageReader.h"
#include "tessaro/reader/NumberingReader.h"
#include "tessaro/reader/PlainTextWalk.h"
#include "tessaro/reader/ReaderSupport.h"
#include "tessaro/reader/RelationshipsReader.h"
#include "tessaro/reader/SettingsReader.h"
#include "tessaro/reader/StoryPartReader.h"
#include "tessaro/reader/StylesReader.h"
#include "tessaro/threads/SideBySide.h"
#include "tessaro/unicode/Utf8.h"
#include "tessaro/xml/AnnotationIds.h"
#include "tessaro/xml/RootAttributesReader.h"
#include "tessaro/xml/XMLPart.h"
#include "tessaro/zip/DeflatePieces.h"
#include "tessaro/zip/StreamPieces.h"

namespace tessaro {
namespace {

namespace fs = std::filesystem;

constexpr const char* kFootnotesPart = "word/footnotes.xml";
constexpr const char* kEndnotesPart = "word/endnotes.xml";
// Below these sizes (of the package with notes parts, of the main part)
// waking other threads costs more than reading the notes parts ahead, or
// scanning the main part's ids beside the rest of the read, saves.
constexpr std::size_t kNotesAheadPackageBytes = 256 * 1024;
constexpr std::size_t kScansAsideBytes = 1024 * 1024;
// A notes part is read in stretches side by side, one per this many bytes:
// its notes are read from one DOM, with no scan to find them first, so
// stretches shorter than the body's pay.
constexpr std::size_t kNotesStretchBytes = 64 * 1024;


// The part at `partPath` parsed (its bytes checked for a document type
// declaration first); empty when the package has no such part.
std::unique_ptr<XMLPart> readPart(const PackageArchive& package, const std::string& partPath) {
  std::optional<std::string> bytes = package.read(partPath);
  if (!bytes) return nullptr;
  return std::make_unique<XMLPart>(std::move(*bytes), partPath);
}

RelationshipsCollection readRelationshipsOf(const PackageArchive& package, const std::string& partPath) {
  return reader::parseRelationshipsPart(package, relationshipsPathOf(partPath));
}

RelationshipsCollection joined(const RelationshipsCollection& own, const RelationshipsCollection& document) {
  RelationshipsCollection all = own;
  all.relationships.insert(all.relationships.end(), document.relationships.begin(), document.relationships.end());
  return all;
}

// The first element, in document order, whose local name is "body" (the
// root is a document, so it is below it).
pugi::xml_node findBody(const XMLPart& part) { return reader::findFirstDescendant(part.root(), {"body"}); }

// Everything the part readers share while one package is read.
class PackageRoad {
 public:
  PackageRoad(const PackageArchive& package, WordDocument& document, ReadScope scope, BodyReading body,
              std::optional<reader::BodyBlockStream>* leftOutBody = nullptr, const BodyBesideFrame* beside = nullptr,
              std::exception_ptr* besideError = nullptr, bool mainPartPieces = false)
      : package_(package),
        document_(document),
        full_(scope == ReadScope::full),
        inPieces_(body == BodyReading::inPieces),
        mainPartPieces_(mainPartPieces && scope == ReadScope::full),
        readingTime_(std::chrono::system_clock::now()),
        leftOutBody_(leftOutBody),
        beside_(beside),
        besideError_(besideError) {}

  void run() {
    const std::string mainPath = DocxReader::mainDocumentPath(package_);
    mainFolder_ = std::string(packageFolderOf(mainPath));
    documentRelationships_ = readRelationshipsOf(package_, mainPath);
    document_.themePartPath = namedThemePart();
    // Set before the body is read: a body read beside the rest of the road
    // may look at them.
    const auto readImages = [&] {
      if (full_) document_.images = reader::extractImages(package_, documentRelationships_, mainFolder_);
    };

    // In a large package the pictures and the notes parts are decompressed
    // (the notes parsed) while the main part is; what that gives (the part,
    // or the error reading it met) is taken where the read in order reaches
    // them, so a part before them that fails is still the one refused.
    std::unique_ptr<XMLPart> main;
    const auto readMain = [&] {
      main = leftOutBody_ || inPieces_ ? readMainFrame(mainPath) : readPart(package_, mainPath);
      if (!main) throw WordError::parseError("找不到 word/document.xml");
      // A package of another kind (a theme, a spreadsheet) may name its own
      // main part: only a WordprocessingML document is read.
      if (reader::localName(main->root()) != "document") {
        throw WordError::invalidDocx(mainPath + " is not a WordprocessingML document (its root element is " +
                                     std::string(main->root().name()) + ")");
      }
    };
    // The styles, numbering and settings (what the body's blocks need) are
    // read ahead likewise.
    const bool large = package_.bytes().size() >= kNotesAheadPackageBytes;
    const bool notesAhead = full_ && large && (package_.contains(kFootnotesPart) || package_.contains(kEndnotesPart));
    if (large) {
      // The pictures come first in the read in order, then the main part.
      std::exception_ptr imagesError;
      std::exception_ptr mainError;
      runSideBySide(!full_ ? 2 : notesAhead ? 4 : 3, [&](std::size_t k) {
        try {
          if (k == 0) return readMain();
          if (k == 2) return readImages();
        } catch (...) {
          (k == 0 ? mainError : imagesError) = std::current_exception();
          return;
        }
        if (k == 1) return readStylesNumberingAndSettingsAhead();
        footnotesAhead_ = partAhead(kFootnotesPart);
        endnotesAhead_ = partAhead(kEndnotesPart);
      });
      if (imagesError) std::rethrow_exception(imagesError);
      if (mainError) std::rethrow_exception(mainError);
    } else {
      readImages();
      readMain();
    }

    // The main part's ids are scanned into sets of their own; only the
    // comments (read after them) look at them.
    std::string_view scanned;
    if (bodyLayout_ && (leftOutBody_ || full_)) {
      mainShared_ = std::make_shared<const std::string>(std::move(mainBytes_));
      // A narrower read looks at no ids but the comments' own.
      if (full_) scanned = *mainShared_;
    } else if (!bodyLayout_ && full_) {
      scanned = main->bytes();
    }
    std::set<std::uint32_t> mainParagraphIds;
    AnnotationIds mainIds;
    // With a large main part (read in pieces, its whole DOM never built)
    // the scans run beside the rest of the read.
    const auto rest = [&] {
      readStylesNumberingAndSettings(*main);
      noteHyperlinkReferences();
      const auto others = [&] {
        readAllButNotes(main, mainPath);
        if (!full_) return;
        readNotes();
        if (auto core = readPart(package_, "docProps/core.xml")) document_.properties = reader::parseCoreProperties(*core);
      };
      // The body left out is handed on once what reading it needs is read,
      // and read beside the rest of the road; what reading it fails with
      // waits until the road and the check are through.
      if (!beside_ || !bodyLayout_ || !leftOutBody_) return others();
      leaveBody(mainPath);
      // The body (the longer work, whose stretches wake threads of their
      // own) starts here at once; the rest of the road waits for a thread,
      // under this thread's limit.
      const std::size_t limit = stretchCount(SIZE_MAX, 1);
      runSideBySide(2, [&](std::size_t k) {
        if (k == 1) {
          const StretchLimit kept(limit);
          return others();
        }
        try {
          (*beside_)(**leftOutBody_, document_);
        } catch (...) {
          *besideError_ = std::current_exception();
        }
      });
    };
    std::vector<std::function<void()>> aside;
    if (full_ && bodyLayout_ && scanned.size() >= kScansAsideBytes) {
      aside.emplace_back([&] { collectParagraphIds(scanned, mainParagraphIds); });
      aside.emplace_back([&] { mainIds = largestAnnotationIds(scanned); });
    } else if (!scanned.empty()) {
      collectParagraphIds(scanned, mainParagraphIds);
      mainIds = largestAnnotationIds(scanned);
    }
    // A document to be written again gets the main part's pieces as the
    // file's own stream gives them, made here beside the rest of the read,
    // while the part's text is at hand: its first write then copies them,
    // whenever it comes, instead of scanning and checking the stream then.
    std::atomic<bool> stopPieces{false};
    std::shared_ptr<PiecesAsRead> pieces;
    if (mainPartPieces_ && mainShared_ && mainShared_->size() >= IncrementalDeflate::kMinimumBytes) {
      aside.emplace_back([&, text = mainShared_] { pieces = piecesAsRead(mainPath, text, stopPieces); });
    }
    if (aside.empty()) {
      rest();
    } else {
      runSideBySide(aside.size() + 1, [&](std::size_t k) {
        if (k > 0) return aside[k - 1]();
        try {
          rest();
        } catch (...) {
          stopPieces = true;  // the read fails: nothing is to be written
          throw;
        }
      });
    }
    document_.mainPartPieces = std::move(pieces);
    paragraphIdsInUse_.merge(mainParagraphIds);
    noteAnnotationIds(mainIds);
    if (bodyLayout_ && leftOutBody_) leaveBody(mainPath);
    mainShared_.reset();

    reader::ParagraphIdReplacements replaced;
    if (auto comments = readPart(package_, "word/comments.xml")) {
      if (full_) noteAnnotationIds(comments->bytes());
      // Ids the comments lack are drawn from their part's bytes: the same on every read of that part.
      ParagraphIdAllocator paragraphIds(paragraphIdsInUse_, ParagraphIdAllocator::seededBy(comments->bytes()));
      document_.comments = reader::parseComments(*comments, paragraphIds, &replaced);
      document_.comments.edit().noteParaIdsAsRead();
    }
    if (full_) reader::linkCommentMarkers(document_.body.children, document_.comments.edit());

    std::vector<Revision> revisions;
    reader::propagateRevisionsFromBodyChildren(document_.body.children, RevisionSource::body(), revisions);
    for (const auto& header : document_.headers) {
      reader::propagateRevisionsFromBodyChildren(header.bodyChildren, RevisionSource::header(header.id), revisions);
    }
    for (const auto& footer : document_.footers) {
      reader::propagateRevisionsFromBodyChildren(footer.bodyChildren, RevisionSource::footer(footer.id), revisions);
    }
    for (const auto& note : document_.footnotes.notes) {
      reader::propagateRevisionsFromBodyChildren(note.bodyChildren, RevisionSource::footnote(note.id), revisions);
    }
    for (const auto& note : document_.endnotes.notes) {
      reader::propagateRevisionsFromBodyChildren(note.bodyChildren, RevisionSource::endnote(note.id), revisions);
    }
    document_.revisions.revisions = std::move(revisions);
    document_.revisions.largestMarkIdAsRead = largestIds_.change;

    if (!full_) return;
    reader::typeHeadersAndFooters(document_);
    if (auto extended = readPart(package_, "word/commentsExtended.xml")) {
      reader::parseCommentsExtended(*extended, document_.comments.edit(), &replaced);
    }
    document_.nextBookmarkId = reader::nextBookmarkIdOf(document_);
    // Bookmarks in kept XML (a text box's fallback copy) hold ids too.
    if (largestIds_.bookmark >= document_.nextBookmarkId && largestIds_.bookmark < INT64_MAX) {
      document_.nextBookmarkId = largestIds_.bookmark + 1;
    }
  }

 private:
  // The pieces of the main part's stream as the file holds it, `text` being
  // what it gives; none (the stream kept from the writes) when they cannot
  // be copied or compress less than the writer's own deflate. Nothing when
  // the part is not deflated, or when `stop` turns true.
  std::shared_ptr<PiecesAsRead> piecesAsRead(const std::string& mainPath, const std::shared_ptr<const std::string>& text,
                                             const std::atomic<bool>& stop) const {
    try {
      const std::optional<std::string> stream = package_.deflatedData(mainPath, IncrementalDeflate::kMinimumBytes);
      if (!stream) return nullptr;
      auto made = std::make_shared<PiecesAsRead>();
      made->pieces = copiedStreamPieces(*stream, *text, ZipHelper::kDeflateLevel, IncrementalDeflate::kCopiedPieceBytes,
                                        IncrementalDeflate::kPieceBytes, &stop);
      if (!made->pieces.empty()) made->text = text;
      if (stop) return nullptr;
      return made;
    } catch (const std::exception&) {
      // The writer makes its pieces itself.
      return nullptr;
    }
  }

  // The stream over the body left out of the document, over the main
  // part's bytes the id scans read too.
  void leaveBody(const std::string& mainPath) {
    leftOutBody_->emplace(mainShared_, mainPath, std::move(*bodyLayout_), documentRelationships_, styleInfos_,
                          document_.numbering);
    bodyLayout_.reset();
  }

  // What reading the body needs besides the main part: the styles, the
  // numbering, and the settings read with them (or as read ahead: what that
  // met failing is thrown here, where the read in order meets it).
  void readStylesNumberingAndSettings(const XMLPart& main) {
    document_.documentRootAttributes = reader::parseStoryRootAttributes(main);
    document_.strict = main.strict();
    if (!framePartsAhead_) readFrameParts(framePartsRead_);
    FrameParts read = std::move(framePartsRead_);
    framePartsAhead_ = false;
    if (read.error) std::rethrow_exception(read.error);
    if (read.styles) {
      document_.styles = std::move(read.styles->styles);
      document_.latentStyles = std::move(read.styles->latentStyles);
      document_.keptStyles = std::move(read.styles->kept);
    }
    styleInfos_ = reader::styleInfos(document_.styles);
    if (read.numbering) document_.numbering = std::move(*read.numbering);
    if (read.settings) {
      document_.evenAndOddHeaders = read.settings->evenAndOddHeaders;
      document_.revisions.settings.enabled = read.settings->trackRevisions;
      document_.keptSettings = std::move(read.settings->kept);
      document_.documentProtection = std::move(read.settings->protection);
    }
  }

  // The styles, numbering and settings parts as read, in that order, up to
  // the first that fails (its error kept).
  struct FrameParts {
    std::optional<reader::StylesRead> styles;
    std::optional<Numbering> numbering;
    std::optional<reader::SettingsRead> settings;
    std::exception_ptr error;
  };

  void readFrameParts(FrameParts& read) const {
    try {
      if (auto styles = readPart(package_, "word/styles.xml")) read.styles = reader::parseStylesPart(*styles);
      if (auto numbering = readPart(package_, "word/numbering.xml")) read.numbering = reader::parseNumbering(*numbering);
      if (auto settings = readPart(package_, "word/settings.xml")) read.settings = reader::parseSettings(*settings);
    } catch (...) {
      read.error = std::current_exception();
    }
  }

  void readStylesNumberingAndSettingsAhead() {
    readFrameParts(framePartsRead_);
    framePartsAhead_ = true;
  }

  // The model writes its hyperlink relationships as external ones. One
  // that is not (a "#bookmark" target without a target mode) stays the
  // package's, kept as read while the main part refers to it.
  void noteHyperlinkReferences() {
    for (const auto& relationship : documentRelationships_.relationships) {
      if (relationship.type == RelationshipType::hyperlink && relationship.targetMode == "External") {
        document_.hyperlinkReferences.push_back({relationship.id, relationship.target});
      }
    }
  }

  // The body and the footers: the parts read before the notes, the main
  // part's id scans apart.
  void readAllButNotes(std::unique_ptr<XMLPart>& main, const std::string& mainPath) {
    if (bodyLayout_ && !leftOutBody_) {
      readBodyInPieces(*main, mainPath);
    } else {
      readBody(*main);
    }
    main.reset();
    if (full_) {
      readHeadersAndFooters(RelationshipType::header);
      readHeadersAndFooters(RelationshipType::footer);
    }
  }

  // A part read ahead of its turn: the part (nothing when the package has
  // none) or the error reading it met.
  struct PartAhead {
    bool read = false;
    std::unique_ptr<XMLPart> part;
    std::exception_ptr error;
  };

  PartAhead partAhead(const std::string& partPath) const {
    PartAhead ahead;
    ahead.read = true;
    try {
      ahead.part = readPart(package_, partPath);
    } catch (...) {
      ahead.error = std::current_exception();
    }
    return ahead;
  }

  // The part as read ahead when it was, else read now.
  std::unique_ptr<XMLPart> takePart(PartAhead& ahead, const std::string& partPath) const {
    if (!ahead.read) return readPart(package_, partPath);
    ahead.read = false;
    if (ahead.error) std::rethrow_exception(std::exchange(ahead.error, nullptr));
    return std::move(ahead.part);
  }

  // The main part without its body's content when the body can be streamed
  // (its whole bytes kept for the paragraph ids), else the whole part. A frame that
  // does not parse leaves the verdict to the whole part.
  std::unique_ptr<XMLPart> readMainFrame(const std::string& mainPath) {
    std::optional<std::string> bytes = package_.read(mainPath);
    if (!bytes) return nullptr;
    std::optional<reader::BodyLayout> layout = reader::BodyBlockStream::locate(*bytes);
    if (layout) {
      try {
        auto frame = std::make_unique<XMLPart>(reader::BodyBlockStream::frameOf(*bytes, *layout), mainPath);
        mainBytes_ = std::move(*bytes);
        bodyLayout_ = std::move(layout);
        return frame;
      } catch (const std::exception&) {
      }
    }
    return std::make_unique<XMLPart>(std::move(*bytes), mainPath);
  }

  // The body read a block at a time from the main part's bytes, so the
  // whole part's DOM is never built: the model is the same, and the read
  // touches far fewer new pages. A body the blocks cannot give is read from
  // the whole part, which then also reports what is wrong with it.
  void readBodyInPieces(const XMLPart& frame, const std::string& mainPath) {
    // The id scans may still be reading the bytes: they are let go of once
    // the scans are done.
    if (!mainShared_) mainShared_ = std::make_shared<const std::string>(std::move(mainBytes_));
    const std::shared_ptr<const std::string> bytes = mainShared_;
    const reader::BodyLayout layout = std::move(*bodyLayout_);
    bodyLayout_.reset();
    try {
      reader::ParsedBody parsed = readSpansSideBySide(bytes, mainPath, layout.spans);
      if (full_) {
        document_.documentPart = reader::documentPartFrameOf(frame.path(), *bytes, layout, parsed.section.has_value());
      }
      document_.body.children = std::move(parsed.children);
      if (parsed.section) document_.sectionProperties = std::move(*parsed.section);
      return;
    } catch (const reader::BodyBlockStream::Unstreamable&) {
    }
    // Ids claimed by the blocks read before the one that stopped the road
    // are claimed again, in order, by the whole read.
    revisionIds_ = reader::RevisionIdRegistry();
    const XMLPart whole(*bytes, mainPath);
    readBody(whole);
  }

  // The blocks of `spans`, a large body's in stretches read side by side on
  // threads of their own. Each stretch claims its tracked changes' ids in a
  // registry of its own; when no id is claimed twice, every claim got the
  // id it asked for, as in a read in order, and the registries make the one
  // the later parts go on with. Otherwise the body is read again in order.
  reader::ParsedBody readSpansSideBySide(const std::shared_ptr<const std::string>& bytes, const std::string& mainPath,
                                         const std::vector<reader::BodyBlockStream::Span>& spans) {
    const std::vector<std::size_t> bounds = reader::BodyBlockStream::stretchBounds(spans, bytes->size());
    if (bounds.size() > 2) {
      struct Stretch {
        reader::ParsedBody parsed;
        reader::RevisionIdRegistry ids;
        reader::SharedRuns runs;
      };
      std::vector<Stretch> stretches(bounds.size() - 1);
      // The first failure in document order is the one a read in order meets.
      runSideBySide(stretches.size(), [&](std::size_t i) {
        reader::BlockReadContext context = contextWith(documentRelationships_);
        context.revisionIds = &stretches[i].ids;
        context.runs = &stretches[i].runs;
        stretches[i].parsed = readSpans(bytes, mainPath, spans, bounds[i], bounds[i + 1], context);
      });
      reader::RevisionIdRegistry ids;
      bool inOrder = true;
      for (const Stretch& stretch : stretches) inOrder = inOrder && !stretch.ids.renumbered() && ids.absorb(stretch.ids);
      if (inOrder) {
        revisionIds_ = std::move(ids);
        reader::ParsedBody parsed;
        parsed.children.reserve(spans.size());
        for (Stretch& stretch : stretches) append(parsed, stretch.parsed);
        return parsed;
      }
    }
    return readSpans(bytes, mainPath, spans, 0, spans.size(), contextWith(documentRelationships_));
  }

  static reader::ParsedBody readSpans(const std::shared_ptr<const std::string>& bytes, const std::string& mainPath,
                                      const std::vector<reader::BodyBlockStream::Span>& spans, std::size_t from,
                                      std::size_t to, const reader::BlockReadContext& context) {
    reader::ParsedBody parsed;
    parsed.children.reserve(to - from);
    reader::BodyBlockStream::readBlocks(bytes, mainPath, spans, from, to, context,
                                        [&parsed](reader::ParsedBody& piece) { append(parsed, piece); });
    return parsed;
  }

  // Moves a later piece of the body onto the end of `into`.
  static void append(reader::ParsedBody& into, reader::ParsedBody& piece) {
    for (auto& child : piece.children) into.children.push_back(std::move(child));
    if (piece.section) into.section = std::move(piece.section);
  }

  reader::BlockReadContext contextWith(const RelationshipsCollection& relationships,
                                       std::optional<std::string> hyperlinkPrefix = std::nullopt) const {
    return reader::BlockReadContext{relationships, styleInfos_, document_.numbering, readingTime_,
                                    std::move(hyperlinkPrefix), {}, &revisionIds_, &runs_};
  }

  void readBody(const XMLPart& main) {
    const pugi::xml_node body = findBody(main);
    if (!body) {
      document_.documentPart = reader::readDocumentPartFrame(main, body, 0, false);
      return;
    }
    reader::ParsedBody parsed = reader::parseBody(main, body, contextWith(documentRelationships_));
    if (full_) {
      document_.documentPart =
          reader::readDocumentPartFrame(main, body, parsed.children.size(), parsed.section.has_value());
    }
    document_.body.children = std::move(parsed.children);
    if (parsed.section) document_.sectionProperties = std::move(*parsed.section);
  }

  // A block reader for one story part: the body reader with the part's
  // own relationships ahead of the document's, and hyperlink ids made
  // unique by `prefix`.
  reader::BlockContentReader blockReader(const XMLPart& part, const RelationshipsCollection& relationships,
                                         std::string prefix) const {
    return [this, &part, &relationships, prefix = std::move(prefix)](pugi::xml_node container) {
      return reader::parseStoryBodyChildren(part, container, contextWith(relationships, prefix));
    };
  }

  // The part the main part's first internal theme relationship names, when
  // the package holds it.
  std::string namedThemePart() const {
    for (const Relationship& relationship : documentRelationships_.relationships) {
      if (relationship.type != RelationshipType::theme || relationship.targetMode) continue;
      const auto path = resolvePackageTarget(mainFolder_, relationship.target);
      if (path && package_.contains(*path)) return *path;
    }
    return {};
  }

  void readHeadersAndFooters(RelationshipType type) {
    const bool header = type == RelationshipType::header;
    for (const auto& relationship : documentRelationships_.relationships) {
      if (relationship.type != type) continue;
      if (relationship.targetMode && *relationship.targetMode != "Internal") continue;
      const std::optional<std::string> path = resolvePackageTarget(mainFolder_, relationship.target);
      // The model names these parts by their file under word/.
      if (!path || path->rfind("word/", 0) != 0) {
        writeWarning(std::string("DocxReader skipped ") + (header ? "header" : "footer") + " rel '" + relationship.id +
                     "' with unsafe target '" + relationship.target + "' (#55 security baseline)");
        continue;
      }
      std::unique_ptr<XMLPart> part = readPart(package_, *path);
      if (!part) continue;
      collectParagraphIds(part->bytes(), paragraphIdsInUse_);
      noteAnnotationIds(part->bytes());
      RelationshipsCollection own = readRelationshipsOf(package_, *path);
      const RelationshipsCollection all = joined(own, documentRelationships_);
      const auto readBlocks = blockReader(*part, all, relationship.target);
      std::string fileName = path->substr(5);
      if (header) {
        document_.headers.push_back(
            reader::readHeaderPart(*part, relationship.id, std::move(fileName), std::move(own), readBlocks));
      } else {
        document_.footers.push_back(
            reader::readFooterPart(*part, relationship.id, std::move(fileName), std::move(own), readBlocks));
      }
    }
  }

  // A notes part as read. A long one is read in stretches side by side, each
  // claiming its tracked changes' ids in a registry of its own: when no id
  // is claimed twice, there or by the parts read before, every claim got the
  // id it asked for, as in a read in order; otherwise the part is read again
  // in order.
  template <typename SideBySide, typename InOrder>
  auto notesOf(const XMLPart& part, const std::string& prefix, SideBySide sideBySide, InOrder inOrder) {
    collectParagraphIds(part.bytes(), paragraphIdsInUse_);
    noteAnnotationIds(part.bytes());
    RelationshipsCollection own = readRelationshipsOf(package_, part.path());
    const RelationshipsCollection all = joined(own, documentRelationships_);
    const std::size_t stretches = inPieces_ ? stretchCount(part.bytes().size(), kNotesStretchBytes) : 1;
    if (stretches > 1) {
      std::vector<reader::RevisionIdRegistry> ids(stretches);
      std::vector<reader::SharedRuns> runs(stretches);
      auto read = sideBySide(part, own, stretches, [&](std::size_t k, pugi::xml_node story) {
        reader::BlockReadContext context = contextWith(all, prefix);
        context.revisionIds = &ids[k];
        context.runs = &runs[k];
        return reader::parseStoryBodyChildren(part, story, context);
      });
      reader::RevisionIdRegistry claimed;
      bool asInOrder = true;
      for (const reader::RevisionIdRegistry& stretch : ids) {
        asInOrder = asInOrder && !stretch.renumbered() && claimed.absorb(stretch);
      }
      if (asInOrder && revisionIds_.absorb(claimed)) return read;
    }
    return inOrder(part, std::move(own), blockReader(part, all, prefix));
  }

  void readNotes() {
    if (auto part = takePart(footnotesAhead_, kFootnotesPart)) {
      document_.footnotes = notesOf(*part, "footnotes.xml", reader::readFootnotesPartSideBySide,
                                    reader::readFootnotesPart);
    }
    if (auto part = takePart(endnotesAhead_, kEndnotesPart)) {
      document_.endnotes = notesOf(*part, "endnotes.xml", reader::readEndnotesPartSideBySide, reader::readEndnotesPart);
    }
  }

  const PackageArchive& package_;
  WordDocument& document_;
  bool full_;
  bool inPieces_;
  bool mainPartPieces_;
  Revision::Date readingTime_;
  mutable reader::RevisionIdRegistry revisionIds_;
  // The runs read so far, held once (stretches read side by side keep their own).
  mutable reader::SharedRuns runs_;
  std::string mainFolder_;
  RelationshipsCollection documentRelationships_;
  std::vector<reader::StyleInfo> styleInfos_;
  std::set<std::uint32_t> paragraphIdsInUse_;
  AnnotationIds largestIds_;  // over the story parts read, kept XML included

  void noteAnnotationIds(std::string_view xml) { noteAnnotationIds(largestAnnotationIds(xml)); }
  void noteAnnotationIds(const AnnotationIds& ids) {
    largestIds_.change = std::max(largestIds_.change, ids.change);
    largestIds_.bookmark = std::max(largestIds_.bookmark, ids.bookmark);
  }
  std::optional<reader::BodyBlockStream>* leftOutBody_ = nullptr;
  const BodyBesideFrame* beside_ = nullptr;
  std::exception_ptr* besideError_ = nullptr;
  std::string mainBytes_;
  std::shared_ptr<const std::string> mainShared_;  // mainBytes_ once the body is read from them in stretches
  std::optional<reader::BodyLayout> bodyLayout_;
  PartAhead footnotesAhead_;
  PartAhead endnotesAhead_;
  FrameParts framePartsRead_;
  bool framePartsAhead_ = false;
};

}  // namespace

std::string DocxReader::mainDocumentPath(const PackageArchive& archive) {
  const RelationshipsCollection package = readRelationshipsOf(archive, "");
  for (const auto& relationship : package.relationships) {
    if (transitionalName(relationship.rawType) != relationship_type_uri::officeDocument) continue;
    if (relationship.targetMode && *relationship.targetMode != "Internal") break;
    const std::optional<std::string> path = resolvePackageTarget("", relationship.target);
    if (path && archive.contains(*path)) return *path;
    break;
  }
  return kDocumentPart;
}

namespace {

WordDocument readPackage(const std::string& path, const crypto::PackageKey* key, ReadScope scope, BodyReading body,
                         std::optional<reader::BodyBlockStream>* leftOutBody,
                         const BodyBesideFrame* beside = nullptr, bool mainPartPieces = false) {
  std::error_code error;
  if (!fs::exists(path, error)) throw WordError::fileNotFound(path);
  std::string bytes = ZipHelper::readPackageFile(path);
  // An encrypted package names its EncryptionInfo stream (UTF-16) in the
  // compound file's directory; another compound file (a Word 97 document)
  // is refused below like any other file that is no ZIP.
  if (crypto::isCompoundFile(bytes) && bytes.find(crypto::utf16le("EncryptionInfo")) != std::string::npos) {
    std::optional<std::string> plain = key ? key->decrypt(bytes) : std::nullopt;
    if (!plain) throw crypto::EncryptedPackageError(path);
    bytes = std::move(*plain);
  }
  // The entries' data are checked beside the read, last entry first (the
  // read takes the first ones and checks what it reads). On any failure the
  // whole check runs again in order, so the error is the one checking before
  // reading gives: the first damaged entry, else the read's own.
  PackageArchive package = PackageArchive::fromBytesLeavingContents(std::move(bytes), path);
  WordDocument document;
  std::exception_ptr readError;
  std::exception_ptr besideError;
  bool sound = true;
  bool checkedFirst = false;
  const auto road = [&] {
    try {
      PackageRoad(package, document, scope, body, leftOutBody, beside, &besideError, mainPartPieces).run();
    } catch (...) {
      readError = std::current_exception();
    }
  };
  // A small package is checked first: that costs less than handing the
  // check to another thread.
  constexpr std::size_t kCheckAsideBytes = 256 * 1024;
  checkedFirst = package.bytes().size() < kCheckAsideBytes;
  if (checkedFirst) {
    package.checkContents();
    road();
  } else {
    runSideBySide(2, [&](std::size_t k) {
      if (k == 0) {
        road();
        return;
      }
      try {
        package.checkUnreadContents();
      } catch (...) {
        sound = false;
      }
    });
  }
  if (!checkedFirst && (!sound || readError)) package.checkContents();
  if (readError) std::rethrow_exception(readError);
  if (besideError) std::rethrow_exception(besideError);
  document.modifiedParts.clear();
  document.packageArchive = std::move(package);
  return document;
}

}  // namespace

WordDocument DocxReader::read(const std::string& path, const ReadOptions& options) {
  return readPackage(path, options.key, options.scope, options.body, nullptr, nullptr, options.mainPartPieces);
}

WordDocument DocxReader::readLeavingBody(const std::string& path, std::optional<reader::BodyBlockStream>& body) {
  body.reset();
  return readPackage(path, nullptr, ReadScope::full, BodyReading::inPieces, &body);
}

WordDocument DocxReader::readLeavingBody(const std::string& path, std::optional<reader::BodyBlockStream>& body,
                                         const BodyBeside& beside, ReadScope scope) {
  const BodyBesideFrame withFrame = [&beside](const reader::BodyBlockStream& stream, const WordDocument&) {
    beside(stream);
  };
  body.reset();
  return readPackage(path, nullptr, scope, BodyReading::inPieces, &body, &withFrame);
}

WordDocument DocxReader::readLeavingBody(const std::string& path, std::optional<reader::BodyBlockStream>& body,
                                         const BodyBesideFrame& beside) {
  body.reset();
  return readPackage(path, nullptr, ReadScope::full, BodyReading::inPieces, &body, &beside);
}

namespace {

// What the text of a stretch of the body leaves to the stretches around it:
// a paragraph that runs on into the next (its mark deleted under tracking)
// loses its line feed when the next block that shows anything is a
// paragraph, in its own stretch or in a later one.
struct StretchEnds {
  bool shown = false;                // a block in it showed something
  bool startsWithParagraph = false;  // the first such block is a paragraph
  bool endsRunningOn = false;        // its text ends with the line feed of one that runs on

  // A block that shows something is met, a paragraph or not, its text put in
  // after `at`: the line feed of one before it that runs on goes.
  void meet(bool paragraph, std::string& text, std::size_t at) {
    if (!shown) {
      shown = true;
      startsWithParagraph = paragraph;
    } else if (endsRunningOn && paragraph && at > 0 && text[at - 1] == '\n') {
      text.erase(at - 1, 1);
    }
    endsRunningOn = false;
  }
};

}  // namespace

std::string DocxReader::readText(const std::string& path) {
  std::optional<reader::BodyBlockStream> body;
  // Each stretch's text is taken a block at a time and the block dropped at
  // once: the body's model is never held whole. The body is read beside
  // the parts read after the styles.
  std::vector<std::string> stretches;
  std::vector<StretchEnds> ends;
  // Whether each stretch's text is valid UTF-8, checked on its own thread
  // as it is made rather than once over the whole text after.
  std::vector<char> wellFormed;
  bool unstreamable = false;
  WordDocument frame = readLeavingBody(path, body, [&](const reader::BodyBlockStream& stream) {
    stretches.resize(stream.stretchesSideBySide());
    ends.assign(stretches.size(), StretchEnds{});
    wellFormed.assign(stretches.size(), 1);
    try {
      // A plain paragraph or table gives its text straight from its XML, the
      // same text its model would give; any other block is read into its model.
      stream.forEachSideBySide(
          [&stretches, &ends, &wellFormed](std::size_t k, reader::ParsedBody& block) {
            std::string& text = stretches[k];
            const std::size_t start = text.size();
            // The first and last children that show anything (a block is
            // mostly one child: each is looked at once).
            const BodyChild* first = nullptr;
            const BodyChild* last = nullptr;
            for (const BodyChild& child : block.children) {
              if (letsParagraphRunOn(child)) continue;
              if (first == nullptr) first = &child;
              last = &child;
            }
            if (first != nullptr) ends[k].meet(first->asParagraph() != nullptr, text, start);
            const std::size_t from = text.size();
            appendShownText(block.children, text);
            if (last != nullptr) {
              const Paragraph* paragraph = last->asParagraph();
              ends[k].endsRunningOn = paragraph && runsOnIntoNext(*paragraph);
            }
            if (wellFormed[k] && !isValidUtf8(std::string_view(text).substr(std::min(start, from)))) wellFormed[k] = 0;
          },
          [&stretches, &ends, &wellFormed](std::size_t k, const XMLPart& part, pugi::xml_node element) {
            std::string& text = stretches[k];
            const std::size_t start = text.size();
            if (!reader::appendPlainBlockText(part, element, text)) return false;
            // A plain paragraph's mark stands (the plain walk leaves one that
            // was deleted to the model).
            const bool paragraph = std::string_view(element.name()) == "w:p";
            const std::size_t before = text.size();
            ends[k].meet(paragraph, text, start);
            const std::size_t from = start - (before - text.size());
            if (wellFormed[k] && !isValidUtf8(std::string_view(text).substr(from))) wellFormed[k] = 0;
            return true;
          });
    } catch (const reader::BodyBlockStream::Unstreamable&) {
      unstreamable = true;
    }
  });
  if (!body) return frame.getText();
  if (unstreamable) return read(path).getText();
  std::size_t size = 0;
  for (const std::string& stretch : stretches) size += stretch.size();
  std::string text = std::move(stretches.front());
  text.reserve(size);
  bool runningOn = ends.front().endsRunningOn;
  for (std::size_t k = 1; k < stretches.size(); ++k) {
    if (ends[k].shown) {
      if (runningOn && ends[k].startsWithParagraph && !text.empty() && text.back() == '\n') text.pop_back();
      runningOn = ends[k].endsRunningOn;
    }
    text += stretches[k];
    std::string().swap(stretches[k]);
  }
  const bool allWellFormed = std::all_of(wellFormed.begin(), wellFormed.end(), [](char well) { return well != 0; });
  return trimmedDocumentText(std::move(text), allWellFormed);
}

}  // namespace tessaro
