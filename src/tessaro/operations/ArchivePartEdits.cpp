/*
 * Edits people and web settings as whole texts: each function reads the part through
 * readArchivePart, changes the string and hands it back to writeArchivePart. The functions that
 * may create a part pass a PartRegistration along with it; those that need an existing person
 * return before writing when the lookup finds none.
 */
#include "tessaro/operations/ArchivePartEdits.h"

#include <initializer_list>
#include <utility>
#include <vector>

#include "tessaro/operations/ArchiveParts.h"
#include "tessaro/operations/CommentOperations.h"
#include "tessaro/operations/PeoplePart.h"
#include "tessaro/operations/WebSettingsPart.h"

namespace tessaro {

std::string addPerson(WordDocument& document, std::string_view displayName, const std::optional<std::string>& email) {
  const auto existing = readArchivePart(document, kPeoplePartPath);
  const std::string text(existing ? std::string_view(*existing) : kDefaultPeoplePart);
  // Uniqueness is checked on the stored form of the name, since that is what the part will hold.
  // This name, not displayName, is also the id returned when there is no e-mail.
  const std::string name = uniqueAuthorName(extractPeople(text), storedPersonName(displayName));
  const std::string guid = email ? newPersonGuid() : std::string();
  const std::string updated = addPersonToPart(text, name, email ? presenceOfEmail(*email, guid) : presenceOfName(name));
  writeArchivePart(document, std::string(kPeoplePartPath), updated,
                   PartRegistration{std::string(kPeopleRelationshipType), std::string(kPeopleContentType)});
  return email ? guid : name;
}

std::optional<std::string> updatePerson(WordDocument& document, std::string_view personId,
                                        const std::optional<std::string>& email,
                                        const std::optional<std::string>& displayName) {
  std::string text(readArchivePart(document, kPeoplePartPath).value_or(""));
  const auto people = extractPeople(text);
  const ParsedPerson* person = findPerson(people, personId);
  if (!person) return std::nullopt;
  // The position is kept because both edits below can change what the person is known by. The
  // edited text is parsed again at the end, and the entry at this position supplies the id to
  // return.
  const std::size_t place = static_cast<std::size_t>(person - people.data());
  const std::string author = person->author;
  if (email) {
    // The person's guid stays its id; one without gets one now.
    const std::string guid = person->guid.value_or(newPersonGuid());
    text = setPersonPresenceInPart(text, *person, presenceOfEmail(*email, guid));
  }
  // Runs on the text that may already carry the new presence, so the person is looked up by the
  // author name, which the e-mail step was not asked to change.
  if (displayName) text = renamePersonInPart(text, author, *displayName);
  // No registration is passed: a person was found, so the part was read from the package and
  // exists there.
  writeArchivePart(document, std::string(kPeoplePartPath), text);
  const auto after = extractPeople(text);
  return place < after.size() ? after[place].personId() : person->personId();
}

std::optional<std::int64_t> deletePerson(WordDocument& document, std::string_view personId) {
  const std::string text(readArchivePart(document, kPeoplePartPath).value_or(""));
  const auto author = resolveAuthor(extractPeople(text), personId);
  if (!author) return std::nullopt;
  std::int64_t orphaned = 0;
  // Comments are matched by the exact author name, as resolved from the id; they are counted and
  // not altered.
  for (const Comment& comment : getCommentsFull(document)) orphaned += comment.author == *author ? 1 : 0;
  writeArchivePart(document, std::string(kPeoplePartPath), removePersonFromPart(text, *author));
  return orphaned;
}

void updateWebSettings(WordDocument& document, const WebSettingsChange& change) {
  const auto existing = readArchivePart(document, kWebSettingsPartPath);
  std::string text(existing ? std::string_view(*existing) : kDefaultWebSettingsPart);
  // Each switch set on goes to its schema place among the root's children.
  std::vector<WebSettingFlag> flags;
  // The test below asks whether a switch was given, not whether it is on: relyOnVML = false still
  // adds a flag with the value false, while an empty optional adds none.
  for (const auto& [value, name] : {std::pair{change.relyOnVML, "relyOnVML"},
                                    std::pair{change.optimizeForBrowser, "optimizeForBrowser"},
                                    std::pair{change.allowPNG, "allowPNG"}}) {
    if (value) flags.push_back({name, *value});
  }
  if (!flags.empty()) text = setWebSettingFlags(text, flags);
  writeArchivePart(document, std::string(kWebSettingsPartPath), text,
                   PartRegistration{std::string(kWebSettingsRelationshipType), std::string(kWebSettingsContentType)});
}

}  // namespace tessaro
