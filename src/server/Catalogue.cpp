/*
 * Puts together the JSON list of tool definitions in one fixed order, whichever data file each
 * definition comes from. The definitions are first gathered into a map by name, then taken out one
 * at a time in the order of the name table. Taking them out is also the check: a definition still
 * in the map at the end has no place in the table and makes the build fail. A name defined twice
 * fails too, while a name in the table without a definition is left out.
 */
#include "server/Catalogue.h"

#include <stdexcept>
#include <string>
#include <unordered_map>

#include "server/catalogue/CatalogueData.h"

namespace velnor::server {

// A name's position here is its tool's position in the result, so moving an entry reorders the
// list. The array's size is kToolCount: more names than that don't compile, while fewer leave
// empty names at the end. A new tool therefore needs its name here, its definition in a data file
// and a matching count.
const std::array<std::string_view, kToolCount>& catalogueOrder() {
  static constexpr std::array<std::string_view, kToolCount> kOrder = {
    "create_document", "open_document", "save_document", "close_document",
    "finalize_document", "get_document_session_state", "get_session_state", "revert_to_disk",
    "reload_from_disk", "check_disk_drift", "list_open_documents", "get_document_info",
    "get_text", "get_paragraphs", "insert_paragraph", "update_paragraph",
    "delete_paragraph", "replace_text", "replace_text_batch", "format_text",
    "set_paragraph_format", "apply_style", "insert_table", "get_tables",
    "update_cell", "delete_table", "merge_cells", "set_table_style",
    "list_styles", "create_style", "update_style", "delete_style",
    "insert_bullet_list", "insert_numbered_list", "set_list_level", "set_page_size",
    "set_page_margins", "set_page_orientation", "insert_page_break", "insert_section_break",
    "add_header", "update_header", "add_footer", "update_footer",
    "insert_page_number", "insert_image", "insert_image_from_path", "update_image",
    "delete_image", "list_images", "export_image", "export_all_images",
    "set_image_style", "export_text", "export_markdown", "insert_hyperlink",
    "insert_internal_link", "update_hyperlink", "delete_hyperlink", "insert_bookmark",
    "delete_bookmark", "insert_comment", "update_comment", "delete_comment",
    "list_comments", "enable_track_changes", "disable_track_changes", "accept_revision",
    "reject_revision", "insert_text_as_revision", "delete_text_as_revision", "move_text_as_revision",
    "insert_footnote", "delete_footnote", "insert_endnote", "delete_endnote",
    "insert_toc", "insert_text_field", "insert_checkbox", "insert_dropdown",
    "insert_equation", "set_paragraph_border", "set_paragraph_shading", "set_character_spacing",
    "set_text_effect", "reply_to_comment", "resolve_comment", "insert_floating_image",
    "insert_if_field", "insert_calculation_field", "insert_date_field", "insert_page_field",
    "insert_merge_field", "insert_sequence_field", "insert_content_control", "insert_repeating_section",
    "list_content_controls", "get_content_control", "list_repeating_section_items", "update_content_control_text",
    "replace_content_control_content", "delete_content_control", "update_repeating_section_item", "list_custom_xml_parts",
    "get_style_inheritance_chain", "link_styles", "set_latent_styles", "add_style_name_alias",
    "list_numbering_definitions", "get_numbering_definition", "create_numbering_definition", "override_numbering_level",
    "assign_numbering_to_paragraph", "continue_list", "start_new_list", "gc_orphan_numbering",
    "set_line_numbers_for_section", "set_section_vertical_alignment", "set_page_number_format", "set_section_break_type",
    "set_title_page_distinct", "set_section_header_footer_references", "get_all_sections", "set_table_conditional_style",
    "insert_nested_table", "set_table_layout", "set_header_row", "set_table_indent",
    "insert_url_hyperlink", "insert_bookmark_hyperlink", "insert_email_hyperlink", "enable_even_odd_headers",
    "link_section_header_to_previous", "unlink_section_header_from_previous", "get_section_header_map", "insert_text",
    "get_document_text", "search_text", "search_text_batch", "list_hyperlinks",
    "list_bookmarks", "list_footnotes", "list_endnotes", "get_revisions",
    "accept_all_revisions", "reject_all_revisions", "set_document_properties", "get_paragraph_runs",
    "get_text_with_formatting", "search_by_formatting", "get_document_properties", "search_text_with_formatting",
    "list_all_formatted_text", "get_word_count_by_section", "compare_documents", "export_revision_summary_markdown",
    "compare_documents_markdown", "export_comment_threads_markdown", "set_columns", "insert_column_break",
    "set_line_numbers", "set_page_borders", "insert_symbol", "set_text_direction",
    "insert_drop_cap", "insert_horizontal_line", "set_widow_orphan", "set_keep_with_next",
    "insert_watermark", "insert_image_watermark", "remove_watermark", "protect_document",
    "unprotect_document", "set_document_password", "remove_document_password", "restrict_editing_region",
    "get_theme", "update_theme_fonts", "update_theme_color", "set_theme",
    "list_comment_threads", "get_comment_thread", "sync_extended_comments", "list_people",
    "add_person", "update_person", "delete_person", "get_endnote",
    "update_endnote", "get_footnote", "update_footnote", "get_web_settings",
    "update_web_settings", "list_headers", "get_header", "delete_header",
    "list_watermarks", "get_watermark", "list_footers", "get_footer",
    "delete_footer", "insert_caption", "wrap_caption_seq", "list_captions",
    "get_caption", "update_caption", "delete_caption", "update_all_fields",
    "list_equations", "get_equation", "update_equation", "delete_equation",
    "insert_cross_reference", "insert_table_of_figures", "insert_index_entry", "insert_index",
    "set_language", "set_keep_lines", "insert_tab_stop", "clear_tab_stops",
    "set_page_break_before", "set_outline_level", "insert_continuous_section_break", "get_section_properties",
    "add_row_to_table", "add_column_to_table", "delete_row_from_table", "delete_column_from_table",
    "set_cell_width", "set_row_height", "set_table_alignment", "set_cell_vertical_alignment",
    "checkpoint", "recover_from_autosave",
  };
  return kOrder;
}

// Parses and checks all the data again on each call and keeps nothing between calls. Both errors
// are thrown as std::logic_error, and no partial list is returned.
mcp::Json buildToolCatalogue() {
  std::unordered_map<std::string, mcp::Json> byName;
  for (const auto& file : catalogueFiles()) {
    mcp::Json definitions = mcp::Json::parse(file.json);
    // The reference is not const so that each definition can be moved out of the parsed array,
    // which is thrown away after its file is done.
    for (auto& definition : definitions) {
      // The name is copied out before the definition is moved from, since both the map key and the
      // error message need it.
      std::string name = definition.at("name").get<std::string>();
      // emplace doesn't replace an existing entry but reports false. If two files both define
      // "get_text", the second one throws, and the message names that second file.
      if (!byName.emplace(name, std::move(definition)).second) {
        throw std::logic_error("tool defined twice: " + name + " (" + std::string(file.name) + ")");
      }
    }
  }
  mcp::Json tools = mcp::Json::array();
  // Walking the table rather than the map gives the fixed order, as an unordered_map has none of
  // its own. The result can be shorter than the table when definitions are lacking.
  for (std::string_view name : catalogueOrder()) {
    auto it = byName.find(std::string(name));
    // The map is keyed by std::string, so the view has to be turned into one for the lookup.
    if (it == byName.end()) continue;  // not yet written
    tools.push_back(std::move(it->second));
    // Erasing leaves only unclaimed definitions for the check after the loop. It also means that a
    // name listed twice in the table is found once and skipped the second time, instead of adding
    // an emptied definition.
    byName.erase(it);
  }
  // A definition named "insert_chart", say, would still be here because the table doesn't list it.
  // Only one leftover is named in the message, and which one depends on the map's order, so
  // several may have to be settled one after another.
  if (!byName.empty()) throw std::logic_error("tool outside the catalogue: " + byName.begin()->first);
  return tools;
}

}  // namespace velnor::server
