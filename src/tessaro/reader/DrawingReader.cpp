/*
 * Turns DrawingML picture markup into Drawing values. parseDrawing picks the inline or the
 * anchored form, and both run through readPicture, which insists on a size and an image reference
 * and fills the fields the forms share. parseAnchorDrawing then adds position, distances, flags
 * and wrap on top of that result. Markup the model has no field for goes into `kept`, as
 * attributes or raw XML, next to the typed values. The image is recorded by its relationship id
 * alone; nothing here looks that id up.
 */
#include "tessaro/reader/DrawingReader.h"

#include <string_view>

#include "tessaro/reader/ReaderSupport.h"
#include "tessaro/text/Numbers.h"

namespace tessaro::reader {
namespace {

// xsd:boolean.
std::optional<bool> booleanAttribute(pugi::xml_node element, const char* name) {
  pugi::xml_attribute a = element.attribute(name);
  if (!a) return std::nullopt;
  const std::string_view v = a.value();
  if (v == "1" || v == "true") return true;
  if (v == "0" || v == "false") return false;
  // Another spelling, "TRUE" or "on" for instance, counts like a missing attribute, so the
  // callers' value_or falls back to their default.
  return std::nullopt;
}

// Accepts the null node a failed findFirstDescendant gives, so readAxis can pass its search result
// straight in.
std::optional<std::int64_t> integerText(pugi::xml_node element) {
  if (!element) return std::nullopt;
  return parseInt64(element.text().get());
}

// Names are compared whole, prefix included: "r:embed" in the list does not cover a plain "embed".
// childrenExcept differs, as it goes by local name.
KeptAttributes attributesExcept(pugi::xml_node element, std::initializer_list<std::string_view> modelled) {
  KeptAttributes kept;
  for (pugi::xml_attribute a : element.attributes()) {
    bool known = false;
    for (std::string_view m : modelled) known = known || m == a.name();
    if (!known) kept[a.name()] = keepXMLCharacters(a.value());
  }
  return kept;
}

// Keeps the element children whose local name is not listed, in document order, each with its
// source text. Text and comments between them are skipped.
std::vector<RawElement> childrenExcept(const XMLPart& part, pugi::xml_node parent,
                                       std::initializer_list<std::string_view> modelled) {
  std::vector<RawElement> kept;
  for (pugi::xml_node child : parent.children()) {
    if (child.type() != pugi::node_element || hasLocalName(child, modelled)) continue;
    kept.push_back({std::string(localName(child)), part.sourceOf(child)});
  }
  return kept;
}

// Steps shared by both forms: size, image, name and description, and what
// the picture carries beyond them.
std::optional<Drawing> readPicture(const XMLPart& part, pugi::xml_node start, DrawingType type) {
  // Size and image reference are all checked before the Drawing is made, so a caller gets either
  // nothing or a picture with these set, never a half-filled one.
  pugi::xml_node extent = findFirstDescendant(start, {"extent"});
  if (!extent) return std::nullopt;
  const std::optional<std::int64_t> cx = intAttribute(extent, "cx");
  const std::optional<std::int64_t> cy = intAttribute(extent, "cy");
  if (!cx || !cy) return std::nullopt;
  pugi::xml_node blip = findFirstDescendant(start, {"blip"});
  if (!blip) return std::nullopt;
  // The prefixed attribute wins when both are there. A blip that only links to an outside picture
  // (r:link without an embed) gives no drawing.
  pugi::xml_attribute embed = blip.attribute("r:embed");
  if (!embed) embed = blip.attribute("embed");
  if (!embed) return std::nullopt;

  Drawing d;
  d.type = type;
  d.width = *cx;
  d.height = *cy;
  d.imageId = keepXMLCharacters(embed.value());
  // Stays in place when docPr is missing or carries no name attribute.
  d.name = "Picture";
  if (pugi::xml_node docPr = findFirstDescendant(start, {"docPr"})) {
    if (std::optional<std::string> name = textAttribute(docPr, "name")) d.name = *name;
    if (std::optional<std::string> descr = textAttribute(docPr, "descr")) d.description = *descr;
    // Package-wide unique ids are allocated from the ids read, so an id read
    // is kept, 0 included: written as the default 1 it could meet the next
    // picture's id.
    if (std::optional<std::int64_t> id = intAttribute(docPr, "id"); id && *id >= 0 && *id <= kMaxDocPrId) {
      d.docPrId = *id;
    }
    d.kept.docPrAttributes = attributesExcept(docPr, {"id", "name", "descr"});
    d.kept.docPrChildren = childrenExcept(part, docPr, {});
  }
  if (pugi::xml_node effectExtent = findFirstDescendant(start, {"effectExtent"})) {
    d.kept.effectExtent = part.sourceOf(effectExtent);
  }
  d.kept.blipAttributes = attributesExcept(blip, {"r:embed", "xmlns:r"});
  d.kept.blipChildren = childrenExcept(part, blip, {});
  // The fill is reached upwards from the blip already found, so its children belong to the same
  // picture. When the blip stands directly in some other element, no fill children are kept.
  if (pugi::xml_node blipFill = blip.parent(); hasLocalName(blipFill, {"blipFill"})) {
    d.kept.blipFillChildren = childrenExcept(part, blipFill, {"blip", "stretch"});
  }
  if (pugi::xml_node shape = findFirstDescendant(start, {"spPr"})) {
    d.kept.shapeChildren = childrenExcept(part, shape, {"xfrm", "prstGeom"});
    // Works from d.kept, so it has to come after the shape's children have been stored there.
    d.hasShadow = holdsShadow(d.kept);
  }
  return d;
}

// One axis of an anchor's position, used for both positionH and positionV. The three references
// are outputs that already hold the model's defaults: a missing position element, or a
// relativeFrom that is no known value, leaves the default standing.
template <NamedEnum Relative, NamedEnum Alignment>
void readAxis(pugi::xml_node anchor, std::string_view elementName, Relative& relativeFrom,
              std::optional<std::int64_t>& offset, std::optional<Alignment>& alignment) {
  pugi::xml_node position = findFirstDescendant(anchor, {elementName});
  if (!position) return;
  if (pugi::xml_attribute r = position.attribute("relativeFrom")) {
    if (std::optional<Relative> v = fromRawValue<Relative>(r.value())) relativeFrom = *v;
  }
  // An offset wins over an alignment. With a posOffset of 914400 the offset becomes 914400 and the
  // function returns before align is looked at; without a readable number there, align is tried,
  // and an unknown word in it leaves the alignment empty.
  if (std::optional<std::int64_t> o = integerText(findFirstDescendant(position, {"posOffset"}))) {
    offset = o;
    return;
  }
  if (pugi::xml_node align = findFirstDescendant(position, {"align"})) alignment = fromRawValue<Alignment>(align.text().get());
}

// The caller passes one of five wrap names, so the last line is reached for wrapNone alone. There
// behindDoc decides: "1" gives behindText, "0" or no attribute gives inFrontOfText.
WrapType wrapTypeOf(std::string_view local, bool behind) {
  if (local == "wrapSquare") return WrapType::square;
  if (local == "wrapTight") return WrapType::tight;
  if (local == "wrapThrough") return WrapType::through;
  if (local == "wrapTopAndBottom") return WrapType::topAndBottom;
  return behind ? WrapType::behindText : WrapType::inFrontOfText;  // wrapNone
}

}  // namespace

std::optional<Drawing> parseInlineDrawing(const XMLPart& part, pugi::xml_node inlineElement) {
  return readPicture(part, inlineElement, DrawingType::inline_);
}

std::optional<Drawing> parseAnchorDrawing(const XMLPart& part, pugi::xml_node anchor) {
  std::optional<Drawing> d = readPicture(part, anchor, DrawingType::anchor);
  if (!d) return d;
  AnchorPosition& p = d->anchorPosition;
  readAxis(anchor, "positionH", p.horizontalRelativeFrom, p.horizontalOffset, p.horizontalAlignment);
  readAxis(anchor, "positionV", p.verticalRelativeFrom, p.verticalOffset, p.verticalAlignment);
  // Each fallback is the field's own current value, so an absent or unreadable attribute keeps the
  // default AnchorPosition was built with.
  p.distanceTop = intAttribute(anchor, "distT").value_or(p.distanceTop);
  p.distanceBottom = intAttribute(anchor, "distB").value_or(p.distanceBottom);
  p.distanceLeft = intAttribute(anchor, "distL").value_or(p.distanceLeft);
  p.distanceRight = intAttribute(anchor, "distR").value_or(p.distanceRight);
  p.allowOverlap = booleanAttribute(anchor, "allowOverlap").value_or(p.allowOverlap);
  p.layoutInCell = booleanAttribute(anchor, "layoutInCell").value_or(p.layoutInCell);
  p.locked = booleanAttribute(anchor, "locked").value_or(p.locked);
  const bool behind = booleanAttribute(anchor, "behindDoc").value_or(false);
  // Looks at direct children only and stops at the first wrap element. An anchor without one keeps
  // the default wrapType and an empty kept.wrap.
  for (pugi::xml_node child : anchor.children()) {
    if (hasLocalName(child, {"wrapNone", "wrapSquare", "wrapTight", "wrapThrough", "wrapTopAndBottom"})) {
      p.wrapType = wrapTypeOf(localName(child), behind);
      // wrapType records just the kind of wrap; the element's XML is kept beside it for what the
      // kind does not say, such as the polygon of a tight wrap.
      d->kept.wrap = RawElement{std::string(localName(child)), part.sourceOf(child)};
      break;
    }
  }
  // The list names the attributes read above. One that gains a field of its own must be added here
  // too, or it would be held both typed and kept; others, such as relativeHeight, stay in the kept
  // set.
  d->kept.anchorAttributes = attributesExcept(anchor, {"distT", "distB", "distL", "distR", "behindDoc", "locked",
                                                       "layoutInCell", "allowOverlap"});
  return d;
}

std::optional<Drawing> parseDrawing(const XMLPart& part, pugi::xml_node drawing,
                                    const RelationshipsCollection& /*relationships*/) {
  std::optional<Drawing> d;
  // The choice is made on the element's presence, not on whether it can be read: an inline without
  // a blip gives nothing, and an anchor further on is not tried.
  if (pugi::xml_node inlineElement = findFirstDescendant(drawing, {"inline"})) {
    d = parseInlineDrawing(part, inlineElement);
  } else if (pugi::xml_node anchor = findFirstDescendant(drawing, {"anchor"})) {
    d = parseAnchorDrawing(part, anchor);
  }
  // The source covers the whole w:drawing, not just the inline or anchor inside it, which is why
  // it is set here and not in the two functions for the forms.
  if (d) d->source = part.sourceText(drawing);
  return d;
}

}  // namespace tessaro::reader
