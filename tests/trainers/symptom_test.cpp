// The symptom knowledge base: the layer over the shipped entries, the merge of the cloud
// record, the writes gathered into one per burst, the page's filter, and the map export.
#include "base/json.h"
#include "mindmap/model/document_reader.h"
#include "support/await_task.h"
#include "support/prefs_fixture.h"
#include "trainers/core/symptom_knowledge_service.h"

#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace hz::trainers;
using hz::base::Json;
using hz::test::awaitTask;

namespace {

// Each test gets its own folder with a three-entry shipped file, and the service's outside world
// (cloud, note store, clock, account) is a set of lambdas over the members below. A test changes
// that world by assigning a member.
class Symptoms : public hz::test::PrefsFixture {
 protected:
  QTemporaryDir files;
  // Returned as it stands when loadCloud runs, so a test has to assign it before loadSymptoms().
  // Empty means that the account has no cloud record.
  std::optional<Json> cloud;
  QList<Json> uploads;
  QMap<QString, QString> notes;
  // Counts the store's changed signals, so a flush that writes two keys adds two.
  int prefWrites = 0;
  // Read through accountScope at the moment of the call. Assigning it switches the account under a
  // service that is already running.
  QString account = QStringLiteral("u1");

  void SetUp() override {
    PrefsFixture::SetUp();
    QObject::connect(prefs.get(), &hz::platform::PreferenceStore::changed, [this](const QString&) { ++prefWrites; });
    writeShipped(R"({"items":[
      {"id":"s1","symptom":"发热","category":"发热与感染","diseasesRaw":"肺炎、伤寒","diseases":["肺炎","伤寒"]},
      {"id":"s2","symptom":"咯血","category":"呼吸系统","diseasesRaw":"肺结核","diseases":["肺结核"]},
      {"id":"s3","symptom":"黄疸","category":"消化系统","diseasesRaw":"肝炎、胆石症","diseases":["肝炎","胆石症"]}]})");
  }
  void writeShipped(const QByteArray& bytes) {
    QFile f(files.filePath("symptoms.json"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
  }
  // Builds a new service over the same preference store and shipped file. A second call within a
  // test therefore plays an app restart: the new object knows just what the earlier one wrote to
  // the store.
  std::unique_ptr<SymptomKnowledgeService> service(int saveDelayMs = 400) {
    SymptomKnowledgeService::Options o;
    o.dataFile = files.filePath("symptoms.json");
    o.accountScope = [this] { return account; };
    // The record is noted when the task runs, and true reports the upload as done.
    o.saveCloud = [this](Json record) -> hz::base::Task<bool> {
      uploads << record;
      co_return true;
    };
    o.loadCloud = [this]() -> hz::base::Task<std::optional<Json>> { co_return cloud; };
    o.mapNoteExists = [this](QString title) -> hz::base::Task<bool> { co_return notes.contains(title); };
    o.saveMapNote = [this](QString title, QString text) -> hz::base::Task<> {
      notes.insert(title, text);
      co_return;
    };
    // A fixed clock keeps results independent of when the test runs.
    o.nowMillis = [] { return qint64(1700000000000); };
    o.saveDelayMs = saveDelayMs;
    return std::make_unique<SymptomKnowledgeService>(*prefs, o);
  }
  static QStringList ids(const std::vector<SymptomItem>& items) {
    QStringList out;
    for (const auto& i : items) out << i.id;
    return out;
  }
  // Builds an entry whose diseasesRaw and diseases agree. The own argument sets isUserCreated,
  // which tells a learner's entry from an edit of a shipped one; isCustom is not touched here.
  static SymptomItem item(const char* id, const char* symptom, bool own, const char* category = "呼吸系统") {
    SymptomItem s;
    s.id = id;
    s.symptom = QString::fromUtf8(symptom);
    s.category = QString::fromUtf8(category);
    s.diseasesRaw = QStringLiteral("甲、乙");
    s.diseases = {QStringLiteral("甲"), QStringLiteral("乙")};
    s.isUserCreated = own;
    return s;
  }
};

}  // namespace

