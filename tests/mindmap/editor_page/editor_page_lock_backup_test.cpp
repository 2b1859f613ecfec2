// The editor page's session side driven as a user would: the access password set from the
// 文件 menu and asked for on reopening, a newer cloud version of the open note, the backup
// written when a changed map is left, the topic an opener asks to bring into view, and the
// input method's compositions.
#include "base/await.h"
#include "support/window_registry.h"
#include "notes/core/note_document_store.h"
#include "kit/kit_test_host.h"
#include "kit/ui/app_toast.h"
#include "kit/ui/glass_text_field.h"
#include "editing/core/editor_leave.h"
#include "mindmap/lock/editor_password_lock.h"
#include "mindmap/store/mind_map_backup_service.h"
#include "mindmap/page_modules/map_frame_part.h"
#include "mindmap/page_modules/map_style_side.h"
#include "mindmap/page_modules/map_session_side.h"
#include "mindmap/page_modules/mind_map_editor_toolbar.h"
#include "mindmap/canvas/node_text_editor.h"
#include "mindmap/page_modules/map_file_commands.h"
#include "mindmap/page_modules/map_edit_commands.h"
#include "mindmap/editor_page/ravel_mind_map_editor.h"
#include "notes/core/storage_service.h"
#include "notes/core/sync_status_service.h"
#include "notes/notes_fixture.h"
#include "platform/preference_store.h"
#include "support/await_task.h"
#include "support/test_env.h"
#include "support/callback_store.h"

#include <QAbstractButton>
#include <QFile>
#include <QInputMethodEvent>
#include <QMenu>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

using namespace hz::mindmap;
using namespace hz::editing;
using hz::test::awaitTask;
using hz::test::waitUntil;
using hz::notes::CloudCheckOutcome;
using hz::notes::NoteVersionWatch;

namespace {

const QString kMap = QStringLiteral(
    R"({"rootNode":{"id":"r","text":"心脏","children":[)"
    R"({"id":"l","text":"左心","isExpanded":false,"children":[{"id":"m","text":"二尖瓣"}]},)"
    R"({"id":"rv","text":"1. 右心室"}]},"title":"心脏"})");

// Pages in one themed window.
struct PageHost {
  hz::kit::test::Host host{false, QSize(1000, 700)};
  QStringList toasts;
  QStringList saved;
  int closes = 0;

  PageHost() { new QVBoxLayout(&host); }

  EditorPageServices services() {
    EditorPageServices s;
    s.commands = &hz::test::windowRegistryOf(host);
    s.toast = [this](const QString& t, hz::kit::ToastKind) { toasts << t; };
    s.close = [this](QWidget*) { ++closes; };
    s.accountScope = [] { return QStringLiteral("u1"); };
    return s;
  }
  hz::seams::MindMapEditorParams params(const QString& content) {
    hz::seams::MindMapEditorParams p;
    p.content = content;
    p.title = QStringLiteral("心脏");
    p.store = hz::test::storeOf([this](QString json) -> hz::base::Task<std::optional<QString>> {
      saved << json;
      co_return std::nullopt;
    });
    return p;
  }
  std::unique_ptr<RavelMindMapEditor> open(hz::seams::MindMapEditorParams p, EditorPageServices s) {
    auto page = std::make_unique<RavelMindMapEditor>(std::move(p), std::move(s), &host);
    host.layout()->addWidget(page.get());
    page->show();
    QTest::qWait(30);
    return page;
  }
  std::unique_ptr<RavelMindMapEditor> open(const QString& content) { return open(params(content), services()); }

  QString lastKitToast() {
    auto* t = hz::kit::ToastHost::of(&host)->current();
    return t ? t->message() : QString();
  }
  hz::kit::AppGlassTextField* field(const char* name) {
    hz::kit::AppGlassTextField* f = nullptr;
    waitUntil([&] { return (f = host.findChild<hz::kit::AppGlassTextField*>(QString::fromLatin1(name))) != nullptr; });
    return f;
  }
  bool press(const QString& label) { return hz::kit::test::pressAction(&host, label); }
  bool dialogGone() {
    return waitUntil([&] { return hz::kit::test::action(&host, QStringLiteral("取消")) == nullptr; }, 2000);
  }
};

// A note's watch with saves that stay in the test.
class WatchedNote : public hz::editing::DocumentStore {
 public:
  WatchedNote(std::shared_ptr<hz::notes::NoteDocumentStore> note, QStringList& saved) : note_(std::move(note)), saved_(saved) {}
  hz::base::Task<std::optional<QString>> load() override { co_return std::nullopt; }
  hz::base::Task<std::optional<QString>> save(QString text) override {
    saved_ << text;
    co_return std::nullopt;
  }
  std::unique_ptr<hz::editing::DocumentWatch> watch(hz::editing::DocumentWatchParams params,
                                                    hz::editing::DocumentWatchHost host,
                                                    hz::editing::EditorSaveSession& save) override {
    return note_->watch(std::move(params), std::move(host), save);
  }

