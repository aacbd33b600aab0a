#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <type_traits>
#include <variant>
#include <vector>

#include "tessaro/models/AlternateContent.h"
#include "tessaro/models/ContentControl.h"
#include "tessaro/models/FieldSimple.h"
#include "tessaro/models/Hyperlink.h"
#include "tessaro/models/KeptXML.h"
#include "tessaro/models/ParagraphChildMarkers.h"
#include "tessaro/models/ParagraphId.h"
#include "tessaro/models/ParagraphProperties.h"
#include "tessaro/models/RareFields.h"
#include "tessaro/models/RawElement.h"
#include "tessaro/models/Revision.h"
#include "tessaro/models/RevisionRecords.h"
#include "tessaro/models/Run.h"
#include "tessaro/models/SemanticAnnotation.h"
#include "tessaro/models/Shared.h"
#include "tessaro/models/TextCountsMemo.h"
#include "tessaro/text/SourceText.h"

namespace tessaro {

class FlatText;
struct ParagraphFacts;

// One child of a w:p, in the paragraph's order. Anything the model does not
// read into one of the typed kinds (smart tags, run-level custom XML, w:dir
// and w:bdo, a revision wrapper around more than runs, an unknown element)
// is a kept element, written back verbatim.
//
// Runs, hyperlinks, fields, content controls and alternate content are
// shared nodes (see Shared): copies of a paragraph share them, and the only
// way to change one is edit<T>() (or editRun()), which copies it when shared
// and marks it changed. Every kind but the one-word proofing mark is such a
// node, so a child costs the paragraph's list two words.
struct ParagraphChild {
  enum class Kind {
    run, hyperlink, field, bookmarkMarker, commentMarker, permissionMarker, proofError, contentControl,
    alternateContent, kept,
  };

  // In the order of Kind.
  using Value = std::variant<Shared<Run>, Shared<Hyperlink>, Shared<FieldSimple>, Shared<BookmarkRangeMarker>,
                             Shared<CommentRangeMarker>, Shared<PermissionRangeMarker>, ProofErrorMarker,
                             Shared<ContentControl>, Shared<AlternateContent>, Shared<RawElement>>;
  Value value;

  // Implicit from any of the kinds, so a list insert reads as one.
  template <typename T>
    requires(!std::is_same_v<std::remove_cvref_t<T>, ParagraphChild>) && std::is_constructible_v<Value, T &&>
  ParagraphChild(T&& child) : value(wrap(std::forward<T>(child))) {}  // NOLINT(google-explicit-constructor)

  Kind kind() const noexcept { return static_cast<Kind>(value.index()); }

  // The child as the kind T; empty for another kind.
  template <typename T>
  const T* as() const noexcept {
    if constexpr (isShared<T>) {
      const auto* shared = std::get_if<Shared<T>>(&value);
      return shared ? &shared->get() : nullptr;
    } else {
      return std::get_if<T>(&value);
    }
  }
  // The same, to change: a shared node becomes this child's own.
  template <typename T>
  T* edit() {
    if constexpr (isShared<T>) {
      auto* shared = std::get_if<Shared<T>>(&value);
      return shared ? &shared->edit() : nullptr;
    } else {
      // A marker read with its source is written from the model once changed.
      T* own = std::get_if<T>(&value);
      if constexpr (requires { own->source = {}; }) {
        if (own) own->source = {};
      }
      return own;
    }
  }
  const Run* asRun() const noexcept { return as<Run>(); }
  Run* editRun() { return edit<Run>(); }

  friend bool operator==(const ParagraphChild&, const ParagraphChild&) = default;

 private:
  template <typename T>
  static constexpr bool isShared =
      std::is_same_v<T, Run> || std::is_same_v<T, Hyperlink> || std::is_same_v<T, FieldSimple> ||
      std::is_same_v<T, ContentControl> || std::is_same_v<T, AlternateContent> ||
      std::is_same_v<T, BookmarkRangeMarker> || std::is_same_v<T, PermissionRangeMarker> ||
      std::is_same_v<T, CommentRangeMarker> ||
      std::is_same_v<T, RawElement>;

