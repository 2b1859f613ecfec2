#include "document/ui/docx_editor_page.h"
#include "edit_lease_registry.h"

#include "../../editing/fake_editor_clock.h"
#include "accounts/core/account_scope.h"
#include "base/async_scope.h"
#include "base/await.h"
#include "base/json.h"
#include "channel/messenger.h"
#include "channel/method_channel.h"
#include "document/ui/document_ui.h"
#include "document/ui/docx_find_module.h"
#include "document/ui/docx_ink.h"
#include "document/ui/docx_outline_module.h"
#include "document/ui/docx_quiz.h"
#include "document/core/docx_text_bridge.h"
#include "document/ui/docx_text_target.h"
#include "document/docx_fixture.h"
#include "editing/core/editor_session.h"
#include "engine/command_registry.h"
#include "ink/ui/drawing_toolbar.h"
#include "flashcards/core/flashcard_service.h"
#include "ink/core/ink_controller.h"
#include "kit/kit_test_host.h"
#include "kit/menu_driver.h"
#include "kit/ui/context_menu.h"
#include "kit/ui/toolbar_parts.h"
#include "kit/ui/widget_style.h"
#include "mindmap/host/mind_map_edit_lease.h"
#include "notes/core/document_recovery_service.h"
#include "notes/notes_fixture.h"
#include "platform/pref_keys.h"
#include "platform/preference_store.h"
#include "richtext/ui/floating_text_toolbar.h"
#include "richtext/core/formula_renderer.h"
#include "ai/core/pdf_text.h"
#include "notes/core/note_document_store.h"
#include "notes/core/note_search_text.h"
#include "notes/core/storage_service.h"
#include "seams/ui/document_editor_seam.h"
#include "support/await_task.h"
#include "support/held_lane.h"
#include "support/widget_input.h"

#include <QAbstractTextDocumentLayout>
#include <QDateTime>
#include <QFontInfo>
#include <QScrollBar>
#include <QDir>
#include <QApplication>
#include <QBuffer>
#include <QImage>
#include <QClipboard>
#include <QFile>
#include <QVBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QSignalSpy>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>
#include <QStackedWidget>
#include <QTabBar>
#include <QTextBlock>
#include <QToolButton>
#include <QTextDocument>
#include <QTextImageFormat>
#include <QTextTable>
#include <QTextLayout>
#include <QSet>
#include <QUrl>
#include <QTextEdit>

#include <gtest/gtest.h>

#include <map>

using namespace hz;
using namespace hz::document;
using test::awaitTask;

namespace {

// The window's note store as the page's Word notes reach it: what it holds, how many writes
// it took, and its writes held until released.
class StoredNotes {
 public:
  explicit StoredNotes(test::NotesFixture& fx) : fx_(fx) {
    QObject::connect(&fx.store(), &notes::StorageService::notesChanged, &fx.engine(), [this] { ++stored; });
  }
  // The document JSON of the note stored under `node` in the Word notes, or nothing.
  std::optional<QString> ravel(const QString& node) const {
    const auto r = test::awaitTask(fx_.store().loadContent(kWordNotesBook, QString(), node));
    if (!r || notes::memberOrNull(*r, "ravel").is_null()) return std::nullopt;
    return notes::mapPartText(*r);
  }
  // Its text, as the editor shows it.
  QString storedText(const QString& node) const {
    const auto text = ravel(node);
    const auto j = text ? base::parseJsonObject(*text) : std::nullopt;
    return j ? DocxDocument::fromJson(*j).toMarkdown() : QString();
  }
  // Holds the store's writes (they wait for the store's worker) until release().
  void hold() { held_.emplace(fx_.engine().executor().io()); }
  void release() { held_.reset(); }
  int stored = 0;  // the notes written so far

 private:
  test::NotesFixture& fx_;
  std::optional<test::HeldLane> held_;
};

class DocxEditor : public ::testing::Test {
 protected:
  engine::CommandRegistry windowCommands;  // the window's registry, which the pages take
  DocxEditor() {
    fx.signIn();
    fx.prefs().setInt(platform::prefs::kFlashcardAutoSaveSeconds.key(), 1);
  }

  static flashcards::FlashcardService::Options quiet() {
    flashcards::FlashcardService::Options o;
    o.pushDelay = std::chrono::hours(1);
    return o;
  }

  std::unique_ptr<DocxEditorPage> open(DocxEditorParams params, editing::EditLeaseClient* lease = nullptr) {
    DocxEditorServices s;
    s.commands = &windowCommands;
    s.lease = lease;
    s.documents = &fx.engine().get<notes::NoteDocuments>();
    s.cards = cards.get();
    s.prefs = &fx.prefs();
    s.recovery = &fx.recovery();
    s.accountScope = [this] { return fx.engine().get<accounts::AccountScopedDb>().currentScope(); };
    s.toast = [this](const QString& text, kit::ToastKind) { toasts << text; };
    s.clock = &clock;
    s.checkDraftOnShow = false;
    s.openPath = [this](QWidget*, const QString&, const QString&) { return openAnswer; };
    s.savePath = [this](QWidget*, const QString&, const QString&, const QString&) { return saveAnswer; };
    s.askFormula = [this](QWidget*) -> base::Task<std::optional<QString>> { co_return typedFormula; };
    s.formulas = formulas;
    s.confirmInkLoss = confirmInkLoss;
    auto page = std::make_unique<DocxEditorPage>(std::move(params), std::move(s));
    page->resize(1100, 760);
    page->show();
    return page;
  }
  std::unique_ptr<DocxEditorPage> openCloud(const QString& title, const QString& text = {}) {
    DocxEditorParams p;
    p.document = DocxDocument(title, {DocxBlock(text, DocxBlockType::paragraph)});
    p.origin = DocxOrigin::CloudNote;
    return open(std::move(p));
  }

  static void typeAtEnd(DocxEditorPage& page, const QString& text) {
    page.editor()->setFocus();
    page.editor()->moveCursor(QTextCursor::End);
    test::typeText(page.editor(), text);
  }
  static void key(DocxEditorPage& page, Qt::Key k, Qt::KeyboardModifiers m = Qt::NoModifier) {
    QTest::keyClick(page.editor(), k, m);
  }
  static QStringList lines(DocxEditorPage& page) { return page.plainText().split(QLatin1Char('\n')); }

  test::NotesFixture fx;
  test::FakeEditorClock clock;
  StoredNotes notes{fx};
  QString openAnswer;  // what the open panel answers
  QString saveAnswer;  // what the save panel answers
  std::optional<QString> typedFormula;  // what the formula dialog answers
  richtext::FormulaRenderer* formulas = nullptr;  // the formulas typeset, when a test gives one
  std::function<base::Task<bool>(QWidget*, int)> confirmInkLoss;  // the question before ink goes
  std::unique_ptr<flashcards::FlashcardService> cards = std::make_unique<flashcards::FlashcardService>(
      fx.prefs(), fx.engine().get<accounts::AccountScopedDb>(), &fx.client(), &fx.store(), quiet());
  QStringList toasts;
};

}  // namespace

TEST_F(DocxEditor, TypingDuringAHeldAutosaveStaysUnsavedAndIsStoredNext) {
  auto page = openCloud(QStringLiteral("病理学"));
  typeAtEnd(*page, QStringLiteral("炎症"));
  EXPECT_TRUE(page->hasUnsavedChanges());
  notes.hold();
  // The autosave waits for a pause in typing, then starts and is held in the store.
  clock.advance(10000);
  ASSERT_TRUE(QTest::qWaitFor([&] { return page->session().saveSession().isSaving(); }, 5000));
  // A burst of typing while the save is still running.
  typeAtEnd(*page, QStringLiteral("渗出"));
  notes.release();
  ASSERT_TRUE(QTest::qWaitFor([&] { return !page->session().saveSession().isSaving(); }, 5000));
  EXPECT_TRUE(notes.storedText(QStringLiteral("病理学")).contains(QStringLiteral("炎症")));
  EXPECT_FALSE(notes.storedText(QStringLiteral("病理学")).contains(QStringLiteral("渗出")));
  // What was typed during the save is still unsaved: the badge, and the next autosave.
  EXPECT_TRUE(page->hasUnsavedChanges());
  EXPECT_TRUE(page->ribbon().unsavedBadge()->isVisible());
  clock.advance(10000);
  ASSERT_TRUE(QTest::qWaitFor([&] { return notes.storedText(QStringLiteral("病理学")).contains(QStringLiteral("渗出")); }, 5000));
  ASSERT_TRUE(QTest::qWaitFor([&] { return !page->hasUnsavedChanges(); }, 5000));
  EXPECT_FALSE(page->ribbon().unsavedBadge()->isVisible());
}

TEST_F(DocxEditor, ACaretMoveIsNotAChange) {
  auto page = openCloud(QStringLiteral("笔记"), QStringLiteral("第一行\n第二行"));
  ASSERT_FALSE(page->hasUnsavedChanges());
  page->editor()->setFocus();
  key(*page, Qt::Key_Down);
  key(*page, Qt::Key_End);
  key(*page, Qt::Key_Home, Qt::ShiftModifier);
  EXPECT_FALSE(page->hasUnsavedChanges());
  EXPECT_FALSE(page->ribbon().unsavedBadge()->isVisible());
  clock.advance(20000);
  EXPECT_EQ(notes.stored, 0);
}

TEST_F(DocxEditor, NumberingAndListsContinueAndEndByKeys) {
  auto page = openCloud(QStringLiteral("列表"));
  page->editor()->clear();
  typeAtEnd(*page, QStringLiteral("1. 发热"));
  key(*page, Qt::Key_Return);
  test::typeText(page->editor(), QStringLiteral("咳嗽"));
  key(*page, Qt::Key_Return);
  EXPECT_EQ(lines(*page), (QStringList{QStringLiteral("1. 发热"), QStringLiteral("2. 咳嗽"), QStringLiteral("3. ")}));
  // Enter on an empty item ends the list; the line stays, empty.
  key(*page, Qt::Key_Return);
  EXPECT_EQ(lines(*page), (QStringList{QStringLiteral("1. 发热"), QStringLiteral("2. 咳嗽"), QString()}));
  test::typeText(page->editor(), QStringLiteral("- [x] 查体"));
  key(*page, Qt::Key_Return);
  EXPECT_EQ(lines(*page).last(), QStringLiteral("- [ ] "));
  // Backspace right after a lone marker takes the whole marker.
  key(*page, Qt::Key_Backspace);
  EXPECT_EQ(lines(*page).last(), QString());
  // Shift+Enter is a plain break inside a list.
  test::typeText(page->editor(), QStringLiteral("- 乏力"));
  key(*page, Qt::Key_Return, Qt::ShiftModifier);
  EXPECT_FALSE(page->plainText().endsWith(QStringLiteral("- ")));
  // A numbering style of the menu writes its prefix, never its id.
  page->editor()->moveCursor(QTextCursor::Start);
  ASSERT_TRUE(page->commands().run(QStringLiteral("docx_numbering_chinese_dun")));
  EXPECT_EQ(lines(*page).first(), QStringLiteral("一、发热"));
  EXPECT_FALSE(page->plainText().contains(QStringLiteral("chinese_dun")));
  ASSERT_TRUE(page->commands().run(QStringLiteral("docx_numbering_clear")));
  EXPECT_EQ(lines(*page).first(), QStringLiteral("发热"));
  // The numbered button on a selection of lines counts them.
  page->editor()->selectAll();
  ASSERT_TRUE(page->commands().run(QStringLiteral("docx_numbers")));
  EXPECT_TRUE(lines(*page)[1].startsWith(QStringLiteral("2. ")));
  EXPECT_TRUE(page->hasUnsavedChanges());
}

// A list numbered by keys comes back numbered as it was typed when the note opens again.
TEST_F(DocxEditor, ANumberedListReopensNumberedAsTyped) {
  {
    auto page = openCloud(QStringLiteral("心腔"));
    page->editor()->clear();
    typeAtEnd(*page, QStringLiteral("1. 右心房"));
    key(*page, Qt::Key_Return);
    test::typeText(page->editor(), QStringLiteral("右心室"));
    key(*page, Qt::Key_Return);
    test::typeText(page->editor(), QStringLiteral("左心房"));
    ASSERT_EQ(awaitTask(page->save(false)), editing::SaveOutcome::Saved);
  }
  const std::optional<QString> ravel = notes.ravel(QStringLiteral("心腔"));
  ASSERT_TRUE(ravel);
  DocxEditorParams p;
  p.document = DocxDocument::fromJson(*base::parseJsonObject(*ravel));
  p.origin = DocxOrigin::CloudNote;
  auto page = open(std::move(p));
  EXPECT_EQ(lines(*page).mid(0, 3),
            (QStringList{QStringLiteral("1. 右心房"), QStringLiteral("2. 右心室"), QStringLiteral("3. 左心房")}));
  EXPECT_FALSE(page->hasUnsavedChanges());
}

