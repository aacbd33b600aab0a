// The schema gate: every tool that changes a document is run on a new
// document and on real files from many producers, each result is saved, and
// every saved package is checked against the ECMA-376 schemas
// (validate_docx.py: xmllint after Markup Compatibility processing). A new
// document must come out with no error at all; a real file must come out
// with no part holding an error it did not have when read. Word drops
// properties that stand out of schema order and Word for the web refuses
// such packages, while lenient readers say nothing: this is where it shows.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "server/Catalogue.h"
#include "server/WordMCPServer.h"
#include "server/support/ServerHarness.h"
#include "support/Corpus.h"
#include "support/SchemaValidator.h"
#include "tessaro/support/PackageFixture.h"
#include "tessaro/support/ZipEntries.h"

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VELNOR_GATE_SANITIZED 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__) && !defined(VELNOR_GATE_SANITIZED)
#define VELNOR_GATE_SANITIZED 1
#endif

namespace velnor::server {
namespace schema_gate_test {

namespace fs = std::filesystem;
using testing::LibraryHarness;
using velnor::testing::PackageVerdict;

#ifdef VELNOR_GATE_SANITIZED
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif

// ---------------------------------------------------------------------------
// The table of writing tools

// Where a call runs: setup that a new document needs (a table to act on)
// is left out on a real file, whose own first table the tool then changes
// (a file without one gets one at the end before any tool runs).
enum class On { both, newDocument };

// One tool call. `args` is a JSON object without doc_id (added at run time)
// in which {image} (a PNG file), {png64} (the same PNG as base64),
// {theme_xml} (a theme part) and the values captured by earlier calls stand
// for themselves. `capture` keeps the word of the reply that follows `after`
// (an id) under that name.
struct Call {
  std::string_view tool;
  std::string_view args;
  std::string_view capture = {};
  std::string_view after = {};
  On on = On::both;
};

// A writing tool with the calls that exercise it: setup calls, then the call
// under test. `label` tells two cases of one tool apart. A tool that changes
// a part a new document does not have (the theme, the web settings, the
// people) fails there: it is checked on the real files only.
struct GateCase {
  std::string_view tool;
  std::string_view args;
  std::vector<Call> setup = {};
  std::string_view label = {};
  bool realFilesOnly = false;
};

// Setup calls that several cases share. kParagraph and kTableAtEnd also
// give a real file that lacks them a second paragraph and a table.
const Call kTable{"insert_table",
                  R"({"rows":3,"cols":3,"data":[["a","b","c"],["d","e","f"],["g","h","i"]],"index":0})",
                  {},
                  {},
                  On::newDocument};
const Call kParagraph{"insert_paragraph", R"({"text":"A paragraph added for the gate, with some words."})"};
const Call kTableAtEnd{"insert_table", R"({"rows":3,"cols":3,"data":[["a","b","c"],["d","e","f"],["g","h","i"]]})"};
const Call kComment{"insert_comment", R"({"text":"A comment","author":"Gate","paragraph_index":1})", "comment",
                    "with id "};
const Call kFootnote{"insert_footnote", R"({"paragraph_index":1,"text":"A footnote"})", "note", "footnote "};
const Call kEndnote{"insert_endnote", R"({"paragraph_index":1,"text":"An endnote"})", "note", "endnote "};
const Call kHeader{"add_header", R"({"text":"Gate header"})", "header", "with id '"};
const Call kFooter{"add_footer", R"({"text":"Gate footer"})", "footer", "with id '"};
const Call kBookmark{"insert_bookmark", R"({"name":"gate_mark","paragraph_index":0})"};
const Call kHyperlink{"insert_hyperlink", R"({"url":"https://example.com/gate","text":"a link","paragraph_index":1})",
                      "link", "with id '"};
const Call kControl{"insert_content_control", R"({"paragraph_index":1,"type":"text","tag":"gate","content":"value"})",
                    "control", "(id="};
const Call kRepeating{"insert_repeating_section", R"({"tag":"gate_items","items":["one","two"],"index":0})", "section",
                      "(id="};
const Call kTrackChanges{"enable_track_changes", R"({"author":"Gate"})"};
const Call kRevision{"insert_text_as_revision", R"({"paragraph_index":1,"position":0,"text":"added "})", "revision",
                     "revision id "};
const Call kImage{"insert_image", R"({"base64":"{png64}","file_name":"gate.png","width":20,"height":20,"index":1})",
                  "image_id", "with id '"};
const Call kEquation{"insert_equation", R"({"latex":"x^2","paragraph_index":1})"};
const Call kCaption{"insert_caption", R"({"label":"Figure","caption_text":"A caption","paragraph_index":1})"};
const Call kNumbering{"create_numbering_definition",
                      R"({"levels":[{"ilvl":0,"num_format":"decimal","lvl_text":"%1."},)"
                      R"({"ilvl":1,"num_format":"bullet","lvl_text":"-"}]})",
                      "num", "\"num_id\": "};
const Call kPerson{"add_person", R"({"display_name":"GatePerson","email":"gate@example.com"})", "person",
                   "\"person_id\":\""};
const Call kSectionBreak{"insert_section_break", R"({"type":"nextPage","at_index":1})"};
const Call kStyle{"create_style", R"({"style_id":"GateStyle","name":"Gate Style","based_on":"Normal"})"};

const std::vector<GateCase>& gateCases() {
  static const std::vector<GateCase> cases = {
      // Captions, fields, equations, indexes
      {"insert_caption", R"({"label":"Figure","caption_text":"A caption","paragraph_index":1})"},
      {"wrap_caption_seq",
       R"j({"pattern":"Figure (\\d+)","sequence_name":"Figure"})j",
       {{"insert_paragraph", R"({"text":"Figure 1 shows the gate","index":0})"}}},
      {"update_caption", R"({"index":0,"new_caption_text":"Another caption"})", {kCaption}},
      {"delete_caption", R"({"index":0})", {kCaption}},
      {"update_all_fields", "{}", {kCaption, {"insert_page_field", R"({"paragraph_index":1,"type":"PAGE"})"}}},
      {"update_equation", R"({"index":0,"components":{"type":"run","text":"y"}})", {kEquation}},
      {"delete_equation", R"({"index":0})", {kEquation}},
      {"insert_cross_reference",
       R"({"paragraph_index":1,"reference_type":"bookmark","reference_target":"gate_mark"})",
       {kBookmark}},
      {"insert_table_of_figures", R"({"paragraph_index":1,"caption_label":"Figure"})"},
      {"insert_index_entry", R"({"paragraph_index":1,"main_entry":"gate","sub_entry":"entry","bold":true})"},
      {"insert_index", R"({"paragraph_index":1,"columns":2})"},
      // Content controls
      {"insert_content_control",
       R"({"paragraph_index":1,"type":"text","tag":"gate","alias":"Gate","content":"value"})"},
      {"insert_content_control", R"({"paragraph_index":1,"type":"checkbox","tag":"gate_box"})", {}, "checkbox"},
      {"insert_content_control",
       R"({"paragraph_index":1,"type":"dropDownList","tag":"gate_list","list_items":["One","Two & three"]})", {},
       "dropdown"},
      {"insert_repeating_section", R"({"tag":"gate_items","items":["one","two"],"index":0})"},
      {"update_content_control_text", R"({"id":{control},"text":"changed"})", {kControl}},
      {"replace_content_control_content", R"({"id":{control},"content_xml":"<w:r><w:t>run</w:t></w:r>"})", {kControl}},
      {"delete_content_control", R"({"id":{control}})", {kControl}},
      {"update_repeating_section_item", R"({"parent_id":{section},"item_index":0,"text":"changed"})", {kRepeating}},
      // Notes, headers, footers
      {"update_endnote", R"({"endnote_id":{note},"text":"changed"})", {kEndnote}},
      {"update_footnote", R"({"footnote_id":{note},"text":"changed"})", {kFootnote}},
      {"delete_header", R"({"header_id":"{header}"})", {kHeader}},
      {"delete_footer", R"({"footer_id":"{footer}"})", {kFooter}},
      // Links, bookmarks, comments, revisions
      {"insert_hyperlink", R"({"url":"https://example.com/gate","text":"a link","paragraph_index":1,"tooltip":"tip"})"},
      {"insert_internal_link", R"({"bookmark_name":"gate_mark","text":"go","paragraph_index":1})", {kBookmark}},
      {"update_hyperlink", R"({"hyperlink_id":"{link}","text":"changed","url":"https://example.org"})", {kHyperlink}},
      {"delete_hyperlink", R"({"hyperlink_id":"{link}"})", {kHyperlink}},
      {"insert_bookmark", R"({"name":"gate_mark","paragraph_index":1})"},
      {"delete_bookmark", R"({"name":"gate_mark"})", {kBookmark}},
      {"insert_comment", R"({"text":"A comment","author":"Gate","paragraph_index":1})"},
      {"update_comment", R"({"comment_id":{comment},"text":"changed"})", {kComment}},
      {"delete_comment", R"({"comment_id":{comment}})", {kComment}},
      {"enable_track_changes", R"({"author":"Gate"})"},
      {"disable_track_changes", "{}"},
      {"accept_revision", R"({"revision_id":{revision}})", {kTrackChanges, kRevision}},
      {"reject_revision", R"({"revision_id":{revision}})", {kTrackChanges, kRevision}},
      {"insert_text_as_revision", R"({"paragraph_index":1,"position":0,"text":"added "})", {kTrackChanges}},
      {"delete_text_as_revision", R"({"paragraph_index":1,"start":0,"end":3})", {kTrackChanges}},
      {"move_text_as_revision",
       R"({"from_paragraph_index":1,"from_start":0,"from_end":3,"to_paragraph_index":0,"to_position":0})",
       {kTrackChanges}},
      {"reply_to_comment", R"({"parent_comment_id":{comment},"text":"A reply","author":"Gate"})", {kComment}},
      {"resolve_comment", R"({"comment_id":{comment},"resolved":true})", {kComment}},
      // Notes and fields
      {"insert_footnote", R"({"paragraph_index":1,"text":"A footnote"})"},
      {"delete_footnote", R"({"footnote_id":{note}})", {kFootnote}},
      {"insert_endnote", R"({"paragraph_index":1,"text":"An endnote"})"},
      {"delete_endnote", R"({"endnote_id":{note}})", {kEndnote}},
      {"insert_toc", R"({"title":"Contents","index":0})"},
      {"insert_text_field", R"({"paragraph_index":1,"name":"gate_text","default_value":"x"})"},
      {"insert_checkbox", R"({"paragraph_index":1,"name":"gate_box","checked":true})"},
      {"insert_dropdown", R"({"paragraph_index":1,"name":"gate_list","options":["a","b"]})"},
      {"insert_equation", R"({"latex":"\\frac{a}{b}","paragraph_index":1})"},
      {"insert_if_field",
       R"({"paragraph_index":1,"left_operand":"1","operator":"=","right_operand":"1","true_text":"yes","false_text":"no"})"},
      {"insert_calculation_field", R"({"paragraph_index":1,"expression":"1+1"})"},
      {"insert_date_field", R"({"paragraph_index":1})"},
      {"insert_page_field", R"({"paragraph_index":1,"type":"PAGE"})"},
      {"insert_merge_field", R"({"paragraph_index":1,"field_name":"Name","text_before":"Dear ","text_after":","})"},
      {"insert_sequence_field", R"({"paragraph_index":1,"identifier":"Figure"})"},
      // Page layout, sections, headers and footers
      {"set_page_size", R"({"size":"A4"})"},
      {"set_page_margins", R"({"preset":"wide"})"},
      {"set_page_orientation", R"({"orientation":"landscape"})"},
      {"insert_page_break", R"({"at_index":1})"},
      {"insert_section_break", R"({"type":"nextPage","at_index":1})"},
      {"add_header", R"({"text":"Gate header"})"},
      {"update_header", R"({"header_id":"{header}","text":"changed"})", {kHeader}},
      {"add_footer", R"({"text":"Gate footer"})"},
      {"update_footer", R"({"footer_id":"{footer}","text":"changed"})", {kFooter}},
      {"insert_page_number", "{}"},
      {"set_line_numbers_for_section", R"({"section_index":0,"count_by":5,"restart":"newSection"})"},
      {"set_section_vertical_alignment", R"({"section_index":0,"alignment":"center"})"},
      {"set_columns", R"({"columns":2,"space":360,"separator":true})"},
      {"insert_column_break", R"({"paragraph_index":1})"},
      {"set_line_numbers", R"({"enable":true,"count_by":2,"restart":"newPage"})"},
      {"set_page_borders", R"({"style":"single","color":"FF0000","size":8})"},
      // Paragraph options
      {"insert_symbol", R"({"paragraph_index":1,"char":"2605","font":"Segoe UI Symbol"})"},
      {"set_text_direction", R"({"direction":"tbRl","paragraph_index":1})"},
      {"insert_drop_cap", R"({"paragraph_index":1,"type":"drop","lines":3})"},
      {"insert_horizontal_line", R"({"paragraph_index":1,"style":"double","color":"FF0000"})"},
      {"set_widow_orphan", R"({"paragraph_index":1,"enable":false})"},
      {"set_keep_with_next", R"({"paragraph_index":1,"enable":true})"},
      {"set_language", R"({"language":"fr-FR","paragraph_index":1,"no_proofing":true})"},
      {"set_keep_lines", R"({"paragraph_index":1,"enable":true})"},
      {"insert_tab_stop", R"({"paragraph_index":1,"position":1440,"alignment":"center","leader":"dot"})"},
      {"clear_tab_stops",
       R"({"paragraph_index":1})",
       {{"insert_tab_stop", R"({"paragraph_index":1,"position":1440})"}}},
      {"set_page_break_before", R"({"paragraph_index":1,"enable":true})"},
      {"set_outline_level", R"({"paragraph_index":1,"level":2})"},
      // Paragraphs and text
      {"insert_paragraph", R"({"text":"Inserted by the gate","index":1,"style":"Heading2"})"},
      {"update_paragraph", R"({"index":1,"text":"Rewritten paragraph"})"},
      {"delete_paragraph", R"({"index":1})"},
      {"replace_text", R"({"find":"e","replace":"E","scope":"all"})"},
      {"replace_text_batch", R"({"replacements":[{"find":"a","replace":"A"},{"find":"o","replace":"O"}]})"},
      {"format_text",
       R"({"paragraph_index":1,"bold":true,"italic":true,"underline":true,"font_size":14,"font_name":"Arial","color":"FF0000"})"},
      {"format_text",
       R"({"paragraph_index":1,"bold":true,"color":"00FF00","as_revision":true,"author":"Gate"})",
       {kTrackChanges},
       "revision"},
      {"set_paragraph_format",
       R"({"paragraph_index":1,"alignment":"center","line_spacing":1.5,"space_before":120,"space_after":240})"},
      {"set_paragraph_format",
       R"({"paragraph_index":1,"alignment":"right","as_revision":true,"author":"Gate"})",
       {kTrackChanges},
       "revision"},
      {"apply_style", R"({"paragraph_index":1,"style":"Heading1"})"},
      {"set_paragraph_border",
       R"({"paragraph_index":1,"type":"double","color":"FF0000","size":8,"sides":["top","bottom","left","right"]})"},
      {"set_paragraph_shading", R"({"paragraph_index":1,"fill":"FFFF00"})"},
      {"set_character_spacing", R"({"paragraph_index":1,"spacing":40,"kern":24})"},
      {"set_text_effect", R"({"paragraph_index":1,"effect":"sparkle"})"},
      {"insert_url_hyperlink", R"({"paragraph_index":1,"url":"https://example.com/u","text":"url","tooltip":"tip"})"},
      {"insert_bookmark_hyperlink", R"({"paragraph_index":1,"anchor":"gate_mark","text":"to the mark"})", {kBookmark}},
      {"insert_email_hyperlink", R"({"paragraph_index":1,"email":"gate@example.com","text":"mail","subject":"hi"})"},
      {"insert_text", R"({"paragraph_index":1,"text":"inserted ","position":0})"},
      // Properties, review, people
      {"set_document_properties",
       R"({"title":"Gate","subject":"Schema","creator":"Gate","keywords":"a, b","description":"A test"})"},
      {"accept_all_revisions", "{}", {kTrackChanges, kRevision}},
      {"reject_all_revisions", "{}", {kTrackChanges, kRevision}},
      {"sync_extended_comments", "{}", {kComment}},
      {"add_person", R"({"display_name":"GatePerson","email":"gate@example.com","color":"FF0000"})", {}, {}, true},
      {"update_person", R"({"person_id":"{person}","display_name":"Renamed"})", {kPerson}, {}, true},
      {"delete_person", R"({"person_id":"{person}"})", {kPerson}, {}, true},
      // Sections
      {"set_page_number_format", R"({"section_index":0,"format":"upperRoman","start":3})"},
      {"set_section_break_type", R"({"section_index":0,"type":"continuous"})"},
      {"set_title_page_distinct", R"({"section_index":0,"enabled":true})"},
      {"set_section_header_footer_references",
       R"({"section_index":0,"references":{"header_first":"{header}","footer_default":"{footer}"}})",
       {kHeader, kFooter}},
      {"enable_even_odd_headers", R"({"enabled":true})"},
      {"link_section_header_to_previous", R"({"section_index":1,"type":"default"})", {kSectionBreak, kHeader}},
      {"unlink_section_header_from_previous", R"({"section_index":1,"type":"default"})", {kSectionBreak, kHeader}},
      {"insert_continuous_section_break", R"({"paragraph_index":1})"},
      // Styles and lists
      {"create_style",
       R"({"style_id":"GateStyle","name":"Gate Style","based_on":"Normal","next_style":"Normal","font_name":"Arial",)"
       R"("font_size":12,"bold":true,"italic":true,"color":"FF0000","alignment":"center","space_before":120,"space_after":120})"},
      {"update_style",
       R"({"style_id":"Normal","font_name":"Arial","font_size":11,"bold":true,"color":"00FF00","alignment":"both"})"},
      {"delete_style", R"({"style_id":"GateStyle"})", {kStyle}},
      {"insert_bullet_list", R"({"items":["one","two"],"index":1})"},
      {"insert_numbered_list", R"({"items":["one","two"],"index":1})"},
      {"set_list_level",
       R"({"paragraph_index":0,"level":1})",
       {{"insert_numbered_list", R"({"items":["one","two"],"index":0})"}}},
      {"link_styles",
       R"({"paragraph_style_id":"GateStyle","character_style_id":"GateChar"})",
       {kStyle, {"create_style", R"({"style_id":"GateChar","name":"Gate Char","type":"character"})"}}},
      {"set_latent_styles", R"({"latent_styles":[{"name":"Quote","ui_priority":29,"q_format":true},"Heading 9"]})"},
      {"add_style_name_alias", R"({"style_id":"Normal","lang":"fr","name":"Normale"})"},
      {"create_numbering_definition",
       R"({"levels":[{"ilvl":0,"num_format":"decimal","lvl_text":"%1."},{"ilvl":1,"num_format":"bullet","lvl_text":"-"}]})"},
      {"override_numbering_level", R"({"num_id":{num},"ilvl":0,"start_value":5})", {kNumbering}},
      {"assign_numbering_to_paragraph", R"({"paragraph_index":1,"num_id":{num},"level":0})", {kNumbering}},
      {"continue_list", R"({"paragraph_index":1,"previous_list_num_id":{num}})", {kNumbering}},
      {"start_new_list",
       R"({"paragraph_index":1,"abstract_num_id":{abstract}})",
       {kNumbering, {"get_numbering_definition", R"({"num_id":{num}})", "abstract", "\"abstract_num_id\": "}}},
      {"gc_orphan_numbering", "{}", {kNumbering}},
      // Tables and images
      {"insert_table", R"({"rows":2,"cols":2,"data":[["a","b"],["c","d"]],"index":1})"},
      {"update_cell", R"({"table_index":0,"row":0,"col":0,"text":"changed"})", {kTable}},
      {"delete_table", R"({"table_index":0})", {kTable}},
      {"merge_cells", R"({"table_index":0,"direction":"horizontal","row":0,"col":0,"end_col":1})", {kTable}},
      {"merge_cells", R"({"table_index":0,"direction":"vertical","row":0,"col":0,"end_row":1})", {kTable}, "vertical"},
      {"set_table_style",
       R"({"table_index":0,"border_style":"double","border_color":"FF0000","border_size":8,"cell_row":0,"cell_col":0,"shading_color":"FFFF00"})",
       {kTable}},
      {"insert_image", R"({"base64":"{png64}","file_name":"gate.png","width":20,"height":20,"index":1})"},
      {"insert_image",
       R"({"base64":"{png64}","file_name":"pic.png?x=1 ]]> \ud83d\ude00.png","width":20,"height":20})",
       {},
       "odd-name"},
      {"insert_image_from_path", R"({"path":"{image}","width":20,"height":20,"index":1})"},
      {"update_image", R"({"image_id":"{image_id}","width":40,"height":30})", {kImage}},
      {"delete_image", R"({"image_id":"{image_id}"})", {kImage}},
      {"set_image_style",
       R"({"image_id":"{image_id}","has_border":true,"border_color":"FF0000","border_width":2,"has_shadow":true})",
       {kImage}},
      {"insert_floating_image",
       R"({"base64":"{png64}","file_name":"float.png","width":20,"height":20,"wrap_type":"square"})"},
      {"insert_floating_image",
       R"({"base64":"{png64}","file_name":"float.png","width":20,"height":20,"wrap_type":"tight"})",
       {},
       "tight"},
      {"insert_floating_image",
       R"({"base64":"{png64}","file_name":"float.png","width":20,"height":20,"wrap_type":"through"})",
       {},
       "through"},
      {"set_table_conditional_style",
       R"({"table_index":0,"type":"firstRow","properties":{"bold":true,"font_size":24,"color":"FFFFFF","background_color":"333333"}})",
       {kTable}},
      {"insert_nested_table", R"({"parent_table_index":0,"row_index":0,"col_index":0,"rows":2,"cols":2})", {kTable}},
      {"set_table_layout", R"({"table_index":0,"type":"fixed"})", {kTable}},
      {"set_header_row", R"({"table_index":0,"row_index":0})", {kTable}},
      {"set_table_indent", R"({"table_index":0,"value":360})", {kTable}},
      {"add_row_to_table", R"({"table_index":0,"data":["x","y","z"]})", {kTable}},
      {"add_column_to_table", R"({"table_index":0,"data":["x","y","z"]})", {kTable}},
      {"delete_row_from_table", R"({"table_index":0,"row_index":0})", {kTable}},
      {"delete_column_from_table", R"({"table_index":0,"col_index":0})", {kTable}},
      {"set_cell_width", R"({"table_index":0,"row":0,"col":0,"width":2000})", {kTable}},
      {"set_row_height", R"({"table_index":0,"row_index":0,"height":400,"height_rule":"exact"})", {kTable}},
      {"set_table_alignment", R"({"table_index":0,"alignment":"center"})", {kTable}},
      {"set_cell_vertical_alignment", R"({"table_index":0,"row":0,"col":0,"alignment":"center"})", {kTable}},
      // Watermarks, protection, theme, web settings
      {"insert_watermark", R"({"text":"DRAFT"})"},
      {"insert_image_watermark", R"({"image_path":"{image}","scale":50,"washout":true})"},
      {"remove_watermark", "{}", {{"insert_watermark", R"({"text":"DRAFT"})"}}},
      {"protect_document", R"({"protection_type":"readOnly","password":"gate"})"},
      {"unprotect_document",
       R"({"password":"gate"})",
       {{"protect_document", R"({"protection_type":"readOnly","password":"gate"})"}}},
      // The password's removal leaves a plain package to check; the password
      // alone encrypts the whole file, which no schema reads.
      {"remove_document_password",
       R"({"current_password":"gate"})",
       {{"set_document_password", R"({"password":"gate"})"}}},
      {"restrict_editing_region", R"({"start_paragraph":0,"end_paragraph":1,"editor":"everyone"})"},
      {"update_theme_fonts", R"({"major":{"latin":"Arial"},"minor":{"latin":"Georgia"}})", {}, {}, true},
      {"update_theme_color", R"({"slot":"accent1","hex":"FF0000"})", {}, {}, true},
      {"set_theme", R"({"full_xml":"{theme_xml}"})", {}, {}, true},
      {"update_web_settings", R"({"rely_on_vml":true,"optimize_for_browser":true,"allow_png":true})", {}, {}, true},
  };
  return cases;
}

// The catalogue's tools that change no document, or that write only outside
// it: reading and search tools, the session tools, exports, and the open
// password, which encrypts the whole saved file (remove_document_password's
// case runs it).
const std::set<std::string_view>& notGated() {
  static const std::set<std::string_view> names = {
      // session
      "create_document", "open_document", "save_document", "close_document", "finalize_document",
      "get_document_session_state", "get_session_state", "revert_to_disk", "reload_from_disk", "check_disk_drift",
      "list_open_documents", "checkpoint", "recover_from_autosave",
      // exports to files outside the document
      "export_text", "export_markdown", "export_image", "export_all_images", "export_revision_summary_markdown",
      "export_comment_threads_markdown", "compare_documents", "compare_documents_markdown",
      // encryption of the saved file
      "set_document_password",
      // reading
      "list_captions", "get_caption", "list_equations", "get_equation", "list_content_controls", "get_content_control",
      "list_repeating_section_items", "list_custom_xml_parts", "get_endnote", "get_footnote", "list_headers",
      "get_header", "list_watermarks", "get_watermark", "list_footers", "get_footer", "list_comments",
      "get_paragraph_runs", "get_text_with_formatting", "search_by_formatting", "get_document_properties",
      "search_text_with_formatting", "list_all_formatted_text", "get_word_count_by_section", "get_revisions",
      "list_comment_threads", "get_comment_thread", "list_people", "get_all_sections", "get_section_header_map",
      "get_section_properties", "get_document_info", "get_text", "get_paragraphs", "list_styles",
      "get_style_inheritance_chain", "list_numbering_definitions", "get_numbering_definition", "get_tables",
      "list_images", "get_document_text", "search_text", "search_text_batch", "list_hyperlinks", "list_bookmarks",
      "list_footnotes", "list_endnotes", "get_theme", "get_web_settings"};
  return names;
}

// Content that a new document gets first, so that paragraph 0 and 1 exist.
const std::vector<Call>& newDocumentContent() {
  static const std::vector<Call> calls = {
      {"insert_paragraph", R"({"text":"Gate heading","style":"Heading1"})"},
      {"insert_paragraph", R"({"text":"Hello world, this is the first body paragraph of the gate."})"},
      {"insert_paragraph", R"({"text":"A second body paragraph with more words in it."})"},
  };
  return calls;
}

// Real files from thirteen producers (the name's prefix before "__"), small,
// most with at least two body paragraphs of text before or around a table,
// with themes, headers, comments, numbering, content controls, borders and
// right-to-left paragraphs among them; in three groups that run side by side.
const std::vector<std::vector<std::string_view>>& realFileGroups() {
  static const std::vector<std::vector<std::string_view>> groups = {
      {"docx-rs__header_footer.docx", "docx4j__docx4j_IndividualContributor.docx", "openxmlsdk__Comment028.docx",
       "libreoffice__sdt_after_section_break.docx", "python-docx__blk-paras-and-tables.docx"},
      {"docx-rs__override.docx", "poi__bug65738.docx", "pandoc__table_captions_with_field.docx", "mammoth__tables.docx",
       "office2pdf__issue_176_office2pdf_test.docx"},
      {"docx2python__paragraphs_and_tables.docx", "powertools__DA100-TemplateDocument.docx",
       "pandoc-golden__block_quotes.docx", "ruby-docx__styles.docx", "powertools__RevisionAccepter01-Source1.docx"},
  };
  return groups;
}

// ---------------------------------------------------------------------------
// Running

// A whole theme for set_theme: colour, font and format schemes.
constexpr const char* kThemeXml =
    R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)"
    R"(<a:theme xmlns:a="http://schemas.openxmlformats.org/drawingml/2006/main" name="Gate">)"
    R"(<a:themeElements><a:clrScheme name="Gate">)"
    R"(<a:dk1><a:sysClr val="windowText" lastClr="000000"/></a:dk1><a:lt1><a:sysClr val="window" lastClr="FFFFFF"/></a:lt1>)"
    R"(<a:dk2><a:srgbClr val="44546A"/></a:dk2><a:lt2><a:srgbClr val="E7E6E6"/></a:lt2>)"
    R"(<a:accent1><a:srgbClr val="4472C4"/></a:accent1><a:accent2><a:srgbClr val="ED7D31"/></a:accent2>)"
    R"(<a:accent3><a:srgbClr val="A5A5A5"/></a:accent3><a:accent4><a:srgbClr val="FFC000"/></a:accent4>)"
    R"(<a:accent5><a:srgbClr val="5B9BD5"/></a:accent5><a:accent6><a:srgbClr val="70AD47"/></a:accent6>)"
    R"(<a:hlink><a:srgbClr val="0563C1"/></a:hlink><a:folHlink><a:srgbClr val="954F72"/></a:folHlink></a:clrScheme>)"
    R"(<a:fontScheme name="Gate"><a:majorFont><a:latin typeface="Arial"/><a:ea typeface=""/><a:cs typeface=""/>)"
    R"(</a:majorFont><a:minorFont><a:latin typeface="Georgia"/><a:ea typeface=""/><a:cs typeface=""/></a:minorFont>)"
    R"(</a:fontScheme><a:fmtScheme name="Gate"><a:fillStyleLst>)"
    R"(<a:solidFill><a:schemeClr val="phClr"/></a:solidFill><a:solidFill><a:schemeClr val="phClr"/></a:solidFill>)"
    R"(<a:solidFill><a:schemeClr val="phClr"/></a:solidFill></a:fillStyleLst><a:lnStyleLst>)"
    R"(<a:ln w="6350"><a:solidFill><a:schemeClr val="phClr"/></a:solidFill></a:ln>)"
    R"(<a:ln w="12700"><a:solidFill><a:schemeClr val="phClr"/></a:solidFill></a:ln>)"
    R"(<a:ln w="19050"><a:solidFill><a:schemeClr val="phClr"/></a:solidFill></a:ln></a:lnStyleLst>)"
    R"(<a:effectStyleLst><a:effectStyle><a:effectLst/></a:effectStyle><a:effectStyle><a:effectLst/></a:effectStyle>)"
    R"(<a:effectStyle><a:effectLst/></a:effectStyle></a:effectStyleLst><a:bgFillStyleLst>)"
    R"(<a:solidFill><a:schemeClr val="phClr"/></a:solidFill><a:solidFill><a:schemeClr val="phClr"/></a:solidFill>)"
    R"(<a:solidFill><a:schemeClr val="phClr"/></a:solidFill></a:bgFillStyleLst></a:fmtScheme>)"
    R"(</a:themeElements></a:theme>)";

constexpr const char* kPng64 =
    "iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAIAAACQd1PeAAAADElEQVR4nGP4z8AAAAMBAQDJ/pLvAAAAAElFTkSuQmCC";
constexpr unsigned char kPng[] = {0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a, 0x00, 0x00, 0x00, 0x0d, 0x49, 0x48,
                                  0x44, 0x52, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x01, 0x08, 0x02, 0x00, 0x00,
                                  0x00, 0x90, 0x77, 0x53, 0xde, 0x00, 0x00, 0x00, 0x0c, 0x49, 0x44, 0x41, 0x54, 0x78,
                                  0x9c, 0x63, 0xf8, 0xcf, 0xc0, 0x00, 0x00, 0x03, 0x01, 0x01, 0x00, 0xc9, 0xfe, 0x92,
                                  0xef, 0x00, 0x00, 0x00, 0x00, 0x49, 0x45, 0x4e, 0x44, 0xae, 0x42, 0x60, 0x82};

std::string caseName(const GateCase& c) {
  return c.label.empty() ? std::string(c.tool) : std::string(c.tool) + " (" + std::string(c.label) + ")";
}

// `text` with each {name} of `values` replaced by the value, escaped for a
// JSON string; other braces (LaTeX groups, JSON objects) stay as they are.
std::string substituted(std::string_view text, const std::map<std::string, std::string>& values) {
  std::string out;
  for (std::size_t at = 0; at < text.size();) {
    if (text[at] == '{') {
      std::size_t end = at + 1;
      while (end < text.size() &&
             ((text[end] >= 'a' && text[end] <= 'z') || text[end] == '_' || (text[end] >= '0' && text[end] <= '9'))) {
        ++end;
      }
      if (end > at + 1 && end < text.size() && text[end] == '}') {
        const std::string name(text.substr(at + 1, end - at - 1));
        const auto value = values.find(name);
        if (value != values.end()) {
          const std::string quoted = Json(value->second).dump();
          out += quoted.substr(1, quoted.size() - 2);
          at = end + 1;
          continue;
        }
      }
    }
    out += text[at++];
  }
  return out;
}

// The word of `reply` after `after` (letters, digits, '_' and '-').
std::optional<std::string> captured(const std::string& reply, std::string_view after) {
  const std::size_t at = reply.find(after);
  if (at == std::string::npos) return std::nullopt;
  std::size_t end = at + after.size();
  while (end < reply.size() &&
         (std::isalnum(static_cast<unsigned char>(reply[end])) || reply[end] == '_' || reply[end] == '-')) {
    ++end;
  }
  if (end == at + after.size()) return std::nullopt;
  return reply.substr(at + after.size(), end - at - after.size());
}

// Runs the calls on session `docId`; the failure text ("tool: reply") of
// the first call that fails, or nothing.
std::optional<std::string> runCalls(LibraryHarness& h, const std::vector<Call>& calls, const std::string& docId,
                                    bool newDocument, std::map<std::string, std::string>& values) {
  for (const Call& call : calls) {
    if (call.on == On::newDocument && !newDocument) continue;
    Json args = Json::parse(substituted(call.args, values));
    args["doc_id"] = docId;
    const auto result = h.server.handleToolCall(std::string(call.tool), args);
    if (result.isError) return std::string(call.tool) + ": " + result.text;
    if (!call.capture.empty()) {
      const auto value = captured(result.text, call.after);
      if (!value) {
        return std::string(call.tool) + ": no value after '" + std::string(call.after) + "' in " + result.text;
      }
      values[std::string(call.capture)] = *value;
    }
  }
  return std::nullopt;
}

std::vector<Call> callsOf(const GateCase& c) {
  std::vector<Call> calls = c.setup;
  calls.push_back({c.tool, c.args});
  return calls;
}

// One saved package: which case on which file, and where it is.
struct Saved {
  const GateCase* gateCase;
  std::string file;  // the corpus file's name, or "new document"
  std::string path;
};

// The validator's order for the saved packages: tool by tool, each over the
// files. A part that is not namespace-well-formed holds xmllint for
// seconds; spread over the batches, such parts from one file do not hold up
// a single batch in turn.
std::vector<std::size_t> validationOrder(const std::vector<Saved>& saved) {
  std::vector<std::size_t> order(saved.size());
  std::map<std::string, std::size_t> seen;  // file -> packages so far
  std::vector<std::size_t> rank(saved.size());
  for (std::size_t i = 0; i < saved.size(); ++i) {
    order[i] = i;
    rank[i] = seen[saved[i].file]++;
  }
  std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return rank[a] < rank[b]; });
  return order;
}

