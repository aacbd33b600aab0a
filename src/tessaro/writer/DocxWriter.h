#pragma once

#include <atomic>
#include <string>
#include <vector>

#include "tessaro/models/BodyChild.h"
#include "tessaro/models/WordDocument.h"

namespace tessaro {

class IncrementalDeflate;

// Writes a WordDocument as a .docx package, built in memory and saved
// atomically. A document read from a file is written over its package as
// read (PackageArchive): only the parts its modifiedParts name are
// regenerated (plus the content types and the main document's relationships
// when the model needs entries they lack), and every other entry is copied
// as stored, compressed bytes and all, in the order it was read in. A
// document made in memory is built whole. Keeps no state between calls of
// its own: a caller writing one document again and again (a session) may
// hand in an IncrementalDeflate it keeps for it, through which the main part
// is deflated, re-deflating only what changed since the last write through it.
class DocxWriter {
 public:
  // Saves the document at `path` (AtomicFile::save): the target is replaced
  // in one step or left as it was. The document is not changed, so a later
  // save regenerates the same parts again (checkpoints write this way).
  // Errors: those of the part writers (RoundtripError, XMLHardeningError,
  // ImageError), WordError (ZIP), std::filesystem::filesystem_error.
  static void write(const WordDocument& document, const std::string& path,
                    IncrementalDeflate* mainPartDeflate = nullptr);

  // The same, and then the written package becomes the document's package
  // and its modifiedParts are cleared: the next save copies what this one
  // wrote. On failure the document is left as it was.
  static void save(WordDocument& document, const std::string& path, IncrementalDeflate* mainPartDeflate = nullptr);

  // The ZIP bytes of a full build, whatever package the document has.
  static std::string writeData(const WordDocument& document, IncrementalDeflate* mainPartDeflate = nullptr);

  // The ZIP bytes write() saves: over the package as read when there is
  // one (the package itself when no part is marked changed), else
  // writeData().
  static std::string packageData(const WordDocument& document, IncrementalDeflate* mainPartDeflate = nullptr);

  // Deflates the document's main part into `mainPartDeflate` as it stands,
  // ahead of the first write through it, which then re-deflates only what
  // changed since (IncrementalDeflate::prepare). Does nothing when a write
  // went through it already. A document without edits keeps the pieces
  // only (IncrementalDeflate::preparePieces), their text kept after all
  // when an edit came meanwhile; `piecesFrom`, the document such pieces
  // were made from, gives them their text back. A document with edits is
  // bound to be written: the pieces (made from `piecesFrom` when there are
  // none yet) are brought to its state and the memory its next main part is
  // written into is made ready too. Pieces a read made from the file's
  // stream (WordDocument::mainPartPieces) are kept as they are, without
  // composing the text where its layout can be made without it; an edit is
  // then deflated around, and the text never composed. Ends early when
  // `stop` turns true. True when pieces were kept anew.
  static bool prepareMainPartDeflate(const WordDocument& document, IncrementalDeflate& mainPartDeflate,
                                     const std::atomic<bool>& stop, const WordDocument* piecesFrom = nullptr);

  // The text of word/document.xml. A document read from a file keeps the
  // part's bytes around and between its body children as read (declaration,
  // root tag while the root attributes are unchanged, indentation); a new
  // one gets the declaration, a line feed, the root tag, a line feed,
  // "<w:body>", the children, the section and "</w:body></w:document>".
  // The text is written into `buffer`'s memory when it is large enough.
  static std::string documentXML(const WordDocument& document, std::string buffer = {});

  // The w:document start tag for the root attributes as read: the default
  // (w and r namespaces) for none; otherwise xmlns:w and xmlns:r (defaults
  // when missing), the other namespace declarations, then the other
  // attributes, each group sorted by name; values escaped with four
  // entities. A name that is not [A-Za-z_:][A-Za-z0-9._:-]* is
  // XMLHardeningError::invalidAttributeName (context "document root").
  static std::string renderDocumentRootOpenTag(const RootAttributes& attributes);

  // The XML of one block-level body element.
  static std::string xmlForBodyChild(const BodyChild& child);
};

}  // namespace tessaro
