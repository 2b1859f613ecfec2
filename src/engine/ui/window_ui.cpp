#include "engine/ui/window_ui.h"

#include "base/log.h"
#include "engine/engine.h"

namespace hz::engine::ui {

QWidget* WindowUi::createPage(const QString& name, const base::Json& args) {
  auto it = pages_.constFind(name);
  if (it == pages_.constEnd()) {
    base::logLine(QStringLiteral("[WindowUi] 页面不可用: ") + name);
    return nullptr;
  }
  return it.value()(engine_, *this, args);
}

void WindowUi::showToast(const QString& text, kit::ToastKind kind) {
  if (toast_) {
    toast_(text, kind);
    return;
  }
  base::logLine(QStringLiteral("[Toast] ") + text);
}

}  // namespace hz::engine::ui
