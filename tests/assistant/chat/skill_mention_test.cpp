// The "@" mention rule: when it opens, its query, the filter and the input after a choice.
#include "assistant/chat/skill_mention.h"

#include <gtest/gtest.h>

using namespace hz::assistant;

namespace {

// Base and caret at the same offset, meaning nothing is selected. Offsets count UTF-16 units, as
// QString does.
InputSelection caretAt(int pos) { return InputSelection{pos, pos}; }

// A local type is enough for filterMentionSkills, so the filter relies on the fields it reads and
// not on the application's own skill type.
struct Skill {
  QString id;
  QString name;
  QString summary;
  QString description;
  QStringList tags;
};

}  // namespace

namespace hz::assistant {
// GoogleTest finds PrintTo by argument-dependent lookup, so these must sit in the namespace of the
// printed types. Elsewhere they would be ignored and failures would be harder to read.
void PrintTo(const SkillMention& m, std::ostream* os) { *os << m.start << " \"" << m.query.toStdString() << '"'; }
void PrintTo(const MentionRewrite& r, std::ostream* os) { *os << '"' << r.text.toStdString() << "\" @" << r.caret; }
void PrintTo(const SkillMentionState& s, std::ostream* os) {
  *os << s.open << " \"" << s.query.toStdString() << "\" " << s.start << ' ' << s.index;
}
}  // namespace hz::assistant

TEST(SkillMention, OpensOnlyForAMentionEndingAtTheCaret) {
  struct Case {
    const char* what;
    QString text;
    InputSelection selection;
    std::optional<SkillMention> expected;
  };
  const QString email = QStringLiteral("mail a@b");
  // In "问 @Ca" the @ is at index 2 and the caret at 5, so the query is "Ca", returned in lower
  // case. A letter, digit, underscore or dot before the @ blocks it, which keeps mail addresses
  // from opening the list. A Chinese character does not, so QChar::isLetter() alone would be the
  // wrong test. For the selection 2 to 4 the text is read up to 2, giving "a".
  const std::vector<Case> cases = {
      {"at the start", "@", caretAt(1), SkillMention{0, ""}},
      {"after a space", "问 @Ca", caretAt(5), SkillMention{2, "ca"}},
      {"after a Chinese character", "请@病例", caretAt(4), SkillMention{1, "病例"}},
      {"after a letter", email, caretAt(8), std::nullopt},
      {"after a digit", "12@x", caretAt(4), std::nullopt},
      {"after an underscore", "a_@x", caretAt(4), std::nullopt},
      {"after a dot", "a.@x", caretAt(4), std::nullopt},
      {"a space typed after the mention", "@abc ", caretAt(5), std::nullopt},
      {"a line break typed after the mention", "@abc\n", caretAt(5), std::nullopt},
      {"the last @ before the caret counts", "@one @Two", caretAt(9), SkillMention{5, "two"}},
      {"text after the caret does not count", "@ab cd", caretAt(3), SkillMention{0, "ab"}},
      {"the caret before the @", "x @ab", caretAt(1), std::nullopt},
      {"the base offset is the caret", "@abc", InputSelection{2, 4}, SkillMention{0, "a"}},
      {"no valid selection", "@abc", InputSelection{-1, -1}, std::nullopt},
      {"a caret past the end reads the whole text", "@ab", caretAt(9), SkillMention{0, "ab"}},
  };
  for (const Case& c : cases) EXPECT_EQ(findSkillMention(c.text, c.selection), c.expected) << c.what;
}

TEST(SkillMention, StateOpensUpdatesAndResets) {
  SkillMentionState s = nextSkillMentionState({}, "问 @", caretAt(3));
  EXPECT_EQ(s, (SkillMentionState{true, "", 2, 0}));
  s.index = 2;
  // Same query (the selection moved inside the mention): the highlighted row stays.
  EXPECT_EQ(nextSkillMentionState(s, "问 @", caretAt(3)).index, 2);
  // A changed query puts the highlight back to row 0, because the old row number may point to
  // another skill in the new result. The start stays at 2, where the @ still is.
  const SkillMentionState narrowed = nextSkillMentionState(s, "问 @Ab", caretAt(5));
  EXPECT_EQ(narrowed, (SkillMentionState{true, "ab", 2, 0}));
  // Closing returns a default state, so no query, start or highlight is carried into the next
  // mention.
  EXPECT_EQ(nextSkillMentionState(narrowed, "问 @Ab ", caretAt(6)), SkillMentionState{});
  EXPECT_EQ(nextSkillMentionState(narrowed, "问 Ab", caretAt(4)), SkillMentionState{});
}

