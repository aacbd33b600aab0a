#include "tessaro/reader/BodyBlockStream.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <exception>
#include <mutex>
#include <utility>

#include "tessaro/errors/WordError.h"
#include "tessaro/errors/XMLHardeningError.h"
#include "tessaro/reader/ReaderSupport.h"
#include "tessaro/threads/SideBySide.h"
#include "tessaro/text/AsciiCase.h"
#include "tessaro/xml/StartTagScanner.h"

namespace tessaro::reader {
namespace {

constexpr std::size_t npos = std::string_view::npos;

// Runs work(0) to work(stretches - 1) on `threads` threads side by side
// (this one among them), each taking the next stretch in turn once it is
// free, so a thread the machine starts late takes fewer stretches instead of
// holding up the end. The first failure in stretch order is thrown again;
// the stretches after a failed one are left undone.
void runClaimedInTurn(std::size_t stretches, std::size_t threads, const std::function<void(std::size_t)>& work) {
  std::vector<std::exception_ptr> errors(stretches);
  std::atomic<std::size_t> next{0};
  std::atomic<std::size_t> firstFailed{stretches};
  runSideBySide(std::min(threads, stretches), [&](std::size_t) {
    for (std::size_t k = next++; k < stretches; k = next++) {
      if (k > firstFailed.load(std::memory_order_relaxed)) continue;
      try {
        work(k);
      } catch (...) {
        errors[k] = std::current_exception();
        std::size_t failed = firstFailed.load();
        while (k < failed && !firstFailed.compare_exchange_weak(failed, k)) {
        }
      }
    }
  });
  for (const std::exception_ptr& error : errors) {
    if (error) std::rethrow_exception(error);
  }
}

// Span indexes where `count` stretches of about equal bytes start, and the end.
std::vector<std::size_t> equalByteBounds(const std::vector<BodyLayout::Span>& spans, std::size_t count) {
  std::vector<std::size_t> bounds{0};
  count = std::min(count, spans.size());
  if (count >= 2) {
    const std::size_t first = spans.front().begin;
    const std::size_t total = spans.back().end - first;
    for (std::size_t i = 0; i < spans.size() && bounds.size() < count; ++i) {
      if (spans[i].begin - first >= total * bounds.size() / count && i > bounds.back()) bounds.push_back(i);
    }
  }
  bounds.push_back(spans.size());
  return bounds;
}

bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

std::string_view localOf(std::string_view qualified) {
  const std::size_t colon = qualified.find(':');
  return colon == npos ? qualified : qualified.substr(colon + 1);
}

// A light tokenizer over markup that the full parser will also see: it
// follows start tags (quoted attribute values may hold ">"), end tags,
// comments, processing instructions and CDATA, and gives up (npos) on
// anything else, so that the caller falls back to the full parser.
class Scanner {
 public:
  explicit Scanner(std::string_view bytes) : s_(bytes) {}

  // Just past the markup that is not an element ("<!--", "<?", "<![CDATA[")
  // starting at `lt`; npos when it is unterminated or not such markup.
  std::size_t skipOther(std::size_t lt) const {
    const std::string_view rest = s_.substr(lt);
    if (rest.starts_with("<!--")) return past(lt + 4, "-->");
    if (rest.starts_with("<![CDATA[")) return past(lt + 9, "]]>");
    if (rest.starts_with("<?")) return past(lt + 2, "?>");
    return npos;
  }

  bool isOther(std::size_t lt) const {
    return lt + 1 < s_.size() && (s_[lt + 1] == '!' || s_[lt + 1] == '?');
  }

  // The qualified name of the start or end tag at `lt` ("</" skipped).
  std::string_view nameAt(std::size_t lt) const {
    std::size_t begin = lt + 1;
    if (begin < s_.size() && s_[begin] == '/') ++begin;
    std::size_t end = begin;
    while (end < s_.size() && !isSpace(s_[end]) && s_[end] != '>' && s_[end] != '/' && s_[end] != '<') ++end;
    return s_.substr(begin, end - begin);
  }

