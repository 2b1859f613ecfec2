/*
 * Builds and runs the frame of a window: an optional menu bar above a content area with the page
 * navigator and overlays, plus a shield and a label when the window is read-only. The constructor
 * wires the parts but holds back the pages until the theme mode is loaded; build() then makes
 * them. Later theme changes go through applyTheme(), which fades out a picture of the old look.
 * Application state changes become ordered lifecycle steps for the engine, and a sub-window gets a
 * plainer root with one page.
 */
#include "engine/ui/root_application.h"

#include "base/log.h"
#include "engine/ui/navigator.h"
#include "engine/ui/read_only_shield.h"
#include "engine/ui/window_ui.h"
#include "engine/usage_counters.h"
#include "kit/core/app_colors.h"
#include "kit/core/app_theme.h"
#include "kit/core/theme_color_source.h"
#include "kit/core/system_font_manager.h"
#include "kit/core/theme_provider.h"
#include "platform/preference_store.h"

#include <QApplication>
#include <QPainter>
#include <QPointer>
#include <QResizeEvent>
#include <QVBoxLayout>
#include <QVariantAnimation>

namespace hz::engine::ui {

namespace {

// Stands in when the page table gives no page, so the navigator still has a first one; push()
// hands it to the stack.
QWidget* blankPage() {
  auto* page = new QWidget;
  page->setAutoFillBackground(true);
  return page;
}

// The look before a theme change, fading out over the new one.
class ThemeFade : public QWidget {
 public:
  // Runs by itself once constructed and deletes itself at the end. The fade is linear: 50 ms into
  // the 200 the old picture is at 0.75.
  ThemeFade(QWidget* parent, QPixmap before) : QWidget(parent), before_(std::move(before)) {
    // Clicks during the fade reach the page below.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setObjectName(QStringLiteral("themeFade"));
    setGeometry(parent->rect());
    auto* anim = new QVariantAnimation(this);
    anim->setStartValue(1.0);
    anim->setEndValue(0.0);
    anim->setDuration(200);
    connect(anim, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
      opacity_ = v.toDouble();
      update();
    });
    connect(anim, &QVariantAnimation::finished, this, &QObject::deleteLater);
    show();
    raise();
    anim->start();
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setOpacity(opacity_);
    p.drawPixmap(0, 0, before_);
  }

 private:
  QPixmap before_;
  double opacity_ = 1.0;
};

// The system's own appearance: dark when its standard window colour is dark.
bool systemPrefersDark() { return QGuiApplication::palette().color(QPalette::Window).lightness() < 128; }

}  // namespace

ReadOnlyChip::ReadOnlyChip(QWidget* parent) : QWidget(parent), text_(QStringLiteral("只读窗口")) {
  setObjectName(QStringLiteral("readOnlyChip"));
  QFont f = font();
  f.setPixelSize(12);
  f.setWeight(QFont::DemiBold);
  setFont(f);
}

QSize ReadOnlyChip::sizeHint() const {
  const QFontMetrics fm(font());
  // Leaves 10 pixels at each side and 4 above and below the centred text: a text of 48 by 16 gives
  // a chip of 68 by 24.
  return QSize(fm.horizontalAdvance(text_) + 20, fm.height() + 8);
}

void ReadOnlyChip::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const kit::AppColors colors(kit::findThemeColorSource(this));
  p.setPen(Qt::NoPen);
  p.setBrush(colors.primaryAlpha(0.92));
  p.drawRoundedRect(QRectF(rect()), 10, 10);
  p.setPen(Qt::white);
  p.drawText(rect(), Qt::AlignCenter, text_);
}

