#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

// The inputs the fuzzers drive, shared with the unit test that replays every
// input that ever failed. Each returns normally for any input: refusals are
// expected; a crash, a leak, a hang or a sanitizer report is the fault.
namespace velnor::fuzz {

// The bytes as a whole .docx file: read, and when that succeeds written and
// read back.
void readPackage(const std::uint8_t* data, std::size_t size);

// The bytes as word/document.xml inside an otherwise valid package, so the
// mutations reach the XML readers rather than stopping at the ZIP layer.
void readDocumentPart(const std::uint8_t* data, std::size_t size);

// The bytes as one line of the JSON-RPC transport.
void decodeLine(const std::uint8_t* data, std::size_t size);

// The bytes as a field instruction (every kind), and as run XML holding
// instructions and a cached result to rewrite.
void readFieldInstruction(const std::uint8_t* data, std::size_t size);

// The bytes as LaTeX math, and what it gives written as OMML and read back.
void readLaTeX(const std::uint8_t* data, std::size_t size);

// The bytes as OMML (and as content XML read for its text).
void readOMML(const std::uint8_t* data, std::size_t size);

// The target of that name, or null.
using Target = void (*)(const std::uint8_t*, std::size_t);
Target targetNamed(std::string_view name);

}  // namespace velnor::fuzz
