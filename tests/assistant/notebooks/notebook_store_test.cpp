// Notebook records as stored, and the notebook store over a scripted content API: the
// account's key, the first pull of the cloud copy, subject and default notebooks, changes
// that overlap, the merge with the other computer's copy, folders and deletion.
#include "assistant/area/assistant_area.h"
#include "assistant/notebooks/notebook_service.h"
#include "assistant/sources/notebook_sources.h"
#include "base/json.h"
#include "net/backend_client.h"
#include "notes/core/cloud_storage_service.h"
#include "notes/notes_fixture.h"
#include "platform/preference_store.h"
#include "support/await_task.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QUrlQuery>
#include <QUuid>

#include <gtest/gtest.h>

using namespace hz;
using namespace hz::assistant;
using base::Json;
using test::awaitTask;

namespace {

// The service takes ids in this form; the same id in braces is among the refused ones in the
// folder test below.
QString newId() { return QUuid::createUuid().toString(QUuid::WithoutBraces); }

// Times within one hour of one day, so a larger minute means newer. It has to be 0 to 59, or the
// QTime is invalid.
QDateTime at(int minute) { return QDateTime(QDate(2025, 3, 1), QTime(14, minute, 9, 123)); }

// Notebooks built without times share at(0) for both stamps, so they tie when compared by age.
Notebook notebook(const QString& id, const QString& title, QDateTime updated = at(0), QDateTime created = at(0)) {
  Notebook n;
  n.id = id;
  n.title = title;
  n.createdAt = created;
  n.updatedAt = updated;
  return n;
}

QStringList titles(const std::vector<Notebook>& list) {
  QStringList out;
  for (const auto& n : list) out << n.title;
  return out;
}

// Puts the keys into an array in the order they are iterated. Arrays compare by position, so a
// moved key fails a test just as a missing one does.
Json keysOf(const Json& obj) {
  Json out = Json::array();
  for (auto it = obj.begin(); it != obj.end(); ++it) out.push_back(it.key());
  return out;
}

TEST(NotebookRecords, WriteEveryKeyInOrderAndReadDefaults) {
  Notebook n = notebook(QStringLiteral("nb"), QStringLiteral("内科学"));
  NotebookSourceItem bare;
  bare.id = QStringLiteral("s1");
  bare.createdAt = at(1);
  NotebookSourceItem web = bare;
  web.url = QStringLiteral("https://example.com");
  web.summary = QStringLiteral("摘要");
  web.suggestedQuestions = {QStringLiteral("问1")};
  n.sources = {bare, web};
  NotebookStudioArtifact quiz;
  quiz.type = QStringLiteral("quiz");
  quiz.refId = QStringLiteral("set-1");
  quiz.createdAt = at(2);
  n.artifacts = {quiz};

  const Json j = n.toJson();
  EXPECT_EQ(keysOf(j), Json::parse(R"(["id","title","description","emoji","summary","suggestedQuestions","sources",
                                       "artifacts","createdAt","updatedAt"])"));
  // An unset description is still written, as null, and not left out.
  EXPECT_TRUE(j["description"].is_null());
  // Both sources carry these twelve keys, even the one with hardly anything set. The url, summary
  // and suggestedQuestions follow only for the source that has them.
  const Json twelve = Json::parse(R"(["id","title","localPath","fileType","fileSize","chunkCount","status","isSelected",
                                      "bookTitle","chapterTitle","nodeTitle","createdAt"])");
  EXPECT_EQ(keysOf(j["sources"][0]), twelve);
  Json all = twelve;
  for (const char* k : {"url", "summary", "suggestedQuestions"}) all.push_back(k);
  EXPECT_EQ(keysOf(j["sources"][1]), all);
  EXPECT_EQ(keysOf(j["artifacts"][0]), Json::parse(R"(["id","title","type","refId","bookTitle","chapterTitle",
                                                         "nodeTitle","content","sourceCount","createdAt","isUnread"])"));
  // The stored time has milliseconds and no zone.
  EXPECT_EQ(base::toQt(j["createdAt"].get<std::string>()), QStringLiteral("2025-03-01T14:00:09.123"));
  EXPECT_EQ(Notebook::fromJson(j), n);

  // Missing members take the defaults of the stored form.
  const Notebook read = Notebook::fromJson(Json::parse(R"({"sources":[{}],"artifacts":[{}],"suggestedQuestions":[1,"b",true]})"));
  EXPECT_EQ(read.id, QString());
  EXPECT_EQ(read.title, QStringLiteral("未命名笔记本"));
  // Numbers and booleans in this list are turned into text, so 1 reads as "1" and true as "true".
  // Other members are stricter, as the next test shows.
  EXPECT_EQ(read.suggestedQuestions, (QStringList{QStringLiteral("1"), QStringLiteral("b"), QStringLiteral("true")}));
  const NotebookSourceItem& s = read.sources.at(0);
  EXPECT_EQ(s.title, QStringLiteral("未命名资料"));
  EXPECT_EQ(s.fileType, QStringLiteral("pdf"));
  EXPECT_EQ(s.status, QStringLiteral("ready"));
  EXPECT_TRUE(s.isSelected);
  const NotebookStudioArtifact& a = read.artifacts.at(0);
  EXPECT_EQ(a.title, QStringLiteral("未命名内容"));
  EXPECT_EQ(a.type, QStringLiteral("note"));
  EXPECT_EQ(a.sourceCount, 1);
  EXPECT_FALSE(a.isUnread);
}

