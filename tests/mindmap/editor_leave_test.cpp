/*
 * Drives the exit route of a mind map editor page and checks what it leaves behind: whether a
 * dialog opened, whether the page closed and with what result, and which backups, drafts, toasts
 * and after-exit calls followed. A fixture joins a real save session and a real leave flow through
 * callbacks over the same few fields, so a save made by one is seen at once by the other. Tests
 * first set the fixture's switches, then open it, edit, and run the exit task to its end. Two
 * further groups test the backup record, with its account checks, and the rule that decides
 * whether a session changed anything, both without the fixture.
 */
#include "mindmap/core/editor_leave.h"

#include "base/json.h"
#include "base/await.h"
#include "fake_editor_clock.h"
#include "mindmap/core/editor_save_session.h"
#include "support/await_task.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <vector>

using hz::base::Json;
using hz::mindmap::EditorLeaveFlow;
using hz::mindmap::EditorLeaveHost;
using hz::mindmap::EditorSaveHost;
using hz::mindmap::EditorSaveOptions;
using hz::mindmap::EditorSaveSession;
using hz::mindmap::LeaveChoice;
using hz::mindmap::LeaveOutcome;
using hz::test::awaitTask;

namespace {

// A page with its save session and leave flow; records what leaving did.
struct LeavingPage {
  QString opened = QStringLiteral("{\"v\":0}");
  QString text = opened;
  // Plays the part of the saved copy: the page counts as modified exactly while text differs from
  // it. It and text are initialised from opened, so opened must stay declared above them.
  QString stored = opened;
  bool readOnly = false;
  bool withAfterExit = true;
  QString scope = QStringLiteral("u1");
  // Empty means saving succeeds. When set, onSave returns this message and leaves stored
  // untouched, so the page stays modified.
  std::optional<QString> saveError;
  // What the save dialog will reply; empty stands for a dialog dismissed without a choice.
  std::optional<LeaveChoice> answer;
  int dialogs = 0;
  QString dialogName;
  int closes = 0;
  std::optional<QString> closeResult;
  std::vector<QString> backups;
  int afterExits = 0;
  int draftsCleared = 0;
  std::vector<QString> toasts;
  // Members are destroyed in reverse order, so leave goes before the session it was built on, and
  // the session before this clock. Keep the three in this order.
  hz::test::FakeEditorClock clock;
  std::unique_ptr<EditorSaveSession> save;
  std::unique_ptr<EditorLeaveFlow> leave;

