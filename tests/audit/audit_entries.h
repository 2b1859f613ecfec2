#pragma once

// What the page audit opens: every page of the window's page registry (the settings pages
// among them) with the arguments the sample data gives, the home frame's tabs, and the
// dialogs and sheets reachable without a network.
#include "base/json.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

namespace hz::audit {

class AuditedWindow;

struct Opened {
  bool shown = false;
  QString why;  // why it did not open
  std::function<void()> close;
  // Whether it is still what the window shows (a page that closed itself is not audited).
  std::function<bool()> present;
};

struct Entry {
  QString kind;  // "page", "settings", "tab", "dialog"
  QString name;  // the registry's name, or the dialog's
  std::function<Opened(AuditedWindow&)> open;
};

std::vector<Entry> auditEntries(AuditedWindow& window);
// The sample note's map in the mind-map editor, and a Word note in the Word editor, shown on
// the window's navigator.
Opened openMapEditorEntry(AuditedWindow& window);
Opened openWordNoteEntry(AuditedWindow& window);
// The arguments the audit opens a registered page with (the sample data's item it shows).
base::Json pageArgs(AuditedWindow& window, const QString& page);
// A page of the registry, with the arguments the sample data gives, shown on the navigator.
Opened openPageEntry(AuditedWindow& window, const QString& name);
// A mind-map window: the window as it opened on the sample note.
std::vector<Entry> mindMapWindowEntries(AuditedWindow& window);

// Registered pages and settings pages that no entry opens (nor the reviewed list of pages
// opened elsewhere names).
QStringList missingFromAudit(AuditedWindow& window, const std::vector<Entry>& entries);

}  // namespace hz::audit
