// The account pages driven as a user would, against the stand-in: the 我的 tab, the account
// data page with its editors, the phone dialog, the consent, sign-out and deletion.
#include "accounts/core/accounts_area.h"
#include "accounts/core/account_session_service.h"
#include "accounts/core/avatar_service.h"
#include "accounts/core/privacy_service.h"
#include "accounts/core/profile_cache.h"
#include "accounts/ui/account_data_page.h"
#include "accounts/ui/account_edit_pages.h"
#include "accounts/ui/account_page_parts.h"
#include "accounts/ui/account_widgets.h"
#include "accounts/ui/accounts_ui.h"
#include "accounts/ui/login_page.h"
#include "accounts/ui/mine_page.h"
#include "accounts/ui/phone_verification_dialog.h"
#include "accounts/ui/privacy_security_page.h"
#include "app/net_wiring.h"
#include "engine/engine.h"
#include "engine/process.h"
#include "engine/ui/navigator.h"
#include "engine/ui/window_ui.h"
#include "kit/core/app_theme.h"
#include "kit/core/theme_color_source.h"
#include "kit/kit_test_host.h"
#include "kit/ui/glass_text_field.h"
#include "kit/ui/settings_rows.h"
#include "net/backend_client.h"
#include "net/backend_data.h"
#include "net/backend_harness.h"
#include "notify/core/notification_service.h"
#include "notify/core/notify_area.h"
#include "platform/preference_store.h"
#include "seams/ui/phone_binding_seam.h"
#include "seams/ui/ui_seams.h"
#include "support/await_task.h"
#include "support/forward_messenger.h"
#include "support/test_env.h"
#include "support/unwired_kit.h"

#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <cstdlib>

using namespace hz;
using namespace hz::accounts;
using engine::ui::Navigator;
using hz::test::waitUntil;

namespace {

std::unique_ptr<test::StandInBackend> g_server;

// One themed window with the accounts and notify areas over the stand-in; toasts recorded.
struct Window {
  // Members are destroyed in reverse order, so the directory, declared first, is removed last,
  // after the engine and process that keep their files in it are gone.
  QTemporaryDir dir;
  // The engine is built on *process and on one end of the pair, and the WindowUi on the engine.
  // Keep this order of declaration, or one of them would outlive what it refers to.
  std::unique_ptr<engine::Process> process;
  channel::MessengerPair pair;
  std::unique_ptr<engine::Engine> e;
  std::unique_ptr<engine::ui::WindowUi> ui;
  kit::ThemeColorSource theme;
  // Declared after the engine, the WindowUi and the theme source, so the widget and the pages
  // under it are destroyed while those three still exist.
  QWidget host;
  // Owned by host through Qt's parent link; it is not deleted here.
  Navigator* nav = nullptr;
  // Texts in the order they were shown. Clear the list before a step whose text may already be in
  // it, since toastSeen() accepts an old entry as readily as a new one.
  QStringList toasts;

  explicit Window(bool dark = false) {
    engine::Process::Options o;
    o.preferenceStorePath = dir.filePath(QStringLiteral("prefs.sqlite"));
    o.crashLogPath = dir.filePath(QStringLiteral("crash.txt"));
    process = std::make_unique<engine::Process>(o);
    e = std::make_unique<engine::Engine>(*process, engine::parseLaunchArguments({}),
                                         std::make_unique<hz::test::ForwardMessenger>(pair.second()));
    seams::declareUiSeams(e->services());
    hz::test::declareKitUnwired(e->services());
    app::NetOverrides n;
    n.config = g_server->config();
    // Each Window gets a new in-memory store, so no login is carried over from an earlier test.
    // The first test relies on this when it expects 未登录.
    n.secrets = std::make_shared<net::MemorySecretStore>();
    app::wireNet(*e, n);
    notify::NotifyOverrides no;
    no.bus = QDBusConnection(QStringLiteral("no-bus"));  // nothing reaches the desktop
    notify::registerCore(*e, no);
    AccountsOverrides a;
    a.databasesDir = dir.filePath(QStringLiteral("db"));
    a.avatarDir = dir.filePath(QStringLiteral("avatars"));
    // Reports that the link could not be opened and starts no browser. The policy row in the
    // consent test depends on this to get its 无法打开链接 toast.
    a.openUrl = [](const QUrl&) { return false; };
    registerCore(*e, a);
    ui = std::make_unique<engine::ui::WindowUi>(*e);
    registerUi(*e, *ui);
    // Set before the client is initialized below, so a toast raised during start-up would be
    // recorded too. The kind is dropped; tests compare texts only.
    ui->setToastPresenter([this](const QString& t, kit::ToastKind) { toasts.append(t); });
    kit::attachThemeColorSource(&host, &theme);
    setDark(dark);
    nav = new Navigator(&host);
    auto* l = new QVBoxLayout(&host);
    l->setContentsMargins(0, 0, 0, 0);
    l->addWidget(nav);
    ui->setRootNavigator(nav);
    host.resize(480, 860);
    host.show();
    // Blocks until the client has finished initializing, so a test never begins with that task
    // still running.
    test::awaitTask(client().initialize());
  }
  // The body runs before any member is destroyed, so the window is hidden while its pages and the
  // engine are still whole.
  ~Window() { host.hide(); }

  // Flag and palette have to change together: the palette is built from a seed that itself depends
  // on the same dark value, so setting only one would leave the window with parts of both themes.
  void setDark(bool dark) {
    kit::setThemeIsDark(&host, dark);
    host.setPalette(kit::buildAppTheme(kit::themeSeed(&theme, dark), dark).palette());
  }
  net::BackendClient& client() { return e->get<net::BackendClient>(); }
  platform::PreferenceStore& prefs() { return e->preferences(); }

