// The sign-in pages driven offscreen: field rules, modes, the resend count-down, the road
// from registration through the profile setup to the home frame, and the avatar cropper.
#include "accounts/core/accounts_area.h"
#include "accounts/core/profile_cache.h"
#include "accounts/ui/account_widgets.h"
#include "accounts/ui/accounts_ui.h"
#include "accounts/ui/avatar_cropper_page.h"
#include "accounts/ui/login_page.h"
#include "accounts/ui/profile_setup_page.h"
#include "app/net_wiring.h"
#include "engine/engine.h"
#include "engine/process.h"
#include "engine/ui/navigator.h"
#include "engine/ui/window_ui.h"
#include "kit/core/app_theme.h"
#include "kit/core/theme_color_source.h"
#include "kit/ui/glass_text_field.h"
#include "net/backend_harness.h"
#include "net/fake_transport.h"
#include "platform/preference_store.h"
#include "seams/ui/ui_seams.h"
#include "support/await_task.h"
#include "support/forward_messenger.h"
#include "support/test_env.h"
#include "support/unwired_kit.h"

#include <QApplication>
#include <QCheckBox>
#include <QFile>
#include <QLineEdit>
#include <QSlider>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using namespace hz;
using namespace hz::accounts;
using engine::ui::Navigator;

namespace {

// One themed window with the accounts pages, a stand-in home page and recorded toasts.
struct Window {
  // Members are destroyed in reverse order, so the host widget goes first with the pages below it,
  // then the window services, the engine, the messenger pair and the process. The temporary
  // directory, declared first, is removed after everything that keeps files in it.
  QTemporaryDir dir;
  std::unique_ptr<engine::Process> process;
  channel::MessengerPair pair;
  std::unique_ptr<engine::Engine> e;
  std::unique_ptr<engine::ui::WindowUi> ui;
  kit::ThemeColorSource theme;
  QWidget host;
  // The host widget owns the navigator as its Qt parent; this pointer is only for access.
  Navigator* nav = nullptr;
  // The three lists are what tests look at in place of a screen or a browser: the toast texts, the
  // arguments of each home page created, and the addresses handed out for opening.
  QStringList toasts;
  QList<base::Json> homes;
  QList<QUrl> opened;

  // Tests with a scripted transport pass no configuration, while the road test passes that of its
  // running server. The transport has to be supplied in both cases.
  Window(std::optional<net::BackendConfig> config, std::shared_ptr<net::HttpTransport> transport, bool dark = false) {
    engine::Process::Options o;
    o.preferenceStorePath = dir.filePath(QStringLiteral("prefs.sqlite"));
    o.crashLogPath = dir.filePath(QStringLiteral("crash.txt"));
    process = std::make_unique<engine::Process>(o);
    e = std::make_unique<engine::Engine>(*process, engine::parseLaunchArguments({}), std::make_unique<hz::test::ForwardMessenger>(pair.second()));
    // The accounts pages without the shell and the kit's services.
    seams::declareUiSeams(e->services());
    hz::test::declareKitUnwired(e->services());
    app::NetOverrides n;
    n.config = config;
    n.secrets = std::make_shared<net::MemorySecretStore>();
    n.transport = std::move(transport);
    app::wireNet(*e, n);
    AccountsOverrides a;
    a.databasesDir = dir.filePath(QStringLiteral("db"));
    a.avatarDir = dir.filePath(QStringLiteral("avatars"));
    // The address is recorded and true is returned, so the caller proceeds as if a browser had
    // opened.
    a.openUrl = [this](const QUrl& url) {
      opened.append(url);
      return true;
    };
    // The core is registered first, then the window services are built on the engine, and the
    // account pages are registered with those services last.
    registerCore(*e, a);
    ui = std::make_unique<engine::ui::WindowUi>(*e);
    registerUi(*e, *ui);
    // The home page is an empty widget that carries the nickname in its object name, so topName()
    // tells both that home was reached and for whom. Each creation adds one entry to homes, which
    // lets a test count visits.
    ui->registerPage(engine::ui::pages::kHome, [this](engine::Engine&, engine::ui::WindowUi&, const base::Json& args) -> std::unique_ptr<QWidget> {
      homes.append(args);
      auto w = std::make_unique<QWidget>();
      w->setObjectName(QStringLiteral("home:") + QString::fromStdString(args.value("nickname", std::string())));
      return w;
    });
    ui->setToastPresenter([this](const QString& t, kit::ToastKind) { toasts.append(t); });
    kit::attachThemeColorSource(&host, &theme);
    kit::setThemeIsDark(&host, dark);
    host.setPalette(kit::buildAppTheme(kit::themeSeed(&theme, dark), dark).palette());
    nav = new Navigator(&host);
    auto* l = new QVBoxLayout(&host);
    l->setContentsMargins(0, 0, 0, 0);
    l->addWidget(nav);
    // From here on the window services and the tests work on the same page stack, so a page opened
    // by a sign-in shows up as nav->top().
    ui->setRootNavigator(nav);
    host.resize(900, 860);
    host.show();
  }
  // The window is hidden while all members still exist, so the hide events do not reach pages
  // whose services are already gone.
  ~Window() { host.hide(); }

