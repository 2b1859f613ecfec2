#include "kit/ui/widget_style.h"

#include "kit/ui/widget_theme.h"

#include <QEvent>
#include <QLayout>
#include <QPainter>
#include <QPalette>
#include <QTextDocument>
#include <QWidget>

namespace hz::kit {

namespace {

class ThinDivider : public QWidget {
 public:
  explicit ThinDivider(QWidget* parent) : QWidget(parent) { setFixedHeight(1); }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.fillRect(rect(), colorsFor(this).borderColor(isDark(this)));
  }
};

// Re-applies a widget's colours on the events that follow a theme change.
class ThemeFollower : public QObject {
 public:
  ThemeFollower(QWidget* w, std::function<void()> apply) : QObject(w), apply_(std::move(apply)) {
    w->installEventFilter(this);
  }
  void run() {
    if (running_) return;  // the colours it sets change the palette again
    running_ = true;
    apply_();
    running_ = false;
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* e) override {
    // A widget built before it joined its window learns of the window's theme when it first
    // shows: Qt hands no palette into a widget with a style sheet.
    if (watched == parent() &&
        (e->type() == QEvent::PaletteChange || e->type() == QEvent::ParentChange || e->type() == QEvent::Show))
      run();
    return false;
  }

 private:
  std::function<void()> apply_;
  bool running_ = false;
};

}  // namespace

QObject* onThemeChange(QWidget* w, std::function<void()> apply) {
  auto* follower = new ThemeFollower(w, std::move(apply));
  follower->run();
  return follower;
}

void followTextColor(QWidget* w, std::function<QColor(const KitStyle&)> pick) {
  // A later pick replaces the earlier one (two would each set the colour at every change).
  static const QString kFollower = QStringLiteral("hzTextColorFollower");
  delete w->findChild<QObject*>(kFollower, Qt::FindDirectChildrenOnly);
  onThemeChange(w, [w, pick = std::move(pick)] { setTextColor(w, pick(styleFor(w))); })->setObjectName(kFollower);
}

QFont monoFont(double px) {
  QFont f = kitFont(px);
  f.setFamilies({QStringLiteral("monospace")});
  f.setStyleHint(QFont::Monospace);
  return f;
}

KitStyle styleFor(const QWidget* w) { return buildKitStyle(colorsFor(w).primary(), isDark(w)); }

QFont kitFont(const FontSpec& spec) { return kitFont(spec.pixelSize, spec.weight); }

void setFontWeight(QWidget* w, QFont::Weight weight) {
  QFont f = w->font();
  f.setWeight(weight);
  w->setFont(f);
}

void setTextColor(QWidget* w, const QColor& color) {
  QPalette pal = w->palette();
  pal.setColor(QPalette::WindowText, color);
  pal.setColor(QPalette::Text, color);
  w->setPalette(pal);
  // Below a widget with a style sheet Qt's sheet style gives a widget the application's
  // palette whenever it polishes it: the colour is then kept by a sheet of the widget's own.
  if (!w->styleSheet().isEmpty() && !w->property("hzTextSheet").toBool()) return;
  bool sheeted = false;
  for (const QWidget* p = w->parentWidget(); p && !sheeted; p = p->parentWidget()) sheeted = !p->styleSheet().isEmpty();
  if (!sheeted) return;
  w->setProperty("hzTextSheet", true);
  w->setStyleSheet(QStringLiteral("color:%1;").arg(color.name(QColor::HexArgb)));
}

QColor readableTextOn(const QWidget* w, const QColor& fg, const QColor& fill) {
  const KitStyle style = styleFor(w);
  // A little above 4.5:1: a glyph's edge is blended with what it sits on.
  constexpr double kMin = 4.8;
  // The window's palette, not the widget's: one with a style sheet keeps the palette it had.
  const QWidget* host = overlayHost(const_cast<QWidget*>(w));
  const QPalette pal = host ? host->palette() : w->palette();
  QColor shown = fg;
  for (const QColor& under : {style.colors.card, pal.color(QPalette::Base), pal.color(QPalette::Window)})
    shown = readableOn(shown, blendOver(fill, under), kMin);
  return shown;
}

QColor readableButtonText(const QWidget* button, const QColor& fg) {
  const QColor face = button->palette().color(QPalette::Button);
  const bool dark = styleFor(button).colors.dark;
  QColor shown = readableTextOn(button, fg);
  // The style draws a raised face a little lighter (dark theme) and a pressed or checked one
  // darker than the button colour.
  for (const QColor& under : {face, dark ? face.lighter(160) : face.darker(120)}) shown = readableOn(shown, under);
  return shown;
}

void useButtonTextColor(QWidget* button, const QColor& fg) {
  static const QString kFollower = QStringLiteral("hzButtonTextFollower");
  delete button->findChild<QObject*>(kFollower, Qt::FindDirectChildrenOnly);
  QObject* follower = onThemeChange(button, [button, fg] {
    QPalette pal = button->palette();
    const QColor shown = readableButtonText(button, fg);
    if (pal.color(QPalette::Active, QPalette::ButtonText) == shown) return;
    for (auto group : {QPalette::Active, QPalette::Inactive}) pal.setColor(group, QPalette::ButtonText, shown);
    button->setPalette(pal);
  });
  follower->setObjectName(kFollower);
}

QString linkHtml(const QString& href, const QString& text, const QColor& color) {
  return QStringLiteral("<a href=\"%1\" style=\"color:%3;text-decoration:none\">%2</a>")
      .arg(href.toHtmlEscaped(), text.toHtmlEscaped(), color.name());
}

QString plainToolTip(const QString& text) {
  if (text.isEmpty()) return text;
  return Qt::convertFromPlainText(text, Qt::WhiteSpaceNormal);
}

void useTintedPill(QWidget* button, const QColor& color) {
  button->setCursor(Qt::PointingHandCursor);
  // The text reads on the tint in either theme: the sheet is made again at each change.
  static const QString kFollower = QStringLiteral("hzTintedPillFollower");
  delete button->findChild<QObject*>(kFollower, Qt::FindDirectChildrenOnly);
  QObject* follower = onThemeChange(button, [button, color] {
    QColor tint = color;
    tint.setAlphaF(0.10);
    QColor pressed = color;
    pressed.setAlphaF(0.18);
    button->setStyleSheet(
        QStringLiteral("QToolButton,QPushButton{border:none;border-radius:15px;padding:6px 12px;background:%1;color:%2;"
                       "font-weight:600;}QToolButton:pressed,QPushButton:pressed{background:%3;}"
                       "QToolButton[popupMode=\"2\"]{padding-right:24px;}"
                       "QToolButton::menu-indicator{subcontrol-origin:padding;subcontrol-position:right center;right:9px;}")
            .arg(tint.name(QColor::HexArgb), readableTextOn(button, color, pressed).name(), pressed.name(QColor::HexArgb)));
  });
  follower->setObjectName(kFollower);
}

QWidget* thinDivider(QWidget* parent) { return new ThinDivider(parent); }

void clearLayoutLater(QLayout* layout, int keep) {
  while (layout->count() > keep) {
    QLayoutItem* item = layout->takeAt(0);
    if (QWidget* w = item->widget()) {
      w->hide();
      w->setParent(nullptr);
      w->deleteLater();
    }
    if (QLayout* inner = item->layout()) clearLayoutLater(inner);
    delete item;
  }
}

}  // namespace hz::kit
