/*
 * Reads and edits the people part as plain text: persons are found by string search, and an edit
 * is a splice that leaves the bytes around it alone. Reading runs from personElements, which cuts
 * the text into elements, through extractPeople, which decodes their attributes, to the lookups by
 * id or author. The editing functions first let peopleRoot parse the text, which throws before
 * anything is built, and then return a new string. The byte offsets kept in a ParsedPerson tie it
 * to the very text it was read from. No state is held between calls.
 */
#include "tessaro/operations/PeoplePart.h"

#include <algorithm>
#include <cstring>

#include "tessaro/errors/WordError.h"
#include "tessaro/files/TempFolders.h"
#include "tessaro/text/Numbers.h"
#include "tessaro/text/Text.h"
#include "tessaro/xml/StartTagScanner.h"
#include "tessaro/xml/XMLEscape.h"
#include "tessaro/xml/XMLPart.h"

namespace tessaro {
namespace {

// The two opening tags have no ">" because attributes may follow, so a hit still has to pass
// boundaryAfter.
constexpr std::string_view kPersonTag = "<w15:person";
constexpr std::string_view kPersonEnd = "</w15:person>";
constexpr std::string_view kPeopleEnd = "</w15:people>";
constexpr std::string_view kPresenceTag = "<w15:presenceInfo";

// A word character as a regular expression's \b sees it (letters, digits,
// underscore; any byte of a non-ASCII character counts as a letter).
bool isWordByte(char c) {
  // The cast matters where char is signed: std::isalnum may not be given a negative value other
  // than EOF.
  const auto u = static_cast<unsigned char>(c);
  return u >= 0x80 || std::isalnum(u) != 0 || c == '_';
}

// Tells a whole tag name from a longer one: after "<w15:person" a space, "/" or ">" ends the name,
// while a further letter does not. The end of the text counts as a boundary.
bool boundaryAfter(std::string_view text, std::size_t at) { return at >= text.size() || !isWordByte(text[at]); }

// The first value of the attribute in a start tag of `prefix` inside the
// text, decoded.
std::optional<std::string> presenceAttribute(std::string_view content, std::string_view name) {
  for (std::size_t at = content.find(kPresenceTag); at != std::string_view::npos;
       at = content.find(kPresenceTag, at + 1)) {
    if (!boundaryAfter(content, at + kPresenceTag.size())) continue;
    // With no ">" left, the tag is taken to run to the end of the content. It is still read once,
    // and then the loop stops, as no later tag could be closed either.
    const std::size_t close = startTagClose(content, at);
    const std::string_view tag =
        content.substr(at + kPresenceTag.size(), close == std::string_view::npos ? std::string_view::npos
                                                                                   : close - at - kPresenceTag.size());
    if (auto value = rawAttributeValue(tag, name)) return decodeXMLAttributeValue(*value);
    if (close == std::string_view::npos) break;
  }
  return std::nullopt;
}

// The pieces are views into `text` and last no longer than it does. Empty pieces are kept, so
// there is one more piece than there are separators: "S::mail::" gives "S", "mail" and "".
std::vector<std::string_view> splitAt(std::string_view text, std::string_view separator) {
  std::vector<std::string_view> out;
  std::size_t start = 0;
  for (std::size_t at = text.find(separator); at != std::string_view::npos; at = text.find(separator, start)) {
    out.push_back(text.substr(start, at - start));
    start = at + separator.size();
  }
  out.push_back(text.substr(start));
  return out;
}

// Every person element, with or without an author: the start tag's
// attribute text and the element's bounds.
struct PersonElement {
  std::size_t begin = 0;
  std::size_t end = 0;
  // Views into the searched text, not copies: renamePersonInPart turns the place of a value in
  // `attributes` back into an offset. `content` is empty for a self-closing element.
  std::string_view attributes;
  std::string_view content;
};

// One pass over the text: once a search for ">" or an end tag has failed,
// no later one can succeed, so a part full of unclosed elements costs no
// more than a well-formed one.
std::vector<PersonElement> personElements(std::string_view text) {
  std::vector<PersonElement> out;
  std::size_t from = 0;
  // Cleared when a start tag finds no end tag after it. The loop still goes on, because
  // self-closing persons may follow.
  bool endTagsLeft = true;
  while (true) {
    const std::size_t at = text.find(kPersonTag, from);
    if (at == std::string_view::npos) break;
    const std::size_t attributesStart = at + kPersonTag.size();
    if (!boundaryAfter(text, attributesStart)) {
      from = at + 1;
      continue;
    }
    const std::size_t close = startTagClose(text, at);
    if (close == std::string_view::npos) break;
    // The second test makes sure the "/" stands after the tag name. For "<w15:person/>" close - 1
    // equals attributesStart, and the attribute text is empty.
    if (text[close - 1] == '/' && close - 1 >= attributesStart) {
      out.push_back({at, close + 1, text.substr(attributesStart, close - 1 - attributesStart), {}});
      from = close + 1;
      continue;
    }
    const std::size_t endTag = endTagsLeft ? text.find(kPersonEnd, close + 1) : std::string_view::npos;
    if (endTag == std::string_view::npos) {
      endTagsLeft = false;
      from = at + 1;
      continue;
    }
    out.push_back({at, endTag + kPersonEnd.size(), text.substr(attributesStart, close - attributesStart),
                   text.substr(close + 1, endTag - close - 1)});
    from = endTag + kPersonEnd.size();
  }
  return out;
}

struct RootBounds {
  std::size_t startTagEnd = 0;  // just past the root's start tag
  std::size_t end = 0;          // just past the root element
  bool selfClosing = false;
};

// The people root of a part that parses, or a refusal naming the part.
// `toInsert`: the root must also end in the end tag a person goes before,
// or be self-closing.
RootBounds peopleRoot(std::string_view text, bool toInsert) {
  const std::string path(kPeoplePartPath);
  // The parser works on its own copy. It serves to check the text and to give the root's byte
  // positions, which are then used on the caller's text.
  XMLPart part{std::string(text), path};
  const pugi::xml_node root = part.root();
  const auto bytes = part.bytesOf(root);
  // The name is compared with its prefix, so a root that binds the same namespace to another
  // prefix is refused, in line with the literal tag searches.
  if (std::string_view(root.name()) != "w15:people" || !bytes) {
    throw WordError::parseError(path + ": the root is not a w15:people element");
  }
  const bool selfClosing = bytes->startTagEnd == bytes->end && text.substr(0, bytes->end).ends_with("/>");
  // addPersonToPart steps back from the root's end by the length of kPeopleEnd, so exactly these
  // bytes must stand there. An end tag with a space before its ">" is refused although XML allows
  // it.
  if (toInsert && !selfClosing && !text.substr(0, bytes->end).ends_with(kPeopleEnd)) {
    throw WordError::parseError(path + ": no " + std::string(kPeopleEnd) + " end tag to add a person before");
  }
  return {bytes->startTagEnd, bytes->end, selfClosing};
}

std::string presenceElement(const PresenceInfo& presence) {
  return "<w15:presenceInfo w15:providerId=\"" + escapeXMLAttribute(presence.providerId) + "\" w15:userId=\"" +
         escapeXMLAttribute(presence.userId) + "\"/>";
}

}  // namespace

// Searches the original `text` and edits the copy `out`. The offsets fit both because a single
// replacement or insertion is made before returning.
std::string setPersonPresenceInPart(std::string_view text, const ParsedPerson& person, const PresenceInfo& presence) {
  peopleRoot(text, false);
  const std::string element = presenceElement(presence);
  const std::size_t close = startTagClose(text, person.begin);
  std::string out(text);
  if (close + 1 == person.end && text[close - 1] == '/') {
    // "<w15:person .../>" takes content: "<w15:person ...>" + element + end tag.
    out.replace(close - 1, 2, ">" + element + std::string(kPersonEnd));
    return out;
  }
  const std::size_t contentStart = close + 1;
  // The end tag's length can be subtracted because personElements matched kPersonEnd literally at
  // the element's end.
  const std::string_view content = text.substr(contentStart, person.end - kPersonEnd.size() - contentStart);
  for (std::size_t at = content.find(kPresenceTag); at != std::string_view::npos;
       at = content.find(kPresenceTag, at + 1)) {
    if (!boundaryAfter(content, at + kPresenceTag.size())) continue;
    const std::size_t tagClose = startTagClose(content, at);
    if (tagClose == std::string_view::npos) break;
    std::size_t end = tagClose + 1;
    // A presence element that is not self-closing is replaced through its end tag, so nothing of
    // its content is left behind.
    if (content[tagClose - 1] != '/') {
      constexpr std::string_view kPresenceEnd = "</w15:presenceInfo>";
      const std::size_t endTag = content.find(kPresenceEnd, tagClose);
      if (endTag == std::string_view::npos) break;
      end = endTag + kPresenceEnd.size();
    }
    // `at` counts from the start of the content and `out` from the start of the part, hence the
    // added contentStart. Later presence elements stay as they are.
    out.replace(contentStart + at, end - at, element);
    return out;
  }
  // No presence information yet: it is the person's only child in the schema.
  out.insert(contentStart, element);
  return out;
}

// A reference that cannot be read gives out its "&" alone, and the scan goes on at the next byte,
// so a good reference further on is still found. Decoding is done once: "&amp;lt;" becomes "&lt;",
// not "<".
std::string decodeXMLAttributeValue(std::string_view value) {
  std::string out;
  out.reserve(value.size());
  std::size_t i = 0;
  while (i < value.size()) {
    const std::size_t semicolon = value[i] == '&' ? value.find(';', i) : std::string_view::npos;
    // A ";" more than 12 bytes on is not taken as this reference's end. The highest code point
    // fits easily: in "&#1114111;" the distance is 9.
    if (semicolon == std::string_view::npos || semicolon - i > 12) {
      out += value[i++];
      continue;
    }
    const std::string_view name = value.substr(i + 1, semicolon - i - 1);
    static constexpr std::pair<std::string_view, char> kNamed[] = {
        {"amp", '&'}, {"lt", '<'}, {"gt", '>'}, {"quot", '"'}, {"apos", '\''}};
    const auto named = std::find_if(std::begin(kNamed), std::end(kNamed), [&](const auto& e) { return e.first == name; });
    std::optional<std::int64_t> code;
    if (named != std::end(kNamed)) {
      out += named->second;
      i = semicolon + 1;
      continue;
    }
    if (name.size() > 1 && name[0] == '#') {
      const bool hex = name[1] == 'x';
      const std::string_view digits = name.substr(hex ? 2 : 1);
      const bool allDigits = !digits.empty() && std::all_of(digits.begin(), digits.end(), [&](char c) {
        return hex ? std::isxdigit(static_cast<unsigned char>(c)) != 0 : std::isdigit(static_cast<unsigned char>(c)) != 0;
      });
      if (allDigits) {
        // For "&#x4A;" the digits give 4, then 4 * 16 + 10 = 74, the letter J. `c | 0x20` turns a
        // hex letter into lower case.
        std::int64_t number = 0;
        for (const char c : digits) {
          number = number * (hex ? 16 : 10) + (std::isdigit(static_cast<unsigned char>(c)) != 0 ? c - '0' : (c | 0x20) - 'a' + 10);
          // More digits cannot bring the number back into range; it stays above the limit, and the
          // test below refuses it.
          if (number > 0x10FFFF) break;
        }
        // Zero and the surrogates D800 to DFFF are not characters in XML, so such a reference
        // stays as text.
        if (number > 0 && number <= 0x10FFFF && !(number >= 0xD800 && number <= 0xDFFF)) code = number;
      }
    }
    if (!code) {
      out += value[i++];
      continue;
    }
    out += text::fromCodePoints(std::u32string(1, static_cast<char32_t>(*code)));
    i = semicolon + 1;
  }
  return out;
}

std::vector<ParsedPerson> extractPeople(std::string_view text) {
  std::vector<ParsedPerson> out;
  for (const PersonElement& element : personElements(text)) {
    const auto author = rawAttributeValue(element.attributes, "w15:author");
    if (!author) continue;
    ParsedPerson person;
    person.author = decodeXMLAttributeValue(*author);
    // Each value is looked up on its own, so when the first presence element lacks one, it can
    // come from a later element.
    person.providerId = presenceAttribute(element.content, "w15:providerId");
    person.userId = presenceAttribute(element.content, "w15:userId");
    person.color = presenceAttribute(element.content, "w15:color");
    if (person.userId) {
      const auto pieces = splitAt(*person.userId, "::");
      // "S::mail::g1" splits into three pieces, so the e-mail is "mail" and the guid "g1", which
      // personId then returns. With any other shape both stay unset and the author serves as id.
      if (pieces.size() == 3 && pieces[0] == "S") {
        if (!pieces[1].empty()) person.email = std::string(pieces[1]);
        if (!pieces[2].empty()) person.guid = std::string(pieces[2]);
      }
    }
    person.begin = element.begin;
    person.end = element.end;
    out.push_back(std::move(person));
  }
  return out;
}

const ParsedPerson* findPerson(const std::vector<ParsedPerson>& people, std::string_view id) {
  // Three passes and not one, so that a match on id late in the list comes before a match on
  // author earlier in it. The pointer returned goes into `people` and is good only while that
  // vector is unchanged.
  for (const auto& person : people) {
    if (person.personId() == id) return &person;
  }
  for (const auto& person : people) {
    if (person.author == id) return &person;
  }
  for (const auto& person : people) {
    if (person.userId == id) return &person;
  }
  return nullptr;
}

std::optional<std::string> resolveAuthor(const std::vector<ParsedPerson>& people, std::string_view id) {
  const ParsedPerson* person = findPerson(people, id);
  return person ? std::optional<std::string>(person->author) : std::nullopt;
}

PresenceInfo presenceOfName(std::string_view name) { return {"None", std::string(name)}; }

PresenceInfo presenceOfEmail(std::string_view email, std::string_view guid) {
  return {"AD", "S::" + std::string(email) + "::" + std::string(guid)};
}

std::string newPersonGuid() {
  std::string guid = TempFolders::makeUUIDString();
  std::transform(guid.begin(), guid.end(), guid.begin(),
                 [](char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); });
  return guid;
}

