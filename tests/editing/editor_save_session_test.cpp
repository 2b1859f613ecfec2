#include "editing/core/editor_save_session.h"

#include "base/await.h"
#include "fake_editor_clock.h"
#include "map_kind.h"
#include "support/await_task.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <vector>

using hz::kit::ToastKind;
using hz::editing::EditorSaveHost;
using hz::editing::EditorSaveOptions;
using hz::editing::EditorSaveSession;
using hz::editing::EditorWaitGate;
using hz::editing::SaveOutcome;
using hz::test::awaitTask;
using hz::test::FakeEditorClock;

namespace {

struct Toast {
  QString text;
  ToastKind kind;
};

// The page and the opener as the session sees them: a document text, what the store
// holds, and switches for every condition the session asks about.
struct FakePage {
  QString text = QStringLiteral("{\"v\":0}");
  QString baseline = text;  // what the store held last
  std::vector<QString> stored;
  bool readOnly = false;
  bool shown = true;
  bool composing = false;
  bool online = false;
  QString scope = QStringLiteral("u1");
  std::optional<QString> answer;          // the opener's error text
  bool holdSave = false;                  // the opener answers only when `release` opens
  std::shared_ptr<EditorWaitGate> release = std::make_shared<EditorWaitGate>();
  bool hangUploads = false;
  std::shared_ptr<EditorWaitGate> uploadsDone = std::make_shared<EditorWaitGate>();
  int uploadCalls = 0;
  int draftDirty = 0;
  int draftCleared = 0;
  int flushedFinishing = 0;
  int flushedKeeping = 0;
  std::vector<Toast> toasts;
  int edits = 0;

  void edit() { text = QStringLiteral("{\"v\":%1}").arg(++edits); }
  bool modified() const { return text != baseline; }
  int toastsOf(ToastKind kind) const {
    int n = 0;
    for (const auto& t : toasts) n += t.kind == kind;
    return n;
  }

  static hz::base::Task<std::optional<QString>> store(FakePage* page, QString json) {
    if (page->holdSave) {
      auto gate = page->release;
      co_await hz::base::nextSignal(gate.get(), &EditorWaitGate::opened, [g = gate.get()] { return g->isOpen(); });
    }
    if (!page->answer) page->stored.push_back(json);
    co_return page->answer;
  }
  static hz::base::Task<int> upload(FakePage* page) {
    ++page->uploadCalls;
    if (page->hangUploads) {
      auto gate = page->uploadsDone;
      co_await hz::base::nextSignal(gate.get(), &EditorWaitGate::opened, [g = gate.get()] { return g->isOpen(); });
    }
    co_return 2;
  }

  EditorSaveHost host() {
    EditorSaveHost h;
    h.currentText = [this] { return text; };
    h.isModified = [this] { return modified(); };
    h.markSaved = [this](const QString& saved) { baseline = saved; };
    h.isReadOnly = [this] { return readOnly; };
    h.isShown = [this] { return shown; };
    h.isComposing = [this] { return composing; };
    h.flushPendingText = [this](bool finishing) { ++(finishing ? flushedFinishing : flushedKeeping); };
    h.isOnline = [this] { return online; };
    h.uploadPendingImages = [this] { return upload(this); };
    h.accountScope = [this] { return scope; };
    h.markDraftDirty = [this] { ++draftDirty; };
    h.clearDraft = [this] { ++draftCleared; };
    h.toast = [this](const QString& t, ToastKind k) { toasts.push_back({t, k}); };
    return h;
  }
};

struct SessionSetup {
  bool withSaveCallback = true;
  bool isLocalFile = false;
  bool isPreview = false;
};

class EditorSaveSessionTest : public ::testing::Test {
 protected:
  FakeEditorClock clock;
  FakePage page;
  std::unique_ptr<EditorSaveSession> session;
  hz::base::AsyncScope scope;

  void make(SessionSetup setup = {}) {
    EditorSaveOptions o;
    o.kind = hz::test::mapKind();
    if (setup.withSaveCallback) o.onSave = [this](QString json) { return FakePage::store(&page, std::move(json)); };
    o.isLocalFile = setup.isLocalFile;
    o.isNewGeneratedPreview = setup.isPreview;
    o.openedWithContent = true;
    o.openedText = page.text;
    o.backupScope = page.scope;
    session = std::make_unique<EditorSaveSession>(page.host(), std::move(o), clock);
  }
  void SetUp() override { make(); }

