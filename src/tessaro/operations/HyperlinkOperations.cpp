/*
 * Inserts, changes, lists and removes hyperlinks in the document model, keeping the paragraphs,
 * the relationships behind the links, the tracked-change records and the dirty marks in step.
 * Changing or deleting by id goes through applyToHyperlink, whose LinkPart tells the later steps
 * which part, relationships and records belong to the link. Body links keep their targets in
 * document.hyperlinkReferences; headers, footers and notes have relationship collections of their
 * own. Insertions check the paragraph index before they take an id or add a style, so a refused
 * index changes nothing. The tooltip setter stands apart, with a search of its own over the body's
 * top-level paragraphs.
 */
#include "tessaro/operations/HyperlinkOperations.h"

#include <algorithm>
#include <random>
#include <set>
#include <string_view>
#include <utility>

#include "tessaro/errors/WordError.h"
#include "tessaro/files/TempFolders.h"
#include "tessaro/opc/RelationshipsPath.h"
#include "tessaro/operations/BlockEditWalk.h"
#include "tessaro/operations/DocumentIds.h"
#include "tessaro/operations/StyleOperations.h"
#include "tessaro/package/DocumentWalker.h"
#include "tessaro/package/RelationshipIdAllocator.h"
#include "tessaro/text/Numbers.h"
#include "tessaro/writer/StoryParts.h"
#include "tessaro/xml/StartTagScanner.h"

