#pragma once

#include "base/task.h"

#include <QPixmap>
#include <QVariantAnimation>
#include <QWidget>

namespace hz::engine {
class Engine;
namespace ui { class WindowUi; }
}  // namespace hz::engine

namespace hz::shell {

// The first page of every main window: the icon, title and slogan while the session is
// checked, then the login page or the home frame in its place.
class SplashPage : public QWidget {
  Q_OBJECT
 public:
  // The pulse animates only while the page is shown.
  bool isPulsing() const { return pulse_.state() == QAbstractAnimation::Running; }
  SplashPage(engine::Engine& engine, engine::ui::WindowUi& ui, QWidget* parent = nullptr);

  static QString title() { return QStringLiteral("衡知册"); }
  static QString slogan() { return QStringLiteral("衡知册，让医学知识一学就会！"); }
  // The rounded application icon at 150 × 150 (device-independent).
  static QPixmap roundedIcon(qreal dpr);

 protected:
  void paintEvent(QPaintEvent*) override;
  void showEvent(QShowEvent*) override;
  void hideEvent(QHideEvent*) override;

 private:
  base::Task<> checkLoginStatus();
  // Puts `page` in the splash's place; false (and the page deleted) when no navigator exists.
  bool safeNavigateTo(QWidget* page, bool retry = true);

  engine::Engine& engine_;
  engine::ui::WindowUi& ui_;
  QVariantAnimation pulse_;
  QPixmap icon_;
};

}  // namespace hz::shell