RootApplication::RootApplication(Engine& engine, WindowUi& ui, QWidget* parent)
    : QWidget(parent), engine_(engine), ui_(ui) {
  setWindowTitle(QStringLiteral("衡知册"));
  setObjectName(QStringLiteral("RootApplication"));

  if (const auto& menuBar = ui_.menuBarFactory()) menuBar_ = menuBar(engine_, this);
  content_ = new QWidget(this);
  content_->setAutoFillBackground(true);
  navigator_ = new Navigator(content_);
  ui_.setRootNavigator(navigator_);
  ui_.setRootWidget(this);

  // Either may be null. Without a provider the window is built at once and follows the system's
  // appearance.
  themeProvider_ = engine_.find<kit::ThemeProvider>();
  themeSource_ = engine_.find<kit::ThemeColorSource>();
  kit::attachThemeColorSource(this, themeSource_);
  // Toasts and dialogs of this window live on the root, inside its theme.
  kit::markOverlayHost(this);
  kit::SystemFontManager::installChineseSubstitutes();
  setFont(kit::appFont());
  if (themeSource_) {
    connect(themeSource_, &kit::ThemeColorSource::themeChanged, this, [this] { applyTheme(true); });
  }
  // System palette and theme changes are delivered to the application object, so they are caught
  // there; Qt drops the filter when this widget is destroyed.
  qApp->installEventFilter(this);

  // Until the stored theme mode has loaded the window shows nothing.
  if (themeProvider_ && !themeProvider_->isLoaded()) {
    content_->hide();
    connect(themeProvider_, &kit::ThemeProvider::changed, this, [this] {
      // The first change builds the window, later ones only restyle it.
      if (!built_) build();
      else applyTheme(true);
    });
  } else {
    if (themeProvider_) {
      connect(themeProvider_, &kit::ThemeProvider::changed, this, [this] { applyTheme(true); });
    }
    build();
  }

  // Start of state: lifecycle observer, foreground interval, day counter.
  foregroundStart_ = base::Timestamp::now();
  connect(qGuiApp, &QGuiApplication::applicationStateChanged, this, &RootApplication::onApplicationStateChanged);
  usage::checkConsecutiveDays(engine_.preferences(), QDate::currentDate());
}

void RootApplication::build() {
  // Set first, because applyTheme() returns at once while it is false.
  built_ = true;
  // The glass flag is decided from the OS version; the plain look is used without it.
  glass_ = kit::checkGlassPlatformSupport(kit::glassOsVersionText());
  setProperty("hzGlassEnabled", glass_);
  // Applied before any page exists, so the first page is created under the final palette; there is
  // no earlier look to fade from.
  applyTheme(false);
  content_->show();

  std::unique_ptr<QWidget> first = ui_.createPage(pages::kSplash);
  if (first) navigator_->push(std::move(first));
  else navigator_->push(blankPage());

  for (int i = 0; i < static_cast<int>(OverlaySlot::Count); ++i) {
    const auto& factory = ui_.overlay(static_cast<OverlaySlot>(i));
    if (!factory) continue;
    if (QWidget* w = factory(engine_, content_)) {
      // Each overlay is raised as it is made, so a later slot lies above an earlier one.
      w->raise();
      overlays_ << w;
    }
  }

  if (engine_.isReadOnlyWindow()) {
    shield_ = new ReadOnlyShield(this);
    chip_ = new ReadOnlyChip(this);
    chip_->show();
    shield_->show();
  }
  layoutChildren();
}

void RootApplication::applyTheme(bool animate) {
  if (!built_) return;
  const kit::ThemeMode mode = themeProvider_ ? themeProvider_->themeMode() : kit::ThemeMode::System;
  const bool dark = mode == kit::ThemeMode::Dark || (mode == kit::ThemeMode::System && systemPrefersDark());
  const kit::AppTheme theme = kit::buildAppTheme(kit::themeSeed(themeSource_, dark), dark);
  if (animate && isVisible() && !size().isEmpty()) {
    // A fade still running is removed before the grab, or its half-faded picture would become part
    // of the new one. The grab itself must come before the palette changes below.
    if (fade_) delete fade_.data();
    fade_ = new ThemeFade(this, grab());
  }
  dark_ = dark;
  kit::setThemeIsDark(this, dark);
  setPalette(theme.palette());
  update();
  // Qt does not pass a new palette into a widget with a style sheet nor below it; those
  // widgets are told as well, so every page re-reads its colours.
  const QList<QWidget*> all = findChildren<QWidget*>();
  const QList<QPointer<QWidget>> widgets(all.cbegin(), all.cend());  // a restyle may end some
  for (QWidget* w : widgets) {
    if (!w) continue;
    bool sheeted = false;
    // Looks for a style sheet on the widget or an ancestor below this root. A label inside a
    // styled card gets the event; one outside relies on the palette Qt passes down.
    for (QWidget* p = w; p && p != this && !sheeted; p = p->parentWidget()) sheeted = p->testAttribute(Qt::WA_StyleSheet);
    if (sheeted) {
      QEvent changed(QEvent::PaletteChange);
      QCoreApplication::sendEvent(w, &changed);
    }
    w->update();
  }
  if (fade_) fade_->raise();
}

