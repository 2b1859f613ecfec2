// The editor page's session side: the crash draft written while typing and offered again
// when the note is reopened after the program ended without saving.
#include "mindmap/edit_samples.h"
#include "support/window_registry.h"
#include "edit_lease_registry.h"

#include "channel/messenger.h"
#include "channel/method_channel.h"
#include "kit/kit_test_host.h"
#include "mindmap/host/mind_map_edit_lease.h"
#include "editing/core/editor_session.h"
#include "mindmap/canvas/node_text_editor.h"
#include "mindmap/page_modules/map_frame_part.h"
#include "mindmap/page_modules/map_edit_commands.h"
#include "mindmap/editor_page/ravel_mind_map_editor.h"
#include "notes/core/document_recovery_service.h"
#include "support/await_task.h"
#include "support/test_env.h"
#include "support/callback_store.h"

#include <QFile>
#include <QLabel>
#include <QPointer>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <memory>

using namespace hz::mindmap;
using hz::notes::DocumentRecoveryService;
using hz::editing::LeaseState;
using hz::test::awaitTask;
using hz::test::childTexts;
using hz::test::waitUntil;

namespace {

const QString kOpened = QStringLiteral(
    R"({"rootNode":{"id":"r","text":"心脏","children":[{"id":"a","text":"左心"}]},"title":"心脏"})");
const QString kSavedElsewhere = QStringLiteral(
    R"({"rootNode":{"id":"r","text":"心脏","children":[{"id":"b","text":"右心"}]},"title":"心脏"})");

// Pages of one note in a window, with the window's draft service (one per run of the program).
struct SessionHost {
  QTemporaryDir dir;
  std::unique_ptr<DocumentRecoveryService> recovery = newService();
  hz::kit::test::Host host{false, QSize(1000, 700)};
  QStringList toasts;

  SessionHost() { new QVBoxLayout(&host); }

  std::unique_ptr<DocumentRecoveryService> newService() {
    return std::make_unique<DocumentRecoveryService>(
        dir.path(), [] { return QStringLiteral("u1"); }, [] { return nullptr; });
  }
  std::unique_ptr<RavelMindMapEditor> open(const QString& content) {
    hz::seams::MindMapEditorParams p;
    p.content = content;
    p.title = QStringLiteral("心脏");
    p.bookTitle = QStringLiteral("生理学");
    p.chapterTitle = QStringLiteral("循环");
    p.store = hz::test::storeOf([](QString) -> hz::base::Task<std::optional<QString>> { co_return std::nullopt; });
    EditorPageServices s;
    s.commands = &hz::test::windowRegistryOf(host);
    s.toast = [this](const QString& t, hz::kit::ToastKind) { toasts << t; };
    s.close = [](QWidget*) {};
    s.accountScope = [] { return QStringLiteral("u1"); };
    s.recovery = recovery.get();
    auto page = std::make_unique<RavelMindMapEditor>(std::move(p), std::move(s), &host);
    host.layout()->addWidget(page.get());
    page->show();
    QTest::qWait(20);
    return page;
  }
  // Types a new topic, lets the draft be written and ends like a killed program: nothing
  // saved, the draft service gone without a flush of its own.
  void crashAfterTyping() {
    auto page = open(kOpened);
    ASSERT_TRUE(page->editorSession().sessionRegistered());
    page->edits().addChild(QStringLiteral("r"));
    QTest::keyClicks(page->canvas()->editor(), QStringLiteral("aorta"));
    page->finishEditing();
    const QString path = recovery->snapshotPath(page->editorSession().sessionId());
    ASSERT_TRUE(waitUntil([&] {
      QFile f(path);
      return f.open(QIODevice::ReadOnly) && f.readAll().contains("aorta");
    }));
    ASSERT_TRUE(page->hasUnsavedWork());
    page.reset();
    recovery = newService();
  }
};

bool press(QWidget* in, const QString& label) { return hz::kit::test::pressAction(in->window(), label); }

}  // namespace

