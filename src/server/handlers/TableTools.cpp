// Table tools: inserting, listing, editing and deleting the body's tables,
// merging cells and setting borders and shading.
#include "server/ToolRegistry.h"
#include "tessaro/errors/WordError.h"
#include "tessaro/operations/TableOperations.h"
#include "tessaro/text/Text.h"
#include "tessaro/unicode/Utf8.h"

namespace velnor::server {
namespace {

using tessaro::Table;
using tessaro::WordDocument;
using tessaro::WordError;

// A text that goes into the document: bytes that are not UTF-8 would make
// a part no reader accepts.
std::string checkedText(std::string text, std::string_view key) {
  // The refusal names the argument, not the place in it: a bad text in any cell of a table is
  // reported under "data".
  if (!tessaro::isValidUtf8(text)) throw WordError::invalidParameter(std::string(key), "Must be valid UTF-8 text");
  return text;
}

// The whole table is built before the edit opens, so a text that is refused throws while the
// document is still untouched.
std::string insertTable(ToolContext& ctx) {
  const std::string docId = ctx.args.requireString("doc_id");
  const std::int64_t rows = ctx.args.requireInt("rows");
  const std::int64_t cols = ctx.args.requireInt("cols");
  // The result is not used here. Looking the session up first means that a failure over the
  // document comes before one over the cell texts.
  ctx.session(docId);
  // Row i of data fills row i; an entry that is not a list leaves its row
  // empty, an item that is not a text its cell.
  std::vector<std::vector<std::optional<std::string>>> texts;
  if (const Json* data = ctx.args.array("data")) {
    for (const Json& row : *data) {
      // Rows past the requested count are not read, so their texts are not checked either: with
      // rows = 2 and three lists, the third is ignored. The size is cast because rows is signed;
      // zero or less stops at the first entry.
      if (static_cast<std::int64_t>(texts.size()) >= rows) break;
      // The row is added before its type is tested, so that an entry that is no list still takes
      // up its place and later rows keep their index.
      auto& cells = texts.emplace_back();
      if (!row.is_array()) continue;
      for (const Json& item : row) {
        if (static_cast<std::int64_t>(cells.size()) >= cols) break;
        // The empty optional holds the column: ["a", 5, "b"] gives "a", no text, "b", and "b"
        // stays in column 2.
        cells.push_back(item.is_string() ? std::optional(checkedText(item.get<std::string>(), "data")) : std::nullopt);
      }
    }
  }
  // The texts may have fewer rows than asked for, and rows shorter than cols, so both sizes are
  // passed beside them.
  Table table = tessaro::newTable(rows, cols, texts);
  const auto index = ctx.args.integer("index");
  // The table is captured by reference and moved out in the lambda, which can therefore run only
  // once.
  return ctx.edit(docId, [&](WordDocument& document) {
    // This tests whether an index was given, not its value: index 0 is a position like any other,
    // and only a missing one appends.
    if (index) {
      tessaro::insertTable(document, std::move(table), *index);
    } else {
      tessaro::appendTable(document, std::move(table));
    }
    return "Inserted " + std::to_string(rows) + "x" + std::to_string(cols) + " table";
  });
}

// A cell as listed: its first 15 characters, "(empty)" for none. What a
// tracked deletion took out is not listed.
void appendCellPreview(std::string& reply, const tessaro::TableCell& cell) {
  std::string text;
  cell.appendVisibleText(text);
  reply += text.empty() ? std::string("(empty)") : tessaro::text::characterSlice(text, 0, 15);
}

// Walks the direct children of the body, so a table nested in a cell gets no entry of its own. The
// number in brackets counts tables only: a body of paragraph, table, paragraph, table lists [0]
// and [1].
std::string getTables(ToolContext& ctx) {
  const DocumentView document = ctx.document(DocumentPrecedence::sourcePathFirst);
  std::string reply;
  std::size_t t = 0;
  for (const auto& child : document->body.children) {
    const Table* table = child.asTable();
    if (!table) continue;
    // The heading is written with the first table, so a reply still empty at the end means that
    // none was found.
    if (reply.empty()) reply = "Tables in document:\n";
    const std::size_t rowCount = table->rows.size();
    // The width shown is that of the first row, even where later rows differ. A table without rows
    // is given as 0x0, since front() must not be called on an empty list.
    const std::size_t cellCount = rowCount == 0 ? 0 : table->rows.front()->cells.size();
    reply += "[" + std::to_string(t++) + "] " + std::to_string(rowCount) + "x" + std::to_string(cellCount) +
             " table\n";
    // At most three rows of three cells are shown. A table of 5 rows and 4 columns prints rows 0
    // to 2 and then "2 more rows"; its fourth column is left out without a mark, and only the size
    // in the heading tells of it.
    for (std::size_t r = 0; r < rowCount && r < 3; ++r) {
      reply += "  Row " + std::to_string(r) + ": ";
      const auto& cells = table->rows[r]->cells;
      for (std::size_t c = 0; c < cells.size() && c < 3; ++c) {
        if (c > 0) reply += " | ";
        appendCellPreview(reply, *cells[c]);
      }
      reply += '\n';
    }
    if (rowCount > 3) reply += "  ... (" + std::to_string(rowCount - 3) + " more rows)\n";
  }
  return reply.empty() ? "No tables in document" : reply;
}

// Every argument is read and the text checked before the edit opens. The three positions go to the
// library as received, and the reply repeats them.
std::string updateCell(ToolContext& ctx) {
  const std::string docId = ctx.args.requireString("doc_id");
  const std::int64_t tableIndex = ctx.args.requireInt("table_index");
  const std::int64_t row = ctx.args.requireInt("row");
  const std::int64_t col = ctx.args.requireInt("col");
  std::string text = checkedText(ctx.args.requireString("text"), "text");
  return ctx.edit(docId, [&](WordDocument& document) {
    tessaro::updateCell(document, tableIndex, row, col, std::move(text));
    return "Updated cell at table[" + std::to_string(tableIndex) + "][" + std::to_string(row) + "][" +
           std::to_string(col) + "]";
  });
}

// get_tables counts afresh at each call, so once table 1 of three is deleted, the former [2] is
// listed as [1]. An index taken from an earlier listing must not be reused after this.
std::string deleteTable(ToolContext& ctx) {
  const std::string docId = ctx.args.requireString("doc_id");
  const std::int64_t tableIndex = ctx.args.requireInt("table_index");
  return ctx.edit(docId, [&](WordDocument& document) {
    tessaro::deleteTable(document, tableIndex);
    return "Deleted table at index " + std::to_string(tableIndex);
  });
}

// Row and col give the cell where the merge starts, and the direction decides which argument gives
// its end. The direction is therefore checked before the positions are read.
std::string mergeCells(ToolContext& ctx) {
  const std::string docId = ctx.args.requireString("doc_id");
  const std::int64_t tableIndex = ctx.args.requireInt("table_index");
  // Lower-cased first, so "Horizontal" is accepted as well.
  const std::string direction = tessaro::text::toLower(ctx.args.requireString("direction"));
  ctx.session(docId);
  const bool horizontal = direction == "horizontal";
  if (!horizontal && direction != "vertical") {
    throw WordError::invalidParameter("direction", "Must be 'horizontal' or 'vertical'");
  }
  const std::int64_t row = ctx.args.requireInt("row");
  const std::int64_t col = ctx.args.requireInt("col");
  // Only the end that fits the direction is required; the other is not looked at, even if sent.
  const std::int64_t end = ctx.args.requireInt(horizontal ? "end_col" : "end_row");
  return ctx.edit(docId, [&](WordDocument& document) {
    if (horizontal) {
      tessaro::mergeCellsHorizontal(document, tableIndex, row, col, end);
      return "Merged cells horizontally: row " + std::to_string(row) + ", columns " + std::to_string(col) + " to " +
             std::to_string(end);
    }
    // The order differs from the horizontal call: the fixed column comes first, then the span of
    // rows. All of them are plain integers, so a swap would still compile. Row 1, col 2 and
    // end_row 4 merge column 2 over rows 1 to 4.
    tessaro::mergeCellsVertical(document, tableIndex, col, row, end);
    return "Merged cells vertically: column " + std::to_string(col) + ", rows " + std::to_string(row) + " to " +
           std::to_string(end);
  });
}

// Handles two independent changes in one edit: borders for the whole table and shading for one
// cell. Either may be left out; with neither, the reply says that nothing was applied. The
// arguments are resolved before the edit opens, so a bad style or colour changes nothing.
std::string setTableStyle(ToolContext& ctx) {
  const std::string docId = ctx.args.requireString("doc_id");
  const std::int64_t tableIndex = ctx.args.requireInt("table_index");
  ctx.session(docId);
  const auto borderStyle = ctx.args.string("border_style");
  std::optional<tessaro::Border> border;
  if (borderStyle) {
    // "none" takes the lines away; a style the model does not know is
    // refused rather than drawn as a single line.
    const auto style = *borderStyle == "none" ? std::optional(tessaro::BorderStyle::nil_)
                                              : tessaro::fromRawValue<tessaro::BorderStyle>(*borderStyle);
    if (!style) {
      throw ToolFailure("Error: Invalid border style '" + *borderStyle +
                        "'. Valid options: single, double, dotted, dashed, thick, none");
    }
    // Size and colour are read only when a style is given; sent without one, they have no effect.
    // Left out beside a style, they become 4 and 000000.
    border = tessaro::Border(*style, ctx.args.measure("border_size").value_or(4),
                             ctx.args.hexColor("border_color").value_or("000000"));
  }
  const auto cellRow = ctx.args.integer("cell_row");
  const auto cellCol = ctx.args.integer("cell_col");
  // The shading colour counts (and is checked) only with the cell it shades.
  const bool shade = cellRow && cellCol && ctx.args.string("shading_color");
  // The edit dereferences this whenever shade is true, so the two must stay tied to the same
  // condition.
  const auto shadingColor = shade ? ctx.args.hexColor("shading_color") : std::nullopt;
  return ctx.edit(docId, [&](WordDocument& document) {
    std::string reply;
    if (border) {
      tessaro::setTableBorders(document, tableIndex, tessaro::TableBorders::all(*border));
      reply = "Set border style: " + *borderStyle;
    }
    if (shade) {
      tessaro::CellShading shading;
      shading.fill = *shadingColor;
      tessaro::setCellShading(document, tableIndex, *cellRow, *cellCol, shading);
      // The line break is needed only when the borders were reported too.
      if (!reply.empty()) reply += '\n';
      reply += "Set cell shading at [" + std::to_string(*cellRow) + "][" + std::to_string(*cellCol) +
               "]: " + *shadingColor;
    }
    return reply.empty() ? std::string("No style changes applied") : reply;
  });
}

}  // namespace

// The handlers are local to this file, so a tool can be called by name only once it is added here.
void registerTableTools(ToolRegistry& tools) {
  tools.add("insert_table", insertTable);
  tools.add("get_tables", getTables);
  tools.add("update_cell", updateCell);
  tools.add("delete_table", deleteTable);
  tools.add("merge_cells", mergeCells);
  tools.add("set_table_style", setTableStyle);
}

}  // namespace velnor::server
