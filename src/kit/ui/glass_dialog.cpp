/*
 * Builds modal dialogs and bottom sheets as routes that cover their parent, together with the
 * cards and buttons shown in them. An open function creates the route, lets a builder make the
 * content for it, hands that over with setContent and then calls open(); the show functions do the
 * same and await the route's result. Each route measures its content and places it again when
 * asked, while the content paints its own glass. The alert card and the dialog route share the
 * work of fitting a tall message: the card reports its full height, and its body gives way when
 * the window is too low.
 */
#include "kit/ui/glass_dialog.h"

#include <algorithm>

#include "kit/ui/kit_paint.h"

#include <QCoreApplication>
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

// Plain text keeps markup in a caller's string literal: "<b>" shows as typed. Word wrap makes the
// label's height depend on its width, which the height calculations below rely on. The label has
// no parent until a layout takes it.
QLabel* makeLabel(const QString& text, Qt::Alignment align) {
  auto* l = new QLabel(text);
  l->setTextFormat(Qt::PlainText);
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

// A barrier colour in the options wins over the style's; without one the dialog follows the
// current style.
GlassRoute::Options dialogRouteOptions(QWidget* context, const GlassDialogOptions& options) {
  const KitStyle s = styleFor(context);
  return {options.barrierColor.value_or(s.colors.dialog.barrier), options.barrierDismissible,
          s.metrics.dialog.transitionMs, QStringLiteral("关闭弹窗")};
}

GlassRoute::Options sheetRouteOptions(QWidget* context) {
  const KitStyle s = styleFor(context);
  return {s.colors.sheet.barrier, true, s.metrics.sheet.transitionMs, QString()};
}

}  // namespace

// --- Routes ---------------------------------------------------------------------------

GlassDialogRoute::GlassDialogRoute(QWidget* context, bool barrierDismissible)
    : GlassDialogRoute(context, GlassDialogOptions{barrierDismissible, {}, {}, {}}) {}

GlassDialogRoute::GlassDialogRoute(QWidget* context, const GlassDialogOptions& options)
    : GlassRoute(context, dialogRouteOptions(context, options)),
      maxWidth_(options.maxWidth),
      shadowRadius_(options.shadowRadius) {
  scroll_ = new QScrollArea(this);
  scroll_->setFrameShape(QFrame::NoFrame);
  // layoutContent sizes the holder itself, so the scroll area must not resize it.
  scroll_->setWidgetResizable(false);
  scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  useThinScrollBars(scroll_);
  scroll_->viewport()->setAutoFillBackground(false);
  scroll_->setAutoFillBackground(false);
  holder_ = new QWidget;
  // setWidget turns the widget's autoFillBackground on, so switching it off has to come after this
  // call.
  scroll_->setWidget(holder_);
  // The scroll area fills its widget by default; the barrier must show through.
  holder_->setAutoFillBackground(false);
  setContentLayer(scroll_);
}

// The content becomes a child of the scrolled holder, not of the route. The event filter goes in
// before the first layout, so later size changes and wheel turns over the content reach
// eventFilter.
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
  // The content stops mouse events from reaching the barrier, and with them the wheel: a
  // form taller than the window scrolls when the wheel turns over it, not only beside it.
  if (watched == content_ && e->type() == QEvent::Wheel) {
    // Once the content sits in its own inner scroll area, that one moves; until then the outer one
    // does. A bar with maximum 0 has nothing to scroll, and the event takes the normal path, as it
    // does when the bar leaves it unaccepted.
    QScrollArea* area = inner_ ? inner_ : scroll_;
    if (area->verticalScrollBar()->maximum() > 0) {
      QCoreApplication::sendEvent(area->verticalScrollBar(), e);
      if (e->isAccepted()) return true;
    }
  }
  return GlassRoute::eventFilter(watched, e);
}

