/*
 * Asks for a topic's link or note in a dialog, and opens a link after the checks its kind calls
 * for. The dialogs pass a builder to showAppGlassDialog and wait; their buttons answer by closing
 * the route, and a missing answer becomes nullopt or false. openNodeLink classifies the link,
 * turns down invalid, missing and runnable targets, asks through confirmOpen where needed, then
 * hands the address to the opener. Outcomes other than a cancelled question pass through
 * reported(), which shows the toast.
 */
#include "mindmap/panels_ui/mind_map_node_dialogs.h"

#include "kit/ui/app_toast.h"
#include "kit/ui/glass_dialog.h"
#include "kit/ui/glass_text_field.h"
#include "kit/ui/widget_style.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QVBoxLayout>

namespace hz::mindmap {

namespace {

constexpr int kNoteFieldWidth = 500;

QLabel* boldTitle(const QString& text, const kit::KitStyle& s) {
  auto* title = new QLabel(text);
  title->setTextFormat(Qt::PlainText);
  title->setFont(kit::kitFont(s.fonts.dialog.title));
  kit::setTextColor(title, s.colors.text);
  return title;
}

}  // namespace

// An emptied field that is confirmed comes back as an empty string, which is still a value. A
// caller must tell it apart from nullopt, which means the dialog was left without an answer.
base::Task<std::optional<QString>> showHyperlinkDialog(QPointer<QWidget> context, QString current) {
  // A named builder: a capturing lambda made inside the awaited call would not outlive it safely.
  const kit::GlassDialogBuilder builder = [current](kit::GlassDialogRoute& route) -> QWidget* {
    kit::GlassTextFieldOptions o;
    o.hintText = QStringLiteral("https://...");
    o.autofocus = true;
    auto* field = new kit::AppGlassTextField(o);
    field->setObjectName(QStringLiteral("hyperlinkField"));
    field->setText(current);
    // The callbacks hold guarded pointers: if the route or the field is already destroyed when one
    // runs, it does nothing.
    QPointer<kit::GlassDialogRoute> r(&route);
    QPointer<kit::AppGlassTextField> f(field);
    auto* cancel = new kit::AppGlassDialogAction(QStringLiteral("取消"), [r] {
      if (r) r->close();
    });
    auto* ok = new kit::AppGlassDialogAction(
        QStringLiteral("确定"),
        [r, f] {
          if (r && f) r->close(QVariant(f->text()));
        },
        true);
    return new kit::AppGlassAlertDialog(QStringLiteral("设置超链接"), field, {cancel, ok});
  };
  const std::optional<QVariant> answer = co_await kit::showAppGlassDialog(context, builder, true);
  if (!answer) co_return std::nullopt;
  co_return answer->toString();
}

base::Task<std::optional<QString>> showTextNoteDialog(QPointer<QWidget> context, QString current) {
  kit::GlassDialogOptions options;
  // The route is allowed 540, while the card below is limited to the field's 500 plus the style's
  // left and right padding. The two limits agree as long as those paddings add up to 40.
  options.maxWidth = kNoteFieldWidth + 40;
  const kit::GlassDialogBuilder builder = [current](kit::GlassDialogRoute& route) -> QWidget* {
    const kit::KitStyle s = kit::styleFor(&route);
    kit::GlassTextFieldOptions o;
    o.hintText = QStringLiteral("支持纯文本或 Markdown 格式...");
    o.maxLines = 10;
    o.minLines = 5;
    o.borderRadius = 12;
    o.autofocus = true;
    auto* field = new kit::AppGlassTextField(o);
    field->setObjectName(QStringLiteral("textNoteField"));
    field->setText(current);
    QPointer<kit::GlassDialogRoute> r(&route);
    QPointer<kit::AppGlassTextField> f(field);
    auto* cancel = new kit::AppGlassDialogAction(QStringLiteral("取消"), [r] {
      if (r) r->close();
    });
    auto* save = new kit::AppGlassDialogAction(
        QStringLiteral("保存"),
        [r, f] {
          if (r && f) r->close(QVariant(f->text()));
        },
        true);
    auto* card = new kit::AppGlassAlertDialog(boldTitle(QStringLiteral("编辑文本备注"), s), field, {cancel, save});
    // The field is 500 wide: the card is wider than an alert's.
    card->setMaximumWidth(kNoteFieldWidth + s.metrics.dialog.padding.left() + s.metrics.dialog.padding.right());
    return card;
  };
  const std::optional<QVariant> answer = co_await kit::showAppGlassDialog(context, builder, options);
  if (!answer) co_return std::nullopt;
  co_return answer->toString();
}

// True means that Qt could hand the request on; the application that receives it may still fail to
// show the target.
DesktopOpener systemDesktopOpener() {
  return [](const QUrl& url) { return QDesktopServices::openUrl(url); };
}

namespace {

// The target is held by reference across the await. That works because openNodeLink keeps it in
// its own coroutine frame until the answer is in.
base::Task<bool> confirmOpen(QPointer<QWidget> context, const LinkTarget& target) {
  const bool local = target.kind == LinkKind::localFile;
  const QString body = (local ? QStringLiteral("将使用系统默认应用打开本地文件：\n")
                              : QStringLiteral("此链接不是网页地址，确定要打开吗？\n")) +
                       (local ? target.path : target.shown);
  const kit::GlassDialogBuilder builder = [body](kit::GlassDialogRoute& route) -> QWidget* {
    QPointer<kit::GlassDialogRoute> r(&route);
    auto* cancel = new kit::AppGlassDialogAction(QStringLiteral("取消"), [r] {
      if (r) r->close(QVariant(false));
    });
    auto* open = new kit::AppGlassDialogAction(
        QStringLiteral("打开"),
        [r] {
          if (r) r->close(QVariant(true));
        },
        true);
    return new kit::AppGlassAlertDialog(QStringLiteral("打开链接"), body, {cancel, open});
  };
  const std::optional<QVariant> answer = co_await kit::showAppGlassDialog(context, builder, true);
  // A dialog dismissed without a button gives no answer, which counts as a no.
  co_return answer && answer->toBool();
}

// Passes the outcome through unchanged, so it can wrap any co_return. The toast is skipped when
// the outcome has no message or the context widget is gone, but the caller still gets the result.
LinkOpenOutcome reported(QPointer<QWidget> context, LinkOpenOutcome outcome) {
  const QString message = linkOutcomeMessage(outcome);
  if (!message.isEmpty() && context) kit::AppToast::show(context, message, kit::ToastKind::Warning);
  return outcome;
}

}  // namespace

base::Task<LinkOpenOutcome> openNodeLink(QPointer<QWidget> context, QString link, DesktopOpener opener) {
  const LinkTarget target = classifyLink(link);
  switch (target.kind) {
    case LinkKind::invalid: co_return reported(context, LinkOpenOutcome::invalidLink);
    case LinkKind::web:
      co_return reported(context, opener(target.url) ? LinkOpenOutcome::opened : LinkOpenOutcome::failed);
    case LinkKind::localFile:
      // Existence is checked first, so a path that leads nowhere is reported as missing and the
      // user is not asked about it.
      if (!QFileInfo::exists(target.path)) co_return reported(context, LinkOpenOutcome::missingFile);
      // Refused before asking: agreeing must never be what starts a program.
      if (isRunnableFile(target.path)) co_return reported(context, LinkOpenOutcome::refusedRunnable);
      break;
    case LinkKind::otherScheme: break;
  }
  // A refusal is returned without reported(), so answering no brings up no toast.
  if (!co_await confirmOpen(context, target)) co_return LinkOpenOutcome::cancelled;
  // The file may have been swapped while the question was open.
  if (target.kind == LinkKind::localFile && isRunnableFile(target.path)) {
    co_return reported(context, LinkOpenOutcome::refusedRunnable);
  }
  co_return reported(context, opener(target.url) ? LinkOpenOutcome::opened : LinkOpenOutcome::failed);
}

}  // namespace hz::mindmap
