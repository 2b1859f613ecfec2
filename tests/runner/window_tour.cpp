// Opens a main window, a read-only main window and a mind-map window with the real
// application library and keeps them open, for looking at them under a display server.
#include "app_delegate.h"

#include <QTimer>

int main(int argc, char** argv) {
  hz::runner::HostApplication app(argc, argv);
  hz::runner::AppLibrary lib;
  if (!lib.load()) return 1;
  HzProcess* process = lib.processCreate(nullptr, nullptr);
  int rc = 0;
  {
    hz::runner::AppDelegate delegate(lib, process);
    delegate.launch();
    QTimer::singleShot(300, &delegate, [&delegate]() { delegate.newReadOnlyMainWindow(); });
    // Without a window manager every window would sit on the same spot: fan them out.
    QTimer::singleShot(1200, &delegate, [&delegate]() {
      int i = 0;
      for (auto* w : delegate.windows()) {
        w->resize(760, 480);
        w->move(40 + 320 * i, 40 + 190 * i);
        ++i;
      }
    });
    QTimer::singleShot(600, &delegate, [&delegate, &app]() {
      const QString args = app.arguments().value(1, QStringLiteral(R"({"type":"mind_map","title":"心力衰竭"})"));
      if (auto* w = delegate.createFurtherWindow(args)) w->show();
    });
    rc = QApplication::exec();
  }
  lib.processDestroy(process);
  return rc;
}
