#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "tessaro/models/KeptXML.h"
#include "tessaro/models/Paragraph.h"
#include "tessaro/models/RareFields.h"
#include "tessaro/models/RawElement.h"
#include "tessaro/models/Shared.h"
#include "tessaro/models/TableProperties.h"
#include "tessaro/models/TextCountsMemo.h"
#include "tessaro/text/SourceText.h"

namespace tessaro {

struct BodyChild;
struct Table;

// A content control around whole rows (or whole cells) is kept as two
// halves with the rows it wraps read as nodes between them: its opening
// (from <w:sdt> through the <w:sdtContent> start tag) and its closing (from
// the end of its last row through </w:sdt>), each the bytes as read. Neither
// half is XML on its own: nothing may parse one.
inline constexpr std::string_view kControlOpeningName = "sdt:open";
inline constexpr std::string_view kControlClosingName = "sdt:close";

inline bool isControlOpening(const RawElement& kept) noexcept { return kept.name == kControlOpeningName; }
inline bool isControlClosing(const RawElement& kept) noexcept { return kept.name == kControlClosingName; }
inline bool isControlHalf(const RawElement& kept) noexcept { return isControlOpening(kept) || isControlClosing(kept); }

// The children of a w:tbl or a w:tr in document order: its modelled nodes
// (rows, cells) and the elements kept as read between them (w:bookmarkStart,
// w:customXml, w:sdt, ...), written in list order. Iterating, indexing and
// adding see the nodes alone, so code about rows and cells never meets the
// kept elements; entries() is the whole list. A kept element is held boxed,
// so that an entry costs the list two words whatever its kind.
template <typename T>
class NodeList {
 public:
  using Entry = std::variant<Shared<T>, Boxed<RawElement>>;

  // The kept element an entry holds; null for a node.
  static const RawElement* keptOf(const Entry& entry) noexcept {
    const auto* kept = std::get_if<Boxed<RawElement>>(&entry);
    return kept ? &**kept : nullptr;
  }

  NodeList() = default;
  NodeList(std::vector<Shared<T>> nodes) : entries_(nodes.begin(), nodes.end()) {}  // NOLINT(google-explicit-constructor)

  template <bool Const>
  class Iterator {
    using Base = std::conditional_t<Const, typename std::vector<Entry>::const_iterator,
                                    typename std::vector<Entry>::iterator>;

   public:
    using iterator_category = std::forward_iterator_tag;
    using value_type = Shared<T>;
    using difference_type = std::ptrdiff_t;
    using reference = std::conditional_t<Const, const Shared<T>&, Shared<T>&>;
    using pointer = std::conditional_t<Const, const Shared<T>*, Shared<T>*>;

    Iterator() = default;
    Iterator(Base at, Base end) : at_(at), end_(end) { skipKept(); }
    reference operator*() const { return std::get<Shared<T>>(*at_); }
    pointer operator->() const { return &**this; }
    Iterator& operator++() {
      ++at_;
      skipKept();
      return *this;
    }
    Iterator operator++(int) {
      Iterator before = *this;
      ++*this;
      return before;
    }
    friend bool operator==(const Iterator& a, const Iterator& b) { return a.at_ == b.at_; }

   private:
    void skipKept() {
      while (at_ != end_ && !std::holds_alternative<Shared<T>>(*at_)) ++at_;
    }
    Base at_{};
    Base end_{};
  };

  Iterator<false> begin() { return {entries_.begin(), entries_.end()}; }
  Iterator<false> end() { return {entries_.end(), entries_.end()}; }
  Iterator<true> begin() const { return {entries_.begin(), entries_.end()}; }
  Iterator<true> end() const { return {entries_.end(), entries_.end()}; }

  std::size_t size() const noexcept { return entries_.size() - kept_; }
  bool empty() const noexcept { return size() == 0; }
  Shared<T>& operator[](std::size_t i) { return *at(i); }
  const Shared<T>& operator[](std::size_t i) const { return *const_cast<NodeList*>(this)->at(i); }
  Shared<T>& front() { return (*this)[0]; }
  const Shared<T>& front() const { return (*this)[0]; }
  Shared<T>& back() { return (*this)[size() - 1]; }
  const Shared<T>& back() const { return (*this)[size() - 1]; }