  template <class P>
  P* open(const QString& name, base::Json args) {
    // resetTo() replaces the whole stack, so opening a page a second time in one test leaves
    // nothing of the first. The cast below gives null if the name produced a page of another
    // class, which the tests assert where it matters.
    nav->resetTo(ui->createPage(name, std::move(args)));
    auto* page = qobject_cast<P*>(nav->top());
    QApplication::processEvents();
    return page;
  }
  QString topName() const { return nav->top() ? nav->top()->objectName() : QString(); }
};

template <class T>
T* child(QWidget* page, const char* name) {
  // The search covers all levels below the page and needs both the name and the type to match;
  // otherwise the result is null.
  return page->findChild<T*>(QString::fromLatin1(name));
}
kit::AppGlassTextFormField* field(QWidget* page, const char* name) { return child<kit::AppGlassTextFormField>(page, name); }
AccountButton* button(QWidget* page, const char* name) { return child<AccountButton>(page, name); }
// isVisibleTo() asks whether the widget would be visible if the page were, so the answer does not
// depend on the state of the window. A missing widget counts as not shown.
bool shown(QWidget* page, QWidget* w) { return w && w->isVisibleTo(page); }

void type(kit::AppGlassTextFormField* f, const QString& text) {
  // Clearing first makes the call replace the text, so a field can be reused from case to case. An
  // empty text then simply leaves the field empty.
  f->lineEdit()->clear();
  bool ascii = true;
  for (QChar ch : text) ascii = ascii && ch.unicode() < 128;
  // Plain text goes in key by key and so passes through the field's key handling. Other text is
  // inserted in one step.
  if (ascii) QTest::keyClicks(f->lineEdit(), text);
  else f->lineEdit()->insert(text);  // the test keyboard has no Chinese keys
}

// Answers every request as the auth service would for one signed-in user.
std::shared_ptr<test::FakeTransport> fakeBackend(int userUpdateStatus = 200) {
  // The checks run from the specific paths to a default: a request that matches none of them, such
  // as a password sign-in, receives a session. A new endpoint with another kind of answer needs
  // its own line above that default.
  return std::make_shared<test::FakeTransport>([userUpdateStatus](const net::HttpRequest& r) {
    const QString path = r.url.path();
    const QByteArray user = R"({"id":"u1","email":"u@x.cn","user_metadata":{}})";
    if (path.endsWith(QLatin1String("/logout"))) return test::FakeTransport::json(204, "");
    if (path.endsWith(QLatin1String("/otp"))) return test::FakeTransport::json(200, "{}");
    // Only the PUT on the user is affected by userUpdateStatus. With 500 the sign-in still
    // succeeds and just the later change of the user fails.
    if (path.endsWith(QLatin1String("/user")) && r.method == "PUT")
      return userUpdateStatus == 200 ? test::FakeTransport::json(200, user)
                                     : test::FakeTransport::json(userUpdateStatus, R"({"code":"unexpected_failure","msg":"Database error updating user"})");
    // An empty list means that no profile row exists, so a sign-in over this transport leads to
    // the profile setup and not to home.
    if (path.startsWith(QLatin1String("/rest/")) || path.startsWith(QLatin1String("/storage/")))
      return test::FakeTransport::json(200, "[]");
    return test::FakeTransport::json(200, R"({"access_token":"a","refresh_token":"r","expires_in":3600,"expires_at":)" +
                                              QByteArray::number(net::nowSeconds() + 3600) + R"(,"user":)" + user + "}");
  });
}

// Requests pile up for the life of the transport and nothing resets them, so tests compare with an
// earlier count or expect zero. Table and storage requests are left out.
int authRequests(const test::FakeTransport& t) {
  int n = 0;
  for (const auto& r : t.requests) n += r.url.path().startsWith(QLatin1String("/auth/")) ? 1 : 0;
  return n;
}

}  // namespace

