#pragma once

#include <string>
#include <string_view>

// Text search and replacement over paragraph surfaces and content XML.
namespace tessaro::TextReplacementEngine {

// The text a reader sees in run-level content XML (a content control's
// content): the texts of every element named "t" (w:t, m:t, a:t: by local
// name, whatever the prefix), in document order, joined with nothing;
// w:delText, w:instrText and whole nested w:sdt elements are skipped (nested
// controls are read on their own). The content is parsed inside a root that
// binds the prefix w. Empty when the content holds no "<w:t" or is not
// well-formed. Never fails, for any bytes.
std::string flatTextOfContentXML(std::string_view xml);

}  // namespace tessaro::TextReplacementEngine
