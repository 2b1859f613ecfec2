/*
 * Shows a quiz sheet in a floating window that the user can drag and resize, or as an ordinary
 * page when the host is narrow. The state behind the geometry is position_ and size_: the drag
 * areas report pointer deltas to dragBy and resizeBy, which change the stored values and call
 * layoutContent. frameRect then derives the drawn rectangle from them, and layout, transition and
 * shadow use that same rectangle. showAdaptiveQuizWindow builds the sheet, chooses the form and
 * suspends until the user is done with it.
 */
#include "quiz/ui/adaptive_quiz_window.h"

#include "base/await.h"
#include "engine/ui/navigator.h"
#include "engine/ui/window_ui.h"
#include "kit/ui/box_look.h"
#include "kit/ui/fit_text.h"
#include "kit/ui/kit_paint.h"
#include "kit/ui/widget_style.h"
#include "seams/core/not_available.h"
#include "seams/core/shell_pages.h"

#include <QEasingCurve>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>
#include <functional>

namespace hz::quiz {

namespace {

// Thickness of the right and bottom resize strips. The strips stop kWindowCorner short of the
// lower right, where the square corner handle takes over.
constexpr int kWindowEdge = 6;
constexpr int kWindowCorner = 24;

// Hands each mouse movement while the left button is held to `moved`.
class WindowDragArea : public QWidget {
 public:
  WindowDragArea(std::function<void(QPointF)> moved, Qt::CursorShape cursor, QWidget* parent)
      : QWidget(parent), moved_(std::move(moved)) {
    setCursor(cursor);
    setAttribute(Qt::WA_StyledBackground, true);
  }

 protected:
  void mousePressEvent(QMouseEvent* e) override {
    // Global coordinates are needed because the callback moves this very widget. Local ones would
    // shift under a pointer at rest and feed the movement back into the next delta.
    if (e->button() == Qt::LeftButton) last_ = e->globalPosition();
    e->accept();
  }
  void mouseMoveEvent(QMouseEvent* e) override {
    // last_ is empty until a left press, so a move that began elsewhere does nothing.
    if (!last_ || !(e->buttons() & Qt::LeftButton)) return;
    const QPointF now = e->globalPosition();
    const QPointF delta = now - *last_;
    // Advanced before the callback, so each delta counts once: pointer positions 100, 104, 110
    // report 4 and then 6.
    last_ = now;
    moved_(delta);
    e->accept();
  }
  void mouseReleaseEvent(QMouseEvent* e) override {
    last_.reset();
    e->accept();
  }

 private:
  std::function<void(QPointF)> moved_;
  // Holds the last pointer position of a running drag. The release of any button clears it, and
  // only a new left press starts again.
  std::optional<QPointF> last_;
};

// The south-east arrow mark of the corner handle.
class WindowCornerMark : public WindowDragArea {
 public:
  using WindowDragArea::WindowDragArea;

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(0x94, 0xA3, 0xB8), 1.6, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(width() - 6, height() - 14), QPointF(width() - 6, height() - 6));
    p.drawLine(QPointF(width() - 14, height() - 6), QPointF(width() - 6, height() - 6));
    p.drawLine(QPointF(width() - 14, height() - 14), QPointF(width() - 6, height() - 6));
  }
};

kit::GlassRoute::Options windowRouteOptions() {
  kit::GlassRoute::Options o;
  o.barrierColor = QColor(0, 0, 0, 38);  // 15 %
  o.barrierDismissible = true;
  o.durationMs = 220;
  o.barrierLabel = QStringLiteral("AI题目测验");
  return o;
}

}  // namespace