TEST(LoginPageTest, FieldRulesBlockTheRequest) {
  auto backend = fakeBackend();
  Window w(std::nullopt, backend);
  auto* page = w.open<LoginPage>(engine::ui::pages::kLogin, {{"initialMode", "login"}});
  ASSERT_NE(page, nullptr);
  auto* account = field(page, "accountField");
  auto* password = field(page, "passwordField");

  // Without the agreement nothing is checked or sent.
  type(account, QStringLiteral("u@x.cn"));
  type(password, QStringLiteral("123456"));
  // Both fields hold valid values here, so the agreement is the only thing that can stop the
  // request.
  QTest::mouseClick(button(page, "mainButton"), Qt::LeftButton);
  ASSERT_TRUE(test::waitUntil([&] { return !w.toasts.isEmpty(); }));
  EXPECT_EQ(w.toasts.last(), QStringLiteral("请先阅读并勾选同意用户服务协议与隐私政策"));
  child<QCheckBox>(page, "agreement")->setChecked(true);

  struct Case {
    QString account, password, accountError, passwordError;
  };
  // Each case breaks one rule. "+86 138 1234 5678" passes as a phone number despite its prefix and
  // spaces, and "a@b" passes as an address, so only their short passwords are reported. Six
  // characters are enough: "123456" raises no error. An empty account has a message of its own,
  // and an empty expected text means that the field shows no error.
  const QList<Case> cases = {
      {QStringLiteral("abc"), QStringLiteral("123456"), QStringLiteral("请输入有效邮箱或11位手机号"), {}},
      {QStringLiteral("+86 138 1234 5678"), QStringLiteral("12345"), {}, QStringLiteral("密码至少6位")},
      {QStringLiteral("a@b"), QStringLiteral("1234"), {}, QStringLiteral("密码至少6位")},
      {QString(), QStringLiteral("123456"), QStringLiteral("请输入账号"), {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.account.toStdString());
    type(account, c.account);
    type(password, c.password);
    QTest::mouseClick(button(page, "mainButton"), Qt::LeftButton);
    QApplication::processEvents();
    EXPECT_EQ(account->errorText(), c.accountError);
    EXPECT_EQ(password->errorText(), c.passwordError);
    // The count covers the whole test, so it also confirms that the attempt without the agreement
    // sent nothing.
    EXPECT_EQ(authRequests(*backend), 0);
    EXPECT_EQ(page->mode(), AuthMode::Login);
  }
}

// The window closes while a sign-in waits on the network: nothing of the sign-in runs
// afterwards against the destroyed page or engine.
TEST(LoginPageTest, WindowClosedMidSignInEndsTheSignIn) {
  auto backend = fakeBackend();
  // The delay keeps the answer on its way long enough for the window to be destroyed first.
  backend->delayMs = 100;
  // The window is held by pointer so that the test can end its life early. The transport is shared
  // with the test and stays alive to record any late request.
  auto w = std::make_unique<Window>(std::nullopt, backend);
  auto* page = w->open<LoginPage>(engine::ui::pages::kLogin, {{"initialMode", "login"}});
  child<QCheckBox>(page, "agreement")->setChecked(true);
  type(field(page, "accountField"), QStringLiteral("u@x.cn"));
  type(field(page, "passwordField"), QStringLiteral("123456"));
  QTest::mouseClick(button(page, "mainButton"), Qt::LeftButton);
  // Waiting for the request to leave makes sure that the sign-in is really suspended on the
  // network when the window goes.
  ASSERT_TRUE(test::waitUntil([&] { return authRequests(*backend) == 1; }));
  w.reset();
  // 250 ms is well past the 100 ms delay, so the answer falls due during this wait. A sign-in that
  // still went on would add its next request to the list.
  QTest::qWait(250);
  EXPECT_EQ(backend->requests.size(), 1) << "no request after the window went";
}

TEST(LoginPageTest, ChinaPrefixOnlyWhenTheFieldLosesFocus) {
  Window w(std::nullopt, fakeBackend());
  auto* page = w.open<LoginPage>(engine::ui::pages::kLogin, {{"initialMode", "login"}});
  // Keyboard focus is given only within an active window, and the rule under test hangs on the
  // field losing it.
  w.host.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&w.host));
  auto* account = field(page, "accountField");
  account->lineEdit()->setFocus();
  ASSERT_TRUE(test::waitUntil([&] { return account->lineEdit()->hasFocus(); }));
  QTest::keyClicks(account->lineEdit(), QStringLiteral("13812345678"));
  EXPECT_EQ(account->text(), QStringLiteral("13812345678"));
  // Moving to the password field triggers the change. Until then the digits stay as typed, so
  // "13812345678" becomes "+86 13812345678" only at this point.
  field(page, "passwordField")->lineEdit()->setFocus();
  ASSERT_TRUE(test::waitUntil([&] { return !account->lineEdit()->hasFocus(); }));
  EXPECT_EQ(account->text(), QStringLiteral("+86 13812345678"));
}

