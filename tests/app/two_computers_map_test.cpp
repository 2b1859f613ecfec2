// The 学习 tab and the mind-map editor of a composed window of one computer, with the
// account's other computer beside it: a folder left on the tab's stack lists what a pull
// brought.
#include "engine/command_registry.h"
#include "engine/ui/navigator.h"
#include "kit/ui/app_toast.h"
#include "mindmap/canvas/mind_map_canvas.h"
#include "mindmap/chrome_ui/style_dialogs.h"
#include "mindmap/editor_page/ravel_mind_map_editor.h"
#include "notes/core/note_search_text.h"
#include "library/ui/folder_detail_page.h"
#include "notes/core/storage_service.h"
#include "seams/core/home_frame.h"
#include "shell/ui/home_page.h"
#include "support/await_task.h"
#include "support/test_env.h"
#include "two_computers_windows.h"

#include <QLabel>
#include <QListWidget>
#include <QTest>

#include <gtest/gtest.h>

using namespace hz;
using test::awaitTask;
using test::waitUntil;

namespace {

using Computer = test::TwoComputersWindows::Computer;

// Drives two composed windows, a and b, of one account with real key presses and tab navigation,
// then checks the pages and what the store holds. Tests that need data on both sides follow one
// order: save on a, wait for allSynced, then pull on b, since a pull can only bring what has
// already reached the cloud. The other tests use a alone. The static helpers take the computer as
// an argument, so the same step can run on either one.
class MapsOnTwoComputers : public test::TwoComputersWindows {
 protected:
  static notes::StorageService& store(Computer& c) { return c.store(); }
  static void save(Computer& c, const QString& book, const QString& node, const QString& document) {
    c.saveDocument(book, node, document);
  }
  static bool allSynced(Computer& c) { return c.allSynced(); }
  // The cast gives null when another kind of page, or none, is on top, so callers can poll this
  // until the folder arrives.
  static library::FolderDetailPage* folderOnTop(Computer& c) {
    return qobject_cast<library::FolderDetailPage*>(c.topOfTab(seams::tabs::kLearning));
  }
  // The map of the note, opened from its folder on the 学习 tab, writable.
  static mindmap::RavelMindMapEditor* openMap(Computer& c, const QString& book, const QString& node) {
    auto* page = c.openFromFolder<mindmap::RavelMindMapEditor>(book, node);
    // EXPECT is used because ASSERT cannot return from a function with a result. A page that never
    // became writable is still returned with the failure recorded, and a null one is left for the
    // caller's ASSERT_NE.
    EXPECT_TRUE(page && waitUntil([&] { return page->isVisible() && !page->isReadOnly(); }, 10000));
    return page;
  }
  static void key(Computer& c, Qt::Key k, Qt::KeyboardModifiers m = Qt::NoModifier) {
    // The key goes to whichever widget holds the window's focus at that moment, so a test has to
    // set the focus first. A failed ASSERT here leaves only this helper, not the calling test.
    QWidget* focus = c.root->window()->focusWidget();
    ASSERT_NE(focus, nullptr);
    QTest::keyClick(focus, k, m);
  }
  // Direct children only, in document order; deeper topics are not visited.
  static QStringList childTexts(const mindmap::RavelNode& n) {
    QStringList out;
    for (const mindmap::RavelNode& child : n.children) out << child.text;
    return out;
  }
};

const QString kHeartFailure = QStringLiteral(R"({"rootNode":{"id":"r","text":"心衰","children":[{"id":"c","text":"利尿"}]}})");

TEST_F(MapsOnTwoComputers, ReturnInATopicJustAddedAndLeftEmptyTakesItBack) {
  save(*a, QStringLiteral("内科学"), QStringLiteral("心衰"), kHeartFailure);
  mindmap::RavelMindMapEditor* page = openMap(*a, QStringLiteral("内科学"), QStringLiteral("心衰"));
  ASSERT_NE(page, nullptr);
  // Tab adds its topic under the selected node, so the root is selected and the canvas focused
  // before any key is sent.
  page->canvas()->selectSingleNode(QStringLiteral("r"));
  page->canvas()->setFocus(Qt::OtherFocusReason);
  key(*a, Qt::Key_Tab);
  // The stored child 利尿 plus the new one make two.
  ASSERT_EQ(page->document().rootNode.children.size(), 2u) << "Tab adds a topic to type";
  ASSERT_FALSE(page->canvas()->editingId().isEmpty());
  // Nothing was typed, so Return meets an empty topic: the count goes from two back to one and
  // editing ends.
  key(*a, Qt::Key_Return);
  EXPECT_EQ(childTexts(page->document().rootNode), QStringList{QStringLiteral("利尿")}) << "no empty 新节点 stays";
  EXPECT_TRUE(page->canvas()->editingId().isEmpty()) << "and no second one follows";

  // What is stored, and what the other computer gets, has no empty topic either.
  key(*a, Qt::Key_S, Qt::ControlModifier);
  ASSERT_TRUE(allSynced(*a));
  b->pull();
  const auto stored = awaitTask(store(*b).loadContent(QStringLiteral("内科学"), QString(), QStringLiteral("心衰")));
  ASSERT_TRUE(stored);
  // This searches the serialized map for the exact characters of an empty text field, so it relies
  // on JSON written without spaces after the colon.
  EXPECT_FALSE(notes::mapPartText(*stored).contains(QStringLiteral(R"("text":"")"))) << notes::mapPartText(*stored).toStdString();
}

TEST_F(MapsOnTwoComputers, TheConnectorPickerTicksNoFormTheTreeLayoutDoesNotDraw) {
  save(*a, QStringLiteral("内科学"), QStringLiteral("心衰"), kHeartFailure);
  mindmap::RavelMindMapEditor* page = openMap(*a, QStringLiteral("内科学"), QStringLiteral("心衰"));
  ASSERT_NE(page, nullptr);
  // The saved map names no layout, so this confirms the one it opens with, which the expectations
  // below depend on.
  ASSERT_EQ(page->document().layout, mindmap::MindMapLayout::treeRight);
  ASSERT_TRUE(a->e().get<engine::CommandRegistry>().run(QStringLiteral("connector_picker")));
  mindmap::StylePickerPanel* picker = nullptr;
  // The assignment inside the condition keeps the panel found by the last poll for use after the
  // wait.
  ASSERT_TRUE(waitUntil([&] { return (picker = a->root->findChild<mindmap::StylePickerPanel*>()) != nullptr; }, 5000));
  for (QWidget* card : picker->cards())
    EXPECT_FALSE(card->property("current").toBool()) << card->accessibleName().toStdString() << " is not what the tree draws";
  ASSERT_NE(picker->note(), nullptr);
  EXPECT_TRUE(picker->note()->text().startsWith(QStringLiteral("树状布局的连线固定为直角折线"))) << picker->note()->text().toStdString();
}

TEST_F(MapsOnTwoComputers, FittingAMapTooLargeForTheViewKeepsItsRootInSightAndSaysSo) {
  // An imported textbook's three chapters of forty sections each.
  base::Json root{{"id", "r"}, {"text", "内科学"}, {"children", base::Json::array()}};
  // Three chapters of forty sections, with ids such as c2_40, give 1 + 3 + 120 = 124 nodes.
  for (int c = 1; c <= 3; ++c) {
    base::Json chapter{{"id", "c" + std::to_string(c)}, {"text", "第" + std::to_string(c) + "章"}, {"children", base::Json::array()}};
    for (int i = 1; i <= 40; ++i)
      chapter["children"].push_back(base::Json{{"id", "c" + std::to_string(c) + "_" + std::to_string(i)},
                                               {"text", "第" + std::to_string(i) + "节 教学样例"}});
    root["children"].push_back(chapter);
  }
  save(*a, QStringLiteral("内科学"), QStringLiteral("内科学讲义"), base::toQt(base::Json{{"rootNode", root}}.dump()));
  mindmap::RavelMindMapEditor* page = openMap(*a, QStringLiteral("内科学"), QStringLiteral("内科学讲义"));
  ASSERT_NE(page, nullptr);
  mindmap::MindMapCanvas* canvas = page->canvas();
  page->canvas()->setFocus(Qt::OtherFocusReason);
  // The toasts of the opening go first.
  kit::ToastHost* toasts = kit::ToastHost::of(canvas);
  // Each poll expires the toast on screen, letting queued ones come up in turn, until none is
  // shown or waiting. Otherwise the toast read after the fit could be one left from the opening.
  ASSERT_TRUE(waitUntil([&] {
    toasts->expireCurrent();
    return !toasts->current() && toasts->pendingCount() == 0;
  }, 15000));
  key(*a, Qt::Key_0, Qt::ControlModifier);
  const std::optional<QRectF> card = canvas->nodeSceneRect(QStringLiteral("r"));
  ASSERT_TRUE(card);
  // The node's rectangle is in scene coordinates; the view transform brings it into the canvas's
  // own, where the visible area starts at 0,0. The whole card must lie inside, not just a part.
  const QRectF shown = canvas->viewTransform().mapRect(*card);
  EXPECT_TRUE(QRectF(QPointF(0, 0), QSizeF(canvas->size())).contains(shown))
      << "the root at " << shown.x() << "," << shown.y() << " in " << canvas->width() << "×" << canvas->height();
  // The scale of 0.35 is the 35% that the toast names.
  EXPECT_NEAR(canvas->viewTransform().s, 0.35, 1e-9);
  ASSERT_NE(toasts->current(), nullptr);
  EXPECT_TRUE(toasts->current()->message().startsWith(QStringLiteral("导图较大，已缩到 35%"))) << toasts->current()->message().toStdString();
}

TEST_F(MapsOnTwoComputers, AFolderLeftOnTheStackListsEveryNoteAPullBrought) {
  save(*a, notes::kWordNotesBook, QStringLiteral("第一篇"), QStringLiteral(R"({"title":"第一篇","blocks":[]})"));
  ASSERT_TRUE(allSynced(*a));
  b->pull();
  b->home()->navigateToLearningFolder(notes::kWordNotesBook);
  ASSERT_TRUE(waitUntil([&] { return folderOnTop(*b) && folderOnTop(*b)->files().size() == 1; }, 10000));
  // The guarded pointer turns null if the page is destroyed while covered, which the wait after
  // the pop checks before using it.
  QPointer<library::FolderDetailPage> folder = folderOnTop(*b);
  // The student goes on to another page over the folder.
  b->home()->tabNavigator(seams::tabs::kLearning)->push(new QWidget);
  QCoreApplication::processEvents();
  // The second pull must arrive while the folder is hidden, so this has to hold before the new
  // notes are saved.
  ASSERT_FALSE(folder->isVisible());

  for (const char* title : {"第二篇", "第三篇"})
    save(*a, notes::kWordNotesBook, QString::fromUtf8(title),
         QStringLiteral(R"({"title":"%1","blocks":[]})").arg(QString::fromUtf8(title)));
  ASSERT_TRUE(allSynced(*a));
  b->pull();
  ASSERT_TRUE(b->home()->tabNavigator(seams::tabs::kLearning)->pop());
  ASSERT_TRUE(waitUntil([&] { return folder && folder->isVisible(); }, 5000));
  // One note from the first pull and two from the second make three. The wait allows for a listing
  // that refreshes only after the page is visible again.
  EXPECT_TRUE(waitUntil([&] { return folder->files().size() == 3; }, 10000)) << folder->files().size();
  // And shows them: every row is drawn in the list.
  QListWidget* list = folder->list();
  // files() is the page's data and the list its view, so the rows are counted separately. An item
  // that takes no space in the view has an empty rectangle.
  ASSERT_EQ(list->count(), 3);
  for (int i = 0; i < list->count(); ++i)
    EXPECT_FALSE(list->visualItemRect(list->item(i)).isEmpty()) << list->item(i)->text().toStdString() << " is not drawn";
}

}  // namespace
