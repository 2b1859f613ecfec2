/*
 * Builds the sign-in page and keeps its widgets in step with its state. All fields and buttons are
 * created once, in build(), and refresh() then derives texts, visibility and enabled states from
 * the mode, the code and busy flags and a few others. Click handlers change those flags and call
 * refresh(), directly or through setMode, setBusy or startTimer60, or spawn one of the sign-in
 * coroutines. A listener on the backend client picks up sign-ins that finish outside the page, and
 * goBack() undoes one step at a time.
 */
#include "accounts/ui/login_page.h"

#include "accounts/core/login_rules.h"
#include "accounts/core/passkey_service.h"
#include "accounts/core/profile_cache.h"
#include "accounts/ui/account_widgets.h"
#include "base/log.h"
#include "engine/engine.h"
#include "engine/ui/window_ui.h"
#include "kit/ui/glass_dialog.h"
#include "kit/ui/glass_text_field.h"
#include "kit/ui/kit_paint.h"
#include "net/backend_client.h"
#include "seams/ui/app_ready_seam.h"

#include <QCheckBox>
#include <QDesktopServices>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QRegularExpressionValidator>
#include <QScrollArea>

namespace hz::accounts {

namespace {

QLabel* makeLabel(const QString& text, const kit::FontSpec& font, QWidget* parent) {
  auto* l = new QLabel(text, parent);
  l->setTextFormat(Qt::PlainText);
  l->setFont(kit::kitFont(font));
  l->setAlignment(Qt::AlignCenter);
  l->setWordWrap(true);
  return l;
}

// Puts the left widgets and the right widgets at opposite ends with a stretch between them. An
// empty left list pushes the others to the right edge.
QWidget* row(QWidget* parent, std::initializer_list<QWidget*> left, std::initializer_list<QWidget*> right) {
  auto* w = new QWidget(parent);
  auto* h = new QHBoxLayout(w);
  h->setContentsMargins(4, 0, 4, 0);
  for (QWidget* c : left) h->addWidget(c);
  h->addStretch(1);
  for (QWidget* c : right) h->addWidget(c);
  return w;
}

}  // namespace

// The match is exact and case-sensitive; other names give nullopt, so the caller chooses the
// default.
std::optional<AuthMode> LoginPage::parseMode(const QString& name) {
  if (name == QLatin1String("login")) return AuthMode::Login;
  if (name == QLatin1String("register")) return AuthMode::Register;
  if (name == QLatin1String("forgotPassword")) return AuthMode::ForgotPassword;
  if (name == QLatin1String("setPassword")) return AuthMode::SetPassword;
  return std::nullopt;
}

QUrl LoginPage::webPage(const QString& path) {
  QString base = qEnvironmentVariable("HZ_WEB_URL", QStringLiteral("https://www.dravemo.com"));
  while (base.endsWith(QLatin1Char('/'))) base.chop(1);
  // The paths passed in begin with a slash, so trailing ones are cut from the base first: a base
  // ending in "//" loses both.
  return QUrl(base + path);
}

LoginPage::LoginPage(engine::Engine& engine, engine::ui::WindowUi& ui, AuthMode initialMode, QWidget* parent)
    : QWidget(parent), engine_(engine), ui_(ui), service_(engine.get<SignInService>()), mode_(initialMode) {
  setFocusPolicy(Qt::ClickFocus);
  // Must come before the code below: the quick login setup, the listener and refresh() all use the
  // widgets it creates.
  build();

  browserTimeout_.setSingleShot(true);
  // Five minutes, in milliseconds. signInWithApple starts the timer and a SignedIn change stops
  // it.
  browserTimeout_.setInterval(300 * 1000);
  connect(&browserTimeout_, &QTimer::timeout, this, [this]() {
    if (!isVisible() || !busy_) return;
    setBusy(false);
    toast(sign_in_texts::browserTimeout(), kit::ToastKind::Warning);
  });

  // Quick login is offered for the last account that enabled it.
  if (const auto account = service_.quickLoginAccount()) {
    passkeyAvailable_ = true;
    passkeyAccount_ = *account;
    // Only an empty field is filled in, so text that is already there is kept.
    if (account_->text().isEmpty()) account_->setText(*account);
  }

  engine.get<net::BackendClient>().onAuthStateChange(this, [this](const net::AuthChange& change) {
    if (change.event != net::AuthEvent::SignedIn) return;
    // Each test leaves the event to someone else. A hidden page must not navigate, and a running
    // main step or routing already handles its own sign-in. Outside Login mode, verifying a code
    // may sign the user in while the page still has a profile or a new password to ask for.
    if (!isVisible() || navigating_ || mainRunning_ || mode_ != AuthMode::Login) return;
    browserTimeout_.stop();
    if (change.session) onSignedIn(change.session->user.id);
  });
  refresh();
}

LoginPage::~LoginPage() = default;

// The calls to the builders fix the order from top to bottom. applyColours() comes last because it
// touches labels from several of them.
void LoginPage::build() {
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  scroll_ = new QScrollArea(this);
  scroll_->setFrameShape(QFrame::NoFrame);
  scroll_->setWidgetResizable(true);
  scroll_->viewport()->setAutoFillBackground(false);
  kit::useThinScrollBars(scroll_);
  outer->addWidget(scroll_);

  auto* content = new QWidget;
  content->setAutoFillBackground(false);
  auto* centre = new QHBoxLayout(content);
  centre->setContentsMargins(24, 48, 24, 32);
  column_ = new QWidget(content);
  centre->addWidget(column_, 0, Qt::AlignTop | Qt::AlignHCenter);
  scroll_->setWidget(content);

  auto* v = new QVBoxLayout(column_);
  v->setContentsMargins(0, 0, 0, 0);
  v->setSpacing(14);
  buildHeader(v);
  buildFields(v);
  buildAgreement(v);
  buildActions(v);
  buildSwitches(v);
  v->addStretch(1);
  buildBackArrow();
  applyColours();
}

void LoginPage::buildHeader(QVBoxLayout* v) {
  const kit::KitFonts::Page fonts = kit::styleFor(this).fonts.page;
  icon_ = new QWidget(column_);
  icon_->setFixedSize(72, 72);
  // The icon is a plain QWidget; eventFilter() paints it.
  icon_->installEventFilter(this);
  v->addWidget(icon_, 0, Qt::AlignHCenter);
  title_ = makeLabel({}, fonts.title, column_);
  subtitle_ = makeLabel({}, fonts.subtitle, column_);
  v->addWidget(title_);
  v->addWidget(subtitle_);
  v->addSpacing(12);
}

// Creates the fields of every mode side by side in one column. Which of them are seen is decided
// later by refresh(), so text typed in one mode survives a change to another unless a handler
// clears it.
void LoginPage::buildFields(QVBoxLayout* v) {
  using kit::AppGlassTextFormField;
  using kit::GlassTextFieldOptions;
  GlassTextFieldOptions acc;
  acc.labelText = QStringLiteral("邮箱地址或手机号");
  acc.validator = [](const QString& t) { return login_rules::validateAccount(t); };
  account_ = new AppGlassTextFormField(acc, column_);
  account_->setObjectName(QStringLiteral("accountField"));
  // Leaving the field may add the "+86 " prefix.
  connect(account_, &kit::AppGlassTextField::focusLeft, this, [this]() {
    // The text is written back only when it differs, so a field that needs no prefix is left
    // untouched.
    const QString prefixed = login_rules::withChinaPrefix(account_->text());
    if (prefixed != account_->text()) account_->setText(prefixed);
  });
  v->addWidget(account_);

  auto* toPassword = new AccountButton(QStringLiteral("密码登录"), AccountButton::Style::Link);
  connect(toPassword, &QAbstractButton::clicked, this, [this]() { setCodeLogin(false); });
  toPasswordRow_ = row(column_, {}, {toPassword});
  v->addWidget(toPasswordRow_);

  GlassTextFieldOptions pw;
  pw.obscureText = true;
  pw.labelText = QStringLiteral("密码");
  passwordEye_ = makeEye();
  pw.suffix = passwordEye_;
  pw.validator = [](const QString& t) { return login_rules::validatePassword(t); };
  password_ = new AppGlassTextFormField(pw, column_);
  password_->setObjectName(QStringLiteral("passwordField"));
  v->addWidget(password_);

  auto* toCode = new AccountButton(QStringLiteral("验证码登录"), AccountButton::Style::Link);
  connect(toCode, &QAbstractButton::clicked, this, [this]() { setCodeLogin(true); });
  toCodeRow_ = row(column_, {}, {toCode});
  v->addWidget(toCodeRow_);

  GlassTextFieldOptions cf;
  cf.obscureText = true;
  cf.labelText = QStringLiteral("确认新密码");
  confirmEye_ = makeEye();
  cf.suffix = confirmEye_;
  // Reads password_ when the check runs, not when the field is built, so the comparison uses what
  // is typed at that moment.
  cf.validator = [this](const QString& t) { return login_rules::validateConfirm(password_->text(), t); };
  confirm_ = new AppGlassTextFormField(cf, column_);
  confirm_->setObjectName(QStringLiteral("confirmField"));
  v->addWidget(confirm_);

  GlassTextFieldOptions co;
  co.labelText = QStringLiteral("6位验证码");
  // Accepts digits only. The count starts at zero so that the field can be emptied again and
  // partly typed codes are allowed.
  co.inputFilter = new QRegularExpressionValidator(QRegularExpression(QStringLiteral("\\d{0,6}")));
  co.maxLength = 6;
  co.autofillHints = {QStringLiteral("oneTimeCode")};
  co.validator = [](const QString& t) { return login_rules::validateCode(t); };
  code_ = new AppGlassTextFormField(co, column_);
  code_->setObjectName(QStringLiteral("codeField"));
  v->addWidget(code_);

  codeRowPasswordLink_ = new AccountButton(QStringLiteral("密码登录"), AccountButton::Style::Link);
  connect(codeRowPasswordLink_, &QAbstractButton::clicked, this, [this]() { setCodeLogin(false); });
  resend_ = new CodeCountdownButton(QStringLiteral("重新发送验证码"), QStringLiteral("重新发送 (%1 s)"), AccountButton::Style::Link);
  resend_->setObjectName(QStringLiteral("resendLink"));
  connect(resend_, &QAbstractButton::clicked, this, [this]() { engine_.spawn(resend(), this); });
  codeRow_ = row(column_, {codeRowPasswordLink_}, {resend_});
  v->addWidget(codeRow_);
}

AccountButton* LoginPage::makeEye() {
  // Both password fields share one reveal switch.
  auto* eye = new AccountButton({}, AccountButton::Style::Icon);
  eye->setFixedSize(36, 36);
  // The flag is shared, so one click changes both fields and both eye icons through refresh().
  // makeEye() runs before the fields exist, which is fine because the lambda runs only on a click.
  connect(eye, &QAbstractButton::clicked, this, [this]() {
    passwordVisible_ = !passwordVisible_;
    refresh();
  });
  return eye;
}

// Changing the login method returns to the first step: the account field becomes editable again
// and the code row disappears.
void LoginPage::setCodeLogin(bool on) {
  codeLogin_ = on;
  codeSent_ = false;
  refresh();
}

void LoginPage::buildAgreement(QVBoxLayout* v) {
  agreed_ = new QCheckBox;
  agreed_->setObjectName(QStringLiteral("agreement"));
  agreementText_ = new QLabel;
  agreementText_->setTextFormat(Qt::PlainText);
  agreementText_->setTextFormat(Qt::RichText);
  agreementText_->setFont(kit::kitFont(kit::styleFor(this).fonts.caption));
  // The links carry only a path, which webPage() completes before the URL is handed to the
  // desktop's handler.
  connect(agreementText_, &QLabel::linkActivated, this, [](const QString& link) {
    QDesktopServices::openUrl(webPage(link));
  });
  agreementRow_ = new QWidget(column_);
  auto* ah = new QHBoxLayout(agreementRow_);
  ah->setContentsMargins(4, 0, 4, 0);
  ah->addStretch(1);
  ah->addWidget(agreed_);
  ah->addWidget(agreementText_);
  ah->addStretch(1);
  v->addWidget(agreementRow_);
}

void LoginPage::buildActions(QVBoxLayout* v) {
  const kit::KitFonts fonts = kit::styleFor(this).fonts;
  main_ = new AccountButton({}, AccountButton::Style::Filled, column_);
  main_->setObjectName(QStringLiteral("mainButton"));
  // A click handler cannot wait, so the coroutine is handed to the engine and the click returns at
  // once.
  connect(main_, &QAbstractButton::clicked, this, [this]() { engine_.spawn(handleMainAction(), this); });
  v->addWidget(main_);

  passkey_ = new AccountButton(QStringLiteral("使用通行密钥极速登录"), AccountButton::Style::Outlined, column_);
  passkey_->setObjectName(QStringLiteral("passkeyButton"));
  passkey_->setGlyph(AccountButton::Glyph::Fingerprint);
  connect(passkey_, &QAbstractButton::clicked, this, [this]() { engine_.spawn(loginWithPasskey(), this); });
  v->addWidget(passkey_);

  divider_ = makeLabel(QStringLiteral("—————  或使用以下方式登录  —————"), fonts.caption, column_);
  v->addSpacing(6);
  v->addWidget(divider_);
  apple_ = new AccountButton(QStringLiteral("使用Apple注册或登录"), AccountButton::Style::Contrast, column_);
  apple_->setObjectName(QStringLiteral("appleButton"));
  apple_->setGlyph(AccountButton::Glyph::Apple);
  connect(apple_, &QAbstractButton::clicked, this, [this]() { engine_.spawn(signInWithApple(), this); });
  v->addWidget(apple_);
  // Takes turns with the Apple button: in Login mode refresh() shows the button when idle and this
  // label when busy.
  appleWaiting_ = makeLabel(QStringLiteral("●●●  正在验证登录..."), fonts.page.label, column_);
  appleWaiting_->setMinimumHeight(52);
  v->addWidget(appleWaiting_);
}

void LoginPage::buildSwitches(QVBoxLayout* v) {
  auto* toRegister = new AccountButton(QStringLiteral("新用户注册"), AccountButton::Style::Link);
  toRegister->setObjectName(QStringLiteral("registerLink"));
  connect(toRegister, &QAbstractButton::clicked, this, [this]() {
    // The code state is cleared before setMode(), whose refresh() reads it; otherwise a code sent
    // for login would open registration at its second step. Resetting the count-down matters too,
    // as resend() refuses to run while seconds are left.
    codeSent_ = false;
    resend_->reset();
    setMode(AuthMode::Register);
  });
  auto* toForgot = new AccountButton(QStringLiteral("忘记密码？"), AccountButton::Style::Plain);
  toForgot->setObjectName(QStringLiteral("forgotLink"));
  connect(toForgot, &QAbstractButton::clicked, this, [this]() {
    codeSent_ = false;
    resend_->reset();
    // A code typed for another purpose must not stay in the field that the reset flow reuses.
    code_->setText({});
    setMode(AuthMode::ForgotPassword);
  });
  switchRow_ = row(column_, {toRegister}, {toForgot});
  v->addWidget(switchRow_);

  guest_ = new AccountButton(QStringLiteral("暂不登录，先体验（数据仅存本地）"), AccountButton::Style::Plain, column_);
  guest_->setObjectName(QStringLiteral("guestButton"));
  guest_->setGlyph(AccountButton::Glyph::Devices);
  connect(guest_, &QAbstractButton::clicked, this, [this]() { guestEntry(); });
  v->addWidget(guest_, 0, Qt::AlignHCenter);

  backToLogin_ = new AccountButton(QStringLiteral("返回登录"), AccountButton::Style::Link, column_);
  backToLogin_->setObjectName(QStringLiteral("backToLogin"));
  connect(backToLogin_, &QAbstractButton::clicked, this, [this]() { setMode(AuthMode::Login); });
  v->addWidget(backToLogin_, 0, Qt::AlignHCenter);
}

void LoginPage::buildBackArrow() {
  // A child of the page and not of the scrolled column, so it keeps its corner while the form
  // scrolls. It overlaps the scroll area and is raised again after layout changes.
  backArrow_ = new AccountButton({}, AccountButton::Style::Icon, this);
  backArrow_->setObjectName(QStringLiteral("backArrow"));
  backArrow_->setGlyph(AccountButton::Glyph::BackArrow);
  backArrow_->setToolTip(QStringLiteral("返回"));
  backArrow_->move(16, 16);
  connect(backArrow_, &QAbstractButton::clicked, this, [this]() { goBack(); });
}

// Runs after building, on each refresh() and when the palette changes, so it may only set colours
// and texts that can be set repeatedly.
void LoginPage::applyColours() {
  const kit::KitColors colors = kit::styleFor(this).colors;
  kit::setTextColor(title_, colors.pageText);
  kit::setTextColor(subtitle_, mode_ == AuthMode::SetPassword ? colors.pageText : colors.pageTextSecondary);
  kit::setTextColor(divider_, kit::readableTextOn(divider_, colors.pageTextFaint));
  kit::setTextColor(appleWaiting_, colors.pageTextSecondary);
  kit::setTextColor(agreed_, colors.pageTextSecondary);
  QPalette pal = agreementText_->palette();
  pal.setColor(QPalette::WindowText, colors.pageTextSecondary);
  pal.setColor(QPalette::Link, colors.primaryText);
  agreementText_->setPalette(pal);
  // The link colour is written into the HTML, so a theme change needs the text built again; a new
  // palette alone would not recolour it.
  agreementText_->setText(
      QStringLiteral("我已阅读并同意 ") +
      kit::linkHtml(QStringLiteral("/product/solvane/user-agreement"), QStringLiteral("《用户服务协议》"), colors.primaryText) +
      QStringLiteral("与") +
      kit::linkHtml(QStringLiteral("/product/solvane/privacy-policy"), QStringLiteral("《隐私政策》"), colors.primaryText));
}

bool LoginPage::canGoBack() const {
  auto* nav = ui_.rootNavigator();
  // The index counts from the bottom of the stack: above 0 there is a page to return to, while 0
  // means this is the first one. The const_cast is needed because indexOf takes a non-const
  // widget, which is not changed here.
  return nav && nav->indexOf(const_cast<LoginPage*>(this)) > 0;
}

int LoginPage::countdown() const { return resend_->secondsLeft(); }

// Asks for the arrow's own state, so the answer holds even while the page itself is not on screen.
bool LoginPage::backArrowShown() const { return !backArrow_->isHidden(); }

// The one place where state becomes appearance. It reads the flags and changes none of them, so it
// may be called at any time after build() and as often as needed. A new flag that affects the look
// belongs here and not in a click handler.
void LoginPage::refresh() {
  const bool login = mode_ == AuthMode::Login;
  const bool setPw = mode_ == AuthMode::SetPassword;
  QString title = QStringLiteral("登录衡知册");
  QString subtitle = QStringLiteral("衡知册，让医学知识一学就会！");
  QString mainText = QStringLiteral("登录");
  switch (mode_) {
    case AuthMode::Login:
      if (codeLogin_) mainText = codeSent_ ? QStringLiteral("验证并登录") : QStringLiteral("获取验证码");
      break;
    case AuthMode::Register:
      title = QStringLiteral("新用户注册");
      subtitle = QStringLiteral("验证邮箱或手机号以创建账户");
      mainText = codeSent_ ? QStringLiteral("验证并设置密码") : QStringLiteral("获取验证码");
      break;
    case AuthMode::ForgotPassword:
      title = codeSent_ ? QStringLiteral("输入验证码") : QStringLiteral("找回密码");
      subtitle = codeSent_ ? QStringLiteral("请输入您收到的6位数字验证码") : QStringLiteral("输入绑定的邮箱或手机号以获取验证码");
      mainText = codeSent_ ? QStringLiteral("验证并设置新密码") : QStringLiteral("获取验证码");
      break;
    case AuthMode::SetPassword:
      subtitle = QStringLiteral("请设置您账户的新登录密码");
      mainText = QStringLiteral("保存新密码并登录");
      break;
  }
  title_->setText(title);
  title_->setVisible(!setPw);
  subtitle_->setText(subtitle);
  const kit::KitFonts::Page fonts = kit::styleFor(this).fonts.page;
  // In SetPassword mode the title is hidden and the subtitle stands in for it, hence the heading
  // font.
  subtitle_->setFont(kit::kitFont(setPw ? fonts.heading : fonts.subtitle));
  main_->setText(mainText);

  // Example: Login with codeLogin_ and codeSent_ set shows the code row, hides the password field
  // and both switch rows above it, and locks the account. With codeLogin_ off, codeSent_ has no
  // effect on the code row in Login mode. SetPassword never shows it.
  const bool showCode = codeSent_ && (mode_ == AuthMode::Register || mode_ == AuthMode::ForgotPassword ||
                                      (login && codeLogin_));
  // runMainStep reads the account again when it verifies, so the field is locked once a code is
  // out: the code must be checked against the account it was sent to.
  account_->setEnabled(!setPw && !codeSent_);
  toPasswordRow_->setVisible(login && codeLogin_ && !codeSent_);
  password_->setVisible((login && !codeLogin_) || setPw);
  toCodeRow_->setVisible(login && !codeLogin_);
  confirm_->setVisible(setPw);
  code_->setVisible(showCode);
  codeRow_->setVisible(showCode);
  codeRowPasswordLink_->setVisible(login && codeLogin_);
  // The button combines this with its own count-down, so ending the busy state does not enable it
  // while seconds are left.
  resend_->setHeld(busy_);
  agreementRow_->setVisible(login || mode_ == AuthMode::Register);
  main_->setBusy(busy_);
  main_->setEnabled(!busy_);
  passkey_->setVisible(login && passkeyAvailable_);
  passkey_->setEnabled(!busy_);
  divider_->setVisible(login);
  apple_->setVisible(login && !busy_);
  appleWaiting_->setVisible(login && busy_);
  switchRow_->setVisible(login);
  guest_->setVisible(login);
  backToLogin_->setVisible(!login);

  password_->setObscured(!passwordVisible_);
  confirm_->setObscured(!passwordVisible_);
  passwordEye_->setGlyph(passwordVisible_ ? AccountButton::Glyph::Eye : AccountButton::Glyph::EyeOff);
  confirmEye_->setGlyph(passwordVisible_ ? AccountButton::Glyph::Eye : AccountButton::Glyph::EyeOff);
  // Same field, other meaning after a reset.
  password_->setLabelText(setPw ? QStringLiteral("设置新密码") : QStringLiteral("密码"));

  // On the plain password form the arrow appears only when a page lies below. In the other modes,
  // and at the code step, goBack() has a step of its own to undo.
  backArrow_->setVisible(!login || (codeLogin_ && codeSent_) || canGoBack());
  backArrow_->raise();
  applyColours();
}

// Changes the mode and nothing else. Callers that need a fresh start clear codeSent_ and the
// fields first, because refresh() uses them at once.
void LoginPage::setMode(AuthMode mode) {
  mode_ = mode;
  refresh();
}

void LoginPage::setBusy(bool busy) {
  busy_ = busy;
  refresh();
  // Comes after refresh(), since the focus check depends on which fields are shown by then.
  if (!busy_) focusCodeWhenIdle();
}

void LoginPage::startTimer60() {
  // Set before refresh(), which switches the page to its code step because of it.
  codeSent_ = true;
  resend_->start(60);  // restarting cancels a running count-down
  refresh();
  // Disabling the account field passed the focus on to a button; the code is typed next.
  focusCode_ = true;
  // Called from a running request this does nothing yet, as the page is still busy; setBusy(false)
  // then carries out the waiting request.
  focusCodeWhenIdle();
}

void LoginPage::focusCodeWhenIdle() {
  if (!focusCode_ || busy_) return;
  // The request is used up even if the field turns out to be hidden, so it cannot pull the focus
  // away at some later moment.
  focusCode_ = false;
  if (code_->isVisibleTo(this) && code_->isEnabled()) code_->input()->setFocus(Qt::OtherFocusReason);
}

void LoginPage::toast(const QString& text, kit::ToastKind kind) { ui_.showToast(text, kind); }

// Undoes one step per call. From registration with a code sent, the first call returns to the
// account step, the second to Login, and the third leaves the page if another lies below.
void LoginPage::goBack() {
  switch (mode_) {
    case AuthMode::SetPassword:
      // This mode is reached after the reset code was verified, so leaving it without a new
      // password also ends the session.
      engine_.spawn(engine_.get<net::BackendClient>().signOut());
      codeSent_ = false;
      setMode(AuthMode::Login);
      return;
    case AuthMode::ForgotPassword:
    case AuthMode::Register:
      if (codeSent_) {
        codeSent_ = false;
        refresh();
      } else {
        setMode(AuthMode::Login);
      }
      return;
    case AuthMode::Login:
      if (codeLogin_ && codeSent_) {
        codeSent_ = false;
        refresh();
      } else if (canGoBack()) {
        ui_.rootNavigator()->pop();
      }
      return;
  }
}

void LoginPage::paintEvent(QPaintEvent*) {
  QPainter p(this);
  paintAccountBackground(p, this);
}

void LoginPage::mousePressEvent(QMouseEvent* e) {
  // A tap on the background ends editing (and may add the "+86 " prefix).
  if (QWidget* f = focusWidget()) f->clearFocus();
  // The page takes the focus itself, so Escape and Back still reach keyPressEvent().
  setFocus(Qt::MouseFocusReason);
  QWidget::mousePressEvent(e);
}

void LoginPage::keyPressEvent(QKeyEvent* e) {
  if (e->key() == Qt::Key_Escape || e->key() == Qt::Key_Back) {
    goBack();
    // An accepted key is not passed on to the parent, which could otherwise react to the same
    // press.
    e->accept();
    return;
  }
  QWidget::keyPressEvent(e);
}

void LoginPage::showEvent(QShowEvent* e) {
  QWidget::showEvent(e);
  // Whether the page can go back depends on its place in the navigator, which it does not have yet
  // in the constructor.
  refresh();
  if (readyNotified_) return;
  readyNotified_ = true;
  // Waits until control is back in the event loop before reporting, and does so once per page
  // however often it is shown. With this as context, the call is dropped if the page is destroyed
  // first. The seam is optional, hence the null test.
  QTimer::singleShot(0, this, [this]() {
    if (auto* ready = engine_.find<seams::AppReadySeam>()) ready->notifyAppReady(this);
  });
}

void LoginPage::resizeEvent(QResizeEvent* e) {
  QWidget::resizeEvent(e);
  // The 48 is the two side margins of 24 around the column. A width of 320 gives 272, 1000 gives
  // 440, and below 248 the column stays at 200.
  column_->setFixedWidth(std::clamp(width() - 48, 200, 440));  // a centred column at most 440 wide
  backArrow_->raise();
}

void LoginPage::changeEvent(QEvent* e) {
  QWidget::changeEvent(e);
  // Palette events can arrive before build() has run; title_ shows that the labels exist.
  if (e->type() == QEvent::PaletteChange && title_) applyColours();
}

bool LoginPage::eventFilter(QObject* watched, QEvent* e) {
  // Painting on icon_ from here is allowed because the filter runs while that widget handles its
  // own paint event. Returning true ends the event, so the default painting does not follow. Its
  // other events pass through unchanged.
  if (watched == icon_ && e->type() == QEvent::Paint) {
    // The application icon: a rounded square in the hero gradient with the book mark.
    QPainter p(icon_);
    p.setRenderHint(QPainter::Antialiasing);
    const auto hero = kit::colorsFor(this).heroGradient();
    QLinearGradient g(QPointF(0, 0), QPointF(72, 72));
    g.setColorAt(0, hero.first);
    g.setColorAt(1, hero.second);
    kit::paintBoxShadow(p, QRectF(6, 6, 60, 60), 16, kit::withAlpha(hero.first, 0.3), {0, 4}, 10);
    p.setPen(Qt::NoPen);
    p.setBrush(g);
    p.drawRoundedRect(QRectF(6, 6, 60, 60), 16, 16);
    p.setPen(Qt::white);
    p.setFont(kit::kitFont(30, 700));
    p.drawText(QRectF(6, 6, 60, 60), Qt::AlignCenter, QStringLiteral("衡"));
    return true;
  }
  return QWidget::eventFilter(watched, e);
}

}  // namespace hz::accounts

#include "moc_login_page.cpp"
