#include "tessaro/zip/DeflatePieces.h"

#include <libdeflate.h>
#include <sys/mman.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <thread>
#include <new>
#include <utility>

#include "tessaro/errors/WordError.h"
#include "tessaro/threads/SideBySide.h"
#include "tessaro/zip/StreamPieces.h"
#include "tessaro/zip/ZipHelper.h"

namespace tessaro {

namespace {

constexpr std::size_t kWindowBytes = std::size_t{1} << MAX_WBITS;
// What makes one more thread worth waking for a long part.
constexpr std::size_t kHandBytes = 256 * 1024;
// The fewest pieces a thread claims at a time, with one priming of the
// window: few enough that the threads end together, enough that priming
// costs little.
constexpr std::size_t kRunPieces = 4;

std::uint32_t crcOf(std::string_view data, std::size_t from, std::size_t to) {
  return static_cast<std::uint32_t>(libdeflate_crc32(0, data.data() + from, to - from));
}

// A zlib stream of its own, ended with it.
struct PieceStream {
  z_stream stream{};
  int level = 0;  // 0: not made
  PieceStream() = default;
  PieceStream(const PieceStream&) = delete;
  PieceStream& operator=(const PieceStream&) = delete;
  ~PieceStream() {
    if (level != 0) deflateEnd(&stream);
  }
  // Ready for a new stream at `level`: made, or reset when it was made at
  // that level (its memory, and the pages under it, used again).
  z_stream& ready(int wanted) {
    if (level == wanted) {
      if (deflateReset(&stream) != Z_OK) throw WordError::zipError("cannot deflate an entry");
      return stream;
    }
    if (level != 0) deflateEnd(&stream);
    level = 0;
    stream = z_stream{};
    if (deflateInit2(&stream, wanted, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK) {
      throw std::bad_alloc();
    }
    level = wanted;
    return stream;
  }
};

// Pieces data[cuts[k], cuts[k + 1]) for k in [first, last), deflated by
// `kept`'s stream primed with the window before cuts[first]; the piece
// ending at the end of `cuts` is final when `finish`. The stream is made
// ready here, so one stream serves range after range.
void deflateStretch(std::string_view data, const std::vector<std::size_t>& cuts, std::size_t first, std::size_t last,
                    bool finish, int level, std::vector<DeflatePiece>& out, const std::atomic<bool>* stop,
                    PieceStream& kept) {
  z_stream& stream = kept.ready(std::clamp(level, 1, 9));
  const auto* bytes = reinterpret_cast<const Bytef*>(data.data());
  if (const std::size_t start = cuts[first]; start > 0) {
    const std::size_t window = std::min(start, kWindowBytes);
    if (deflateSetDictionary(&stream, bytes + start - window, static_cast<uInt>(window)) != Z_OK) {
      throw WordError::zipError("cannot deflate an entry");
    }
  }
  // Each piece is deflated into one scratch buffer and kept at its own
  // size: kept at the bound, the pieces of a long part would hold ten times
  // their bytes.
  std::string scratch;
  for (std::size_t k = first; k < last; ++k) {
    if (stop != nullptr && stop->load(std::memory_order_relaxed)) return;
    const std::size_t from = cuts[k];
    const std::size_t to = cuts[k + 1];
    const bool isLast = finish && k + 2 == cuts.size();
    const int flush = isLast ? Z_FINISH : Z_SYNC_FLUSH;
    // The bound of one stream, and room for the flush's empty block.
    const std::size_t bound = deflateBound(&stream, static_cast<uLong>(to - from)) + 16;
    if (scratch.size() < bound) scratch.resize(bound);
    stream.next_in = const_cast<Bytef*>(bytes + from);
    stream.avail_in = static_cast<uInt>(to - from);
    stream.next_out = reinterpret_cast<Bytef*>(scratch.data());
    stream.avail_out = static_cast<uInt>(bound);
    const int result = ::deflate(&stream, flush);
    // A flush that filled the output exactly may have more to give.
    if (result != (isLast ? Z_STREAM_END : Z_OK) || stream.avail_in != 0 || stream.avail_out == 0) {
      throw WordError::zipError("cannot deflate an entry");
    }
    out[k] = {from, to, crcOf(data, from, to),
              std::make_shared<const std::string>(scratch.data(), bound - stream.avail_out)};
  }
}

// How many threads deflate `bytes` side by side. With the most stretches
// the thread may ask for, a long part takes every processor: the runs of
// pieces are claimed one after the other, so a thread the machine holds
// back delays the end by one run, not by a fixed share of the part.
std::size_t deflateHands(std::size_t bytes) {
  const std::size_t counted = stretchCount(bytes, kHandBytes);
  if (counted < kMaxStretches) return counted;
  const std::size_t processors = std::max(1U, std::thread::hardware_concurrency());
  return std::max(counted, std::min(processors, bytes / kHandBytes));
}

// Where [from, to) splits: pieces of equal size, none above `pieceBytes`.
std::vector<std::size_t> cutPoints(std::size_t from, std::size_t to, std::size_t pieceBytes) {
  const std::size_t length = to - from;
  const std::size_t count = std::max<std::size_t>(1, (length + pieceBytes - 1) / std::max<std::size_t>(pieceBytes, 1));
  std::vector<std::size_t> cuts(count + 1);
  for (std::size_t k = 0; k <= count; ++k) cuts[k] = from + length * k / count;
  return cuts;
}

// The capacity a kept text of `size` bytes is given: a sixteenth more.
std::size_t roomFor(std::size_t size) { return size + size / 16; }

std::string roomyCopy(std::string_view text) {
  std::string out;
  out.reserve(roomFor(text.size()));
  out.assign(text);
  return out;
}

// Hands the whole pages of a text about to be freed back to the system. A
// block that large freed on a thread's own heap joins the top of that heap,
// which the allocator keeps resident below its trim threshold and which
// malloc_trim does not reach; the pages given back here fault in afresh
// (zeroed) only when the memory is used again.
void handPagesBack(std::string& text) noexcept {
#if defined(__linux__) && defined(MADV_DONTNEED)
  if (text.capacity() < IncrementalDeflate::kMinimumBytes) return;
  const auto page = static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE));
  if (page == 0 || (page & (page - 1)) != 0) return;
  const auto start = reinterpret_cast<std::uintptr_t>(text.data());
  // Only pages wholly inside the string's own memory.
  const std::uintptr_t from = (start + page - 1) & ~(page - 1);
  const std::uintptr_t to = (start + text.capacity()) & ~(page - 1);
  if (from < to) ::madvise(reinterpret_cast<void*>(from), to - from, MADV_DONTNEED);
#else
  (void)text;
#endif
}

// The text a version keeps: later versions are copied into its memory, so it
// is made now, while the session is quiet, and the first write finds its
// pages in place; room to grow keeps an edit that lengthens the part from
// needing fresh memory. A text with that room already is kept as it is.
std::string keptText(std::string text) {
  if (text.capacity() >= roomFor(text.size())) return text;
  return roomyCopy(text);
}

// Length of the common start of `a` and `b`.
std::size_t commonPrefix(std::string_view a, std::string_view b) {
  const std::size_t n = std::min(a.size(), b.size());
  constexpr std::size_t kBlock = 4096;
  std::size_t i = 0;
  while (i + kBlock <= n && std::memcmp(a.data() + i, b.data() + i, kBlock) == 0) i += kBlock;
  while (i < n && a[i] == b[i]) ++i;
  return i;
}

// Length of the common end of `a` and `b`, at most `limit`.
std::size_t commonSuffix(std::string_view a, std::string_view b, std::size_t limit) {
  const std::size_t n = std::min({a.size(), b.size(), limit});
  constexpr std::size_t kBlock = 4096;
  std::size_t i = 0;
  while (i + kBlock <= n &&
         std::memcmp(a.data() + a.size() - i - kBlock, b.data() + b.size() - i - kBlock, kBlock) == 0) {
    i += kBlock;
  }
  while (i < n && a[a.size() - 1 - i] == b[b.size() - 1 - i]) ++i;
  return i;
}

IncrementalDeflate::Stream streamOf(const std::vector<DeflatePiece>& pieces) {
  IncrementalDeflate::Stream out;
  out.pieces.reserve(pieces.size());
  for (const DeflatePiece& piece : pieces) {
    out.pieces.push_back(piece.bytes);
    out.bytes += piece.bytes->size();
  }
  out.size = pieces.empty() ? 0 : pieces.back().to;
  out.crc = combinedCrc(pieces);
  return out;
}

// Which of a version's pieces the next text keeps when it has the last
// one's first `prefix` and last `suffix` bytes: the pieces before the first
// changed byte, as they stand, and those after the last one whose window
// lies after it too, moved by the change of length. The new text's
// [from, to) between them is deflated anew (ending the stream when `final`).
struct Rework {
  std::size_t head = 0;  // pieces [0, head) kept
  std::size_t tail = 0;  // pieces [tail, end) kept
  std::size_t from = 0;
  std::size_t to = 0;
  bool final = false;
};

Rework reworkOf(const std::vector<DeflatePiece>& pieces, std::size_t oldSize, std::size_t newSize, std::size_t prefix,
                std::size_t suffix) {
  Rework out;
  // The last piece ends the stream: it is kept only as the last.
  while (out.head + 1 < pieces.size() && pieces[out.head].to <= prefix) ++out.head;
  out.tail = pieces.size();
  while (out.tail > out.head) {
    const DeflatePiece& piece = pieces[out.tail - 1];
    if (piece.from - std::min(piece.from, kWindowBytes) < oldSize - suffix) break;
    --out.tail;
  }
  out.from = out.head > 0 ? pieces[out.head - 1].to : 0;
  out.to = out.tail < pieces.size() ? pieces[out.tail].from - oldSize + newSize : newSize;
  out.final = out.tail == pieces.size();
  // The stream needs its final block: with nothing between and no kept
  // piece at the end, the last kept piece at the start is made again.
  if (out.from == out.to && out.final && out.head > 0) out.from = pieces[--out.head].from;
  return out;
}

// The next version's pieces: the kept ones around `middle`, deflated anew.
std::vector<DeflatePiece> reworked(const std::vector<DeflatePiece>& pieces, const Rework& rework, std::size_t oldSize,
                                   std::size_t newSize, std::vector<DeflatePiece> middle) {
  std::vector<DeflatePiece> out;
  out.reserve(rework.head + middle.size() + (pieces.size() - rework.tail));
  out.insert(out.end(), pieces.begin(), pieces.begin() + static_cast<std::ptrdiff_t>(rework.head));
  std::move(middle.begin(), middle.end(), std::back_inserter(out));
  for (std::size_t k = rework.tail; k < pieces.size(); ++k) {
    DeflatePiece piece = pieces[k];
    piece.from = piece.from - oldSize + newSize;
    piece.to = piece.to - oldSize + newSize;
    out.push_back(std::move(piece));
  }
  return out;
}

}  // namespace

