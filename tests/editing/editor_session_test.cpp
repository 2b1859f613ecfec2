/*
 * Exercises an editing session together with its save session, against a real lease registry or a
 * real draft service kept in a temporary directory. Page builds both halves and joins them through
 * callbacks: the save half asks the session whether it is read-only and reports draft changes to
 * it, while the session reads the page's text and puts drafts back into it. The lease tests send
 * each window's requests over a messenger to one shared registry, so who edits depends on the
 * order of acquireLease() calls. The recovery tests write a draft, drop page and service, and
 * reopen the note over the same directory.
 */
#include "editing/core/editor_session.h"

#include "edit_lease_registry.h"

#include "channel/messenger.h"
#include "channel/method_channel.h"
#include "fake_editor_clock.h"
#include "map_kind.h"
#include "editing/core/editor_save_session.h"
#include "mindmap/host/mind_map_edit_lease.h"
#include "notes/core/document_recovery_service.h"
#include "support/await_task.h"
#include "support/test_env.h"

#include <QDir>
#include <QTemporaryDir>
#include <QWidget>

#include <gtest/gtest.h>

#include <memory>
#include <optional>

using hz::channel::MessengerPair;
using hz::channel::MethodCall;
using hz::channel::MethodChannel;
using hz::channel::MethodReply;
using hz::editing::EditorSaveHost;
using hz::editing::EditorSaveOptions;
using hz::editing::EditorSaveSession;
using hz::editing::EditorSession;
using hz::editing::EditorSessionHost;
using hz::editing::EditorSessionParams;
using hz::editing::LeaseState;
using hz::mindmap::MindMapEditLease;
using hz::editing::RecoveryOutcome;
using hz::notes::DocumentRecoveryService;
using hz::runner::EditLeaseRegistry;
using hz::test::awaitTask;
using hz::test::waitUntil;

namespace {

// One application window: its engine's lease client, wired through its own messenger to
// the host's lease registry.
struct Window {
  // The registry receives this widget along with each call, which is how it tells the two windows
  // apart. Members are destroyed in reverse order, so the lease client goes before the messenger
  // it talks through.
  std::unique_ptr<QWidget> widget = std::make_unique<QWidget>();
  MessengerPair pair;
  std::unique_ptr<MindMapEditLease> lease;

  explicit Window(EditLeaseRegistry& registry) {
    // The handler can outlive the widget, so it holds a guarded pointer that turns null when the
    // widget is destroyed. The registry is held by plain reference and has to outlive the window.
    QPointer<QWidget> weak(widget.get());
    MethodChannel(pair.first(), hz::runner::kEditLeaseChannel)
        .setMethodCallHandler([&registry, weak](const MethodCall& call, MethodReply reply) {
          reply(registry.handle(call, weak.data()));
        });
    lease = std::make_unique<MindMapEditLease>(pair.second());
  }
};

// An editor page as the session sees it: a document text and what the store holds.
struct Page {
  // The page counts as modified exactly while these two differ; saving copies the saved text into
  // `stored`.
  QString text;
  QString stored;
  // Set to false to play a page that was closed while a request was still under way.
  bool shown = true;
  int writableStarts = 0;
  int restores = 0;
  // What the restore question will answer: true restores, false keeps the current text, empty
  // means dismissed.
  std::optional<bool> dialogAnswer;
  int dialogShown = 0;
  // Declared ahead of the two sessions because the save session is given this clock and the
  // editing session is given the save session. Destruction runs the other way, so neither loses
  // what it was given.
  hz::test::FakeEditorClock clock;
  std::unique_ptr<EditorSaveSession> save;
  std::unique_ptr<EditorSession> session;