bool isStorableEmail(std::string_view email) {
  // With "::" inside the address the user id would split into more than three pieces, and
  // extractPeople would read no e-mail from it.
  return !email.empty() && email.find("::") == std::string_view::npos;
}

// Takes the name through the same escaping and decoding as a write and a read, so the result can
// be compared with ParsedPerson::author.
std::string storedPersonName(std::string_view name) { return decodeXMLAttributeValue(escapeXMLAttribute(name)); }

std::string uniqueAuthorName(const std::vector<ParsedPerson>& people, const std::string& name) {
  const auto taken = [&](const std::string& candidate) {
    return std::any_of(people.begin(), people.end(), [&](const ParsedPerson& p) { return p.author == candidate; });
  };
  if (!taken(name)) return name;
  // Ends because the list is finite. With "Guest" and "Guest_2" taken, n = 2 fails and n = 3 gives
  // "Guest_3".
  for (std::int64_t n = 2;; ++n) {
    std::string candidate = name + "_" + std::to_string(n);
    if (!taken(candidate)) return candidate;
  }
}

std::string addPersonToPart(std::string_view text, std::string_view name) {
  return addPersonToPart(text, name, presenceOfName(name));
}

std::string addPersonToPart(std::string_view text, std::string_view name, const PresenceInfo& presence) {
  // Asked with toInsert set, so the root is known to end in "/>" or in kPeopleEnd, and the steps
  // back from root.end below land on that tag.
  const RootBounds root = peopleRoot(text, true);
  const std::string person =
      "<w15:person w15:author=\"" + escapeXMLAttribute(name) + "\">" + presenceElement(presence) + "</w15:person>";
  std::string out(text);
  if (root.selfClosing) {
    // "<w15:people .../>" becomes "<w15:people ...>" + person + end tag.
    out.replace(root.end - 2, 2, ">" + person + std::string(kPeopleEnd));
  } else {
    out.insert(root.end - kPeopleEnd.size(), person);
  }
  return out;
}

