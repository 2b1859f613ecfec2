#include "engine/ui/root_application.h"

#include "base/log.h"
#include "engine/ui/navigator.h"
#include "engine/ui/read_only_shield.h"
#include "engine/ui/window_ui.h"
#include "engine/usage_counters.h"
#include "platform/preference_store.h"

#include <QGuiApplication>
#include <QLabel>
#include <QResizeEvent>
#include <QVBoxLayout>

namespace hz::engine::ui {

namespace {

QWidget* blankPage() {
  auto* page = new QWidget;
  page->setAutoFillBackground(true);
  return page;
}

}  // namespace

RootApplication::RootApplication(Engine& engine, WindowUi& ui, QWidget* parent)
    : QWidget(parent), engine_(engine), ui_(ui) {
  setWindowTitle(QStringLiteral("衡知册"));
  setObjectName(QStringLiteral("RootApplication"));

  if (const auto& menuBar = ui_.menuBarFactory()) menuBar_ = menuBar(engine_, this);
  content_ = new QWidget(this);
  navigator_ = new Navigator(content_);
  ui_.setRootNavigator(navigator_);
  ui_.setRootWidget(this);
  QWidget* first = ui_.createPage(pages::kSplash);
  navigator_->push(first ? first : blankPage());

  for (int i = 0; i < static_cast<int>(OverlaySlot::Count); ++i) {
    const auto& factory = ui_.overlay(static_cast<OverlaySlot>(i));
    if (!factory) continue;
    if (QWidget* w = factory(engine_, content_)) {
      w->raise();
      overlays_ << w;
    }
  }

  if (engine_.isReadOnlyWindow()) {
    shield_ = new ReadOnlyShield(this);
    chip_ = new QLabel(QStringLiteral("只读窗口"), this);
    chip_->setObjectName(QStringLiteral("readOnlyChip"));
    QFont f = chip_->font();
    f.setPixelSize(12);
    f.setWeight(QFont::DemiBold);
    chip_->setFont(f);
    chip_->setContentsMargins(10, 4, 10, 4);
    chip_->setStyleSheet(QStringLiteral("QLabel{background:rgba(15,23,42,0.78);color:white;border-radius:10px;}"));
    chip_->adjustSize();
  }
  layoutChildren();

  // Start of state: lifecycle observer, foreground interval, day counter.
  foregroundStart_ = base::Timestamp::now();
  connect(qGuiApp, &QGuiApplication::applicationStateChanged, this, &RootApplication::onApplicationStateChanged);
  usage::checkConsecutiveDays(engine_.preferences(), QDate::currentDate());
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
    shield_->setGeometry(content_->geometry());
    shield_->raise();
  }
  if (chip_) {
    chip_->adjustSize();
    chip_->move(width() - 16 - chip_->width(), top + 12);
    chip_->raise();
  }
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
  engine_.notifyLifecycle(state);
}

QCoro::Task<bool> RootApplication::didRequestAppExit() {
  try {
    co_await engine_.emergencyFlushAll();
  } catch (...) {
    base::logLine(QStringLiteral("[MyApp] 退出前紧急保存容灾异常: ") + describeException(std::current_exception()));
  }
  co_return true;
}

SubWindowRoot::SubWindowRoot(Engine& engine, WindowUi& ui, QWidget* parent) : QWidget(parent) {
  const QString title = base::jsonString(engine.launch().windowArgs, "title");
  setWindowTitle(title.isEmpty() ? QStringLiteral("思维导图") : title);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  navigator_ = new Navigator(this);
  layout->addWidget(navigator_);
  ui.setRootNavigator(navigator_);
  ui.setRootWidget(this);
  QWidget* page = ui.createPage(pages::kSubWindowMindMap, engine.launch().windowArgs);
  navigator_->push(page ? page : blankPage());
}

}  // namespace hz::engine::ui