TEST_F(DocxEditor, InTextCardsReachTheCardStoreOnSave) {
  auto page = openCloud(QStringLiteral("心血管"));
  page->editor()->clear();
  typeAtEnd(*page, QStringLiteral("心肌梗死 == 冠状动脉急性缺血坏死"));
  key(*page, Qt::Key_Return);
  test::typeText(page->editor(), QStringLiteral("青霉素主要通过抑制细胞壁合成发挥作用"));
  // The cloze command on a selected word.
  QTextCursor c = page->editor()->textCursor();
  const int at = static_cast<int>(page->plainText().indexOf(QStringLiteral("细胞壁合成")));
  c.setPosition(at);
  c.setPosition(at + 5, QTextCursor::KeepAnchor);
  page->editor()->setTextCursor(c);
  ASSERT_TRUE(page->commands().run(QStringLiteral("docx_cloze")));
  EXPECT_TRUE(page->plainText().contains(QStringLiteral("{{细胞壁合成}}")));
  // The drawer follows after the pause, not on the keystroke.
  QSignalSpy parsed(page.get(), &DocxEditorPage::cardsChanged);
  clock.advance(DocxEditorPage::kCardParsePauseMs);
  ASSERT_GE(parsed.count(), 1);
  ASSERT_EQ(page->docCards().size(), 2u);
  EXPECT_TRUE(cards->db().getCardsByDocId(page->cardDocId()).empty());
  const editing::SaveOutcome outcome = awaitTask(page->save(true));
  ASSERT_EQ(outcome, editing::SaveOutcome::Saved);
  const auto stored = cards->db().getCardsByDocId(page->cardDocId());
  ASSERT_EQ(stored.size(), 2u);
  QStringList answers;
  for (const auto& card : stored) answers << card.answer;
  EXPECT_TRUE(answers.contains(QStringLiteral("冠状动脉急性缺血坏死")));
  EXPECT_TRUE(answers.contains(QStringLiteral("细胞壁合成")));
  EXPECT_EQ(page->cardDocId(), QStringLiteral("docx_cloud_心血管"));
  EXPECT_TRUE(toasts.contains(QStringLiteral("已成功保存并同步至云端")));
}

TEST_F(DocxEditor, APathFromACloudNoteIsNeverWritten) {
  QTemporaryDir dir;
  const QString victim = dir.filePath(QStringLiteral("victim.txt"));
  {
    QFile f(victim);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("keep");
  }
  // The note as another computer (or a server) stored it, with a path inside.
  DocxDocument stored(QStringLiteral("外来笔记"), {DocxBlock(QStringLiteral("正文"), DocxBlockType::paragraph)}, victim, false);
  seams::DocumentEditorParams sp;
  sp.title = QStringLiteral("外来笔记");
  sp.isLocal = false;
  sp.noteRavel = QString::fromUtf8(stored.toJsonText());
  auto page = open(docxEditorParamsFor(sp));
  EXPECT_FALSE(page->writablePath().has_value());
  typeAtEnd(*page, QStringLiteral("新内容"));
  ASSERT_EQ(awaitTask(page->save(true)), editing::SaveOutcome::Saved);
  EXPECT_TRUE(notes.storedText(QStringLiteral("外来笔记")).contains(QStringLiteral("新内容")));
  QFile f(victim);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  EXPECT_EQ(f.readAll(), QByteArray("keep"));
  EXPECT_FALSE(QFile::exists(victim + QStringLiteral(".md")));

  // With the cloud switched off there is nowhere to write: the save fails and says so.
  ASSERT_TRUE(page->commands().run(QStringLiteral("docx_cloud")));
  typeAtEnd(*page, QStringLiteral("再改"));
  toasts.clear();
  EXPECT_EQ(awaitTask(page->save(true)), editing::SaveOutcome::Failed);
  EXPECT_TRUE(page->hasUnsavedChanges());
  ASSERT_FALSE(toasts.isEmpty());
  EXPECT_TRUE(toasts.first().startsWith(QStringLiteral("保存失败")));
  EXPECT_FALSE(toasts.contains(QStringLiteral("已成功保存至本地")));
  EXPECT_FALSE(QFile::exists(victim + QStringLiteral(".md")));
}

TEST_F(DocxEditor, ALocalWordFileSavesToItsMarkdownSibling) {
  QTemporaryDir dir;
  const QString docx = dir.filePath(QStringLiteral("notes.docx"));
  DocxEditorParams p;
  p.document = DocxDocument(QStringLiteral("notes"), {DocxBlock(QStringLiteral("原文"), DocxBlockType::paragraph)}, docx, true);
  p.origin = DocxOrigin::LocalFile;
  auto page = open(std::move(p));
  ASSERT_EQ(page->writablePath(), docx);
  typeAtEnd(*page, QStringLiteral("补充"));
  ASSERT_EQ(awaitTask(page->save(true)), editing::SaveOutcome::Saved);
  EXPECT_FALSE(QFile::exists(docx));
  QFile md(dir.filePath(QStringLiteral("notes.md")));
  ASSERT_TRUE(md.open(QIODevice::ReadOnly));
  const QString written = QString::fromUtf8(md.readAll());
  EXPECT_TRUE(written.contains(QStringLiteral("原文")));
  EXPECT_TRUE(written.contains(QStringLiteral("补充")));
  EXPECT_TRUE(toasts.contains(QStringLiteral("已成功保存至本地")));
}

// Every file the Word editor writes (the Markdown beside a Word file, 另存为, the exports) is
// readable by its owner only, as every other file the program writes.
TEST_F(DocxEditor, TheFilesItWritesAreTheOwnersOnly) {
  QTemporaryDir dir;
  const QString docx = dir.filePath(QStringLiteral("notes.docx"));
  DocxEditorParams p;
  p.document = DocxDocument(QStringLiteral("notes"), {DocxBlock(QStringLiteral("原文"), DocxBlockType::paragraph)}, docx, true);
  p.origin = DocxOrigin::LocalFile;
  auto page = open(std::move(p));
  typeAtEnd(*page, QStringLiteral("补充"));
  ASSERT_EQ(awaitTask(page->save(true)), editing::SaveOutcome::Saved);
  QStringList written{dir.filePath(QStringLiteral("notes.md"))};
  for (const char* format : {"md", "txt", "pdf"}) {
    saveAnswer = dir.filePath(QStringLiteral("导出.") + QString::fromLatin1(format));
    page->exportAs(QString::fromLatin1(format));
    written << saveAnswer;
  }
  saveAnswer = dir.filePath(QStringLiteral("另存.md"));
  awaitTask(page->saveAs());
  written << saveAnswer;
  for (const QString& path : written) {
    SCOPED_TRACE(path.toStdString());
    ASSERT_TRUE(QFileInfo(path).size() > 0);
    EXPECT_EQ(QFile::permissions(path) & ~(QFileDevice::ReadUser | QFileDevice::WriteUser),
              QFileDevice::ReadOwner | QFileDevice::WriteOwner);
  }
}

TEST_F(DocxEditor, UndoStepsBackOverPausesAndBoldRoundTrips) {
  auto page = openCloud(QStringLiteral("史"));
  page->editor()->clear();
  clock.advance(DocxEditorPage::kHistoryPauseMs);
  typeAtEnd(*page, QStringLiteral("第一"));
  clock.advance(DocxEditorPage::kHistoryPauseMs);
  typeAtEnd(*page, QStringLiteral("第二"));
  // Undo at once: the state with both words is recorded first, then the first alone shows.
  ASSERT_TRUE(page->commands().run(QStringLiteral("undo")));
  EXPECT_EQ(page->plainText(), QStringLiteral("第一"));
  ASSERT_TRUE(page->commands().run(QStringLiteral("redo")));
  EXPECT_EQ(page->plainText(), QStringLiteral("第一第二"));
  page->editor()->selectAll();
  QTest::keyClick(page->editor(), Qt::Key_B, Qt::ControlModifier);
  EXPECT_EQ(page->markup(), QStringLiteral("**第一第二**"));
  ASSERT_TRUE(page->commands().run(QStringLiteral("undo")));
  EXPECT_EQ(page->markup(), QStringLiteral("第一第二"));
}

TEST_F(DocxEditor, ColoursFamiliesAndClearingActOnTheSelectionOnly) {
  auto page = openCloud(QStringLiteral("色"));
  page->editor()->clear();
  typeAtEnd(*page, QStringLiteral("甲乙丙"));
  QTextCursor c(page->editor()->document());
  c.setPosition(1);
  c.setPosition(2, QTextCursor::KeepAnchor);
  page->editor()->setTextCursor(c);
  // The bar over the selection follows it.
  ASSERT_NE(page->floatingToolbar(), nullptr);
  EXPECT_TRUE(page->floatingToolbar()->isVisible());
  page->textModule().applyTextColor(0xFF2563EB);
  page->textModule().setFontFamily(QStringLiteral("Noto Serif"));
  const QString styled = page->markup();
  EXPECT_TRUE(styled.startsWith(QStringLiteral("甲<font"))) << styled.toStdString();
  EXPECT_TRUE(styled.contains(QStringLiteral("Noto Serif")));
  EXPECT_TRUE(styled.endsWith(QStringLiteral("</font>丙"))) << styled.toStdString();
  // Without a selection the colour only becomes the button's; the text is unchanged.
  page->editor()->moveCursor(QTextCursor::End);
  EXPECT_FALSE(page->floatingToolbar()->isVisible());
  page->textModule().applyTextColor(0xFF16A34A);
  EXPECT_EQ(page->markup(), styled);
  page->editor()->selectAll();
  page->textModule().clearSelectionFormat();
  EXPECT_FALSE(page->markup().contains(QStringLiteral("color")));
  EXPECT_TRUE(page->markup().contains(QStringLiteral("Noto Serif")));
}

TEST_F(DocxEditor, ANarrowRibbonFoldsByItsSelectedTab) {
  auto page = openCloud(QStringLiteral("窄"));
  const int selected = page->ribbon().selectedTab();
  // Wide: the selected tab again keeps the row shown; there is no fold button.
  Q_EMIT page->ribbon().tabs()->tabBarClicked(selected);
  EXPECT_TRUE(page->ribbon().rows()->isVisible());
  EXPECT_FALSE(page->ribbon().collapseButton()->isVisible());
  page->resize(560, 700);
  EXPECT_TRUE(page->ribbon().collapseButton()->isVisible());
  Q_EMIT page->ribbon().tabs()->tabBarClicked(selected);
  EXPECT_FALSE(page->ribbon().rows()->isVisible());
  EXPECT_EQ(page->ribbon().collapseButton()->toolTip(), QStringLiteral("展开工具条"));
  Q_EMIT page->ribbon().tabs()->tabBarClicked(selected);
  EXPECT_TRUE(page->ribbon().rows()->isVisible());
  // Another tab shows its row unfolded.
  page->ribbon().setCollapsed(true);
  Q_EMIT page->ribbon().tabs()->tabBarClicked(0);
  EXPECT_EQ(page->ribbon().selectedTab(), 0);
  EXPECT_TRUE(page->ribbon().rows()->isVisible());
}

TEST_F(DocxEditor, FindCountsLiterallyAndReplaceAllReplacesEveryMatch) {
  auto page = openCloud(QStringLiteral("查"), QStringLiteral("ECG ecg a.b axb"));
  page->find().setShown(true);
  page->find().field()->setText(QStringLiteral("ecg"));
  EXPECT_EQ(page->find().label()->text(), QStringLiteral("1 / 2 处匹配"));
  page->find().field()->setText(QStringLiteral("a.b"));
  EXPECT_EQ(page->find().matchCount(), 1);
  page->find().field()->setText(QStringLiteral(" ecg "));
  page->find().replaceField()->setText(QStringLiteral("E"));
  page->find().replaceAll();
  EXPECT_TRUE(page->plainText().startsWith(QStringLiteral("E E a.b")));
  EXPECT_TRUE(toasts.contains(QStringLiteral("已完成批量替换，替换了 2 处")));
  EXPECT_EQ(page->find().label()->text(), QStringLiteral("无匹配"));
}

