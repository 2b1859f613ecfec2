// Custom blocks: a step's settings read into a request, the library in the preferences (with a
// damaged list and blocks that do not belong there), and the AI's draft read field by field.
#include "automation/automation_fixture.h"
#include "automation/core/custom_block.h"

#include <gtest/gtest.h>

namespace hz::automation::test {
namespace {

// Goes through ActionResult and its toJson, so the entries placed under _previousResults have the
// shape the serializer writes, not one typed by hand. A result without data carries a JSON null
// there.
Json previousResult(bool success, bool skipped, const QString& message, Json data = Json()) {
  ActionResult r;
  r.isSuccess = success;
  r.isSkipped = skipped;
  r.message = message;
  r.data = std::move(data);
  return r.toJson();
}

TEST(CustomBlockRequest, ReadsAStepsSettings) {
  // One row per setting under test. The expected fields other than the one under test repeat the
  // defaults, so a row also shows that a bad or odd value leaves its neighbours alone.
  struct Case {
    const char* what;
    Json params;
    QString name;
    // Empty means no limit to one subject. The row with 全部科目 expects it too, so the choice of all
    // subjects, once trimmed, reads the same as no subject at all.
    std::optional<QString> subject;
    int count;
    QStringList slots;
    QString outputMode;
    bool notify;
  };
  // Counts are cut to whole numbers and held between 1 and 20: 7.9 gives 7, 0 gives 1, 35 gives
  // 20, and a missing count gives 5. In the slots row bind_handwritten turns into
  // bind_notes_annotation, the explicit bind_notes_annotation is then a duplicate, and bind_shell
  // is dropped as unknown, which leaves two. Output modes match by exact case, so QUIZ falls back
  // to text, and notify counts only as a real boolean.
  const Case cases[] = {
      {"nothing given", Json::object(), "自定义组块", std::nullopt, 5, {}, "text", false},
      {"node name wins over name", Json{{"_nodeName", "节点"}, {"name", "块"}}, "节点", std::nullopt, 5, {}, "text", false},
      {"slots: legacy key, duplicate, unknown",
       Json{{"capabilitySlots", Json::array({"bind_handwritten", "bind_notes_annotation", "bind_shell", "bind_textbook"})}},
       "自定义组块", std::nullopt, 5, {"bind_notes_annotation", "bind_textbook"}, "text", false},
      {"slots given as a text", Json{{"capabilitySlots", "bind_mistakes"}}, "自定义组块", std::nullopt, 5, {}, "text", false},
      {"count 0", Json{{"count", 0}}, "自定义组块", std::nullopt, 1, {}, "text", false},
      {"count 35", Json{{"count", 35}}, "自定义组块", std::nullopt, 20, {}, "text", false},
      {"count 7.9", Json{{"count", 7.9}}, "自定义组块", std::nullopt, 7, {}, "text", false},
      {"all subjects with blanks", Json{{"subject", " 全部科目 "}}, "自定义组块", std::nullopt, 5, {}, "text", false},
      {"a subject", Json{{"subject", " 内科学"}}, "自定义组块", QStringLiteral("内科学"), 5, {}, "text", false},
      {"quiz, notify", Json{{"outputMode", "quiz"}, {"notify", true}}, "自定义组块", std::nullopt, 5, {}, "quiz", true},
      {"notify as a text", Json{{"notify", "true"}, {"outputMode", "QUIZ"}}, "自定义组块", std::nullopt, 5, {}, "text", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const CustomBlockRequest r = CustomBlockRequest::fromParams(c.params);
    EXPECT_EQ(r.name, c.name);
    EXPECT_EQ(r.subject, c.subject);
    EXPECT_EQ(r.count, c.count);
    EXPECT_EQ(r.slots, c.slots);
    EXPECT_EQ(r.outputMode, c.outputMode);
    EXPECT_EQ(r.notify, c.notify);
  }
  // A count given as text is an error here, while slots or notify of the wrong type fall back
  // quietly. The AI draft reader is more lenient and takes "8" as 8.
  EXPECT_THROW(CustomBlockRequest::fromParams(Json{{"count", "5"}}), CustomBlockError);
  EXPECT_THROW(CustomBlockRequest::fromParams(Json{{"_previousResults", "x"}}), CustomBlockError);
}

TEST(CustomBlockRequest, EarlierStepsGiveWeakPointsAndMessages) {
  // Five outcomes in run order. The failed and the skipped step add no message. Weak points come
  // from the latest step that has some: 二 replaces 旧点 instead of adding to it, and the empty list
  // of 三 does not wipe out what 二 found.
  Json previous = Json::array({
      previousResult(true, false, "一", Json{{"weakPoints", Json::array({"旧点"})}}),
      previousResult(false, false, "失败"),
      previousResult(true, true, "跳过"),
      previousResult(true, false, "二", Json{{"weakPoints", Json::array({"心衰", "休克"})}}),
      previousResult(true, false, "三", Json{{"weakPoints", Json::array()}}),
  });
  const CustomBlockRequest r = CustomBlockRequest::fromParams(Json{{"_previousResults", previous}});
  EXPECT_EQ(r.weakPoints, (QStringList{"心衰", "休克"}));
  EXPECT_EQ(r.previousMessages, (QStringList{"一", "二", "三"}));
  // With no topic and no instruction the weak points become the query, joined by a space.
  EXPECT_EQ(r.searchQuery(), QStringLiteral("心衰 休克"));
}

// Covers the fallbacks behind the placeholders. Without a topic, {主题} and {topic} take the
// subject, and without a subject both kinds take 医学综合.
TEST(CustomBlockRequest, FillsPlaceholdersAndBuildsTheQuery) {
  struct Case {
    Json params;
    QString filled;
    QString query;
  };
  // In the first row the count 3 and the subject fill both the Chinese and the English
  // placeholders, and the query is the filled instruction plus the subject. In the third row a
  // topic is present, so the query is the trimmed topic plus the subject and the instruction stays
  // out. The general subjects 全部科目 and 医学综合 add no word to the query, which leaves it empty in the
  // last row.
  const Case cases[] = {
      {Json{{"promptTemplate", " 出{数量}题：{主题}/{学科}/{count}/{topic}/{subject} "}, {"subject", "内科学"}, {"count", 3}},
       "出3题：内科学/内科学/3/内科学/内科学", "出3题：内科学/内科学/3/内科学/内科学 内科学"},
      {Json{{"promptTemplate", "{学科}{主题}"}, {"subject", "全部科目"}}, "医学综合医学综合", "医学综合医学综合"},
      {Json{{"promptTemplate", "讲{主题}"}, {"topic", " 心力衰竭 "}, {"subject", "内科学"}}, "讲心力衰竭", "心力衰竭 内科学"},
      {Json{{"subject", "医学综合"}}, "", ""},
  };
  for (const Case& c : cases) {
    // These rows have no label, so the settings themselves name the failing one.
    SCOPED_TRACE(base::dumpJson(c.params).toStdString());
    const CustomBlockRequest r = CustomBlockRequest::fromParams(c.params);
    EXPECT_EQ(r.filledInstruction(), c.filled);
    EXPECT_EQ(r.searchQuery(), c.query);
  }
}

TEST(CustomBlockRequest, MatchesTopicAndSubject) {
  // A request with no topic, weak points or subject filters nothing, and even a null text passes.
  CustomBlockRequest none;
  EXPECT_TRUE(none.matchesTopic(QString()));
  EXPECT_TRUE(none.matchesSubject(QString()));
  CustomBlockRequest heart;
  heart.topic = QStringLiteral("心衰");
  heart.subject = QStringLiteral("内科学");
  // Containment counts in both directions: 急性心衰的处理 contains 心衰, and 衰 is contained in it. Empty
  // and blank texts need their own refusal, because an empty string is contained in every topic
  // and would match them all.
  const std::pair<QString, bool> topics[] = {{"急性心衰的处理", true}, {"衰", true}, {"", false}, {"  ", false}, {"肺炎", false}};
  for (const auto& [text, expected] : topics) EXPECT_EQ(heart.matchesTopic(text), expected) << text.toStdString();
  // The same two-way rule lets a book title with its edition match the plain subject, and the
  // shorter 内科 match 内科学.
  const std::pair<QString, bool> subjects[] = {{"内科学（第9版）", true}, {"内科", true}, {"", false}, {"外科学", false}};
  for (const auto& [text, expected] : subjects) EXPECT_EQ(heart.matchesSubject(text), expected) << text.toStdString();
  CustomBlockRequest weak;
  // The empty weak point has to be skipped. Every text contains an empty string, so otherwise 肺炎
  // would match as well.
  weak.weakPoints = QStringList{QString(), QStringLiteral("休克")};
  EXPECT_TRUE(weak.matchesTopic(QStringLiteral("感染性休克")));
  EXPECT_FALSE(weak.matchesTopic(QStringLiteral("肺炎")));
}

// Takes id and type separately because the store treats them differently: the type decides which
// block a save replaces, and the tests below need blocks where the two differ.
WorkflowNode block(const QString& id, const QString& type, const QString& name,
                   WorkflowNodeCategory category = WorkflowNodeCategory::learning) {
  WorkflowNode n;
  n.id = id;
  n.type = type;
  n.name = name;
  n.category = category;
  n.params = Json{{"isCustom", true}, {"promptTemplate", "整理{主题}"}, {"capabilitySlots", Json::array({"bind_mistakes"})}};
  return n;
}

// Services created within one test share the fixture's preferences, so a second service stands for
// a restart or another window.
class CustomBlockStore : public EngineFixture, public ::testing::Test {};

TEST_F(CustomBlockStore, KeepsTheLibraryAcrossLoads) {
  CustomBlockService service(*prefs);
  service.init();
  EXPECT_TRUE(service.blocks().empty());
  ASSERT_TRUE(service.saveCustomBlock(block("custom_learning_1", "custom_learning_1", "甲")));
  ASSERT_TRUE(service.saveCustomBlock(block("custom_logic_2", "custom_logic_2", "乙", WorkflowNodeCategory::logic)));
  ASSERT_TRUE(service.saveCustomBlock(block("custom_output_3", "custom_output_3", "丙", WorkflowNodeCategory::trigger)));
  // Same type under a new id replaces the block in its place.
  ASSERT_TRUE(service.saveCustomBlock(block("custom_new", "custom_logic_2", "乙二", WorkflowNodeCategory::logic)));

  // A fresh service knows only what reached the preferences. Comparing it with the first one shows
  // that the list in memory and the stored list agree.
  CustomBlockService reread(*prefs);
  reread.init();
  // Four saves leave three blocks, because the last one reused the type custom_logic_2. It kept
  // position 1 and took over the new id and name.
  ASSERT_EQ(reread.blocks().size(), 3u);
  EXPECT_EQ(reread.blocks()[0], service.blocks()[0]);
  EXPECT_EQ(reread.blocks()[1].name, QStringLiteral("乙二"));
  EXPECT_EQ(reread.blocks()[1].id, QStringLiteral("custom_new"));
  EXPECT_EQ(reread.blocks()[2].category, WorkflowNodeCategory::learning);  // never a trigger
  EXPECT_EQ(reread.blocks()[0].params, service.blocks()[0].params);

  // A string that is one block's type and another's id removes both.
  ASSERT_TRUE(service.saveCustomBlock(block("custom_x", "custom_output_3", "丁")));
  // After these two saves 丁 stands in the place of 丙, whose type it shares, and 戊 is appended.
  ASSERT_TRUE(service.saveCustomBlock(block("custom_output_3b", "custom_y", "戊")));
  // The string finds 丁 by its type, although its id is custom_x. 戊 stays, since its id
  // custom_output_3b merely begins with that string and the match is on the whole of it.
  ASSERT_TRUE(service.deleteCustomBlock(QStringLiteral("custom_output_3")));
  QStringList names;
  for (const WorkflowNode& n : service.blocks()) names << n.name;
  EXPECT_EQ(names, (QStringList{"甲", "乙二", "戊"}));

  // The order is a plain list of types and may name built-in blocks beside custom ones. The other
  // service was initialised before this save and still reads the new order, and later the reset.
  service.saveLibraryOrder({"custom_y", "learning_flashcard"});
  EXPECT_EQ(reread.loadLibraryOrder(), (QStringList{"custom_y", "learning_flashcard"}));
  service.resetLibraryOrder();
  EXPECT_TRUE(reread.loadLibraryOrder().isEmpty());
}

TEST_F(CustomBlockStore, ADamagedListLosesNothingOnTheNextSave) {
  // One good block, a bare number, and a block whose params are a text. Just the first can be
  // read, and the damage in the others must not cost it.
  const QString stored = QStringLiteral(R"([{"id":"custom_a","type":"custom_a","name":"好的","category":"learning","params":{"isCustom":true}},
      7, {"id":"custom_b","type":"custom_b","name":"坏的","category":"learning","params":"不是对象"}])");
  // Written straight to the preferences, since a save through the service could not produce such a
  // list.
  prefs->setString(QLatin1String(CustomBlockService::kBlocksKey), stored);
  CustomBlockService service(*prefs);
  service.init();
  ASSERT_EQ(service.blocks().size(), 1u);
  EXPECT_EQ(service.blocks()[0].name, QStringLiteral("好的"));
  ASSERT_TRUE(service.saveCustomBlock(block("custom_c", "custom_c", "新的")));
  // The save rewrote the list from the readable blocks alone, so the full original text must
  // survive under the second key or the unreadable entries would be gone for good.
  EXPECT_EQ(prefs->getString(QLatin1String(CustomBlockService::kBlocksKey) + QStringLiteral("_unreadable")), stored);

  // Valid JSON that is not a list yields no blocks. Its text is kept without any save, and it
  // takes the place of the copy kept earlier, so the second key holds one damaged text at a time.
  prefs->setString(QLatin1String(CustomBlockService::kBlocksKey), QStringLiteral("{\"not\":\"a list\"}"));
  CustomBlockService whole(*prefs);
  whole.init();
  EXPECT_TRUE(whole.blocks().empty());
  EXPECT_EQ(prefs->getString(QLatin1String(CustomBlockService::kBlocksKey) + QStringLiteral("_unreadable")),
            QStringLiteral("{\"not\":\"a list\"}"));
}

TEST_F(CustomBlockStore, TwoWindowsOfTheAccountKeepEachOthersBlocks) {
  CustomBlockService first(*prefs);
  CustomBlockService second(*prefs);
  first.init();
  second.init();
  // Counts the signals of the second service, which must publish once when the first one saves,
  // with no new init.
  int published = 0;
  QObject::connect(&second, &CustomBlockService::blocksChanged, [&] { ++published; });
  ASSERT_TRUE(first.saveCustomBlock(block("custom_learning_1", "custom_learning_1", "甲")));
  EXPECT_EQ(published, 1);
  ASSERT_EQ(second.blocks().size(), 1u);
  // This save has to build on the stored list. If the second service wrote from a list it had
  // loaded before the first save, 甲 would be lost.
  ASSERT_TRUE(second.saveCustomBlock(block("custom_learning_2", "custom_learning_2", "乙")));
  // Deleting an unknown string still reports success and leaves both blocks in place.
  ASSERT_TRUE(first.deleteCustomBlock(QStringLiteral("custom_nothing")));
  CustomBlockService reread(*prefs);
  reread.init();
  QStringList names;
  for (const WorkflowNode& n : reread.blocks()) names << n.name;
  EXPECT_EQ(names, (QStringList{"甲", "乙"}));
  EXPECT_EQ(first.blocks(), reread.blocks());
  // A save before the library was first loaded keeps what is stored.
  CustomBlockService early(*prefs);
  // No init was called on this service. Writing out its still empty list would leave one block
  // instead of three.
  ASSERT_TRUE(early.saveCustomBlock(block("custom_learning_3", "custom_learning_3", "丙")));
  EXPECT_EQ(early.blocks().size(), 3u);
}

TEST_F(CustomBlockStore, RefusesBlocksThatAreNotCustom) {
  CustomBlockService service(*prefs);
  service.init();
  // A built-in type is refused, so a saved block cannot take the place of a catalogue step. The
  // next line shows that a blank id is refused even with a good custom type.
  EXPECT_FALSE(service.saveCustomBlock(block("custom_a", "output_notification", "冒充")));
  EXPECT_FALSE(service.saveCustomBlock(block(" ", "custom_a", "无名")));
  EXPECT_TRUE(service.blocks().empty());
  // A refused save must not write even an empty list.
  EXPECT_FALSE(prefs->containsKey(QLatin1String(CustomBlockService::kBlocksKey)));
}

TEST(CustomBlockDraft, ReadsTheAisReplyFieldByField) {
  // The time is passed in, which makes the generated id and createdAt predictable.
  const qint64 t = 1765000000123;
  struct Case {
    const char* what;
    QString reply;
    QString error;  // empty: a block
    QString category;
    int count;
    QStringList slots;
    QString output;
  };
  // The reply may wrap its object in prose, but two objects or an outer array count as unreadable,
  // and a reply without braces has its own message. Name and instruction are required, and a blank
  // name counts as missing. Other fields are repaired: count "8" gives 8, 50 gives 20, 许多 gives 5,
  // and the category trigger becomes learning. Slots lose duplicates and unknown names and stop at
  // four, so the last row ends at bind_textbook.
  const Case cases[] = {
      {"prose around the object",
       "好的：\n{\"name\":\" 易错点清单 \",\"instruction\":\"整理{数量}条\",\"category\":\"logic\",\"count\":\"8\",\"output\":\"quiz\","
       "\"slots\":[\"bind_handwritten\",\"bind_mistakes\"]}\n完毕",
       "", "logic", 8, {"bind_notes_annotation", "bind_mistakes"}, "quiz"},
      {"two objects", "{\"name\":\"a\",\"instruction\":\"b\"} 以及 {\"name\":\"c\"}", "AI 返回的配置无法解析"},
      {"an array", "[{\"name\":\"a\",\"instruction\":\"b\"}]", "AI 返回的配置无法解析"},
      {"no braces", "抱歉，我做不到", "AI 没有返回可用的配置"},
      {"blank name", "{\"name\":\"   \",\"instruction\":\"b\"}", "AI 返回的配置缺少名称或指令"},
      {"no instruction", "{\"name\":\"a\"}", "AI 返回的配置缺少名称或指令"},
      {"count 50, trigger", "{\"name\":\"a\",\"instruction\":\"b\",\"count\":50,\"category\":\"trigger\"}", "", "learning", 20, {}, "text"},
      {"count 0", "{\"name\":\"a\",\"instruction\":\"b\",\"count\":0,\"category\":\"output\"}", "", "output", 1, {}, "text"},
      {"count no number", "{\"name\":\"a\",\"instruction\":\"b\",\"count\":\"许多\"}", "", "learning", 5, {}, "text"},
      {"six slots", "{\"name\":\"a\",\"instruction\":\"b\",\"slots\":[\"bind_chat\",\"bind_chat\",\"bind_ecg\",\"nope\","
       "\"bind_atlas\",\"bind_textbook\",\"bind_mnemonic\",\"bind_document\"]}",
       "", "learning", 5, {"bind_chat", "bind_ecg", "bind_atlas", "bind_textbook"}, "text"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (!c.error.isEmpty()) {
      try {
        CustomBlockService::blockFromReply(c.reply, t);
        // Reached only when nothing was thrown; it records a failure and the remaining rows still
        // run.
        ADD_FAILURE() << "no error";
      } catch (const CustomBlockError& e) {
        EXPECT_EQ(e.message(), c.error);
      }
      continue;
    }
    const WorkflowNode n = CustomBlockService::blockFromReply(c.reply, t);
    // The id uses the category after repair, so a reply asking for trigger gets
    // custom_learning_1765000000123.
    EXPECT_EQ(n.id, QStringLiteral("custom_") + c.category + QStringLiteral("_1765000000123"));
    EXPECT_EQ(n.type, n.id);
    EXPECT_EQ(categoryName(n.category), c.category);
    EXPECT_EQ(n.params["count"], c.count);
    EXPECT_EQ(CustomBlockService::normalizeSlots(n.params["capabilitySlots"]), c.slots);
    EXPECT_EQ(n.params["outputMode"], base::toStd(c.output));
    EXPECT_EQ(n.params["isCustom"], true);
    EXPECT_EQ(n.params["aiGenerated"], true);
    EXPECT_EQ(n.params["createdAt"], t);
    // The key must be absent altogether, not present with a null.
    EXPECT_FALSE(n.params.contains("subject"));
  }
  const WorkflowNode first = CustomBlockService::blockFromReply(cases[0].reply, t);
  EXPECT_EQ(first.name, QStringLiteral("易错点清单"));
  QStringList keys;
  // Walks the keys in stored order, which is the order of insertion and not alphabetical. The
  // topic key is written although the reply gave none.
  for (auto it = first.params.begin(); it != first.params.end(); ++it) keys << QString::fromStdString(it.key());
  EXPECT_EQ(keys, (QStringList{"isCustom", "createdAt", "count", "topic", "promptTemplate", "capabilitySlots", "outputMode",
                               "aiGenerated"}));
}

TEST(CustomBlockDraft, PromptListsEverySource) {
  const QString p = CustomBlockService::generationPrompt(QStringLiteral("每天整理错题"));
  EXPECT_TRUE(p.startsWith(QStringLiteral("用户想在学习自动化里加一个自定义步骤，想法如下：\n「每天整理错题」\n\n")));
  EXPECT_TRUE(p.contains(QStringLiteral("  \"count\": 想法里提到的数量，没有就给 5,\n")));
  EXPECT_TRUE(p.endsWith(QStringLiteral("- bind_auscultation：听诊（心音、肺音里答错的题（没有就按主题挑几题）的部位、时相与特征）\n")));
  // The leading line break limits the count to list lines, so a source name mentioned elsewhere in
  // the prompt does not add to it.
  EXPECT_EQ(p.count(QStringLiteral("\n- bind_")), 14);
}

}  // namespace
}  // namespace hz::automation::test
