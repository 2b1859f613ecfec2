#include "kit/ui/widget_style.h"

#include "kit/ui/kit_paint.h"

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

}  // namespace

KitStyle styleFor(const QWidget* w) { return buildKitStyle(colorsFor(w).primary(), isDark(w)); }

QFont kitFont(const FontSpec& spec) { return kitFont(spec.pixelSize, spec.weight); }

void setTextColor(QWidget* w, const QColor& color) {
  QPalette pal = w->palette();
  pal.setColor(QPalette::WindowText, color);
  pal.setColor(QPalette::Text, color);
  w->setPalette(pal);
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
  QColor tint = color;
  tint.setAlphaF(0.10);
  QColor pressed = color;
  pressed.setAlphaF(0.18);
  button->setCursor(Qt::PointingHandCursor);
  button->setStyleSheet(
      QStringLiteral("QToolButton,QPushButton{border:none;border-radius:15px;padding:6px 12px;background:%1;color:%2;"
                     "font-weight:600;}QToolButton:pressed,QPushButton:pressed{background:%3;}"
                     "QToolButton[popupMode=\"2\"]{padding-right:24px;}"
                     "QToolButton::menu-indicator{subcontrol-origin:padding;subcontrol-position:right center;right:9px;}")
          .arg(tint.name(QColor::HexArgb), color.name(), pressed.name(QColor::HexArgb)));
}

QWidget* thinDivider(QWidget* parent) { return new ThinDivider(parent); }

}  // namespace hz::kit