  // Starts a save that may wait; its outcome lands in the returned holder.
  std::shared_ptr<std::optional<SaveOutcome>> startSave(bool isAuto = false) {
    auto out = std::make_shared<std::optional<SaveOutcome>>();
    scope.spawn([](EditorSaveSession* s, bool a, std::shared_ptr<std::optional<SaveOutcome>> o) -> hz::base::Task<> {
      o->emplace(co_await s->save(a));
    }(session.get(), isAuto, out));
    return out;
  }
  // Types one key at the clock's time.
  void type() {
    page.edit();
    session->recordTypingActivity();
  }
};

// Typing without a pause defers every tick; once the user stops, the autosave comes at
// the first tick or retry that finds the last key at least 2.2 s old, so no later than 4 s.
TEST_F(EditorSaveSessionTest, AutosaveWaitsForAPauseInTyping) {
  struct Case {
    int intervalSeconds;
    int keyEveryMs;
    int typeForMs;
  };
  const Case cases[] = {{60, 1000, 61500}, {60, 300, 125000}, {5, 2000, 30000}, {1, 2100, 9000}, {60, 1000, 500}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.intervalSeconds << "s / key every " << c.keyEveryMs << " ms");
    page = FakePage{};
    make();
    session->setAutoSaveInterval(c.intervalSeconds);
    const std::int64_t start = clock.nowMs();
    std::int64_t lastKey = start;
    for (std::int64_t t = start; t <= start + c.typeForMs; t += c.keyEveryMs) {
      clock.advanceTo(t);
      type();
      lastKey = t;
      ASSERT_TRUE(page.stored.empty()) << "saved while typing at +" << (t - start);
    }
    // Wait until the save lands, at most one interval and the defer time after the last key.
    std::int64_t savedAt = -1;
    while (clock.nowMs() < lastKey + c.intervalSeconds * 1000 + 5000) {
      clock.advance(50);
      if (!page.stored.empty()) {
        savedAt = clock.nowMs();
        break;
      }
    }
    ASSERT_NE(savedAt, -1);
    ASSERT_EQ(page.stored.size(), 1u);
    EXPECT_EQ(page.stored.back(), page.text);
    EXPECT_FALSE(page.modified());
    // The first possible moment is a tick, which may come later than 4 s when the user
    // stopped long before it; a retry is at most 1.8 s late.
    EXPECT_GE(savedAt - lastKey, EditorSaveSession::kTypingQuietMs);
    if (c.typeForMs >= c.intervalSeconds * 1000) {
      EXPECT_LE(savedAt - lastKey, EditorSaveSession::kTypingQuietMs + EditorSaveSession::kDeferMs + 50);
    }
    EXPECT_TRUE(session->lastSaveWasAuto());
    EXPECT_TRUE(page.toasts.empty());
  }
}

// A composition the user keeps typing into defers the autosave; one left open without
// keys (a hung input method) holds it only for a limited time.
TEST_F(EditorSaveSessionTest, AnOpenCompositionDefersButNotForEver) {
  session->setAutoSaveInterval(5);
  page.composing = true;
  type();
  const std::int64_t lastKey = clock.nowMs();
  std::int64_t savedAt = -1;
  for (int i = 0; i < 2000 && savedAt < 0; ++i) {
    clock.advance(100);
    if (!page.stored.empty()) savedAt = clock.nowMs();
  }
  ASSERT_GT(savedAt, 0) << "an open composition blocked the autosave for ever";
  EXPECT_GE(savedAt - lastKey, EditorSaveSession::kCompositionHoldMs);
  EXPECT_LE(savedAt - lastKey, EditorSaveSession::kCompositionHoldMs + 5000);

  // Composing with keys keeps deferring far past that limit.
  page.stored.clear();
  const std::int64_t from = clock.nowMs();
  for (std::int64_t t = from; t < from + 3 * EditorSaveSession::kCompositionHoldMs; t += 1000) {
    clock.advanceTo(t);
    type();
  }
  EXPECT_TRUE(page.stored.empty());
}

