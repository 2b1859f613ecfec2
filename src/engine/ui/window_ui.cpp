/*
 * Makes a window's pages by name through the registered factories, and passes finished pages to a
 * navigator or paints them once out of sight.
 */
#include "engine/ui/window_ui.h"

#include "base/log.h"
#include "engine/engine.h"
#include "engine/ui/navigator.h"

#include <QImage>

namespace hz::engine::ui {

std::unique_ptr<QWidget> WindowUi::createPage(const QString& name, const base::Json& args) {
  auto it = pages_.constFind(name);
  if (it == pages_.constEnd()) {
    base::logLine(QStringLiteral("[WindowUi] 页面不可用: ") + name);
    return nullptr;
  }
  return it.value()(engine_, *this, args);
}

QStringList WindowUi::pageNames() const {
  QStringList names = pages_.keys();
  names.sort();
  return names;
}

void WindowUi::pushNear(QWidget* from, QWidget* page) {
  if (!page) return;
  Navigator* nav = Navigator::holding(from);
  // The root navigator is held by a QPointer, so once it is destroyed this is null and the page is
  // deleted below.
  if (!nav) nav = rootNavigator_;
  if (nav) nav->push(page);
  else delete page;
}

void WindowUi::prepareOffscreen(QWidget* page) {
  if (!page || !rootNavigator_ || rootNavigator_->width() <= 0 || rootNavigator_->height() <= 0) return;
  page->resize(rootNavigator_->size());
  // The image is sized in device pixels: a page of 800 by 600 at ratio 1.5 needs 1200 by 900,
  // while painting keeps logical coordinates.
  QImage frame(page->size() * page->devicePixelRatioF(), QImage::Format_ARGB32_Premultiplied);
  frame.setDevicePixelRatio(page->devicePixelRatioF());
  page->render(&frame);
}

void WindowUi::showToast(const QString& text, kit::ToastKind kind) {
  if (toast_) {
    toast_(text, kind);
    return;
  }
  base::logLine(QStringLiteral("[Toast] ") + text);
}

}  // namespace hz::engine::ui
