#include "kit/ui/glass_dialog.h"

#include "kit/ui/kit_paint.h"

#include <QEasingCurve>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include <cmath>

namespace hz::kit {

namespace {

const QColor kRed = QColor::fromRgba(0xFFEF4444);

// Text colours of a label and its children.
void setTextColour(QWidget* w, const QColor& c) {
  QPalette pal = w->palette();
  pal.setColor(QPalette::WindowText, c);
  pal.setColor(QPalette::Text, c);
  w->setPalette(pal);
}

QLabel* makeLabel(const QString& text, Qt::Alignment align) {
  auto* l = new QLabel(text);
  l->setWordWrap(true);
  l->setAlignment(align);
  l->setTextInteractionFlags(Qt::NoTextInteraction);
  return l;
}

// Absorbs taps so they never reach the route's barrier.
class TapAbsorber : public QWidget {
 public:
  using QWidget::QWidget;

 protected:
  void mousePressEvent(QMouseEvent* e) override { e->accept(); }
  void mouseReleaseEvent(QMouseEvent* e) override { e->accept(); }
};

}  // namespace

// --- Routes ---------------------------------------------------------------------------

GlassDialogRoute::GlassDialogRoute(QWidget* context, bool barrierDismissible)
    : GlassRoute(context, Options{QColor(0, 0, 0, 115), barrierDismissible, 300, QStringLiteral("关闭弹窗")}) {
  scroll_ = new QScrollArea(this);
  scroll_->setFrameShape(QFrame::NoFrame);
  scroll_->setWidgetResizable(false);
  scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  useThinScrollBars(scroll_);
  scroll_->viewport()->setAutoFillBackground(false);
  scroll_->setAutoFillBackground(false);
  holder_ = new QWidget;
  scroll_->setWidget(holder_);
  // The scroll area fills its widget by default; the barrier must show through.
  holder_->setAutoFillBackground(false);
  setContentLayer(scroll_);
}

void GlassDialogRoute::setContent(QWidget* content) {
  content_ = content;
  content->setParent(holder_);
  content->setAttribute(Qt::WA_NoMousePropagation);
  content->installEventFilter(this);
  layoutContent();
}

bool GlassDialogRoute::eventFilter(QObject* watched, QEvent* e) {
  // Content that changes its size (a message appears) is placed again.
  if (watched == content_ && e->type() == QEvent::LayoutRequest) layoutContent();
  return GlassRoute::eventFilter(watched, e);
}

void GlassDialogRoute::layoutContent() {
  GlassRoute::layoutContent();
  if (!content_) return;
  // Centred, at most 420 wide with 24 px to the window's sides; taller content scrolls.
  const int viewW = width();
  const int w = std::max(0, std::min(content_->maximumWidth(), std::min(420, viewW - 48)));
  const int preferred = content_->hasHeightForWidth() ? content_->heightForWidth(w) : content_->sizeHint().height();
  const int h = std::max(preferred, content_->minimumSizeHint().height());
  const int holderH = std::max(height(), h);
  holder_->resize(viewW, holderH);
  content_->setGeometry((viewW - w) / 2, (holderH - h) / 2, w, h);
}

QRect GlassDialogRoute::contentRect() const {
  if (!content_) return {};
  return QRect(content_->mapTo(this, QPoint(0, 0)), content_->size());
}

void GlassDialogRoute::paintContentShadow(QPainter& p, double) {
  // The alert card's shadow: black 0.12 (light) or 0.35 (dark), offset (0, 10), blur 32.
  if (!qobject_cast<AppGlassAlertDialog*>(content_)) return;
  paintBoxShadow(p, QRectF(contentRect()), 24, withAlpha(Qt::black, isDark(this) ? 0.35 : 0.12), QPointF(0, 10), 32);
}

void GlassDialogRoute::paintTransition(QPainter& p, const QPixmap& snapshot, double t, bool) {
  // Fade with the route; scale along ease-out-back around the card's centre.
  const double scale = 0.85 + 0.15 * QEasingCurve(QEasingCurve::OutBack).valueForProgress(t);
  const QPointF c = contentRect().isNull() ? QPointF(rect().center()) : QPointF(contentRect().center());
  p.setOpacity(std::clamp(t, 0.0, 1.0));
  p.setRenderHint(QPainter::SmoothPixmapTransform);
  p.translate(c);
  p.scale(scale, scale);
  p.translate(-c);
  p.drawPixmap(QPoint(0, 0), snapshot);
}

GlassSheetRoute::GlassSheetRoute(QWidget* context)
    : GlassRoute(context, Options{QColor(0, 0, 0, 138), true, 250, QString()}) {}

void GlassSheetRoute::setContent(QWidget* content) {
  content_ = content;
  content->setParent(this);
  content->setAttribute(Qt::WA_NoMousePropagation);
  setContentLayer(content);
  layoutContent();
}

void GlassSheetRoute::layoutContent() {
  if (!content_) return;
  const int w = std::min(640, width()) - 32;
  const int h = content_->hasHeightForWidth() ? content_->heightForWidth(w) : content_->sizeHint().height();
  const int maxH = height() - 32;
  content_->setGeometry((width() - w) / 2, height() - 16 - std::min(h, maxH), w, std::min(h, maxH));
}

QRect GlassSheetRoute::contentRect() const { return content_ ? content_->geometry() : QRect(); }

void GlassSheetRoute::paintTransition(QPainter& p, const QPixmap& snapshot, double t, bool closing) {
  const double eased = QEasingCurve(closing ? QEasingCurve::InCubic : QEasingCurve::OutCubic).valueForProgress(t);
  const QRect r = contentRect();
  const double dy = (1.0 - eased) * (height() - r.top());
  p.drawPixmap(QPointF(r.left(), r.top() + dy), snapshot);
}

GlassDialogRoute* openAppGlassDialog(QWidget* context, const GlassDialogBuilder& builder, bool barrierDismissible) {
  if (!context) return nullptr;
  auto* route = new GlassDialogRoute(context, barrierDismissible);
  route->setContent(builder(*route));
  route->open();
  return route;
}

base::Task<std::optional<QVariant>> showAppGlassDialog(QWidget* context, GlassDialogBuilder builder,
                                                       bool barrierDismissible) {
  GlassDialogRoute* route = openAppGlassDialog(context, builder, barrierDismissible);
  if (!route) co_return std::nullopt;
  co_return co_await route->result();
}

GlassSheetRoute* openAppGlassModalPopup(QWidget* context, const GlassSheetBuilder& builder) {
  if (!context) return nullptr;
  auto* route = new GlassSheetRoute(context);
  route->setGeometry(route->parentWidget()->rect());
  route->setContent(builder(*route));
  route->open();
  return route;
}

base::Task<std::optional<QVariant>> showAppGlassModalPopup(QWidget* context, GlassSheetBuilder builder) {
  GlassSheetRoute* route = openAppGlassModalPopup(context, builder);
  if (!route) co_return std::nullopt;
  co_return co_await route->result();
}

// --- Dialog action ----------------------------------------------------------------------

AppGlassDialogAction::AppGlassDialogAction(const QString& label, std::function<void()> onPressed, bool isDefaultAction,
                                           bool isDestructiveAction, QWidget* parent)
    : QAbstractButton(parent), onPressed_(std::move(onPressed)), default_(isDefaultAction), destructive_(isDestructiveAction) {
  setText(label);
  setCursor(Qt::PointingHandCursor);
  setEnabled(static_cast<bool>(onPressed_));
  setFont(kitFont(15, default_ || destructive_ ? 700 : 600));
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  connect(this, &QAbstractButton::clicked, this, [this] {
    if (onPressed_) onPressed_();
  });
}

QSize AppGlassDialogAction::sizeHint() const {
  return QSize(fontMetrics().horizontalAdvance(text()) + 32, 48);
}

void AppGlassDialogAction::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const bool dark = isDark(this);
  QColor fill, label;
  if (default_ && destructive_) {
    fill = kRed;
    label = Qt::white;
  } else if (default_) {
    fill = colorsFor(this).primary();
    label = Qt::white;
  } else if (destructive_) {
    fill = withAlpha(kRed, dark ? 0.20 : 0.12);
    label = kRed;
  } else {
    fill = QColor::fromRgba(dark ? 0xFF334155 : 0xFFE2E8F0);
    label = dark ? withAlpha(Qt::white, 0.70) : QColor::fromRgba(0xFF334155);
  }
  if (!isEnabled()) {
    fill = dark ? withAlpha(Qt::white, 0.12) : withAlpha(Qt::black, 0.12);
    label = dark ? withAlpha(Qt::white, 0.38) : withAlpha(Qt::black, 0.38);
  }
  if (isDown()) fill = fill.darker(110);
  p.setPen(Qt::NoPen);
  p.setBrush(fill);
  p.drawRoundedRect(QRectF(rect()), 24, 24);
  p.setPen(label);
  p.setFont(font());
  p.drawText(rect().adjusted(16, 0, -16, 0), Qt::AlignCenter, fontMetrics().elidedText(text(), Qt::ElideRight, width() - 32));
}

