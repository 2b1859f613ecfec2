// The custom block runner: its sources' budgets and time limit, the prompt and results of both
// output modes, the sources over fixture stores, and custom steps inside an engine run.
#include "automation/automation_fixture.h"
#include "automation/core/custom_block_runner.h"

#include <gtest/gtest.h>

namespace hz::automation::test {
namespace {

// A source that answers `text`, throws, or never answers.
SlotFetcher fixed(QString key, QString text) {
  // The coroutine reads key and text from the closure, so the table that holds the closure must
  // outlive the gathering. The note counts the text before any trimming: "  1. 题\n" gives "7 字",
  // with the spaces and the line break included.
  return [key, text](WorkflowEngine&, CustomBlockRequest) -> base::Task<SlotSection> {
    co_return SlotSection::ok(key, text, QStringLiteral("%1 字").arg(text.size()));
  };
}

// Nothing emits this signal, so a source waiting on it hangs until the runner's time limit ends
// the wait.
class Never : public QObject {
  Q_OBJECT
 Q_SIGNALS:
  void never();
};

// Each test builds its own engine from scripted(). The callers in it capture the fixture, so
// prompts and replies are shared by all engines of one test, and an engine must not outlive the
// fixture.
class CustomRunner : public EngineFixture, public ::testing::Test {
 protected:
  // One entry for each call, from the text AI and the quiz caller alike, in call order. An empty
  // list therefore proves that neither was asked.
  QStringList prompts;
  QStringList replies;
  Never never;

  WorkflowServices scripted() {
    AiCaller ai = [this](QString prompt, std::optional<QString>) -> base::Task<QString> {
      prompts << prompt;
      co_return replies.isEmpty() ? QString() : replies.takeFirst();
    };
    QuizCaller quiz = [this](QString content, int count, QString customPrompt, QString nodeTitle)
        -> base::Task<std::vector<Json>> {
      // Content, instruction and title are joined with bars, so a single comparison checks all
      // three arguments.
      prompts << content + QStringLiteral(" | ") + customPrompt + QStringLiteral(" | ") + nodeTitle;
      std::vector<Json> out;
      for (int i = 0; i < count; ++i)
        out.push_back(Json{{"question", toStd(nodeTitle + QString::number(i))},
                           {"options", Json::array({Json{{"label", "A"}, {"text", "甲"}}, Json{{"label", "B"}, {"text", "乙"}}})},
                           {"answer", "A"},
                           {"explanation", "教学样例"}});
      co_return out;
    };
    WorkflowServices s = services(ai, quiz);
    // Short enough that the test with a hanging source ends quickly; the other sources here answer
    // without waiting.
    s.slotTimeout = std::chrono::milliseconds(200);
    return s;
  }

