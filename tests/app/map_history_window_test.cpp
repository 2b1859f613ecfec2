// A map's undo history outlives its page: a note edited and saved in the composed main window,
// left and opened again from the workspace, after a restart of the window, and after the
// note was renamed, still undoes the edit.
#include "composed_window.h"

#include "engine/ui/navigator.h"
#include "engine/ui/window_ui.h"
#include "library/workspace/recent_lists.h"
#include "library/workspace_ui/workspace_page.h"
#include "mindmap/page_modules/map_frame_part.h"
#include "mindmap/editor_page/ravel_mind_map_editor.h"
#include "mindmap/host/mind_map_edit_lease.h"
#include "notes/core/storage_service.h"
#include "support/await_task.h"

#include "channel/method_channel.h"

#include <QPointer>
#include <QTest>

#include <gtest/gtest.h>

using hz::test::awaitTask;
using hz::test::waitUntil;

namespace {

const QString kHistoryBook = QStringLiteral("内科学");
const QString kHistoryChapter = QStringLiteral("第三章");

// One window of the test: its navigator, the host granting every edit lease, and the maps
// opened from its workspace.
struct HistoryWindow {
  hz::test::ComposedAppWindow w;
  hz::engine::ui::Navigator nav;
  hz::library::WorkspacePage* workspace = nullptr;

  explicit HistoryWindow(hz::engine::Process& process) : w(process) {
    hz::channel::MethodChannel(w.host(), hz::mindmap::kEditLeaseChannel)
        .setMethodCallHandler([](const hz::channel::MethodCall&, hz::channel::MethodReply reply) {
          reply(hz::channel::MethodResult::success(QCborValue(true)));
        });
    nav.resize(1100, 760);
    w.ui->setRootNavigator(&nav);
  }
  bool start() {
    if (!w.start()) return false;
    workspace = qobject_cast<hz::library::WorkspacePage*>(w.ui->createPage(hz::engine::ui::pages::kWorkspaceTab).release());
    if (!workspace) return false;
    nav.push(workspace);
    nav.show();
    return QTest::qWaitForWindowExposed(&nav);
  }
  hz::notes::StorageService& notes() { return w.e().get<hz::notes::StorageService>(); }
  // The note's map opened as the workspace's recent list opens it, writable once its lease came.
  hz::mindmap::RavelMindMapEditor* open(const QString& node) {
    hz::library::RecentMapItem item;
    item.bookTitle = kHistoryBook;
    item.chapterTitle = kHistoryChapter;
    item.nodeTitle = node;
    awaitTask(workspace->openMap(item));
    auto* editor = qobject_cast<hz::mindmap::RavelMindMapEditor*>(nav.top());
    if (!editor || !waitUntil([&] { return !editor->isReadOnly() && editor->isVisible(); })) return nullptr;
    return editor;
  }
  // Leaves the page as its back arrow does, with nothing left to save.
  bool leave(hz::mindmap::RavelMindMapEditor* editor) {
    QPointer<hz::mindmap::RavelMindMapEditor> page(editor);
    if (!nav.pop()) return false;
    return waitUntil([&] { return page.isNull(); });
  }
  // The title bar's buttons (keys may go to the editor's first-run tour while it shows).
  static void undo(hz::mindmap::RavelMindMapEditor* editor) { editor->frame().undoButton()->click(); }
  static void redo(hz::mindmap::RavelMindMapEditor* editor) { editor->frame().redoButton()->click(); }
  static void save(hz::mindmap::RavelMindMapEditor* editor) { editor->frame().saveButton()->click(); }
};

QString childText(hz::mindmap::RavelMindMapEditor* editor) {
  const auto& children = editor->document().rootNode.children;
  return children.empty() ? QString() : children.front().text;
}

}  // namespace

TEST(MapHistoryInTheWindow, AnEditIsUndoneAfterReopeningRestartingAndRenaming) {
  hz::test::ClosedBackend backend;
  hz::test::ComposedProcess process;
  {
    HistoryWindow window(*process.process);
    ASSERT_TRUE(window.start());
    hz::notes::NoteContent note;
    note.ravel = R"({"rootNode":{"id":"r","text":"心衰","children":[{"id":"c","text":"利尿"}]}})";
    note.hasRavel = true;
    awaitTask(window.notes().saveContent(kHistoryBook, kHistoryChapter, QStringLiteral("心衰"), note));

    hz::mindmap::RavelMindMapEditor* editor = window.open(QStringLiteral("心衰"));
    ASSERT_NE(editor, nullptr);
    EXPECT_FALSE(editor->canUndo());
    editor->document().rootNode.children.front().text = QStringLiteral("呋塞米");
    editor->commit();
    HistoryWindow::save(editor);
    ASSERT_TRUE(waitUntil([&] { return !editor->hasUnsavedWork(); }, 10000));
    ASSERT_TRUE(window.leave(editor));

    editor = window.open(QStringLiteral("心衰"));
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(childText(editor), QStringLiteral("呋塞米"));
    ASSERT_TRUE(waitUntil([&] { return editor->canUndo(); })) << "reopened, the edit can be undone";
    HistoryWindow::undo(editor);
    EXPECT_EQ(childText(editor), QStringLiteral("利尿"));
    ASSERT_FALSE(editor->canUndo());
    HistoryWindow::undo(editor);
    EXPECT_EQ(childText(editor), QStringLiteral("利尿")) << "nothing older than the note as first stored";
    // Redone and left as saved: the next opening starts from the saved map again.
    HistoryWindow::redo(editor);
    EXPECT_EQ(childText(editor), QStringLiteral("呋塞米"));
    ASSERT_TRUE(waitUntil([&] { return !editor->hasUnsavedWork(); }));
    ASSERT_TRUE(window.leave(editor));
  }
  {
    // The window starts again, as after quitting the program.
    HistoryWindow window(*process.process);
    ASSERT_TRUE(window.start());
    hz::mindmap::RavelMindMapEditor* editor = window.open(QStringLiteral("心衰"));
    ASSERT_NE(editor, nullptr);
    ASSERT_TRUE(waitUntil([&] { return editor->canUndo(); })) << "after a restart, the edit can be undone";
    HistoryWindow::undo(editor);
    EXPECT_EQ(childText(editor), QStringLiteral("利尿"));
    HistoryWindow::redo(editor);
    ASSERT_TRUE(window.leave(editor));

    // Renamed, the note keeps its history under its new title.
    ASSERT_EQ(awaitTask(window.notes().renameContent(kHistoryBook, kHistoryChapter, QStringLiteral("心力衰竭"),
                                                     QStringLiteral("心衰"))),
              hz::notes::RenameContentResult::success);
    editor = window.open(QStringLiteral("心力衰竭"));
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(childText(editor), QStringLiteral("呋塞米"));
    ASSERT_TRUE(waitUntil([&] { return editor->canUndo(); })) << "renamed, the edit can be undone";
    for (int i = 0; i < 4 && childText(editor) != QStringLiteral("利尿"); ++i) HistoryWindow::undo(editor);
    EXPECT_EQ(childText(editor), QStringLiteral("利尿"));
    // Left changed when the window goes: the draft keeps it, nothing asks.
  }
}
