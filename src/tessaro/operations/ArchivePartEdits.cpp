#include "tessaro/operations/ArchivePartEdits.h"

#include <initializer_list>
#include <utility>

#include "tessaro/operations/ArchiveParts.h"
#include "tessaro/operations/PeoplePart.h"
#include "tessaro/operations/WebSettingsPart.h"

namespace tessaro {

std::string addPerson(WordDocument& document, std::string_view displayName, const std::optional<std::string>& email) {
  const auto existing = readArchivePart(document, kPeoplePartPath);
  const std::string text(existing ? std::string_view(*existing) : kDefaultPeoplePart);
  const std::string name = uniqueAuthorName(extractPeople(text), storedPersonName(displayName));
  const std::string guid = email ? newPersonGuid() : std::string();
  const std::string updated = addPersonToPart(text, name, email ? presenceOfEmail(*email, guid) : presenceOfName(name));
  writeArchivePart(document, std::string(kPeoplePartPath), updated,
                   PartRegistration{std::string(kPeopleRelationshipType), std::string(kPeopleContentType)});
  return email ? guid : name;
}

void updateWebSettings(WordDocument& document, const WebSettingsChange& change) {
  const auto existing = readArchivePart(document, kWebSettingsPartPath);
  std::string text(existing ? std::string_view(*existing) : kDefaultWebSettingsPart);
  // In this order: a switch set on is appended as the root's last child.
  for (const auto& [value, name] : {std::pair{change.relyOnVML, "relyOnVML"},
                                    std::pair{change.optimizeForBrowser, "optimizeForBrowser"},
                                    std::pair{change.allowPNG, "allowPNG"}}) {
    if (value) text = setWebSettingFlag(text, name, *value);
  }
  writeArchivePart(document, std::string(kWebSettingsPartPath), text,
                   PartRegistration{std::string(kWebSettingsRelationshipType), std::string(kWebSettingsContentType)});
}

}  // namespace tessaro