 private:
  std::shared_ptr<hz::notes::NoteDocumentStore> note_;
  QStringList& saved_;
};

// The 文件 menu's password entry, as the user reaches it.
QAction* lockEntry(RavelMindMapEditor& page) {
  QTest::mouseClick(page.frame().fileButton(), Qt::LeftButton);
  QMenu* menu = nullptr;
  waitUntil([&] { return (menu = page.findChild<QMenu*>()) != nullptr && menu->isVisible(); });
  return menu ? menu->findChild<QAction*>(QStringLiteral("document_password")) : nullptr;
}

void closeMenus(RavelMindMapEditor& page) {
  for (QMenu* m : page.findChildren<QMenu*>()) m->close();
  QTest::qWait(20);
}

}  // namespace

// Locked from the menu (an undo keeps the lock), saved, and reopened: nothing of the map is
// shown until the password matches; a wrong one may be tried again; giving up leaves.
TEST(EditorPagePassword, LockFromTheMenuThenReopeningAsksFirst) {
  PageHost h;
  QString lockedJson;
  {
    auto page = h.open(kMap);
    page->edits().addChild(QStringLiteral("r"));
    QTest::keyClicks(page->canvas()->editor(), QStringLiteral("aorta"));
    page->finishEditing();
    ASSERT_TRUE(page->canUndo());

    QAction* entry = lockEntry(*page);
    ASSERT_TRUE(entry);
    EXPECT_EQ(entry->text(), QStringLiteral("设置访问密码"));
    EXPECT_FALSE(entry->isChecked());
    entry->trigger();
    closeMenus(*page);
    h.field("passwordField")->setText(QStringLiteral(" abcd "));
    h.field("confirmField")->setText(QStringLiteral("abcd"));
    ASSERT_TRUE(h.press(PasswordLockTexts::setConfirm()));
    ASSERT_TRUE(waitUntil([&] { return page->sessionSide().isLocked(); }));
    EXPECT_EQ(page->document().passwordHash, passwordDigest(QStringLiteral("abcd")));
    EXPECT_TRUE(page->isModified());
    ASSERT_TRUE(h.dialogGone());

    // Undo back to the map as opened takes back the typed topic, not the lock.
    while (page->canUndo()) page->undo();
    EXPECT_EQ(page->document().rootNode.children.size(), 2u);
    EXPECT_EQ(page->document().passwordHash, passwordDigest(QStringLiteral("abcd")));
    while (page->canRedo()) page->redo();
    EXPECT_EQ(page->document().rootNode.children.size(), 3u);

    QAction* again = lockEntry(*page);
    ASSERT_TRUE(again);
    EXPECT_EQ(again->text(), QStringLiteral("文档受密码保护"));
    EXPECT_TRUE(again->isChecked());
    closeMenus(*page);

    ASSERT_TRUE(awaitTask(page->save(false)));
    ASSERT_FALSE(h.saved.isEmpty());
    lockedJson = h.saved.last();
    EXPECT_TRUE(lockedJson.contains(passwordDigest(QStringLiteral("abcd"))));
  }

  struct Case {
    const char* name;
    std::vector<const char*> tries;  // passwords entered in turn; nullptr: cancel
    bool shown;
  };
  const Case cases[] = {
      {"right password", {"abcd"}, true},
      {"wrong, then right", {"abce", "abcd"}, true},
      {"wrong, then cancel", {"abce", nullptr}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const int closesBefore = h.closes;
    auto page = h.open(lockedJson);
    EXPECT_TRUE(page->isAwaitingPassword());
    EXPECT_FALSE(page->canvas()->isVisible());
    EXPECT_FALSE(page->frame().fileButton()->isVisible());
    // No key reaches a locked map.
    QTest::keyClick(page.get(), Qt::Key_Tab);
    EXPECT_EQ(page->document().rootNode.children.size(), 3u);
    for (const char* attempt : c.tries) {
      if (!attempt) {
        ASSERT_TRUE(h.press(QStringLiteral("取消")));
        break;
      }
      h.field("passwordField")->setText(QString::fromUtf8(attempt));
      ASSERT_TRUE(h.press(QStringLiteral("打开")));
      if (QString::fromUtf8(attempt) != QStringLiteral("abcd")) {
        EXPECT_TRUE(waitUntil([&] { return h.lastKitToast() == PasswordLockTexts::wrongPassword(); }, 1500));
        EXPECT_TRUE(page->isAwaitingPassword());
        EXPECT_FALSE(page->canvas()->isVisible());
      }
    }
    if (c.shown) {
      ASSERT_TRUE(waitUntil([&] { return !page->isAwaitingPassword() && page->canvas()->isVisible(); }));
      EXPECT_FALSE(page->hasLeft());
      // Unlocked for this opening only: the map keeps its password.
      EXPECT_TRUE(page->sessionSide().isLocked());
      EXPECT_FALSE(page->hasUnsavedWork());
    } else {
      ASSERT_TRUE(waitUntil([&] { return page->hasLeft(); }));
      EXPECT_EQ(h.closes, closesBefore + 1);
      EXPECT_FALSE(page->canvas()->isVisible());
    }
    h.dialogGone();
  }
}

// The style row of a locked map takes no tap before the password: nothing of the map changes
// behind the dialog. Unlocked, the row serves it.
TEST(EditorPagePassword, StyleRowWaitsForThePassword) {
  PageHost h;
  const QString locked = QStringLiteral(R"({"rootNode":{"id":"r","text":"心脏","children":[{"id":"a","text":"左心"},)"
                                        R"({"id":"b","text":"右心"}]},"title":"心脏","passwordHash":"%1"})")
                             .arg(passwordDigest(QStringLiteral("abcd")));
  auto page = h.open(locked);
  ASSERT_TRUE(page->isAwaitingPassword());
  MindMapEditorToolbar* row = page->styleSide().styleToolbar();
  ASSERT_NE(row, nullptr);
  for (hz::kit::RibbonToolbarButton* b : row->buttons()) {
    EXPECT_FALSE(b->isEnabledButton()) << b->spec().label.toStdString();
  }
  hz::kit::RibbonToolbarButton* numbering = row->button(QStringLiteral("编号"));
  ASSERT_NE(numbering, nullptr);
  page->canvas()->selection().set({QStringLiteral("a"), QStringLiteral("b")}, QStringLiteral("b"));
  QTest::mouseClick(numbering, Qt::LeftButton, {}, numbering->mainZone().center());
  EXPECT_EQ(page->document().rootNode.children[0].text, QStringLiteral("左心"));

  h.field("passwordField")->setText(QStringLiteral("abcd"));
  ASSERT_TRUE(h.press(QStringLiteral("打开")));
  ASSERT_TRUE(waitUntil([&] { return !page->isAwaitingPassword(); }));
  for (hz::kit::RibbonToolbarButton* b : row->buttons()) {
    EXPECT_TRUE(b->isEnabledButton()) << b->spec().label.toStdString();
  }
  h.dialogGone();
}

// A locked file opened into the page asks for its password first; giving up keeps the map
// that is open.
TEST(EditorPagePassword, OpeningALockedFileAsksForItsPassword) {
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("锁住的.qmind"));
  {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(QStringLiteral(R"({"rootNode":{"id":"q","text":"文件图"},"title":"文件图","passwordHash":"%1"})")
                .arg(passwordDigest(QStringLiteral("abcd")))
                .toUtf8());
  }
  struct Case {
    const char* name;
    const char* password;  // nullptr: cancel
    QString rootText;
  };
  const Case cases[] = {
      {"right password", "abcd", QStringLiteral("文件图")},
      {"given up", nullptr, QStringLiteral("心脏")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PageHost h;
    auto s = h.services();
    s.pickFile = [path](QWidget*, const QString&, const QString&) { return path; };
    auto page = h.open(h.params(kMap), std::move(s));
    hz::kit::test::Running<bool> run([](RavelMindMapEditor* pg) -> hz::base::Task<bool> {
      co_await pg->files().openPicked(false);
      co_return true;
    }(page.get()));
    if (c.password) {
      h.field("passwordField")->setText(QString::fromUtf8(c.password));
      ASSERT_TRUE(h.press(QStringLiteral("打开")));
    } else {
      ASSERT_TRUE(h.press(QStringLiteral("取消")));
    }
    ASSERT_TRUE(run.wait());
    EXPECT_EQ(page->document().rootNode.text, c.rootText);
    EXPECT_EQ(page->sessionSide().isLocked(), c.password != nullptr);
    EXPECT_FALSE(page->hasLeft());
    h.dialogGone();
  }
}

// A cloud note whose cloud copy is newer than the one stored here is reloaded on opening;
// the same version is left alone. The note's sync events reach the save chip.
TEST(EditorPageCloud, NewerCloudVersionIsLoadedAndSyncEventsReachTheChip) {
  struct Case {
    const char* name;
    QString cloudEtag;
    bool reloaded;
  };
  const Case cases[] = {
      {"newer in the cloud", QStringLiteral("e-2"), true},
      {"same version", QStringLiteral("E-1"), false},
  };
  const QString book = QStringLiteral("生理学");
  const QString node = QStringLiteral("心脏");
  const QString cloudMap = QStringLiteral(R"({"rootNode":{"id":"r","text":"心脏","children":[{"id":"c","text":"云端主题"}]},"title":"心脏"})");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    hz::test::NotesFixture f;
    f.signIn();
    hz::base::Json local = {{"ravel", hz::base::toStd(kMap)}, {"hasRavel", true}, {"sync_status", 0}, {"cloud_etag", "e-1"}};
    awaitTask(f.store().saveRawContent(book, QString(), node, local));
    f.api.put(book, QString(), node, hz::base::Json{{"ravel", hz::base::toStd(cloudMap)}, {"hasRavel", true}}, c.cloudEtag);

    PageHost h;
    auto p = h.params(kMap);
    p.bookTitle = book;
    p.nodeTitle = node;
    auto s = h.services();
    auto& status = f.engine().get<hz::notes::SyncStatusService>();
    // The note is watched as stored; the page's saves are kept here, so only the events
    // below move the chip.
    p.store = std::make_shared<WatchedNote>(
        f.engine().get<hz::notes::NoteDocuments>().open(hz::notes::NoteAddress{book, QString(), node}), h.saved);
    auto page = h.open(std::move(p), std::move(s));
    ASSERT_TRUE(page->sessionSide().cloudFreshness());
    std::vector<CloudCheckOutcome> checks;
    QObject::connect(page->sessionSide().cloudFreshness(), &NoteVersionWatch::checkFinished,
                     [&](CloudCheckOutcome o) { checks.push_back(o); });
    // The check started with the page; a second one reports what the first found.
    const CloudCheckOutcome first = awaitTask(page->sessionSide().cloudFreshness()->checkCloudVersion(false));
    if (first == CloudCheckOutcome::NotRunning) {
      ASSERT_TRUE(waitUntil([&] { return !checks.empty(); }, 5000));
    }

    const QStringList children = [&] {
      QStringList out;
      for (const RavelNode& n : page->document().rootNode.children) out << n.text;
      return out;
    }();
    if (c.reloaded) {
      EXPECT_EQ(children, QStringList{QStringLiteral("云端主题")});
      EXPECT_TRUE(h.toasts.contains(QStringLiteral("已载入另一台设备上的最新版本")));
      // The loaded version is what the note holds: nothing to save, nothing to ask.
      EXPECT_FALSE(page->hasUnsavedWork());
      EXPECT_FALSE(page->canUndo());
    } else {
      EXPECT_EQ(children, (QStringList{QStringLiteral("左心"), QStringLiteral("1. 右心室")}));
      EXPECT_FALSE(h.toasts.contains(QStringLiteral("已载入另一台设备上的最新版本")));
    }

    // A save, then the note's sync events as the chip shows them; another note's are ignored.
    page->edits().addChild(QStringLiteral("r"));
    page->finishEditing();
    ASSERT_TRUE(awaitTask(page->save(false)));
    status.notifySyncFailed(book, QStringLiteral("肝脏"), QStringLiteral("离线"));
    EXPECT_FALSE(page->frame().saveStatusText().contains(QStringLiteral("云端同步失败")));
    status.notifySyncFailed(book, node, QStringLiteral("离线"));
    EXPECT_TRUE(waitUntil([&] { return page->frame().saveStatusText().contains(QStringLiteral("云端同步失败，等待重试")); }, 1000))
        << page->frame().saveStatusText().toStdString();
    status.notifySyncing(book, node);
    EXPECT_TRUE(waitUntil([&] { return page->frame().saveStatusText().contains(QStringLiteral("正在同步云端")); }, 1000))
        << page->frame().saveStatusText().toStdString();

    const QString key = *page->sessionSide().cloudFreshness()->openInEditorKey();
    EXPECT_TRUE(f.store().isOpenInEditor(key));
    page.reset();
    EXPECT_FALSE(f.store().isOpenInEditor(key));
  }
}

