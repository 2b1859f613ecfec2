#include "kit/ui/box_look.h"

#include "kit/ui/kit_paint.h"
#include "kit/ui/widget_style.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QEvent>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QScrollArea>

#include <atomic>

namespace hz::kit {

namespace {

QString rgba(const QColor& c) {
  return QStringLiteral("rgba(%1,%2,%3,%4)").arg(c.red()).arg(c.green()).arg(c.blue()).arg(c.alpha());
}

QString px(double v) { return QString::number(v, 'g', 4) + QStringLiteral("px"); }

QString fillText(const BoxLook& look, const QColor& fill, const KitStyle& st) {
  if (!look.fill) return QStringLiteral("background:transparent;");
  if (!look.fillEnd) return QStringLiteral("background:%1;").arg(rgba(fill));
  return QStringLiteral("background:qlineargradient(x1:0,y1:0,x2:1,y2:%1,stop:0 %2,stop:1 %3);")
      .arg(look.horizontalGradient ? 0 : 1)
      .arg(rgba(fill), rgba(look.fillEnd(st)));
}

// One selector per widget: a sheet on a frame would otherwise reach every child in it.
QString selectorOf(QWidget* w) {
  static std::atomic<int> next{0};
  QVariant id = w->property("hzBoxLook");
  if (!id.isValid()) {
    id = ++next;
    w->setProperty("hzBoxLook", id);
  }
  return QStringLiteral("*[hzBoxLook=\"%1\"]").arg(id.toInt());
}

// The text colour a look gives, if it gives one: on an opaque fill the caller's pairing (white
// on a primary button), deepened or lightened where it would not read on that fill; on a tint
// or on nothing made to read on the surfaces below in either theme.
QColor textOf(QWidget* w, const BoxLook& look, const KitStyle& st) {
  if (!look.text) return {};
  const QColor fill = look.fill ? look.fill(st) : QColor(Qt::transparent);
  if (look.textAsGiven) return look.text(st);
  return fill.alpha() == 255 ? readableOn(look.text(st), fill) : readableTextOn(w, look.text(st), fill);
}

QString sheetFor(QWidget* w, const BoxLook& look, const QString& sel) {
  const KitStyle st = styleFor(w);
  const QColor fill = look.fill ? look.fill(st) : QColor(Qt::transparent);
  QString body = fillText(look, fill, st);
  if (look.border) {
    const QString edge = QStringLiteral("%1 %2 %3")
                             .arg(px(look.borderWidth), look.dashedBorder ? QStringLiteral("dashed") : QStringLiteral("solid"),
                                  rgba(look.border(st)));
    body += look.bottomBorderOnly ? QStringLiteral("border:none;border-bottom:%1;").arg(edge)
                                  : QStringLiteral("border:%1;").arg(edge);
    if (look.leftBorderWidth > 0)
      body += QStringLiteral("border-left:%1 solid %2;").arg(px(look.leftBorderWidth), rgba(look.border(st)));
  } else {
    body += QStringLiteral("border:none;");
  }
  if (look.radius > 0) body += QStringLiteral("border-radius:%1;").arg(px(look.radius));
  if (look.text) body += QStringLiteral("color:%1;").arg(textOf(w, look, st).name());
  if (!look.padding.isNull())
    body += QStringLiteral("padding:%1px %2px %3px %4px;")
                .arg(look.padding.top())
                .arg(look.padding.right())
                .arg(look.padding.bottom())
                .arg(look.padding.left());
  if (look.textLeft) body += QStringLiteral("text-align:left;");
  QString sheet = sel + QLatin1Char('{') + body + QLatin1Char('}');
  if (look.focusBorder)
    sheet += sel + QStringLiteral(":focus{border:%1 solid %2;}").arg(px(look.borderWidth), rgba(look.focusBorder(st)));
  if (look.hoverFill) sheet += sel + QStringLiteral(":hover{background:%1;}").arg(rgba(look.hoverFill(st)));
  if (look.checkedFill || look.checkedText || look.checkedBorder) {
    QString checked;
    if (look.checkedFill) checked += QStringLiteral("background:%1;").arg(rgba(look.checkedFill(st)));
    if (look.checkedText) checked += QStringLiteral("color:%1;").arg(look.checkedText(st).name());
    if (look.checkedBorder)
      checked += QStringLiteral("border:%1 solid %2;").arg(px(look.borderWidth), rgba(look.checkedBorder(st)));
    sheet += sel + QStringLiteral(":checked{") + checked + QLatin1Char('}');
  }
  if (look.pressedFill)
    sheet += sel + QStringLiteral(":pressed{background:%1;}").arg(rgba(look.pressedFill(st)));
  // A button with a text colour of its own dims it while disabled, also where the look names
  // no disabled state (the sheet's colour would otherwise hold in every state).
  const bool button = qobject_cast<QAbstractButton*>(w) != nullptr;
  if (look.disabledFill || look.disabledText || (button && look.text)) {
    QString off;
    if (look.disabledFill) off += QStringLiteral("background:%1;").arg(rgba(look.disabledFill(st)));
    if (look.disabledText) off += QStringLiteral("color:%1;").arg(rgba(look.disabledText(st)));
    else off += QStringLiteral("color:%1;").arg(rgba(st.colors.textFaint));
    sheet += sel + QStringLiteral(":disabled{") + off + QLatin1Char('}');
  }
  return sheet;
}

// Whether Qt draws `w`'s look from a style sheet (a label, a button, a field, which hold no
// widgets of their own) or the kit paints it (a frame or a plain widget, whose children must
// keep receiving the window's palette: Qt hands none down past a widget with a sheet).
bool drawnBySheet(const QWidget* w) {
  return qobject_cast<const QAbstractButton*>(w) || qobject_cast<const QLabel*>(w) || w->inherits("QLineEdit") ||
         w->inherits("QAbstractScrollArea") || w->inherits("QAbstractSpinBox") || w->inherits("QComboBox");
}

void paintBox(QWidget* w, const BoxLook& look) {
  const KitStyle st = styleFor(w);
  QPainter p(w);
  p.setRenderHint(QPainter::Antialiasing);
  const double edge = look.border ? look.borderWidth : 0.0;
  const QRectF box = QRectF(w->rect()).adjusted(edge / 2, edge / 2, -edge / 2, -edge / 2);
  const QPainterPath path = roundedPath(box, look.radius);
  if (look.fill) {
    if (look.fillEnd) {
      QLinearGradient g(box.topLeft(), look.horizontalGradient ? box.topRight() : box.bottomRight());
      g.setColorAt(0, look.fill(st));
      g.setColorAt(1, look.fillEnd(st));
      p.fillPath(path, g);
    } else {
      p.fillPath(path, look.fill(st));
    }
  }
  if (!look.border) return;
  const QColor line = look.border(st);
  QPen pen(line, look.borderWidth);
  if (look.dashedBorder) pen.setStyle(Qt::DashLine);
  p.setPen(pen);
  if (look.bottomBorderOnly) {
    p.drawLine(QPointF(0, w->height() - edge / 2), QPointF(w->width(), w->height() - edge / 2));
    return;
  }
  p.drawPath(path);
  if (look.leftBorderWidth > 0) {
    p.setClipPath(path);
    p.fillRect(QRectF(0, 0, look.leftBorderWidth, w->height()), line);
  }
}

// Keeps a look in step with the theme. A painted box reads the style at each paint and is
// repainted when the palette around it changes. A sheet is made again from the style of the
// moment when its widget's parent changes palette (the widget itself hears of none); its text
// colour, where the look gives none, is the one the parent's palette gives now.
class BoxLookFollower : public QObject {
 public:
  BoxLookFollower(QWidget* w, BoxLook look, QString sel)
      : QObject(w), w_(w), own_(w->palette()), look_(std::move(look)), sel_(std::move(sel)), sheet_(drawnBySheet(w)) {
    setObjectName(QStringLiteral("hzBoxLookFollower"));
    if (!sheet_) {
      if (auto* frame = qobject_cast<QFrame*>(w)) frame->setFrameShape(QFrame::NoFrame);
      w->setAttribute(Qt::WA_StyledBackground, false);
    }
    w->installEventFilter(this);
    watchParent();
    apply();
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* e) override {
    if (watched == w_) {
      if (e->type() == QEvent::Paint && !sheet_) paintBox(w_, look_);
      if (e->type() == QEvent::ParentChange) {
        watchParent();
        apply();
      }
      if (e->type() == QEvent::PaletteChange && !sheet_) w_->update();
    } else if (watched == parent_ && e->type() == QEvent::PaletteChange) {
      apply();
    }
    return false;
  }

