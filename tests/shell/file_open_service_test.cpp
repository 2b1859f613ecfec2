#include "shell/ui/file_open_service.h"

#include "shell/core/file_open_rules.h"

#include "mindmap/export/map_file_read.h"

#include "base/await.h"
#include "editing/core/document_store.h"
#include "engine/ui/document_types.h"
#include "engine/ui/navigator.h"
#include "engine/ui/root_application.h"
#include "host_channels.h"
#include "seams/core/recent_files_seam.h"
#include "seams/ui/document_editor_seam.h"
#include "seams/ui/mind_map_editor_seam.h"
#include "shell/ui/deep_link_service.h"
#include "shell_fixture.h"
#include "support/await_task.h"
#include "support/held_lane.h"
#include "support/test_env.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QStringEncoder>
#include <QThread>
#include <QWaitCondition>

#include <thread>

using namespace hz::shell;
using hz::test::RecordingDocumentEditors;
using hz::test::RecordingMindMapEditors;
using hz::test::ShellFixture;
using hz::test::TestWindow;

namespace {

struct RecordingRecent : hz::seams::RecentFilesSeam {
  QStringList paths;
  int delayMs = 0;  // a list that takes its time, so that opens overlap
  hz::base::Task<> recordFileOpen(QString path) override {
    paths << path;
    if (delayMs > 0) co_await hz::base::sleepFor(std::chrono::milliseconds(delayMs));
  }
};

// A window whose editors and recent list are provided the way their areas will.
struct Editors {
  RecordingMindMapEditors* maps = nullptr;
  RecordingDocumentEditors* documents = nullptr;
  RecordingRecent* recent = nullptr;
};

Editors provideEditors(TestWindow& w) {
  Editors out;
  auto maps = std::make_unique<RecordingMindMapEditors>();
  auto docs = std::make_unique<RecordingDocumentEditors>();
  auto recent = std::make_unique<RecordingRecent>();
  out.maps = maps.get();
  out.documents = docs.get();
  out.recent = recent.get();
  w.e().services().provide<hz::seams::MindMapEditorSeam>(
      [m = std::make_shared<std::unique_ptr<RecordingMindMapEditors>>(std::move(maps))](hz::engine::Engine&) {
        return std::move(*m);
      });
  w.e().services().provide<hz::seams::DocumentEditorSeam>(
      [d = std::make_shared<std::unique_ptr<RecordingDocumentEditors>>(std::move(docs))](hz::engine::Engine&) {
        return std::move(*d);
      });
  w.e().services().provide<hz::seams::RecentFilesSeam>(
      [r = std::make_shared<std::unique_ptr<RecordingRecent>>(std::move(recent))](hz::engine::Engine&) {
        return std::move(*r);
      });
  return out;
}

// The mind-map editor that reads map texts ahead, as the area provides it.
hz::test::ReadingMindMapEditors* provideReadingEditors(TestWindow& w) {
  auto maps = std::make_unique<hz::test::ReadingMindMapEditors>();
  hz::test::ReadingMindMapEditors* editors = maps.get();
  w.e().services().provide<hz::seams::MindMapEditorSeam>(
      [m = std::make_shared<std::unique_ptr<hz::test::ReadingMindMapEditors>>(std::move(maps))](hz::engine::Engine&) {
        return std::move(*m);
      });
  return editors;
}

bool open(FileOpenService& s, const QString& path) { return hz::test::awaitTask(s.openLocalFile(path)); }

}  // namespace