std::string renamePersonInPart(std::string_view text, std::string_view author, std::string_view newName) {
  peopleRoot(text, false);
  const std::string replacement = escapeXMLAttribute(newName);
  std::string out;
  // How far the old text has been taken over. The stretches between edits are copied from `text`,
  // so its offsets stay right whatever the length of the new name.
  std::size_t copied = 0;
  for (const PersonElement& element : personElements(text)) {
    const auto value = rawAttributeValue(element.attributes, "w15:author");
    // Compared decoded, so "&amp;" and "&#38;" in the part both match an author with "&".
    if (!value || decodeXMLAttributeValue(*value) != author) continue;
    // The value is a view into the attributes, which are a view into `text`, so the difference of
    // the pointers is its offset. A copy anywhere on that way would break this.
    const auto valueStart = static_cast<std::size_t>(value->data() - text.data());
    out.append(text.substr(copied, valueStart - copied));
    out += replacement;
    copied = valueStart + value->size();
  }
  out.append(text.substr(copied));
  return out;
}

std::string removePersonFromPart(std::string_view text, std::string_view author) {
  peopleRoot(text, false);
  std::string out;
  std::size_t copied = 0;
  for (const PersonElement& element : personElements(text)) {
    const auto value = rawAttributeValue(element.attributes, "w15:author");
    if (!value || decodeXMLAttributeValue(*value) != author) continue;
    out.append(text.substr(copied, element.begin - copied));
    copied = element.end;
  }
  // When no person matched, `copied` is still 0 and the whole text comes back unchanged.
  out.append(text.substr(copied));
  return out;
}

}  // namespace tessaro
