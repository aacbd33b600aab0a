#pragma once

#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace tessaro {

// One Override entry the package writer wants.
struct PartDescriptor {
  std::string partName;  // with the leading "/": "/word/document.xml"
  std::string contentType;

  friend bool operator==(const PartDescriptor&, const PartDescriptor&) = default;
};

// "[Content_Types].xml" as read, rewritten so that the Overrides of the parts
// the writer manages are the writer's while every other entry (custom XML,
// glossary, embedded objects, fonts, ...) stays.
class ContentTypesOverlay {
 public:
  std::map<std::string, std::string> overrides;  // part name -> content type
  std::map<std::string, std::string> defaults;   // extension -> content type

  // Every element named `tag` (any letter case, any prefix) that carries the
  // attribute `keyAttr` and ContentType (exact names), however quoted or
  // closed; values as an XML parser reports them. A later entry with the
  // same key wins. Empty text: no entries. A document type declaration is
  // XMLHardeningError::dtdNotAllowed, malformed XML WordError::parseError:
  // entries that cannot be read are never silently dropped.
  static std::map<std::string, std::string> parseEntries(std::string_view text, std::string_view tag,
                                                         std::string_view keyAttr);
  // Overrides by PartName, Defaults by Extension.
  static ContentTypesOverlay fromText(std::string_view text);

  // The merged part's Overrides: existing ones whose part name begins with
  // one of `managedPatterns` are removed (exact, case-sensitive), unless
  // `stillUsed` names them; then each typed part is set (a later one with
  // the same name wins).
  std::map<std::string, std::string> mergedOverrides(const std::vector<PartDescriptor>& typedParts,
                                                     const std::vector<std::string>& managedPatterns,
                                                     const std::set<std::string>& stillUsed = {}) const;
  // The existing Defaults, unchanged, plus each required one whose extension
  // none declares (extensions compare without regard to ASCII case).
  std::map<std::string, std::string> mergedDefaults(
      const std::map<std::string, std::string>& requiredDefaults = {}) const;

  // The whole new part: serialize(mergedDefaults, mergedOverrides).
  std::string merge(const std::vector<PartDescriptor>& typedParts, const std::vector<std::string>& managedPatterns,
                    const std::map<std::string, std::string>& requiredDefaults = {},
                    const std::set<std::string>& stillUsed = {}) const;

  // The existing Overrides the merge removes and no typed part puts back:
  // the parts the model no longer has.
  std::vector<std::string> droppedOverrides(const std::vector<PartDescriptor>& typedParts,
                                            const std::vector<std::string>& managedPatterns,
                                            const std::set<std::string>& stillUsed = {}) const;

  // Declaration, line feed, Types start tag, Defaults then Overrides each in
  // ascending key order, "</Types>" with no line feed after it; values
  // escaped with four entities (apostrophe kept).
  static std::string serialize(const std::map<std::string, std::string>& defaults,
                               const std::map<std::string, std::string>& overrides);
};

// The content-types namespace of the Open Packaging Conventions.
inline constexpr std::string_view kContentTypesNamespace =
    "http://schemas.openxmlformats.org/package/2006/content-types";

}  // namespace tessaro
