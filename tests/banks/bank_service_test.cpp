// The bank service: the catalog read once and indexed, the atlas's seven systems, the user's
// favourites, answers and position, and the resume point that only study lists move.
#include "banks/core/bank_library.h"
#include "banks/core/bank_service.h"
#include "banks/core/bank_user_items.h"
#include "support/prefs_fixture.h"

#include <QFile>

#include <gtest/gtest.h>

using namespace hz::banks;
using hz::base::Json;

namespace {

// Works on the folder and preferences of PrefsFixture. A test seeds preferences first, then calls
// open(), which builds the store and the service on them. Members are destroyed in reverse order,
// so service goes before the items it was built from.
class BankServiceTest : public hz::test::PrefsFixture {
 protected:
  // Both clock lambdas in open() read this member through the captured pointer, so assigning it
  // moves the time of a service already built.
  qint64 now = 1'700'000'000'000;
  std::unique_ptr<UserItemStore> items;
  std::unique_ptr<BankService> service;

  // Truncates one fixed file, so a second open() in a test replaces the previous bank. The
  // destructor of f closes it on return, before a service reads it.
  QString writeData(const QByteArray& json) {
    const QString path = dir.filePath(QStringLiteral("data.json"));
    QFile f(path);
    f.open(QIODevice::WriteOnly | QIODevice::Truncate);
    f.write(json);
    return path;
  }
  // The returned reference ends with the next open(), which replaces the service. Preferences are
  // not reset between calls, so answers or favourites stored earlier in the test are still there.
  BankService& open(BankKind kind, const QByteArray& json) {
    items = std::make_unique<UserItemStore>(kind, *prefs, dir.filePath(QStringLiteral("own")), [this] { return now; });
    service = std::make_unique<BankService>(kind, *prefs, *items,
                                            BankService::Options{writeData(json), [this] { return now; }});
    return *service;
  }
  static QStringList ids(const std::vector<BankQuestion>& qs) {
    QStringList out;
    for (const auto& q : qs) out << q.id;
    return out;
  }
  static QStringList names(const std::vector<BankCategory>& systems) {
    QStringList out;
    for (const auto& s : systems) out << s.systemDisplayName;
    return out;
  }
};

const QByteArray kFourQuestions = R"({"systems":[{"systemKey":"04_心律失常","systemDisplayName":"心律失常","topics":[
  {"topicId":"t1","displayName":"房颤","questions":[{"id":"a"},{"id":"b"}]},
  {"topicId":"t2","displayName":"早搏","questions":[{"id":"c"},{"id":"d"}]}]}]})";

}  // namespace

TEST_F(BankServiceTest, TheCatalogIsReadOnceAndIndexedUntilInvalidated) {
  auto& s = open(BankKind::Ecg, kFourQuestions);
  auto first = s.loadCatalog();
  auto second = s.loadCatalog();
  EXPECT_EQ(first.get(), second.get());  // the same object, nothing read again
  EXPECT_EQ(s.dataReads(), 1);
  EXPECT_EQ(first->find("c")->id, QStringLiteral("c"));
  EXPECT_EQ(first->totalQuestions(), 4);

  // The user state is changed while the catalog is loaded, so the empty lists after
  // invalidateCache() come from the missing catalog: the ids are kept, but no question can be
  // found for them.
  s.toggleFavorite("b");
  s.recordAnswer("a", false);
  s.invalidateCache();
  EXPECT_TRUE(s.wrongQuestions().empty());
  EXPECT_TRUE(s.favoriteQuestions().empty());
  EXPECT_TRUE(s.resolveQuestions({"a"}).empty());
  EXPECT_TRUE(s.isFavorite("b"));  // the user state stays
  EXPECT_EQ(first->find("a")->id, QStringLiteral("a"));  // a holder keeps its catalog
  // Queries do not load by themselves. Had one of the three above read the bank again, it would
  // have returned questions. The count of 2 is the first load plus this one.
  s.loadCatalog();
  EXPECT_EQ(s.dataReads(), 2);
  EXPECT_EQ(ids(s.wrongQuestions()), QStringList{"a"});
}

