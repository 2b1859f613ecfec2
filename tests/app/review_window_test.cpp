// The 复习 tab of a composed main window, as a student reaches it, against the stand-in: the
// questions of a Word note reach 习题复习, a rename there reaches the map open in an editor,
// and 闪卡中心 counts the review just made.
#include "accounts/core/privacy_service.h"
#include "document/ui/docx_editor_page.h"
#include "engine/ui/document_types.h"
#include "engine/ui/navigator.h"
#include "flashcards/core/card_syntax.h"
#include "flashcards/core/flashcard_service.h"
#include "flashcards/ui/flashcard_hub.h"
#include "flashcards/ui/review_page.h"
#include "kit/kit_test_host.h"
#include "kit/ui/glass_text_field.h"
#include "library/ui/review_node_list_page.h"
#include "library/ui/review_subject_list_page.h"
#include "mindmap/canvas/mind_map_canvas.h"
#include "mindmap/editor_page/ravel_mind_map_editor.h"
#include "notes/core/note_search_text.h"
#include "notes/core/storage_service.h"
#include "seams/core/home_frame.h"
#include "seams/core/shell_pages.h"
#include "shell/ui/home_page.h"
#include "support/await_task.h"
#include "support/test_env.h"
#include "support/widget_input.h"
#include "two_computers_windows.h"

#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QTextEdit>

#include <gtest/gtest.h>

using namespace hz;
using test::awaitTask;
using test::waitUntil;