  // A new account signed in by an e-mail code, with a nickname of its own.
  net::AuthUser signUp(const QString& nickname = QStringLiteral("阿衡")) {
    // Shared by all Windows of the process. Two sign-ups within one second still differ, as
    // pages-T-1 and pages-T-2, while the clock part T keeps a later run from meeting the addresses
    // of an earlier one.
    static int n = 0;
    const QString email = QStringLiteral("pages-%1-%2@example.com").arg(net::nowSeconds()).arg(++n);
    net::OtpRequest request;
    request.email = email;
    test::awaitTask(client().signInWithOtp(request));
    const auto r = test::awaitTask(client().verifyOtp(net::OtpType::Email, email, g_server->lastCode(email)));
    net::UserAttributes a;
    a.data = base::Json{{"nickname", nickname.toStdString()}};
    test::awaitTask(client().updateUser(a));
    // The nickname goes to two places, the account's metadata on the server and the local cache,
    // and the cache is claimed for the new user id before the key is written.
    e->get<ProfileCache>().claim(r.user->id);
    prefs().setString(ProfileCache::keyNickname(), nickname);
    // Returned by value after the metadata update, so the caller holds a snapshot. A later change,
    // such as the e-mail move, does not show in it, and the tests use it as the old state.
    return *client().currentUser();
  }

  // resetTo() replaces the whole stack, so this may be called from any depth, even with an editor
  // page still open. The cast gives null when the top page is not a MinePage.
  MinePage* openMine() {
    nav->resetTo(ui->createPage(engine::ui::pages::kPersonalTab));
    QApplication::processEvents();
    return qobject_cast<MinePage*>(nav->top());
  }
  // Goes through the row a user would click, which leaves the tab below the account page. It needs
  // a login: without one the row opens the LoginPage, the cast fails and the result is null. The
  // wait lets the page finish loading, so rows are not read half filled.
  AccountDataPage* openAccountPage() {
    MinePage* mine = openMine();
    if (!mine) return nullptr;
    QTest::mouseClick(mine->findChild<kit::SettingsRow*>(QStringLiteral("accountDataRow")), Qt::LeftButton);
    auto* page = qobject_cast<AccountDataPage*>(nav->top());
    if (page) waitUntil([page] { return !page->isLoading(); });
    return page;
  }
  template <class P>
  P* top() {
    // Null when the top page has another type, so one call can both fetch a page and tell whether
    // it is there. Comparing the result with an earlier pointer shows that the same page came
    // back, not a new one.
    return qobject_cast<P*>(nav->top());
  }

  // The dialog on top, once it has opened.
  kit::GlassRoute* dialog() {
    kit::GlassRoute* r = nullptr;
    // The lambda stores its last look in r, so r is null if no route appeared in the three
    // seconds. Waiting for isOpenFinished() keeps a click from landing while the dialog is still
    // opening.
    waitUntil([&] { return (r = kit::GlassRoute::topRoute(&host)) && r->isOpenFinished(); }, 3000);
    QTest::qWait(20);
    return r;
  }
  // Presses the dialog action with this text; false when there is none.
  bool press(const QString& text) {
    kit::GlassRoute* r = dialog();
    // False covers both cases, no dialog at all and a dialog without an action of this text, so an
    // ASSERT on the result catches a wrong dialog as well as a missing one.
    kit::AppGlassDialogAction* a = r ? kit::test::action(r, text) : nullptr;
    if (!a) return false;
    QTest::mouseClick(a, Qt::LeftButton);
    return true;
  }
  bool noDialog() {
    // Polls because a route may stay on top for a moment after its action was pressed. Clicks
    // meant for the page below have to come after this.
    return waitUntil([this] { return kit::GlassRoute::topRoute(&host) == nullptr; }, 3000);
  }
  bool toastSeen(const QString& text) {
    // Matches a complete text anywhere in the list. Where the end of a message depends on the
    // error, the tests wait for a non-empty list and compare the beginning instead.
    return waitUntil([&] { return toasts.contains(text); }, 5000);
  }
};

// Searches all descendants by object name and gives null when there is none; most callers use the
// result unchecked, so a renamed field shows up as a crash here rather than as a failed
// expectation.
kit::AppGlassTextFormField* field(QWidget* in, const char* name) {
  return in->findChild<kit::AppGlassTextFormField*>(QString::fromLatin1(name));
}
AccountButton* button(QWidget* in, const char* name) { return in->findChild<AccountButton*>(QString::fromLatin1(name)); }
void type(kit::AppGlassTextFormField* f, const QString& text) {
  // Replaces the whole content. With an empty text the insert adds nothing and the field stays
  // cleared, which the empty-input rows of the tables below depend on.
  f->lineEdit()->clear();
  f->lineEdit()->insert(text);
}
QString metadataText(const net::AuthUser& user, const char* key) {
  // A missing key and a value that is not a string both give an empty text, so a gender that was
  // cleared compares equal to QString() either way. contains() has to come first, because indexing
  // a const object requires the key to exist.
  return user.userMetadata.contains(key) && user.userMetadata[key].is_string()
             ? QString::fromStdString(user.userMetadata[key].get<std::string>())
             : QString();
}

class AccountPagesTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    g_server = std::make_unique<test::StandInBackend>();
    ASSERT_TRUE(g_server->start());
  }
  static void TearDownTestSuite() { g_server.reset(); }
};

}  // namespace

TEST_F(AccountPagesTest, TheMineTabOpensTheAccountPageOrTheRegistration) {
  Window w;
  MinePage* mine = w.openMine();
  ASSERT_TRUE(mine);
  // Read before any sign-up, so the window has no session yet.
  EXPECT_EQ(mine->findChild<QLabel*>(QStringLiteral("accountLine"))->text(), QStringLiteral("未登录"));
  QTest::mouseClick(mine->findChild<kit::SettingsRow*>(QStringLiteral("accountDataRow")), Qt::LeftButton);
  auto* login = w.top<LoginPage>();
  ASSERT_TRUE(login) << "without a login the row leads to the registration";
  EXPECT_EQ(login->mode(), AuthMode::Register);

  // signUp() talks to the client directly and leaves the LoginPage on the stack; openAccountPage()
  // then resets the navigator.
  const net::AuthUser user = w.signUp(QStringLiteral("小衡"));
  AccountDataPage* page = w.openAccountPage();
  ASSERT_TRUE(page);
  EXPECT_EQ(page->row(QStringLiteral("nicknameRow"))->value(), QStringLiteral("小衡"));
  EXPECT_EQ(page->row(QStringLiteral("emailRow"))->title(), QStringLiteral("换绑邮箱"));
  EXPECT_EQ(page->row(QStringLiteral("emailRow"))->value(), user.email);
  EXPECT_EQ(page->row(QStringLiteral("genderRow"))->value(), QStringLiteral("未设置"));
  EXPECT_EQ(page->row(QStringLiteral("phoneRow"))->value(), QStringLiteral("未绑定"));
  EXPECT_EQ(page->row(QStringLiteral("appleRow"))->value(), QStringLiteral("未绑定"));
  // Only the tab and the account page. The login page opened earlier would make it deeper if
  // openMine() pushed onto the stack instead of replacing it.
  EXPECT_EQ(w.nav->depth(), 2);
}

