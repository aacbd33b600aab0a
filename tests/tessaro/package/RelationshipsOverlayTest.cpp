/*
 * Checks how the relationships of a part are read, merged with the entries the document now needs,
 * and written back. fromText parses the existing text into an overlay; mergedEntries then combines
 * it with typed entries, guided by the set of managed types, and droppedEntries reports what that
 * merge leaves out. merge gives the result as text and serialize writes a list from scratch.
 * Expected texts are compared character by character, so attribute order and escaping matter
 * throughout.
 */
#include <gtest/gtest.h>

#include "tessaro/errors/WordError.h"
#include "tessaro/errors/XMLHardeningError.h"
#include "tessaro/support/PrintDescriptors.h"
#include "tessaro/package/RelationshipsOverlay.h"

namespace tessaro {
namespace relationships_overlay_test {

const std::string kNS = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/";
// This is exactly what serialize writes before the first entry, so a text built by part can be
// compared directly with its output.
const std::string kHead =
    "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
    "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">";

std::string part(const std::string& body) { return kHead + body + "</Relationships>"; }

// Values go in as they stand, without escaping, so a caller must write &amp; itself. The
// descriptors made by d hold the decoded value instead.
std::string rel(const std::string& id, const std::string& type, const std::string& target,
                const std::string& mode = "") {
  return "<Relationship Id=\"" + id + "\" Type=\"" + kNS + type + "\" Target=\"" + target + "\"" +
         (mode.empty() ? "" : " TargetMode=\"" + mode + "\"") + "/>";
}

RelationshipDescriptor d(const std::string& id, const std::string& type, const std::string& target,
                         std::optional<std::string> mode = std::nullopt) {
  return {id, kNS + type, target, std::move(mode)};
}

// Entries of these types follow the typed list in a merge. theme, customXml and oleObject are left
// out of the set and serve below as unmanaged types.
const std::set<std::string> kManaged = {kNS + "styles", kNS + "settings", kNS + "fontTable", kNS + "numbering",
                                        kNS + "image",  kNS + "header",   kNS + "footer",    kNS + "hyperlink",
                                        kNS + "comments", kNS + "footnotes", kNS + "endnotes"};

TEST(RelationshipsOverlayTest, SerializesOneEntryAfterAnotherWithFourEntities) {
  // The apostrophe stays as it is, because attribute values are written in double quotes. An entry
  // without a mode gets no TargetMode attribute.
  EXPECT_EQ(RelationshipsOverlay::serialize({
                {"rId1", "urn:t", "a&b <c> \"d\" 'e'.xml"},
                {"rId2", "urn:h", "https://x.test/?q=1", "External"},
            }),
            kHead +
                "<Relationship Id=\"rId1\" Type=\"urn:t\" Target=\"a&amp;b &lt;c&gt; &quot;d&quot; 'e'.xml\"/>"
                "<Relationship Id=\"rId2\" Type=\"urn:h\" Target=\"https://x.test/?q=1\" TargetMode=\"External\"/>"
                "</Relationships>");
  EXPECT_EQ(RelationshipsOverlay::serialize({}), kHead + "</Relationships>");
}

TEST(RelationshipsOverlayTest, ReadsEveryEntryHoweverWrittenAndSkipsIncompleteOnes) {
  // The prefixed element still counts as a Relationship. rId4 has no target, the next entry no id
  // and rId5 no type, so these three are skipped. &#x9; decodes to a tab, while &#1;, a character
  // XML does not allow, vanishes and leaves c.xml.
  const std::string text = part(
      "<Relationship Id='rId1' Type='" + kNS + "theme' Target='theme/theme1.xml'/>"
      "<Relationship Id = \"rId2\" Type=\"" + kNS + "styles\" Target=\"styles.xml\"></Relationship>"
      "<pr:Relationship xmlns:pr=\"urn:p\" Id=\"rId3\" Type=\"urn:x\" Target=\"a&amp;b&#x9;.xml\"/>"
      "<Relationship Id=\"rId4\" Type=\"urn:x\"/>"
      "<Relationship Type=\"urn:x\" Target=\"t\"/>"
      "<Relationship Id=\"rId5\" Target=\"t\"/>"
      "<Relationship Id=\"rId6\" Type=\"urn:c\" Target=\"c&#1;.xml\" TargetMode=\"External\"/>");
  EXPECT_EQ(RelationshipsOverlay::parseRels(text), (std::vector<RelationshipDescriptor>{
                                                       d("rId1", "theme", "theme/theme1.xml"),
                                                       d("rId2", "styles", "styles.xml"),
                                                       {"rId3", "urn:x", "a&b\t.xml"},
                                                       {"rId6", "urn:c", "c.xml", "External"},
                                                   }));
  // Empty or blank text means no relationships and is not an error.
  EXPECT_TRUE(RelationshipsOverlay::parseRels("").empty());
  EXPECT_TRUE(RelationshipsOverlay::parseRels(" \n").empty());
}

TEST(RelationshipsOverlayTest, HostilePartsAreTypedErrors) {
  // A document type declaration is refused in either letter case, even inside the root element. No
  // part name is passed here, so the error names the main document's relationships part.
  for (const std::string& text : std::vector<std::string>{"<!DOCTYPE r [<!ENTITY x \"y\">]><Relationships/>",
                                                          kHead + "<!doctype x>" + "</Relationships>"}) {
    try {
      RelationshipsOverlay::fromText(text);
      ADD_FAILURE() << text;
    } catch (const XMLHardeningError& e) {
      EXPECT_EQ(e, XMLHardeningError::dtdNotAllowed("word/_rels/document.xml.rels"));
    }
  }
  // An unclosed root, an unclosed attribute value, text without an element and two roots must each
  // fail as parseError, with the given part name in the message.
  for (const std::string text : {"<Relationships>", "<Relationships><Relationship Id=\"rId1/></Relationships>",
                                 "not xml", "<a/><b/>"}) {
    try {
      RelationshipsOverlay::fromText(text, "word/_rels/header1.xml.rels");
      ADD_FAILURE() << text;
    } catch (const WordError& e) {
      EXPECT_EQ(e.errorCase(), WordError::Case::parseError) << text;
      EXPECT_NE(std::string(e.what()).find("word/_rels/header1.xml.rels"), std::string::npos);
    }
  }
}

TEST(RelationshipsOverlayTest, UnmanagedEntriesStayManagedOnesAreReplacedOrDropped) {
  // theme and customXml are unmanaged and stay. The three managed entries survive only if a typed
  // entry carries their id: rId1 does, rId9 and rId4 do not.
  const auto overlay = RelationshipsOverlay::fromText(part(
      rel("rId7", "theme", "theme/theme1.xml") + rel("rId1", "styles", "styles.xml") +
      rel("rId9", "hyperlink", "https://old.test", "External") + rel("rId4", "comments", "comments.xml") +
      rel("rId5", "customXml", "../customXml/item1.xml")));
  const std::vector<RelationshipDescriptor> typed = {
      d("rId1", "styles", "styles2.xml"),
      d("rId5", "header", "header1.xml"),  // an unmanaged entry holds rId5: the one as read wins
      d("rId11", "comments", "comments.xml"),
  };
  // Entries read keep their places, with rId1 replaced where it stood, and the new rId11 follows
  // at the end.
  EXPECT_EQ(overlay.mergedEntries(typed, kManaged), (std::vector<RelationshipDescriptor>{
                                                        d("rId7", "theme", "theme/theme1.xml"),
                                                        d("rId1", "styles", "styles2.xml"),
                                                        d("rId5", "customXml", "../customXml/item1.xml"),
                                                        d("rId11", "comments", "comments.xml"),
                                                    }));
  // The comments entry with rId4 counts as dropped although rId11 has the same type and target,
  // since entries are matched by id.
  EXPECT_EQ(overlay.droppedEntries(typed, kManaged), (std::vector<RelationshipDescriptor>{
                                                         d("rId9", "hyperlink", "https://old.test", "External"),
                                                         d("rId4", "comments", "comments.xml"),
                                                     }));
}

TEST(RelationshipsOverlayTest, IdsComeOutUniqueWhateverTheInput) {
  // Both rId1 and rId2 appear twice in the text, and the typed list below repeats rId3. In each
  // case one entry per id remains: the first for rId1 and rId3, and for rId2 the header that the
  // typed list asks for.
  const auto overlay = RelationshipsOverlay::fromText(
      part(rel("rId1", "theme", "theme1.xml") + rel("rId1", "customXml", "item.xml") +
           rel("rId2", "header", "header1.xml") + rel("rId2", "footer", "footer1.xml")));
  const auto merged = overlay.mergedEntries(
      {d("rId2", "header", "header1.xml"), d("rId3", "image", "media/a.png"), d("rId3", "image", "media/b.png")},
      kManaged);
  EXPECT_EQ(merged, (std::vector<RelationshipDescriptor>{
                        d("rId1", "theme", "theme1.xml"),
                        d("rId2", "header", "header1.xml"),
                        d("rId3", "image", "media/a.png"),
                    }));
}

TEST(RelationshipsOverlayTest, UnchangedEntriesAreWrittenAsReadWithOneLevelOfEscaping) {
  // Each typed entry below means the same as the one read, though it is written differently.
  // /word/./header1.xml and header1.xml are the same part seen from word, and the mode Internal
  // equals no mode. Such entries keep their original text.
  const auto overlay = RelationshipsOverlay::fromText(part(
      "<Relationship Id=\"rId3\" Type=\"" + kNS + "header\" Target=\"/word/./header1.xml\"/>" +
      rel("rId4", "oleObject", "embeddings/a&amp;b.bin") +
      rel("rId5", "hyperlink", "https://x.test/?a=1&amp;b=2", "External") +
      rel("rId6", "image", "media/a.png", "Internal")));
  // The typed target holds a plain & and the text read holds &amp;, so they must be compared
  // decoded. Escaping the text again would turn it into &amp;amp;.
  const std::string merged = overlay.merge(
      {d("rId3", "header", "header1.xml"), d("rId5", "hyperlink", "https://x.test/?a=1&b=2", "External"),
       d("rId6", "image", "media/a.png")},
      kManaged);
  EXPECT_EQ(merged, part("<Relationship Id=\"rId3\" Type=\"" + kNS + "header\" Target=\"/word/./header1.xml\"/>" +
                         rel("rId4", "oleObject", "embeddings/a&amp;b.bin") +
                         rel("rId5", "hyperlink", "https://x.test/?a=1&amp;b=2", "External") +
                         rel("rId6", "image", "media/a.png", "Internal")));
}

TEST(RelationshipsOverlayTest, AManagedEntryStillReferencedIsKept) {
  // No typed entry exists, so both images would go. rId8 is kept because its id is still
  // referenced; rId9 is not referenced and is dropped.
  const auto overlay = RelationshipsOverlay::fromText(
      part(rel("rId8", "image", "https://x.test/a.png", "External") + rel("rId9", "image", "media/gone.png")));
  const std::set<std::string> referenced = {"rId8"};
  EXPECT_EQ(overlay.mergedEntries({}, kManaged, referenced),
            (std::vector<RelationshipDescriptor>{d("rId8", "image", "https://x.test/a.png", "External")}));
  EXPECT_EQ(overlay.droppedEntries({}, kManaged, referenced),
            (std::vector<RelationshipDescriptor>{d("rId9", "image", "media/gone.png")}));
}

TEST(RelationshipsOverlayTest, TargetsResolveToPartNames) {
  // Results begin with a slash, unlike those of resolvePackageTarget. A target that climbs above
  // the root or resolves to no name gives nullopt.
  const std::vector<std::tuple<std::string, std::string, std::optional<std::string>>> cases = {
      {"word", "styles.xml", "/word/styles.xml"},
      {"word", "./media/../styles.xml", "/word/styles.xml"},
      {"word", "/word/styles.xml", "/word/styles.xml"},
      {"word", "../customXml/item1.xml", "/customXml/item1.xml"},
      {"word", "../../x.xml", std::nullopt},
      {"", "word/document.xml", "/word/document.xml"},
      {"word", "", std::nullopt},
      {"word", "..", std::nullopt},
  };
  for (const auto& [folder, target, expected] : cases) {
    EXPECT_EQ(resolvePartName(folder, target), expected) << folder << " " << target;
  }
}

}  // namespace relationships_overlay_test
}  // namespace tessaro