TEST_F(Symptoms, LayerOverTheShippedEntries) {
  struct Case {
    const char* name;
    // Applied to a service that has already loaded the shipped entries.
    std::function<void(SymptomKnowledgeService&)> change;
    QStringList order;
    QStringList afterReload;  // empty: as in memory
  };
  const std::vector<Case> cases = {
      {"nothing", [](SymptomKnowledgeService&) {}, {"s1", "s2", "s3"}},
      {"own entries first, in the order first saved",
       [](SymptomKnowledgeService& s) {
         s.saveSymptomItem(item("custom_1", "一", true));
         s.saveSymptomItem(item("custom_2", "二", true));
         // Saving custom_1 again edits it in place, so memory keeps custom_2 on top. After a
         // reload the order of first saving counts instead, and custom_1 comes before custom_2.
         s.saveSymptomItem(item("custom_1", "一改", true));
       },
       {"custom_2", "custom_1", "s1", "s2", "s3"},  // each new entry goes to the top at once
       {"custom_1", "custom_2", "s1", "s2", "s3"}},
      {"an edited entry keeps its place", [](SymptomKnowledgeService& s) { s.saveSymptomItem(item("s2", "咯血(改)", false)); },
       {"s1", "s2", "s3"}},
      {"deleted", [](SymptomKnowledgeService& s) { s.deleteSymptomItem("s1"); }, {"s2", "s3"}},
      {"deleted own entry",
       [](SymptomKnowledgeService& s) {
         s.saveSymptomItem(item("custom_9", "九", true));
         // The entry has no shipped version to fall back to, so nothing of it may remain, in
         // memory or after a reload.
         s.deleteSymptomItem("custom_9");
       },
       {"s1", "s2", "s3"}},
      {"reset brings the shipped version back",
       [](SymptomKnowledgeService& s) {
         s.saveSymptomItem(item("s3", "黄疸(改)", false));
         s.deleteSymptomItem("s3");
         // s3 has been both edited and deleted by now, so the reset must undo the deletion as
         // well. This case checks its place in the list; the steps after the loop check that the
         // shipped text returns.
         s.resetSymptomItemToDefault("s3");
       },
       {"s1", "s2", "s3"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The cases share one preference store, so without this the layer of one case would show up in
    // the next.
    for (const QString& k : prefs->keys()) prefs->remove(k);
    auto s = service();
    s->loadSymptoms();
    c.change(*s);
    EXPECT_EQ(ids(s->items()), c.order);  // in memory at once
    // Writes at once instead of waiting for the 400 ms timer, so that the second service below
    // finds the change in the store.
    s->flushPending();
    auto reread = service();
    EXPECT_EQ(ids(reread->loadSymptoms()), c.afterReload.isEmpty() ? c.order : c.afterReload);  // and from the store
  }
  // The store is not cleared here. The last case ended with the plain shipped list, so index 1 is
  // s2.
  auto s = service();
  const auto items = s->loadSymptoms();
  EXPECT_EQ(items[1].symptom, QStringLiteral("咯血"));
  s->saveSymptomItem(item("s2", "咯血(改)", false));
  // An edited shipped entry is custom but not user created. That pair of flags sets it apart from
  // an entry the learner added.
  EXPECT_TRUE(s->items()[1].isCustom);
  EXPECT_FALSE(s->items()[1].isUserCreated);
  s->resetSymptomItemToDefault("s2");
  EXPECT_EQ(s->items()[1].symptom, QStringLiteral("咯血"));
  EXPECT_FALSE(s->items()[1].isCustom);
}

TEST_F(Symptoms, CloudMergeAddsOnlyWhatIsMissing) {
  auto first = service();
  first->loadSymptoms();
  first->saveSymptomItem(item("s2", "本机版本", false));
  // Puts a local version of s2 into the store before any cloud record exists, so the merge below
  // meets a real conflict.
  first->flushPending();
  // The record holds one entry of each kind: s2 clashes with the local edit, custom_7 is new, and
  // s3 is listed both as an override and as deleted. It also carries marks for s1 and s2.
  cloud = Json::parse(R"({"version":1,"overrides":[
      {"id":"s2","symptom":"云端版本","category":"呼吸系统"},
      {"id":"custom_7","symptom":"云端自建","category":"神经与精神","isCustom":true,"isUserCreated":true},
      {"id":"s3","symptom":"复活","category":"消化系统","isCustom":true}],
    "deleted_ids":["s1","s3"],"favorites":["s1"],"mastered":["s2"]})");
  auto s = service();
  // Attached before the load, so that a signal sent during loadSymptoms() is counted too.
  QSignalSpy changed(s.get(), &SymptomKnowledgeService::itemsChanged);
  s->loadSymptoms();
  // wait() succeeds for a new signal and would time out if the merge had already finished, so the
  // count is looked at first.
  ASSERT_TRUE(changed.count() > 0 || changed.wait(5000));
  // From s1, s2, s3 the record's deletions take s1 and s3, and custom_7 goes on top. For s3 the
  // deletion wins over the override in the same record.
  EXPECT_EQ(ids(s->items()), (QStringList{"custom_7", "s2"}));
  EXPECT_EQ(s->items()[1].symptom, QStringLiteral("本机版本"));  // local wins
  EXPECT_FALSE(s->isFavorite("s1"));                           // marks never come back
  EXPECT_FALSE(s->isMastered("s2"));

  // A deletion here is not undone by the copy another computer still has in the record.
  cloud = Json::parse(R"({"overrides":[{"id":"custom_7","symptom":"云端自建","isUserCreated":true},
                                        {"id":"custom_8","symptom":"别处","isUserCreated":true}]})");
  // The record assigned above still holds custom_7 and has no deleted_ids, so the local store
  // alone must remember this deletion.
  s->deleteSymptomItem("custom_7");
  s->flushPending();
  auto later = service();
  QSignalSpy laterChanged(later.get(), &SymptomKnowledgeService::itemsChanged);
  later->loadSymptoms();
  ASSERT_TRUE(laterChanged.count() > 0 || laterChanged.wait(5000));
  // custom_8 is new and is added, while custom_7 stays away. s1 and s3 stay deleted although this
  // record does not list them, so the first merge must have stored those deletions locally.
  EXPECT_EQ(ids(later->items()), (QStringList{"custom_8", "s2"}));
}