std::vector<DeflatePiece> deflatePieces(std::string_view data, std::size_t from, std::size_t to, bool finish,
                                        int level, std::size_t pieceBytes, const std::atomic<bool>* stop,
                                        bool spread) {
  const std::vector<std::size_t> cuts = cutPoints(from, to, pieceBytes);
  const std::size_t count = cuts.size() - 1;
  std::vector<DeflatePiece> out(count);
  std::size_t hands = std::min((count + kRunPieces - 1) / kRunPieces, deflateHands(to - from));
  // A few runs a thread, never fewer pieces than kRunPieces: with few
  // processors the runs grow, and the window is primed no more often than it
  // need be.
  std::size_t runPieces = std::max(kRunPieces, count / (std::max<std::size_t>(hands, 1) * 4));
  if (spread && hands < 2 && count > 1) {
    // The few pieces of an edit, a run of about one a thread.
    hands = stretchCount(count, 1);
    runPieces = (count + hands - 1) / hands;
  }
  const std::size_t runs = (count + runPieces - 1) / runPieces;
  // The few pieces an edit re-deflates find zlib's quarter megabyte of
  // state, kept by the thread, in place instead of faulting it in afresh.
  thread_local PieceStream kept;
  if (hands < 2) {
    deflateStretch(data, cuts, 0, count, finish, level, out, stop, kept);
  } else {
    std::atomic<std::size_t> nextRun{0};
    PieceStream& callers = kept;
    runSideBySide(hands, [&](std::size_t hand) {
      PieceStream fresh;
      // The first stretch runs on the calling thread.
      PieceStream& own = hand == 0 ? callers : fresh;
      for (std::size_t run = nextRun.fetch_add(1); run < runs; run = nextRun.fetch_add(1)) {
        if (stop != nullptr && stop->load(std::memory_order_relaxed)) return;
        // A call made meanwhile (the one after an open, most often) finds
        // hands for its stretches: a run waits for it, the part does not.
        while (lendAHand()) {
        }
        const std::size_t first = run * runPieces;
        deflateStretch(data, cuts, first, std::min(count, first + runPieces), finish, level, out, stop, own);
      }
    });
  }
  if (stop != nullptr && stop->load()) return {};
  return out;
}

