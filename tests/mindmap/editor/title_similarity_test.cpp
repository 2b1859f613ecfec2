#include "mindmap/editor/title_similarity.h"

#include <QSet>
#include <QStringList>

#include <gtest/gtest.h>

#include <cmath>

using namespace hz::mindmap;

namespace {

struct SimilarityCase {
  const char* candidate;
  const char* target;
  int depth;
  bool root;
  int score;
};

// The score written the plain way: every piece of both texts kept in a set, case folded by
// Qt. The fast form must give the same number for every pair.
int referenceSimilarity(const QString& candidate, const QString& target, int depth, bool isRoot) {
  const QString A = candidate.trimmed().toLower();
  const QString B = target.trimmed().toLower();
  if (A.isEmpty() || B.isEmpty()) return 0;
  if (A == B) return isRoot ? 50000 : 1000000;
  auto withoutNumbering = [](const QString& text) {
    const QString numerals = QStringLiteral("一二三四五六七八九十");
    const QString marks = QStringLiteral("、.．");
    qsizetype i = 0;
    while (i < text.size() && ((text[i] >= u'0' && text[i] <= u'9') || numerals.contains(text[i]))) ++i;
    if (i == 0) return text;
    const qsizetype end = i;
    while (i < text.size() && (marks.contains(text[i]) || text[i].isSpace())) ++i;
    return i == end ? text : text.mid(i);
  };
  auto tokens = [](const QString& text) {
    const QString separators = QStringLiteral(",，.。;；:：!！?？()（）[]【】/、-_#");
    QSet<QString> out;
    QString piece;
    for (qsizetype i = 0; i <= text.size(); ++i) {
      if (i == text.size() || text[i].isSpace() || separators.contains(text[i])) {
        if (piece.size() >= 2) out.insert(piece);
        piece.clear();
      } else {
        piece += text[i];
      }
    }
    return out;
  };
  const QString bare = withoutNumbering(A).trimmed();
  if (!bare.isEmpty() && bare == B) return 900000;
  const bool generic = isGenericOutlineKeyword(bare);
  double score = 0;
  const int common = longestCommonSubstringLength(bare, B);
  if (common >= 2) {
    if (generic) score += 8.0 * common;
    else {
      score += (common < 4 ? 60.0 : 100.0) * common;
      if (static_cast<double>(common) / bare.size() >= 0.7) score += 200;
    }
  }
  if (A.contains(B)) {
    score += 150.0 * B.size();
  } else if (B.contains(A)) {
    score += (generic ? 10.0 : 80.0) * A.size();
    if (!generic && A.size() >= 4) score += 120;
  }
  const QSet<QString> tokensA = tokens(A), tokensB = tokens(B);
  for (const QString& t : tokensA) {
    const bool g = isGenericOutlineKeyword(t);
    if (tokensB.contains(t)) score += t.size() * (g ? 2.0 : 15.0);
    else if (B.contains(t)) score += t.size() * (g ? 1.0 : 8.0);
  }
  for (const QString& t : tokensB)
    if (!tokensA.contains(t) && A.contains(t)) score += t.size() * (isGenericOutlineKeyword(t) ? 2.0 : 15.0);
  if (isRoot) return static_cast<int>(std::round(score * 0.05));
  int out = static_cast<int>(std::round(depth >= 1 ? score * (1 + 0.35 * (depth - 1)) : score));
  if (generic && depth <= 1) out = static_cast<int>(std::round(out * 0.3));
  return out;
}

// Every candidate against every focus, the focus changing between calls: long notes with
// and without separators, generic headings (the five-character one too), Latin capitals,
// full-width letters, kana, characters outside the basic plane.
TEST(TitleSimilarity, EqualsThePlainComputation) {
  const QStringList targets = {QStringLiteral("心力衰竭的药物治疗原则与利尿剂的使用要点"), QStringLiteral("心力衰竭 病因"),
                               QStringLiteral("实验室检查"), QStringLiteral("ECG：ST段抬高"), QStringLiteral("治疗"),
                               QStringLiteral("ＡＢＣ　ａｂｃ"), QStringLiteral("𝔸𝔹 心衰"),
                               // "a" and "ѡ" share their low ten bits.
                               QString::fromUtf16(u"a\u0461心a病")};
  const QString longNote = QString(40, QChar(u'心')) + QStringLiteral("心力衰竭的药物治疗原则") + QString(300, QChar(u'钠'));
  const QStringList candidates = {
      QStringLiteral("心力衰竭"), QStringLiteral("2、心力衰竭 病因"), QStringLiteral("治疗"), QStringLiteral("实验室检查"),
      QStringLiteral("三．实验室检查，辅助检查"), QStringLiteral("【重点】心力衰竭：病因；治疗原则"), QStringLiteral("ecg：st段抬高"),
      QStringLiteral("Ecg St段"), QStringLiteral("ａｂｃ"), QStringLiteral("ＡＢＣ"), QStringLiteral("カタカナ 心衰"),
      QStringLiteral("𝔸𝔹"), longNote, longNote + QStringLiteral("，治疗，病因，心力衰竭 病因"),
      QStringLiteral("利尿剂的使用要点。心力衰竭的药物治疗原则与利尿剂的使用要点"), QStringLiteral("   "),
      QString::fromUtf16(u"xxxxxa\u0461心a病yyyyyyyyyyyy"), QString::fromUtf16(u"\u0461\u0461aa心a\u0461心aa病病病病病病病")};
  for (int round = 0; round < 2; ++round) {
    for (const QString& candidate : candidates) {
      for (const QString& target : targets) {
        for (const auto& [depth, root] : {std::pair{0, true}, std::pair{0, false}, std::pair{1, false}, std::pair{3, false}}) {
          SCOPED_TRACE(candidate.left(30).toStdString() + " / " + target.toStdString());
          EXPECT_EQ(titleSimilarity(candidate, target, depth, root), referenceSimilarity(candidate, target, depth, root));
        }
      }
    }
  }
}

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
