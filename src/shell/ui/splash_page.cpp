#include "shell/ui/splash_page.h"

#include "accounts/core/profile_cache.h"
#include "accounts/core/sign_in_service.h"
#include "base/await.h"
#include "base/json.h"
#include "base/log.h"
#include "engine/engine.h"
#include "engine/ui/navigator.h"
#include "engine/ui/window_ui.h"
#include "kit/ui/kit_paint.h"
#include "net/backend_client.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QPointer>
#include <QSvgRenderer>
#include <QTimer>

#include <chrono>
#include <cmath>

namespace hz::shell {

namespace {
// A service of a later layer, or nullptr in a window wired without it.
}  // namespace

using engine::ui::Navigator;

namespace {

void logStartBanner() {
  const QString rule(45, QLatin1Char('='));
  base::logLine(QStringLiteral("\x1b[33m[DEBUG] SplashPage 初始化 - 终端连接测试\x1b[0m"));
  base::logLine(rule);
  base::logLine(QStringLiteral("   SOFTWARE STARTUP - QELT APP               "));
  base::logLine(rule);
}

// Only waits, the desktop has no start-up permissions to ask for: until the splash has waited
// 500 ms since `started`, so that the work done meanwhile does not lengthen the wait.
base::Task<> triggerAllPermissions(std::chrono::steady_clock::time_point started) {
  using namespace std::chrono;
  const auto left = duration_cast<milliseconds>(started + milliseconds(500) - steady_clock::now());
  if (left.count() > 0) co_await base::sleepFor(left);
}

// The home frame's values for a profile.
base::Json homeArgs(const accounts::CachedProfile& profile) {
  return {{"email", profile.email.toStdString()},
          {"nickname", profile.nickname.toStdString()},
          {"major", profile.major.toStdString()},
          {"avatarUrl", profile.avatarUrl.isEmpty() ? base::Json() : base::Json(profile.avatarUrl.toStdString())},
          {"gender", profile.gender.isEmpty() ? base::Json() : base::Json(profile.gender.toStdString())},
          {"isNewUser", false}};
}

Navigator* nearestNavigator(QWidget* w) {
  for (QWidget* p = w ? w->parentWidget() : nullptr; p; p = p->parentWidget()) {
    if (auto* nav = qobject_cast<Navigator*>(p)) return nav;
  }
  return nullptr;
}

}  // namespace

void initShellResources();

SplashPage::SplashPage(engine::Engine& engine, engine::ui::WindowUi& ui, QWidget* parent)
    : QWidget(parent), engine_(engine), ui_(ui) {
  setObjectName(QStringLiteral("SplashPage"));
  pulse_.setStartValue(0.0);
  pulse_.setEndValue(1.0);
  pulse_.setDuration(1000);
  pulse_.setLoopCount(-1);
  connect(&pulse_, &QVariantAnimation::valueChanged, this, [this] { update(); });

  logStartBanner();
  engine_.spawn(checkLoginStatus(), this);
}

SplashPage::~SplashPage() = default;

void SplashPage::showEvent(QShowEvent* e) {
  QWidget::showEvent(e);
  if (pulse_.state() != QAbstractAnimation::Running) pulse_.start();
}

void SplashPage::hideEvent(QHideEvent* e) {
  QWidget::hideEvent(e);
  pulse_.stop();
}

QPixmap SplashPage::roundedIcon(qreal dpr) {
  initShellResources();
  const int px = static_cast<int>(std::lround(150 * dpr));
  QPixmap out(px, px);
  out.fill(Qt::transparent);
  QSvgRenderer svg(QStringLiteral(":/shell/hengzhice.svg"));
  if (!svg.isValid()) return {};
  QPainter p(&out);
  p.setRenderHint(QPainter::Antialiasing);
  p.setClipPath(kit::roundedPath(QRectF(0, 0, px, px), px * 0.225));
  svg.render(&p, QRectF(0, 0, px, px));
  p.end();
  out.setDevicePixelRatio(dpr);
  return out;
}

void SplashPage::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.setRenderHint(QPainter::SmoothPixmapTransform);
  const bool dark = kit::isDark(this);
  p.fillRect(rect(), palette().color(QPalette::Window));

  const QFont titleFont = kit::kitFont(32, 700);
  const QFont sloganFont = kit::kitFont(16, 400);
  const double titleH = QFontMetricsF(titleFont).height();
  const double sloganH = QFontMetricsF(sloganFont).height();
  const double total = 150 + 24 + titleH + 8 + sloganH + 48 + 40;
  double y = (height() - total) / 2;
  const double cx = width() / 2.0;

  if (icon_.isNull() || icon_.devicePixelRatio() != devicePixelRatioF()) icon_ = roundedIcon(devicePixelRatioF());
  p.drawPixmap(QPointF(cx - 75, y), icon_);
  y += 150 + 24;

