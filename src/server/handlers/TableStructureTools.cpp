// Table structure tools: rows and columns, the table's properties (regional
// formatting, nested tables, layout, header row, indent), and the size and
// alignment of cells, rows and tables.
#include "server/ToolRegistry.h"
#include "tessaro/errors/TableShapeError.h"
#include "tessaro/errors/WordError.h"
#include "tessaro/operations/TableOperations.h"
#include "tessaro/unicode/Utf8.h"

namespace velnor::server {
namespace {

using tessaro::WordDocument;
using tessaro::WordError;

// The texts of a data array, other items dropped; bytes that are not UTF-8
// are refused, as they would make a part no reader accepts.
std::vector<std::string> dataTexts(const ToolArguments& args) {
  std::vector<std::string> texts;
  // Without a data array the list stays empty, and the new row or column is added with no texts.
  if (const Json* data = args.array("data")) {
    for (const Json& item : *data) {
      // A dropped item leaves no gap: "a", 5, "b" gives "a", "b", so "b" moves up to the second
      // cell. A caller who wants an empty cell has to send an empty string.
      if (!item.is_string()) continue;
      texts.push_back(item.get<std::string>());
      if (!tessaro::isValidUtf8(texts.back())) throw WordError::invalidParameter("data", "Must be valid UTF-8 text");
    }
  }
  return texts;
}

// A new row or column: `what` names it in the reply ("Row", "Column"),
// `afterKey` is the index key and `afterPosition` the position text that
// places it after the indexed one.
template <typename Add>
std::string addLine(ToolContext& ctx, const char* what, const char* afterKey, const char* afterPosition, Add add) {
  const std::string docId = ctx.args.requireString("doc_id");
  const std::int64_t tableIndex = ctx.args.requireInt("table_index");
  ctx.session(docId);
  const std::string position = ctx.args.string("position").value_or("end");
  const auto after = ctx.args.integer(afterKey);
  // Read before ctx.edit is entered, so bad text is refused while the document is still untouched.
  const auto texts = dataTexts(ctx.args);
  // afterPosition differs between the two tools, so "after_row" is refused when adding a column
  // and "after_col" when adding a row.
  if (position != "start" && position != "end" && position != afterPosition) {
    throw ToolFailure("Error: Invalid position '" + position + "'. Valid options: start, end, " + afterPosition);
  }
  // The check above leaves three possible texts, so the last branch stands for "end" alone. A new
  // position needs a case here as well as in that check, or it would silently be placed at the
  // end.
  const auto placement = position == "start"         ? tessaro::TablePlacement::start
                         : position == afterPosition ? tessaro::TablePlacement::after
                                                     : tessaro::TablePlacement::end;
  return ctx.edit(docId, [&](WordDocument& document) {
    // The index is passed on even if it is missing or the position does not use it; what "after"
    // means without an index is decided by the operation.
    add(document, tableIndex, placement, after, texts);
    return std::string(what) + " added to table " + std::to_string(tableIndex) + " at position '" + position + "'";
  });
}

std::string addRowToTable(ToolContext& ctx) {
  // Works because addTableRow and addTableColumn take the same arguments in the same order:
  // document, table, placement, index, texts. Changing one signature breaks the shared template.
  return addLine(ctx, "Row", "row_index", "after_row", tessaro::addTableRow);
}

std::string addColumnToTable(ToolContext& ctx) {
  return addLine(ctx, "Column", "col_index", "after_col", tessaro::addTableColumn);
}

// A deletion that would leave a table without a row or a row without a cell,
// refused with the tool that does what was meant.
template <typename Delete>
std::string refusingEmptyShapes(Delete&& remove) {
  try {
    // The whole edit runs inside this try, so an exception has already left ctx.edit by the time
    // it is reworded here. Errors of other types pass through untouched.
    return std::forward<Delete>(remove)();
  } catch (const tessaro::TableShapeError& e) {
    using Case = tessaro::TableShapeError::Case;
    // When a row would lose its last cell, removing that row may be what was meant, so both tools
    // are offered. For the other shape errors only deleting the table is suggested.
    const std::string advice = e.errorCase() == Case::lastCellOfRow
                                   ? "use delete_row_from_table to remove that row, or delete_table to remove the table"
                                   : "use delete_table to remove the table";
    throw ToolFailure("Error: " + std::string(e.what()) + "; " + advice);
  }
}

std::string deleteRowFromTable(ToolContext& ctx) {
  const std::string docId = ctx.args.requireString("doc_id");
  const std::int64_t tableIndex = ctx.args.requireInt("table_index");
  const std::int64_t rowIndex = ctx.args.requireInt("row_index");
  // The wrapper goes around ctx.edit and not inside its lambda, so the edit itself sees the
  // failure as an exception instead of a finished change.
  return refusingEmptyShapes([&] {
    return ctx.edit(docId, [&](WordDocument& document) {
      tessaro::deleteTableRow(document, tableIndex, rowIndex);
      return "Row " + std::to_string(rowIndex) + " deleted from table " + std::to_string(tableIndex);
    });
  });
}

std::string deleteColumnFromTable(ToolContext& ctx) {
  const std::string docId = ctx.args.requireString("doc_id");
  const std::int64_t tableIndex = ctx.args.requireInt("table_index");
  const std::int64_t colIndex = ctx.args.requireInt("col_index");
  // The same wrapping as for rows. Here the advice for a row's last cell matters too, since taking
  // out a column can be refused because of a single row.
  return refusingEmptyShapes([&] {
    return ctx.edit(docId, [&](WordDocument& document) {
      tessaro::deleteTableColumn(document, tableIndex, colIndex);
      return "Column " + std::to_string(colIndex) + " deleted from table " + std::to_string(tableIndex);
    });
  });
}

// The table property tools answer a refused index (and a nesting too deep)
// with a JSON object; it is still a failure, and nothing is stored.
template <typename Edit>
std::string refusingIndexAs(const char* key, Edit&& edit) {
  try {
    // Runs the complete ctx.edit call, so the exception has ended the edit before it is turned
    // into JSON.
    return std::forward<Edit>(edit)();
  } catch (const WordError& e) {
    if (e.errorCase() == WordError::Case::invalidIndex) {
      // `key` is the argument name shown to the caller. With "table_index" and a refused index of
      // 7, the reply is { "error": "out_of_bounds", "table_index": 7 }.
      throw ToolFailure(std::string("{ \"error\": \"out_of_bounds\", \"") + key +
                        "\": " + std::to_string(e.value()) + " }");
    }
    // The size is checked because both numbers are read by position just below. An error of this
    // kind without exactly two numbers is rethrown in its own form.
    if (e.errorCase() == WordError::Case::nestedTooDeep && e.numbers().size() == 2) {
      throw ToolFailure("{ \"error\": \"nested_too_deep\", \"depth\": " + std::to_string(e.numbers()[0]) +
                        ", \"max\": " + std::to_string(e.numbers()[1]) + " }");
    }
    throw;
  }
}

std::optional<tessaro::TableConditionalStyleType> conditionalStyleType(std::string_view text) {
  using Type = tessaro::TableConditionalStyleType;
  // These two names are the tool's own and are tried before the model's raw values. The reply of
  // setTableConditionalStyle prints the raw value, which need not be the spelling the caller used.
  if (text == "bandedRows") return Type::bandedRows;
  if (text == "bandedCols") return Type::bandedCols;
  return tessaro::fromRawValue<Type>(text);
}

std::string setTableConditionalStyle(ToolContext& ctx) {
  const std::string docId = ctx.args.requireString("doc_id");
  ctx.session(docId);
  const std::int64_t tableIndex = ctx.args.requireInt("table_index");
  const auto type = conditionalStyleType(ctx.args.string("type").value_or(""));
  // An unknown type is refused with the accepted names, unlike in createStyle, where it falls back
  // to a default. The list in the message is written by hand and has to follow any change to the
  // accepted types.
  if (!type) {
    throw WordError::invalidParameter(
        "type", "Must be one of: firstRow / lastRow / firstCol / lastCol / bandedRows / bandedCols / neCell / "
                "nwCell / seCell / swCell");
  }
  const Json* object = ctx.args.object("properties");
  if (!object) throw WordError::missingParameter("properties");
  // Wraps the nested object so that its keys are read with the same typed accessors as top-level
  // arguments.
  const ToolArguments given(*object);
  tessaro::TableConditionalStyleProperties properties;
  // A false that was given is passed on as false. The style tools differ here: there a false bold
  // or italic sets nothing.
  if (auto bold = given.boolean("bold")) properties.bold = *bold;
  if (auto italic = given.boolean("italic")) properties.italic = *italic;
  // Pairs each key with a pointer to the field it fills, so both colors go through the same
  // hexColor reading. A missing key leaves its field as it was.
  for (const auto& [key, field] : {std::pair{"color", &properties.color},
                                   std::pair{"background_color", &properties.backgroundColor}}) {
    if (auto color = given.hexColor(key)) *field = std::move(*color);
  }
  properties.fontSize = given.measure("font_size");
  // Names "table_index" as the key because the table is the only index this tool takes.
  return refusingIndexAs("table_index", [&] {
    return ctx.edit(docId, [&](WordDocument& document) {
      tessaro::setTableConditionalStyle(document, tableIndex, *type, properties);
      return "Set conditional style " + std::string(tessaro::rawValue(*type)) + " on table " +
             std::to_string(tableIndex);
    });
  });
}

std::string insertNestedTable(ToolContext& ctx) {
  const std::string docId = ctx.args.requireString("doc_id");
  ctx.session(docId);
  const std::int64_t parent = ctx.args.requireInt("parent_table_index");
  const std::int64_t rowIndex = ctx.args.requireInt("row_index");
  const std::int64_t colIndex = ctx.args.requireInt("col_index");
  const std::int64_t rows = ctx.args.requireInt("rows");
  const std::int64_t cols = ctx.args.requireInt("cols");
  // Word opens no table without a row, nor a row without a cell.
  tessaro::checkTableCount(rows, 1, tessaro::kMaxTableRows, "rows");
  // Both counts are checked before the edit begins, so a size outside the limits fails with the
  // parameter's name and no table is built first.
  tessaro::checkTableCount(cols, 1, tessaro::kMaxTableColumns, "cols");
  // Three indexes can be refused here (parent, row, column) and the error carries only the number.
  // The neutral key "index" avoids blaming the wrong argument.
  return refusingIndexAs("index", [&] {
    return ctx.edit(docId, [&](WordDocument& document) {
      tessaro::insertNestedTable(document, parent, rowIndex, colIndex, rows, cols);
      return "Inserted " + std::to_string(rows) + "x" + std::to_string(cols) + " nested table in cell (" +
             std::to_string(rowIndex) + ", " + std::to_string(colIndex) + ") of table " + std::to_string(parent);
    });
  });
}

std::string setTableLayout(ToolContext& ctx) {
  const std::string docId = ctx.args.requireString("doc_id");
  ctx.session(docId);
  const std::int64_t tableIndex = ctx.args.requireInt("table_index");
  const auto layout = tessaro::fromRawValue<tessaro::TableLayout>(ctx.args.string("type").value_or(""));
  // A missing type is refused just like an unknown one; there is no default layout.
  if (!layout) throw WordError::invalidParameter("type", "Must be one of: fixed / autofit");
  return refusingIndexAs("table_index", [&] {
    return ctx.edit(docId, [&](WordDocument& document) {
      tessaro::setTableLayout(document, tableIndex, *layout);
      return "Set table_layout=" + std::string(tessaro::rawValue(*layout)) + " on table " +
             std::to_string(tableIndex);
    });
  });
}

std::string setHeaderRow(ToolContext& ctx) {
  const std::string docId = ctx.args.requireString("doc_id");
  ctx.session(docId);
  const std::int64_t tableIndex = ctx.args.requireInt("table_index");
  // Without row_index the first row is marked, the usual place for a header.
  const std::int64_t rowIndex = ctx.args.integer("row_index").value_or(0);
  // Either the table or the row may be the one refused, hence the general key again.
  return refusingIndexAs("index", [&] {
    return ctx.edit(docId, [&](WordDocument& document) {
      tessaro::setHeaderRow(document, tableIndex, rowIndex);
      return "Marked row " + std::to_string(rowIndex) + " as header on table " + std::to_string(tableIndex);
    });
  });
}

std::string setTableIndent(ToolContext& ctx) {
  const std::string docId = ctx.args.requireString("doc_id");
  ctx.session(docId);
  const std::int64_t tableIndex = ctx.args.requireInt("table_index");
  // Taken as a whole number of twips without conversion: 720 is half an inch.
  const std::int64_t value = ctx.args.requireInt("value");
  return refusingIndexAs("table_index", [&] {
    return ctx.edit(docId, [&](WordDocument& document) {
      tessaro::setTableIndent(document, tableIndex, value);
      return "Set table_indent=" + std::to_string(value) + " twips on table " + std::to_string(tableIndex);
    });
  });
}

std::string setCellWidth(ToolContext& ctx) {
  const std::string docId = ctx.args.requireString("doc_id");
  const std::int64_t tableIndex = ctx.args.requireInt("table_index");
  const std::int64_t row = ctx.args.requireInt("row");
  const std::int64_t col = ctx.args.requireInt("col");
  // Required for every width type, including auto. The number is passed on unscaled and its unit
  // follows width_type: with the default dxa, twentieths of a point, 1440 is one inch.
  const std::int64_t width = ctx.args.requireInt("width");
  ctx.session(docId);
  const std::string widthType = ctx.args.string("width_type").value_or("dxa");
  const auto type = tessaro::fromRawValue<tessaro::WidthType>(widthType);
  // Checked before the edit, so an unknown type changes nothing. The lambda can then dereference
  // the value without a second test.
  if (!type) throw ToolFailure("Error: Invalid width type. Valid options: auto, dxa, pct, nil");
  return ctx.edit(docId, [&](WordDocument& document) {
    tessaro::setCellWidth(document, tableIndex, row, col, width, *type);
    return "Cell width set to " + std::to_string(width) + " " + widthType + " for table " +
           std::to_string(tableIndex) + ", row " + std::to_string(row) + ", col " + std::to_string(col);
  });
}

std::string setRowHeight(ToolContext& ctx) {
  const std::string docId = ctx.args.requireString("doc_id");
  const std::int64_t tableIndex = ctx.args.requireInt("table_index");
  const std::int64_t rowIndex = ctx.args.requireInt("row_index");
  // Handed on without a scale factor, and the reply calls it twips: a height of 720 is half an
  // inch, not 720 points.
  const std::int64_t height = ctx.args.requireMeasure("height");
  ctx.session(docId);
  // With atLeast as the default, a row can still grow to fit its content; "exact" has to be asked
  // for.
  const std::string heightRule = ctx.args.string("height_rule").value_or("atLeast");
  const auto rule = tessaro::fromRawValue<tessaro::HeightRule>(heightRule);
  if (!rule) throw ToolFailure("Error: Invalid height rule. Valid options: auto, exact, atLeast");
  return ctx.edit(docId, [&](WordDocument& document) {
    tessaro::setRowHeight(document, tableIndex, rowIndex, height, *rule);
    return "Row height set to " + std::to_string(height) + " twips (" + heightRule + ") for table " +
           std::to_string(tableIndex) + ", row " + std::to_string(rowIndex);
  });
}

std::string setTableAlignment(ToolContext& ctx) {
  const std::string docId = ctx.args.requireString("doc_id");
  const std::int64_t tableIndex = ctx.args.requireInt("table_index");
  const std::string alignment = ctx.args.requireString("alignment");
  ctx.session(docId);
  // The model also knows both and distribute, which a table does not take.
  const auto value = tessaro::fromRawValue<tessaro::Alignment>(alignment);
  // Compares by declaration order, so left, center and right must stay ahead of both and
  // distribute in the enum. Reordering it would change what is accepted here without a compile
  // error. The empty case is tested first, so the value is not read when there is none.
  if (!value || *value > tessaro::Alignment::right) {
    throw ToolFailure("Error: Invalid alignment. Valid options: left, center, right");
  }
  return ctx.edit(docId, [&](WordDocument& document) {
    // As in the other size and alignment tools, index errors are not rewritten as JSON here; they
    // reach the caller in the operation's own form.
    tessaro::setTableAlignment(document, tableIndex, *value);
    return "Table " + std::to_string(tableIndex) + " alignment set to '" + alignment + "'";
  });
}

std::string setCellVerticalAlignment(ToolContext& ctx) {
  const std::string docId = ctx.args.requireString("doc_id");
  const std::int64_t tableIndex = ctx.args.requireInt("table_index");
  const std::int64_t row = ctx.args.requireInt("row");
  const std::int64_t col = ctx.args.requireInt("col");
  const std::string alignment = ctx.args.requireString("alignment");
  ctx.session(docId);
  // Uses its own enum with top, center and bottom. The horizontal names left and right are
  // refused, although "center" is valid in both tools.
  const auto value = tessaro::fromRawValue<tessaro::CellVerticalAlignment>(alignment);
  if (!value) throw ToolFailure("Error: Invalid vertical alignment. Valid options: top, center, bottom");
  return ctx.edit(docId, [&](WordDocument& document) {
    tessaro::setCellVerticalAlignment(document, tableIndex, row, col, *value);
    return "Cell vertical alignment set to '" + alignment + "' for table " + std::to_string(tableIndex) +
           ", row " + std::to_string(row) + ", col " + std::to_string(col);
  });
}

}  // namespace

// Argument names differ between these tools: the two cell tools read "row" and "col", while the
// row, column and nested-table tools read "row_index" and "col_index". Callers depend on these
// spellings as much as on the tool names, so keep both when reworking a handler.
void registerTableStructureTools(ToolRegistry& tools) {
  tools.add("add_row_to_table", addRowToTable);
  tools.add("add_column_to_table", addColumnToTable);
  tools.add("delete_row_from_table", deleteRowFromTable);
  tools.add("delete_column_from_table", deleteColumnFromTable);
  tools.add("set_table_conditional_style", setTableConditionalStyle);
  tools.add("insert_nested_table", insertNestedTable);
  tools.add("set_table_layout", setTableLayout);
  tools.add("set_header_row", setHeaderRow);
  tools.add("set_table_indent", setTableIndent);
  tools.add("set_cell_width", setCellWidth);
  tools.add("set_row_height", setRowHeight);
  tools.add("set_table_alignment", setTableAlignment);
  tools.add("set_cell_vertical_alignment", setCellVerticalAlignment);
}

}  // namespace velnor::server
