/*
 * Asks for a note's title and text in a glass dialog, saves it through the given QuickNotes and
 * reports the result as a toast. The fields write each change into two locals of the coroutine, so
 * the text is still there once the dialog has closed. The page is checked again after both waits,
 * because it can be closed during either.
 */
#include "assistant/studio_ui/quick_note_dialog.h"

#include "kit/ui/app_toast.h"
#include "kit/ui/glass_dialog.h"
#include "kit/ui/glass_text_field.h"

#include <QPointer>
#include <QVBoxLayout>
#include <QVariant>
#include <QWidget>

namespace hz::assistant {

base::Task<QuickNoteOutcome> showCreateQuickNoteDialog(QWidget* context, QuickNotes& notes, QuickNoteDialogRequest request,
                                                      std::function<void(kit::ToastKind, const QString&)> toast) {
  QPointer<QWidget> page(context);
  QString title = request.initialTitle;
  QString body = request.initialContent;
  // Held by name: GCC 12 destroys a capturing temporary of a co_await expression twice.
  kit::GlassDialogBuilder builder = [&title, &body](kit::GlassDialogRoute& route) -> QWidget* {
    auto* r = &route;
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    kit::GlassTextFieldOptions t;
    t.hintText = QStringLiteral("输入笔记标题...");
    t.autofocus = true;
    // Refers to the coroutine's local, which stays alive while the dialog is awaited.
    t.onChanged = [&title](const QString& s) { title = s; };
    auto* tf = new kit::AppGlassTextField(t, content);
    tf->setObjectName(QStringLiteral("quickNoteTitleField"));
    tf->setText(title);
    column->addWidget(tf);
    kit::GlassTextFieldOptions b;
    b.hintText = QStringLiteral("输入笔记内容 (支持 Markdown)...");
    b.minLines = 5;
    b.maxLines = 7;
    b.onChanged = [&body](const QString& s) { body = s; };
    auto* bf = new kit::AppGlassTextField(b, content);
    bf->setObjectName(QStringLiteral("quickNoteBodyField"));
    bf->setText(body);
    column->addWidget(bf);
    // The two buttons close with false and true; the code after the wait reads that answer to tell
    // cancelling from saving.
    auto* cancel = new kit::AppGlassDialogAction(QStringLiteral("取消"), [r] { r->close(QVariant(false)); });
    auto* save = new kit::AppGlassDialogAction(QStringLiteral("保存笔记"), [r] { r->close(QVariant(true)); }, true);
    return new kit::AppGlassAlertDialog(QStringLiteral("创建研读笔记"), content, QList<QWidget*>{cancel, save});
  };
  const auto answer = co_await kit::showAppGlassDialog(context, builder);
  // A closed page, a dialog dismissed without an answer, a cancel and a blank body all end here
  // with a default outcome and nothing saved. A blank title is passed on to save.
  if (!page || !answer || !answer->toBool() || body.trimmed().isEmpty()) co_return QuickNoteOutcome{};
  QuickNoteOutcome out = co_await notes.save(request.active, title, body, request.selectedCount);
  // The save has finished by now, so its outcome is returned even when there is no page left to
  // show a toast on.
  if (!page || out.message.isEmpty()) co_return out;
  // An outcome marked both error and warning is shown as an error.
  const kit::ToastKind kind = out.isError     ? kit::ToastKind::Error
                              : out.isWarning ? kit::ToastKind::Warning
                                              : kit::ToastKind::Success;
  // The caller's toast callback replaces the standard toast on the page, so one message appears,
  // not two.
  if (toast) toast(kind, out.message);
  else kit::AppToast::showKind(page, out.message, kind);
  co_return out;
}

}  // namespace hz::assistant
