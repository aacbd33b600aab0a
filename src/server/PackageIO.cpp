#include "server/PackageIO.h"

#include "tessaro/errors/WordError.h"

#if __has_include("tessaro/io/DocxReader.h")
#include "tessaro/io/DocxReader.h"
#define VELNOR_HAS_DOCX_READER 1
#endif
#if __has_include("tessaro/io/DocxWriter.h")
#include "tessaro/io/DocxWriter.h"
#define VELNOR_HAS_DOCX_WRITER 1
#endif

namespace velnor::server {

PackageIO PackageIO::library() {
  PackageIO io;
#ifdef VELNOR_HAS_DOCX_READER
  io.read = [](const std::string& path) { return tessaro::DocxReader::read(path); };
#else
  io.read = [](const std::string&) -> tessaro::WordDocument {
    throw tessaro::WordError::unknownError("this build cannot read .docx packages");
  };
#endif
#ifdef VELNOR_HAS_DOCX_WRITER
  io.write = [](const tessaro::WordDocument& document, const std::string& path) {
    tessaro::DocxWriter::write(document, path);
  };
#else
  io.write = [](const tessaro::WordDocument&, const std::string&) {
    throw tessaro::WordError::unknownError("this build cannot write .docx packages");
  };
#endif
  return io;
}

}  // namespace velnor::server
