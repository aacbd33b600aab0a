/*
 * Hands the fuzzer's bytes to the package reader, the JSON-RPC server and the field, LaTeX and
 * OMML parsers, one function for each kind of input, with targetNamed choosing between them. The
 * package functions put their input in a file, because the reader is given a path, and share
 * roundTrip; the others work on the bytes in memory. Expected refusals are caught where they can
 * occur, while an exception that escapes or a call to abort ends the process, which is how the
 * fuzzer learns of a failure.
 */
#include "FuzzTargets.h"

#include <unistd.h>
#include <zip.h>

#include <cstdlib>
#include <exception>
#include <filesystem>
#include <fstream>
#include <string>

#include "server/mcp/JsonRpc.h"
#include "server/mcp/McpServer.h"
#include "sumerel/LaTeXMathParser.h"
#include "sumerel/LaTeXParseError.h"
#include "tessaro/crypto/AgileEncryption.h"
#include "tessaro/crypto/CompoundFile.h"
#include "tessaro/math/MathList.h"
#include "tessaro/math/OMMLEquation.h"
#include "tessaro/math/OMMLParser.h"
#include "tessaro/models/ComplexField.h"
#include "tessaro/operations/SequenceFieldUpdate.h"
#include "tessaro/parsing/FieldInstructionParser.h"
#include "tessaro/parsing/FieldParser.h"
#include "tessaro/reader/DocxReader.h"
#include "tessaro/writer/DocxWriter.h"
#include "tessaro/xml/ContentXMLText.h"

namespace velnor::fuzz {
namespace {

namespace fs = std::filesystem;

// One scratch folder per process, reused by every input: the fuzzers run
// millions of inputs and must not leave a file per input behind.
const fs::path& scratch() {
  static const fs::path dir = [] {
    std::string pattern = (fs::temp_directory_path() / "velnor-fuzz-XXXXXX").string();
    // mkdtemp writes the folder's real name over the X's in pattern, so the path is built from
    // pattern only afterwards.
    if (::mkdtemp(pattern.data()) == nullptr) std::abort();
    std::atexit([] {
      std::error_code ec;
      fs::remove_all(scratch(), ec);
    });
    return fs::path(pattern);
  }();
  return dir;
}

void writeFile(const fs::path& path, const std::uint8_t* data, std::size_t size) {
  // Truncating matters because the same file names serve input after input: a short input must not
  // keep the tail of a longer one.
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
}

// Read, write back, read again. Refusals at any step are fine.
void roundTrip(const fs::path& input) {
  try {
    tessaro::WordDocument document = tessaro::DocxReader::read(input.string());
    const fs::path output = scratch() / "written.docx";
    // The inner try keeps a failed write or second read from skipping document.close() below.
    try {
      // Packed in memory and written plainly: an atomic save's syncs would
      // cost more than the rest of the input.
      const std::string bytes = tessaro::DocxWriter::packageData(document);
      writeFile(output, reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
      tessaro::WordDocument again = tessaro::DocxReader::read(output.string());
      again.close();
    } catch (const std::exception&) {
    }
    document.close();
  } catch (const std::exception&) {
  }
}

bool addEntry(zip_t* archive, const char* name, const void* data, std::size_t size) {
  // The final 0 leaves the bytes with the caller. libzip reads them only in zip_close, so they
  // must stay valid until then.
  zip_source_t* source = zip_source_buffer(archive, data, size, 0);
  if (source == nullptr) return false;
  if (zip_file_add(archive, name, source, ZIP_FL_OVERWRITE) < 0) {
    // A successful zip_file_add takes over the source; it is freed here only because the add
    // failed.
    zip_source_free(source);
    return false;
  }
  return true;
}

// The part name here, the Target in kPackageRelationships and the entry name in readDocumentPart
// must agree, or the reader is not led to the fuzzed part.
constexpr std::string_view kContentTypes =
    R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)"
    R"(<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">)"
    R"(<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>)"
    R"(<Default Extension="xml" ContentType="application/xml"/>)"
    R"(<Override PartName="/word/document.xml" )"
    R"(ContentType="application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml"/>)"
    R"(</Types>)";
// The Target is relative to the package root, so it names the same part as "/word/document.xml"
// above.
constexpr std::string_view kPackageRelationships =
    R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)"
    R"(<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">)"
    R"(<Relationship Id="rId1" )"
    R"(Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument" )"
    R"(Target="word/document.xml"/></Relationships>)";

}  // namespace

void readPackage(const std::uint8_t* data, std::size_t size) {
  const fs::path input = scratch() / "input.docx";
  writeFile(input, data, size);
  roundTrip(input);
  // An encrypted package's compound file is parsed only for a key that may
  // open it, as a session reads back its own file.
  if (tessaro::crypto::isCompoundFile({reinterpret_cast<const char*>(data), size})) {
    // Built at the first compound file and kept for later inputs. roundTrip has already read the
    // same file without a key.
    static const tessaro::crypto::PackageKey key("fuzz", 1);
    try {
      tessaro::DocxReader::read(input.string(), {.key = &key}).close();
    } catch (const std::exception&) {
    }
  }
}

