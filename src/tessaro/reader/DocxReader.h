#pragma once

#include <filesystem>
#include <string>

#include "tessaro/models/WordDocument.h"

namespace tessaro {

// The one road by which a .docx file becomes a WordDocument.
class DocxReader {
 public:
  // Unpacks the package into a fresh private folder and reads the parts the
  // model covers: the main document (found through the package
  // relationships, normally word/document.xml) with its relationships,
  // images, root attributes, body and final section; styles, numbering and
  // settings; headers and footers (through the main relationships), notes,
  // core properties and comments. Then fills the document-wide revision
  // list, the comments' paragraph indexes and the next bookmark id. The
  // folder stays as the document's preserved archive; nothing is written
  // into it. Every part read refuses a document type declaration.
  //
  // Errors: WordError::fileNotFound (no file), the unpacking errors
  // (WordError::zipError and the like), WordError::parseError for a package
  // without a main document part ("找不到 word/document.xml") or with XML that
  // is not well formed, XMLHardeningError for a DTD or a hostile root
  // attribute, the readers' errors, and std::filesystem::filesystem_error.
  // On any failure the unpacked folder is removed before the error leaves.
  static WordDocument read(const std::string& path);

  // The package path of the main document part of an unpacked package: the
  // target of the package relationship of the office-document type when it
  // names a regular file inside the package, else "word/document.xml".
  static std::string mainDocumentPath(const std::filesystem::path& packageDir);
};

}  // namespace tessaro
