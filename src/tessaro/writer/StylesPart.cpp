#include "tessaro/writer/StylesPart.h"

#include <string_view>

#include "tessaro/xml/XMLEscape.h"

namespace tessaro::writer {
namespace {

constexpr std::string_view kMainNamespace = "http://schemas.openxmlformats.org/wordprocessingml/2006/main";
constexpr std::string_view kRelationshipsNamespace =
    "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
constexpr std::string_view kDocDefaultsEnd = "</w:docDefaults>";

// The declaration and root start tag of a read document's part, with the
// root's attributes as read.
std::string keptHead(const KeptAttributes& root) {
  auto declared = [&root](const char* name, std::string_view fallback) {
    auto it = root.find(name);
    return it == root.end() ? std::string(fallback) : escapeXMLAttribute(it->second);
  };
  std::string out = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n<w:styles xmlns:w=\"";
  out += declared("xmlns:w", kMainNamespace);
  out += "\"\n          xmlns:r=\"";
  out += declared("xmlns:r", kRelationshipsNamespace);
  out += '"';
  appendKeptAttributes(out, root, {"xmlns:w", "xmlns:r"});
  out += '>';
  return out;
}

std::string latentStylesXML(const std::vector<LatentStyle>& latentStyles, const KeptStylesPart& kept) {
  if (latentStyles.empty() && !kept.latentStylesAttributes) return {};
  const std::string generated = renderLatentStylesBlock(
      latentStyles, kept.latentStylesAttributes.value_or(KeptAttributes{}), kept.latentStylesChildren);
  const SourceXML& source = kept.latentStylesSource;
  if (source && fingerprintOf(generated) == source.fingerprint) return source.xml;
  return generated;
}

}  // namespace

std::string renderLatentStylesBlock(const std::vector<LatentStyle>& latentStyles, const KeptAttributes& attributes,
                                    const std::vector<RawElement>& keptChildren) {
  std::string out = "<w:latentStyles";
  appendKeptAttributes(out, attributes);
  out += '>';
  for (const auto& latent : latentStyles) out += latent.toXML();
  for (const auto& child : keptChildren) out += child.xml;
  out += "</w:latentStyles>";
  return out;
}

std::string stylesPartXML(const std::vector<Style>& styles, const std::vector<LatentStyle>& latentStyles,
                          const KeptStylesPart& kept) {
  std::string out;
  if (kept.docDefaultsXML) {
    out = keptHead(kept.rootAttributes) + *kept.docDefaultsXML;
  } else {
    // The fixed head ends with the built-in document defaults.
    out = toStylesXML({});
    out.resize(out.rfind(kDocDefaultsEnd) + kDocDefaultsEnd.size());
  }
  out += latentStylesXML(latentStyles, kept);

  std::vector<std::int64_t> positions;
  positions.reserve(kept.rawChildren.size());
  for (const auto& child : kept.rawChildren) positions.push_back(child.position);
  writeByPosition(
      styles.size(), positions, [&](std::size_t i) { out += styles[i].toXML(); },
      [&](std::size_t i) { out += kept.rawChildren[i].element.xml; });
  out += "</w:styles>";
  return out;
}

}  // namespace tessaro::writer