namespace tessaro {

namespace {


// Where a found link lives: the main part, the index-th header or footer,
// or a notes part.
struct LinkPart {
  enum class Kind { main, header, footer, footnotes, endnotes };
  Kind kind = Kind::main;
  // For the notes kinds this is the note's position in its list, from which forgetRecords reads
  // the note's id. It stays 0 for the main part.
  std::size_t index = 0;
  std::string path;
};

// Applies `apply(paragraph, childIndex)` to the first link with the id in
// the blocks, writing the changed path into `blocks`; true when found.
template <typename Apply>
bool applyInBlocks(std::vector<BodyChild>& blocks, const std::string& id, Apply& apply) {
  bool found = false;
  // Once a link has been handled, later paragraphs are answered with false, so a second link with
  // the same id stays as it is.
  auto visit = [&](BodyChild& child, bool) {
    if (found) return false;
    const Paragraph& paragraph = *child.asParagraph();
    for (std::size_t i = 0; i < paragraph.children.size(); ++i) {
      const Hyperlink* link = paragraph.children[i].as<Hyperlink>();
      if (!link || link->id != id) continue;
      // The search reads through the const paragraph and asks for an editable one only at the
      // match. The loop must end right after this call: deleteHyperlink erases the child here, so
      // neither i nor link may be used again.
      apply(*child.editParagraph(), i);
      found = true;
      return true;
    }
    return false;
  };
  // Replacements are gathered by index during the walk and written back after it, so the list is
  // not altered while it is being walked.
  std::vector<std::pair<std::size_t, BodyChild>> changed;
  walkBlockListForEdit(blocks, true, visit, changed);
  for (auto& [at, replacement] : changed) blocks[at] = std::move(replacement);
  return found;
}

// Searches the body, the headers, the footers, the footnotes and the
// endnotes in that order; each part is changed only where the link was.
template <typename Apply>
std::optional<LinkPart> applyToHyperlink(WordDocument& document, const std::string& id, Apply apply) {
  // The edit is made on a copy, which is stored only on a hit; a search that fails or throws
  // leaves the body as it was.
  std::vector<BodyChild> body = document.body.children.get();
  if (applyInBlocks(body, id, apply)) {
    document.body.children = std::move(body);
    return LinkPart{LinkPart::Kind::main, 0, kDocumentPart};
  }
  const auto inList = [&](auto& list, LinkPart::Kind kind, auto pathOf) -> std::optional<LinkPart> {
    for (std::size_t i = 0; i < list.size(); ++i) {
      // The same copy-then-store as for the body. Reading goes through list.get(), and list[i] is
      // used only to write, so entries without the link are not edited.
      std::vector<BodyChild> blocks = list.get()[i].bodyChildren;
      if (!applyInBlocks(blocks, id, apply)) continue;
      list[i].bodyChildren = std::move(blocks);
      return LinkPart{kind, i, pathOf(list.get()[i])};
    }
    return std::nullopt;
  };
  if (auto found = inList(document.headers, LinkPart::Kind::header,
                          [](const Header& header) { return "word/" + header.fileName(); })) {
    return found;
  }
  if (auto found = inList(document.footers, LinkPart::Kind::footer,
                          [](const Footer& footer) { return "word/" + footer.fileName(); })) {
    return found;
  }
  if (auto found = inList(document.footnotes.notes, LinkPart::Kind::footnotes,
                          [](const Note&) { return std::string("word/footnotes.xml"); })) {
    return found;
  }
  return inList(document.endnotes.notes, LinkPart::Kind::endnotes,
                [](const Note&) { return std::string("word/endnotes.xml"); });
}

// The tracked changes a link's text carries: the marks of its runs and the
// ids of the change wrappers it keeps as read.
std::set<std::int64_t> changesInLinkText(const Hyperlink& link) {
  std::set<std::int64_t> ids;
  const auto marks = [&](const Run& run) {
    for (const auto& id : revisionIdsOf(run)) {
      if (id) ids.insert(*id);
    }
  };
  const auto wrappers = [&](std::string_view xml) {
    for (std::string_view name : {"<w:ins", "<w:del", "<w:moveFrom", "<w:moveTo"}) {
      // The search goes on one character after each hit, not after the element's end, so a
      // deletion nested in an insertion is found too.
      for (std::size_t at = xml.find(name); at != std::string_view::npos; at = xml.find(name, at + 1)) {
        const std::size_t after = at + name.size();
        // The names are also prefixes of others: "<w:ins" begins w:instrText, "<w:del" begins
        // w:delText and "<w:moveFrom" begins w:moveFromRangeStart. Only a space, ">" or "/" after
        // the name makes it the wrapper itself.
        if (after >= xml.size() || (xml[after] != ' ' && xml[after] != '>' && xml[after] != '/')) continue;
        const std::string_view tag = xml.substr(at, startTagClose(xml, at) - at);
        if (const auto value = rawAttributeValue(tag, "w:id")) {
          // An id that is missing or is not a number is skipped, as no record could be matched to
          // it.
          if (const auto id = parseInt64(*value)) ids.insert(*id);
        }
      }
    }
  };
  for (const Run& run : link.runs) marks(run);
  for (const std::string& raw : link.rawChildren) wrappers(raw);
  // A child is either a run or raw XML. An id met more than once, here or in the two lists above,
  // is held once by the set.
  for (const HyperlinkChild& child : link.children) {
    if (const Run* run = std::get_if<Run>(&child)) marks(*run);
    else wrappers(std::get<std::string>(child));
  }
  return ids;
}

// Takes out of `ids` the changes the paragraph still carries elsewhere (its
// runs, its other links, its mark), then drops its records of the others.
void forgetParagraphChanges(Paragraph& paragraph, std::set<std::int64_t>& ids) {
  // The caller's set is narrowed in place, and updateHyperlink then hands the same set to
  // forgetRecords. With ids {4, 7} and another run still marked 7, only 4 is left, so the record
  // of 7 survives in both places.
  for (const ParagraphChild& child : paragraph.children) {
    if (const Run* run = child.asRun()) {
      for (const auto& id : revisionIdsOf(*run)) {
        if (id) ids.erase(*id);
      }
    } else if (const Hyperlink* link = child.as<Hyperlink>()) {
      for (std::int64_t id : changesInLinkText(*link)) ids.erase(id);
    }
  }
  if (const auto& change = paragraph.extras->paragraphFormatChangeRevisionId) ids.erase(*change);
  const auto& records = paragraph.extras->revisions;
  // Looks before editing, so a paragraph without such records does not have its extras opened for
  // change.
  if (std::none_of(records.begin(), records.end(), [&](const Revision& r) { return ids.contains(r.id); })) return;
  paragraph.extras.edit().revisions.eraseIf([&](const Revision& record) { return ids.contains(record.id); });
}

// Drops the document's records of changes a link's new text took away, in
// the story that held the link.
void forgetRecords(WordDocument& document, const LinkPart& part, const std::set<std::int64_t>& ids) {
  if (ids.empty()) return;
  // Only a starting value: the main part returns from the switch, and the other cases set their
  // own source.
  RevisionSource source = RevisionSource::body();
  switch (part.kind) {
    case LinkPart::Kind::main:
      document.forgetBodyRevisions(ids);
      return;
    case LinkPart::Kind::header:
      // Records name their story by the header's or note's id, not by its position, so the index
      // is turned into the id here.
      source = RevisionSource::header(document.headers.get()[part.index].id);
      break;
    case LinkPart::Kind::footer:
      source = RevisionSource::footer(document.footers.get()[part.index].id);
      break;
    case LinkPart::Kind::footnotes:
      source = RevisionSource::footnote(document.footnotes.notes.get()[part.index].id);
      break;
    case LinkPart::Kind::endnotes:
      source = RevisionSource::endnote(document.endnotes.notes.get()[part.index].id);
      break;
  }
  RevisionList& records = document.revisions.revisions;
  // Both source and id must match, so a record with the same number in another story is kept.
  const auto held = [&](const Revision& r) { return r.source == source && ids.contains(r.id); };
  if (std::none_of(records.begin(), records.end(), held)) return;
  records.keepOnly([&](std::size_t i) { return !held(records[i]); });
}

// The relationships of the part that held a link; none for the main part,
// whose links' targets are the document's hyperlink references.
RelationshipsCollection* ownRelationships(WordDocument& document, const LinkPart& part) {
  switch (part.kind) {
    case LinkPart::Kind::main:
      // Callers read null as "use document.hyperlinkReferences", so it is an answer here and not a
      // failure.
      return nullptr;
    case LinkPart::Kind::header:
      return &document.headers[part.index].relationships;
    case LinkPart::Kind::footer:
      return &document.footers[part.index].relationships;
    case LinkPart::Kind::footnotes:
      // The notes share one collection per notes part, so the index plays no role here or for the
      // endnotes.
      return &document.footnotes.relationships;
    case LinkPart::Kind::endnotes:
      return &document.endnotes.relationships;
  }
  return nullptr;
}

WordError linkNotFound(const std::string& id) { return WordError::invalidFormat("Hyperlink '" + id + "' not found"); }

// Puts a new link into the body; the index is checked before anything
// (the link's id included) is taken.
template <typename Make>
std::string placeLink(WordDocument& document, std::optional<std::int64_t> at, Make make) {
  if (at) document.checkListedParagraphEditable(*at);  // refuses before an id is taken
  // The next number is worked out first, so that an overflow throws before the document is
  // touched. With the counter at 5 the link becomes "hyperlink_5" and 6 is stored at the end.
  const std::int64_t next = addOrThrow(document.nextHyperlinkId, 1, "hyperlink id");
  std::string id = "hyperlink_" + std::to_string(document.nextHyperlinkId);
  Hyperlink link = make(id);
  if (at) {
    document.editListedParagraph(*at).children.push_back(std::move(link));
  } else {
    // Without an index the link gets a new paragraph of its own at the end of the body.
    Paragraph paragraph;
    paragraph.children.push_back(std::move(link));
    document.body.children.push_back(BodyChild::paragraph(std::move(paragraph)));
  }
  // Stored only once the link is in place, so a failure on the way uses up no number.
  document.nextHyperlinkId = next;
  document.markPartDirty(kDocumentPart);
  return id;
}

// One engine per thread, seeded at its first use there, so that threads drawing at the same time
// need no lock.
std::mt19937_64& randomEngine() {
  thread_local std::mt19937_64 engine{std::random_device{}()};
  return engine;
}

// Appends a typed link to the top-level paragraph; `make` builds it from its
// id once the index is known to be good.
template <typename Make>
std::string attachTypedLink(WordDocument& document, std::int64_t paragraphIndex, Make make) {
  document.checkListedParagraphEditable(paragraphIndex);  // refuses before the style is added
  ensureHyperlinkStyle(document);
  // The prefix keeps these ids apart from the numbered "hyperlink_" ones that placeLink gives out.
  std::string id = "hl-" + TempFolders::makeUUIDString().substr(0, 8);
  document.editListedParagraph(paragraphIndex).children.push_back(make(id));
  document.markPartDirty(kDocumentPart);
  return id;
}

// An internal link given an address points there from now on, as the
// saved file then holds it: it takes a relationship to the address in its
// part and leaves its bookmark.
void pointLinkAt(WordDocument& document, const std::string& hyperlinkId, const LinkPart& part, const std::string& url) {
  RelationshipsCollection* relationships = ownRelationships(document, part);
  // The id has to be fresh in the scope of the part that holds the link: its own collection, or
  // the document's relationships for the body.
  const std::string relationshipId =
      relationships ? nextPartRelationshipId(*relationships) : nextDocumentRelationshipId(document);
  // The link is searched for a second time because its new relationship id depends on the part,
  // which only the first search told. Both searches stop at the first match, so they reach the
  // same link.
  applyToHyperlink(document, hyperlinkId, [&](Paragraph& paragraph, std::size_t at) {
    Hyperlink& link = *paragraph.children[at].edit<Hyperlink>();
    link.relationshipId = relationshipId;
    link.anchor.reset();
  });
  if (relationships) {
    // The target mode marks the address as lying outside the package; without it the target would
    // be read as the path of a part.
    relationships->relationships.push_back(
        Relationship::make(relationshipId, RelationshipType::hyperlink, url, std::string("External")));
  } else {
    document.hyperlinkReferences.push_back({relationshipId, url});
  }
  document.markPartDirty(relationshipsPathOf(part.path));
}

}  // namespace

std::string insertHyperlink(WordDocument& document, const std::string& url, const std::string& text,
                            std::optional<std::int64_t> at, std::optional<std::string> tooltip) {
  if (at) document.checkListedParagraphEditable(*at);  // refuses before a relationship is made
  // The id is only computed here. The reference that uses it is added after placeLink has
  // succeeded, so a failed insertion leaves no reference without a link.
  const std::string relationshipId = nextDocumentRelationshipId(document);
  std::string id = placeLink(document, at, [&](std::string linkId) {
    return Hyperlink::external(std::move(linkId), text, url, relationshipId, std::move(tooltip));
  });
  document.hyperlinkReferences.push_back({relationshipId, url});
  document.markPartDirty(kDocumentRelationships);
  return id;
}

std::string insertInternalLink(WordDocument& document, const std::string& bookmarkName, const std::string& text,
                               std::optional<std::int64_t> at, std::optional<std::string> tooltip) {
  // A bookmark target is named in the link itself, so there is no relationship to add and only the
  // main part is marked.
  return placeLink(document, at, [&](std::string linkId) {
    return Hyperlink::internal(std::move(linkId), text, bookmarkName, std::move(tooltip));
  });
}

void updateHyperlink(WordDocument& document, const std::string& hyperlinkId, std::optional<std::string> text,
                     std::optional<std::string> url) {
  // Both this and the set below are filled inside the lambda, as the link is within reach only
  // while applyToHyperlink runs it.
  std::optional<std::string> relationshipId;
  std::set<std::int64_t> gone;
  const auto part = applyToHyperlink(document, hyperlinkId, [&](Paragraph& paragraph, std::size_t at) {
    Hyperlink& link = *paragraph.children[at].edit<Hyperlink>();
    if (text) {
      // The order matters: the ids must be read before setText replaces the runs that carry them,
      // and forgetParagraphChanges must run after it, or it would find them still in this link and
      // keep their records.
      gone = changesInLinkText(link);
      link.setText(*text);
      if (!gone.empty()) forgetParagraphChanges(paragraph, gone);
    }
    if (url) link.url = *url;
    relationshipId = link.relationshipId;
  });
  if (!part) throw linkNotFound(hyperlinkId);
  // By now the set holds only changes the paragraph carries nowhere else; it can have become
  // empty, and then nothing is dropped.
  if (!gone.empty()) forgetRecords(document, *part, gone);
  document.markPartDirty(part->path);
  if (!url) return;
  // A link with no relationship, such as one to a bookmark, has no target to rewrite, so it is
  // given a relationship first.
  if (!relationshipId) {
    pointLinkAt(document, hyperlinkId, *part, *url);
    return;
  }

  if (RelationshipsCollection* relationships = ownRelationships(document, *part)) {
    auto& list = relationships->relationships;
    const auto found = std::find_if(list.begin(), list.end(), [&](const Relationship& r) { return r.id == *relationshipId; });
    if (found != list.end()) found->target = *url;
  } else {
    // Searches the read-only list and turns the hit into an index, so the references are opened
    // for change only when there is one to change.
    const auto& references = document.hyperlinkReferences.get();
    const auto found = std::find_if(references.begin(), references.end(),
                                    [&](const HyperlinkReference& r) { return r.relationshipId == *relationshipId; });
    if (found != references.end()) {
      document.hyperlinkReferences[static_cast<std::size_t>(found - references.begin())].url = *url;
    }
  }
  document.markPartDirty(relationshipsPathOf(part->path));
}

void deleteHyperlink(WordDocument& document, const std::string& hyperlinkId) {
  std::optional<std::string> relationshipId;
  const auto part = applyToHyperlink(document, hyperlinkId, [&](Paragraph& paragraph, std::size_t at) {
    // Read before the erase on the next line, which destroys the link. The paragraph itself stays,
    // even when the link was its only child.
    relationshipId = paragraph.children[at].as<Hyperlink>()->relationshipId;
    paragraph.children.erase(paragraph.children.begin() + static_cast<std::ptrdiff_t>(at));
  });
  if (!part) throw linkNotFound(hyperlinkId);
  document.markPartDirty(part->path);
  // A link without a relationship leaves nothing more to remove, so the relationships part is not
  // marked.
  if (!relationshipId) return;

  // Relationship ids are scoped per part: a link of a header or note takes
  // only its own part's relationship, never a main-part reference of the
  // same id, which may belong to an unrelated link of the body.
  if (RelationshipsCollection* relationships = ownRelationships(document, *part)) {
    std::erase_if(relationships->relationships, [&](const Relationship& r) { return r.id == *relationshipId; });
  } else {
    std::erase_if(document.hyperlinkReferences.edit(),
                  [&](const HyperlinkReference& r) { return r.relationshipId == *relationshipId; });
  }
  document.markPartDirty(relationshipsPathOf(part->path));
}

std::vector<HyperlinkEntry> getHyperlinks(const WordDocument& document) {
  std::vector<HyperlinkEntry> out;
  DocumentWalker::walkAllParagraphs(document, [&](const Paragraph& paragraph, std::string_view) {
    for (const ParagraphChild& child : paragraph.children) {
      const Hyperlink* link = child.as<Hyperlink>();
      if (!link) continue;
      // Any type other than internal is reported as "external".
      out.push_back({link->id, link->text(), link->url, link->anchor,
                     link->type() == HyperlinkType::internal ? "internal" : "external"});
    }
  });
  return out;
}

std::string insertTypedUrlLink(WordDocument& document, std::int64_t paragraphIndex, const std::string& url,
                               const std::string& text, std::optional<std::string> tooltip, bool history) {
  return attachTypedLink(document, paragraphIndex, [&](std::string id) {
    // The allocator is built inside the callback, which attachTypedLink runs only after the index
    // check, so a refused index adds no reference.
    RelationshipIdAllocator relationships = documentRelationshipIds(document);
    std::string relationshipId = drawTypedLinkRelationshipId(relationships);
    document.hyperlinkReferences.push_back({relationshipId, url});
    return Hyperlink::external(std::move(id), text, url, std::move(relationshipId), std::move(tooltip), history);
  });
}

std::string insertTypedBookmarkLink(WordDocument& document, std::int64_t paragraphIndex, const std::string& anchor,
                                    const std::string& text, std::optional<std::string> tooltip) {
  return attachTypedLink(document, paragraphIndex, [&](std::string id) {
    return Hyperlink::internal(std::move(id), text, anchor, std::move(tooltip), true);
  });
}

std::string mailtoAddress(const std::string& email, const std::optional<std::string>& subject) {
  // The address goes in as given; only the subject is percent-encoded. An empty subject still
  // yields "?subject=", while a missing one adds nothing.
  std::string out = "mailto:" + email;
  if (!subject) return out;
  out += "?subject=";
  // "&", "=", "+", "#" and "%" are left out on purpose of meaning: unescaped they would end the
  // subject or be read as something else. "Q&A 1" becomes "Q%26A%201".
  static constexpr std::string_view kKept = "-._~!$'()*,;:/?@";
  static constexpr char kHex[] = "0123456789ABCDEF";
  for (const char c : *subject) {
    // Where char is signed, a byte above 0x7F is negative and would index kHex out of range. As
    // unsigned, "é" in UTF-8 is 0xC3 0xA9 and becomes "%C3%A9".
    const auto byte = static_cast<unsigned char>(c);
    const bool alphanumeric = (byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z') || (byte >= '0' && byte <= '9');
    if (alphanumeric || kKept.find(c) != std::string_view::npos) {
      out += c;
    } else {
      out += '%';
      out += kHex[byte >> 4];
      out += kHex[byte & 0x0F];
    }
  }
  return out;
}

std::string drawTypedLinkRelationshipId(RelationshipIdAllocator& allocator) {
  constexpr std::int64_t kFirst = 100;
  constexpr std::int64_t kLast = 999;
  // Drawing among the free numbers (not retrying on taken ones) gives each
  // the same chance and always ends.
  std::vector<std::int64_t> free;
  // Room for the 900 numbers from 100 to 999, both ends included.
  free.reserve(kLast - kFirst + 1);
  const auto& taken = allocator.observed();
  for (std::int64_t n = kFirst; n <= kLast; ++n) {
    if (!taken.count(n)) free.push_back(n);
  }
  // With the whole range taken, the allocator chooses the id. The check also guards the next line,
  // where size() - 1 would wrap round for an empty list.
  if (free.empty()) return allocator.allocate();
  std::uniform_int_distribution<std::size_t> pick(0, free.size() - 1);
  std::string id = "rId" + std::to_string(free[pick(randomEngine())]);
  // Reserved at once, so that a second draw from the same allocator cannot return this number
  // again.
  allocator.reserve(id);
  return id;
}

bool ensureHyperlinkStyle(WordDocument& document) {
  // An existing style of this id is left as it is, whatever its look; the result is true only when
  // the style was added.
  if (hasStyle(document, "Hyperlink")) return false;
  RunProperties run;
  run.color = "0563C1";
  run.underline = UnderlineType::single;
  addStyle(document, Style("Hyperlink", "Hyperlink", StyleType::character, std::nullopt, std::nullopt, false, {},
                           std::nullopt, {}, {}, {}, std::nullopt, std::move(run)));
  return true;
}

void setHyperlinkTooltip(WordDocument& document, const std::string& hyperlinkId, std::optional<std::string> tooltip) {
  // Only paragraphs directly in the body are searched. A link inside a table, a header, a footer
  // or a note is not reached and ends in the error below.
  const auto& children = document.body.children.get();
  for (std::size_t i = 0; i < children.size(); ++i) {
    const Paragraph* paragraph = children[i].asParagraph();
    if (!paragraph) continue;
    for (std::size_t c = 0; c < paragraph->children.size(); ++c) {
      const Hyperlink* link = paragraph->children[c].as<Hyperlink>();
      if (!link || link->id != hyperlinkId) continue;
      // The search holds const pointers, so the path to the link is taken again by index for
      // editing. A tooltip of nullopt removes the one the link had.
      document.body.children[i].editParagraph()->children[c].edit<Hyperlink>()->tooltip = std::move(tooltip);
      document.markPartDirty(kDocumentPart);
      return;
    }
  }
  throw WordError::hyperlinkNotFound(hyperlinkId);
}

}  // namespace tessaro
