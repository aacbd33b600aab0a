/*
 * Reads and replaces single parts of the document's package as text. A write collects its changes
 * in one list: the part itself and, for a new part with a registration, the relationships and
 * content types that announce it. The list is packed over the old bytes into a second archive,
 * which then takes the place of the first. Both directions check the path with
 * isSafeRelativeOOXMLPath, but a read answers a refusal with nothing where a write throws.
 */
#include "tessaro/operations/ArchiveParts.h"

#include <algorithm>
#include <vector>

#include "tessaro/errors/WordError.h"
#include "tessaro/opc/PathValidator.h"
#include "tessaro/operations/DocumentIds.h"
#include "tessaro/package/ContentTypesOverlay.h"
#include "tessaro/package/PackagePath.h"
#include "tessaro/package/RelationshipsOverlay.h"
#include "tessaro/unicode/Utf8.h"
#include "tessaro/zip/ZipHelper.h"

namespace tessaro {
namespace {

const std::string kContentTypesPart = "[Content_Types].xml";

// The target of the main part's relationship to `partPath`: relative to the
// main part's folder when the part lies below it, else from the root.
std::string relationshipTarget(const WordDocument& document, const std::string& partPath) {
  // With the main part at "word/document.xml", "word/people.xml" becomes "people.xml" and
  // "docs/a.xml" becomes "/docs/a.xml". A main part without a folder always gives the rooted form.
  const std::string& main = document.documentPart.partPath;
  const auto slash = main.rfind('/');
  const std::string folder = slash == std::string::npos ? std::string() : main.substr(0, slash + 1);
  if (!folder.empty() && partPath.starts_with(folder)) return partPath.substr(folder.size());
  return "/" + partPath;
}

// The changes that make a new part known; none when both entries exist.
void addRegistration(const WordDocument& document, const PackageArchive& package, const std::string& partPath,
                     const PartRegistration& registration, std::vector<ZipHelper::Change>& changes) {
  // Override entries are keyed by the name with a leading slash, unlike the paths used to read the
  // package.
  const std::string partName = "/" + partPath;
  const std::string relsPath = document.documentPart.relationshipsPath();
  const std::string relsText = package.read(relsPath).value_or("");
  auto relationships = RelationshipsOverlay::parseRels(relsText, relsPath);
  // A target names the part as the package reader resolves it; one it
  // refuses names none.
  const std::string_view mainFolder = packageFolderOf(document.documentPart.partPath);
  // Targets are compared after resolving, so a relative and a rooted spelling of the same part
  // both count as present. External relationships are skipped, as they point outside the package.
  const bool related = std::any_of(relationships.begin(), relationships.end(), [&](const RelationshipDescriptor& r) {
    return !r.isExternal() && resolvePackageTarget(mainFolder, r.target) == partPath;
  });
  if (!related) {
    relationships.push_back(
        {nextDocumentRelationshipId(document), registration.relationshipType, relationshipTarget(document, partPath)});
    // The name the package already stores is preferred, so the change addresses the existing
    // entry; the computed path serves when there is none yet.
    changes.push_back({package.storedName(relsPath).value_or(relsPath), RelationshipsOverlay::serialize(relationships)});
  }
  const std::string typesText = package.read(kContentTypesPart).value_or("");
  ContentTypesOverlay types = ContentTypesOverlay::fromText(typesText);
  // Checked apart from the relationship: a package may hold one entry without the other, and then
  // just the absent one is added.
  if (!types.overrides.contains(partName)) {
    types.overrides[partName] = registration.contentType;
    changes.push_back({package.storedName(kContentTypesPart).value_or(kContentTypesPart),
                       ContentTypesOverlay::serialize(types.defaults, types.overrides)});
  }
}

}  // namespace

std::optional<std::string> readArchivePart(const WordDocument& document, std::string_view partPath) {
  if (!document.packageArchive || !isSafeRelativeOOXMLPath(partPath)) return std::nullopt;
  // A WordError from the archive becomes an empty result; other exceptions still reach the caller.
  try {
    auto text = document.packageArchive->read(partPath);
    if (!text || !isValidUtf8(*text)) return std::nullopt;
    return text;
  } catch (const WordError&) {
    return std::nullopt;
  }
}

void writeArchivePart(WordDocument& document, const std::string& partPath, std::string_view content,
                      const std::optional<PartRegistration>& registration) {
  if (!document.packageArchive) throw WordError::parseError("文件無 preserved archive (initializer-built doc)");
  if (!isSafeRelativeOOXMLPath(partPath) || partPath.starts_with('/')) {
    throw WordError::invalidFormat("unsafe part name: " + partPath);
  }
  const PackageArchive& package = *document.packageArchive;
  std::vector<ZipHelper::Change> changes;
  changes.push_back({package.storedName(partPath).value_or(partPath), std::string(content)});
  // The question goes to the package before the write, so a part it already holds is replaced
  // without touching relationships or content types.
  if (registration && !package.contains(partPath)) addRegistration(document, package, partPath, *registration, changes);
  // Built whole before anything is replaced: a failure leaves the document
  // with the package it had.
  PackageArchive rebuilt = PackageArchive::adoptWritten(ZipHelper::pack(&package.bytes(), changes));
  // From here on `package` refers to the new archive, since it is a reference to the object
  // assigned to. The part is marked only after the swap, so a failed pack leaves no mark.
  document.packageArchive = std::move(rebuilt);
  document.markPartDirty(partPath);
}

}  // namespace tessaro