// The input becomes the main document part of an otherwise fixed package, so mutations reach the
// XML instead of being spent on the ZIP structure.
void readDocumentPart(const std::uint8_t* data, std::size_t size) {
  const fs::path input = scratch() / "part.docx";
  int error = 0;
  zip_t* archive = zip_open(input.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
  if (archive == nullptr) std::abort();
  const bool added = addEntry(archive, "[Content_Types].xml", kContentTypes.data(), kContentTypes.size()) &&
                     addEntry(archive, "_rels/.rels", kPackageRelationships.data(), kPackageRelationships.size()) &&
                     addEntry(archive, "word/document.xml", data, size);
  // zip_close writes the file, so it must come before roundTrip. A failure here lies in the setup
  // and not in the input, hence the abort instead of a quiet return.
  if (!added || zip_close(archive) < 0) std::abort();
  roundTrip(input);
}

void decodeLine(const std::uint8_t* data, std::size_t size) {
  // One server handles the whole run, so a line meets a server that has already answered the lines
  // before it.
  static mcp::McpServer server = [] {
    mcp::McpServer s({"velnor-word-mcp", "0", "fuzz"});
    s.setToolList(mcp::Json::array({mcp::Json::object({{"name", "echo"}})}));
    s.setToolCallHandler([](const std::string& name, const mcp::Json& args) {
      // The flag is false for "echo" and true for other names, so a call can produce either kind
      // of result.
      return mcp::ToolResult{name + " " + mcp::toWire(args), name != "echo"};
    });
    return s;
  }();
  const std::string_view line(reinterpret_cast<const char*>(data), size);
  // Every answer is one line of valid JSON.
  if (auto answer = server.handleLine(line)) {
    if (answer->find('\n') != std::string::npos) std::abort();
    if (!mcp::Json::accept(*answer)) std::abort();
  }
}

void readFieldInstruction(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  // Nothing is caught in this function: whatever the bytes are, parsing them must yield a value,
  // and an exception counts as a failure.
  const tessaro::ParsedFieldValue parsed = tessaro::parseFieldInstruction(text);
  // A field that was read writes its own instruction and five runs, and that
  // instruction is read again.
  std::visit(
      [](const auto& field) {
        // Alternatives without a fieldInstruction method compile to an empty visit, so only the
        // field types are written out and read again.
        if constexpr (requires { field.fieldInstruction(); }) {
          (void)tessaro::parseFieldInstruction(field.fieldInstruction());
          (void)tessaro::toFieldXML(field);
        }
      },
      parsed.value);
  // The same bytes as run XML holding instructions and a cached result.
  (void)tessaro::FieldParser::instructionTexts(text);
  (void)tessaro::rewriteCachedResult(text, "12", "SEQ Figure");
  (void)tessaro::rewriteCanonicalCachedText(text, "iv");
}

void readLaTeX(const std::uint8_t* data, std::size_t size) {
  try {
    // LaTeXParseError is the one exception accepted. Once a list exists, an error of another type
    // from writing it or reading it back ends the run.
    const tessaro::MathList list = sumerel::LaTeXMathParser::parse({reinterpret_cast<const char*>(data), size});
    // What the parser made is written as OMML, which reads back.
    const std::string omml = tessaro::toOMML(list);
    (void)tessaro::visibleText(tessaro::OMMLParser::parse(omml));
  } catch (const sumerel::LaTeXParseError&) {
  }
}

void readOMML(const std::uint8_t* data, std::size_t size) {
  const std::string_view xml(reinterpret_cast<const char*>(data), size);
  // The text need not be well-formed XML, and with no try here the parser has to cope with it
  // without throwing.
  const tessaro::MathList list = tessaro::OMMLParser::parse(xml);
  (void)tessaro::visibleText(list);
  (void)tessaro::OMMLParser::parse(tessaro::toOMML(list));
  (void)tessaro::flatTextOfContentXML(xml);
  (void)tessaro::OMMLEquation::keptContent(xml);
  (void)tessaro::OMMLEquation::mathParagraphProperties(xml);
}

// Names match exactly, case included. Other names give a null target, which must not be called, so
// VELNOR_FUZZ_TARGET has to be one of those below.
Target targetNamed(std::string_view name) {
  if (name == "package") return &readPackage;
  if (name == "document_part") return &readDocumentPart;
  if (name == "jsonrpc") return &decodeLine;
  if (name == "field_instruction") return &readFieldInstruction;
  if (name == "latex") return &readLaTeX;
  if (name == "omml") return &readOMML;
  return nullptr;
}

}  // namespace velnor::fuzz