TEST_F(ShellFixture, DispatchesEachKindOfFileToItsEditor) {
  auto w = makeWindow();
  const Editors ed = provideEditors(*w);
  hz::engine::ui::RootApplication root(w->e(), *w->ui);
  auto& files = w->e().get<FileOpenService>();

  EXPECT_TRUE(open(files, writeFile(QStringLiteral("讲义.docx"), "PK")));
  EXPECT_TRUE(open(files, writeFile(QStringLiteral("notes.MD"), "# 标题\n内容")));
  EXPECT_TRUE(open(files, writeFile(QStringLiteral("plain.txt"), "第一行\n第二行")));
  EXPECT_TRUE(open(files, writeFile(QStringLiteral("long.markdown"), "x")));
  ASSERT_EQ(ed.documents->opened.size(), 4);
  EXPECT_EQ(ed.documents->opened[0].title, QStringLiteral("讲义"));
  EXPECT_FALSE(ed.documents->opened[0].text);  // the Word file is read by its editor
  EXPECT_EQ(ed.documents->opened[1].text, QStringLiteral("# 标题\n内容"));
  EXPECT_EQ(ed.documents->opened[2].title, QStringLiteral("plain"));
  EXPECT_EQ(ed.documents->opened[2].text, QStringLiteral("第一行\n第二行"));

  const QString map = writeFile(QStringLiteral("心脏.qmind"), R"({"format":"qmind","mindMap":{}})");
  EXPECT_TRUE(open(files, map));
  EXPECT_TRUE(open(files, writeFile(QStringLiteral("other.pdf"), "%PDF-1.4")));
  ASSERT_EQ(ed.maps->opened.size(), 2);
  const hz::seams::MindMapEditorParams& p = ed.maps->opened[0];
  EXPECT_EQ(p.title, QStringLiteral("心脏"));
  EXPECT_EQ(p.documentKey, QStringLiteral("file:") + map);
  EXPECT_TRUE(p.isLocalFile);
  EXPECT_FALSE(p.readOnly);
  EXPECT_EQ(p.themeColor, hz::seams::kStandardBlue);
  EXPECT_EQ(ed.maps->opened[1].title, QStringLiteral("other"));
  EXPECT_EQ(root.navigator()->depth(), 1 + 6);
  EXPECT_EQ(ed.recent->paths.size(), 6);
  ASSERT_TRUE(hz::test::waitUntil([&] { return w->toasts.contains(QStringLiteral("已打开思维簿: 心脏")); }));
  EXPECT_TRUE(w->toasts.contains(QStringLiteral("已打开文档: 讲义")));

  // An empty map opens nothing and says nothing; a missing file shows its toast.
  w->toasts.clear();
  EXPECT_FALSE(open(files, writeFile(QStringLiteral("empty.qmind"), "  \n")));
  EXPECT_TRUE(w->toasts.isEmpty());
  const QString missing = dir.filePath(QStringLiteral("gone.qmind"));
  EXPECT_FALSE(open(files, missing));
  EXPECT_EQ(w->toasts, QStringList{QStringLiteral("未找到对应文件: ") + missing});
  EXPECT_EQ(ed.maps->opened.size(), 2);
  EXPECT_FALSE(files.isOpening());
}

// The types the shell and the mind-map area register: Word, Markdown and text files go to
// the document editor, every other file is read as a map.
TEST_F(ShellFixture, DispatchesByExtension) {
  auto w = makeWindow();
  const QString document = QStringLiteral("文档编辑器");
  const QString map = QStringLiteral("思维导图编辑器");
  struct Case {
    const char* path;
    const QString& editor;
  };
  const Case cases[] = {
      {"/x/a.docx", document},     {"/x/a.DOCX", document},
      {"/x/a.md", document},       {"/x/a.MD", document},
      {"/x/a.markdown", document}, {"/x/a.txt", document},
      {"/x/a.TXT", document},      {"/x/a.qmind", map},
      {"/x/a.json", map},          {"/x/a.pdf", map},
      {"/x/noextension", map},     {"/x/a.md.qmind", map},
  };
  for (const Case& c : cases) {
    const auto* type = w->e().get<hz::engine::ui::DocumentTypeRegistry>().typeFor(QString::fromLatin1(c.path));
    ASSERT_NE(type, nullptr) << c.path;
    EXPECT_EQ(type->name, c.editor) << c.path;
  }
}

