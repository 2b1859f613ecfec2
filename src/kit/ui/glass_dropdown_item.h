#pragma once

// An entry of the glass menus, shared by the dropdowns and the menus' own parts below them.
#include "kit/ui/kit_paint.h"

#include <QColor>
#include <QString>
#include <QVariant>

#include <optional>

namespace hz::kit {

// One entry of a glass menu; `value` is what the callback receives.
struct GlassDropdownItem {
  QVariant value;
  QString label;
  std::optional<KitIcon> icon;
  std::optional<QColor> color;      // label (and icon) colour, e.g. red for destructive entries
  std::optional<QColor> iconColor;
};

}  // namespace hz::kit