  // The save session is built first because the editing session takes a reference to it. Its
  // callbacks dereference `session`, which is still null at that point, so they may only run once
  // the constructor has filled it in. The lambdas capture `this`, so a page must stay at one
  // address.
  Page(EditorSessionParams params, MindMapEditLease* lease, DocumentRecoveryService* recovery,
       const QString& opened) : text(opened), stored(opened) {
    EditorSaveHost sh;
    sh.currentText = [this] { return text; };
    sh.isModified = [this] { return text != stored; };
    sh.markSaved = [this](const QString& s) { stored = s; };
    // Asked afresh each time, so a change in the lease state reaches the save session without a
    // separate notice.
    sh.isReadOnly = [this] { return session->isReadOnly(); };
    sh.accountScope = [] { return QStringLiteral("u1"); };
    sh.markDraftDirty = [this] { session->markDirty(); };
    sh.clearDraft = [this] { session->clearDraft(); };
    EditorSaveOptions so;
    so.kind = hz::test::mapKind();
    // Plays the store: the text is taken over at once, and the empty result is what the tests see
    // end as a Saved outcome.
    so.onSave = [this](QString json) -> hz::base::Task<std::optional<QString>> {
      stored = json;
      co_return std::nullopt;
    };
    so.openedText = opened;
    so.openedWithContent = true;
    so.backupScope = QStringLiteral("u1");
    save = std::make_unique<EditorSaveSession>(sh, so, clock);
    EditorSessionHost h;
    h.isShown = [this] { return shown; };
    h.currentText = [this] { return text; };
    h.snapshotContent = [this] { return text; };
    h.appBarTitle = [] { return QStringLiteral("心脏"); };
    h.rootId = [] { return QStringLiteral("root"); };
    h.restoreDraft = [this](const QString& c) {
      ++restores;
      text = c;
    };
    h.askRestore = [this](hz::base::Timestamp) -> hz::base::Task<std::optional<bool>> {
      ++dialogShown;
      co_return dialogAnswer;
    };
    h.startWritableServices = [this] { ++writableStarts; };
    params.openedContent = opened;
    session = std::make_unique<EditorSession>(params, h, *save, lease, recovery);
    // The session is already started when a test gets the page. A page without a lease key is
    // writable from here on; a page with one waits for acquireLease().
    session->start();
  }
  // The text has to change before the save session is told, since its callbacks read `text` to
  // find out what is new.
  void type(const QString& t) {
    text = t;
    save->recordTypingActivity();
  }
};

// Two calls give equal parameters and therefore the same lease key, which is what makes two pages
// compete for one note.
EditorSessionParams cloudNote() {
  EditorSessionParams p;
  p.kind = hz::test::mapKind();
  p.title = QStringLiteral("心脏");
  p.bookTitle = QStringLiteral("生理学");
  p.backupScope = QStringLiteral("u1");
  return p;
}

// The lease key lists "cloud", book, chapter and name, and an unset chapter keeps its place as an
// empty string. The draft id joins kind, account scope, book, chapter and title with underscores,
// so the unset chapter shows up as the double underscore before 心脏.
TEST(EditorSessionKeys, LeaseKeyAndDraftId) {
  EditorSessionParams p = cloudNote();
  EXPECT_EQ(hz::editing::documentEditKey(p), QStringLiteral("[\"cloud\",\"生理学\",\"\",\"心脏\"]"));
  EXPECT_EQ(hz::editing::recoverySessionId(p, {}, {}), QStringLiteral("mindmap_u1_生理学__心脏"));
  p.chapterTitle = QStringLiteral("第一章");
  // A node title takes the place of the title in the key: the last element changes from 心脏 to 心脏
  // (新).
  p.nodeTitle = QStringLiteral("心脏 (新)");
  EXPECT_EQ(hz::editing::documentEditKey(p), QStringLiteral("[\"cloud\",\"生理学\",\"第一章\",\"心脏 (新)\"]"));
  // An explicit document key wins over book, chapter and titles and is used word for word.
  p.documentKey = QStringLiteral("file:/home/u/a.qmind");
  EXPECT_EQ(hz::editing::documentEditKey(p), QStringLiteral("file:/home/u/a.qmind"));
  // Neither a key nor a book: no lease; the draft id falls back to the app-bar title, then
  // to the root's id.
  EditorSessionParams bare;
  bare.kind = hz::test::mapKind();
  bare.backupScope = QStringLiteral("guest");
  EXPECT_EQ(hz::editing::documentEditKey(bare), std::nullopt);
  // Book and chapter are both empty here, hence three underscores in a row after "guest".
  EXPECT_EQ(hz::editing::recoverySessionId(bare, QStringLiteral("标题"), QStringLiteral("r")),
            QStringLiteral("mindmap_guest___标题"));
  EXPECT_EQ(hz::editing::recoverySessionId(bare, {}, QStringLiteral("r")), QStringLiteral("mindmap_guest___r"));
}

class EditorLeaseTest : public ::testing::Test {
 protected:
  // Comes before the windows because their handlers refer to it; it is built first and destroyed
  // last.
  EditLeaseRegistry registry;
  Window one{registry};
  Window two{registry};
};

// The same cloud note in two windows: the first edits, the second stays read-only for its
// whole life; once the first page closes, a newly opened page gets the lease.
TEST_F(EditorLeaseTest, OneWriterPerNoteAcrossWindows) {
  Page first(cloudNote(), one.lease.get(), nullptr, QStringLiteral("{}"));
  // Building the page asks for nothing yet. Until the answer arrives it is read-only and its
  // writable services stay off, so nothing can be written on a lease that may be refused.
  EXPECT_EQ(first.session->leaseState(), LeaseState::Pending);
  EXPECT_TRUE(first.session->isReadOnly());
  EXPECT_EQ(first.writableStarts, 0);
  awaitTask(first.session->acquireLease());
  EXPECT_EQ(first.session->leaseState(), LeaseState::Held);
  EXPECT_FALSE(first.session->isReadOnly());
  EXPECT_EQ(first.writableStarts, 1);
  EXPECT_TRUE(first.session->readOnlyTooltip().isEmpty());

  // Same note and key, but through the other window's client, so the registry sees a different
  // holder.
  Page second(cloudNote(), two.lease.get(), nullptr, QStringLiteral("{}"));
  awaitTask(second.session->acquireLease());
  EXPECT_EQ(second.session->leaseState(), LeaseState::Denied);
  EXPECT_TRUE(second.session->isReadOnly());
  EXPECT_EQ(second.writableStarts, 0);
  EXPECT_EQ(second.session->readOnlyTooltip(), QStringLiteral("此导图已在另一个窗口中编辑；关闭后重新打开可编辑"));
  // A refused page neither saves nor autosaves.
  second.type(QStringLiteral("{\"x\":1}"));
  EXPECT_NE(awaitTask(second.save->save()), hz::editing::SaveOutcome::Saved);
  second.save->setAutoSaveInterval(5);
  EXPECT_FALSE(second.save->autoSaveRunning());
  // No second attempt even after the holder leaves.
  first.session->dispose(false);
  // The lease goes back by message, so the registry may hear of it later than dispose() returns.
  // Without this wait the next attempt could be refused merely because the first page still held
  // the key.
  ASSERT_TRUE(waitUntil([&] { return registry.holder(*first.session->leaseKey()).isEmpty(); }));
  awaitTask(second.session->acquireLease());
  EXPECT_EQ(second.session->leaseState(), LeaseState::Denied);

  // The refusal belongs to the session and not to the window: a fresh page using the same client
  // is granted the lease.
  Page third(cloudNote(), two.lease.get(), nullptr, QStringLiteral("{}"));
  awaitTask(third.session->acquireLease());
  EXPECT_EQ(third.session->leaseState(), LeaseState::Held);
}

TEST_F(EditorLeaseTest, KeylessReadOnlyClosedAndUnwiredPages) {
  // No book and no key: writable at once, nothing asked.
  EditorSessionParams bare;
  bare.kind = hz::test::mapKind();
  bare.title = QStringLiteral("草稿");
  bare.backupScope = QStringLiteral("u1");
  // A working lease client is passed on purpose, so NoKey can only come from the missing key.
  Page keyless(bare, one.lease.get(), nullptr, QStringLiteral("{}"));
  EXPECT_EQ(keyless.session->leaseState(), LeaseState::NoKey);
  EXPECT_FALSE(keyless.session->isReadOnly());
  EXPECT_EQ(keyless.writableStarts, 1);

  // Opened read-only: no lease, never writable.
  EditorSessionParams ro = cloudNote();
  ro.readOnly = true;
  Page readOnly(ro, one.lease.get(), nullptr, QStringLiteral("{}"));
  awaitTask(readOnly.session->acquireLease());
  EXPECT_EQ(readOnly.session->leaseState(), LeaseState::NoKey);
  EXPECT_TRUE(readOnly.session->isReadOnly());
  EXPECT_EQ(readOnly.session->readOnlyTooltip(), QStringLiteral("只读模式"));
  // Asks the registry itself, to show that the read-only page did not take the key and block other
  // windows.
  EXPECT_TRUE(registry.holder(*hz::editing::documentEditKey(cloudNote())).isEmpty());

  // A page closed before the answer returns a granted lease at once.
  Page closed(cloudNote(), one.lease.get(), nullptr, QStringLiteral("{}"));
  // Flipped after the session has started but before the lease is requested, so the grant comes
  // back to a page no longer shown. It must then neither start its services nor keep the key.
  closed.shown = false;
  awaitTask(closed.session->acquireLease());
  EXPECT_EQ(closed.writableStarts, 0);
  EXPECT_TRUE(registry.holder(*closed.session->leaseKey()).isEmpty());

  // No host at the far end: a refusal.
  MessengerPair nowhere;
  MindMapEditLease lonely(nowhere.second());
  Page unanswered(cloudNote(), &lonely, nullptr, QStringLiteral("{}"));
  awaitTask(unanswered.session->acquireLease());
  EXPECT_EQ(unanswered.session->leaseState(), LeaseState::Denied);
}

// A run that ends without saving leaves a draft; the next opening of the note finds it.
class EditorRecoveryTest : public ::testing::Test {
 protected:
  // Has to precede `recovery`, whose initializer already reads this directory's path.
  QTemporaryDir dir;
  std::unique_ptr<DocumentRecoveryService> recovery = newService();