  // Just past the ">" of the start tag at `lt`; npos when unterminated.
  std::size_t startTagEnd(std::size_t lt) const { return tessaro::startTagEnd(s_, lt); }

  // Just past the ">" of the end tag at `lt`; npos when unterminated.
  std::size_t endTagEnd(std::size_t lt) const {
    const std::size_t gt = s_.find('>', lt + 2);
    return gt == npos ? npos : gt + 1;
  }

  bool selfClosing(std::size_t tagEnd) const { return tagEnd >= 2 && s_[tagEnd - 2] == '/'; }

  // Just past the element whose start tag is at `lt` (its matching end tag
  // found by counting depth; the parser checks the names). Sets *sawBody
  // when the element or one inside it has the local name "body".
  std::size_t elementEnd(std::size_t lt, bool* sawBody = nullptr) const {
    std::size_t depth = 0;
    std::size_t pos = lt;
    for (;;) {
      if (pos + 1 >= s_.size() || s_[pos] != '<') return npos;
      if (s_[pos + 1] == '/') {
        pos = endTagEnd(pos);
        if (pos == npos || depth == 0) return npos;
        if (--depth == 0) return pos;
      } else if (isOther(pos)) {
        pos = skipOther(pos);
        if (pos == npos) return npos;
      } else {
        const std::string_view name = nameAt(pos);
        if (name.empty()) return npos;
        if (sawBody && localOf(name) == "body") *sawBody = true;
        pos = startTagEnd(pos);
        if (pos == npos) return npos;
        if (!selfClosing(pos)) ++depth;
        if (depth == 0) return pos;
      }
      pos = s_.find('<', pos);
      if (pos == npos) return npos;
    }
  }

  std::size_t size() const noexcept { return s_.size(); }
  std::string_view bytes() const noexcept { return s_; }

 private:
  std::size_t past(std::size_t from, std::string_view terminator) const {
    const std::size_t at = s_.find(terminator, from);
    return at == npos ? npos : at + terminator.size();
  }

