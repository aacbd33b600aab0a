#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "tessaro/zip/DeflatePieces.h"

namespace tessaro {

// One block of a raw deflate stream as a scan found it. Bits count from
// the stream's start, the low bit of each byte first, as deflate reads them.
struct StreamBlock {
  std::uint64_t start = 0;  // its header
  std::uint64_t codes = 0;  // its first code (stored: its first byte)
  std::size_t from = 0;     // the first byte of text it gives
  int type = 0;             // 0 stored, 1 fixed codes, 2 dynamic codes
  bool final = false;
  // Its end-of-block code, as written (lowest bit first), when codes can be
  // cut inside the block: a cut piece ends with it.
  std::uint32_t endCode = 0;
  int endCodeBits = 0;  // 0: the block cannot be cut inside
};

// Where a piece may start or end: at a block's start, or at a code inside
// it (the piece then repeats the block's header). The stream's end is a
// cut at block blocks.size().
struct StreamCut {
  std::uint64_t bit = 0;
  std::size_t offset = 0;  // of the text
  std::size_t block = 0;
  bool inside = false;  // a code inside `block`, not its start
};

// What a scan of a raw deflate stream found: its blocks, and cuts at each
// block's start and about every `pieceBytes` of text inside blocks of codes.
struct StreamBlocks {
  std::vector<StreamBlock> blocks;
  std::vector<StreamCut> cuts;
  bool whole = false;        // read to the end of its final block
  std::size_t agreed = 0;    // the start of the compared text the stream gives
  std::size_t inflated = 0;  // what it gave before the scan ended
};

// Scans `stream` (inflating it with zlib, block by block), comparing what it
// gives with `text` and ending at the first byte that differs, at the end
// of the stream, at damage (whole stays false), or when `stop` turns true.
// Unless `compare`: then `text` is not looked at, and all the stream gives
// counts as agreed (the pieces made are checked against the text anyway).
StreamBlocks scanBlocks(std::string_view stream, std::string_view text, std::size_t pieceBytes,
                        const std::atomic<bool>* stop = nullptr, bool compare = true);

// How the pieces of a text were made from a stream.
struct StreamPiecesMade {
  std::vector<DeflatePiece> pieces;  // empty: none could be made
  std::size_t reusedBytes = 0;       // of text given by copied codes
  std::size_t deflatedBytes = 0;     // of text deflated anew
  bool checkFailed = false;          // a copied piece did not read back
  std::vector<std::size_t> copiedPieces;  // which of `pieces` are copies
  // Copies deflated anew beside the check, for copiesCompressAsWell: each
  // one's range, whether it ends the stream, and what our deflate made of it.
  struct Weighed {
    std::size_t from = 0;
    std::size_t to = 0;
    bool last = false;
    std::size_t deflatedBytes = 0;
  };
  std::vector<Weighed> weighed;
};

// Pieces of a stream of `text` (as deflatePieces gives them) made from
// `stream`, whose start gives a start of `text` as `blocks` found (a scan
// of the same two): the stream's codes between cuts, joined up to about
// `copiedBytes` of text, are copied bit for bit and shifted to start on a
// byte; a piece starting inside a block repeats its header, one ending
// inside a block ends with its end-of-block code, every piece but the last
// ends with a sync flush, and only the last is final. Stored blocks (they
// would keep text uncompressed) and what the stream does not give are
// deflated at `level` in pieces of about `pieceBytes`, primed with the text
// before them. Each copied piece is inflated on its own, primed with the
// 32 KiB of text before it, and must give exactly its range; from the first
// that does not, the text is deflated. Nothing is returned when nothing is
// copied or `stop` turns true. With `weigh`, the copies copiesCompressAsWell
// samples are deflated beside the check (`weighed`), so that it need not
// deflate them after. Errors: those of deflatePieces.
StreamPiecesMade piecesFromStream(std::string_view stream, const StreamBlocks& blocks, std::string_view text,
                                  int level, std::size_t copiedBytes, std::size_t pieceBytes,
                                  const std::atomic<bool>* stop = nullptr, bool weigh = false);

// Whether the copied pieces of `made` are about as small as deflating their
// text at `level` in pieces of `pieceBytes` makes them (no larger than a
// cut's headers make them): a few, spread over the text, are deflated to
// see (or taken from `made.weighed`, where they are). A writer may have
// compressed much less than we do.
bool copiesCompressAsWell(const StreamPiecesMade& made, std::string_view text, int level, std::size_t pieceBytes);

// The pieces of a stream of `text` made from `stream`, a raw deflate stream
// of it (a part's entry as its file holds it): scanned (or as `scanned`
// found), copied where it gives `text` and checked (piecesFromStream), the
// rest deflated; nothing when nothing is copied, when the copies compress
// less than our deflate does (copiesCompressAsWell) or when `stop` turns
// true. Errors: those of deflatePieces.
std::vector<DeflatePiece> copiedStreamPieces(std::string_view stream, std::string_view text, int level,
                                             std::size_t copiedBytes, std::size_t pieceBytes,
                                             const std::atomic<bool>* stop = nullptr,
                                             const StreamBlocks* scanned = nullptr);

// A main part's stream as its file holds it, made into pieces by a read
// for a document that is to be written again (a session's): its first write
// then copies them rather than scan the file's stream itself.
struct PiecesAsRead {
  // The pieces of the part as read (copiedStreamPieces); none when its
  // stream is not to be copied: the part is deflated anew.
  std::vector<DeflatePiece> pieces;
  // The text they hold: the part's bytes as read, which the blocks read
  // from them share (so a writer can tell, block by block, that what it
  // lays out is this text without comparing it whole).
  std::shared_ptr<const std::string> text;
};

}  // namespace tessaro