TEST(NotebookRecords, WrongTypedMembersMakeTheRecordUnreadable) {
  // A missing member takes its default, but one present with the wrong type throws. Nothing is
  // converted on the way: the text "12" is no file size, and 1.5 is not rounded to a source count.
  // The last text is an array where the record should be an object.
  for (const char* text : {R"({"title":5})", R"({"description":true})", R"({"sources":{}})", R"({"sources":[1]})",
                           R"({"sources":[{"fileSize":"12"}]})", R"({"sources":[{"isSelected":"yes"}]})",
                           R"({"artifacts":[{"sourceCount":1.5}]})", R"({"suggestedQuestions":"q"})", R"([])"}) {
    EXPECT_THROW(Notebook::fromJson(Json::parse(text)), std::exception) << text;
  }
}

TEST(NotebookRecords, TimesReadLeniently) {
  // Digits beyond the milliseconds are cut, so .123456 reads as 123 ms.
  const QDateTime micro = parseNotebookTime(Json("2025-03-01T14:05:09.123456"));
  EXPECT_EQ(micro, QDateTime(QDate(2025, 3, 1), QTime(14, 5, 9, 123)));
  // Null, words and numbers all read as the present moment and do not throw. The clock moves while
  // the test runs, so a second is allowed on either side.
  for (const Json& bad : {Json(), Json("gestern"), Json(12)}) {
    const QDateTime before = QDateTime::currentDateTime().addSecs(-1);
    const QDateTime read = parseNotebookTime(bad);
    EXPECT_TRUE(read >= before && read <= QDateTime::currentDateTime().addSecs(1)) << bad.dump();
  }
  EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d\\.\\d{3}$"))
                  .match(notebookTimeText(QDateTime::currentDateTime()))
                  .hasMatch());
}

TEST(NotebookRecords, CopyWithAndSelection) {
  NotebookSourceItem s;
  s.id = QStringLiteral("a");
  s.title = QStringLiteral("讲义");
  s.url = QStringLiteral("https://example.com");
  const NotebookSourceItem c = s.copyWith(7, false, QStringLiteral("error"));
  EXPECT_EQ(c.chunkCount, 7);
  EXPECT_FALSE(c.isSelected);
  EXPECT_EQ(c.status, QStringLiteral("error"));
  // Passing the original three values gives back an equal item, which shows that copyWith leaves
  // the other fields, such as title and url, as they were.
  EXPECT_EQ(c.copyWith(0, true, QStringLiteral("ready")), s);

  Notebook n;
  for (const char* id : {"1", "2", "3"}) {
    NotebookSourceItem item = s;
    item.id = QString::fromLatin1(id);
    // The middle one is deselected, so the check covers both the filtering and the order of what
    // remains.
    item.isSelected = item.id != QLatin1String("2");
    n.sources.push_back(item);
  }
  const auto selected = n.selectedSources();
  ASSERT_EQ(selected.size(), 2u);
  EXPECT_EQ(selected[0].id, QStringLiteral("1"));
  EXPECT_EQ(selected[1].id, QStringLiteral("3"));
}

TEST(NotebookMerge, NewerCopyWinsDeletedStayGoneCloudOnlyArePlacedByAge) {
  const QString a = newId(), b = newId(), c = newId(), d = newId();
  const std::vector<Notebook> local = {notebook(a, QStringLiteral("A-local"), at(10), at(5)),
                                       notebook(b, QStringLiteral("B-local"), at(10), at(3))};
  const std::vector<Notebook> cloud = {notebook(a, QStringLiteral("A-cloud"), at(20), at(5)),
                                       notebook(b, QStringLiteral("B-cloud"), at(5), at(3)),
                                       notebook(c, QStringLiteral("C"), at(4), at(4)),
                                       notebook(d, QStringLiteral("D"), at(9), at(9))};
  // First case: A is newer in the cloud (20 against 10) and B is newer here (10 against 5). C,
  // created at 4, goes before B, created at 3, and D, created at 9, goes before A, created at 5,
  // which gives D, A, C, B. In the second case the deleted ids take out D from the cloud and B
  // from the local list too.
  const struct {
    QSet<QString> deleted;
    QStringList expected;
  } cases[] = {
      {{}, {QStringLiteral("D"), QStringLiteral("A-cloud"), QStringLiteral("C"), QStringLiteral("B-local")}},
      {{d, b}, {QStringLiteral("A-cloud"), QStringLiteral("C")}},
  };
  for (const auto& tc : cases) EXPECT_EQ(titles(NotebookService::mergeNotebooks(local, cloud, tc.deleted)), tc.expected);
  // A tie keeps the local copy.
  EXPECT_EQ(titles(NotebookService::mergeNotebooks({notebook(a, QStringLiteral("L"))}, {notebook(a, QStringLiteral("C"))}, {})),
            QStringList{QStringLiteral("L")});
}

