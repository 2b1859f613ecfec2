/*
 * Draws and builds the small widgets shared by the automation pages. RoundedBox paints itself from
 * the current theme and turns a full left click into its callback, while ElidedLabel keeps the
 * whole text and cuts it anew at each width. The free functions return labels and a title row that
 * the caller places in its own layout.
 */
#include "automation/ui/automation_widgets.h"

#include "kit/ui/page_header.h"
#include "kit/ui/tap_card.h"
#include "kit/ui/widget_style.h"

#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QResizeEvent>
#include <QTextLayout>
#include <QToolButton>

namespace hz::automation::ui {

RoundedBox::RoundedBox(QWidget* parent, std::function<QColor(const kit::KitStyle&)> tint, std::function<void()> onTap)
    : QFrame(parent), tint_(std::move(tint)), onTap_(std::move(onTap)) {
  if (onTap_) setCursor(Qt::PointingHandCursor);
  // A repaint is enough on a theme change, since paintEvent reads the style afresh and no colour
  // is stored.
  kit::onThemeChange(this, [this] { update(); });
}

void RoundedBox::paintEvent(QPaintEvent*) {
  const kit::KitStyle s = kit::styleFor(this);
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const QColor fill = tint_ ? kit::blendOver(tint_(s), s.colors.card) : s.colors.card;
  p.setPen(s.colors.dark ? QPen(s.colors.cardBorder, 1) : QPen(kit::withAlpha(s.colors.text, 0.08), 1));
  p.setBrush(fill);
  // The one-pixel outline is centred on its path; half a pixel of inset keeps it inside the
  // widget.
  p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
}

void RoundedBox::mousePressEvent(QMouseEvent* e) {
  // Accepting the press makes this box receive the release as well; an ignored press would go on
  // to the parent.
  if (onTap_) e->accept();
  else QFrame::mousePressEvent(e);
}

void RoundedBox::mouseReleaseEvent(QMouseEvent* e) {
  // Releasing outside the box cancels the tap, as with a button.
  if (onTap_ && e->button() == Qt::LeftButton && rect().contains(e->position().toPoint())) {
    onTap_();
    return;
  }
  QFrame::mouseReleaseEvent(e);
}

QLabel* textLabel(const QString& text, int px, bool bold, QWidget* parent, std::function<QColor(const kit::KitStyle&)> colour) {
  QLabel* l = kit::sizedLabel(text, px, bold, parent);
  l->setWordWrap(true);
  if (colour) kit::followTextColor(l, std::move(colour));
  else kit::followTextColor(l, [](const kit::KitStyle& s) { return s.colors.text; });
  return l;
}

ElidedLabel::ElidedLabel(const QString& text, int lines, QWidget* parent) : QLabel(parent), full_(text), lines_(lines) {
  // Plain text keeps characters such as "<" from being read as markup.
  setTextFormat(Qt::PlainText);
  setWordWrap(true);
  setText(text);
}

// Lays the text out as the label would and tries one line more than allowed. With `lines` 2, a
// valid third line means overflow: everything before the second line stays whole, and the rest
// from there is elided to one line's width. A text that fits, or a width or line count of zero or
// less, comes back unchanged.
QString ElidedLabel::elided(const QString& text, const QFont& font, int width, int lines) {
  if (width <= 0 || lines <= 0) return text;
  QTextLayout layout(text, font);
  QTextOption option;
  option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
  layout.setTextOption(option);
  layout.beginLayout();
  int count = 0;
  int lastStart = 0;
  bool more = false;
  for (;;) {
    QTextLine line = layout.createLine();
    if (!line.isValid()) break;
    line.setLineWidth(width);
    if (count == lines) {
      more = true;
      break;
    }
    lastStart = line.textStart();
    ++count;
  }
  layout.endLayout();
  if (!more) return text;
  const QFontMetrics metrics(font);
  return text.left(lastStart) + metrics.elidedText(text.mid(lastStart), Qt::ElideRight, width);
}

void ElidedLabel::resizeEvent(QResizeEvent* e) {
  QLabel::resizeEvent(e);
  // Cuts from full_, not from the text on show, so a wider label gets its words back.
  const QString shown = elided(full_, font(), e->size().width(), lines_);
  if (shown != text()) setText(shown);
}

QLabel* markdownLabel(const QString& markdown, QWidget* parent) {
  auto* l = new QLabel(parent);
  l->setTextFormat(Qt::MarkdownText);
  l->setText(markdown);
  l->setWordWrap(true);
  l->setOpenExternalLinks(false);
  l->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
  kit::followTextColor(l, [](const kit::KitStyle& s) { return s.colors.text; });
  return l;
}

// The returned layout has no parent yet, so the caller must add it to one. `back` may be null when
// the button itself is not needed.
QHBoxLayout* titleBar(QWidget* page, const QString& title, QToolButton** back, std::function<void()> onBack) {
  auto* bar = new QHBoxLayout();
  bar->setContentsMargins(8, 8, 12, 4);
  auto* button = kit::pageBackButton(page, QStringLiteral("automationBack"));
  QObject::connect(button, &QToolButton::clicked, page, [onBack = std::move(onBack)] { onBack(); });
  bar->addWidget(button);
  QLabel* t = textLabel(title, 18, true, page);
  t->setObjectName(QStringLiteral("automationTitle"));
  bar->addWidget(t, 1);
  if (back) *back = button;
  return bar;
}

}  // namespace hz::automation::ui
