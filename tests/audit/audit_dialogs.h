#pragma once

// The dialogs and sheets of the page audit, and the list of every place in the sources that
// opens one through the kit, so that a new dialog cannot be left out unnoticed.
#include "audit_entries.h"

#include "base/json.h"
#include "base/task.h"

#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

namespace hz::audit {

class AuditedWindow;

// Closes every dialog and sheet over the window and waits until they are gone.
void closeAllRoutes(QWidget* root);

// Runs `task` on the window's engine (a dialog's flow, left to the audit to answer).
void runOnWindow(AuditedWindow& window, base::Task<> task);
template <class T>
void runOnWindow(AuditedWindow& window, base::Task<T> task) {
  runOnWindow(window, [](base::Task<T> t) -> base::Task<> { co_await std::move(t); }(std::move(task)));
}

// Dialogs of the main window, each over the page it belongs to.
std::vector<Entry> dialogEntries(AuditedWindow& window);
// Dialogs reached through the flow of the page that asks them (a running question set, the
// assistant's workspace, a narrow canvas, a picture bank's player).
std::vector<Entry> dialogFlowEntriesB(AuditedWindow& window);

// Shows the page `pageName` of the window's page registry over its navigator: the page (null
// when the registry made none), and the close that takes every dialog and every page over the
// home frame away again.
struct PushedPage {
  QWidget* page = nullptr;
  std::function<void()> close;
};
PushedPage pushRegistryPage(AuditedWindow& window, const QString& pageName, const base::Json& args);

// Dialogs asked in the middle of a flow (the accounts, library, import, mind-map, NeuroLab,
// Word and PDF ones, the extension centre's, the block library's and the bank download's):
// each reached by driving what comes before it.
std::vector<Entry> dialogFlowEntriesA(AuditedWindow& window);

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

}  // namespace hz::audit