// A run of the gate: saved packages, calls that failed, faults.
struct GateRun {
  fs::path folder;
  std::map<std::string, std::string> values;
  std::vector<Saved> saved;
  std::vector<std::string> failedCalls;  // "case on file: tool: reply"
  std::vector<std::string> faults;       // gate failures other than schema errors
  std::map<std::string, int> successes;  // case name -> files on which it ran

  explicit GateRun(const std::string& name) {
    std::string pattern = (fs::temp_directory_path() / ("velnor-schema-gate-" + name + "-XXXXXX")).string();
    if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed for " + pattern);
    folder = pattern;
    fs::create_directories(folder / "out");
    fs::create_directories(folder / "in");
    fs::create_directories(folder / "scratch");
    const fs::path image = folder / "gate.png";
    std::ofstream(image, std::ios::binary).write(reinterpret_cast<const char*>(kPng), sizeof kPng);
    values = {{"image", image.string()}, {"png64", kPng64}, {"theme_xml", kThemeXml}};
  }
  ~GateRun() {
    if (std::getenv("VELNOR_SCHEMA_GATE_KEEP") != nullptr) {
      std::cout << "schema gate files kept in " << folder << "\n";
      return;
    }
    std::error_code ec;
    fs::remove_all(folder, ec);
  }

