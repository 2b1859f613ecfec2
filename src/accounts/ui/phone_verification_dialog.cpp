/*
 * Asks for a phone number and a code in a glass dialog, and answers true once the code is
 * verified. PhoneVerificationDialog::show() builds the content with its two buttons and waits for
 * the route to close. In between, sendCode() and verifyAndProceed() run as spawned coroutines that
 * share busy_, so one request runs at a time. Judging the number and the code is left to
 * PhoneVerificationService, whose outcome supplies the toast text and decides whether to go on.
 * PhoneBinding is a thin front that opens the same dialog in Bind mode.
 */
#include "accounts/ui/phone_verification_dialog.h"

#include "kit/ui/box_look.h"

#include "accounts/core/phone_rules.h"
#include "accounts/ui/account_page_parts.h"
#include "accounts/ui/account_widgets.h"
#include "engine/engine.h"
#include "engine/ui/window_ui.h"
#include "kit/ui/glass_dialog.h"
#include "kit/ui/glass_text_field.h"
#include "kit/ui/widget_style.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace hz::accounts {

QString PhoneVerificationDialog::titleFor(PhoneVerificationMode mode) {
  switch (mode) {
    case PhoneVerificationMode::Bind: return QStringLiteral("绑定手机号码");
    case PhoneVerificationMode::Change: return QStringLiteral("更换绑定手机号");
    case PhoneVerificationMode::Verify: return QStringLiteral("安全验证");
  }
  // Reached only by a value outside the enum. The switch has no default, so compilers can warn
  // when a new mode is left out.
  return {};
}

QString PhoneVerificationDialog::noticeFor(PhoneVerificationMode mode, const QString& oldPhone) {
  switch (mode) {
    case PhoneVerificationMode::Bind: return QStringLiteral("根据相关规范要求，使用 AI 智能功能需完成手机实名认证。");
    case PhoneVerificationMode::Change:
      // Only Change puts the old number into the text, and only masked; without a number it falls
      // back to a general wording.
      if (!oldPhone.isEmpty())
        return QStringLiteral("当前已绑定手机号：") + phone_rules::maskPhone(oldPhone) +
               QStringLiteral("。更换后，原手机号将自动解除绑定。");
      return QStringLiteral("换绑后原手机号将自动解绑，请输入并验证您的新手机号码。");
    case PhoneVerificationMode::Verify: return QStringLiteral("为了您的账号安全，敏感操作前需验证原手机号码。");
  }
  return {};
}

// oldPhone is moved into the member, so the body must read oldPhone_; the parameter is no longer
// usable there.
PhoneVerificationDialog::PhoneVerificationDialog(engine::Engine& engine, engine::ui::WindowUi& ui,
                                                 kit::GlassDialogRoute& route, PhoneVerificationMode mode,
                                                 QString oldPhone, QWidget* parent)
    : QWidget(parent), engine_(engine), ui_(ui), route_(&route), mode_(mode), oldPhone_(std::move(oldPhone)) {
  setObjectName(QStringLiteral("PhoneVerificationDialog"));
  auto* v = new QVBoxLayout(this);
  v->setContentsMargins(0, 0, 0, 0);
  v->setSpacing(12);
  auto* notice = new QLabel(noticeFor(mode_, oldPhone_), this);
  notice->setTextFormat(Qt::PlainText);
  notice->setObjectName(QStringLiteral("notice"));
  notice->setWordWrap(true);
  notice->setFont(kit::kitFont(kit::FontSpec{13}));
  kit::useReadableText(notice, [](const kit::KitStyle& s) { return s.colors.info; });
  v->addWidget(notice);

  const bool change = mode_ == PhoneVerificationMode::Change;
  kit::GlassTextFieldOptions numberOptions;
  numberOptions.labelText = change ? QStringLiteral("新手机号码") : QStringLiteral("手机号码");
  numberOptions.hintText = change ? QStringLiteral("请输入新的11位手机号") : QStringLiteral("请输入11位大陆手机号");
  // Looser than the 11 digits in the hint, so this limit does not enforce the number's form; the
  // text goes to the service as typed.
  numberOptions.maxLength = 20;
  // Verify locks the field on the known number, so the user can't confirm a different one. If no
  // old number was passed, the field stays editable, since a locked empty field could never be
  // filled.
  const bool fixed = mode_ == PhoneVerificationMode::Verify && !oldPhone_.isEmpty();
  numberOptions.enabled = !fixed;
  number_ = new kit::AppGlassTextFormField(numberOptions, this);
  number_->setObjectName(QStringLiteral("numberField"));
  if (fixed) number_->setText(oldPhone_);
  v->addWidget(number_);

  kit::GlassTextFieldOptions codeOptions;
  codeOptions.labelText = QStringLiteral("验证码");
  codeOptions.hintText = QStringLiteral("6位数字验证码");
  codeOptions.maxLength = 6;
  code_ = new kit::AppGlassTextFormField(codeOptions, this);
  code_->setObjectName(QStringLiteral("codeField"));
  send_ = new CodeCountdownButton(QStringLiteral("获取验证码"), QStringLiteral("%1 秒"), AccountButton::Style::Outlined, this);
  send_->setObjectName(QStringLiteral("sendButton"));
  send_->setFixedHeight(48);
  send_->setMinimumWidth(110);
  connect(send_, &QAbstractButton::clicked, this, [this] { engine_.spawn(sendCode(), this); });
  v->addLayout(kit::fieldWithButton(code_, send_));

  refresh();
}

