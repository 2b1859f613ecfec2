/*
 * Builds the pop-up panels of the ink tools: the width list, the eraser menu and the eraser
 * settings. Each show function fills an InkPopup with PanelPart widgets, whose painting and click
 * behaviour are passed in as functions, then opens it near an anchor and returns it. A choice in
 * the first two closes the popup through finish, which emits closed with the value before the
 * caller's callback runs. The settings panel stays open instead and reports each choice at once
 * through its callbacks. A popup deletes itself on closing, so a pointer kept to it must not
 * outlive that.
 */
#include "ink/ui/ink_menus.h"

#include "kit/ui/kit_paint.h"
#include "ink/core/ink_controller.h"
#include "scene/ui/canvas_icons.h"
#include "ink/ui/ink_icons.h"

#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QToolTip>
#include <QVBoxLayout>

namespace hz::ink {

int eraserDotSize(EraserSize size) {
  switch (size) {
    case EraserSize::small: return 8;
    case EraserSize::medium: return 16;
    case EraserSize::large: return 28;
  }
  // Reached only by a value outside the enumerators, which then counts as medium.
  return 16;
}

namespace {

// One clickable part of a panel, painted by a function.
class PanelPart : public QWidget {
 public:
  // The paint function is called unconditionally and must not be empty. The click function may be:
  // headings and hints pass {} and then show no hand cursor and ignore clicks.
  PanelPart(QWidget* parent, QSize size, std::function<void(QPainter&, const QRectF&, bool hover)> paint,
            std::function<void()> onClick, QString tooltip = {})
      : QWidget(parent), paint_(std::move(paint)), onClick_(std::move(onClick)) {
    setFixedSize(size);
    // Makes Qt repaint the part when the pointer enters or leaves, so the hover flag read from
    // underMouse() in paintEvent stays current.
    setAttribute(Qt::WA_Hover);
    if (!tooltip.isEmpty()) setToolTip(tooltip);
    if (onClick_) setCursor(Qt::PointingHandCursor);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    paint_(p, QRectF(rect()), underMouse());
  }
  void mouseReleaseEvent(QMouseEvent* e) override {
    // A press that is dragged off the part and released elsewhere does nothing. The handler may
    // close the popup that owns this part: Qt defers the deletion, so the function being run stays
    // alive until it returns.
    if (onClick_ && rect().contains(e->position().toPoint())) onClick_();
  }

 private:
  std::function<void(QPainter&, const QRectF&, bool)> paint_;
  std::function<void()> onClick_;
};

QColor textColor(bool dark) { return dark ? QColor(255, 255, 255, 230) : QColor(0, 0, 0, 222); }

// Swaps only fully opaque black, which would vanish on the dark card, for a translucent white; on
// a light card it is softened to the text colour's strength. Other colours, even near-black ones,
// pass through unchanged. This affects the preview, not the ink itself.
QColor shownInk(QColor c, bool dark) {
  if (c.rgba() == 0xFF000000) return dark ? QColor(255, 255, 255, 179) : QColor(0, 0, 0, 222);
  return c;
}

}  // namespace

// The parent is the context's top-level window, whose geometry openAt uses to keep the panel
// inside it. Without a context the popup has no parent and openAt falls back to the screen.
InkPopup::InkPopup(QWidget* context, bool dark, QColor accent)
    : QWidget(context ? context->window() : nullptr, Qt::Popup | Qt::FramelessWindowHint | Qt::NoDropShadowWindowHint),
      dark_(dark),
      accent_(accent) {
  setAttribute(Qt::WA_TranslucentBackground);
  setAttribute(Qt::WA_DeleteOnClose);
  appear_.setDuration(140);
  appear_.setStartValue(0.0);
  appear_.setEndValue(1.0);
  appear_.setEasingCurve(QEasingCurve::OutCubic);
  // One progress value drives both effects: the window's opacity here and the card's scale in
  // paintEvent, hence the update() on each step.
  connect(&appear_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
    t_ = v.toDouble();
    setWindowOpacity(t_);
    update();
  });
}

// Takes global coordinates. Only the horizontal position is kept inside the area; top is used as
// given. The rows must already be in the layout, because the height comes from its size hint.
void InkPopup::openAt(QPoint anchor, int width, int top, int margin) {
  adjustSize();
  resize(width, sizeHint().height());
  QRect area = parentWidget() ? parentWidget()->window()->geometry() : QRect();
  if (area.isEmpty() && screen()) area = screen()->availableGeometry();
  // std::clamp needs its lower bound not to exceed the upper one, so the area must be wider than
  // the panel plus both margins. With an area from 0 to 999, width 176 and margin 8, an anchor at
  // 950 moves to 815.
  const int left = std::clamp(anchor.x(), area.left() + margin, area.right() - width - margin);
  move(left, top);
  show();
  appear_.start();
}