  std::string outPath(const std::string& stem, const GateCase& c) const {
    std::string name = stem + "__" + std::string(c.tool) + (c.label.empty() ? "" : "-" + std::string(c.label));
    return (folder / "out" / (name + ".docx")).string();
  }

  // Saves session `docId` to `path`, checks that the server reopens it, and
  // drops the session.
  void saveAndClose(LibraryHarness& h, const GateCase* c, const std::string& file, const std::string& docId,
                    const std::string& path) {
    const auto saveResult = h.call("save_document", Json({{"doc_id", docId}, {"path", path}}).dump());
    h.server.sessions().removeSession(docId);
    const std::string what = (c ? caseName(*c) : std::string("(saved with no edit)")) + " on " + file;
    if (saveResult.isError) {
      faults.push_back(what + ": the save was refused: " + saveResult.text);
      return;
    }
    const auto reopened = h.call("open_document", Json({{"doc_id", "reopened"}, {"path", path}}).dump());
    if (reopened.isError) {
      faults.push_back(what + ": the server does not reopen its own save: " + reopened.text);
    } else {
      h.server.sessions().removeSession("reopened");
    }
    saved.push_back({c, file, path});
  }
};

// The report of every regression, one line per part, with the first
// messages: enough to find the writer from the CI log alone.
std::string describe(const Saved& s, const velnor::testing::PartRegression& r) {
  std::ostringstream out;
  out << "  " << (s.gateCase ? caseName(*s.gateCase) : std::string("(saved with no edit)")) << " on " << s.file << ": "
      << r.part << ": " << r.errorsAfter << " error(s), " << r.errorsBefore << " before";
  for (std::size_t i = 0; i < r.messages.size() && i < 3; ++i) out << "\n      " << r.messages[i];
  // When the first messages are ones the part had, the new errors stand
  // further on: their kinds tell what they are.
  if (r.newMessages == 0) {
    for (const auto& kind : r.kinds) out << "\n      new kind: " << kind;
  }
  return out.str();
}