TEST_F(ShellFixture, AFileOfNoRegisteredTypeIsNotAvailable) {
  auto w = makeWindow();
  const Editors ed = provideEditors(*w);
  hz::engine::ui::RootApplication root(w->e(), *w->ui);
  w->e().get<hz::engine::ui::DocumentTypeRegistry>() = hz::engine::ui::DocumentTypeRegistry{};  // no area registered a type
  auto& files = w->e().get<FileOpenService>();
  EXPECT_FALSE(open(files, writeFile(QStringLiteral("a.qmind"), R"({"format":"qmind","mindMap":{}})")));
  EXPECT_FALSE(open(files, writeFile(QStringLiteral("a.docx"), "PK")));
  EXPECT_TRUE(ed.maps->opened.isEmpty());
  EXPECT_TRUE(ed.documents->opened.isEmpty());
  EXPECT_EQ(root.navigator()->depth(), 1);
  EXPECT_FALSE(files.isOpening());
}

TEST_F(ShellFixture, MissingEditorsAreNotAvailableAndOpenNothing) {
  auto w = makeWindow();
  hz::engine::ui::RootApplication root(w->e(), *w->ui);
  auto& files = w->e().get<FileOpenService>();
  EXPECT_FALSE(open(files, writeFile(QStringLiteral("a.qmind"), "{}")));
  EXPECT_FALSE(open(files, writeFile(QStringLiteral("a.txt"), "x")));
  EXPECT_EQ(root.navigator()->depth(), 1);
  EXPECT_FALSE(files.isOpening());
}

