/*
 * Drives the card document editor as a shown widget over a notes fixture and checks what reaches
 * the card database, the mirror note and the labels on screen. A test opens a page through the
 * fixture, types or runs commands, then saves directly or advances a fake clock so that autosave
 * and the reparse come due. That work finishes on the engine's io lane, so advancing the clock is
 * followed by a wait before results are read, and a test that needs to look at work still under
 * way holds the lane. The argument parser is tested apart, without a page or a card service.
 */
#include "engine/command_registry.h"
#include "engine/custom_shortcuts.h"
#include "flashcards/ui/card_doc_editor_page.h"

#include "../../editing/fake_editor_clock.h"
#include "accounts/core/account_scope.h"
#include "base/json.h"
#include "base/lanes.h"
#include "editing/core/editor_save_session.h"
#include "engine/command_registry.h"
#include "flashcards/core/flashcard_service.h"
#include "flashcards/ui/card_doc_editor_ui.h"
#include "notes/core/document_recovery_service.h"
#include "notes/core/storage_service.h"
#include "notes/notes_fixture.h"
#include "platform/pref_keys.h"
#include "platform/preference_store.h"
#include "support/await_task.h"
#include "support/held_lane.h"
#include "support/test_env.h"
#include "support/widget_input.h"

#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QToolButton>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <utility>

using namespace hz;
using namespace hz::flashcards;
using base::Json;
using test::awaitTask;

namespace {

// First part of the key under which mirror notes are loaded; the document's category and title
// follow as chapter and node.
const QString kMirror = QStringLiteral("闪卡笔记");

// Pages built here keep raw pointers and callbacks into the fixture, so a page must be destroyed
// before it. The tests ensure this by holding the page in a local unique_ptr.
class CardDocEditor : public ::testing::Test {
 protected:
  // The body runs after the member initialisers, so the card service already exists when the
  // account signs in. The autosave interval is in the preferences before a test can open a page.
  CardDocEditor() {
    fx.signIn();
    fx.prefs().setInt(platform::prefs::kFlashcardAutoSaveSeconds.key(), 1);
  }

  static FlashcardService::Options quiet() {
    FlashcardService::Options o;
    o.pushDelay = std::chrono::hours(1);  // no upload during a test
    return o;
  }

  std::unique_ptr<CardDocEditorPage> open(CardDocEditorParams params) {
    CardDocEditorServices s;
    s.cards = cards.get();
    s.prefs = &fx.prefs();
    s.recovery = &fx.recovery();
    // The scope is looked up when the page asks for it, not fixed at the time the page is built.
    s.accountScope = [this] { return fx.engine().get<accounts::AccountScopedDb>().currentScope(); };
    s.toast = [this](const QString& text, kit::ToastKind) { toasts << text; };
    s.close = [this](QWidget*) { ++closed; };
    s.clock = &clock;
    // This is the same lane the tests block with HeldLane; with another lane here, holding that
    // one would no longer keep saves and parses pending.
    s.lane = &fx.engine().executor().io();
    s.checkDraftOnShow = false;
    s.commands = &fx.engine().get<engine::CommandRegistry>();
    auto page = std::make_unique<CardDocEditorPage>(std::move(params), std::move(s));
    page->resize(1000, 700);
    // The page has to be shown: the tests send it real key and mouse events and ask whether its
    // preview list is visible.
    page->show();
    return page;
  }
  std::unique_ptr<CardDocEditorPage> openNew(const QString& category = QStringLiteral("病理")) {
    CardDocEditorParams p;
    p.category = category;
    return open(std::move(p));
  }

  // Types as a user would, key by key after the existing text. A leading break works too: "\nab"
  // splits into an empty piece and "ab", so Return is pressed first and "ab" lands on a new line.
  static void typeAtEnd(CardDocEditorPage& page, const QString& text) {
    page.contentField()->setFocus();
    page.contentField()->moveCursor(QTextCursor::End);
    // A line break is the Return key.
    const QStringList lines = text.split(QLatin1Char('\n'));
    for (qsizetype i = 0; i < lines.size(); ++i) {
      if (i > 0) QTest::keyClick(page.contentField(), Qt::Key_Return);
      test::typeText(page.contentField(), lines[i]);
    }
  }
  static void retitle(CardDocEditorPage& page, const QString& title) {
    // With the old title selected, the first typed character replaces it instead of being added to
    // it.
    page.titleField()->selectAll();
    test::typeText(page.titleField(), title);
  }
  // Past the typing pause and onto the next autosave tick.
  void idle(int ms = 4000) { clock.advance(ms); }