  void push_back(Shared<T> node) { entries_.emplace_back(std::move(node)); }
  template <typename... Args>
  Shared<T>& emplace_back(Args&&... args) {
    if constexpr (std::is_constructible_v<Shared<T>, Args&&...>) {
      return std::get<0>(entries_.emplace_back(std::in_place_index<0>, std::forward<Args>(args)...));
    } else {
      return std::get<0>(entries_.emplace_back(std::in_place_index<0>, T(std::forward<Args>(args)...)));
    }
  }
  // `count` copies of `node` and nothing kept.
  void assign(std::size_t count, const Shared<T>& node) {
    entries_.assign(count, Entry(node));
    kept_ = 0;
  }
  // An element kept as read, after everything added so far.
  void keep(RawElement element) {
    entries_.emplace_back(std::in_place_index<1>, std::move(element));
    ++kept_;
  }

  const std::vector<Entry>& entries() const noexcept { return entries_; }

  // The entry of the closing that ends the control whose opening is entry
  // `opening` (halves nest as the elements did); none when it has none.
  std::optional<std::size_t> closingOf(std::size_t opening) const {
    std::size_t depth = 0;
    for (std::size_t i = opening; i < entries_.size(); ++i) {
      const RawElement* kept = keptOf(entries_[i]);
      if (!kept) continue;
      if (isControlOpening(*kept)) {
        ++depth;
      } else if (isControlClosing(*kept) && --depth == 0) {
        return i;
      }
    }
    return std::nullopt;
  }
  // The nodes standing between two entries, as positions among the nodes.
  std::pair<std::size_t, std::size_t> nodesBetween(std::size_t first, std::size_t last) const {
    std::size_t before = 0;
    std::size_t inside = 0;
    for (std::size_t i = 0; i < last && i < entries_.size(); ++i) {
      if (keptOf(entries_[i])) continue;
      (i < first ? before : inside)++;
    }
    return {before, before + inside};
  }
  // Removes the kept elements `drop` names; true when any went.
  template <typename Drop>
  bool eraseKeptIf(Drop drop) {
    const std::size_t before = entries_.size();
    std::erase_if(entries_, [&](const Entry& entry) {
      const RawElement* kept = keptOf(entry);
      return kept != nullptr && drop(*kept);
    });
    kept_ -= before - entries_.size();
    return entries_.size() != before;
  }
  // An element kept as read, standing before entry `at` (at the end past the last).
  void keepAt(std::size_t at, RawElement element) {
    entries_.emplace(entries_.begin() + static_cast<std::ptrdiff_t>(std::min(at, entries_.size())),
                     std::in_place_index<1>, std::move(element));
    ++kept_;
  }
  // The kept element at entry `at` replaced (a node there stays).
  void replaceKept(std::size_t at, RawElement element) {
    if (keptOf(entries_[at])) entries_[at] = Entry(std::in_place_index<1>, std::move(element));
  }
  // Removes the entries in [first, last] (nodes and kept elements alike),
  // or only the two at `first` and `last` with `endsOnly`.
  void eraseEntries(std::size_t first, std::size_t last, bool endsOnly) {
    std::vector<Entry> out;
    out.reserve(entries_.size());
    std::size_t keptLeft = 0;
    for (std::size_t i = 0; i < entries_.size(); ++i) {
      const bool gone = endsOnly ? (i == first || i == last) : (i >= first && i <= last);
      if (gone) continue;
      if (keptOf(entries_[i])) ++keptLeft;
      out.push_back(std::move(entries_[i]));
    }
    entries_ = std::move(out);
    kept_ = keptLeft;
  }