TEST_F(DocxEditor, AnInkStrokeIsAnUndoStepOfItsOwn) {
  auto page = openCloud(QStringLiteral("墨"));
  page->editor()->clear();
  clock.advance(DocxEditorPage::kHistoryPauseMs);
  // Typed without a pause, then a stroke: undo takes the stroke alone, redo brings it back.
  typeAtEnd(*page, QStringLiteral("a"));
  page->ink().selectTool(ink::DrawingTool::pen);
  QWidget* overlay = page->inkOverlay();
  QTest::mousePress(overlay, Qt::LeftButton, {}, QPoint(120, 120));
  QTest::mouseMove(overlay, QPoint(160, 150));
  QTest::mouseMove(overlay, QPoint(200, 180));
  QTest::mouseRelease(overlay, Qt::LeftButton, {}, QPoint(200, 180));
  ASSERT_EQ(page->strokeCount(), 1);
  EXPECT_TRUE(page->hasUnsavedChanges());
  ASSERT_TRUE(page->commands().run(QStringLiteral("undo")));
  EXPECT_EQ(page->strokeCount(), 0);
  EXPECT_EQ(page->plainText(), QStringLiteral("a"));
  ASSERT_TRUE(page->commands().run(QStringLiteral("redo")));
  EXPECT_EQ(page->strokeCount(), 1);
  EXPECT_EQ(page->plainText(), QStringLiteral("a"));
  // Clearing all ink is one step too.
  page->clearAllStrokes();
  EXPECT_EQ(page->strokeCount(), 0);
  ASSERT_TRUE(page->commands().run(QStringLiteral("undo")));
  EXPECT_EQ(page->strokeCount(), 1);
}

// The ink lies on the sheet: scrolled, a stroke moves exactly as far as the text under it.
TEST_F(DocxEditor, InkScrollsWithTheTextUnderIt) {
  QStringList lines;
  for (int i = 0; i < 200; ++i) lines << QStringLiteral("第%1行").arg(i);
  auto page = openCloud(QStringLiteral("墨"), lines.join(QLatin1Char('\n')));
  QTextEdit* e = page->editor();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(page.get()));
  page->ink().selectTool(ink::DrawingTool::pen);
  page->ink().updateColor(0xFFDC2626);
  page->ink().updateWidth(2.0);
  // A red stroke in the right margin, where no text is, at y 300 of the unscrolled sheet.
  QWidget* overlay = page->inkOverlay();
  const int right = e->viewport()->width() - 15;
  QTest::mousePress(overlay, Qt::LeftButton, {}, QPoint(right - 40, 300));
  for (int x = right - 35; x <= right; x += 5) QTest::mouseMove(overlay, QPoint(x, 300));
  QTest::mouseRelease(overlay, Qt::LeftButton, {}, QPoint(right, 300));
  ASSERT_EQ(page->strokeCount(), 1);
  const auto redRowNear = [&](int y) {
    const QImage shown = e->grab(e->viewport()->geometry()).toImage();
    for (int row = y - 3; row <= y + 3; ++row)
      for (int x = right - 30; x < right - 10; ++x) {
        const QColor c = shown.pixelColor(x, row);
        if (c.red() > 180 && c.green() < 110 && c.blue() < 110) return true;
      }
    return false;
  };
  ASSERT_TRUE(redRowNear(300));
  for (int scrolled : {120, 40}) {
    e->verticalScrollBar()->setValue(scrolled);
    QCoreApplication::processEvents();
    EXPECT_TRUE(redRowNear(300 - scrolled)) << scrolled;
    EXPECT_FALSE(redRowNear(300)) << scrolled;
    EXPECT_FALSE(redRowNear(300 - 2 * scrolled)) << scrolled;
  }
}

// The paper's text is the document's base size, also once the page sits in a window of
// another font, and after the base size was stepped.
TEST_F(DocxEditor, TheBaseFontHoldsInAWindowOfAnotherFont) {
  auto page = openCloud(QStringLiteral("字号"), QStringLiteral("正文"));
  const auto shownPixels = [&] {
    return QFontInfo(page->editor()->document()->defaultFont()).pixelSize();
  };
  EXPECT_EQ(shownPixels(), 15);
  QWidget window;
  window.setFont(QFont(page->font().family(), 9));
  page->setParent(&window);
  window.show();
  QCoreApplication::processEvents();
  EXPECT_EQ(shownPixels(), 15);
  page->textModule().stepFontSize(+1);
  window.setFont(QFont(page->font().family(), 10));
  QCoreApplication::processEvents();
  EXPECT_EQ(shownPixels(), 16);
  // An undo step puts the size back that the step before it had.
  ASSERT_TRUE(page->commands().run(QStringLiteral("undo")));
  EXPECT_EQ(shownPixels(), 15);
  page->setParent(nullptr);
}

// Undo puts the cards of the text back with it: a save right after stores what the text says.
TEST_F(DocxEditor, AnUndoneEditOfACardIsNotStoredBySaving) {
  auto page = openCloud(QStringLiteral("心功能"), QStringLiteral("前负荷 == 心室舒张末期容积"));
  clock.advance(DocxEditorPage::kCardParsePauseMs);
  page->find().field()->setText(QStringLiteral("心室"));
  page->find().replaceField()->setText(QStringLiteral("心房"));
  page->find().replaceAll();
  clock.advance(DocxEditorPage::kCardParsePauseMs);
  ASSERT_EQ(page->docCards().size(), 1u);
  ASSERT_EQ(page->docCards().front().answer, QStringLiteral("心房舒张末期容积"));
  ASSERT_TRUE(page->commands().run(QStringLiteral("undo")));
  ASSERT_TRUE(page->plainText().contains(QStringLiteral("心室舒张末期容积")));
  ASSERT_EQ(awaitTask(page->save(false)), editing::SaveOutcome::Saved);
  const auto stored = cards->db().getCardsByDocId(page->cardDocId());
  ASSERT_EQ(stored.size(), 1u);
  EXPECT_EQ(stored.front().answer, QStringLiteral("心室舒张末期容积"));
  // The drawer shows the cards of the text on screen too.
  ASSERT_EQ(page->docCards().size(), 1u);
  EXPECT_EQ(page->docCards().front().answer, QStringLiteral("心室舒张末期容积"));
}

// The line spacing holds over every road that puts another whole document into the page.
TEST_F(DocxEditor, TheLineSpacingHoldsWhenAnotherDocumentComesIn) {
  QTemporaryDir dir;
  const QString md = dir.filePath(QStringLiteral("讲义.md"));
  {
    QFile f(md);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(QStringLiteral("# 讲义\n第一行\n第二行").toUtf8());
  }
  openAnswer = md;
  const QString draft = DocxDocument(QStringLiteral("行距"), {DocxBlock(QStringLiteral("草稿一"), DocxBlockType::heading1),
                                                              DocxBlock(QStringLiteral("草稿二"), DocxBlockType::paragraph)})
                            .toJsonText();
  const std::pair<const char*, std::function<void(DocxEditorPage&)>> roads[] = {
      {"draft", [&](DocxEditorPage& p) { p.loadText(draft, editing::LoadedAs::Draft); }},
      {"new", [](DocxEditorPage& p) { awaitTask(p.newDocument()); }},
      {"open", [](DocxEditorPage& p) { awaitTask(p.openLocalFile()); }},
  };
  for (const auto& [name, road] : roads) {
    auto page = openCloud(QStringLiteral("行距"), QStringLiteral("一\n二"));
    page->textModule().setLineHeight(2.0);
    road(*page);
    int blocks = 0;
    for (QTextBlock b = page->editor()->document()->begin(); b.isValid(); b = b.next(), ++blocks) {
      EXPECT_EQ(b.blockFormat().lineHeightType(), int(QTextBlockFormat::ProportionalHeight)) << name;
      EXPECT_DOUBLE_EQ(b.blockFormat().lineHeight(), 200.0) << name;
    }
    EXPECT_GE(blocks, 1) << name;
  }
}

TEST_F(DocxEditor, ADraftLeftByARunThatEndedUnsavedIsOfferedBack) {
  // The note as the store holds it: both openings read the same record.
  const DocxDocument stored(QStringLiteral("急救"), {DocxBlock(QStringLiteral("心肺复苏"), DocxBlockType::paragraph)});
  const auto openStored = [&] {
    DocxEditorParams p;
    p.document = stored;
    p.origin = DocxOrigin::CloudNote;
    return open(std::move(p));
  };
  {
    auto page = openStored();
    typeAtEnd(*page, QStringLiteral("按压深度5厘米"));
    // The run ends without a save (as a kill would, once the draft is on disk).
    awaitTask(fx.recovery().emergencyFlushAll(false));
    EXPECT_EQ(notes.stored, 0);
  }
  auto page = openStored();
  EXPECT_FALSE(page->plainText().contains(QStringLiteral("按压深度")));
  const editing::RecoveryOutcome outcome = awaitTask(page->session().checkDraft());
  EXPECT_EQ(outcome, editing::RecoveryOutcome::Restored);
  EXPECT_TRUE(page->plainText().contains(QStringLiteral("按压深度5厘米")));
  EXPECT_TRUE(page->hasUnsavedChanges());
  EXPECT_TRUE(toasts.contains(QStringLiteral("已为您自动恢复上次意外退出未保存的 Word 笔记")));
}

TEST_F(DocxEditor, AnUndecodableNoteIsStoredAgainOnlyAfterAnEdit) {
  seams::DocumentEditorParams sp;
  sp.title = QStringLiteral("旧笔记");
  sp.isLocal = false;
  sp.noteRavel = QStringLiteral("{broken json 原始内容");
  DocxEditorParams p = docxEditorParamsFor(sp);
  ASSERT_TRUE(p.undecodable);
  auto page = open(std::move(p));
  EXPECT_TRUE(page->plainText().contains(QStringLiteral("原始内容")));
  clock.advance(60000);
  awaitTask(fx.recovery().emergencyFlushAll(true));
  EXPECT_EQ(notes.stored, 0);
  typeAtEnd(*page, QStringLiteral("补记"));
  clock.advance(60000);
  ASSERT_TRUE(QTest::qWaitFor([&] { return notes.storedText(QStringLiteral("旧笔记")).contains(QStringLiteral("补记")); }, 5000));
}

QByteArray pngBytes() {
  QImage image(40, 20, QImage::Format_ARGB32);
  image.fill(Qt::red);
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
  return bytes;
}

TEST_F(DocxEditor, TablesAndPicturesThatASaveWouldFlattenAreNamedBeforehand) {
  DocxEditorParams p;
  p.document = DocxDocument(QStringLiteral("讲义"),
                            {DocxBlock(QStringLiteral("表"), DocxBlockType::table, std::nullopt, std::nullopt,
                                       std::vector<QStringList>{{QStringLiteral("a"), QStringLiteral("b")}}),
                             DocxBlock(QStringLiteral("图 1"), DocxBlockType::image, std::nullopt, std::nullopt, std::nullopt,
                                       pngBytes())});
  p.origin = DocxOrigin::CloudNote;
  auto page = open(std::move(p));
  EXPECT_TRUE(page->lossyBanner()->isVisible());
  EXPECT_TRUE(page->lossyBanner()->text().contains(QStringLiteral("1 个表格")));
  EXPECT_TRUE(page->lossyBanner()->text().contains(QStringLiteral("1 张图片")));
  // The picture is shown at its label, and is no part of the stored text.
  EXPECT_TRUE(page->plainText().contains(QChar::ObjectReplacementCharacter));
  EXPECT_TRUE(page->markup().contains(QStringLiteral("图 1")));
  EXPECT_FALSE(page->markup().contains(QChar::ObjectReplacementCharacter));
  EXPECT_FALSE(page->hasUnsavedChanges());
  auto plain = openCloud(QStringLiteral("纯文字"), QStringLiteral("正文"));
  EXPECT_FALSE(plain->lossyBanner()->isVisible());
}

TEST_F(DocxEditor, ALibreOfficeFileShowsItsHeadingsListsTableAndPicture) {
  seams::DocumentEditorParams sp;
  sp.filePath = QStringLiteral(HZ_DOCUMENT_TEST_DATA "/libreoffice_lecture.docx");
  sp.title = QStringLiteral("讲义");
  auto page = open(docxEditorParamsFor(sp));
  ASSERT_FALSE(page->outline().items().empty());
  // The table is drawn as a table; the text keeps its rows.
  EXPECT_FALSE(page->plainText().contains(QStringLiteral("| ")));
  EXPECT_TRUE(page->markup().contains(QStringLiteral("| ")));
  EXPECT_TRUE(page->plainText().contains(QChar::ObjectReplacementCharacter));
  EXPECT_TRUE(page->lossyBanner()->isVisible());
  EXPECT_FALSE(page->hasUnsavedChanges());
  const QString dir = qEnvironmentVariable("HZ_SHOT_DIR");
  if (!dir.isEmpty()) {
    QTest::qWait(200);
    page->grab().save(dir + QStringLiteral("/docx_libreoffice.png"));
  }
}