TEST_F(Symptoms, ABurstOfChangesIsWrittenOnce) {
  auto s = service(60 * 1000);  // the timer never fires within the test: only the flush writes
  s->loadSymptoms();
  // Reset after the load, so that just the writes of the burst are counted.
  prefWrites = 0;
  // Ten toggles fall on s1 and ten on s2. Both numbers are even, so both entries end unmarked.
  for (int i = 0; i < 20; ++i) s->toggleFavorite(i % 2 ? "s1" : "s2");
  s->toggleMastered("s3");
  // Marks change in memory at once, while the store waits for the flush.
  EXPECT_EQ(prefWrites, 0);
  EXPECT_TRUE(s->hasPendingWrites());
  EXPECT_TRUE(s->isMastered("s3"));
  s->flushPending();
  EXPECT_EQ(prefWrites, 2);  // the two keys that changed, each once; not the whole layer
  // The optional is dereferenced, so the key has to exist: favorites that end up empty are stored
  // as an empty list.
  EXPECT_TRUE(prefs->getStringList("qelt_symptom_favorites_v1_u1")->isEmpty());
  EXPECT_EQ(prefs->getStringList("qelt_symptom_mastered_v1_u1").value(), QStringList{"s3"});
  // The upload is a task that may finish after flushPending() returns, so the test waits for it.
  ASSERT_TRUE(hz::test::waitUntil([&] { return uploads.size() == 1; }));
  EXPECT_EQ(uploads[0].at("mastered"), Json::parse(R"(["s3"])"));
  // Another account of the computer does not see or upload this layer; a change still
  // pending when the account changes reaches the store of the account it was made in.
  s->toggleFavorite("s1");
  // The toggle of s1 is still unwritten here, and accountScope already answers u2. The service
  // therefore has to write it under the account the layer was loaded for, not the current one.
  account = QStringLiteral("u2");
  s->loadSymptoms();
  EXPECT_FALSE(s->isMastered("s3"));
  EXPECT_FALSE(s->isFavorite("s1"));
  EXPECT_EQ(prefs->getStringList("qelt_symptom_favorites_v1_u1").value(), QStringList{"s1"});
  // No value at all, as opposed to an empty list: nothing was written under the second account's
  // key.
  EXPECT_FALSE(prefs->getStringList("qelt_symptom_favorites_v1_u2"));
}

TEST_F(Symptoms, FilterBySearchAndChip) {
  auto s = service();
  s->loadSymptoms();
  s->toggleFavorite("s3");
  s->toggleMastered("s1");
  // filterSymptoms() takes the marks as two callbacks, so these lambdas connect it to the service.
  auto fav = [&](const QString& id) { return s->isFavorite(id); };
  auto mastered = [&](const QString& id) { return s->isMastered(id); };
  struct Case {
    // A category name, or one of three special chips: 全部 shows everything, 收藏 the favorites, and
    // 待掌握 what is not mastered yet. With s1 mastered, the last one leaves s2 and s3.
    const char* chip;
    const char* query;
    // A query of spaces counts as empty. 伤寒 finds s1 through its diseases, while 消化 finds nothing
    // although s3 is in 消化系统, so the category is not searched. Chip and query must both match: 咯血
    // is not a favorite, so the last case is empty.
    QStringList shown;
  } cases[] = {{"全部", "", {"s1", "s2", "s3"}},  {"全部", "  ", {"s1", "s2", "s3"}}, {"全部", "伤寒", {"s1"}},
               {"呼吸系统", "", {"s2"}},          {"收藏", "", {"s3"}},               {"待掌握", "", {"s2", "s3"}},
               {"全部", "消化", {}},               {"收藏", "咯血", {}}};
  for (const auto& c : cases) {
    QStringList got;
    for (const SymptomItem* i : filterSymptoms(s->items(), QString::fromUtf8(c.chip), QString::fromUtf8(c.query), fav, mastered))
      got << i->id;
    EXPECT_EQ(got, c.shown) << c.chip << " / " << c.query;
  }
  // Chinese and ASCII commas and semicolons, the enumeration comma and the line break all separate
  // names. Names are trimmed, and the empty piece between two separators is dropped.
  EXPECT_EQ(splitDiseases(QStringLiteral(" 甲,乙，丙、、丁;戊；\n己 ")), (QStringList{"甲", "乙", "丙", "丁", "戊", "己"}));
  EXPECT_TRUE(splitDiseases(QStringLiteral("、,;")).isEmpty());
  // Two diseases from s1, one from s2 and two from s3, with none shared: 2 + 1 + 2 = 5.
  EXPECT_EQ(distinctDiseaseCount(s->items()), 5);
}

