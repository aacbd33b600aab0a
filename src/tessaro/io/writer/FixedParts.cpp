/*
 * Builds the XML text of small package parts that need no layout of the document's body. Settings
 * and core properties merge what the model holds with attributes and elements kept from reading,
 * and fill gaps with defaults; the font table and application properties are the same on every
 * call. Each text is appended strictly in order, and the root's own namespace declarations come
 * before the kept ones, which are given the template's names so that these can be told apart.
 */
#include "tessaro/io/writer/FixedParts.h"

#include <array>
#include <string_view>

#include "tessaro/io/XMLEscape.h"
#include "tessaro/text/Dates.h"

namespace tessaro::FixedParts {
namespace {

// An XML declaration must be the very first bytes of a part, so each builder starts with it and
// puts the line break after it.
constexpr std::string_view kDeclaration = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>";
constexpr std::string_view kMain = "http://schemas.openxmlformats.org/wordprocessingml/2006/main";

// The children of w:settings in the order the schema requires. Names of other
// namespaces (math properties, schema library) are listed under "w:" because
// kept children are matched by local name; extension elements of later Word
// versions are not listed and go last, where they belong.
constexpr std::string_view kSettingsOrder[] = {
    "w:writeProtection", "w:view", "w:zoom", "w:removePersonalInformation", "w:removeDateAndTime",
    "w:doNotDisplayPageBoundaries", "w:displayBackgroundShape", "w:printPostScriptOverText",
    "w:printFractionalCharacterWidth", "w:printFormsData", "w:embedTrueTypeFonts", "w:embedSystemFonts",
    "w:saveSubsetFonts", "w:saveFormsData", "w:mirrorMargins", "w:alignBordersAndEdges",
    "w:bordersDoNotSurroundHeader", "w:bordersDoNotSurroundFooter", "w:gutterAtTop", "w:hideSpellingErrors",
    "w:hideGrammaticalErrors", "w:activeWritingStyle", "w:proofState", "w:formsDesign", "w:attachedTemplate",
    "w:linkStyles", "w:stylePaneFormatFilter", "w:stylePaneSortMethod", "w:documentType", "w:mailMerge",
    "w:revisionView", "w:trackRevisions", "w:doNotTrackMoves", "w:doNotTrackFormatting", "w:documentProtection",
    "w:autoFormatOverride", "w:styleLockTheme", "w:styleLockQFSet", "w:defaultTabStop", "w:autoHyphenation",
    "w:consecutiveHyphenLimit", "w:hyphenationZone", "w:doNotHyphenateCaps", "w:showEnvelope", "w:summaryLength",
    "w:clickAndTypeStyle", "w:defaultTableStyle", "w:evenAndOddHeaders", "w:bookFoldRevPrinting",
    "w:bookFoldPrinting", "w:bookFoldPrintingSheets", "w:drawingGridHorizontalSpacing",
    "w:drawingGridVerticalSpacing", "w:displayHorizontalDrawingGridEvery", "w:displayVerticalDrawingGridEvery",
    "w:doNotUseMarginsForDrawingGridOrigin", "w:drawingGridHorizontalOrigin", "w:drawingGridVerticalOrigin",
    "w:doNotShadeFormData", "w:noPunctuationKerning", "w:characterSpacingControl", "w:printTwoOnOne",
    "w:strictFirstAndLastChars", "w:noLineBreaksAfter", "w:noLineBreaksBefore", "w:savePreviewPicture",
    "w:doNotValidateAgainstSchema", "w:saveInvalidXml", "w:ignoreMixedContent", "w:alwaysShowPlaceholderText",
    "w:doNotDemarcateInvalidXml", "w:saveXmlDataOnly", "w:useXSLTWhenSaving", "w:saveThroughXslt",
    "w:showXMLTags", "w:alwaysMergeEmptyNamespace", "w:updateFields", "w:hdrShapeDefaults", "w:footnotePr",
    "w:endnotePr", "w:compat", "w:docVars", "w:rsids", "w:mathPr", "w:attachedSchema", "w:themeFontLang",
    "w:clrSchemeMapping", "w:doNotIncludeSubdocsInStats", "w:doNotAutoCompressPictures", "w:forceUpgrade",
    "w:captions", "w:readModeInkLockDown", "w:smartTagType", "w:schemaLibrary", "w:shapeDefaults",
    "w:doNotEmbedSmartTags", "w:decimalSymbol", "w:listSeparator",
};

// Written only when no compat element was kept. It begins with its own line break and indent, like
// the other children, so it can be appended as it stands.
constexpr std::string_view kCompatibility =
    "\n    <w:compat>"
    "\n        <w:compatSetting w:name=\"compatibilityMode\" w:uri=\"http://schemas.microsoft.com/office/word\" "
    "w:val=\"15\"/>"
    "\n    </w:compat>";

// The values go into attributes without escaping, so an entry must not contain quotes, ampersands
// or angle brackets.
struct Font {
  std::string_view name, panose, charset, family, pitch;
};
constexpr std::array<Font, 3> kFonts = {{
    {"Calibri", "020F0502020204030204", "00", "swiss", "variable"},
    {"Times New Roman", "02020603050405020304", "00", "roman", "variable"},
    {"Calibri Light", "020F0302020204030204", "00", "swiss", "variable"},
}};

// Accepts a kept name with or without the "w:" prefix: asking for "compat" finds both "compat" and
// "w:compat". settingsXML uses the answer to avoid writing a default beside a kept element.
bool hasKept(const std::vector<RawElement>& kept, std::string_view localName) {
  for (const auto& child : kept) {
    if (child.name == localName || child.name == "w:" + std::string(localName)) return true;
  }
  return false;
}

// Kept declarations other than the ones the template writes; an empty
// prefix declaration is not XML and is dropped.
KeptAttributes otherAttributes(const KeptAttributes& attributes) {
  KeptAttributes others;
  for (const auto& [name, value] : attributes) {
    // Only prefixed declarations are tested: an empty "xmlns:a" is dropped, while a plain "xmlns"
    // with an empty value passes. Names the template writes also pass here; the callers list them
    // separately for appendKeptAttributes.
    if (name.starts_with("xmlns:") && value.empty()) continue;
    others.emplace(name, value);
  }
  return others;
}

// An unset value writes nothing, but a set and empty one still writes an element with no content.
// Only the value is escaped; the name is written as given, so it must be a valid tag name.
void appendElement(std::string& out, std::string_view name, const std::optional<std::string>& value) {
  if (!value) return;
  out += '<';
  out += name;
  out += '>';
  out += escapeXMLText(*value);
  out += "</";
  out += name;
  out += '>';
}

}  // namespace

// Three sources meet here: kept children, the model's two switches and three defaults. A default
// gives way to a kept element of the same name, whereas a switch always overrides one, so a kept
// tab stop survives but a kept trackRevisions does not.
std::string settingsXML(bool evenAndOddHeaders, const TrackChangesSettings& trackChanges, const KeptSettings& kept) {
  std::string out(kDeclaration);
  out += "\n<w:settings xmlns:w=\"";
  out += kMain;
  out += '"';
  appendKeptAttributes(out, otherAttributes(kept.rootAttributes), {"xmlns:w"});
  out += '>';

  // Each kept child on a line of its own; the model's switches replace kept
  // elements of the same name.
  std::vector<RawElement> children;
  for (const auto& child : kept.children) {
    // Dropped even when the switch is off; otherwise turning off change tracking would bring the
    // old element back on the next save.
    if (child.name == "trackRevisions" || child.name == "evenAndOddHeaders") continue;
    // The name stays bare for matching against the order table, while the line break and indent go
    // into the XML text.
    children.push_back({child.name, "\n    " + child.xml});
  }
  writeInSchemaOrder(out, kSettingsOrder, children, [&](std::size_t slot) {
    // Cuts the two characters "w:", so "w:compat" is compared as "compat". Every entry of the
    // table must therefore begin with that prefix.
    const std::string_view name = kSettingsOrder[slot].substr(2);
    // A disabled switch matches no branch and writes nothing: absence of the element stands for
    // off.
    if (name == "trackRevisions" && trackChanges.enabled) {
      out += "\n    <w:trackRevisions/>";
    } else if (name == "defaultTabStop" && !hasKept(kept.children, name)) {
      out += "\n    <w:defaultTabStop w:val=\"720\"/>";
    } else if (name == "evenAndOddHeaders" && evenAndOddHeaders) {
      out += "\n    <w:evenAndOddHeaders/>";
    } else if (name == "characterSpacingControl" && !hasKept(kept.children, name)) {
      out += "\n    <w:characterSpacingControl w:val=\"doNotCompress\"/>";
    } else if (name == "compat" && !hasKept(kept.children, name)) {
      out += kCompatibility;
    }
  });
  out += "\n</w:settings>";
  return out;
}

// Takes nothing from the document, so fonts the text uses beyond kFonts are not listed.
std::string fontTableXML() {
  std::string out(kDeclaration);
  out += "\n<w:fonts xmlns:w=\"";
  out += kMain;
  out += "\">";
  for (const auto& f : kFonts) {
    out += "\n    <w:font w:name=\"" + std::string(f.name) + "\">";
    out += "\n        <w:panose1 w:val=\"" + std::string(f.panose) + "\"/>";
    out += "\n        <w:charset w:val=\"" + std::string(f.charset) + "\"/>";
    out += "\n        <w:family w:val=\"" + std::string(f.family) + "\"/>";
    out += "\n        <w:pitch w:val=\"" + std::string(f.pitch) + "\"/>";
    out += "\n    </w:font>";
  }
  out += "\n</w:fonts>";
  return out;
}

std::string appPropertiesXML() {
  std::string out(kDeclaration);
  out +=
      "\n<Properties xmlns=\"http://schemas.openxmlformats.org/officeDocument/2006/extended-properties\">"
      "\n    <Application>velnor-word-mcp</Application>"
      "\n    <AppVersion>1.0.0</AppVersion>"
      "\n</Properties>";
  return out;
}

// `now` stands in for a missing creation or modification date. Passing it in makes the result
// depend on the arguments alone, and when both dates are missing they come out equal.
std::string corePropertiesXML(const DocumentProperties& p, std::chrono::system_clock::time_point now) {
  std::string out(kDeclaration);
  out +=
      "\n<cp:coreProperties xmlns:cp=\"http://schemas.openxmlformats.org/package/2006/metadata/core-properties\""
      "\n                   xmlns:dc=\"http://purl.org/dc/elements/1.1/\""
      "\n                   xmlns:dcterms=\"http://purl.org/dc/terms/\""
      "\n                   xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\"";
  // Declarations the part had when it was read: kept elements may use them.
  appendKeptAttributes(out, otherAttributes(p.rootAttributes),
                       {"xmlns:cp", "xmlns:dc", "xmlns:dcterms", "xmlns:xsi"});
  out += '>';
  appendElement(out, "dc:title", p.title);
  appendElement(out, "dc:subject", p.subject);
  // The default applies only to an unset creator; one set to an empty string stays empty.
  appendElement(out, "dc:creator", p.creator ? p.creator : std::optional<std::string>("velnor-word-mcp"));
  appendElement(out, "cp:keywords", p.keywords);
  appendElement(out, "dc:description", p.description);
  appendElement(out, "cp:lastModifiedBy", p.lastModifiedBy);
  // The stored revision is written as it is, not counted up; a missing one becomes 1.
  out += "<cp:revision>" + std::to_string(p.revision.value_or(1)) + "</cp:revision>";
  // The xsi:type attribute relies on the xsi declaration in the root tag, and its value on the
  // dcterms one.
  out += "<dcterms:created xsi:type=\"dcterms:W3CDTF\">" + formatISO8601(p.created.value_or(now)) +
         "</dcterms:created>";
  out += "<dcterms:modified xsi:type=\"dcterms:W3CDTF\">" + formatISO8601(p.modified.value_or(now)) +
         "</dcterms:modified>";
  // Kept elements are already markup, so they are appended without escaping, after the modelled
  // ones and still inside the root.
  for (const auto& element : p.rawElements) out += element.xml;
  out += "</cp:coreProperties>";
  return out;
}

// Reads the clock once, so both date defaults share one instant.
std::string corePropertiesXML(const DocumentProperties& properties) {
  return corePropertiesXML(properties, std::chrono::system_clock::now());
}

}  // namespace tessaro::FixedParts