// The pictures shown in the text, with the image each one draws (a placeholder says why a
// picture is withheld in its tooltip).
struct ShownPicture {
  QImage image;
  QSizeF drawn;
  QString tip;
};
std::vector<ShownPicture> shownPictures(QTextDocument& d) {
  std::vector<ShownPicture> out;
  for (QTextBlock b = d.begin(); b.isValid(); b = b.next())
    for (auto f = b.begin(); !f.atEnd(); ++f) {
      const QTextCharFormat cf = f.fragment().charFormat();
      if (!cf.isImageFormat()) continue;
      const QTextImageFormat img = cf.toImageFormat();
      out.push_back({d.resource(QTextDocument::ImageResource, QUrl(img.name())).value<QImage>(),
                     QSizeF(img.width(), img.height()), img.toolTip()});
    }
  return out;
}

// Writes a file a test opens or inserts; false when it could not be written.
bool writeFile(const QString& path, const QByteArray& bytes) {
  QFile f(path);
  return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

// A 2 kB file with one 5,500 px square picture shown eight times: each showing kept a decoded
// copy of the whole picture (115 MB each). One copy now, at the size it is drawn.
TEST_F(DocxEditor, APictureShownManyTimesIsDecodedOnceAtItsDrawnSize) {
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("图集.docx"));
  ASSERT_TRUE(writeFile(path, test::docxShowingPicture(test::plainPng(5500, 5500), 8)));
  seams::DocumentEditorParams sp;
  sp.filePath = path;
  sp.title = QStringLiteral("图集");
  auto page = open(docxEditorParamsFor(sp));
  const std::vector<ShownPicture> shown = shownPictures(*page->editor()->document());
  ASSERT_EQ(shown.size(), 8u);
  QSet<qint64> copies;
  qint64 pixels = 0;
  for (const ShownPicture& p : shown) {
    ASSERT_FALSE(p.image.isNull());
    EXPECT_TRUE(p.tip.isEmpty());
    EXPECT_LE(p.drawn.width(), DocxEditorPage::kPaperWidth);
    if (!copies.contains(p.image.cacheKey())) pixels += qint64(p.image.width()) * p.image.height();
    copies.insert(p.image.cacheKey());
  }
  EXPECT_EQ(copies.size(), 1);
  EXPECT_LE(pixels, qint64(DocxEditorPage::kPaperWidth) * DocxEditorPage::kPaperWidth);
}

// A picture that does not read is not left out without a word: a placeholder stands in its
// place and says why.
TEST_F(DocxEditor, APictureThatDoesNotReadLeavesAPlaceholderThatSaysWhy) {
  DocxEditorParams p;
  p.document = DocxDocument(QStringLiteral("讲义"), {DocxBlock(QStringLiteral("[图片: a.png]"), DocxBlockType::image, std::nullopt,
                                                               std::nullopt, std::nullopt, QByteArray("\x89PNG not a picture"))});
  auto page = open(std::move(p));
  const std::vector<ShownPicture> shown = shownPictures(*page->editor()->document());
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_FALSE(shown[0].image.isNull());
  EXPECT_TRUE(shown[0].tip.startsWith(QStringLiteral("图片未显示"))) << shown[0].tip.toStdString();
  EXPECT_FALSE(page->markup().contains(QStringLiteral("图片未显示")));
  EXPECT_FALSE(page->hasUnsavedChanges());
}

TEST(DocxOpening, EachOpenerGetsItsDocument) {
  QTemporaryDir dir;
  // A new cloud note, and a new local one without a file yet (Save As comes first).
  seams::DocumentEditorParams cloud;
  cloud.title = QStringLiteral("新笔记");
  cloud.isLocal = false;
  DocxEditorParams a = docxEditorParamsFor(cloud);
  EXPECT_FALSE(a.document.isLocal);
  EXPECT_FALSE(a.promptSaveAsOnOpen);
  seams::DocumentEditorParams local = cloud;
  local.isLocal = true;
  DocxEditorParams b = docxEditorParamsFor(local);
  EXPECT_TRUE(b.document.isLocal);
  EXPECT_TRUE(b.promptSaveAsOnOpen);
  // The empty file the wizard made for a local note is an empty document, not a failure.
  const QString made = dir.filePath(QStringLiteral("新笔记.docx"));
  QFile(made).open(QIODevice::WriteOnly);
  local.filePath = made;
  DocxEditorParams c = docxEditorParamsFor(local);
  EXPECT_EQ(c.document.toMarkdown(), QString());
  EXPECT_EQ(c.document.filePath, made);
  EXPECT_FALSE(c.promptSaveAsOnOpen);
  // A text file comes as one paragraph of its text.
  seams::DocumentEditorParams text;
  text.filePath = dir.filePath(QStringLiteral("a.md"));
  text.title = QStringLiteral("a");
  text.text = QStringLiteral("# 标题\n正文");
  DocxEditorParams d = docxEditorParamsFor(text);
  ASSERT_EQ(d.document.blocks.size(), 1u);
  EXPECT_EQ(d.document.blocks[0].text, QStringLiteral("# 标题\n正文"));
  EXPECT_EQ(d.origin, DocxOrigin::LocalFile);
}

TEST(DocxOpening, AWordFileOpensTheNewerMarkdownItsSavesWrote) {
  QTemporaryDir dir;
  const QString docx = dir.filePath(QStringLiteral("讲义.docx"));
  {
    QFile f(docx);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("PK not really a package");
  }
  QFile md(dir.filePath(QStringLiteral("讲义.md")));
  ASSERT_TRUE(md.open(QIODevice::WriteOnly));
  md.write(QStringLiteral("# 讲义\n上次的修改").toUtf8());
  md.close();
  // The Markdown sibling is newer than the package.
  const QDateTime old = QDateTime::currentDateTime().addSecs(-3600);
  {
    QFile f(docx);
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    ASSERT_TRUE(f.setFileTime(old, QFileDevice::FileModificationTime));
  }
  seams::DocumentEditorParams sp;
  sp.filePath = docx;
  sp.title = QStringLiteral("讲义");
  const DocxEditorParams p = docxEditorParamsFor(sp);
  EXPECT_TRUE(p.document.toMarkdown().contains(QStringLiteral("上次的修改")));
  EXPECT_EQ(p.document.filePath, docx);
  EXPECT_EQ(p.origin, DocxOrigin::LocalFile);
}

base::Task<std::optional<QString>> formulaAnswer(QWidget*) { co_return QStringLiteral("\\frac{a}{b}"); }

TEST_F(DocxEditor, ClipboardAndInsertionsWorkAtTheCaretAsUndoSteps) {
  DocxEditorParams p;
  p.document = DocxDocument(QStringLiteral("剪"), {DocxBlock(QStringLiteral("甲乙丙"), DocxBlockType::paragraph)});
  p.origin = DocxOrigin::CloudNote;
  DocxEditorServices s;
  s.commands = &windowCommands;
  s.documents = &fx.engine().get<notes::NoteDocuments>();
  s.clock = &clock;
  s.checkDraftOnShow = false;
  s.toast = [this](const QString& text, kit::ToastKind) { toasts << text; };
  s.askFormula = formulaAnswer;
  DocxEditorPage page(std::move(p), std::move(s));
  page.show();
  QTextCursor c(page.editor()->document());
  c.setPosition(1);
  c.setPosition(2, QTextCursor::KeepAnchor);
  page.editor()->setTextCursor(c);
  ASSERT_TRUE(page.commands().run(QStringLiteral("cut")));
  ASSERT_TRUE(QTest::qWaitFor([&] { return page.plainText().startsWith(QStringLiteral("甲丙")); }, 2000));
  EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("乙"));
  ASSERT_TRUE(page.commands().run(QStringLiteral("undo")));
  EXPECT_TRUE(page.plainText().startsWith(QStringLiteral("甲乙丙")));
  QApplication::clipboard()->setText(QStringLiteral("**粗体** <u>下划</u> #标签"));
  page.editor()->moveCursor(QTextCursor::Start);
  ASSERT_TRUE(page.commands().run(QStringLiteral("docx_paste_plain")));
  EXPECT_TRUE(page.plainText().startsWith(QStringLiteral("粗体 下划 标签甲乙丙")));
  ASSERT_TRUE(page.commands().run(QStringLiteral("docx_insert_formula")));
  ASSERT_TRUE(QTest::qWaitFor([&] { return page.plainText().contains(QStringLiteral("$\\frac{a}{b}$")); }, 2000));
  EXPECT_TRUE(toasts.contains(QStringLiteral("已插入 LaTeX 算式")));
}

base::Task<std::optional<quiz::QuizGenerationRequest>> chooseMulti(QWidget*) {
  quiz::QuizGenerationRequest r;
  r.type = QStringLiteral("multi");
  r.count = 3;
  co_return r;
}

base::Task<QString> multiReply(QString prompt, QString) {
  EXPECT_TRUE(prompt.contains(QStringLiteral("心衰")));
  co_return QStringLiteral(
      "```json\n[{\"question\":\"心衰的诱因有哪些\",\"options\":[{\"label\":\"A\",\"text\":\"感染\"},"
      "{\"label\":\"B\",\"text\":\"贫血\"}],\"answer\":\"AB\",\"explanation\":\"常见诱因\"},"
      "{\"question\":\"心衰的诱因有哪些\",\"options\":[],\"answer\":\"A\"}]\n```");
}

TEST(DocumentQuiz, TheChosenQuestionTypeIsTheOneAskedFor) {
  QWidget page;
  int singleCalls = 0;
  std::vector<quiz::QuizQuestion> stored;
  std::optional<quiz::AiCollection> set;
  QStringList toasts;
  DocumentQuizDeps d;
  d.ask = chooseMulti;
  d.single = [&singleCalls](QString, QString, int, QString) -> base::Task<std::vector<base::Json>> {
    ++singleCalls;
    co_return std::vector<base::Json>{};
  };
  d.callAi = multiReply;
  d.store = [&stored, &set](std::vector<quiz::QuizQuestion> q, quiz::AiCollection s) {
    stored = std::move(q);
    set = std::move(s);
    return []() -> base::Task<> { co_return; }();
  };
  d.toast = [&toasts](const QString& t, kit::ToastKind) { toasts << t; };
  d.nowMs = [] { return qint64(1700000000000); };
  awaitTask(runDocumentQuiz(QPointer<QWidget>(&page), QStringLiteral("心衰"), QStringLiteral("# 心衰\n诱因：感染"), d));
  EXPECT_EQ(singleCalls, 0);
  ASSERT_EQ(stored.size(), 1u);  // the repeated stem is dropped
  EXPECT_TRUE(stored[0].questionText.startsWith(QStringLiteral("【多选题】")));
  EXPECT_EQ(stored[0].correctAnswer, QStringLiteral("AB"));
  ASSERT_TRUE(set.has_value());
  EXPECT_EQ(set->name, QStringLiteral("心衰 (多选题)"));
  EXPECT_TRUE(toasts.contains(QStringLiteral("智能测验试题已命制成功并存入题库！")));
}

