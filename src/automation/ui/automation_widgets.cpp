#include "automation/ui/automation_widgets.h"

#include "kit/ui/tap_card.h"
#include "kit/ui/widget_style.h"

#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QToolButton>

namespace hz::automation::ui {

RoundedBox::RoundedBox(QWidget* parent, std::function<QColor(const kit::KitStyle&)> tint, std::function<void()> onTap)
    : QFrame(parent), tint_(std::move(tint)), onTap_(std::move(onTap)) {
  if (onTap_) setCursor(Qt::PointingHandCursor);
  kit::onThemeChange(this, [this] { update(); });
}

void RoundedBox::paintEvent(QPaintEvent*) {
  const kit::KitStyle s = kit::styleFor(this);
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const QColor fill = tint_ ? kit::blendOver(tint_(s), s.colors.card) : s.colors.card;
  p.setPen(s.colors.dark ? QPen(s.colors.cardBorder, 1) : QPen(kit::withAlpha(s.colors.text, 0.08), 1));
  p.setBrush(fill);
  p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
}

void RoundedBox::mousePressEvent(QMouseEvent* e) {
  if (onTap_) e->accept();
  else QFrame::mousePressEvent(e);
}

void RoundedBox::mouseReleaseEvent(QMouseEvent* e) {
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

QHBoxLayout* titleBar(QWidget* page, const QString& title, QToolButton** back, std::function<void()> onBack) {
  auto* bar = new QHBoxLayout();
  bar->setContentsMargins(8, 8, 12, 4);
  auto* button = new QToolButton(page);
  button->setObjectName(QStringLiteral("automationBack"));
  button->setText(QStringLiteral("‹"));
  button->setToolTip(QStringLiteral("返回"));
  button->setAutoRaise(true);
  QObject::connect(button, &QToolButton::clicked, page, [onBack = std::move(onBack)] { onBack(); });
  bar->addWidget(button);
  QLabel* t = textLabel(title, 18, true, page);
  t->setObjectName(QStringLiteral("automationTitle"));
  bar->addWidget(t, 1);
  if (back) *back = button;
  return bar;
}

}  // namespace hz::automation::ui
