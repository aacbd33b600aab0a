/*
 * Maps a tool name to the member function that serves it and runs that function. One static table
 * pairs names with member pointers, and a hash index over it, built at the first call, answers the
 * lookups. A call ends in one of three ways: an unlisted name throws a WordError, a listed name
 * with a null pointer throws a not-implemented error, and any other name runs its handler on the
 * current server, whose string goes back to the caller unchanged. The index points into the table,
 * so the two have to live equally long.
 */
#include <stdexcept>
#include <string>
#include <unordered_map>

#include "server/WordMCPServer.h"
#include "tessaro/errors/WordError.h"

namespace velnor::server {
namespace {

// Answer for a catalogued tool whose handler has not landed yet.
class NotImplementedError : public std::runtime_error {
 public:
  // The tool name becomes part of the message, so whoever reports the error can tell which tool
  // was meant: for replace_text, what() gives "Not implemented yet: replace_text". The class sits
  // in the unnamed namespace, so other source files cannot catch it by its own type; they see it
  // as std::runtime_error or std::exception.
  explicit NotImplementedError(const std::string& name) : std::runtime_error("Not implemented yet: " + name) {}
};

}  // namespace

// Gives a reference to one array, built on the first call and shared by all server objects. A null
// handler marks a tool as known but not served; putting a member pointer in its place is all the
// dispatch needs to serve it. The size is fixed by kToolCount, so the constant and the rows have
// to change together: one row too many does not compile, while one too few is accepted and leaves
// a default entry at the end. Row order has no effect on dispatch, which goes by name, but a name
// belongs in one row only.
const std::array<WordMCPServer::ToolRoute, kToolCount>& WordMCPServer::dispatchTable() {
  // Each comment names the handler method the tool is served by.
  static const std::array<ToolRoute, kToolCount> kRoutes = {{
      {"create_document", &WordMCPServer::createDocument},  // createDocument
      {"open_document", &WordMCPServer::openDocument},  // openDocument
      {"save_document", &WordMCPServer::saveDocument},  // saveDocument
      {"close_document", &WordMCPServer::closeDocument},  // closeDocument
      {"finalize_document", &WordMCPServer::finalizeDocument},  // finalizeDocument
      {"get_document_session_state", &WordMCPServer::getDocumentSessionState},  // getDocumentSessionState
      {"get_session_state", &WordMCPServer::getSessionState},  // getSessionState
      {"revert_to_disk", &WordMCPServer::revertToDisk},  // revertToDisk
      {"reload_from_disk", &WordMCPServer::reloadFromDisk},  // reloadFromDisk
      {"check_disk_drift", &WordMCPServer::checkDiskDrift},  // checkDiskDrift
      {"list_open_documents", &WordMCPServer::listOpenDocuments},  // listOpenDocuments
      {"get_document_info", &WordMCPServer::getDocumentInfo},  // getDocumentInfo
      {"get_text", &WordMCPServer::getText},  // getText
      {"get_paragraphs", &WordMCPServer::getParagraphs},  // getParagraphs
      {"insert_paragraph", &WordMCPServer::insertParagraph},  // insertParagraph
      {"update_paragraph", &WordMCPServer::updateParagraph},  // updateParagraph
      {"delete_paragraph", &WordMCPServer::deleteParagraph},  // deleteParagraph
      {"replace_text", nullptr},  // replaceText
      {"replace_text_batch", nullptr},  // replaceTextBatch
      {"format_text", nullptr},  // formatText
      {"set_paragraph_format", nullptr},  // setParagraphFormat
      {"apply_style", nullptr},  // applyStyle
      {"insert_table", nullptr},  // insertTable
      {"get_tables", nullptr},  // getTables
      {"update_cell", nullptr},  // updateCell
      {"delete_table", nullptr},  // deleteTable
      {"merge_cells", nullptr},  // mergeCells
      {"set_table_style", nullptr},  // setTableStyle
      {"list_styles", nullptr},  // listStyles
      {"create_style", nullptr},  // createStyle
      {"update_style", nullptr},  // updateStyle
      {"delete_style", nullptr},  // deleteStyle
      {"insert_bullet_list", nullptr},  // insertBulletList
      {"insert_numbered_list", nullptr},  // insertNumberedList
      {"set_list_level", nullptr},  // setListLevel
      {"set_page_size", nullptr},  // setPageSize
      {"set_page_margins", nullptr},  // setPageMargins
      {"set_page_orientation", nullptr},  // setPageOrientation
      {"insert_page_break", nullptr},  // insertPageBreak
      {"insert_section_break", nullptr},  // insertSectionBreak
      {"add_header", nullptr},  // addHeader
      {"update_header", nullptr},  // updateHeader
      {"add_footer", nullptr},  // addFooter
      {"update_footer", nullptr},  // updateFooter
      {"insert_page_number", nullptr},  // insertPageNumber
      {"insert_image", nullptr},  // insertImage
      {"insert_image_from_path", nullptr},  // insertImageFromPath
      {"update_image", nullptr},  // updateImage
      {"delete_image", nullptr},  // deleteImage
      {"list_images", nullptr},  // listImages
      {"export_image", nullptr},  // exportImage
      {"export_all_images", nullptr},  // exportAllImages
      {"set_image_style", nullptr},  // setImageStyle
      {"export_text", nullptr},  // exportText
      {"export_markdown", nullptr},  // exportMarkdown
      {"insert_hyperlink", nullptr},  // insertHyperlink
      {"insert_internal_link", nullptr},  // insertInternalLink
      {"update_hyperlink", nullptr},  // updateHyperlink
      {"delete_hyperlink", nullptr},  // deleteHyperlink
      {"insert_bookmark", nullptr},  // insertBookmark
      {"delete_bookmark", nullptr},  // deleteBookmark
      {"insert_comment", nullptr},  // insertComment
      {"update_comment", nullptr},  // updateComment
      {"delete_comment", nullptr},  // deleteComment
      {"list_comments", nullptr},  // listComments
      {"enable_track_changes", nullptr},  // enableTrackChanges
      {"disable_track_changes", nullptr},  // disableTrackChanges
      {"accept_revision", nullptr},  // acceptRevision
      {"reject_revision", nullptr},  // rejectRevision
      {"insert_text_as_revision", nullptr},  // insertTextAsRevision
      {"delete_text_as_revision", nullptr},  // deleteTextAsRevision
      {"move_text_as_revision", nullptr},  // moveTextAsRevision
      {"insert_footnote", nullptr},  // insertFootnote
      {"delete_footnote", nullptr},  // deleteFootnote
      {"insert_endnote", nullptr},  // insertEndnote
      {"delete_endnote", nullptr},  // deleteEndnote
      {"insert_toc", nullptr},  // insertTOC
      {"insert_text_field", nullptr},  // insertTextField
      {"insert_checkbox", nullptr},  // insertCheckbox
      {"insert_dropdown", nullptr},  // insertDropdown
      {"insert_equation", nullptr},  // insertEquation
      {"set_paragraph_border", nullptr},  // setParagraphBorder
      {"set_paragraph_shading", nullptr},  // setParagraphShading
      {"set_character_spacing", nullptr},  // setCharacterSpacing
      {"set_text_effect", nullptr},  // setTextEffect
      {"reply_to_comment", nullptr},  // replyToComment
      {"resolve_comment", nullptr},  // resolveComment
      {"insert_floating_image", nullptr},  // insertFloatingImage
      {"insert_if_field", nullptr},  // insertIfField
      {"insert_calculation_field", nullptr},  // insertCalculationField
      {"insert_date_field", nullptr},  // insertDateField
      {"insert_page_field", nullptr},  // insertPageField
      {"insert_merge_field", nullptr},  // insertMergeField
      {"insert_sequence_field", nullptr},  // insertSequenceField
      {"insert_content_control", nullptr},  // insertContentControl
      {"insert_repeating_section", nullptr},  // insertRepeatingSection
      {"list_content_controls", nullptr},  // listContentControls
      {"get_content_control", nullptr},  // getContentControl
      {"list_repeating_section_items", nullptr},  // listRepeatingSectionItems
      {"update_content_control_text", nullptr},  // updateContentControlText
      {"replace_content_control_content", nullptr},  // replaceContentControlContentTool
      {"delete_content_control", nullptr},  // deleteContentControlTool
      {"update_repeating_section_item", nullptr},  // updateRepeatingSectionItem
      {"list_custom_xml_parts", nullptr},  // listCustomXmlParts
      {"get_style_inheritance_chain", nullptr},  // getStyleInheritanceChain
      {"link_styles", nullptr},  // linkStylesTool
      {"set_latent_styles", nullptr},  // setLatentStylesTool
      {"add_style_name_alias", nullptr},  // addStyleNameAliasTool
      {"list_numbering_definitions", nullptr},  // listNumberingDefinitions
      {"get_numbering_definition", nullptr},  // getNumberingDefinition
      {"create_numbering_definition", nullptr},  // createNumberingDefinition
      {"override_numbering_level", nullptr},  // overrideNumberingLevel
      {"assign_numbering_to_paragraph", nullptr},  // assignNumberingToParagraph
      {"continue_list", nullptr},  // continueListTool
      {"start_new_list", nullptr},  // startNewListTool
      {"gc_orphan_numbering", nullptr},  // gcOrphanNumbering
      {"set_line_numbers_for_section", nullptr},  // setLineNumbersForSection
      {"set_section_vertical_alignment", nullptr},  // setSectionVerticalAlignment
      {"set_page_number_format", nullptr},  // setPageNumberFormat
      {"set_section_break_type", nullptr},  // setSectionBreakType
      {"set_title_page_distinct", nullptr},  // setTitlePageDistinct
      {"set_section_header_footer_references", nullptr},  // setSectionHeaderFooterReferences
      {"get_all_sections", nullptr},  // getAllSections
      {"set_table_conditional_style", nullptr},  // setTableConditionalStyleTool
      {"insert_nested_table", nullptr},  // insertNestedTableTool
      {"set_table_layout", nullptr},  // setTableLayoutTool
      {"set_header_row", nullptr},  // setHeaderRowTool
      {"set_table_indent", nullptr},  // setTableIndentTool
      {"insert_url_hyperlink", nullptr},  // insertUrlHyperlinkTool
      {"insert_bookmark_hyperlink", nullptr},  // insertBookmarkHyperlinkTool
      {"insert_email_hyperlink", nullptr},  // insertEmailHyperlinkTool
      {"enable_even_odd_headers", nullptr},  // enableEvenOddHeadersTool
      {"link_section_header_to_previous", nullptr},  // linkSectionHeaderToPreviousTool
      {"unlink_section_header_from_previous", nullptr},  // unlinkSectionHeaderFromPreviousTool
      {"get_section_header_map", nullptr},  // getSectionHeaderMapTool
      {"insert_text", &WordMCPServer::insertText},  // insertText
      {"get_document_text", &WordMCPServer::getDocumentText},  // getDocumentText
      {"search_text", nullptr},  // searchText
      {"search_text_batch", nullptr},  // searchTextBatch
      {"list_hyperlinks", nullptr},  // listHyperlinks
      {"list_bookmarks", nullptr},  // listBookmarks
      {"list_footnotes", nullptr},  // listFootnotes
      {"list_endnotes", nullptr},  // listEndnotes
      {"get_revisions", nullptr},  // getRevisions
      {"accept_all_revisions", nullptr},  // acceptAllRevisions
      {"reject_all_revisions", nullptr},  // rejectAllRevisions
      {"set_document_properties", nullptr},  // setDocumentProperties
      {"get_document_properties", nullptr},  // getDocumentProperties
      {"get_paragraph_runs", nullptr},  // getParagraphRuns
      {"get_text_with_formatting", nullptr},  // getTextWithFormatting
      {"search_by_formatting", nullptr},  // searchByFormatting
      {"search_text_with_formatting", nullptr},  // searchTextWithFormatting
      {"list_all_formatted_text", nullptr},  // listAllFormattedText
      {"get_word_count_by_section", nullptr},  // getWordCountBySection
      {"compare_documents", nullptr},  // compareDocuments
      {"export_revision_summary_markdown", nullptr},  // exportRevisionSummaryMarkdown
      {"compare_documents_markdown", nullptr},  // compareDocumentsMarkdown
      {"export_comment_threads_markdown", nullptr},  // exportCommentThreadsMarkdown
      {"set_columns", nullptr},  // setColumns
      {"insert_column_break", nullptr},  // insertColumnBreak
      {"set_line_numbers", nullptr},  // setLineNumbers
      {"set_page_borders", nullptr},  // setPageBorders
      {"insert_symbol", nullptr},  // insertSymbol
      {"set_text_direction", nullptr},  // setTextDirection
      {"insert_drop_cap", nullptr},  // insertDropCap
      {"insert_horizontal_line", nullptr},  // insertHorizontalLine
      {"set_widow_orphan", nullptr},  // setWidowOrphan
      {"set_keep_with_next", nullptr},  // setKeepWithNext
      {"insert_watermark", nullptr},  // insertWatermark
      {"insert_image_watermark", nullptr},  // insertImageWatermark
      {"remove_watermark", nullptr},  // removeWatermark
      {"protect_document", nullptr},  // protectDocument
      {"unprotect_document", nullptr},  // unprotectDocument
      {"set_document_password", nullptr},  // setDocumentPassword
      {"remove_document_password", nullptr},  // removeDocumentPassword
      {"restrict_editing_region", nullptr},  // restrictEditingRegion
      {"get_theme", nullptr},  // getTheme
      {"update_theme_fonts", nullptr},  // updateThemeFonts
      {"update_theme_color", nullptr},  // updateThemeColor
      {"set_theme", nullptr},  // setTheme
      {"list_headers", nullptr},  // listHeaders
      {"get_header", nullptr},  // getHeaderTool
      {"delete_header", nullptr},  // deleteHeader
      {"list_watermarks", nullptr},  // listWatermarks
      {"get_watermark", nullptr},  // getWatermark
      {"list_footers", nullptr},  // listFooters
      {"get_footer", nullptr},  // getFooterTool
      {"delete_footer", nullptr},  // deleteFooter
      {"list_comment_threads", nullptr},  // listCommentThreads
      {"get_comment_thread", nullptr},  // getCommentThread
      {"sync_extended_comments", nullptr},  // syncExtendedComments
      {"list_people", nullptr},  // listPeople
      {"add_person", nullptr},  // addPerson
      {"update_person", nullptr},  // updatePerson
      {"delete_person", nullptr},  // deletePerson
      {"get_endnote", nullptr},  // getEndnoteTool
      {"update_endnote", nullptr},  // updateEndnoteTool
      {"get_footnote", nullptr},  // getFootnoteTool
      {"update_footnote", nullptr},  // updateFootnoteTool
      {"get_web_settings", nullptr},  // getWebSettings
      {"update_web_settings", nullptr},  // updateWebSettings
      {"insert_caption", nullptr},  // insertCaption
      {"wrap_caption_seq", nullptr},  // wrapCaptionSeq
      {"list_captions", nullptr},  // listCaptionsHandler
      {"get_caption", nullptr},  // getCaptionHandler
      {"update_caption", nullptr},  // updateCaptionHandler
      {"delete_caption", nullptr},  // deleteCaptionHandler
      {"update_all_fields", nullptr},  // updateAllFieldsHandler
      {"list_equations", nullptr},  // listEquationsHandler
      {"get_equation", nullptr},  // getEquationHandler
      {"update_equation", nullptr},  // updateEquationHandler
      {"delete_equation", nullptr},  // deleteEquationHandler
      {"insert_cross_reference", nullptr},  // insertCrossReference
      {"insert_table_of_figures", nullptr},  // insertTableOfFigures
      {"insert_index_entry", nullptr},  // insertIndexEntry
      {"insert_index", nullptr},  // insertIndex
      {"set_language", nullptr},  // setLanguage
      {"set_keep_lines", nullptr},  // setKeepLines
      {"insert_tab_stop", nullptr},  // insertTabStop
      {"clear_tab_stops", nullptr},  // clearTabStops
      {"set_page_break_before", nullptr},  // setPageBreakBefore
      {"set_outline_level", nullptr},  // setOutlineLevel
      {"insert_continuous_section_break", nullptr},  // insertContinuousSectionBreak
      {"get_section_properties", nullptr},  // getSectionProperties
      {"add_row_to_table", nullptr},  // addRowToTable
      {"add_column_to_table", nullptr},  // addColumnToTable
      {"delete_row_from_table", nullptr},  // deleteRowFromTable
      {"delete_column_from_table", nullptr},  // deleteColumnFromTable
      {"set_cell_width", nullptr},  // setCellWidth
      {"set_row_height", nullptr},  // setRowHeight
      {"set_table_alignment", nullptr},  // setTableAlignment
      {"set_cell_vertical_alignment", nullptr},  // setCellVerticalAlignment
      {"checkpoint", &WordMCPServer::checkpoint},  // checkpoint
      {"recover_from_autosave", &WordMCPServer::recoverFromAutosave},  // recoverFromAutosave
  }};
  // The array has static storage, so the reference stays valid after the return and is the same on
  // each call. Returning the array by value instead would leave the index in executeToolTask with
  // pointers into a temporary that is already gone.
  return kRoutes;
}

// Runs one tool call on the calling thread. Names are compared byte for byte: get_text runs
// getText, while Get_Text counts as unknown. The arguments are passed on unread, so checking them
// is the handler's business. Nothing is caught here: what a handler throws reaches the caller by
// the same way as the two errors thrown below. No lock is taken either; the index is only read
// once built, so lookups may overlap, but the state the handlers work on gets no protection from
// this function.
std::string WordMCPServer::executeToolTask(const std::string& name, const Json& args) {
  // The lambda is called on the spot, so the index is complete before the first lookup. Static
  // initialisation runs once, and another thread arriving meanwhile waits for it to end. The
  // lambda captures nothing, so the index depends on no particular server object and serves them
  // all. If building it throws, the next call starts again.
  static const auto kIndex = [] {
    // The index owns neither names nor rows: its keys are views of the names in the table, its
    // values the addresses of the rows. That holds because the table is constant and stays where
    // it is. A key made from a temporary string would dangle as soon as that string went.
    std::unordered_map<std::string_view, const ToolRoute*> index;
    // The loop variable has to be a reference: &route is then the address of the row itself,
    // whereas a copy would give the address of a variable that ends with each round. Rows with a
    // null handler are indexed as well, which is how a lookup can tell a tool not served yet from
    // an unknown name. emplace leaves an existing key alone, so if a name stood in two rows, the
    // first would win and the second would be passed over without an error.
    for (const auto& route : dispatchTable()) index.emplace(route.name, &route);
    // Handing the map out does not disturb its values, since they point at the table's rows and
    // not into the map.
    return index;
  }();
  // The string is turned into a view for the search, without copying its characters. The view is
  // needed only while find runs, so the index keeps no hold on the caller's string. Hashing spares
  // a walk through all 234 rows on each call.
  auto it = kIndex.find(name);
  // This test has to come before the handler is looked at, because the end iterator refers to no
  // entry and reading through it is undefined behaviour. A misspelt name such as get_txt, which
  // stands in no row, leaves here.
  if (it == kIndex.end()) throw tessaro::WordError::unknownTool(name);
  // Calling through a null member pointer is undefined behaviour, so such rows are turned away
  // before the call. For replace_text the row is found but holds nullptr, and the error is thrown;
  // for insert_text the row holds &WordMCPServer::insertText, and control goes on.
  if (it->second->handler == nullptr) throw NotImplementedError(name);
  // A member pointer needs an object to run on, here the server that got the call. The parentheses
  // around this->*(...) are required: a function call binds tighter than ->*, so without them the
  // code would try to call the handler by itself and not compile. For the name checkpoint, the
  // line amounts to this->checkpoint(args).
  return (this->*(it->second->handler))(args);
}

}  // namespace velnor::server