namespace {

void shoot(bool dark, int tab, const QString& path) {
  engine::CommandRegistry windowCommands;
  kit::test::Host host(dark, QSize(1400, 860));
  auto* layout = new QVBoxLayout(&host);
  layout->setContentsMargins(0, 0, 0, 0);
  DocxEditorParams p;
  p.document = DocxDocument(QStringLiteral("心力衰竭讲义"),
                            {DocxBlock(QStringLiteral("心力衰竭"), DocxBlockType::heading1),
                             DocxBlock(QStringLiteral("**左心衰**以肺淤血为主，<font color=\"#E11D48\">右心衰</font>以体循环淤血为主。"), DocxBlockType::paragraph),
                             DocxBlock(QStringLiteral("诱因：感染"), DocxBlockType::numberedList),
                             DocxBlock(QStringLiteral("心肌梗死 == 冠状动脉急性缺血坏死"), DocxBlockType::paragraph),
                             DocxBlock(QStringLiteral("利尿剂主要通过减少{{血容量}}减轻心脏负荷"), DocxBlockType::paragraph),
                             DocxBlock(QStringLiteral("[图片: 示意图.png]"), DocxBlockType::image, std::nullopt, std::nullopt,
                                       std::nullopt, test::plainPng(320, 120)),
                             DocxBlock(QStringLiteral("[图片: 损坏.png]"), DocxBlockType::image, std::nullopt, std::nullopt,
                                       std::nullopt, QByteArray("\x89PNG not a picture")),
                             DocxBlock(QStringLiteral("| 维度 | 左心衰 |"), DocxBlockType::table, std::nullopt, std::nullopt,
                                       std::vector<QStringList>{{QStringLiteral("维度"), QStringLiteral("左心衰")},
                                                                {QStringLiteral("淤血部位"), QStringLiteral("肺")}}),
                             DocxBlock(QStringLiteral("$EF = \\frac{SV}{EDV} \\times 100\\%$"), DocxBlockType::paragraph),
                             DocxBlock(pictureLine(QStringLiteral("心电图.png"), pictureRefOf(test::plainPng(200, 90, Qt::darkRed))),
                                       DocxBlockType::image, std::nullopt, std::nullopt, std::nullopt, test::plainPng(200, 90, Qt::darkRed)),
                             DocxBlock(QStringLiteral("| 分级 | 表现 |"), DocxBlockType::paragraph),
                             DocxBlock(QStringLiteral("| --- | --- |"), DocxBlockType::paragraph),
                             DocxBlock(QStringLiteral("| NYHA I | 日常活动不受限 |"), DocxBlockType::paragraph),
                             DocxBlock(QStringLiteral("末段"), DocxBlockType::paragraph)});
  p.origin = DocxOrigin::CloudNote;
  DocxEditorServices s;
  s.commands = &windowCommands;
  s.checkDraftOnShow = false;
  static richtext::FormulaRenderer* renderer = [] {
    auto* r = new richtext::FormulaRenderer;
    r->waitUntilWarm();
    return r;
  }();
  s.formulas = renderer;
  auto* page = new DocxEditorPage(std::move(p), std::move(s), &host);
  layout->addWidget(page);
  page->ribbon().selectTab(tab);
  page->outline().setShown(true);
  page->setCardDrawerShown(true);
  host.show();
  QTest::qWait(100);
  page->ink().selectTool(ink::DrawingTool::pen);
  QWidget* ink = page->inkOverlay();
  QTest::mousePress(ink, Qt::LeftButton, {}, QPoint(520, 330));
  for (int i = 1; i <= 20; ++i) QTest::mouseMove(ink, QPoint(520 + i * 12, 330 + (i % 4) * 4));
  QTest::mouseRelease(ink, Qt::LeftButton, {}, QPoint(760, 334));
  page->ink().selectTool(ink::DrawingTool::none);
  QTest::qWait(1500);
  ASSERT_TRUE(host.grab().save(path));
}

}  // namespace

TEST(DocxEditorShots, LightAndDark) {
  const QString dir = qEnvironmentVariable("HZ_SHOT_DIR");
  if (dir.isEmpty()) GTEST_SKIP() << "HZ_SHOT_DIR not set";
  QDir().mkpath(dir);
  for (bool dark : {false, true}) {
    const QString theme = dark ? QStringLiteral("dark") : QStringLiteral("light");
    shoot(dark, 1, QStringLiteral("%1/docx_home_%2.png").arg(dir, theme));
    shoot(dark, 3, QStringLiteral("%1/docx_drawing_%2.png").arg(dir, theme));
  }
}


namespace {

// One application window as the host's lease registry sees it: its own lease client over
// its own messenger.
struct LeaseWindow {
  QWidget window;
  channel::MessengerPair pair;
  std::unique_ptr<mindmap::MindMapEditLease> lease;

  explicit LeaseWindow(runner::EditLeaseRegistry& registry) {
    QPointer<QWidget> weak(&window);
    channel::MethodChannel(pair.first(), runner::kEditLeaseChannel)
        .setMethodCallHandler([&registry, weak](const channel::MethodCall& call, channel::MethodReply reply) {
          reply(registry.handle(call, weak.data()));
        });
    lease = std::make_unique<mindmap::MindMapEditLease>(pair.second());
  }
};

bool settled(DocxEditorPage& page) {
  return QTest::qWaitFor(
      [&] { return page.session().editorSession().leaseState() != editing::LeaseState::Pending; }, 5000);
}

}  // namespace

// One writer per document across windows: the first page edits, a second one on the same
// note or file is read-only and says why, and once the first page is gone the document can
// be edited again.
TEST_F(DocxEditor, ASecondWindowOnOneDocumentIsReadOnlyUntilTheFirstCloses) {
  QTemporaryDir dir;
  const QString file = dir.filePath(QStringLiteral("讲义.md"));
  {
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("正文");
  }
  const auto params = [&](bool local) {
    seams::DocumentEditorParams sp;
    sp.title = QStringLiteral("讲义");
    if (local) {
      sp.filePath = file;
      sp.isLocal = true;
    } else {
      sp.isLocal = false;
      sp.noteRavel = QString::fromUtf8(
          DocxDocument(QStringLiteral("讲义"), {DocxBlock(QStringLiteral("正文"), DocxBlockType::paragraph)}).toJsonText());
    }
    return docxEditorParamsFor(sp);
  };
  for (const bool local : {false, true}) {
    SCOPED_TRACE(local ? "local file" : "Word note");
    runner::EditLeaseRegistry registry;
    LeaseWindow one(registry);
    LeaseWindow two(registry);

    auto first = open(params(local), one.lease.get());
    ASSERT_TRUE(settled(*first));
    ASSERT_FALSE(first->isReadOnly());
    const QString key = *first->session().editorSession().leaseKey();
    EXPECT_EQ(key.startsWith(QStringLiteral("file:")), local);
    EXPECT_EQ(registry.holder(key), first->session().editorSession().leaseToken());
    EXPECT_FALSE(first->ribbon().readOnlyChip()->isVisible());
    EXPECT_FALSE(first->editor()->isReadOnly());
    typeAtEnd(*first, QStringLiteral("甲"));
    EXPECT_TRUE(first->hasUnsavedChanges());
    ASSERT_EQ(awaitTask(first->save(false)), editing::SaveOutcome::Saved);

    auto second = open(params(local), two.lease.get());
    ASSERT_TRUE(settled(*second));
    EXPECT_TRUE(second->isReadOnly());
    EXPECT_TRUE(second->editor()->isReadOnly());
    EXPECT_TRUE(second->ribbon().readOnlyChip()->isVisible());
    EXPECT_TRUE(second->ribbon().readOnlyChip()->toolTip().contains(QStringLiteral("另一个窗口")));
    // Neither typing, a style nor the title changes it, and nothing is stored.
    const QString before = second->markup();
    typeAtEnd(*second, QStringLiteral("乙"));
    second->editor()->selectAll();
    second->textModule().applyTextFormat(QStringLiteral("bold"));
    EXPECT_TRUE(second->titleField()->isReadOnly());
    EXPECT_EQ(second->markup(), before);
    EXPECT_FALSE(second->hasUnsavedChanges());
    const int stores = notes.stored;
    clock.advance(30000);
    EXPECT_EQ(notes.stored, stores);
    EXPECT_EQ(registry.holder(key), first->session().editorSession().leaseToken());

    // The first page goes: its lease is free, the document opens writable in the other window.
    first.reset();
    ASSERT_TRUE(QTest::qWaitFor([&] { return registry.holder(key).isEmpty(); }, 5000));
    second.reset();
    auto again = open(params(local), two.lease.get());
    ASSERT_TRUE(settled(*again));
    EXPECT_FALSE(again->isReadOnly());
    EXPECT_FALSE(again->ribbon().readOnlyChip()->isVisible());
    typeAtEnd(*again, QStringLiteral("丙"));
    EXPECT_TRUE(again->plainText().contains(QStringLiteral("丙")));
    EXPECT_EQ(registry.holder(key), again->session().editorSession().leaseToken());
  }
}

// 新建 and 打开 put another document in the page: the lease goes with it. A page that opens a
// file another window edits becomes read-only; the document it held is free for the others.
TEST_F(DocxEditor, AnotherDocumentInThePageTakesItsLeaseAlong) {
  QTemporaryDir dir;
  const QString file = dir.filePath(QStringLiteral("讲义.md"));
  {
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("正文");
  }
  runner::EditLeaseRegistry registry;
  LeaseWindow one(registry);
  LeaseWindow two(registry);
  seams::DocumentEditorParams sp;
  sp.title = QStringLiteral("讲义");
  sp.filePath = file;
  sp.isLocal = true;
  auto first = open(docxEditorParamsFor(sp), one.lease.get());
  ASSERT_TRUE(settled(*first));
  const QString fileKey = *first->session().editorSession().leaseKey();

  DocxEditorParams note;
  note.document = DocxDocument(QStringLiteral("病例"), {DocxBlock(QStringLiteral("正文"), DocxBlockType::paragraph)});
  note.origin = DocxOrigin::CloudNote;
  auto second = open(std::move(note), two.lease.get());
  ASSERT_TRUE(settled(*second));
  ASSERT_FALSE(second->isReadOnly());
  const QString noteKey = *second->session().editorSession().leaseKey();
  ASSERT_FALSE(registry.holder(noteKey).isEmpty());

  openAnswer = file;
  awaitTask(second->openLocalFile());
  ASSERT_TRUE(settled(*second));
  EXPECT_EQ(second->session().editorSession().leaseKey(), fileKey);
  EXPECT_TRUE(second->isReadOnly());
  EXPECT_TRUE(second->ribbon().readOnlyChip()->isVisible());
  EXPECT_TRUE(QTest::qWaitFor([&] { return registry.holder(noteKey).isEmpty(); }, 5000));
  EXPECT_EQ(registry.holder(fileKey), first->session().editorSession().leaseToken());

  // The first page starts a new document: the file is free for the other window.
  awaitTask(first->newDocument());
  ASSERT_TRUE(settled(*first));
  EXPECT_NE(first->session().editorSession().leaseKey(), fileKey);
  EXPECT_FALSE(first->isReadOnly());
  EXPECT_TRUE(QTest::qWaitFor([&] { return registry.holder(fileKey).isEmpty(); }, 5000));
  if (const auto key = first->session().editorSession().leaseKey())
    EXPECT_EQ(registry.holder(*key), first->session().editorSession().leaseToken());
  typeAtEnd(*first, QStringLiteral("甲"));
  EXPECT_TRUE(first->plainText().contains(QStringLiteral("甲")));
}

namespace {

// Drags the mouse over the text from one position to another, as a user selects.
void dragSelect(QTextEdit& editor, int from, int to) {
  // A press on selected text would start dragging it away: the caret goes elsewhere first.
  QTextCursor caret(editor.document());
  caret.movePosition(QTextCursor::End);
  editor.setTextCursor(caret);
  QTextCursor a(editor.document());
  a.setPosition(from);
  QTextCursor b(editor.document());
  b.setPosition(to);
  const QPoint start = editor.cursorRect(a).center();
  const QPoint end = editor.cursorRect(b).center();
  QTest::mousePress(editor.viewport(), Qt::LeftButton, {}, start);
  QTest::mouseMove(editor.viewport(), end);
  QTest::mouseRelease(editor.viewport(), Qt::LeftButton, {}, end);
}

richtext::CharStyle styleAt(QTextEdit& editor, int position) {
  QTextCursor c(editor.document());
  c.setPosition(position + 1);
  return styleOf(c.charFormat());
}

}  // namespace

// The format painter copies the look of the text it was armed over (bold and a colour here)
// onto the text selected next; a click paints once, a double click until it is turned off.
TEST_F(DocxEditor, TheFormatPainterCopiesBoldAndColourOntoTheNextSelection) {
  constexpr QRgb blue = 0xFF2563EB;
  for (const bool continuous : {false, true}) {
    SCOPED_TRACE(continuous ? "double click" : "click");
    toasts.clear();
    auto page = openCloud(QStringLiteral("格式刷"), QStringLiteral("甲乙丙丁戊己"));
    QTextEdit& editor = *page->editor();
    QTextCursor c(editor.document());
    c.setPosition(0);
    c.setPosition(2, QTextCursor::KeepAnchor);
    editor.setTextCursor(c);
    page->textModule().applyTextFormat(QStringLiteral("**"));
    page->textModule().applyTextColor(blue);
    ASSERT_TRUE(styleAt(editor, 0).isBold);

    QToolButton* button = page->ribbon().formatPainterButton();
    ASSERT_NE(button, nullptr);
    // A double click as the system delivers it: a click, then the double click and its release.
    test::click(button);
    if (continuous) {
      QTest::mouseDClick(button, Qt::LeftButton);
      QTest::mouseRelease(button, Qt::LeftButton);
    }
    ASSERT_TRUE(page->textModule().formatPainterActive());
    EXPECT_EQ(page->textModule().formatPainterContinuous(), continuous);
    EXPECT_TRUE(button->isChecked());
    EXPECT_EQ(toasts.last(), continuous ? QStringLiteral("格式刷已开启 (双击连续模式)") : QStringLiteral("格式刷已就绪，请划选目标文字"));

    dragSelect(editor, 2, 4);
    ASSERT_TRUE(QTest::qWaitFor([&] { return styleAt(editor, 3).isBold; }, 5000));
    for (int i : {2, 3}) {
      EXPECT_TRUE(styleAt(editor, i).isBold) << i;
      EXPECT_EQ(styleAt(editor, i).color, std::optional<QRgb>(blue)) << i;
    }
    EXPECT_EQ(page->textModule().formatPainterActive(), continuous);
    EXPECT_EQ(button->isChecked(), continuous);

    // The next selection: painted only by the continuous painter.
    dragSelect(editor, 4, 6);
    if (continuous) ASSERT_TRUE(QTest::qWaitFor([&] { return styleAt(editor, 5).isBold; }, 5000));
    else QCoreApplication::processEvents();
    EXPECT_EQ(styleAt(editor, 4).isBold, continuous);
    EXPECT_EQ(styleAt(editor, 5).color.has_value(), continuous);
    EXPECT_TRUE(page->hasUnsavedChanges());
    EXPECT_TRUE(page->markup().contains(QStringLiteral("丙丁")));
    if (continuous) {
      test::click(button);
      EXPECT_FALSE(page->textModule().formatPainterActive());
      EXPECT_EQ(toasts.last(), QStringLiteral("格式刷已关闭"));
    }
  }
}

