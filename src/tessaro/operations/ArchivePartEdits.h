#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "tessaro/models/WordDocument.h"

namespace tessaro {

// Edits of the parts the model does not cover (people, web settings): the
// part is edited as text (a default one when the package lacks it), stored
// with writeArchivePart, which registers a new part and marks it modified.
// Nothing changes on failure; the errors are writeArchivePart's and those of
// the text edits.

// Adds a person named after `displayName` (made unique among the people the
// part holds), with its e-mail when given. The person's id: its new guid
// with an e-mail (the id that survives renames), else its name.
std::string addPerson(WordDocument& document, std::string_view displayName, const std::optional<std::string>& email);

// Sets the e-mail and the name of the person with this id, when given (a
// person without a guid gets one with a first e-mail). The person's id after
// the edit: it changes when a person known by its name is renamed or gets a
// first e-mail. Nothing when no person has this id; nothing changes then.
std::optional<std::string> updatePerson(WordDocument& document, std::string_view personId,
                                        const std::optional<std::string>& email,
                                        const std::optional<std::string>& displayName);

// Removes the person with this id. The number of comments written under its
// name, which keep that name. Nothing when no person has this id; nothing
// changes then.
std::optional<std::int64_t> deletePerson(WordDocument& document, std::string_view personId);

// The web-settings switches an edit sets; the ones not given stay as they are.
struct WebSettingsChange {
  std::optional<bool> relyOnVML;
  std::optional<bool> optimizeForBrowser;
  std::optional<bool> allowPNG;
};

// Sets the given switches in the web-settings part. The part is written even
// when nothing is given (a document without one gets the default part).
void updateWebSettings(WordDocument& document, const WebSettingsChange& change);

}  // namespace tessaro
