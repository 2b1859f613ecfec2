#pragma once

// A mind-map window composed as the application composes it, showing one map: its root over
// the window's engine, as the host shows a mind-map window, and its editor page.
#include "composed_window.h"

#include "base/json.h"
#include "engine/ui/root_application.h"
#include "mindmap/editor_page/ravel_mind_map_editor.h"
#include "support/test_env.h"

#include <QSize>
#include <QTest>

#include <memory>

namespace hz::test {

// A mind-map window titled 心力衰竭 showing `content`.
struct MapWindow {
  ComposedAppWindow w;
  std::unique_ptr<QWidget> root;  // as the host shows a mind-map window
  hz::mindmap::RavelMindMapEditor* editor = nullptr;

  MapWindow(hz::engine::Process& process, const QString& content)
      : w(process, {QStringLiteral("multi_window"), QStringLiteral("3"),
                    hz::base::dumpJsonText(hz::base::Json{{"type", "mind_map"},
                                                          {"title", "心力衰竭"},
                                                          {"contentJson", hz::base::toStd(content)}})}) {}
  bool open(QSize size) {
    if (!w.start()) return false;
    root = std::make_unique<hz::engine::ui::SubWindowRoot>(w.e(), *w.ui);
    root->resize(size);
    root->show();
    if (!QTest::qWaitForWindowExposed(root.get())) return false;
    if (!waitUntil([&] { return (editor = root->findChild<hz::mindmap::RavelMindMapEditor*>()) != nullptr; }, 10000)) return false;
    return waitUntil([&] { return editor->isVisible() && !editor->isReadOnly(); });
  }
  ~MapWindow() { root.reset(); }
};

}  // namespace hz::test