// The floating toolbar every rich-text editor shares, over the Word editor's selection: each
// control runs a command of the page on the selected characters.
TEST_F(DocxEditor, TheFloatingToolbarFormatsTheSelectionThroughThePagesCommands) {
  auto page = openCloud(QStringLiteral("浮"));
  page->editor()->clear();
  typeAtEnd(*page, QStringLiteral("甲乙丙"));
  const auto select = [&](int from, int to) {
    QTextCursor c(page->editor()->document());
    c.setPosition(from);
    c.setPosition(to, QTextCursor::KeepAnchor);
    page->editor()->setTextCursor(c);
  };
  const auto tap = [](QWidget* w) {
    ASSERT_NE(w, nullptr);
    QTest::mouseClick(w, Qt::LeftButton, {}, w->rect().center());
  };
  select(1, 2);
  richtext::FloatingTextToolbar* bar = page->floatingToolbar();
  ASSERT_NE(bar, nullptr);
  ASSERT_TRUE(bar->isVisible());
  EXPECT_EQ(page->textModule().lastNonEmptySelection(), (richtext::TextSelection{1, 2}));
  tap(bar->button(QStringLiteral("加粗")));
  EXPECT_EQ(page->markup(), QStringLiteral("甲**乙**丙"));
  EXPECT_TRUE(bar->button(QStringLiteral("加粗"))->isSelected());
  tap(bar->button(QStringLiteral("斜体")));
  EXPECT_TRUE(bar->button(QStringLiteral("斜体"))->isSelected());
  // One command, one undo step: the italic goes, the bold stays.
  ASSERT_TRUE(page->commands().run(QStringLiteral("undo")));
  EXPECT_EQ(page->markup(), QStringLiteral("甲**乙**丙"));
  select(1, 2);
  // The split colour button applies the colour the page remembers (the ribbon's as well).
  page->textModule().setColorChoice(false, 0xFF2563EB);
  tap(bar->textColorButton()->mainPart());
  EXPECT_TRUE(page->markup().contains(QStringLiteral("#2563eb"))) << page->markup().toStdString();
  EXPECT_EQ(bar->rememberedTextColor(), 0xFF2563EBu);
  bar->applyInlineColor(std::nullopt, false);
  EXPECT_EQ(page->markup(), QStringLiteral("甲**乙**丙"));
  tap(bar->button(QStringLiteral("设为闪卡挖空 ({{...}})")));
  EXPECT_EQ(page->plainText(), QStringLiteral("甲{{乙}}丙"));
  EXPECT_NE(bar->button(QStringLiteral("取消闪卡挖空")), nullptr);
  // Alignment and numbering act on the selected line.
  // (a short line is padded far enough in to read as the right-aligned one's padding)
  tap(bar->button(QStringLiteral("居中对齐")));
  EXPECT_TRUE(page->plainText().startsWith(QChar(0x3000))) << page->plainText().toStdString();
  tap(bar->button(QStringLiteral("左对齐")));
  EXPECT_EQ(page->plainText(), QStringLiteral("甲{{乙}}丙"));
  EXPECT_EQ(page->textModule().currentAlignment(), LineAlign::left);
  kit::ContextMenu* menu = bar->openNumberingMenu();
  ASSERT_NE(menu, nullptr);
  ASSERT_TRUE(kit::test::tapMenuPath(menu, {QStringLiteral("1. 2. 3.")}));
  EXPECT_TRUE(QTest::qWaitFor([&] { return page->plainText().startsWith(QStringLiteral("1. ")); }))
      << page->plainText().toStdString();
  // What the bar did is what the note stores.
  ASSERT_EQ(awaitTask(page->save(false)), editing::SaveOutcome::Saved);
  const QString stored = notes.storedText(QStringLiteral("浮"));
  EXPECT_TRUE(stored.contains(QStringLiteral("{{"))) << stored.toStdString();
  EXPECT_TRUE(stored.contains(QStringLiteral("**"))) << stored.toStdString();
  EXPECT_TRUE(stored.startsWith(QStringLiteral("1. "))) << stored.toStdString();
}

TEST_F(DocxEditor, TheFloatingToolbarHidesWithoutASelectionAndAfterTheTextLostTheFocus) {
  auto page = openCloud(QStringLiteral("焦"));
  page->editor()->clear();
  typeAtEnd(*page, QStringLiteral("一二三四"));
  page->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(page.get()));
  page->editor()->setFocus();
  QTextCursor c(page->editor()->document());
  c.setPosition(0);
  c.setPosition(2, QTextCursor::KeepAnchor);
  page->editor()->setTextCursor(c);
  richtext::FloatingTextToolbar* bar = page->floatingToolbar();
  ASSERT_TRUE(bar->isVisible());
  // The text loses the focus for good: the bar goes a moment later.
  page->titleField()->setFocus();
  EXPECT_TRUE(QTest::qWaitFor([&] { return !bar->isVisible(); }));
  // Back in the text, a new selection shows it again; collapsing the selection hides it at once.
  page->editor()->setFocus();
  c.setPosition(1);
  c.setPosition(3, QTextCursor::KeepAnchor);
  page->editor()->setTextCursor(c);
  EXPECT_TRUE(bar->isVisible());
  c.setPosition(2);
  page->editor()->setTextCursor(c);
  EXPECT_FALSE(bar->isVisible());
}

TEST(DocxSelectionToolbar, StandsOverTheSelectionInsideTheArea) {
  const struct {
    const char* name;
    QPointF anchor;
    bool collapsed;
    QSizeF area;
    QPointF at;
  } cases[] = {
      {"centred 12 above the line", {500, 300}, false, {1000, 700}, {290, 210}},
      {"near the top: 14 below the line", {500, 60}, false, {1000, 700}, {290, 94}},
      {"at the right edge: 12 inside", {990, 300}, false, {1000, 700}, {568, 210}},
      {"narrower than the bar: 12 from the left", {200, 300}, false, {400, 700}, {12, 210}},
      {"near the bottom: 20 above it", {500, 60}, false, {1000, 150}, {290, 52}},
      {"collapsed: 38 wide", {500, 300}, true, {1000, 700}, {481, 210}},
  };
  for (const auto& c : cases) EXPECT_EQ(placeSelectionToolbar(c.anchor, 20, c.collapsed, c.area), c.at) << c.name;
  EXPECT_FALSE(selectionToolbarMoved({0, 0}, {1, 1}));
  EXPECT_FALSE(selectionToolbarMoved({0, 0}, {1.5, 0}));
  EXPECT_TRUE(selectionToolbarMoved({0, 0}, {1.6, 0}));
}

// The bar follows the page's theme (HZ_SHOT_DIR keeps a picture of each).
TEST_F(DocxEditor, TheFloatingToolbarFollowsTheTheme) {
  for (const bool dark : {false, true}) {
    kit::test::Host host(dark, QSize(1100, 760));
    auto page = openCloud(dark ? QStringLiteral("暗") : QStringLiteral("亮"));
    page->setParent(&host);
    page->setGeometry(host.rect());
    host.show();
    page->show();
    page->editor()->clear();
    typeAtEnd(*page, QStringLiteral("心肌细胞的动作电位分为五期"));
    QTextCursor c(page->editor()->document());
    c.setPosition(2);
    c.setPosition(6, QTextCursor::KeepAnchor);
    page->editor()->setTextCursor(c);
    richtext::FloatingTextToolbar* bar = page->floatingToolbar();
    ASSERT_TRUE(bar->isVisible());
    EXPECT_EQ(kit::styleFor(bar).colors.dark, dark);
    if (const QString dir = qEnvironmentVariable("HZ_SHOT_DIR"); !dir.isEmpty())
      host.grab().save(dir + (dark ? QStringLiteral("/docx_bar_dark.png") : QStringLiteral("/docx_bar_light.png")));
    page.reset();
  }
}

// Enter on an empty line is a new line like any other: Qt's own Enter there only cleared the
// line's paragraph format, so the first press added nothing and the lines after it lost the
// document's line spacing.
TEST_F(DocxEditor, EnterOnAnEmptyLineAddsALineWithTheDocumentsSpacing) {
  auto page = openCloud(QStringLiteral("行距"), QStringLiteral("治疗原则"));
  page->editor()->setFocus();
  page->editor()->moveCursor(QTextCursor::Start);
  page->editor()->moveCursor(QTextCursor::EndOfBlock);
  key(*page, Qt::Key_Return);
  key(*page, Qt::Key_Return);
  test::typeText(page->editor(), QStringLiteral("用药"));
  key(*page, Qt::Key_Return);
  test::typeText(page->editor(), QStringLiteral("利尿"));
  key(*page, Qt::Key_Enter, Qt::KeypadModifier);
  key(*page, Qt::Key_Return);
  EXPECT_EQ(lines(*page).mid(0, 6), (QStringList{QStringLiteral("治疗原则"), QString(), QStringLiteral("用药"),
                                                 QStringLiteral("利尿"), QString(), QString()}));
  for (QTextBlock b = page->editor()->document()->begin(); b.isValid(); b = b.next()) {
    EXPECT_EQ(b.blockFormat().lineHeightType(), int(QTextBlockFormat::ProportionalHeight)) << b.blockNumber();
    EXPECT_DOUBLE_EQ(b.blockFormat().lineHeight(), 160.0) << b.blockNumber();
  }
  // Enter over a selection replaces it by the new line.
  page->editor()->moveCursor(QTextCursor::Start);
  page->editor()->moveCursor(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
  key(*page, Qt::Key_Return);
  EXPECT_EQ(lines(*page).mid(0, 2), (QStringList{QString(), QString()}));
  EXPECT_TRUE(page->hasUnsavedChanges());
}

// The insert tab names its commands with their own captions and tips, in their order.
TEST_F(DocxEditor, TheInsertTabOffersItsCommandsInOrderWithTheirCaptions) {
  auto page = openCloud(QStringLiteral("插入"));
  page->ribbon().selectTab(2);
  QStringList shown;
  for (QToolButton* b : page->ribbon().rows()->currentWidget()->findChildren<QToolButton*>())
    if (!b->text().isEmpty()) shown << b->text() + QStringLiteral(" | ") + b->toolTip();
  QStringList expected{QStringLiteral("表格 | 插入多行多列对比表格"),
                       QStringLiteral("图片 | 插入本地图片"),
                       QStringLiteral("公式 | 插入数学与医学公式 (LaTeX)"),
                       QStringLiteral("一级标题 | 插入 H1 大纲主标题 (#)"),
                       QStringLiteral("二级标题 | 插入 H2 章节标题 (##)"),
                       QStringLiteral("三级标题 | 插入 H3 小节标题 (###)"),
                       QStringLiteral("分割线 | 插入段落横向分割线 (---)"),
                       QStringLiteral("引用块 | 插入重点医学引言或机制引述 (> )"),
                       QStringLiteral("代码块 | 插入多行代码或固定格式块"),
                       QStringLiteral("超链接 | 插入外部参考链接 (Ctrl+K)"),
                       QStringLiteral("时间戳 | 插入当前日期与时间"),
                   };
  for (QString& e : expected) {
    const qsizetype bar = e.indexOf(QStringLiteral(" | "));
    e = e.left(bar + 3) + kit::plainToolTip(e.mid(bar + 3));
  }
  EXPECT_EQ(shown, expected);
  // 引用块 puts the quote mark in front of the caret's line.
  page->editor()->setFocus();
  page->editor()->moveCursor(QTextCursor::Start);
  test::typeText(page->editor(), QStringLiteral("强心"));
  page->findChild<QToolButton*>(QStringLiteral("docx_quote"))->click();
  EXPECT_EQ(lines(*page).first(), QStringLiteral("> 强心"));
}

// A button's tooltip names its command's key as bound now: a custom key replaces it, and a
// command left without a key shows the text alone.
TEST_F(DocxEditor, AKeyHintFollowsTheBindingAndACustomShortcut) {
  auto page = openCloud(QStringLiteral("键"), QStringLiteral("强心"));
  const auto tip = [&](const char* id) {
    return page->findChild<QToolButton*>(QString::fromLatin1(id))->toolTip();
  };
  struct Case {
    const char* id;
    QString text;
    QString bound;  // the hint with the page's own key
  };
  const Case cases[] = {
      {"save_file", QStringLiteral("保存文档至本地或云端"), QStringLiteral("保存文档至本地或云端 (Ctrl+S)")},
      {"docx_bold", QStringLiteral("加粗"), QStringLiteral("加粗 (Ctrl+B)")},
      {"docx_find", QStringLiteral("查找与替换"), QStringLiteral("查找与替换 (Ctrl+F)")},
      {"docx_insert_link", QStringLiteral("插入外部参考链接"), QStringLiteral("插入外部参考链接 (Ctrl+K)")},
  };
  for (const Case& c : cases) EXPECT_EQ(tip(c.id), kit::plainToolTip(c.bound)) << c.id;

  engine::CommandRegistry& registry = page->commands().registry();
  registry.setCustomShortcuts({{QStringLiteral("docx_bold"), {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_J)}},
                               {QStringLiteral("docx_find"), {}}});
  EXPECT_EQ(tip("docx_bold"), kit::plainToolTip(QStringLiteral("加粗 (Ctrl+Shift+J)")));
  EXPECT_EQ(tip("docx_find"), kit::plainToolTip(QStringLiteral("查找与替换")));
  EXPECT_EQ(tip("save_file"), kit::plainToolTip(QStringLiteral("保存文档至本地或云端 (Ctrl+S)")));
  // The custom key starts the command the hint names.
  page->editor()->setFocus();
  page->editor()->selectAll();
  key(*page, Qt::Key_J, Qt::ControlModifier | Qt::ShiftModifier);
  EXPECT_EQ(page->markup().trimmed(), QStringLiteral("**强心**"));
  registry.setCustomShortcuts({});
  for (const Case& c : cases) EXPECT_EQ(tip(c.id), kit::plainToolTip(c.bound)) << c.id;
}

