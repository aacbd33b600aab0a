#pragma once

#include <optional>
#include <string_view>

#include "tessaro/models/ParsedField.h"
#include "tessaro/models/ReferenceFields.h"
#include "tessaro/models/SequenceField.h"

namespace tessaro {

// Readers of field instructions, the inverses of the fieldInstruction()
// writers: an instruction written from a record whose identifier or bookmark
// name is one word without spaces reads back as an equal record (the cached
// result is never set). Each takes any bytes: white space (spaces, tabs and
// other space separators, not line breaks) is trimmed from both ends, the
// keyword and its space must lead, case-sensitively, and the rest is split at
// U+0020 alone. Integers are read strictly (sign, ASCII digits, int64_t).
// None of them throws; what does not parse is absent.

// "SEQ id" with "\* FORMAT" (ARABIC, ALPHABETIC, alphabetic, ROMAN, roman),
// "\s level" and "\h"; a later switch overrides an earlier one.
std::optional<SequenceField> parseSequenceField(std::string_view instrText);

// "STYLEREF level" with "\s" and "\l".
std::optional<StyleRefField> parseStyleRefField(std::string_view instrText);

// "REF name", "PAGEREF name" or "NOTEREF name" with "\p" and "\h".
std::optional<ReferenceField> parseReferenceField(std::string_view instrText);

// The first of the three readers that accepts the instruction, else the
// unknown value holding the instruction as given. Never throws.
ParsedFieldValue parseFieldInstruction(std::string_view instrText);

}  // namespace tessaro
