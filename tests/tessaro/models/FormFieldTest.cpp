/*
 * Checks the exact XML that text fields, check boxes and drop-downs write as structured document
 * tags. A case builds a field, calls toXML and compares the whole string, so a change in element
 * order, escaping or spacing makes it fail. The three kinds share one frame: the name goes into
 * both alias and tag, then comes the element for the kind, then a single run showing the current
 * value.
 */
#include <gtest/gtest.h>

#include <string>

#include "tessaro/models/FormField.h"

namespace tessaro {
namespace form_field_test {

constexpr const char* kW14 = "http://schemas.microsoft.com/office/word/2010/wordml";

// An unset default and an empty one differ: std::nullopt shows ten spaces, while "" is kept and
// gives an empty w:t.
TEST(FormFieldTest, TextFieldsWriteTheirDefaultOrTenSpaces) {
  const struct {
    FormTextField field;
    std::string xml;
  } cases[] = {
      {{"Name", std::nullopt, std::nullopt, std::nullopt},
       "<w:sdt><w:sdtPr><w:alias w:val=\"Name\"/><w:tag w:val=\"Name\"/><w:text/></w:sdtPr>"
       "<w:sdtContent><w:r><w:t>          </w:t></w:r></w:sdtContent></w:sdt>"},
      // The name stands in both alias and tag, escaped; maxLength and help are not written.
      {{"R&D \"x\"", "<none>", 5, "help"},
       "<w:sdt><w:sdtPr><w:alias w:val=\"R&amp;D &quot;x&quot;\"/><w:tag w:val=\"R&amp;D &quot;x&quot;\"/>"
       "<w:text/></w:sdtPr><w:sdtContent><w:r><w:t>&lt;none&gt;</w:t></w:r></w:sdtContent></w:sdt>"},
      {{"e", "", std::nullopt, std::nullopt},
       "<w:sdt><w:sdtPr><w:alias w:val=\"e\"/><w:tag w:val=\"e\"/><w:text/></w:sdtPr>"
       "<w:sdtContent><w:r><w:t></w:t></w:r></w:sdtContent></w:sdt>"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.field.toXML(), c.xml);
}

TEST(FormFieldTest, CheckBoxesWriteTheBallotBoxOfTheirState) {
  // The flag and the glyph are passed separately but must agree. The bytes E2 98 92 are UTF-8 for
  // U+2612, the code named in w14:checkedState, and E2 98 90 are U+2610 from w14:uncheckedState.
  auto expected = [](const char* checked, const char* glyph) {
    return std::string("<w:sdt><w:sdtPr><w:alias w:val=\"Agree\"/><w:tag w:val=\"Agree\"/>") +
           "<w14:checkbox xmlns:w14=\"" + kW14 + "\"><w14:checked w14:val=\"" + checked + "\"/>" +
           "<w14:checkedState w14:val=\"2612\" w14:font=\"MS Gothic\"/>"
           "<w14:uncheckedState w14:val=\"2610\" w14:font=\"MS Gothic\"/></w14:checkbox></w:sdtPr>"
           "<w:sdtContent><w:r><w:rPr><w:rFonts w:ascii=\"MS Gothic\" w:hAnsi=\"MS Gothic\" w:hint=\"eastAsia\"/>"
           "</w:rPr><w:t>" +
           glyph + "</w:t></w:r></w:sdtContent></w:sdt>";
  };
  // The stored symbols do not change what is written.
  EXPECT_EQ((FormCheckbox{"Agree", true, "x", "o"}.toXML()), expected("1", "\xE2\x98\x92"));
  EXPECT_EQ((FormCheckbox{"Agree", false, "x", "o"}.toXML()), expected("0", "\xE2\x98\x90"));
}

TEST(FormFieldTest, DropDownsListEveryOptionAndShowTheSelectedOne) {
  const std::string items =
      "<w:listItem w:displayText=\"A\" w:value=\"0\"/><w:listItem w:displayText=\"B&amp;C\" w:value=\"1\"/>"
      "<w:listItem w:displayText=\"C\" w:value=\"2\"/>";
  // The index is limited at the upper end alone. With three options 7 becomes 2, and with none 0
  // becomes -1, the count minus one. Negative values are stored as given and show no text.
  const struct {
    std::vector<std::string> options;
    std::int64_t given;
    std::int64_t stored;
    std::string list;
    std::string shown;
  } cases[] = {
      {{"A", "B&C", "C"}, 1, 1, items, "B&amp;C"},
      {{"A", "B&C", "C"}, 7, 2, items, "C"},  // past the end: the last option
      {{"A", "B&C", "C"}, -1, -1, items, ""},
      {{}, 0, -1, "", ""},
      {{}, -3, -3, "", ""},
  };
  for (const auto& c : cases) {
    // The constructor adjusts the index, so the stored value can be checked before anything is
    // written.
    const FormDropdown dropdown("Pick", c.options, c.given);
    EXPECT_EQ(dropdown.selectedIndex, c.stored);
    EXPECT_EQ(dropdown.toXML(), "<w:sdt><w:sdtPr><w:alias w:val=\"Pick\"/><w:tag w:val=\"Pick\"/><w:dropDownList>" +
                                    c.list + "</w:dropDownList></w:sdtPr><w:sdtContent><w:r><w:t>" + c.shown +
                                    "</w:t></w:r></w:sdtContent></w:sdt>")
        << c.given;
  }
}

}  // namespace form_field_test
}  // namespace tessaro