// The drawing tab's undo names the page's undo key as bound now, and none without one.
TEST_F(DocxEditor, TheInkUndoNamesTheUsersOwnUndoKey) {
  auto page = openCloud(QStringLiteral("键"), QStringLiteral("强心"));
  auto* bar = page->findChild<ink::DrawingToolbar*>(QStringLiteral("DocxDrawingTab"));
  ASSERT_TRUE(bar);
  const auto tip = [&] { return bar->button(QStringLiteral("撤销笔迹"))->toolTip(); };
  struct Case {
    const char* name;
    std::optional<QList<QKeySequence>> undo;  // nothing: the page's own key
    QString tip;
  };
  const Case cases[] = {
      {"the default", std::nullopt, QStringLiteral("撤销上一笔手绘 (Ctrl+Z)")},
      {"the user's own", QList<QKeySequence>{QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_Z)}, QStringLiteral("撤销上一笔手绘 (Ctrl+Alt+Z)")},
      {"no key", QList<QKeySequence>{}, QStringLiteral("撤销上一笔手绘")},
  };
  engine::CommandRegistry& registry = page->commands().registry();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QHash<QString, QList<QKeySequence>> custom;
    if (c.undo) custom.insert(QStringLiteral("undo"), *c.undo);
    registry.setCustomShortcuts(custom);
    EXPECT_EQ(tip(), c.tip);
  }
  registry.setCustomShortcuts({});
}

// A picture's line is as high as the picture: the text's line spacing stretched it to 1.6 of
// its height and left a blank under every picture.
TEST_F(DocxEditor, APictureLineIsNotStretchedByTheLineSpacing) {
  QImage picture(240, 200, QImage::Format_RGB32);
  picture.fill(Qt::darkCyan);
  QByteArray png;
  QBuffer buffer(&png);
  buffer.open(QIODevice::WriteOnly);
  picture.save(&buffer, "PNG");
  DocxEditorParams p;
  p.document = DocxDocument(QStringLiteral("示意图"), {DocxBlock(QStringLiteral("心室"), DocxBlockType::heading2),
                                                     DocxBlock(QStringLiteral("[图片: a.png]"), DocxBlockType::image,
                                                               std::nullopt, std::nullopt, std::nullopt, png),
                                                     DocxBlock(QStringLiteral("说明"), DocxBlockType::paragraph)});
  auto page = open(std::move(p));
  page->textModule().setLineHeight(2.0);
  QTextDocument* d = page->editor()->document();
  int pictures = 0;
  for (QTextBlock b = d->begin(); b.isValid(); b = b.next()) {
    double pictureHeight = 0;
    for (auto f = b.begin(); !f.atEnd(); ++f)
      if (f.fragment().charFormat().isImageFormat())
        pictureHeight = std::max(pictureHeight, f.fragment().charFormat().toImageFormat().height());
    // What the line takes on the paper: from its top to the top of the next line.
    const QTextBlock next = b.next();
    if (!next.isValid()) break;
    QAbstractTextDocumentLayout* layout = d->documentLayout();
    const double shown = layout->blockBoundingRect(next).top() - layout->blockBoundingRect(b).top();
    if (pictureHeight > 0) {
      ++pictures;
      EXPECT_LT(shown, pictureHeight * 1.25) << b.blockNumber();
    } else {
      EXPECT_DOUBLE_EQ(b.blockFormat().lineHeight(), 200.0) << b.blockNumber();
    }
  }
  EXPECT_GE(pictures, 1);
}

// The ribbon's button of a command, as the user clicks it.
QToolButton* ribbonButton(DocxEditorPage& page, const QString& id, const QString& caption) {
  for (QToolButton* b : page.findChildren<QToolButton*>(id))
    if (b->text() == caption) return b;
  return nullptr;
}

// 文件 → 打开 on a Word file did nothing: no panel and no word. Each state in which it could
// not run now opens the file or says why.
TEST_F(DocxEditor, OpenOnAWordFileOpensOrSaysWhy) {
  QTemporaryDir dir;
  const QString other = dir.filePath(QStringLiteral("另一份.md"));
  ASSERT_TRUE(writeFile(other, QStringLiteral("另一份的正文").toUtf8()));
  const auto lecture = [] {
    seams::DocumentEditorParams sp;
    sp.filePath = QStringLiteral(HZ_DOCUMENT_TEST_DATA "/libreoffice_lecture.docx");
    sp.title = QStringLiteral("讲义");
    return docxEditorParamsFor(sp);
  };
  openAnswer = other;
  {
    SCOPED_TRACE("the Word file is edited in another window: this page is read-only");
    runner::EditLeaseRegistry registry;
    LeaseWindow one(registry);
    LeaseWindow two(registry);
    auto first = open(lecture(), one.lease.get());
    ASSERT_TRUE(settled(*first));
    // A page on the file in the second window: read-only while the first one edits it.
    const auto readOnlyPage = [&] {
      auto page = open(lecture(), two.lease.get());
      EXPECT_TRUE(settled(*page));
      EXPECT_TRUE(page->isReadOnly());
      toasts.clear();
      return page;
    };
    auto second = readOnlyPage();
    ASSERT_TRUE(second->isReadOnly());
    QToolButton* openButton = ribbonButton(*second, QStringLiteral("docx_open"), QStringLiteral("打开"));
    ASSERT_NE(openButton, nullptr);
    openButton->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !toasts.isEmpty(); }, 5000));
    EXPECT_EQ(toasts.back(), QStringLiteral("已成功载入: 另一份"));
    EXPECT_TRUE(second->plainText().contains(QStringLiteral("另一份的正文")));
    // A command that cannot run in a read-only page names the reason when its button is pressed.
    auto third = readOnlyPage();
    ASSERT_TRUE(third->isReadOnly());
    QToolButton* table = ribbonButton(*third, QStringLiteral("docx_insert_table"), QStringLiteral("表格"));
    ASSERT_NE(table, nullptr);
    third->ribbon().selectTab(2);
    ASSERT_FALSE(table->isEnabled());
    EXPECT_TRUE(table->toolTip().contains(QStringLiteral("另一个窗口")));
    QTest::mouseClick(table, Qt::LeftButton);
    ASSERT_EQ(toasts.size(), 1);
    EXPECT_TRUE(toasts.back().contains(QStringLiteral("另一个窗口"))) << toasts.back().toStdString();
  }
  {
    SCOPED_TRACE("the page's last edits are being saved");
    auto held = openCloud(QStringLiteral("讲义笔记"), QStringLiteral("正文"));
    typeAtEnd(*held, QStringLiteral("补充"));
    notes.hold();
    base::AsyncScope saving;
    saving.spawn([](DocxEditorPage* p) -> base::Task<> { co_await p->save(false); }(held.get()));
    ASSERT_TRUE(QTest::qWaitFor([&] { return held->session().saveSession().isSaving(); }, 5000));
    toasts.clear();
    ribbonButton(*held, QStringLiteral("docx_open"), QStringLiteral("打开"))->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !toasts.isEmpty(); }, 5000));
    EXPECT_EQ(toasts.front(), QStringLiteral("当前文档正在保存，请保存完成后再打开其他文件"));
    EXPECT_FALSE(held->plainText().contains(QStringLiteral("另一份的正文")));
    notes.release();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !held->session().saveSession().isSaving(); }, 5000));
  }
}

// Picking a tool on the 绘图 tab changed the width button's label and the centred row moved
// under the pointer: the next click landed on another button. The row keeps its geometry.
TEST_F(DocxEditor, PickingAnInkToolKeepsTheDrawingRowInPlace) {
  auto page = openCloud(QStringLiteral("手绘"), QStringLiteral("正文"));
  page->ribbon().selectTab(3);
  auto* bar = page->findChild<ink::DrawingToolbar*>(QStringLiteral("DocxDrawingTab"));
  ASSERT_NE(bar, nullptr);
  const auto geometry = [&] {
    QApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    std::vector<std::pair<QString, QRect>> out;
    for (ink::InkToolButton* b : bar->findChildren<ink::InkToolButton*>())
      out.emplace_back(b->accessibleName(), QRect(b->mapTo(page.get(), QPoint(0, 0)), b->size()));
    return out;
  };
  const auto before = geometry();
  ASSERT_GE(before.size(), 8u);
  for (const QString& tool : {QStringLiteral("荧光笔"), QStringLiteral("标记"), QStringLiteral("笔"), QStringLiteral("橡皮擦"),
                              QStringLiteral("文本模式")}) {
    SCOPED_TRACE(tool.toStdString());
    ink::InkToolButton* b = bar->button(tool);
    ASSERT_NE(b, nullptr);
    QTest::mouseClick(b, Qt::LeftButton, {}, QPoint(b->width() / 2 - 10, b->height() / 2));
    EXPECT_TRUE(b->isSelected());
    EXPECT_EQ(geometry(), before);
  }
}

// Ink lives only while the page is open. It went with the page without a word; now the page
// says so before it closes with ink on it, by its back command and by a close, and keeps the
// ink while it stays open (also when another version of the text comes in).
TEST_F(DocxEditor, APageWithInkAsksBeforeItClosesAndKeepsTheInkWhileOpen) {
  std::vector<int> asked;
  bool letGo = false;
  const auto draw = [](DocxEditorPage& page) {
    page.ink().selectTool(ink::DrawingTool::pen);
    QWidget* overlay = page.inkOverlay();
    QTest::mousePress(overlay, Qt::LeftButton, {}, QPoint(120, 120));
    QTest::mouseMove(overlay, QPoint(160, 150));
    QTest::mouseRelease(overlay, Qt::LeftButton, {}, QPoint(200, 180));
  };
  confirmInkLoss = [&asked, &letGo](QWidget*, int strokes) -> base::Task<bool> {
    asked.push_back(strokes);
    co_return letGo;
  };
  const auto openWithInk = [&] { return openCloud(QStringLiteral("墨迹"), QStringLiteral("正文")); };
  auto page = openWithInk();
  draw(*page);
  ASSERT_EQ(page->strokeCount(), 1);
  ASSERT_EQ(awaitTask(page->save(false)), editing::SaveOutcome::Saved);
  ASSERT_FALSE(page->hasUnsavedChanges());  // the text is stored; the ink never is

  // Another version of the text comes in (a newer save elsewhere): the ink stays.
  DocxDocument newer(QStringLiteral("墨迹"), {DocxBlock(QStringLiteral("正文（另一台电脑）"), DocxBlockType::paragraph)});
  page->loadText(QString::fromUtf8(newer.toJsonText()), editing::LoadedAs::StoredVersion);
  EXPECT_TRUE(page->plainText().contains(QStringLiteral("另一台电脑")));
  EXPECT_EQ(page->strokeCount(), 1);
  page->setTitle(QStringLiteral("墨迹"));
  ASSERT_EQ(awaitTask(page->save(false)), editing::SaveOutcome::Saved);
  ASSERT_FALSE(page->session().hasUnsavedWork());

  QSignalSpy left(page.get(), &DocxEditorPage::left);
  // The back command asks; staying keeps the page and its ink.
  EXPECT_EQ(awaitTask(page->handleExit()), editing::LeaveOutcome::Stayed);
  EXPECT_EQ(asked, std::vector<int>{1});
  EXPECT_EQ(left.count(), 0);
  EXPECT_EQ(page->strokeCount(), 1);
  // A close asks too, and is refused while the answer is to stay.
  page->close();
  ASSERT_TRUE(QTest::qWaitFor([&] { return asked.size() == 2; }, 5000));
  EXPECT_TRUE(page->isVisible());
  EXPECT_EQ(page->strokeCount(), 1);
  // Letting the ink go closes the page.
  letGo = true;
  EXPECT_NE(awaitTask(page->handleExit()), editing::LeaveOutcome::Stayed);
  EXPECT_EQ(asked.size(), 3u);
  EXPECT_EQ(left.count(), 1);

  // Without ink nothing is asked.
  asked.clear();
  auto plain = openWithInk();
  EXPECT_NE(awaitTask(plain->handleExit()), editing::LeaveOutcome::Stayed);
  EXPECT_TRUE(asked.empty());
}

