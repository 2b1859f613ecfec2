#pragma once

// Text and choice chips of the banks' dialogs (the archiver, the vision channel).
#include "kit/ui/widget_style.h"

#include <QLabel>
#include <QPushButton>

namespace hz::banks {

// Wrapped plain text in the theme's text colour (or its secondary one), following the theme.
inline QLabel* dialogText(const QString& t, QWidget* parent, double size, int weight, bool secondary = false) {
  auto* l = new QLabel(t, parent);
  l->setTextFormat(Qt::PlainText);
  l->setWordWrap(true);
  l->setFont(kit::kitFont({size, weight}));
  kit::followTextColor(l, [secondary](const kit::KitStyle& s) { return secondary ? s.colors.textSecondary : s.colors.text; });
  return l;
}

// A flat checkable chip.
inline QPushButton* dialogChip(const QString& t, QWidget* parent, double size, int weight) {
  auto* b = new QPushButton(t, parent);
  b->setCheckable(true);
  b->setFlat(true);
  b->setFont(kit::kitFont({size, weight}));
  b->setCursor(Qt::PointingHandCursor);
  return b;
}

}  // namespace hz::banks
