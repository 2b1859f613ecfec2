#include "shell/core/mind_map_window_doc.h"

#include "base/json.h"
#include "shell/core/multi_window_service.h"
#include "support/await_task.h"
#include "support/test_env.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace hz::shell;
using hz::base::Json;

namespace {

// A note store holding records in memory, as the notes area will provide one.
struct MemoryNoteStore : hz::seams::NoteStoreSeam {
  std::map<QString, QString> ravel;
  QStringList calls;
  bool failLoad = false;
  static QString key(const QString& b, const QString& c, const QString& n) { return b + '|' + c + '|' + n; }
  hz::base::Task<std::optional<QString>> loadRavel(QString b, QString c, QString n) override {
    calls << QStringLiteral("load ") + key(b, c, n);
    if (failLoad) throw std::runtime_error("disk gone");
    auto it = ravel.find(key(b, c, n));
    co_return it == ravel.end() ? std::nullopt : std::optional<QString>(it->second);
  }
  hz::base::Task<> saveRavel(QString b, QString c, QString n, QString r) override {
    calls << QStringLiteral("save ") + key(b, c, n);
    ravel[key(b, c, n)] = r;
    co_return;
  }
};

struct RecordingRecent : hz::seams::RecentFilesSeam {
  QStringList paths;
  hz::base::Task<> recordFileOpen(QString path) override {
    paths << path;
    co_return;
  }
};

template <class T>
T await(hz::base::Task<T> task) {
  return hz::test::awaitTask(std::move(task));
}

QByteArray readDocFile(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

}  // namespace

TEST(MindMapWindowDoc, ArgumentMapRoundTripAndDefaults) {
  MindMapWindowArgs args;
  args.title = QStringLiteral("心脏");
  args.filePath = QStringLiteral("/tmp/x.qmind");
  const Json j = args.toJson();
  EXPECT_EQ(hz::base::dumpJsonText(j), QStringLiteral(R"({"type":"mind_map","title":"心脏","filePath":"/tmp/x.qmind",)"
                                                      R"("bookTitle":null,"chapterTitle":null,"nodeTitle":null,)"
                                                      R"("contentJson":null,"isLocal":false})"));
  // Given a file path and isLocal false, the window still counts as local.
  const MindMapWindowDoc doc = readMindMapWindowArgs(j);
  EXPECT_TRUE(doc.isLocal);
  EXPECT_EQ(doc.title, QStringLiteral("心脏"));
  EXPECT_EQ(doc.documentKey(), QStringLiteral("file:/tmp/x.qmind"));

  const MindMapWindowDoc empty = readMindMapWindowArgs(Json::parse(R"({"type":"mind_map","contentJson":""})"));
  EXPECT_EQ(empty.title, QStringLiteral("思维导图"));
  EXPECT_FALSE(empty.isLocal);
  EXPECT_FALSE(empty.content);  // an empty text counts as absent
  EXPECT_FALSE(empty.documentKey());
}

// A note opened in a mind-map window takes the lease under the key the editor page computes
// for the same note (["cloud", book, chapter, node or title]), so a page on the same note in
// another window is refused.
TEST(MindMapWindowDoc, ANoteIsLeasedUnderTheEditorPagesKey) {
  struct Case {
    const char* args;
    std::optional<QString> key;
  } cases[] = {
      {R"x({"type":"mind_map","title":"心脏","bookTitle":"生理学","chapterTitle":"第一章","nodeTitle":"心脏 (新)"})x",
       QStringLiteral(R"x(["cloud","生理学","第一章","心脏 (新)"])x")},
      {R"({"type":"mind_map","title":"心脏","bookTitle":"生理学","nodeTitle":"心脏"})",
       QStringLiteral(R"(["cloud","生理学","","心脏"])")},
      {R"({"type":"mind_map","title":"心脏","bookTitle":"生理学"})", QStringLiteral(R"(["cloud","生理学","","心脏"])")},
      {R"({"type":"mind_map","title":"心脏","nodeTitle":"心脏"})", std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(readMindMapWindowArgs(Json::parse(c.args)).documentKey(), c.key) << c.args;
  }
}

TEST(MindMapWindowDoc, MissingFileShowsContentJsonAndFirstSaveCreatesTheFile) {
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("新图.qmind"));
  Json args = Json::parse(R"({"type":"mind_map","title":"新图","isLocal":false})");
  args["filePath"] = path.toStdString();
  args["contentJson"] = R"({"format":"qmind","keep":"me","mindMap":{"v":1},"exportedAt":"x"})";
  MemoryNoteStore store;
  RecordingRecent recent;
  const MindMapWindowDoc doc = await(loadMindMapWindowDoc(args, &store));
  ASSERT_TRUE(doc.content);
  EXPECT_TRUE(doc.content->contains(QStringLiteral("\"keep\"")));
  EXPECT_TRUE(store.calls.isEmpty());  // a window with a file never asks the note store

  EXPECT_EQ(await(saveMindMapWindowFile(doc, QStringLiteral(R"({"v":2})"), &recent)), std::nullopt);
  const auto written = hz::base::parseJsonObject(QString::fromUtf8(readDocFile(path)));
  ASSERT_TRUE(written);
  EXPECT_EQ((*written)["keep"], "me");
  EXPECT_EQ((*written)["mindMap"]["v"], 2);
  EXPECT_NE((*written)["exportedAt"], "x");
  EXPECT_EQ(recent.paths, QStringList{path});

  // An existing file replaces contentJson.
  const MindMapWindowDoc reloaded = await(loadMindMapWindowDoc(args, &store));
  EXPECT_TRUE(reloaded.content->contains(QStringLiteral("\"v\": 2")));
}

TEST(MindMapWindowDoc, NoteWindowsLoadThroughTheNoteStore) {
  MemoryNoteStore store;
  store.ravel[MemoryNoteStore::key(QStringLiteral("内科"), QString(), QStringLiteral("心衰"))] = QStringLiteral("{\"r\":1}");
  const Json args = Json::parse(R"({"type":"mind_map","title":"心衰","bookTitle":"内科","isLocal":false})");
  MindMapWindowDoc doc = await(loadMindMapWindowDoc(args, &store));
  EXPECT_EQ(doc.content, QStringLiteral("{\"r\":1}"));

  // A failing store leaves the content absent, as does a missing one.
  store.failLoad = true;
  EXPECT_FALSE(await(loadMindMapWindowDoc(args, &store)).content);
  EXPECT_FALSE(await(loadMindMapWindowDoc(args, nullptr)).content);

  // A note's window has no file of its own to write.
  EXPECT_TRUE(await(saveMindMapWindowFile(doc, QStringLiteral("{}"), nullptr)));
}

TEST(MindMapWindowDoc, UnwritableFileAnswersTheSaveFailure) {
  MindMapWindowDoc doc;
  doc.filePath = QStringLiteral("/nonexistent-folder-hz/x.qmind");
  doc.isLocal = true;
  const auto error = await(saveMindMapWindowFile(doc, QStringLiteral("{}"), nullptr));
  ASSERT_TRUE(error);
  EXPECT_FALSE(error->isEmpty());
}