 private:
  void watchParent() {
    if (parent_) parent_->removeEventFilter(this);
    parent_ = w_->parentWidget();
    if (parent_) parent_->installEventFilter(this);
  }
  void apply() {
    if (!sheet_) {
      w_->update();
      return;
    }
    if (running_) return;
    running_ = true;
    BoxLook look = look_;
    if (!look.text) {
      const QPalette::ColorRole role = qobject_cast<QAbstractButton*>(w_) ? QPalette::ButtonText : QPalette::WindowText;
      const bool ownRole = (own_.resolveMask() & (QPalette::ResolveMask(1) << role)) != 0;
      const QPalette from = ownRole || !parent_ ? own_ : parent_->palette();
      const QColor text = from.color(role);
      look.text = [text](const KitStyle&) { return text; };
    }
    w_->setStyleSheet(sheetFor(w_, look, sel_));
    // A field with a sheet takes no palette from its window: its hint gets the kit's hint
    // colour, made to read on the field's own fill.
    if (w_->inherits("QLineEdit") || w_->inherits("QAbstractScrollArea")) {
      const KitStyle st = styleFor(w_);
      QPalette pal = w_->palette();
      const QColor fill = look.fill ? look.fill(st) : QColor(Qt::transparent);
      pal.setColor(QPalette::PlaceholderText, readableTextOn(w_, st.colors.hint, fill));
      w_->setPalette(pal);
    }
    // Qt hands no palette down past a widget with a sheet: the widgets inside it (a label on a
    // card button) are told, so those that follow the theme take it.
    const QList<QWidget*> inside = w_->findChildren<QWidget*>();
    const QList<QPointer<QWidget>> kept(inside.cbegin(), inside.cend());
    for (QWidget* child : kept) {
      if (!child) continue;
      QEvent changed(QEvent::PaletteChange);
      QCoreApplication::sendEvent(child, &changed);
    }
    running_ = false;
  }

