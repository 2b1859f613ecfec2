/*
 * Asks the user whether a leftover draft should replace the open document. addDraftQuestion()
 * installs the question as a callback in the session's services; when called, it shows the dialog
 * and passes the answer back.
 */
#include "notes/ui/recovery_conflict_dialog.h"

#include "editing/core/document_session.h"

#include "kit/ui/glass_dialog.h"
#include "kit/ui/widget_style.h"

#include <QLabel>
#include <QPointer>

namespace hz::notes {

QString recoveryConflictText(const QString& kind, base::Timestamp updatedAt) {
  const QString local = updatedAt.toLocalIso8601();  // YYYY-MM-DDTHH:MM:…
  // Takes date and minutes from the ISO text: "2024-05-07T09:30:…" becomes "2024-05-07 09:30".
  const QString time = local.left(10) + QLatin1Char(' ') + local.mid(11, 5);
  return QStringLiteral("本机有一份 %1 自动留存、但没有保存成功的%2草稿。\n"
                        "它和当前打开的已保存版本不一致：可能之后在别的设备上保存过新版本，也可能来自另一份同名的%2。\n\n"
                        "恢复草稿会用草稿替换当前内容；保留当前版本会删除这份草稿。")
      .arg(time, kind);
}

base::Task<std::optional<bool>> showRecoveryConflictDialog(QWidget* context, QString kind, base::Timestamp updatedAt) {
  // Held by name: GCC 12 destroys a capturing temporary of a co_await expression twice.
  auto builder = [kind, updatedAt](kit::GlassDialogRoute& route) -> QWidget* {
    const kit::KitStyle s = kit::styleFor(&route);
    auto* text = new QLabel(recoveryConflictText(kind, updatedAt));
    text->setTextFormat(Qt::PlainText);
    text->setWordWrap(true);
    text->setFont(kit::kitFont(s.fonts.body));
    kit::setTextColor(text, s.colors.textSecondary);
    // The buttons hold a guarded pointer, so a click after the route is gone does nothing.
    QPointer<kit::GlassDialogRoute> r(&route);
    auto* keep = new kit::AppGlassDialogAction(QStringLiteral("保留当前版本"), [r]() { if (r) r->close(false); },
                                               false, true);
    auto* restore = new kit::AppGlassDialogAction(QStringLiteral("恢复草稿"), [r]() { if (r) r->close(true); }, true);
    return new kit::AppGlassAlertDialog(QStringLiteral("发现未保存的草稿"), text, QList<QWidget*>{keep, restore});
  };
  const auto answer = co_await kit::showAppGlassDialog(context, builder, false);
  // Closing without a button gives no value. That is kept apart from false, which by the dialog's
  // text deletes the draft.
  if (!answer) co_return std::nullopt;
  co_return answer->toBool();
}

void addDraftQuestion(editing::DocumentSessionServices& services, QWidget* page, const QString& noun) {
  // The callback may run after the page was destroyed; it then gives no answer and shows no
  // dialog.
  QPointer<QWidget> context(page);
  services.askRestore = [context, noun](base::Timestamp written) -> base::Task<std::optional<bool>> {
    if (!context) co_return std::nullopt;
    base::Task<std::optional<bool>> shown = showRecoveryConflictDialog(context, noun, written);
    co_return co_await std::move(shown);
  };
}

}  // namespace hz::notes
