#include "tessaro/errors/NoteError.h"

#include <string>

namespace tessaro {

NoteError NoteErrorCases::footnoteNotFound(std::int64_t id) {
  return {Case::footnoteNotFound, "Footnote with id " + std::to_string(id) + " not found", {}, {id}};
}
NoteError NoteErrorCases::endnoteNotFound(std::int64_t id) {
  return {Case::endnoteNotFound, "Endnote with id " + std::to_string(id) + " not found", {}, {id}};
}
NoteError NoteErrorCases::invalidParagraphIndex(std::int64_t index) {
  return {Case::invalidParagraphIndex, "Invalid paragraph index: " + std::to_string(index), {}, {index}};
}

}  // namespace tessaro
