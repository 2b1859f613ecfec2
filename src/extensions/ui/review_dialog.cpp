/*
 * Shows a form that sends an extension together with the user's contact details and an optional
 * remark through a submit hook supplied by the caller. The send button starts submit() as a
 * coroutine in scope_; it checks the contact, waits for the hook, reports the outcome and closes
 * the dialog. showReviewSubmissionDialog() opens the form over a window and supplies the close
 * hook that ties it to its route.
 */
#include "extensions/ui/review_dialog.h"

#include "kit/ui/glass_dialog.h"
#include "kit/ui/kit_paint.h"
#include "kit/ui/tap_card.h"
#include "kit/ui/widget_style.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace hz::extensions {

void ReviewSubmissionDialog::paintEvent(QPaintEvent*) {
  QPainter p(this);
  kit::paintDialogCard(p, this, 20);
}

ReviewSubmissionDialog::ReviewSubmissionDialog(ExtensionItem item, Deps deps, QWidget* parent)
    : QWidget(parent), item_(std::move(item)), deps_(std::move(deps)) {
  setObjectName(QStringLiteral("reviewSubmissionDialog"));
  setMaximumWidth(460);
  auto* v = new QVBoxLayout(this);
  v->setContentsMargins(20, 18, 20, 18);
  v->setSpacing(10);
  v->addWidget(kit::sizedLabel(QStringLiteral("提交优秀方案收编"), 17, true, this));
  auto* note = kit::sizedLabel(QStringLiteral("方案将提交给官方团队评估。核验通过后，将署名收录进扩展中心，供全体医学生使用。"), 12, false, this);
  note->setWordWrap(true);
  kit::followTextColor(note, [](const kit::KitStyle& s) { return s.colors.textCaption; });
  v->addWidget(note);
  contact_ = new QLineEdit(this);
  contact_->setObjectName(QStringLiteral("reviewContact"));
  contact_->setPlaceholderText(QStringLiteral("您的联系方式（手机号 / 微信 / 邮箱）"));
  v->addWidget(contact_);
  remark_ = new QPlainTextEdit(this);
  remark_->setObjectName(QStringLiteral("reviewRemark"));
  remark_->setPlaceholderText(QStringLiteral("方案设计心得或使用建议（选填）..."));
  // Room for about three lines plus 16 px for the frame and margins: a line spacing of 17 gives
  // 67.
  remark_->setFixedHeight(remark_->fontMetrics().lineSpacing() * 3 + 16);
  v->addWidget(remark_);
  auto* buttons = new QHBoxLayout();
  auto* cancel = new QPushButton(QStringLiteral("取消"), this);
  connect(cancel, &QPushButton::clicked, this, [this] {
    if (deps_.close) deps_.close();
  });
  auto* send = new QPushButton(QStringLiteral("确认提交"), this);
  send->setObjectName(QStringLiteral("reviewSubmit"));
  kit::useTintedPill(send, QColor(0x10, 0xB9, 0x81));
  connect(send, &QPushButton::clicked, this, [this] { scope_.spawn(submit()); });
  submit_ = send;
  buttons->addWidget(cancel);
  buttons->addWidget(send);
  v->addLayout(buttons);
}

// A contact is required and one of blanks alone counts as missing; the remark may be empty. The
// contact is checked first, so the user gets that message even when no submit hook is set.
base::Task<> ReviewSubmissionDialog::submit() {
  const QString contact = contact_->text().trimmed();
  if (contact.isEmpty()) {
    if (deps_.toast) deps_.toast(QStringLiteral("请留下您的联系方式以便官方核验"), true);
    co_return;
  }
  if (submitting_ || !deps_.submit) co_return;
  // The flag and the disabled button are set before the suspension, so a second call made while
  // the first one waits returns without sending.
  submitting_ = true;
  submit_->setEnabled(false);  // one submission per tap
  QPointer<ReviewSubmissionDialog> self(this);
  const QString remark = remark_->toPlainText().trimmed();
  auto sending = deps_.submit(contact, item_, remark);
  const bool taken = co_await sending;
  // The dialog may have been closed while the hook was running; then no member may be read, not
  // even the toast hook.
  if (!self) co_return;
  submitting_ = false;
  submit_->setEnabled(true);
  // Both answers end the same way, with a toast not marked as an error and the dialog closed;
  // `taken` only selects the wording.
  if (deps_.toast)
    deps_.toast(taken ? QStringLiteral("方案已成功送呈官方评估组，感谢您的贡献！") : QStringLiteral("已保存提交记录（远端服务同步中）"), false);
  if (deps_.close) deps_.close();
}

void showReviewSubmissionDialog(QWidget* context, ExtensionItem item, ReviewSubmissionDialog::Deps deps) {
  kit::GlassDialogOptions options;
  options.maxWidth = 460;
  kit::openAppGlassDialog(
      context,
      [item, deps](kit::GlassDialogRoute& route) -> QWidget* {
        ReviewSubmissionDialog::Deps d = deps;
        QPointer<kit::GlassDialogRoute> r(&route);
        // Replaces any `close` the caller passed. The guarded pointer makes the call harmless when
        // the route has already gone.
        d.close = [r] {
          if (r) r->close(std::nullopt);
        };
        return new ReviewSubmissionDialog(item, std::move(d));
      },
      options);
}

}  // namespace hz::extensions