// Writes what the run found as JSON into the folder VELNOR_SCHEMA_GATE_REPORT
// names, for tallies across runs.
void writeReport(const std::string& testName, const GateRun& run,
                 const std::vector<std::pair<const Saved*, velnor::testing::PartRegression>>& found) {
  const char* folder = std::getenv("VELNOR_SCHEMA_GATE_REPORT");
  if (folder == nullptr) return;
  Json report = {{"test", testName},
                 {"packages", run.saved.size()},
                 {"regressions", Json::array()},
                 {"failed_calls", run.failedCalls},
                 {"faults", run.faults}};
  for (const auto& [s, r] : found) {
    report["regressions"].push_back({{"tool", s->gateCase ? std::string(s->gateCase->tool) : std::string()},
                                     {"case", s->gateCase ? caseName(*s->gateCase) : std::string()},
                                     {"file", s->file},
                                     {"part", r.part},
                                     {"before", r.errorsBefore},
                                     {"after", r.errorsAfter},
                                     {"kinds", r.kinds},
                                     {"messages", r.messages}});
  }
  fs::create_directories(folder);
  std::ofstream(fs::path(folder) / (testName + ".json")) << report.dump(1, ' ', false, Json::error_handler_t::replace);
}

// The target of the package's officeDocument relationship.
std::string mainDocumentOf(const tessaro::ziptest::Entries& entries) {
  const auto rels = tessaro::ziptest::entry(entries, "_rels/.rels");
  for (std::size_t at = rels ? rels->find("<Relationship ") : std::string::npos; at != std::string::npos;
       at = rels->find("<Relationship ", at + 1)) {
    const std::string tag = rels->substr(at, rels->find('>', at) - at);
    if (tag.find("/officeDocument\"") == std::string::npos) continue;
    const std::size_t target = tag.find("Target=\"");
    if (target == std::string::npos) break;
    std::string name = tag.substr(target + 8, tag.find('"', target + 8) - target - 8);
    while (!name.empty() && name.front() == '/') name.erase(0, 1);
    return name;
  }
  return "word/document.xml";
}

