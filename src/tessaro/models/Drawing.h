#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "tessaro/models/KeptXML.h"
#include "tessaro/text/SourceText.h"
#include "tessaro/xml/EnumNames.h"

namespace tessaro {

// 914400 EMU per inch, 360000 per centimetre, 9525 per pixel at 96 dpi.
inline constexpr std::int64_t kEMUPerPixel = 9525;
inline constexpr std::int64_t kEMUPerInch = 914400;
inline constexpr std::int64_t kEMUPerCentimetre = 360000;
// The largest extent a picture's size may hold (wp:extent, a:ext), and the
// widest outline (a:ln): larger values make the part invalid.
inline constexpr std::int64_t kLargestExtentEMU = 27273042316900;
inline constexpr std::int64_t kLargestExtentPixels = kLargestExtentEMU / kEMUPerPixel;
inline constexpr std::int64_t kWidestLineEMU = 20116800;

// Whether a picture flows with the text (wp:inline) or floats (wp:anchor).
enum class DrawingType { inline_, anchor };

// relativeFrom of wp:positionH.
enum class HorizontalRelativeFrom {
  margin, page, column, character, leftMargin, rightMargin, insideMargin, outsideMargin,
};
// relativeFrom of wp:positionV.
enum class VerticalRelativeFrom {
  margin, page, paragraph, line, topMargin, bottomMargin, insideMargin, outsideMargin,
};
// wp:align inside wp:positionH.
enum class HorizontalAlignment { left, center, right, inside, outside };
// wp:align inside wp:positionV.
enum class VerticalAlignment { top, center, bottom, inside, outside };

template <>
struct EnumNames<HorizontalRelativeFrom> {
  static constexpr std::array<std::string_view, 8> names{
      "margin", "page", "column", "character", "leftMargin", "rightMargin", "insideMargin", "outsideMargin"};
};
template <>
struct EnumNames<VerticalRelativeFrom> {
  static constexpr std::array<std::string_view, 8> names{
      "margin", "page", "paragraph", "line", "topMargin", "bottomMargin", "insideMargin", "outsideMargin"};
};
template <>
struct EnumNames<HorizontalAlignment> {
  static constexpr std::array<std::string_view, 5> names{"left", "center", "right", "inside", "outside"};
};
template <>
struct EnumNames<VerticalAlignment> {
  static constexpr std::array<std::string_view, 5> names{"top", "center", "bottom", "inside", "outside"};
};

// How text flows around a floating picture.
enum class WrapType { none, square, tight, through, topAndBottom, behindText, inFrontOfText };

// The wrap element a floating picture carries; empty for the three wrap types
// that have none of their own (the anchor writer then writes wp:wrapNone).
std::string_view xmlElement(WrapType type) noexcept;
// True only for behindText.
bool behindDoc(WrapType type) noexcept;
// The local name of the wrap element written for the type ("wrapNone" for the
// three without one of their own).
std::string_view wrapElementName(WrapType type) noexcept;

// Placement of a floating picture. An alignment wins over the offset of the
// same axis.
struct AnchorPosition {
  HorizontalRelativeFrom horizontalRelativeFrom = HorizontalRelativeFrom::column;
  std::optional<std::int64_t> horizontalOffset{};
  std::optional<HorizontalAlignment> horizontalAlignment{};
  VerticalRelativeFrom verticalRelativeFrom = VerticalRelativeFrom::paragraph;
  std::optional<std::int64_t> verticalOffset{};
  std::optional<VerticalAlignment> verticalAlignment{};
  WrapType wrapType = WrapType::square;
  bool allowOverlap = true;
  bool layoutInCell = true;
  bool locked = false;
  std::int64_t distanceTop = 0;
  std::int64_t distanceBottom = 0;
  std::int64_t distanceLeft = 114300;
  std::int64_t distanceRight = 114300;

  static AnchorPosition centeredOnPage();
  static AnchorPosition alignRight();
  static AnchorPosition alignLeft();
  static AnchorPosition absolute(std::int64_t x, std::int64_t y,
                                 std::pair<HorizontalRelativeFrom, VerticalRelativeFrom> relativeTo);
  static AnchorPosition floatAboveText();
  static AnchorPosition floatBehindText();