  // Drops every content control left around no node (both halves; what
  // stood inside it stays), so that removing the last row of one removes it.
  void dropEmptyControls() {
    // Per open control: where its opening stands in `out`, and whether a node
    // stands inside it.
    std::vector<std::pair<std::size_t, bool>> open;
    std::vector<Entry> out;
    out.reserve(entries_.size());
    std::vector<std::size_t> dropped;
    for (Entry& entry : entries_) {
      const RawElement* kept = keptOf(entry);
      if (!kept) {
        for (auto& control : open) control.second = true;
      } else if (isControlOpening(*kept)) {
        open.emplace_back(out.size(), false);
      } else if (isControlClosing(*kept) && !open.empty()) {
        const auto [at, holdsNode] = open.back();
        open.pop_back();
        if (!holdsNode) {
          dropped.push_back(at);
          continue;
        }
      }
      out.push_back(std::move(entry));
    }
    if (!dropped.empty()) {
      std::sort(dropped.begin(), dropped.end());
      std::vector<Entry> remaining;
      remaining.reserve(out.size() - dropped.size());
      std::size_t next = 0;
      for (std::size_t i = 0; i < out.size(); ++i) {
        if (next < dropped.size() && dropped[next] == i) {
          ++next;
          continue;
        }
        remaining.push_back(std::move(out[i]));
      }
      out = std::move(remaining);
    }
    kept_ -= entries_.size() - out.size();
    entries_ = std::move(out);
  }

  friend bool operator==(const NodeList&, const NodeList&) = default;

 private:
  Shared<T>* at(std::size_t i) {
    if (kept_ == 0) return &std::get<Shared<T>>(entries_[i]);
    for (Entry& entry : entries_) {
      if (auto* node = std::get_if<Shared<T>>(&entry); node && i-- == 0) return node;
    }
    return nullptr;  // out of range, as a vector's operator[]
  }

  std::vector<Entry> entries_;
  std::size_t kept_ = 0;
};

// A w:tc: its properties and its block content in order (paragraphs, nested
// tables, kept elements). A cell always ends with a paragraph when written.
// Whether the last block is a paragraph (a content control around blocks
// ends as its own last block does); none when there is no block at all. A
// cell that does not is written with an empty paragraph after its blocks.
std::optional<bool> endsInParagraph(const std::vector<BodyChild>& children);

// Gives a cell's blocks the paragraph its writer adds when they do not end
// in one (none left, or a last table), so that the cell holds what a reading
// of the saved cell gives.
void closeCellWithParagraph(std::vector<BodyChild>& children);

// What a row or cell wrapped by a control that shows its content as read
// (bound, or showing its placeholder) showed when read: a change that leaves
// it (formatting alone) keeps the control's binding or flag. Provenance, not
// content: equal whatever it holds.
struct TextAsRead {
  Boxed<std::string> text{};
  // The run style of the placeholder text (its id) when the control shows
  // its placeholder: text of its own does not keep it.
  Boxed<std::string> placeholderStyle{};

  friend bool operator==(const TextAsRead&, const TextAsRead&) noexcept { return true; }
};

struct TableCell {
  TableCellProperties properties{};
  std::vector<BodyChild> children;  // no initializer: BodyChild is incomplete here
  // Attributes of the w:tc as read (few cells have any): read through
  // `*rawAttributes`, changed through `rawAttributes.edit()`.
  RareFields<KeptAttributes> rawAttributes{};
  // The cell as read, written back while the model still writes the same.
  SourceText source{};
  TextAsRead textAsRead{};

  // One empty paragraph, default properties.
  TableCell();
  // An empty list becomes one empty paragraph.
  TableCell(std::vector<Paragraph> paragraphs, TableCellProperties properties);
  explicit TableCell(std::string text);

  // The cell's own paragraphs (not those of nested tables), in order.
  std::vector<const Paragraph*> paragraphs() const;
  // The paragraphs' texts joined by line feeds; nested tables add nothing.
  std::string getText() const;
  void appendText(std::string& out) const;
  // The same without what a tracked deletion or a move away took out, as a
  // read of the saved file shows it.
  void appendVisibleText(std::string& out) const;