TEST_F(BankServiceTest, AnUnreadableBankIsEmptyAndTriedAgain) {
  // Three ways to fail: text that is no JSON, a top level that is no object, and a question whose
  // id is a number. That single bad id empties the whole bank instead of dropping one question.
  const QByteArray broken[] = {"not json", "[1]", R"({"systems":[{"topics":[{"questions":[{"id":5}]}]}]})"};
  for (const QByteArray& json : broken) {
    auto& s = open(BankKind::Pathology, json);
    EXPECT_TRUE(s.loadCatalog()->systems.empty()) << json.constData();
    EXPECT_TRUE(s.loadCatalog()->systems.empty());
    EXPECT_EQ(s.dataReads(), 2) << "nothing is cached after a failure";
  }
  EXPECT_TRUE(open(BankKind::Ecg, "{}").loadCatalog()->systems.empty());
}

TEST_F(BankServiceTest, DuplicateIdsStayInTheirTopicsAndLookupsGiveTheLaterOne) {
  auto& s = open(BankKind::Ecg, R"({"systems":[{"topics":[{"questions":[{"id":"x","featureName":"first"}]},
                                                          {"questions":[{"id":"x","featureName":"second"}]}]}]})");
  auto catalog = s.loadCatalog();
  EXPECT_EQ(catalog->systems[0].topics[0].questions.size(), 1u);
  EXPECT_EQ(catalog->systems[0].topics[1].questions.size(), 1u);
  // Both topics keep their own x, but a lookup gives one question per id and the later topic wins.
  EXPECT_EQ(catalog->find("x")->featureName, QStringLiteral("second"));
  // Unknown ids are skipped and repeated ones are kept: x, nope, x gives two questions.
  EXPECT_EQ(s.resolveQuestions({"x", "nope", "x"}).size(), 2u);
}

TEST_F(BankServiceTest, TheAtlasIsRegroupedIntoSevenSystems) {
  // The first row goes from eight systems to seven: 胸部与肺 becomes 呼吸系统 with its 2 topics, 骨关节
  // becomes 骨骼肌肉系统 with its 3, and 乳腺 appears nowhere in the result. The lung and bone systems are
  // listed even with 0 topics, while the other five are left out when the bank has none.
  struct Case {
    QByteArray json;
    QStringList systems;
    std::vector<size_t> topicCounts;
  } cases[] = {
      {R"({"systems":[{"systemDisplayName":"中枢神经系统","topics":[{}]},{"systemDisplayName":"头颈部","topics":[{}]},
          {"systemDisplayName":"胸部与肺","topics":[{},{}]},{"systemDisplayName":"心血管系统","topics":[{}]},
          {"systemDisplayName":"消化系统","topics":[{}]},{"systemDisplayName":"泌尿生殖系统","topics":[{}]},
          {"systemDisplayName":"骨关节","topics":[{},{},{}]},{"systemDisplayName":"乳腺","topics":[{}]}]})",
       {"中枢神经系统", "头颈部", "呼吸系统", "心血管系统", "消化系统", "泌尿生殖系统", "骨骼肌肉系统"},
       {1, 1, 2, 1, 1, 1, 3}},
      // Two digestive systems: the later one stays; no lung or bone system still shows both.
      {R"({"systems":[{"systemDisplayName":"消化一","topics":[{}]},{"systemDisplayName":"消化二","topics":[{},{}]}]})",
       {"呼吸系统", "消化二", "骨骼肌肉系统"},
       {0, 2, 0}},
      // Lung systems pool their topics in order.
      {R"({"systems":[{"systemDisplayName":"肺","topics":[{"topicId":"1"}]},{"systemDisplayName":"呼吸道","topics":[{"topicId":"2"}]}]})",
       {"呼吸系统", "骨骼肌肉系统"},
       {2, 0}},
  };
  for (const Case& c : cases) {
    auto catalog = open(BankKind::Atlas, c.json).loadCatalog();
    EXPECT_EQ(names(catalog->systems), c.systems) << c.json.constData();
    std::vector<size_t> counts;
    for (const auto& sys : catalog->systems) counts.push_back(sys.topics.size());
    EXPECT_EQ(counts, c.topicCounts) << c.json.constData();
  }
  EXPECT_EQ(consolidateAtlasSystems({})[0].systemKey, QStringLiteral("respiratory_system"));
}