AdaptiveQuizWindow::AdaptiveQuizWindow(QWidget* context, QWidget* sheet, const QString& title, int questionCount)
    : GlassRoute(context, windowRouteOptions()) {
  setObjectName(QStringLiteral("adaptiveQuizWindow"));
  frame_ = new QFrame(this);
  frame_->setObjectName(QStringLiteral("adaptiveQuizFrame"));
  frame_->setAttribute(Qt::WA_StyledBackground, true);
  kit::BoxLook frameLook;
  // Asks the frame's palette at each call instead of storing a colour, so the fill follows a
  // changed palette.
  frameLook.fill = [frame = frame_](const kit::KitStyle&) { return frame->palette().color(QPalette::Window); };
  frameLook.border = kit::fixedColor(QColor(148, 163, 184, 153));
  frameLook.borderWidth = 1.2;
  frameLook.radius = 16;
  kit::useBoxLook(frame_, frameLook);
  auto* v = new QVBoxLayout(frame_);
  v->setContentsMargins(1, 1, 1, 1);
  v->setSpacing(0);

  // The header is itself the drag area. QLabel leaves mouse presses unhandled, so a press on a
  // plain label in it still reaches the header, while the close button keeps its own clicks.
  auto* header = new WindowDragArea([this](QPointF d) { dragBy(d); }, Qt::SizeAllCursor, frame_);
  header->setObjectName(QStringLiteral("quizWindowHeader"));
  header->setFixedHeight(kHeaderHeight);
  kit::BoxLook headerLook;
  headerLook.border = kit::fixedColor(QColor(148, 163, 184, 102));
  headerLook.bottomBorderOnly = true;
  kit::useBoxLook(header, headerLook);
  auto* h = new QHBoxLayout(header);
  h->setContentsMargins(14, 0, 8, 0);
  h->setSpacing(8);
  auto* icon = new QLabel(QStringLiteral("📝"), header);
  h->addWidget(icon);
  auto* titleText = new kit::AdaptiveTitleText(title.isEmpty() ? QStringLiteral("AI 智能测验") : title, 14.0, 700, 1, 0.8, header);
  titleText->setObjectName(QStringLiteral("quizWindowTitle"));
  h->addWidget(titleText, 0);
  auto* badge = new QLabel(QStringLiteral("共 %1 题").arg(questionCount), header);
  badge->setObjectName(QStringLiteral("quizWindowBadge"));
  kit::BoxLook badgeLook;
  badgeLook.fill = kit::fixedColor(QColor(37, 99, 235, 31));
  badgeLook.radius = 8;
  badgeLook.padding = QMargins(6, 2, 6, 2);
  kit::useBoxLook(badge, badgeLook);
  badge->setFont(kit::kitFont(11));
  h->addWidget(badge);
  h->addStretch(1);
  auto* grip = new QLabel(QStringLiteral("⠿"), header);
  kit::followTextColor(grip, [](const kit::KitStyle& st) { return st.colors.textCaption; });
  h->addWidget(grip);
  auto* closeButton = new QPushButton(QStringLiteral("✕"), header);
  closeButton->setObjectName(QStringLiteral("quizWindowClose"));
  closeButton->setFixedSize(28, 28);
  kit::BoxLook closeLook;
  closeLook.fill = kit::fixedColor(QColor(148, 163, 184, 46));
  closeLook.radius = 14;
  kit::useBoxLook(closeButton, closeLook);
  connect(closeButton, &QPushButton::clicked, this, [this] { close(); });
  h->addWidget(closeButton);
  v->addWidget(header);

  navigator_ = new engine::ui::Navigator(frame_);
  navigator_->setObjectName(QStringLiteral("quizWindowNavigator"));
  navigator_->push(sheet);
  v->addWidget(navigator_, 1);

  // The three handles are children of the frame but belong to no layout, so layoutContent must
  // place them by hand. Each strip passes on one axis and sends 0 for the other, which resizeBy
  // reads as "leave that side alone".
  rightEdge_ = new WindowDragArea([this](QPointF d) { resizeBy(d.x(), 0); }, Qt::SizeHorCursor, frame_);
  rightEdge_->setObjectName(QStringLiteral("quizWindowRightEdge"));
  bottomEdge_ = new WindowDragArea([this](QPointF d) { resizeBy(0, d.y()); }, Qt::SizeVerCursor, frame_);
  bottomEdge_->setObjectName(QStringLiteral("quizWindowBottomEdge"));
  corner_ = new WindowCornerMark([this](QPointF d) { resizeBy(d.x(), d.y()); }, Qt::SizeFDiagCursor, frame_);
  corner_->setObjectName(QStringLiteral("quizWindowCorner"));
  setContentLayer(frame_);
}