TEST_F(ShellFixture, SeveralFilesAtOnceAllOpenInOrderAndARepeatIsDebounced) {
  auto w = makeWindow();
  const Editors ed = provideEditors(*w);
  hz::engine::ui::RootApplication root(w->e(), *w->ui);
  auto& files = w->e().get<FileOpenService>();
  files.notifyAppReady();
  const QString a = writeFile(QStringLiteral("a.qmind"), "{\"a\":1}");
  const QString b = writeFile(QStringLiteral("b.qmind"), "{\"b\":1}");
  const QString c = writeFile(QStringLiteral("c.qmind"), "{\"c\":1}");
  ed.recent->delayMs = 30;
  // Handed over together, as a file manager does with a selection.
  for (const QString& p : {a, b, c, c}) files.handleIncomingFile(p);
  ASSERT_TRUE(hz::test::waitUntil([&] { return ed.maps->opened.size() == 3 && !files.isOpening(); }));
  QStringList titles;
  for (const auto& p : ed.maps->opened) titles << p.title;
  // The repeated "c" came within 1.2 s of its open.
  EXPECT_EQ(titles, (QStringList{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")}));
}

TEST_F(ShellFixture, FileBeforeReadinessIsHeldAndOpenedAfterIt) {
  auto w = makeWindow();
  const Editors ed = provideEditors(*w);
  // The host's side of the file channel, as the main window's host runs it.
  hz::runner::FileOpenHost host([&](const QString& path) {
    hz::channel::MethodChannel(w->host(), kFileOpenChannel).invokeMethod(QStringLiteral("onFileOpened"), path);
  });
  hz::channel::MethodChannel(w->host(), kFileOpenChannel)
      .setMethodCallHandler([&](const hz::channel::MethodCall& call, hz::channel::MethodReply reply) {
        reply(host.handle(call));
      });
  const QString first = writeFile(QStringLiteral("first.qmind"), "{\"x\":1}");
  const QString second = writeFile(QStringLiteral("second.qmind"), "{\"x\":2}");
  const QString third = writeFile(QStringLiteral("third.qmind"), "{\"x\":3}");
  host.openFile(first);  // before the application asked for it

  auto& files = w->e().get<FileOpenService>();
  files.init({});
  ASSERT_TRUE(hz::test::waitUntil([&] { return files.pendingFilePath().has_value(); }));
  EXPECT_EQ(files.pendingFilePath(), first);
  // While not ready, a later file replaces the held one.
  host.openFile(second);
  ASSERT_TRUE(hz::test::waitUntil([&] { return files.pendingFilePath() == second; }));
  hz::test::waitUntil([] { return false; }, 50);
  EXPECT_TRUE(ed.maps->opened.isEmpty());

  hz::engine::ui::RootApplication root(w->e(), *w->ui);
  files.notifyAppReady(&root);
  ASSERT_TRUE(hz::test::waitUntil([&] { return ed.maps->opened.size() == 1; }));
  EXPECT_EQ(ed.maps->opened[0].title, QStringLiteral("second"));
  EXPECT_FALSE(files.pendingFilePath());

  // After readiness a file opens at once.
  host.openFile(third);
  ASSERT_TRUE(hz::test::waitUntil([&] { return ed.maps->opened.size() == 2; }));
  EXPECT_EQ(ed.maps->opened[1].title, QStringLiteral("third"));
}

TEST_F(ShellFixture, BackupsOpenReadOnlyAndSavingKeepsTheWrapper) {
  auto w = makeWindow();
  const Editors ed = provideEditors(*w);
  hz::engine::ui::RootApplication root(w->e(), *w->ui);
  auto& files = w->e().get<FileOpenService>();

  const QString backup = writeFile(QStringLiteral("b.qmind"), R"({"format":"qmind","backup":{"v":1},"mindMap":{}})");
  EXPECT_TRUE(open(files, backup));
  EXPECT_TRUE(ed.maps->opened[0].readOnly);
  ASSERT_TRUE(hz::test::waitUntil(
      [&] { return w->toasts.contains(QStringLiteral("已打开备份预览，可另存为副本后编辑")); }));

  const QString map = writeFile(QStringLiteral("m.qmind"),
                                R"({"format":"qmind","version":2,"extra":{"k":[1]},"exportedAt":"old","mindMap":{"n":0}})");
  EXPECT_TRUE(open(files, map));
  const hz::seams::MindMapEditorParams params = ed.maps->opened[1];
  ASSERT_TRUE(params.store);
  // The file changes on disk after it was opened: the save keeps the members read at open.
  writeFile(QStringLiteral("m.qmind"), R"({"format":"qmind","changed":true})");
  std::optional<std::optional<QString>> answer = hz::test::awaitTask(params.store->save(QStringLiteral(R"({"n":5})")));
  EXPECT_EQ(*answer, std::nullopt);
  const QString text = hz::test::readAll(map);
  EXPECT_TRUE(text.startsWith(QStringLiteral("{\n  \"format\": \"qmind\",\n  \"version\": 2,\n  \"extra\"")));
  const auto saved = hz::base::parseJsonObject(text);
  EXPECT_EQ((*saved)["mindMap"]["n"], 5);
  EXPECT_FALSE(saved->contains("changed"));
  EXPECT_NE((*saved)["exportedAt"], "old");
  EXPECT_TRUE(w->toasts.contains(QStringLiteral("已保存到本地: m.qmind")));

  // A write that fails is the editor's failure text.
  QFile::remove(map);
  ASSERT_TRUE(QDir().mkdir(map));  // a folder now stands where the file was
  answer = hz::test::awaitTask(params.store->save(QStringLiteral("{}")));
  ASSERT_TRUE(answer->has_value());
  EXPECT_TRUE((*answer)->startsWith(QStringLiteral("写入本地文件失败: ")));
}

// A UTF-8 map file reaches the reader as its text and as the bytes read, which it parses
// instead of encoding the text again; a file in another encoding, or with a byte-order mark,
// as its text alone.
TEST_F(ShellFixture, AUtf8MapFileIsHandedToTheReaderAsTheBytesRead) {
  auto w = makeWindow();
  hz::test::ReadingMindMapEditors* editors = provideReadingEditors(*w);
  hz::engine::ui::RootApplication root(w->e(), *w->ui);
  auto& files = w->e().get<FileOpenService>();
  const QByteArray map = QStringLiteral(R"({"format":"qmind","mindMap":{"rootNode":{"id":"r","text":"心脏"}}})").toUtf8();
  struct Case {
    const char* name;
    QByteArray bytes;
    bool handed;
  };
  const Case cases[] = {
      {"utf8", map, true},
      {"bom", QByteArray("\xEF\xBB\xBF") + map, false},
      {"latin1", QStringEncoder(QStringEncoder::Latin1)(QStringLiteral("{\"rootNode\":{\"id\":\"r\",\"text\":\"caf\u00e9\"}}")), false},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(open(files, writeFile(QString::fromUtf8(c.name) + QStringLiteral(".qmind"), c.bytes)));
    ++n;
    ASSERT_EQ(editors->readTexts().size(), n);
    EXPECT_EQ(editors->readTexts().back(), hz::shell::decodeFileText(c.bytes));
    const QByteArray handed = editors->readBytes().back();
    EXPECT_EQ(handed.isNull(), !c.handed);
    if (c.handed) EXPECT_EQ(handed, c.bytes);
  }
}

// A map file is read once, by the editor: the opener takes its answer to "is this a backup"
// and hands what it read to the page.
TEST_F(ShellFixture, MapFileIsReadOnceAndThePageTakesTheReading) {
  auto w = makeWindow();
  hz::test::ReadingMindMapEditors* editors = provideReadingEditors(*w);
  hz::engine::ui::RootApplication root(w->e(), *w->ui);
  auto& files = w->e().get<FileOpenService>();

  struct Case {
    const char* name;
    const char* text;
    bool readOnly;
    const char* toast;
  };
  // The editor's answer wins over the file's own members, both ways.
  const Case cases[] = {
      {"a map", R"({"format":"qmind","mindMap":{"rootNode":{"id":"r"}}})", false, "已打开思维簿: a map"},
      {"a map named backup", R"({"format":"qmind","mindMap":{"rootNode":{"id":"r","text":"backup"}}})", true,
       "已打开备份预览，可另存为副本后编辑"},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const QString path = writeFile(QString::fromUtf8(c.name) + QStringLiteral(".qmind"), c.text);
    ASSERT_TRUE(open(files, path));
    ++n;
    ASSERT_EQ(editors->readTexts().size(), n);
    EXPECT_EQ(editors->readTexts().back(), QString::fromUtf8(c.text));
    ASSERT_EQ(editors->opened.size(), n);
    const hz::seams::MindMapEditorParams& params = editors->opened.back();
    ASSERT_TRUE(params.reading);
    EXPECT_EQ(params.reading->isBackup(), c.readOnly);
    EXPECT_EQ(params.readOnly, c.readOnly);
    EXPECT_EQ(params.editLeaseToken.has_value(), !c.readOnly);
    EXPECT_TRUE(hz::test::waitUntil([&] { return w->toasts.contains(QString::fromUtf8(c.toast)); }));
  }
}

// A map handed over at start-up is read and parsed on a worker while the splash page shows;
// the page takes that reading, unless the file changed before the page opened.
TEST_F(ShellFixture, AMapHandedOverAtStartIsReadAheadOffThePageThread) {
  struct Case {
    const char* name;
    bool changeBeforeReady;
  };
  for (const Case c : {Case{"unchanged", false}, Case{"changed before the page opens", true}}) {
    SCOPED_TRACE(c.name);
    auto w = makeWindow();
    hz::test::ReadingMindMapEditors* editors = provideReadingEditors(*w);
    const QByteArray first = R"({"format":"qmind","mindMap":{"rootNode":{"id":"r","text":"first"}}})";
    const QByteArray second = R"({"format":"qmind","mindMap":{"rootNode":{"id":"r","text":"second, longer"}}})";
    const QString path = writeFile(QStringLiteral("start.qmind"), first);
    auto& files = w->e().get<FileOpenService>();
    files.init({QStringLiteral("--flag"), path});
    ASSERT_TRUE(hz::test::waitUntil([&] { return editors->readTexts().size() == 1; }));
    if (c.changeBeforeReady) writeFile(QStringLiteral("start.qmind"), second);

    hz::engine::ui::RootApplication root(w->e(), *w->ui);
    files.notifyAppReady(&root);
    ASSERT_TRUE(hz::test::waitUntil([&] { return w->toasts.contains(QStringLiteral("已打开思维簿: start")); }));
    const QString now = QString::fromUtf8(c.changeBeforeReady ? second : first);
    const QStringList read = editors->readTexts();
    ASSERT_EQ(read.size(), c.changeBeforeReady ? 2 : 1);
    EXPECT_EQ(read.back(), now);
    EXPECT_EQ(editors->log->onPageThread, 0);
    // The page shown (a page made ahead of an older text, if any, is gone).
    ASSERT_FALSE(editors->opened.isEmpty());
    EXPECT_EQ(editors->opened.back().content, now);
    EXPECT_TRUE(editors->opened.back().reading);
    EXPECT_EQ(root.findChildren<QWidget*>(QStringLiteral("MindMapEditor")).size(), 1);
  }
}

// A map is read on its window's files lane: while every worker of that lane is held by other
// work the reading waits, and it runs on one of those workers once they are free.
TEST_F(ShellFixture, AMapIsReadOnItsWindowsFilesLane) {
  auto w = makeWindow();
  hz::test::ReadingMindMapEditors* editors = provideReadingEditors(*w);
  const QString path = writeFile(QStringLiteral("held.qmind"), R"({"format":"qmind","mindMap":{"rootNode":{"id":"r"}}})");
  auto& files = w->e().get<FileOpenService>();
  hz::test::HeldLane held(w->e().executor().io());
  files.init({QStringLiteral("--flag"), path});
  QCoreApplication::processEvents();
  EXPECT_TRUE(editors->readTexts().isEmpty()) << "the reading waits for the held lane";
  held.release();
  ASSERT_TRUE(hz::test::waitUntil([&] { return editors->readTexts().size() == 1; }));
  EXPECT_TRUE(held.isWorker(editors->readThreads().value(0)));
}

// A window that closes while its map is being read: its services go, then its lanes wait for
// the reading, which ends with nobody left to take it.
TEST_F(ShellFixture, AWindowThatClosesWhileItsMapIsReadGoesSafely) {
  auto w = makeWindow();
  hz::test::ReadingMindMapEditors* editors = provideReadingEditors(*w);
  const std::shared_ptr<hz::test::ReadingMindMapEditors::Log> log = editors->log;
  struct Gate {
    QMutex mutex;
    QWaitCondition changed;
    bool reading = false, open = false;
  };
  auto gate = std::make_shared<Gate>();
  log->whileReading = [gate] {
    QMutexLocker lock(&gate->mutex);
    gate->reading = true;
    gate->changed.wakeAll();
    while (!gate->open) gate->changed.wait(&gate->mutex);
  };
  const QString path = writeFile(QStringLiteral("closing.qmind"), R"({"format":"qmind","mindMap":{"rootNode":{"id":"r"}}})");
  w->e().get<FileOpenService>().init({QStringLiteral("--flag"), path});
  {
    QMutexLocker lock(&gate->mutex);
    while (!gate->reading) gate->changed.wait(&gate->mutex);
  }
  // The reading is let go once the window's files lane stops, which is when its engine has
  // put away every service.
  hz::base::Lane* files = &w->e().executor().io();
  std::thread release([files, gate] {
    while (!files->isStopped()) std::this_thread::yield();
    QMutexLocker lock(&gate->mutex);
    gate->open = true;
    gate->changed.wakeAll();
  });
  w.reset();
  release.join();
  const QMutexLocker lock(&log->mutex);
  EXPECT_EQ(log->texts.size(), 1);
}

// A window handed a map at start, with its root there: the map's page is made while the
// window waits.
class MapAheadFixture : public ShellFixture {
 protected:
  struct Started {
    std::unique_ptr<TestWindow> w;
    hz::test::ReadingMindMapEditors* editors = nullptr;
    std::unique_ptr<hz::engine::ui::RootApplication> root;
    QString key;               // the map's edit lease
    QPointer<QWidget> ahead;  // the page made ahead
    FileOpenService& files() { return w->e().get<FileOpenService>(); }
  };
  void start(Started& s, const QByteArray& text) {
    s.w = makeWindow();
    s.editors = provideReadingEditors(*s.w);
    s.root = std::make_unique<hz::engine::ui::RootApplication>(s.w->e(), *s.w->ui);
    const QString path = writeFile(QStringLiteral("start.qmind"), text);
    s.key = QStringLiteral("file:") + QFileInfo(path).absoluteFilePath();
    s.files().init({QStringLiteral("--flag"), path});
    ASSERT_TRUE(hz::test::waitUntil([&] { return s.editors->opened.size() == 1; }));
    s.ahead = s.root->findChild<QWidget*>(QStringLiteral("MindMapEditor"));
    ASSERT_TRUE(s.ahead);
    ASSERT_TRUE(s.editors->opened[0].editLeaseToken);
    EXPECT_EQ(leases.holder(s.key), *s.editors->opened[0].editLeaseToken);
  }
};

// The page made ahead is hidden and under the map's edit lease, and is the page that opens
// then; a file changed meanwhile opens from its new text in a page of its own, and the page
// made ahead goes with its lease.
TEST_F(MapAheadFixture, AMapHandedOverAtStartHasItsPageMadeWhileTheWindowWaits) {
  const QByteArray first = R"({"format":"qmind","mindMap":{"rootNode":{"id":"r","text":"first"}}})";
  const QByteArray second = R"({"format":"qmind","mindMap":{"rootNode":{"id":"r","text":"second, longer"}}})";
  for (const bool changed : {false, true}) {
    SCOPED_TRACE(changed ? "changed before the page opens" : "unchanged");
    Started s;
    ASSERT_NO_FATAL_FAILURE(start(s, first));
    EXPECT_TRUE(s.ahead->isHidden());
    EXPECT_NE(s.root->navigator()->top(), s.ahead.data());
    EXPECT_FALSE(s.editors->opened[0].readOnly);
    if (changed) writeFile(QStringLiteral("start.qmind"), second);

    s.files().notifyAppReady(s.root.get());
    ASSERT_TRUE(hz::test::waitUntil([&] { return s.w->toasts.contains(QStringLiteral("已打开思维簿: start")); }));
    ASSERT_EQ(s.editors->opened.size(), changed ? 2 : 1);
    EXPECT_EQ(s.root->navigator()->top() == s.ahead.data(), !changed);
    EXPECT_EQ(s.editors->opened.back().content, QString::fromUtf8(changed ? second : first));
    if (changed) {
      EXPECT_TRUE(s.ahead.isNull()) << "the page made of the old text is gone";
      EXPECT_FALSE(s.editors->opened[1].readOnly);
    }
    ASSERT_TRUE(s.editors->opened.back().editLeaseToken);
    EXPECT_TRUE(hz::test::waitUntil([&] { return leases.holder(s.key) == *s.editors->opened.back().editLeaseToken; }));
  }
}

// Another file handed over before the window is ready takes the place of the map read ahead:
// the page made of that map goes at once, and so does its lease.
TEST_F(MapAheadFixture, APageMadeAheadGoesWithItsLeaseWhenAnotherFileTakesItsPlace) {
  for (const char* other : {"second.qmind", "notes.txt"}) {
    SCOPED_TRACE(other);
    Started s;
    ASSERT_NO_FATAL_FAILURE(start(s, R"({"format":"qmind","mindMap":{}})"));
    s.files().handleIncomingFile(writeFile(QString::fromUtf8(other), R"({"format":"qmind","mindMap":{}})"));
    EXPECT_TRUE(s.ahead.isNull());
    EXPECT_TRUE(hz::test::waitUntil([&] { return leases.holder(s.key).isEmpty(); }));
  }
}

// A map of several megabytes is said to be read while it is read; one read ahead while the
// splash showed opens without that word.
TEST_F(ShellFixture, ALargeMapIsSaidToBeReadUnlessItWasReadAhead) {
  for (const bool ahead : {false, true}) {
    SCOPED_TRACE(ahead ? "read ahead" : "opened from the menu");
    auto w = makeWindow();
    hz::test::ReadingMindMapEditors* editors = provideReadingEditors(*w);
    // Five megabytes: a root topic with a long text.
    const QByteArray big = R"({"format":"qmind","mindMap":{"rootNode":{"id":"r","text":")" +
                           QByteArray(5 * 1024 * 1024, 'x') + R"("}}})";
    const QString path = writeFile(QStringLiteral("large.qmind"), big);
    hz::engine::ui::RootApplication root(w->e(), *w->ui);
    auto& files = w->e().get<FileOpenService>();
    if (ahead) {
      files.init({QStringLiteral("--flag"), path});
      ASSERT_TRUE(hz::test::waitUntil([&] { return editors->readTexts().size() == 1; }));
      w->e().executor().io().drain();  // the read's job has ended too
      files.notifyAppReady(&root);
      ASSERT_TRUE(hz::test::waitUntil([&] { return editors->opened.size() == 1; }));
    } else {
      EXPECT_TRUE(open(files, path));
    }
    ASSERT_TRUE(hz::test::waitUntil([&] { return w->toasts.contains(QStringLiteral("已打开思维簿: large")); }));
    EXPECT_EQ(w->toasts.contains(QStringLiteral("正在读取导图…")), !ahead) << w->toasts.join(u'|').toStdString();
  }
}