TEST_F(Symptoms, ExportWritesAMapTheEditorOpens) {
  auto s = service();
  // The two entries of 甲类 stand apart on purpose, so the export has to gather them.
  std::vector<SymptomItem> input = {item("a", "A", false, "甲类"), item("b", "B", false, "乙类"), item("c", "C", false, "甲类")};
  // diseasesRaw still says 甲、乙 here. The export is expected to show 丙, so it must read the list
  // and not the raw text.
  input[2].diseases = {QStringLiteral("丙")};
  const auto title = awaitTask(s->exportToPersonalMindMap(input, QStringLiteral("常见症状 - 收藏")));
  ASSERT_EQ(title, QStringLiteral("常见症状 - 收藏"));
  // Reads the saved text with the mind map's own reader, so the test follows what the editor
  // accepts and not one exact spelling of the file.
  const auto opened = hz::mindmap::openDocument(notes.value(*title), hz::mindmap::OpenOptions{});
  ASSERT_TRUE(opened.ok()) << opened.error().message().toStdString();
  const auto& root = opened.value().document.rootNode;
  EXPECT_EQ(root.id, QStringLiteral("root_node_0"));
  EXPECT_EQ(root.text, QStringLiteral("常见症状 - 收藏"));
  ASSERT_EQ(root.children.size(), 2u);  // categories gathered, in first-seen order
  const auto& g1 = root.children[0];
  // Ids are numbered depth first across the map: node_1 is the first category, node_2 entry A,
  // node_3 and node_4 its diseases, node_5 entry C, node_6 its one disease, and node_7 the second
  // category.
  EXPECT_EQ(g1.id, QStringLiteral("node_1"));
  // The number in brackets counts the entries of the category, A and C, not their diseases.
  EXPECT_EQ(g1.text, QStringLiteral("甲类 (2)"));
  EXPECT_EQ(g1.children[0].id, QStringLiteral("node_2"));
  EXPECT_EQ(g1.children[0].children[1].id, QStringLiteral("node_4"));
  EXPECT_EQ(g1.children[1].id, QStringLiteral("node_5"));
  EXPECT_EQ(g1.children[1].children[0].text, QStringLiteral("丙"));
  EXPECT_EQ(root.children[1].id, QStringLiteral("node_7"));

  // A second export never overwrites the first (the learner may have edited it).
  EXPECT_EQ(awaitTask(s->exportToPersonalMindMap(input, QStringLiteral("常见症状 - 收藏"))), QStringLiteral("常见症状 - 收藏 (2)"));
  // An empty selection still saves a map, whose root has no children.
  const auto empty = awaitTask(s->exportToPersonalMindMap({}, QStringLiteral("空")));
  ASSERT_TRUE(empty);
  EXPECT_TRUE(hz::mindmap::openDocument(notes.value(*empty), {}).value().document.rootNode.children.empty());
}

TEST_F(Symptoms, ShippedTeachingSamplesCoverEveryCategory) {
  // The data file is the one option given, so this reads the real shipped entries with neither
  // account nor cloud functions supplied.
  auto s = std::make_unique<SymptomKnowledgeService>(*prefs, SymptomKnowledgeService::Options{shippedSymptomDataFile()});
  const auto items = s->loadSymptoms();
  EXPECT_GE(items.size(), 30u);
  EXPECT_LE(items.size(), 40u);
  QSet<QString> categories;
  for (const auto& i : items) {
    categories.insert(i.category);
    // The shipped file holds the diseases twice, as text and as a list. Whoever edits one must
    // edit the other, or this comparison fails.
    EXPECT_EQ(splitDiseases(i.diseasesRaw), i.diseases) << i.id.toStdString();
  }
  // Comparing sets checks both directions: a category without an entry fails, and so does an entry
  // with a category that is not in the list.
  EXPECT_EQ(categories, QSet<QString>(symptomCategories().begin(), symptomCategories().end()));
}
