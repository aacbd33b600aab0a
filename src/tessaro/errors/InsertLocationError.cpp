/*
 * Builds the errors for insert locations, with the details held only in texts() and numbers(),
 * since the message is just the case name.
 */
#include "tessaro/errors/InsertLocationError.h"

namespace tessaro {

InsertLocationError InsertLocationErrorCases::invalidParagraphIndex(std::int64_t index) {
  return {Case::invalidParagraphIndex, "invalidParagraphIndex", {}, {index}};
}
InsertLocationError InsertLocationErrorCases::imageIdNotFound(const std::string& imageId) {
  return {Case::imageIdNotFound, "imageIdNotFound", {imageId}};
}
InsertLocationError InsertLocationErrorCases::tableIndexOutOfRange(std::int64_t tableIndex) {
  return {Case::tableIndexOutOfRange, "tableIndexOutOfRange", {}, {tableIndex}};
}
InsertLocationError InsertLocationErrorCases::tableCellOutOfRange(std::int64_t tableIndex, std::int64_t row,
                                                                  std::int64_t col) {
  // Table 2, row 0, column 5 gives numbers() of 2, 0, 5; value() returns only the 2, and callers
  // rely on this order.
  return {Case::tableCellOutOfRange, "tableCellOutOfRange", {}, {tableIndex, row, col}};
}
InsertLocationError InsertLocationErrorCases::textNotFound(const std::string& searchText, std::int64_t instance) {
  // Fills both lists, so payload() and value() are each meaningful here.
  return {Case::textNotFound, "textNotFound", {searchText}, {instance}};
}
InsertLocationError InsertLocationErrorCases::inlineModeRequiresParagraphIndex() {
  return {Case::inlineModeRequiresParagraphIndex, "inlineModeRequiresParagraphIndex"};
}

}  // namespace tessaro
