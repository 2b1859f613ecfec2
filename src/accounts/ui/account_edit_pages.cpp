/*
 * Lays out the forms for changing nickname, login e-mail and password, and carries a press of
 * their save button through to closing the page. The nickname page works synchronously: it trims
 * the text, hands it to a callback and closes. The other two run coroutines that raise a flag,
 * refresh the buttons, await AccountCredentialsService, check that the page still exists, then
 * show the outcome as a toast. The page closes itself when the outcome is done; otherwise it stays
 * open with the input in place. In both, refresh() derives the widgets' state from the flags, so a
 * flag is changed first and refresh() is called after it.
 */
#include "accounts/ui/account_edit_pages.h"

#include "accounts/core/account_credentials_service.h"
#include "accounts/ui/account_page_parts.h"
#include "accounts/ui/account_widgets.h"
#include "engine/engine.h"
#include "engine/ui/navigator.h"
#include "engine/ui/window_ui.h"
#include "kit/ui/glass_text_field.h"
#include "kit/ui/widget_style.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QVBoxLayout>

namespace hz::accounts {

namespace {

// The page's column under its app bar.
QVBoxLayout* pageColumn(QWidget* page, AccountAppBar* bar) {
  // The outer layout has no margins, so the bar spans the full width while the body below takes
  // all the remaining height. The returned layout belongs to `body`: widgets added to it become
  // children of `body`, even though the callers create them with the page as parent. Code that
  // needs the page must therefore not rely on a field's direct parent.
  auto* outer = new QVBoxLayout(page);
  outer->setContentsMargins(0, 0, 0, 0);
  outer->setSpacing(0);
  outer->addWidget(bar);
  auto* body = new QWidget(page);
  auto* v = new QVBoxLayout(body);
  v->setContentsMargins(20, 12, 20, 24);
  v->setSpacing(14);
  outer->addWidget(body, 1);
  // The arrow pops without the check closePage makes, because it can be pressed only while its own
  // page is in view. With `page` as the context object the connection ends when the page is
  // destroyed.
  QObject::connect(bar, &AccountAppBar::backRequested, page, [page] {
    if (auto* nav = navigatorOf(page)) nav->pop();
  });
  return v;
}

// Closes the page only while it is still on top. A save may finish after the user has gone back or
// opened something above this page, and a plain pop would then remove a different page. Without a
// Navigator among the ancestors nothing happens.
void closePage(QWidget* page) {
  if (auto* nav = navigatorOf(page)) {
    if (nav->top() == page) nav->pop();
  }
}

// Gathers the options first because the field takes them in its constructor. `obscure` sets just
// the starting state; the password page changes it later through setObscured.
kit::AppGlassTextFormField* textField(QWidget* parent, const QString& name, const QString& hint, const QString& label,
                                      bool autofocus = false, QWidget* suffix = nullptr, bool obscure = false) {
  kit::GlassTextFieldOptions o;
  o.hintText = hint;
  o.labelText = label;
  o.autofocus = autofocus;
  o.suffix = suffix;
  o.obscureText = obscure;
  auto* f = new kit::AppGlassTextFormField(o, parent);
  f->setObjectName(name);
  return f;
}

}  // namespace

// ---- Nickname ----

EditNicknamePage::EditNicknamePage(const QString& currentNickname, std::function<void(const QString&)> onSaved,
                                   QWidget* parent)
    : QWidget(parent), onSaved_(std::move(onSaved)) {
  setObjectName(QStringLiteral("EditNicknamePage"));
  auto* bar = new AccountAppBar(QStringLiteral("更改昵称"), this);
  AccountButton* done = bar->addAction(QStringLiteral("完成"));
  done->setObjectName(QStringLiteral("doneButton"));
  connect(done, &QAbstractButton::clicked, this, &EditNicknamePage::save);
  QVBoxLayout* v = pageColumn(this, bar);
  field_ = textField(this, QStringLiteral("nicknameField"), QStringLiteral("请输入昵称"), QString(), true);
  field_->setText(currentNickname);
  v->addWidget(field_);
  v->addWidget(hintLabel(QStringLiteral("好的昵称能让朋友更容易记住你。"), this));
  v->addStretch(1);
}

// Text of blanks alone is ignored and the page stays open; "  Lin  " is handed on as "Lin". The
// callback runs while the page is still there and must not delete it, since closePage uses the
// page afterwards.
void EditNicknamePage::save() {
  const QString nickname = field_->text().trimmed();
  if (nickname.isEmpty()) return;
  if (onSaved_) onSaved_(nickname);
  closePage(this);
}

void EditNicknamePage::paintEvent(QPaintEvent*) {
  QPainter p(this);
  paintAccountBackground(p, this);
}

// ---- E-mail ----

ChangeEmailPage::ChangeEmailPage(engine::Engine& engine, engine::ui::WindowUi& ui, QString currentEmail,
                                 std::function<void(const QString&)> onEmailChanged, QWidget* parent)
    : QWidget(parent), engine_(engine), ui_(ui), currentEmail_(std::move(currentEmail)),
      onEmailChanged_(std::move(onEmailChanged)) {
  setObjectName(QStringLiteral("ChangeEmailPage"));
  // An empty current address means that none is bound yet. This one test selects the title, the
  // hint and the save label, and decides whether the current address is shown at all.
  const bool moving = !currentEmail_.isEmpty();
  auto* bar = new AccountAppBar(moving ? QStringLiteral("换绑登录邮箱") : QStringLiteral("绑定登录邮箱"), this);
  QVBoxLayout* v = pageColumn(this, bar);
  if (moving) {
    auto* current = new PageLabel(QStringLiteral("当前登录邮箱：") + currentEmail_, PageLabel::Tone::Secondary, this);
    current->setObjectName(QStringLiteral("currentEmail"));
    v->addWidget(current);
  }
  address_ = textField(this, QStringLiteral("addressField"), QStringLiteral("请输入新的登录邮箱"),
                       QStringLiteral("新邮箱地址"), true);
  v->addWidget(address_);
  code_ = textField(this, QStringLiteral("codeField"), QStringLiteral("请输入6位验证码"), QStringLiteral("新邮箱验证码"));
  send_ = new CodeCountdownButton(QStringLiteral("获取验证码"), QStringLiteral("%1秒"), AccountButton::Style::Outlined, this);
  send_->setObjectName(QStringLiteral("sendButton"));
  send_->setMinimumWidth(120);
  connect(send_, &QAbstractButton::clicked, this, [this] { engine_.spawn(sendOtp(), this); });
  v->addLayout(kit::fieldWithButton(code_, send_));
  v->addWidget(hintLabel(
      moving ? QStringLiteral("提示：为了保障您的账号安全，换绑登录邮箱需验证新邮箱。换绑成功后，该账号将完全迁移至新邮箱名下。若您的系统启用了邮件确认链接，亦可直接点击邮件中的确认链接完成验证。")
             : QStringLiteral("提示：验证码将发送至您输入的新邮箱，请查收并填入6位验证码完成绑定。"),
      this));
  save_ = new AccountButton(moving ? QStringLiteral("确认换绑") : QStringLiteral("立即绑定"), AccountButton::Style::Filled, this);
  save_->setObjectName(QStringLiteral("saveButton"));
  save_->setFixedHeight(52);
  connect(save_, &QAbstractButton::clicked, this, [this] { engine_.spawn(handleSave(), this); });
  v->addWidget(save_);
  v->addStretch(1);

  // Has to come after send_ and save_ are created, because refresh() uses both without a null
  // check.
  refresh();
}

int ChangeEmailPage::countdown() const { return send_->secondsLeft(); }

bool ChangeEmailPage::countdownRunning() const { return send_->isCounting(); }

// send_ is blocked through setHeld and not setEnabled: the countdown button works out its enabled
// state again at each tick and would overwrite a direct setEnabled. save_ has no countdown, so it
// is switched directly.
void ChangeEmailPage::refresh() {
  send_->setBusy(sending_);
  send_->setHeld(sending_);
  save_->setBusy(saving_);
  save_->setEnabled(!saving_);
}

// Refuses to run while a request is under way or seconds are left, which also covers callers other
// than the button.
base::Task<> ChangeEmailPage::sendOtp() {
  if (sending_ || send_->secondsLeft() > 0) co_return;
  // The page can be destroyed while the coroutine is suspended. This pointer then turns null, and
  // the check after the await must come before any member is used, ui_ included.
  QPointer<ChangeEmailPage> self(this);
  sending_ = true;
  refresh();
  const QString address = address_->text();
  const ActionOutcome outcome = co_await engine_.get<AccountCredentialsService>().sendEmailChangeCode(address, currentEmail_);
  if (!self) co_return;
  sending_ = false;
  // The wait of 60 seconds starts only when the code went out; after a failure the button is free
  // again at once. codeSent_ stays true from then on and is passed along by handleSave.
  if (outcome.done) {
    codeSent_ = true;
    send_->start(60);
  }
  refresh();
  ui_.showToast(outcome.message, outcome.kind);
}

base::Task<> ChangeEmailPage::handleSave() {
  if (saving_) co_return;
  QPointer<ChangeEmailPage> self(this);
  // The address is read once, before the await, so the address confirmed and the one reported to
  // onEmailChanged_ are the same even if the field is edited meanwhile.
  const QString address = address_->text().trimmed();
  saving_ = true;
  refresh();
  const QString code = code_->text();
  const ActionOutcome outcome =
      co_await engine_.get<AccountCredentialsService>().confirmEmailChange(address, code, codeSent_, currentEmail_);
  if (!self) co_return;
  saving_ = false;
  refresh();
  ui_.showToast(outcome.message, outcome.kind);
  // saving_ has been cleared by now, so after a failure the user can correct the input and press
  // save again.
  if (!outcome.done) co_return;
  if (onEmailChanged_) onEmailChanged_(address);
  closePage(this);
}

void ChangeEmailPage::paintEvent(QPaintEvent*) {
  QPainter p(this);
  paintAccountBackground(p, this);
}

// ---- Password ----

ChangePasswordPage::ChangePasswordPage(engine::Engine& engine, engine::ui::WindowUi& ui, QWidget* parent)
    : QWidget(parent), engine_(engine), ui_(ui) {
  setObjectName(QStringLiteral("ChangePasswordPage"));
  auto* bar = new AccountAppBar(QStringLiteral("设置 / 修改登录密码"), this);
  QVBoxLayout* v = pageColumn(this, bar);

  // Who asks for a new password proves to be the account first.
  current_ = textField(this, QStringLiteral("currentField"), QStringLiteral("请输入当前登录密码"), QStringLiteral("当前密码"),
                       true, nullptr, true);
  v->addWidget(current_);
  code_ = textField(this, QStringLiteral("reauthCodeField"), QStringLiteral("请输入验证码"), QStringLiteral("身份验证码"));
  sendCode_ = new AccountButton(QStringLiteral("获取验证码"), AccountButton::Style::Outlined, this);
  sendCode_->setObjectName(QStringLiteral("sendCodeButton"));
  sendCode_->setMinimumWidth(120);
  connect(sendCode_, &QAbstractButton::clicked, this, [this] { engine_.spawn(sendCode(), this); });
  v->addLayout(kit::fieldWithButton(code_, sendCode_));
  switchProof_ = new AccountButton(QString(), AccountButton::Style::Link, this);
  switchProof_->setObjectName(QStringLiteral("switchProofButton"));
  connect(switchProof_, &QAbstractButton::clicked, this, [this] { useCode(!byCode_); });
  v->addWidget(switchProof_, 0, Qt::AlignLeft);

  // Makes the button that shows or hides one password. The lambda copies the pointer to the flag,
  // not the flag, so it flips the page's own member; that member lives as long as the page, which
  // is the connection's context. Both buttons are made before the password fields because they are
  // passed in as suffixes.
  auto eye = [this](bool* flag) {
    auto* b = new AccountButton({}, AccountButton::Style::Icon);
    b->setFixedSize(36, 36);
    connect(b, &QAbstractButton::clicked, this, [this, flag] {
      *flag = !*flag;
      refresh();
    });
    return b;
  };
  passwordEye_ = eye(&passwordObscured_);
  confirmEye_ = eye(&confirmObscured_);
  password_ = textField(this, QStringLiteral("passwordField"), QStringLiteral("请输入至少 6 位的新密码"),
                        QStringLiteral("新密码"), false, passwordEye_, true);
  confirm_ = textField(this, QStringLiteral("confirmField"), QStringLiteral("请再次输入新密码"), QStringLiteral("确认新密码"),
                       false, confirmEye_, true);
  v->addWidget(password_);
  v->addWidget(confirm_);
  v->addWidget(hintLabel(
      QStringLiteral("提示：设置独立登录密码后，您即可直接使用当前邮箱和该密码登录。如果您此前是通过 Apple 登录注册的，后续依然可以随时使用 Apple 一键登录，两种方式均可正常登录本账号。"),
      this));
  save_ = new AccountButton(QStringLiteral("保存新密码"), AccountButton::Style::Filled, this);
  save_->setObjectName(QStringLiteral("saveButton"));
  save_->setFixedHeight(52);
  connect(save_, &QAbstractButton::clicked, this, [this] { engine_.spawn(handleSave(), this); });
  v->addWidget(save_);
  v->addStretch(1);
  // An account without a password of its own proves itself by a code.
  byCode_ = !engine_.get<AccountCredentialsService>().hasLoginAddress();
  // Runs last because it touches nearly all the widgets built above. It also gives switchProof_
  // its first text and hides the proof that does not apply.
  refresh();
}

// Changes only which proof is shown. Text typed into the other field stays there, but handleSave
// sends the proof that is active at that moment.
void ChangePasswordPage::useCode(bool byCode) {
  byCode_ = byCode;
  refresh();
}

// The link names the alternative, not the current choice: while the code is in use it offers the
// password, and the other way round.
void ChangePasswordPage::refresh() {
  current_->setVisible(!byCode_);
  code_->setVisible(byCode_);
  sendCode_->setVisible(byCode_);
  switchProof_->setText(byCode_ ? QStringLiteral("使用当前密码验证") : QStringLiteral("忘记当前密码？通过验证码验证"));
  password_->setObscured(passwordObscured_);
  confirm_->setObscured(confirmObscured_);
  passwordEye_->setGlyph(passwordObscured_ ? AccountButton::Glyph::EyeOff : AccountButton::Glyph::Eye);
  confirmEye_->setGlyph(confirmObscured_ ? AccountButton::Glyph::EyeOff : AccountButton::Glyph::Eye);
  save_->setBusy(saving_);
  save_->setEnabled(!saving_);
}

// Takes nothing from the form, unlike sendOtp, which sends to a typed address.
base::Task<> ChangePasswordPage::sendCode() {
  QPointer<ChangePasswordPage> self(this);
  sendCode_->setBusy(true);
  const ActionOutcome outcome = co_await engine_.get<AccountCredentialsService>().sendReauthenticationCode();
  if (!self) co_return;
  sendCode_->setBusy(false);
  ui_.showToast(outcome.message, outcome.kind);
}

base::Task<> ChangePasswordPage::handleSave() {
  if (saving_) co_return;
  QPointer<ChangePasswordPage> self(this);
  saving_ = true;
  refresh();
  // Passwords as typed: blanks at either end are part of them.
  QString proof = current_->text();
  if (byCode_) proof = code_->text();
  const QString password = password_->text();
  const QString confirm = confirm_->text();
  // The new password and its repetition both go to the service unchecked; a refusal comes back as
  // the outcome's message. byCode_ tells the service how to read `proof`, so the two must be taken
  // from the same state, before suspending.
  const ActionOutcome outcome =
      co_await engine_.get<AccountCredentialsService>().changePassword(proof, byCode_, password, confirm);
  if (!self) co_return;
  saving_ = false;
  refresh();
  ui_.showToast(outcome.message, outcome.kind);
  if (outcome.done) closePage(this);
}

void ChangePasswordPage::paintEvent(QPaintEvent*) {
  QPainter p(this);
  paintAccountBackground(p, this);
}

}  // namespace hz::accounts