namespace {

// A window's backups: the page hands its backup request over, the test runs it after the
// page has gone, as the window's engine would.
struct BackupHost {
  QTemporaryDir dir;
  hz::platform::PreferenceStore prefs{dir.filePath(QStringLiteral("prefs.db"))};
  hz::base::Lane lane{QStringLiteral("backups"), 1};
  MindMapBackupService backups{lane, dir.filePath(QStringLiteral("backups")), prefs};
  std::vector<LeaveBackupRequest> requests;

  std::function<void(LeaveBackupRequest)> starter() {
    return [this](LeaveBackupRequest r) { requests.push_back(std::move(r)); };
  }
  void runPending() {
    for (const LeaveBackupRequest& r : requests) {
      LeaveBackupStores stores;
      stores.currentScope = [] { return QStringLiteral("u1"); };
      stores.saveBackup = [this](hz::base::Json record, QString scope) -> hz::base::Task<> {
        co_await hz::base::waitFor(backups.save(record, scope));
      };
      awaitTask(saveLocalBackupDetached(stores, r.book, r.chapter, r.content, r.scope, r.nodeTitle));
    }
    requests.clear();
  }
  std::vector<MindMapBackupEntry> list() {
    auto future = backups.list(QStringLiteral("u1"));
    future.waitForFinished();
    return future.result();
  }
};

}  // namespace