// Chooses a width, asks the content for its height at that width, then fits this into the window
// in one of two ways: content that can shrink is simply given less height, and content that can't
// is put in an inner scroll area. Runs again on each layout request of the content, so it must
// give the same result when nothing has changed.
void GlassDialogRoute::layoutContent() {
  GlassRoute::layoutContent();
  if (!content_) return;
  // Centred, at most the dialog's width with its margin to the window's sides; taller
  // content scrolls.
  const KitMetrics::Dialog m = styleFor(this).metrics.dialog;
  const int viewW = width();
  const int cap = maxWidth_.value_or(m.maxWidth);
  // The narrowest limit wins: in a window 300 wide with a margin of 20 and a cap of 280, w is 260.
  // The outer max keeps a very narrow window from giving a negative width.
  const int w = std::max(0, std::min(content_->maximumWidth(), std::min(cap, viewW - 2 * m.windowMargin)));
  const int preferred = content_->hasHeightForWidth() ? content_->heightForWidth(w) : content_->sizeHint().height();
  // Within the window's height when the content can shrink that far.
  const int room = std::max(0, height() - 2 * m.windowMargin);
  // The least height tells the two cases apart. With a room of 460, a card that wants 700 but can
  // go down to 150 is squeezed to 460 and scrolls inside itself; one that needs at least 600 gets
  // the inner scroll area.
  const int least = content_->minimumSizeHint().height();
  // Made at most once, and kept even if the window grows again. The room > 0 test skips a window
  // with no space between its margins, where the outer scroll area takes over.
  if (!inner_ && room > 0 && least > room) {
    inner_ = new QScrollArea(holder_);
    inner_->setFrameShape(QFrame::NoFrame);
    inner_->setWidgetResizable(false);
    inner_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    useThinScrollBars(inner_);
    inner_->setAutoFillBackground(false);
    inner_->viewport()->setAutoFillBackground(false);
    inner_->setWidget(content_);
    inner_->show();
  }
  if (inner_) {
    // The content keeps its natural height and only the frame around it is cut. In a window 500
    // high with a margin of 20, content of 700 gets a frame of 460 at y = 20 and scrolls by 240.
    // The holder is exactly as high as the window, so the outer area doesn't scroll vertically as
    // well.
    const int natural = std::max({preferred, least, 0});
    const int h = std::min(natural, std::max(room, 0));
    holder_->resize(viewW, height());
    inner_->setGeometry((viewW - w) / 2, (height() - h) / 2, w, h);
    content_->resize(w, natural);
    return;
  }
  // The least height is applied last and so wins over the room and the maximum. If it is more than
  // the window's height, the holder grows with it and the outer scroll area scrolls; otherwise the
  // holder fills the window and the content is centred in it.
  const int h = std::max(std::min({preferred, room, content_->maximumHeight()}), least);
  const int holderH = std::max(height(), h);
  holder_->resize(viewW, holderH);
  content_->setGeometry((viewW - w) / 2, (holderH - h) / 2, w, h);
}

// The visible box in the route's coordinates. With an inner scroll area that is the area's frame,
// since the content itself may be much taller. The shadow and the centre of the scaling both
// depend on it.
QRect GlassDialogRoute::contentRect() const {
  if (!content_) return {};
  if (inner_) return QRect(inner_->mapTo(this, QPoint(0, 0)), inner_->size());
  return QRect(content_->mapTo(this, QPoint(0, 0)), content_->size());
}

void GlassDialogRoute::paintContentShadow(QPainter& p, double) {
  // The alert card has a shadow; other content only when it asked for one.
  const bool alert = qobject_cast<AppGlassAlertDialog*>(content_) != nullptr;
  if (!alert && !shadowRadius_) return;
  const KitStyle s = styleFor(this);
  const KitMetrics::Dialog& m = s.metrics.dialog;
  // The radius option does two jobs: its presence turns the shadow on for content other than the
  // alert card, and its value rounds the shadow's corners. An alert without it takes the style's
  // radius.
  paintBoxShadow(p, QRectF(contentRect()), shadowRadius_.value_or(m.radius), s.colors.cardShadow, m.shadowOffset,
                 m.shadowBlur);
}