// The saved package cut down to what a tool changed: the parts whose bytes
// differ from the file as read or that are new, with the content types, the
// package relationships and the main document, which tell the validator
// what each part is. A part whose bytes did not change has the verdict it
// had when read; leaving it out keeps the gate within its time.
void writeChangedParts(const tessaro::ziptest::Entries& original, const std::string& savedPath,
                       const fs::path& target) {
  const tessaro::ziptest::Entries saved = tessaro::ziptest::entriesOfFile(savedPath);
  const std::string mainDocument = mainDocumentOf(saved);
  tessaro::packagetest::Package package;
  for (const auto& [name, bytes] : saved) {
    const auto was = tessaro::ziptest::entry(original, name);
    if (!was || *was != bytes || name == "[Content_Types].xml" || name == "_rels/.rels" || name == mainDocument) {
      package.set(name, bytes);
    }
  }
  package.writeTo(target);
}

double secondsSince(std::chrono::steady_clock::time_point started) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started).count() /
         1000.0;
}

// Validates, in one run of the validator, the files as read (`originals`:
// corpus file name -> copy) and the run's saved packages (of a real file,
// the parts a tool changed), and fails the test with every part that has an
// error the same part did not have when read (a new document: any error),
// and with every fault of the run.
void judge(const std::string& testName, GateRun& run, const std::map<std::string, std::string>& originals) {
  const auto started = std::chrono::steady_clock::now();
  std::vector<std::string> paths;
  std::map<std::string, tessaro::ziptest::Entries> originalEntries;
  for (const auto& [file, path] : originals) {
    paths.push_back(path);
    originalEntries[file] = tessaro::ziptest::entriesOfFile(path);
  }
  fs::create_directories(run.folder / "changed");
  std::vector<std::string> checked;
  for (const auto& s : run.saved) {
    const auto original = originalEntries.find(s.file);
    if (original == originalEntries.end()) {
      checked.push_back(s.path);
    } else {
      const fs::path changed = run.folder / "changed" / fs::path(s.path).filename();
      writeChangedParts(original->second, s.path, changed);
      checked.push_back(changed.string());
    }
  }
  for (const std::size_t i : validationOrder(run.saved)) paths.push_back(checked[i]);
  const double cutting = secondsSince(started);
  const auto verdicts = velnor::testing::validatePackages(paths, run.folder / "scratch");
  const double validating = secondsSince(started) - cutting;
  std::vector<std::pair<const Saved*, velnor::testing::PartRegression>> found;
  static const PackageVerdict kNone;
  for (std::size_t i = 0; i < run.saved.size(); ++i) {
    const Saved& s = run.saved[i];
    const auto original = originals.find(s.file);
    const PackageVerdict& before = original == originals.end() ? kNone : verdicts.at(original->second);
    for (auto& r : velnor::testing::regressions(before, verdicts.at(checked[i]))) found.emplace_back(&s, std::move(r));
  }
  std::cout << testName << ": " << run.saved.size() << " saved packages (" << originals.size() << " real files) cut in "
            << cutting << " s, validated in " << validating << " s; " << found.size() << " part(s) with new errors; "
            << run.failedCalls.size() << " tool call(s) refused on real files\n";
  writeReport(testName, run, found);
  std::ostringstream failure;
  if (!run.faults.empty()) {
    failure << run.faults.size() << " fault(s):\n";
    for (const auto& fault : run.faults) failure << "  " << fault << "\n";
  }
  if (!found.empty()) {
    failure << found.size() << " part(s) with schema errors they did not have when read (tool on file: part):\n";
    for (const auto& [s, r] : found) failure << describe(*s, r) << "\n";
  }
  if (!failure.str().empty()) ADD_FAILURE() << failure.str();
}

