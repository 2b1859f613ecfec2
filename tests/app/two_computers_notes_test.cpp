// A student's Word notes on two computers of one account, each window composed as the
// application composes it: a Word note opens in the Word editor from every road to it, no
// editor saves over a note of another kind, typing goes into the text and a new title renames
// the note.
#include "document/ui/docx_editor_page.h"
#include "engine/ui/document_types.h"
#include "engine/ui/navigator.h"
#include "library/ui/folder_detail_page.h"
#include "mindmap/editor_page/ravel_mind_map_editor.h"
#include "notes/core/note_document_store.h"
#include "notes/core/note_search_text.h"
#include "notes/core/storage_service.h"
#include "seams/core/home_frame.h"
#include "shell/ui/app_menu_bar.h"
#include "shell/ui/home_page.h"
#include "support/await_task.h"
#include "support/test_env.h"
#include "support/widget_input.h"
#include "two_computers_windows.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QTextEdit>

#include <gtest/gtest.h>

using namespace hz;
using test::awaitTask;
using test::waitUntil;

namespace {

using Computer = test::TwoComputersWindows::Computer;

class WordNotesOnTwoComputers : public test::TwoComputersWindows {
 protected:
  static notes::StorageService& store(Computer& c) { return c.store(); }
  static std::optional<base::Json> note(Computer& c, const QString& book, const QString& node) {
    return awaitTask(store(c).loadContent(book, QString(), node));
  }
  // Waits until the computer's note reached the cloud.
  static bool synced(Computer& c, const QString& book, const QString& node) { return c.synced(book, node); }
  static QString wordText(const std::optional<base::Json>& record) {
    if (!record) return {};
    const auto doc = base::parseJsonObject(notes::mapPartText(*record));
    return doc ? document::DocxDocument::fromJson(*doc).toMarkdown() : QString();
  }
  static QStringList wordNoteTitles(Computer& c) {
    QStringList titles;
    for (const notes::NoteMeta& m : awaitTask(store(c).getAllLocalContentMeta()))
      if (m.address.bookTitle == notes::kWordNotesBook && !m.isDeleted) titles << m.address.nodeTitle;
    return titles;
  }