namespace {

using Computer = test::TwoComputersWindows::Computer;

class ReviewInTheWindow : public test::TwoComputersWindows {
 protected:
  // 复习 → the card named `card`: the page it opened on the tab.
  template <class Page>
  static Page* openFromReviewTab(Computer& c, const char* card) {
    QWidget* tab = c.showTab(seams::tabs::kReview);
    EXPECT_NE(tab, nullptr);
    if (!tab) return nullptr;
    auto* item = tab->findChild<QWidget*>(QString::fromLatin1(card));
    EXPECT_NE(item, nullptr) << card;
    if (!item) return nullptr;
    QTest::mouseClick(item, Qt::LeftButton, {}, item->rect().center());
    Page* page = nullptr;
    EXPECT_TRUE(waitUntil([&] { return (page = qobject_cast<Page*>(c.topOfTab(seams::tabs::kReview))) != nullptr; }, 10000));
    return page;
  }
  // 复习 → 习题复习 → `book`: its note list, loaded.
  static library::ReviewNodeListPage* questionNotes(Computer& c, const QString& book) {
    auto* subjects = openFromReviewTab<library::ReviewSubjectListPage>(c, "reviewQuizSubjects");
    if (!subjects) return nullptr;
    EXPECT_TRUE(waitUntil([&] { return !subjects->isLoading(); }, 10000));
    QStringList names;
    for (const notes::FolderEntry& f : subjects->subjects()) names << f.name;
    EXPECT_TRUE(names.contains(book)) << names.join(u',').toStdString();
    if (!names.contains(book)) return nullptr;
    subjects->openSubject(book);
    library::ReviewNodeListPage* nodes = nullptr;
    EXPECT_TRUE(waitUntil([&] {
      nodes = qobject_cast<library::ReviewNodeListPage*>(c.topOfTab(seams::tabs::kReview));
      return nodes && !nodes->isLoading();
    }, 10000));
    return nodes;
  }
  static QStringList nodeNames(const library::ReviewNodeListPage& page) {
    QStringList out;
    for (const notes::NodeEntry& n : page.nodes()) out << n.name;
    return out;
  }
  static int questionCount(Computer& c, const QString& book, const QString& node) {
    const auto record = awaitTask(c.store().loadContent(book, QString(), node));
    if (!record || !record->contains("kivrel") || !(*record)["kivrel"].is_string()) return 0;
    const auto list = base::parseJson(QByteArray::fromStdString((*record)["kivrel"].get<std::string>()));
    return list && list->is_array() ? static_cast<int>(list->size()) : 0;
  }
  static QStringList liveTitles(Computer& c, const QString& book) {
    QStringList titles;
    for (const notes::NoteMeta& m : awaitTask(c.store().getAllLocalContentMeta()))
      if (m.address.bookTitle == book && !m.isDeleted) titles << m.address.nodeTitle;
    return titles;
  }
};

// A new Word note, typed and never saved: 智能测验 stores it first, keeps its questions in it,
// and 习题复习 lists it; a later save keeps them.
TEST_F(ReviewInTheWindow, AWordNotesQuestionsReachTheQuestionReview) {
  const QString title = QStringLiteral("心衰笔记");
  const auto* make = a->e().get<engine::ui::DocumentTypeRegistry>().newDocumentMaker(engine::ui::new_document_kinds::kWordNote);
  ASSERT_NE(make, nullptr);
  engine::ui::NewDocumentRequest r;
  r.title = title;
  std::unique_ptr<QWidget> made = awaitTask((*make)(r));
  auto* page = qobject_cast<document::DocxEditorPage*>(made.get());
  ASSERT_NE(page, nullptr);
  a->home()->switchToTab(seams::tabs::kWorkspace);
  a->home()->tabNavigator(seams::tabs::kWorkspace)->push(made.release());
  ASSERT_TRUE(waitUntil([&] { return !page->isReadOnly(); }, 5000));
  page->editor()->moveCursor(QTextCursor::End);
  test::typeText(page->editor(), QStringLiteral("心衰诱因：感染"));
  ASSERT_EQ(questionCount(*a, notes::kWordNotesBook, title), 0);
  a->e().get<accounts::PrivacyService>().setAiDataUploadAllowed(true);

  ASSERT_TRUE(page->commands().run(QStringLiteral("docx_quiz")));
  ASSERT_TRUE(kit::test::pressAction(page->window(), QStringLiteral("开始生成")));
  ASSERT_TRUE(waitUntil([&] { return a->toasts.contains(QStringLiteral("智能测验试题已命制成功并存入题库！")); }, 15000))
      << a->toasts.join(u'\n').toStdString();
  EXPECT_TRUE(a->toasts.filter(QStringLiteral("同步云端失败")).isEmpty());
  EXPECT_EQ(questionCount(*a, notes::kWordNotesBook, title), 5);

  library::ReviewNodeListPage* listed = questionNotes(*a, notes::kWordNotesBook);
  ASSERT_NE(listed, nullptr);
  EXPECT_EQ(nodeNames(*listed), QStringList{title});

  // The note's next save keeps its questions beside the text.
  a->home()->switchToTab(seams::tabs::kWorkspace);
  test::typeText(page->editor(), QStringLiteral("，劳累"));
  QTest::keyClick(page->editor(), Qt::Key_S, Qt::ControlModifier);
  ASSERT_TRUE(waitUntil([&] { return !page->hasUnsavedChanges(); }, 10000));
  EXPECT_EQ(questionCount(*a, notes::kWordNotesBook, title), 5);
  const auto stored = awaitTask(a->store().loadContent(notes::kWordNotesBook, QString(), title));
  ASSERT_TRUE(stored);
  EXPECT_TRUE(notes::mapPartText(*stored).contains(QStringLiteral("劳累")));
}

// 复习 → 习题复习 → ⋯ → 重命名 while the map is open in its editor, then Ctrl+S there: one note
// under the new name with the topic and the questions, the old name gone, the editor titled anew.
TEST_F(ReviewInTheWindow, ARenameInTheQuestionReviewReachesTheOpenMap) {
  const QString book = QStringLiteral("内科学");
  const QString before = QStringLiteral("心衰");
  const QString after = QStringLiteral("慢性心衰");
  notes::NoteContent note;
  note.ravel = R"({"rootNode":{"id":"r","text":"心衰","children":[{"id":"c","text":"利尿"}]}})";
  note.hasRavel = true;
  note.kivrel = R"([{"question":"心衰首选利尿剂是","options":["A. 呋塞米","B. 阿司匹林"],"answer":"A"}])";
  awaitTask(a->store().saveContent(book, QString(), before, note));
  auto* map = a->openFromFolder<mindmap::RavelMindMapEditor>(book, before);
  ASSERT_NE(map, nullptr);
  ASSERT_TRUE(waitUntil([&] { return map->isVisible() && !map->isReadOnly(); }, 10000));

  library::ReviewNodeListPage* listed = questionNotes(*a, book);
  ASSERT_NE(listed, nullptr);
  ASSERT_EQ(nodeNames(*listed), QStringList{before});
  QMenu* menu = listed->nodeMenu(listed->nodes()[0]);
  ASSERT_NE(menu, nullptr);
  auto* rename = menu->findChild<QAction*>(QStringLiteral("review_node_rename"));
  ASSERT_NE(rename, nullptr);
  rename->trigger();
  QWidget* field = nullptr;
  ASSERT_TRUE(waitUntil([&] { return (field = listed->window()->findChild<kit::AppGlassTextField*>(QStringLiteral("libraryTextField"))); }));
  static_cast<kit::AppGlassTextField*>(field)->setText(after);
  ASSERT_TRUE(kit::test::pressAction(listed->window(), QStringLiteral("确定")));
  ASSERT_TRUE(waitUntil([&] { return a->toasts.contains(QStringLiteral("重命名成功")); }, 10000)) << a->toasts.join(u'\n').toStdString();

  // Back in the editor: a new topic, then Ctrl+S.
  a->home()->switchToTab(seams::tabs::kLearning);
  ASSERT_TRUE(waitUntil([&] { return map->isVisible(); }, 5000));
  ASSERT_TRUE(waitUntil([&] { return map->title() == after; }, 10000)) << map->title().toStdString();
  map->canvas()->selectSingleNode(QStringLiteral("r"));
  map->canvas()->setFocus(Qt::OtherFocusReason);
  QTest::keyClick(a->root->window()->focusWidget(), Qt::Key_Tab);
  ASSERT_FALSE(map->canvas()->editingId().isEmpty());
  test::typeText(a->root->window()->focusWidget(), QStringLiteral("强心"));
  QTest::keyClick(a->root->window()->focusWidget(), Qt::Key_Return);
  QTest::keyClick(a->root->window()->focusWidget(), Qt::Key_S, Qt::ControlModifier);
  ASSERT_TRUE(waitUntil([&] { return notes::mapPartText(awaitTask(a->store().loadContent(book, QString(), after)).value_or(base::Json::object())).contains(QStringLiteral("强心")); }, 10000));

  EXPECT_EQ(liveTitles(*a, book), QStringList{after});
  EXPECT_FALSE(awaitTask(a->store().loadContent(book, QString(), before)).has_value());
  EXPECT_EQ(questionCount(*a, book, after), 1);
  EXPECT_EQ(map->title(), after);
}

// 复习 → 闪卡中心 → 闪卡复习: a card graded, and back on the hub 今日已复习 counts it; so it
// does for a card graded in a review opened elsewhere (a note's 闪卡复习 over the window) while
// the hub waited on the 复习 tab's stack.
TEST_F(ReviewInTheWindow, TheHubCountsTheReviewJustMade) {
  auto& cards = a->e().get<flashcards::FlashcardService>();
  flashcards::FlashcardDoc doc;
  doc.id = QStringLiteral("d1");
  doc.title = QStringLiteral("心衰卡");
  doc.category = QStringLiteral("内科");
  doc.content = QStringLiteral("心衰首选 == 利尿剂\n心衰诱因 == 感染\n心衰分级 == NYHA");
  awaitTask(cards.saveDocument(doc, flashcards::parseDocument(doc.content, doc.category, doc.id, doc.title)));
  cards.setInReview(true, doc.id);

  auto* hub = openFromReviewTab<flashcards::FlashcardHubPage>(*a, "reviewFlashcardHub");
  ASSERT_NE(hub, nullptr);
  auto* figure = hub->findChild<QLabel*>(QStringLiteral("hubReviewedFigure"));
  ASSERT_NE(figure, nullptr);
  ASSERT_TRUE(waitUntil([&] { return hub->docs().size() == 1u; }, 10000));
  ASSERT_EQ(figure->text(), QStringLiteral("0/20"));

  // Grades the first card of the review on top of `nav` and closes it.
  auto gradeOne = [&](engine::ui::Navigator* nav) {
    flashcards::ReviewPage* review = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (review = qobject_cast<flashcards::ReviewPage*>(nav->top())) && !review->isLoading(); }, 10000));
    ASSERT_FALSE(review->queue().empty());
    const int before = cards.getReviewedTodayCount();
    QTest::keyClick(review, Qt::Key_Space);
    QTest::keyClick(review, Qt::Key_4);
    ASSERT_TRUE(waitUntil([&] { return cards.getReviewedTodayCount() == before + 1; }, 10000));
    engine::ui::Navigator::popIfTop(review);
  };
  QTest::mouseClick(hub->mainButton(), Qt::LeftButton);
  gradeOne(a->home()->tabNavigator(seams::tabs::kReview));
  ASSERT_TRUE(waitUntil([&] { return a->topOfTab(seams::tabs::kReview) == hub && hub->isVisible(); }, 5000));
  EXPECT_TRUE(waitUntil([&] { return figure->text() == QStringLiteral("1/20"); }, 10000)) << figure->text().toStdString();

  // Elsewhere: the note's review over the window, as its editor opens it.
  a->showTab(seams::tabs::kLearning);
  std::unique_ptr<QWidget> elsewhere =
      a->windowUi().createPage(seams::pages::kFlashcardReview, base::Json{{"chapterTitle", "心衰卡"}, {"docId", "d1"}});
  ASSERT_NE(elsewhere, nullptr);
  a->root->navigator()->push(std::move(elsewhere));
  gradeOne(a->root->navigator());
  ASSERT_EQ(cards.getReviewedTodayCount(), 2);
  a->showTab(seams::tabs::kReview);
  ASSERT_TRUE(hub->isVisible());
  EXPECT_EQ(figure->text(), QStringLiteral("2/20"));

  // The hub's 导图卡库 opens a page of that name: 闪卡复习 is the review itself.
  auto* library = hub->findChild<QPushButton*>(QStringLiteral("hubCardLibrary"));
  ASSERT_NE(library, nullptr);
  QTest::mouseClick(library, Qt::LeftButton);
  library::ReviewSubjectListPage* subjects = nullptr;
  ASSERT_TRUE(waitUntil([&] { return (subjects = qobject_cast<library::ReviewSubjectListPage*>(a->topOfTab(seams::tabs::kReview))); }, 5000));
  EXPECT_EQ(subjects->title(), library->text());
}

}  // namespace