void InkPopup::finish(std::optional<QVariant> value) {
  if (finished_) return;
  // Set before the signal and before close(), because closing hides the widget and hideEvent would
  // otherwise emit closed a second time, without the value.
  finished_ = true;
  Q_EMIT closed(value);
  close();
}

void InkPopup::hideEvent(QHideEvent* e) {
  // A click outside hides a popup: it closed without a choice.
  if (!finished_) {
    finished_ = true;
    Q_EMIT closed(std::nullopt);
  }
  QWidget::hideEvent(e);
}

void InkPopup::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  // The inset leaves a transparent rim for part of the shadow.
  const QRectF card = QRectF(rect()).adjusted(4, 4, -4, -4);
  const double grow = 0.94 + 0.06 * t_;
  // Scaling about the middle of the top edge keeps that edge in place while the card grows
  // downwards, from 0.94 to full size. Only the card is scaled; the parts on it paint themselves
  // at their final size.
  p.translate(card.center().x(), card.top());
  p.scale(grow, grow);
  p.translate(-card.center().x(), -card.top());
  kit::paintBoxShadow(p, card, 14, QColor(0, 0, 0, dark_ ? 90 : 40), QPointF(0, 4), 12);
  p.setPen(QPen(dark_ ? QColor(255, 255, 255, 30) : QColor(0, 0, 0, 18), 1));
  p.setBrush(dark_ ? QColor(0x2A, 0x2A, 0x2E, 242) : QColor(255, 255, 255, 245));
  p.drawRoundedRect(card, 14, 14);
}

InkPopup* showStrokeWidthDropdown(QPoint anchor, QWidget* context, QColor color, DrawingTool tool, bool isHighlighter,
                                  std::function<void(double)> onSelected, double currentMm, bool dark, QColor accent) {
  auto* popup = new InkPopup(context, dark, accent);
  popup->setAccessibleName(QStringLiteral("StrokeWidthDismiss"));
  const bool highlighter = isHighlighter || tool == DrawingTool::highlighter;
  // Tools other than marker and highlighter, the eraser for instance, are converted and previewed
  // as a pen.
  const DrawingTool kind = highlighter ? DrawingTool::highlighter : (tool == DrawingTool::marker ? DrawingTool::marker : DrawingTool::pen);
  const int width = highlighter ? 190 : 176;
  auto* column = new QVBoxLayout(popup);
  column->setContentsMargins(10, 10, 10, 10);
  column->setSpacing(2);
  for (const WidthChoice& choice : widthChoices(tool, isHighlighter)) {
    // Widths are doubles that may have been through a conversion, so they match within a tolerance
    // rather than exactly. If none is that close, no row is marked.
    const bool selected = std::abs(choice.mm - currentMm) < 0.01;
    const double px = convertMmToPx(kind, choice.mm);
    // Captured by value, since the painter runs long after this function has returned. The label
    // starts at 50, clear of the preview that ends at 44, and stops 22 short of the right edge to
    // leave room for the check mark.
    auto paint = [=](QPainter& p, const QRectF& r, bool hover) {
      if (selected || hover) {
        QColor tint = accent;
        tint.setAlphaF(selected ? 0.12f : 0.06f);
        p.setPen(Qt::NoPen);
        p.setBrush(tint);
        p.drawRoundedRect(r, 8, 8);
      }
      paintWaveStroke(p, QRectF(r.left() + 6, r.center().y() - 9, 38, 18), px, shownInk(color, dark), highlighter, kind);
      p.setFont(kit::kitFont(12, selected ? 600 : 400));
      p.setPen(selected ? accent : textColor(dark));
      p.drawText(r.adjusted(50, 0, -22, 0), Qt::AlignVCenter | Qt::AlignLeft, choice.label);
      if (selected) scene::paintCanvasIcon(p, scene::CanvasIcon::check, QRectF(r.right() - 20, r.center().y() - 7, 14, 14), accent);
    };
    const double mm = choice.mm;
    column->addWidget(new PanelPart(popup, QSize(width - 28, 34), paint, [popup, onSelected, mm] {
      // The popup closes first, so listeners of closed hear the width before onSelected does, and
      // the callback may open another panel without this one in the way.
      popup->finish(mm);
      if (onSelected) onSelected(mm);
    }));
  }
  popup->openAt(anchor, width, anchor.y() + 6, 8);
  return popup;
}