#define VELNOR_REQUIRE_VALIDATOR()                                                          \
  do {                                                                                      \
    VELNOR_REQUIRE_CORPUS("public");                                                        \
    if (const auto missing = velnor::testing::validatorMissing()) GTEST_SKIP() << *missing; \
  } while (0)

// ---------------------------------------------------------------------------
// The tests

// Every tool of the catalogue is gated or named as one that changes no
// document, so that a new tool cannot pass by the gate.
TEST(SchemaGateTest, EveryCataloguedToolIsGatedOrNamedAsNotWriting) {
  std::set<std::string_view> gated;
  for (const auto& c : gateCases()) gated.insert(c.tool);
  const std::set<std::string_view> catalogued(catalogueOrder().begin(), catalogueOrder().end());
  for (const auto tool : catalogueOrder()) {
    EXPECT_NE(gated.count(tool) + notGated().count(tool), 0u) << tool << " is neither gated nor named as not writing";
    EXPECT_FALSE(gated.count(tool) && notGated().count(tool)) << tool << " is both gated and named as not writing";
  }
  for (const auto tool : gated) EXPECT_TRUE(catalogued.count(tool)) << tool << " is not in the catalogue";
  for (const auto tool : notGated()) EXPECT_TRUE(catalogued.count(tool)) << tool << " is not in the catalogue";
}

