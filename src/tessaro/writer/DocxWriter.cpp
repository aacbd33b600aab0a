#include "tessaro/writer/DocxWriter.h"

#include "tessaro/crypto/AgileEncryption.h"

#include <algorithm>
#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <tuple>
#include <string_view>

#include "tessaro/errors/WordError.h"
#include "tessaro/errors/XMLHardeningError.h"
#include "tessaro/files/AtomicFile.h"
#include "tessaro/opc/RelationshipsPath.h"
#include "tessaro/package/ContentTypesOverlay.h"
#include "tessaro/package/ContentTypesPart.h"
#include "tessaro/package/DocumentRelationships.h"
#include "tessaro/package/PackageContentsOf.h"
#include "tessaro/package/RelationshipIdAllocator.h"
#include "tessaro/package/RelationshipsOverlay.h"
#include "tessaro/package/StoryPartNames.h"
#include "tessaro/package/StrictNames.h"
#include "tessaro/threads/SideBySide.h"
#include "tessaro/writer/CommentIdParts.h"
#include "tessaro/writer/FixedParts.h"
#include "tessaro/writer/MainPartText.h"
#include "tessaro/writer/NumberingPart.h"
#include "tessaro/writer/StoryParts.h"
#include "tessaro/writer/StrictSpelling.h"
#include "tessaro/writer/StylesPart.h"
#include "tessaro/xml/Namespaces.h"
#include "tessaro/xml/RootAttributesReader.h"
#include "tessaro/xml/XMLEscape.h"
#include "tessaro/xml/XMLPart.h"
#include "tessaro/zip/DeflatePieces.h"
#include "tessaro/zip/StreamPieces.h"
#include "tessaro/zip/ZipHelper.h"