void GlassDialogRoute::paintTransition(QPainter& p, const QPixmap& snapshot, double t, bool) {
  // Fade with the route; scale along ease-out-back around the card's centre.
  const double from = styleFor(this).metrics.dialog.enterScale;
  // Ease-out-back overshoots before it settles: from 0.9 the scale rises slightly above 1 and ends
  // at exactly 1. The opacity uses plain t, so it doesn't overshoot.
  const double scale = from + (1 - from) * QEasingCurve(QEasingCurve::OutBack).valueForProgress(t);
  const QPointF c = contentRect().isNull() ? QPointF(rect().center()) : QPointF(contentRect().center());
  p.setOpacity(std::clamp(t, 0.0, 1.0));
  p.setRenderHint(QPainter::SmoothPixmapTransform);
  // Moving the centre to the origin, scaling and moving back keeps the card's centre still. The
  // snapshot is drawn at (0, 0), so it has to cover the whole route, not just the card.
  p.translate(c);
  p.scale(scale, scale);
  p.translate(-c);
  p.drawPixmap(QPoint(0, 0), snapshot);
}

GlassSheetRoute::GlassSheetRoute(QWidget* context) : GlassRoute(context, sheetRouteOptions(context)) {}

// The content is a direct child and is itself the content layer, with no scroll area between. That
// is why contentRect can return its geometry unchanged.
void GlassSheetRoute::setContent(QWidget* content) {
  content_ = content;
  content->setParent(this);
  content->setAttribute(Qt::WA_NoMousePropagation);
  setContentLayer(content);
  layoutContent();
}

void GlassSheetRoute::layoutContent() {
  if (!content_) return;
  const KitMetrics::Sheet m = styleFor(this).metrics.sheet;
  // The margins come out of the maximum width: with a maximum of 500 and a margin of 8 the sheet
  // is 484 wide in a large window, and 384 in one of 400.
  const int w = std::min(m.maxWidth, width()) - 2 * m.margin;
  const int wanted = content_->hasHeightForWidth() ? content_->heightForWidth(w) : content_->sizeHint().height();
  // The height it will take: a fixed or minimum height wins over the hint, so the sheet sits
  // above the bottom edge instead of running below it.
  const int h = std::clamp(wanted, content_->minimumHeight(), std::max(content_->minimumHeight(), content_->maximumHeight()));
  // Anchored to the bottom edge: at height 600 with a margin of 8, a sheet of 200 starts at 392
  // and ends at 592. A taller one is cut to 584, which leaves the margin at the top too.
  const int maxH = height() - 2 * m.margin;
  content_->setGeometry((width() - w) / 2, height() - m.margin - std::min(h, maxH), w, std::min(h, maxH));
}

QRect GlassSheetRoute::contentRect() const { return content_ ? content_->geometry() : QRect(); }

void GlassSheetRoute::paintTransition(QPainter& p, const QPixmap& snapshot, double t, bool closing) {
  // At eased 0 the sheet's top lies on the route's bottom edge, at 1 it is in place. For a route
  // 600 high and a sheet at 392, t = 0.5 gives 0.875 when opening, so 26 px are left to go; the
  // closing curve gives 0.125, or 182 px.
  const double eased = QEasingCurve(closing ? QEasingCurve::InCubic : QEasingCurve::OutCubic).valueForProgress(t);
  const QRect r = contentRect();
  const double dy = (1.0 - eased) * (height() - r.top());
  // Drawn at the sheet's own corner, so this snapshot holds the content alone, unlike the
  // dialog's.
  p.drawPixmap(QPointF(r.left(), r.top() + dy), snapshot);
}

