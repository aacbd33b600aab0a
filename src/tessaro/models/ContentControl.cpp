/*
 * Writes inline content controls and tells whether a control still holds what was read.
 * ContentControl::toXML returns the kept element while there is one, without looking at the
 * fields, so whoever changes a control has to clear `source`. Otherwise generateXML joins the
 * properties, end properties, content and nested controls. For a bound control or one showing its
 * placeholder, the text read is compared with the present text; once they differ, the binding, the
 * placeholder flag and the placeholder's run style are left out. openingWithContentOfItsOwn makes
 * the same cut in the properties as raw text.
 */
#include "tessaro/models/ContentControl.h"

#include <algorithm>

#include "tessaro/xml/ContentXMLText.h"
#include "tessaro/xml/XMLElement.h"
#include "tessaro/models/Run.h"
#include "tessaro/models/SchemaPlace.h"
#include "tessaro/xml/SchemaOrder.h"
#include "tessaro/xml/StartTagScanner.h"

namespace tessaro {
namespace {

std::string textRun(std::string_view text) { return "<w:r>" + textElementXML(text) + "</w:r>"; }

}  // namespace

namespace {

// The kind elements of w:sdtPr's choice; at most one may stand.
constexpr std::string_view kKindNames[] = {
    "equation", "comboBox", "date", "docPartObj", "docPartList", "dropDownList", "picture", "richText",
    "text", "citation", "group", "bibliography", "checkbox", "repeatingSection", "repeatingSectionItem",
};

bool isKindName(std::string_view name) {
  return std::find(std::begin(kKindNames), std::end(kKindNames), name) != std::end(kKindNames);
}

// The kind element of a drop-down list or combo box with its entries.
std::string listKindXML(SDTType type, const std::vector<SDTListItem>& items) {
  std::string entries;
  for (const SDTListItem& item : items) {
    XMLElement(entries, "w:listItem")
        .attribute("w:displayText", item.displayText)
        .attribute("w:value", item.value)
        .end();
  }
  // The element takes its name from the type, so this suits only the two list types toSdtPrXML
  // calls it for.
  const std::string name = "w:" + std::string(rawValue(type));
  std::string out;
  XMLElement(out, name).content(entries);
  return out;
}

}  // namespace

std::string StructuredDocumentTag::toSdtPrXML() const {
  const std::string_view kind = rawValue(type);
  // A kept kind element (with its list items, date format, check symbols)
  // stands for the bare one while the type is unchanged; kind elements of
  // another kind go. A control read as rich text keeps its gallery or
  // equation element, which detection does not name.
  std::vector<RawElement> kept;
  std::string kindXML(kindElementXML(type));
  // Set before the loop below, so that a kept kind element of the same type replaces these entries
  // with its own.
  if ((type == SDTType::dropDownList || type == SDTType::comboBox) && !listItems.empty()) {
    kindXML = listKindXML(type, listItems);
  }
  for (const auto& child : rawChildren) {
    // A kind element that matches none of the later branches is dropped: after a change from date
    // to plain text the kept date element goes, as two kinds may not stand together.
    if (!isKindName(child.name)) {
      kept.push_back(child);
    } else if (child.name == kind && type != SDTType::richText) {
      kindXML = child.xml;
    } else if (type == SDTType::richText && !fromRawValue<SDTType>(child.name)) {
      kept.push_back(child);
    } else if (type == SDTType::richText && child.name == "richText") {
      kept.push_back(child);
    }
  }
  // The kind element's name as the schema table spells it: the Word 2010
  // and 2012 kinds are extensions, which the table does not name, so they
  // go last.
  std::string kindName;
  // For "<w:text/>" the search stops at index 7, so 6 characters from index 1 give "w:text". With
  // no kind element both strings stay empty.
  if (!kindXML.empty()) kindName = kindXML.substr(1, kindXML.find_first_of(" \t\r\n/>") - 1);
  const bool showing = showingPlaceholder.value_or(placeholder.has_value());
  std::vector<ModelledChild> children;
  if (alias) children.push_back({"w:alias", valElement("w:alias", *alias)});
  if (tag) children.push_back({"w:tag", valElement("w:tag", *tag)});
  if (id) children.push_back({"w:id", valElement("w:id", *id)});
  if (lockType != SDTLockType::unlocked) children.push_back({"w:lock", valElement("w:lock", rawValue(lockType))});
  if (placeholder) {
    children.push_back(
        {"w:placeholder", "<w:placeholder>\n    " + valElement("w:docPart", *placeholder) + "\n</w:placeholder>"});
  }
  if (isTemporary) children.push_back({"w:temporary", "<w:temporary/>"});
  if (showing) children.push_back({"w:showingPlcHdr", "<w:showingPlcHdr/>"});
  children.push_back({kindName, kindXML});
  return "<w:sdtPr>" + writeInSchemaOrder(children, kept, schema::kSdtPrOrder) + "</w:sdtPr>";
}

namespace {

// Compared without a prefix, so w:dataBinding and w15:dataBinding both count.
bool isBindingName(std::string_view name) { return name == "dataBinding"; }

}  // namespace

bool StructuredDocumentTag::isBound() const noexcept {
  return std::any_of(rawChildren.begin(), rawChildren.end(),
                     [](const RawElement& child) { return isBindingName(child.name); });
}

bool StructuredDocumentTag::showsContentAsRead() const noexcept {
  // An unset flag counts as not showing here, while toSdtPrXML falls back to whether a placeholder
  // is set: a control built in memory has no content as read to protect.
  return isBound() || showingPlaceholder.value_or(false);
}

StructuredDocumentTag StructuredDocumentTag::withContentOfItsOwn() const {
  StructuredDocumentTag own = *this;
  std::erase_if(own.rawChildren,
                [](const RawElement& child) { return isBindingName(child.name) || child.name == "showingPlcHdr"; });
  // Set to false and not cleared: an empty value would make toSdtPrXML write the flag again for a
  // control that has a placeholder. The placeholder's own reference stays.
  own.showingPlaceholder = false;
  return own;
}

// Works on the text without parsing it, so whatever is not removed stays byte for byte. `at` marks
// the end of what was copied or dropped; each pass either copies through one '<' or drops one
// element and jumps past it, so the loop moves forward every time.
std::string openingWithContentOfItsOwn(std::string_view opening) {
  // Only the control's own properties stand before its w:sdtContent.
  const std::size_t contentAt = std::min(opening.find("<w:sdtContent"), opening.size());
  std::string out;
  std::size_t at = 0;
  while (at < contentAt) {
    const std::size_t start = opening.find('<', at);
    // This also ends the loop when no '<' is left, since npos is larger than any position.
    if (start >= contentAt) break;
    std::string_view rest = opening.substr(start + 1);
    std::string_view name;
    for (std::string_view candidate : {"w:dataBinding", "w15:dataBinding", "w:showingPlcHdr"}) {
      // The character after the name must end it, or a longer name with the same beginning would
      // match. The size test comes first to keep the index in range.
      if (rest.starts_with(candidate) && rest.size() > candidate.size() &&
          std::string_view(" \t\r\n/>").find(rest[candidate.size()]) != std::string_view::npos) {
        name = candidate;
      }
    }
    std::size_t end = name.empty() ? std::string_view::npos : startTagEnd(opening, start);
    // Tags of other elements, and a tag that does not end before the content, are copied as they
    // stand.
    if (end == std::string_view::npos || end > contentAt) {
      out.append(opening.substr(at, start + 1 - at));
      at = start + 1;
      continue;
    }
    // `end` is one past the '>', so the character before the '>' is at end - 2: for
    // "<w:showingPlcHdr/>" at 0, `end` is 18 and index 16 holds the slash.
    if (opening[end - 2] != '/') {
      // An element with an end tag: it goes whole.
      const std::string close = "</" + std::string(name) + ">";
      const std::size_t closing = opening.find(close, end);
      // Without an end tag ahead of the content nothing is cut, so a removal cannot reach into
      // w:sdtContent.
      if (closing == std::string_view::npos || closing + close.size() > contentAt) {
        out.append(opening.substr(at, start + 1 - at));
        at = start + 1;
        continue;
      }
      end = closing + close.size();
    }
    out.append(opening.substr(at, start - at));
    at = end;
  }
  // Copies what is left, the w:sdtContent tag included.
  out.append(opening.substr(at));
  return out;
}

std::string withoutRunStyle(std::string_view runs, std::string_view style) {
  // The match is on exact text: a style element spelled otherwise, or not first in the properties,
  // is left alone.
  const std::string properties = "<w:rPr><w:rStyle w:val=\"" + std::string(style) + "\"/>";
  constexpr std::string_view kClose = "</w:rPr>";
  std::string out;
  std::size_t at = 0;
  for (std::size_t found = runs.find(properties); found != std::string_view::npos;
       found = runs.find(properties, found + properties.size())) {
    // A run's own properties, right after its start tag (the style first
    // in them), not those of a change or of a control's properties.
    const std::size_t tag = found == 0 ? std::string_view::npos : runs.rfind('<', found - 1);
    // Skipping a match leaves `at` where it was, so the next append copies the skipped text
    // unchanged.
    if (tag == std::string_view::npos) continue;
    const std::string_view start = runs.substr(tag, found - tag);
    // `start` runs from the last '<' to the match, so it is a lone start tag only if nothing
    // stands between. The space in "<w:r " keeps out longer names such as w:rPrChange.
    if (start != "<w:r>" && !(start.starts_with("<w:r ") && start.ends_with(">") && !start.ends_with("/>"))) continue;
    out.append(runs.substr(at, found - at));
    std::size_t after = found + properties.size();
    // Properties holding only the style vanish whole. If <w:b/> follows the style, the opening tag
    // was cut with it and is put back, giving <w:rPr><w:b/></w:rPr>.
    if (runs.substr(after).starts_with(kClose)) {
      after += kClose.size();
    } else {
      out += "<w:rPr>";
    }
    at = after;
  }
  out.append(runs.substr(at));
  return out;
}

void keepContentAsRead(const ContentControl& before, ContentControl& read) {
  read.contentAsRead = before.contentAsRead;
  for (ContentControl& nested : read.children) {
    const auto same = std::find_if(before.children.begin(), before.children.end(),
                                   [&](const ContentControl& was) { return was.sdt.id == nested.sdt.id; });
    // A nested control with no counterpart in `before` keeps what its own reading recorded.
    if (same != before.children.end()) keepContentAsRead(*same, nested);
  }
}

namespace {

ContentControl makeControl(SDTType type, std::optional<std::string> tag, std::optional<std::string> alias,
                           std::string content, std::optional<std::string> placeholder) {
  // The id, the lock and the placeholder flag keep their defaults, so a control given a
  // placeholder is written as showing it.
  ContentControl c;
  c.sdt.type = type;
  c.sdt.tag = std::move(tag);
  c.sdt.alias = std::move(alias);
  c.sdt.placeholder = std::move(placeholder);
  c.content = std::move(content);
  return c;
}

}  // namespace

ContentControl ContentControl::richText(std::optional<std::string> tag, std::optional<std::string> alias,
                                        std::string content, std::optional<std::string> placeholder) {
  return makeControl(SDTType::richText, std::move(tag), std::move(alias), std::move(content), std::move(placeholder));
}

ContentControl ContentControl::plainText(std::optional<std::string> tag, std::optional<std::string> alias,
                                         std::string content, std::optional<std::string> placeholder) {
  return makeControl(SDTType::plainText, std::move(tag), std::move(alias), std::move(content), std::move(placeholder));
}

ContentControl ContentControl::date(std::optional<std::string> tag, std::optional<std::string> alias,
                                    std::optional<std::string> /*dateFormat*/, std::optional<std::string> placeholder) {
  // The empty content makes generateXML write kEmptyContent, so the control still holds a run.
  return makeControl(SDTType::date, std::move(tag), std::move(alias), "", std::move(placeholder));
}

ContentControl ContentControl::picture(std::optional<std::string> tag, std::optional<std::string> alias) {
  return makeControl(SDTType::picture, std::move(tag), std::move(alias), "", std::nullopt);
}

std::string ContentControl::toXML() const { return source ? std::string(source.text()) : generateXML(); }

namespace {

// Whether content unlike what was read shows other text: formatting alone
// leaves what the binding or the placeholder shows. Content with no text to
// compare (a picture, say) counts as other.
bool showsOtherText(const std::string& read, const std::string& content) {
  // This test has to come first: a picture left as read has no text, and the next test would count
  // it as other.
  if (read == content) return false;
  const std::string before = flatTextOfContentXML(read);
  // With "Ann" read, the same word in bold is not other text, but "Bob" is. Content not starting
  // with "<w:" is plain text already and is compared directly.
  return before.empty() || before != (content.starts_with("<w:") ? flatTextOfContentXML(content) : content);
}

}  // namespace

namespace {

bool holdsOwnContent(const ContentControl& control) {
  // `runs` is tested first because the last condition dereferences it; without it there is nothing
  // to compare and the properties stay whole.
  return control.contentAsRead.runs && control.sdt.showsContentAsRead() &&
         showsOtherText(*control.contentAsRead.runs, control.content);
}

}  // namespace

std::string ContentControl::contentAsWritten() const {
  // Plain text is returned untouched, as it has no run properties to take a style from.
  if (!content.starts_with("<w:") || !contentAsRead.placeholderStyle || !holdsOwnContent(*this)) return content;
  return withoutRunStyle(content, *contentAsRead.placeholderStyle);
}

std::string ContentControl::generateXML() const {
  // contentAsWritten asks the same question of the same fields, so the properties and the runs are
  // treated alike.
  const bool ownContent = holdsOwnContent(*this);
  std::string out = "<w:sdt>" + (ownContent ? sdt.withContentOfItsOwn() : sdt).toSdtPrXML() +
                    endProperties.value_or("") + "<w:sdtContent>";
  if (content.starts_with("<w:")) {
    out += contentAsWritten();
  } else if (!content.empty()) {
    out += textRun(content);
  } else if (children.empty()) {
    // Needed only when nothing else fills the element; a nested control is content enough.
    out += kEmptyContent;
  }
  // Each nested control goes through toXML, so one that still has its source is written as read
  // inside a rebuilt parent.
  for (const auto& child : children) out += child.toXML();
  out += "</w:sdtContent></w:sdt>";
  return out;
}

}  // namespace tessaro