// --- Alert card -------------------------------------------------------------------------

AppGlassAlertDialog::AppGlassAlertDialog(QWidget* title, QWidget* content, QList<QWidget*> actions, QWidget* parent)
    : QWidget(parent), title_(title), content_(content), actions_(std::move(actions)) {
  build();
}

AppGlassAlertDialog::AppGlassAlertDialog(const QString& title, QWidget* content, QList<QWidget*> actions, QWidget* parent)
    : QWidget(parent), title_(makeLabel(title, Qt::AlignHCenter)), content_(content), actions_(std::move(actions)) {
  build();
}

AppGlassAlertDialog::AppGlassAlertDialog(const QString& title, const QString& content, QList<QWidget*> actions,
                                         QWidget* parent)
    : QWidget(parent),
      title_(makeLabel(title, Qt::AlignHCenter)),
      content_(makeLabel(content, Qt::AlignLeft | Qt::AlignVCenter)),
      actions_(std::move(actions)) {
  build();
}

void AppGlassAlertDialog::build() {
  setObjectName(QStringLiteral("AppGlassAlertDialog"));
  setMaximumWidth(420);
  setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
  auto* col = new QVBoxLayout(this);
  col->setContentsMargins(20, 24, 20, 20);
  col->setSpacing(0);
  title_->setFont(kitFont(18, 700));
  if (auto* l = qobject_cast<QLabel*>(title_)) l->setAlignment(Qt::AlignHCenter);
  col->addWidget(title_);
  col->addSpacing(16);
  content_->setFont(kitFont(15));
  col->addWidget(content_);
  col->addSpacing(16);
  if (actions_.size() == 2) {
    auto* row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(12);  // 6 px on both sides of each half
    for (QWidget* a : actions_) row->addWidget(a, 1);
    row->setContentsMargins(6, 0, 6, 0);
    col->addLayout(row);
  } else {
    for (QWidget* a : actions_) {
      col->addWidget(a);
      col->addSpacing(8);
    }
  }
  applyTextColours();
}

