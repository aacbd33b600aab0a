#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tessaro {

struct StreamBlocks;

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
// side, and with `spread` a short one too (a piece or two a thread: for a
// write waited for). When `stop` turns true, the work ends at the next piece
// and nothing is returned. Errors: WordError::zipError, std::bad_alloc.
std::vector<DeflatePiece> deflatePieces(std::string_view data, std::size_t from, std::size_t to, bool finish,
                                        int level, std::size_t pieceBytes, const std::atomic<bool>* stop = nullptr,
                                        bool spread = false);

// The pieces joined into one stream.
std::string joinPieces(const std::vector<DeflatePiece>& pieces);

// CRC-32 of all the pieces' ranges, in order.
std::uint32_t combinedCrc(const std::vector<DeflatePiece>& pieces);

// What changed between two versions of a text: the old one's [from, oldTo)
// became the new one's [from, newTo); the bytes before and after are the
// same in both.
struct TextEdit {
  std::size_t from = 0;
  std::size_t oldTo = 0;
  std::size_t newTo = 0;
};

// Deflates successive versions of one long part (the main document part,
// written again at every checkpoint and save). The last version's stream is
// kept as pieces; the next version re-deflates only the pieces whose bytes,
// or the window before them, changed, and copies the others. Which bytes
// changed is found by comparing the new text with the last one, or told by
// the writer that made the new text from the last one (lendText). Safe to
// use from several threads; a failure leaves the last version kept.
//
// The first version costs a whole deflate. prepare() makes it ahead of need,
// off the path of the write that will want it (a writer owning one keeps it
// beside the document, not in it: it is state of the writes, not content).
//
// The last version's text is held once. A writer may borrow it (lendText),
// edit it in place into the next version and pack it; the version it then
// makes takes that very text back (keepText) instead of a copy. A writer
// that composes a text of its own hands it back the same way. While a text
// is out, other writes wait for it.
class IncrementalDeflate {
 public:
  // Shorter texts are deflated whole each time (libdeflate is fast enough).
  static constexpr std::size_t kMinimumBytes = 512 * 1024;
  // Pieces are re-deflated with the window before them: small pieces keep
  // the work of one edit small.
  static constexpr std::size_t kPieceBytes = 32 * 1024;
  // Pieces copied from a file's own stream are cut inside its blocks about
  // this often: each cut repeats the block's header (some 60 bytes), so
  // they are longer than deflated ones, to keep the part as small as the
  // file had it.
  static constexpr std::size_t kCopiedPieceBytes = 2 * kPieceBytes;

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
    std::size_t size = 0;  // the text's length
  };

  // What a writer noted of a text it wrote (how it was composed), kept with
  // the version made from it and lent with its text. Opaque here.
  using Layout = std::shared_ptr<const void>;

  // The text [from, to) of a version being made, appended to `out`: what a
  // writer that does not hold the whole text composes when asked.
  using TextRange = std::function<void(std::size_t from, std::size_t to, std::string& out)>;

  // The last version's text, lent: edited in place, it is packed with a
  // Handback naming `version`. Lent texts come with the layout they were
  // kept with.
  struct Loan {
    std::string text;
    Layout layout;
    std::uint64_t version = 0;
  };

  // How a writer's text comes to the deflater: it is handed back through
  // keepText() once packed (the version made from it keeps it); when it is
  // the lent text edited, `edit` says how (so nothing is compared).
  struct Handback {
    std::uint64_t version = 0;  // the version lent, with `edit`
    std::optional<TextEdit> edit;
    // The pieces to deflate again go side by side, however few: for a
    // preparation that a write may be queued behind. (A write itself keeps
    // to its thread, whose zlib state is in place after a quiet spell.)
    bool spread = false;
  };

  // Raw deflate of `data` at ZipHelper::kDeflateLevel, with its CRC-32.
  // Waits for a preparation under way: its pieces are what this one reuses.
  // The version made keeps a copy of `data`.
  Deflated deflate(std::string_view data);
  Stream deflateStream(std::string_view data);
  // The same for a text handed back through keepText() once packed (every
  // path must hand it back: other writes wait for it).
  Stream deflateStream(std::string_view data, const Handback& handback);

  // Lends the last version's text, with its layout, when it has both;
  // nothing otherwise. The text comes back either packed (deflateStream
  // with a Handback, then keepText) or as it was lent (giveBack).
  std::optional<Loan> lendText();
  // A lent text back unchanged (the write failed or found nothing to write).
  void giveBack(Loan loan);
  // The text packed through deflateStream(data, handback) back: it becomes
  // the text of the version made from it, with `layout` (true). Any other
  // text is left with the caller (false).
  bool keepText(std::string& text, Layout layout);

  // Keeps `data` deflated in pieces as the version the next deflate() is
  // compared with, unless a version is kept already (or `data` is short).
  // Ends early, keeping nothing, when `stop` turns true. True when it kept
  // `data`. Errors: those of deflate(); nothing is kept then.
  // `fileStream`, when not empty, is a raw deflate stream the part had (its
  // entry as the file holds it): the pieces copy its codes wherever they
  // give `data` (piecesFromStream), which costs a fraction of deflating it;
  // `scanned`, when given, is its scan (scanBlocks), made beforehand.
  // `layout`, the writer's note of how `data` was composed, is kept with it.
  bool prepare(std::string data, const std::atomic<bool>& stop, std::string_view fileStream = {},
               const StreamBlocks* scanned = nullptr, Layout layout = {});
  // The same without keeping the text: the pieces are held (a tenth of the
  // text, where the text would double what an open document holds) until
  // the text is given back through adoptText(); until then a deflate()
  // deflates in full. Unless a write was said to be coming (expectWrite())
  // by the time the pieces are made: that write needs the text, which is
  // then kept as prepare() keeps it, so it is not composed again.
  bool preparePieces(std::string data, const std::atomic<bool>& stop, std::string_view fileStream = {},
                     const StreamBlocks* scanned = nullptr, Layout layout = {});
  // Keeps `pieces`, a stream of a text of their length made elsewhere (by
  // a read, from the file's own stream: PiecesAsRead), as preparePieces()
  // keeps its own: without their text, to be given through adoptText().
  // With a layout (the writer's, which its caller has found to lay out the
  // very text the pieces hold), the version is the one a quiet spell leaves
  // (letTextGo()): the next write deflates around its edit without the
  // text (lendLayout()). Unless a version is kept already or a preparation
  // runs. True when they were kept.
  bool keepPieces(std::vector<DeflatePiece> pieces, Layout layout = {});
  // A write is bound to come (the document was edited): a preparation of
  // pieces under way, or to come, keeps its text.
  void expectWrite() noexcept { writeComing_.store(true); }
  // Gives pieces kept without their text that text, when each piece's range
  // of it holds the bytes the piece was made from. True when the version
  // now has it (hasVersion()), kept with `layout`.
  bool adoptText(std::string text, Layout layout = {});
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
  // an earlier write, handed back through keepBuffer(), or an empty string.
  // A version made from the lent text edited lets it go: while the writes
  // edit the kept text in place, the part is held once.
  // Writing every version into the same memory, held between writes, spares
  // each write faulting in a fresh buffer the size of the part (after a
  // quiet spell the allocator has given free memory back to the system).
  std::string takeBuffer();
  // Holds `text`'s memory for the next takeBuffer() (a short one is dropped).
  void keepBuffer(std::string text);
  // Lets go of the layout kept with the text (what it holds goes with it).
  void forgetLayout();

  // A version whose text was let go of (letTextGo()), with its layout,
  // claimed by a write that makes the next version without that text
  // (deflateAround()); other writes wait for it meanwhile. Nothing when the
  // version has its text, has no layout, or is out.
  struct LayoutLoan {
    Layout layout;
    std::uint64_t version = 0;
    std::size_t size = 0;  // the text's length
  };
  std::optional<LayoutLoan> lendLayout();
  // The claim ended with nothing made.
  void giveBackLayout(const LayoutLoan& loan);
  // The next version from a claimed one: the last text's [edit.from,
  // edit.oldTo) became [edit.from, edit.newTo) of a text of `size` bytes,
  // whose ranges `text` gives. Only the pieces around the edit are deflated,
  // from the text around them; the others stay as deflated, and the
  // stream's CRC-32 is combined from the pieces'. So the whole text never
  // exists: the version made is without it too, kept with `layout`. The
  // claim ends, whatever happens; on an error (those of deflate(), and an
  // edit that does not fit) the version stays as it was.
  Stream deflateAround(const LayoutLoan& loan, const TextEdit& edit, std::size_t size, const TextRange& text,
                       Layout layout);

  // For a session gone quiet: lets go of the kept text and of the held
  // buffer, keeping the pieces (textless, as preparePieces() leaves them)
  // with the layout, from which the writer composes the text again before
  // the next write (textlessLayout(), then adoptText()). A text without a
  // layout could not be made again: it stays. Never waits: false when the
  // text is out or a preparation runs (try again later), true otherwise.
  bool letTextGo();
  // The layout of pieces whose text was let go of (letTextGo()); none
  // otherwise.
  Layout textlessLayout() const;

 private:
  struct Version {
    std::string data;
    std::vector<DeflatePiece> pieces;
    bool textless = false;  // `data` is still to be given (adoptText())
    std::uint64_t number = 0;
    std::size_t size = 0;  // the text's length, wherever it is
    // The text is out: lent (lendText), or the version was made from a text
    // still being packed (`written`), which keepText() brings.
    bool out = false;
    const char* written = nullptr;
    bool patched = false;  // made from the lent text, edited
    Layout layout;
  };
  bool keepPrepared(std::string data, const std::atomic<bool>& stop, bool withText, std::string_view fileStream,
                    const StreamBlocks* scanned, Layout layout);
  Stream deflateFrom(std::string_view data, const Handback* handback);
  // Lock held: waits until no text is out (or the wait has gone on too long).
  void waitForText(std::unique_lock<std::mutex>& lock);
  mutable std::mutex mutex_;
  std::condition_variable prepared_;  // a preparation ended, or a text came back
  bool preparing_ = false;            // under mutex_
  std::shared_ptr<Version> last_;     // under mutex_
  std::uint64_t versions_ = 0;        // under mutex_: the numbers given
  std::string buffer_;                // under mutex_
  std::atomic<bool> writeComing_{false};
};

}  // namespace tessaro