GlassDialogRoute* openAppGlassDialog(QWidget* context, const GlassDialogBuilder& builder, bool barrierDismissible,
                                     CallSite where) {
  return openAppGlassDialog(context, builder, GlassDialogOptions{barrierDismissible, {}, {}, {}}, where);
}

// Returns nullptr for a null context, and then the builder isn't called. The builder receives the
// route before it is open, so the buttons it makes can keep a reference for closing it. The
// content has to be set before open().
GlassDialogRoute* openAppGlassDialog(QWidget* context, const GlassDialogBuilder& builder,
                                     const GlassDialogOptions& options, CallSite where) {
  if (!context) return nullptr;
  auto* route = new GlassDialogRoute(context, options);
  route->setOpenedAt(where);
  route->setContent(builder(*route));
  route->open();
  return route;
}

// The builder is taken by value because a coroutine keeps its parameters in its own frame, where a
// reference could outlive what it refers to. A null context ends at once with nullopt; otherwise
// the caller is resumed with the route's result.
base::Task<std::optional<QVariant>> showAppGlassDialog(QWidget* context, GlassDialogBuilder builder,
                                                       bool barrierDismissible, CallSite where) {
  GlassDialogRoute* route = openAppGlassDialog(context, builder, barrierDismissible, where);
  if (!route) co_return std::nullopt;
  co_return co_await route->result();
}

base::Task<std::optional<QVariant>> showAppGlassDialog(QWidget* context, GlassDialogBuilder builder,
                                                       GlassDialogOptions options, CallSite where) {
  GlassDialogRoute* route = openAppGlassDialog(context, builder, options, where);
  if (!route) co_return std::nullopt;
  co_return co_await route->result();
}

GlassSheetRoute* openAppGlassModalPopup(QWidget* context, const GlassSheetBuilder& builder, CallSite where) {
  if (!context) return nullptr;
  auto* route = new GlassSheetRoute(context);
  route->setOpenedAt(where);
  // setContent lays the sheet out at once from the route's width and height, so the route must
  // have its parent's size first.
  route->setGeometry(route->parentWidget()->rect());
  route->setContent(builder(*route));
  route->open();
  return route;
}

base::Task<std::optional<QVariant>> showAppGlassModalPopup(QWidget* context, GlassSheetBuilder builder,
                                                           CallSite where) {
  GlassSheetRoute* route = openAppGlassModalPopup(context, builder, where);
  if (!route) co_return std::nullopt;
  co_return co_await route->result();
}

// --- Dialog action ----------------------------------------------------------------------

AppGlassDialogAction::AppGlassDialogAction(const QString& label, std::function<void()> onPressed, bool isDefaultAction,
                                           bool isDestructiveAction, QWidget* parent)
    : QAbstractButton(parent), onPressed_(std::move(onPressed)), default_(isDefaultAction), destructive_(isDestructiveAction) {
  setText(label);
  setCursor(Qt::PointingHandCursor);
  // An action without a callback is disabled, which also gives it the faint colours in paintEvent.
  // The lambda tests the callback again, since setEnabled could turn the button on later.
  setEnabled(static_cast<bool>(onPressed_));
  const KitFonts::Dialog fonts = styleFor(this).fonts.dialog;
  setFont(kitFont(default_ || destructive_ ? fonts.strongAction : fonts.action));
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  connect(this, &QAbstractButton::clicked, this, [this] {
    if (onPressed_) onPressed_();
  });
}

// Padding counts on both sides: a 60 px label with a padding of 16 asks for 92. The Fixed vertical
// policy makes the height binding, while the width may grow.
QSize AppGlassDialogAction::sizeHint() const {
  const KitMetrics::Dialog m = styleFor(this).metrics.dialog;
  return QSize(fontMetrics().horizontalAdvance(text()) + 2 * m.actionPadding, m.actionHeight);
}