namespace tessaro {
namespace {

namespace fs = std::filesystem;

const std::string kContentTypes = "[Content_Types].xml";
const std::string kPackageRels = "_rels/.rels";
const std::string kStyles = "word/styles.xml";
const std::string kSettings = "word/settings.xml";
const std::string kFontTable = "word/fontTable.xml";
const std::string kCore = "docProps/core.xml";
const std::string kApp = "docProps/app.xml";
const std::string kNumbering = "word/numbering.xml";
const std::string kComments = "word/comments.xml";
const std::string kCommentsExtended = "word/commentsExtended.xml";
const std::string kFootnotes = "word/footnotes.xml";
const std::string kEndnotes = "word/endnotes.xml";
const std::string kTheme = "word/theme/theme1.xml";
const std::string* const kFixedWordParts[] = {&kStyles, &kSettings, &kFontTable};

// [A-Za-z_:][A-Za-z0-9._:-]*
bool isRootAttributeName(std::string_view name) {
  if (name.empty()) return false;
  auto letter = [](char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' || c == ':'; };
  if (!letter(name[0])) return false;
  return std::all_of(name.begin() + 1, name.end(), [&](char c) {
    return letter(c) || (c >= '0' && c <= '9') || c == '.' || c == '-';
  });
}

// The package being written, in memory: the package as read (when there is
// one) with the parts written or removed over it. Part names compare without
// regard to ASCII case, and a part the package has keeps its stored name.
class PackageDraft {
 public:
  explicit PackageDraft(const PackageArchive* base) : base_(base) {}

  bool exists(const std::string& partPath) const {
    const auto found = changes_.find(ZipHelper::foldedName(partPath));
    if (found != changes_.end()) return found->second.bytes.has_value();
    return base_ != nullptr && base_->contains(partPath);
  }

  // The package as read holds the part, and nothing was written over it.
  bool existsAsRead(const std::string& partPath) const {
    return base_ != nullptr && !changes_.contains(ZipHelper::foldedName(partPath)) && base_->contains(partPath);
  }

  // The part's text, or nothing when the draft has no such part.
  std::optional<std::string> read(const std::string& partPath) const {
    const auto found = changes_.find(ZipHelper::foldedName(partPath));
    if (found != changes_.end()) return found->second.bytes;
    if (base_ == nullptr) return std::nullopt;
    return base_->read(partPath);
  }

  void write(const std::string& partPath, std::string bytes) { set(partPath, std::move(bytes)); }
  void remove(const std::string& partPath) { set(partPath, std::nullopt); }

  // The names of the parts the draft holds.
  std::set<std::string> files() const {
    std::set<std::string> out;
    if (base_ != nullptr) {
      for (auto& name : base_->fileNames()) {
        if (!changes_.contains(ZipHelper::foldedName(name))) out.insert(std::move(name));
      }
    }
    for (const auto& [key, change] : changes_) {
      if (change.bytes) out.insert(change.name);
    }
    return out;
  }

  // The changes against the package as read; parts it lacks come in `order`
  // (names missing from it after, "[Content_Types].xml" first, then by name).
  // Their bytes are moved out: the draft is done with.
  std::vector<ZipHelper::Change> takeChanges(const std::vector<std::string>& order = {}) {
    std::map<std::string, std::size_t> rank;
    for (std::size_t i = 0; i < order.size(); ++i) rank.emplace(order[i], i);
    std::vector<ZipHelper::Change> out;
    for (auto& [key, change] : changes_) out.push_back({change.name, std::move(change.bytes)});
    changes_.clear();
    auto key = [&](const ZipHelper::Change& change) {
      const auto found = rank.find(change.name);
      return std::make_tuple(found == rank.end() ? rank.size() : found->second, change.name != kContentTypes,
                             std::string_view(change.name));
    };
    std::stable_sort(out.begin(), out.end(), [&](const auto& a, const auto& b) { return key(a) < key(b); });
    return out;
  }

 private:
  struct Change {
    std::string name;
    std::optional<std::string> bytes;
  };

  void set(const std::string& partPath, std::optional<std::string> bytes) {
    std::string key = ZipHelper::foldedName(partPath);
    std::optional<std::string> stored = base_ != nullptr ? base_->storedName(partPath) : std::nullopt;
    // A part written as it already stands is no change: its entry is copied.
    if (stored && bytes && base_->holds(partPath, *bytes)) {
      changes_.erase(key);
      return;
    }
    if (!stored && !bytes) {
      changes_.erase(key);
      return;
    }
    changes_[std::move(key)] = Change{stored ? std::move(*stored) : partPath, std::move(bytes)};
  }

  const PackageArchive* base_;
  std::map<std::string, Change> changes_;  // by folded name
};

// The header and footer records as written: file names repaired so that no
// two records share a part and, over a package, none overwrites a part it
// does not own.
struct Prepared {
  PackageContents contents;
  std::vector<Header> headers;
  std::vector<Footer> footers;
  std::set<std::string> renamedParts;  // extra paths to regenerate
};

// `referencedIds`: those the main part's text refers to, when known
// without scanning it.
Prepared prepare(const WordDocument& document, std::string_view mainDocumentXML,
                 const std::optional<PackagePartNames>& package,
                 std::optional<std::set<std::string>> referencedIds = std::nullopt) {
  Prepared out{referencedIds ? packageContentsOf(document, std::move(*referencedIds))
                             : packageContentsOf(document, mainDocumentXML),
               document.headers, document.footers, {}};
  out.contents.mainDocumentPart = package ? document.documentPart.partPath : kDocumentPart;
  const StoryFileNameRepair repair =
      package ? repairStoryFileNames(out.contents, *package) : repairStoryFileNames(out.contents);
  applyStoryFileNameRepair(out.contents, repair);
  for (const auto& rename : repair.renames) {
    const auto index = static_cast<std::size_t>(rename.index);
    if (rename.scope == "header" && index < out.headers.size()) out.headers[index].setOriginalFileName(rename.newFileName);
    if (rename.scope == "footer" && index < out.footers.size()) out.footers[index].setOriginalFileName(rename.newFileName);
  }
  out.renamedParts.insert(repair.modifiedParts.begin(), repair.modifiedParts.end());
  return out;
}

// The parts of the package as read and which header or footer relationship
// pointed to each.
PackagePartNames packagePartNames(const PackageDraft& draft, const std::optional<std::string>& relsAsRead,
                                  const std::string& relsPath) {
  PackagePartNames names;
  // Stored names and their folded forms: a part stored as "Word/header1.xml"
  // is the part a new header1.xml would overwrite.
  for (const auto& name : draft.files()) {
    names.partPaths.insert(name);
    names.partPaths.insert(ZipHelper::foldedName(name));
  }
  if (!relsAsRead) return names;
  try {
    for (const auto& entry : RelationshipsOverlay::parseRels(*relsAsRead, relsPath)) {
      if (entry.isExternal()) continue;
      const std::string_view type = transitionalName(entry.type);
      if (type != rawValue(RelationshipType::header) && type != rawValue(RelationshipType::footer)) continue;
      if (auto part = resolvePartName("word", entry.target)) names.ownerIds.emplace(part->substr(1), entry.id);
    }
  } catch (const std::exception&) {
    // Unreadable as read: no part is owned, so nothing is overwritten.
  }
  return names;
}

void writeText(PackageDraft& draft, const std::string& partPath, std::string_view text) {
  draft.write(partPath, std::string(text));
}

// Whether the stored relationships part holds exactly these relationships, in
// this order: then its bytes (line ends, quoting, declaration) stay as read.
bool sameRelationships(const std::optional<std::string>& stored, std::string_view regenerated,
                       const std::string& relsPath) {
  if (!stored) return false;
  try {
    return RelationshipsOverlay::parseRels(*stored, relsPath) == RelationshipsOverlay::parseRels(regenerated, relsPath);
  } catch (const std::exception&) {
    return false;
  }
}

void writeStoryPart(PackageDraft& draft, const StoryParts::PartWithRelationships& part) {
  writeText(draft, part.part.path, part.part.text);
  if (part.relationshipsText) {
    if (!sameRelationships(draft.read(part.relationshipsPath), *part.relationshipsText, part.relationshipsPath)) {
      writeText(draft, part.relationshipsPath, *part.relationshipsText);
    }
  } else if (!sameRelationships(draft.read(part.relationshipsPath), RelationshipsOverlay::serialize({}),
                                part.relationshipsPath)) {
    // A part naming nothing, as read, stays: some writers always add one.
    draft.remove(part.relationshipsPath);
  }
}

void writeImage(PackageDraft& draft, const StoryParts::PartBytes& image) {
  draft.write(image.path, std::string(image.bytes.begin(), image.bytes.end()));
}

// The folder whose parts a relationships part's targets start from:
// "word/_rels/document.xml.rels" -> "word", "_rels/.rels" -> "".
std::string sourceFolderOf(const std::string& relsPath) {
  const std::size_t rels = relsPath.rfind("_rels/");
  if (rels == std::string::npos || rels == 0) return {};
  return relsPath.substr(0, rels - 1);
}

// Removes the parts of relationships the main document no longer has, and
// the optional parts the model no longer holds, unless another relationship
// of the package (the new main document relationships or any other
// relationships part) still points to them.
void removeUnusedParts(PackageDraft& draft, const std::set<std::string>& candidates,
                       const std::vector<RelationshipDescriptor>& mainRelationships, const std::string& mainRelsPath) {
  if (candidates.empty()) return;
  // What a part that goes points to (the pictures of a header) goes too,
  // unless a part that stays points to it as well.
  std::set<std::string> going = candidates;
  std::vector<std::string> pending(candidates.begin(), candidates.end());
  while (!pending.empty()) {
    const std::string part = std::move(pending.back());
    pending.pop_back();
    const std::string relsPath = relationshipsPathOf(part);
    const auto text = draft.read(relsPath);
    if (!text) continue;
    try {
      const std::string source = sourceFolderOf(relsPath);
      for (const auto& entry : RelationshipsOverlay::parseRels(*text, relsPath)) {
        if (entry.isExternal()) continue;
        const auto target = resolvePartName(source, entry.target);
        if (target && draft.exists(target->substr(1)) && going.insert(target->substr(1)).second) {
          pending.push_back(target->substr(1));
        }
      }
    } catch (const std::exception&) {
      // Unreadable: what it points to stays.
    }
  }
  std::set<std::string> removedRels;
  for (const auto& part : going) removedRels.insert(ZipHelper::foldedName(relationshipsPathOf(part)));

  std::set<std::string> used;
  for (const auto& entry : mainRelationships) {
    if (entry.isExternal()) continue;
    if (auto part = resolvePartName("word", entry.target)) used.insert(part->substr(1));
  }
  for (const auto& path : draft.files()) {
    const std::string key = ZipHelper::foldedName(path);
    if (!key.ends_with(".rels") || key == ZipHelper::foldedName(mainRelsPath) ||
        removedRels.contains(key)) {
      continue;
    }
    const auto text = draft.read(path);
    if (!text) continue;
    try {
      const std::string source = sourceFolderOf(path);
      for (const auto& entry : RelationshipsOverlay::parseRels(*text, path)) {
        if (entry.isExternal()) continue;
        if (auto part = resolvePartName(source, entry.target)) used.insert(part->substr(1));
      }
    } catch (const std::exception&) {
      // A relationships part that cannot be read protects nothing we can name.
    }
  }
  std::set<std::string> removed;
  for (const auto& part : going) {
    if (used.contains(part)) continue;
    draft.remove(part);
    draft.remove(relationshipsPathOf(part));
    removed.insert(ZipHelper::foldedName("/" + part));
  }
  // A removed part's own content-type entry (a picture without an extension
  // has one) goes with it.
  const auto types = removed.empty() ? std::nullopt : draft.read(kContentTypes);
  if (!types) return;
  ContentTypesOverlay overlay = ContentTypesOverlay::fromText(*types);
  if (std::erase_if(overlay.overrides, [&](const auto& entry) {
        return removed.contains(ZipHelper::foldedName(entry.first));
      }) > 0) {
    writeText(draft, kContentTypes, ContentTypesOverlay::serialize(overlay.defaults, overlay.overrides));
  }
}

// "%20" and the like read as the bytes they stand for; a stray "%" stays.
std::string percentDecoded(std::string_view name) {
  const auto hex = [](char c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  };
  std::string out;
  out.reserve(name.size());
  for (std::size_t i = 0; i < name.size(); ++i) {
    if (name[i] == '%' && i + 2 < name.size() && hex(name[i + 1]) >= 0 && hex(name[i + 2]) >= 0) {
      out += static_cast<char>(hex(name[i + 1]) * 16 + hex(name[i + 2]));
      i += 2;
    } else {
      out += name[i];
    }
  }
  return out;
}

// Content types written anew name no part the package does not hold: an
// Override for a part that is gone (or that the package as read already
// lacked) is left out. Part names compare without regard to ASCII case, as
// stored or percent-decoded. Content types not written anew stay as read.
void dropOverridesOfMissingParts(PackageDraft& draft, const std::optional<std::string>& contentTypesAsRead) {
  const auto types = draft.read(kContentTypes);
  if (!types || types == contentTypesAsRead) return;
  ContentTypesOverlay overlay = ContentTypesOverlay::fromText(*types);
  std::set<std::string> held;
  for (const auto& name : draft.files()) held.insert(ZipHelper::foldedName("/" + name));
  const auto missing = [&](const auto& entry) {
    return !held.contains(ZipHelper::foldedName(entry.first)) &&
           !held.contains(ZipHelper::foldedName(percentDecoded(entry.first)));
  };
  if (std::erase_if(overlay.overrides, missing) > 0) {
    writeText(draft, kContentTypes, ContentTypesOverlay::serialize(overlay.defaults, overlay.overrides));
  }
}

// The memory the main part's text is written into: the last write's, when
// the writer keeps it.
std::string mainPartBuffer(IncrementalDeflate* deflater) {
  return deflater != nullptr ? deflater->takeBuffer() : std::string();
}

void writeFullBuild(const WordDocument& document, PackageDraft& draft, IncrementalDeflate* deflater) {
  std::string mainDocument = DocxWriter::documentXML(document, mainPartBuffer(deflater));
  Prepared prepared = prepare(document, mainDocument, std::nullopt);
  PackageContents& contents = prepared.contents;
  // A full build holds exactly what the model holds.
  contents.hasComments = !document.comments->comments.empty();
  contents.hasExtendedComments = document.comments->toExtendedXML().has_value();
  contents.hasFootnotes = document.footnotes.holdsPart();
  contents.hasEndnotes = document.endnotes.holdsPart();

  writeText(draft, kContentTypes, contentTypesFullXML(contents));
  writeText(draft, kPackageRels, packageRelationshipsXML());
  writeText(draft, kDocumentRelationships, buildDocumentRelationships(contents, std::nullopt).xml);
  draft.write(kDocumentPart, std::move(mainDocument));
  writeText(draft, kStyles, writer::stylesPartXML(document.styles, document.latentStyles, document.keptStyles));
  writeText(draft, kSettings,
            FixedParts::settingsXML(document.evenAndOddHeaders, document.revisions.settings, document.keptSettings,
                                    &document.documentProtection));
  writeText(draft, kFontTable, FixedParts::fontTableXML());
  writeText(draft, kCore, FixedParts::corePropertiesXML(document.properties));
  writeText(draft, kApp, FixedParts::appPropertiesXML());
  if (auto numbering = writer::numberingPartXML(document.numbering)) writeText(draft, kNumbering, *numbering);
  for (const auto& header : prepared.headers) writeStoryPart(draft, StoryParts::headerPart(header));
  for (const auto& footer : prepared.footers) writeStoryPart(draft, StoryParts::footerPart(footer));
  for (const auto& image : StoryParts::imageParts(document.images)) writeImage(draft, image);
  if (contents.hasComments) {
    const auto comments = StoryParts::commentsPart(*document.comments);
    writeText(draft, comments.path, comments.text);
  }
  if (auto extended = document.comments->toExtendedXML()) writeText(draft, kCommentsExtended, *extended);
  if (contents.hasFootnotes) writeStoryPart(draft, StoryParts::footnotesPart(document.footnotes));
  if (contents.hasEndnotes) writeStoryPart(draft, StoryParts::endnotesPart(document.endnotes));
}

// The parts of fixed names an overlay writes anew from the model when an edit
// marked them. A writer that finds nothing to write leaves the part as read
// (an emptied optional part goes with the unused parts).
struct ModelPartWriter {
  const std::string* path;
  void (*write)(const WordDocument& document, PackageDraft& draft);
};

const ModelPartWriter kModelPartWriters[] = {
    {&kStyles,
     [](const WordDocument& document, PackageDraft& draft) {
       writeText(draft, kStyles, writer::stylesPartXML(document.styles, document.latentStyles, document.keptStyles));
     }},
    {&kSettings,
     [](const WordDocument& document, PackageDraft& draft) {
       // The part as read is edited, never replaced: what it holds beyond the
       // two switches and the protection stays exactly as it was.
       const auto settingsAsRead = draft.read(kSettings);
       writeText(draft, kSettings,
                 settingsAsRead ? FixedParts::settingsXMLEdited(*settingsAsRead, document.evenAndOddHeaders,
                                                                document.revisions.settings.switchAsRead.value_or(
                                                                    document.revisions.settings.enabled),
                                                                &document.documentProtection)
                                : FixedParts::settingsXML(document.evenAndOddHeaders, document.revisions.settings,
                                                          document.keptSettings, &document.documentProtection));
     }},
    {&kFontTable,
     [](const WordDocument&, PackageDraft& draft) { writeText(draft, kFontTable, FixedParts::fontTableXML()); }},
    {&kCore,
     [](const WordDocument& document, PackageDraft& draft) {
       writeText(draft, kCore, FixedParts::corePropertiesXML(document.properties));
     }},
    {&kApp, [](const WordDocument&, PackageDraft& draft) { writeText(draft, kApp, FixedParts::appPropertiesXML()); }},
    {&kNumbering,
     [](const WordDocument& document, PackageDraft& draft) {
       if (auto numbering = writer::numberingPartXML(document.numbering)) writeText(draft, kNumbering, *numbering);
     }},
    {&kComments,
     [](const WordDocument& document, PackageDraft& draft) {
       if (!document.comments->comments.empty()) {
         writeText(draft, kComments, StoryParts::commentsPart(*document.comments).text);
       }
     }},
    {&kCommentsExtended,
     [](const WordDocument& document, PackageDraft& draft) {
       if (auto extended = document.comments->toExtendedXML()) writeText(draft, kCommentsExtended, *extended);
     }},
    {&kFootnotes,
     [](const WordDocument& document, PackageDraft& draft) {
       if (document.footnotes.holdsPart()) writeStoryPart(draft, StoryParts::footnotesPart(document.footnotes));
     }},
    {&kEndnotes,
     [](const WordDocument& document, PackageDraft& draft) {
       if (document.endnotes.holdsPart()) writeStoryPart(draft, StoryParts::endnotesPart(document.endnotes));
     }},
};

// The WordprocessingML parts besides the main one that an overlay wrote from
// the model, spelled for a Strict package: what they hold as read is Strict
// already, so only what the model wrote changes.
void spellWrittenPartsStrict(PackageDraft& draft, const std::set<std::string>& modified, const Prepared& prepared) {
  std::vector<std::string> paths{kStyles, kNumbering, kComments, kFootnotes, kEndnotes};
  for (const auto& header : prepared.headers) paths.push_back("word/" + header.fileName());
  for (const auto& footer : prepared.footers) paths.push_back("word/" + footer.fileName());
  for (const auto& path : paths) {
    if (!modified.contains(path)) continue;
    const auto text = draft.read(path);
    if (!text) continue;
    std::string spelled = StrictSpelling::spelled(*text);
    if (spelled != *text) writeText(draft, path, spelled);
  }
}

// The part a relationship of `type` as read names, if any.
std::optional<std::string> partOfType(const std::vector<RelationshipDescriptor>& relationships, std::string_view type) {
  for (const auto& entry : relationships) {
    if (entry.isExternal() || entry.type != type) continue;
    if (auto part = resolvePartName("word", entry.target)) return part->substr(1);
  }
  return std::nullopt;
}

// Word's parts of durable comment ids and their dates, as read, without the
// entries of comments gone since: they would name ids no comment has.
void dropEntriesOfGoneComments(const WordDocument& document, PackageDraft& draft,
                               const std::vector<RelationshipDescriptor>& relationshipsAsRead) {
  std::set<std::string> gone;
  for (const auto& id : document.comments->paraIdsGoneSinceRead()) gone.insert(CommentIdParts::idKey(id));
  if (gone.empty()) return;
  const auto idsPart = partOfType(relationshipsAsRead, relationship_type_uri::commentsIds);
  const auto idsAsRead = idsPart ? draft.read(*idsPart) : std::nullopt;
  if (!idsAsRead) return;
  const auto ids = CommentIdParts::withoutParagraphIds(*idsAsRead, gone);
  if (!ids) return;
  writeText(draft, *idsPart, ids->xml);
  const auto datesPart = partOfType(relationshipsAsRead, relationship_type_uri::commentsExtensible);
  const auto datesAsRead = datesPart ? draft.read(*datesPart) : std::nullopt;
  if (!datesAsRead) return;
  if (const auto dates = CommentIdParts::withoutDurableIds(*datesAsRead, ids->durableIds)) {
    writeText(draft, *datesPart, *dates);
  }
}

// The changed main part of an overlay, when its text is composed through a
// deflater: it goes into the package beside the draft, and back to the
// deflater once packed (or when the write fails before).
struct OverlayMainPart {
  IncrementalDeflate* deflater = nullptr;
  std::optional<writer::MainPartText> part;
  OverlayMainPart() = default;
  OverlayMainPart(const OverlayMainPart&) = delete;
  OverlayMainPart& operator=(const OverlayMainPart&) = delete;
  ~OverlayMainPart() {
    if (part && deflater != nullptr) writer::handBackMainPart(*part, *deflater);
  }
};

// `main`: where the changed main part goes when a deflater keeps its text
// (a package that holds the part); otherwise it is written into the draft.
void writeOverlay(const WordDocument& document, PackageDraft& draft, IncrementalDeflate* deflater,
                  OverlayMainPart& main) {
  std::set<std::string> modified = document.modifiedParts;
  // Edits name the main part "word/document.xml"; the package may hold it
  // under another name (Word for the web writes word/document2.xml).
  const std::string& mainPath = document.documentPart.partPath;
  const std::string mainRelsPath = document.documentPart.relationshipsPath();
  const bool documentChanged = modified.contains(kDocumentPart) || modified.contains(mainPath);
  const bool mainBeside = documentChanged && deflater != nullptr && draft.existsAsRead(mainPath);
  std::optional<std::set<std::string>> referencedIds;
  std::string mainDocument;
  if (mainBeside) {
    main.deflater = deflater;
    main.part = writer::composeMainPart(document, deflater);
    referencedIds = std::exchange(main.part->referencedIds, std::nullopt);
  } else {
    mainDocument = documentChanged ? DocxWriter::documentXML(document, mainPartBuffer(deflater))
                                   : draft.read(mainPath).value_or("");
  }
  const std::string_view mainText = mainBeside ? std::string_view(main.part->text) : std::string_view(mainDocument);
  const auto relsAsRead = draft.read(mainRelsPath);
  const auto contentTypesAsRead = draft.read(kContentTypes);

  Prepared prepared = prepare(document, mainText, packagePartNames(draft, relsAsRead, mainRelsPath),
                              std::move(referencedIds));
  modified.insert(prepared.renamedParts.begin(), prepared.renamedParts.end());
  const PackageContents& model = prepared.contents;

  auto exists = [&](const std::string& path) { return draft.exists(path); };
  std::vector<RelationshipDescriptor> relationshipsAsRead;
  try {
    relationshipsAsRead = RelationshipsOverlay::parseRels(relsAsRead.value_or(""), mainRelsPath);
  } catch (const std::exception&) {
    // Unreadable as read: the rewrite below reports it.
  }
  std::map<std::string, std::string> overridesAsRead;
  try {
    overridesAsRead = ContentTypesOverlay::fromText(contentTypesAsRead.value_or("")).overrides;
  } catch (const std::exception&) {
    // The same.
  }

  // What the relationships and the content types must hold. The parts every
  // new package has are there only when the package has them. An optional
  // part the package holds and no edit touched travels through as read, its
  // relationship and Override as they were (present or not): the model may
  // read it as empty (a notes part with only its separators, extended
  // comments with only "not done" flags) without that being a change.
  PackageContents forRelationships = model;
  PackageContents forContentTypes = model;
  forRelationships.hasStyles = exists(kStyles) || modified.contains(kStyles);
  forRelationships.hasSettings = exists(kSettings) || modified.contains(kSettings);
  forRelationships.hasFontTable = exists(kFontTable) || modified.contains(kFontTable);
  // An Override as read for a missing part is no reason on its own to write
  // the content types anew; when they are, it goes (dropOverridesOfMissingParts).
  forContentTypes.hasStyles = forRelationships.hasStyles || overridesAsRead.contains("/" + kStyles);
  forContentTypes.hasSettings = forRelationships.hasSettings || overridesAsRead.contains("/" + kSettings);
  forContentTypes.hasFontTable = forRelationships.hasFontTable || overridesAsRead.contains("/" + kFontTable);
  // A theme written where the package had none needs its relationship and
  // its type, or Word passes the part over.
  forRelationships.hasTheme = forContentTypes.hasTheme = exists(kTheme) || modified.contains(kTheme);
  const bool commentsRemoved = !model.hasComments && modified.contains(kComments);
  struct OptionalPart {
    const std::string& path;
    bool PackageContents::*present;
    bool touched;
  };
  const OptionalPart optionalParts[] = {
      {kNumbering, &PackageContents::hasNumbering, modified.contains(kNumbering)},
      {kComments, &PackageContents::hasComments, modified.contains(kComments)},
      {kCommentsExtended, &PackageContents::hasExtendedComments,
       modified.contains(kCommentsExtended) || commentsRemoved},
      {kFootnotes, &PackageContents::hasFootnotes, modified.contains(kFootnotes)},
      {kEndnotes, &PackageContents::hasEndnotes, modified.contains(kEndnotes)},
  };
  for (const auto& part : optionalParts) {
    if (part.touched || !exists(part.path)) continue;
    const std::string partName = "/" + part.path;
    forRelationships.*part.present =
        std::any_of(relationshipsAsRead.begin(), relationshipsAsRead.end(), [&](const RelationshipDescriptor& r) {
          return !r.isExternal() && resolvePartName("word", r.target) == partName;
        });
    forContentTypes.*part.present = overridesAsRead.contains(partName);
  }

  // A relationship as read whose part the package does not have is no
  // business of the model's (the reader could not read what is not there):
  // it stays as it is.
  for (const auto& entry : relationshipsAsRead) {
    if (entry.isExternal() || !typedManagedRelationshipTypes().contains(entry.type)) continue;
    const auto part = resolvePartName("word", entry.target);
    if (part && !exists(part->substr(1))) {
      forRelationships.referencedRelationshipIds.insert(entry.id);
      forContentTypes.referencedRelationshipIds.insert(entry.id);
    }
  }

  // A part every package has, written where this one had none (a minimal
  // package without settings), needs its relationship and its type: without
  // them Word never reads what the edit put there.
  const bool fixedPartAdded = std::any_of(std::begin(kFixedWordParts), std::end(kFixedWordParts), [&](const std::string* part) {
    return !exists(*part) && modified.contains(*part);
  });
  const bool rewriteRels = modified.contains(kDocumentRelationships) || modified.contains(mainRelsPath) ||
                           fixedPartAdded || hasNewTypedRelationships(forRelationships, relsAsRead);
  DocumentRelationshipsPart rels;
  if (rewriteRels) {
    rels = buildDocumentRelationships(forRelationships, relsAsRead.value_or(""));
  } else {
    rels.written = relationshipsAsRead;
  }
  const std::set<std::string> stillUsed = partNamesOf(rels.written, typedManagedRelationshipTypes());
  // The same for the document properties, named by the package's own
  // relationships.
  struct PackagePart {
    const std::string& path;
    std::string_view type;
  };
  const PackagePart packageParts[] = {{kCore, relationship_type_uri::coreProperties},
                                      {kApp, relationship_type_uri::extendedProperties}};
  std::vector<const PackagePart*> packagePartsAdded;
  for (const auto& part : packageParts) {
    if (!exists(part.path) && modified.contains(part.path)) packagePartsAdded.push_back(&part);
  }
  if (!packagePartsAdded.empty()) {
    if (const auto packageRels = draft.read(kPackageRels)) {
      try {
        std::vector<RelationshipDescriptor> entries = RelationshipsOverlay::parseRels(*packageRels, kPackageRels);
        RelationshipIdAllocator ids(*packageRels);
        bool added = false;
        for (const PackagePart* part : packagePartsAdded) {
          const bool named = std::any_of(entries.begin(), entries.end(), [&](const RelationshipDescriptor& r) {
            return !r.isExternal() && resolvePartName("", r.target) == "/" + part->path;
          });
          if (named) continue;
          entries.push_back(RelationshipDescriptor{ids.allocate(), std::string(part->type), part->path});
          added = true;
        }
        if (added) writeText(draft, kPackageRels, RelationshipsOverlay::serialize(entries));
      } catch (const std::exception&) {
        // Unreadable as read: left as it is.
      }
    }
  }
  if (modified.contains(kContentTypes) || fixedPartAdded || !packagePartsAdded.empty() ||
      hasNewTypedParts(forContentTypes, contentTypesAsRead, stillUsed)) {
    writeText(draft, kContentTypes,
              contentTypesOverlayXML(forContentTypes, contentTypesAsRead.value_or(""), stillUsed));
  }
  if (rewriteRels) writeText(draft, mainRelsPath, rels.xml);
  // The longest part: moved, not copied.
  if (documentChanged && !mainBeside) draft.write(mainPath, std::move(mainDocument));
  for (const auto& part : kModelPartWriters) {
    if (modified.contains(*part.path)) part.write(document, draft);
  }
  if (modified.contains(kComments)) dropEntriesOfGoneComments(document, draft, relationshipsAsRead);
  for (const auto& header : prepared.headers) {
    if (modified.contains("word/" + header.fileName())) writeStoryPart(draft, StoryParts::headerPart(header));
  }
  for (const auto& footer : prepared.footers) {
    if (modified.contains("word/" + footer.fileName())) writeStoryPart(draft, StoryParts::footerPart(footer));
  }
  for (const auto& image : StoryParts::newImageParts(document.images, modified)) writeImage(draft, image);

  for (const auto& [path, text] : document.partTexts) {
    if (modified.contains(path)) writeText(draft, path, *text);
  }
  if (document.strict) spellWrittenPartsStrict(draft, modified, prepared);

  // What the model no longer has leaves the package: the parts of dropped
  // relationships, and optional parts an edit emptied.
  std::set<std::string> unused;
  for (const auto& entry : rels.dropped) {
    if (entry.isExternal() || !typedManagedRelationshipTypes().contains(entry.type)) continue;
    if (auto part = resolvePartName("word", entry.target)) unused.insert(part->substr(1));
  }
  for (const auto& part : optionalParts) {
    if (part.touched && !(model.*part.present) && exists(part.path)) unused.insert(part.path);
  }
  // The parts every package has stay, whatever a relationship said.
  for (const auto& fixed : {mainPath, kStyles, kSettings, kFontTable, kCore, kApp}) unused.erase(fixed);
  removeUnusedParts(draft, unused, rels.written, mainRelsPath);
  dropOverridesOfMissingParts(draft, contentTypesAsRead);
}

// Entry order of a package built from scratch: the parts in the order they
// are written, each relationships part after its part.
std::vector<std::string> fullBuildOrder(const PackageDraft& draft) {
  std::vector<std::string> order{kContentTypes, kPackageRels, kDocumentRelationships, kDocumentPart, kStyles, kSettings,
                                 kFontTable,    kCore,        kApp,          kNumbering};
  std::vector<std::string> rest;
  for (const auto& path : draft.files()) {
    if (std::find(order.begin(), order.end(), path) == order.end()) rest.push_back(path);
  }
  auto rank = [](const std::string& path) {
    if (path.starts_with("word/header") || path.starts_with("word/_rels/header")) return 0;
    if (path.starts_with("word/footer") || path.starts_with("word/_rels/footer")) return 1;
    if (path.starts_with("word/media/")) return 2;
    if (path.starts_with("word/comments")) return 3;
    if (path.find("footnotes") != std::string::npos) return 4;
    if (path.find("endnotes") != std::string::npos) return 5;
    return 6;
  };
  // A part's relationships part follows it: compare by the part's own path.
  auto partOf = [](const std::string& path) {
    const std::size_t rels = path.find("_rels/");
    if (rels == std::string::npos || !path.ends_with(".rels")) return path + '\x01';
    return path.substr(0, rels) + path.substr(rels + 6, path.size() - rels - 11) + '\x02';
  };
  std::sort(rest.begin(), rest.end(), [&](const std::string& a, const std::string& b) {
    const int ra = rank(a);
    const int rb = rank(b);
    if (ra != rb) return ra < rb;
    return partOf(a) < partOf(b);
  });
  order.insert(order.end(), rest.begin(), rest.end());
  return order;
}

}  // namespace

std::string DocxWriter::renderDocumentRootOpenTag(const RootAttributes& attributes) {
  auto attribute = [](std::string_view name, std::string_view value) {
    return std::string(name) + "=\"" + escapeXMLAttributeValue(value, XMLEntities::four) + "\"";
  };
  if (attributes.empty()) {
    return "<w:document " + attribute("xmlns:w", ns::wordMain) + " " + attribute("xmlns:r", ns::relationships) +
           ">";
  }
  std::string w(ns::wordMain);
  std::string r(ns::relationships);
  std::vector<std::pair<std::string, std::string>> namespaces;
  std::vector<std::pair<std::string, std::string>> others;
  for (const auto& [name, value] : attributes) {
    if (!isRootAttributeName(name)) throw XMLHardeningError::invalidAttributeName(name, "document root");
    if (name == "xmlns:w") {
      w = value;
    } else if (name == "xmlns:r") {
      r = value;
    } else if (name.starts_with("xmlns:")) {
      namespaces.emplace_back(name, value);
    } else {
      others.emplace_back(name, value);
    }
  }
  auto byName = [](const auto& a, const auto& b) { return a.first < b.first; };
  std::stable_sort(namespaces.begin(), namespaces.end(), byName);
  std::stable_sort(others.begin(), others.end(), byName);
  std::string tag = "<w:document " + attribute("xmlns:w", w) + " " + attribute("xmlns:r", r);
  for (const auto& [name, value] : namespaces) tag += " " + attribute(name, value);
  for (const auto& [name, value] : others) tag += " " + attribute(name, value);
  tag += ">";
  return tag;
}

std::string DocxWriter::xmlForBodyChild(const BodyChild& child) { return tessaro::xmlForBodyChild(child); }

std::string DocxWriter::documentXML(const WordDocument& document, std::string buffer) {
  return writer::mainPartXML(document, std::move(buffer));
}

namespace {

// A package ready to be written: its changes over the base packed (every
// changed part already deflated), the main part's through `deflater` when
// there is one, which then keeps the part's text (or its memory) for the
// next write; or the base itself when nothing changed.
class ReadyPackage {
 public:
  explicit ReadyPackage(const std::string& unchanged) : unchanged_(&unchanged) {}
  // `main`, when set, is the main part's change, kept beside the others
  // (named `mainName`) and handed back to the deflater once packed.
  ReadyPackage(const std::string* baseBytes, std::vector<ZipHelper::Change> changes, IncrementalDeflate* deflater,
               const std::string& mainPath, OverlayMainPart* main = nullptr, const std::string& mainName = {})
      : changes_(std::move(changes)), deflater_(deflater) {
    if (deflater_ == nullptr) {
      packing_.emplace(baseBytes, changes_);
      return;
    }
    if (main != nullptr && main->part) {
      // In the draft's order (by name, the content types first).
      const auto key = [](const std::string& name) { return std::make_pair(name != kContentTypes, std::string_view(name)); };
      const auto at = std::find_if(changes_.begin(), changes_.end(),
                                   [&](const ZipHelper::Change& change) { return key(mainName) < key(change.name); });
      if (main->part->stream) {
        // Deflated already, without its whole text: nothing goes back.
        ZipHelper::Change& change = *changes_.insert(at, {mainName, std::string()});
        change.deflated = std::move(main->part->stream);
        main->part.reset();
        packing_.emplace(baseBytes, changes_);
        return;
      }
      ZipHelper::Change& change = *changes_.insert(at, {mainName, std::move(main->part->text), deflater_});
      change.handback = main->part->handback;
      main_ = std::exchange(main->part, std::nullopt);
      mainChange_ = &change;
    } else {
      const std::string folded = ZipHelper::foldedName(mainPath);
      for (ZipHelper::Change& change : changes_) {
        if (ZipHelper::foldedName(change.name) == folded) {
          change.deflater = deflater_;
          mainChange_ = &change;
        }
      }
    }
    try {
      packing_.emplace(baseBytes, changes_);
    } catch (...) {
      keepMainPartText();
      throw;
    }
  }
  ReadyPackage(const ReadyPackage&) = delete;
  ReadyPackage& operator=(const ReadyPackage&) = delete;
  // Packed or not, the main part's text goes back.
  ~ReadyPackage() { keepMainPartText(); }

