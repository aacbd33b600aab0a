#pragma once

#include <functional>
#include <optional>
#include <string>

#include "tessaro/models/WordDocument.h"
#include "tessaro/reader/BodyBlockStream.h"

namespace tessaro {

// How much of a package a read takes.
enum class ReadScope {
  // Every part the model covers: a document to edit and save.
  full,
  // Only what reports on the body and its comments look at: the main part's
  // body with its styles, numbering and settings, the comments and the
  // body's revisions (getRevisions(), getInfo() and getParagraphs() answer
  // as after a full read, getComments() too but for the paragraph indexes).
  // Headers, footers, notes, images, core properties and the extended
  // comments part are not read, and the comments' paragraph indexes, the
  // part frame and the bookmark counter are not worked out. Such a document
  // is for reading only: never edit or save it. The package is checked as
  // in a full read; a part not read is not parsed, so a fault that lies
  // only in such a part goes unnoticed.
  bodyAndComments,
};

// How the main part's body is read.
enum class BodyReading {
  // A piece at a time when BodyBlockStream can take the part (the DOM of the
  // whole part is never built), else whole; a long notes part in stretches
  // side by side. The model is the same.
  inPieces,
  // From the DOM of the whole part, the notes in order: the road the other
  // is checked against.
  whole,
};

// How a read goes: the parts it takes, how the main part's body is read, and
// the key that opens an encrypted package (the document does not keep it).
struct ReadOptions {
  ReadScope scope = ReadScope::full;
  BodyReading body = BodyReading::inPieces;
  const crypto::PackageKey* key = nullptr;
  // For a document to be edited and written again (a session's): the main
  // part's stream as the file holds it is made into pieces beside the read
  // (WordDocument::mainPartPieces), for the first write to copy. A full
  // read only.
  bool mainPartPieces = false;
};

// The one road by which a .docx file becomes a WordDocument.
// Reads a body left out of a document while the rest of the package is read.
using BodyBeside = std::function<void(const reader::BodyBlockStream& body)>;
// The same, handed the document being read too: while it runs, only the
// document's styles, latent styles, numbering, settings, root attributes,
// images and hyperlink references are read, and may be looked at; nothing
// else of it may be, and no reference to it kept (the document is moved
// once the read is through).
using BodyBesideFrame = std::function<void(const reader::BodyBlockStream& body, const WordDocument& frame)>;

class DocxReader {
 public:
  // Reads the package file into memory (PackageArchive::readFile: every
  // entry checked) and reads the parts the model covers: the main document (found through the package
  // relationships, normally word/document.xml) with its relationships,
  // images, root attributes, body and final section; styles, numbering and
  // settings; headers and footers (through the main relationships), notes,
  // core properties and comments. Then fills the document-wide revision
  // list, the comments' paragraph indexes and the next bookmark id. The
  // package stays as the document's packageArchive. Every part read refuses
  // a document type declaration. Nothing is written to disk.
  //
  // Errors: WordError::fileNotFound (no file), the package's errors
  // (WordError::zipError), WordError::parseError for a package
  // without a main document part ("找不到 word/document.xml") or with XML that
  // is not well formed, XMLHardeningError for a DTD or a hostile root
  // attribute and the readers' errors.
  // An encrypted package (an OLE compound file with an EncryptionInfo
  // stream) is refused with crypto::EncryptedPackageError, never read as a
  // damaged ZIP, unless `options` give a key that opens it (one whose
  // password does not: EncryptedPackageError). `options` may narrow the
  // parts read (ReadScope) and choose how the body is read (BodyReading).
  static WordDocument read(const std::string& path, const ReadOptions& options = {});

  // The same as read(path), for a reader that takes the body's blocks one at
  // a time: when BodyBlockStream can read the main part's body block by
  // block, the document comes back without the body's children and final
  // section (for reading only: it is not to be saved) and `body` holds the
  // stream over them; otherwise the document is read whole and `body` stays
  // empty. The same errors as read(path), those of the body's blocks coming
  // from the stream.
  static WordDocument readLeavingBody(const std::string& path, std::optional<reader::BodyBlockStream>& body);
  // The same with the body read by `beside` while the parts after the
  // styles, numbering and settings are: it is called with the stream (the
  // one `body` then holds) on a thread beside the rest of the read, and
  // what it throws is thrown once the read and the package's checks are
  // through without a failure of their own. Never called when `body` stays
  // empty. Only the parts `scope` names are read: with
  // ReadScope::bodyAndComments, what read(path, {.scope = bodyAndComments})
  // reads but the body's blocks, which `beside` reads from the stream (and
  // the body's revisions with them: the document's list holds none of the
  // body's when `body` holds the stream).
  static WordDocument readLeavingBody(const std::string& path, std::optional<reader::BodyBlockStream>& body,
                                      const BodyBeside& beside, ReadScope scope = ReadScope::full);
  // The same for a full read, `beside` handed the document as read so far
  // (BodyBesideFrame): a converter of the body that needs the styles and
  // numbering reads it while the headers, footers, notes and comments are.
  static WordDocument readLeavingBody(const std::string& path, std::optional<reader::BodyBlockStream>& body,
                                      const BodyBesideFrame& beside);

  // The text of the document at `path` as read(path).getText() gives it,
  // read without building the body's model: its blocks are read in stretches
  // side by side, each block's text taken and the block dropped at once. The
  // same errors as read(path).
  static std::string readText(const std::string& path);

  // The part name of the main document part of a package: the target of the
  // package relationship of the office-document type when the package holds
  // that part, else "word/document.xml".
  static std::string mainDocumentPath(const PackageArchive& package);
};

}  // namespace tessaro
