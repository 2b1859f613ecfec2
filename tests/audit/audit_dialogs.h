#pragma once

// The dialogs and sheets of the page audit, and the list of every place in the sources that
// opens one through the kit, so that a new dialog cannot be left out unnoticed.
#include "audit_entries.h"

#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>

#include <vector>

namespace hz::audit {

class AuditedWindow;

// Dialogs of the main window, each over the page it belongs to.
std::vector<Entry> dialogEntries(AuditedWindow& window);
// Dialogs asked in the middle of a flow (the accounts, library, import, mind-map, NeuroLab,
// Word and PDF ones, the extension centre's, the block library's and the bank download's):
// each reached by driving what comes before it.
std::vector<Entry> dialogFlowEntriesA(AuditedWindow& window);

// Closes every dialog and sheet over the window's root, and waits until they are gone.
void closeAllRoutes(QWidget* root);

// Records, while it lives, where every dialog or sheet shown was opened in the sources.
class RouteRecorder : public QObject {
 public:
  RouteRecorder();
  ~RouteRecorder() override;
  const QSet<QString>& openedAt() const { return sites_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QSet<QString> sites_;
};

// A place in the sources that opens a dialog or sheet: its file and the function around it.
struct DialogSite {
  QString file;      // "src/…/x.cpp"
  QString function;  // the qualified name of the function the call is in
  int line = 0;
  QString key() const { return file + QStringLiteral(" ") + function; }
};

// Every call of the kit's dialog and sheet functions under `sourceRoot`/src (the kit's own
// definitions left out).
std::vector<DialogSite> dialogSites(const QString& sourceRoot);
// The site a route's `openedAt` ("src/…:line") names, among `sites`; null when none.
const DialogSite* siteAt(const std::vector<DialogSite>& sites, const QString& openedAt);

// Places the audit cannot open without a network or a flow it does not run, and why.
const QHash<QString, QString>& dialogsOpenedElsewhere();

}  // namespace hz::audit
