/*
 * Runs an editing session against a fake document, a hand-moved clock and scripted dialog answers,
 * and checks what gets stored, asked and announced. A page helper wires these together: the
 * session works on the document, a save goes to a list of stored texts, and counters take the
 * dialogs and close requests. The session's clock moves only when a test advances it, while saves
 * and lease answers are tasks that the tests wait for. The draft tests add a recovery service over
 * a temporary directory, which is replaced between an interrupted run and its reopening.
 */
#include "editing/core/document_session.h"

#include "editing/core/edit_lease_client.h"
#include "editing/core/edited_document.h"
#include "fake_document.h"
#include "fake_editor_clock.h"
#include "map_kind.h"
#include "notes/core/document_recovery_service.h"
#include "support/await_task.h"
#include "support/test_env.h"
#include "support/callback_store.h"

#include <QDir>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <stdexcept>
#include <vector>

using hz::editing::DocumentSession;
using hz::editing::DocumentSessionParams;
using hz::editing::DocumentSessionServices;
using hz::editing::EditorSaveSession;
using hz::editing::LeaveChoice;
using hz::editing::LeaveOutcome;
using hz::editing::LoadedAs;
using hz::editing::RecoveryOutcome;
using hz::editing::SaveOutcome;
using hz::notes::DocumentRecoveryService;
using hz::test::awaitTask;
using hz::test::waitUntil;

namespace {

using hz::test::FakeDocument;
using hz::test::kOpened;

// The window's lease client: grants or refuses every request at once.
class FakeLease final : public hz::editing::EditLeaseClient {
 public:
  bool grant = true;
  int asked = 0;
  // Both ways of returning a lease write here, so a test can count returns without knowing which
  // one the session took.
  QStringList released;
  hz::base::Task<bool> acquire(QString, QString) override {
    ++asked;
    co_return grant;
  }
  hz::base::Task<> release(QString key, QString) override {
    released.append(key);
    co_return;
  }
  void releaseLater(const QString& key, const QString&) override { released.append(key); }
};

// One editor page on the frame: the fake editor, the opener's store and the dialogs' answers.
struct Page {
  FakeDocument doc;
  hz::test::FakeEditorClock clock;
  QStringList stored;
  // No value stands for a dialog closed without a choice, which the session treats like Cancel.
  std::optional<LeaveChoice> leaveAnswer;
  QStringList leaveAsked;
  std::optional<bool> restoreAnswer;
  int restoreAsked = 0;
  int closes = 0;
  // Declared last and so destroyed first: the session works on doc and clock and calls back into
  // the fields above.
  std::unique_ptr<DocumentSession> session;