bool RootApplication::eventFilter(QObject* watched, QEvent* e) {
  if (watched == qApp && (e->type() == QEvent::ApplicationPaletteChange || e->type() == QEvent::ThemeChange)) {
    // With a fixed light or dark mode the system's change makes no difference, so nothing is
    // redone. The event goes on to the application either way.
    if (themeProvider_ && themeProvider_->themeMode() == kit::ThemeMode::System) applyTheme(true);
  }
  return QWidget::eventFilter(watched, e);
}

RootApplication::~RootApplication() = default;

void RootApplication::resizeEvent(QResizeEvent* e) {
  QWidget::resizeEvent(e);
  layoutChildren();
}

void RootApplication::layoutChildren() {
  // The menu bar stays usable in a read-only window: the shield covers only the content.
  const int top = menuBar_ ? menuBar_->sizeHint().height() : 0;
  if (menuBar_) menuBar_->setGeometry(0, 0, width(), top);
  content_->setGeometry(0, top, width(), height() - top);
  navigator_->setGeometry(content_->rect());
  if (shield_) {
    // The shield is raised first and the chip after it, so the chip stays visible on top.
    shield_->setGeometry(content_->geometry());
    shield_->raise();
  }
  if (chip_) {
    chip_->resize(chip_->sizeHint());
    // In a window 1000 wide with a menu bar 30 high, a chip 68 wide lands at x 916, y 42.
    chip_->move(width() - 16 - chip_->width(), top + 12);
    chip_->raise();
  }
  if (fade_) fade_->setGeometry(rect());
}

void RootApplication::onApplicationStateChanged(Qt::ApplicationState state) {
  // Qt reports only where the application ends up; the observer sees the steps between.
  auto rank = [](Qt::ApplicationState s) {
    switch (s) {
      case Qt::ApplicationActive: return 0;
      case Qt::ApplicationInactive: return 1;
      case Qt::ApplicationHidden: return 2;
      case Qt::ApplicationSuspended: return 3;
    }
    return 0;
  };
  // Ranks grow with the distance from the foreground. Going straight from active (0) to hidden (2)
  // sends Inactive, Hidden and Paused in that order; from hidden to suspended (3) sends nothing
  // more; a return to active sends just Resumed.
  const int from = rank(lastState_);
  const int to = rank(state);
  lastState_ = state;
  if (to == 0) {
    handleLifecycle(AppLifecycleState::Resumed);
    return;
  }
  if (from == 0 && to >= 1) handleLifecycle(AppLifecycleState::Inactive);
  if (from <= 1 && to >= 2) {
    handleLifecycle(AppLifecycleState::Hidden);
    handleLifecycle(AppLifecycleState::Paused);
  }
}

void RootApplication::handleLifecycle(AppLifecycleState state) {
  switch (state) {
    case AppLifecycleState::Resumed:
      foregroundStart_ = base::Timestamp::now();
      break;
    case AppLifecycleState::Paused:
      if (foregroundStart_) usage::addStudyTime(engine_.preferences(), base::Timestamp::now() - *foregroundStart_);
      break;
    default:
      break;
  }
  // Told last, after the foreground time has been handled above.
  engine_.notifyLifecycle(state);
}

base::Task<bool> RootApplication::didRequestAppExit() {
  try {
    // The exit waits for this flush. If it throws, the error is logged and the answer is still
    // true, so a failed save does not keep the application open.
    co_await engine_.emergencyFlushAll();
  } catch (...) {
    base::logLine(QStringLiteral("[MyApp] 退出前紧急保存容灾异常: ") + describeException(std::current_exception()));
  }
  co_return true;
}

SubWindowRoot::SubWindowRoot(Engine& engine, WindowUi& ui, QWidget* parent) : QWidget(parent) {
  // The launch arguments serve twice: the title names the window, and the whole object goes to the
  // page created below.
  const QString title = base::jsonString(engine.launch().windowArgs, "title");
  setWindowTitle(title.isEmpty() ? QStringLiteral("思维导图") : title);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  navigator_ = new Navigator(this);
  layout->addWidget(navigator_);
  // Both are registered before the page is created.
  ui.setRootNavigator(navigator_);
  ui.setRootWidget(this);
  std::unique_ptr<QWidget> page = ui.createPage(pages::kSubWindowMindMap, engine.launch().windowArgs);
  if (page) navigator_->push(std::move(page));
  else navigator_->push(blankPage());
}

}  // namespace hz::engine::ui

#include "moc_root_application.cpp"
