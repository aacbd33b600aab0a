#include <gtest/gtest.h>

#include "tessaro/models/ParagraphProperties.h"
#include "tessaro/models/RunProperties.h"

namespace tessaro {
namespace rare_fields_test {

// Copies share their rare fields until one of them changes them; a change
// never shows through another copy, and equality looks at the values.
TEST(RareFieldsTest, CopiesShareUntilOneChanges) {
  RunProperties plain;
  EXPECT_TRUE(plain.extras.none());
  EXPECT_EQ(plain.extras->lang, std::nullopt);  // reading creates nothing
  EXPECT_TRUE(plain.extras.none());

  RunProperties original;
  original.extras.edit().lang = LanguageProperties{.val = "fr-FR"};
  RunProperties copy = original;
  EXPECT_EQ(&*copy.extras, &*original.extras);
  copy.extras.edit().lang = LanguageProperties{.val = "de-DE"};
  EXPECT_EQ(original.extras->lang, (LanguageProperties{.val = "fr-FR"}));
  EXPECT_EQ(copy.extras->lang, (LanguageProperties{.val = "de-DE"}));
  EXPECT_NE(copy, original);

  // Equal values held apart are equal; an empty set equals no set.
  RunProperties twin;
  twin.extras.edit().lang = LanguageProperties{.val = "fr-FR"};
  EXPECT_EQ(twin, original);
  RunProperties emptied;
  emptied.extras.edit();
  EXPECT_EQ(emptied, plain);

  // A paragraph's mark formatting is copied on write with its paragraph.
  ParagraphProperties paragraph;
  paragraph.extras.edit().markRunProperties = original;
  ParagraphProperties other = paragraph;
  other.extras.edit().markRunProperties->bold = true;
  EXPECT_FALSE(paragraph.extras->markRunProperties->bold.isSet());
  EXPECT_TRUE(other.extras->markRunProperties->bold.isOn());
}

}  // namespace rare_fields_test
}  // namespace tessaro
