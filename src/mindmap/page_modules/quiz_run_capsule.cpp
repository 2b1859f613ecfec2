/*
 * Floats a small status card over the canvas, with a progress state and a ready state.
 * showProgress and showReady set the state and pass their texts to setTexts, which marks the
 * capsule active; dismiss clears everything. All of them, and setAllowed, end in refreshShown,
 * which shows the capsule only while it is both active and allowed. A left click in the ready
 * state dismisses it and then runs the stored callback.
 */
#include "mindmap/page_modules/quiz_run_capsule.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <utility>

namespace hz::mindmap {

namespace {

// Used as the distance from the top and also as the smallest margin on both sides.
constexpr int kCapsuleTop = 16;
constexpr int kCapsuleMaxWidth = 580;

}  // namespace

QuizRunCapsule::QuizRunCapsule(QWidget* canvas) : QFrame(canvas) {
  setObjectName(QStringLiteral("QuizRunCapsule"));
  setFrameShape(QFrame::StyledPanel);
  setAutoFillBackground(true);
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(14, 8, 10, 8);
  row->setSpacing(10);
  badge_ = new QLabel(this);
  row->addWidget(badge_);
  auto* texts = new QVBoxLayout();
  texts->setSpacing(2);
  title_ = new QLabel(this);
  QFont bold = title_->font();
  bold.setBold(true);
  title_->setFont(bold);
  line_ = new QLabel(this);
  // These two lines include text from the caller, such as the map's title. Plain text stops QLabel
  // from rendering a title that looks like markup.
  for (QLabel* l : {title_, line_}) l->setTextFormat(Qt::PlainText);
  texts->addWidget(title_);
  texts->addWidget(line_);
  row->addLayout(texts, 1);
  chip_ = new QLabel(this);
  chip_->setObjectName(QStringLiteral("QuizRunCapsuleChip"));
  row->addWidget(chip_);
  close_ = new QToolButton(this);
  close_->setText(QStringLiteral("✕"));
  close_->setAutoRaise(true);
  close_->setToolTip(QStringLiteral("关闭"));
  connect(close_, &QToolButton::clicked, this, &QuizRunCapsule::dismiss);
  row->addWidget(close_);
  // A child is not told when its parent resizes, so it watches the canvas's events.
  canvas->installEventFilter(this);
  hide();
}

void QuizRunCapsule::setTexts(const QString& badge, const QString& title, const QString& line, const QString& chip) {
  badge_->setText(badge);
  // Long titles stay on one line, cut with an ellipsis.
  const int room = kCapsuleMaxWidth - 160;
  // Only the shortened text is kept, so titleLabel() may return a title ending in an ellipsis.
  title_->setText(title_->fontMetrics().elidedText(title, Qt::ElideRight, room));
  line_->setText(line_->fontMetrics().elidedText(line, Qt::ElideRight, room));
  chip_->setText(chip);
  active_ = true;
  refreshShown();
}

void QuizRunCapsule::dismiss() {
  active_ = false;
  ready_ = false;
  practise_ = nullptr;
  refreshShown();
}

void QuizRunCapsule::setAllowed(bool allowed) {
  // Only visibility changes here: a run that becomes ready while the capsule is not allowed
  // appears once it is allowed again.
  allowed_ = allowed;
  refreshShown();
}

void QuizRunCapsule::refreshShown() {
  const bool shown = active_ && allowed_;
  if (shown) {
    // Placed on every showing, because eventFilter ignores resizes while the capsule is hidden.
    place();
    raise();
  }
  setVisible(shown);
}

void QuizRunCapsule::showProgress(const QString& title, const QString& kind) {
  ready_ = false;
  // A new run drops the callback of an earlier finished one, so its questions can no longer be
  // started from here.
  practise_ = nullptr;
  close_->hide();
  setCursor(Qt::ArrowCursor);
  setTexts(QStringLiteral("⏳"), QStringLiteral("「") + title + QStringLiteral("」AI 命制") + kind + QStringLiteral("中..."),
           QStringLiteral("芮可 AI 正在后台分析命制题目，您可继续自由编辑导图"), QStringLiteral("生成中..."));
}

void QuizRunCapsule::showReady(const QString& title, const QString& kind, int count, std::function<void()> practise) {
  ready_ = true;
  practise_ = std::move(practise);
  close_->show();
  setCursor(Qt::PointingHandCursor);
  setTexts(QStringLiteral("❓"), QStringLiteral("「") + title + QStringLiteral("」练习题已生成完毕"),
           QStringLiteral("已成功命制 %1 道%2，点击立即练习").arg(count).arg(kind), QStringLiteral("立即练习 →"));
}

void QuizRunCapsule::place() {
  QWidget* canvas = parentWidget();
  if (!canvas) return;
  // A canvas of 1000 px gives a width of 580 at x = 210, and one of 400 px gives 368 at x = 16.
  // The inner max keeps the width from going negative on a tiny canvas.
  const int width = std::min(kCapsuleMaxWidth, std::max(0, canvas->width() - 2 * kCapsuleTop));
  resize(width, sizeHint().height());
  move((canvas->width() - width) / 2, kCapsuleTop);
}

void QuizRunCapsule::mouseReleaseEvent(QMouseEvent* event) {
  QFrame::mouseReleaseEvent(event);
  // The progress state does not react to taps.
  if (!ready_ || event->button() != Qt::LeftButton) return;
  // The callback is taken out first because dismiss clears it. It runs last, so it may start a new
  // run without having that state dismissed again.
  std::function<void()> practise = std::exchange(practise_, nullptr);
  dismiss();
  if (practise) practise();
}

bool QuizRunCapsule::eventFilter(QObject* watched, QEvent* event) {
  if (watched == parentWidget() && event->type() == QEvent::Resize && isVisible()) place();
  // The event is passed on, so the canvas still handles its own resize.
  return QFrame::eventFilter(watched, event);
}

}  // namespace hz::mindmap
