// The editor page on a cloud note against the backend stand-in, with a second computer of
// the same user: a version saved there reaches the open page through this computer's pull,
// loaded when nothing is pending here, kept apart while a topic is being typed.
#include "mindmap/edit_samples.h"
#include "support/window_registry.h"
#include "notes/core/note_document_store.h"
#include "kit/kit_test_host.h"
#include "mindmap/page_modules/map_session_side.h"
#include "mindmap/editor_page/ravel_mind_map_editor.h"
#include "notes/core/storage_service.h"
#include "notes/core/sync_service.h"
#include "notes/core/sync_status_service.h"
#include "notes/notes_fixture.h"
#include "support/await_task.h"
#include "support/test_env.h"
#include "editing/two_computers_fixture.h"

#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

using namespace hz;
using hz::notes::CloudCheckOutcome;
using hz::notes::NoteVersionWatch;
using hz::mindmap::RavelMindMapEditor;
using test::awaitTask;
using test::childTexts;
using test::waitUntil;

namespace {

// Builds a map whose root "r" has the single topic "c" with the given text. The ids stay fixed, so
// two versions differ only in that text and the test can start typing in "c" whichever version is
// loaded. The text goes into the JSON unescaped, so it must hold no quotes or backslashes.
QString mapWith(const QString& child) {
  return QStringLiteral(R"({"rootNode":{"id":"r","text":"心衰","children":[{"id":"c","text":"%1"}]},"title":"心衰"})")
      .arg(child);
}

class EditorPageCloudTest : public test::TwoComputersOfOneUser {
 protected:
  EditorPageCloudTest() : TwoComputersOfOneUser("page-cloud") {}
};

TEST_F(EditorPageCloudTest, AVersionSavedOnTheOtherComputerReachesTheOpenPage) {
  struct Case {
    const char* name;
    bool typing;
    CloudCheckOutcome outcome;
    const char* toast;
  };
  const Case cases[] = {
      {"nothing pending", false, CloudCheckOutcome::Reloaded, "已载入另一台设备上的最新版本"},
      {"a topic being typed", true, CloudCheckOutcome::KeptBoth,
       "另一台设备更新了这份导图。你这边的改动会照常保存，那边的版本会另存一份，不会丢"},
  };
  const QString book = QStringLiteral("内科");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Both cases run in one fixture, so each gets a note of its own; with a shared name the second
    // case would start on a note the first had already changed.
    const QString node = QStringLiteral("心衰-") + QString::fromUtf8(c.name);
    store(here, book, node, mapWith(QStringLiteral("第一版")));
    // Done before the other computer stores its own text below, so both computers start from the
    // first version.
    awaitTask(there.sync().syncCloudToLocal());

    // Declared before the page, as is the toast list: the page is both a child of this widget and
    // held by a unique_ptr, so it must be destroyed first or the parent would delete it a second
    // time.
    kit::test::Host host(false, QSize(900, 600));
    new QVBoxLayout(&host);
    QStringList toasts;
    seams::MindMapEditorParams p;
    // The same text as the stored note, so the opening check has no difference to report.
    p.content = mapWith(QStringLiteral("第一版"));
    p.title = node;
    p.bookTitle = book;
    mindmap::EditorPageServices s;
    s.commands = &hz::test::windowRegistryOf(host);
    s.toast = [&toasts](const QString& t, kit::ToastKind) { toasts << t; };
    s.close = [](QWidget*) {};
    p.store = here.engine().get<notes::NoteDocuments>().open(notes::NoteAddress{book, QString(), node});
    auto page = std::make_unique<RavelMindMapEditor>(std::move(p), std::move(s), &host);
    host.layout()->addWidget(page.get());
    page->show();
    ASSERT_TRUE(page->sessionSide().cloudFreshness());
    std::vector<CloudCheckOutcome> checks;
    QObject::connect(page->sessionSide().cloudFreshness(), &NoteVersionWatch::checkFinished,
                     [&](CloudCheckOutcome o) { checks.push_back(o); });
    // The check of the opening finds the version this computer has.
    const CloudCheckOutcome opening = awaitTask(page->sessionSide().cloudFreshness()->checkCloudVersion(false));
    // NotRunning means this call gave no result of its own, so the outcome is awaited through the
    // signal connected above. Otherwise the awaited value is itself the result.
    if (opening == CloudCheckOutcome::NotRunning) {
      ASSERT_TRUE(waitUntil([&] { return !checks.empty(); }, 10000));
      EXPECT_EQ(checks.front(), CloudCheckOutcome::SameVersion);
    } else {
      EXPECT_EQ(opening, CloudCheckOutcome::SameVersion);
    }
    EXPECT_TRUE(here.store().isOpenInEditor(*page->sessionSide().cloudFreshness()->openInEditorKey()));
    // Without this the wait below would end at once on the opening's SameVersion, and front()
    // would read that instead of the outcome of the pull.
    checks.clear();

    // Typing has to start before the pull, since the open edit is what turns Reloaded into
    // KeptBoth. No key is pressed, so "c" still reads 第一版 in the final comparison.
    if (c.typing) page->startEditing(QStringLiteral("c"));
    store(there, book, node, mapWith(QStringLiteral("另一台电脑改过")));
    awaitTask(here.sync().syncCloudToLocal());
    ASSERT_TRUE(waitUntil([&] { return !checks.empty(); }, 15000));
    EXPECT_EQ(checks.front(), c.outcome);
    EXPECT_TRUE(toasts.contains(QString::fromUtf8(c.toast))) << toasts.join(QLatin1Char('|')).toStdString();
    const QString shown = c.outcome == CloudCheckOutcome::Reloaded ? QStringLiteral("另一台电脑改过") : QStringLiteral("第一版");
    EXPECT_EQ(childTexts(page->document().rootNode), QStringList{shown});
    // A loaded version is what the note holds; a version kept apart leaves the page's work.
    EXPECT_EQ(page->canvas()->editingId(), c.typing ? QStringLiteral("c") : QString());
    // After a reload the page starts afresh: nothing is left to save, and undo cannot lead back to
    // the replaced text.
    if (c.outcome == CloudCheckOutcome::Reloaded) {
      EXPECT_FALSE(page->hasUnsavedWork());
      EXPECT_FALSE(page->canUndo());
    }
  }
}

}  // namespace
