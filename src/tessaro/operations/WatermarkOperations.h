#pragma once

#include <cstdint>
#include <string>

#include "tessaro/models/WordDocument.h"

namespace tessaro {

// Watermarks: a VML shape in the first paragraph of every header, behind the
// text and centred on the page. A document without headers gets a default
// one first. The shape's id starts "PowerPlusWaterMarkObject", which is how
// a watermark is recognised. Each changed header part is marked.

struct TextWatermark {
  std::string text;
  std::string font;
  std::string color;  // six hexadecimal digits without "#"
  std::int64_t size = 72;  // points
  bool semitransparent = true;
  std::int64_t rotation = -45;  // degrees, clockwise positive
};
void insertTextWatermark(WordDocument& document, const TextWatermark& watermark);

// A picture watermark from the PNG or JPEG file at `path`, shown at `scale`
// percent of its size at 96 dpi, washed out when asked. The image becomes a
// media part (a name no other part uses) referenced from each header's own
// relationships. A path that is not a readable PNG or JPEG file (a folder
// included): WordError::invalidParameter("image_path", ...), nothing changed.
void insertImageWatermark(WordDocument& document, const std::string& path, std::int64_t scale, bool washout);

// Takes out every paragraph child of the headers whose XML holds
// "PowerPlusWaterMarkObject" or a VML shape of type 136 (text watermarks),
// together with the header relationships only those children used, and a
// picture part no header, footer or body picture shows any more; the rest
// of each header stays. Marks only the parts that changed.
void removeWatermarks(WordDocument& document);

}  // namespace tessaro