  p.setFont(titleFont);
  p.setPen(dark ? QColor(Qt::white) : kit::withAlpha(Qt::black, 0.87));
  p.drawText(QRectF(0, y, width(), titleH), Qt::AlignCenter, title());
  y += titleH + 8;
  p.setFont(sloganFont);
  p.setPen(dark ? kit::withAlpha(Qt::white, 0.7) : kit::withAlpha(Qt::black, 0.54));
  p.drawText(QRectF(0, y, width(), sloganH), Qt::AlignCenter, slogan());
  y += sloganH + 48;

  // One pulse a second: a ring that grows and fades around a steady dot.
  const QColor accent = QColor::fromRgba(dark ? 0xFF6B92AB : 0xFF4C758F);
  const double t = pulse_.currentValue().toDouble();
  const QPointF c(cx, y + 20);
  p.setPen(Qt::NoPen);
  p.setBrush(kit::withAlpha(accent, 0.35 * (1 - t)));
  p.drawEllipse(c, 8 + 12 * t, 8 + 12 * t);
  p.setBrush(accent);
  p.drawEllipse(c, 8, 8);

  if (!status_.isEmpty()) {
    const QFont statusFont = kit::kitFont(13, 400);
    p.setFont(statusFont);
    p.setPen(dark ? kit::withAlpha(Qt::white, 0.6) : kit::withAlpha(Qt::black, 0.54));
    const QRectF box(24, y + 56, width() - 48, 60);
    p.drawText(box, Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap, status_);
  }
}

void SplashPage::setStatus(const QString& text) {
  status_ = text;
  update();
}

void SplashPage::mouseReleaseEvent(QMouseEvent* e) {
  QWidget::mouseReleaseEvent(e);
  // After unlocking, the user need not wait for the next try.
  auto* client = engine_.tryGet<net::BackendClient>();
  if (client && client->isStoreLocked()) client->retryRestore();
}

base::Task<> SplashPage::waitForStoredSession() {
  auto* client = engine_.tryGet<net::BackendClient>();
  if (!client || client->isInitialized()) co_return;
  QPointer<SplashPage> self(this);
  QPointer<net::BackendClient> c(client);
  // A window opened without the start-up sequence (or before it got there) reads the store itself.
  if (!client->isStoreLocked()) client->retryRestore();
  // A quick keyring answers before anyone reads a note; a prompt or a locked keyring is said.
  engine_.after(1000, [self, c] {
    if (self && c && !c->isInitialized() && self->status_.isEmpty()) self->setStatus(readingKeyringText());
  });
  while (self && c && !c->isInitialized()) {
    if (c->isStoreLocked()) self->setStatus(keyringLockedText());
    co_await base::nextSignal(c.data(), &net::BackendClient::restoreStateChanged);
  }
  if (self) setStatus({});
}

base::Task<> SplashPage::checkLoginStatus() {
  QPointer<SplashPage> self(this);
  const auto started = std::chrono::steady_clock::now();
  co_await base::sleepFor(std::chrono::milliseconds(300));
  if (!self) co_return;
  // The home frame is built during the wait and shows as soon as the wait is over.
  prepareHome();
  co_await triggerAllPermissions(started);
  if (!self) co_return;

  co_await waitForStoredSession();
  if (!self) co_return;
  auto* client = engine_.tryGet<net::BackendClient>();
  const bool hasSession = client && client->currentSession().has_value();
  base::logLine(QStringLiteral("[SplashPage] 检查登录状态, session=") +
                (hasSession ? QStringLiteral("true") : QStringLiteral("false")));

  if (!hasSession) {
    base::logLine(QStringLiteral("[SplashPage] 未登录，进入 LoginPage"));
    std::unique_ptr<QWidget> login = ui_.createPage(engine::ui::pages::kLogin, base::Json{{"initialMode", "login"}});
    if (!login) {
      base::logLine(QStringLiteral("[SplashPage] 登录页不可用，停留在启动页"));
      co_return;
    }
    safeNavigateTo(login.release());
    co_return;
  }

  co_await openForSession();
}