TEST_F(AccountPagesTest, NicknameAndGenderReachTheAccountAndAFailedChangeIsSaid) {
  Window w;
  const net::AuthUser user = w.signUp();
  AccountDataPage* page = w.openAccountPage();
  ASSERT_TRUE(page);

  // The nickname editor: blanks only do nothing, blanks around are dropped.
  QTest::mouseClick(page->row(QStringLiteral("nicknameRow")), Qt::LeftButton);
  auto* editor = w.top<EditNicknamePage>();
  ASSERT_TRUE(editor);
  EXPECT_EQ(editor->field()->text(), QStringLiteral("阿衡"));
  type(editor->field(), QStringLiteral("   "));
  QTest::mouseClick(button(editor, "doneButton"), Qt::LeftButton);
  ASSERT_EQ(w.top<EditNicknamePage>(), editor) << "an empty nickname keeps the page";
  type(editor->field(), QStringLiteral("  衡衡  "));
  QTest::mouseClick(button(editor, "doneButton"), Qt::LeftButton);
  // The editor is already closed when the click returns, so there is no wait here. The outcome of
  // the update arrives later and is known only from the toast, which must be awaited before the
  // row and the cache are read.
  EXPECT_EQ(w.top<AccountDataPage>(), page);
  ASSERT_TRUE(w.toastSeen(QStringLiteral("资料更新成功")));
  EXPECT_EQ(page->row(QStringLiteral("nicknameRow"))->value(), QStringLiteral("衡衡"));
  EXPECT_EQ(w.prefs().getString(ProfileCache::keyNickname()), QStringLiteral("衡衡"));
  // Besides the row on screen and the cache, the nickname must have reached the profiles table.
  // maybeSingle() gives an optional, empty when no row has this id.
  const auto row = test::awaitTask(
      w.client().from(QStringLiteral("profiles")).select().eq(QStringLiteral("id"), user.id).maybeSingle());
  ASSERT_TRUE(row);
  EXPECT_EQ((*row)["nickname"], "衡衡");

  // Gender: 女, then cleared; the metadata follows and the cache key goes.
  struct Step {
    QString option;
    QString shown;
    QString stored;
  };
  // The order matters: the second step clears what the first one set, so its empty result proves a
  // removal and not just a field that was never filled.
  const Step steps[] = {{QStringLiteral("女 ♀"), QStringLiteral("女 ♀"), QStringLiteral("女")},
                        {QStringLiteral("保密 / 清除设置"), QStringLiteral("未设置"), QString()}};
  for (const Step& s : steps) {
    // Both steps wait for the same success text; without the clear, the second would pass on the
    // toast of the first.
    w.toasts.clear();
    QTest::mouseClick(page->row(QStringLiteral("genderRow")), Qt::LeftButton);
    kit::GlassRoute* r = w.dialog();
    ASSERT_TRUE(r);
    AccountButton* option = nullptr;
    // All options share one object name, so the wanted one is picked by the start of its text.
    for (auto* b : r->findChildren<AccountButton*>(QStringLiteral("genderOption")))
      if (b->text().startsWith(s.option)) option = b;
    ASSERT_TRUE(option) << s.option.toStdString();
    QTest::mouseClick(option, Qt::LeftButton);
    ASSERT_TRUE(w.toastSeen(QStringLiteral("资料更新成功")));
    EXPECT_EQ(page->row(QStringLiteral("genderRow"))->value(), s.shown);
    // Asks for the user again through an awaited call instead of relying on what the page shows,
    // so the change is checked on the account itself.
    const net::AuthUser now = test::awaitTask(w.client().getUser());
    EXPECT_EQ(metadataText(now, "gender"), s.stored);
    EXPECT_EQ(w.prefs().getString(ProfileCache::keyGender()).value_or(QString()), s.stored);
  }

  // A nickname the service refuses: said, and nothing changes on screen or in the cache.
  w.toasts.clear();
  QTest::mouseClick(page->row(QStringLiteral("nicknameRow")), Qt::LeftButton);
  editor = w.top<EditNicknamePage>();
  ASSERT_TRUE(editor);
  // Twenty thousand characters get past the editor, which closes as usual, and are refused only by
  // the service. The row and the cache must then still hold 衡衡 from the first change.
  type(editor->field(), QString(20000, QLatin1Char('x')));
  QTest::mouseClick(button(editor, "doneButton"), Qt::LeftButton);
  ASSERT_TRUE(waitUntil([&] { return !w.toasts.isEmpty(); }, 5000));
  EXPECT_TRUE(w.toasts.last().startsWith(QStringLiteral("更新失败: "))) << w.toasts.last().toStdString();
  EXPECT_EQ(page->row(QStringLiteral("nicknameRow"))->value(), QStringLiteral("衡衡"));
  EXPECT_EQ(w.prefs().getString(ProfileCache::keyNickname()), QStringLiteral("衡衡"));
}