TEST(SkillMention, FilterMatchesAnyFieldOrTagWithoutCase) {
  // The match texts are spread over different fields, so the queries below reach the id ("_sim"),
  // the summary ("CLIN"), the description ("exam") and the tags ("flash", "复习").
  const std::vector<Skill> enabled = {
      {"case_sim", "病例推演", "Clinical", "", {}},
      {"exam", "考官", "", "Board EXAM drills", {}},
      {"notes", "笔记", "", "", {"Flashcards", "复习"}},
  };
  const std::vector<Skill> official = {{"official_a", "官方甲", "", "", {}}, {"official_b", "官方乙", "", "", {}}};
  auto ids = [](const std::vector<Skill>& list) {
    QStringList out;
    for (const Skill& s : list) out << s.id;
    return out;
  };
  // An empty query keeps every enabled skill in its given order. The official ones stay out as
  // long as at least one skill is enabled.
  EXPECT_EQ(ids(filterMentionSkills(enabled, official, "")), QStringList({"case_sim", "exam", "notes"}));
  EXPECT_EQ(ids(filterMentionSkills(enabled, official, "CLIN")), QStringList({"case_sim"}));
  EXPECT_EQ(ids(filterMentionSkills(enabled, official, "exam")), QStringList({"exam"}));
  EXPECT_EQ(ids(filterMentionSkills(enabled, official, "flash")), QStringList({"notes"}));
  EXPECT_EQ(ids(filterMentionSkills(enabled, official, "复习")), QStringList({"notes"}));
  EXPECT_EQ(ids(filterMentionSkills(enabled, official, "_sim")), QStringList({"case_sim"}));
  // The official list replaces an empty enabled list, not an empty result: a query without a match
  // offers nothing.
  EXPECT_TRUE(filterMentionSkills(enabled, official, "nothing").empty());
  // Nothing enabled: every official skill is offered.
  EXPECT_EQ(ids(filterMentionSkills({}, official, "")), QStringList({"official_a", "official_b"}));
  // The query narrows the official list in the same way.
  EXPECT_EQ(ids(filterMentionSkills({}, official, "乙")), QStringList({"official_b"}));
}

TEST(SkillMention, HighlightStaysInsideTheList) {
  EXPECT_EQ(clampMentionIndex(-1, 3), 0);
  EXPECT_EQ(clampMentionIndex(5, 3), 2);
  EXPECT_EQ(clampMentionIndex(1, 3), 1);
  // An empty list also gives 0, which is not a valid row there, so check for emptiness before
  // using the index.
  EXPECT_EQ(clampMentionIndex(4, 0), 0);
}

TEST(SkillMention, ChoosingTakesTheMentionOut) {
  struct Case {
    const char* what;
    QString text;
    int start;
    InputSelection selection;
    MentionRewrite expected;
  };
  // The text from the start up to the caret is cut and the caret lands on the start. In "前 @ab 后"
  // units 2 to 4 go, and both surrounding spaces remain. Without a usable start (-1 or 30) the
  // first @word is removed, along with the spaces around it, and the caret goes to 0. In the last
  // case the caret (1) is before the start (3); joining the text before 3 to the text from 1 would
  // repeat "b ", so the text is left unchanged.
  const std::vector<Case> cases = {
      {"caret at the end", "请解释 @病例", 4, caretAt(7), {"请解释 ", 4}},
      {"text after the caret stays behind it", "前 @ab 后", 2, caretAt(5), {"前  后", 2}},
      {"invalid selection: up to the end", "前 @ab", 2, InputSelection{}, {"前 ", 2}},
      {"caret past the end", "前 @ab", 2, caretAt(40), {"前 ", 2}},
      {"no start: the first @word goes", "  @abc 问题 @x", -1, caretAt(3), {"问题 @x", 0}},
      {"start past the end", "@abc 问题", 30, caretAt(2), {"问题", 0}},
      {"caret before the @ repeats nothing", "ab @cd", 3, caretAt(1), {"ab @cd", 3}},
  };
  for (const Case& c : cases) EXPECT_EQ(removeSkillMention(c.text, c.start, c.selection), c.expected) << c.what;
}
