// A fixture that opens one map on an editor page in a shown host, collecting its toasts.
#pragma once

#include "kit/kit_test_host.h"
#include "support/window_registry.h"
#include "mindmap/page_modules/map_menus.h"
#include "mindmap/editor_page/ravel_mind_map_editor.h"
#include "kit/ui/context_menu.h"

#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace hz::mindmap::test {

// A page titled 心脏 on `content`, filling `host`; its toasts go to `toasts` when given;
// `adjust` and `adjustServices` change its parameters and services.
inline std::unique_ptr<RavelMindMapEditor> openMapPage(
    QWidget& host, const QString& content, bool readOnly = false, QStringList* toasts = nullptr,
    const std::function<void(seams::MindMapEditorParams&)>& adjust = {},
    const std::function<void(EditorPageServices&)>& adjustServices = {}) {
  seams::MindMapEditorParams p;
  p.title = QStringLiteral("心脏");
  p.content = content;
  p.readOnly = readOnly;
  if (adjust) adjust(p);
  EditorPageServices s;
  s.commands = &hz::test::windowRegistryOf(host);
  s.toast = [toasts](const QString& t, kit::ToastKind) {
    if (toasts) *toasts << t;
  };
  if (adjustServices) adjustServices(s);
  auto page = std::make_unique<RavelMindMapEditor>(std::move(p), std::move(s), &host);
  QLayout* lay = host.layout() ? host.layout() : new QVBoxLayout(&host);
  lay->setContentsMargins(0, 0, 0, 0);
  lay->addWidget(page.get());
  page->show();
  QTest::qWait(60);
  return page;
}

class OpenedPage : public ::testing::Test {
 public:  // the cases' checks read the page
  explicit OpenedPage(QString content, QSize size) : content_(std::move(content)), host{false, size} {}

  void open(bool readOnly = false) {
    seams::MindMapEditorParams p;
    p.content = content_;
    p.title = QStringLiteral("心脏");
    p.readOnly = readOnly;
    EditorPageServices s;
    s.commands = &hz::test::windowRegistryOf(host);
    s.toast = [this](const QString& t, kit::ToastKind) { toasts << t; };
    s.close = [](QWidget*) {};
    page = std::make_unique<RavelMindMapEditor>(std::move(p), std::move(s), &host);
    if (!host.layout()) new QVBoxLayout(&host);
    host.layout()->addWidget(page.get());
    host.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&host));
    QTest::qWait(30);
    toasts.clear();
  }
  void TearDown() override {
    if (hz::kit::ContextMenu* m = page ? page->menus().openMenu() : nullptr) delete m;
    page.reset();
  }

 private:
  QString content_;

 public:
  kit::test::Host host;
  QStringList toasts;
  std::unique_ptr<RavelMindMapEditor> page;
};

}  // namespace hz::mindmap::test
