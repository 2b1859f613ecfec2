#include <QtGlobal>

// Resources of a static library are registered by hand, once.
static void initShellAssets() { Q_INIT_RESOURCE(shell_assets); }

namespace hz::shell {

void initShellResources() {
  static const bool done = (initShellAssets(), true);
  (void)done;
}

}  // namespace hz::shell