  explicit Page(const QString& opened = kOpened, hz::editing::EditLeaseClient* lease = nullptr,
                DocumentRecoveryService* recovery = nullptr) {
    // The document starts equal to the opened text, so a new page has no unsaved work.
    doc.recorded = opened;
    DocumentSessionParams p;
    p.kind = hz::test::mapKind();
    p.title = QStringLiteral("心脏");
    p.bookTitle = QStringLiteral("生理学");
    p.openedWithContent = true;
    p.openedText = opened;
    p.openedContent = opened;
    // Keeps every stored text in order; the empty result counts as success, since saves through it
    // end as Saved.
    p.store = hz::test::storeOf([this](QString json) -> hz::base::Task<std::optional<QString>> {
      stored.append(json);
      co_return std::nullopt;
    });
    DocumentSessionServices s;
    s.accountScope = [] { return QStringLiteral("u1"); };
    s.autoSaveSeconds = [] { return 30; };
    s.clock = &clock;
    s.lease = lease;
    s.recovery = recovery;
    s.askSave = [this](QString name) -> hz::base::Task<std::optional<LeaveChoice>> {
      leaveAsked.append(name);
      co_return leaveAnswer;
    };
    s.askRestore = [this](hz::base::Timestamp) -> hz::base::Task<std::optional<bool>> {
      ++restoreAsked;
      co_return restoreAnswer;
    };
    session = std::make_unique<DocumentSession>(std::move(p), doc, std::move(s));
    QObject::connect(session.get(), &DocumentSession::closeRequested, [this] { ++closes; });
    session->start();
  }
  // Compares the last stored text with the document's current one, so an older save does not
  // count; with nothing stored it is false.
  bool savedNow() const { return !stored.isEmpty() && stored.last() == doc.recorded; }
};

// An edit is stored by the autosave once the user pauses: a keystroke or an open input-method
// composition defers it, and the chip follows from unsaved to saved.
TEST(DocumentSessionTest, EditsAreAutosavedOnceTheUserPauses) {
  struct Case {
    const char* name;
    bool keyAtTick;
    bool composing;
    bool savedAtTick;
  };
  const Case cases[] = {
      {"no key since the edit", false, false, true},
      {"a key just before the tick", true, false, false},
      {"a composition open at the tick", false, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Page page;
    ASSERT_TRUE(page.session->saveSession().autoSaveRunning());
    QSignalSpy deferred(&page.session->saveSession(), &EditorSaveSession::autoSaveDeferred);
    page.doc.edit(QStringLiteral("{\"v\":1}"));
    page.session->recordHistoryStep();
    EXPECT_TRUE(page.session->hasUnsavedWork());
    EXPECT_FALSE(page.session->statusInputs().isSaved);
    EXPECT_TRUE(page.session->statusInputs().hasUnsavedChanges);

    // The autosave interval is 30 s: 29'500 ms, then the key or the composition, then 500 ms reach
    // the tick at 30'000. The key is then half a second old, still inside the quiet time.
    page.clock.advance(29'500);
    if (c.keyAtTick) page.session->recordTyping();
    if (c.composing) page.session->inputMethodEvent(true, false);
    page.clock.advance(500);
    ASSERT_TRUE(waitUntil([&] { return !page.session->saveSession().isSaving(); }));
    EXPECT_EQ(page.savedNow(), c.savedAtTick);
    EXPECT_EQ(deferred.count() > 0, !c.savedAtTick);

    if (c.composing) {
      // Still composing a while later: still held.
      page.clock.advance(5'000);
      EXPECT_FALSE(page.savedNow());
      EXPECT_TRUE(page.session->isComposing());
      page.session->inputMethodEvent(false, true);
      page.clock.advance(DocumentSession::kCompositionGraceMs);
      EXPECT_FALSE(page.session->isComposing());
    }
    // Long enough for the quiet time and one deferral to pass. In the first case the text was
    // stored at the tick already, and the count of 1 below shows it is not stored again.
    page.clock.advance(EditorSaveSession::kTypingQuietMs + EditorSaveSession::kDeferMs);
    ASSERT_TRUE(waitUntil([&] { return page.savedNow(); }));
    EXPECT_EQ(page.stored.size(), 1);
    EXPECT_FALSE(page.session->hasUnsavedWork());
    EXPECT_TRUE(page.session->statusInputs().isSaved);
    EXPECT_TRUE(page.session->statusInputs().lastSaveWasAuto);
    EXPECT_FALSE(page.session->statusInputs().hasUnsavedChanges);
  }
}

// Text still open in a field is unsaved work although the editor recorded nothing yet.
TEST(DocumentSessionTest, UnsavedWorkCountsTextStillBeingTyped) {
  // recorded is what the editor has taken up, typing is text still open in a field, where empty
  // means no open field.
  struct Case {
    const char* name;
    QString recorded;
    QString typing;
    bool unsaved;
  };
  const Case cases[] = {
      {"nothing changed", kOpened, {}, false},
      {"a recorded edit", QStringLiteral("{\"v\":1}"), {}, true},
      {"a field being typed", kOpened, QStringLiteral("{\"v\":2}"), true},
      {"a field typed back to the stored text", kOpened, kOpened, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Page page;
    if (c.recorded != kOpened) page.doc.edit(c.recorded);
    page.doc.typing = c.typing;
    EXPECT_EQ(page.session->hasUnsavedWork(), c.unsaved);
    // A save by hand stores the typed text and ends the edit.
    if (!c.unsaved) continue;
    EXPECT_EQ(awaitTask(page.session->save(false, false)), SaveOutcome::Saved);
    // The open field wins over the recorded text: the third case stores v 2 although the document
    // still held the opened text.
    EXPECT_EQ(page.stored.last(), c.typing.isEmpty() ? c.recorded : c.typing);
    EXPECT_TRUE(page.doc.typing.isEmpty());
    EXPECT_FALSE(page.session->hasUnsavedWork());
  }
}

// Leaving with unsaved work asks save, discard or stay with the document's name; leaving with
// none asks nothing.
TEST(DocumentSessionTest, LeaveDialogChoices) {
  struct Case {
    const char* name;
    bool edited;
    std::optional<LeaveChoice> answer;
    LeaveOutcome outcome;
    bool asked;
    bool closed;
    bool stored;
  };
  const Case cases[] = {
      {"save and leave", true, LeaveChoice::Save, LeaveOutcome::ClosedAfterSave, true, true, true},
      {"discard", true, LeaveChoice::Discard, LeaveOutcome::ClosedDiscarding, true, true, false},
      {"cancel", true, LeaveChoice::Cancel, LeaveOutcome::Stayed, true, false, false},
      {"dialog dismissed", true, std::nullopt, LeaveOutcome::Stayed, true, false, false},
      {"nothing to save", false, std::nullopt, LeaveOutcome::Closed, false, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Page page;
    // Differs from the title 心脏 the page was opened with, so the question must use the document's
    // current name.
    page.doc.titleText = QStringLiteral("心血管");
    if (c.edited) page.doc.edit(QStringLiteral("{\"v\":1}"));
    page.leaveAnswer = c.answer;
    EXPECT_EQ(awaitTask(page.session->handleExitAttempt()), c.outcome);
    EXPECT_EQ(page.leaveAsked, c.asked ? QStringList{QStringLiteral("心血管")} : QStringList{});
    EXPECT_EQ(page.closes, c.closed ? 1 : 0);
    EXPECT_EQ(page.savedNow(), c.stored);
    // savedNow is also false when some other text was stored, so the cases that store nothing need
    // an empty list.
    if (!c.stored) {
      EXPECT_TRUE(page.stored.isEmpty());
    }
  }
}

// A lease refused by another window leaves the page read-only: nothing saves, no autosave
// runs, the chip says why. A granted lease is returned when the page goes.
TEST(DocumentSessionTest, LeaseRefusedMeansReadOnly) {
  struct Case {
    const char* name;
    bool grant;
    SaveOutcome save;
    QString tooltip;
  };
  const Case cases[] = {
      {"granted", true, SaveOutcome::Saved, {}},
      {"refused", false, SaveOutcome::ReadOnly, QStringLiteral("此导图已在另一个窗口中编辑；关闭后重新打开可编辑")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakeLease lease;
    lease.grant = c.grant;
    Page page(kOpened, &lease);
    // The answer comes as a task, and until it does the state is Pending and the page read-only,
    // so checking earlier could fail the granted case.
    ASSERT_TRUE(waitUntil([&] { return page.session->editorSession().leaseState() != hz::editing::LeaseState::Pending; }));
    EXPECT_EQ(lease.asked, 1);
    EXPECT_EQ(page.session->isReadOnly(), !c.grant);
    EXPECT_EQ(page.session->saveSession().autoSaveRunning(), c.grant);
    if (!c.grant) {
      EXPECT_EQ(page.session->readOnlyTooltip(), c.tooltip);
    }
    // The text is changed in both cases, so a refused save has work to store and ReadOnly cannot
    // be put down to an unchanged document.
    page.doc.edit(QStringLiteral("{\"v\":1}"));
    page.session->recordTyping();
    EXPECT_EQ(awaitTask(page.session->save(false, false)), c.save);
    EXPECT_EQ(page.stored.size(), c.grant ? 1 : 0);
    page.session->dispose(false);
    // Counted after dispose and while the page still exists. A refused lease was never held, so
    // nothing is returned for it.
    EXPECT_EQ(lease.released.size(), c.grant ? 1 : 0);
  }
}

// The read-only state changes once, when the lease is answered.
TEST(DocumentSessionTest, LeaseAnswerIsAnnounced) {
  FakeLease lease;
  lease.grant = false;
  FakeDocument doc;
  DocumentSessionParams p;
  p.kind = hz::test::mapKind();
  p.title = QStringLiteral("心脏");
  p.bookTitle = QStringLiteral("生理学");
  p.openedText = kOpened;
  DocumentSessionServices s;
  hz::test::FakeEditorClock clock;
  s.clock = &clock;
  s.lease = &lease;
  s.autoSaveSeconds = [] { return 30; };
  // Built by hand and not through Page, whose constructor starts the session at once; here the
  // state before start is checked.
  DocumentSession session(std::move(p), doc, std::move(s));
  // Until the answer the page is read-only and says it is asking.
  EXPECT_TRUE(session.isReadOnly());
  EXPECT_EQ(session.readOnlyTooltip(), QStringLiteral("正在确认是否有其他窗口在编辑此导图…"));
  QSignalSpy changed(&session, &DocumentSession::readOnlyChanged);
  session.start();
  ASSERT_TRUE(waitUntil([&] { return changed.count() == 1; }));
  // The signal carries the read-only state: a refusal announces true although the page was
  // read-only before the answer.
  EXPECT_TRUE(changed.at(0).at(0).toBool());
  EXPECT_FALSE(session.saveSession().autoSaveRunning());
}

// Keeps one directory across several services, so a draft can pass from a run that ended to the
// next only through the files in it.
class DocumentSessionDraftTest : public ::testing::Test {
 protected:
  QTemporaryDir dir;
  std::unique_ptr<DocumentRecoveryService> recovery = newService();

  // Uses the account u1 that Page reports as well, so the page and the service agree on whose
  // drafts these are.
  std::unique_ptr<DocumentRecoveryService> newService() {
    return std::make_unique<DocumentRecoveryService>(
        dir.path(), [] { return QStringLiteral("u1"); }, [] { return nullptr; });
  }
  // Opens, edits, lets the draft be written, and ends without saving or closing.
  void crashAfterEditing(const QString& edited) {
    auto page = std::make_unique<Page>(kOpened, nullptr, recovery.get());
    page->doc.edit(edited);
    page->session->recordHistoryStep();
    awaitTask(recovery->writeSnapshot(page->session->editorSession().sessionId()));
    recovery.reset();
    page.reset();
    recovery = newService();
  }
};

// A draft left by a run that ended unsaved is restored on reopening: at once over the version
// it was based on, after asking over another one.
TEST_F(DocumentSessionDraftTest, DraftIsOfferedOnReopen) {
  const QString edited = QStringLiteral("{\"v\":\"edited\"}");
  const QString newer = QStringLiteral("{\"v\":\"saved elsewhere\"}");
  struct Case {
    const char* name;
    QString reopenedWith;
    std::optional<bool> answer;
    RecoveryOutcome outcome;
    int asked;
  };
  // The first case gives no answer because none may be asked for: the reopened text equals the one
  // the draft was based on. In the other two the text differs, and the answer decides.
  const Case cases[] = {
      {"same base version", kOpened, std::nullopt, RecoveryOutcome::Restored, 0},
      {"newer note, restore", newer, true, RecoveryOutcome::RestoredAsked, 1},
      {"newer note, keep current", newer, false, RecoveryOutcome::KeptCurrent, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case starts without the drafts of the one before, which could otherwise be offered too.
    QDir(dir.path()).removeRecursively();
    recovery = newService();
    crashAfterEditing(edited);

    Page page(c.reopenedWith, nullptr, recovery.get());
    page.restoreAnswer = c.answer;
    EXPECT_EQ(awaitTask(page.session->checkDraft()), c.outcome);
    EXPECT_EQ(page.restoreAsked, c.asked);
    const bool restored = c.outcome != RecoveryOutcome::KeptCurrent;
    EXPECT_EQ(page.doc.recorded, restored ? edited : c.reopenedWith);
    if (restored) {
      EXPECT_EQ(page.doc.loads, std::vector<LoadedAs>{LoadedAs::Draft});
    }
    // A restored draft is unsaved work; nothing was stored.
    EXPECT_EQ(page.session->hasUnsavedWork(), restored);
    EXPECT_TRUE(page.stored.isEmpty());
    // The page ends within its pass, before the next one clears the directory and replaces the
    // service it was given.
    page.session->dispose(page.session->hasUnsavedWork());
  }
}

}  // namespace