std::string joinPieces(const std::vector<DeflatePiece>& pieces) {
  std::size_t size = 0;
  for (const DeflatePiece& piece : pieces) size += piece.bytes->size();
  std::string out;
  out.reserve(size);
  for (const DeflatePiece& piece : pieces) out += *piece.bytes;
  return out;
}

std::uint32_t combinedCrc(const std::vector<DeflatePiece>& pieces) {
  uLong crc = 0;
  for (const DeflatePiece& piece : pieces) {
    crc = crc32_combine(crc, piece.crc, static_cast<z_off_t>(piece.to - piece.from));
  }
  return static_cast<std::uint32_t>(crc);
}

std::string IncrementalDeflate::takeBuffer() {
  const std::lock_guard lock(mutex_);
  return std::exchange(buffer_, {});
}

void IncrementalDeflate::keepBuffer(std::string text) {
  if (text.capacity() < kMinimumBytes) return;
  const std::lock_guard lock(mutex_);
  if (text.capacity() > buffer_.capacity()) buffer_.swap(text);
}

void IncrementalDeflate::forgetLayout() {
  Layout layout;  // let go of after the lock
  const std::lock_guard lock(mutex_);
  if (last_) layout = std::exchange(last_->layout, nullptr);
}

bool IncrementalDeflate::letTextGo() {
  std::string text;  // let go of after the lock
  std::string buffer;
  {
    const std::lock_guard lock(mutex_);
    if (preparing_ || (last_ && last_->out)) return false;
    buffer = std::exchange(buffer_, {});
    if (!last_ || last_->textless || !last_->layout || last_->pieces.empty()) return true;
    text = std::exchange(last_->data, {});
    last_->textless = true;
    last_->patched = false;
  }
  handPagesBack(text);
  handPagesBack(buffer);
  return true;
}