  QWidget* w_;
  QPalette own_;  // the palette before the first sheet: the roles its own code set
  QPointer<QWidget> parent_;
  BoxLook look_;
  QString sel_;
  bool sheet_;
  bool running_ = false;
};

}  // namespace

ColorPick fixedColor(const QColor& c) {
  return [c](const KitStyle&) { return c; };
}

void useBoxLook(QWidget* w, const BoxLook& look) {
  delete w->findChild<QObject*>(QStringLiteral("hzBoxLookFollower"), Qt::FindDirectChildrenOnly);
  new BoxLookFollower(w, look, selectorOf(w));
}

namespace {

// A scroll area fills the content it is given: content given later is made clear again once
// it is polished. No sheet is used, so the window's palette still reaches the content.
class ClearContent : public QObject {
 public:
  explicit ClearContent(QScrollArea* area) : QObject(area), area_(area) { area->viewport()->installEventFilter(this); }

 protected:
  bool eventFilter(QObject*, QEvent* e) override {
    if (e->type() == QEvent::ChildPolished)
      if (QWidget* content = area_->widget()) content->setAutoFillBackground(false);
    return false;
  }

 private:
  QScrollArea* area_;
};

}  // namespace

void useTransparentScroll(QScrollArea* area) {
  area->setFrameShape(QFrame::NoFrame);
  area->setAutoFillBackground(false);
  area->viewport()->setAutoFillBackground(false);
  if (QWidget* content = area->widget()) content->setAutoFillBackground(false);
  new ClearContent(area);
}

void useFlatTextButton(QWidget* button, ColorPick text, bool textAsGiven) {
  button->setCursor(Qt::PointingHandCursor);
  BoxLook look;
  look.text = std::move(text);
  look.textAsGiven = textAsGiven;
  useBoxLook(button, look);
}

void useFilledButton(QWidget* button, ColorPick fill, double radius, QMargins padding, ColorPick text) {
  button->setCursor(Qt::PointingHandCursor);
  BoxLook look;
  look.fill = fill;
  look.radius = radius;
  look.padding = padding;
  look.text = text ? std::move(text) : ColorPick([](const KitStyle& st) { return st.colors.onPrimary; });
  look.pressedFill = [fill](const KitStyle& st) { return fill(st).darker(115); };
  look.disabledFill = [](const KitStyle& st) { return st.colors.disabledFill; };
  look.disabledText = [](const KitStyle& st) { return st.colors.textFaint; };
  useBoxLook(button, look);
}

void useChoiceButton(QWidget* button, ColorPick color, double radius, QMargins padding) {
  if (auto* b = qobject_cast<QAbstractButton*>(button)) b->setCheckable(true);
  button->setCursor(Qt::PointingHandCursor);
  BoxLook look;
  look.fill = [color](const KitStyle& st) { return withAlpha(color(st), 0.10); };
  look.text = color;
  look.radius = radius;
  look.padding = padding;
  look.pressedFill = [color](const KitStyle& st) { return withAlpha(color(st), 0.20); };
  // Filled with the colour, deepened where white would not read on it at 4.5:1.
  const ColorPick filled = [color](const KitStyle& st) { return readableOn(color(st), QColor(Qt::white)); };
  look.checkedFill = filled;
  look.checkedBorder = filled;
  look.checkedText = fixedColor(Qt::white);
  useBoxLook(button, look);
}

void useReadableText(QWidget* w, ColorPick color) {
  followTextColor(w, [w, color = std::move(color)](const KitStyle& st) { return readableTextOn(w, color(st)); });
}

void useTintedChip(QWidget* label, ColorPick color, double radius, QMargins padding, double tintAlpha) {
  BoxLook look;
  look.fill = [color, tintAlpha](const KitStyle& st) { return withAlpha(color(st), tintAlpha); };
  look.text = color;
  look.radius = radius;
  look.padding = padding;
  useBoxLook(label, look);
}

}  // namespace hz::kit