TEST_F(AccountPagesTest, EmailChangeChecksItsFieldsCountsDownAndMovesTheLogin) {
  Window w;
  const net::AuthUser user = w.signUp();
  AccountDataPage* page = w.openAccountPage();
  ASSERT_TRUE(page);
  QTest::mouseClick(page->row(QStringLiteral("emailRow")), Qt::LeftButton);
  auto* email = w.top<ChangeEmailPage>();
  ASSERT_TRUE(email);
  AccountButton* send = button(email, "sendButton");
  AccountButton* save = button(email, "saveButton");
  EXPECT_EQ(save->text(), QStringLiteral("确认换绑"));

  // One refused attempt: the address typed, the button pressed and the toast that must answer it.
  struct Check {
    QString address;
    AccountButton* press;
    QString toast;
  };
  // The own address in capitals, PAGES-… for pages-…, counts as the same one, so the comparison
  // ignores case. The last row has a valid new address but presses save before any code was sent.
  // None of the four may start the countdown, or a user would be locked out of sending after a
  // mere typing mistake.
  const Check checks[] = {
      {QString(), send, QStringLiteral("请输入新的邮箱地址")},
      {QStringLiteral("not-an-address"), send, QStringLiteral("请输入有效的邮箱格式")},
      {user.email.toUpper(), send, QStringLiteral("新邮箱与当前邮箱一致")},
      {QStringLiteral("new@example.com"), save, QStringLiteral("请先获取新邮箱验证码")},
  };
  for (const Check& c : checks) {
    w.toasts.clear();
    type(field(email, "addressField"), c.address);
    QTest::mouseClick(c.press, Qt::LeftButton);
    ASSERT_TRUE(w.toastSeen(c.toast)) << c.toast.toStdString();
    EXPECT_FALSE(email->countdownRunning());
  }

  const QString newAddress = QStringLiteral("moved-%1@example.com").arg(net::nowSeconds());
  type(field(email, "addressField"), newAddress);
  QTest::mouseClick(send, Qt::LeftButton);
  ASSERT_TRUE(w.toastSeen(QStringLiteral("验证码已发送至新邮箱，请查收")));
  // Read right after the toast, before the first tick. While the countdown runs, the send button
  // is disabled and shows the remaining seconds as its text.
  EXPECT_EQ(email->countdown(), 60);
  EXPECT_FALSE(send->isEnabled());
  EXPECT_EQ(send->text(), QStringLiteral("60秒"));
  // Five digits, one short of the six required; the page stays open, so the real code can be typed
  // next.
  type(field(email, "codeField"), QStringLiteral("12345"));
  QTest::mouseClick(save, Qt::LeftButton);
  ASSERT_TRUE(w.toastSeen(QStringLiteral("请输入6位验证码")));

  // The code is looked up under the new address, since that is the one to be proved.
  type(field(email, "codeField"), g_server->lastCode(newAddress));
  QTest::mouseClick(save, Qt::LeftButton);
  ASSERT_TRUE(w.toastSeen(QStringLiteral("登录邮箱更换成功！")));
  // The same account page must come back, with its row and the client's current user both moved to
  // the new address.
  ASSERT_TRUE(waitUntil([&] { return w.top<AccountDataPage>() == page; }));
  EXPECT_EQ(page->row(QStringLiteral("emailRow"))->value(), newAddress);
  EXPECT_EQ(w.client().currentUser()->email, newAddress);
}

TEST_F(AccountPagesTest, ANewPasswordNeedsTheCurrentOneOrACodeFirst) {
  Window w;
  w.signUp();
  const QString email = w.client().currentUser()->email;
  AccountDataPage* page = w.openAccountPage();
  ASSERT_TRUE(page);

  // A code to the account's own address proves it when there is no password yet.
  QTest::mouseClick(page->row(QStringLiteral("passwordRow")), Qt::LeftButton);
  auto* pw = w.top<ChangePasswordPage>();
  ASSERT_TRUE(pw);
  // The account was made with an e-mail code and has no password, so there is no current one to
  // type as proof.
  pw->useCode(true);
  struct Try {
    QString proof;
    QString password;
    QString confirm;
    QString toast;
  };
  // Each row fails at one check, which fixes their order: the missing code is reported although
  // the passwords are fine, and 12345 is called too short although 000000 is no valid code. Only
  // the last row passes the checks on the fields and gets as far as having its code refused.
  const Try tries[] = {
      {QString(), QStringLiteral("secret1"), QStringLiteral("secret1"), QStringLiteral("请输入验证码")},
      {QStringLiteral("000000"), QStringLiteral("12345"), QStringLiteral("12345"), QStringLiteral("密码长度至少为 6 位字符")},
      {QStringLiteral("000000"), QStringLiteral("secret1"), QStringLiteral("secret2"), QStringLiteral("两次输入的密码不一致，请重新核对")},
      {QStringLiteral("000000"), QStringLiteral("secret1"), QStringLiteral("secret1"), QStringLiteral("身份验证失败: 验证码无效或已过期")},
  };
  for (const Try& t : tries) {
    w.toasts.clear();
    type(field(pw, "reauthCodeField"), t.proof);
    type(field(pw, "passwordField"), t.password);
    type(field(pw, "confirmField"), t.confirm);
    QTest::mouseClick(button(pw, "saveButton"), Qt::LeftButton);
    ASSERT_TRUE(w.toastSeen(t.toast)) << t.toast.toStdString();
    EXPECT_EQ(w.top<ChangePasswordPage>(), pw);
  }
  QTest::mouseClick(button(pw, "sendCodeButton"), Qt::LeftButton);
  ASSERT_TRUE(w.toastSeen(QStringLiteral("验证码已发送")));
  type(field(pw, "reauthCodeField"), g_server->lastCode(email));
  // The blanks at both ends are deliberate. The second half of the test types the password without
  // them and must be refused, so a page that trimmed passwords would fail there.
  type(field(pw, "passwordField"), QStringLiteral(" first pass "));
  type(field(pw, "confirmField"), QStringLiteral(" first pass "));
  QTest::mouseClick(button(pw, "saveButton"), Qt::LeftButton);
  ASSERT_TRUE(waitUntil([&] { return w.top<AccountDataPage>() == page; }, 5000));

  // Now the current password is asked; a wrong one changes nothing.
  QTest::mouseClick(page->row(QStringLiteral("passwordRow")), Qt::LeftButton);
  pw = w.top<ChangePasswordPage>();
  ASSERT_TRUE(pw);
  // Now that the account has a password, the page opens asking for it and not for a code.
  EXPECT_FALSE(pw->byCode());
  w.toasts.clear();
  type(field(pw, "currentField"), QStringLiteral("first pass"));  // the blanks are part of it
  type(field(pw, "passwordField"), QStringLiteral("second pass"));
  type(field(pw, "confirmField"), QStringLiteral("second pass"));
  QTest::mouseClick(button(pw, "saveButton"), Qt::LeftButton);
  ASSERT_TRUE(w.toastSeen(QStringLiteral("当前密码不正确")));
  // Only this field is typed again. The refusal keeps the page open with the new password and its
  // repetition still filled in.
  type(field(pw, "currentField"), QStringLiteral(" first pass "));
  QTest::mouseClick(button(pw, "saveButton"), Qt::LeftButton);
  ASSERT_TRUE(waitUntil([&] { return w.top<AccountDataPage>() == page; }, 5000));
  // Signing in afresh proves that the new password is the one the server holds, not merely that
  // the page closed.
  EXPECT_NO_THROW(test::awaitTask(w.client().signInWithPassword(email, QStringLiteral("second pass"))));
}

