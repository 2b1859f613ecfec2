#pragma once

#include "engine/engine_fwd.h"
#include "personal/ui/personal_pages.h"

#include <QString>

namespace hz::personal {

// Registers the personal centre as the 我的 tab, the settings index (also as the page the menu's 偏好设置 opens), the about page
// and the settings pages of this area. After the account and notes areas, whose settings
// pages the index lists too.
void registerUi(engine::Engine& engine, engine::ui::WindowUi& ui);

}  // namespace hz::personal