TEST(LoginPageTest, EachModeShowsItsControls) {
  Window w(std::nullopt, fakeBackend());
  auto* page = w.open<LoginPage>(engine::ui::pages::kLogin, {{"initialMode", "register"}});
  ASSERT_EQ(page->mode(), AuthMode::Register);
  EXPECT_TRUE(page->backArrowShown());
  EXPECT_EQ(button(page, "mainButton")->text(), QStringLiteral("获取验证码"));
  // Before a code: the account field, the agreement and the main button only.
  EXPECT_TRUE(shown(page, field(page, "accountField")));
  EXPECT_TRUE(shown(page, child<QCheckBox>(page, "agreement")));
  EXPECT_TRUE(shown(page, button(page, "mainButton")));
  for (const char* hidden : {"passwordField", "confirmField", "codeField"}) EXPECT_FALSE(shown(page, field(page, hidden))) << hidden;
  for (const char* hidden : {"appleButton", "guestButton", "passkeyButton", "registerLink", "resendLink"})
    EXPECT_FALSE(shown(page, button(page, hidden))) << hidden;

  // Going back from registration switches the mode of the same page instead of leaving it, and in
  // the login mode there is no arrow to go back any further.
  page->goBack();
  EXPECT_EQ(page->mode(), AuthMode::Login);
  EXPECT_FALSE(page->backArrowShown());
  EXPECT_EQ(button(page, "mainButton")->text(), QStringLiteral("登录"));
  EXPECT_TRUE(shown(page, button(page, "appleButton")));
  EXPECT_TRUE(shown(page, button(page, "guestButton")));
  EXPECT_TRUE(shown(page, field(page, "passwordField")));

  // Asking for a reset needs only the account, so the password field disappears and so does the
  // agreement.
  QTest::mouseClick(button(page, "forgotLink"), Qt::LeftButton);
  EXPECT_EQ(page->mode(), AuthMode::ForgotPassword);
  EXPECT_FALSE(shown(page, field(page, "passwordField")));
  EXPECT_FALSE(shown(page, child<QCheckBox>(page, "agreement")));
  EXPECT_TRUE(shown(page, button(page, "backToLogin")));
  QTest::mouseClick(button(page, "backToLogin"), Qt::LeftButton);
  EXPECT_EQ(page->mode(), AuthMode::Login);
}

TEST(LoginPageTest, CodeLoginCountsDownTheResend) {
  auto backend = fakeBackend();
  Window w(std::nullopt, backend);
  auto* page = w.open<LoginPage>(engine::ui::pages::kLogin, {{"initialMode", "login"}});
  const auto links = page->findChildren<AccountButton*>();
  AccountButton* toCode = nullptr;
  // The link is found by its text, so a change of wording has to be made here too.
  for (auto* b : links)
    if (b->text() == QStringLiteral("验证码登录")) toCode = b;
  ASSERT_NE(toCode, nullptr);
  QTest::mouseClick(toCode, Qt::LeftButton);
  ASSERT_TRUE(page->codeLogin());
  EXPECT_FALSE(shown(page, field(page, "passwordField")));
  child<QCheckBox>(page, "agreement")->setChecked(true);
  type(field(page, "accountField"), QStringLiteral("u@x.cn"));
  QTest::mouseClick(button(page, "mainButton"), Qt::LeftButton);
  // A code that was sent is not enough: the page may still be finishing the request, and the
  // states below are settled only once it is no longer busy.
  ASSERT_TRUE(test::waitUntil([&] { return page->codeSent() && !page->isBusy(); }));
  EXPECT_TRUE(w.toasts.contains(QStringLiteral("验证码已发送")));
  EXPECT_TRUE(shown(page, field(page, "codeField")));
  // The account is locked while a code is out, so the code that is entered belongs to the account
  // on display.
  EXPECT_FALSE(field(page, "accountField")->isEnabled());
  EXPECT_TRUE(page->backArrowShown());
  auto* resend = button(page, "resendLink");
  EXPECT_EQ(resend->text(), QStringLiteral("重新发送 (60 s)"));
  EXPECT_FALSE(resend->isEnabled());
  // The count is taken after the first code was sent. A click on the disabled link must leave it
  // unchanged.
  const int sent = authRequests(*backend);
  // The count-down moves once a second, and 2.5 seconds leave room for a slow machine to see the
  // first step from 60 to 59.
  ASSERT_TRUE(test::waitUntil([&] { return page->countdown() == 59; }, 2500));
  EXPECT_EQ(resend->text(), QStringLiteral("重新发送 (59 s)"));
  QTest::mouseClick(resend, Qt::LeftButton);
  QApplication::processEvents();
  EXPECT_EQ(authRequests(*backend), sent);
  EXPECT_EQ(button(page, "mainButton")->text(), QStringLiteral("验证并登录"));
  page->goBack();  // leaves the code step only
  EXPECT_FALSE(page->codeSent());
  EXPECT_EQ(page->mode(), AuthMode::Login);
}