std::optional<IncrementalDeflate::LayoutLoan> IncrementalDeflate::lendLayout() {
  std::unique_lock lock(mutex_);
  waitForText(lock);
  if (preparing_ || !last_ || !last_->textless || last_->out || !last_->layout || last_->pieces.empty()) {
    return std::nullopt;
  }
  last_->out = true;
  return LayoutLoan{last_->layout, last_->number, last_->size};
}

void IncrementalDeflate::giveBackLayout(const LayoutLoan& loan) {
  {
    const std::lock_guard lock(mutex_);
    if (last_ && last_->number == loan.version && last_->textless) last_->out = false;
  }
  // Also after a version was made from it: writes waiting may go on.
  prepared_.notify_all();
}

IncrementalDeflate::Stream IncrementalDeflate::deflateAround(const LayoutLoan& loan, const TextEdit& edit,
                                                             std::size_t size, const TextRange& text, Layout layout) {
  struct Unclaim {
    IncrementalDeflate& owner;
    const LayoutLoan& loan;
    ~Unclaim() { owner.giveBackLayout(loan); }
  } unclaim{*this, loan};
  std::shared_ptr<const Version> last;
  {
    const std::lock_guard lock(mutex_);
    if (last_ && last_->number == loan.version && last_->textless && last_->out) last = last_;
  }
  if (!last) throw WordError::zipError("cannot deflate an entry");
  const std::size_t oldSize = last->size;
  const bool fits = edit.from <= edit.oldTo && edit.oldTo <= oldSize && edit.from <= edit.newTo &&
                    edit.newTo <= size && oldSize - edit.oldTo == size - edit.newTo;
  if (!fits) throw WordError::zipError("cannot deflate an entry");
  auto next = std::make_shared<Version>();
  if (edit.from == edit.oldTo && edit.from == edit.newTo) {
    next->pieces = last->pieces;
  } else {
    const Rework rework = reworkOf(last->pieces, oldSize, size, edit.from, oldSize - edit.oldTo);
    std::vector<DeflatePiece> middle;
    if (rework.from < rework.to || rework.final) {
      // Only what the pieces deflated anew cover, and the window before them.
      const std::size_t start = rework.from - std::min(rework.from, kWindowBytes);
      std::string around;
      around.reserve(rework.to - start);
      text(start, rework.to, around);
      if (around.size() != rework.to - start) throw WordError::zipError("cannot deflate an entry");
      middle = deflatePieces(around, rework.from - start, rework.to - start, rework.final, ZipHelper::kDeflateLevel,
                             kPieceBytes);
      for (DeflatePiece& piece : middle) {
        piece.from += start;
        piece.to += start;
      }
    }
    next->pieces = reworked(last->pieces, rework, oldSize, size, std::move(middle));
  }
  next->textless = true;
  next->size = size;
  next->layout = std::move(layout);
  Stream out = streamOf(next->pieces);
  const std::lock_guard lock(mutex_);
  // Replaced meanwhile (it cannot be while claimed, but for a preparation
  // that does not look): the stream stands, the version is not kept.
  if (last_ == last) {
    next->number = ++versions_;
    last_ = std::move(next);
  }
  return out;
}