  template <typename T>
  static auto wrap(T&& child) {
    using U = std::remove_cvref_t<T>;
    if constexpr (isShared<U>) {
      return Shared<U>(std::forward<T>(child));
    } else {
      return U(std::forward<T>(child));
    }
  }
};

// What few paragraphs hold: the tracked changes that touch it and the
// attributes kept from its start tag.
struct ParagraphExtras {
  // The tracked changes touching the paragraph; runs refer to them by id.
  RevisionRecords revisions{};
  // The revision in `revisions` that records a change of the properties,
  // with the properties as they were before it.
  std::optional<std::int64_t> paragraphFormatChangeRevisionId{};
  Boxed<ParagraphProperties> previousProperties{};
  // Other attributes of the w:p as read (w:rsidR and the like).
  KeptAttributes rawAttributes{};

  friend bool operator==(const ParagraphExtras&, const ParagraphExtras&) = default;
};

// A w:p: its properties and its children in order, the tracked changes that
// touch it, and what a read paragraph held on its start tag. What few
// paragraphs hold sits behind one shared pointer (`extras`): read through
// `extras->`, changed through `extras.edit()`.
struct Paragraph {
  ParagraphProperties properties{};
  std::vector<ParagraphChild> children{};
  RareFields<ParagraphExtras> extras{};
  // Never written; read paragraphs of one kind share one annotation.
  Boxed<SemanticAnnotation> semantic{};
  ParagraphIdText w14ParaId{};
  ParagraphIdText w14TextId{};
  // The paragraph as read, written back while the model still writes the same.
  SourceText source{};
  // Its text counts, once asked for (trusted while `source` is held).
  TextCountsMemo textCounts{};
  // Its text as searches read it, once asked for (trusted while `source` is held).
  NodeMemo<FlatText> searchableText{};
  // What comparisons take of it, once asked for (trusted while `source` is held).
  NodeMemo<ParagraphFacts> comparisonFacts{};

  Paragraph() = default;
  Paragraph(std::vector<Run> runs, ParagraphProperties properties);
  // Exactly one run holding the text with default formatting, even when the
  // text is empty.
  explicit Paragraph(std::string text, ParagraphProperties properties = {});

  // The paragraph's own runs (not those inside links, fields or controls), in order.
  std::vector<const Run*> runs() const;
  // The n-th of them, to change; null when there are not that many.
  Run* editRun(std::size_t n);
  // Replaces the paragraph's own runs: the new ones stand where the first
  // old run stood, or at the end when there was none; everything else stays.
  void replaceRuns(std::vector<Run> runs);

  // The texts of the runs, of the hyperlinks' runs and of the simple fields'
  // result runs, in order. Complex fields held in raw XML, content controls,
  // alternate content, pictures and markers add nothing.
  std::string getText() const;
  // The same text appended to `out`, and its size in bytes.
  void appendText(std::string& out) const;
  std::size_t textSize() const;

  // The distinct ids of the comment range markers, in order of first appearance.
  std::vector<std::int64_t> commentRangeIds() const;

  // The w:p element, its children in list order; never fails. The source XML
  // when the paragraph was read and is unchanged. A run of block content
  // (RunExtras::paragraphLevel) is written between paragraphs, never nested in one.
  std::string toXML() const;

  // As toXML(), but refuses with RoundtripError::unserializedFallbackEdit to
  // write alternate content whose fallback runs were edited (the kept XML
  // would silently drop the edit).
  std::string toXMLThrowing() const;

  // One run as the paragraph writes it: in a deletion the text goes into
  // w:delText; a format change adds the previous formatting to w:rPr.
  static std::string emitRun(const Run& run, bool asDelText, const RevisionRecords& paragraphRevisions);

  friend bool operator==(const Paragraph&, const Paragraph&) = default;
};

}  // namespace tessaro
