#include "tessaro/writer/StylesPart.h"

#include <string_view>

#include "tessaro/models/KeptXML.h"

namespace tessaro::writer {
namespace {

constexpr std::string_view kDocDefaultsEnd = "</w:docDefaults>";

std::string latentStylesXML(const std::vector<LatentStyle>& latentStyles, const KeptStylesPart& kept) {
  if (latentStyles.empty() && !kept.latentStylesAttributes) return {};
  const std::string generated = renderLatentStylesBlock(
      latentStyles, kept.latentStylesAttributes.value_or(KeptAttributes{}), kept.latentStylesChildren);
  return sourceOr(kept.latentStylesSource, generated);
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
    out = keptRootStart("w:styles", kept.rootAttributes) + *kept.docDefaultsXML;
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