// A Word note reopened gained a blank line after every paragraph (and after a heading, a
// quote, a divider): it comes back line for line as it was typed, however often it is saved.
TEST_F(DocxEditor, AReopenedNoteKeepsItsLinesAsTyped) {
  const QString typed = QStringLiteral("第一段\n第二段\n# 标题\n正文\n> 引言\n---\n- 要点\n1. 一\n2. 二\n\n末段");
  auto page = openCloud(QStringLiteral("行"));
  page->editor()->clear();
  page->inserts().insertTextAtCaret(typed);
  ASSERT_EQ(page->plainText(), typed);
  ASSERT_EQ(awaitTask(page->save(false)), editing::SaveOutcome::Saved);
  page.reset();
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    const std::optional<QString> stored = notes.ravel(QStringLiteral("行"));
    ASSERT_TRUE(stored.has_value());
    seams::DocumentEditorParams sp;
    sp.title = QStringLiteral("行");
    sp.noteRavel = *stored;
    auto again = open(docxEditorParamsFor(sp));
    EXPECT_EQ(again->plainText(), typed);
    EXPECT_FALSE(again->hasUnsavedChanges());
    again->setTitle(QStringLiteral("行"));
    ASSERT_EQ(awaitTask(again->save(false)), editing::SaveOutcome::Saved);
  }
}

// An inserted picture showed as "![…](absolute path)", was not drawn, and meant nothing on
// another computer. It is drawn where it was inserted, its bytes are stored with the note, and
// the note shows it again after the file is gone.
TEST_F(DocxEditor, AnInsertedPictureIsDrawnAndTravelsWithTheNote) {
  QTemporaryDir dir;
  const QString file = dir.filePath(QStringLiteral("心电图.png"));
  const QByteArray png = test::plainPng(320, 200);
  ASSERT_TRUE(writeFile(file, png));
  auto page = openCloud(QStringLiteral("图"), QStringLiteral("导联"));
  openAnswer = file;
  page->editor()->moveCursor(QTextCursor::End);
  awaitTask(page->inserts().insertImage());
  EXPECT_TRUE(toasts.contains(QStringLiteral("已插入图片: 心电图.png")));
  // What is shown: the picture, not its markup.
  std::vector<ShownPicture> shown = shownPictures(*page->editor()->document());
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_FALSE(shown[0].image.isNull());
  EXPECT_EQ(shown[0].drawn, QSizeF(320, 200));
  EXPECT_FALSE(page->plainText().contains(QStringLiteral("![")));
  EXPECT_FALSE(page->plainText().contains(dir.path()));
  // What is stored: the line in the text and the picture's bytes, no local path.
  ASSERT_EQ(awaitTask(page->save(false)), editing::SaveOutcome::Saved);
  const std::optional<QString> stored = notes.ravel(QStringLiteral("图"));
  ASSERT_TRUE(stored.has_value());
  EXPECT_FALSE(stored->contains(dir.path()));
  const DocxDocument doc = DocxDocument::fromJson(*base::parseJsonObject(*stored));
  int pictures = 0;
  for (const DocxBlock& b : doc.blocks)
    if (b.type == DocxBlockType::image) {
      ++pictures;
      ASSERT_TRUE(b.imageBytes.has_value());
      EXPECT_EQ(*b.imageBytes, png);
    }
  EXPECT_EQ(pictures, 1);
  // Undo and redo put the picture back as a picture.
  ASSERT_TRUE(page->commands().run(QStringLiteral("undo")));
  EXPECT_TRUE(shownPictures(*page->editor()->document()).empty());
  ASSERT_TRUE(page->commands().run(QStringLiteral("redo")));
  EXPECT_EQ(shownPictures(*page->editor()->document()).size(), 1u);
  page.reset();

  // On another computer (the file is gone): the note shows the picture, says nothing is lost.
  QFile::remove(file);
  seams::DocumentEditorParams sp;
  sp.title = QStringLiteral("图");
  sp.noteRavel = *stored;
  auto again = open(docxEditorParamsFor(sp));
  shown = shownPictures(*again->editor()->document());
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_FALSE(shown[0].image.isNull());
  EXPECT_EQ(shown[0].image.pixelColor(10, 10), QImage::fromData(png).pixelColor(10, 10));
  EXPECT_TRUE(again->plainText().startsWith(QStringLiteral("导联")));
  EXPECT_FALSE(again->plainText().contains(QStringLiteral("![")));
  EXPECT_FALSE(again->lossyBanner()->isVisible());
  EXPECT_FALSE(again->hasUnsavedChanges());
}

// The Word page showed and printed its markup: a formula stayed "$…$", a table "| --- |" rows,
// a heading its "#" marks, and 导出 → PDF printed them all. The page shows what was inserted
// (and its text keeps the markup the note stores); the PDF prints what is shown.
TEST_F(DocxEditor, ThePageShowsAndExportsWhatWasInsertedNotItsMarkup) {
  // Owned here and made before the page: the page goes first.
  auto renderer = std::make_unique<richtext::FormulaRenderer>();
  renderer->waitUntilWarm();
  formulas = renderer.get();
  auto page = openCloud(QStringLiteral("心电图"), QStringLiteral("导言"));
  page->editor()->moveCursor(QTextCursor::End);
  page->inserts().insertTextAtCaret(QStringLiteral("\n# 心电图基础\n正文一行"));
  page->inserts().insertTable();
  page->inserts().insertDivider();
  typedFormula = QStringLiteral("\\frac{a}{b}");
  awaitTask(page->inserts().insertEquation());
  page->inserts().insertTextAtCaret(QStringLiteral("末行"));
  // The objects the page draws in place of lines, by the kind of line (formula, table).
  const auto drawn = [&](int kind) {
    std::vector<QImage> out;
    QTextDocument& d = *page->editor()->document();
    for (QTextBlock b = d.begin(); b.isValid(); b = b.next())
      for (auto f = b.begin(); !f.atEnd(); ++f) {
        const QTextCharFormat cf = f.fragment().charFormat();
        if (cf.isImageFormat() && cf.hasProperty(kind))
          out.push_back(d.resource(QTextDocument::ImageResource, QUrl(cf.toImageFormat().name())).value<QImage>());
      }
    return out;
  };
  const int formula = kSourceProperty + 1;
  const int table = kSourceProperty + 2;
  // The formula is typeset once the renderer has it; the table is drawn as a table.
  ASSERT_TRUE(QTest::qWaitFor([&] { return !drawn(formula).empty(); }, 10000));
  ASSERT_EQ(drawn(formula).size(), 1u);
  EXPECT_FALSE(drawn(formula)[0].isNull());
  ASSERT_EQ(drawn(table).size(), 1u);
  EXPECT_FALSE(drawn(table)[0].isNull());
  EXPECT_FALSE(page->plainText().contains(QStringLiteral("\\frac")));
  EXPECT_FALSE(page->plainText().contains(QStringLiteral("| --- |")));
  EXPECT_FALSE(page->plainText().contains(QStringLiteral("关键指标")));
  // The stored text keeps every insertion as the note stores it.
  const QString markup = page->markup();
  EXPECT_TRUE(markup.contains(QStringLiteral("\n$\\frac{a}{b}$\n")));
  EXPECT_TRUE(markup.contains(QStringLiteral("# 心电图基础\n")));
  EXPECT_TRUE(markup.contains(QStringLiteral("| --- | --- | --- |")));
  // The heading away from the caret shows its text alone: it starts where its line starts.
  QTextBlock heading = page->editor()->document()->begin();
  while (heading.isValid() && !heading.text().startsWith(QStringLiteral("# "))) heading = heading.next();
  ASSERT_TRUE(heading.isValid());
  ASSERT_NE(page->editor()->textCursor().blockNumber(), heading.blockNumber());
  EXPECT_LT(heading.layout()->lineAt(0).cursorToX(2), 3.0);
  // With the caret on it, its marks show to be edited.
  QTextCursor onHeading(heading);
  page->editor()->setTextCursor(onHeading);
  EXPECT_GT(heading.layout()->lineAt(0).cursorToX(2), 6.0);
  // The caret in the table shows its rows to be edited; leaving it draws the table again.
  QTextBlock tableBlock = page->editor()->document()->begin();
  while (tableBlock.isValid() && !tableBlock.text().contains(QChar::ObjectReplacementCharacter)) tableBlock = tableBlock.next();
  while (tableBlock.isValid() && !(!tableBlock.begin().atEnd() && tableBlock.begin().fragment().charFormat().hasProperty(table)))
    tableBlock = tableBlock.next();
  ASSERT_TRUE(tableBlock.isValid());
  page->editor()->setTextCursor(QTextCursor(tableBlock));
  EXPECT_TRUE(page->plainText().contains(QStringLiteral("| 关键指标 | 临床表现 / 说明 | 诊断要点 |")));
  EXPECT_TRUE(drawn(table).empty());
  EXPECT_EQ(page->markup(), markup);
  page->editor()->moveCursor(QTextCursor::End);
  EXPECT_EQ(drawn(table).size(), 1u);
  EXPECT_EQ(page->markup(), markup);

  // The PDF prints what is shown.
  QTemporaryDir dir;
  saveAnswer = dir.filePath(QStringLiteral("心电图.pdf"));
  page->exportAs(QStringLiteral("pdf"));
  ASSERT_TRUE(QFileInfo(saveAnswer).size() > 0);
  // The PDF's fonts map some ideographs to their radicals' code points: compared as the same.
  const QString printed = ai::pdfPagesText(saveAnswer).normalized(QString::NormalizationForm_KC);
  for (const char* text : {"导言", "心电图基础", "正文一行", "关键指标", "样本指标 A", "重点监测依据", "末行"})
    EXPECT_TRUE(printed.contains(QString::fromUtf8(text))) << text << "\n" << printed.toStdString();
  for (const char* mark : {"#", "|", "$", "\\frac"})
    EXPECT_FALSE(printed.contains(QString::fromUtf8(mark))) << mark << "\n" << printed.toStdString();
  EXPECT_FALSE(printed.split(QLatin1Char('\n')).contains(QStringLiteral("---")));  // the divider is a rule
  const std::unique_ptr<QTextDocument> print = page->printableDocument();
  int tables = 0;
  for (QTextFrame* f : print->rootFrame()->childFrames())
    if (auto* t = qobject_cast<QTextTable*>(f)) {
      ++tables;
      EXPECT_EQ(t->rows(), 3);
      EXPECT_EQ(t->columns(), 3);
    }
  EXPECT_EQ(tables, 1);

  // Find and replace reach the cells of a drawn table; the table is drawn again after.
  page->find().setShown(true);
  page->find().field()->setText(QStringLiteral("样本指标"));
  page->find().find(QStringLiteral("样本指标"));
  EXPECT_EQ(page->find().matchCount(), 2);
  page->find().replaceField()->setText(QStringLiteral("指标"));
  page->find().replaceAll();
  EXPECT_TRUE(page->markup().contains(QStringLiteral("| 指标 A | 症状特征描述... | 重点监测依据 |")));
  EXPECT_FALSE(page->markup().contains(QStringLiteral("样本指标")));
  EXPECT_EQ(drawn(table).size(), 1u);
  formulas = nullptr;
}