InkPopup* showEraserDropdownMenu(QPoint anchor, QWidget* context, std::function<void()> onClearAll,
                                 std::function<void()> onSelectEraser, bool dark, QColor accent) {
  auto* popup = new InkPopup(context, dark, accent);
  popup->setAccessibleName(QStringLiteral("EraserMenuDismiss"));
  auto* column = new QVBoxLayout(popup);
  column->setContentsMargins(10, 10, 10, 10);
  column->setSpacing(2);
  // The helper may capture by reference because it is called only within this function; the two
  // functions it hands to PanelPart outlive it and copy what they need. The value is what closed
  // reports, so a listener can tell the rows apart.
  auto row = [&](scene::CanvasIcon icon, QColor iconColor, QString label, QColor labelColor, QString value,
                 std::function<void()> then) {
    auto paint = [=](QPainter& p, const QRectF& r, bool hover) {
      if (hover) {
        p.setPen(Qt::NoPen);
        p.setBrush(dark ? QColor(255, 255, 255, 18) : QColor(0, 0, 0, 10));
        p.drawRoundedRect(r, 8, 8);
      }
      scene::paintCanvasIcon(p, icon, QRectF(r.left() + 8, r.center().y() - 9, 18, 18), iconColor);
      p.setFont(kit::kitFont(13));
      p.setPen(labelColor);
      p.drawText(r.adjusted(34, 0, -6, 0), Qt::AlignVCenter | Qt::AlignLeft, label);
    };
    column->addWidget(new PanelPart(popup, QSize(190 - 28, 36), paint, [popup, value, then] {
      popup->finish(value);
      if (then) then();
    }));
  };
  row(scene::CanvasIcon::magicWand, QColor(0xEC, 0x48, 0x99), QStringLiteral("笔划橡皮擦 (划过擦除)"), textColor(dark),
      QStringLiteral("eraser"), onSelectEraser);
  auto* divider = new QWidget(popup);
  divider->setFixedHeight(1);
  // A plain QWidget paints nothing by itself; this fills it with the palette's Window colour set
  // below.
  divider->setAutoFillBackground(true);
  QPalette pal = divider->palette();
  pal.setColor(QPalette::Window, dark ? QColor(255, 255, 255, 25) : QColor(0, 0, 0, 20));
  divider->setPalette(pal);
  column->addWidget(divider);
  row(scene::CanvasIcon::sweep, QColor(0xEF, 0x44, 0x44), QStringLiteral("清空画布所有手绘"), QColor(0xEF, 0x44, 0x44),
      QStringLiteral("clear"), onClearAll);
  popup->openAt(anchor, 190, anchor.y() + 6, 8);
  return popup;
}

