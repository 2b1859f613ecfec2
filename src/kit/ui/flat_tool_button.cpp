/*
 * Sets up a QToolButton once, at creation; `parent` deletes it, and with a null parent the caller
 * must.
 */
#include "kit/ui/flat_tool_button.h"

#include <QToolButton>

namespace hz::kit {

QToolButton* flatToolButton(const QString& text, const QString& tip, QWidget* parent) {
  auto* b = new QToolButton(parent);
  b->setText(text);
  b->setToolTip(tip);
  b->setAutoRaise(true);
  b->setFocusPolicy(Qt::NoFocus);
  b->setCursor(Qt::PointingHandCursor);
  return b;
}

}  // namespace hz::kit