// How a part's errors after an edit are weighed against the same part's
// errors as read: a multiset of messages (line numbers removed, and what
// the schema expected instead, which depends on the siblings before), the
// error count, and the kinds of every error when only the first messages
// are known.
TEST(SchemaGateTest, WeighsAPartsErrorsAgainstTheSamePartAsRead) {
  using velnor::testing::PartVerdict;
  const std::string jc = "Element 'w:jc': This element is not expected.";
  const std::string jcExpected = jc + " Expected is one of ( w:textDirection, w:textAlignment ).";
  const std::string bidi = "Element 'w:bidi': This element is not expected.";
  const std::string shd = "Element 'w:shd': The attribute 'w:val' is required but missing.";
  const PartVerdict clean;
  const PartVerdict one{1, {jc}, {jc}};
  const PartVerdict many{5, {jc, jc, jc}, {jc, shd}};
  struct Case {
    const char* what;
    PartVerdict before, after;
    bool regressed;
  } cases[] = {
      {"a clean part stays clean", clean, clean, false},
      {"an error in a clean part", clean, one, true},
      {"the same error elsewhere", one, one, false},
      {"the same error with another expected list", PartVerdict{1, {jcExpected}, {jc}}, one, false},
      {"another error in its place", one, PartVerdict{1, {bidi}, {bidi}}, true},
      {"one more of the same", one, PartVerdict{2, {jc, jc}, {jc}}, true},
      {"a fixed part", one, clean, false},
      {"more errors than were shown", many, PartVerdict{6, {jc, jc, jc}, {jc, shd}}, true},
      {"as many, the first ones other", many, PartVerdict{5, {shd, jc, jc}, {jc, shd}}, false},
      {"as many, a new kind among them", many, PartVerdict{5, {jc, jc, jc}, {jc, shd, bidi}}, true},
  };
  for (const auto& c : cases) {
    velnor::testing::PackageVerdict before, after;
    before["word/document.xml"] = c.before;
    after["word/document.xml"] = c.after;
    EXPECT_EQ(!velnor::testing::regressions(before, after).empty(), c.regressed) << c.what;
  }
  // A part the saved package alone has must be clean; one it no longer has
  // is no regression.
  velnor::testing::PackageVerdict read, saved;
  read["word/footer1.xml"] = one;
  saved["word/comments.xml"] = one;
  const auto found = velnor::testing::regressions(read, saved);
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found[0].part, "word/comments.xml");
  EXPECT_EQ(found[0].messages, std::vector<std::string>{jc});
}