TEST_F(ShellFixture, LinksHandedOverAsFilesGoToTheDeepLinkService) {
  auto w = makeWindow();
  auto& files = w->e().get<FileOpenService>();
  files.handleIncomingFile(QStringLiteral("  QELTAPP://review "));
  EXPECT_FALSE(files.pendingFilePath());
  EXPECT_EQ(w->e().get<DeepLinkService>().pendingAction(), DeepLinkAction::todayReview);
}

// A map above the size limit is refused with a message before anything is read; one below
// it opens (its read runs on a worker).
TEST_F(ShellFixture, AMapAboveTheSizeLimitIsRefusedWithAMessage) {
  auto w = makeWindow();
  const Editors ed = provideEditors(*w);
  hz::engine::ui::RootApplication root(w->e(), *w->ui);
  auto& files = w->e().get<FileOpenService>();
  const QString huge = writeFile(QStringLiteral("huge.qmind"), "{");
  ASSERT_TRUE(QFile::resize(huge, hz::mindmap::kMaxMapFileBytes + 1));  // sparse: nothing is written
  EXPECT_FALSE(open(files, huge));
  EXPECT_TRUE(ed.maps->opened.isEmpty());
  ASSERT_EQ(w->toasts.size(), 1);
  EXPECT_TRUE(w->toasts[0].startsWith(QStringLiteral("导图文件过大"))) << w->toasts[0].toStdString();
  EXPECT_TRUE(w->toasts[0].contains(QStringLiteral("最大为 128 MB"))) << w->toasts[0].toStdString();

  const QString fits = writeFile(QStringLiteral("fits.qmind"), R"({"format":"qmind","mindMap":{}})");
  EXPECT_TRUE(open(files, fits));
  ASSERT_EQ(ed.maps->opened.size(), 1);
  EXPECT_EQ(ed.maps->opened[0].content, QStringLiteral(R"({"format":"qmind","mindMap":{}})"));
}
