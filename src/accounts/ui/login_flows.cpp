// The login page's flows: the main action, the resend, Apple, quick login, the guest
// entry and the routing after a sign-in.
#include "accounts/core/login_rules.h"
#include "accounts/core/passkey_service.h"
#include "accounts/core/profile_cache.h"
#include "accounts/ui/account_widgets.h"
#include "accounts/ui/login_page.h"
#include "base/log.h"
#include "engine/engine.h"
#include "engine/ui/window_ui.h"
#include "kit/ui/glass_dialog.h"
#include "kit/ui/glass_text_field.h"
#include "kit/ui/kit_paint.h"
#include "net/backend_client.h"

#include <QCheckBox>
#include <QLabel>
#include <QVBoxLayout>

namespace hz::accounts {

namespace {
// Builds the arguments of the home page from a profile, whether cached or the guest's. isNewUser
// is fixed to false here, since new users go to profile setup first.
base::Json homeArgs(const CachedProfile& p) {
  return base::Json{{"email", p.email.toStdString()},         {"nickname", p.nickname.toStdString()},
                    {"major", p.major.toStdString()},         {"avatarUrl", p.avatarUrl.toStdString()},
                    {"gender", p.gender.toStdString()},       {"isNewUser", false}};
}
}  // namespace

base::Task<> LoginPage::handleMainAction() {
  // The page may be destroyed at any suspension in these flows. Each therefore takes a QPointer to
  // the page and tests it before touching members again.
  if (busy_) co_return;
  QPointer<LoginPage> self(this);
  if ((mode_ == AuthMode::Login || mode_ == AuthMode::Register) && !agreed_->isChecked()) {
    toast(sign_in_texts::agreementRequired(), kit::ToastKind::Warning);
    co_return;
  }
  // Every visible field is checked at once so each shows its own message.
  bool valid = true;
  for (kit::AppGlassTextFormField* f : {account_, password_, confirm_, code_}) {
    // validate() stands on the left of &&, so it runs even after an earlier field has failed.
    // Visibility is asked relative to column_, which gives the fields of the current mode whether
    // or not the window is showing.
    if (f->isVisibleTo(column_)) valid = f->validate() && valid;
  }
  if (!valid) co_return;

  // Tells the auth listener set up in the constructor to stay out: a sign-in made by this step is
  // routed by the step itself.
  mainRunning_ = true;
  setBusy(true);
  std::exception_ptr error;
  try {
    co_await runMainStep();
  } catch (...) {
    // The exception is kept until the page is known to exist, because showing the toast needs it.
    // If the page has gone, the error is dropped.
    error = std::current_exception();
  }
  if (!self) co_return;
  if (error) toast(SignInService::mainActionErrorMessage(error), kit::ToastKind::Error);
  mainRunning_ = false;
  // After a successful routing navigating_ stays true, so the page remains locked until it is
  // replaced. In the other cases the buttons come back here.
  if (!navigating_) setBusy(false);
}

// Runs one step for the current mode. With codes this takes two presses: the first sends the code
// and startTimer60 sets codeSent_, the second verifies it. Errors are not handled here but pass to
// handleMainAction. The account text is copied once, so the step keeps using the same value across
// its suspensions.
base::Task<> LoginPage::runMainStep() {
  QPointer<LoginPage> self(this);
  const QString account = account_->text();
  switch (mode_) {
    case AuthMode::Login: {
      if (!codeLogin_) {
        const net::AuthUser user = co_await service_.signInWithPassword(account, password_->text());
        if (!self) co_return;
        // The password sign-in has already succeeded, so a standard exception from the passkey
        // offer is only logged and routing goes on.
        try {
          if (co_await service_.shouldOfferPasskey(account)) {
            if (!self) co_return;
            if (co_await showAddPasskeyDialog()) {
              if (co_await engine_.get<PasskeyService>().registerPasskey(account) && self)
                toast(sign_in_texts::passkeyAdded(), kit::ToastKind::Success);
            }
          }
        } catch (const std::exception& e) {
          base::logLine(QStringLiteral("Passkey check on login error: ") + QString::fromUtf8(e.what()));
        }
        if (!self) co_return;
        co_await checkProfileAndNavigate(user.id);
      } else if (codeSent_) {
        const auto user = co_await service_.verifyLoginCode(account, code_->text());
        if (self && user) co_await checkProfileAndNavigate(user->id);
      } else {
        co_await service_.sendLoginCode(account);
        if (!self) co_return;
        startTimer60();
        toast(sign_in_texts::codeSent(), kit::ToastKind::Success);
      }
      co_return;
    }
    case AuthMode::Register: {
      if (codeSent_) {
        const auto user = co_await service_.verifyRegisterCode(account, code_->text());
        if (!self || !user) co_return;
        if (QWidget* f = focusWidget()) f->clearFocus();
        // Set before leaving so that handleMainAction keeps the page locked. If no page could be
        // created it is taken back, which lets the buttons return.
        navigating_ = true;
        if (auto page = ui_.createPage(engine::ui::pages::kProfileSetup,
                                       base::Json{{"email", account.trimmed().toStdString()}})) {
          ui_.rootNavigator()->resetTo(std::move(page));
        } else {
          navigating_ = false;
        }
        co_return;
      }
      const RegisterCodeOutcome outcome = co_await service_.sendRegisterCode(account);
      if (!self) co_return;
      if (outcome == RegisterCodeOutcome::AlreadyRegistered) {
        toast(sign_in_texts::alreadyRegistered(), kit::ToastKind::Warning);
        // The account text stays in its field, so the user can sign in with it straight away.
        setMode(AuthMode::Login);
        co_return;
      }
      startTimer60();
      toast(sign_in_texts::codeSent(), kit::ToastKind::Success);
      co_return;
    }
    case AuthMode::ForgotPassword: {
      if (codeSent_) {
        const auto user = co_await service_.verifyResetCode(account, code_->text());
        if (!self || !user) co_return;
        if (QWidget* f = focusWidget()) f->clearFocus();
        // These are cleared before the mode changes because refresh() shows both password fields
        // at once. password_ is the same widget as on the login form and may still hold an earlier
        // entry.
        codeSent_ = false;
        password_->setText({});
        confirm_->setText({});
        setMode(AuthMode::SetPassword);
        toast(sign_in_texts::verifiedSetPassword(), kit::ToastKind::Success);
        co_return;
      }
      const ResetCodeOutcome outcome = co_await service_.sendResetCode(account);
      if (!self) co_return;
      if (outcome == ResetCodeOutcome::NotRegistered) {
        toast(sign_in_texts::emailNotRegistered(), kit::ToastKind::Warning);
        co_return;
      }
      startTimer60();
      toast(sign_in_texts::resetCodeSent(), kit::ToastKind::Success);
      co_return;
    }
    case AuthMode::SetPassword:
      co_await service_.updatePassword(password_->text(), confirm_->text());
      if (!self) co_return;
      // This step has no user object from a sign-in call, so the id is read from the backend
      // client.
      co_await checkProfileAndNavigate(engine_.get<net::BackendClient>().currentUserId());
      co_return;
  }
}

base::Task<> LoginPage::resend() {
  // Repeats the send step of the current mode without verifying anything. It refuses to run during
  // the count-down, so the limit does not depend on the link being disabled.
  if (busy_ || resend_->secondsLeft() > 0) co_return;
  QPointer<LoginPage> self(this);
  setBusy(true);
  const QString account = account_->text();
  try {
    if (mode_ == AuthMode::Register) {
      const auto outcome = co_await service_.sendRegisterCode(account);
      if (!self) co_return;
      if (outcome == RegisterCodeOutcome::AlreadyRegistered) {
        toast(sign_in_texts::alreadyRegistered(), kit::ToastKind::Warning);
        setMode(AuthMode::Login);
      } else {
        startTimer60();
        toast(sign_in_texts::codeSent(), kit::ToastKind::Success);
      }
    } else if (mode_ == AuthMode::ForgotPassword) {
      const auto outcome = co_await service_.sendResetCode(account);
      if (!self) co_return;
      if (outcome == ResetCodeOutcome::NotRegistered) {
        toast(sign_in_texts::emailNotRegistered(), kit::ToastKind::Warning);
      } else {
        startTimer60();
        toast(sign_in_texts::resetCodeSent(), kit::ToastKind::Success);
      }
    } else if (mode_ == AuthMode::Login) {
      co_await service_.sendLoginCode(account);
      if (!self) co_return;
      startTimer60();
      toast(sign_in_texts::codeSent(), kit::ToastKind::Success);
    }
  } catch (...) {
    if (self) toast(SignInService::resendErrorMessage(std::current_exception()), kit::ToastKind::Error);
  }
  // startTimer60 ran while the page was busy, so its wish to focus the code field is carried out
  // by this call. It must therefore come after the send.
  if (self) setBusy(false);
}

base::Task<> LoginPage::signInWithApple() {
  // This flow does not pass through handleMainAction, so it makes the agreement check itself.
  if (!agreed_->isChecked()) {
    toast(sign_in_texts::agreementRequired(), kit::ToastKind::Warning);
    co_return;
  }
  setBusy(true);
  try {
    // The call only starts the sign-in. Its success arrives later as a SignedIn change at the
    // listener from the constructor, which stops the timer and routes. Nothing in this coroutine
    // suspends, so it needs no page guard.
    service_.startAppleSignIn();
    browserTimeout_.start();
  } catch (...) {
    toast(SignInService::appleErrorMessage(std::current_exception()), kit::ToastKind::Error);
  }
  // Once the browser is open the page is idle; the callback link finishes the sign-in.
  setBusy(false);
}

base::Task<> LoginPage::loginWithPasskey() {
  if (busy_) co_return;
  QPointer<LoginPage> self(this);
  setBusy(true);
  const QuickLoginOutcome outcome = co_await service_.quickLogin(passkeyAccount_, account_->text());
  if (!self) co_return;
  // Passed returns without unlocking, because checkProfileAndNavigate then owns the busy state: it
  // stays on after success and is cleared on failure. Declined shows no message and only unlocks
  // the page.
  switch (outcome.kind) {
    case QuickLoginOutcome::Kind::Passed:
      toast(outcome.message, kit::ToastKind::Success);
      co_await checkProfileAndNavigate(outcome.userId);
      co_return;
    case QuickLoginOutcome::Kind::Declined: break;
    case QuickLoginOutcome::Kind::Expired:
    case QuickLoginOutcome::Kind::Failed: toast(outcome.message, kit::ToastKind::Error); break;
  }
  setBusy(false);
}

// Entry for sign-ins reported by the auth listener. The page is locked before the coroutine is
// spawned, so no other action starts in between.
void LoginPage::onSignedIn(const QString& userId) {
  setBusy(true);
  engine_.spawn(checkProfileAndNavigate(userId), this);
}

// The id is taken by value: the coroutine frame then owns it, while a caller's reference could end
// during the wait.
base::Task<> LoginPage::checkProfileAndNavigate(QString userId) {
  if (navigating_) co_return;
  QPointer<LoginPage> self(this);
  // Set before the first suspension, so a second report of the same sign-in returns at the test
  // above. Only failure clears it; after success this page is being replaced.
  navigating_ = true;
  setBusy(true);
  try {
    const RouteDecision route = co_await service_.routeAfterSignIn(userId, account_->text(), mode_);
    if (!self) co_return;
    std::unique_ptr<QWidget> page = route.target == RouteDecision::Target::ProfileSetup
                        ? ui_.createPage(engine::ui::pages::kProfileSetup, base::Json{{"email", route.email.toStdString()}})
                        : ui_.createPage(engine::ui::pages::kHome, homeArgs(route.profile));
    // A missing page or navigator is turned into an exception so that it shares the recovery
    // below: unlock, then show the message.
    if (!page || !ui_.rootNavigator()) throw std::runtime_error("page not available");
    // Replacing the navigator's pages may destroy this one, so no member is touched after this
    // call.
    ui_.rootNavigator()->resetTo(std::move(page));
  } catch (...) {
    if (!self) co_return;
    navigating_ = false;
    setBusy(false);
    toast(SignInService::routingErrorMessage(std::current_exception()), kit::ToastKind::Error);
  }
}

base::Task<bool> LoginPage::showAddPasskeyDialog() {
  const auto answer = co_await kit::showAppGlassDialog(
      this,
      [this](kit::GlassDialogRoute& route) -> QWidget* {
        const QFont bodyFont = kit::kitFont(kit::styleFor(this).fonts.body);
        auto* body = new QWidget;
        auto* v = new QVBoxLayout(body);
        v->setContentsMargins(0, 0, 0, 0);
        for (const QString& text : {sign_in_texts::addPasskeyBody1(), sign_in_texts::addPasskeyBody2()}) {
          auto* l = new QLabel(text);
          l->setTextFormat(Qt::PlainText);
          l->setWordWrap(true);
          l->setFont(bodyFont);
          v->addWidget(l);
        }
        // The actions may outlive the route they refer to, so each one tests this pointer before
        // closing it.
        QPointer<kit::GlassDialogRoute> r(&route);
        auto* later = new kit::AppGlassDialogAction(sign_in_texts::later(), [r]() { if (r) r->close(false); });
        auto* add = new kit::AppGlassDialogAction(sign_in_texts::addNow(), [r]() { if (r) r->close(true); }, true);
        return new kit::AppGlassAlertDialog(QStringLiteral("🔑 ") + sign_in_texts::addPasskeyTitle(), body,
                                            QList<QWidget*>{later, add});
      },
      false);
  // A dialog closed without an answer counts as "later".
  co_return answer && answer->toBool();
}

void LoginPage::guestEntry() {
  auto* nav = ui_.rootNavigator();
  if (!nav) return;
  // When the login page was opened over another page, the guest simply returns there. Only a login
  // page at the bottom of the stack is replaced by a home page with the guest profile.
  if (canGoBack()) {
    nav->pop();
    return;
  }
  nav->resetTo(ui_.createPage(engine::ui::pages::kHome, homeArgs(ProfileCache::guestProfile())));
}

}  // namespace hz::accounts