  std::string_view s_;
};

// Whether the XML declaration (if any) leaves the part in UTF-8.
bool declaresUtf8(std::string_view declaration) {
  const std::size_t at = declaration.find("encoding");
  if (at == npos) return true;
  std::size_t i = at + 8;
  while (i < declaration.size() && (isSpace(declaration[i]) || declaration[i] == '=')) ++i;
  if (i >= declaration.size() || (declaration[i] != '"' && declaration[i] != '\'')) return false;
  const char quote = declaration[i];
  const std::size_t end = declaration.find(quote, i + 1);
  if (end == npos) return false;
  const std::string value = text::asciiLowered(std::string(declaration.substr(i + 1, end - i - 1)));
  return value == "utf-8" || value == "utf8";
}

// The next "<" at or after `pos` with only white space or text before it.
std::size_t nextMarkup(std::string_view s, std::size_t pos) { return s.find('<', pos); }

// One stretch of a body's content scanned on its own: the tags whose "<"
// lies in [from, to), followed from the first "<" at or after `from` as if
// it started a tag at the level the stretch began at (level 0). Outside
// comments, CDATA and processing instructions every "<" starts markup, so
// that guess is right unless one of those spans the stretch's start, and
// the stretch before, which then meets it, fails.
struct StretchScan {
  // A tag reaching a level no tag before it in the stretch went below:
  // every tag at the body's own level is one.
  struct Low {
    std::size_t begin = 0;
    std::size_t end = 0;  // past its ">"
    std::ptrdiff_t before = 0;
    std::ptrdiff_t after = 0;
    bool endTag = false;
  };
  std::size_t first = npos;  // the first tag's "<"
  std::size_t next = npos;   // the "<" after the last tag read (at or past `to`)
  std::ptrdiff_t level = 0;  // at the end, against the start
  bool failed = false;       // a tag the scan cannot follow, or markup not an element
  std::vector<Low> lows;
};

StretchScan scanStretch(const Scanner& scan, std::size_t from, std::size_t to) {
  StretchScan stretch;
  const std::string_view s = scan.bytes();
  std::size_t pos = nextMarkup(s, from);
  stretch.first = pos;
  std::ptrdiff_t lowest = 0;
  while (pos != npos && pos < to) {
    if (pos + 1 >= s.size() || scan.isOther(pos)) {
      stretch.failed = true;
      return stretch;
    }
    StretchScan::Low tag{pos, npos, stretch.level, stretch.level, s[pos + 1] == '/'};
    if (tag.endTag) {
      tag.end = scan.endTagEnd(pos);
      --tag.after;
    } else if (!scan.nameAt(pos).empty()) {
      tag.end = scan.startTagEnd(pos);
      if (tag.end != npos && !scan.selfClosing(tag.end)) ++tag.after;
    }
    if (tag.end == npos) {
      stretch.failed = true;
      return stretch;
    }
    stretch.level = tag.after;
    if (std::min(tag.before, tag.after) <= lowest) {
      lowest = std::min(tag.before, tag.after);
      stretch.lows.push_back(tag);
    }
    pos = nextMarkup(s, tag.end);
  }
  stretch.next = pos;
  return stretch;
}

// The body's blocks and the start of its end tag, found by scanning its
// content in stretches side by side; false when a stretch failed or the
// stretches do not join into the one chain of tags a scan in order
// follows, and the caller scans in order (which also judges what is wrong).
bool locateBlocksSideBySide(const Scanner& scan, std::size_t threads, BodyLayout& layout) {
  const std::size_t from = layout.contentBegin;
  const std::size_t bytes = scan.size() - from;
  // Cut finer than the threads, taken in turn: see runClaimedInTurn.
  constexpr std::size_t kScanStretchesPerThread = 4;
  const std::size_t count = threads * kScanStretchesPerThread;
  std::vector<StretchScan> stretches(count);
  runClaimedInTurn(count, threads, [&](std::size_t k) {
    stretches[k] = scanStretch(scan, from + bytes * k / count, from + bytes * (k + 1) / count);
  });
  for (std::size_t k = 0; k < count; ++k) {
    if (stretches[k].failed || (k > 0 && stretches[k - 1].next != stretches[k].first)) return false;
  }
  // Levels from here on are the body content's: a block opens and closes
  // at 0, and the body's end tag leaves it.
  std::ptrdiff_t level = 0;
  std::size_t open = npos;
  for (const StretchScan& stretch : stretches) {
    for (const StretchScan::Low& tag : stretch.lows) {
      const std::ptrdiff_t before = level + tag.before;
      const std::ptrdiff_t after = level + tag.after;
      if (before != 0 && after != 0) continue;
      if (tag.endTag && before == 0) {
        if (scan.nameAt(tag.begin) != layout.bodyName || layout.spans.empty()) return false;
        layout.contentEnd = tag.begin;
        return true;
      }
      if (!tag.endTag && before == 0) {
        if (after == 0) {
          layout.spans.push_back({tag.begin, tag.end});
        } else {
          open = tag.begin;
        }
      } else if (tag.endTag && after == 0) {
        layout.spans.push_back({open, tag.end});
      }
    }
    level += stretch.level;
  }
  return false;
}

}  // namespace

std::optional<BodyLayout> BodyBlockStream::locate(std::string_view bytes) {
  // A NUL ends the text for the parser, wherever it stands.
  if (XMLPart::containsDTDNeedle(bytes) || bytes.find('\0') != npos) return std::nullopt;
  const Scanner scan(bytes);
  std::size_t pos = 0;
  if (bytes.starts_with("\xEF\xBB\xBF")) pos = 3;
  // The prolog: declaration, comments, processing instructions, white space.
  for (;;) {
    while (pos < bytes.size() && isSpace(bytes[pos])) ++pos;
    if (pos >= bytes.size() || bytes[pos] != '<') return std::nullopt;
    if (!scan.isOther(pos)) break;
    const std::size_t end = scan.skipOther(pos);
    if (end == npos) return std::nullopt;
    if (bytes.substr(pos).starts_with("<?xml") && !declaresUtf8(bytes.substr(pos, end - pos))) return std::nullopt;
    pos = end;
  }
  BodyLayout layout;
  layout.rootBegin = pos;
  layout.rootName = std::string(scan.nameAt(pos));
  // A root under another prefix is read whole, which puts its names under w.
  if (!layout.rootName.starts_with("w:")) return std::nullopt;
  layout.rootStartTagEnd = scan.startTagEnd(pos);
  if (layout.rootName.empty() || layout.rootStartTagEnd == npos || scan.selfClosing(layout.rootStartTagEnd)) {
    return std::nullopt;
  }
  // The root's children up to the body; an element named body inside one of
  // them would be the body the whole-part reader finds.
  pos = nextMarkup(bytes, layout.rootStartTagEnd);
  for (;;) {
    if (pos == npos || pos + 1 >= bytes.size() || bytes[pos + 1] == '/') return std::nullopt;
    if (scan.isOther(pos)) {
      pos = scan.skipOther(pos);
    } else {
      const std::string_view name = scan.nameAt(pos);
      if (name.empty()) return std::nullopt;
      if (localOf(name) == "body") {
        layout.bodyBegin = pos;
        layout.bodyName = std::string(name);
        break;
      }
      bool sawBody = false;
      pos = scan.elementEnd(pos, &sawBody);
      if (sawBody) return std::nullopt;
    }
    if (pos == npos) return std::nullopt;
    pos = nextMarkup(bytes, pos);
  }
  layout.contentBegin = scan.startTagEnd(layout.bodyBegin);
  if (layout.contentBegin == npos || scan.selfClosing(layout.contentBegin)) return std::nullopt;
  // The body's children up to its end tag: a long body's scanned in
  // stretches side by side.
  if (const std::size_t threads = stretchCount(bytes.size() - layout.contentBegin, kStretchBytes); threads > 1) {
    if (locateBlocksSideBySide(scan, threads, layout)) return layout;
    layout.spans.clear();
  }
  pos = nextMarkup(bytes, layout.contentBegin);
  bool anyBlock = false;
  for (;;) {
    if (pos == npos || pos + 1 >= bytes.size()) return std::nullopt;
    if (bytes[pos + 1] == '/') {
      if (scan.nameAt(pos) != layout.bodyName) return std::nullopt;
      layout.contentEnd = pos;
      break;
    }
    if (scan.isOther(pos)) {
      pos = scan.skipOther(pos);
    } else {
      const std::size_t begin = pos;
      pos = scan.elementEnd(pos);
      if (pos != npos) layout.spans.push_back({begin, pos});
      anyBlock = true;
    }
    if (pos == npos) return std::nullopt;
    pos = nextMarkup(bytes, pos);
  }
  if (!anyBlock) return std::nullopt;
  return layout;
}

std::string BodyBlockStream::frameOf(std::string_view bytes, const BodyLayout& layout) {
  std::string frame;
  frame.reserve(bytes.size() - (layout.contentEnd - layout.contentBegin));
  frame.append(bytes.substr(0, layout.contentBegin));
  frame.append(bytes.substr(layout.contentEnd));
  return frame;
}

BodyBlockStream::BodyBlockStream(std::string bytes, std::string partPath, BodyLayout layout,
                                 RelationshipsCollection relationships, std::vector<StyleInfo> styles,
                                 Numbering numbering)
    : BodyBlockStream(std::nullopt, std::move(bytes), std::move(partPath), std::move(layout),
                      std::move(relationships), std::move(styles), std::move(numbering)) {}

BodyBlockStream::BodyBlockStream(std::shared_ptr<const std::string> bytes, std::string partPath, BodyLayout layout,
                                 RelationshipsCollection relationships, std::vector<StyleInfo> styles,
                                 Numbering numbering)
    : BodyBlockStream(std::nullopt, std::nullopt, std::move(partPath), std::move(layout), std::move(relationships),
                      std::move(styles), std::move(numbering)) {
  bytes_ = std::move(bytes);
}

BodyBlockStream::BodyBlockStream(PackageArchive package, std::string partPath, BodyLayout layout,
                                 RelationshipsCollection relationships, std::vector<StyleInfo> styles,
                                 Numbering numbering)
    : BodyBlockStream(std::move(package), std::nullopt, std::move(partPath), std::move(layout),
                      std::move(relationships), std::move(styles), std::move(numbering)) {}

BodyBlockStream::BodyBlockStream(std::optional<PackageArchive> package, std::optional<std::string> bytes,
                                 std::string partPath, BodyLayout layout, RelationshipsCollection relationships,
                                 std::vector<StyleInfo> styles, Numbering numbering)
    : package_(std::move(package)),
      bytes_(bytes ? std::make_shared<const std::string>(std::move(*bytes)) : nullptr),
      path_(std::move(partPath)),
      layout_(std::move(layout)),
      relationships_(std::move(relationships)),
      styles_(std::move(styles)),
      numbering_(std::move(numbering)),
      readingTime_(std::chrono::system_clock::now()) {}

const std::shared_ptr<const std::string>& BodyBlockStream::bytes() const {
  if (!bytes_) bytes_ = std::make_shared<const std::string>(package_->read(path_).value_or(std::string()));
  return bytes_;
}

void BodyBlockStream::forEach(const std::function<void(ParsedBody& block)>& visit) const {
  const std::shared_ptr<const std::string>& whole = this->bytes();
  // One reading context per pass, as one whole read has one.
  RevisionIdRegistry revisionIds;
  const BlockReadContext context{relationships_, styles_, numbering_, readingTime_, std::nullopt, {}, &revisionIds};
  readBlocks(whole, path_, layout_.spans, 0, layout_.spans.size(), context, visit);
}

void BodyBlockStream::forEachSideBySide(const std::function<void(std::size_t stretch, ParsedBody& block)>& visit) const {
  forEachSideBySide(visit, nullptr);
}

void BodyBlockStream::forEachSideBySide(const std::function<void(std::size_t stretch, ParsedBody& block)>& visit,
                                        const BlockTake& take) const {
  // Decompressed here, before the stretches share it.
  const std::shared_ptr<const std::string>& whole = this->bytes();
  const std::vector<std::size_t> bounds = claimedStretchBounds(layout_.spans, layout_.contentEnd);
  const std::size_t count = bounds.size() - 1;
  const std::size_t threads = stretchBounds(layout_.spans, layout_.contentEnd).size() - 1;
  std::vector<RevisionIdRegistry> revisionIds(count);
  runClaimedInTurn(count, threads, [&](std::size_t k) {
    const BlockReadContext context{relationships_, styles_, numbering_, readingTime_, std::nullopt, {}, &revisionIds[k]};
    const std::function<bool(const XMLPart&, pugi::xml_node)> takeHere = [&take, k](const XMLPart& part,
                                                                                    pugi::xml_node element) {
      return take(k, part, element);
    };
    readBlocks(whole, path_, layout_.spans, bounds[k], bounds[k + 1], context,
               [&visit, k](ParsedBody& block) { visit(k, block); }, take ? &takeHere : nullptr);
  });
}

namespace {

// One stretch of a body read ahead: its blocks as they are read, until the
// caller takes them in order. Whoever claims it first reads it: a thread
// beside the caller, or the caller itself when it reaches a stretch no
// thread has started in time (so it never waits for work nobody does).
struct ReadAheadStretch {
  std::mutex mutex;
  bool claimed = false;
  std::condition_variable ready;
  std::deque<ParsedBody> blocks;
  bool finished = false;
  std::exception_ptr error;
};

// Ends a stretch's reading ahead once the caller has failed.
struct ReadAheadStopped {};

}  // namespace

void BodyBlockStream::forEachInOrder(const std::function<void(std::size_t stretch, ParsedBody& block)>& look,
                                     const std::function<void(std::size_t stretch, ParsedBody& block)>& visit) const {
  // Decompressed here, before the stretches share it.
  const std::shared_ptr<const std::string>& whole = this->bytes();
  const std::vector<std::size_t> bounds = claimedStretchBounds(layout_.spans, layout_.contentEnd);
  const std::size_t count = bounds.size() - 1;
  const std::size_t readers = stretchBounds(layout_.spans, layout_.contentEnd).size() - 1;
  std::vector<RevisionIdRegistry> revisionIds(count);
  std::vector<ReadAheadStretch> stretches(count);
  std::atomic<std::size_t> nextAhead{0};
  std::atomic<bool> stopped{false};
  const auto readStretch = [&](std::size_t k, const std::function<void(ParsedBody& block)>& take) {
    const BlockReadContext context{relationships_, styles_, numbering_, readingTime_, std::nullopt, {}, &revisionIds[k]};
    readBlocks(whole, path_, layout_.spans, bounds[k], bounds[k + 1], context, [&](ParsedBody& block) {
      look(k, block);
      take(block);
    });
  };
  const auto readAhead = [&](ReadAheadStretch& stretch, std::size_t k) {
    std::exception_ptr error;
    try {
      readStretch(k, [&stretch, &stopped](ParsedBody& block) {
        if (stopped.load(std::memory_order_relaxed)) throw ReadAheadStopped();
        {
          const std::lock_guard lock(stretch.mutex);
          stretch.blocks.push_back(std::move(block));
        }
        stretch.ready.notify_one();
      });
    } catch (const ReadAheadStopped&) {
    } catch (...) {
      error = std::current_exception();
    }
    {
      const std::lock_guard lock(stretch.mutex);
      stretch.finished = true;
      stretch.error = error;
    }
    stretch.ready.notify_one();
  };
  const auto claim = [](ReadAheadStretch& stretch) {
    const std::lock_guard lock(stretch.mutex);
    return !std::exchange(stretch.claimed, true);
  };
  // The caller's own work (job 0) is the visiting in order; jobs 1 to
  // readers, on threads beside it, each take the next stretch in turn and
  // read it ahead. A thread that is kept for such work starts one in
  // microseconds: the caller waits that long rather than read the stretch
  // itself and convert it only after.
  constexpr auto kClaimWait = std::chrono::milliseconds(2);
  runSideBySide(std::min(readers, count) + 1, [&](std::size_t job) {
    if (job > 0) {
      for (std::size_t k = nextAhead++; k < count && !stopped.load(std::memory_order_relaxed); k = nextAhead++) {
        ReadAheadStretch& stretch = stretches[k];
        if (!claim(stretch)) continue;
        stretch.ready.notify_one();
        readAhead(stretch, k);
      }
      return;
    }
    try {
      for (std::size_t k = 0; k < count; ++k) {
        ReadAheadStretch& stretch = stretches[k];
        {
          std::unique_lock lock(stretch.mutex);
          stretch.ready.wait_for(lock, kClaimWait, [&stretch] { return stretch.claimed; });
        }
        if (claim(stretch)) {
          readStretch(k, [&visit, k](ParsedBody& block) { visit(k, block); });
          continue;
        }
        for (;;) {
          std::unique_lock lock(stretch.mutex);
          stretch.ready.wait(lock, [&stretch] { return !stretch.blocks.empty() || stretch.finished; });
          if (stretch.blocks.empty()) {
            if (stretch.error) std::rethrow_exception(stretch.error);
            break;
          }
          ParsedBody block = std::move(stretch.blocks.front());
          stretch.blocks.pop_front();
          lock.unlock();
          visit(k, block);
        }
      }
    } catch (...) {
      stopped = true;
      throw;
    }
  });
}

std::size_t BodyBlockStream::stretchesSideBySide() const {
  return claimedStretchBounds(layout_.spans, layout_.contentEnd).size() - 1;
}

std::vector<std::size_t> BodyBlockStream::stretchBounds(const std::vector<Span>& spans, std::size_t partBytes) {
  return equalByteBounds(spans, stretchCount(partBytes, kStretchBytes));
}

std::vector<std::size_t> BodyBlockStream::claimedStretchBounds(const std::vector<Span>& spans, std::size_t partBytes) {
  const std::size_t threads = stretchCount(partBytes, kStretchBytes);
  if (threads < 2) return equalByteBounds(spans, 1);
  return equalByteBounds(spans, std::max(threads, partBytes / kClaimedStretchBytes));
}

namespace {

// The blocks of a piece (not the body's last) each offered to `take`, those
// it leaves read into their model one by one and handed to `visit`, in
// order. A piece that does not hold one element per span is Unstreamable,
// as its model read would be.
void takeOrReadBlocks(const XMLPart& part, std::size_t count, const BlockReadContext& context,
                      const std::function<void(ParsedBody& block)>& visit,
                      const std::function<bool(const XMLPart&, pugi::xml_node)>& take) {
  const pugi::xml_node fragment = part.fragment();
  std::size_t elements = 0;
  for (pugi::xml_node child = fragment.first_child(); child; child = child.next_sibling()) {
    elements += child.type() == pugi::node_element ? 1 : 0;
  }
  if (elements != count) throw BodyBlockStream::Unstreamable();
  for (pugi::xml_node child = fragment.first_child(); child; child = child.next_sibling()) {
    if (child.type() != pugi::node_element || take(part, child)) continue;
    ParsedBody one;
    one.children.push_back(parseStoryBodyChild(part, child, context));
    visit(one);
  }
}

}  // namespace

void BodyBlockStream::readBlocks(const std::shared_ptr<const std::string>& bytes, const std::string& partPath,
                                 const std::vector<Span>& spans, std::size_t from, std::size_t to,
                                 const BlockReadContext& context,
                                 const std::function<void(ParsedBody& block)>& visit,
                                 const std::function<bool(const XMLPart&, pugi::xml_node)>* take) {
  // The blocks stand below the root and the body: two elements deep.
  constexpr int kDepthAbove = 2;
  to = std::min(to, spans.size());
  for (std::size_t first = from; first < to;) {
    std::size_t last = first;
    while (last + 1 < to && spans[last + 1].end - spans[first].begin <= kPieceBytes) ++last;
    std::optional<XMLPart> part;
    try {
      part.emplace(bytes, spans[first].begin, spans[last].end, partPath, kDepthAbove);
    } catch (const std::exception&) {
      // The whole part decides: it fails with its own message and offset.
      XMLPart verdict(*bytes, partPath);
      throw Unstreamable();
    }
    if (take && last + 1 != spans.size()) {
      takeOrReadBlocks(*part, last - first + 1, context, visit, *take);
      first = last + 1;
      continue;
    }
    ParsedBody piece;
    // Only the body's last element may be its final section.
    if (last + 1 == spans.size()) {
      piece = parseBody(*part, part->fragment(), context);
    } else {
      piece.children = parseStoryBodyChildren(*part, part->fragment(), context);
    }
    const std::size_t count = piece.children.size() + (piece.section ? 1 : 0);
    if (count != last - first + 1) throw Unstreamable();
    visit(piece);
    first = last + 1;
  }
}

}  // namespace tessaro::reader
