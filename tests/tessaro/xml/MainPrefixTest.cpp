#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "tessaro/xml/MainPrefix.h"

namespace tessaro {
namespace main_prefix_test {

constexpr const char* kW = "http://schemas.openxmlformats.org/wordprocessingml/2006/main";
constexpr const char* kStrictW = "http://purl.oclc.org/ooxml/wordprocessingml/main";

std::string declared(const char* prefix, const char* uri) {
  return std::string("xmlns:") + prefix + "=\"" + uri + "\"";
}

struct Case {
  const char* name;
  std::string in;
  std::optional<std::string> out;  // nothing: used as it is
};

TEST(MainPrefixTest, TheMainNamespaceUnderAnotherPrefixIsTakenUnderW) {
  const std::string ns0 = declared("ns0", kW);
  const std::string w = declared("w", kW);
  const std::vector<Case> cases = {
      {"names of elements, end tags and attributes",
       "<?xml version=\"1.0\"?>\n<ns0:document " + ns0 + "><ns0:body><ns0:p ns0:rsidR=\"1\"/></ns0:body></ns0:document>",
       "<?xml version=\"1.0\"?>\n<w:document " + w + "><w:body><w:p w:rsidR=\"1\"/></w:body></w:document>"},
      {"text, values, comments, CDATA and instructions stay",
       "<ns0:r " + ns0 + " x='ns0:a' y = \"ns0:b\"><!-- <ns0:x> --><ns0:t>ns0:t &lt;ns0:t></ns0:t><![CDATA[<ns0:y>]]>"
       "<?pi <ns0:z>?></ns0:r>",
       "<w:r " + w + " x='ns0:a' y = \"ns0:b\"><!-- <ns0:x> --><w:t>ns0:t &lt;ns0:t></w:t><![CDATA[<ns0:y>]]>"
       "<?pi <ns0:z>?></w:r>"},
      {"other prefixes and a longer one that starts alike stay",
       "<ns0:hdr " + ns0 + " xmlns:ns01=\"u\"><ns01:x ns01:a=\"1\"/><ns0:p/></ns0:hdr>",
       "<w:hdr " + w + " xmlns:ns01=\"u\"><ns01:x ns01:a=\"1\"/><w:p/></w:hdr>"},
      {"a prolog with a comment and white space in tags",
       "\xEF\xBB\xBF<!-- c --> <ns0:document\n  " + ns0 + "\n><ns0:body\t/></ns0:document >",
       "\xEF\xBB\xBF<!-- c --> <w:document\n  " + w + "\n><w:body\t/></w:document >"},
      {"the Strict namespace", "<s:document " + declared("s", kStrictW) + "><s:body/></s:document>",
       "<w:document " + declared("w", kStrictW) + "><w:body/></w:document>"},
      {"w already the prefix", "<w:document " + w + "><w:body/></w:document>", std::nullopt},
      {"w bound as well", "<ns0:document " + ns0 + " xmlns:w=\"other\"><ns0:body/></ns0:document>", std::nullopt},
      {"w declared further in", "<ns0:document " + ns0 + "><x xmlns:w=\"other\"/></ns0:document>", std::nullopt},
      {"the prefix declared again further in",
       "<ns0:document " + ns0 + "><ns0:x xmlns:ns0=\"other\"/></ns0:document>", std::nullopt},
      {"the main namespace only further in", "<root><ns0:p " + ns0 + "/></root>", std::nullopt},
      {"as the default namespace", "<document xmlns=\"" + std::string(kW) + "\"><body/></document>", std::nullopt},
      {"no markup", "just text", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(underConventionalMainPrefix(c.in), c.out);
  }
}

// A part spells its values as Strict does only when its root binds w to the
// Strict namespace: a w bound deeper, or another prefix bound to it, says
// nothing of the part.
TEST(MainPrefixTest, APartIsStrictWhenItsRootBindsWToTheStrictNamespace) {
  const struct {
    const char* name;
    std::string part;
    bool strict;
  } cases[] = {
      {"Strict root", "<w:document " + declared("w", kStrictW) + "/>", true},
      {"after a prolog and a comment",
       "\xEF\xBB\xBF<?xml version=\"1.0\"?>\n<!-- c --><w:styles " + declared("w", kStrictW) + "/>", true},
      {"Transitional root", "<w:document " + declared("w", kW) + "/>", false},
      {"Strict under another prefix", "<s:document " + declared("s", kStrictW) + "/>", false},
      {"Strict only further in", "<w:document " + declared("w", kW) + "><w:p " + declared("w", kStrictW) + "/></w:document>",
       false},
      {"a fragment", "<w:p><w:r/></w:p>", false},
      {"no markup", "text", false},
  };
  for (const auto& c : cases) EXPECT_EQ(bindsStrictMain(c.part), c.strict) << c.name;
}

}  // namespace main_prefix_test
}  // namespace tessaro