// A new document validates with no error, and so does a new document after
// each writing tool; every tool succeeds on it, save those that need a theme
// part, which a new document lacks.
TEST(SchemaGateTest, NewDocumentAfterEachWritingTool) {
  VELNOR_REQUIRE_VALIDATOR();
  LibraryHarness h;
  GateRun run("new");
  const auto started = std::chrono::steady_clock::now();
  ASSERT_FALSE(h.call("create_document", R"({"doc_id":"blank"})").isError);
  run.saveAndClose(h, nullptr, "new document", "blank", (run.folder / "out" / "new.docx").string());
  int n = 0;
  for (const auto& c : gateCases()) {
    const std::string docId = "n" + std::to_string(n++);
    ASSERT_FALSE(h.call("create_document", Json({{"doc_id", docId}}).dump()).isError);
    std::map<std::string, std::string> values = run.values;
    std::optional<std::string> failed = runCalls(h, newDocumentContent(), docId, true, values);
    if (!failed) failed = runCalls(h, callsOf(c), docId, true, values);
    if (failed) {
      if (!c.realFilesOnly) run.faults.push_back(caseName(c) + " fails on a new document: " + *failed);
      h.server.sessions().removeSession(docId);
      continue;
    }
    run.saveAndClose(h, &c, "new document", docId, run.outPath("new", c));
  }
  std::cout << "NewDocumentAfterEachWritingTool: tools run and saved in " << secondsSince(started) << " s\n";
  judge("NewDocumentAfterEachWritingTool", run, {});
}

// Each writing tool on each real file of a group: no part of the saved
// package has an error it did not have when read. A call that a file
// refuses is recorded, not a failure; a tool that needs a theme must work
// on some file of the group.
void gateRealFiles(const std::string& testName, std::size_t group) {
  std::vector<std::string_view> files = realFileGroups().at(group);
  if (kSanitized) {
    // Under the sanitizers every call costs many times more: two files stand
    // for the sample there.
    if (group != 0) GTEST_SKIP() << "the sanitizer build runs the first group's first two files only";
    files.resize(2);
  }
  LibraryHarness h;
  GateRun run(testName);
  std::map<std::string, std::string> originals;  // corpus file name -> its copy
  const auto started = std::chrono::steady_clock::now();
  for (const auto name : files) {
    const fs::path source = velnor::testing::corpusFolder("public") / name;
    if (!fs::exists(source)) {
      run.faults.push_back(std::string(name) + ": not in the corpus (the gate names its files)");
      continue;
    }
    // Never opened in place: the server writes checkpoints beside a file.
    const fs::path copy = run.folder / "in" / name;
    fs::copy_file(source, copy);
    const std::string stem = copy.stem().string();
    const auto opened =
        h.call("open_document", Json({{"doc_id", "base"}, {"path", copy.string()}, {"autosave_every", 0}}).dump());
    if (opened.isError) {
      run.faults.push_back(std::string(name) + ": does not open: " + opened.text);
      continue;
    }
    originals[std::string(name)] = copy.string();
    // Something for every tool to act on: a second body paragraph and a
    // table where the file has none (tools act on paragraph 1 and table 0).
    std::size_t paragraphs = 0;
    bool table = false;
    for (const auto& child : h.doc("base").body.children) {
      if (child.asParagraph()) ++paragraphs;
      if (child.asTable()) table = true;
    }
    std::vector<Call> additions;
    for (; paragraphs < 2; ++paragraphs) additions.push_back(kParagraph);
    if (!table) additions.push_back(kTableAtEnd);
    std::map<std::string, std::string> none;
    if (const auto failed = runCalls(h, additions, "base", false, none)) {
      run.faults.push_back(std::string(name) + ": " + *failed);
      h.server.sessions().removeSession("base");
      continue;
    }
    // The file saved with no edit: whatever it shows, a tool did not do.
    Session untouched = *h.server.sessions().find("base");
    h.server.sessions().insert("plain", std::move(untouched));
    run.saveAndClose(h, nullptr, std::string(name), "plain", (run.folder / "out" / (stem + "__saved.docx")).string());
    for (const auto& c : gateCases()) {
      // A copy of the opened document: copies share every node, so each
      // tool starts from the file as read at no cost.
      Session session = *h.server.sessions().find("base");
      h.server.sessions().insert("t", std::move(session));
      std::map<std::string, std::string> values = run.values;
      if (const auto failed = runCalls(h, callsOf(c), "t", false, values)) {
        run.failedCalls.push_back(caseName(c) + " on " + std::string(name) + ": " + *failed);
        h.server.sessions().removeSession("t");
        continue;
      }
      ++run.successes[caseName(c)];
      run.saveAndClose(h, &c, std::string(name), "t", run.outPath(stem, c));
    }
    h.server.sessions().removeSession("base");
    std::cout << testName << ": " << name << " done at " << secondsSince(started) << " s\n";
  }
  std::cout << testName << ": tools run and saved in " << secondsSince(started) << " s\n";
  for (const auto& c : gateCases()) {
    if (c.realFilesOnly && !run.successes.count(caseName(c)) && !files.empty()) {
      run.faults.push_back(caseName(c) + " succeeds on no file of the group");
    }
  }
  judge(testName, run, originals);
}

TEST(SchemaGateTest, RealFilesGroupA) {
  VELNOR_REQUIRE_VALIDATOR();
  gateRealFiles("RealFilesGroupA", 0);
}

TEST(SchemaGateTest, RealFilesGroupB) {
  VELNOR_REQUIRE_VALIDATOR();
  gateRealFiles("RealFilesGroupB", 1);
}

TEST(SchemaGateTest, RealFilesGroupC) {
  VELNOR_REQUIRE_VALIDATOR();
  gateRealFiles("RealFilesGroupC", 2);
}

}  // namespace schema_gate_test
}  // namespace velnor::server