// The colours are settled in layers, each overriding the one before: the action's role, the custom
// style, the disabled look, and last the pressed look, which darkens whichever fill came out.
void AppGlassDialogAction::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const KitStyle s = styleFor(this);
  const KitColors& c = s.colors;
  const KitMetrics::Dialog& m = s.metrics.dialog;
  QColor fill, label;
  // Tested first, because an action with both flags would otherwise stop at the plain default
  // branch.
  if (default_ && destructive_) {
    fill = c.danger;
    label = labelOn(fill, c.onPrimary);
  } else if (default_) {
    fill = c.primary;
    label = labelOn(fill, c.onPrimary);
  } else if (destructive_) {
    fill = c.dialog.destructiveFill;
    // With the margin a glyph's blended edge needs, over each surface the dialog may lie on.
    label = readableTextOn(this, c.danger, fill);
  } else {
    fill = c.dialog.neutralFill;
    label = c.dialog.neutralLabel;
  }
  if (style_.fill) {
    fill = *style_.fill;
    // The custom fill may be translucent, so the label is matched to the colour that results over
    // the card, not to the fill alone.
    label = labelOn(blendOver(fill, c.card), style_.label);
  }
  if (!isEnabled()) {
    fill = c.disabledFill;
    label = c.textFaint;
  }
  // darker() takes a percentage: 100 changes nothing, 110 divides the brightness by 1.1.
  if (isDown()) fill = fill.darker(m.pressedDarkness);
  p.setPen(Qt::NoPen);
  p.setBrush(fill);
  p.drawRoundedRect(QRectF(rect()), m.actionRadius, m.actionRadius);
  p.setPen(label);
  p.setFont(font());
  const int pad = m.actionPadding;
  p.drawText(rect().adjusted(pad, 0, -pad, 0), Qt::AlignCenter,
             fontMetrics().elidedText(text(), Qt::ElideRight, width() - 2 * pad));
}

// --- Alert card -------------------------------------------------------------------------