IncrementalDeflate::Layout IncrementalDeflate::textlessLayout() const {
  const std::lock_guard lock(mutex_);
  return last_ && last_->textless ? last_->layout : nullptr;
}

bool IncrementalDeflate::hasVersion() const {
  const std::lock_guard lock(mutex_);
  return last_ != nullptr && !last_->textless;
}

bool IncrementalDeflate::awaitsText() const {
  const std::lock_guard lock(mutex_);
  return last_ != nullptr && last_->textless;
}

void IncrementalDeflate::waitForText(std::unique_lock<std::mutex>& lock) {
  // A text out comes back when the write that has it ends, failed or not.
  // Should one never come, the write waiting goes on without the version
  // (deflating in full) rather than hang.
  prepared_.wait_for(lock, std::chrono::seconds(10), [&] { return !preparing_ && (!last_ || !last_->out); });
}

bool IncrementalDeflate::prepare(std::string data, const std::atomic<bool>& stop, std::string_view fileStream,
                                 const StreamBlocks* scanned, Layout layout) {
  return keepPrepared(std::move(data), stop, true, fileStream, scanned, std::move(layout));
}

bool IncrementalDeflate::preparePieces(std::string data, const std::atomic<bool>& stop, std::string_view fileStream,
                                       const StreamBlocks* scanned, Layout layout) {
  return keepPrepared(std::move(data), stop, false, fileStream, scanned, std::move(layout));
}

