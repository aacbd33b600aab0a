#include "tessaro/operations/TextReplacement.h"

#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "tessaro/text/TextReplacementEngine.h"
#include "tessaro/models/WordDocument.h"

namespace tessaro {
namespace {

namespace engine = TextReplacementEngine;

// One replacement request walked over block content. Every walk reads the
// nodes as they are and edits a copy of the child that holds a change, so
// only the path down to a change is copied and the caller decides when to
// store it.
class Replacer {
 public:
  explicit Replacer(TextMatcher& matcher) : matcher_(matcher) {}

  // Replaces in a list of block children; changed children go to `changed`
  // by index. The number replaced.
  std::int64_t blocks(const std::vector<BodyChild>& children, bool inCell,
                      std::vector<std::pair<std::size_t, BodyChild>>& changed) {
    std::int64_t count = 0;
    for (std::size_t i = 0; i < children.size(); ++i) {
      BodyChild copy = children[i];
      bool edited = false;
      count += block(copy, inCell, edited);
      if (edited) changed.emplace_back(i, std::move(copy));
    }
    return count;
  }

 private:
  std::int64_t block(BodyChild& child, bool inCell, bool& edited) {
    switch (child.kind()) {
      case BodyChild::Kind::paragraph:
        return paragraph(child, edited);
      case BodyChild::Kind::table:
        return inCell ? 0 : table(child, edited);
      case BodyChild::Kind::contentControl: {
        std::vector<std::pair<std::size_t, BodyChild>> changed;
        const std::int64_t count = blocks(child.asContentControl()->children, inCell, changed);
        if (!changed.empty()) {
          BlockContentControl& control = *child.editContentControl();
          for (auto& [at, replacement] : changed) control.children[at] = std::move(replacement);
          edited = true;
        }
        return count;
      }
      case BodyChild::Kind::bookmarkMarker:
      case BodyChild::Kind::rawBlockElement:
        return 0;
    }
    return 0;
  }

  std::int64_t table(BodyChild& child, bool& edited) {
    const Table& table = *child.asTable();
    Table* own = nullptr;
    std::int64_t count = 0;
    for (std::size_t r = 0; r < table.rows.size(); ++r) {
      const TableRow& row = *table.rows[r];
      for (std::size_t c = 0; c < row.cells.size(); ++c) {
        std::vector<std::pair<std::size_t, BodyChild>> changed;
        count += blocks(row.cells[c]->children, true, changed);
        if (changed.empty()) continue;
        if (!own) own = child.editTable();
        TableCell& cell = own->rows[r].edit().cells[c].edit();
        for (auto& [at, replacement] : changed) cell.children[at] = std::move(replacement);
      }
    }
    if (own) edited = true;
    return count;
  }

  // A paragraph's surfaces, each searched on its own. Everything is found
  // before the paragraph is touched, so an unchanged paragraph keeps its
  // node (and its bytes as read).
  std::int64_t paragraph(BodyChild& child, bool& edited) {
    const Paragraph& paragraph = *child.asParagraph();
    std::int64_t count = 0;

    std::vector<const Run*> runs;
    std::vector<std::size_t> runChildren;
    for (std::size_t i = 0; i < paragraph.children.size(); ++i) {
      if (const Run* run = paragraph.children[i].asRun()) {
        runs.push_back(run);
        runChildren.push_back(i);
      }
    }
    const engine::RunListEdit ownRuns = engine::planRunListReplacement(runs, matcher_);
    count += ownRuns.replacements;

    std::vector<std::pair<std::size_t, ParagraphChild>> replaced;
    for (std::size_t i = 0; i < paragraph.children.size(); ++i) {
      const ParagraphChild& item = paragraph.children[i];
      std::int64_t found = 0;
      std::optional<ParagraphChild> copy;
      if (const Hyperlink* link = item.as<Hyperlink>()) {
        const engine::RunListEdit edit = engine::planRunListReplacement(engine::runViews(link->runs), matcher_);
        found = edit.replacements;
        if (found > 0) copy.emplace(editedLink(*link, edit));
      } else if (const FieldSimple* field = item.as<FieldSimple>()) {
        const engine::RunListEdit edit = engine::planRunListReplacement(engine::runViews(field->runs), matcher_);
        found = edit.replacements;
        if (found > 0) {
          FieldSimple own = *field;
          engine::applyRunListEdit(own.runs, edit);
          copy.emplace(std::move(own));
        }
      } else if (const AlternateContent* alternate = item.as<AlternateContent>()) {
        std::optional<AlternateContent> own;
        found = engine::replaceInAlternateContent(*alternate, matcher_, own);
        if (own) copy.emplace(std::move(*own));
      } else if (const ContentControl* control = item.as<ContentControl>()) {
        std::optional<ContentControl> own;
        found = contentControl(*control, own);
        if (own) copy.emplace(std::move(*own));
      }
      count += found;
      if (copy) replaced.emplace_back(i, std::move(*copy));
    }

    if (!ownRuns.changesRuns() && replaced.empty()) return count;
    Paragraph& target = *child.editParagraph();
    // The replaced nodes are new ones: written from the model.
    for (auto& [at, node] : replaced) target.children[at] = std::move(node);
    for (const auto& [index, text] : ownRuns.texts) target.children[runChildren[index]].editRun()->text = text;
    for (auto it = ownRuns.removed.rbegin(); it != ownRuns.removed.rend(); ++it) {
      target.children.erase(target.children.begin() + static_cast<std::ptrdiff_t>(runChildren[*it]));
    }
    edited = true;
    return count;
  }

