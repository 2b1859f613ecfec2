#include "flashcards/ui/card_doc_widgets.h"

#include <QLabel>
#include <QToolButton>

namespace hz::flashcards {

QLabel* cardDocLabel(const QString& text, QWidget* parent, int pixelSize, bool bold) {
  auto* l = new QLabel(text, parent);
  l->setTextFormat(Qt::PlainText);
  QFont f = l->font();
  if (pixelSize > 0) f.setPixelSize(pixelSize);
  f.setBold(bold);
  l->setFont(f);
  return l;
}

QToolButton* cardDocButton(const QString& text, const QString& tip, QWidget* parent) {
  auto* b = new QToolButton(parent);
  b->setText(text);
  b->setToolTip(tip);
  b->setAutoRaise(true);
  b->setFocusPolicy(Qt::NoFocus);
  b->setCursor(Qt::PointingHandCursor);
  return b;
}

}  // namespace hz::flashcards