int PhoneVerificationDialog::countdown() const { return send_->secondsLeft(); }

bool PhoneVerificationDialog::countdownRunning() const { return send_->isCounting(); }

// Applies busy_ to both buttons, so it must be called after each change of the flag. primary_ is
// still null when the constructor calls this, because show() creates that button afterwards.
void PhoneVerificationDialog::refresh() {
  send_->setHeld(busy_);
  if (primary_) primary_->setEnabled(!busy_);
}

base::Task<> PhoneVerificationDialog::sendCode() {
  // A second click does nothing while a request is running or the countdown has seconds left.
  if (busy_ || send_->secondsLeft() > 0) co_return;
  // The dialog can be closed while the request is pending. The guarded pointer is tested right
  // after the wait, before any member is touched.
  QPointer<PhoneVerificationDialog> self(this);
  busy_ = true;
  refresh();
  const QString number = number_->text();
  const ActionOutcome outcome = co_await engine_.get<PhoneVerificationService>().sendCode(mode_, number, oldPhone_);
  if (!self) co_return;
  busy_ = false;
  if (outcome.done) {
    // The countdown starts only after a successful send, so a failed one can be retried at once.
    send_->start(kCountdownSeconds);
  }
  refresh();
  ui_.showToast(outcome.message, outcome.kind);
}

base::Task<> PhoneVerificationDialog::verifyAndProceed() {
  // busy_ is shared with sendCode(), so verifying can't start while a code is still being
  // requested.
  if (busy_) co_return;
  QPointer<PhoneVerificationDialog> self(this);
  busy_ = true;
  refresh();
  const QString number = number_->text();
  const QString code = code_->text();
  const ActionOutcome outcome = co_await engine_.get<PhoneVerificationService>().verify(mode_, number, code);
  if (!self) co_return;
  busy_ = false;
  refresh();
  ui_.showToast(outcome.message, outcome.kind);
  // Only success closes the dialog, and true becomes the result of show(). After a failure it
  // stays open with the typed text for another try.
  if (outcome.done && route_) route_->close(true);
}

base::Task<bool> PhoneVerificationDialog::show(engine::Engine& engine, engine::ui::WindowUi& ui, QWidget* context,
                                               PhoneVerificationMode mode, QString oldPhone) {
  engine::Engine* e = &engine;
  engine::ui::WindowUi* w = &ui;
  // Captures pointers and copies rather than references to the coroutine's parameters. The button
  // actions keep guarded pointers, so a late click finds null instead of a destroyed route or
  // dialog.
  const kit::GlassDialogBuilder builder = [e, w, mode, oldPhone](kit::GlassDialogRoute& route) -> QWidget* {
        QPointer<kit::GlassDialogRoute> r(&route);
        auto* content = new PhoneVerificationDialog(*e, *w, route, mode, oldPhone);
        const QString cancelText = mode == PhoneVerificationMode::Bind ? QStringLiteral("暂不绑定") : QStringLiteral("取消");
        const QString primaryText = mode == PhoneVerificationMode::Bind     ? QStringLiteral("立即绑定")
                                    : mode == PhoneVerificationMode::Change ? QStringLiteral("确认更换")
                                                                            : QStringLiteral("完成验证");
        auto* cancel = new kit::AppGlassDialogAction(cancelText, [r] { if (r) r->close(false); });
        QPointer<PhoneVerificationDialog> c(content);
        auto* primary = new kit::AppGlassDialogAction(primaryText, [e, c] {
          if (c) e->spawn(c->verifyAndProceed(), c);
        }, true);
        // From here on refresh() can disable the confirm button during a request.
        content->primary_ = primary;
        return new kit::AppGlassAlertDialog(titleFor(mode), content, QList<QWidget*>{cancel, primary});
  };
  const auto answer = co_await kit::showAppGlassDialog(context, builder, true);
  // Closing without an answer counts as false, the same as the cancel button; only a true answer
  // from verifyAndProceed() yields true.
  co_return answer && answer->toBool();
}

bool PhoneBinding::isPhoneBound() { return engine_.get<PhoneVerificationService>().isPhoneBound(); }

base::Task<bool> PhoneBinding::shouldPromptBindPhone() {
  co_return engine_.get<PhoneVerificationService>().shouldPromptBindPhone();
}

base::Task<bool> PhoneBinding::show(QWidget* parent) {
  // Bind mode never shows the old number, in the notice or in the field, so none is passed.
  const QString none;
  co_return co_await PhoneVerificationDialog::show(engine_, ui_, parent, PhoneVerificationMode::Bind, none);
}

}  // namespace hz::accounts
