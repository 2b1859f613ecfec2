// The catalog page's rules without widgets: the search, the ticks and their counts, the
// figures, and what each way of starting opens.
#include "banks/core/bank_catalog_view.h"

#include <gtest/gtest.h>

using namespace hz::banks;

namespace {

// The ids are the topic id plus an index, so topic("af", ..., 2) holds af0 and af1. A negative
// declared means questionCount follows the questions held. Any other value replaces it, so pvc
// declares 40 while holding only pvc0.
BankTopic topic(const QString& id, const QString& name, int questions, qint64 declared = -1, const QString& raw = {}) {
  BankTopic t;
  t.topicId = id;
  t.displayName = name;
  t.rawName = raw;
  for (int i = 0; i < questions; ++i) {
    BankQuestion q;
    q.id = id + QString::number(i);
    t.questions.push_back(q);
  }
  t.questionCount = declared >= 0 ? declared : questions;
  return t;
}

// The expected figures below are sums over this fixture: four topics, 2 + 40 + 2 + 0 = 44 declared
// questions and 5 held. Changing a topic or its position changes those numbers and the expected id
// order.
std::vector<BankCategory> catalog() {
  BankCategory a;
  a.systemDisplayName = "心律失常";
  a.topics = {topic("af", "心房颤动", 2), topic("pvc", "室性早搏", 1, 40, "PVC")};
  BankCategory b;
  b.systemDisplayName = "缺血";
  b.topics = {topic("st", "ST段抬高", 2), topic("empty", "空专题", 0)};
  return {a, b};
}

// Flattening drops the system level, so a system left with no topics and a system removed
// altogether both give the same list.
QStringList topicIds(const std::vector<BankCategory>& systems) {
  QStringList ids;
  for (const auto& s : systems)
    for (const auto& t : s.topics) ids << t.topicId;
  return ids;
}

}  // namespace

TEST(BankCatalogView, TheSearchFiltersTopicsAsTyped) {
  struct Case {
    QString query;
    QStringList shown;
  } cases[] = {
      {"", {"af", "pvc", "st", "empty"}},
      {"   ", {"af", "pvc", "st", "empty"}},  // spaces only do not filter
      {"心房", {"af"}},
      {"PVC", {"pvc"}},                      // the raw name when the display name fails
      {"pvc", {}},                           // case counts
      {"心房 ", {}},                         // so do spaces typed around a word
      {"专题", {"empty"}},
      {"不存在", {}},
  };
  for (const Case& c : cases) EXPECT_EQ(topicIds(visibleSystems(catalog(), c.query)), c.shown) << c.query.toStdString();
  EXPECT_TRUE(visibleSystems({}, "").empty());
}

TEST(BankCatalogView, TicksCountDeclaredNumbersAndStartInCatalogOrder) {
  CatalogSelection s(BankKind::Ecg);
  s.setSystems(catalog());
  // The topic without questions is counted here too, which makes four.
  EXPECT_EQ(s.figureTwo(), 4);
  EXPECT_EQ(s.figureThree(), 44);
  // Ticked in the order st, pvc, af, while the request must list af, pvc, st.
  s.flip("st");
  s.flip("pvc");
  s.flip("af");
  EXPECT_EQ(s.tickedCount(), 3);
  EXPECT_EQ(s.tickedQuestionCount(), 44);  // the declared 40, not the one question
  auto request = s.start(StudyMode::Quiz, {});
  ASSERT_TRUE(request);
  // Two from af, one from pvc and two from st. The title takes this real 5, not the declared 44
  // that tickedQuestionCount gives.
  EXPECT_EQ(request->questionIds, (QStringList{"af0", "af1", "pvc0", "st0", "st1"}));
  EXPECT_EQ(request->title, QStringLiteral("心电图谱 (3专题·5切片)"));
  EXPECT_FALSE(request->studyOnly);
  EXPECT_EQ(request->scope, ProgressScope::BankPosition);
  // An empty function, as in the first start, keeps catalog order. A reversing one stands in for a
  // random shuffle, so the first id can be foretold: st1, the last in catalog order.
  auto shuffled = s.start(StudyMode::Browse, [](std::vector<QString>& ids) { std::reverse(ids.begin(), ids.end()); });
  EXPECT_EQ(shuffled->questionIds.front(), QStringLiteral("st1"));
  EXPECT_TRUE(shuffled->studyOnly);

  // Three of four are ticked here. The fourth is the topic without questions, and it has to be
  // ticked as well before allTicked holds.
  s.toggleAll();  // not all ticked yet: ticks all
  EXPECT_TRUE(s.allTicked());
  s.toggleAll();
  EXPECT_EQ(s.tickedCount(), 0);
  s.flip("empty");
  EXPECT_FALSE(s.start(StudyMode::Quiz, {}));  // the ticked topic holds no question
  s.flip("empty");
  // With pvc as the only tick the title is the topic's display name instead of the counts.
  s.flip("pvc");
  EXPECT_EQ(s.start(StudyMode::Quiz, {})->title, QStringLiteral("室性早搏"));

  // The card chip works on the shown topics only.
  CatalogSelection c(BankKind::Pathology);
  c.setSystems(catalog());
  const auto shown = visibleSystems(c.systems(), "心房");
  // The argument is the filtered system, which holds af alone. Its sibling pvc must stay unticked
  // although it belongs to the same system. The second call finds the shown topics all ticked and
  // clears them.
  c.toggleShown(shown[0]);
  EXPECT_TRUE(c.isTicked("af"));
  EXPECT_FALSE(c.isTicked("pvc"));
  c.toggleShown(shown[0]);
  EXPECT_EQ(c.tickedCount(), 0);

  // An empty catalog shows what it holds, nothing, and select-all changes nothing.
  CatalogSelection empty(BankKind::Atlas);
  EXPECT_EQ(empty.figureOneText(), QStringLiteral("0 大系统"));
  EXPECT_EQ(empty.figureTwo(), 0);
  EXPECT_EQ(empty.figureThree(), 0);
  empty.toggleAll();
  // No topic is unticked in an empty catalog, yet that must not read as all ticked.
  EXPECT_FALSE(empty.allTicked());
}