void AppGlassAlertDialog::applyTextColours() {
  const QColor text = isDark(this) ? QColor(Qt::white) : withAlpha(Qt::black, 0.87);
  setTextColour(title_, text);
  setTextColour(content_, text);
}

void AppGlassAlertDialog::changeEvent(QEvent* e) {
  if (e->type() == QEvent::ParentChange || e->type() == QEvent::PaletteChange) applyTextColours();
  QWidget::changeEvent(e);
}

QSize AppGlassAlertDialog::sizeHint() const { return QSize(420, heightForWidth(420)); }

int AppGlassAlertDialog::heightForWidth(int w) const { return layout() ? layout()->totalHeightForWidth(w) : 0; }

void AppGlassAlertDialog::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const bool dark = isDark(this);
  const QRectF r = QRectF(rect());
  const QPainterPath path = roundedPath(r, 24);
  paintGlassBackdrop(p, this, path, 12);
  const AppColors colors = colorsFor(this);
  p.setPen(Qt::NoPen);
  p.setBrush(dark ? withAlpha(colors.cardBackground(true), 0.98) : withAlpha(Qt::white, 0.98));
  p.drawPath(path);
  if (dark) {
    p.setPen(QPen(colors.borderColor(true), 0.8));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(r.adjusted(0.4, 0.4, -0.4, -0.4), 24, 24);
  }
}

