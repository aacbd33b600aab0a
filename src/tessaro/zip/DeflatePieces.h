#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace tessaro {

// A raw deflate stream held as pieces. Each piece covers a range of the
// uncompressed bytes and starts on a byte boundary at a block boundary;
// every piece but the last ends with a sync flush (an empty stored block),
// the last with the final block. A piece's matches reach back at most the
// 32 KiB window, so a piece decodes the same wherever it stands as long as
// its own bytes and the 32 KiB before them are the same: pieces can be
// copied into a later stream of an edited text.
struct DeflatePiece {
  std::size_t from = 0;  // the uncompressed range [from, to)
  std::size_t to = 0;
  std::uint32_t crc = 0;  // CRC-32 of that range
  std::shared_ptr<const std::string> bytes;
};

// Deflates data[from, to) at `level` (zlib's scale, 1 to 9) as pieces of
// about `pieceBytes`, primed with the window before `from`; the last piece
// is final when `finish`. A long range is deflated in stretches side by
// side. When `stop` turns true, the work ends at the next piece and nothing
// is returned. Errors: WordError::zipError, std::bad_alloc.
std::vector<DeflatePiece> deflatePieces(std::string_view data, std::size_t from, std::size_t to, bool finish,
                                        int level, std::size_t pieceBytes, const std::atomic<bool>* stop = nullptr);

// The pieces joined into one stream.
std::string joinPieces(const std::vector<DeflatePiece>& pieces);

// CRC-32 of all the pieces' ranges, in order.
std::uint32_t combinedCrc(const std::vector<DeflatePiece>& pieces);

// Deflates successive versions of one long part (the main document part,
// written again at every checkpoint and save). The last version's stream is
// kept as pieces; the next version re-deflates only the pieces whose bytes,
// or the window before them, changed, and copies the others. Which bytes
// changed is found by comparing the new text with the last one. Safe to use
// from several threads; a failure leaves the last version kept.
//
// The first version costs a whole deflate. prepare() makes it ahead of need,
// off the path of the write that will want it (a writer owning one keeps it
// beside the document, not in it: it is state of the writes, not content).
class IncrementalDeflate {
 public:
  // Shorter texts are deflated whole each time (libdeflate is fast enough).
  static constexpr std::size_t kMinimumBytes = 512 * 1024;
  // Pieces are re-deflated with the window before them: small pieces keep
  // the work of one edit small.
  static constexpr std::size_t kPieceBytes = 32 * 1024;

  struct Deflated {
    std::string bytes;  // raw deflate
    std::uint32_t crc = 0;
  };

  // The same stream as its pieces, in order: a writer copies them out one
  // after the other, without joining them first.
  struct Stream {
    std::vector<std::shared_ptr<const std::string>> pieces;
    std::size_t bytes = 0;  // their length, together
    std::uint32_t crc = 0;
  };

  // Raw deflate of `data` at ZipHelper::kDeflateLevel, with its CRC-32.
  // Waits for a preparation under way: its pieces are what this one reuses.
  Deflated deflate(std::string_view data);
  Stream deflateStream(std::string_view data);

  // Keeps `data` deflated in pieces as the version the next deflate() is
  // compared with, unless a version is kept already (or `data` is short).
  // Ends early, keeping nothing, when `stop` turns true. True when it kept
  // `data`. Errors: those of deflate(); nothing is kept then.
  bool prepare(std::string data, const std::atomic<bool>& stop);
  // The same without keeping the text: the pieces are held (a tenth of the
  // text, where the text would double what an open document holds) until
  // the text is given back through adoptText(); until then a deflate()
  // deflates in full.
  bool preparePieces(std::string data, const std::atomic<bool>& stop);
  // Gives pieces kept without their text that text, when each piece's range
  // of it holds the bytes the piece was made from. True when the version
  // now has it (hasVersion()).
  bool adoptText(std::string text);
  // Pieces are kept whose text is still to be given.
  bool awaitsText() const;
  // Holds a buffer the size of the kept version for the next text
  // (takeBuffer()), its pages filled, unless one is held or no version is
  // kept: for a write that is bound to come (an edit was made).
  void holdBuffer();

  // A version is kept with its text (a later deflate() copies the pieces it
  // can).
  bool hasVersion() const;

  // The buffer the next version's text may be written into: the text of
  // the last write, handed back through keepBuffer(), or an empty string.
  // Writing every version into the same memory, held between writes, spares
  // each write faulting in a fresh buffer the size of the part (after a
  // quiet spell the allocator has given free memory back to the system).
  std::string takeBuffer();
  // Holds `text`'s memory for the next takeBuffer() (a short one is dropped).
  void keepBuffer(std::string text);

 private:
  struct Version {
    std::string data;
    std::vector<DeflatePiece> pieces;
    bool textless = false;  // `data` is still to be given (adoptText())
  };
  bool keepPrepared(std::string data, const std::atomic<bool>& stop, bool withText);
  mutable std::mutex mutex_;
  std::condition_variable prepared_;     // a preparation ended
  bool preparing_ = false;               // under mutex_
  std::shared_ptr<const Version> last_;  // under mutex_
  std::string buffer_;                   // under mutex_
};

}  // namespace tessaro
