#include "mindmap/editor/title_similarity.h"

#include <gtest/gtest.h>

using namespace hz::mindmap;

namespace {

struct SimilarityCase {
  const char* candidate;
  const char* target;
  int depth;
  bool root;
  int score;
};

// The ranking's fixed points: exact titles, numbering, roots, generic headings and depth.
TEST(TitleSimilarity, WorkedValues) {
  const SimilarityCase cases[] = {
      {"心力衰竭", "心力衰竭", 2, false, 1000000},
      {"2、心力衰竭", "心力衰竭", 2, false, 900000},
      {"慢性心力衰竭", "心力衰竭", 2, false, 1431},
      {"心力衰竭 治疗", "心力衰竭", 1, false, 1060},
      {"治疗", "心力衰竭的治疗", 1, false, 11},
      {"治疗", "心力衰竭的治疗", 3, false, 65},
      {"心衰", "心力衰竭", 1, false, 0},
      {"心力衰竭", "心力衰竭", 0, true, 50000},
      {"1. 心力衰竭", "心力衰竭", 0, true, 900000},
      // Case and surrounding blanks do not matter; blank texts score nothing.
      {" ECG ", "ecg", 1, false, 1000000},
      {"   ", "心力衰竭", 1, false, 0},
      {"心力衰竭", " \t", 1, false, 0},
      // A title that is only a numbering prefix: no numbering match, only containment counts
      // ("一、" lies in the target: 80 × 2 at depth 1).
      {"一、", "一、心力衰竭", 1, false, 160},
      // Numbering needs its mark: "2型" is part of the title, "三．" is numbering.
      {"2型糖尿病", "型糖尿病", 1, false, 1260},
      {"三．二尖瓣", "二尖瓣", 2, false, 900000},
      // Tokens split at brackets and colons; a shared generic token weighs 2 a character.
      {"【重点】心力衰竭：病因", "心力衰竭 病因", 2, false, 626},
      // Depth 0 of a non-root topic (a floating tree's top) is weighed as depth 1.
      {"慢性心力衰竭", "心力衰竭", 0, false, 1060},
  };
  for (const SimilarityCase& c : cases) {
    SCOPED_TRACE(c.candidate);
    EXPECT_EQ(titleSimilarity(QString::fromUtf8(c.candidate), QString::fromUtf8(c.target), c.depth, c.root), c.score);
  }
}

// Counted in code points: a character outside the basic plane is one, not two.
TEST(TitleSimilarity, CommonSubstringCountsCodePoints) {
  struct Case {
    const char* a;
    const char* b;
    int length;
  };
  const Case cases[] = {
      {"", "abc", 0},          {"abc", "", 0},           {"abcdef", "zcdez", 3},
      {"𝔸𝔹x", "y𝔸𝔹", 2},     {"心力衰竭", "急性心衰", 1}, {"aaaa", "aa", 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.a);
    EXPECT_EQ(longestCommonSubstringLength(QString::fromUtf8(c.a), QString::fromUtf8(c.b)), c.length);
    EXPECT_EQ(longestCommonSubstringLength(QString::fromUtf8(c.b), QString::fromUtf8(c.a)), c.length);
  }
}

// Texts longer than a machine word on both sides take the plain programme.
TEST(TitleSimilarity, CommonSubstringOfLongTexts) {
  const QString run = QString(70, QLatin1Char('a'));
  EXPECT_EQ(longestCommonSubstringLength(run + QStringLiteral("xyz"), QStringLiteral("q") + run), 70);
  EXPECT_EQ(longestCommonSubstringLength(QString(80, QLatin1Char('b')) + QStringLiteral("心力衰竭"),
                                         QStringLiteral("慢性心力衰竭") + QString(80, QLatin1Char('c'))),
            4);
}

}  // namespace
