// The editor page's session side: the crash draft written while typing and offered again
// when the note is reopened after the program ended without saving.
#include "kit/kit_test_host.h"
#include "mindmap/core/editor_session.h"
#include "mindmap/ui/node_text_editor.h"
#include "mindmap/ui/ravel_mind_map_editor.h"
#include "notes/core/document_recovery_service.h"
#include "support/await_task.h"
#include "support/test_env.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <memory>

using namespace hz::mindmap;
using hz::notes::DocumentRecoveryService;
using hz::test::awaitTask;
using hz::test::waitUntil;

namespace {

const QString kOpened = QStringLiteral(
    R"({"rootNode":{"id":"r","text":"心脏","children":[{"id":"a","text":"左心"}]},"title":"心脏"})");
const QString kSavedElsewhere = QStringLiteral(
    R"({"rootNode":{"id":"r","text":"心脏","children":[{"id":"b","text":"右心"}]},"title":"心脏"})");

QStringList childTexts(const RavelNode& n) {
  QStringList out;
  for (const RavelNode& c : n.children) out << c.text;
  return out;
}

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
    p.onSave = [](QString) -> hz::base::Task<std::optional<QString>> { co_return std::nullopt; };
    EditorPageServices s;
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
    page->addChild(QStringLiteral("r"));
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

bool press(QWidget* in, const QString& label) {
  hz::kit::AppGlassDialogAction* a = nullptr;
  if (!waitUntil([&] { return (a = hz::kit::test::action(in->window(), label)) != nullptr; })) return false;
  QTest::qWait(350);  // past the opening animation
  a->click();
  return true;
}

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
      page->addChild(QStringLiteral("r"));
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
