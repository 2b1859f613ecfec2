#pragma once

#include <QKeySequence>
#include <QString>

namespace hz::kit {

// A shortcut as a Linux desktop writes it in menus and tooltips: "Ctrl+S", "Shift+Tab",
// "Ctrl+Shift+Z", "Alt+N", "Delete", "Enter". Key names stay English whatever translation is
// loaded, and the Shift+Tab that X11 reports as Backtab reads as Shift+Tab.
QString shortcutText(const QKeySequence& keys);

// "label (Ctrl+S)": a tooltip that names its shortcut.
QString withShortcut(const QString& label, const QKeySequence& keys);

// The menu bar's shortcut for switching full screen: F11, as on every Linux desktop.
QKeySequence fullScreenShortcut();

}  // namespace hz::kit
