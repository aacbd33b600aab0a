// Paragraph layout tools: a symbol run, a drop cap, a line below the
// paragraph, and the widow, keep and page-break-before flags.
#include <array>

#include "server/ToolRegistry.h"
#include "tessaro/operations/ParagraphLayout.h"

namespace velnor::server {
namespace {

using tessaro::PaginationFlag;
using tessaro::WordDocument;

// An unsigned 32-bit hexadecimal number: one optional "+" (or a "-" before a
// zero value), then at least one hex digit, nothing else.
std::optional<std::uint32_t> parseHex32(std::string_view text) {
  // The sign is only remembered here, because whether a minus is allowed depends on the finished
  // value.
  bool negative = false;
  if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
    negative = text.front() == '-';
    // Only one sign is removed, so in "+-5" the minus reaches the digit loop and is refused there.
    text.remove_prefix(1);
  }
  // Catches both empty input and a sign with nothing after it.
  if (text.empty()) return std::nullopt;
  // Wider than the result so that overflow can be seen: before each step the value is at most
  // 0xFFFFFFFF, and sixteen times that plus 15 still fits in 64 bits.
  std::uint64_t value = 0;
  for (char c : text) {
    // Stays -1 unless one of the three ranges matches, which marks any other character, a space or
    // an "x" included, as not a digit.
    int digit = -1;
    if (c >= '0' && c <= '9') digit = c - '0';
    if (c >= 'a' && c <= 'f') digit = c - 'a' + 10;
    if (c >= 'A' && c <= 'F') digit = c - 'A' + 10;
    if (digit < 0) return std::nullopt;
    value = value * 16 + static_cast<std::uint64_t>(digit);
    // Checked after every digit, so long input can't wrap round. "100000000" is refused at its
    // ninth digit, while leading zeros do no harm: "0000000041" gives 0x41.
    if (value > 0xFFFFFFFFu) return std::nullopt;
  }
  // "-0" passes as zero; "-1" is refused.
  if (negative && value != 0) return std::nullopt;
  return static_cast<std::uint32_t>(value);
}

// The character a code names: a Unicode scalar value that XML allows in text.
std::optional<char32_t> symbolCharacter(std::string_view code) {
  // "F020" gives 15 * 4096 + 2 * 16 = 61472, which is then tested as a character. A number can
  // parse well and still be refused, as the surrogate D800 is, since XML doesn't allow it.
  const auto value = parseHex32(code);
  if (!value || !tessaro::isXMLCharacter(static_cast<char32_t>(*value))) return std::nullopt;
  return static_cast<char32_t>(*value);
}

// Changes only a to z, whatever the locale, and leaves other bytes alone. It serves the reply of
// insertSymbol, not the parsing, which takes both cases.
std::string asciiUpper(std::string text) {
  for (char& c : text) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return text;
}

std::string insertSymbol(ToolContext& ctx) {
  const std::string docId = ctx.args.requireString("doc_id");
  const std::int64_t index = ctx.args.requireInt("paragraph_index");
  const std::string code = ctx.args.requireString("char");
  return ctx.edit(docId, [&](WordDocument& document) {
    const auto font = ctx.args.string("font");
    const std::string position = ctx.args.string("position").value_or("end");
    // Code and position are both checked before insertSymbol runs, the code first, so a call with
    // both wrong is told about the code.
    const auto character = symbolCharacter(code);
    if (!character) {
      throw ToolFailure("Error: Invalid character code '" + code + "'. Use hexadecimal format (e.g., F020).");
    }
    if (position != "start" && position != "end") {
      throw ToolFailure("Error: Invalid position '" + position + "'. Valid options: start, end");
    }
    // The position is down to two words by now, so a bool is enough: true for the start, false for
    // the end.
    tessaro::insertSymbol(document, index, *character, font, position == "start");
    // Shows the caller's own digits in capitals rather than the parsed number, so "f020" reads
    // U+F020 and "0041" keeps its zeros.
    return "Inserted symbol (U+" + asciiUpper(code) + ")" + (font ? " using font '" + *font + "'" : "") + " at " +
           position + " of paragraph " + std::to_string(index);
  });
}

std::string insertDropCap(ToolContext& ctx) {
  const std::string docId = ctx.args.requireString("doc_id");
  const std::int64_t index = ctx.args.requireInt("paragraph_index");
  const std::int64_t distance = ctx.args.measure("distance").value_or(0);
  return ctx.edit(docId, [&](WordDocument& document) {
    const std::string kind = ctx.args.string("type").value_or("drop");
    // Three lines when not given, otherwise held within 2 to 10 without an error: 1 becomes 2 and
    // 15 becomes 10. The reply reports the clamped number.
    const std::int64_t lines = std::clamp<std::int64_t>(ctx.args.integer("lines").value_or(3), 2, 10);
    const auto font = ctx.args.string("font");
    if (kind != "drop" && kind != "margin" && kind != "none") {
      throw ToolFailure("Error: Invalid drop cap type. Valid options: drop, margin, none");
    }
    // Removal passes no drop cap at all, so lines, distance and font have no effect on this path.
    if (kind == "none") {
      tessaro::setDropCap(document, index, std::nullopt);
      return "Drop cap removed from paragraph " + std::to_string(index);
    }
    // "none" has returned and unknown words have thrown, so whatever isn't "drop" must be
    // "margin". A new kind would need its own case here as well as in the check above.
    const auto type = kind == "drop" ? tessaro::DropCapKind::drop : tessaro::DropCapKind::margin;
    tessaro::setDropCap(document, index, tessaro::DropCap{type, lines, distance, font});
    return "Drop cap (" + kind + ") applied to paragraph " + std::to_string(index) + " (lines: " +
           std::to_string(lines) + ", distance: " + std::to_string(distance) + " twips" +
           (font ? ", font: " + *font : "") + ")";
  });
}

std::string insertHorizontalLine(ToolContext& ctx) {
  const std::string docId = ctx.args.requireString("doc_id");
  const std::int64_t index = ctx.args.requireInt("paragraph_index");
  return ctx.edit(docId, [&](WordDocument& document) {
    const std::string style = ctx.args.string("style").value_or("single");
    // Black by default, written without "#" because the reply adds that sign itself.
    const std::string color = ctx.args.hexColor("color").value_or("000000");
    const std::int64_t size = ctx.args.measure("size").value_or(12);
    using tessaro::ParagraphBorderType;
    // The names are repeated in the error message below, so a new style has to be added in both
    // places.
    static constexpr std::array<std::pair<std::string_view, ParagraphBorderType>, 5> kStyles{{
        {"single", ParagraphBorderType::single},
        {"double", ParagraphBorderType::double_},
        {"dotted", ParagraphBorderType::dotted},
        {"dashed", ParagraphBorderType::dashed},
        {"thick", ParagraphBorderType::thick},
    }};
    // The match is exact and case-sensitive, and an unknown style throws before the paragraph is
    // touched.
    const auto found = std::find_if(kStyles.begin(), kStyles.end(), [&](const auto& s) { return s.first == style; });
    if (found == kStyles.end()) {
      throw ToolFailure("Error: Invalid line style. Valid options: single, double, dotted, dashed, thick");
    }
    tessaro::setBottomLine(document, index, found->second, color, size);
    return "Horizontal line added below paragraph " + std::to_string(index) + " (style: " + style + ", color: #" +
           color + ", size: " + std::to_string(size) + ")";
  });
}

// Gives setWidowOrphan and setFlag the same wording for the on and off states.
std::string enabledWord(bool enable) { return enable ? "enabled" : "disabled"; }

std::string setWidowOrphan(ToolContext& ctx) {
  const std::string docId = ctx.args.requireString("doc_id");
  return ctx.edit(docId, [&](WordDocument& document) {
    const bool enable = ctx.args.boolean("enable").value_or(true);
    const auto index = ctx.args.integer("paragraph_index");
    // Tests whether an index was given, not its value: 0 still means one paragraph, and only a
    // missing index applies the setting to the whole document.
    if (!index) {
      tessaro::setWidowControlEverywhere(document, enable);
      return "Widow/orphan control " + enabledWord(enable) + " for all paragraphs";
    }
    tessaro::setWidowControl(document, *index, enable);
    return "Widow/orphan control " + enabledWord(enable) + " for paragraph " + std::to_string(*index);
  });
}

// One body for the three pagination tools, which differ only in the flag set and in the words that
// open the reply.
std::string setFlag(ToolContext& ctx, PaginationFlag flag, const char* what) {
  const std::string docId = ctx.args.requireString("doc_id");
  const std::int64_t index = ctx.args.requireInt("paragraph_index");
  return ctx.edit(docId, [&](WordDocument& document) {
    // Leaving "enable" out turns the flag on; clearing it takes an explicit false.
    const bool enable = ctx.args.boolean("enable").value_or(true);
    tessaro::setPaginationFlag(document, index, flag, enable);
    return std::string(what) + " " + enabledWord(enable) + " for paragraph " + std::to_string(index);
  });
}

}  // namespace

void registerParagraphLayoutTools(ToolRegistry& tools) {
  tools.add("insert_symbol", insertSymbol);
  tools.add("insert_drop_cap", insertDropCap);
  tools.add("insert_horizontal_line", insertHorizontalLine);
  tools.add("set_widow_orphan", setWidowOrphan);
  // setFlag needs two more arguments than a handler receives, so these three tools are registered
  // through small lambdas that supply them. The flag and its label have to be kept in step, since
  // the reply relies on the label alone.
  tools.add("set_keep_with_next", [](ToolContext& ctx) { return setFlag(ctx, PaginationFlag::keepNext, "Keep with next"); });
  tools.add("set_keep_lines",
            [](ToolContext& ctx) { return setFlag(ctx, PaginationFlag::keepLines, "Keep lines together"); });
  tools.add("set_page_break_before",
            [](ToolContext& ctx) { return setFlag(ctx, PaginationFlag::pageBreakBefore, "Page break before"); });
}

}  // namespace velnor::server