// Reopened after a crash: a draft on the version the page opened comes back at once; one on
// another version (the note was saved elsewhere since) is offered, and the answer decides.
TEST(EditorPageRecovery, DraftLeftByACrashComesBackOnReopening) {
  struct Case {
    const char* name;
    QString reopenedWith;
    const char* answer;  // nullptr: no question expected
    bool restored;
    bool draftRemains;
  };
  const Case cases[] = {
      {"same version", kOpened, nullptr, true, true},
      {"saved elsewhere, restore", kSavedElsewhere, "恢复草稿", true, true},
      {"saved elsewhere, keep", kSavedElsewhere, "保留当前版本", false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SessionHost h;
    h.crashAfterTyping();
    if (HasFatalFailure()) return;

    auto page = h.open(c.reopenedWith);
    const RavelNode opened = page->document().rootNode;
    if (c.answer) {
      ASSERT_TRUE(press(page.get(), QString::fromUtf8(c.answer)));
    }
    const QStringList expected =
        c.restored ? QStringList{QStringLiteral("左心"), QStringLiteral("aorta")} : childTexts(opened);
    ASSERT_TRUE(waitUntil([&] { return childTexts(page->document().rootNode) == expected; }));
    // The restored map counts as unsaved until it is stored.
    EXPECT_EQ(page->hasUnsavedWork(), c.restored);
    EXPECT_EQ(h.toasts.contains(QStringLiteral("已为您自动恢复上次意外退出未保存的导图内容")), c.restored);
    const QString id = page->editorSession().sessionId();
    ASSERT_TRUE(waitUntil([&] { return QFile::exists(h.recovery->snapshotPath(id)) == c.draftRemains; }));
    EXPECT_EQ(awaitTask(h.recovery->checkRecoverySnapshot(id)).has_value(), c.draftRemains);
  }
}

// A page closed without changes deletes its draft; one with unsaved work keeps it.
TEST(EditorPageRecovery, ClosingKeepsTheDraftOnlyForUnsavedWork) {
  for (const bool typed : {false, true}) {
    SCOPED_TRACE(typed ? "unsaved work" : "nothing changed");
    SessionHost h;
    auto page = h.open(kOpened);
    const QString id = page->editorSession().sessionId();
    if (typed) {
      page->edits().addChild(QStringLiteral("r"));
      QTest::keyClicks(page->canvas()->editor(), QStringLiteral("aorta"));
      page->finishEditing();
    }
    awaitTask(h.recovery->writeSnapshot(id));
    ASSERT_TRUE(QFile::exists(h.recovery->snapshotPath(id)));
    ASSERT_EQ(page->hasUnsavedWork(), typed);
    page.reset();
    EXPECT_TRUE(waitUntil([&] { return QFile::exists(h.recovery->snapshotPath(id)) == typed; }, 2000));
    EXPECT_EQ(h.recovery->hasSession(id), false);
  }
}

namespace {

// One application window as the lease sees it: its own lease client wired through its own
// messenger to the host's registry.
struct LeaseWindow {
  hz::kit::test::Host host{false, QSize(900, 600)};
  hz::channel::MessengerPair pair;
  std::unique_ptr<MindMapEditLease> lease;

  explicit LeaseWindow(hz::runner::EditLeaseRegistry& registry) {
    new QVBoxLayout(&host);
    QPointer<QWidget> weak(&host);
    hz::channel::MethodChannel(pair.first(), hz::runner::kEditLeaseChannel)
        .setMethodCallHandler([&registry, weak](const hz::channel::MethodCall& call, hz::channel::MethodReply reply) {
          reply(registry.handle(call, weak.data()));
        });
    lease = std::make_unique<MindMapEditLease>(pair.second());
  }
  std::unique_ptr<RavelMindMapEditor> open(bool fileKey, std::optional<QString> token = std::nullopt) {
    hz::seams::MindMapEditorParams p;
    p.content = kOpened;
    p.title = QStringLiteral("心脏");
    if (fileKey) {
      p.documentKey = QStringLiteral("file:/notes/心脏.qmind");
      p.isLocalFile = true;
    } else {
      p.bookTitle = QStringLiteral("生理学");
      p.chapterTitle = QStringLiteral("循环");
    }
    p.editLeaseToken = token;
    p.store = hz::test::storeOf([](QString) -> hz::base::Task<std::optional<QString>> { co_return std::nullopt; });
    EditorPageServices s;
    s.commands = &hz::test::windowRegistryOf(host);
    s.toast = [](const QString&, hz::kit::ToastKind) {};
    s.close = [](QWidget*) {};
    s.lease = lease.get();
    auto page = std::make_unique<RavelMindMapEditor>(std::move(p), std::move(s), &host);
    host.layout()->addWidget(page.get());
    page->show();
    return page;
  }
};

bool settled(RavelMindMapEditor& page) {
  return waitUntil([&] { return page.editorSession().leaseState() != LeaseState::Pending; });
}

}  // namespace

// One writer per note across windows: the first page edits, a second one on the same note
// ends read-only with the chip, and the lease is free again once the first page is gone. A
// page whose opener already took the lease keeps it.
TEST(EditorPageLease, SecondPageOnOneNoteIsReadOnly) {
  struct Case {
    const char* name;
    bool fileKey;
    bool openerHoldsLease;
  };
  const Case cases[] = {
      {"cloud note, page asks", false, false},
      {"file, page asks", true, false},
      {"file, opener holds the lease", true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    hz::runner::EditLeaseRegistry registry;
    LeaseWindow one(registry);
    LeaseWindow two(registry);
    std::optional<QString> token;
    if (c.openerHoldsLease) {
      token = awaitTask(one.lease->acquireNew(QStringLiteral("file:/notes/心脏.qmind")));
      ASSERT_TRUE(token.has_value());
    }
    auto first = one.open(c.fileKey, token);
    ASSERT_TRUE(settled(*first));
    EXPECT_EQ(first->editorSession().leaseState(), LeaseState::Held);
    // Read-only while the lease was asked for, writable once granted: laid out only once.
    EXPECT_EQ(first->canvas()->treeLayout().walks(), 1u);
    EXPECT_FALSE(first->isReadOnly());
    EXPECT_FALSE(first->frame().readOnlyChip()->isVisibleTo(first.get()));
    const QString key = *first->editorSession().leaseKey();
    EXPECT_EQ(registry.holder(key), first->editorSession().leaseToken());

    auto second = two.open(c.fileKey);
    ASSERT_TRUE(settled(*second));
    EXPECT_EQ(second->editorSession().leaseState(), LeaseState::Denied);
    EXPECT_EQ(second->canvas()->treeLayout().walks(), 1u);
    EXPECT_TRUE(second->isReadOnly());
    EXPECT_TRUE(second->frame().readOnlyChip()->isVisibleTo(second.get()));
    EXPECT_EQ(second->frame().readOnlyChip()->toolTip(), second->editorSession().readOnlyTooltip());
    EXPECT_FALSE(second->frame().readOnlyChip()->toolTip().isEmpty());
    // A read-only page takes no edit.
    const int before = static_cast<int>(second->document().rootNode.children.size());
    second->edits().addChild(QStringLiteral("r"));
    EXPECT_EQ(static_cast<int>(second->document().rootNode.children.size()), before);

    first.reset();
    ASSERT_TRUE(waitUntil([&] { return registry.holder(key).isEmpty(); }));
    auto third = two.open(c.fileKey);
    ASSERT_TRUE(settled(*third));
    EXPECT_FALSE(third->isReadOnly());
  }
}

// Leaving runs the opener's after-exit work only when the map was stored in this session,
// and a discarded map leaves no draft behind.
TEST(EditorPageLeaveFlow, AfterExitRunsOnlyForAStoredMap) {
  struct Case {
    const char* name;
    bool change;
    const char* answer;  // nullptr: no question expected
    int afterExits;
    bool draftRemains;
  };
  const Case cases[] = {
      {"untouched", false, nullptr, 0, false},
      {"discard", true, "不保存", 0, false},
      {"save and leave", true, "保存并退出", 1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SessionHost h;
    int afterExits = 0;
    int saves = 0;
    hz::seams::MindMapEditorParams p;
    p.content = kOpened;
    p.title = QStringLiteral("心脏");
    p.store = hz::test::storeOf([&saves](QString) -> hz::base::Task<std::optional<QString>> {
      ++saves;
      co_return std::nullopt;
    });
    p.onAfterExit = [&afterExits] { ++afterExits; };
    EditorPageServices s;
    s.commands = &hz::test::windowRegistryOf(h.host);
    s.toast = [](const QString&, hz::kit::ToastKind) {};
    bool closed = false;
    s.close = [&closed](QWidget*) { closed = true; };
    s.recovery = h.recovery.get();
    auto page = std::make_unique<RavelMindMapEditor>(std::move(p), std::move(s), &h.host);
    h.host.layout()->addWidget(page.get());
    page->show();
    QTest::qWait(20);
    const QString id = page->editorSession().sessionId();
    if (c.change) {
      page->edits().addChild(QStringLiteral("r"));
      QTest::keyClicks(page->canvas()->editor(), QStringLiteral("aorta"));
      awaitTask(h.recovery->writeSnapshot(id));
      ASSERT_TRUE(QFile::exists(h.recovery->snapshotPath(id)));
    }
    hz::kit::test::Running<bool> exit([](RavelMindMapEditor* pg) -> hz::base::Task<bool> {
      co_await pg->handleExitAttempt();
      co_return true;
    }(page.get()));
    if (c.answer) {
      ASSERT_TRUE(press(page.get(), QString::fromUtf8(c.answer)));
    }
    ASSERT_TRUE(exit.wait());
    EXPECT_TRUE(closed);
    EXPECT_EQ(saves, c.afterExits);
    EXPECT_EQ(afterExits, c.afterExits);
    page.reset();
    EXPECT_TRUE(waitUntil([&] { return QFile::exists(h.recovery->snapshotPath(id)) == c.draftRemains; }, 2000));
  }
}
