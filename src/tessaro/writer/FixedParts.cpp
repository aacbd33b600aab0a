#include "tessaro/writer/FixedParts.h"

#include <algorithm>
#include <array>
#include <optional>
#include <string_view>
#include <vector>

#include "tessaro/errors/WordError.h"
#include "tessaro/models/SchemaPlace.h"
#include "tessaro/text/Dates.h"
#include "tessaro/xml/ChildPlace.h"
#include "tessaro/xml/Namespaces.h"
#include "tessaro/xml/SchemaOrder.h"
#include "tessaro/xml/XMLElement.h"
#include "tessaro/xml/XMLEscape.h"
#include "tessaro/xml/XMLPart.h"

namespace tessaro::FixedParts {
namespace {

constexpr std::string_view kDeclaration = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>";

using schema::kSettingsOrder;

std::string_view localNameOf(std::string_view qualified) {
  const std::size_t colon = qualified.find(':');
  return colon == std::string_view::npos ? qualified : qualified.substr(colon + 1);
}

// A kept child is held by its local name; the schema table names it with
// its own prefix (m:mathPr, sl:schemaLibrary), which is the name that finds
// its slot. Names the table does not know (extensions of later Word
// versions) stay as they are and go last, where they belong.
std::string settingsChildName(std::string_view localName) {
  for (std::string_view name : kSettingsOrder) {
    if (localNameOf(name) == localName) return std::string(name);
  }
  return std::string(localName);
}

constexpr std::string_view kCompatibility =
    "\n    <w:compat>"
    "\n        <w:compatSetting w:name=\"compatibilityMode\" w:uri=\"http://schemas.microsoft.com/office/word\" "
    "w:val=\"15\"/>"
    "\n    </w:compat>";

struct Font {
  std::string_view name, panose, charset, family, pitch;
};
constexpr std::array<Font, 3> kFonts = {{
    {"Calibri", "020F0502020204030204", "00", "swiss", "variable"},
    {"Times New Roman", "02020603050405020304", "00", "roman", "variable"},
    {"Calibri Light", "020F0302020204030204", "00", "swiss", "variable"},
}};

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
    if (name.starts_with("xmlns:") && value.empty()) continue;
    others.emplace(name, value);
  }
  return others;
}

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

