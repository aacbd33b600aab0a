#pragma once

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
// side. Errors: WordError::zipError, std::bad_alloc.
std::vector<DeflatePiece> deflatePieces(std::string_view data, std::size_t from, std::size_t to, bool finish,
                                        int level, std::size_t pieceBytes);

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

  // Raw deflate of `data` at ZipHelper::kDeflateLevel, with its CRC-32.
  Deflated deflate(std::string_view data);

 private:
  struct Version {
    std::string data;
    std::vector<DeflatePiece> pieces;
  };
  std::mutex mutex_;
  std::shared_ptr<const Version> last_;  // under mutex_
};

}  // namespace tessaro