TEST(BankCatalogView, OneTopicFavouritesAndResumeOpenWhatTheyShould) {
  CatalogSelection s(BankKind::Atlas);
  s.setSystems(catalog());
  const auto one = s.oneTopic(s.systems()[0].topics[0], StudyMode::Browse, {});
  ASSERT_TRUE(one);
  EXPECT_EQ(one->title, QStringLiteral("心房颤动"));
  EXPECT_EQ(one->scope, ProgressScope::ThisListOnly);  // leaves the resume point alone
  // This is the topic without questions: nothing to open, so no request.
  EXPECT_FALSE(s.oneTopic(s.systems()[1].topics[1], StudyMode::Browse, {}));

  EXPECT_FALSE(favoritesRequest(BankKind::Atlas, {}, StudyMode::Quiz));
  const auto fav = favoritesRequest(BankKind::Atlas, s.systems()[0].topics[0].questions, StudyMode::Quiz);
  EXPECT_EQ(fav->title, QStringLiteral("影像收藏夹"));
  EXPECT_EQ(fav->scope, ProgressScope::ThisListOnly);

  // Saved "study" and "browse" both open in Browse, and studyOnly is what tells them apart.
  struct Case {
    const char* mode;
    StudyMode opens;
    bool studyOnly;
    const char* shown;
  } modes[] = {{"study", StudyMode::Browse, true, "学习模式"},
               {"browse", StudyMode::Browse, false, "练习模式"},
               {"quiz", StudyMode::Quiz, false, "练习模式"}};
  for (const Case& c : modes) {
    BankProgress p;
    p.title = "上次";
    p.questionIds = {"af0", "gone", "st1"};
    p.currentIndex = 2;
    p.mode = QLatin1String(c.mode);
    // Only af0 is handed over, yet the request keeps index 2. The text counts from one, so index 2
    // of three ids reads 3 / 3.
    const auto r = resumeRequest(BankKind::Atlas, p, {s.systems()[0].topics[0].questions[0]});
    ASSERT_TRUE(r);
    EXPECT_EQ(r->initialMode, c.opens) << c.mode;
    EXPECT_EQ(r->studyOnly, c.studyOnly) << c.mode;
    EXPECT_EQ(r->initialIndex, 2);
    EXPECT_EQ(resumeProgressText(p), QStringLiteral("进度：切片 3 / 3 · ") + QString::fromUtf8(c.shown));
    // The request must survive the trip through JSON with nothing lost, studyOnly and the index
    // included.
    EXPECT_EQ(PlayerRequest::fromJson(r->toJson()), *r);
  }
  // Progress without a question list and no progress at all both give no request.
  EXPECT_FALSE(resumeRequest(BankKind::Atlas, BankProgress{}, {}));
  EXPECT_FALSE(resumeRequest(BankKind::Atlas, std::nullopt, s.systems()[0].topics[0].questions));
}