// --- Action sheet -----------------------------------------------------------------------

AppGlassActionSheetAction::AppGlassActionSheetAction(const QString& label, std::function<void()> onPressed,
                                                     bool isDestructiveAction, QWidget* parent)
    : QAbstractButton(parent), onPressed_(std::move(onPressed)), destructive_(isDestructiveAction) {
  setText(label);
  setFont(kitFont(20, 400));
  setCursor(Qt::PointingHandCursor);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  connect(this, &QAbstractButton::clicked, this, [this] {
    // The sheet closes first, so what the action opens lies over the screen.
    QPointer<AppGlassActionSheetAction> self(this);
    for (QWidget* w = parentWidget(); w; w = w->parentWidget()) {
      if (auto* route = qobject_cast<GlassRoute*>(w)) {
        route->close();
        break;
      }
    }
    if (onPressed_) onPressed_();
  });
}

QSize AppGlassActionSheetAction::sizeHint() const { return QSize(200, fontMetrics().height() + 36); }

void AppGlassActionSheetAction::paintEvent(QPaintEvent*) {
  QPainter p(this);
  if (isDown()) p.fillRect(rect(), withAlpha(Qt::black, 0.06));
  p.setPen(destructive_ ? QColor::fromRgba(0xFFFF5252) : colorsFor(this).primary());
  p.setFont(font());
  p.drawText(rect(), Qt::AlignCenter, text());
}

namespace {

// A glass group of the sheet: radius 16, blur 10, white fill at the given alpha, with
// 1 px dividers between its rows.
class SheetGroup : public QWidget {
 public:
  SheetGroup(double alpha, QWidget* parent = nullptr) : QWidget(parent), alpha_(alpha) {
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
  }
  void addRow(QWidget* w, bool dividerBefore) {
    if (dividerBefore) {
      auto* line = new QWidget(this);
      line->setFixedHeight(1);
      line->setAutoFillBackground(true);
      QPalette pal = line->palette();
      pal.setColor(QPalette::Window, withAlpha(Qt::black, 0.1));
      line->setPalette(pal);
      static_cast<QVBoxLayout*>(layout())->addWidget(line);
    }
    static_cast<QVBoxLayout*>(layout())->addWidget(w);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QPainterPath path = roundedPath(QRectF(rect()), 16);
    paintGlassBackdrop(p, this, path, 10);
    p.setPen(Qt::NoPen);
    p.setBrush(withAlpha(Qt::white, alpha_));
    p.drawPath(path);
    p.setClipPath(path);
  }

 private:
  double alpha_;
};

}  // namespace

AppGlassActionSheet::AppGlassActionSheet(const QString& title, const QString& message,
                                         QList<AppGlassActionSheetAction*> actions, AppGlassActionSheetAction* cancelButton,
                                         QWidget* parent)
    : QWidget(parent) {
  auto* col = new QVBoxLayout(this);
  col->setContentsMargins(0, 0, 0, 0);
  col->setSpacing(0);
  auto* main = new SheetGroup(0.85, this);
  main_ = main;
  auto* header = new QWidget;
  auto* hcol = new QVBoxLayout(header);
  hcol->setContentsMargins(16, 16, 16, 16);
  hcol->setSpacing(4);
  auto* t = makeLabel(title, Qt::AlignHCenter);
  t->setFont(kitFont(13, 700));
  setTextColour(t, withAlpha(Qt::black, 0.54));
  auto* m = makeLabel(message, Qt::AlignHCenter);
  m->setFont(kitFont(13, 400));
  setTextColour(m, withAlpha(Qt::black, 0.54));
  hcol->addWidget(t);
  hcol->addWidget(m);
  main->addRow(header, false);
  for (auto* a : actions) main->addRow(a, true);
  col->addWidget(main);
  col->addSpacing(12);
  auto* cancel = new SheetGroup(0.9, this);
  cancel_ = cancel;
  if (cancelButton) cancel->addRow(cancelButton, false);
  col->addWidget(cancel);
}

void AppGlassActionSheet::paintEvent(QPaintEvent*) {}

}  // namespace hz::kit

#include "moc_glass_dialog.cpp"
