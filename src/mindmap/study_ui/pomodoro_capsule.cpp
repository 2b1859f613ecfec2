/*
 * Shows a running pomodoro as a small pill with its time and three buttons, and offers a dialog
 * for when a session is completed. The capsule holds no timer state: refresh() reads everything
 * from the pomodoro, and the buttons only hand a command id to the callback. Nothing here ticks or
 * watches the pomodoro, so its user must call refresh() after each change.
 */
#include "mindmap/study_ui/pomodoro_capsule.h"

#include "kit/ui/box_look.h"
#include "kit/ui/glass_dialog.h"
#include "kit/ui/kit_paint.h"
#include "kit/ui/widget_style.h"
#include "mindmap/study/pomodoro.h"

#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QToolButton>

namespace hz::mindmap {

namespace {

QToolButton* capsuleButton(const QString& glyph, const QString& id, const std::function<void(const QString&)>& run,
                           QWidget* parent) {
  auto* b = new QToolButton(parent);
  b->setText(glyph);
  b->setAutoRaise(true);
  b->setFocusPolicy(Qt::NoFocus);
  b->setCursor(Qt::PointingHandCursor);
  // The callback is copied into the connection, so the caller's own may go away; an empty one
  // makes the button do nothing.
  QObject::connect(b, &QToolButton::clicked, parent, [run, id] {
    if (run) run(id);
  });
  return b;
}

}  // namespace

// Only the address of the pomodoro is kept, so it must outlive the capsule.
PomodoroCapsule::PomodoroCapsule(const Pomodoro& pomodoro, std::function<void(const QString& id)> run, QWidget* parent)
    : QWidget(parent), pomodoro_(&pomodoro) {
  setObjectName(QStringLiteral("PomodoroCapsule"));
  // Lets what lies behind show through outside the rounded ends.
  setAttribute(Qt::WA_TranslucentBackground);
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(12, 4, 6, 4);
  row->setSpacing(4);
  dot_ = new QWidget(this);
  dot_->setFixedSize(8, 8);
  row->addWidget(dot_);
  auto* tomato = new QLabel(QStringLiteral("🍅 "), this);
  row->addWidget(tomato);
  time_ = new QLabel(this);
  time_->setObjectName(QStringLiteral("PomodoroTime"));
  // In a fixed-width font the buttons do not shift as the digits change.
  QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
  mono.setPixelSize(15);
  mono.setWeight(QFont::DemiBold);
  time_->setFont(mono);
  row->addWidget(time_);
  pause_ = capsuleButton(QStringLiteral("⏸"), QStringLiteral("pomodoro_pause"), run, this);
  reset_ = capsuleButton(QStringLiteral("↺"), QStringLiteral("pomodoro_reset"), run, this);
  reset_->setToolTip(QStringLiteral("重置为 25 分钟"));
  stop_ = capsuleButton(QStringLiteral("■"), QStringLiteral("pomodoro_stop"), run, this);
  stop_->setToolTip(QStringLiteral("停止专注"));
  row->addWidget(pause_);
  row->addWidget(reset_);
  row->addWidget(stop_);
  refresh();
}

void PomodoroCapsule::refresh() {
  if (!pomodoro_) return;
  const bool paused = pomodoro_->isPaused();
  time_->setText(pomodoro_->text());
  // One button serves both states and sends pomodoro_pause in either, so the receiver has to
  // decide between pausing and resuming.
  pause_->setText(paused ? QStringLiteral("▶") : QStringLiteral("⏸"));
  pause_->setToolTip(paused ? QStringLiteral("继续计时") : QStringLiteral("暂停计时"));
  kit::BoxLook dotLook;
  dotLook.fill = kit::fixedColor(paused ? QColor(0xF5, 0x9E, 0x0B) : QColor(0xEF, 0x44, 0x44));
  // Half of the dot's 8 px, which makes it a circle.
  dotLook.radius = 4;
  kit::useBoxLook(dot_, dotLook);
  setVisible(pomodoro_->isActive());
  // The text may have changed width, so the capsule is fitted to its contents again, then raised
  // above its siblings.
  adjustSize();
  raise();
}

void PomodoroCapsule::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const kit::KitStyle s = kit::styleFor(this);
  p.setPen(QPen(s.colors.menu.divider, 1));
  p.setBrush(s.colors.dark ? QColor(0x2A, 0x2A, 0x2E, 235) : QColor(255, 255, 255, 235));
  // The 1 px outline is centred on its path, so half a pixel of inset keeps it inside the widget.
  // At a height of 32 the shape is 31 high with a radius of 15.5, giving half-circle ends.
  const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
  p.drawRoundedRect(r, r.height() / 2, r.height() / 2);
}

void showPomodoroCompletedDialog(QWidget* context, QColor themeColor) {
  kit::openAppGlassDialog(context, [themeColor](kit::GlassDialogRoute& route) -> QWidget* {
    // Guarded, so a click after the route has gone does nothing.
    QPointer<kit::GlassDialogRoute> r(&route);
    auto* ok = new QPushButton(QStringLiteral("好的，休息一下"));
    ok->setObjectName(QStringLiteral("PomodoroDoneButton"));
    ok->setCursor(Qt::PointingHandCursor);
    kit::useFilledButton(ok, kit::fixedColor(themeColor), 10, QMargins(18, 8, 18, 8), kit::fixedColor(Qt::white));
    kit::setFontWeight(ok, QFont::DemiBold);
    QObject::connect(ok, &QPushButton::clicked, ok, [r] {
      if (r) r->close();
    });
    return new kit::AppGlassAlertDialog(
        QStringLiteral("🍅 专注时间完成！"),
        QStringLiteral("太棒了！您已完成一个 25 分钟的医学考点专注复习周期。休息 5 分钟放松一下双眼吧～"), {ok});
  }, true);
}

}  // namespace hz::mindmap