namespace {

// The card's body: its content in a scroll view that is as tall as the content when there is
// room and shrinks, scrolling, when there is not. The card asks it how tall the content wants
// to be; the layout sees only its small minimum, so the body is what gives way.
class DialogBody : public QScrollArea {
 public:
  explicit DialogBody(QWidget* content) {
    setObjectName(QStringLiteral("AppGlassDialogBody"));
    setFrameShape(QFrame::NoFrame);
    setWidgetResizable(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    useThinScrollBars(this);
    setAutoFillBackground(false);
    viewport()->setAutoFillBackground(false);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
    // setWidget takes ownership of the content and installs this scroll area as its event filter,
    // which is how eventFilter below gets to see its layout requests. It also turns the background
    // fill on, so that is switched off afterwards.
    setWidget(content);
    content->setAutoFillBackground(false);
  }
  // The content's height at the body's width `w`.
  int wantedHeight(int w) const {
    const QWidget* c = widget();
    if (!c) return 0;
    const int h = c->hasHeightForWidth() ? c->heightForWidth(w) : c->sizeHint().height();
    // Content may report less for a width than it needs at minimum; the larger number wins.
    return std::max(h, c->minimumSizeHint().height());
  }
  // Gives only the small minimum as height. The full height reaches the dialog through
  // wantedHeight, which the card's heightForWidth calls.
  QSize sizeHint() const override {
    const QWidget* c = widget();
    return QSize(c ? c->sizeHint().width() : 0, minimumSizeHint().height());
  }
  QSize minimumSizeHint() const override {
    const QWidget* c = widget();
    if (!c) return {};
    // Two lines of text at least; never more than the content itself.
    const int lines = 2 * fontMetrics().lineSpacing();
    // With a line spacing of 20, a long message may shrink to 40 px, while one of 18 px stays at
    // 18 and leaves no gap. The explicit minimum width is included because the hint doesn't
    // contain it.
    return QSize(std::max(c->minimumSizeHint().width(), c->minimumWidth()), std::min(wantedHeight(c->width()), lines));
  }

 protected:
  bool event(QEvent* e) override {
    // The content changed its size: the card asks again how tall it wants to be.
    if (e->type() == QEvent::LayoutRequest) updateGeometry();
    return QScrollArea::event(e);
  }
  bool eventFilter(QObject* watched, QEvent* e) override {
    if (watched == widget() && e->type() == QEvent::LayoutRequest) updateGeometry();
    return QScrollArea::eventFilter(watched, e);
  }
};

// A form's body: it asks for the form's whole height, and its small minimum lets the dialog
// route shrink it to the window, where it scrolls.
class FormBody : public DialogBody {
 public:
  using DialogBody::DialogBody;
  // A scroll area offers no height for a width, so the route reads the height from this hint.
  // Before the body has a width, the form's own preferred width stands in.
  QSize sizeHint() const override {
    const QWidget* c = widget();
    if (!c) return {};
    return QSize(c->sizeHint().width(), wantedHeight(width() > 0 ? width() : c->sizeHint().width()));
  }
};

}  // namespace

// The form becomes a child of the returned area, which has no parent itself until it is placed,
// for example by setContent.
QScrollArea* scrollingDialogForm(QWidget* form) { return new FormBody(form); }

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

// The common end of all constructors; title_, content_ and actions_ must be set by then. The
// layout takes the widgets over as children.
void AppGlassAlertDialog::build() {
  setObjectName(QStringLiteral("AppGlassAlertDialog"));
  const KitStyle s = styleFor(this);
  const KitMetrics::Dialog& m = s.metrics.dialog;
  // The route reads this limit when it chooses the content's width.
  setMaximumWidth(m.maxWidth);
  setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
  auto* col = new QVBoxLayout(this);
  col->setContentsMargins(m.padding);
  // heightForWidth adds up margins and items only, so gaps have to be spacer items; layout spacing
  // would be missing from its sum.
  col->setSpacing(0);
  title_->setFont(kitFont(s.fonts.dialog.title));
  if (auto* l = qobject_cast<QLabel*>(title_)) l->setAlignment(Qt::AlignHCenter);
  col->addWidget(title_);
  col->addSpacing(m.sectionSpacing);
  content_->setFont(kitFont(s.fonts.dialog.body));
  body_ = new DialogBody(content_);
  // The body's minimum of two lines is measured in its own font, so it needs the content's.
  body_->setFont(content_->font());
  // The only item with a stretch factor: spare height goes to the message, not to the title or the
  // buttons.
  col->addWidget(body_, 1);
  col->addSpacing(m.sectionSpacing);
  // Exactly two actions share a row in equal halves. One, or three and more, are stacked at full
  // width, each followed by a gap, the last one too.
  if (actions_.size() == 2) {
    // Each half keeps the inset on both of its sides.
    auto* row = new QHBoxLayout;
    row->setSpacing(m.actionRowSpacing);
    for (QWidget* a : actions_) row->addWidget(a, 1);
    row->setContentsMargins(m.actionRowInset, 0, m.actionRowInset, 0);
    col->addLayout(row);
  } else {
    for (QWidget* a : actions_) {
      col->addWidget(a);
      col->addSpacing(m.stackedActionSpacing);
    }
  }
  applyTextColours();
}

void AppGlassAlertDialog::applyTextColours() {
  const QColor text = styleFor(this).colors.text;
  setTextColor(title_, text);
  setTextColor(content_, text);
}

// The card is often built before it has a parent, and setContent gives it one later. The text
// colours are therefore looked up again after a new parent or palette.
void AppGlassAlertDialog::changeEvent(QEvent* e) {
  if (e->type() == QEvent::ParentChange || e->type() == QEvent::PaletteChange) applyTextColours();
  QWidget::changeEvent(e);
}

QSize AppGlassAlertDialog::sizeHint() const {
  const int w = styleFor(this).metrics.dialog.maxWidth;
  return QSize(w, heightForWidth(w));
}

int AppGlassAlertDialog::heightForWidth(int w) const {
  if (!layout()) return 0;
  // Summed item by item at this width, the body at its whole content: the layout's own answer
  // is kept from an earlier width of the message and came out a line short.
  const QMargins m = layout()->contentsMargins();
  const auto* body = static_cast<const DialogBody*>(body_);
  const int inner = std::max(0, w - m.left() - m.right());
  int total = m.top() + m.bottom();
  for (int i = 0; i < layout()->count(); ++i) {
    QLayoutItem* item = layout()->itemAt(i);
    // A spacer item reports itself as empty, just as a hidden widget does. Only the hidden widget
    // may be skipped; without the second test the gaps would be missing from the sum.
    if (item->isEmpty() && !item->spacerItem()) continue;
    // The body's size hint is only its small minimum, so it is asked for the whole message. With
    // 40 of margins, a title of 24, two gaps of 16, a message of 60 and a button row of 44, the
    // total is 200.
    if (item->widget() == body_) total += body->wantedHeight(inner);
    else total += item->hasHeightForWidth() ? item->heightForWidth(inner) : item->sizeHint().height();
  }
  return total;
}

void AppGlassAlertDialog::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const KitStyle s = styleFor(this);
  const KitColors::Dialog& c = s.colors.dialog;
  const double radius = s.metrics.dialog.radius;
  const QRectF r = QRectF(rect());
  const QPainterPath path = roundedPath(r, radius);
  // The backdrop goes down first and the fill over it; the other way round the blur would cover
  // the card's colour.
  paintGlassBackdrop(p, this, path, s.metrics.dialog.backdropBlur);
  p.setPen(Qt::NoPen);
  p.setBrush(c.fill);
  p.drawPath(path);
  if (s.colors.dark) {
    // A pen paints half its width on each side of the line. Insetting by that half keeps the whole
    // border inside the widget, where it isn't clipped.
    const double half = c.border.width / 2;
    p.setPen(QPen(c.border.color, c.border.width));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(r.adjusted(half, half, -half, -half), radius, radius);
  }
}