TEST_F(BankServiceTest, StoredAnswersFavouritesAndPositionAreReadOnce) {
  prefs->setString("ecg_answers_map", R"({"a":true,"b":false,"c":"false","zz":false})");
  prefs->setStringList("ecg_favorites", {"d", "a", "gone"});
  prefs->setString("ecg_last_progress", R"({"title":"房颤","questionIds":["c","a"],"currentIndex":1,"mode":"quiz"})");
  auto& s = open(BankKind::Ecg, kFourQuestions);
  EXPECT_FALSE(s.isFavorite("d"));  // unread before the first load
  s.loadCatalog();
  // zz is stored as false as well, yet it is not listed because the catalog has no such question.
  EXPECT_EQ(ids(s.wrongQuestions()), (QStringList{"b", "c"}));  // a non-true value is wrong
  EXPECT_EQ(ids(s.favoriteQuestions()), (QStringList{"d", "a"}));
  ASSERT_TRUE(s.lastProgress());
  EXPECT_EQ(ids(s.resolveQuestions(s.lastProgress()->questionIds)), (QStringList{"c", "a"}));

  s.recordAnswer("b", true);   // right after wrong: out of the wrong list
  s.recordAnswer("d", false);  // new: appended
  EXPECT_EQ(ids(s.wrongQuestions()), (QStringList{"c", "d"}));
  // The whole map is written back: b changes in place, c is now a real boolean, zz survives
  // although no question has that id, and d comes last. The comparison is on text, so key order
  // counts.
  EXPECT_EQ(prefs->getString("ecg_answers_map").value(),
            QStringLiteral(R"({"a":true,"b":true,"c":false,"zz":false,"d":false})"));

  EXPECT_FALSE(s.toggleFavorite("d"));
  // The return value is the new state. The list goes from d,a,gone to a,gone and then to a,gone,d;
  // gone stays in the preferences even though no question resolves it.
  EXPECT_TRUE(s.toggleFavorite("d"));  // on, off and on again: now last
  EXPECT_EQ(prefs->getStringList("ecg_favorites").value(), (QStringList{"a", "gone", "d"}));

  // a and b are now right, so the topic 房颤 yields no group. c and d share one group, whose title
  // joins the system and topic names.
  const auto groups = s.wrongGroups();
  ASSERT_EQ(groups.size(), 1u);
  EXPECT_EQ(groups[0].title, QStringLiteral("心律失常 · 早搏"));
  EXPECT_EQ(groups[0].questionIds, (QStringList{"c", "d"}));
}

TEST_F(BankServiceTest, ChangesBeforeTheFirstLoadAreNotLostAndBrokenStateStartsEmpty) {
  prefs->setString("pathology_answers_map", "[1,2]");
  prefs->setString("pathology_last_progress", R"({"currentIndex":"x"})");
  prefs->setStringList("pathology_favorites", {"a"});
  auto& s = open(BankKind::Pathology, kFourQuestions);
  // This runs before anything was loaded, so b must be joined to the stored a. Writing a list made
  // of b alone would lose a.
  EXPECT_TRUE(s.toggleFavorite("b"));
  s.loadCatalog();
  EXPECT_EQ(ids(s.favoriteQuestions()), (QStringList{"a", "b"}));
  EXPECT_TRUE(s.answers().empty());
  EXPECT_FALSE(s.lastProgress());
  EXPECT_EQ(prefs->getString("pathology_last_progress").value(), QStringLiteral(R"({"currentIndex":"x"})"));
}