std::string settingsXML(bool evenAndOddHeaders, const TrackChangesSettings& trackChanges, const KeptSettings& kept,
                        const std::optional<DocumentProtection>* protection) {
  std::string out(kDeclaration);
  out += "\n<w:settings xmlns:w=\"";
  out += ns::wordMain;
  out += '"';
  appendKeptAttributes(out, otherAttributes(kept.rootAttributes), {"xmlns:w"});
  out += '>';

  // Each kept child on a line of its own; the model's switches replace kept
  // elements of the same name.
  std::vector<RawElement> children;
  for (const auto& child : kept.children) {
    if (child.name == "trackRevisions" || child.name == "evenAndOddHeaders") continue;
    if (protection && child.name == "documentProtection") continue;
    children.push_back({settingsChildName(child.name), "\n    " + child.xml});
  }
  writeInSchemaOrder(out, kSettingsOrder, children, [&](std::size_t slot) {
    const std::string_view name = localNameOf(kSettingsOrder[slot]);
    if (name == "trackRevisions" && trackChanges.enabled) {
      out += "\n    <w:trackRevisions/>";
    } else if (name == "documentProtection" && protection && *protection) {
      out += "\n    " + (*protection)->toXML();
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

namespace {

// One edit of the text: replace [begin, end) by `with`.
struct Edit {
  std::size_t begin;
  std::size_t end;
  std::string with;
};

Edit insertionEdit(const XMLPart& part, std::string_view name, const std::string& element);

// The edit that makes the switch `name` ("w:trackRevisions") as wanted, if any.
std::optional<Edit> switchEdit(const XMLPart& part, std::string_view name, bool wanted) {
  const pugi::xml_node root = part.root();
  const std::string& text = part.bytes();
  const std::string element = "<" + std::string(name) + "/>";
  const pugi::xml_node existing = root.child(std::string(name).c_str());
  if (existing) {
    const bool on = onOffProperty(root, std::string(name).c_str()).value_or(true);
    if (on == wanted) return std::nullopt;
    const auto bytes = part.bytesOf(existing);
    if (!bytes) throw WordError::invalidFormat("settings part without usable offsets");
    if (wanted) return Edit{bytes->begin, bytes->end, element};
    // Removed with the indentation that led up to it.
    const std::size_t begin = bytes->begin - spaceBefore(text, bytes->begin).size();
    return Edit{begin, bytes->end, ""};
  }
  if (!wanted) return std::nullopt;
  return insertionEdit(part, name, element);
}

// The edit that puts `element` at the schema place of `name` among the
// settings' children (childInsertion).
Edit insertionEdit(const XMLPart& part, std::string_view name, const std::string& element) {
  auto place = childInsertion(part, part.root(), kSettingsOrder, name, element);
  return Edit{place.at, place.at, std::move(place.text)};
}

// The text with its root written as an empty element ("<w:settings .../>")
// given an end tag instead, so that children have a place; nothing when
// the root has one already.
std::optional<std::string> withOpenedRoot(const XMLPart& part) {
  const pugi::xml_node root = part.root();
  const auto bytes = part.bytesOf(root);
  if (!bytes) throw WordError::invalidFormat("settings part without usable offsets");
  if (bytes->startTagEnd != bytes->end) return std::nullopt;
  const std::string& text = part.bytes();
  // The tag ends in "/>", with nothing between the two.
  if (bytes->end < 2 || text.compare(bytes->end - 2, 2, "/>") != 0) {
    throw WordError::invalidFormat("settings part without usable offsets");
  }
  std::string out = text;
  out.replace(bytes->end - 2, 2, "></" + std::string(root.name()) + ">");
  return out;
}

// The edits that make w:documentProtection the wanted one: every copy but
// the first removed, the first replaced (or the element inserted).
void protectionEdits(const XMLPart& part, const std::optional<DocumentProtection>& wanted, std::vector<Edit>& edits) {
  const std::string& text = part.bytes();
  std::vector<XMLPart::ElementBytes> present;
  for (pugi::xml_node child = part.root().child("w:documentProtection"); child;
       child = child.next_sibling("w:documentProtection")) {
    const auto bytes = part.bytesOf(child);
    if (!bytes) throw WordError::invalidFormat("settings part without usable offsets");
    present.push_back(*bytes);
  }
  const std::string element = wanted ? wanted->toXML() : std::string();
  for (std::size_t i = 0; i < present.size(); ++i) {
    const auto& bytes = present[i];
    if (i == 0 && wanted) {
      if (text.compare(bytes.begin, bytes.end - bytes.begin, element) != 0) {
        edits.push_back({bytes.begin, bytes.end, element});
      }
      continue;
    }
    edits.push_back({bytes.begin - spaceBefore(text, bytes.begin).size(), bytes.end, ""});
  }
  if (present.empty() && wanted) edits.push_back(insertionEdit(part, "w:documentProtection", element));
}

std::vector<Edit> settingsEdits(const XMLPart& part, bool evenAndOddHeaders, bool trackRevisions,
                                const std::optional<DocumentProtection>* protection) {
  // Latest in schema order first (even-and-odd headers, protection, track
  // changes): insertions at one place then come out in schema order.
  std::vector<Edit> edits;
  if (auto e = switchEdit(part, "w:evenAndOddHeaders", evenAndOddHeaders)) edits.push_back(std::move(*e));
  if (protection) protectionEdits(part, *protection, edits);
  if (auto e = switchEdit(part, "w:trackRevisions", trackRevisions)) edits.push_back(std::move(*e));
  return edits;
}

}  // namespace

std::string settingsXMLEdited(const std::string& asRead, bool evenAndOddHeaders, bool trackRevisions,
                              const std::optional<DocumentProtection>* protection) {
  const XMLPart part(asRead, "word/settings.xml");
  std::vector<Edit> edits = settingsEdits(part, evenAndOddHeaders, trackRevisions, protection);
  if (edits.empty()) return asRead;
  // An empty root still has a place for each child once it has an end tag;
  // it gets one only when something goes in.
  if (auto opened = withOpenedRoot(part)) {
    return settingsXMLEdited(*opened, evenAndOddHeaders, trackRevisions, protection);
  }
  // Applied from the back so earlier offsets stay valid.
  std::stable_sort(edits.begin(), edits.end(), [](const Edit& a, const Edit& b) { return a.begin > b.begin; });
  std::string out = asRead;
  for (const auto& e : edits) out.replace(e.begin, e.end - e.begin, e.with);
  return out;
}

std::string fontTableXML() {
  std::string out(kDeclaration);
  out += "\n<w:fonts xmlns:w=\"";
  out += ns::wordMain;
  out += "\">";
  for (const auto& f : kFonts) {
    const std::string inner = "\n        " + valElement("w:panose1", f.panose) + "\n        " +
                              valElement("w:charset", f.charset) + "\n        " + valElement("w:family", f.family) +
                              "\n        " + valElement("w:pitch", f.pitch) + "\n    ";
    out += "\n    ";
    XMLElement(out, "w:font").attribute("w:name", f.name).content(inner);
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
  appendElement(out, "dc:creator", p.creator ? p.creator : std::optional<std::string>("velnor-word-mcp"));
  appendElement(out, "cp:keywords", p.keywords);
  appendElement(out, "dc:description", p.description);
  appendElement(out, "cp:lastModifiedBy", p.lastModifiedBy);
  out += "<cp:revision>" + std::to_string(p.revision.value_or(1)) + "</cp:revision>";
  out += "<dcterms:created xsi:type=\"dcterms:W3CDTF\">" + formatISO8601(p.created.value_or(now)) +
         "</dcterms:created>";
  out += "<dcterms:modified xsi:type=\"dcterms:W3CDTF\">" + formatISO8601(p.modified.value_or(now)) +
         "</dcterms:modified>";
  for (const auto& element : p.rawElements) out += element.xml;
  out += "</cp:coreProperties>";
  return out;
}

std::string corePropertiesXML(const DocumentProperties& properties) {
  return corePropertiesXML(properties, std::chrono::system_clock::now());
}

DocumentProperties writtenCoreProperties(DocumentProperties properties, std::chrono::system_clock::time_point now) {
  const auto second = std::chrono::time_point_cast<std::chrono::seconds>(now);
  if (!properties.creator) properties.creator = "velnor-word-mcp";
  if (!properties.revision) properties.revision = 1;
  if (!properties.created) properties.created = second;
  if (!properties.modified) properties.modified = second;
  return properties;
}

}  // namespace tessaro::FixedParts