base::Task<> SplashPage::openForSession() {
  QPointer<SplashPage> self(this);
  auto* client = engine_.tryGet<net::BackendClient>();
  const net::AuthUser user = client->currentSession()->user;
  auto* cache = engine_.tryGet<accounts::ProfileCache>();
  auto* signIn = engine_.tryGet<accounts::SignInService>();
  if (cache && signIn && !cache->isOwnedBy(user.id)) {
    // No cached profile of this account (a new account that left its profile set-up, or
    // values another account left): take the road of a sign-in, which finds out.
    std::optional<accounts::RouteDecision> route;
    try {
      route = co_await signIn->routeAfterSignIn(user.id, user.email, accounts::AuthMode::Login);
    } catch (const std::exception& e) {
      base::logLine(QStringLiteral("[SplashPage] 读取资料失败，按账号记录继续: ") + QString::fromUtf8(e.what()));
    }
    if (!self) co_return;
    if (!route) {
      // Offline: a nickname on the account record means the profile was set up.
      const QString nickname = accounts::presentText(user.userMetadata, "nickname").value_or(QString()).trimmed();
      accounts::RouteDecision fallback;
      fallback.email = user.email;
      fallback.target = nickname.isEmpty() || nickname == accounts::ProfileCache::defaultNickname()
                            ? accounts::RouteDecision::Target::ProfileSetup
                            : accounts::RouteDecision::Target::Home;
      fallback.profile = cache->startupProfile(user);
      route = fallback;
    }
    if (route->target == accounts::RouteDecision::Target::ProfileSetup) {
      base::logLine(QStringLiteral("[SplashPage] 账号资料尚未完善，进入资料设置"));
      std::unique_ptr<QWidget> setup =
          ui_.createPage(engine::ui::pages::kProfileSetup, base::Json{{"email", route->email.toStdString()}});
      if (setup) safeNavigateTo(setup.release());
      else base::logLine(QStringLiteral("[SplashPage] 资料设置页不可用，停留在启动页"));
      co_return;
    }
    openHome(route->profile);
    co_return;
  }
  accounts::CachedProfile profile;
  if (cache) {
    profile = cache->startupProfile(user);
  } else {
    profile.email = user.email;
    profile.nickname = accounts::ProfileCache::defaultNickname();
    profile.major = accounts::ProfileCache::defaultMajor();
  }
  openHome(profile);
  if (cache) engine_.spawn(cache->refreshInBackground(user.id));
}

void SplashPage::prepareHome() {
  auto* client = engine_.tryGet<net::BackendClient>();
  auto* cache = engine_.tryGet<accounts::ProfileCache>();
  if (preparedHome_ || !client || !cache || !client->isInitialized() || !client->currentSession()) return;
  const net::AuthUser user = client->currentSession()->user;
  // Another account's cache takes the road of a sign-in, which may lead elsewhere.
  if (!cache->isOwnedBy(user.id)) return;
  const base::Json args = homeArgs(cache->startupProfile(user));
  preparedArgs_ = base::dumpJson(args);
  preparedHome_ = ui_.createPage(engine::ui::pages::kHome, args);
  if (preparedHome_) warmUpPreparedHome();
}

void SplashPage::warmUpPreparedHome() {
  QWidget* home = preparedHome_.get();
  // Beneath the splash it has the window's font, palette and style, as in the navigator later:
  // the fonts matched, glyphs drawn and pictures decoded now are those its first frame needs.
  home->setParent(this);
  home->hide();
  home->setGeometry(rect());
  const qreal dpr = devicePixelRatioF();
  QPixmap sink((QSizeF(home->size()) * dpr).toSize());
  if (sink.isNull()) return;
  sink.setDevicePixelRatio(dpr);
  home->render(&sink);
}

void SplashPage::openHome(const accounts::CachedProfile& profile) {
  base::logLine(QStringLiteral("[SplashPage] ⚡ 本地秒级就绪，立即直达主页: ") + profile.nickname);
  const base::Json args = homeArgs(profile);
  std::unique_ptr<QWidget> home;
  if (preparedHome_ && preparedArgs_ == base::dumpJson(args)) home = std::move(preparedHome_);
  preparedHome_.reset();
  if (!home) home = ui_.createPage(engine::ui::pages::kHome, args);
  if (home) {
    safeNavigateTo(home.release());
  } else {
    base::logLine(QStringLiteral("[SplashPage] 主页不可用，停留在启动页"));
  }
}

bool SplashPage::safeNavigateTo(QWidget* page, bool retry) {
  Navigator* nav = ui_.rootNavigator();
  if (!nav) nav = nearestNavigator(this);
  if (nav) {
    // The splash is replaced when it is on top; otherwise the page goes above what is there.
    if (nav->top() == this) nav->replace(page);
    else nav->push(page);
    return true;
  }
  if (retry) {
    // A frame built ahead beneath the splash must outlive it.
    if (page->parentWidget() == this) page->setParent(nullptr);
    QPointer<QWidget> held(page);
    QTimer::singleShot(0, &engine_, [ui = &ui_, self = QPointer<SplashPage>(this), held] {
      if (!held) return;
      Navigator* later = ui->rootNavigator();
      if (!later) {
        delete held.data();
        return;
      }
      later->top() == self.data() ? later->replace(held) : later->push(held);
    });
    return false;
  }
  delete page;
  return false;
}

}  // namespace hz::shell

#include "moc_splash_page.cpp"