  // Each new service shares only the directory with the one before it, as a restarted process
  // would.
  std::unique_ptr<DocumentRecoveryService> newService() {
    return std::make_unique<DocumentRecoveryService>(
        dir.path(), [] { return QStringLiteral("u1"); }, [] { return nullptr; });
  }
  // Has neither book nor key, so no lease is needed and the pages can pass a null client and still
  // be writable.
  EditorSessionParams note() {
    EditorSessionParams p;
    p.kind = hz::test::mapKind();
    p.title = QStringLiteral("心脏");
    p.backupScope = QStringLiteral("u1");
    return p;
  }
  // Opens the note, types, lets the draft be written and "crashes": the process ends with
  // neither a save nor an unregistration.
  void crashAfterTyping(const QString& opened, const QString& typed) {
    auto page = std::make_unique<Page>(note(), nullptr, recovery.get(), opened);
    // A failed ASSERT leaves only this helper; the calling test carries on.
    ASSERT_TRUE(page->session->sessionRegistered());
    page->type(typed);
    // Writes the draft directly, so the test needs no timer to fall due.
    awaitTask(recovery->writeSnapshot(page->session->sessionId()));
    EXPECT_TRUE(page->save->isSavedFlag());  // the written draft covers the last key
    recovery.reset();
    // The page goes without dispose(), the call that would otherwise settle whether its draft is
    // kept.
    page.reset();
    // Replaces the service, so callers must fetch recovery.get() again after this helper returns.
    recovery = newService();
  }
};

// A draft remembers the version of the text it was typed on. Here `typed` is based on `opened`:
// reopening with `opened` restores it silently, reopening with `newer` has to ask first, and
// reopening with `typed` leaves nothing to restore. Only an explicit "keep current" removes the
// draft.
TEST_F(EditorRecoveryTest, DraftAfterACrashIsOfferedByItsBaseVersion) {
  const QString opened = QStringLiteral("{\"v\":\"opened\"}");
  const QString typed = QStringLiteral("{\"v\":\"typed\"}");
  const QString newer = QStringLiteral("{\"v\":\"saved elsewhere\"}");
  struct Case {
    const char* name;
    QString reopenedWith;
    std::optional<bool> answer;
    RecoveryOutcome outcome;
    bool asked;
    bool draftRemains;
  };
  const Case cases[] = {
      {"same base version", opened, std::nullopt, RecoveryOutcome::Restored, false, true},
      {"newer note, restore", newer, true, RecoveryOutcome::RestoredAsked, true, true},
      {"newer note, keep current", newer, false, RecoveryOutcome::KeptCurrent, true, false},
      {"newer note, dialog dismissed", newer, std::nullopt, RecoveryOutcome::Undecided, true, true},
      {"draft equals the note", typed, std::nullopt, RecoveryOutcome::SameAsDocument, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The rows share one draft id and most of them leave their draft behind, so without the wipe a
    // row could find its predecessor's.
    QDir(dir.path()).removeRecursively();
    recovery = newService();
    crashAfterTyping(opened, typed);

    Page page(note(), nullptr, recovery.get(), c.reopenedWith);
    page.dialogAnswer = c.answer;
    EXPECT_EQ(awaitTask(page.session->checkDisasterRecovery()), c.outcome);
    EXPECT_EQ(page.dialogShown, c.asked ? 1 : 0);
    const bool restored = c.outcome == RecoveryOutcome::Restored || c.outcome == RecoveryOutcome::RestoredAsked;
    EXPECT_EQ(page.text, restored ? typed : c.reopenedWith);
    // A restored draft counts as unsaved until it is saved; the store is untouched.
    EXPECT_EQ(page.text != page.stored, restored);
    EXPECT_EQ(page.stored, c.reopenedWith);
    const auto left = awaitTask(recovery->checkRecoverySnapshot(page.session->sessionId()));
    EXPECT_EQ(left.has_value(), c.draftRemains);
    // The check runs once per page.
    EXPECT_EQ(awaitTask(page.session->checkDisasterRecovery()), RecoveryOutcome::NoDraft);
    // The flag says whether unsaved changes remain, which is true only for the rows that restored
    // the draft.
    page.session->dispose(page.text != page.stored);
  }
}

// Follows the base through three texts: v0 is opened, v1 saved, v2 typed and left as a draft. The
// draft must be based on v1, so reopening with v1 restores v2 unasked. Had the base stayed at v0,
// it would not match and the page would ask.
TEST_F(EditorRecoveryTest, SavingMovesTheBaseAndClosingCleanDeletesTheDraft) {
  const QString opened = QStringLiteral("{\"v\":0}");
  {
    Page page(note(), nullptr, recovery.get(), opened);
    page.type(QStringLiteral("{\"v\":1}"));
    ASSERT_EQ(awaitTask(page.save->save(true)), hz::editing::SaveOutcome::Saved);
    EXPECT_EQ(page.session->recoveryBaseVersion(), DocumentRecoveryService::contentVersion(page.stored));
    page.type(QStringLiteral("{\"v\":2}"));
    awaitTask(recovery->writeSnapshot(page.session->sessionId()));
    // Closing with unsaved changes keeps the draft.
    page.session->dispose(true);
  }
  EXPECT_TRUE(awaitTask(recovery->checkRecoverySnapshot(QStringLiteral("mindmap_u1___心脏"))).has_value());
  {
    // Reopened with what was saved: the draft is based on it and comes back without a
    // question; saving it and closing deletes it.
    Page page(note(), nullptr, recovery.get(), QStringLiteral("{\"v\":1}"));
    EXPECT_EQ(awaitTask(page.session->checkDisasterRecovery()), RecoveryOutcome::Restored);
    EXPECT_EQ(page.text, QStringLiteral("{\"v\":2}"));
    // After the restore the text is v2 and the store still holds v1, so this save has a real
    // change to write.
    ASSERT_EQ(awaitTask(page.save->save(false, false)), hz::editing::SaveOutcome::Saved);
    page.session->dispose(false);
  }
  // The draft may be deleted only after dispose() has returned, so the test polls for its absence.
  ASSERT_TRUE(waitUntil([&] {
    return !awaitTask(recovery->checkRecoverySnapshot(QStringLiteral("mindmap_u1___心脏"))).has_value();
  }));
  // A read-only page registers nothing and checks nothing.
  EditorSessionParams ro = note();
  ro.readOnly = true;
  Page readOnly(ro, nullptr, recovery.get(), opened);
  EXPECT_FALSE(readOnly.session->sessionRegistered());
  EXPECT_EQ(awaitTask(readOnly.session->checkDisasterRecovery()), RecoveryOutcome::NoDraft);
}

}  // namespace
