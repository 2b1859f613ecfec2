/*
 * Builds the editor page inside a test host, with stub services that record toasts and removed
 * sub-map ids in lists the tests read. A test calls open first, since the helpers reach through
 * page without checking it. The point helpers turn scene rectangles into canvas pixels using the
 * view transform of that moment, so a point goes stale once the view scrolls or zooms. TearDown
 * drops the page but keeps the host, which lets one test open several pages in turn.
 */
#pragma once

// An editor page over a small map with one card, shown in a window and settled, for tests that
// drive its cards with the mouse and keys.
#include "engine/command_registry.h"
#include "support/window_registry.h"
#include "mindmap/page_modules/map_menus.h"
#include "mindmap/page_modules/map_commands_module.h"
#include "kit/kit_test_host.h"
#include "mindmap/editor_page/ravel_mind_map_editor.h"
#include "kit/ui/context_menu.h"
#include "support/test_env.h"

#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace hz::mindmap::cardspage {

using hz::test::waitUntil;

// 心脏 ─ 左心 (an association card "联系"), 右心.
inline const QString kCardsMap = QStringLiteral(
    R"({"rootNode":{"id":"r","text":"心脏","children":[)"
    R"({"id":"a","text":"左心","qeltAnnotations":[{"id":"v1","type":"vok","content":"联系"}]},)"
    R"({"id":"b","text":"右心"}]},"title":"心脏"})");

class CardsPage : public ::testing::Test {
 protected:
  hz::kit::test::Host host{false, QSize(1100, 760)};
  QStringList toasts;
  QStringList deletedSubMaps;
  // Declared after host, so it is destroyed first: the page is also a child widget of host, which
  // would otherwise delete it before this pointer does.
  std::unique_ptr<RavelMindMapEditor> page;

  void open(bool readOnly = false, const QString& content = kCardsMap) {
    EditorPageServices s;
    s.commands = &hz::test::windowRegistryOf(host);
    s.toast = [this](const QString& t, hz::kit::ToastKind) { toasts << t; };
    s.close = [](QWidget*) {};
    s.subMaps.save = [](QString, QString) -> hz::base::Task<> { co_return; };
    s.subMaps.load = [](QString) -> hz::base::Task<std::optional<QString>> { co_return std::nullopt; };
    s.subMaps.remove = [this](QString id) -> hz::base::Task<> {
      deletedSubMaps << id;
      co_return;
    };
    hz::seams::MindMapEditorParams p;
    p.content = content;
    p.title = QStringLiteral("心脏");
    p.readOnly = readOnly;
    page = std::make_unique<RavelMindMapEditor>(std::move(p), std::move(s), &host);
    if (!host.layout()) new QVBoxLayout(&host);
    host.layout()->addWidget(page.get());
    host.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&host));
    // The first layout may land late on a busy machine, and the view settles after it:
    // points are taken from the settled view.
    ASSERT_TRUE(waitUntil([&] { return canvas()->nodeSceneRect(QStringLiteral("r")).has_value(); }, 5000));
    hz::scene::ViewTransform last = canvas()->viewTransform();
    // Settled means two readings in a row agree: with transforms A, B, B the second pass sees no
    // change and ends the wait.
    ASSERT_TRUE(waitUntil(
        [&] {
          QTest::qWait(40);
          const bool still = canvas()->viewTransform() == last;
          last = canvas()->viewTransform();
          return still;
        },
        5000));
  }
  void TearDown() override {
    // The menu is reached through the page, so it goes first. The null check lets TearDown run
    // again after a test has called it itself.
    if (hz::kit::ContextMenu* m = page ? page->menus().openMenu() : nullptr) delete m;
    page.reset();
  }
  MindMapCanvas* canvas() { return page->canvas(); }
  const RavelNode& node(const QString& id) { return *page->document().findNode(id); }
  int steps() { return page->state().undoCount(); }
  // Gives (-1, -1), a point outside the canvas, when the card has no rectangle in the scene.
  QPoint cardAt(const QString& nodeId, const QString& cardId) {
    const auto r = canvas()->annotationSceneRect(nodeId, cardId);
    return r ? canvas()->viewTransform().mapRect(*r).center().toPoint() : QPoint(-1, -1);
  }
  QPoint topicAt(const QString& id) {
    return canvas()->viewTransform().mapRect(*canvas()->nodeSceneRect(id)).center().toPoint();
  }
  // Selects the topic first because the command is given no id of its own. Returns what the scope
  // reports for the run.
  bool run(const char* command, const QString& on) {
    canvas()->selectSingleNode(on);
    return page->commandsModule().scope().run(QString::fromLatin1(command));
  }
};

}  // namespace hz::mindmap::cardspage
