// Content controls: inserting controls and repeating sections, listing and
// reading them, setting their text or XML, deleting them, and the items of
// repeating sections. The JSON replies are written as text in their own
// spacing ("{ ", ", ", " }"), strings through jsonEscape.
#include <algorithm>
#include <exception>
#include <optional>
#include <string>
#include <vector>

#include "server/HandlerHelpers.h"
#include "server/ToolRegistry.h"
#include "tessaro/errors/WordError.h"
#include "tessaro/models/ContentControl.h"
#include "tessaro/models/RepeatingSection.h"
#include "tessaro/operations/ContentControlEditing.h"
#include "tessaro/operations/ContentControlInsertion.h"
#include "tessaro/operations/CustomXmlParts.h"
#include "tessaro/operations/RepeatingSectionItems.h"
#include "tessaro/reader/ContentControlReader.h"
#include "tessaro/models/WordDocument.h"

namespace velnor::server {
namespace {

using tessaro::ContentControl;
using tessaro::SDTLockType;
using tessaro::SDTType;
using tessaro::WordDocument;
using tessaro::WordError;

// --- JSON text ---

std::string member(std::string_view key, const std::string& value) { return "\"" + std::string(key) + "\": " + value; }

// Takes members already rendered by member() and adds only the braces and separators; nothing is
// escaped here. No members give "{  }", with both inner spaces.
std::string object(const std::vector<std::string>& members) {
  std::string out = "{ ";
  for (std::size_t i = 0; i < members.size(); ++i) out += (i ? ", " : "") + members[i];
  return out + " }";
}

// Elements must be finished JSON as well: the texts 1 and 2 give [1, 2], and an empty vector gives
// [].
std::string array(const std::vector<std::string>& elements) {
  std::string out = "[";
  for (std::size_t i = 0; i < elements.size(); ++i) out += (i ? ", " : "") + elements[i];
  return out + "]";
}

// An absent value becomes the JSON word null, so the member can stay in the object.
std::string optionalInteger(const std::optional<std::int64_t>& value) {
  return value ? std::to_string(*value) : "null";
}

// --- Walk ---

// One control as the queries report it: where it stands and which control
// holds it. `block` is the block a block control stands for, whose blocks
// hold its content.
struct ControlRecord {
  // Not owned. It points into the listing the record was made from, so that listing must outlive
  // the record.
  const ContentControl* control = nullptr;
  std::int64_t paragraphIndex = 0;
  // Empty for a control at the top level, and also for one whose holder carries no id of its own.
  std::optional<std::int64_t> parentId;
  // Null for a control nested inline, which has no block standing for it.
  const tessaro::BlockContentControl* block = nullptr;
};

// Inline controls nested at any depth keep the paragraph index of the listed control they sit in,
// while the parent id changes at each level to that of the direct holder.
void recordInline(const ContentControl& control, std::int64_t paragraphIndex, std::optional<std::int64_t> parentId,
                  std::vector<ControlRecord>& out) {
  out.push_back({&control, paragraphIndex, parentId, nullptr});
  for (const ContentControl& nested : control.children) recordInline(nested, paragraphIndex, control.sdt.id, out);
}

// Writes the control itself, then the listed controls it holds, then its inline children.
// nestedEntry goes through them in the same order, so the flat and nested listings agree.
void record(const tessaro::ListedContentControl& listed, std::optional<std::int64_t> parentId,
            std::vector<ControlRecord>& out) {
  const ContentControl& control = listed.get();
  out.push_back({&control, listed.paragraphIndex, parentId, listed.block});
  for (const auto& held : listed.held) record(held, control.sdt.id, out);
  for (const ContentControl& nested : control.children) {
    recordInline(nested, listed.paragraphIndex, control.sdt.id, out);
  }
}

// Every control depth first in walk order, each followed by those it holds.
// The records point into `listed`.
std::vector<ControlRecord> recordedControls(const std::vector<tessaro::ListedContentControl>& listed) {
  // Top-level controls start without a parent id. If A holds B, B holds C, and D follows A, the
  // records come out as A, B, C, D, with the parents none, A, B and none.
  std::vector<ControlRecord> records;
  for (const auto& control : listed) record(control, std::nullopt, records);
  return records;
}

// The members every entry starts with: id, tag and alias when present, kind,
// lock, text and paragraph.
std::vector<std::string> commonMembers(const ContentControl& control, std::int64_t paragraphIndex,
                                       const tessaro::BlockContentControl* block) {
  // The id, tag and alias are left out when absent, not written as null, so readers of an entry
  // must not count on them. The remaining members are written for every control.
  const auto& sdt = control.sdt;
  std::vector<std::string> members;
  if (sdt.id) members.push_back(member("id", std::to_string(*sdt.id)));
  if (sdt.tag) members.push_back(member("tag", jsonQuoted(*sdt.tag)));
  if (sdt.alias) members.push_back(member("alias", jsonQuoted(*sdt.alias)));
  // The raw names of type and lock are put between plain quotes, whereas text that comes from the
  // document goes through jsonQuoted.
  members.push_back(member("type", "\"" + std::string(tessaro::rawValue(sdt.type)) + "\""));
  members.push_back(member("lock_type", "\"" + std::string(tessaro::rawValue(sdt.lockType)) + "\""));
  // The text is derived from the control's XML, not from a stored string. The block is passed
  // along because a block control keeps its content in its blocks; an inline control passes null.
  members.push_back(
      member("current_text", jsonQuoted(tessaro::contentControlText(tessaro::contentControlXML(control, block)))));
  members.push_back(member("paragraph_index", std::to_string(paragraphIndex)));
  return members;
}

// The recursion ends at a control without children, which still gets an empty "children" array, so
// each nested entry has the same shape.
std::string nestedInlineEntry(const ContentControl& control, std::int64_t paragraphIndex) {
  std::vector<std::string> members = commonMembers(control, paragraphIndex, nullptr);
  std::vector<std::string> children;
  for (const ContentControl& nested : control.children) children.push_back(nestedInlineEntry(nested, paragraphIndex));
  members.push_back(member("children", array(children)));
  return object(members);
}

// Held listed controls and inline children end up in one "children" array, held ones first. Only
// the held ones recurse through this function, since they can carry blocks; the inline ones go to
// nestedInlineEntry.
std::string nestedEntry(const tessaro::ListedContentControl& listed) {
  const ContentControl& control = listed.get();
  std::vector<std::string> members = commonMembers(control, listed.paragraphIndex, listed.block);
  std::vector<std::string> children;
  for (const auto& held : listed.held) children.push_back(nestedEntry(held));
  for (const ContentControl& nested : control.children) {
    children.push_back(nestedInlineEntry(nested, listed.paragraphIndex));
  }
  members.push_back(member("children", array(children)));
  return object(members);
}

// The key is a parameter so that the answer names the argument the caller used, id or parent_id.
// For id 7 it gives { "error": "not_found", "id": 7 }.
std::string notFoundById(std::string_view key, std::int64_t id) {
  return object({member("error", "\"not_found\""), member(key, std::to_string(id))});
}

// --- Insertion ---

SDTLockType readLockType(const ToolArguments& args) {
  const std::optional<std::string> lock = args.string("lock_type");
  // An absent lock, an empty string and "unlocked" all mean no lock. Any other text must match a
  // raw value, or the call is refused rather than falling back to unlocked.
  if (!lock || lock->empty() || *lock == "unlocked") return SDTLockType::unlocked;
  if (const auto known = tessaro::fromRawValue<SDTLockType>(*lock)) return *known;
  throw WordError::invalidParameter(
      "lock_type", "Unknown lock_type: '" + *lock + "'. Valid: unlocked, sdtLocked, contentLocked, sdtContentLocked");
}

// The entries of a drop-down list or combo box, each string both the text
// shown and the value stored. A list needs at least one entry; an entry that
// is no text, an empty one and one given twice are refused, since Word
// offers no such entry.
std::vector<tessaro::SDTListItem> readListItems(const ToolArguments& args, const std::string& type) {
  const Json* items = args.array("list_items");
  if (!items || items->empty()) throw WordError::missingParameter("list_items (required for " + type + ")");
  std::vector<tessaro::SDTListItem> entries;
  for (const Json& item : *items) {
    // The type test must come first: get<std::string>() on an element that is no string throws the
    // JSON library's own error instead of this message.
    if (!item.is_string() || item.get<std::string>().empty()) {
      throw WordError::invalidParameter("list_items", "Each item must be a non-empty string");
    }
    const std::string text = item.get<std::string>();
    // The comparison is exact, so "Red" and "red" may stand side by side, while a second "Red" is
    // refused. Only the entries before the current one are searched, so the message comes at the
    // repetition.
    if (std::any_of(entries.begin(), entries.end(),
                    [&](const tessaro::SDTListItem& entry) { return entry.value == text; })) {
      throw WordError::invalidParameter("list_items", "'" + text + "' is given more than once");
    }
    entries.push_back({text, text});
  }
  return entries;
}

std::string insertContentControl(ToolContext& ctx) {
  const std::string docId = ctx.args.requireString("doc_id");
  // The lookup is made for its error alone: an unknown session is reported before any of the other
  // arguments is examined.
  ctx.session(docId);
  const std::int64_t paragraphIndex = ctx.args.requireInt("paragraph_index");
  const std::string type = ctx.args.requireString("type");
  const std::string tag = ctx.args.requireString("tag");
  std::optional<std::string> alias = ctx.args.string("alias");
  std::optional<std::string> placeholder = ctx.args.string("placeholder");
  std::string content = ctx.args.string("content").value_or("");

  const std::optional<SDTType> kind = tessaro::sdtTypeNamed(type);
  std::vector<tessaro::SDTListItem> listItems;
  // An unknown type leaves kind empty, and an empty optional equals neither value, so this line
  // passes it by and the next check reports it. For the two list kinds, bad list_items are
  // reported before a bad lock_type.
  if (kind == SDTType::dropDownList || kind == SDTType::comboBox) listItems = readListItems(ctx.args, type);
  if (!kind) {
    throw WordError::invalidParameter(
        "type", "Unknown SDT type: '" + type +
                    "'. Valid: richText, plainText (or text), picture, date, dropDownList, comboBox, checkbox, "
                    "bibliography, citation, group, repeatingSectionItem");
  }
  // The name is a known kind, so it gets past the check above. It is turned away here because a
  // section is built together with its items, which insertRepeatingSection does.
  if (kind == SDTType::repeatingSection) {
    throw WordError::invalidParameter(
        "type", "type='repeatingSection' is rejected \u2014 use insert_repeating_section tool for repeating sections");
  }
  const SDTLockType lock = readLockType(ctx.args);
  // Content given as XML is written inside the new paragraph as it stands:
  // it must be a well-formed fragment of run content.
  if (content.rfind("<w:", 0) == 0) content = *tessaro::reader::runLevelContentXML(tessaro::checkedContentXML(content));

  // All checks on the arguments are done by now. The callback moves alias, placeholder, listItems
  // and content out of this function, so it can run only once.
  return ctx.edit(docId, [&](WordDocument& document) {
    ContentControl control;
    // The id is allocated inside the edit because it depends on the document that is being
    // changed.
    control.sdt.id = tessaro::allocateSdtId(document);
    control.sdt.tag = tag;
    control.sdt.alias = std::move(alias);
    control.sdt.type = *kind;
    control.sdt.lockType = lock;
    control.sdt.placeholder = std::move(placeholder);
    control.sdt.listItems = std::move(listItems);
    control.content = std::move(content);
    // Copied out before the control is moved into the insertion call; reading control afterwards
    // would use a moved-from object.
    const std::int64_t id = *control.sdt.id;
    tessaro::insertContentControlParagraph(document, std::move(control), paragraphIndex);
    // The reply repeats the type as the caller spelled it, so "text" is confirmed as "text".
    return "Inserted " + type + " content control '" + tag + "' (id=" + std::to_string(id) + ") at paragraph " +
           std::to_string(paragraphIndex);
  });
}

std::string insertRepeatingSection(ToolContext& ctx) {
  const std::string docId = ctx.args.requireString("doc_id");
  ctx.session(docId);
  const std::string tag = ctx.args.requireString("tag");
  // Without an index the section goes in at 0.
  const std::int64_t index = ctx.args.integer("index").value_or(0);
  const std::optional<std::string> title = ctx.args.string("section_title");
  std::vector<tessaro::RepeatingSectionItem> items;
  if (const Json* given = ctx.args.array("items")) {
    for (const Json& element : *given) {
      // Elements that are not strings are passed over without an error: ["A", 3, "B"] makes two
      // items, and the reply then counts 2.
      if (element.is_string()) items.push_back(tessaro::RepeatingSectionItem::make(std::nullopt, element.get<std::string>()));
    }
  }
  // A section gets at least one item. A missing list, an empty one and one without strings all
  // lead to a single item with empty text.
  if (items.empty()) items.push_back(tessaro::RepeatingSectionItem::make(std::nullopt, ""));
  const bool allowInsertDelete = ctx.args.boolean("allow_insert_delete_sections").value_or(true);

  return ctx.edit(docId, [&](WordDocument& document) {
    // Counted before items is moved into the section on the next line; afterwards its size could
    // no longer be relied on.
    const std::size_t count = items.size();
    auto section = tessaro::RepeatingSection::make(tag, title, std::move(items), allowInsertDelete, title);
    section.sdt.id = tessaro::allocateSdtId(document);
    // The section is handed over without a move, since the reply still reads its id.
    tessaro::insertRepeatingSectionAt(document, section, index);
    return "Inserted repeating section '" + tag + "' (id=" + std::to_string(*section.sdt.id) + ") with " +
           std::to_string(count) + " item(s) at index " + std::to_string(index);
  });
}

// --- Queries ---

std::string listContentControls(ToolContext& ctx) {
  const DocumentView document = ctx.document(DocumentPrecedence::docIdFirst);
  // The flat form is the default. It shows the hierarchy through parent_sdt_id, the nested form
  // through "children", and neither carries the other's member.
  const bool nested = ctx.args.boolean("nested").value_or(false);
  const std::vector<tessaro::ListedContentControl> listed = tessaro::listContentControls(*document);
  std::vector<std::string> entries;
  if (nested) {
    for (const auto& control : listed) entries.push_back(nestedEntry(control));
  } else {
    // The records point into listed, a named local that outlives the loop.
    for (const ControlRecord& found : recordedControls(listed)) {
      std::vector<std::string> members = commonMembers(*found.control, found.paragraphIndex, found.block);
      members.push_back(member("parent_sdt_id", optionalInteger(found.parentId)));
      entries.push_back(object(members));
    }
  }
  return array(entries);
}

std::string getContentControl(ToolContext& ctx) {
  const DocumentView document = ctx.document(DocumentPrecedence::docIdFirst);
  const std::optional<std::int64_t> id = ctx.args.integer("id");
  const std::optional<std::string> tag = ctx.args.string("tag");
  const std::optional<std::string> alias = ctx.args.string("alias");
  // Counts the identifiers present, not their values, so an id of 0 counts as given. An id
  // together with a tag is refused with "got 2", and none at all with "got 0".
  const int given = int(id.has_value()) + int(tag.has_value()) + int(alias.has_value());
  if (given != 1) {
    throw WordError::invalidParameter("identifier",
                                      "Provide exactly one of: id, tag, alias (got " + std::to_string(given) + ")");
  }

  std::vector<ControlRecord> matches;
  // Kept in a local of its own because matches holds copies of records whose pointers lead into
  // it, and these are still followed after the loop. Looping over a temporary listing would leave
  // them dangling.
  const std::vector<tessaro::ListedContentControl> listed = tessaro::listContentControls(*document);
  for (const ControlRecord& found : recordedControls(listed)) {
    const auto& sdt = found.control->sdt;
    // The leading tests matter: two empty optionals compare equal, so without them a search by id
    // would also match each control without a tag or alias. Only the identifier that was given
    // takes part.
    if ((id && sdt.id == id) || (tag && sdt.tag == tag) || (alias && sdt.alias == alias)) matches.push_back(found);
  }
  if (matches.empty()) {
    // The query is echoed with all three keys, the unused ones as null, so the caller sees what
    // was searched for.
    const std::string query = object({member("id", optionalInteger(id)),
                                      member("tag", tag ? jsonQuoted(*tag) : "null"),
                                      member("alias", alias ? jsonQuoted(*alias) : "null")});
    throw ToolFailure(object({member("error", "\"not_found\""), member("query", query)}));
  }
  // Several controls can share a tag or alias. None is picked; the caller gets the ids and can ask
  // again by id. Matches without an id are left out, so the list may be shorter than the number of
  // matches.
  if (matches.size() > 1) {
    std::vector<std::string> ids;
    for (const ControlRecord& found : matches) {
      if (found.control->sdt.id) ids.push_back(std::to_string(*found.control->sdt.id));
    }
    throw ToolFailure(object({member("error", "\"multiple_matches\""), member("matching_ids", array(ids))}));
  }
  const ControlRecord& found = matches.front();
  std::vector<std::string> members = commonMembers(*found.control, found.paragraphIndex, found.block);
  members.push_back(member("parent_sdt_id", optionalInteger(found.parentId)));
  // Only this single-control query adds the XML, in the form it takes when saved; the listings
  // stop at current_text.
  members.push_back(
      member("content_xml", jsonQuoted(tessaro::contentControlXMLAsSaved(*document, *found.control, found.block))));
  return object(members);
}

std::string customXmlPartsOf(const WordDocument& document) {
  // A document without a package archive has no parts to read, so the answer is an empty array and
  // not an error.
  if (!document.packageArchive) return "[]";
  std::vector<std::string> entries;
  for (const tessaro::CustomXmlPart& part : tessaro::customXmlParts(*document.packageArchive)) {
    // The members the tool's description names; one without a value is left out.
    std::vector<std::string> members{member("part_name", jsonQuoted(part.partName))};
    if (part.itemId) members.push_back(member("store_item_id", jsonQuoted(*part.itemId)));
    std::vector<std::string> namespaces;
    for (const std::string& uri : part.schemaNamespaces) namespaces.push_back(jsonQuoted(uri));
    // Written even when the part declares no namespaces, then as [], unlike the optional members
    // around it.
    members.push_back(member("target_namespaces", array(namespaces)));
    if (part.rootElement) members.push_back(member("root_element", jsonQuoted(*part.rootElement)));
    entries.push_back(object(members));
  }
  return array(entries);
}

std::string listCustomXmlParts(ToolContext& ctx) {
  // This tests whether the arguments are present at all; the lines below ask for usable strings.
  // If doc_id is present but yields no string and there is no source_path, the call passes here
  // and ends in an empty array.
  if (!ctx.args.has("doc_id") && !ctx.args.has("source_path")) {
    throw WordError::missingParameter("doc_id or source_path");
  }
  // Stands outside the try block, so a failure to get the session's document reaches the caller.
  // Only the source_path route turns failures into an empty list.
  if (ctx.args.string("doc_id")) return customXmlPartsOf(*ctx.document(DocumentPrecedence::docIdFirst));
  if (!ctx.args.string("source_path")) return "[]";
  // A file that cannot be read holds no parts to list.
  try {
    const DocumentView document = ctx.document(DocumentPrecedence::docIdFirst);
    return customXmlPartsOf(*document);
  } catch (const std::exception&) {
    return "[]";
  }
}

// --- Editing ---

// The kind's raw value for a kind named as in code.
std::string rawKindName(const std::string& caseName) {
  // Walks the enum by index, which requires the kinds to be numbered from 0 without gaps, in step
  // with the names table. A name that matches no kind is returned unchanged, so the error message
  // still has something to show.
  for (std::size_t i = 0; i < tessaro::EnumNames<SDTType>::names.size(); ++i) {
    const auto kind = static_cast<SDTType>(i);
    if (tessaro::caseName(kind) == caseName) return std::string(tessaro::rawValue(kind));
  }
  return caseName;
}

// Runs one editing operation on the session's copy, answering the library's
// not-found and refusal errors in JSON (nothing is stored then).
template <typename Operation>
std::string editControl(ToolContext& ctx, const std::string& docId, std::int64_t id, Operation&& operation,
                        const std::string& reply) {
  // Errors are translated inside the callback, so what leaves ctx.edit is already a ToolFailure
  // with a JSON body. The reply was built by the caller beforehand and is returned only when the
  // operation has not thrown.
  return ctx.edit(docId, [&](WordDocument& document) {
    try {
      operation(document);
    } catch (const WordError& error) {
      switch (error.errorCase()) {
        case WordError::Case::contentControlNotFound:
          throw ToolFailure(notFoundById("id", id));
        case WordError::Case::unsupportedSDTType:
          // The payload holds the kind's name as in code, so it is mapped to the raw value, the
          // spelling that the listings show under "type".
          throw ToolFailure(object({member("error", "\"unsupported_type\""),
                                    member("type", "\"" + rawKindName(error.payload()) + "\"")}));
        case WordError::Case::disallowedElement:
          throw ToolFailure(object({member("error", "\"disallowed_element\""),
                                    member("element", "\"" + error.payload() + "\"")}));
        default:
          // A bare throw passes on the same exception object, so all other library errors keep
          // their case and payload. Errors that are no WordError are not caught here at all.
          throw;
      }
    }
    return reply;
  });
}

std::string updateContentControlText(ToolContext& ctx) {
  const std::string docId = ctx.args.requireString("doc_id");
  // As in the other editing tools, the session is looked up before the id is read, which settles
  // which of two errors is reported.
  ctx.session(docId);
  const std::int64_t id = ctx.args.requireInt("id");
  const std::string text = ctx.args.requireString("text");
  // The lambda holds id and text by reference. That works because editControl uses it before this
  // function returns.
  return editControl(
      ctx, docId, id, [&](WordDocument& document) { tessaro::updateContentControl(document, id, text); },
      "Updated content control id=" + std::to_string(id) + " text");
}

std::string replaceContentControlContent(ToolContext& ctx) {
  const std::string docId = ctx.args.requireString("doc_id");
  ctx.session(docId);
  const std::int64_t id = ctx.args.requireInt("id");
  const std::string contentXML = ctx.args.requireString("content_xml");
  // The XML goes to the library as given. If an element is refused, editControl answers with {
  // "error": "disallowed_element", "element": ... }, naming the element from the error's payload.
  return editControl(
      ctx, docId, id,
      [&](WordDocument& document) { tessaro::replaceContentControlContent(document, id, contentXML); },
      "Replaced content control id=" + std::to_string(id) + " content");
}

std::string deleteContentControl(ToolContext& ctx) {
  const std::string docId = ctx.args.requireString("doc_id");
  ctx.session(docId);
  const std::int64_t id = ctx.args.requireInt("id");
  // Keeping the content is the default; a caller has to send false to have it go with the control.
  // The reply states which of the two was applied.
  const bool keepContent = ctx.args.boolean("keep_content").value_or(true);
  return editControl(
      ctx, docId, id, [&](WordDocument& document) { tessaro::deleteContentControl(document, id, keepContent); },
      "Deleted content control id=" + std::to_string(id) + " (keep_content=" + (keepContent ? "true" : "false") +
          ")");
}

// --- Repeating section items ---

std::string listRepeatingSectionItems(ToolContext& ctx) {
  const std::string docId = ctx.args.requireString("doc_id");
  const WordDocument& document = ctx.session(docId).document;
  const std::int64_t id = ctx.args.requireInt("id");
  // An empty optional means the id was not found, which differs from a section without items: the
  // first is an error, the second gives [].
  const auto texts = tessaro::repeatingSectionItems(document, id);
  if (!texts) throw ToolFailure(notFoundById("id", id));
  std::vector<std::string> items;
  for (std::size_t i = 0; i < texts->size(); ++i) {
    // The index is the item's position in the returned list and starts at 0.
    items.push_back(object({member("index", std::to_string(i)), member("text", jsonQuoted((*texts)[i]))}));
  }
  return array(items);
}

std::string updateRepeatingSectionItem(ToolContext& ctx) {
  const std::string docId = ctx.args.requireString("doc_id");
  ctx.session(docId);
  const std::int64_t parentId = ctx.args.requireInt("parent_id");
  const std::int64_t itemIndex = ctx.args.requireInt("item_index");
  const std::string text = ctx.args.requireString("text");
  // Uses ctx.edit directly instead of editControl, because the library reports these two failures
  // as an outcome value and not as a WordError. Both are turned into exceptions here, so a failed
  // update does not end as a completed edit.
  return ctx.edit(docId, [&](WordDocument& document) {
    using Outcome = tessaro::RepeatingItemUpdate::Outcome;
    const auto update = tessaro::setRepeatingSectionItemText(document, parentId, itemIndex, text);
    if (update.outcome == Outcome::sectionNotFound) throw ToolFailure(notFoundById("parent_id", parentId));
    // The count is sent along so that the caller can correct the index: index 5 in a section of
    // three items gives { "error": "out_of_bounds", "index": 5, "count": 3 }.
    if (update.outcome == Outcome::itemOutOfRange) {
      throw ToolFailure(object({member("error", "\"out_of_bounds\""), member("index", std::to_string(itemIndex)),
                                member("count", std::to_string(update.itemCount))}));
    }
    return "Updated repeating section parent_id=" + std::to_string(parentId) +
           " item_index=" + std::to_string(itemIndex);
  });
}

}  // namespace

// Each name is bound to a handler with the same signature, taking the ToolContext and returning
// the reply text. A new tool in this group needs its line here, as the handlers cannot be reached
// from outside by name.
void registerContentControlTools(ToolRegistry& tools) {
  tools.add("insert_content_control", insertContentControl);
  tools.add("insert_repeating_section", insertRepeatingSection);
  tools.add("list_content_controls", listContentControls);
  tools.add("get_content_control", getContentControl);
  tools.add("list_custom_xml_parts", listCustomXmlParts);
  tools.add("update_content_control_text", updateContentControlText);
  tools.add("replace_content_control_content", replaceContentControlContent);
  tools.add("delete_content_control", deleteContentControl);
  tools.add("list_repeating_section_items", listRepeatingSectionItems);
  tools.add("update_repeating_section_item", updateRepeatingSectionItem);
}

}  // namespace velnor::server