TEST_F(AccountPagesTest, PhoneIsBoundByTheDialogThenUnbound) {
  Window w;
  w.signUp();
  AccountDataPage* page = w.openAccountPage();
  ASSERT_TRUE(page);
  QTest::mouseClick(page->row(QStringLiteral("phoneRow")), Qt::LeftButton);
  kit::GlassRoute* r = w.dialog();
  ASSERT_TRUE(r);
  auto* dialog = r->findChild<PhoneVerificationDialog*>();
  ASSERT_TRUE(dialog);
  // Refused before any request.
  for (const char* bad : {"12800138000", "1380013800"}) {
    // 12800138000 has eleven digits but a wrong start; 1380013800 starts well but has only ten.
    // Both expect the same toast, hence the clear for each, and a countdown of 0 shows that
    // nothing was sent.
    w.toasts.clear();
    type(field(dialog, "numberField"), QString::fromLatin1(bad));
    QTest::mouseClick(button(dialog, "sendButton"), Qt::LeftButton);
    ASSERT_TRUE(w.toastSeen(QStringLiteral("请输入有效的11位手机号码"))) << bad;
    EXPECT_EQ(dialog->countdown(), 0);
  }
  // 137 followed by the last eight digits of the clock, padded with zeros, always gives eleven
  // digits: at 1700000042 seconds the remainder is 42 and the number 13700000042.
  const QString phone = QStringLiteral("137%1").arg(net::nowSeconds() % 100000000, 8, 10, QLatin1Char('0'));
  // The blanks around the number have to be dropped before sending; otherwise the code could not
  // be found under the bare number below.
  type(field(dialog, "numberField"), QStringLiteral(" ") + phone + QStringLiteral(" "));
  QTest::mouseClick(button(dialog, "sendButton"), Qt::LeftButton);
  ASSERT_TRUE(w.toastSeen(QStringLiteral("验证码已发送，请注意查收")));
  EXPECT_EQ(dialog->countdown(), PhoneVerificationDialog::kCountdownSeconds);
  EXPECT_FALSE(button(dialog, "sendButton")->isEnabled());
  w.toasts.clear();
  // Pressed with the code field empty: the action must answer with a toast and leave the dialog
  // open, since the same dialog is used again right after.
  ASSERT_TRUE(w.press(QStringLiteral("立即绑定")));
  ASSERT_TRUE(w.toastSeen(QStringLiteral("请输入验证码")));
  // The server knows the number with its country code, so the typed 13700000042 is looked up as
  // +8613700000042.
  type(field(dialog, "codeField"), g_server->lastCode(QStringLiteral("+86") + phone));
  ASSERT_TRUE(w.press(QStringLiteral("立即绑定")));
  ASSERT_TRUE(w.toastSeen(QStringLiteral("手机号绑定成功")));
  ASSERT_TRUE(w.noDialog());
  ASSERT_TRUE(waitUntil([&] { return page->row(QStringLiteral("phoneRow"))->value() != QStringLiteral("未绑定"); }));
  // The row masks the middle four digits: 13700000042 is shown as 137****0042.
  EXPECT_EQ(page->row(QStringLiteral("phoneRow"))->value(), phone.left(3) + QStringLiteral("****") + phone.right(4));

  // Management: unbinding asks first; the e-mail login keeps the account reachable.
  QTest::mouseClick(page->row(QStringLiteral("phoneRow")), Qt::LeftButton);
  // Two dialogs in a row, the management one and then the question; each press waits until the
  // dialog on top has opened.
  ASSERT_TRUE(w.press(QStringLiteral("解除绑定")));
  ASSERT_TRUE(w.press(QStringLiteral("确认解绑")));
  ASSERT_TRUE(w.toastSeen(QStringLiteral("已成功解绑")));
  ASSERT_TRUE(waitUntil([&] { return page->row(QStringLiteral("phoneRow"))->value() == QStringLiteral("未绑定"); }));
  EXPECT_TRUE(w.client().currentUser()->phone.isEmpty());
}