// --- Action sheet -----------------------------------------------------------------------

AppGlassActionSheetAction::AppGlassActionSheetAction(const QString& label, std::function<void()> onPressed,
                                                     bool isDestructiveAction, QWidget* parent)
    : QAbstractButton(parent), onPressed_(std::move(onPressed)), destructive_(isDestructiveAction) {
  setText(label);
  setFont(kitFont(styleFor(this).fonts.sheet.action));
  setCursor(Qt::PointingHandCursor);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  // The button stays enabled without a callback, unlike a dialog action, so a bare cancel button
  // still closes the sheet.
  connect(this, &QAbstractButton::clicked, this, [this] {
    // The sheet closes first, so what the action opens lies over the screen.
    QPointer<AppGlassActionSheetAction> self(this);
    // The nearest route above the button is the one to close. Outside a route the loop finds
    // nothing and only the callback runs.
    for (QWidget* w = parentWidget(); w; w = w->parentWidget()) {
      if (auto* route = qobject_cast<GlassRoute*>(w)) {
        route->close();
        break;
      }
    }
    if (onPressed_) onPressed_();
  });
}

QSize AppGlassActionSheetAction::sizeHint() const {
  const KitMetrics::Sheet m = styleFor(this).metrics.sheet;
  // The padding is the total for top and bottom: a font height of 22 with 34 gives a row of 56.
  return QSize(m.rowWidth, fontMetrics().height() + m.rowPadding);
}

