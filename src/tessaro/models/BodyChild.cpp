#include "tessaro/models/BodyChild.h"

namespace tessaro {

bool operator==(const BlockContentControl& a, const BlockContentControl& b) {
  return a.control == b.control && a.children == b.children;
}

std::string BlockContentControl::generateXML() const {
  std::string out = "<w:sdt>" + control.sdt.toSdtPrXML();
  if (control.endProperties) out += *control.endProperties;
  out += "<w:sdtContent>";
  for (const auto& inner : children) out += xmlForBodyChild(inner);
  out += "</w:sdtContent></w:sdt>";
  return out;
}

BodyChild BodyChild::contentControl(ContentControl control, std::vector<BodyChild> children) {
  return {Value(std::in_place_index<2>, BlockContentControl{std::move(control), std::move(children)})};
}

std::string xmlForBodyChild(const BodyChild& child) {
  switch (child.kind()) {
    case BodyChild::Kind::paragraph:
      return std::get<Paragraph>(child.value).toXMLThrowing();
    case BodyChild::Kind::table:
      return std::get<Table>(child.value).toXML();
    case BodyChild::Kind::contentControl: {
      const auto& block = std::get<BlockContentControl>(child.value);
      return sourceOr(block, block.generateXML());
    }
    case BodyChild::Kind::bookmarkMarker:
      return std::get<BookmarkRangeMarker>(child.value).toXML();
    case BodyChild::Kind::rawBlockElement:
      return std::get<RawElement>(child.value).xml;
  }
  return {};
}

}  // namespace tessaro
