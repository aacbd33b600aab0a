#include "mardale/JoinedParagraphs.h"

#include <algorithm>
#include <iterator>

#include "tessaro/models/ShownText.h"

namespace mardale {
namespace {

using tessaro::BodyChild;
using tessaro::Paragraph;

constexpr std::size_t kNone = static_cast<std::size_t>(-1);

bool runsOn(const BodyChild& child) {
  const Paragraph* paragraph = child.asParagraph();
  return paragraph && tessaro::runsOnIntoNext(*paragraph);
}

// The paragraph after `at` the one there runs on into, past blocks that
// show nothing; npos when another block (or the list's end) stops it.
std::size_t joinedWith(const std::vector<BodyChild>& children, std::size_t at) {
  for (std::size_t next = at + 1; next < children.size(); ++next) {
    if (children[next].asParagraph()) return next;
    if (!tessaro::letsParagraphRunOn(children[next])) break;
  }
  return kNone;
}

}  // namespace

bool anyRunsOn(const std::vector<BodyChild>& children) {
  return std::any_of(children.begin(), children.end(), runsOn);
}

std::optional<std::vector<BodyChild>> joinedAtDeletedMarks(const std::vector<BodyChild>& children) {
  if (!anyRunsOn(children)) return std::nullopt;
  std::vector<BodyChild> out;
  out.reserve(children.size());
  for (std::size_t i = 0; i < children.size();) {
    std::size_t next = runsOn(children[i]) ? joinedWith(children, i) : kNone;
    if (next >= children.size()) {
      out.push_back(children[i++]);
      continue;
    }
    // The chain of paragraphs that run on, up to the one whose mark stays.
    std::vector<std::size_t> chain{i};
    std::vector<BodyChild> between;
    for (;;) {
      for (std::size_t m = chain.back() + 1; m < next; ++m) between.push_back(children[m]);
      chain.push_back(next);
      if (!runsOn(children[next])) break;
      const std::size_t after = joinedWith(children, next);
      if (after >= children.size()) break;
      next = after;
    }
    Paragraph joined = *children[chain.back()].asParagraph();
    joined.source = {};
    std::vector<tessaro::ParagraphChild> runs;
    tessaro::RevisionRecords records;
    for (std::size_t k : chain) {
      const Paragraph& part = *children[k].asParagraph();
      runs.insert(runs.end(), part.children.begin(), part.children.end());
      // Each part's records say which of its runs are deleted text.
      for (std::size_t r = 0; r < part.extras->revisions.size(); ++r) records.push_back(part.extras->revisions.node(r));
    }
    joined.children = std::move(runs);
    joined.extras.edit().revisions = std::move(records);
    out.insert(out.end(), std::make_move_iterator(between.begin()), std::make_move_iterator(between.end()));
    out.push_back(BodyChild::paragraph(std::move(joined)));
    i = chain.back() + 1;
  }
  return out;
}

}  // namespace mardale
