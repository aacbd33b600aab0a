/*
 * Builds form fields as model objects, turns them into XML and appends that XML to a listed
 * paragraph through one shared helper, which also declares the extensions the markup needs and
 * marks the document part. The table of contents call only supplies a default position, and the
 * merge field placeholder is plain text that touches no document.
 */
#include "tessaro/operations/FieldInsertion.h"

#include <iterator>
#include <utility>

#include "tessaro/errors/WordError.h"
#include "tessaro/models/FormField.h"
#include "tessaro/operations/BlockInsertion.h"
#include "tessaro/operations/BuiltMarkupReading.h"
#include "tessaro/operations/ContentControlInsertion.h"

namespace tessaro {
namespace {


// The runs `xml` reads as, appended to the index-th listed paragraph: they
// write `xml` as it is.
void appendInlineXML(WordDocument& document, std::int64_t index, std::string xml) {
  // Read before the paragraph is opened for editing, so markup that fails to read leaves it
  // untouched. `xml` must stay intact here, as declareBodyExtensions reads it again below.
  std::vector<ParagraphChild> children = readBuiltRuns(xml);
  auto& into = document.editListedParagraph(index).children;
  into.insert(into.end(), std::make_move_iterator(children.begin()), std::make_move_iterator(children.end()));
  declareBodyExtensions(document, xml);  // a check box is Word 2010 markup
  document.markPartDirty(kDocumentPart);
}

}  // namespace

void insertTableOfContents(WordDocument& document, std::optional<std::int64_t> at, std::optional<std::string> title,
                           HeadingLevels headingLevels, bool includePageNumbers, bool useHyperlinks) {
  // Unwrapping the index selects the overload that takes a plain number; passing `at` itself would
  // call this function again without end.
  insertTableOfContents(document, at.value_or(0), std::move(title), headingLevels, includePageNumbers, useHyperlinks);
}

void insertTextField(WordDocument& document, std::int64_t at, std::string name,
                     std::optional<std::string> defaultValue, std::optional<std::int64_t> maxLength) {
  const FormTextField field{std::move(name), std::move(defaultValue), maxLength, std::nullopt};
  appendInlineXML(document, at, field.toXML());
}

void insertCheckbox(WordDocument& document, std::int64_t at, std::string name, bool isChecked) {
  // The literals are the UTF-8 bytes of U+2612, a box with an X, and U+2610, an empty box.
  const FormCheckbox box{std::move(name), isChecked, "\xE2\x98\x92", "\xE2\x98\x90"};
  appendInlineXML(document, at, box.toXML());
}

void insertDropdown(WordDocument& document, std::int64_t at, std::string name, std::vector<std::string> options,
                    std::int64_t selectedIndex) {
  const FormDropdown dropdown(std::move(name), std::move(options), selectedIndex);
  appendInlineXML(document, at, dropdown.toXML());
}

std::string mergeFieldPlaceholder(std::string_view fieldName) {
  return "\u00AB" + std::string(fieldName) + "\u00BB";
}

void appendInlineXMLToParagraph(WordDocument& document, std::int64_t index, std::string xml) {
  appendInlineXML(document, index, std::move(xml));
}

}  // namespace tessaro
