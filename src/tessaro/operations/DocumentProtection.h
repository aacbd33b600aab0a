#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "tessaro/models/WordDocument.h"

namespace tessaro {

// Editing protection (w:documentProtection of the settings part) and
// editable regions (permission ranges). Passwords are never stored: a
// protection holds only the salted hash Word checks (SHA-512, 100,000
// rounds, a 16-byte random salt). Failures change and mark nothing.

inline constexpr std::int64_t kProtectionSpinCount = 100000;

// Enforced protection of the edit type ("readOnly", "comments",
// "trackedChanges", "forms"; not checked here), replacing any earlier one;
// with a password (the empty one too) its hash. Marks "word/settings.xml".
void protectDocument(WordDocument& document, std::string_view editType, const std::optional<std::string>& password);

// Whether the protection may be removed with the password: always when it
// carries no hash; otherwise only when the password is given and hashes to
// the stored value (the hash attributes Word writes, or the newer
// algorithmName / hashValue / saltValue / spinCount ones).
bool protectionAcceptsPassword(const DocumentProtection& protection, const std::optional<std::string>& password);

// Removes the protection; marks "word/settings.xml". A protection whose
// password does not match: WordError::invalidParameter("password", ...),
// the protection kept.
void unprotectDocument(WordDocument& document, const std::optional<std::string>& password);

// The listed paragraphs start..end (getParagraphs() indexes) become one
// editable region: a w:permStart opening the first paragraph and a
// w:permEnd closing the last, with one id unused by any permission range of
// the body (its tables and controls included). The start names the editor
// (a person, or one of Word's editor groups by its name, in any case), or the
// group "everyone" when none is named. Index errors as
// WordError::invalidIndex: the start first, then the end (below the start
// or past the last paragraph). Marks "word/document.xml". Returns the id.
std::string restrictEditingRegion(WordDocument& document, std::int64_t start, std::int64_t end,
                                  const std::optional<std::string>& editor);

}  // namespace tessaro
