/*
 * Shows a two-button glass dialog and turns the button pressed into a bool.
 */
#include "practice/ui/hand_in_ask.h"

#include "kit/ui/glass_dialog.h"

namespace hz::practice {

base::Task<bool> askHandIn(QWidget* over, QString text) {
  kit::GlassDialogBuilder builder = [text](kit::GlassDialogRoute& route) -> QWidget* {
    auto* r = &route;
    auto* stay = new kit::AppGlassDialogAction(QStringLiteral("继续答题"), [r] { r->close(QVariant(false)); });
    auto* go = new kit::AppGlassDialogAction(QStringLiteral("确认交卷"), [r] { r->close(QVariant(true)); }, true);
    return new kit::AppGlassAlertDialog(QStringLiteral("交卷确认"), text, QList<QWidget*>{stay, go});
  };
  const auto answer = co_await kit::showAppGlassDialog(over, std::move(builder));
  // `answer` is tested before it is read: a dialog that closed without one counts as "not
  // confirmed", so nothing is handed in by accident.
  co_return answer && answer->toBool();
}

}  // namespace hz::practice