  // Reads the database row directly, so it shows what was really stored and not what the page
  // holds. It is empty when there is no such document.
  std::optional<FlashcardDoc> stored(const QString& id) { return cards->db().getDocById(id); }
  // A load without a result becomes a null Json, which live() accepts, so callers need not tell a
  // missing note from a deleted one.
  Json note(const QString& chapter, const QString& node) {
    auto r = awaitTask(fx.store().loadContent(kMirror, chapter, node, true));
    return r ? *r : Json(nullptr);
  }
  // A deleted note can still come back as an object carrying a flag, so presence alone is not
  // enough. The object check comes first, so no key is looked up in a null result.
  static bool live(const Json& note) { return note.is_object() && !note.value("is_deleted", false); }

  // Must stay declared before the card service: members are initialised in order of declaration,
  // and the service's initialiser takes its preferences, database, client and store from here.
  // Destruction runs the other way round, service first.
  test::NotesFixture fx;
  std::unique_ptr<FlashcardService> cards = std::make_unique<FlashcardService>(
      fx.prefs(), fx.engine().get<accounts::AccountScopedDb>(), &fx.client(), &fx.store(), quiet());
  test::FakeEditorClock clock;
  QStringList toasts;
  int closed = 0;
};

TEST_F(CardDocEditor, ASaveStoresTheDocumentItsParsedCardsAndTheMirrorNote) {
  auto page = openNew();
  EXPECT_EQ(page->titleField()->text(), QStringLiteral("未命名闪卡笔记"));
  // A new document opens with a sample text that holds four cards; the counts in the later tests
  // build on this number.
  EXPECT_EQ(page->countLabel()->text(), QStringLiteral("4 张闪卡"));
  EXPECT_EQ(page->statusText(), QStringLiteral("已保存"));
  // The blanks around the title are deliberate: the stored title and the mirror note's node are
  // expected without them.
  retitle(*page, QStringLiteral("  循环系统 "));
  typeAtEnd(*page, QStringLiteral("心脏 == 泵血器官"));
  EXPECT_EQ(page->statusText(), QStringLiteral("编辑中..."));

  test::click(page->findChild<QToolButton*>(QStringLiteral("CardDocSave")));
  // The click merely starts the save; the toast is the sign that it has finished, so the store
  // must not be read before it.
  ASSERT_TRUE(test::waitUntil([&] { return toasts.contains(QStringLiteral("闪卡笔记已保存至本地与云端")); }));

  const QString content = page->contentField()->toPlainText();
  const auto doc = stored(page->docId());
  ASSERT_TRUE(doc);
  EXPECT_EQ(doc->title, QStringLiteral("循环系统"));
  EXPECT_EQ(doc->category, QStringLiteral("病理"));
  EXPECT_EQ(doc->content, content);
  // Four sample cards plus the typed line make five.
  EXPECT_EQ(doc->cardCount, 5);
  QStringList want;
  // The expected ids are worked out with the trimmed title, as the parser takes title, category
  // and document id along with the text. Both lists are sorted below, so the order in which the
  // database returns rows does not matter.
  for (const auto& c : parseDocument(content, QStringLiteral("病理"), page->docId(), QStringLiteral("循环系统"))) want << c.id;
  QStringList got;
  for (const auto& c : cards->db().getCardsByDocId(page->docId())) got << c.id;
  std::sort(want.begin(), want.end());
  std::sort(got.begin(), got.end());
  EXPECT_EQ(got, want);

  const Json mirror = note(QStringLiteral("病理"), QStringLiteral("循环系统"));
  ASSERT_TRUE(live(mirror));
  EXPECT_EQ(mirror["ravel"], base::toStd(content));
  // The note keeps its cards as a string that itself contains JSON, so it takes a second parse to
  // get at the list.
  const auto list = base::parseJson(base::toQt(mirror["flashcards"].get<std::string>()));
  ASSERT_TRUE(list && list->is_array());
  EXPECT_EQ(list->size(), 5u);
  // Index 4 is the fifth card, the line typed after the sample's four.
  EXPECT_EQ((*list)[4]["question"], "心脏");
  EXPECT_EQ(page->statusText(), QStringLiteral("已保存"));
}

TEST_F(CardDocEditor, TypingDuringAnAutosaveIsKeptAndSavedNext) {
  auto page = openNew();
  typeAtEnd(*page, QStringLiteral("甲 == 乙"));
  // The save reads its cards on the engine's lane: with the lane held it stays under way
  // however fast or slow the machine is.
  test::HeldLane held(fx.engine().executor().io());
  // Four seconds of fake time cover the typing pause and the one-second autosave interval set by
  // the fixture.
  idle();
  // The autosave read the text and is storing it; the user goes on typing.
  ASSERT_TRUE(page->session().saveSession().isSaving());
  // Taken after the save began and before more is typed, so this is exactly the text the running
  // save should store.
  const QString firstSaved = page->contentField()->toPlainText();
  typeAtEnd(*page, QStringLiteral("\n丙 <=> 丁"));
  EXPECT_TRUE(page->session().saveSession().isSaving());
  held.release();
  // The fake clock stands still while this waits, so no second autosave comes due and the checks
  // below see the result of the first one alone.
  ASSERT_TRUE(test::waitUntil([&] { return !page->session().saveSession().isSaving(); }));

  ASSERT_TRUE(stored(page->docId()));
  EXPECT_EQ(stored(page->docId())->content, firstSaved);
  // What came during the save is not counted as saved.
  EXPECT_TRUE(page->session().hasUnsavedWork());
  EXPECT_EQ(page->statusText(), QStringLiteral("编辑中..."));

  idle();
  // "Not saving" was already true before the clock moved, so the wait also asks that no unsaved
  // work is left.
  ASSERT_TRUE(test::waitUntil([&] { return !page->session().saveSession().isSaving() && !page->session().hasUnsavedWork(); }));
  const QString typed = cardDocSampleText() + QStringLiteral("甲 == 乙\n丙 <=> 丁");
  EXPECT_EQ(page->contentField()->toPlainText(), typed);
  EXPECT_EQ(stored(page->docId())->content, typed);
  // Four sample cards, one from the first typed line and one from the second: a two-way "<=>" line
  // counts as a single card.
  EXPECT_EQ(stored(page->docId())->cardCount, 6);
  EXPECT_EQ(note(QStringLiteral("病理"), QStringLiteral("未命名闪卡笔记"))["ravel"], base::toStd(typed));
  EXPECT_EQ(page->statusText(), QStringLiteral("已自动保存"));
}

// Leaving must not create a document, nor a mirror note, when the text ends up as it was opened,
// even if it was edited in between.
TEST_F(CardDocEditor, LeavingStoresOnlyWhatWasChanged) {
  struct Case {
    const char* name;
    std::function<void(CardDocEditorPage&)> edit;
    bool stored;
  };
  const Case cases[] = {
      {"untouched new document", [](CardDocEditorPage&) {}, false},
      {"typed into", [](CardDocEditorPage& p) { typeAtEnd(p, QStringLiteral("肺 == 呼吸")); }, true},
      {"typed and undone", [](CardDocEditorPage& p) {
         typeAtEnd(p, QStringLiteral("肺 == 呼吸"));
         // A single undo has to take back the whole typed run; were part of it left, the page
         // would still count as changed and be stored.
         p.commands().run(CardDocEditorPage::commandIdUndo());
       }, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The counter belongs to the fixture and runs on across cases, so it is reset to check for
    // exactly one close per page.
    closed = 0;
    auto page = openNew(QStringLiteral("生理"));
    c.edit(*page);
    const QString content = page->contentField()->toPlainText();
    awaitTask(page->handleExit());
    EXPECT_EQ(closed, 1);
    EXPECT_TRUE(page->hasLeft());
    const auto doc = stored(page->docId());
    EXPECT_EQ(doc.has_value(), c.stored);
    EXPECT_EQ(live(note(QStringLiteral("生理"), QStringLiteral("未命名闪卡笔记"))), c.stored);
    if (doc) {
      EXPECT_EQ(doc->content, content);
      // The cases share a title and category, hence one mirror note. Without this deletion, the
      // note left by "typed into" would make the following "typed and undone" case fail.
      awaitTask(cards->deleteDocument(page->docId()));
    }
  }
}

TEST_F(CardDocEditor, ARenamedOrRefiledDocumentTakesItsMirrorNoteAlong) {
  struct Case {
    const char* name;
    QString newTitle;     // empty: kept
    QString newCategory;  // empty: kept
  };
  const Case cases[] = {
      {"renamed", QStringLiteral("呼吸系统"), {}},
      {"re-filed", {}, QStringLiteral("生理")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FlashcardDoc doc;
    doc.id = QStringLiteral("doc_move_") + QString::fromUtf8(c.name);
    doc.title = QStringLiteral("循环系统");
    doc.category = QStringLiteral("病理");
    doc.content = QStringLiteral("心脏 == 泵血器官\n");
    // The document is first stored under its old title and category, so that there is a mirror
    // note to be moved.
    awaitTask(cards->saveDocument(doc, parseDocument(doc.content, doc.category, doc.id, doc.title)));
    ASSERT_TRUE(live(note(QStringLiteral("病理"), QStringLiteral("循环系统"))));

    CardDocEditorParams p;
    p.doc = doc;
    // Just the copy handed to the page gets the new category. The stored row still has the old
    // one, which the save needs in order to clear the note from its former chapter.
    if (!c.newCategory.isEmpty()) p.doc->category = c.newCategory;
    auto page = open(std::move(p));
    if (!c.newTitle.isEmpty()) retitle(*page, c.newTitle);
    ASSERT_EQ(awaitTask(page->save()), editing::SaveOutcome::Saved);

    const QString chapter = c.newCategory.isEmpty() ? QStringLiteral("病理") : c.newCategory;
    const QString node = c.newTitle.isEmpty() ? QStringLiteral("循环系统") : c.newTitle;
    EXPECT_FALSE(live(note(QStringLiteral("病理"), QStringLiteral("循环系统"))));
    const Json moved = note(chapter, node);
    ASSERT_TRUE(live(moved));
    EXPECT_EQ(moved["ravel"], "心脏 == 泵血器官\n");
    // Clears the way for the next case, which starts from the same title and category under
    // another id.
    awaitTask(cards->deleteDocument(doc.id));
  }
}

TEST_F(CardDocEditor, TheCardCountAndPreviewFollowEditsAfterThePause) {
  auto page = openNew();
  page->commands().run(CardDocEditorPage::commandIdPreview());
  ASSERT_TRUE(page->previewShown());
  EXPECT_EQ(page->previewList()->count(), 4);

  typeAtEnd(*page, QStringLiteral("肾 == 滤过"));
  // Nothing is parsed on the keystroke path.
  EXPECT_EQ(page->countLabel()->text(), QStringLiteral("4 张闪卡"));
  {
    // Nor on the window's thread once the pause is over: on the engine's lane, here held.
    test::HeldLane held(fx.engine().executor().io());
    clock.advance(CardDocReparser::kDebounceMs);
    // Gives a finished parse the chance to reach the label. That the label still shows 4
    // afterwards proves the parse is waiting on the held lane, not merely undelivered.
    QCoreApplication::processEvents();
    EXPECT_EQ(page->countLabel()->text(), QStringLiteral("4 张闪卡"));
    EXPECT_TRUE(page->reparser().isStale());
  }
  // The hold ended with the block above, so the parse can now run and its result arrive.
  ASSERT_TRUE(test::waitUntil([&] { return page->countLabel()->text() == QStringLiteral("5 张闪卡"); }));
  ASSERT_EQ(page->previewList()->count(), 5);
  const QString last = page->previewList()->item(4)->text();
  EXPECT_TRUE(last.startsWith(QStringLiteral("#5  ·  单向卡"))) << last.toStdString();
  EXPECT_TRUE(last.contains(QStringLiteral("Q: 肾\nA: 滤过"))) << last.toStdString();

  // The title is part of every card's path.
  retitle(*page, QStringLiteral("泌尿"));
  clock.advance(CardDocReparser::kDebounceMs);
  // Renaming leaves the count at five, so the label cannot show that the new parse is in; the
  // stale flag can.
  ASSERT_TRUE(test::waitUntil([&] { return !page->reparser().isStale(); }));
  EXPECT_TRUE(page->previewList()->item(4)->text().contains(QStringLiteral("泌尿 > 示例大纲 > 重点填空")));

  // Emptied: the drawer says how to write cards.
  page->contentField()->selectAll();
  // Typing over the selection leaves a lone "x", which has no card separator and so yields no
  // cards.
  test::typeText(page->contentField(), QStringLiteral("x"));
  clock.advance(CardDocReparser::kDebounceMs);
  ASSERT_TRUE(test::waitUntil([&] { return page->countLabel()->text() == QStringLiteral("0 张闪卡"); }));
  EXPECT_FALSE(page->previewList()->isVisible());
}

TEST_F(CardDocEditor, EachToolbarInsertionIsOneUndoStep) {
  auto page = openNew();
  const QString opening = page->contentField()->toPlainText();
  // Before the caret is placed, an insertion goes to the end.
  page->findChild<QToolButton*>(QStringLiteral("flashcard_doc_insert_heading2"))->click();
  EXPECT_EQ(page->contentField()->toPlainText(), opening + QStringLiteral("\n## "));
  // A selection becomes a cloze.
  QTextCursor c = page->contentField()->textCursor();
  const int at = static_cast<int>(opening.indexOf(QStringLiteral("高血压")));
  c.setPosition(at);
  // The anchor stays at the start and the caret moves three characters on, which selects exactly
  // the word.
  c.setPosition(at + 3, QTextCursor::KeepAnchor);
  page->contentField()->setTextCursor(c);
  page->commands().run(QStringLiteral("flashcard_doc_insert_cloze"));
  const QString wrapped = page->contentField()->toPlainText();
  EXPECT_TRUE(wrapped.contains(QStringLiteral("hypertension <=> {{高血压}}\n")));
  // The caret ends behind the closing braces: two opening braces, three characters and two closing
  // braces put it at + 7.
  EXPECT_EQ(page->contentField()->textCursor().position(), at + 7);

  // Undo goes backwards through the insertions: the cloze first, then the heading.
  page->commands().run(CardDocEditorPage::commandIdUndo());
  EXPECT_EQ(page->contentField()->toPlainText(), opening + QStringLiteral("\n## "));
  page->commands().run(CardDocEditorPage::commandIdUndo());
  EXPECT_EQ(page->contentField()->toPlainText(), opening);
  // Undoing back to the opening text also clears the unsaved state, so the page compares with what
  // was loaded and does not merely remember that edits took place.
  EXPECT_FALSE(page->session().hasUnsavedWork());
  page->commands().run(CardDocEditorPage::commandIdRedo());
  page->commands().run(CardDocEditorPage::commandIdRedo());
  EXPECT_EQ(page->contentField()->toPlainText(), wrapped);
  // The page's keys reach its commands from the field.
  QTest::keyClick(page->contentField(), Qt::Key_Z, Qt::ControlModifier);
  // One key press takes back one step: the cloze is gone and the heading stays.
  EXPECT_EQ(page->contentField()->toPlainText(), opening + QStringLiteral("\n## "));
}

TEST(CardDocEditorParamsFromArgs, OpensADocumentANewOneOrNothing) {
  const Json doc = {{"id", "doc_9"}, {"title", "心衰"}, {"category", "内科"}, {"content", "a == b"}};
  const auto fromDoc = cardDocEditorParams(Json{{"doc", doc}}, nullptr);
  ASSERT_TRUE(fromDoc && fromDoc->doc);
  EXPECT_EQ(fromDoc->doc->id, QStringLiteral("doc_9"));
  EXPECT_EQ(fromDoc->doc->category, QStringLiteral("内科"));
  // "全部" stands for the unfiltered list and is no category a document can be filed under, so it is
  // turned into "未分类".
  const auto fresh = cardDocEditorParams(Json{{"category", "全部"}}, nullptr);
  ASSERT_TRUE(fresh);
  EXPECT_FALSE(fresh->doc);
  EXPECT_EQ(fresh->category, QStringLiteral("未分类"));
  // A bare id has to be looked up, and with a null service nothing is found, so there is nothing
  // to open.
  EXPECT_FALSE(cardDocEditorParams(Json{{"docId", "doc_gone"}}, nullptr));
  // A document object without an id is refused; it does not fall back to a new document.
  EXPECT_FALSE(cardDocEditorParams(Json{{"doc", Json{{"title", "no id"}}}}, nullptr));
}

}  // namespace

namespace {

// The bar's tooltips name the keys their commands are bound to: the defaults, a key the user
// stored in the preferences, and a change made while the page is open.
TEST_F(CardDocEditor, TheBarsHintsNameTheKeysTheCommandsAreBoundTo) {
  ASSERT_TRUE(engine::storeCustomShortcut(fx.prefs(), CardDocEditorPage::commandIdSave(),
                                          {QKeySequence(QStringLiteral("Ctrl+Alt+S"))}));
  auto page = openNew();
  auto tip = [&](const char* name) { return page->findChild<QToolButton*>(QString::fromLatin1(name))->toolTip(); };
  EXPECT_EQ(tip("CardDocSave"), QStringLiteral("保存 (Ctrl+Alt+S)"));
  EXPECT_EQ(tip("CardDocStartReview"), QStringLiteral("开始复习 (Ctrl+Enter)"));
  EXPECT_TRUE(tip("flashcard_doc_insert_heading2").endsWith(QStringLiteral(" (Alt+5)")));
  // The tooltip is read straight after this call with no wait between, so the open page has to
  // update its hints at once.
  ASSERT_TRUE(engine::storeCustomShortcut(fx.prefs(), QStringLiteral("flashcard_doc_insert_heading2"),
                                          {QKeySequence(QStringLiteral("Ctrl+Shift+2"))}));
  EXPECT_TRUE(tip("flashcard_doc_insert_heading2").endsWith(QStringLiteral(" (Ctrl+Shift+2)")));
  // Removing the stored key brings back the default, Ctrl+S, again while the page is open.
  ASSERT_TRUE(engine::clearCustomShortcut(fx.prefs(), CardDocEditorPage::commandIdSave()));
  EXPECT_EQ(tip("CardDocSave"), QStringLiteral("保存 (Ctrl+S)"));
}

}  // namespace

namespace {

// Once the user has placed the caret, the range selected in the text is the page's selection
// (the frame's one selection owner), and the toolbar wraps what it holds; before, none is held.
TEST_F(CardDocEditor, TheSelectedRangeOfTheTextIsThePagesSelection) {
  auto page = openNew();
  const QString content = CardDocText::contentRange();
  EXPECT_FALSE(page->selection().textRangeIn(content).has_value());
  QTest::mouseClick(page->contentField()->viewport(), Qt::LeftButton, {}, QPoint(5, 5));
  // A click leaves just a caret, yet a range is now held: what counts is that the caret was
  // placed, not that text is selected.
  ASSERT_TRUE(page->selection().textRangeIn(content).has_value());
  const QString opening = page->contentField()->toPlainText();
  const int at = static_cast<int>(opening.indexOf(QStringLiteral("前降支")));
  QTextCursor c = page->contentField()->textCursor();
  // Selected backwards on purpose, with the anchor at the end and the caret at the start. The
  // page's range must still come out as start, then end.
  c.setPosition(at + 3);
  c.setPosition(at, QTextCursor::KeepAnchor);
  page->contentField()->setTextCursor(c);
  EXPECT_EQ(page->selection().textRange(), (editing::SelectionOwner::TextRange{content, at, at + 3}));
  page->commands().run(QStringLiteral("flashcard_doc_insert_cloze"));
  // The sample already has this word in a cloze, and the selection covers the word without its
  // braces. Wrapping exactly that range therefore gives two pairs on either side.
  EXPECT_TRUE(page->contentField()->toPlainText().contains(QStringLiteral("{{{{前降支}}}}")));
}

}  // namespace
