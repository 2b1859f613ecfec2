#include "library/ui/library_dialogs.h"

#include "kit/ui/glass_dialog.h"
#include "kit/ui/glass_text_field.h"

namespace hz::library {

base::Task<std::optional<QString>> askText(QWidget* context, QString title, QString hint, QString initial, QString ok) {
  const auto answer = co_await kit::showAppGlassDialog(context, [title, hint, initial, ok](kit::GlassDialogRoute& route) {
    kit::GlassTextFieldOptions o;
    o.hintText = hint;
    auto* field = new kit::AppGlassTextField(o);
    field->setObjectName(QStringLiteral("libraryTextField"));
    field->setText(initial);
    auto* r = &route;
    auto* cancel = new kit::AppGlassDialogAction(QStringLiteral("取消"), [r] { r->close(); });
    auto* save = new kit::AppGlassDialogAction(ok, [r, field] { r->close(QVariant(field->text().trimmed())); }, true);
    save->setObjectName(QStringLiteral("libraryDialogOk"));
    return new kit::AppGlassAlertDialog(title, field, QList<QWidget*>{cancel, save});
  });
  if (!answer || !answer->canConvert<QString>()) co_return std::nullopt;
  co_return answer->toString();
}

base::Task<bool> confirmAction(QWidget* context, QString title, QString text, QString ok, bool destructive) {
  const auto answer = co_await kit::showAppGlassDialog(context, [title, text, ok, destructive](kit::GlassDialogRoute& route) {
    auto* r = &route;
    auto* cancel = new kit::AppGlassDialogAction(QStringLiteral("取消"), [r] { r->close(QVariant(false)); });
    auto* yes = new kit::AppGlassDialogAction(ok, [r] { r->close(QVariant(true)); }, true, destructive);
    yes->setObjectName(QStringLiteral("libraryDialogOk"));
    return new kit::AppGlassAlertDialog(title, text, QList<QWidget*>{cancel, yes});
  });
  co_return answer && answer->toBool();
}

}  // namespace hz::library
