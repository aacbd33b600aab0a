/*
 * Assembles the styles part in order: root and document defaults, latent styles, then styles
 * interleaved with the raw elements kept from the read. Kept text is preferred where the model
 * still agrees with it; the rest is rendered from the model.
 */
#include "tessaro/writer/StylesPart.h"

#include <string_view>
#include <variant>

#include "tessaro/models/KeptXML.h"

namespace tessaro::writer {
namespace {

constexpr std::string_view kDocDefaultsEnd = "</w:docDefaults>";

std::string latentStylesXML(const LatentStyleList& latentStyles, const KeptStylesPart& kept) {
  if (latentStyles.empty() && !kept.latentStylesAttributes) return {};
  const auto& asRead = *kept.latentStylesAsRead;
  // The text as read is reused only while exceptions, attributes and children all still match it;
  // a change to one of them renders the whole block anew.
  if (asRead.text && latentStyles.sameList(asRead.exceptions) && kept.latentStylesAttributes == asRead.attributes &&
      kept.latentStylesChildren == asRead.children) {
    return std::string(asRead.text.text());
  }
  return renderLatentStylesBlock(latentStyles, kept.latentStylesAttributes.value_or(KeptAttributes{}),
                                 kept.latentStylesChildren);
}

}  // namespace

std::string renderLatentStylesBlock(const std::vector<Shared<LatentStyle>>& latentStyles, const KeptAttributes& attributes,
                                    const std::vector<RawElement>& keptChildren) {
  std::string out = "<w:latentStyles";
  appendKeptAttributes(out, attributes);
  out += '>';
  for (const auto& latent : latentStyles) out += latent->toXML();
  for (const auto& child : keptChildren) out += child.xml;
  out += "</w:latentStyles>";
  return out;
}

std::string stylesPartXML(const StyleList& styles, const LatentStyleList& latentStyles,
                          const KeptStylesPart& kept) {
  std::string out;
  if (kept.docDefaultsXML) {
    out = keptRootStart("w:styles", kept.rootAttributes) + *kept.docDefaultsXML;
  } else {
    // The fixed head ends with the built-in document defaults.
    out = toStylesXML({});
    // Cuts off everything after the defaults, closing root tag included, since the rest is
    // appended below.
    out.resize(out.rfind(kDocDefaultsEnd) + kDocDefaultsEnd.size());
  }
  out += latentStylesXML(latentStyles, kept);

  // A kept child that is not raw marks a style's place, filled by position and not by identity.
  // With children raw A, place, raw B and three styles, the output is A, style 0, B, style 1,
  // style 2. Places left over when styles run out write nothing.
  std::size_t next = 0;
  for (const auto& child : kept.children) {
    if (const auto* raw = std::get_if<RawElement>(&child)) {
      out += raw->xml;
    } else if (next < styles.size()) {
      out += styles[next++]->toXML();
    }
  }
  for (; next < styles.size(); ++next) out += styles[next]->toXML();
  out += "</w:styles>";
  return out;
}

}  // namespace tessaro::writer
