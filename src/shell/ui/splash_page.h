#pragma once

#include "base/task.h"
#include "engine/engine_fwd.h"

#include <QByteArray>
#include <QPixmap>
#include <QPointer>
#include <QVariantAnimation>
#include <QWidget>

#include <memory>

namespace hz::accounts { struct CachedProfile; }

namespace hz::shell {

// The first page of every main window: the icon, title and slogan while the session is
// checked, then the login page or the home frame in its place.
class SplashPage : public QWidget {
  Q_OBJECT
 public:
  // The pulse animates only while the page is shown.
  bool isPulsing() const { return pulse_.state() == QAbstractAnimation::Running; }
  SplashPage(engine::Engine& engine, engine::ui::WindowUi& ui, QWidget* parent = nullptr);
  ~SplashPage() override;

  static QString title() { return QStringLiteral("衡知册"); }
  static QString slogan() { return QStringLiteral("衡知册，让医学知识一学就会！"); }
  // The rounded application icon at 150 × 150 (device-independent).
  static QPixmap roundedIcon(qreal dpr);
  // What the page says under the pulse while the stored session is not back yet.
  QString statusText() const { return status_; }
  static QString readingKeyringText() { return QStringLiteral("正在读取系统钥匙串中的登录状态…"); }
  static QString keyringLockedText() { return QStringLiteral("系统钥匙串尚未解锁，登录状态已保留。解锁后将自动继续，点击此处可立即重试。"); }

 protected:
  void paintEvent(QPaintEvent*) override;
  void showEvent(QShowEvent*) override;
  void hideEvent(QHideEvent*) override;
  void mouseReleaseEvent(QMouseEvent* e) override;

 private:
  base::Task<> checkLoginStatus();
  // Waits until the backend client has its stored session back, saying why it takes long.
  base::Task<> waitForStoredSession();
  // The home frame for a cached profile of this user, else the route a sign-in takes.
  base::Task<> openForSession();
  void setStatus(const QString& text);
  void openHome(const accounts::CachedProfile& profile);
  // Builds the home frame of a restored session whose profile is cached here, while the
  // splash still waits; openHome shows it when its values are still the same.
  void prepareHome();
  // Lays the frame built ahead out at the size it will show at, hidden beneath the splash,
  // and draws it once off screen.
  void warmUpPreparedHome();
  // Puts `page` in the splash's place; false (and the page deleted) when no navigator exists.
  bool safeNavigateTo(QWidget* page, bool retry = true);

  engine::Engine& engine_;
  engine::ui::WindowUi& ui_;
  QVariantAnimation pulse_;
  QPixmap icon_;
  QString status_;
  // The home frame built ahead, a hidden child of the splash until it is shown (the splash
  // owns it until then), and the values it was built with.
  std::unique_ptr<QWidget> preparedHome_;
  QByteArray preparedArgs_;
};

}  // namespace hz::shell