void AppGlassActionSheetAction::paintEvent(QPaintEvent*) {
  const KitColors c = styleFor(this).colors;
  QPainter p(this);
  if (isDown()) p.fillRect(rect(), c.sheet.pressed);
  // Deepened until it reads on the group's glass where it is darkest: over a dark page.
  const QColor glass = blendOver(c.sheet.groupFill, Qt::black);
  p.setPen(readableOn(destructive_ ? c.sheet.destructive : c.primary, glass, 4.8));
  p.setFont(font());
  p.drawText(rect(), Qt::AlignCenter, text());
}

namespace {

// A glass group of the sheet, with dividers between its rows.
class SheetGroup : public QWidget {
 public:
  SheetGroup(QColor fill, QWidget* parent = nullptr) : QWidget(parent), fill_(fill) {
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
  }
  // Rows and dividers go into the same column, so the order of the calls is the order on screen.
  // The cast relies on the constructor's QVBoxLayout.
  void addRow(QWidget* w, bool dividerBefore) {
    if (dividerBefore) {
      const KitStyle s = styleFor(this);
      auto* line = new QWidget(this);
      line->setFixedHeight(s.metrics.sheet.divider);
      // A plain child widget paints its palette's window colour only with this set; without it the
      // divider would be invisible.
      line->setAutoFillBackground(true);
      QPalette pal = line->palette();
      pal.setColor(QPalette::Window, s.colors.sheet.divider);
      line->setPalette(pal);
      static_cast<QVBoxLayout*>(layout())->addWidget(line);
    }
    static_cast<QVBoxLayout*>(layout())->addWidget(w);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const KitMetrics::Sheet m = styleFor(this).metrics.sheet;
    const QPainterPath path = roundedPath(QRectF(rect()), m.radius);
    paintGlassBackdrop(p, this, path, m.backdropBlur);
    p.setPen(Qt::NoPen);
    p.setBrush(fill_);
    p.drawPath(path);
    p.setClipPath(path);
  }

 private:
  QColor fill_;
};

}  // namespace

// Two glass groups in a column: the header with the actions, and the cancel button on its own
// below a gap. Fonts, colours and spacing are read once, here.
AppGlassActionSheet::AppGlassActionSheet(const QString& title, const QString& message,
                                         QList<AppGlassActionSheetAction*> actions, AppGlassActionSheetAction* cancelButton,
                                         QWidget* parent)
    : QWidget(parent) {
  const KitStyle s = styleFor(this);
  auto* col = new QVBoxLayout(this);
  col->setContentsMargins(0, 0, 0, 0);
  col->setSpacing(0);
  auto* main = new SheetGroup(s.colors.sheet.groupFill, this);
  main_ = main;
  auto* header = new QWidget;
  auto* hcol = new QVBoxLayout(header);
  hcol->setContentsMargins(s.metrics.sheet.headerPadding);
  hcol->setSpacing(s.metrics.sheet.headerSpacing);
  auto* t = makeLabel(title, Qt::AlignHCenter);
  t->setFont(kitFont(s.fonts.sheet.title));
  setTextColor(t, s.colors.sheet.caption);
  auto* m = makeLabel(message, Qt::AlignHCenter);
  m->setFont(kitFont(s.fonts.sheet.message));
  setTextColor(m, s.colors.sheet.caption);
  hcol->addWidget(t);
  hcol->addWidget(m);
  main->addRow(header, false);
  // Every action has a divider above it, so the first is set off from the header and none follows
  // the last.
  for (auto* a : actions) main->addRow(a, true);
  col->addWidget(main);
  col->addSpacing(s.metrics.sheet.groupSpacing);
  auto* cancel = new SheetGroup(s.colors.sheet.cancelFill, this);
  cancel_ = cancel;
  // The cancel button is optional; with null the second group gets no row.
  if (cancelButton) cancel->addRow(cancelButton, false);
  col->addWidget(cancel);
}

// The groups paint their own glass, and the gap between them shows what lies behind the sheet.
void AppGlassActionSheet::paintEvent(QPaintEvent*) {}

}  // namespace hz::kit

#include "moc_glass_dialog.cpp"