  friend bool operator==(const AnchorPosition&, const AnchorPosition&) = default;
};

// What a picture read from a file carries beyond the model, each piece put
// back in its place when the drawing is written from the model, so that an
// edited picture keeps its crop, effects, wrap polygon, z-order and link.
struct DrawingKeptXML {
  // wp:anchor attributes the writer does not take from the model
  // (relativeHeight, simplePos, wp14:anchorId, ...); these win over the fixed
  // values the writer would write.
  KeptAttributes anchorAttributes{};
  // The wrap element as read (wrapping polygon, wrapText side); written while
  // the wrap type still names an element of its name.
  std::optional<RawElement> wrap{};
  std::optional<std::string> effectExtent{};  // wp:effectExtent
  KeptAttributes docPrAttributes{};           // title, hidden
  std::vector<RawElement> docPrChildren{};    // a:hlinkClick, ...
  KeptAttributes blipAttributes{};            // cstate, ...
  std::vector<RawElement> blipChildren{};     // a:extLst (SVG), colour effects
  std::vector<RawElement> blipFillChildren{};  // a:srcRect (crop), a:tile
  std::vector<RawElement> shapeChildren{};     // fill, a:ln, a:effectLst, 3-D, ...

  friend bool operator==(const DrawingKeptXML&, const DrawingKeptXML&) = default;
};

// A picture shown by a run. Sizes, offsets and the border width are EMU.
//
// docPrId is the wp:docPr id, which must be unique across the whole package;
// the caller allocates it (the next free id) and the writers write it as
// given. A new one lies in 1...4294967295 (an xsd:unsignedInt, 0 kept free);
// one read may be 0.
struct Drawing {
  DrawingType type = DrawingType::inline_;
  std::int64_t width = 0;
  std::int64_t height = 0;
  std::string imageId;
  std::string name;
  std::string description;
  bool hasBorder = false;
  std::string borderColor = "000000";
  std::int64_t borderWidth = kEMUPerPixel;
  // An outer shadow (a:outerShdw in the shape's a:effectLst), read from the
  // kept effect list and written into it.
  bool hasShadow = false;
  AnchorPosition anchorPosition;
  std::int64_t docPrId = 1;
  DrawingKeptXML kept{};
  // The w:drawing as read; toXML() writes it back while the drawing is
  // unchanged (changed only through edit() of the node that holds it, which
  // drops it).
  SourceText source{};

  // The factories refuse a docPrId outside 1...4294967295 and sizes whose EMU
  // value overflows (or, for inches and centimetres, is not finite) with
  // WordError::invalidFormat.
  static Drawing make(DrawingType type, std::int64_t width, std::int64_t height, std::string imageId,
                      std::string name, std::string description, std::int64_t docPrId);
  static Drawing fromPixels(std::int64_t widthPx, std::int64_t heightPx, std::string imageId,
                            std::string name, std::int64_t docPrId);
  static Drawing fromInches(double widthInches, double heightInches, std::string imageId,
                            std::string name, std::int64_t docPrId);
  static Drawing fromCentimetres(double widthCm, double heightCm, std::string imageId,
                                 std::string name, std::int64_t docPrId);
  static Drawing anchor(std::int64_t width, std::int64_t height, std::string imageId,
                        AnchorPosition position, std::string name, std::int64_t docPrId);
  static Drawing anchorFromPixels(std::int64_t widthPx, std::int64_t heightPx, std::string imageId,
                                  AnchorPosition position, std::string name, std::int64_t docPrId);

  std::int64_t widthInPixels() const noexcept { return width / kEMUPerPixel; }
  std::int64_t heightInPixels() const noexcept { return height / kEMUPerPixel; }

  // The element as read when unchanged, else generateXML().
  std::string toXML() const;
  // toAnchorXML() for anchor, toInlineXML() otherwise.
  std::string generateXML() const;
  std::string toInlineXML() const;
  std::string toAnchorXML() const;
  // The a:ln outline, empty without a border.
  std::string borderXML() const;
  // The a:effectLst the shape gets when the shadow flag differs from what the
  // kept effect list shows: the kept list with the shadow added or taken
  // out, or a new list holding the shadow; empty when the kept list (or its
  // absence) already says it.
  std::string effectsXML() const;

  friend bool operator==(const Drawing&, const Drawing&) = default;
};

// The shadow Word's picture styles cast: offset down and to the right,
// blurred, 40% black.
inline constexpr std::string_view kPictureShadow =
    "<a:outerShdw blurRad=\"50800\" dist=\"38100\" dir=\"2700000\" algn=\"tl\" rotWithShape=\"0\">"
    "<a:prstClr val=\"black\"><a:alpha val=\"40000\"/></a:prstClr></a:outerShdw>";

// Whether a picture's kept effect list casts an outer shadow.
bool holdsShadow(const DrawingKeptXML& kept);

// The largest wp:docPr id the schema allows.
inline constexpr std::int64_t kMaxDocPrId = 4294967295;

}  // namespace tessaro