// "获取验证码" stands centred on its code field's card (not on the room below it kept for
// the shadow), and typing into the field leaves its height alone.
TEST_F(AccountPagesTest, CodeButtonsSitCentredBesideTheirFields) {
  Window w;
  w.signUp();
  AccountDataPage* page = w.openAccountPage();
  ASSERT_TRUE(page);
  // An ASSERT inside a lambda leaves only the lambda, so a missing field ends this one check and
  // the test goes on with the next place. The last argument names the place in the message.
  auto check = [&](QWidget* in, const char* fieldName, const char* buttonName, const char* where) {
    kit::AppGlassTextFormField* f = field(in, fieldName);
    AccountButton* b = button(in, buttonName);
    ASSERT_TRUE(f && b) << where;
    QTest::qWait(30);
    // Card and button are both mapped into the host's coordinates, which makes them comparable
    // even when they have different parents. cardRect() is relative to the field and leaves out
    // the space kept for the shadow.
    const QRect card(f->mapTo(&w.host, f->cardRect().topLeft()), f->cardRect().size());
    const QRect side(b->mapTo(&w.host, QPoint(0, 0)), b->size());
    // One pixel of tolerance, because QRect::center() works in whole numbers: a card at 100..147
    // has its centre at 123, a button at 102..146 at 124.
    EXPECT_LE(std::abs(card.center().y() - side.center().y()), 1)
        << where << ": card " << card.top() << ".." << card.bottom() << ", button " << side.top() << ".." << side.bottom();
    const int height = f->height();
    // Real key events at the line edit, unlike type(), so the field reacts as it does to a user.
    QTest::keyClicks(f->lineEdit(), QStringLiteral("12"));
    QTest::qWait(30);
    EXPECT_EQ(f->height(), height) << where;
  };
  QTest::mouseClick(page->row(QStringLiteral("phoneRow")), Qt::LeftButton);
  kit::GlassRoute* r = w.dialog();
  ASSERT_TRUE(r);
  check(r, "codeField", "sendButton", "phone dialog");
  ASSERT_TRUE(w.press(QStringLiteral("暂不绑定")));
  ASSERT_TRUE(w.noDialog());
  QTest::mouseClick(page->row(QStringLiteral("emailRow")), Qt::LeftButton);
  ASSERT_TRUE(waitUntil([&] { return w.top<ChangeEmailPage>() != nullptr; }));
  check(w.top<ChangeEmailPage>(), "codeField", "sendButton", "e-mail page");
  // Back to the account page, whose rows are clicked again; it stayed on the stack below the
  // editor, so the pointer is still good.
  w.nav->pop();
  QTest::mouseClick(page->row(QStringLiteral("passwordRow")), Qt::LeftButton);
  ASSERT_TRUE(waitUntil([&] { return w.top<ChangePasswordPage>() != nullptr; }));
  ChangePasswordPage* pw = w.top<ChangePasswordPage>();
  // The code field exists even while the page asks for the current password, only hidden. The
  // switch is pressed just in that case, since pressing it otherwise would hide the field.
  if (!field(pw, "reauthCodeField")->isVisible()) QTest::mouseClick(button(pw, "switchProofButton"), Qt::LeftButton);
  ASSERT_TRUE(field(pw, "reauthCodeField")->isVisible());
  check(pw, "reauthCodeField", "sendCodeButton", "password page");
}

TEST_F(AccountPagesTest, ConsentSwitchAsksBeforeItTurnsOnAndKeepsItPerAccount) {
  Window w;
  const net::AuthUser user = w.signUp();
  MinePage* mine = w.openMine();
  ASSERT_TRUE(mine);
  QTest::mouseClick(mine->findChild<kit::SettingsRow*>(QStringLiteral("privacyRow")), Qt::LeftButton);
  auto* privacy = w.top<PrivacySecurityPage>();
  ASSERT_TRUE(privacy);
  EXPECT_FALSE(privacy->consentShown());
  // The choice is stored under the user's id, with a separate key ending in guest that consent
  // given by a signed-in user must not touch.
  const QString key = QStringLiteral("ai_data_upload_permission_v2_") + user.id;

  kit::SettingsRow* row = privacy->findChild<kit::SettingsRow*>(QStringLiteral("consentRow"));
  QTest::mouseClick(row, Qt::LeftButton);
  ASSERT_TRUE(w.press(QStringLiteral("暂不同意")));
  ASSERT_TRUE(w.noDialog());
  EXPECT_FALSE(privacy->consentShown());
  EXPECT_FALSE(w.prefs().containsKey(key)) << "declining stores nothing";

  QTest::mouseClick(row, Qt::LeftButton);
  ASSERT_TRUE(w.press(QStringLiteral("同意并开启")));
  ASSERT_TRUE(w.toastSeen(QStringLiteral("已开启 AI 数据授权")));
  EXPECT_TRUE(privacy->consentShown());
  // getBool() gives an optional, so a missing key fails this comparison as well as a stored false.
  EXPECT_EQ(w.prefs().getBool(key), true);
  EXPECT_FALSE(w.prefs().containsKey(QStringLiteral("ai_data_upload_permission_v2_guest")));

  // A feature asked for by the user goes on at once with the consent.
  kit::test::Running<bool> allowed(checkOrRequestPermission(*w.e, privacy, QStringLiteral("使用芮可 AI 智能问答")));
  // With the consent given, the task finishes without any press and without opening a dialog.
  ASSERT_TRUE(allowed.wait());
  EXPECT_TRUE(allowed.result());
  EXPECT_EQ(kit::GlassRoute::topRoute(&w.host), nullptr);

  QTest::mouseClick(row, Qt::LeftButton);
  ASSERT_TRUE(w.toastSeen(QStringLiteral("已关闭 AI 数据授权，云端 AI 将停止接收数据")));
  // Turning the switch off stores false, while declining at the start left no key at all; the two
  // states stay distinguishable.
  EXPECT_EQ(w.prefs().getBool(key), false);

  // Without it, the feature's dialog asks first and names the feature.
  kit::test::Running<bool> asked(checkOrRequestPermission(*w.e, privacy, QStringLiteral("上传并解析笔记")));
  // The task is held in Running and not awaited directly, because it can finish only after the
  // press further down; awaiting it here would wait for an answer nobody gives.
  kit::GlassRoute* consent = w.dialog();
  ASSERT_TRUE(consent);
  bool titled = false;
  // The title ends with the feature text passed in, 上传并解析笔记, after the fixed words 开启 AI 授权以.
  for (auto* l : consent->findChildren<QLabel*>()) titled = titled || l->text() == QStringLiteral("开启 AI 授权以上传并解析笔记");
  EXPECT_TRUE(titled);
  ASSERT_TRUE(w.press(QStringLiteral("暂不同意")));
  ASSERT_TRUE(asked.wait());
  EXPECT_FALSE(asked.result());
  EXPECT_EQ(w.prefs().getBool(key), false);

  QTest::mouseClick(privacy->findChild<kit::SettingsRow*>(QStringLiteral("policyRow")), Qt::LeftButton);
  EXPECT_TRUE(w.toastSeen(QStringLiteral("无法打开链接")));
}