// After "获取验证码" the code is typed next: the keyboard is in the code field (disabling the
// account field used to pass it on to a button). Typing does not make a field grow.
TEST(LoginPageTest, CodeStepTakesTheKeyboardAndFieldsKeepTheirHeight) {
  auto backend = fakeBackend();
  Window w(std::nullopt, backend);
  auto* page = w.open<LoginPage>(engine::ui::pages::kLogin, {{"initialMode", "login"}});
  for (auto* b : page->findChildren<AccountButton*>())
    if (b->text() == QStringLiteral("验证码登录")) QTest::mouseClick(b, Qt::LeftButton);
  ASSERT_TRUE(page->codeLogin());
  child<QCheckBox>(page, "agreement")->setChecked(true);
  kit::AppGlassTextFormField* account = field(page, "accountField");
  // The short wait lets pending layout work finish, so that the height is measured on a settled
  // page. The same holds for the waits before the other measurements.
  QTest::qWait(20);
  const int emptyHeight = account->height();
  type(account, QStringLiteral("u@x.cn"));
  QTest::qWait(20);
  EXPECT_EQ(account->height(), emptyHeight) << "typing grew the field";
  QTest::mouseClick(button(page, "mainButton"), Qt::LeftButton);
  ASSERT_TRUE(test::waitUntil([&] { return page->codeSent() && !page->isBusy(); }));
  kit::AppGlassTextFormField* code = field(page, "codeField");
  // The window's own focus widget is read rather than the application's, which would be null when
  // the window is not active.
  QWidget* focused = page->window()->focusWidget();
  // On a failure the class of the widget that holds the focus is printed, which shows where the
  // keyboard went.
  EXPECT_EQ(focused, code->input()) << (focused ? focused->metaObject()->className() : "nothing");
  QTest::qWait(20);
  const int codeHeight = code->height();
  QTest::keyClicks(code->lineEdit(), QStringLiteral("1"));
  QTest::qWait(20);
  EXPECT_EQ(code->height(), codeHeight);
}

TEST(LoginPageTest, BackInSetPasswordSignsOutAndShowsLogin) {
  auto backend = fakeBackend();
  Window w(std::nullopt, backend);
  auto& client = w.e->get<net::BackendClient>();
  // The page is opened with a session in place, as it is after a verified reset code. Without one
  // there would be nothing for the back step to sign out.
  test::awaitTask(client.signInWithPassword(QStringLiteral("u@x.cn"), QStringLiteral("secret1")));
  ASSERT_TRUE(client.currentSession());
  auto* page = w.open<LoginPage>(engine::ui::pages::kLogin, {{"initialMode", "setPassword"}});
  EXPECT_TRUE(shown(page, field(page, "confirmField")));
  EXPECT_EQ(button(page, "mainButton")->text(), QStringLiteral("保存新密码并登录"));
  EXPECT_EQ(field(page, "passwordField")->labelText(), QStringLiteral("设置新密码"));
  EXPECT_TRUE(field(page, "confirmField")->isObscured());
  // The button inside the password field is the reveal switch. The confirmation has to follow it,
  // although only this one is clicked.
  QTest::mouseClick(field(page, "passwordField")->findChild<AccountButton*>(), Qt::LeftButton);
  EXPECT_FALSE(field(page, "passwordField")->isObscured());
  EXPECT_FALSE(field(page, "confirmField")->isObscured()) << "one switch reveals both";
  // The Escape key takes the back road here. The mode changes at once, while the session ends a
  // little later, so the one is checked directly and the other is waited for.
  QTest::keyClick(page, Qt::Key_Escape);
  EXPECT_EQ(page->mode(), AuthMode::Login);
  EXPECT_EQ(button(page, "mainButton")->text(), QStringLiteral("登录"));
  EXPECT_EQ(field(page, "passwordField")->labelText(), QStringLiteral("密码"));
  EXPECT_TRUE(test::waitUntil([&] { return !client.currentSession(); }));
  // The login page is the same object as before; only its mode has changed.
  EXPECT_EQ(w.nav->top(), page);
}

