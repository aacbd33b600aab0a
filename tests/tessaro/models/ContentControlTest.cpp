/*
 * Checks the XML of content controls: the properties in w:sdtPr, their order, and the content with
 * nested controls after it. Properties come from two sources, the fields of StructuredDocumentTag
 * and the rawChildren kept from a file, and toSdtPrXML merges them into one sequence in schema
 * order. The type field decides which kind element closes that sequence, and a kept element is
 * used only if it fits the type. The factories, the raw values of the lock and the error messages
 * are checked at the end.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tessaro/models/ContentControl.h"

namespace tessaro {
namespace content_control_test {

// A control with neither content nor children still writes one run with empty text, so
// w:sdtContent is not left empty.
const std::string kEmptyRun = "<w:r><w:t></w:t></w:r>";

ContentControl ofType(SDTType type) {
  ContentControl c;
  c.sdt.type = type;
  return c;
}

// Rich text is the kind without an element of its own. The kinds from Word's extensions declare
// their w14 or w15 prefix on the element itself, so the output does not rely on the root of the
// document.
TEST(ContentControlTest, KindElements) {
  const std::vector<std::pair<SDTType, std::string>> cases = {
      {SDTType::richText, ""},
      {SDTType::plainText, "<w:text/>"},
      {SDTType::picture, "<w:picture/>"},
      {SDTType::date, "<w:date/>"},
      {SDTType::dropDownList, "<w:dropDownList/>"},
      {SDTType::comboBox, "<w:comboBox/>"},
      {SDTType::checkbox, "<w14:checkbox xmlns:w14=\"http://schemas.microsoft.com/office/word/2010/wordml\"/>"},
      {SDTType::bibliography, "<w:bibliography/>"},
      {SDTType::citation, "<w:citation/>"},
      {SDTType::group, "<w:group/>"},
      {SDTType::repeatingSection,
       "<w15:repeatingSection xmlns:w15=\"http://schemas.microsoft.com/office/word/2012/wordml\"/>"},
      {SDTType::repeatingSectionItem,
       "<w15:repeatingSectionItem xmlns:w15=\"http://schemas.microsoft.com/office/word/2012/wordml\"/>"},
  };
  for (const auto& [type, element] : cases) {
    EXPECT_EQ(ofType(type).toXML(),
              "<w:sdt><w:sdtPr>" + element + "</w:sdtPr><w:sdtContent>" + kEmptyRun + "</w:sdtContent></w:sdt>");
  }
}

// Entries of a list stand in its kind element, escaped; a kind element kept
// from a file holds its own entries and wins while the kind is unchanged.
TEST(ContentControlTest, ListEntriesInTheKindElement) {
  StructuredDocumentTag sdt;
  sdt.type = SDTType::comboBox;
  sdt.listItems = {{"A & B", "a"}, {"\"C\"", "c"}};
  EXPECT_EQ(sdt.toSdtPrXML(),
            "<w:sdtPr><w:comboBox><w:listItem w:displayText=\"A &amp; B\" w:value=\"a\"/>"
            "<w:listItem w:displayText=\"&quot;C&quot;\" w:value=\"c\"/></w:comboBox></w:sdtPr>");
  // The list entries are still set, but a plain-text control has no place for them, so they are
  // not written.
  sdt.type = SDTType::plainText;
  EXPECT_EQ(sdt.toSdtPrXML(), "<w:sdtPr><w:text/></w:sdtPr>");
  sdt.type = SDTType::dropDownList;
  // The entries for "A & B" and "C" are still in listItems, yet the kept element is written alone:
  // merging the two would double the list, and rebuilding it would lose w:lastValue.
  sdt.rawChildren = {{"dropDownList", "<w:dropDownList w:lastValue=\"x\"><w:listItem w:value=\"x\"/></w:dropDownList>"}};
  EXPECT_EQ(sdt.toSdtPrXML(),
            "<w:sdtPr><w:dropDownList w:lastValue=\"x\"><w:listItem w:value=\"x\"/></w:dropDownList></w:sdtPr>");
}

// The fields are set in a mixed order on purpose, since the output order has to come from the
// schema and not from the order of assignment.
TEST(ContentControlTest, PropertiesInSchemaOrder) {
  StructuredDocumentTag sdt;
  sdt.type = SDTType::plainText;
  sdt.isTemporary = true;
  sdt.placeholder = "Doc&Part";
  sdt.lockType = SDTLockType::sdtContentLocked;
  // An empty alias is a value and is written as such; only an alias that is not set is left out.
  sdt.alias = "";
  sdt.tag = "a&b \"c\"";
  sdt.id = 42;
  sdt.showAsHidden = true;
  EXPECT_EQ(sdt.toSdtPrXML(),
            "<w:sdtPr><w:alias w:val=\"\"/><w:tag w:val=\"a&amp;b &quot;c&quot;\"/><w:id w:val=\"42\"/>"
            "<w:lock w:val=\"sdtContentLocked\"/><w:placeholder>\n    <w:docPart w:val=\"Doc&amp;Part\"/>\n"
            "</w:placeholder><w:temporary/><w:showingPlcHdr/><w:text/></w:sdtPr>");
  // Unlocked is expressed by leaving w:lock out altogether.
  sdt.lockType = SDTLockType::unlocked;
  EXPECT_EQ(sdt.toSdtPrXML().find("w:lock"), std::string::npos);
}

// Kept children of a read control take their schema slot among the modelled
// ones; the kind element closes the sequence, Word's extension kinds and
// extension children after everything the schema names.
TEST(ContentControlTest, KeptPropertiesTakeTheirSchemaSlot) {
  StructuredDocumentTag sdt;
  sdt.type = SDTType::checkbox;
  sdt.id = 7;
  sdt.tag = "t";
  sdt.alias = "a";
  // Each entry pairs an element name without its prefix with the raw XML. The name finds the slot,
  // so rPr, listed last, is written first, and color, listed first, comes after the kind element.
  sdt.rawChildren = {{"color", "<w15:color w15:val=\"FF0000\"/>"},
                     {"tabIndex", "<w:tabIndex w:val=\"2\"/>"},
                     {"dataBinding", "<w:dataBinding w:xpath=\"/x\" w:storeItemID=\"{1}\"/>"},
                     {"checkbox", "<w14:checkbox><w14:checked w14:val=\"1\"/></w14:checkbox>"},
                     {"rPr", "<w:rPr><w:b/></w:rPr>"}};
  // Set to false explicitly, and no w:showingPlcHdr may appear in the output.
  sdt.showingPlaceholder = false;
  EXPECT_EQ(sdt.toSdtPrXML(),
            "<w:sdtPr><w:rPr><w:b/></w:rPr><w:alias w:val=\"a\"/><w:tag w:val=\"t\"/><w:id w:val=\"7\"/>"
            "<w:dataBinding w:xpath=\"/x\" w:storeItemID=\"{1}\"/><w:tabIndex w:val=\"2\"/>"
            "<w14:checkbox><w14:checked w14:val=\"1\"/></w14:checkbox><w15:color w15:val=\"FF0000\"/></w:sdtPr>");

  // A plain-text control read with a date element: the kind is the type's.
  sdt.type = SDTType::plainText;
  // The kept date element does not fit the plain-text type and is dropped in favour of w:text. The
  // kept lock goes out with its value unchanged, in its slot after w:id, and the label follows it.
  sdt.rawChildren = {{"date", "<w:date/>"}, {"lock", "<w:lock w:val=\"bad\"/>"}, {"label", "<w:label w:val=\"1\"/>"}};
  EXPECT_EQ(sdt.toSdtPrXML(),
            "<w:sdtPr><w:alias w:val=\"a\"/><w:tag w:val=\"t\"/><w:id w:val=\"7\"/><w:lock w:val=\"bad\"/>"
            "<w:label w:val=\"1\"/><w:text/></w:sdtPr>");
}

TEST(ContentControlTest, NestedControlsFollowTheContent) {
  // The content is empty, but there will be a child, so the placeholder run of an empty control
  // must not appear before it.
  ContentControl outer = ContentControl::richText(std::nullopt, std::nullopt, "");
  outer.sdt.id = 1;
  ContentControl inner = ContentControl::plainText("in", std::nullopt, "x");
  inner.parentSdtId = 1;
  outer.children = {inner};
  EXPECT_EQ(outer.toXML(), "<w:sdt><w:sdtPr><w:id w:val=\"1\"/></w:sdtPr><w:sdtContent>" + inner.toXML() +
                               "</w:sdtContent></w:sdt>");
  // With text present its run comes first and the nested control follows, both inside the same
  // w:sdtContent.
  outer.content = "before";
  EXPECT_EQ(outer.toXML(), "<w:sdt><w:sdtPr><w:id w:val=\"1\"/></w:sdtPr><w:sdtContent>"
                           "<w:r><w:t>before</w:t></w:r>" +
                               inner.toXML() + "</w:sdtContent></w:sdt>");
}

TEST(ContentControlTest, Factories) {
  const ContentControl d = ContentControl::date("due", "Due", "yyyy-MM-dd", "DefaultPlaceholder");
  EXPECT_EQ(d.sdt.type, SDTType::date);
  EXPECT_EQ(d.content, "");
  EXPECT_EQ(d.sdt.placeholder, "DefaultPlaceholder");
  EXPECT_EQ(d.sdt.lockType, SDTLockType::unlocked);
  // Factories assign no id; whoever adds the control to a document has to set one if it is needed.
  EXPECT_FALSE(d.sdt.id);
  const ContentControl p = ContentControl::picture("pic", "Picture");
  EXPECT_EQ(p.sdt.type, SDTType::picture);
  EXPECT_FALSE(p.sdt.placeholder);
  EXPECT_EQ(ContentControl::plainText("a", "b", "c").sdt.type, SDTType::plainText);
}

TEST(ContentControlTest, LockRawValuesAndErrors) {
  // The empty string is the raw value of unlocked, so it is a match and not a failed lookup.
  EXPECT_EQ(fromRawValue<SDTLockType>(""), SDTLockType::unlocked);
  EXPECT_EQ(fromRawValue<SDTLockType>("contentLocked"), SDTLockType::contentLocked);
  // Raw values are compared with regard to case, and an unknown one gives nullopt instead of
  // falling back to unlocked.
  EXPECT_EQ(fromRawValue<SDTLockType>("ContentLocked"), std::nullopt);
  EXPECT_STREQ(SDTError::invalidType("x").what(), "Invalid SDT type: x");
  // The message takes the name of the type as text, so the caller turns the enum value into its
  // name first.
  EXPECT_STREQ(SDTError::contentNotAllowed(caseName(SDTType::plainText)).what(), "Content not allowed for SDT type: plainText");
  EXPECT_STREQ(SDTError::dataBindingFailed("y").what(), "Data binding failed: y");
  EXPECT_STREQ(SDTError::repeatingSectionEmpty().what(), "Repeating section must have at least one item");
  EXPECT_STREQ(SDTError::lockViolation().what(), "Cannot modify locked content control");
}

}  // namespace content_control_test
}  // namespace tessaro