InkPopup* showEraserSettingsDropdown(QPoint anchor, QWidget* context, EraserSize size, EraserType type,
                                     std::function<void(EraserSize)> onSize, std::function<void(EraserType)> onType,
                                     bool dark, QColor accent) {
  auto* popup = new InkPopup(context, dark, accent);
  // The panel keeps its own copy of the choice while it stays open.
  auto state = std::make_shared<std::pair<EraserSize, EraserType>>(size, type);
  auto* column = new QVBoxLayout(popup);
  column->setContentsMargins(16, 14, 16, 14);
  column->setSpacing(10);
  // The panel's 240 less 8 and the two side margins of 16 leaves 200. The two segments are 98 wide
  // each and, with the gap of 4, fill it exactly.
  const int inner = 240 - 8 - 32;
  column->addWidget(new PanelPart(popup, QSize(inner, 22), [=](QPainter& p, const QRectF& r, bool) {
    scene::paintCanvasIcon(p, scene::CanvasIcon::cleaning, QRectF(r.left(), r.center().y() - 9, 18, 18), accent);
    p.setFont(kit::kitFont(14, 700));
    p.setPen(textColor(dark));
    p.drawText(r.adjusted(26, 0, 0, 0), Qt::AlignVCenter | Qt::AlignLeft, QStringLiteral("橡皮擦设置"));
  }, {}));
  const QColor selectedFill = dark ? QColor::fromRgba(0xFF3B82F6) : accent;
  auto* segments = new QWidget(popup);
  auto* segRow = new QHBoxLayout(segments);
  segRow->setContentsMargins(0, 0, 0, 0);
  segRow->setSpacing(4);
  for (const auto& entry : {std::pair{EraserType::stroke, QStringLiteral("笔划擦除")}, std::pair{EraserType::pixel, QStringLiteral("局部切断")}}) {
    // Copied out of the loop's temporary list, which is gone by the time the part paints or is
    // clicked.
    const EraserType value = entry.first;
    const QString label = entry.second;
    segRow->addWidget(new PanelPart(segments, QSize(inner / 2 - 2, 32), [=](QPainter& p, const QRectF& r, bool) {
      // Read from the shared state at each paint, not captured as a flag, so a click on any part
      // shows here after a repaint.
      const bool on = state->second == value;
      p.setPen(Qt::NoPen);
      p.setBrush(on ? selectedFill : (dark ? QColor(255, 255, 255, 15) : QColor(0, 0, 0, 10)));
      p.drawRoundedRect(r, 8, 8);
      p.setFont(kit::kitFont(12, on ? 700 : 400));
      p.setPen(on ? QColor(Qt::white) : textColor(dark));
      p.drawText(r, Qt::AlignCenter, label);
    }, [=] {
      state->second = value;
      popup->update();
      // The search is recursive and so reaches the parts inside both containers; the segment
      // chosen before must be redrawn too, to lose its highlight.
      for (QWidget* w : popup->findChildren<QWidget*>()) w->update();
      if (onType) onType(value);
    }));
  }
  column->addWidget(segments);
  column->addWidget(new PanelPart(popup, QSize(inner, 16), [=](QPainter& p, const QRectF& r, bool) {
    p.setFont(kit::kitFont(12));
    p.setPen(dark ? QColor(255, 255, 255, 150) : QColor(0, 0, 0, 138));
    p.drawText(r, Qt::AlignVCenter | Qt::AlignLeft, QStringLiteral("圆点擦除尺寸"));
  }, {}));
  auto* sizes = new QWidget(popup);
  auto* sizeRow = new QHBoxLayout(sizes);
  sizeRow->setContentsMargins(0, 0, 0, 0);
  // The last number is the diameter of the drawn disc, not the eraser's size: the large entry
  // draws 26 while its caption, taken from eraserDotSize, reads 28.
  const std::tuple<EraserSize, QString, int> sizeItems[] = {{EraserSize::small, QStringLiteral("小号 (8px)"), 8},
                                                            {EraserSize::medium, QStringLiteral("中号 (16px)"), 16},
                                                            {EraserSize::large, QStringLiteral("大号 (28px)"), 26}};
  for (const auto& item : sizeItems) {
    const EraserSize value = std::get<0>(item);
    const QString& tip = std::get<1>(item);
    const int disc = std::get<2>(item);
    const int px = eraserDotSize(value);
    sizeRow->addWidget(new PanelPart(sizes, QSize(56, 58), [=](QPainter& p, const QRectF& r, bool) {
      const bool on = state->first == value;
      const QColor tone = on ? accent : (dark ? QColor(255, 255, 255, 120) : QColor(0, 0, 0, 100));
      QColor fill = tone;
      fill.setAlphaF(on ? 0.12f : 0.0f);
      p.setPen(QPen(tone, on ? 1.5 : 1));
      p.setBrush(fill);
      p.drawRoundedRect(r.adjusted(1, 1, -1, -1), 10, 10);
      p.setPen(Qt::NoPen);
      p.setBrush(tone);
      p.drawEllipse(QPointF(r.center().x(), r.top() + 22), disc / 2.0, disc / 2.0);
      p.setFont(kit::kitFont(11, on ? 700 : 400));
      p.setPen(tone);
      p.drawText(QRectF(r.left(), r.bottom() - 18, r.width(), 16), Qt::AlignCenter, QStringLiteral("%1px").arg(px));
    }, [=] {
      state->first = value;
      // Choosing a size also switches to pixel erasing. Both halves of the state change before the
      // repaint, so the segments above follow, and the caller hears the size first and then the
      // type, even if pixel was already active.
      state->second = EraserType::pixel;
      for (QWidget* w : popup->findChildren<QWidget*>()) w->update();
      if (onSize) onSize(value);
      if (onType) onType(EraserType::pixel);
    }, tip));
  }
  column->addWidget(sizes);
  column->addWidget(new PanelPart(popup, QSize(inner, 44), [=](QPainter& p, const QRectF& r, bool) {
    p.fillRect(QRectF(r.left(), r.top(), r.width(), 1), dark ? QColor(255, 255, 255, 25) : QColor(0, 0, 0, 20));
    scene::paintCanvasIcon(p, scene::CanvasIcon::lightbulb, QRectF(r.left(), r.top() + 10, 14, 14), QColor(0xF5, 0x9E, 0x0B));
    p.setFont(kit::kitFont(10));
    p.setPen(dark ? QColor(255, 255, 255, 150) : QColor(0, 0, 0, 138));
    p.drawText(r.adjusted(20, 8, 0, 0), Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap,
               QStringLiteral("提示：iPad 双击 Apple Pencil 笔身或翻转笔尾可秒切橡皮擦；捏合呼出悬浮轮盘。"));
  }, {}));
  QRect area = context ? context->window()->geometry() : QRect(0, 0, 1400, 900);
  // Keeps 16 free on the left and 20 on the right of the 240 wide panel: in the fallback area of
  // 1400 an anchor at 1300 moves to 1139. openAt is then given no margin, and no gap is added
  // below the anchor, unlike in the two menus.
  const int left = std::clamp(anchor.x(), area.left() + 16, area.right() - 260);
  popup->openAt(QPoint(left, anchor.y()), 240, anchor.y(), 0);
  return popup;
}

}  // namespace hz::ink