// A map left changed gets one backup version, whichever way the page goes; one left as it
// was, discarded or read-only gets none.
TEST(EditorPageBackup, LeavingAChangedMapWritesOneBackup) {
  enum class Way { Back, SaveAndLeave, Discard, WindowClosed };
  struct Case {
    const char* name;
    bool readOnly;
    bool change;
    Way way;
    size_t backups;
  };
  const Case cases[] = {
      {"untouched, back", false, false, Way::Back, 0},
      {"changed, save and leave", false, true, Way::SaveAndLeave, 1},
      {"changed, discard", false, true, Way::Discard, 0},
      {"changed, window closed", false, true, Way::WindowClosed, 1},
      {"read-only, window closed", true, false, Way::WindowClosed, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PageHost h;
    BackupHost b;
    auto p = h.params(kMap);
    p.readOnly = c.readOnly;
    p.bookTitle = QStringLiteral("生理学");
    auto s = h.services();
    s.startLeaveBackup = b.starter();
    auto page = h.open(std::move(p), std::move(s));
    if (c.change) {
      page->edits().addChild(QStringLiteral("r"));
      QTest::keyClicks(page->canvas()->editor(), QStringLiteral("aorta"));
      page->finishEditing();
    }
    const QString text = QString::fromUtf8(page->currentText());
    if (c.way == Way::WindowClosed) {
      page.reset();
    } else {
      hz::kit::test::Running<bool> exit([](RavelMindMapEditor* pg) -> hz::base::Task<bool> {
        co_await pg->handleExitAttempt();
        co_return true;
      }(page.get()));
      if (c.way == Way::SaveAndLeave) {
        ASSERT_TRUE(h.press(QStringLiteral("保存并退出")));
      }
      if (c.way == Way::Discard) {
        ASSERT_TRUE(h.press(QStringLiteral("不保存")));
      }
      ASSERT_TRUE(exit.wait());
      ASSERT_TRUE(page->hasLeft());
      page.reset();
    }
    EXPECT_EQ(b.requests.size(), c.backups);
    b.runPending();
    const auto entries = b.list();
    ASSERT_EQ(entries.size(), c.backups);
    if (c.backups == 1) {
      auto read = b.backups.read(entries.front());
      read.waitForFinished();
      ASSERT_TRUE(read.result().has_value());
      EXPECT_TRUE(read.result()->ravel().contains(QStringLiteral("aorta")));
      EXPECT_TRUE(text.contains(QStringLiteral("aorta")));
    }
  }
}

// The topic an opener names is found (as it stands or behind its numbering), its path
// expanded, selected and centred; a text nothing resembles keeps the stored view.
TEST(EditorPageFocus, FocusTextSelectsAndCentresTheTopic) {
  struct Case {
    const char* name;
    QString focus;
    QString selected;  // empty: nothing found
  };
  const Case cases[] = {
      {"exact, inside a folded topic", QStringLiteral(" 二尖瓣 "), QStringLiteral("m")},
      {"behind its numbering", QStringLiteral("右心室"), QStringLiteral("rv")},
      {"nothing like it", QStringLiteral("肺循环"), QString()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PageHost h;
    QTemporaryDir dir;
    hz::platform::PreferenceStore prefs(dir.filePath(QStringLiteral("prefs.db")));
    prefs.setDouble(QStringLiteral("map_scale_r"), 1.5);
    prefs.setDouble(QStringLiteral("map_dx_r"), -400);
    prefs.setDouble(QStringLiteral("map_dy_r"), -300);
    auto p = h.params(kMap);
    p.focusNodeText = c.focus;
    auto s = h.services();
    s.prefs = &prefs;
    auto page = h.open(std::move(p), std::move(s));
    MindMapCanvas* canvas = page->canvas();
    if (c.selected.isEmpty()) {
      QTest::qWait(50);
      EXPECT_EQ(canvas->primaryId(), QStringLiteral("r"));
      EXPECT_EQ(canvas->viewTransform(), (hz::scene::ViewTransform{1.5, -400, -300}));
      EXPECT_FALSE(page->document().findNode(QStringLiteral("l"))->isExpanded);
      continue;
    }
    ASSERT_TRUE(waitUntil([&] { return canvas->primaryId() == c.selected; }));
    EXPECT_EQ(canvas->selectedIds(), QStringList{c.selected});
    if (c.selected == QStringLiteral("m")) {
      EXPECT_TRUE(page->document().findNode(QStringLiteral("l"))->isExpanded);
    }
    // Unfolding is no edit: nothing to save, no question on leaving.
    EXPECT_FALSE(page->hasUnsavedWork());
    EXPECT_FALSE(page->isModified());
    const QPointF middle(canvas->width() / 2.0, canvas->height() / 2.0);
    ASSERT_TRUE(waitUntil([&] {
      const auto rect = canvas->nodeSceneRect(c.selected);
      return rect && QLineF(canvas->viewTransform().map(rect->center()), middle).length() < 2;
    }));
  }
}

// A composition holds the autosave while it is open and for a moment after it ends.
TEST(EditorPageComposition, CompositionIsTrackedInTheTopicBeingTyped) {
  PageHost h;
  auto page = h.open(kMap);
  page->startEditing(QStringLiteral("rv"));
  NodeTextEditor* editor = page->canvas()->editor();
  ASSERT_TRUE(editor);
  EXPECT_FALSE(page->sessionSide().isComposing());
  QInputMethodEvent preedit(QStringLiteral("xin"), {});
  QApplication::sendEvent(editor, &preedit);
  EXPECT_TRUE(page->sessionSide().isComposing());
  QInputMethodEvent commit;
  commit.setCommitString(QStringLiteral("心"));
  QApplication::sendEvent(editor, &commit);
  EXPECT_TRUE(page->sessionSide().isComposing());
  EXPECT_TRUE(waitUntil([&] { return !page->sessionSide().isComposing(); }, 2000));
  // A composition that starts again within the grace keeps it open.
  QApplication::sendEvent(editor, &preedit);
  QApplication::sendEvent(editor, &commit);
  QApplication::sendEvent(editor, &preedit);
  QTest::qWait(400);
  EXPECT_TRUE(page->sessionSide().isComposing());
}