  // The w:tc element: the children in order, then an empty paragraph when
  // no child is a paragraph or the last paragraph or table is a table. Throws RoundtripError when a paragraph holds
  // alternate content whose fallback was edited: writing it would drop the edit.
  std::string toXML() const;

  friend bool operator==(const TableCell&, const TableCell&);
};

struct TableRow {
  // The cells and the elements kept between them, in order. Shared nodes: a
  // change goes through edit(), which drops the cell's source.
  NodeList<TableCell> cells{};
  TableRowProperties properties{};
  // Attributes of the w:tr as read (w:rsidR, w14:paraId, ...), as the cell's.
  RareFields<KeptAttributes> rawAttributes{};
  // The row's w:tblPrEx as read, written before w:trPr.
  Boxed<std::string> propertyExceptionsXML{};
  SourceText source{};
  TextAsRead textAsRead{};

  TableRow() = default;
  TableRow(std::vector<Shared<TableCell>> cells, TableRowProperties properties)
      : cells(std::move(cells)), properties(std::move(properties)) {}

  // The w:tr element; throws as TableCell::toXML().
  std::string toXML() const;

  friend bool operator==(const TableRow&, const TableRow&) = default;
};

// What stands between the halves of the control around rows (cells) that
// opens at entry `opening`, as the table writes it: the runs of one whose
// content became its own without the placeholder's style.
std::string wrappedContentAsWritten(const NodeList<TableRow>& rows, std::size_t opening);
std::string wrappedContentAsWritten(const NodeList<TableCell>& cells, std::size_t opening);

// The text a row or cell shows, as TextAsRead holds it: the cells' visible
// texts, each closed by a tab.
std::string wrappedText(const TableCell& cell);
std::string wrappedText(const TableRow& row);

// The grid columns a row leaves out before its first cell (w:gridBefore as
// read), 0 when it leaves none.
std::int64_t gridColumnsBefore(const TableRow& row);

struct Table {
  // The rows and the elements kept between them, in order. Shared nodes: a
  // change goes through edit(), which drops the row's source.
  NodeList<TableRow> rows{};
  TableProperties properties{};
  // Written inside the table properties, just before their change record.
  std::vector<TableConditionalStyle> conditionalStyles{};
  std::optional<std::int64_t> tableIndent{};  // twips
  // The layout the table-layout operation set; it wins over properties.layout.
  std::optional<TableLayout> explicitLayout{};
  // The w:gridCol widths as read. Written while they still describe the
  // table (as many columns as its widest row spans); otherwise the grid is
  // rebuilt from the rows' cells.
  std::vector<std::int64_t> gridColumns{};
  // The grid's change record (w:tblGridChange) as read, written after the
  // columns until it is settled: an edit of the table keeps it.
  std::optional<std::string> gridChangeXML{};
  // Attributes of the w:tbl as read, as the cell's.
  RareFields<KeptAttributes> rawAttributes{};
  SourceText source{};
  // Its text counts, once asked for (trusted while `source` is held).
  TextCountsMemo textCounts{};

  Table() = default;
  Table(std::vector<Shared<TableRow>> rows, TableProperties properties)
      : rows(std::move(rows)), properties(std::move(properties)) {}
  // rowCount rows of columnCount empty cells. A count of 0 or below gives
  // no rows (or no cells); a cell count beyond int64_t is refused with
  // WordError::invalidFormat.
  Table(std::int64_t rowCount, std::int64_t columnCount, TableProperties properties);

  // Row texts joined by line feeds, each row's cell texts joined by tabs.
  std::string getText() const;
  void appendText(std::string& out) const;

  // The w:tbl element; throws RoundtripError as TableCell::toXML().
  std::string toXML() const;
  // The w:tblPr element with the indent, the explicit layout and the
  // conditional styles, in schema order. Only one w:tblLayout is ever written.
  std::string extendedTablePropertiesXML() const;

  friend bool operator==(const Table&, const Table&) = default;
};

}  // namespace tessaro

// A cell's children are block children; the complete type follows.
#include "tessaro/models/BodyChild.h"  // IWYU pragma: export