  // Straight to where the package goes: never held whole.
  void writeTo(const ZipHelper::Output& out) {
    if (unchanged_ != nullptr) return out(0, *unchanged_);
    packing_->writeTo(out);
    keepMainPartText();
  }

  std::string bytes() {
    if (unchanged_ != nullptr) return *unchanged_;
    std::string out = packing_->bytes();
    keepMainPartText();
    return out;
  }

 private:
  void keepMainPartText() noexcept {
    if (mainChange_ == nullptr) return;
    ZipHelper::Change& change = *std::exchange(mainChange_, nullptr);
    if (!change.bytes) return;
    if (main_) {
      main_->text = std::move(*change.bytes);
      writer::handBackMainPart(*main_, *deflater_);
      main_.reset();
      return;
    }
    try {
      deflater_->keepBuffer(std::move(*change.bytes));
    } catch (...) {
      // Not held: the next write takes fresh memory.
    }
  }

  const std::string* unchanged_ = nullptr;
  std::vector<ZipHelper::Change> changes_;  // the packing refers to them
  IncrementalDeflate* deflater_ = nullptr;
  ZipHelper::Change* mainChange_ = nullptr;
  std::optional<writer::MainPartText> main_;
  std::optional<ZipHelper::Packing> packing_;
};

ReadyPackage fullBuild(const WordDocument& document, IncrementalDeflate* deflater) {
  PackageDraft draft(nullptr);
  writeFullBuild(document, draft, deflater);
  const std::vector<std::string> order = fullBuildOrder(draft);
  return ReadyPackage(nullptr, draft.takeChanges(order), deflater, kDocumentPart);
}

// What write() saves: over the package as read when there is one (the
// package itself when no part is marked changed), else a full build.
ReadyPackage readyPackage(const WordDocument& document, IncrementalDeflate* deflater) {
  if (!document.packageArchive) return fullBuild(document, deflater);
  const PackageArchive& base = *document.packageArchive;
  // Every edit names the parts it changed: with none, the package is the
  // one read (or last saved), entry for entry.
  if (document.modifiedParts.empty()) return ReadyPackage(base.bytes());
  PackageDraft draft(&base);
  OverlayMainPart main;
  writeOverlay(document, draft, deflater, main);
  const std::string& mainPath = document.documentPart.partPath;
  // A main part written as it already stands is no change: its entry is
  // copied (and the deflater keeps the version it had).
  if (main.part && main.part->stream) {
    // Deflated without its text: only a part of the same length and CRC-32
    // can be the same, and is then composed to be compared.
    const auto recorded = base.recorded(mainPath);
    if (recorded && recorded->size == main.part->stream->size && recorded->crc == main.part->stream->crc &&
        base.holds(mainPath, DocxWriter::documentXML(document))) {
      main.part.reset();
    }
  } else if (main.part && base.holds(mainPath, main.part->text)) {
    writer::handBackMainPart(*main.part, *deflater);
    main.part.reset();
  }
  return ReadyPackage(&base.bytes(), draft.takeChanges(), deflater, mainPath, &main,
                      base.storedName(mainPath).value_or(mainPath));
}

}  // namespace

std::string DocxWriter::writeData(const WordDocument& document, IncrementalDeflate* mainPartDeflate) {
  return fullBuild(document, mainPartDeflate).bytes();
}

std::string DocxWriter::packageData(const WordDocument& document, IncrementalDeflate* mainPartDeflate) {
  return readyPackage(document, mainPartDeflate).bytes();
}

bool DocxWriter::prepareMainPartDeflate(const WordDocument& document, IncrementalDeflate& mainPartDeflate,
                                        const std::atomic<bool>& stop, const WordDocument* piecesFrom) {
  // Nothing is written before an edit: the pieces are kept without their
  // text, which the document the pieces were made from gives back later.
  const bool edited = !document.modifiedParts.empty();
  // An edited document whose state as opened is given: the pieces are made
  // from that state, whose text the file's stream gives, and then brought
  // to this one below.
  const WordDocument& source = edited && piecesFrom != nullptr ? *piecesFrom : document;
  bool kept = false;
  // Pieces the read made from the file's own stream are kept as they are,
  // the text not composed: with the layout it would be composed by, a write
  // deflates only around its edit, as after a quiet spell.
  if (!mainPartDeflate.hasVersion() && !mainPartDeflate.awaitsText()) {
    kept = writer::keepPiecesAsRead(source, mainPartDeflate);
    if (kept && !edited) return true;
  }
  // Nor is the text made again for an edit that the pieces' layout lets a
  // write deflate around without it.
  const bool aroundTheEdit = edited && mainPartDeflate.textlessLayout() != nullptr;
  if (!aroundTheEdit) {
    // Pieces whose text a quiet spell let go of take it back from their
    // layout, rather than be made again.
    writer::restoreLetGoText(mainPartDeflate);
    if (piecesFrom != nullptr && mainPartDeflate.awaitsText()) {
      // With the layout it was composed with, the edited text is then made
      // from it in place.
      writer::MainPartText asOpened = writer::composeWholeMainPart(*piecesFrom);
      mainPartDeflate.adoptText(std::move(asOpened.text), std::move(asOpened.layout));
    }
  }
  if (!aroundTheEdit && !mainPartDeflate.hasVersion()) {
    // The part's stream as the file holds it gives most pieces ready made,
    // unless the read found it is not to be copied.
    const bool streamRefused = source.mainPartPieces && source.mainPartPieces->pieces.empty();
    std::string fileStream;
    if (source.packageArchive && !streamRefused) {
      try {
        fileStream = source.packageArchive
                         ->deflatedData(source.documentPart.partPath, IncrementalDeflate::kMinimumBytes)
                         .value_or("");
      } catch (const WordError&) {
        fileStream.clear();  // deflated in full
      }
    }
    // Its blocks are found while the text is composed; the pieces made from
    // them are checked against that text. The text is composed with its
    // layout: should an edit come meanwhile, it is kept for that edit's
    // write, which then edits it in place.
    writer::MainPartText part;
    StreamBlocks blocks;
    if (fileStream.empty()) {
      part = writer::composeWholeMainPart(source);
    } else {
      runSideBySide(2, [&](std::size_t k) {
        if (k == 0) {
          part = writer::composeWholeMainPart(source);
        } else {
          blocks = scanBlocks(fileStream, {}, IncrementalDeflate::kCopiedPieceBytes, &stop, false);
        }
      });
    }
    const StreamBlocks* scanned = fileStream.empty() ? nullptr : &blocks;
    if (!edited) {
      return mainPartDeflate.preparePieces(std::move(part.text), stop, fileStream, scanned, std::move(part.layout));
    }
    kept = mainPartDeflate.prepare(std::move(part.text), stop, fileStream, scanned, std::move(part.layout));
    if (&source == &document || !kept) {
      if (kept) mainPartDeflate.holdBuffer();
      return kept;
    }
  }
  // The version kept is of an earlier state (the document as opened): it is
  // brought to this one, as a write would, so that the write finds the
  // pieces around the edit made and the memory its text goes into held.
  if (edited && !stop) {
    writer::MainPartText part = writer::composeMainPart(document, &mainPartDeflate);
    // Deflated around the edit already, without the text.
    if (part.stream) return kept;
    try {
      // The first checkpoint may be queued behind this already.
      part.handback->spread = true;
      mainPartDeflate.deflateStream(part.text, *part.handback);
    } catch (...) {
      writer::handBackMainPart(part, mainPartDeflate);
      throw;
    }
    writer::handBackMainPart(part, mainPartDeflate);
  }
  return kept;
}

void DocxWriter::write(const WordDocument& document, const std::string& path, IncrementalDeflate* mainPartDeflate) {
  if (document.openPasswordKey) {
    AtomicFile::save(path, document.openPasswordKey->encrypt(packageData(document, mainPartDeflate)));
    return;
  }
  // Every part is written and deflated before the target is looked at; the
  // archive then goes straight into the file.
  ReadyPackage package = readyPackage(document, mainPartDeflate);
  AtomicFile::saveByOffset(path, [&package](const AtomicFile::OffsetWriter& out) { package.writeTo(out); });
}

void DocxWriter::save(WordDocument& document, const std::string& path, IncrementalDeflate* mainPartDeflate) {
  // The core part written anew fills in what is unset: the document holds
  // what the file does (and a later save keeps the creation time).
  const bool writesCore = !document.packageArchive || document.modifiedParts.contains(kCore);
  const DocumentProperties asBefore = document.properties;
  if (writesCore) document.properties = FixedParts::writtenCoreProperties(asBefore, std::chrono::system_clock::now());
  std::string bytes;
  try {
    bytes = packageData(document, mainPartDeflate);
    // With a password to open, the file holds the package encrypted; the
    // document keeps the plain package as its base.
    AtomicFile::save(path, document.openPasswordKey ? document.openPasswordKey->encrypt(bytes) : bytes);
  } catch (...) {
    document.properties = asBefore;
    throw;
  }
  // What was written is now what the document was read from: the next save
  // copies it and regenerates only what is edited after this one.
  if (!document.packageArchive || bytes != document.packageArchive->bytes()) {
    try {
      document.packageArchive = PackageArchive::adoptWritten(std::move(bytes));
    } catch (const WordError&) {
      // Saved, but not taken as the base: the document keeps the package it
      // had and its changed parts, so the next save writes them again.
      return;
    }
  }
  document.modifiedParts.clear();
}

}  // namespace tessaro
