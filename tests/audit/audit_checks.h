#pragma once

// The page audit's checks over one rendering of a window: every text readable on the fill
// beneath it, no English word outside a short list, nothing outside the window, no elided
// chip or button, disabled buttons drawn as disabled, dialogs on their panel.
#include "page_probe.h"

#include <QImage>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <vector>

namespace hz::audit {

// Where a rendering was taken.
struct Shot {
  QString page;   // the registry's name of the page or dialog
  QString theme;  // "light", "dark", "dark-deep" …
  QSize size;
  QString label() const;
};

struct Finding {
  QString check;   // "contrast", "words", "geometry", "elided", "disabled", "panel"
  QString widget;  // object name, else class and text
  QString text;
  QString figure;  // what was measured
  QString say(const Shot& shot) const;
};

// The widget named as a finding names it: its object name, else its class and the object
// names of its ancestors.
QString describe(const QWidget* w);

// The WCAG contrast of two opaque colours: 1 (same) … 21.
double contrastRatio(const QColor& a, const QColor& b);

// Each text of `probe` that reads under 4.5:1 (3:1 for large text) on the fill beneath it.
// Texts of disabled widgets, and texts without a letter or digit, are left out.
std::vector<Finding> contrastFindings(const Probe& probe, QWidget* window);

// Latin words a student should not meet: any run of two or more Latin letters that is not on
// the reviewed list and not part of a file name, an address, a formula or a shortcut.
bool allowedLatin(const QString& text, QString* word = nullptr);
std::vector<Finding> wordFindings(const Probe& probe, QWidget* window);

// Visible widgets that reach outside the window, dialogs taller or wider than the window,
// texts elided or cut off in a chip or button.
std::vector<Finding> geometryFindings(const Probe& probe, QWidget* window);

// Disabled buttons drawn exactly as when enabled (each is enabled for one rendering and
// disabled again).
std::vector<Finding> disabledFindings(QWidget* window);

// Open dialogs and sheets whose content paints no panel of its own.
std::vector<Finding> panelFindings(QWidget* window);

// Every check over one probe of the window.
std::vector<Finding> auditWindow(QWidget* window);

// Writes the window's picture for a shot with findings into `folder`; the file's path.
QString saveShot(QWidget* window, const Shot& shot, const QString& folder);

}  // namespace hz::audit