bool IncrementalDeflate::keepPrepared(std::string data, const std::atomic<bool>& stop, bool withText,
                                      std::string_view fileStream, const StreamBlocks* scanned, Layout layout) {
  if (data.size() < kMinimumBytes) return false;
  {
    const std::lock_guard lock(mutex_);
    if ((last_ && !last_->textless) || preparing_) return false;
    preparing_ = true;
  }
  struct Ender {
    IncrementalDeflate& owner;
    ~Ender() {
      {
        const std::lock_guard lock(owner.mutex_);
        owner.preparing_ = false;
      }
      owner.prepared_.notify_all();
    }
  } ender{*this};
  auto version = std::make_shared<Version>();
  if (!fileStream.empty()) {
    // The file's own blocks where they give the text; anything else (a text
    // that differs from the start, a damaged stream, a splice that does not
    // read back) is deflated as if there were no stream.
    // The stream of a writer that compressed less than we do is not
    // copied either: the part would be larger.
    version->pieces = copiedStreamPieces(fileStream, data, ZipHelper::kDeflateLevel, kCopiedPieceBytes, kPieceBytes,
                                         &stop, scanned);
  }
  if (version->pieces.empty() && !stop.load()) {
    version->pieces = deflatePieces(data, 0, data.size(), true, ZipHelper::kDeflateLevel, kPieceBytes, &stop);
  }
  if (version->pieces.empty()) return false;
  version->size = data.size();
  // An edit that came while the pieces were made is written next: its
  // preparation would compose this very text again.
  if (withText || writeComing_.load()) {
    version->data = keptText(std::move(data));
    version->layout = std::move(layout);
  } else {
    version->textless = true;
  }
  const std::lock_guard lock(mutex_);
  if (last_ && !last_->textless) return false;
  version->number = ++versions_;
  last_ = std::move(version);
  return true;
}

bool IncrementalDeflate::keepPieces(std::vector<DeflatePiece> pieces, Layout layout) {
  if (pieces.empty() || pieces.front().from != 0) return false;
  for (std::size_t k = 1; k < pieces.size(); ++k) {
    if (pieces[k].from != pieces[k - 1].to) return false;
  }
  const std::size_t size = pieces.back().to;
  if (size < kMinimumBytes) return false;
  {
    const std::lock_guard lock(mutex_);
    if (last_ || preparing_) return false;
  }
  auto version = std::make_shared<Version>();
  version->pieces = std::move(pieces);
  version->size = size;
  version->textless = true;
  version->layout = std::move(layout);
  const std::lock_guard lock(mutex_);
  if (last_ || preparing_) return false;
  version->number = ++versions_;
  last_ = std::move(version);
  return true;
}

bool IncrementalDeflate::adoptText(std::string text, Layout layout) {
  std::shared_ptr<const Version> last;
  {
    const std::lock_guard lock(mutex_);
    if (!last_ || !last_->textless || last_->out) return false;
    last = last_;
  }
  // The pieces are reused for this text only where they encode it: each
  // one's range must hold the bytes it was made from.
  const std::vector<DeflatePiece>& pieces = last->pieces;
  if (pieces.empty() || pieces.front().from != 0 || pieces.back().to != text.size()) return false;
  for (const DeflatePiece& piece : pieces) {
    if (crcOf(text, piece.from, piece.to) != piece.crc) return false;
  }
  auto version = std::make_shared<Version>();
  version->pieces = pieces;
  version->size = text.size();
  version->data = keptText(std::move(text));
  version->layout = std::move(layout);
  const std::lock_guard lock(mutex_);
  if (last_ != last) return false;
  version->number = ++versions_;
  last_ = std::move(version);
  return true;
}