TEST(LoginPageTest, AppleGuestAndOutsideSignIn) {
  Window w(std::nullopt, fakeBackend());
  auto* page = w.open<LoginPage>(engine::ui::pages::kLogin, {{"initialMode", "login"}});
  QTest::mouseClick(button(page, "appleButton"), Qt::LeftButton);
  ASSERT_TRUE(test::waitUntil([&] { return !w.toasts.isEmpty(); }));
  EXPECT_EQ(w.toasts.last(), QStringLiteral("请先阅读并勾选同意用户服务协议与隐私政策"));
  EXPECT_TRUE(w.opened.isEmpty());
  child<QCheckBox>(page, "agreement")->setChecked(true);
  QTest::mouseClick(button(page, "appleButton"), Qt::LeftButton);
  ASSERT_TRUE(test::waitUntil([&] { return !w.opened.isEmpty(); }));
  EXPECT_TRUE(w.opened[0].query().contains(QStringLiteral("provider=apple")));
  // The page does not wait for the browser. It is free again as soon as the address has been
  // opened, and the outcome arrives later as a sign-in from outside.
  EXPECT_FALSE(page->isBusy());

  // The callback's sign-in (here: any sign-in outside the page) routes the page once.
  test::awaitTask(w.e->get<net::BackendClient>().signInWithPassword(QStringLiteral("u@x.cn"), QStringLiteral("secret1")));
  // The scripted backend has no profile row, so the page that takes over is the setup, already
  // filled with the address of the new session.
  ASSERT_TRUE(test::waitUntil([&] { return qobject_cast<ProfileSetupPage*>(w.nav->top()); }));
  EXPECT_EQ(qobject_cast<ProfileSetupPage*>(w.nav->top())->email(), QStringLiteral("u@x.cn"));

  // The guest entry opens a home frame for the local user.
  page = w.open<LoginPage>(engine::ui::pages::kLogin, {{"initialMode", "login"}});
  QTest::mouseClick(button(page, "guestButton"), Qt::LeftButton);
  // The count of one also shows that the sign-in before did not open a home page. It is read right
  // after the click, with no wait, so the guest entry must not depend on the network.
  ASSERT_EQ(w.homes.size(), 1);
  EXPECT_EQ(w.topName(), QStringLiteral("home:本地体验用户"));
  EXPECT_EQ(w.homes[0].value("major", std::string()), "医科");
  // The fallback "x" tells a missing address from an empty one: only an address that was really
  // passed as empty gives "".
  EXPECT_EQ(w.homes[0].value("email", std::string("x")), "");
}

TEST(ProfileSetupPageTest, TheNicknameFieldTakesTheKeyboard) {
  auto backend = fakeBackend();
  Window w(std::nullopt, backend);
  auto* page = w.open<ProfileSetupPage>(engine::ui::pages::kProfileSetup, {{"email", "u@x.cn"}});
  ASSERT_NE(page, nullptr);
  // The focus may be set after the page has been shown, so the event loop gets a moment before it
  // is read.
  QTest::qWait(20);
  QWidget* focused = page->window()->focusWidget();
  EXPECT_EQ(focused, field(page, "nicknameField")->input()) << (focused ? focused->metaObject()->className() : "nothing");
  // The keys go to whichever widget has the focus and not to the field by name, so the text
  // arriving there proves that a user could type at once.
  QTest::keyClicks(focused, QStringLiteral("lin"));
  EXPECT_EQ(field(page, "nicknameField")->text(), QStringLiteral("lin"));
}

TEST(ProfileSetupPageTest, FailedPasswordUpdateIsToldAndStays) {
  // With this status the sign-in below still works and the saving of the password fails.
  auto backend = fakeBackend(500);
  Window w(std::nullopt, backend);
  test::awaitTask(w.e->get<net::BackendClient>().signInWithPassword(QStringLiteral("u@x.cn"), QStringLiteral("secret1")));
  auto* page = w.open<ProfileSetupPage>(engine::ui::pages::kProfileSetup, {{"email", "u@x.cn"}});
  ASSERT_NE(page, nullptr);
  // Blanks alone count as no nickname. Nothing is entered for the password yet, so the nickname is
  // the first rule to be reported.
  type(field(page, "nicknameField"), QStringLiteral("   "));
  QTest::mouseClick(button(page, "mainButton"), Qt::LeftButton);
  ASSERT_TRUE(test::waitUntil([&] { return !w.toasts.isEmpty(); }));
  EXPECT_EQ(w.toasts.last(), QStringLiteral("请设置您的昵称"));

  type(field(page, "nicknameField"), QStringLiteral("小林"));
  type(field(page, "passwordField"), QStringLiteral("secret1"));
  type(field(page, "confirmField"), QStringLiteral("secret1"));
  QTest::mouseClick(button(page, "maleTile"), Qt::LeftButton);
  // A second click on the same tile takes the choice back, which leaves the gender empty.
  QTest::mouseClick(button(page, "maleTile"), Qt::LeftButton);
  EXPECT_TRUE(page->gender().isEmpty());
  QTest::mouseClick(button(page, "mainButton"), Qt::LeftButton);
  // Only the beginning is compared, since the rest of the toast is the text of the error.
  ASSERT_TRUE(test::waitUntil([&] { return w.toasts.last().startsWith(QStringLiteral("保存资料失败: ")); }));
  // After a failure the page must leave the saving state, so that the user can try again with the
  // entries still in place.
  EXPECT_TRUE(test::waitUntil([&] { return !page->isSaving(); }));
  EXPECT_TRUE(w.homes.isEmpty());
  EXPECT_EQ(w.nav->top(), page);
  EXPECT_EQ(field(page, "nicknameField")->text(), QStringLiteral("小林"));
}