  // A new Word note made as the new-document wizard makes one, on the workspace tab.
  static document::DocxEditorPage* newWordNote(Computer& c, const QString& title) {
    const auto* make = c.e().get<engine::ui::DocumentTypeRegistry>().newDocumentMaker(engine::ui::new_document_kinds::kWordNote);
    EXPECT_NE(make, nullptr);
    if (!make) return nullptr;
    engine::ui::NewDocumentRequest r;
    r.title = title;
    std::unique_ptr<QWidget> page = awaitTask((*make)(r));
    auto* editor = qobject_cast<document::DocxEditorPage*>(page.get());
    EXPECT_NE(editor, nullptr);
    c.home()->switchToTab(seams::tabs::kWorkspace);
    c.home()->tabNavigator(seams::tabs::kWorkspace)->push(page.release());
    return editor;
  }
  // Writes a Word note on the computer as a student does (a new note, typed, Ctrl+S) and
  // waits until it reached the cloud.
  static void writeWordNote(Computer& c, const QString& title, const QString& text) {
    document::DocxEditorPage* written = newWordNote(c, title);
    ASSERT_NE(written, nullptr);
    ASSERT_TRUE(waitUntil([&] { return !written->isReadOnly(); }, 5000));
    written->editor()->moveCursor(QTextCursor::End);
    test::typeText(written->editor(), text);
    QTest::keyClick(written->editor(), Qt::Key_S, Qt::ControlModifier);
    ASSERT_TRUE(waitUntil([&] { return !written->hasUnsavedChanges(); }, 10000));
    ASSERT_TRUE(synced(c, notes::kWordNotesBook, title));
    c.home()->tabNavigator(seams::tabs::kWorkspace)->pop();
  }
  // Opens the note from 学习 → Word笔记 on the computer: the page it opened as.
  template <class Page>
  static Page* openFromFolder(Computer& c, const QString& book, const QString& node) {
    return c.openFromFolder<Page>(book, node);
  }
};

TEST_F(WordNotesOnTwoComputers, AWordNoteOpensAsAWordNoteFromTheFolderAndNoMapIsSavedOverIt) {
  const QString title = QStringLiteral("心衰讲义");
  writeWordNote(*a, title, QStringLiteral("利尿剂减轻容量负荷"));
  const std::optional<base::Json> storedOnA = note(*a, notes::kWordNotesBook, title);

  // On the other computer the note arrives and opens from 学习 → Word笔记 in the Word editor.
  b->pull();
  auto* shown = openFromFolder<document::DocxEditorPage>(*b, notes::kWordNotesBook, title);
  ASSERT_NE(shown, nullptr) << "a Word note opens in the Word editor, not as a map";
  EXPECT_TRUE(shown->plainText().contains(QStringLiteral("利尿剂减轻容量负荷")));

  // A map editor's save never lands on the Word note; the note stays as it was.
  auto mapStore = b->e().get<notes::NoteDocuments>().open(notes::NoteAddress{notes::kWordNotesBook, QString(), title});
  const std::optional<QString> refused =
      awaitTask(mapStore->save(QStringLiteral(R"({"rootNode":{"id":"r","text":"{\"title\":\"心衰讲义\"}"}})")));
  ASSERT_TRUE(refused.has_value());
  EXPECT_TRUE(refused->contains(QStringLiteral("Word 笔记"))) << refused->toStdString();
  EXPECT_EQ(wordText(note(*b, notes::kWordNotesBook, title)), wordText(storedOnA));

  // A note of a kind no editor reads is refused with a message, and nothing opens.
  notes::NoteContent odd;
  odd.ravel = R"({"whiteboard":{"shapes":[]}})";
  odd.hasRavel = true;
  awaitTask(store(*b).saveContent(QStringLiteral("内科"), QString(), QStringLiteral("白板"), odd));
  library::FolderDetailPage* internal = b->folderListing(QStringLiteral("内科"), QStringLiteral("白板"));
  ASSERT_NE(internal, nullptr);
  b->toasts.clear();
  QWidget* before = b->topOfTab(seams::tabs::kLearning);
  int row = 0;
  while (internal->files()[static_cast<size_t>(row)].address.nodeTitle != QStringLiteral("白板")) ++row;
  awaitTask(internal->open(row));
  EXPECT_EQ(b->topOfTab(seams::tabs::kLearning), before);
  ASSERT_FALSE(b->toasts.isEmpty());
  EXPECT_TRUE(b->toasts.last().contains(QStringLiteral("无法打开「白板」"))) << b->toasts.last().toStdString();
}

TEST_F(WordNotesOnTwoComputers, AnOpenedWordNoteTakesTypingInItsTextAndANewTitleRenamesIt) {
  const QString title = QStringLiteral("呼吸衰竭");
  writeWordNote(*a, title, QStringLiteral("Ⅱ型呼衰"));
  b->pull();
  auto* page = openFromFolder<document::DocxEditorPage>(*b, notes::kWordNotesBook, title);
  ASSERT_NE(page, nullptr);
  ASSERT_TRUE(waitUntil([&] { return !page->isReadOnly(); }, 5000));

  // The keys go where the window's focus is: into the text, not the title.
  QWidget* focus = b->root->window()->focusWidget();
  ASSERT_EQ(focus, page->editor()) << (focus ? focus->metaObject()->className() : "no focus");
  QTest::keyClicks(focus, QStringLiteral("abc"));
  EXPECT_EQ(page->titleField()->text(), title);
  EXPECT_TRUE(page->plainText().contains(QStringLiteral("abc")));

  // A new title is a rename of the same note, on both computers.
  const QString renamed = QStringLiteral("呼吸衰竭（修订）");
  QTest::mouseClick(page->titleField(), Qt::LeftButton);
  page->titleField()->selectAll();
  test::typeText(page->titleField(), renamed);
  QTest::keyClick(page->editor(), Qt::Key_S, Qt::ControlModifier);
  ASSERT_TRUE(waitUntil([&] { return !page->hasUnsavedChanges(); }, 10000));
  ASSERT_TRUE(synced(*b, notes::kWordNotesBook, renamed));
  const QStringList one{renamed};
  EXPECT_EQ(wordNoteTitles(*b), one);
  ASSERT_TRUE(waitUntil([&] {
    a->pull();
    return wordNoteTitles(*a) == one;
  }, 15000)) << wordNoteTitles(*a).join(u',').toStdString();
  EXPECT_TRUE(wordText(note(*a, notes::kWordNotesBook, renamed)).contains(QStringLiteral("abc")));

  // The page, open under the new name, hears of the next version saved on the other computer.
  notes::NoteContent next;
  next.ravel = document::DocxDocument(renamed, {document::DocxBlock(QStringLiteral("A 的新版本"), document::DocxBlockType::paragraph)})
                   .toJsonText()
                   .toStdString();
  next.hasRavel = true;
  awaitTask(store(*a).saveContent(notes::kWordNotesBook, QString(), renamed, next));
  ASSERT_TRUE(synced(*a, notes::kWordNotesBook, renamed));
  b->pull();
  EXPECT_TRUE(waitUntil([&] { return page->plainText().contains(QStringLiteral("A 的新版本")); }, 10000))
      << page->plainText().toStdString();
}

// The menu bar follows the current page: over a Word document it offers the document's own
// entries, not the mind map's (打开 (.qmind)…, 插入子主题, the map's exports); back on the tab
// they return.
TEST_F(WordNotesOnTwoComputers, TheMenuBarOffersNoMindMapEntriesOverAWordDocument) {
  auto* bar = qobject_cast<shell::AppMenuBar*>(a->root->menuBar());
  ASSERT_NE(bar, nullptr);
  const QStringList mapOnly = {QStringLiteral("open_file"), QStringLiteral("save_as"), QStringLiteral("export_png"),
                               QStringLiteral("insert_child_node"), QStringLiteral("delete_parent"), QStringLiteral("zoom_in")};
  // As the student opens a menu: its entries are brought up to date first.
  auto shown = [&](const QString& id) {
    Q_EMIT bar->actions().first()->menu()->aboutToShow();
    return bar->actionFor(id)->isVisible();
  };
  auto menuShown = [&](const QString& title) {
    for (QAction* top : bar->actions())
      if (top->text() == title) return top->isVisible();
    return false;
  };
  for (const QString& id : mapOnly) EXPECT_TRUE(shown(id)) << id.toStdString() << " (no editor: the window's hint)";

  document::DocxEditorPage* page = newWordNote(*a, QStringLiteral("菜单"));
  ASSERT_NE(page, nullptr);
  ASSERT_TRUE(waitUntil([&] { return !page->isReadOnly() && page->isVisible(); }, 5000));
  page->editor()->setFocus();
  ASSERT_TRUE(waitUntil([&] { return !shown(QStringLiteral("open_file")); }, 5000));
  for (const QString& id : mapOnly) EXPECT_FALSE(shown(id)) << id.toStdString();
  EXPECT_TRUE(shown(QStringLiteral("save_file")));
  EXPECT_TRUE(shown(QStringLiteral("undo")));
  // The document's own paste, in its words.
  ASSERT_TRUE(shown(QStringLiteral("paste")));
  EXPECT_TRUE(bar->actionFor(QStringLiteral("paste"))->text().startsWith(QStringLiteral("粘贴\t")))
      << bar->actionFor(QStringLiteral("paste"))->text().toStdString();
  EXPECT_FALSE(menuShown(QStringLiteral("插入")));
  EXPECT_FALSE(menuShown(QStringLiteral("视图")));
  EXPECT_TRUE(menuShown(QStringLiteral("文件")));

  a->home()->tabNavigator(seams::tabs::kWorkspace)->pop();
  ASSERT_TRUE(waitUntil([&] { return shown(QStringLiteral("open_file")); }, 5000));
  for (const QString& id : mapOnly) EXPECT_TRUE(shown(id)) << id.toStdString();
  EXPECT_TRUE(menuShown(QStringLiteral("插入")));
  EXPECT_TRUE(bar->actionFor(QStringLiteral("paste"))->text().startsWith(QStringLiteral("粘贴为子节点")));
}

}  // namespace
