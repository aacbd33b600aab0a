// A document holding every kind of field, equation and block the library
// builds, saved and converted by LibreOffice: what Word computes (sequence
// numbers, captions, a table of contents) and what it shows (equations, form
// fields, repeating sections, a picture) must make a package an office suite
// opens.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "sumerel/LaTeXMathParser.h"
#include "tessaro/math/MathComponent.h"
#include "tessaro/models/ComplexField.h"
#include "tessaro/models/FormField.h"
#include "tessaro/models/RepeatingSection.h"
#include "tessaro/models/SequenceField.h"
#include "tessaro/models/TableOfContents.h"
#include "tessaro/models/TextScope.h"
#include "tessaro/operations/BlockInsertion.h"
#include "tessaro/operations/CaptionSequenceWrapping.h"
#include "tessaro/operations/ContentControlInsertion.h"
#include "tessaro/operations/ImageInsertion.h"
#include "tessaro/operations/SequenceFieldUpdate.h"
#include "tessaro/reader/DocxReader.h"
#include "tessaro/support/LibreOffice.h"
#include "tessaro/writer/DocxWriter.h"

namespace tessaro {
namespace fields_and_math_libre_office_test {

namespace fs = std::filesystem;

// A 1 x 1 PNG.
constexpr unsigned char kPixel[] = {
    0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A, 0x00, 0x00, 0x00, 0x0D, 0x49, 0x48, 0x44, 0x52, 0x00, 0x00,
    0x00, 0x01, 0x00, 0x00, 0x00, 0x01, 0x08, 0x06, 0x00, 0x00, 0x00, 0x1F, 0x15, 0xC4, 0x89, 0x00, 0x00, 0x00,
    0x0D, 0x49, 0x44, 0x41, 0x54, 0x78, 0x9C, 0x63, 0xF8, 0xCF, 0xC0, 0xF0, 0x1F, 0x00, 0x05, 0x00, 0x01, 0xFF,
    0x89, 0x99, 0x3D, 0x1D, 0x00, 0x00, 0x00, 0x00, 0x49, 0x45, 0x4E, 0x44, 0xAE, 0x42, 0x60, 0x82};

// Carries ready-made XML into a paragraph's children. Only rawXML is set; text and properties stay
// at their defaults.
Run rawRun(std::string xml) {
  Run run;
  run.rawXML = std::move(xml);
  return run;
}

TEST(FieldsAndMathLibreOfficeTest, ADocumentHoldingEveryKindIsReadBackAndConverts) {
  // The process id keeps test processes running at the same time out of each other's folder. Since
  // a failed run leaves its folder behind, an earlier one under the same id is cleared first.
  const fs::path root = fs::temp_directory_path() / ("velnor-fields-math-" + std::to_string(::getpid()));
  fs::remove_all(root);
  fs::create_directories(root);
  {
    // The inner block closes the stream, so the bytes are on disk before insertImage is given the
    // path.
    std::ofstream png(root / "pixel.png", std::ios::binary);
    png.write(reinterpret_cast<const char*>(kPixel), sizeof kPixel);
  }

  WordDocument document;
  document.appendParagraph(Paragraph("Heading of the report"));
  // The number is typed by hand here; wrapCaptionSequenceFields later finds it by pattern and puts
  // a sequence field in its place.
  document.appendParagraph(Paragraph("Figure 7: the measured curve"));
  Paragraph form("Name: ");
  form.children.emplace_back(rawRun(FormTextField{.name = "Name", .defaultValue = "Ada"}.toXML()));
  form.children.emplace_back(rawRun(FormCheckbox{.name = "Agree", .isChecked = true, .checkedSymbol = "\u2612", .uncheckedSymbol = "\u2610"}.toXML()));
  form.children.emplace_back(rawRun(FormDropdown("Colour", {"red", "green"}, 1).toXML()));
  document.appendParagraph(std::move(form));
  Paragraph sequence("Table ");
  sequence.children.emplace_back(rawRun(toFieldXML(SequenceField::table())));
  document.appendParagraph(std::move(sequence));
  Paragraph equation("Inline ");
  // The parsed formula is put inside an m:oMath element that declares the m prefix itself.
  equation.children.emplace_back(
      rawRun("<m:oMath xmlns:m=\"http://schemas.openxmlformats.org/officeDocument/2006/math\">" + toOMML(sumerel::LaTeXMathParser::parse("\\frac{a+b}{\\sqrt{x^2}}")) + "</m:oMath>"));
  document.appendParagraph(std::move(equation));
  document.appendParagraph(Paragraph("Closing words"));

  // The insertions run one after another on the same document, so each index below is read against
  // what the earlier calls left. Moving a call changes where the later ones land.
  insertTableOfContents(document, 0, std::string("Contents"), HeadingLevels::between(1, 3), true, true);
  insertEquation(document, InsertLocation::paragraphIndex(3), sumerel::LaTeXMathParser::parse("E = mc^2"), true);
  RepeatingSection section =
      RepeatingSection::make("items", "Items", {RepeatingSectionItem::make("one", "First item")}, true, "Items");
  // The id is taken from the document before the section goes in, so that its control gets one of
  // its own.
  section.sdt.id = allocateSdtId(document);
  insertRepeatingSectionAt(document, section, 4);
  // The place is given by the first "Closing" in the text, which the blocks inserted before it do
  // not shift.
  insertImage(document, (root / "pixel.png").string(), 20, 10, InsertLocation::afterText("Closing", 1), "Pixel",
              "One pixel");
  const WrapCaptionResult wrapped = wrapCaptionSequenceFields(
      document, "Figure (\\d+)", 0, "Figure", SequenceField::SequenceFormat::arabic, TextScope::body, true,
      std::string("_Ref${number}"));
  // One paragraph reads "Figure" followed by digits, so one field is expected.
  EXPECT_EQ(wrapped.fieldsInserted, 1);
  // Runs after the wrapping, so that the caption's new field is among those updated.
  updateAllFields(document, false);

  const fs::path saved = root / "everything.docx";
  DocxWriter::write(document, saved.string());
  // Reading back comes before the search for LibreOffice, so this half of the test counts even
  // where the suite is not installed.
  WordDocument again = DocxReader::read(saved.string());
  const std::string text = again.getText();
  for (const char* expected : {"Heading of the report", "Closing words", "Name: "}) {
    EXPECT_NE(text.find(expected), std::string::npos) << expected;
  }
  // Closed before the folder holding its file is removed.
  again.close();

  const auto soffice = officetest::office();
  if (!soffice) {
    // GTEST_SKIP leaves the test at once, so the folder has to go first.
    fs::remove_all(root);
    GTEST_SKIP() << "LibreOffice (soffice) is not installed; the conversion check is skipped";
  }
  officetest::expectConvertToPDF(*soffice, {saved}, root);
  // After any failed check the folder stays, with the saved document in it to look at.
  if (!HasFailure()) fs::remove_all(root);
}

}  // namespace fields_and_math_libre_office_test
}  // namespace tessaro