TEST(AvatarCropperTest, CropsTo840PngOrAnswersNothing) {
  Window w(std::nullopt, fakeBackend());
  QImage picture(300, 200, QImage::Format_RGB32);
  picture.fill(Qt::red);
  const QString file = w.dir.filePath(QStringLiteral("pick.png"));
  ASSERT_TRUE(picture.save(file));
  test::awaitTask(w.e->get<net::BackendClient>().signInWithPassword(QStringLiteral("u@x.cn"), QStringLiteral("secret1")));
  auto* setup = w.open<ProfileSetupPage>(engine::ui::pages::kProfileSetup, {{"email", "u@x.cn"}});
  // The picker is replaced by one that answers with the prepared file, because a file dialog would
  // block the test.
  setup->setImagePicker([file](QWidget*) { return file; });

  // Closed with the close button: nothing changes.
  w.e->spawn(setup->pickAvatar());
  // pickAvatar() does not finish until the cropper is closed, so it is spawned on the engine and
  // the test waits for the page instead. Awaiting it here would leave nobody to click.
  ASSERT_TRUE(test::waitUntil([&] { return qobject_cast<AvatarCropperPage*>(w.nav->top()); }));
  QTest::mouseClick(w.nav->top()->findChild<AccountButton*>(QStringLiteral("cropClose")), Qt::LeftButton);
  ASSERT_TRUE(test::waitUntil([&] { return w.nav->top() == setup; }));
  EXPECT_TRUE(setup->avatarFile().isEmpty());

  w.e->spawn(setup->pickAvatar());
  ASSERT_TRUE(test::waitUntil([&] { return qobject_cast<AvatarCropperPage*>(w.nav->top()); }));
  auto* cropper = qobject_cast<AvatarCropperPage*>(w.nav->top());
  // The slider counts in hundredths: 200 stands for a scale of 2.0.
  cropper->slider()->setValue(200);
  EXPECT_DOUBLE_EQ(cropper->viewer()->scale(), 2.0);
  QTest::mouseClick(cropper->findChild<AccountButton*>(QStringLiteral("cropConfirm")), Qt::LeftButton);
  ASSERT_TRUE(test::waitUntil([&] { return !setup->avatarFile().isEmpty(); }));
  EXPECT_EQ(w.nav->top(), setup);
  QFile out(setup->avatarFile());
  ASSERT_TRUE(out.open(QIODevice::ReadOnly));
  EXPECT_TRUE(out.read(8).startsWith("\x89PNG"));
  const QImage cropped(setup->avatarFile());
  // The output size is fixed and depends neither on the 300 × 200 source nor on the chosen scale.
  EXPECT_EQ(cropped.size(), QSize(840, 840));
  // Scaled 2× about the top-left, the red picture covers the whole square's centre.
  EXPECT_EQ(cropped.pixelColor(420, 420), QColor(Qt::red));
  EXPECT_EQ(cropped.pixelColor(5, 5).alpha(), 0);  // outside the disc and the picture
  QFile::remove(setup->avatarFile());
}

class SignInRoadTest : public ::testing::Test {
 protected:
  // The server is shared by the suite and released in TearDownTestSuite(), while each test builds
  // a window of its own against it.
  static inline std::unique_ptr<test::StandInBackend> server;
  static void SetUpTestSuite() {
    server = std::make_unique<test::StandInBackend>();
    ASSERT_TRUE(server->start());
  }
  static void TearDownTestSuite() { server.reset(); }
};

