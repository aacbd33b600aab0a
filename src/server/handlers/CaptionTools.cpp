// Caption tools: inserting numbered captions, turning typed caption numbers
// into SEQ fields, and reading, editing and deleting captions.
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "server/HandlerHelpers.h"
#include "server/InsertAnchors.h"
#include "server/ToolRegistry.h"
#include "tessaro/errors/InsertLocationError.h"
#include "tessaro/errors/WrapCaptionError.h"
#include "tessaro/operations/CaptionSequenceWrapping.h"
#include "tessaro/operations/Captions.h"

namespace velnor::server {
namespace {

using tessaro::InsertLocation;
using tessaro::InsertLocationError;
using tessaro::WordDocument;

// Gives the labels in the order of kCaptionLabels, for the list of valid options in a refusal.
std::string joinedLabels() {
  std::string out;
  for (std::string_view label : tessaro::kCaptionLabels) {
    if (!out.empty()) out += ", ";
    out += label;
  }
  return out;
}

// The failure texts of a location that did not resolve, as insert_caption
// words them.
std::string captionLocationFailure(const InsertLocationError& error) {
  using Case = InsertLocationError::Case;
  const std::string prefix = "Error: insert_caption: ";
  // These four cases have wording of their own; the others take the shared text for the tool.
  switch (error.errorCase()) {
    case Case::invalidParagraphIndex:
      return prefix + "invalid paragraph index " + std::to_string(error.value());
    case Case::imageIdNotFound:
      return prefix + "image with id '" + error.payload() + "' not found";
    case Case::tableIndexOutOfRange:
      return prefix + "table index " + std::to_string(error.value()) + " out of range";
    case Case::textNotFound:
      return prefix + "text '" + error.payload() + "' not found (instance " + std::to_string(error.value()) + ")";
    default:
      return insertLocationFailureText("insert_caption", error);
  }
}

// Checks all arguments before ctx.edit, so a refused call leaves the session's document as it was;
// only the resolving of the anchor is left to the edit itself.
std::string insertCaption(ToolContext& ctx) {
  const std::string docId = ctx.args.requireString("doc_id");
  const std::string label = ctx.args.requireString("label");
  // Called only for its exception: an unknown doc_id is reported ahead of a wrong label.
  ctx.session(docId);
  if (!tessaro::isCaptionLabel(label)) {
    throw ToolFailure("Error: insert_caption: Invalid label '" + label + "'. Valid options: " + joinedLabels());
  }
  const std::string captionText = ctx.args.string("caption_text").value_or("");
  const bool includeChapterNumber = ctx.args.boolean("include_chapter_number").value_or(false);
  // Only the exact text "above" counts; a missing or different position means below. It matters
  // for paragraph_index alone, as the other anchors are used as they were read.
  const bool above = ctx.args.string("position") == "above";
  // No anchor is refused before text_instance is looked at; two are
  // refused before it by readInsertAnchor.
  if (detectPresentAnchors(ctx.args.json(), toolAnchorWhitelist(ctx.tool)).empty()) {
    throw ToolFailure(
        "Error: insert_caption: at least one anchor required (paragraph_index / after_image_id / "
        "after_table_index / after_text / before_text). Specify exactly one.");
  }
  auto location = *readInsertAnchor(ctx.args);
  // A caption goes below its paragraph unless asked above it.
  if (const auto* at = location.as<InsertLocation::ParagraphIndex>(); at && !above) {
    // Adding one to the largest 64-bit value would overflow, so that index is refused first.
    if (at->index == std::numeric_limits<std::int64_t>::max()) {
      throw ToolFailure("Error: insert_caption: invalid paragraph index " + std::to_string(at->index) +
                        " (no position below it)");
    }
    // The new index is computed before location is overwritten; the pointer into the old value
    // must not be used after this.
    location = InsertLocation::paragraphIndex(at->index + 1);
  }
  return ctx.edit(docId, [&](WordDocument& document) {
    try {
      // The caption paragraph is built from the document copy before it is inserted, so it is made
      // from the state without the new caption.
      document.insertParagraph(tessaro::captionParagraph(document, label, captionText, includeChapterNumber), location);
    } catch (const InsertLocationError& error) {
      // Throwing out of the callback keeps edit from storing the copy. Left uncaught here, the
      // error would get the shared wording in handleToolCall instead of this tool's.
      throw ToolFailure(captionLocationFailure(error));
    }
    return "Caption inserted: '" + label + "' with real SEQ field";
  });
}

// The library's refusals of a wrap, worded for the tool.
std::string wrapFailure(const tessaro::WrapCaptionError& error) {
  using Case = tessaro::WrapCaptionError::Case;
  const std::string prefix = "Error: wrap_caption_seq: ";
  switch (error.errorCase()) {
    case Case::patternMissingCaptureGroup:
      return prefix + "pattern must contain exactly one capture group, got " + std::to_string(error.value());
    case Case::scopeNotImplemented:
      return prefix + "scope_not_implemented: " + error.payload() +
             " (Phase 1 ships .body only; .all lands in v3.17.x)";
    case Case::bookmarkTemplateMissing:
      return prefix + "bookmark_template required when insert_bookmark is true";
    case Case::invalidPattern:
      return prefix + "pattern failed to compile: " + error.payload();
    // Cases without wording here use the library's own description after the tool's prefix.
    default:
      return prefix + error.errorDescription();
  }
}

// Writes the object by hand in a fixed member order. Two fields in paragraphs 3 and 7 with nothing
// skipped give
// {"fields_inserted":2,"matched_paragraphs":2,"paragraphs_modified":[3,7],"skipped":[]}.
std::string wrapResultJSON(const tessaro::WrapCaptionResult& result) {
  std::string out = "{\"fields_inserted\":" + std::to_string(result.fieldsInserted) +
                    ",\"matched_paragraphs\":" + std::to_string(result.matchedParagraphs) + ",\"paragraphs_modified\":[";
  for (std::size_t i = 0; i < result.paragraphsModified.size(); ++i) {
    if (i > 0) out += ',';
    out += std::to_string(result.paragraphsModified[i]);
  }
  out += "],\"skipped\":[";
  for (std::size_t i = 0; i < result.skipped.size(); ++i) {
    const auto& skipped = result.skipped[i];
    if (i > 0) out += ',';
    out += '{';
    // The container member is left out, not written as null, when there is none. This text and the
    // reason pass through jsonEscape because they are placed inside quotes.
    if (skipped.container) out += "\"container\":\"" + jsonEscape(*skipped.container) + "\",";
    out += "\"paragraph_index\":" + std::to_string(skipped.paragraphIndex) + ",\"reason\":\"" +
           jsonEscape(skipped.reason) + "\"}";
  }
  out += "]}";
  return out;
}

// Checks run in a fixed order (required arguments, session, pattern, format, scope, bookmark
// template), and the first failure is the one reported. A WrapCaptionError from any step inside
// the try is worded by wrapFailure, while a ToolFailure passes through unchanged.
std::string wrapCaptionSeq(ToolContext& ctx) {
  using Format = tessaro::SequenceField::SequenceFormat;
  const std::string docId = ctx.args.requireString("doc_id");
  const std::string pattern = ctx.args.requireString("pattern");
  const std::string sequenceName = ctx.args.requireString("sequence_name");
  ctx.session(docId);
  try {
    // Compiled ahead of the other options, so a bad pattern is reported before a bad format. The
    // pointer owns the pattern and outlives the edit callback that uses it.
    const std::unique_ptr<icu::RegexPattern> compiled = tessaro::compileCaptionPattern(pattern, 0);
    const std::string formatName = ctx.args.string("format").value_or("ARABIC");
    Format format = Format::arabic;
    // Names are compared exactly, so "roman" is refused. A format that is absent or not a string
    // becomes ARABIC.
    if (formatName == "ROMAN") {
      format = Format::roman;
    } else if (formatName == "ALPHABETIC") {
      format = Format::alphabetic;
    } else if (formatName != "ARABIC") {
      throw ToolFailure("Error: wrap_caption_seq: format '" + formatName +
                        "' not recognized. Valid: ARABIC / ROMAN / ALPHABETIC.");
    }
    const std::string scopeName = ctx.args.string("scope").value_or("body");
    if (scopeName != "body" && scopeName != "all") {
      throw ToolFailure("Error: wrap_caption_seq: scope '" + scopeName + "' not recognized. Valid: body / all.");
    }
    const bool insertBookmark = ctx.args.boolean("insert_bookmark").value_or(false);
    const auto bookmarkTemplate = ctx.args.string("bookmark_template");
    if (insertBookmark) {
      // An empty template is treated like a missing one. The error is thrown inside the try so
      // that the catch below words it.
      if (!bookmarkTemplate || bookmarkTemplate->empty()) throw tessaro::WrapCaptionError::bookmarkTemplateMissing();
      // Looks for the literal characters ${number}: "fig_${number}" passes and "fig_1" does not.
      // Without insert_bookmark the template is not checked, though it is still handed on.
      if (bookmarkTemplate->find("${number}") == std::string::npos) {
        throw ToolFailure(
            "Error: wrap_caption_seq: bookmark_template must contain literal '${number}' placeholder, got '" +
            *bookmarkTemplate + "'");
      }
    }
    const auto scope = scopeName == "all" ? tessaro::TextScope::all : tessaro::TextScope::body;
    // The edit stores the copy whenever the callback returns, even if the result reports no
    // inserted field.
    return ctx.edit(docId, [&](WordDocument& document) {
      return wrapResultJSON(tessaro::wrapCaptionSequenceFields(document, *compiled, sequenceName, format, scope,
                                                               insertBookmark, bookmarkTemplate));
    });
  } catch (const tessaro::WrapCaptionError& error) {
    throw ToolFailure(wrapFailure(error));
  }
}

std::string listCaptions(ToolContext& ctx) {
  const std::string docId = ctx.args.requireString("doc_id");
  const auto captions = tessaro::enumerateCaptions(ctx.session(docId).document);
  if (captions.empty()) return "No captions found in document '" + docId + "'.";
  std::string reply = "Captions in '" + docId + "' (" + std::to_string(captions.size()) + " total):\n";
  // The number in brackets is the position in the enumeration, from 0, and is separate from the
  // sequence number, which shows as "?" when the caption has none. A line reads like "[0] Figure
  // 1", followed by the text and the paragraph index.
  for (std::size_t i = 0; i < captions.size(); ++i) {
    const auto& c = captions[i];
    reply += "  [" + std::to_string(i) + "] " + c.label + " " +
             (c.sequenceNumber ? std::to_string(*c.sequenceNumber) : "?") + " \u2014 " + c.captionText +
             " (para " + std::to_string(c.paragraphIndex) + ")\n";
  }
  return reply;
}

// doc_id and index, read before the session is looked up.
std::pair<std::string, std::int64_t> captionTarget(ToolContext& ctx) {
  // A missing doc_id is reported first, then a missing index, then an unknown document. The range
  // of the index is not checked here; it goes to the library as given.
  std::string docId = ctx.args.requireString("doc_id");
  const std::int64_t index = ctx.args.requireInt("index");
  ctx.session(docId);
  return {std::move(docId), index};
}

std::string getCaption(ToolContext& ctx) {
  const auto [docId, index] = captionTarget(ctx);
  const tessaro::CaptionEntry c = tessaro::captionAt(ctx.session(docId).document, index);
  // A caption without a sequence number or chapter number still gets its line, with "(uncached)"
  // or "(none)" as the value.
  return "Caption [" + std::to_string(index) + "]:\n  label: " + c.label + "\n  sequence_number: " +
         (c.sequenceNumber ? std::to_string(*c.sequenceNumber) : "(uncached)") +
         "\n  chapter_number: " + c.chapterNumber.value_or("(none)") + "\n  caption_text: " + c.captionText +
         "\n  paragraph_index: " + std::to_string(c.paragraphIndex) + "\n  field_instr_text: " + c.seqInstrText;
}

std::string updateCaption(ToolContext& ctx) {
  const auto target = captionTarget(ctx);
  const std::int64_t index = target.second;
  // Refers into target, which therefore has to live until the edit is done.
  const std::string& docId = target.first;
  const auto newCaptionText = ctx.args.string("new_caption_text");
  const auto newLabel = ctx.args.string("new_label");
  // Refused before the edit starts, so nothing is stored. An empty string counts as given; only an
  // absent value or one that is not a string is missing.
  if (!newCaptionText && !newLabel) throw ToolFailure("Error: must provide new_caption_text or new_label (or both)");
  return ctx.edit(docId, [&](WordDocument& document) {
    // Both optionals are passed on as they came, so the library can tell an absent value from an
    // empty one.
    tessaro::updateCaption(document, index, newCaptionText, newLabel);
    return "Updated caption [" + std::to_string(index) + "].";
  });
}

std::string deleteCaption(ToolContext& ctx) {
  const auto target = captionTarget(ctx);
  const std::int64_t index = target.second;
  const std::string& docId = target.first;
  return ctx.edit(docId, [&](WordDocument& document) {
    // The paragraph index comes from the deletion itself and serves only the reply. The edit
    // renumbers nothing here, which is why the reply points to update_all_fields.
    const std::int64_t at = tessaro::deleteCaption(document, index);
    return "Deleted caption [" + std::to_string(index) + "] (was at paragraph " + std::to_string(at) +
           "). Run update_all_fields to renumber.";
  });
}

}  // namespace

// insertCaption looks up its permitted anchors by the name registered here, and the failure texts
// above spell the names out, so a renamed tool needs both changed. A name already taken makes add
// throw.
void registerCaptionTools(ToolRegistry& tools) {
  tools.add("insert_caption", insertCaption);
  tools.add("wrap_caption_seq", wrapCaptionSeq);
  tools.add("list_captions", listCaptions);
  tools.add("get_caption", getCaption);
  tools.add("update_caption", updateCaption);
  tools.add("delete_caption", deleteCaption);
}

}  // namespace velnor::server
