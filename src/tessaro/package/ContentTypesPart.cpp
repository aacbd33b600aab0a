/*
 * Works out which parts of a package need an Override and which extensions need a Default, then
 * writes the content types either from nothing or merged over the text that was read. Both ways
 * start from the same list of typed parts; over existing text, the fixed parts first take back the
 * types they were read with. A separate check runs the same Override merge without writing
 * anything, to tell whether the existing text still covers the package.
 */
#include "tessaro/package/ContentTypesPart.h"

#include <algorithm>

#include "tessaro/xml/XMLEscape.h"
#include "tessaro/models/Image.h"
#include "tessaro/xml/XMLCharacters.h"

namespace tessaro {
namespace {

constexpr const char* kMain = "application/vnd.openxmlformats-officedocument.wordprocessingml.";

// "styles" gives "application/vnd.openxmlformats-officedocument.wordprocessingml.styles+xml".
std::string wordType(const char* name) { return std::string(kMain) + name + "+xml"; }

// The six parts every package has.
std::vector<PartDescriptor> fixedParts() {
  // The main document must stay first, because typedPartDescriptors() renames entry 0 to the
  // package's actual main part.
  return {
      {"/word/document.xml", wordType("document.main")},
      {"/word/styles.xml", wordType("styles")},
      {"/word/settings.xml", wordType("settings")},
      {"/word/fontTable.xml", wordType("fontTable")},
      {"/docProps/core.xml", "application/vnd.openxmlformats-package.core-properties+xml"},
      {"/docProps/app.xml", "application/vnd.openxmlformats-officedocument.extended-properties+xml"},
  };
}

// The nine Defaults of a package built from scratch, in their order.
const std::vector<std::pair<std::string, std::string>>& fixedDefaults() {
  // "rels" and "xml" must stay in the first two places: requiredContentTypeDefaults() picks them
  // by index.
  static const std::vector<std::pair<std::string, std::string>> defaults{
      {"rels", "application/vnd.openxmlformats-package.relationships+xml"},
      {"xml", "application/xml"},
      {"png", "image/png"},
      {"jpeg", "image/jpeg"},
      {"jpg", "image/jpeg"},
      {"gif", "image/gif"},
      {"bmp", "image/bmp"},
      {"tiff", "image/tiff"},
      {"webp", "image/webp"},
  };
  return defaults;
}

// An image with no recorded type is declared as generic binary data, so the entry never has an
// empty ContentType.
std::string imageContentType(const ImagePartRef& image) {
  return image.contentType.empty() ? "application/octet-stream" : image.contentType;
}

// Gives the indented element without a line break; the caller decides whether it starts a new
// line.
std::string entryLine(std::string_view element, std::string_view keyAttr, std::string_view key,
                      std::string_view type) {
  return "    <" + std::string(element) + " " + std::string(keyAttr) + "=\"" +
         escapeXMLAttributeValue(key, XMLEntities::four) + "\" ContentType=\"" +
         escapeXMLAttributeValue(type, XMLEntities::four) + "\"/>";
}

}  // namespace

std::vector<PartDescriptor> typedPartDescriptors(const PackageContents& contents) {
  std::vector<PartDescriptor> out = fixedParts();
  // `mainDocumentPart` is held without the leading slash that part names carry here, so
  // "word/document.xml" becomes "/word/document.xml". Renaming by index relies on nothing having
  // been erased from the list yet.
  out[0].partName = "/" + contents.mainDocumentPart;
  // A part the package lacks gets no Override (the list keeps its order).
  std::erase_if(out, [&](const PartDescriptor& p) {
    return (p.partName == "/word/styles.xml" && !contents.hasStyles) ||
           (p.partName == "/word/settings.xml" && !contents.hasSettings) ||
           (p.partName == "/word/fontTable.xml" && !contents.hasFontTable);
  });
  if (contents.hasNumbering) out.push_back({"/word/numbering.xml", wordType("numbering")});
  for (const auto& h : contents.headers) out.push_back({"/word/" + headerFileName(h), wordType("header")});
  for (const auto& f : contents.footers) out.push_back({"/word/" + footerFileName(f), wordType("footer")});
  if (contents.hasComments) out.push_back({"/word/comments.xml", wordType("comments")});
  if (contents.hasExtendedComments) out.push_back({"/word/commentsExtended.xml", wordType("commentsExtended")});
  if (contents.hasFootnotes) out.push_back({"/word/footnotes.xml", wordType("footnotes")});
  if (contents.hasEndnotes) out.push_back({"/word/endnotes.xml", wordType("endnotes")});
  if (contents.hasTheme) {
    out.push_back({"/word/theme/theme1.xml", "application/vnd.openxmlformats-officedocument.theme+xml"});
  }
  for (const auto& image : contents.images) {
    // A Default can only match by extension, so an image without one needs an Override under its
    // own name. The others are covered by requiredContentTypeDefaults().
    if (lowerCasedExtension(image.fileName).empty()) {
      out.push_back({"/word/media/" + image.fileName, imageContentType(image)});
    }
  }
  return out;
}

// These are prefixes, so "/word/header" and "/word/footer" take in every numbered header and
// footer. "/word/comments.xml" does not reach "/word/commentsExtended.xml", which is why that has
// its own entry. Theme and media parts are not listed, so their existing Overrides survive a merge
// even when no typed part names them.
const std::vector<std::string>& managedContentTypePatterns() {
  static const std::vector<std::string> patterns{
      "/word/document.xml", "/word/styles.xml",   "/word/settings.xml",         "/word/fontTable.xml",
      "/word/numbering.xml", "/word/header",      "/word/footer",               "/word/comments.xml",
      "/word/commentsExtended.xml", "/word/footnotes.xml", "/word/endnotes.xml", "/docProps/core.xml",
      "/docProps/app.xml",
  };
  return patterns;
}

std::map<std::string, std::string> requiredContentTypeDefaults(const PackageContents& contents) {
  // Only "rels" and "xml" are required whatever the package holds; the image extensions among the
  // nine are added only when an image uses them.
  std::map<std::string, std::string> out{fixedDefaults()[0], fixedDefaults()[1]};
  for (const auto& image : contents.images) {
    const std::string extension = lowerCasedExtension(image.fileName);
    // emplace keeps the first type seen: if two images share an extension but carry different
    // types, the earlier image decides.
    if (!extension.empty()) out.emplace(extension, imageContentType(image));
  }
  return out;
}

std::string contentTypesFullXML(const PackageContents& contents) {
  std::string out = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n<Types xmlns=\"";
  out += kContentTypesNamespace;
  out += "\">";
  for (const auto& [extension, type] : fixedDefaults()) out += "\n" + entryLine("Default", "Extension", extension, type);
  // Images whose extension the nine do not cover still need a content type.
  std::set<std::string> declared;
  for (const auto& entry : fixedDefaults()) declared.insert(entry.first);
  for (const auto& [extension, type] : requiredContentTypeDefaults(contents)) {
    // insert() reports false for an extension already written, so a "png" image adds nothing here
    // while an "svg" one gets its own line. "rels" and "xml" come round again in this map and are
    // skipped the same way.
    if (declared.insert(extension).second) out += "\n" + entryLine("Default", "Extension", extension, type);
  }
  const auto parts = typedPartDescriptors(contents);
  for (std::size_t i = 0; i < parts.size(); ++i) {
    // The break goes by position and not by kind: the first six Overrides each start a line and
    // the rest follow on the sixth. If the package has no styles part, the first optional part
    // moves up and takes the sixth line.
    if (i < 6) out += "\n";
    out += entryLine("Override", "PartName", parts[i].partName, parts[i].contentType);
  }
  out += "</Types>";
  return out;
}

namespace {

// The typed Overrides over a part as read: the fixed parts keep the content
// type they were read with (a template's main part stays a template's).
std::vector<PartDescriptor> typedPartDescriptorsOver(const PackageContents& contents,
                                                     const ContentTypesOverlay& overlay) {
  std::vector<PartDescriptor> typed = typedPartDescriptors(contents);
  const auto fixed = fixedParts();
  for (auto& part : typed) {
    // The main part is tested by its actual name because fixedParts() knows it only as
    // "/word/document.xml". For a package whose main part is "/word/document2.xml" the second test
    // alone would miss it, and its type as read would be lost.
    const bool isFixed = part.partName == "/" + contents.mainDocumentPart ||
                         std::any_of(fixed.begin(), fixed.end(),
                                     [&](const PartDescriptor& f) { return f.partName == part.partName; });
    if (!isFixed) continue;
    // Only the type is taken over. A fixed part with no Override in the text keeps the standard
    // type, and optional parts such as headers always get the writer's.
    if (auto it = overlay.overrides.find(part.partName); it != overlay.overrides.end()) part.contentType = it->second;
  }
  return typed;
}

}  // namespace

std::string contentTypesOverlayXML(const PackageContents& contents, const std::string& textAsRead,
                                   const std::set<std::string>& stillUsed) {
  // The same overlay supplies the types of the fixed parts and the entries to merge into, so the
  // merge sets those parts to the type they already had.
  const auto overlay = ContentTypesOverlay::fromText(textAsRead);
  return overlay.merge(typedPartDescriptorsOver(contents, overlay), managedContentTypePatterns(),
                       requiredContentTypeDefaults(contents), stillUsed);
}

// True when the text as read does not cover the package's parts and has to be rewritten. Absent or
// blank text counts as not covering them.
bool hasNewTypedParts(const PackageContents& contents, const std::optional<std::string>& textAsRead,
                      const std::set<std::string>& stillUsed) {
  if (!textAsRead || isXMLBlank(*textAsRead)) return true;
  try {
    const auto overlay = ContentTypesOverlay::fromText(*textAsRead);
    auto typed = typedPartDescriptorsOver(contents, overlay);
    // A package that lacks one of the six fixed parts' entries keeps lacking it.
    const auto fixed = fixedParts();
    // Whole descriptors are compared, name and type. A main part under another name equals none of
    // the fixed six, so if it has no Override it stays in the list and counts as new.
    std::erase_if(typed, [&](const PartDescriptor& p) {
      return std::find(fixed.begin(), fixed.end(), p) != fixed.end() && !overlay.overrides.contains(p.partName);
    });
    // Comparing whole maps catches an added part, a dropped one and a changed type at once.
    if (overlay.mergedOverrides(typed, managedContentTypePatterns(), stillUsed) != overlay.overrides) return true;
    // Image parts: an Override for the part or a Default for its extension.
    for (const auto& image : contents.images) {
      // An image without an extension does not get past this check: it is a typed part, so a
      // missing Override for it has already made the comparison above return true.
      if (overlay.overrides.contains("/word/media/" + image.fileName)) continue;
      // The type is left blank because only the extension matters: mergedDefaults() returns a map
      // unequal to the one read exactly when no Default declares it. An existing "PNG" therefore
      // covers a "png" image.
      std::map<std::string, std::string> needed{{lowerCasedExtension(image.fileName), ""}};
      if (overlay.mergedDefaults(needed) != overlay.defaults) return true;
    }
    return false;
  } catch (const std::exception&) {
    // Unreadable as read: rewriting is what reports it.
    return true;
  }
}

}  // namespace tessaro