TEST_F(AccountPagesTest, NoticeSwitchesOfTheMineTabAreTheStoredSettings) {
  Window w;
  // Opened without a sign-up: these settings work with no login.
  MinePage* mine = w.openMine();
  ASSERT_TRUE(mine);
  auto* daily = mine->findChild<kit::SettingsSwitch*>(QStringLiteral("dailyReminderRowSwitch"));
  auto* system = mine->findChild<kit::SettingsSwitch*>(QStringLiteral("systemNoticeRowSwitch"));
  auto* ai = mine->findChild<kit::SettingsSwitch*>(QStringLiteral("aiReplyNoticeRowSwitch"));
  ASSERT_TRUE(daily && system && ai);
  // The defaults: the reminder and system notices on, AI replies off.
  EXPECT_TRUE(daily->isChecked());
  EXPECT_TRUE(system->isChecked());
  EXPECT_FALSE(ai->isChecked());
  EXPECT_EQ(mine->findChild<kit::SettingsRow*>(QStringLiteral("dailyReminderRow"))->value(), QStringLiteral("20:00"));
  // The clicks go to the rows, not to the switches inside them, and must flip the switches all the
  // same.
  QTest::mouseClick(mine->findChild<kit::SettingsRow*>(QStringLiteral("aiReplyNoticeRow")), Qt::LeftButton);
  QTest::mouseClick(mine->findChild<kit::SettingsRow*>(QStringLiteral("dailyReminderRow")), Qt::LeftButton);
  EXPECT_EQ(w.prefs().getBool(notify::NotificationService::keyAiReply()), true);
  EXPECT_EQ(w.prefs().getBool(notify::NotificationService::keyEnabled()), false);
  // The AI reply setting was just stored as true, yet the category is off because the daily
  // reminder row switched off keyEnabled. The AI switch still reads as on below: it shows its own
  // stored setting, not whether notices get through.
  EXPECT_FALSE(w.e->get<notify::NotificationService>().isCategoryEnabled(notify::NotificationCategory::AiTask))
      << "the master switch gates every category";
  EXPECT_FALSE(daily->isChecked());
  EXPECT_TRUE(ai->isChecked());
}

TEST_F(AccountPagesTest, SignOutAndDeletionEndOnTheLoginPageOrSayWhatIsLeft) {
  Window w;
  w.signUp();
  AccountDataPage* page = w.openAccountPage();
  ASSERT_TRUE(page);

  // Sign-out: asked first, then the login page and the profile keys gone.
  QTest::mouseClick(button(page, "logoutButton"), Qt::LeftButton);
  ASSERT_TRUE(w.press(QStringLiteral("取消")));
  ASSERT_TRUE(w.noDialog());
  EXPECT_TRUE(w.client().currentUser());
  QTest::mouseClick(button(page, "logoutButton"), Qt::LeftButton);
  ASSERT_TRUE(w.press(QStringLiteral("退出登录")));
  ASSERT_TRUE(waitUntil([&] { return w.top<LoginPage>() != nullptr; }, 5000));
  EXPECT_EQ(w.top<LoginPage>()->mode(), AuthMode::Login);
  // The login page replaced the whole stack, so there is no way back to the account page. The old
  // page pointer must not be used from here on and is fetched anew after the next sign-up.
  EXPECT_EQ(w.nav->depth(), 1);
  EXPECT_FALSE(w.client().currentUser());
  // The keys come from the service's own list, so a key added there is covered here without a
  // change to the test.
  for (const QString& k : AccountSessionService::signOutKeys()) EXPECT_FALSE(w.prefs().containsKey(k)) << k.toStdString();

  // Deletion: a store the server could not empty keeps the account and names the store.
  const net::AuthUser user = w.signUp();
  page = w.openAccountPage();
  ASSERT_TRUE(page);
  ASSERT_EQ(g_server->post(QStringLiteral("/test/fail_store?store=vectors"), "{}").status, 200);
  QTest::mouseClick(button(page, "deleteButton"), Qt::LeftButton);
  ASSERT_TRUE(w.press(QStringLiteral("彻底注销")));
  kit::GlassRoute* failed = nullptr;
  // The confirmation may still be on top for a while, so the wait looks for the action that only
  // the failure dialog has, not just for any dialog.
  ASSERT_TRUE(waitUntil([&] {
    failed = kit::GlassRoute::topRoute(&w.host);
    return failed && kit::test::action(failed, QStringLiteral("知道了"));
  }, 10000));
  QStringList texts;
  for (auto* l : failed->findChildren<QLabel*>()) texts << l->text();
  // Joined with a bar between the labels, so the message is found only if it stands complete in
  // one label.
  const QString text = texts.join(u'|');
  const bool named = text.contains(QStringLiteral("服务端数据未能全部删除，账号未注销。\n未完成：笔记检索索引（failed）\n请稍后重试或联系支持。"));
  EXPECT_TRUE(named) << text.toStdString();
  ASSERT_TRUE(w.press(QStringLiteral("知道了")));
  ASSERT_TRUE(w.noDialog());
  // After the failure the user is still signed in, on the same page, and can try again.
  EXPECT_EQ(w.top<AccountDataPage>(), page);
  EXPECT_FALSE(page->isDeleting());
  EXPECT_EQ(w.client().currentUserId(), user.id);
  ASSERT_EQ(g_server->post(QStringLiteral("/test/fail_store?store="), "{}").status, 200);

  QTest::mouseClick(button(page, "deleteButton"), Qt::LeftButton);
  ASSERT_TRUE(w.press(QStringLiteral("彻底注销")));
  ASSERT_TRUE(waitUntil([&] { return w.top<LoginPage>() != nullptr; }, 10000));
  EXPECT_FALSE(w.client().currentUser());
  // A code request with false as its last field does not create an account, so it must fail once
  // the address has none.
  EXPECT_ANY_THROW(test::awaitTask(w.client().signInWithOtp(net::OtpRequest{user.email, {}, false})));
}