void IncrementalDeflate::holdBuffer() {
  std::size_t size = 0;
  {
    const std::lock_guard lock(mutex_);
    if (!last_ || buffer_.capacity() >= roomFor(last_->size)) return;
    size = last_->size;
  }
  // Filled, not only reserved: the pages are faulted in here, off the write.
  std::string buffer(roomFor(size), '\0');
  buffer.clear();
  const std::lock_guard lock(mutex_);
  if (buffer_.capacity() < buffer.capacity()) buffer_.swap(buffer);
}

std::optional<IncrementalDeflate::Loan> IncrementalDeflate::lendText() {
  std::unique_lock lock(mutex_);
  waitForText(lock);
  if (preparing_ || !last_ || last_->textless || last_->out || !last_->layout) return std::nullopt;
  last_->out = true;
  return Loan{std::move(last_->data), last_->layout, last_->number};
}

void IncrementalDeflate::giveBack(Loan loan) {
  {
    const std::lock_guard lock(mutex_);
    if (!last_ || last_->number != loan.version || !last_->out || last_->written != nullptr ||
        last_->size != loan.text.size()) {
      return;
    }
    last_->data = std::move(loan.text);
    last_->out = false;
  }
  prepared_.notify_all();
}

bool IncrementalDeflate::keepText(std::string& text, Layout layout) {
  std::string spare;  // let go of after the lock
  std::string compared;
  {
    const std::lock_guard lock(mutex_);
    if (!last_ || !last_->out || last_->written == nullptr || last_->written != text.data() ||
        last_->size != text.size()) {
      return false;
    }
    // The version's own text, if it was compared with, is not needed any
    // more: its memory is the next composed text's. Once the kept text is
    // edited in place, no other is held.
    if (last_->patched) {
      spare = std::exchange(buffer_, {});
    } else if (last_->data.capacity() > buffer_.capacity()) {
      buffer_.swap(last_->data);
    }
    compared = std::exchange(last_->data, std::move(text));
    std::swap(last_->layout, layout);
    last_->out = false;
    last_->written = nullptr;
  }
  prepared_.notify_all();
  return true;
}

IncrementalDeflate::Deflated IncrementalDeflate::deflate(std::string_view data) {
  const Stream stream = deflateStream(data);
  Deflated out{{}, stream.crc};
  out.bytes.reserve(stream.bytes);
  for (const auto& piece : stream.pieces) out.bytes += *piece;
  return out;
}

IncrementalDeflate::Stream IncrementalDeflate::deflateStream(std::string_view data) {
  return deflateFrom(data, nullptr);
}

IncrementalDeflate::Stream IncrementalDeflate::deflateStream(std::string_view data, const Handback& handback) {
  return deflateFrom(data, &handback);
}