// The space the window may use: the parent's size, or its own size when it has no parent.
QSizeF AdaptiveQuizWindow::bounds() const {
  const QWidget* host = parentWidget();
  return host ? QSizeF(host->size()) : QSizeF(size());
}

// Limits a side to between kMinSide and 95 % of the host. In a host of 1000, 300 becomes 480 and
// 990 becomes 950. In a host of 400 the upper bound is 380, below the minimum, and 380 is the
// result; std::clamp must not be called with bounds crossed like that.
double AdaptiveQuizWindow::clampSide(double value, double screen) const {
  // On a window too small for both bounds the smaller one wins, so the window still fits.
  const double hi = 0.95 * screen;
  return std::min(std::max(value, kMinSide), hi);
}

// Chooses the first size and place. A host of 1000 x 800 gives 680 x 704, since 0.88 * 800 is less
// than 720, placed at (160, 48).
void AdaptiveQuizWindow::placeFirst() {
  const QSizeF s = bounds();
  const double w = s.width(), h = s.height();
  size_ = QSizeF(std::min(680.0, 0.85 * w), std::min(720.0, 0.88 * h));
  auto centred = [](double screen, double side) {
    // The upper bound is kept at 20 or more so that std::clamp gets a valid range. With a host of
    // 200 and a side of 170, the bound would otherwise be 10, and the result is 20.
    const double hi = std::max(20.0, screen - side - 20);
    return std::clamp((screen - side) / 2, 20.0, hi);
  };
  position_ = QPointF(centred(w, size_.width()), centred(h, size_.height()));
  initialized_ = true;
}

QRect AdaptiveQuizWindow::frameRect() const {
  const QSizeF s = bounds();
  // The window may hang over the right and bottom of the host, but its left edge stays at least
  // 120 and its top at least 80 before the end, so part of the header can still be grabbed. At a
  // host width of 1000, a stored x of 950 is drawn at 880. The inner max keeps the range valid in
  // a host smaller than that.
  const double left = std::clamp(position_.x(), 0.0, std::max(0.0, s.width() - 120));
  const double top = std::clamp(position_.y(), 0.0, std::max(0.0, s.height() - 80));
  const double w = clampSide(size_.width(), s.width());
  const double h = clampSide(size_.height(), s.height());
  return QRectF(left, top, w, h).toRect();
}

void AdaptiveQuizWindow::dragBy(QPointF delta) {
  // The stored position is not limited here, only the drawn one in frameRect. Dragging from x 20
  // by -50 stores -30 and draws 0, and moving back by 50 returns to 20, so the frame stays under
  // the same point of the pointer.
  position_ += delta;
  layoutContent();
}

void AdaptiveQuizWindow::resizeBy(double dw, double dh) {
  const QSizeF s = bounds();
  // Here the stored size itself is limited: 500 with a delta of -50 becomes 480, not 450. A side
  // with delta 0 is skipped, so dragging one edge does not overwrite the other side's stored
  // length with a value cut down to a smaller host.
  if (dw != 0) size_.setWidth(clampSide(size_.width() + dw, s.width()));
  if (dh != 0) size_.setHeight(clampSide(size_.height() + dh, s.height()));
  layoutContent();
}

void AdaptiveQuizWindow::layoutContent() {
  // Done here and not in the constructor because it depends on the host's size. It runs once, so
  // later layouts keep the place and size the user chose.
  if (!initialized_) placeFirst();
  const QRect r = frameRect();
  frame_->setGeometry(r);
  // Handle geometry is relative to the frame. For a frame 704 high, the right strip starts below
  // the 48 of the header and is 704 - 48 - 24 = 632 long; max stops the length from going
  // negative.
  rightEdge_->setGeometry(r.width() - kWindowEdge, kHeaderHeight, kWindowEdge, std::max(0, r.height() - kHeaderHeight - kWindowCorner));
  bottomEdge_->setGeometry(0, r.height() - kWindowEdge, std::max(0, r.width() - kWindowCorner), kWindowEdge);
  corner_->setGeometry(r.width() - kWindowCorner, r.height() - kWindowCorner, kWindowCorner, kWindowCorner);
  // The navigator fills the frame to its border, so the handles must lie above it to receive the
  // mouse.
  for (QWidget* w : {rightEdge_, bottomEdge_, corner_}) w->raise();
  update();
}

