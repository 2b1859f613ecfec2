// The chat's rules that need no server: the order of the session list, the teaching mode of
// a title, the skills and the mounted skill, the model menu's entries.
#include "ai/core/ai_models.h"
#include "assistant/chat/assistant_chat.h"
#include "assistant/chat/skill_engine.h"
#include "base/json.h"
#include "platform/preference_store.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace hz;
using namespace hz::assistant;

namespace {

// Sets only the id and the timestamp and leaves the other fields at their defaults, so a session's
// place in the list can come from nothing else here. Both texts go through fromLatin1, so keep
// them ASCII.
ai::ChatSession session(const char* id, const char* timestamp) {
  ai::ChatSession s;
  s.sessionId = QString::fromLatin1(id);
  s.timestamp = QString::fromLatin1(timestamp);
  return s;
}

// Reduces a list to its ids in order, so one comparison checks both order and completeness, and a
// failure prints readable ids.
QStringList idsOf(const std::vector<ai::ChatSession>& list) {
  QStringList out;
  for (const ai::ChatSession& s : list) out << s.sessionId;
  return out;
}

}  // namespace

TEST(AssistantSessionOrder, PinnedFirstThenNewestByText) {
  const std::vector<ai::ChatSession> list{
      session("a", "2024-05-01T09:00:00.000"), session("b", "2024-05-03T09:00:00.000"),
      session("c", "2024-05-02T09:00:00.000"), session("d", "2024-04-01T09:00:00.000"),
      session("e", "2024-06-01T09:00:00.000")};
  struct Case {
    const char* name;
    QStringList pinned;
    QStringList expected;
  };
  // With d and c pinned, c (May 2) comes before d (April 1), then the rest follow as e (June 1), b
  // (May 3), a (May 1). Swapping the pins gives the same list, so the pinned ids act as a set. The
  // id "gone" matches no session and adds no row.
  const Case cases[] = {
      {"nothing pinned: newest first", {}, {"e", "b", "c", "a", "d"}},
      {"two pinned lead, each group newest first", {"d", "c"}, {"c", "d", "e", "b", "a"}},
      {"the order of pinning does not count", {"c", "d"}, {"c", "d", "e", "b", "a"}},
      {"unknown and deleted ids change nothing", {"gone", "a"}, {"a", "e", "b", "c", "d"}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(idsOf(AssistantChat::orderSessions(list, c.pinned)), c.expected) << c.name;

  // Plain text comparison, not time: "2024-5-9" sorts after "2024-05-10".
  const std::vector<ai::ChatSession> loose{session("x", "2024-05-10T00:00:00"), session("y", "2024-5-9")};
  // The two texts first differ at index 5, where '5' is greater than '0'. So y counts as newer and
  // leads, although May 9 is before May 10. The order is by date only while timestamps are
  // zero-padded.
  EXPECT_EQ(idsOf(AssistantChat::orderSessions(loose, {})), (QStringList{"y", "x"}));
}

TEST(AssistantModes, TitlesSelectModesAndBlocks) {
  // Two titles share medical_exam, so a mode cannot be turned back into one title. The entry with
  // a trailing space must give no mode: the match is exact, without trimming.
  const std::pair<const char*, std::optional<QString>> cases[] = {
      {"临床病例推演", QStringLiteral("clinical_reasoning")}, {"执考考官对练", QStringLiteral("medical_exam")},
      {"执业医师模考", QStringLiteral("medical_exam")},       {"机制深度剖析", QStringLiteral("mechanism_analysis")},
      {"核心考点提炼", QStringLiteral("core_knowledge")},     {"核心考点提炼 ", std::nullopt},
      {"新对话", std::nullopt},
  };
  for (const auto& [title, mode] : cases) EXPECT_EQ(AssistantChat::modeForTitle(QString::fromUtf8(title)), mode) << title;

  // The first two heads run on into the opening sentence, the other two stop after the heading
  // line. Editing either part of a prompt that is listed here breaks the test.
  const std::pair<const char*, const char*> heads[] = {
      {"clinical_reasoning", "【临床病例实战推演 · 全局带教指令】：\n你是一位资深三甲医院主任医师兼临床教学带教导师。"},
      {"medical_exam", "【国家执考考官对练 · 全局考官带教指令】：\n你是国家医学考试中心（NMEC）"},
      {"mechanism_analysis", "【机制深度剖析 · 全局导师指令】：\n"},
      {"core_knowledge", "【核心考点提炼 · 全局导师指令】：\n"},
  };
  for (const auto& [mode, head] : heads) {
    const QString block = AssistantChat::modeBlock(QString::fromLatin1(mode));
    EXPECT_TRUE(block.startsWith(QString::fromUtf8(head))) << mode;
    // The closing line break keeps text appended after a block from running into its last line.
    EXPECT_TRUE(block.endsWith(QLatin1Char('\n'))) << mode;
  }
  // The two blocks given whole, and the citation rule, keep their exact lengths.
  EXPECT_EQ(AssistantChat::modeBlock(QStringLiteral("mechanism_analysis")).size(), 244);
  // QString::size() counts UTF-16 units, not bytes or visible characters, so a Chinese character
  // in these texts counts as one. Changing a single punctuation mark's presence shifts the number;
  // replacing one character by another does not.
  EXPECT_EQ(AssistantChat::modeBlock(QStringLiteral("core_knowledge")).size(), 210);
  EXPECT_EQ(AssistantChat::citationRule().size(), 159);
  // An unknown mode yields an empty block, not a default one.
  EXPECT_TRUE(AssistantChat::modeBlock(QStringLiteral("other")).isEmpty());
  // Only the presence of these section markers is checked, not their order or how often they
  // occur.
  for (const char* exam : {"【正误判定】", "✅ 回答正确", "❌ 回答错误", "【标准答案：X】", "【秒杀题眼】", "【考点精讲】",
                           "【干扰项全剖析】", "【命题陷阱与避坑指南】", "【考官结语与连击】"})
    EXPECT_TRUE(AssistantChat::modeBlock(QStringLiteral("medical_exam")).contains(QString::fromUtf8(exam))) << exam;
}

TEST(AssistantSkills, OfficialListAndPrompts) {
  const std::vector<AssistantSkill>& skills = officialSkills();
  // ASSERT rather than EXPECT, because front(), back() and skills[2] below are undefined on a list
  // that is too short.
  ASSERT_EQ(skills.size(), 14u);
  EXPECT_EQ(skills.front().id, QStringLiteral("official.skill.mechanism_analysis"));
  EXPECT_EQ(skills[2].name, QStringLiteral("执考考官对练"));
  EXPECT_EQ(skills.back().id, QStringLiteral("official.skill.concept_diff"));
  EXPECT_EQ(skills.back().tags, (QStringList{"概念对比", "表格对比", "秒杀题眼", "易混考点"}));
  // Duplicate ids collapse in the set, so its size falls below 14 if two skills share one.
  QSet<QString> ids;
  for (const AssistantSkill& s : skills) {
    ids.insert(s.id);
    // The template may be absent, and the lines below dereference it, so the test has to stop here
    // in that case.
    ASSERT_TRUE(s.systemPromptTemplate) << s.id.toStdString();
    // This one skill's prompt heading carries a longer title than its list name; for the others
    // the heading repeats the name exactly.
    const QString title = s.id == QStringLiteral("official.skill.exam_examiner_mock") ? QStringLiteral("国家执考考官对练") : s.name;
    EXPECT_TRUE(s.systemPromptTemplate->startsWith(QStringLiteral("【芮可官方标准流程 · ") + title + QStringLiteral("】：\n")))
        << s.id.toStdString();
    // A paragraph, a blank line, then the sections or blocks.
    EXPECT_TRUE(s.systemPromptTemplate->contains(QStringLiteral("\n\n"))) << s.id.toStdString();
    EXPECT_FALSE(s.summary.isEmpty());
  }
  EXPECT_EQ(ids.size(), 14);
}

TEST(AssistantSkills, MountedSkillIsRememberedAndCleared) {
  QTemporaryDir dir;
  // Destruction runs in reverse order of declaration: the engine goes first, then the store it
  // points to, then the directory holding the database file. Keep that order when adding objects.
  platform::PreferenceStore prefs(dir.filePath(QStringLiteral("p.sqlite")));
  SkillEngine engine(&prefs);
  int notified = 0;
  QObject::connect(&engine, &SkillEngine::changed, [&] { ++notified; });

  engine.init();
  EXPECT_FALSE(engine.activeSkill());
  engine.selectSkill(QStringLiteral("official.skill.lab_interpretation"));
  // The choice is in the store as soon as selectSkill returns; no separate save is needed.
  EXPECT_EQ(prefs.getString(SkillEngine::kPrefActiveSkill), QStringLiteral("official.skill.lab_interpretation"));
  ASSERT_TRUE(engine.activeSkill());
  EXPECT_EQ(engine.activeSkill()->name, QStringLiteral("检验单解释"));

  // Another window's engine reads the same choice.
  SkillEngine other(&prefs);
  // A second engine on the same store stands for the other window. It picks up the id in init(),
  // without any contact with the first engine.
  other.init();
  EXPECT_EQ(other.activeSkillId(), QStringLiteral("official.skill.lab_interpretation"));

  // An id that matches no skill is still accepted and kept, but activeSkill() then has no value.
  // Code that needs the skill itself must check activeSkill(), not just the id.
  engine.selectSkill(QStringLiteral("user.skill.gone"));
  EXPECT_EQ(engine.activeSkillId(), QStringLiteral("user.skill.gone"));
  EXPECT_FALSE(engine.activeSkill());
  // Clearing removes the key instead of storing an empty text, hence the check with containsKey.
  engine.selectSkill(std::nullopt);
  EXPECT_FALSE(prefs.containsKey(SkillEngine::kPrefActiveSkill));
  EXPECT_FALSE(engine.activeSkillId());
  // Four equals the calls made on this engine: one init() and three selectSkill(). The other
  // engine's signal is not connected, so its init() does not count.
  EXPECT_EQ(notified, 4);
}

TEST(AssistantModels, FixedListOrCatalogue) {
  QTemporaryDir dir;
  platform::PreferenceStore prefs(dir.filePath(QStringLiteral("p.sqlite")));
  // Stored before loadSettings() runs, since that call is what takes the selection from the
  // preference.
  prefs.setString(AssistantChat::kPrefModel, QStringLiteral("deepseek-reasoner"));
  ai::AiModels::Deps md;
  ai::AiModels models(md);
  bool billing = false;
  AssistantChat::Deps d;
  d.prefs = &prefs;
  d.models = &models;
  // Captured by reference, so setting the variable later changes the answer for the same chat
  // object, with no need to rebuild it.
  d.serverBilling = [&billing] { return billing; };
  AssistantChat chat(d);
  chat.loadSettings();

  const std::vector<ChatModelEntry> fixed{{"qwen-plus", "Qwen-Plus", false},
                                          {"qwen-max", "Qwen-Max", false},
                                          {"deepseek-chat", "DeepSeek-V4.1-Flash", false},
                                          {"deepseek-reasoner", "DeepSeek-V4-Pro", false}};
  EXPECT_EQ(chat.models(), fixed);
  EXPECT_EQ(chat.selectedModelId(), QStringLiteral("deepseek-reasoner"));

  // The served catalogue, in its order; a stored id it lacks gives way to its first model.
  models.applyServerConfig(base::Json::parse(R"({"tovik_models": [
      {"id": "glm-4", "name": "GLM-4", "supports_vision": true}, {"id": "qwen-max", "name": "通义 Max"}]})"));
  billing = true;
  // qwen-max now shows the served name in place of the fixed one, and its missing supports_vision
  // reads as false.
  EXPECT_EQ(chat.models(), (std::vector<ChatModelEntry>{{"glm-4", "GLM-4", true}, {"qwen-max", "通义 Max", false}}));
  // Loading again meets the stored deepseek-reasoner, which the catalogue does not contain, so the
  // selection moves to glm-4, the first entry.
  chat.loadSettings();
  EXPECT_EQ(chat.selectedModelId(), QStringLiteral("glm-4"));
  // Not stored: the user's own choice stays in the preference until they choose again.
  EXPECT_EQ(prefs.getString(AssistantChat::kPrefModel), QStringLiteral("deepseek-reasoner"));

  // Unlike the fallback above, an explicit choice changes both the selection and the stored
  // preference.
  chat.selectModel(QStringLiteral("qwen-max"));
  EXPECT_EQ(chat.selectedModelId(), QStringLiteral("qwen-max"));
  EXPECT_EQ(prefs.getString(AssistantChat::kPrefModel), QStringLiteral("qwen-max"));

  // An empty catalogue keeps the selection (the turn refuses instead).
  models.applyServerConfig(base::Json::parse(R"({"tovik_models": []})"));
  // With no entries there is no first model to fall back to, so qwen-max stays selected even
  // though models() is empty.
  chat.ensureModelInCatalogue();
  EXPECT_TRUE(chat.models().empty());
  EXPECT_EQ(chat.selectedModelId(), QStringLiteral("qwen-max"));
}