IncrementalDeflate::Stream IncrementalDeflate::deflateFrom(std::string_view data, const Handback* handback) {
  const bool edited = handback != nullptr && handback->edit.has_value();
  if (data.size() < kMinimumBytes) {
    auto bytes = std::make_shared<const std::string>(ZipHelper::deflate(data));
    const std::size_t size = bytes->size();
    if (edited) {
      // The lent text became this short one: its version has no text left.
      std::shared_ptr<Version> gone;
      {
        const std::lock_guard lock(mutex_);
        if (last_ && last_->number == handback->version && last_->out && last_->written == nullptr) {
          gone = std::exchange(last_, nullptr);
        }
      }
      prepared_.notify_all();
    }
    return {{std::move(bytes)}, size, static_cast<std::uint32_t>(libdeflate_crc32(0, data.data(), data.size())),
            data.size()};
  }
  // The version compared with is held out while this call looks at its
  // text (claimed), unless its text is the one given (lent and edited).
  std::shared_ptr<Version> last;
  bool lent = false;
  {
    std::unique_lock lock(mutex_);
    prepared_.wait(lock, [&] { return !preparing_; });
    if (edited && last_ && last_->number == handback->version && last_->out && last_->written == nullptr) {
      lent = true;
      last = last_;
    } else {
      waitForText(lock);
      // Pieces still waiting for their text cannot be compared with.
      if (!preparing_ && last_ && !last_->textless && !last_->out) {
        last = last_;
        last->out = true;
      }
    }
  }
  // A failure gives a claimed version its text back as it was.
  struct Unclaim {
    IncrementalDeflate& owner;
    std::shared_ptr<Version>& last;
    bool claimed;
    ~Unclaim() {
      if (!claimed) return;
      {
        const std::lock_guard lock(owner.mutex_);
        if (last->out && last->written == nullptr) last->out = false;
      }
      owner.prepared_.notify_all();
    }
  } unclaim{*this, last, last != nullptr && !lent};

  constexpr int level = ZipHelper::kDeflateLevel;
  auto next = std::make_shared<Version>();
  // How long a start and end the text has in common with the last one (they
  // never overlap in either).
  std::size_t commonStart = 0;
  std::size_t commonEnd = 0;
  const std::size_t oldSize = last ? last->size : 0;
  if (lent) {
    const TextEdit& edit = *handback->edit;
    const bool fits = edit.from <= edit.oldTo && edit.oldTo <= oldSize && edit.from <= edit.newTo &&
                      edit.newTo <= data.size() && oldSize - edit.oldTo == data.size() - edit.newTo;
    if (!fits) throw WordError::zipError("cannot deflate an entry");
    commonStart = edit.from;
    commonEnd = oldSize - edit.oldTo;
  } else if (last && !last->pieces.empty()) {
    commonStart = commonPrefix(last->data, data);
    commonEnd = commonSuffix(last->data, data, std::min(oldSize, data.size()) - commonStart);
  }
  bool same = false;
  if (!last || last->pieces.empty()) {
    next->pieces = deflatePieces(data, 0, data.size(), true, level, kPieceBytes);
  } else if ((commonStart == oldSize || (lent && commonStart + commonEnd == oldSize)) && oldSize == data.size()) {
    // The same text (a lent one that its writer found nothing to change
    // in): the pieces stand as they are.
    same = true;
  } else {
    const Rework rework = reworkOf(last->pieces, oldSize, data.size(), commonStart, commonEnd);
    std::vector<DeflatePiece> middle;
    if (rework.from < rework.to || rework.final) {
      middle = deflatePieces(data, rework.from, rework.to, rework.final, level, kPieceBytes, nullptr,
                             handback != nullptr && handback->spread);
    }
    next->pieces = reworked(last->pieces, rework, oldSize, data.size(), std::move(middle));
  }
  Stream out = streamOf(same ? last->pieces : next->pieces);
  {
    const std::lock_guard lock(mutex_);
    unclaim.claimed = false;
    if (handback != nullptr) {
      // The text given comes back once packed (keepText) and is kept then.
      std::shared_ptr<Version>& kept = same ? last : next;
      if (!same) {
        next->number = ++versions_;
        next->size = data.size();
        // The text compared with is the next composed text's memory.
        if (last && !lent && last->data.capacity() > buffer_.capacity()) buffer_.swap(last->data);
      }
      kept->out = true;
      kept->written = data.data();
      kept->patched = lent;
      if (!same) last_ = std::move(next);
    } else if (same) {
      last->out = false;
    } else {
      next->number = ++versions_;
      next->size = data.size();
      // The text is kept in the last version's buffer when no other call
      // holds that version and it is long enough: a fresh one would be
      // faulted in page by page at every checkpoint. Copying into it then
      // cannot fail. That buffer holds the last text: only what lies
      // between the common start and end is written, the end moved where
      // it now stands.
      if (last && last_ == last && last->data.capacity() >= data.size()) {
        next->data = std::move(last->data);
        next->data.replace(commonStart, next->data.size() - commonStart - commonEnd,
                           data.substr(commonStart, data.size() - commonStart - commonEnd));
      } else {
        next->data.reserve(roomFor(data.size()));
        next->data.assign(data);
      }
      if (last) last->out = false;
      last_ = std::move(next);
    }
  }
  prepared_.notify_all();
  return out;
}

}  // namespace tessaro