TEST_F(SignInRoadTest, RegisterSetUpThenSignInAgainReachesHome) {
  // This window uses real HTTP against the running server, where the tests above use scripted
  // answers. That is why the waits below allow 10 to 15 seconds.
  Window w(server->config(), std::make_shared<net::QtHttpTransport>());
  // The time in the address keeps a run apart from accounts made earlier. The same address is used
  // again for the second sign-in.
  const QString email = QStringLiteral("road-%1@example.com").arg(net::nowSeconds());
  auto* page = w.open<LoginPage>(engine::ui::pages::kLogin, {{"initialMode", "register"}});
  child<QCheckBox>(page, "agreement")->setChecked(true);
  type(field(page, "accountField"), email);
  QTest::mouseClick(button(page, "mainButton"), Qt::LeftButton);
  // The toasts are joined into the failure message, because a refused request shows itself only
  // there and the wait alone would just report a timeout.
  ASSERT_TRUE(test::waitUntil([&] { return page->codeSent() && !page->isBusy(); }, 10000)) << w.toasts.join('|').toStdString();
  EXPECT_EQ(button(page, "mainButton")->text(), QStringLiteral("验证并设置密码"));
  type(field(page, "codeField"), server->lastCode(email));
  QTest::mouseClick(button(page, "mainButton"), Qt::LeftButton);
  ASSERT_TRUE(test::waitUntil([&] { return qobject_cast<ProfileSetupPage*>(w.nav->top()); }, 10000))
      << w.toasts.join('|').toStdString();
  auto* setup = qobject_cast<ProfileSetupPage*>(w.nav->top());
  EXPECT_EQ(setup->email(), email);
  // The setup page replaced the login page instead of being pushed on top of it, so there is no
  // login page left to go back to.
  EXPECT_EQ(w.nav->depth(), 1);

  type(field(setup, "nicknameField"), QStringLiteral("小林"));
  type(field(setup, "passwordField"), QStringLiteral(" secret1 "));  // trimmed before it is set
  type(field(setup, "confirmField"), QStringLiteral("secret1"));
  QTest::mouseClick(button(setup, "femaleTile"), Qt::LeftButton);
  QTest::mouseClick(button(setup, "mainButton"), Qt::LeftButton);
  ASSERT_TRUE(test::waitUntil([&] { return w.topName() == QStringLiteral("home:小林"); }, 15000))
      << w.toasts.join('|').toStdString();
  ASSERT_EQ(w.homes.size(), 1);
  // The fallback is the opposite of the expected value, so a missing isNewUser fails the check.
  // The second visit to home does the same the other way round, with true as its fallback.
  EXPECT_EQ(w.homes[0].value("isNewUser", false), true);
  EXPECT_EQ(w.homes[0].value("gender", std::string()), "女");
  EXPECT_EQ(w.process->preferences().getString(ProfileCache::keyNickname()), QStringLiteral("小林"));

  // Signed out, the same account signs in with the password and goes straight home.
  test::awaitTask(w.e->get<net::BackendClient>().signOut());
  // The cached nickname is removed, so finding it again at the end shows that the second sign-in
  // wrote it from the server's profile.
  w.process->preferences().remove(ProfileCache::keyNickname());
  page = w.open<LoginPage>(engine::ui::pages::kLogin, {{"initialMode", "login"}});
  child<QCheckBox>(page, "agreement")->setChecked(true);
  type(field(page, "accountField"), email);
  type(field(page, "passwordField"), QStringLiteral("secret1"));
  QTest::mouseClick(button(page, "mainButton"), Qt::LeftButton);
  // The first visit is still in the list, so the second sign-in has arrived when there are two
  // entries.
  ASSERT_TRUE(test::waitUntil([&] { return w.homes.size() == 2; }, 15000)) << w.toasts.join('|').toStdString();
  EXPECT_EQ(w.topName(), QStringLiteral("home:小林"));
  EXPECT_EQ(w.homes[1].value("isNewUser", true), false);
  EXPECT_EQ(w.process->preferences().getString(ProfileCache::keyNickname()), QStringLiteral("小林"));
}

// Screenshots for a look (only with HZ_SHOT_DIR set).
TEST(AccountsScreenshots, LoginAndProfileSetup) {
  const QString out = qEnvironmentVariable("HZ_SHOT_DIR");
  if (out.isEmpty()) GTEST_SKIP() << "HZ_SHOT_DIR not set";
  // Each theme gets a window of its own, so no page state or stored value carries over from the
  // light pictures to the dark ones.
  for (bool dark : {false, true}) {
    Window w(std::nullopt, fakeBackend(), dark);
    w.open<LoginPage>(engine::ui::pages::kLogin, {{"initialMode", "login"}});
    // The page gets time to lay out and paint before the host widget is grabbed into an image.
    QTest::qWait(200);
    w.host.grab().save(out + (dark ? "/login_dark.png" : "/login_light.png"));
    // The other modes: a new password after a reset (revealed), and registration.
    auto* setPassword = w.open<LoginPage>(engine::ui::pages::kLogin, {{"initialMode", "setPassword"}});
    type(field(setPassword, "passwordField"), QStringLiteral("secret1"));
    type(field(setPassword, "confirmField"), QStringLiteral("secret1"));
    // The switch inside the first field makes both passwords readable in the picture.
    QTest::mouseClick(field(setPassword, "passwordField")->findChild<AccountButton*>(), Qt::LeftButton);
    QTest::qWait(200);
    w.host.grab().save(out + (dark ? "/login_set_password_dark.png" : "/login_set_password_light.png"));
    w.open<LoginPage>(engine::ui::pages::kLogin, {{"initialMode", "register"}});
    QTest::qWait(200);
    w.host.grab().save(out + (dark ? "/login_register_dark.png" : "/login_register_light.png"));
    auto* setup = w.open<ProfileSetupPage>(engine::ui::pages::kProfileSetup, {{"email", "u@x.cn"}});
    QTest::mouseClick(button(setup, "maleTile"), Qt::LeftButton);
    QTest::qWait(200);
    w.host.grab().save(out + (dark ? "/setup_dark.png" : "/setup_light.png"));
  }
}
