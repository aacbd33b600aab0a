#pragma once

#include <array>
#include <set>
#include <string>
#include <vector>

#include "tessaro/models/WordDocument.h"

namespace tessaro {

class ChangePick;

// Tracked changes that the revision list does not hold because they mark
// structure rather than text: an inserted or deleted paragraph mark (in the
// mark's w:rPr), an inserted or deleted table row (in w:trPr) or cell
// (w:cellIns, w:cellDel), moves alike. Accepting keeps what was added and
// takes away what was removed; rejecting does the opposite; a mark both
// added and removed goes either way. Taking away a paragraph mark joins the
// paragraph with the next one in the same list (the next one's properties
// stay; the range markers between them move into it; no paragraph joins
// across a table, and a mark before a table that goes with it is only
// unmarked); a last paragraph holding nothing but what its own changes take
// away the same way goes whole, and a block control left empty with it. Taking away a row or cell removes it, and a
// table (row) left without rows (cells) goes. A vertical merge (w:cellMerge)
// becomes the cell's w:vMerge when accepted and is undone when rejected.
// The range markers of moves go either way.
//
// Likewise the changes no record reaches: numbering added under tracking
// (kept on accept, gone on reject), property change records of paragraph
// marks, tables, rows, cells, table grids and sections (dropped on accept,
// the recorded properties restored on reject), and every change inside
// what is kept as read: text boxes (a drawing's and a VML shape's, in
// alternate content both alike), math, smart tags, custom XML, inline
// content controls, links and simple fields.
// With a pick, only the changes it takes are settled; it meets every change
// this walk reaches, in one order, and a part in which it takes none is
// left as read.
// Returns the parts changed, already marked.
// Which stories (the body, then each header, footer, footnote and endnote,
// in that order) held changes the walk settles when they were looked at
// once. Settling records never adds such a change, except where recorded
// paragraph properties come back or a kept wrapper is settled: the parts
// where that happened are to be told (`touch`), and are then looked at
// again. Lets the walks of one pass over every change pass over stories
// that hold none, as read.
class MarkedStories {
 public:
  static MarkedStories of(const WordDocument& document);
  // The same where what the body holds is known already (a listing that
  // keeps what each block holds): the other stories are looked at, but for
  // those of each list (headers, footers, footnotes, endnotes) `earlier`,
  // made of a document still held, looked at in the very same list.
  static MarkedStories of(const WordDocument& document, bool bodyMarked, const MarkedStories* earlier = nullptr);
  // Whether the story with this ordinal and part key may hold such a change.
  bool mayHold(std::size_t story, const std::string& partKey) const;
  void touch(const std::string& partKey) { touched_.insert(partKey); }
  // Whether the body, as looked at, held a field piece or a field character
  // out of the walk's reach. Settling records takes runs and marks away and
  // brings back deleted text and field codes, so a body without one holds
  // none once its records are settled either, and no field needs repair.
  bool bodyMayMeetFieldPieces() const { return bodyFieldPieces_; }

 private:
  std::vector<bool> marked_;
  bool bodyFieldPieces_ = true;
  std::set<std::string> touched_;
  // The lists of headers, footers, footnotes and endnotes looked at, and
  // where the marks of each begin.
  std::array<const void*, 4> lists_{};
  std::array<std::size_t, 4> starts_{};
};

// Whether this block may hold a change that walk settles (what
// MarkedStories looks for): a block's answer stands while the block does.
bool blockHoldsWalkedChanges(const BodyChild& block);

std::set<std::string> resolveStructuralRevisions(WordDocument& document, bool accept, ChangePick* pick = nullptr,
                                                 const MarkedStories* stories = nullptr);

// A field partly tracked stays a field once its changes are settled: in the
// part with this key, a field character separate or end with no field
// begun before it, a field code outside any field, and a field begun and
// never ended (its start, code and separator; its result stays as text) are
// taken out, and the runs they leave empty with them. A story holding field
// characters the model keeps as read (in kept XML, a control's content) is
// left as it is. True when the part changed (it is then marked). With
// `bodySideBySide`, a long body is first looked at for any field piece in
// stretches side by side: worth it after settling many changes, not after
// one, where waking the threads costs more than the walk.
bool repairSettledFields(WordDocument& document, const std::string& partKey, bool bodySideBySide = false);

// The changes still held once every change has been settled: those the
// model cannot settle (an unknown change element, XML it cannot read),
// kept as read. Their qualified element names, each once, in document order.
std::vector<std::string> unsettledChanges(const WordDocument& document, const MarkedStories* stories = nullptr);

}  // namespace tessaro