TEST(NotebookMerge, ACloudStampFromTheFutureNeverReplacesALocalChange) {
  const QString a = newId();
  // The last argument of the merge below is this computer's clock, at(15). A cloud stamp of 18 is
  // 3 minutes ahead and still accepted; 50 is 35 minutes ahead, so the local copy stays although
  // 50 is later than its own 10.
  const struct {
    const char* name;
    QDateTime cloudUpdated;
    const char* expected;
  } cases[] = {
      {"newer, within the clock tolerance", at(18), "cloud"},
      {"from the future", at(50), "local"},
      {"older", at(5), "local"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(titles(NotebookService::mergeNotebooks({notebook(a, QStringLiteral("local"), at(10))},
                                                     {notebook(a, QStringLiteral("cloud"), c.cloudUpdated)}, {}, at(15))),
              QStringList{QString::fromLatin1(c.expected)})
        << c.name;
}

// Cloud-only notebooks are placed as inserting them one by one before the first one created
// before them would place them, whatever order the local list is in.
TEST(NotebookMerge, CloudOnlyNotebooksArePlacedAsOneByOneInsertionWould) {
  // The plain rule to compare with: a notebook goes before the first one created strictly earlier,
  // or to the end if there is none. Equal times therefore leave the new one behind those already
  // there.
  auto reference = [](std::vector<Notebook> out, const std::vector<Notebook>& cloudOnly) {
    for (const Notebook& c : cloudOnly) {
      const auto at = std::find_if(out.begin(), out.end(), [&](const Notebook& n) { return n.createdAt < c.createdAt; });
      out.insert(at, c);
    }
    return titles(out);
  };
  // A fixed seed makes each run draw the same lists, so a failing round can be repeated by its
  // number.
  quint32 seed = 7;
  auto next = [&seed](int n) {
    // Unsigned arithmetic wraps around without undefined behaviour. The upper bits are used
    // because the low bits of such a generator repeat after short periods.
    seed = seed * 1103515245u + 12345u;
    return int((seed >> 16) % quint32(n));
  };
  // Up to five notebooks a side with creation times from 0 to 7 make empty lists and equal times
  // common. Ids are fresh, so each cloud notebook is missing from the local list, as the reference
  // assumes.
  for (int round = 0; round < 200; ++round) {
    std::vector<Notebook> local, cloud;
    for (int i = next(6); i > 0; --i) local.push_back(notebook(newId(), QStringLiteral("L%1").arg(i), at(1), at(next(8))));
    for (int i = next(6); i > 0; --i) cloud.push_back(notebook(newId(), QStringLiteral("C%1").arg(i), at(1), at(next(8))));
    EXPECT_EQ(titles(NotebookService::mergeNotebooks(local, cloud, {})), reference(local, cloud)) << round;
  }
}

TEST(NotebookIds, AnIdWithATrailingNewlineNamesNoFolder) {
  const QString uuid = QStringLiteral("0f8fad5b-d9cb-469f-a165-70867728950e");
  EXPECT_TRUE(NotebookService::isNotebookId(uuid));
  // In a regular expression `$` also matches just before a final newline, so a pattern closed with
  // it alone would accept this id.
  EXPECT_FALSE(NotebookService::isNotebookId(uuid + u'\n'));
  EXPECT_EQ(NotebookSources::fileStem(QStringLiteral("src_12")), QStringLiteral("src_12"));
  // The name is refused as a whole; it is not trimmed to src_12.
  EXPECT_EQ(NotebookSources::fileStem(QStringLiteral("src_12\n")), std::nullopt);
}

// Runs a NotebookService over the fixture's preferences, cloud and transport, with a clock the
// tests set. `service` is declared last and so destroyed first, while the objects its pointers and
// callbacks refer to still exist.
class NotebookStoreTest : public ::testing::Test {
 protected:
  NotebookStoreTest() {
    NotebookService::Deps d;
    d.prefs = &f.prefs();
    d.cloud = &f.cloud();
    d.transport = f.transport.get();
    d.baseUrl = f.client().config().baseUrl;
    // The account is asked for through a callback, so a test can sign in or out and go on with the
    // same service.
    d.userId = [this] { return f.client().currentUserId(); };
    d.accessToken = [this]() -> std::optional<QString> {
      const auto& s = f.client().currentSession();
      return s ? std::optional<QString>(s->accessToken) : std::nullopt;
    };
    d.tempRoot = temp.path();
    // Reads the member at each call; assigning `clock` moves the service's time.
    d.now = [this] { return clock; };
    service = std::make_unique<NotebookService>(std::move(d));
  }

  // "(none)" tells a missing key from a stored empty list, a difference the service acts on.
  QString stored(const QString& key) { return f.prefs().getString(key).value_or(QStringLiteral("(none)")); }
  // Writes past the service, so nothing is stamped and no upload starts.
  void store(const QString& key, const std::vector<Notebook>& list) {
    f.prefs().setString(key, base::dumpJsonText(NotebookService::encodeList(list)));
  }
  // Requests of the notebook list's cloud record.
  int cloudReads() {
    int n = 0;
    for (const auto& r : f.transport->requests)
      n += r.method == "GET" && r.url.path() == QLatin1String("/api/content") &&
           QUrlQuery(r.url).queryItemValue(QStringLiteral("chapterTitle")) == QLatin1String("_notebooks_");
    return n;
  }
  // Replaces the whole record directly in the API, as if another computer had left it there. It
  // does not pass through the transport and so does not show up among the counted requests.
  void putCloud(const std::vector<Notebook>& items, const QStringList& deleted = {}) {
    Json record = Json::object();
    record["items"] = NotebookService::encodeList(items);
    record["updatedAt"] = "2025-03-01T00:00:00.000";
    Json ids = Json::array();
    for (const QString& id : deleted) ids.push_back(base::toStd(id));
    record["deletedIds"] = ids;
    f.api.put(QStringLiteral("_settings_"), QStringLiteral("_notebooks_"), QStringLiteral("meta"), record);
  }
  std::vector<Notebook> cloudItems() {
    // No record and a record without notebooks both give an empty list here; tests that care about
    // the difference read the record itself.
    const auto note = f.api.get(QStringLiteral("_settings_"), QStringLiteral("_notebooks_"), QStringLiteral("meta"));
    if (!note) return {};
    return NotebookService::decodeList(base::toQt(note->content["items"].dump()));
  }
  // The upload goes on after the change has returned, so the cloud must not be compared before
  // this. A failed ASSERT in a helper leaves just the helper, and the test itself continues.
  void settle() { ASSERT_TRUE(test::waitUntil([this] { return !service->cloudPushPending(); }, 10000)); }

  test::NotesFixture f;
  QTemporaryDir temp;
  QDateTime clock = at(30);
  std::unique_ptr<NotebookService> service;
};

TEST_F(NotebookStoreTest, KeyFollowsTheSignedInAccount) {
  EXPECT_EQ(service->userKey(), QStringLiteral("qelt_notebooks_guest"));
  const Notebook guest = awaitTask(service->createNotebook(QStringLiteral("访客"), std::nullopt));
  EXPECT_TRUE(stored(QStringLiteral("qelt_notebooks_guest")).contains(guest.id));
  f.signIn();
  EXPECT_EQ(service->userKey(), QStringLiteral("qelt_notebooks_u1"));
  // Signing in does not carry the guest's notebook over: the account has its own key. The guest's
  // list is found again after signing out.
  EXPECT_TRUE(awaitTask(service->loadNotebooks()).empty());
  f.signOut();
  EXPECT_EQ(titles(awaitTask(service->loadNotebooks())), QStringList{QStringLiteral("访客")});
  // Nothing of a guest's list goes to or comes from the cloud.
  EXPECT_EQ(f.api.count("POST", QStringLiteral("/api/content")), 0);
}

TEST_F(NotebookStoreTest, CloudCopyIsPulledOnlyWhenNothingIsStored) {
  f.signIn();
  putCloud({notebook(newId(), QStringLiteral("云端一")), notebook(newId(), QStringLiteral("云端二"))});
  // A stored empty list is an answer in itself, so the cloud copy is not asked for.
  store(service->userKey(), {});
  EXPECT_TRUE(awaitTask(service->loadNotebooks()).empty());
  EXPECT_EQ(cloudReads(), 0);

  // With the key gone the next load takes the cloud copy and stores it. The load after that finds
  // the stored list, which is why the count ends at 1.
  f.prefs().remove(service->userKey());
  EXPECT_EQ(titles(awaitTask(service->loadNotebooks())), (QStringList{QStringLiteral("云端一"), QStringLiteral("云端二")}));
  EXPECT_EQ(titles(NotebookService::decodeList(stored(service->userKey()))),
            (QStringList{QStringLiteral("云端一"), QStringLiteral("云端二")}));
  awaitTask(service->loadNotebooks());
  EXPECT_EQ(cloudReads(), 1);
}

TEST_F(NotebookStoreTest, UnreadableLocalListIsKeptAsideAndJoinedWithTheCloud) {
  f.signIn();
  const QString good = newId();
  Json list = NotebookService::encodeList({notebook(good, QStringLiteral("本机"))});
  // A number as title makes this one entry unreadable while its neighbour stays readable.
  Json bad = notebook(newId(), QStringLiteral("坏的")).toJson();
  bad["title"] = 5;
  list.push_back(bad);
  const QString text = base::dumpJsonText(list);
  f.prefs().setString(service->userKey(), text);
  putCloud({notebook(newId(), QStringLiteral("云端"))});

  const auto loaded = awaitTask(service->loadNotebooks());
  EXPECT_EQ(titles(loaded), (QStringList{QStringLiteral("本机"), QStringLiteral("云端")}));
  // The text is kept aside exactly as it was, the readable entry included, before the list under
  // the usual key is replaced by the joined one.
  EXPECT_EQ(stored(service->unreadableKey()), text);
  EXPECT_EQ(titles(NotebookService::decodeList(stored(service->userKey()))), titles(loaded));
}

TEST_F(NotebookStoreTest, SubjectAndDefaultNotebooks) {
  store(service->userKey(), {notebook(newId(), QStringLiteral(" 内科学 ")), notebook(newId(), QStringLiteral("内科"))});
  // The cases run in order over one growing list. Spaces are ignored both in the stored title and
  // in the subject, and 内科 is no match for 内科学. The blank subject creates 医学综合, which the last
  // case then finds.
  const struct {
    const char* subject;
    QString title;
    bool created;
  } cases[] = {{"内科学", QStringLiteral(" 内科学 "), false},
               {"  内科学", QStringLiteral(" 内科学 "), false},
               {"外科学", QStringLiteral("外科学"), true},
               {"  ", QStringLiteral("医学综合"), true},
               {"医学综合", QStringLiteral("医学综合"), false}};
  for (const auto& c : cases) {
    const size_t before = awaitTask(service->loadNotebooks()).size();
    const Notebook n = awaitTask(service->getOrCreateSubjectNotebook(QString::fromUtf8(c.subject)));
    const auto list = awaitTask(service->loadNotebooks());
    EXPECT_EQ(n.title, c.title) << c.subject;
    EXPECT_EQ(list.size(), before + (c.created ? 1 : 0)) << c.subject;
    if (c.created) {
      // A new notebook goes to the front of the list.
      EXPECT_EQ(list.front().id, n.id);
      EXPECT_EQ(n.description, n.title + QStringLiteral(" · 专属医学研读空间"));
      EXPECT_TRUE(NotebookService::isNotebookId(n.id));
    }
  }

  // The default notebook: an old name is renamed in place; an empty list gets a new one.
  const QString first = newId();
  store(service->userKey(), {notebook(first, QStringLiteral("芮可研读空间")), notebook(newId(), QStringLiteral("芮可研读空间"))});
  // Both notebooks with the old name are renamed, and the first of them is the one returned, with
  // its id unchanged.
  const Notebook renamed = awaitTask(service->getOrCreateDefaultWorkspaceNotebook());
  EXPECT_EQ(renamed.id, first);
  EXPECT_EQ(titles(NotebookService::decodeList(stored(service->userKey()))),
            (QStringList{QStringLiteral("医学综合"), QStringLiteral("医学综合")}));
  store(service->userKey(), {});
  const Notebook created = awaitTask(service->getOrCreateDefaultWorkspaceNotebook());
  EXPECT_EQ(created.title, QStringLiteral("医学综合"));
  EXPECT_EQ(created.description, QStringLiteral("融合外部课件与云空间思维导图的智能学习空间"));
  EXPECT_EQ(awaitTask(service->loadNotebooks()).size(), 1u);

  // A title of spaces falls back to a name of its own, different from the one a blank subject
  // gets.
  const Notebook blank = awaitTask(service->createNotebook(QStringLiteral("   "), QStringLiteral("说明")));
  EXPECT_EQ(blank.title, QStringLiteral("医学研读笔记本"));
  EXPECT_EQ(blank.createdAt, clock);
  EXPECT_EQ(awaitTask(service->loadNotebooks()).front().id, blank.id);
}

TEST_F(NotebookStoreTest, EveryReadSeesWhatOtherWindowsWrote) {
  // Another window's store over the same preferences.
  NotebookService::Deps d;
  // No cloud, transport or account is given, so this store works as the guest. The fixture is
  // signed out as well, so both stores use the same key.
  d.prefs = &f.prefs();
  d.tempRoot = temp.path();
  d.now = [this] { return clock; };
  NotebookService other(std::move(d));
  const Notebook mine = awaitTask(service->createNotebook(QStringLiteral("本窗口"), std::nullopt));
  EXPECT_EQ(titles(awaitTask(service->loadNotebooks())), QStringList{QStringLiteral("本窗口")});
  EXPECT_EQ(titles(awaitTask(other.loadNotebooks())), QStringList{QStringLiteral("本窗口")});

  awaitTask(other.createNotebook(QStringLiteral("另一窗口"), std::nullopt));
  EXPECT_EQ(titles(awaitTask(service->loadNotebooks())), (QStringList{QStringLiteral("另一窗口"), QStringLiteral("本窗口")}));
  Notebook renamed = mine;
  renamed.title = QStringLiteral("改名");
  // `mine` was read before the other window added its notebook. The update replaces that one entry
  // in the list as stored now; writing back an older list would drop 另一窗口.
  awaitTask(service->updateNotebook(renamed));
  EXPECT_EQ(titles(awaitTask(other.loadNotebooks())), (QStringList{QStringLiteral("另一窗口"), QStringLiteral("改名")}));

  // A value written or removed straight in the preferences counts too.
  store(service->userKey(), {notebook(newId(), QStringLiteral("直接写入"))});
  EXPECT_EQ(titles(awaitTask(service->loadNotebooks())), QStringList{QStringLiteral("直接写入")});
  // Signed out, a missing key means an empty list, as there is no cloud copy to pull.
  f.prefs().remove(service->userKey());
  EXPECT_TRUE(awaitTask(service->loadNotebooks()).empty());
  EXPECT_TRUE(awaitTask(other.loadNotebooks()).empty());
}

TEST_F(NotebookStoreTest, UpdatesReplaceByIdAndStampTheChange) {
  const QString id = newId();
  store(service->userKey(), {notebook(id, QStringLiteral("旧"), at(1))});
  const QString before = stored(service->userKey());
  // An unknown id is not added, and the stored text stays the same to the last character.
  awaitTask(service->updateNotebook(notebook(newId(), QStringLiteral("陌生"))));
  EXPECT_EQ(stored(service->userKey()), before);

  awaitTask(service->updateNotebook(notebook(id, QStringLiteral("新"), at(1))));
  auto list = awaitTask(service->loadNotebooks());
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list[0].title, QStringLiteral("新"));
  // The notebook was passed in with at(1). The service puts its own clock, at(30), in its place.
  EXPECT_EQ(list[0].updatedAt, clock);

  // A whole-list save stamps only the notebooks it changed.
  const QString other = newId();
  // Moving the clock lets the new stamp be told apart from the at(30) of the update above.
  clock = at(40);
  list[0].summary = QStringLiteral("摘要");
  list.push_back(notebook(other, QStringLiteral("另一个"), at(2)));
  awaitTask(service->saveNotebooks(list));
  // Saves back exactly what was loaded. The second notebook still has at(2) afterwards, so neither
  // being added by the first save nor being saved unchanged stamped it.
  awaitTask(service->saveNotebooks(awaitTask(service->loadNotebooks())));
  list = awaitTask(service->loadNotebooks());
  EXPECT_EQ(list[0].updatedAt, at(40));
  EXPECT_EQ(list[1].updatedAt, at(2));
}

TEST_F(NotebookStoreTest, OverlappingChangesAllLand) {
  // The first load waits on the cloud: every change that starts meanwhile waits its turn and
  // reads what the one before it stored.
  f.signIn();
  f.transport->delayMs = 40;
  // The coroutines write through pointers to these elements, so the vector has its full size
  // before the first one starts and must not grow afterwards.
  std::vector<std::optional<Notebook>> results(5);
  // 内科学 is asked for twice. If the third request did not see what the first stored, there would be
  // two notebooks with that title.
  const QStringList subjects = {QStringLiteral("内科学"), QStringLiteral("外科学"), QStringLiteral("内科学")};
  for (int i = 0; i < 3; ++i) {
    // The values are passed as parameters, not captured. The lambda is a temporary that is gone
    // after this statement, while a coroutine keeps copies of its parameters in its own frame.
    f.engine().spawn([](NotebookService* s, QString subject, std::optional<Notebook>* out) -> base::Task<> {
      *out = co_await s->getOrCreateSubjectNotebook(subject);
    }(service.get(), subjects[i], &results[i]));
  }
  f.engine().spawn([](NotebookService* s, std::optional<Notebook>* out) -> base::Task<> {
    *out = co_await s->createNotebook(QStringLiteral("自建"), std::nullopt);
  }(service.get(), &results[3]));
  bool modified = false;
  // Started last, so its turn comes after the four creations, and the emoji is expected on all the
  // notebooks they made.
  f.engine().spawn([](NotebookService* s, bool* done) -> base::Task<> {
    co_await s->modify([](std::vector<Notebook>& list) {
      for (Notebook& n : list) n.emoji = QStringLiteral("📘");
      return !list.empty();
    });
    *done = true;
  }(service.get(), &modified));
  ASSERT_TRUE(test::waitUntil([&] { return results[0] && results[1] && results[2] && results[3] && modified; }, 15000));
  EXPECT_EQ(results[0]->id, results[2]->id);
  const auto list = awaitTask(service->loadNotebooks());
  // Each new notebook went to the front, so the list reads from the last created to the first. Any
  // other order would mean the changes did not run in the order they were started.
  EXPECT_EQ(titles(list), (QStringList{QStringLiteral("自建"), QStringLiteral("外科学"), QStringLiteral("内科学")}));
  for (const auto& n : list) EXPECT_EQ(n.emoji, QStringLiteral("📘")) << n.title.toStdString();
  settle();
}

TEST_F(NotebookStoreTest, PushMergesTheOtherComputersCopy) {
  f.signIn();
  // Four fates in one merge: `mine` exists here, `theirs` in the cloud, `gone` is here but listed
  // as deleted in the cloud, and `shared` is in both with the cloud copy newer (20 against 1).
  const QString mine = newId(), theirs = newId(), gone = newId(), shared = newId();
  store(service->userKey(), {notebook(mine, QStringLiteral("本机")), notebook(gone, QStringLiteral("别处已删")),
                             notebook(shared, QStringLiteral("共享-旧"), at(1))});
  putCloud({notebook(theirs, QStringLiteral("别处新建"), at(50), at(50)), notebook(shared, QStringLiteral("共享-新"), at(20))},
           {gone});
  awaitTask(service->createNotebook(QStringLiteral("新建"), std::nullopt));
  settle();

  // 别处新建 was created at 50 and so goes before 新建, created at the clock's 30. Its stamp lies ahead
  // of the clock, which does not matter here because there is no local copy for it to replace. The
  // shared notebook keeps its place and takes the cloud title.
  const QStringList expected = {QStringLiteral("别处新建"), QStringLiteral("新建"), QStringLiteral("本机"), QStringLiteral("共享-新")};
  EXPECT_EQ(titles(awaitTask(service->loadNotebooks())), expected);
  EXPECT_EQ(titles(cloudItems()), expected);
  const auto record = f.api.get(QStringLiteral("_settings_"), QStringLiteral("_notebooks_"), QStringLiteral("meta"));
  ASSERT_TRUE(record);
  EXPECT_EQ(keysOf(record->content), Json::parse(R"(["items","updatedAt","deletedIds"])"));
  // The upload keeps the id deleted elsewhere, so that a further computer that still has the
  // notebook can learn of the deletion.
  EXPECT_EQ(record->content["deletedIds"], Json::array({base::toStd(gone)}));
}

TEST_F(NotebookStoreTest, ConflictingUploadMergesAgain) {
  f.signIn();
  putCloud({});
  const QString late = newId();
  bool raced = false;
  // Another computer writes between this one's read and its upload.
  f.transport->intercept = [&](const net::HttpRequest& r) -> std::optional<net::HttpResponse> {
    // The flag is set at the first upload, so the record changes under that one and the repeated
    // upload meets no further race. Returning nullopt lets the request go on to the scripted API.
    if (!raced && r.method == "POST" && r.url.path() == QLatin1String("/api/content")) {
      raced = true;
      putCloud({notebook(late, QStringLiteral("抢先写入"), at(59), at(59))});
    }
    return std::nullopt;
  };
  awaitTask(service->createNotebook(QStringLiteral("本机新建"), std::nullopt));
  settle();
  ASSERT_TRUE(raced);
  EXPECT_EQ(titles(cloudItems()), (QStringList{QStringLiteral("抢先写入"), QStringLiteral("本机新建")}));
  // Two uploads: the first met the changed record, the second carried the list merged with it.
  // putCloud itself is not counted.
  EXPECT_EQ(f.api.count("POST", QStringLiteral("/api/content")), 2);
}

TEST_F(NotebookStoreTest, DeleteRemovesFolderEntryAndServerChunks) {
  f.signIn();
  QList<net::HttpRequest> deletes;
  // The intercept below captures this by reference, so changing it later makes the server fail
  // without installing another handler.
  int status = 200;
  f.transport->intercept = [&](const net::HttpRequest& r) -> std::optional<net::HttpResponse> {
    // Just the delete call is answered here. The others go on to the scripted API, so the list is
    // still uploaded as usual.
    if (r.url.path() != QLatin1String("/api/notebook/delete")) return std::nullopt;
    deletes << r;
    net::HttpResponse res;
    res.status = status;
    return res;
  };
  const Notebook a = awaitTask(service->createNotebook(QStringLiteral("甲"), std::nullopt));
  const Notebook b = awaitTask(service->createNotebook(QStringLiteral("乙"), std::nullopt));
  const QString folder = service->localFolder(a.id);
  EXPECT_EQ(folder, QDir(temp.path()).filePath(QStringLiteral("notebook_temp/") + a.id));
  // A file inside makes sure that a folder with contents is removed too.
  QFile file(folder + QStringLiteral("/source.txt"));
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.close();

  EXPECT_TRUE(awaitTask(service->deleteNotebook(a.id)));
  EXPECT_FALSE(QFileInfo::exists(folder));
  EXPECT_EQ(titles(awaitTask(service->loadNotebooks())), QStringList{QStringLiteral("乙")});
  ASSERT_EQ(deletes.size(), 1);
  EXPECT_EQ(base::parseJson(deletes[0].body), Json({{"notebook_id", base::toStd(a.id)}}));
  EXPECT_EQ(deletes[0].url.toString(), f.client().config().baseUrl + QStringLiteral("/api/notebook/delete"));
  // A response object is borrowed here for its header() lookup, applied to the headers of the
  // request.
  net::HttpResponse sent;
  sent.headers = deletes[0].headers;
  EXPECT_EQ(sent.header("Authorization"), QByteArray("Bearer access-u1"));
  EXPECT_EQ(sent.header("Content-Type"), QByteArray("application/json"));
  settle();
  const auto record = f.api.get(QStringLiteral("_settings_"), QStringLiteral("_notebooks_"), QStringLiteral("meta"));
  ASSERT_TRUE(record);
  // The id stays in the record after the entry is gone; it is what keeps another computer's copy
  // from bringing the notebook back.
  EXPECT_EQ(record->content["deletedIds"], Json::array({base::toStd(a.id)}));

  // A server that fails leaves its chunks behind: the local deletion still happens, and the
  // caller hears of the failure.
  status = 500;
  // False reports the server's failure alone: the next line finds the notebook gone from the local
  // list.
  EXPECT_FALSE(awaitTask(service->deleteNotebook(b.id)));
  EXPECT_TRUE(awaitTask(service->loadNotebooks()).empty());

  // Signed out there is nothing on the server to delete.
  f.signOut();
  const Notebook c = awaitTask(service->createNotebook(QStringLiteral("丙"), std::nullopt));
  // Called for its side effect: it makes the folder, so the deletion has something to remove.
  service->localFolder(c.id);
  EXPECT_TRUE(awaitTask(service->deleteNotebook(c.id)));
  EXPECT_FALSE(QFileInfo::exists(QDir(temp.path()).filePath(QStringLiteral("notebook_temp/") + c.id)));
  // The two requests are those for the first two notebooks; deleting the third while signed out
  // sent none.
  EXPECT_EQ(deletes.size(), 2);
}

TEST_F(NotebookStoreTest, OnlyNotebookIdsNameFoldersAndNothingOutsideIsDeleted) {
  // The folder lies beside notebook_temp, which is exactly where the id ../keep would lead from
  // inside it.
  const QString outside = QDir(temp.path()).filePath(QStringLiteral("keep"));
  ASSERT_TRUE(QDir().mkpath(outside));
  QFile canary(outside + QStringLiteral("/canary.txt"));
  ASSERT_TRUE(canary.open(QIODevice::WriteOnly));
  canary.close();
  const QString id = newId();
  // Besides paths that climb out there is an empty id, a short word, a braced id, and a valid id
  // with something before or after it, so a check that merely searches for an id inside the text
  // would not pass.
  const QStringList badIds = {QStringLiteral("../keep"), QStringLiteral("../../etc"), QString(), QStringLiteral("abc"),
                              QStringLiteral("{") + id + QStringLiteral("}"), id + QStringLiteral("/.."),
                              QStringLiteral("/tmp/") + id};
  for (const QString& bad : badIds) {
    // The bad id is in the stored list, so the refusal cannot be put down to a notebook that was
    // not found.
    store(service->userKey(), {notebook(bad, QStringLiteral("坏"))});
    EXPECT_THROW(service->localFolder(bad), std::exception) << bad.toStdString();
    EXPECT_FALSE(awaitTask(service->deleteNotebook(bad))) << bad.toStdString();
    EXPECT_TRUE(QFileInfo::exists(canary.fileName())) << bad.toStdString();
  }

  // A notebook folder that is a link to elsewhere: only the link goes.
  ASSERT_TRUE(QDir().mkpath(QDir(temp.path()).filePath(QStringLiteral("notebook_temp"))));
  ASSERT_TRUE(QFile::link(outside, QDir(temp.path()).filePath(QStringLiteral("notebook_temp/") + id)));
  // A link is refused even under a valid id, because files written to that folder would land
  // outside the notebook area.
  EXPECT_THROW(service->localFolder(id), std::exception);
  store(service->userKey(), {notebook(id, QStringLiteral("链接"))});
  EXPECT_TRUE(awaitTask(service->deleteNotebook(id)));
  EXPECT_TRUE(QFileInfo::exists(canary.fileName()));
  // isSymLink looks at the link itself, whereas an exists() check would follow it to the target,
  // which is meant to remain.
  EXPECT_FALSE(QFileInfo(QDir(temp.path()).filePath(QStringLiteral("notebook_temp/") + id)).isSymLink());
}

TEST_F(NotebookStoreTest, StudySpacesShowTheStudioArtifacts) {
  Notebook n = notebook(newId(), QStringLiteral("内科学"));
  NotebookStudioArtifact quiz;
  quiz.type = QStringLiteral("quiz");
  quiz.refId = QStringLiteral("set-9");
  // Nothing is set on this one, so its type is expected to be the default note and its refId to
  // stay unset.
  NotebookStudioArtifact note;
  n.artifacts = {quiz, note};
  store(service->userKey(), {n, notebook(newId(), QStringLiteral("空"))});
  // Reads through the service it is given by reference, so the service has to outlive it.
  NotebookStudySpaces spaces(*service);
  const auto list = awaitTask(spaces.loadNotebooks());
  ASSERT_EQ(list.size(), 2u);
  ASSERT_EQ(list[0].artifacts.size(), 2u);
  EXPECT_EQ(list[0].artifacts[0].type, QStringLiteral("quiz"));
  EXPECT_EQ(list[0].artifacts[0].refId, QStringLiteral("set-9"));
  EXPECT_EQ(list[0].artifacts[1].type, QStringLiteral("note"));
  EXPECT_FALSE(list[0].artifacts[1].refId);
  EXPECT_TRUE(list[1].artifacts.empty());
}

TEST_F(NotebookStoreTest, TheAreaProvidesTheStoreAndTheStudySpaces) {
  assistant::registerCore(f.engine());
  auto& store = f.engine().get<NotebookStore>();
  // Both lookups must lead to one object. With two, changes made through the interface and through
  // the service would not wait for each other. The cast makes the pointers comparable as the same
  // base type.
  EXPECT_EQ(&store, static_cast<NotebookStore*>(&f.engine().get<NotebookService>()));
  awaitTask(store.createNotebook(QStringLiteral("引擎里的"), std::nullopt));
  // The notebook was created through the store, and finding it here shows that the study spaces
  // read the same list.
  const auto spaces = awaitTask(f.engine().get<seams::StudySpacesSeam>().loadNotebooks());
  EXPECT_EQ(spaces.size(), 1u);
}

}  // namespace