TEST_F(BankServiceTest, OnlyStudyListsMoveTheResumePoint) {
  auto& s = open(BankKind::Atlas, kFourQuestions);
  auto catalog = s.loadCatalog();
  std::vector<BankQuestion> thirty;
  for (int i = 0; i < 30; ++i) {
    BankQuestion q;
    q.id = QStringLiteral("q%1").arg(i);
    thirty.push_back(q);
  }
  s.saveProgress(12, "quiz", thirty, "影像图谱 (2专题·30切片)");
  const Json stored = Json::parse(prefs->getString("atlas_last_progress").value().toStdString());
  EXPECT_EQ(stored.at("title"), "影像图谱 (2专题·30切片)");
  EXPECT_EQ(stored.at("questionIds").size(), 30u);
  EXPECT_EQ(stored.at("questionIds")[29], "q29");
  EXPECT_EQ(stored.at("currentIndex"), 12);
  EXPECT_EQ(stored.at("mode"), "quiz");
  EXPECT_EQ(stored.at("timestamp"), now);

  // Two calls that must leave the stored position alone. The second has a question in its list, so
  // there it is the scope that prevents the write.
  struct Case {
    std::vector<BankQuestion> list;
    ProgressScope scope;
  } untouched[] = {
      {{}, ProgressScope::BankPosition},                 // an empty list stores nothing
      {{thirty[0]}, ProgressScope::ThisListOnly},        // favourites, one topic, the mistake book
  };
  for (const Case& c : untouched) {
    // The clock moves on so that an unwanted write would show in the timestamp too, besides the
    // index, mode and title.
    now += 1000;
    s.saveProgress(0, "browse", c.list, "收藏", c.scope);
    EXPECT_EQ(s.lastProgress()->title, QStringLiteral("影像图谱 (2专题·30切片)"));
    EXPECT_EQ(Json::parse(prefs->getString("atlas_last_progress").value().toStdString()), stored);
  }
}

TEST_F(BankServiceTest, TheShippedBanksLoadWithTheirChapterKeysAndFolders) {
  hz::banks::BankLibrary library(*prefs, {dir.filePath("support"), dir.filePath("documents")});
  EXPECT_EQ(library.mediaFolder(BankKind::Ecg), dir.filePath("support/ecg_images"));
  EXPECT_EQ(library.userFolder(BankKind::Atlas), dir.filePath("documents/custom_atlas_images"));
  EXPECT_EQ(library.userFolder(BankKind::Pathology), dir.filePath("support/custom_pathology_slices"));
  for (BankKind kind : kAllBanks) {
    auto catalog = library.service(kind).loadCatalog();
    EXPECT_GE(catalog->totalQuestions(), 7) << traitsOf(kind).word.toStdString();
    for (const auto& s : catalog->systems)
      for (const auto& t : s.topics) EXPECT_EQ(t.questionCount, qint64(t.questions.size()));
  }
  // The atlas shows its seven systems; ECG and pathology chapters use the keys the
  // recognition files user pictures under.
  EXPECT_EQ(library.service(BankKind::Atlas).loadCatalog()->systems.size(), 7u);
  // ECG user items are merged by key, so if the bank renamed a chapter's key, pictures filed under
  // the old one would end up in a system of their own.
  QStringList ecgKeys;
  for (const auto& s : library.service(BankKind::Ecg).loadCatalog()->systems) ecgKeys << s.systemKey;
  EXPECT_TRUE(ecgKeys.contains(QStringLiteral("04_心律失常")));
  QStringList pathologyKeys;
  for (const auto& s : library.service(BankKind::Pathology).loadCatalog()->systems) pathologyKeys << s.systemKey;
  EXPECT_TRUE(pathologyKeys.contains(QStringLiteral("04_炎症")));
}
