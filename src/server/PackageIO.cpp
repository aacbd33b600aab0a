/*
 * Fills a PackageIO with callables that forward to tessaro's reader and writer, so its holder
 * reaches packages through the struct's members. The lambdas capture nothing, so they share no
 * state through it; documents, deflate state and stop flags all come from the caller.
 */
#include "server/PackageIO.h"

#include "tessaro/reader/DocxReader.h"
#include "tessaro/writer/DocxWriter.h"
#include "tessaro/writer/MainPartText.h"

namespace velnor::server {

PackageIO PackageIO::library() {
  PackageIO io;
  io.read = [](const std::string& path) { return tessaro::DocxReader::read(path); };
  io.readToEdit = [](const std::string& path) { return tessaro::DocxReader::read(path, {.mainPartPieces = true}); };
  io.readWithKey = [](const std::string& path, const tessaro::crypto::PackageKey& key) {
    // The options hold the key's address, not a copy, so the caller's key must stay alive
    // throughout the read.
    return tessaro::DocxReader::read(path, {.key = &key});
  };
  io.readScoped = [](const std::string& path, tessaro::ReadScope scope) {
    return tessaro::DocxReader::read(path, {.scope = scope});
  };
  io.readText = [](const std::string& path) { return tessaro::DocxReader::readText(path); };
  io.readScopedLeavingBody = [](const std::string& path, tessaro::ReadScope scope,
                                std::optional<tessaro::reader::BodyBlockStream>& body,
                                const tessaro::BodyBeside& beside) {
    // The library takes the scope last, unlike this callable's own parameter order.
    return tessaro::DocxReader::readLeavingBody(path, body, beside, scope);
  };
  io.write = [](const tessaro::WordDocument& document, const std::string& path,
                tessaro::IncrementalDeflate* mainPartDeflate) {
    tessaro::DocxWriter::write(document, path, mainPartDeflate);
  };
  // Takes the document as non-const, unlike write, so it cannot be given a const one.
  io.save = [](tessaro::WordDocument& document, const std::string& path, tessaro::IncrementalDeflate* mainPartDeflate) {
    tessaro::DocxWriter::save(document, path, mainPartDeflate);
  };
  // The stop flag goes by reference, so a change made during the call stays visible to the
  // library.
  io.prepareWrite = [](const tessaro::WordDocument& document, tessaro::IncrementalDeflate& mainPartDeflate,
                       const std::atomic<bool>& stop, const tessaro::WordDocument* piecesFrom) {
    tessaro::DocxWriter::prepareMainPartDeflate(document, mainPartDeflate, stop, piecesFrom);
  };
  io.keepReadPieces = [](const tessaro::WordDocument& document, tessaro::IncrementalDeflate& mainPartDeflate) {
    return tessaro::writer::keepPiecesAsRead(document, mainPartDeflate);
  };
  return io;
}

}  // namespace velnor::server
