/*
 * Checks the two ways a package's content types part is written: in full for a new package, and as
 * an overlay over the part that was read. It also checks the question asked beforehand, whether
 * the model holds parts that the text as read does not declare. wordContents() and kWordTypes
 * describe the same package and form the baseline, so a test changes one of them and looks at what
 * follows. The full form has a fixed order and line breaks, while the overlay form is sorted and
 * has no line feed after the declaration.
 */
#include <gtest/gtest.h>

#include "tessaro/errors/XMLHardeningError.h"
#include "tessaro/package/ContentTypesPart.h"
#include "tessaro/support/PrintDescriptors.h"

namespace tessaro {
namespace content_types_part_test {

const std::string kDecl = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n";
const std::string kTypes = "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">";
const std::string kML = "application/vnd.openxmlformats-officedocument.wordprocessingml.";

std::string ovr(const std::string& name, const std::string& type) {
  return "<Override PartName=\"" + name + "\" ContentType=\"" + type + "\"/>";
}
std::string def(const std::string& ext, const std::string& type) {
  return "<Default Extension=\"" + ext + "\" ContentType=\"" + type + "\"/>";
}
// Fixed entries in the full form each start on a new line with four spaces. Optional entries do
// not use this helper, because they share the last line.
std::string line(const std::string& entry) { return "\n    " + entry; }

// The order here is the order of the output. It is not alphabetical, unlike the overlay form, so
// moving an entry breaks the full-form tests.
const std::string kFixedDefaults =
    line(def("rels", "application/vnd.openxmlformats-package.relationships+xml")) +
    line(def("xml", "application/xml")) + line(def("png", "image/png")) + line(def("jpeg", "image/jpeg")) +
    line(def("jpg", "image/jpeg")) + line(def("gif", "image/gif")) + line(def("bmp", "image/bmp")) +
    line(def("tiff", "image/tiff")) + line(def("webp", "image/webp"));
const std::string kFixedOverrides =
    line(ovr("/word/document.xml", kML + "document.main+xml")) + line(ovr("/word/styles.xml", kML + "styles+xml")) +
    line(ovr("/word/settings.xml", kML + "settings+xml")) + line(ovr("/word/fontTable.xml", kML + "fontTable+xml")) +
    line(ovr("/docProps/core.xml", "application/vnd.openxmlformats-package.core-properties+xml")) +
    line(ovr("/docProps/app.xml", "application/vnd.openxmlformats-officedocument.extended-properties+xml"));

// Content types as Word writes them, with entries the model does not manage.
const std::string kWordTypes =
    kDecl + kTypes + def("emf", "image/x-emf") + def("png", "image/png") +
    def("rels", "application/vnd.openxmlformats-package.relationships+xml") + def("xml", "application/xml") +
    ovr("/word/document.xml", kML + "document.main+xml") +
    ovr("/customXml/itemProps1.xml", "application/vnd.openxmlformats-officedocument.customXmlProperties+xml") +
    ovr("/word/numbering.xml", kML + "numbering+xml") + ovr("/word/styles.xml", kML + "styles+xml") +
    ovr("/word/settings.xml", kML + "settings+xml") + ovr("/word/webSettings.xml", kML + "webSettings+xml") +
    ovr("/word/header2.xml", kML + "header+xml") + ovr("/word/comments.xml", kML + "comments+xml") +
    ovr("/word/fontTable.xml", kML + "fontTable+xml") +
    ovr("/word/theme/theme1.xml", "application/vnd.openxmlformats-officedocument.theme+xml") +
    ovr("/docProps/core.xml", "application/vnd.openxmlformats-package.core-properties+xml") +
    ovr("/docProps/app.xml", "application/vnd.openxmlformats-officedocument.extended-properties+xml") + "</Types>";

// Has to stay in step with kWordTypes. The header carries the file name header2.xml, because
// without one a default header would be named header1.xml, which kWordTypes does not declare, and
// the baseline would no longer count as unchanged.
PackageContents wordContents() {
  PackageContents c;
  c.hasNumbering = true;
  c.headers = {{"rId9", HeaderFooterType::default_, "header2.xml"}};
  c.images = {{"rId8", "image1.png", "image/png"}};
  c.hasComments = true;
  return c;
}

TEST(ContentTypesPartTest, FullFormListsFixedEntriesThenTheOptionalOnesOnOneLine) {
  PackageContents c;
  c.hasNumbering = true;
  // With no file name given, the name comes from the kind: a default header becomes header1.xml
  // and a first-page footer becomes footerFirst.xml.
  c.headers = {{"rId4", HeaderFooterType::default_}};
  c.footers = {{"rId5", HeaderFooterType::first}};
  // Four spaces stand before each optional entry, with no line feed between them or before the
  // closing tag.
  EXPECT_EQ(contentTypesFullXML(c),
            kDecl + kTypes + kFixedDefaults + kFixedOverrides + "    " +
                ovr("/word/numbering.xml", kML + "numbering+xml") + "    " +
                ovr("/word/header1.xml", kML + "header+xml") + "    " +
                ovr("/word/footerFirst.xml", kML + "footer+xml") + "</Types>");
  EXPECT_EQ(contentTypesFullXML(PackageContents{}), kDecl + kTypes + kFixedDefaults + kFixedOverrides + "</Types>");
}

TEST(ContentTypesPartTest, EveryImageOfANewPackageHasAContentType) {
  PackageContents c;
  // Four cases: png is already among the fixed defaults; EMF is declared in lower case; tif needs
  // its own entry because the fixed list has just tiff; and a name without an extension cannot use
  // a Default, so raw gets an Override, with a general binary type since its own is empty.
  c.images = {{"rId4", "a.png", "image/png"}, {"rId5", "b.EMF", "image/x-emf"}, {"rId6", "c.tif", "image/tiff"},
              {"rId7", "raw", ""}};
  EXPECT_EQ(contentTypesFullXML(c), kDecl + kTypes + kFixedDefaults + line(def("emf", "image/x-emf")) +
                                        line(def("tif", "image/tiff")) + kFixedOverrides + "    " +
                                        ovr("/word/media/raw", "application/octet-stream") + "</Types>");
}

TEST(ContentTypesPartTest, TypedDescriptorsFollowTheModel) {
  PackageContents c;
  c.headers = {{"rId4", HeaderFooterType::even}};
  c.footers = {{"rId5", HeaderFooterType::default_, "footer3.xml"}};
  c.hasComments = c.hasExtendedComments = c.hasFootnotes = c.hasEndnotes = true;
  const auto parts = typedPartDescriptors(c);
  // Six fixed parts and the six optional ones set above. The comparison below starts at index 6 to
  // look at the optional ones alone.
  ASSERT_EQ(parts.size(), 12u);
  // Headers come first, then footers, comments, extended comments, footnotes and endnotes. The
  // even header is named after its kind, while the footer keeps the file name it was given.
  EXPECT_EQ(std::vector<PartDescriptor>(parts.begin() + 6, parts.end()),
            (std::vector<PartDescriptor>{
                {"/word/headerEven.xml", kML + "header+xml"},
                {"/word/footer3.xml", kML + "footer+xml"},
                {"/word/comments.xml", kML + "comments+xml"},
                {"/word/commentsExtended.xml", kML + "commentsExtended+xml"},
                {"/word/footnotes.xml", kML + "footnotes+xml"},
                {"/word/endnotes.xml", kML + "endnotes+xml"},
            }));
}

TEST(ContentTypesPartTest, OverlayFormKeepsWhatTheModelDoesNotManage) {
  // Read, nothing changed: the part comes out with the same entries.
  EXPECT_FALSE(hasNewTypedParts(wordContents(), kWordTypes));
  // The texts themselves may differ, since the overlay form sorts its entries and kWordTypes lists
  // its overrides unsorted. Both are therefore parsed and compared as maps.
  const std::string same = contentTypesOverlayXML(wordContents(), kWordTypes);
  const auto before = ContentTypesOverlay::fromText(kWordTypes);
  const auto after = ContentTypesOverlay::fromText(same);
  EXPECT_EQ(after.overrides, before.overrides);
  EXPECT_EQ(after.defaults, before.defaults);

  // Comments deleted, a first-page footer added.
  auto changed = wordContents();
  changed.hasComments = false;
  changed.footers = {{"rId10", HeaderFooterType::first}};
  // The added footer calls for an entry that kWordTypes does not have.
  EXPECT_TRUE(hasNewTypedParts(changed, kWordTypes));
  const auto merged = ContentTypesOverlay::fromText(contentTypesOverlayXML(changed, kWordTypes));
  // Comments are managed by the model, so their entry goes with them. Custom XML, the theme and
  // the web settings below are unknown to the model and have to survive the merge.
  EXPECT_FALSE(merged.overrides.contains("/word/comments.xml"));
  EXPECT_EQ(merged.overrides.at("/word/footerFirst.xml"), kML + "footer+xml");
  EXPECT_EQ(merged.overrides.at("/word/header2.xml"), kML + "header+xml");
  EXPECT_TRUE(merged.overrides.contains("/customXml/itemProps1.xml"));
  EXPECT_TRUE(merged.overrides.contains("/word/theme/theme1.xml"));
  EXPECT_TRUE(merged.overrides.contains("/word/webSettings.xml"));
  // No image in the model uses emf, yet its Default stays: defaults as read are not pruned.
  EXPECT_EQ(merged.defaults.at("emf"), "image/x-emf");
  // Comments still referenced elsewhere keep their entry.
  EXPECT_TRUE(ContentTypesOverlay::fromText(contentTypesOverlayXML(changed, kWordTypes, {"/word/comments.xml"}))
                  .overrides.contains("/word/comments.xml"));
}

TEST(ContentTypesPartTest, OverlayFormWithoutAPartAsReadStillDeclaresRelsXmlAndImages) {
  PackageContents c;
  c.images = {{"rId4", "a.gif", "image/gif"}};
  // The full form's long list of image defaults is not used here. Only gif is declared, because an
  // image needs it, along with rels and xml, and the overrides come out sorted by part name.
  EXPECT_EQ(contentTypesOverlayXML(c, ""),
            kDecl + kTypes + def("gif", "image/gif") +
                def("rels", "application/vnd.openxmlformats-package.relationships+xml") +
                def("xml", "application/xml") + ovr("/docProps/app.xml", "application/vnd.openxmlformats-officedocument.extended-properties+xml") +
                ovr("/docProps/core.xml", "application/vnd.openxmlformats-package.core-properties+xml") +
                ovr("/word/document.xml", kML + "document.main+xml") + ovr("/word/fontTable.xml", kML + "fontTable+xml") +
                ovr("/word/settings.xml", kML + "settings+xml") + ovr("/word/styles.xml", kML + "styles+xml") + "</Types>");
}

TEST(ContentTypesPartTest, NewPartsAreDetected) {
  auto png = wordContents();
  png.images.push_back({"rId11", "image2.PNG", "image/png"});  // a Default for png exists
  auto gif = wordContents();
  gif.images.push_back({"rId11", "anim.gif", "image/gif"});
  auto header = wordContents();
  header.headers.push_back({"rId12", HeaderFooterType::even});
  auto notes = wordContents();
  notes.hasFootnotes = true;
  auto noApp = kWordTypes;
  const std::string app = ovr("/docProps/app.xml", "application/vnd.openxmlformats-officedocument.extended-properties+xml");
  // If the entry were not found, erase would throw on the position npos, so a change to kWordTypes
  // cannot quietly turn this case into a copy of the baseline.
  noApp.erase(noApp.find(app), app.size());
  // Each row holds a label, the answer, computed while the table is built, and the expected
  // answer. A missing or malformed part answers true instead of throwing. Missing app properties
  // answer false, because the absence of that fixed entry alone does not call for a new part.
  const std::vector<std::tuple<std::string, bool, bool>> cases = {
      {"image with a Default", hasNewTypedParts(png, kWordTypes), false},
      {"image without a Default", hasNewTypedParts(gif, kWordTypes), true},
      {"new header", hasNewTypedParts(header, kWordTypes), true},
      {"new footnotes", hasNewTypedParts(notes, kWordTypes), true},
      {"missing part", hasNewTypedParts(wordContents(), std::nullopt), true},
      {"malformed part", hasNewTypedParts(wordContents(), std::string("<Types>")), true},
      {"package without app properties", hasNewTypedParts(wordContents(), noApp), false},
  };
  for (const auto& [what, answer, expected] : cases) EXPECT_EQ(answer, expected) << what;
}

TEST(ContentTypesPartTest, AHostilePartAsReadIsRefused) {
  // The DOCTYPE here has no internal declarations and just points elsewhere, and it is refused all
  // the same. The call throws instead of falling back to a freshly made part.
  EXPECT_THROW(contentTypesOverlayXML(wordContents(), "<!DOCTYPE Types SYSTEM \"http://x.test/t.dtd\"><Types/>"),
               XMLHardeningError);
}

TEST(ContentTypesPartTest, FixedPartsKeepTheirContentTypeAsRead) {
  // A template's main part stays a template's; a package's odd types stay.
  const std::string asRead =
      "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
      "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
      "<Override PartName=\"/word/document.xml\" "
      "ContentType=\"application/vnd.openxmlformats-officedocument.wordprocessingml.template.main+xml\"/>"
      "<Override PartName=\"/docProps/core.xml\" ContentType=\"odd\"/></Types>";
  PackageContents c;
  // These three are on by default, and the part as read declares none of them. Turning them off
  // keeps them from affecting the answers below.
  c.hasStyles = c.hasSettings = c.hasFontTable = false;
  // Document.xml and core.xml are declared with types other than the model's own, and app.xml is
  // not declared at all. None of this counts as new: a declared name is enough, whatever its type.
  EXPECT_FALSE(hasNewTypedParts(c, asRead));
  c.hasComments = true;
  // One added part forces a rewrite, which makes the next checks meaningful: the entries must
  // survive an actual merge, not merely an untouched part.
  EXPECT_TRUE(hasNewTypedParts(c, asRead));
  const std::string merged = contentTypesOverlayXML(c, asRead);
  EXPECT_NE(merged.find("wordprocessingml.template.main+xml"), std::string::npos);
  EXPECT_NE(merged.find("<Override PartName=\"/docProps/core.xml\" ContentType=\"odd\"/>"), std::string::npos);
  // Parts the package lacks get no Override.
  EXPECT_EQ(merged.find("/word/styles.xml"), std::string::npos);
}

}  // namespace content_types_part_test
}  // namespace tessaro
