#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tessaro {

// The people part (word/people.xml): the comment authors Word knows, each a
// w15:person with its presence information. Read and edited as text, so
// whatever else the part holds stays byte for byte.

inline constexpr std::string_view kPeoplePartPath = "word/people.xml";
inline constexpr std::string_view kPeopleRelationshipType = "http://schemas.microsoft.com/office/2011/relationships/people";
inline constexpr std::string_view kPeopleContentType =
    "application/vnd.openxmlformats-officedocument.wordprocessingml.people+xml";
// The part written when a document has none; w15 is ignorable, as in every
// part that holds Word 2012 markup.
inline constexpr std::string_view kDefaultPeoplePart =
    "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>"
    "<w15:people xmlns:mc=\"http://schemas.openxmlformats.org/markup-compatibility/2006\" "
    "xmlns:w15=\"http://schemas.microsoft.com/office/word/2012/wordml\" mc:Ignorable=\"w15\"></w15:people>";

// One w15:person as read; attribute values decoded.
struct ParsedPerson {
  std::string author;
  std::optional<std::string> providerId{};
  std::optional<std::string> userId{};
  // From a user id "S::<email>::<guid>"; each only when not empty.
  std::optional<std::string> email{};
  std::optional<std::string> guid{};
  std::optional<std::string> color{};
  // Where the element stands in the text: [begin, end).
  std::size_t begin = 0;
  std::size_t end = 0;

  // The guid when there is one, else the author.
  const std::string& personId() const { return guid ? *guid : author; }
};

// The persons with a w15:author, in document order. Only the "w15" prefix
// is seen; never fails.
std::vector<ParsedPerson> extractPeople(std::string_view text);

// The first person whose id is `id`, else the first whose author is `id`,
// else the first whose user id is `id` (a person added without an e-mail
// keeps the name it was added under as user id, so that name still finds it
// after a rename); null when none.
const ParsedPerson* findPerson(const std::vector<ParsedPerson>& people, std::string_view id);
// The author of findPerson's person; nothing when none.
std::optional<std::string> resolveAuthor(const std::vector<ParsedPerson>& people, std::string_view id);

// What w15:presenceInfo says of a person. The part has no place for
// anything else (a colour, say).
struct PresenceInfo {
  std::string providerId;
  std::string userId;
};
// Provider "None" with the name as user id: a person known by name only.
PresenceInfo presenceOfName(std::string_view name);
// Word's form for an account with an e-mail address: provider "AD", user id
// "S::<email>::<guid>", read back by extractPeople as email and guid.
PresenceInfo presenceOfEmail(std::string_view email, std::string_view guid);
// A new guid for presenceOfEmail: random, lower-case, as Word writes them.
std::string newPersonGuid();
// Whether the address can be stored and read back as itself: not empty and
// without the "::" that separates the pieces of the user id.
bool isStorableEmail(std::string_view email);

// The name as the part will hold it and read it back: characters XML
// cannot carry dropped, ill-formed UTF-8 replaced.
std::string storedPersonName(std::string_view name);

// `name` when no person has it as author, else `name` + "_2", "_3", ...:
// the first not taken.
std::string uniqueAuthorName(const std::vector<ParsedPerson>& people, const std::string& name);

// The part with a person of that name and presence information (by default
// presenceOfName) as the root's last child. A self-closing root is expanded
// in place. A part that is not well-formed XML, holds a document type
// declaration, or whose root is not a w15:people element that can take a
// child is refused (WordError::parseError or XMLHardeningError), never
// replaced.
std::string addPersonToPart(std::string_view text, std::string_view name);
std::string addPersonToPart(std::string_view text, std::string_view name, const PresenceInfo& presence);

// The person (as extracted from this same text) with its presence
// information replaced, or added when it had none; everything else as it
// was. The part must be well-formed, as for addPersonToPart.
std::string setPersonPresenceInPart(std::string_view text, const ParsedPerson& person, const PresenceInfo& presence);

// Every person of that author renamed (the w15:author value only). The part
// must be well-formed, as for addPersonToPart.
std::string renamePersonInPart(std::string_view text, std::string_view author, std::string_view newName);

// Every person element of that author removed. The part must be
// well-formed, as for addPersonToPart.
std::string removePersonFromPart(std::string_view text, std::string_view author);

// The five predefined entities and character references replaced by their
// characters; anything else (an unknown or broken reference) left as it is.
std::string decodeXMLAttributeValue(std::string_view value);

}  // namespace tessaro
