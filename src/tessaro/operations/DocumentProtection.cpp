/*
 * Keeps the editing protection as a map of w:-named attributes on the document, and marks editable
 * regions with permission markers in the paragraphs. protectDocument fills the map, and
 * protectionAcceptsPassword has storedHash read it back to recompute the hash with the same
 * algorithm, salt and rounds. unprotectDocument asks that check before it clears anything.
 * restrictEditingRegion doesn't look at the protection: it checks its indexes, picks a free id,
 * then edits the two end paragraphs.
 */
#include "tessaro/operations/DocumentProtection.h"

#include <set>
#include <string_view>
#include <utility>

#include "tessaro/crypto/PasswordHash.h"
#include "tessaro/errors/WordError.h"
#include "tessaro/operations/LayoutProperties.h"
#include "tessaro/text/AsciiCase.h"
#include "tessaro/text/Numbers.h"

namespace tessaro {
namespace {

constexpr const char* kSettingsPart = "word/settings.xml";

const std::string* attribute(const DocumentProtection& protection, const std::string& name) {
  const auto found = protection.attributes.find(name);
  return found == protection.attributes.end() ? nullptr : &found->second;
}

// The stored hash and how to recompute it, from either attribute family.
struct StoredHash {
  // Hash and salt are raw bytes here, already decoded from the base64 the attributes hold.
  std::string hash;
  std::string salt;
  crypto::HashAlgorithm algorithm = crypto::HashAlgorithm::sha512;
  std::int64_t spins = 0;
};

// None when the protection carries no hash; WordError when it carries one
// that cannot be checked.
std::optional<StoredHash> storedHash(const DocumentProtection& protection) {
  // The w:hash family wins when both are present; w:hashValue is looked at only when w:hash is
  // absent, and then salt and spins are taken from that family too, so the two never mix.
  const std::string* hash = attribute(protection, "w:hash");
  const std::string* salt = attribute(protection, "w:salt");
  const std::string* spins = attribute(protection, "w:cryptSpinCount");
  std::optional<crypto::HashAlgorithm> algorithm;
  if (hash) {
    const std::string* sid = attribute(protection, "w:cryptAlgorithmSid");
    const auto number = sid ? parseInt64(*sid) : std::nullopt;
    // A missing or non-numeric sid falls back to SHA-1, while a number is looked up and, if it
    // yields no algorithm, ends in the error below.
    algorithm = number ? crypto::hashAlgorithmWithSid(*number) : std::optional(crypto::HashAlgorithm::sha1);
  } else if ((hash = attribute(protection, "w:hashValue"))) {
    salt = attribute(protection, "w:saltValue");
    spins = attribute(protection, "w:spinCount");
    const std::string* name = attribute(protection, "w:algorithmName");
    algorithm = name ? crypto::hashAlgorithmNamed(*name) : std::nullopt;
  } else {
    return std::nullopt;
  }
  // Absent and unreadable differ: no salt attribute means an empty salt and no spin count means 0
  // rounds, but a value that is there and doesn't decode or parse leaves the optional empty and is
  // refused.
  const auto hashBytes = crypto::base64Decode(*hash);
  const auto saltBytes = salt ? crypto::base64Decode(*salt) : std::optional<std::string>("");
  const auto spinCount = spins ? parseInt64(*spins) : std::optional<std::int64_t>(0);
  // Word never goes beyond ten million rounds; more would stall the server.
  if (!algorithm || !hashBytes || !saltBytes || !spinCount || *spinCount < 0 || *spinCount > 10'000'000) {
    throw WordError::invalidParameter("password", "The document protection uses a password hash that cannot be checked");
  }
  return StoredHash{*hashBytes, *saltBytes, *algorithm, *spinCount};
}

// Every permission-range id of the body, tables and controls included.
void collectPermissionIds(const std::vector<BodyChild>& blocks, std::set<std::string>& ids) {
  // Start and end markers both count, so the id of an end without its start isn't reused either.
  // Cells and controls recurse because they hold block lists of their own.
  for (const BodyChild& child : blocks) {
    if (const Paragraph* paragraph = child.asParagraph()) {
      for (const auto& c : paragraph->children) {
        if (const auto* marker = c.as<PermissionRangeMarker>()) ids.insert(marker->id);
      }
    } else if (const Table* table = child.asTable()) {
      for (const auto& row : table->rows) {
        for (const auto& cell : row->cells) collectPermissionIds(cell->children, ids);
      }
    } else if (const auto* control = child.asContentControl()) {
      collectPermissionIds(control->children, ids);
    }
  }
}

// Word's editor groups: an editor given by one of these names is that group, not a person so called.
std::optional<std::string> editorGroupNamed(const std::string& editor) {
  static constexpr std::string_view kGroups[] = {"none",   "everyone", "administrators", "contributors",
                                                 "editors", "owners",  "current"};
  // Only the comparison ignores case; the result is the spelling of the list, so "Everyone" gives
  // "everyone".
  const std::string lowered = text::asciiLowered(editor);
  for (const std::string_view group : kGroups) {
    if (lowered == group) return std::string(group);
  }
  return std::nullopt;
}

}  // namespace

void protectDocument(WordDocument& document, std::string_view editType, const std::optional<std::string>& password) {
  // Built from nothing rather than from the present protection, so an old hash can't outlive a
  // call without a password.
  DocumentProtection protection;
  protection.attributes["w:edit"] = std::string(editType);
  protection.attributes["w:enforcement"] = "1";
  if (password) {
    // The raw salt is hashed and its base64 form stored; storedHash decodes it again, so both
    // sides hash the same bytes.
    const std::string salt = crypto::randomBytes(16);
    const std::string hash =
        crypto::protectionHash(crypto::HashAlgorithm::sha512, salt, *password, kProtectionSpinCount);
    protection.attributes["w:cryptProviderType"] = "rsaAES";
    protection.attributes["w:cryptAlgorithmClass"] = "hash";
    protection.attributes["w:cryptAlgorithmType"] = "typeAny";
    // This number must go on naming the algorithm hashed with above, because storedHash chooses
    // the algorithm from it alone.
    protection.attributes["w:cryptAlgorithmSid"] = "14";
    protection.attributes["w:cryptSpinCount"] = std::to_string(kProtectionSpinCount);
    protection.attributes["w:hash"] = crypto::base64Encode(hash);
    protection.attributes["w:salt"] = crypto::base64Encode(salt);
  }
  // Assigned only once complete, so an exception while hashing leaves the earlier protection in
  // place.
  document.documentProtection = std::move(protection);
  document.markPartDirty(kSettingsPart);
}

bool protectionAcceptsPassword(const DocumentProtection& protection, const std::optional<std::string>& password) {
  // Throws for a hash that can't be checked, even when no password is given.
  const auto stored = storedHash(protection);
  if (!stored) return true;
  if (!password) return false;
  const std::string computed = crypto::protectionHash(stored->algorithm, stored->salt, *password, stored->spins);
  return crypto::equalBytes(computed, stored->hash);
}

void unprotectDocument(WordDocument& document, const std::optional<std::string>& password) {
  // A document without protection passes straight through and its settings part is still marked.
  if (document.documentProtection && !protectionAcceptsPassword(*document.documentProtection, password)) {
    throw WordError::invalidParameter(
        "password", password ? "The password does not match the document protection"
                             : "The document protection is password protected; give its password");
  }
  document.documentProtection.reset();
  document.markPartDirty(kSettingsPart);
}

std::string restrictEditingRegion(WordDocument& document, std::int64_t start, std::int64_t end,
                                  const std::optional<std::string>& editor) {
  const auto count = static_cast<std::int64_t>(document.getParagraphs().size());
  // With 5 paragraphs, 2..4 is accepted, while 2..5 and 2..1 both throw for the end. An empty
  // document refuses every start.
  if (start < 0 || start >= count) throw WordError::invalidIndex(start);
  if (end < start || end >= count) throw WordError::invalidIndex(end);
  std::set<std::string> used;
  collectPermissionIds(document.body.children.get(), used);
  // The smallest free positive number, compared as text: with "1", "2" and "4" in use the id is
  // "3".
  std::int64_t next = 1;
  while (used.contains(std::to_string(next))) ++next;
  const std::string id = std::to_string(next);

  PermissionRangeMarker open{RangeMarkerKind::start, id};
  if (!editor) {
    open.editorGroup = "everyone";
  } else if (auto group = editorGroupNamed(*editor)) {
    open.editorGroup = std::move(group);
  } else {
    open.editor = *editor;
  }
  // The opening marker goes before all other children and the closing one after them, so a region
  // of one paragraph (start equal to end) still encloses its content. `open` is moved from here
  // and can't be used afterwards.
  editListedParagraph(document, start, [&](Paragraph& paragraph) {
    paragraph.children.insert(paragraph.children.begin(), ParagraphChild(std::move(open)));
  });
  editListedParagraph(document, end, [&](Paragraph& paragraph) {
    paragraph.children.emplace_back(PermissionRangeMarker{RangeMarkerKind::end, id});
  });
  return id;
}

}  // namespace tessaro
