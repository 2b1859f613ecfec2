/*
 * Builds each dialog in a callback that gets a route, shows it through showAppGlassDialog and
 * waits for the value a button passes to the route's close. That value comes back as an optional
 * variant, which each function narrows to its own result. A dialog that ends without a value
 * counts as a refusal.
 */
#include "library/ui/library_dialogs.h"

#include "kit/ui/glass_dialog.h"
#include "kit/ui/glass_text_field.h"

namespace hz::library {

// The dialogs' builders are held by name: GCC 12 destroys a capturing temporary of a co_await
// expression twice.
base::Task<std::optional<QString>> askText(QWidget* context, QString title, QString hint, QString initial, QString ok) {
  kit::GlassDialogBuilder build = [title, hint, initial, ok](kit::GlassDialogRoute& route) {
    kit::GlassTextFieldOptions o;
    o.hintText = hint;
    auto* field = new kit::AppGlassTextField(o);
    field->setObjectName(QStringLiteral("libraryTextField"));
    field->setText(initial);
    // Both buttons keep this pointer, so the route must still exist when one of them is pressed.
    auto* r = &route;
    auto* cancel = new kit::AppGlassDialogAction(QStringLiteral("取消"), [r] { r->close(); });
    auto* save = new kit::AppGlassDialogAction(ok, [r, field] { r->close(QVariant(field->text().trimmed())); }, true);
    save->setObjectName(QStringLiteral("libraryDialogOk"));
    return new kit::AppGlassAlertDialog(title, field, QList<QWidget*>{cancel, save});
  };
  const auto answer = co_await kit::showAppGlassDialog(context, std::move(build));
  // Saving an empty field is still an answer: "  " comes back as an empty string, not as nullopt,
  // so callers must check for empty text themselves.
  if (!answer || !answer->canConvert<QString>()) co_return std::nullopt;
  co_return answer->toString();
}

base::Task<bool> confirmAction(QWidget* context, QString title, QString text, QString ok, bool destructive) {
  kit::GlassDialogBuilder build = [title, text, ok, destructive](kit::GlassDialogRoute& route) {
    auto* r = &route;
    auto* cancel = new kit::AppGlassDialogAction(QStringLiteral("取消"), [r] { r->close(QVariant(false)); });
    auto* yes = new kit::AppGlassDialogAction(ok, [r] { r->close(QVariant(true)); }, true, destructive);
    yes->setObjectName(QStringLiteral("libraryDialogOk"));
    return new kit::AppGlassAlertDialog(title, text, QList<QWidget*>{cancel, yes});
  };
  const auto answer = co_await kit::showAppGlassDialog(context, std::move(build));
  // No answer and an explicit false give the same result.
  co_return answer && answer->toBool();
}

}  // namespace hz::library