QRect AdaptiveQuizWindow::contentRect() const { return frameRect(); }

void AdaptiveQuizWindow::paintTransition(QPainter& p, const QPixmap& snapshot, double t, bool) {
  // The same curve serves opening and closing, as the closing flag is not used. At t = 0.5 the
  // eased value is 0.875, which gives that opacity and a scale of 0.9925.
  const double e = QEasingCurve(QEasingCurve::OutCubic).valueForProgress(t);
  const QRectF r = frameRect();
  const double scale = 0.94 + 0.06 * e;
  p.setOpacity(e);
  // Moving to the centre, scaling and then stepping back half the size makes the snapshot grow
  // around its middle. In another order it would drift towards a corner.
  p.translate(r.center());
  p.scale(scale, scale);
  p.translate(-r.width() / 2, -r.height() / 2);
  p.drawPixmap(QPointF(0, 0), snapshot);
}

void AdaptiveQuizWindow::paintContentShadow(QPainter& p, double) {
  const QRectF r = QRectF(frameRect()).translated(0, 6);
  // Eight faint layers, each one pixel larger, build a soft edge: next to the frame all of them
  // overlap to about 17 % black, and at the outer rim only one is left at about 2 %. The radius
  // grows with the layer to keep the corners concentric.
  for (int i = 1; i <= 8; ++i) {
    QPainterPath path;
    path.addRoundedRect(r.adjusted(-i, -i, i, i), 16 + i, 16 + i);
    p.fillPath(path, QColor(0, 0, 0, 6));
  }
}

base::Task<> showAdaptiveQuizWindow(engine::ui::WindowUi& ui, QWidget* context, QString bookTitle, QString chapterTitle,
                                    base::Json questions, QString nodeTitle, QString title, std::optional<int> displayLastN) {
  // Without a context there is nothing to open near, so the task ends without a message. Both `ui`
  // and `context` are used only before the first co_await; keep it so, since they may be gone
  // after it.
  if (!context) co_return;
  const bool wide = context->window()->width() >= AdaptiveQuizWindow::kWideFrom;
  // Counted before the list is moved into `args` below. Anything but an array counts as 0, and
  // displayLastN does not change the number on the badge.
  const int count = questions.is_array() ? static_cast<int>(questions.size()) : 0;
  base::Json args = base::Json::object();
  args["title"] = base::toStd(title);
  args["bookTitle"] = base::toStd(bookTitle);
  args["chapterTitle"] = base::toStd(chapterTitle);
  args["nodeTitle"] = base::toStd(nodeTitle);
  args["questions"] = std::move(questions);
  if (displayLastN) args["displayLastN"] = *displayLastN;
  if (wide) args["embedded"] = true;
  std::unique_ptr<QWidget> sheet = ui.createPage(seams::pages::kQuizSheet, args);
  if (!sheet) {
    ui.showToast(seams::notAvailableYet(QStringLiteral("题目测验")));
    co_return;
  }
  if (wide) {
    // release() gives up the unique_ptr's ownership as the sheet goes into the window's navigator.
    auto* window = new AdaptiveQuizWindow(context, sheet.release(), title, count);
    window->open();
    co_await window->result();
    co_return;
  }
  // Taken before ownership moves on, because `sheet` is null after the move. If the page is
  // already gone after pushNear, there is nothing to wait for.
  QPointer<QWidget> page(sheet.get());
  ui.pushNear(context, std::move(sheet));
  if (!page) co_return;
  // The page's destruction is the end of the wait. An exception saying the awaited object is gone
  // means the same and is not passed on.
  try {
    co_await base::nextSignal(static_cast<QObject*>(page.data()), &QObject::destroyed);
  } catch (const base::AwaitedObjectGone&) {
  }
}

}  // namespace hz::quiz