TEST(AccountPagesScreenshots, AccountDataPageLightAndDark) {
  // Runs only when the variable names a folder. The folder has to exist, because saving a picture
  // does not create it.
  const QString out = qEnvironmentVariable("HZ_SHOT_DIR");
  if (out.isEmpty()) GTEST_SKIP() << "HZ_SHOT_DIR not set";
  // A plain TEST does not run the fixture's suite set-up, so this one starts and drops a server of
  // its own.
  g_server = std::make_unique<test::StandInBackend>();
  ASSERT_TRUE(g_server->start());
  for (bool dark : {false, true}) {
    // A new window for each theme, so every page is built in its theme and not repainted from the
    // other one.
    Window w(dark);
    w.signUp(QStringLiteral("小衡同学"));
    AccountDataPage* page = w.openAccountPage();
    ASSERT_TRUE(page);
    // Gives transitions time to end before the window is grabbed; the shorter waits below do the
    // same.
    QTest::qWait(300);
    w.host.grab().save(out + (dark ? "/account_data_dark.png" : "/account_data_light.png"));
    QTest::mouseClick(page->row(QStringLiteral("phoneRow")), Qt::LeftButton);
    ASSERT_TRUE(w.dialog());
    QTest::qWait(200);
    w.host.grab().save(out + (dark ? "/phone_dialog_dark.png" : "/phone_dialog_light.png"));
    ASSERT_TRUE(w.press(QStringLiteral("暂不绑定")));
    ASSERT_TRUE(w.noDialog());
    QTest::mouseClick(page->row(QStringLiteral("passwordRow")), Qt::LeftButton);
    QTest::qWait(200);
    w.host.grab().save(out + (dark ? "/password_dark.png" : "/password_light.png"));
    w.nav->pop();
    QTest::mouseClick(page->row(QStringLiteral("emailRow")), Qt::LeftButton);
    QTest::qWait(200);
    w.host.grab().save(out + (dark ? "/email_dark.png" : "/email_light.png"));
    // Called with the e-mail page still open, which is fine because the stack is replaced.
    w.openMine();
    QTest::qWait(200);
    w.host.grab().save(out + (dark ? "/mine_dark.png" : "/mine_light.png"));
  }
  g_server.reset();
}

TEST_F(AccountPagesTest, PhoneBindingTrustsOnlyAVerifiedNumberAndItsDialogCanBeDeclined) {
  Window w;
  auto& seam = w.e->get<seams::PhoneBindingSeam>();
  EXPECT_FALSE(seam.isPhoneBound());
  EXPECT_FALSE(test::awaitTask(seam.shouldPromptBindPhone())) << "nobody to prompt without a login";
  w.signUp();
  // A number the user wrote into the metadata is not a bound number.
  net::UserAttributes a;
  // Users can write their own metadata, so a phone entry there proves nothing. The seam must go on
  // answering unbound and still want to prompt.
  a.data = base::Json{{"phone", "13800138000"}};
  test::awaitTask(w.client().updateUser(a));
  EXPECT_FALSE(seam.isPhoneBound());
  EXPECT_TRUE(test::awaitTask(seam.shouldPromptBindPhone()));

  MinePage* mine = w.openMine();
  ASSERT_TRUE(mine);
  // Held in Running while the dialog is driven; declining lets the task end with false.
  kit::test::Running<bool> shown(seam.show(mine));
  kit::GlassRoute* r = w.dialog();
  ASSERT_TRUE(r);
  EXPECT_TRUE(r->findChild<PhoneVerificationDialog*>());
  ASSERT_TRUE(w.press(QStringLiteral("暂不绑定")));
  ASSERT_TRUE(shown.wait());
  EXPECT_FALSE(shown.result());
}

TEST_F(AccountPagesTest, AnAvatarIsShownAsChangedOnlyWhenTheAccountHasIt) {
  Window w;
  const net::AuthUser user = w.signUp();
  AccountDataPage* page = w.openAccountPage();
  ASSERT_TRUE(page);
  QImage image(300, 200, QImage::Format_RGB32);
  image.fill(Qt::darkCyan);
  const QString png = w.dir.filePath(QStringLiteral("me.png"));
  const QString bmp = w.dir.filePath(QStringLiteral("me.bmp"));
  // The same picture in two formats, so the format alone decides which upload is refused.
  ASSERT_TRUE(image.save(png) && image.save(bmp));

  struct Case {
    QString file;
    bool changes;
    QString toastStart;
  };
  // The refused BMP has to come first: its checks expect no avatar address and no local copy,
  // which holds only while no upload has succeeded.
  const Case cases[] = {{bmp, false, QStringLiteral("头像更新失败: ")}, {png, true, QStringLiteral("头像更新成功")}};
  for (const Case& c : cases) {
    w.toasts.clear();
    const std::optional<QString> before = page->profile().avatarUrl;
    // Stands in for the file chooser. It captures c by reference, which holds because the click
    // that calls it comes in the same pass of the loop.
    page->setImagePicker([&c](QWidget*) { return c.file; });
    QTest::mouseClick(page->row(QStringLiteral("avatarRow")), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return !w.toasts.isEmpty(); }, 15000)) << c.file.toStdString();
    EXPECT_TRUE(w.toasts.last().startsWith(c.toastStart)) << w.toasts.last().toStdString();
    const net::AuthUser now = test::awaitTask(w.client().getUser());
    if (c.changes) {
      ASSERT_TRUE(page->profile().avatarUrl.has_value());
      EXPECT_TRUE(page->profile().avatarUrl->contains(user.id));
      // One address in three places: the account's metadata, the page's profile and the cache must
      // agree, and a local copy of the file must exist.
      EXPECT_EQ(metadataText(now, "avatar_url"), *page->profile().avatarUrl);
      EXPECT_EQ(w.prefs().getString(ProfileCache::keyAvatarUrl()), page->profile().avatarUrl);
      EXPECT_TRUE(test::awaitTask(w.e->get<AvatarService>().getLocalAvatarFile()).has_value());
    } else {
      EXPECT_EQ(page->profile().avatarUrl, before);
      EXPECT_TRUE(metadataText(now, "avatar_url").isEmpty());
      EXPECT_FALSE(test::awaitTask(w.e->get<AvatarService>().getLocalAvatarFile()).has_value())
          << "no local copy of a picture the account does not have";
    }
  }
}
