/*
 * Checks the ready-made annotations, the questions that can be asked of them, and how they compare
 * and hash. An annotation joins an element type with a confidence and a source, and the type
 * carries a payload such as a level. Equality looks at the payload that belongs to the kind, and
 * the hash must agree with it for the set at the end to work.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <unordered_set>

#include "tessaro/models/SemanticAnnotation.h"

namespace tessaro {
namespace semantic_annotation_test {

TEST(SemanticAnnotationTest, ReadyMadeAnnotationsAndQueries) {
  const auto h2 = SemanticAnnotation::heading(2);
  EXPECT_TRUE(h2.isHeading());
  EXPECT_EQ(h2.headingLevel(), 2);
  EXPECT_EQ(h2.source, AnnotationSource::parsed);
  EXPECT_EQ(h2.confidence, 1.0f);

  const auto bullet = SemanticAnnotation::bulletItem(0);
  EXPECT_TRUE(bullet.isListItem());
  // A list item has a level of its own, but it is not reported as a heading level.
  EXPECT_EQ(bullet.headingLevel(), std::nullopt);
  EXPECT_TRUE(SemanticAnnotation::numberedItem(3).isListItem());

  EXPECT_TRUE(SemanticAnnotation::unknownImage().needsClassification());
  EXPECT_TRUE(SemanticAnnotation::unknownImage().isImage());
  EXPECT_FALSE(SemanticAnnotation::regularImage().needsClassification());
  EXPECT_TRUE(SemanticAnnotation::ommlFormula().isFormula());
  // Formulas are marked as inferred, unlike the heading above, which is marked as parsed.
  EXPECT_EQ(SemanticAnnotation::ommlFormula().source, AnnotationSource::inferred);
  EXPECT_FALSE(SemanticAnnotation::paragraph().isHeading());
  EXPECT_FALSE(SemanticAnnotation::pageBreak().isListItem());
}

TEST(SemanticAnnotationTest, EqualityGoesByKindPayloadConfidenceAndSource) {
  EXPECT_EQ(SemanticAnnotation::heading(1), SemanticAnnotation::heading(1));
  EXPECT_NE(SemanticAnnotation::heading(1), SemanticAnnotation::heading(2));
  EXPECT_NE(SemanticAnnotation::bulletItem(1), SemanticAnnotation::numberedItem(1));
  EXPECT_NE(SemanticAnnotation::unknownImage(), SemanticAnnotation::regularImage());

  auto lower = SemanticAnnotation::paragraph();
  lower.confidence = 0.5f;
  EXPECT_NE(lower, SemanticAnnotation::paragraph());

  auto nan = SemanticAnnotation::paragraph();
  // NaN is unequal to itself, so an annotation with this confidence does not equal its own copy
  // and could not be found in a hash set.
  nan.confidence = std::nanf("");
  EXPECT_FALSE(nan == nan);

  // A payload that does not belong to the kind plays no part.
  auto para = SemanticElementType::of(SemanticElementType::Kind::paragraph);
  // A paragraph has no level, so the 7 must change neither equality nor the hash; equal values
  // with different hashes would break unordered containers.
  para.level = 7;
  EXPECT_EQ(para, SemanticElementType::of(SemanticElementType::Kind::paragraph));
  EXPECT_EQ(std::hash<SemanticElementType>{}(para),
            std::hash<SemanticElementType>{}(SemanticElementType::of(SemanticElementType::Kind::paragraph)));
  EXPECT_NE(SemanticElementType::unknownWith("x"), SemanticElementType::unknownWith(std::nullopt));
  EXPECT_NE(SemanticElementType::formula(FormulaType::latex), SemanticElementType::formula(FormulaType::omml));

  // The two level 1 headings are equal and collapse into one, leaving two entries.
  std::unordered_set<SemanticAnnotation> set{SemanticAnnotation::heading(1), SemanticAnnotation::heading(1),
                                             SemanticAnnotation::heading(2)};
  EXPECT_EQ(set.size(), 2u);
}

}  // namespace semantic_annotation_test
}  // namespace tessaro