  // A link with an edit of its runs. A link read and not edited is written
  // from its children as read, in their order: the same edit goes to the
  // runs among them, so the link keeps that order.
  static Hyperlink editedLink(const Hyperlink& link, const engine::RunListEdit& edit) {
    Hyperlink own = link;
    if (own.childrenHoldRuns()) {
      std::vector<std::size_t> runChildren;
      for (std::size_t i = 0; i < own.children.size(); ++i) {
        if (std::holds_alternative<Run>(own.children[i])) runChildren.push_back(i);
      }
      for (const auto& [index, text] : edit.texts) {
        Run& run = std::get<Run>(own.children[runChildren[index]]);
        run.dropSources();
        run.text = text;
      }
      for (auto it = edit.removed.rbegin(); it != edit.removed.rend(); ++it) {
        own.children.erase(own.children.begin() + static_cast<std::ptrdiff_t>(runChildren[*it]));
      }
    }
    engine::applyRunListEdit(own.runs, edit);
    return own;
  }

  // An inline content control: its content XML when it holds text, then
  // each nested control. `changed` gets the control with the edits when
  // there were any; it is written from the model, so it lets go of its
  // bytes as read.
  std::int64_t contentControl(const ContentControl& control, std::optional<ContentControl>& changed) {
    std::int64_t count = 0;
    auto own = [&]() -> ContentControl& {
      if (!changed) {
        changed = control;
        changed->source = {};
      }
      return *changed;
    };
    if (!control.content.empty() && control.content.find("<w:t") != std::string::npos) {
      engine::ContentXMLReplaceResult result = engine::replaceInContentXML(control.content, matcher_);
      if (result.replacements > 0) {
        own().content = std::move(result.xml);
        count += result.replacements;
      }
    }
    for (std::size_t i = 0; i < control.children.size(); ++i) {
      std::optional<ContentControl> nested;
      count += contentControl(control.children[i], nested);
      if (nested) own().children[i] = std::move(*nested);
    }
    return count;
  }

  TextMatcher& matcher_;
};

// Replaces in the block content of entry i of a list of headers, footers or
// notes, storing the changed children in the list's own copy of the entry.
template <typename Entry>
std::int64_t replaceInEntry(SharedVector<Entry>& list, std::size_t i, Replacer& replacer) {
  std::vector<std::pair<std::size_t, BodyChild>> changed;
  const std::int64_t count = replacer.blocks(list.get()[i].bodyChildren, false, changed);
  if (changed.empty()) return count;
  Entry& entry = list[i];
  for (auto& [at, replacement] : changed) entry.bodyChildren[at] = std::move(replacement);
  return count;
}

}  // namespace

std::int64_t replaceText(WordDocument& document, std::string_view find, std::string_view with,
                         const ReplaceOptions& options, std::int32_t timeLimit) {
  TextMatcher matcher(find, with, options, timeLimit);
  Replacer replacer(matcher);
  // Everything is done on copies (which share every node they do not
  // change) and stored only at the end, so a pattern that fails half-way
  // leaves the document as it was.
  std::set<std::string> marked;
  BlockList body = document.body.children;
  std::vector<std::pair<std::size_t, BodyChild>> changed;
  std::int64_t total = replacer.blocks(body.get(), false, changed);
  for (auto& [at, replacement] : changed) body[at] = std::move(replacement);
  if (total > 0) marked.insert(kDocumentPart);
  if (options.scope == ReplaceScope::bodyAndTables) {
    if (total > 0) document.body.children = std::move(body);
    for (const auto& part : marked) document.markPartDirty(part);
    return total;
  }

  auto stories = [&](auto list) {
    for (std::size_t i = 0; i < list.size(); ++i) {
      const std::int64_t count = replaceInEntry(list, i, replacer);
      total += count;
      if (count > 0) marked.insert("word/" + list.get()[i].fileName());
    }
    return list;
  };
  SharedVector<Header> headers = stories(document.headers);
  SharedVector<Footer> footers = stories(document.footers);

  auto notes = [&](SharedVector<Note> list, const std::string& partPath) {
    std::int64_t partCount = 0;
    for (std::size_t i = 0; i < list.size(); ++i) partCount += replaceInEntry(list, i, replacer);
    total += partCount;
    if (partCount > 0) marked.insert(partPath);
    return list;
  };
  SharedVector<Note> footnotes = notes(document.footnotes.notes, "word/footnotes.xml");
  SharedVector<Note> endnotes = notes(document.endnotes.notes, "word/endnotes.xml");

  document.body.children = std::move(body);
  document.headers = std::move(headers);
  document.footers = std::move(footers);
  document.footnotes.notes = std::move(footnotes);
  document.endnotes.notes = std::move(endnotes);
  for (const auto& part : marked) document.markPartDirty(part);
  return total;
}

}  // namespace tessaro