  // The default instruction contains {数量}, which the runner replaces with the count. Left at its
  // default of 5, it becomes "整理5条" in the prompt.
  static CustomBlockRequest request(QStringList slots, QString instruction = QStringLiteral("整理{数量}条")) {
    CustomBlockRequest r;
    r.name = QStringLiteral("易错点");
    r.slots = std::move(slots);
    r.instruction = std::move(instruction);
    return r;
  }
};

TEST_F(CustomRunner, KeepsEachSourceAndAllSourcesWithinBudget) {
  // Six different keys, because the table is a map: a repeated key would replace the earlier
  // source and the case would run with fewer of them.
  const QStringList six{"bind_mistakes", "bind_flashcards", "bind_chat", "bind_mind_map", "bind_document", "bind_textbook"};
  struct Case {
    const char* what;
    std::vector<int> lengths;
    std::vector<int> kept;  // resulting text lengths; -1: dropped as too much
  };
  // Two limits are at work. One source keeps at most 1800 characters, so 2500 become 1800 and "…",
  // 1801 in all. Together the sources get 9000, so five of 1800 use everything up and the sixth is
  // dropped, with a note but without text.
  const Case cases[] = {
      {"three whole", {1800, 1800, 1800}, {1800, 1800, 1800}},
      {"sixth dropped", {1800, 1800, 1800, 1800, 1800, 1800}, {1800, 1800, 1800, 1800, 1800, -1}},
      {"cut before the budget", {2500}, {1801}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::map<QString, SlotFetcher> table;
    QStringList slots;
    for (size_t i = 0; i < c.lengths.size(); ++i) {
      table[six[qsizetype(i)]] = fixed(six[qsizetype(i)], QString(c.lengths[i], QLatin1Char('x')));
      slots << six[qsizetype(i)];
    }
    WorkflowEngine engine(scripted());
    CustomBlockRunner runner(table);
    const auto sections = hz::test::awaitTask(runner.gatherContext(engine, request(slots)));
    // A dropped source still has its section, so the result has as many entries as the request, in
    // the same order.
    ASSERT_EQ(sections.size(), c.kept.size());
    for (size_t i = 0; i < sections.size(); ++i) {
      if (c.kept[i] < 0) {
        EXPECT_EQ(sections[i].status, SlotStatus::empty);
        EXPECT_EQ(sections[i].note, QStringLiteral("内容过多，本次未带上"));
        EXPECT_TRUE(sections[i].text.isEmpty());
      } else {
        EXPECT_EQ(sections[i].status, SlotStatus::ok);
        EXPECT_EQ(sections[i].text.size(), c.kept[i]);
      }
    }
  }
  // Remaining 1000 before a section of 1800: cut to 1000 and "…", every later one dropped.
  std::vector<SlotSection> many;
  // applyBudget is called directly here, without the cut for a single source, so the texts of 4000
  // pass whole. Together they use 8000 of 9000 and leave 1000 for the next one.
  for (int len : {4000, 4000, 1800, 10}) many.push_back(SlotSection::ok("bind_mistakes", QString(len, QLatin1Char('y')), "n"));
  // Goes in at index 1 and moves the later ones: the text of 1800 is now at 3 and the one of 10 at
  // 4. A section that was already empty uses no budget and keeps its own note.
  many.insert(many.begin() + 1, SlotSection::empty("bind_chat", "没有对话记录（或未登录）"));
  const auto cut = CustomBlockRunner::applyBudget(many);
  EXPECT_EQ(cut[3].text, QString(1000, QLatin1Char('y')) + QStringLiteral("…"));
  EXPECT_EQ(cut[1].status, SlotStatus::empty);
  EXPECT_EQ(cut[1].note, QStringLiteral("没有对话记录（或未登录）"));
  // Even ten characters are dropped now, because the cut before them used up the rest of the
  // budget.
  EXPECT_EQ(cut[4].note, QStringLiteral("内容过多，本次未带上"));
}

TEST_F(CustomRunner, ASourceThatFailsOrHangsDoesNotStopTheOthers) {
  std::map<QString, SlotFetcher> table;
  table["bind_mistakes"] = fixed("bind_mistakes", "错题一");
  table["bind_chat"] = [](WorkflowEngine&, CustomBlockRequest) -> base::Task<SlotSection> {
    // The co_return after the throw is never reached, but it makes the lambda a coroutine. The
    // exception then arises inside the task, as in a real source, and not in the call that creates
    // it.
    throw std::runtime_error("offline");
    co_return SlotSection{};
  };
  Never* hang = &never;
  // Ends as failed after the time limit of 200 ms, with the same note as the source that throws.
  // Its text never arrives.
  table["bind_textbook"] = [hang](WorkflowEngine&, CustomBlockRequest) -> base::Task<SlotSection> {
    auto wait = base::nextSignal(hang, &Never::never);
    co_await std::move(wait);
    co_return SlotSection::ok("bind_textbook", "不会到", "1 段");
  };
  WorkflowEngine engine(scripted());
  CustomBlockRunner runner(table);
  // The hanging source is asked first on purpose: the sections keep the order of the request,
  // whichever source finishes first. bind_ecg has no entry in the table, so it is unavailable and
  // not failed.
  const auto sections =
      hz::test::awaitTask(runner.gatherContext(engine, request({"bind_textbook", "bind_mistakes", "bind_chat", "bind_ecg"})));
  ASSERT_EQ(sections.size(), 4u);
  EXPECT_EQ(sections[0].status, SlotStatus::failed);
  EXPECT_EQ(sections[0].note, QStringLiteral("读取失败"));
  EXPECT_EQ(sections[1].text, QStringLiteral("错题一"));
  EXPECT_EQ(sections[2].note, QStringLiteral("读取失败"));
  EXPECT_EQ(sections[3].status, SlotStatus::unavailable);
  EXPECT_EQ(sections[3].note, QStringLiteral("暂不支持"));
  // Sources that gave something come first with their notes. The others follow after 未取到 with the
  // reason for each, so a reader sees what the result does not rest on.
  EXPECT_EQ(CustomBlockRunner::describeSections(sections),
            QStringLiteral("参考了：我的错题 3 字；未取到：课本 读取失败、芮可对话 读取失败、心电图 暂不支持"));
  EXPECT_EQ(CustomBlockRunner::describeSections({}), QStringLiteral("未选资料来源"));
}

TEST_F(CustomRunner, WritesMarkdownWithTheContextAndEarlierResults) {
  WorkflowEngine engine(scripted());
  std::map<QString, SlotFetcher> table;
  table["bind_mistakes"] = fixed("bind_mistakes", "  1. 题\n");
  CustomBlockRunner runner(table);

  // No instruction: skipped, nothing fetched or asked.
  ActionResult skipped = hz::test::awaitTask(runner.run(engine, request({"bind_mistakes"}, QString())));
  EXPECT_TRUE(skipped.isSuccess);
  EXPECT_TRUE(skipped.isSkipped);
  EXPECT_EQ(skipped.message, QStringLiteral("【易错点】没有填写给 AI 的指令，本次跳过"));
  EXPECT_TRUE(prompts.isEmpty());

  // No sources, no earlier results: the bare instruction.
  replies << QStringLiteral(" 内容 ");
  ActionResult bare = hz::test::awaitTask(runner.run(engine, request({})));
  ASSERT_EQ(prompts.size(), 1);
  // Neither the context paragraph nor a heading appears when there is nothing to put under it. The
  // reply is trimmed as well: " 内容 " comes out as "内容".
  EXPECT_EQ(prompts[0], QStringLiteral("整理5条\n\n用 Markdown 输出。"));
  EXPECT_EQ(bare.message, QStringLiteral("【易错点】已按指令生成内容（未选资料来源）"));
  ASSERT_TRUE(bare.output);
  EXPECT_EQ(bare.output->content, QStringLiteral("内容"));
  EXPECT_EQ(bare.output->title, QStringLiteral("易错点"));

  // Adds everything the bare run lacked: a source, a message from an earlier step and the notice.
  CustomBlockRequest full = request({"bind_mistakes"});
  full.previousMessages = QStringList{QStringLiteral("【闪卡复习】3 张")};
  full.notify = true;
  replies << QStringLiteral("清单");
  ActionResult made = hz::test::awaitTask(runner.run(engine, full));
  // Index 1, because the skipped run left no prompt. The source's text is trimmed before it goes
  // under its heading, while its note below still says 7 characters. Earlier results come after
  // the sources, and the output format is the last line.
  EXPECT_EQ(prompts[1], QStringLiteral("整理5条\n\n下面是从用户自己的学习数据和资料里取到的内容，请优先结合这些内容完成上面的要求；"
                                       "资料里没有的内容按现行教材回答，不要编造具体出处或数据。\n\n## 我的错题\n1. 题\n\n"
                                       "## 前面步骤的结果\n- 【闪卡复习】3 张\n\n用 Markdown 输出。"));
  EXPECT_EQ(made.data["sources"], Json::parse(R"([{"key":"bind_mistakes","label":"我的错题","status":"ok","note":"7 字"}])"));
  EXPECT_EQ(made.data["content"], "清单");
  // The bare run had notify off, so its success left no notice and this is the first.
  EXPECT_EQ(notices, (QStringList{"自动化「易错点」已完成 | 点击查看生成的内容"}));

  // A blank reply fails the step, keeps the sources, and sends no notice.
  replies << QStringLiteral("   ");
  // The same request as before with notify still on, so the count of notices staying at 1 shows
  // that a failed step sends none. The sources are kept in the data to show what had been read.
  ActionResult blank = hz::test::awaitTask(runner.run(engine, full));
  EXPECT_FALSE(blank.isSuccess);
  EXPECT_EQ(blank.message, QStringLiteral("【易错点】AI 生成失败：AI 没有返回内容"));
  EXPECT_FALSE(blank.output);
  EXPECT_EQ(blank.data["sources"].size(), 1u);
  EXPECT_EQ(notices.size(), 1);
}

TEST_F(CustomRunner, QuizModeSavesASetToStudy) {
  WorkflowEngine engine(scripted());
  CustomBlockRunner runner(std::map<QString, SlotFetcher>{});
  CustomBlockRequest r = request({});
  r.outputMode = QStringLiteral("quiz");
  r.count = 3;
  ActionResult made = hz::test::awaitTask(runner.run(engine, r));
  ASSERT_TRUE(made.isSuccess) << made.message.toStdString();
  // With no topic, the subject stands in for it: it appears twice in the search text and once as
  // the title. The instruction is passed on with the count already filled in.
  EXPECT_EQ(prompts, (QStringList{"医学综合 医学综合 | 整理3条 | 医学综合"}));
  EXPECT_EQ(made.message, QStringLiteral("【易错点】已生成 3 道题并存入题库（未选资料来源）"));
  EXPECT_EQ(made.field("studyQuestions").size(), 3u);
  EXPECT_EQ(made.field("sources"), Json::array());
  ASSERT_EQ(stores.sets.size(), 1u);
  EXPECT_EQ(stores.sets.begin()->second["name"], "易错点（医学综合） (3道)");
  EXPECT_EQ(stores.questions.size(), 3u);

  // The bank refusing the set fails the step with its message, and no half set stays.
  clock = clock.addSecs(1);
  stores.failSavingAt = 1;
  ActionResult refused = hz::test::awaitTask(runner.run(engine, r));
  EXPECT_FALSE(refused.isSuccess);
  EXPECT_TRUE(refused.message.startsWith(QStringLiteral("【易错点】题目写入题库失败：")));
  // Three is what the first run left, so the refused run added no question of its own.
  EXPECT_EQ(stores.questions.size(), 3u);
}

TEST_F(CustomRunner, SourcesReadTheStores) {
  const qint64 now = clock.toMSecsSinceEpoch();
  Json odd = FixtureStores::question("q9", "内科学", "贫血");
  // The question has no option E, so there is no option text to print and the bare letter is
  // shown. The ordinary questions print label and text, as in "A. 甲".
  odd["correctAnswer"] = "E";
  // Two questions of 内科学 from the last hours and one of 外科学 from 40 days ago, which is too old for
  // the 30 days of weak points. The 40LL keeps that product in 64 bits; as an int it would
  // overflow.
  stores.wrong = {{FixtureStores::question("q1", "内科学", "心衰"), now - 3600000},
                  {odd, now - 7200000},
                  {FixtureStores::question("q3", "外科学", "阑尾炎"), now - 40LL * 86400000}};
  // c0 has been due for five hours and c4 for one, so the order of due dates is the order of the
  // numbers. The card added after the loop is due tomorrow and must not be taken.
  for (int i = 0; i < 5; ++i)
    stores.cards.push_back(FixtureStores::card(QStringLiteral("c%1").arg(i), "内科学", QStringLiteral("心衰%1").arg(i),
                                               clock.addSecs(-3600 * (5 - i)), 2));
  stores.cards.push_back(FixtureStores::card("later", "内科学", "明天", clock.addDays(1), 2));
  // Three answers lie within seven days and two of them are right, which gives 67%. The fourth is
  // ten days old and would pull the rate down to 50% if it were counted.
  stores.answers = {{now - 3600000, true}, {now - 7200000, true}, {now - 10800000, false}, {now - 10LL * 86400000, false}};
  WorkflowEngine engine(scripted());
  // The engine's own runner reads the fixture stores, unlike the runners above that were given a
  // table. The reference is valid for as long as the engine lives.
  const CustomBlockRunner& runner = engine.customBlockRunner();

  struct Case {
    const char* what;
    Json params;
    QStringList slots;
    std::vector<std::pair<SlotStatus, QString>> expected;  // status and note per slot
    QStringList textHas;
  };
  // Asking for one card still gives three, the least this source takes. A topic without hits
  // widens to the whole subject and does not come back empty, but a subject without any wrong
  // answers stays empty.
  const Case cases[] = {
      {"mistakes of a subject, raw answer when no option has its label",
       Json{{"subject", "内科学"}, {"topic", "贫血"}}, {"bind_mistakes"}, {{SlotStatus::ok, "1 道"}},
       {"1. 贫血的首选治疗是\n   正确答案：E\n   解析：教学样例解析\n"}},
      {"a topic without hits falls back to the subject", Json{{"subject", "内科学"}, {"topic", "肾炎"}}, {"bind_mistakes"},
       {{SlotStatus::ok, "2 道"}}, {"   正确答案：A. 甲\n"}},
      {"no wrong answers of the subject", Json{{"subject", "儿科学"}}, {"bind_mistakes"}, {{SlotStatus::empty, "没有这个学科的错题"}}, {}},
      {"count 1 takes three cards, earliest due first", Json{{"count", 1}}, {"bind_flashcards"}, {{SlotStatus::ok, "3 张"}},
       {"- 问：心衰0？\n  答：答\n- 问：心衰1？"}},
      {"no cards of the subject", Json{{"subject", "外科学"}}, {"bind_flashcards"}, {{SlotStatus::empty, "今天没有到期的闪卡"}}, {}},
      {"weak points and the week's rate", Json::object(), {"bind_weakness_diagnosis"}, {{SlotStatus::ok, "2 个知识点"}},
       {"近 7 天做题 3 道，正确率 67%。\n近 30 天错得最多的知识点：\n- 心衰：错 1 道\n"}},
      {"areas not in this window", Json::object(), {"bind_chat", "bind_textbook", "bind_mnemonic", "bind_ecg", "bind_auscultation"},
       {{SlotStatus::unavailable, "暂不支持"}, {SlotStatus::unavailable, "暂不支持"}, {SlotStatus::unavailable, "暂不支持"},
        {SlotStatus::unavailable, "还没获取这个专项工具"}, {SlotStatus::unavailable, "还没获取这个专项工具"}},
       {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The cases are const, so the slots are added to a copy, and the request is read from params
    // just as a stored block's would be.
    Json params = c.params;
    Json slots = Json::array();
    for (const QString& s : c.slots) slots.push_back(toStd(s));
    params["capabilitySlots"] = slots;
    const auto sections = hz::test::awaitTask(runner.gatherContext(engine, CustomBlockRequest::fromParams(params)));
    ASSERT_EQ(sections.size(), c.expected.size());
    // Texts are joined over all sections. The expected pieces include line breaks and indentation,
    // so they fix the layout as well as the words.
    QString all;
    for (size_t i = 0; i < sections.size(); ++i) {
      EXPECT_EQ(sections[i].status, c.expected[i].first) << i;
      EXPECT_EQ(sections[i].note, c.expected[i].second) << i;
      all += sections[i].text;
    }
    for (const QString& t : c.textHas) EXPECT_TRUE(all.contains(t)) << all.toStdString();
  }
  stores.wrong.clear();
  const auto none = hz::test::awaitTask(
      runner.gatherContext(engine, CustomBlockRequest::fromParams(Json{{"capabilitySlots", Json::array({"bind_mistakes"})}})));
  // An empty book of wrong answers has its own note, different from the one for a subject without
  // any.
  EXPECT_EQ(none[0].note, QStringLiteral("错题本是空的"));
}

// Many cards share a few books, read in turns: each card keeps or loses its place by its own
// book, however the titles before it were judged.
TEST_F(CustomRunner, DueCardsOfTheSubjectAmongInterleavedBooks) {
  // A title is compared without the spaces around it, and either name may contain the other:
  // 内科学（第9版） contains the subject, and 内科 is contained in it. A blank title would be contained in
  // anything, so it has to be ruled out separately.
  const struct {
    const char* book;
    bool fits;  // for the subject 内科学
  } books[] = {{"外科学", false}, {"内科学", true}, {" 内科学（第9版） ", true}, {"内科", true}, {"", false}, {"  ", false}, {"儿科学", false}};
  int card = 0;
  QStringList kept, dropped;
  for (int round = 0; round < 3; ++round)
    for (const auto& b : books) {
      const QString node = QStringLiteral("题%1").arg(++card);
      // Each card has been due a minute longer than the one before. Three rounds of seven books
      // make 21 cards, and card 21 is the earliest due of them.
      stores.cards.push_back(FixtureStores::card(QStringLiteral("c%1").arg(card), QString::fromUtf8(b.book), node,
                                                 clock.addSecs(-60 * card), 2));
      (b.fits ? kept : dropped) << QStringLiteral("- 问：") + node + QStringLiteral("？");
    }
  // Due a whole day ago, so it would be the first one taken if its title were accepted.
  Json numbered = FixtureStores::card("n", "", "编号书", clock.addDays(-1), 2);
  numbered["bookTitle"] = 7;  // a title that is not a text is judged by its written form
  stores.cards.push_back(numbered);
  dropped << QStringLiteral("编号书");
  WorkflowEngine engine(scripted());
  const auto sections = hz::test::awaitTask(engine.customBlockRunner().gatherContext(
      engine, CustomBlockRequest::fromParams(Json{{"subject", "内科学"}, {"count", 20}, {"capabilitySlots", Json::array({"bind_flashcards"})}})));
  ASSERT_EQ(sections.size(), 1u);
  // Three of the seven books fit, over three rounds. The loop and the check on kept[0] index into
  // this list, so a wrong size stops the test here.
  ASSERT_EQ(kept.size(), 9);
  // Eight of the nine fitting cards are taken although the count is 20: this source has an upper
  // limit too.
  EXPECT_EQ(sections[0].note, QStringLiteral("8 张"));
  // The earliest due first: the last card made is the earliest, so the first kept one is not taken.
  for (qsizetype i = 1; i < kept.size(); ++i) EXPECT_TRUE(sections[0].text.contains(kept[i] + '\n')) << kept[i].toStdString();
  // kept[0] is card 2, the latest due of the nine. The text before the number and the ？ after it
  // keep 题2 from matching 题12 or 题20.
  EXPECT_FALSE(sections[0].text.contains(kept[0] + '\n'));
  for (const QString& d : dropped) EXPECT_FALSE(sections[0].text.contains(d)) << d.toStdString();
}

TEST_F(CustomRunner, BankSourcesPreferWrongItemsOfTheTopic) {
  std::vector<Json> pool, wrong;
  // e0 to e2 are 房颤 and e3 to e5 are 室速, so either topic has three items in the pool.
  for (int i = 0; i < 6; ++i)
    pool.push_back(Json{{"id", "e" + std::to_string(i)}, {"featureName", i < 3 ? "房颤" : "室速"}, {"features", "不规则 RR"}});
  // One wrong item for each topic, and one whose id is not in the pool. That one is 房颤 as well,
  // yet the count for this topic stays at 1, so wrong items are used only if the pool knows them.
  wrong = {pool[4], Json{{"id", "elsewhere"}, {"featureName", "房颤"}}, pool[1]};
  // The handlers hold pool and wrong by reference, so clearing wrong further down changes what the
  // next call returns. Both lists have to stay alive for as long as the operations may be called.
  ops.add({QStringLiteral("banks.pool"), QStringLiteral("fixture"), [&pool](Json a) -> base::Task<Json> {
             Json items = Json::array();
             if (a.value("bank", "") == "ecg")
               for (const Json& p : pool) items.push_back(p);
             co_return Json{{"items", items}};
           }});
  ops.add({QStringLiteral("banks.wrongItems"), QStringLiteral("fixture"), [&wrong](Json a) -> base::Task<Json> {
             Json items = Json::array();
             if (a.value("bank", "") == "ecg")
               for (const Json& w : wrong) items.push_back(w);
             co_return Json{{"items", items}};
           }});
  WorkflowEngine engine(scripted());
  auto gather = [&](Json params) {
    // Asks for a bank that has items and for one that answers with an empty list. The second comes
    // back unavailable, the same as a bank that nobody serves.
    params["capabilitySlots"] = Json::array({"bind_ecg", "bind_pathology"});
    return hz::test::awaitTask(engine.customBlockRunner().gatherContext(engine, CustomBlockRequest::fromParams(params)));
  };
  auto topic = gather(Json{{"topic", "房颤"}});
  EXPECT_EQ(topic[0].note, QStringLiteral("1 道答错的"));
  EXPECT_EQ(topic[0].text, QStringLiteral("- 诊断：房颤；心电特征：不规则 RR\n"));
  EXPECT_EQ(topic[1].status, SlotStatus::unavailable);
  auto all = gather(Json::object());
  EXPECT_EQ(all[0].note, QStringLiteral("2 道答错的"));
  auto nothingWrong = gather(Json{{"topic", "早搏"}});
  // The pool has items but none on 早搏, and the source says so. It does not widen to other topics,
  // as the wrong answers of a subject do.
  EXPECT_EQ(nothingWrong[0].note, QStringLiteral("没有和主题相关的内容"));
  wrong.clear();
  // With no wrong items left, the source draws from the pool. Ten are asked for but three match,
  // and the note no longer says 答错的.
  auto drawn = gather(Json{{"topic", "室速"}, {"count", 10}});
  EXPECT_EQ(drawn[0].note, QStringLiteral("3 道"));
  EXPECT_EQ(drawn[0].text.count(QStringLiteral("室速")), 3);
}

// The first item has an empty phase and uneven spaces in its features; the second lacks timing and
// quality altogether. Empty and missing fields are left out of the text, and runs of spaces shrink
// to one.
TEST_F(CustomRunner, AuscultationReadsBothSoundBanks) {
  Json lung = Json::array({Json{{"id", "l1"}, {"title", "湿啰音"}, {"correctAnswerText", "肺水肿"}, {"locationName", "双肺底"},
                                {"timing", "吸气末"}, {"phase", ""}, {"quality", "细小"}, {"features", "  吸气末 细小  水泡音 "}},
                           Json{{"id", "l2"}, {"title", "哮鸣音"}, {"correctAnswerText", "哮喘"}, {"locationName", "双肺"},
                                {"features", "呼气相高调"}}});
  ops.add({QStringLiteral("trainers.soundPool"), QStringLiteral("fixture"), [lung](Json a) -> base::Task<Json> {
             co_return Json{{"items", a.value("bank", "") == "lung" ? lung : Json::array()}};
           }});
  // Only the first lung item was answered wrong. The other sound bank has nothing, and that must
  // not make the whole source unavailable.
  ops.add({QStringLiteral("trainers.soundWrongItems"), QStringLiteral("fixture"), [lung](Json a) -> base::Task<Json> {
             co_return Json{{"items", a.value("bank", "") == "lung" ? Json::array({lung[0]}) : Json::array()}};
           }});
  WorkflowEngine engine(scripted());
  const auto sections = hz::test::awaitTask(engine.customBlockRunner().gatherContext(
      engine, CustomBlockRequest::fromParams(Json{{"capabilitySlots", Json::array({"bind_auscultation"})}})));
  EXPECT_EQ(sections[0].note, QStringLiteral("1 道答错的"));
  EXPECT_EQ(sections[0].text, QStringLiteral("- 诊断：肺水肿；部位：双肺底；时相：吸气末；性质：细小；特征：吸气末 细小 水泡音\n"));
  const auto topic = hz::test::awaitTask(engine.customBlockRunner().gatherContext(
      engine, CustomBlockRequest::fromParams(Json{{"topic", "哮喘"}, {"capabilitySlots", Json::array({"bind_auscultation"})}})));
  // The one wrong item is about another diagnosis, so the topic leads to the matching item of the
  // pool, although it was never answered wrong.
  EXPECT_EQ(topic[0].text, QStringLiteral("- 诊断：哮喘；部位：双肺；特征：呼气相高调\n"));
}

TEST_F(CustomRunner, CustomStepsRunInsideAnAutomation) {
  // A single reply for two steps. The bad step fails before it asks the AI, so the reply is still
  // there for the good one; used up earlier, it would leave the good step with an empty answer.
  replies << QStringLiteral("卡片要点");
  WorkflowEngine engine(scripted());
  extensions::ExtensionItem it;
  it.id = QStringLiteral("user.automation.custom");
  it.name = QStringLiteral("自定义");
  it.category = extensions::ExtensionCategory::automation;
  WorkflowDefinition d;
  WorkflowNode bad;
  bad.id = QStringLiteral("n1");
  bad.type = QStringLiteral("custom_learning_1");
  bad.name = QStringLiteral("坏块");
  // The count is a text that is no number. Reading the params throws, and the engine turns that
  // into a failed result for this step with the prefix 执行异常.
  bad.params = Json{{"isCustom", true}, {"count", "很多"}, {"promptTemplate", "x"}};
  // Copied from the bad node, with id, type, name and params all replaced, so the unreadable count
  // does not carry over.
  WorkflowNode good = bad;
  good.id = QStringLiteral("n2");
  good.type = QStringLiteral("custom_learning_2");
  good.name = QStringLiteral("好块");
  good.params = Json{{"isCustom", true}, {"promptTemplate", "整理"}, {"capabilitySlots", Json::array({"bind_flashcards"})}};
  stores.cards.push_back(FixtureStores::card("c1", "内科学", "心衰", clock.addSecs(-60), 2));
  d.nodes = {bad, good};
  // The good step comes after the bad one. Its result below shows that a failed step does not stop
  // the steps that follow it.
  d.connections = {WorkflowConnection{QStringLiteral("n1"), QStringLiteral("n2")}};
  it.workflowDefinition = d;
  WorkflowRunResult r = hz::test::awaitTask(engine.runWorkflow(it, {}));
  ASSERT_TRUE(r.record);
  ASSERT_EQ(r.record->actionResults.size(), 2u);
  EXPECT_FALSE(r.record->actionResults[0].isSuccess);
  EXPECT_TRUE(r.record->actionResults[0].message.startsWith(QStringLiteral("执行异常: ")));
  EXPECT_EQ(r.record->actionResults[1].message, QStringLiteral("【好块】已按指令生成内容（参考了：到期闪卡 1 张）"));
  // One task for two results: the failed step has no output to study.
  ASSERT_EQ(r.record->studyTasks.size(), 1u);
  EXPECT_EQ(r.record->studyTasks[0]->kind, QStringLiteral("content"));
  EXPECT_EQ(r.record->studyTasks[0]->content, QStringLiteral("卡片要点"));
  // The last prompt belongs to the good step, and the card that is due has reached it as context.
  EXPECT_TRUE(prompts.last().contains(QStringLiteral("- 问：心衰？")));
}

}  // namespace
}  // namespace hz::automation::test

#include "custom_block_runner_test.moc"