TEST_F(EditorSaveSessionTest, AutosaveTimerRules) {
  // Interval 0 or less: off. A read-only page never starts it.
  session->setAutoSaveInterval(0);
  EXPECT_FALSE(session->autoSaveRunning());
  session->setAutoSaveInterval(-5);
  EXPECT_FALSE(session->autoSaveRunning());
  page.readOnly = true;
  session->setAutoSaveInterval(30);
  EXPECT_FALSE(session->autoSaveRunning());
  page.readOnly = false;
  session->setAutoSaveInterval(30);
  EXPECT_TRUE(session->autoSaveRunning());

  // Unchanged document: ticks store nothing.
  clock.advance(95'000);
  EXPECT_TRUE(page.stored.empty());
  // A changed interval restarts the timer from now.
  page.edit();
  session->setAutoSaveInterval(10);
  clock.advance(9'999);
  EXPECT_TRUE(page.stored.empty());
  clock.advance(1);
  EXPECT_EQ(page.stored.size(), 1u);
  // A hidden page does nothing.
  page.edit();
  page.shown = false;
  clock.advance(30'000);
  EXPECT_EQ(page.stored.size(), 1u);
  session->stop();
  EXPECT_EQ(clock.liveTimers(), 0);
}

// Refused saves: nothing stored, never "文档已保存", a message for a manual save.
TEST_F(EditorSaveSessionTest, RefusedSavesNeverReportSuccess) {
  struct Case {
    const char* name;
    SessionSetup setup;
    std::function<void(FakePage&, EditorSaveSession&)> prepare;
    bool autosave;
    SaveOutcome outcome;
    std::optional<QString> message;  // the error or warning toast of a manual save
  };
  const Case cases[] = {
      {"read-only", {}, [](FakePage& p, EditorSaveSession&) { p.readOnly = true; }, false, SaveOutcome::ReadOnly,
       EditorSaveSession::readOnlyMessage()},
      {"read-only autosave", {}, [](FakePage& p, EditorSaveSession&) { p.readOnly = true; }, true, SaveOutcome::ReadOnly, std::nullopt},
      {"no save target", {false}, [](FakePage&, EditorSaveSession&) {}, false, SaveOutcome::NoSaveTarget,
       EditorSaveSession::noSaveTargetMessage(hz::test::mapKind())},
      {"no save target autosave", {false}, [](FakePage&, EditorSaveSession&) {}, true, SaveOutcome::NoSaveTarget, std::nullopt},
      {"account switched", {}, [](FakePage& p, EditorSaveSession&) { p.scope = QStringLiteral("u2"); }, false,
       SaveOutcome::AccountSwitched, EditorSaveSession::accountSwitchedMessage(hz::test::mapKind())},
      {"account switched to guest, autosave", {}, [](FakePage& p, EditorSaveSession&) { p.scope = QStringLiteral("guest"); }, true,
       SaveOutcome::AccountSwitched, std::nullopt},
      {"preview autosave", {true, false, true}, [](FakePage&, EditorSaveSession&) {}, true, SaveOutcome::PreviewGuard, std::nullopt},
      {"kept preview, never saved by hand", {true, false, true}, [](FakePage&, EditorSaveSession& s) { s.keepPreview(); }, true, SaveOutcome::PreviewGuard,
       std::nullopt},
      {"opener error", {}, [](FakePage& p, EditorSaveSession&) { p.answer = QStringLiteral("磁盘已满"); }, false, SaveOutcome::Failed,
       QStringLiteral("保存失败: 磁盘已满")},
      {"opener error autosave", {}, [](FakePage& p, EditorSaveSession&) { p.answer = QStringLiteral("磁盘已满"); }, true,
       SaveOutcome::Failed, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    page = FakePage{};
    make(c.setup);
    page.edit();
    c.prepare(page, *session);
    const int counterBefore = session->saveCounter();
    EXPECT_EQ(awaitTask(session->save(c.autosave)), c.outcome);
    EXPECT_TRUE(page.stored.empty());
    EXPECT_TRUE(page.modified());
    EXPECT_FALSE(session->hasSavedThisSession());
    EXPECT_FALSE(session->isSaving());
    EXPECT_EQ(page.toastsOf(ToastKind::Success), 0);
    if (c.message) {
      ASSERT_EQ(page.toasts.size(), 1u);
      EXPECT_EQ(page.toasts[0].text, *c.message);
      EXPECT_NE(page.toasts[0].kind, ToastKind::Normal);
    } else {
      EXPECT_TRUE(page.toasts.empty());
    }
    // Only a save that reached the opener counts as an attempt.
    EXPECT_EQ(session->saveCounter(), counterBefore + (c.outcome == SaveOutcome::Failed ? 1 : 0));
    EXPECT_FALSE(awaitTask(session->saveAsAutosave()));
  }
}

TEST_F(EditorSaveSessionTest, ManualSaveStoresAndReports) {
  type();
  EXPECT_FALSE(session->isSavedFlag());
  EXPECT_EQ(awaitTask(session->save()), SaveOutcome::Saved);
  ASSERT_EQ(page.stored.size(), 1u);
  EXPECT_EQ(page.stored[0], page.text);
  EXPECT_EQ(session->lastSavedContent(), page.text);
  EXPECT_TRUE(session->isSavedFlag());
  EXPECT_FALSE(session->lastSaveWasAuto());
  EXPECT_TRUE(session->hasSavedThisSession());
  EXPECT_EQ(page.draftCleared, 1);
  EXPECT_EQ(page.flushedFinishing, 1);
  ASSERT_EQ(page.toasts.size(), 1u);
  EXPECT_EQ(page.toasts[0].text, QStringLiteral("文档已保存"));
  EXPECT_EQ(page.toasts[0].kind, ToastKind::Success);

  // Without the success toast (the exit dialog), and an AI preview saved by hand.
  page = FakePage{};
  make({true, false, true});
  page.edit();
  EXPECT_EQ(awaitTask(session->save(false, false)), SaveOutcome::Saved);
  EXPECT_TRUE(page.toasts.empty());
  // Autosaved only once it is both kept and saved by hand.
  page.edit();
  EXPECT_EQ(awaitTask(session->save(true)), SaveOutcome::PreviewGuard);
  session->keepPreview();
  EXPECT_EQ(awaitTask(session->save(true)), SaveOutcome::Saved);
  EXPECT_EQ(page.flushedKeeping, 1);
}

// A save in flight refuses a second one; edits made meanwhile keep the document modified
// and its draft dirty.
TEST_F(EditorSaveSessionTest, SavesDoNotOverlapAndLaterEditsStayModified) {
  page.edit();
  page.holdSave = true;
  auto first = startSave();
  EXPECT_TRUE(session->isSaving());
  EXPECT_EQ(awaitTask(session->save()), SaveOutcome::Busy);
  EXPECT_EQ(awaitTask(session->save(true)), SaveOutcome::Busy);
  const QString inFlight = page.text;
  type();
  const int dirtyBefore = page.draftDirty;
  page.release->open();
  ASSERT_TRUE(hz::test::waitUntil([&] { return first->has_value(); }));
  EXPECT_EQ(**first, SaveOutcome::Saved);
  EXPECT_EQ(session->lastSavedContent(), inFlight);
  EXPECT_TRUE(page.modified());
  EXPECT_FALSE(session->isSavedFlag());
  EXPECT_GT(page.draftDirty, dirtyBefore);
  EXPECT_EQ(page.draftCleared, 0);
  EXPECT_EQ(session->saveCounter(), 1);
}

TEST_F(EditorSaveSessionTest, APageClosedDuringTheSaveKeepsNoBookkeeping) {
  page.edit();
  page.holdSave = true;
  auto out = startSave();
  page.shown = false;
  page.release->open();
  ASSERT_TRUE(hz::test::waitUntil([&] { return out->has_value(); }));
  EXPECT_EQ(**out, SaveOutcome::PageGone);
  EXPECT_FALSE(session->hasSavedThisSession());
  EXPECT_TRUE(page.toasts.empty());
}

// A hung image upload holds one save for the time limit only; later saves go ahead.
TEST_F(EditorSaveSessionTest, AHungImageUploadDelaysOneSaveForALimitedTime) {
  page.online = true;
  page.hangUploads = true;
  page.edit();
  auto first = startSave();
  EXPECT_TRUE(session->isSaving());
  clock.advance(EditorSaveSession::kImageUploadLimitMs - 1);
  EXPECT_FALSE(first->has_value());
  clock.advance(1);
  ASSERT_TRUE(hz::test::waitUntil([&] { return first->has_value(); }));
  EXPECT_EQ(**first, SaveOutcome::Saved);
  EXPECT_EQ(page.stored.size(), 1u);

  page.edit();
  EXPECT_EQ(awaitTask(session->save(true)), SaveOutcome::Saved);
  EXPECT_EQ(page.uploadCalls, 1);  // the running upload is not started twice
  EXPECT_EQ(page.stored.size(), 2u);

  // Once it ends, the next save uploads again; offline saves never wait for uploads.
  page.uploadsDone->open();
  page.hangUploads = false;
  page.edit();
  EXPECT_EQ(awaitTask(session->save(true)), SaveOutcome::Saved);
  EXPECT_EQ(page.uploadCalls, 2);
  page.online = false;
  page.edit();
  EXPECT_EQ(awaitTask(session->save(true)), SaveOutcome::Saved);
  EXPECT_EQ(page.uploadCalls, 2);
}

TEST_F(EditorSaveSessionTest, AnAccountSwitchDuringTheUploadWaitStoresNothing) {
  page.online = true;
  page.hangUploads = true;
  page.edit();
  auto out = startSave();
  page.scope = QStringLiteral("u2");
  page.uploadsDone->open();
  ASSERT_TRUE(hz::test::waitUntil([&] { return out->has_value(); }));
  EXPECT_EQ(**out, SaveOutcome::AccountSwitched);
  EXPECT_TRUE(page.stored.empty());
  ASSERT_EQ(page.toasts.size(), 1u);
  EXPECT_EQ(page.toasts[0].text, EditorSaveSession::accountSwitchedMessage(hz::test::mapKind()));
  EXPECT_FALSE(session->isSaving());
}

TEST_F(EditorSaveSessionTest, SavedFlagFollowsActivityAndSnapshots) {
  EXPECT_TRUE(session->isSavedFlag());  // opened with content
  type();
  const int rev = session->editRevision();
  EXPECT_FALSE(session->isSavedFlag());
  type();
  session->snapshotWritten(rev);  // an older snapshot does not cover the latest key
  EXPECT_FALSE(session->isSavedFlag());
  session->snapshotWritten(session->editRevision());
  EXPECT_TRUE(session->isSavedFlag());
  session->recordHistorySave();
  EXPECT_FALSE(session->isSavedFlag());
  // A read-only page records nothing.
  page.readOnly = true;
  const int before = session->editRevision();
  session->recordTypingActivity();
  EXPECT_EQ(session->editRevision(), before);
}

TEST(EditorFavorite, ToggleWithAndWithoutTheOpener) {
  struct Case {
    bool current;
    std::optional<bool> openerAnswer;  // nothing: no callback
    std::optional<bool> result;
    const char* toast;
  };
  const Case cases[] = {
      {false, std::nullopt, true, "已添加到书签"}, {true, std::nullopt, false, "已移出书签"},
      {false, true, true, "已添加到书签"},         {true, true, false, "已移出书签"},
      {false, false, std::nullopt, ""},            {true, false, std::nullopt, ""},
  };
  for (const Case& c : cases) {
    std::optional<bool> asked;
    std::function<hz::base::Task<bool>(bool)> opener;
    if (c.openerAnswer) {
      const bool answer = *c.openerAnswer;
      opener = [&asked, answer](bool v) -> hz::base::Task<bool> {
        asked = v;
        co_return answer;
      };
    }
    const auto r = awaitTask(hz::editing::toggleFavorite(c.current, opener));
    ASSERT_EQ(r.has_value(), c.result.has_value());
    if (c.openerAnswer) {
      EXPECT_EQ(asked, !c.current);
    }
    if (r) {
      EXPECT_EQ(r->isFavorite, *c.result);
      EXPECT_EQ(r->toast, QString::fromUtf8(c.toast));
    }
  }
}

}  // namespace

// The recovery service asks every open editor to save whenever the window goes to the
// background or quits: only a document that differs from what the store holds is stored
// (and so uploaded) again; text still in a topic is brought into the document first.
TEST_F(EditorSaveSessionTest, TheRecoverySaveStoresOnlyWhatChanged) {
  EXPECT_TRUE(awaitTask(session->saveAsAutosave()));
  EXPECT_TRUE(page.stored.empty());
  EXPECT_EQ(page.flushedKeeping, 1);

  page.edit();
  EXPECT_TRUE(awaitTask(session->saveAsAutosave()));
  ASSERT_EQ(page.stored.size(), 1u);
  EXPECT_EQ(page.stored[0], page.text);
  EXPECT_TRUE(awaitTask(session->saveAsAutosave()));
  EXPECT_EQ(page.stored.size(), 1u);
}