  LeavingPage() = default;
  // Kept apart from construction because withAfterExit is read here, once; setting it later has no
  // effect. The callbacks capture this, so the page must not be moved or copied after opening.
  void open() {
    EditorSaveHost sh;
    sh.currentText = [this] { return text; };
    sh.isModified = [this] { return text != stored; };
    sh.markSaved = [this](const QString& s) { stored = s; };
    sh.isReadOnly = [this] { return readOnly; };
    sh.accountScope = [this] { return scope; };
    sh.toast = [this](const QString& t, hz::kit::ToastKind) { toasts.push_back(t); };
    EditorSaveOptions so;
    // The parameter is taken by value so that the coroutine frame owns the text. stored is updated
    // before the task finishes, so whoever awaits a successful save already sees an unmodified
    // page.
    so.onSave = [this](QString json) -> hz::base::Task<std::optional<QString>> {
      if (!saveError) stored = json;
      co_return saveError;
    };
    so.openedText = opened;
    so.openedWithContent = true;
    // Fixed at opening, while accountScope reads the scope field live. Setting scope to "u2"
    // therefore makes the two differ, which is how a test imitates an account switch.
    so.backupScope = QStringLiteral("u1");
    save = std::make_unique<EditorSaveSession>(sh, so, clock);
    EditorLeaveHost h;
    h.isReadOnly = [this] { return readOnly; };
    h.hasUnsavedChanges = [this] { return text != stored; };
    h.currentText = [this] { return text; };
    h.snapshotContent = [this] { return text; };
    h.dialogName = [] { return QStringLiteral("心脏"); };
    h.askSave = [this](QString name) -> hz::base::Task<std::optional<LeaveChoice>> {
      ++dialogs;
      dialogName = name;
      co_return answer;
    };
    // An empty result means the page closed without handing a document back.
    h.closePage = [this](std::optional<QString> r) {
      ++closes;
      closeResult = r;
    };
    h.clearDraft = [this] { ++draftsCleared; };
    h.startBackup = [this](QString c) { backups.push_back(c); };
    if (withAfterExit) h.afterExit = [this] { ++afterExits; };
    leave = std::make_unique<EditorLeaveFlow>(h, *save, opened);
  }
  // The text changes before the activity is recorded, so a session that reads currentText during
  // that call gets the new text.
  void type(const QString& t) {
    text = t;
    save->recordTypingActivity();
  }
  // A failed ASSERT returns from this helper alone; the calling test carries on.
  void saveNow() { ASSERT_EQ(awaitTask(save->save(false, false)), hz::mindmap::SaveOutcome::Saved); }
};

TEST(EditorLeave, WithAndWithoutChanges) {
  const QString edited = QStringLiteral("{\"v\":1}");
  struct Case {
    const char* name;
    std::function<void(LeavingPage&)> before;
    std::optional<LeaveChoice> answer;
    LeaveOutcome outcome;
    bool dialog;
    int backups;
    int afterExits;
    bool returnsDocument;
    int draftsCleared;
  };
  // Backups and after-exit calls follow different facts. Typing {"v":1} and then returning to
  // {"v":0} needs no dialog but still gives one backup, and no after-exit call because nothing was
  // saved. Once a save has succeeded, the after-exit call is expected even if later edits are
  // discarded.
  const Case cases[] = {
      {"untouched", [](LeavingPage&) {}, std::nullopt, LeaveOutcome::Closed, false, 0, 0, false, 0},
      {"typed and reverted", [](LeavingPage& p) { p.type(QStringLiteral("{\"v\":0}")); }, std::nullopt,
       LeaveOutcome::Closed, false, 1, 0, false, 0},
      {"saved, then nothing", [&](LeavingPage& p) { p.type(edited); p.saveNow(); }, std::nullopt,
       LeaveOutcome::Closed, false, 1, 1, false, 0},
      {"unsaved, save and leave", [&](LeavingPage& p) { p.type(edited); }, LeaveChoice::Save,
       LeaveOutcome::ClosedAfterSave, true, 1, 1, true, 0},
      {"unsaved, discard, never saved", [&](LeavingPage& p) { p.type(edited); }, LeaveChoice::Discard,
       LeaveOutcome::ClosedDiscarding, true, 0, 0, false, 1},
      {"saved, edited again, discard", [&](LeavingPage& p) { p.type(edited); p.saveNow();
         // At this point stored holds version 1 and text version 2, so the dialog opens.
         // Discarding writes no backup and clears the draft, yet the earlier save still earns its
         // after-exit call.
         p.type(QStringLiteral("{\"v\":2}")); }, LeaveChoice::Discard, LeaveOutcome::ClosedDiscarding, true, 0, 1,
       false, 1},
      {"unsaved, cancel", [&](LeavingPage& p) { p.type(edited); }, LeaveChoice::Cancel, LeaveOutcome::Stayed, true,
       0, 0, false, 0},
      {"unsaved, dialog dismissed", [&](LeavingPage& p) { p.type(edited); }, std::nullopt, LeaveOutcome::Stayed,
       true, 0, 0, false, 0},
      {"unsaved, save fails", [&](LeavingPage& p) { p.type(edited); p.saveError = QStringLiteral("网络错误"); },
       LeaveChoice::Save, LeaveOutcome::Stayed, true, 0, 0, false, 0},
      {"unsaved, account switched", [&](LeavingPage& p) { p.type(edited); p.scope = QStringLiteral("u2"); },
       LeaveChoice::Save, LeaveOutcome::Stayed, true, 0, 0, false, 0},
      {"read-only with a different document", [&](LeavingPage& p) { p.readOnly = true; p.text = edited; },
       std::nullopt, LeaveOutcome::Closed, false, 0, 0, false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LeavingPage page;
    page.open();
    c.before(page);
    page.answer = c.answer;
    // Copied before the exit runs, so the backups are compared with the text as it stood when
    // leaving began.
    const QString atLeave = page.text;
    EXPECT_EQ(awaitTask(page.leave->handleExitAttempt()), c.outcome);
    EXPECT_EQ(page.dialogs, c.dialog ? 1 : 0);
    if (c.dialog) { EXPECT_EQ(page.dialogName, QStringLiteral("心脏")); }
    EXPECT_EQ(page.closes, c.outcome == LeaveOutcome::Stayed ? 0 : 1);
    ASSERT_EQ(static_cast<int>(page.backups.size()), c.backups);
    for (const QString& b : page.backups) EXPECT_EQ(b, atLeave);
    EXPECT_EQ(page.afterExits, c.afterExits);
    EXPECT_EQ(page.closeResult.has_value(), c.returnsDocument);
    if (c.returnsDocument) { EXPECT_EQ(*page.closeResult, page.stored); }
    EXPECT_EQ(page.draftsCleared, c.draftsCleared);
    if (c.outcome == LeaveOutcome::Stayed) {
      // Still open with its changes, and a failed save said why.
      EXPECT_NE(page.text, page.stored);
      // The assertion also guards the index below: the row that switches accounts answers Save, so
      // one toast is certain to exist there.
      if (page.answer == LeaveChoice::Save) { ASSERT_EQ(page.toasts.size(), 1u); }
      if (page.scope != QStringLiteral("u1")) { EXPECT_EQ(page.toasts[0], EditorSaveSession::accountSwitchedMessage()); }
    }
    // Disposal after the exit route writes no second backup; after staying it writes one
    // when something changed.
    const size_t before = page.backups.size();
    page.leave->onDispose();
    // Staying alone is enough as the test, since each row that stays has typed an edit that was
    // not stored.
    const bool changedAndStayed = c.outcome == LeaveOutcome::Stayed;
    EXPECT_EQ(page.backups.size(), before + (changedAndStayed ? 1 : 0));
  }
}

// Same path as the save-and-leave row above, where one after-exit call is expected; the backup
// must still be written without the callback.
TEST(EditorLeave, NoAfterExitCallbackMeansNoneRuns) {
  LeavingPage page;
  page.withAfterExit = false;
  page.open();
  page.type(QStringLiteral("{\"v\":3}"));
  page.answer = LeaveChoice::Save;
  EXPECT_EQ(awaitTask(page.leave->handleExitAttempt()), LeaveOutcome::ClosedAfterSave);
  EXPECT_EQ(page.backups.size(), 1u);
  EXPECT_EQ(page.afterExits, 0);
}

TEST(EditorLeaveBackup, RecordAndAccountChecks) {
  const Json stored = {{"ravel", "{\"old\":1}"}, {"sync_status", 0}, {"cloud_etag", "e1"}, {"vok", "x"}};
  struct Case {
    const char* name;
    QString scopeAtStart;
    // The load stub switches to this scope while it runs, so a check made before the load alone
    // would miss the third row's change.
    QString scopeAfterLoad;
    QString book;
    bool copiesStored;
  };
  const Case cases[] = {
      {"same account", QStringLiteral("u1"), QStringLiteral("u1"), QStringLiteral("生理学"), true},
      {"switched before", QStringLiteral("u2"), QStringLiteral("u2"), QStringLiteral("生理学"), false},
      {"switched during the load", QStringLiteral("u1"), QStringLiteral("u2"), QStringLiteral("生理学"), false},
      {"no book", QStringLiteral("u1"), QStringLiteral("u1"), QString(), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QString scope = c.scopeAtStart;
    std::optional<Json> saved;
    QString savedScope;
    int loads = 0;
    hz::mindmap::LeaveBackupStores stores;
    stores.currentScope = [&] { return scope; };
    stores.loadRecord = [&](QString, QString, QString) -> hz::base::Task<std::optional<Json>> {
      ++loads;
      scope = c.scopeAfterLoad;
      co_return stored;
    };
    stores.saveBackup = [&](Json record, QString s) -> hz::base::Task<> {
      saved = record;
      savedScope = s;
      co_return;
    };
    awaitTask(hz::mindmap::saveLocalBackupDetached(stores, c.book, QString(), QStringLiteral("{\"new\":1}"),
                                                   QStringLiteral("u1"), QStringLiteral("心脏")));
    ASSERT_TRUE(saved.has_value());
    // The backup goes to the scope passed in, even in the rows where the current account has
    // become "u2".
    EXPECT_EQ(savedScope, QStringLiteral("u1"));
    EXPECT_EQ((*saved)["ravel"], "{\"new\":1}");
    EXPECT_EQ((*saved)["nodeTitle"], "心脏");
    EXPECT_EQ((*saved)["hasRavel"], true);
    EXPECT_EQ((*saved)["is_deleted"], false);
    EXPECT_EQ(saved->contains("cloud_etag"), c.copiesStored);
    // The backup writes six keys of its own. Copying the four stored ones adds three new keys, as
    // 4 + 5 = 9 shows.
    EXPECT_EQ(saved->size(), c.copiesStored ? stored.size() + 5 : 6u);  // "ravel" is in both
  }
  // A failing store is logged, never thrown.
  hz::mindmap::LeaveBackupStores failing;
  failing.currentScope = [] { return QStringLiteral("u1"); };
  failing.saveBackup = [](Json, QString) -> hz::base::Task<> {
    // The co_return after the throw is never reached, but it makes the lambda a coroutine, so the
    // error arises inside the task's body as it would in a real asynchronous store.
    throw std::runtime_error("disk full");
    co_return;
  };
  EXPECT_NO_THROW(awaitTask(hz::mindmap::saveLocalBackupDetached(failing, {}, {}, {}, QStringLiteral("u1"), {})));
}

TEST(EditorLeaveModification, Facts) {
  using F = hz::mindmap::SessionModificationFacts;
  struct Case {
    F facts;
    bool modified;
  };
  // An empty opening text gives nothing to compare with, so "b" does not count as a change. The
  // last four rows each alter one fact of the first row, showing that any one of them is enough.
  const Case cases[] = {
      {F{0, false, false, QStringLiteral("a"), QStringLiteral("a")}, false},
      {F{0, false, false, std::nullopt, QStringLiteral("b")}, false},
      {F{0, false, false, QStringLiteral("a"), QStringLiteral("b")}, true},
      {F{1, false, false, QStringLiteral("a"), QStringLiteral("a")}, true},
      {F{0, true, false, QStringLiteral("a"), QStringLiteral("a")}, true},
      {F{0, false, true, QStringLiteral("a"), QStringLiteral("a")}, true},
  };
  // These rows have no name, so a failure prints the row's index, counted from zero.
  for (size_t i = 0; i < std::size(cases); ++i)
    EXPECT_EQ(hz::mindmap::hasAnySessionModification(cases[i].facts), cases[i].modified) << i;
}

}  // namespace
