#include "two_computers_windows.h"

#include "accounts/core/phone_verification_service.h"
#include "accounts/core/profile_setup_service.h"
#include "app/composition.h"
#include "channel/method_channel.h"
#include "engine/ui/navigator.h"
#include "library/ui/folder_detail_page.h"
#include "mindmap/host/mind_map_edit_lease.h"
#include "net/auth_types.h"
#include "net/backend_client.h"
#include "notes/core/storage_service.h"
#include "notes/core/sync_service.h"
#include "seams/core/home_frame.h"
#include "shell/ui/home_page.h"
#include "support/await_task.h"
#include "support/forward_messenger.h"
#include "support/test_env.h"

#include <QDateTime>
#include <QPointer>
#include <QTest>

namespace hz::test {

TwoComputersWindows::Computer::Computer(const QString& folder) {
  engine::Process::Options o;
  o.profileDir = folder;
  process = std::make_unique<engine::Process>(o);
  engine = std::make_unique<engine::Engine>(*process, engine::parseLaunchArguments({}),
                                            std::make_unique<ForwardMessenger>(pair.second()));
  // The host answers the window's edit leases and window calls, as the host program does.
  QPointer<QWidget> host(hostWindow.get());
  // The window's engine holds the second end of the messenger pair and the host's answers hang on
  // the first. They are registered before start(), so calls made during start-up already find a
  // handler.
  channel::MethodChannel(pair.first(), mindmap::kEditLeaseChannel)
      .setMethodCallHandler([this, host](const channel::MethodCall& call, channel::MethodReply reply) {
        reply(leases.handle(call, host.data()));
      });
  // Any call on these two channels is answered with success and true; nothing is recorded or acted
  // on.
  for (const char* name : {"com.qelt.app/multi_window", "com.qelt.app/window_actions"})
    channel::MethodChannel(pair.first(), QString::fromLatin1(name))
        .setMethodCallHandler([](const channel::MethodCall&, channel::MethodReply reply) { reply(channel::MethodResult::success(true)); });
  ui = std::make_unique<engine::ui::WindowUi>(*engine);
  app::composeEngine(*engine, *ui);
  ui->setToastPresenter([this](const QString& text, kit::ToastKind) { toasts << text; });
  bool ready = false;
  QObject::connect(engine.get(), &engine::Engine::ready, [&ready] { ready = true; });
  engine->start();
  // EXPECT rather than ASSERT, because a fatal assertion returns from its function and cannot be
  // used in a constructor.
  EXPECT_TRUE(waitUntil([&] { return ready; }, 15000)) << "the window's start-up";
}

// Takes the window down from the outside in: root uses ui and engine, and ui uses engine. Left to
// the members' own order, toasts would be destroyed first, while the presenter that writes to it
// was still installed.
TwoComputersWindows::Computer::~Computer() {
  root.reset();
  ui.reset();
  engine.reset();
}

shell::HomePage* TwoComputersWindows::Computer::home() const { return root ? root->findChild<shell::HomePage*>() : nullptr; }

QWidget* TwoComputersWindows::Computer::showTab(int index) {
  shell::HomePage* frame = home();
  if (!frame) return nullptr;
  frame->switchToTab(index);
  // Lets events posted by the switch run before the top page is read.
  QCoreApplication::processEvents();
  return topOfTab(index);
}

QWidget* TwoComputersWindows::Computer::topOfTab(int index) const {
  shell::HomePage* frame = home();
  engine::ui::Navigator* nav = frame ? frame->tabNavigator(index) : nullptr;
  return nav ? nav->top() : nullptr;
}

QWidget* TwoComputersWindows::Computer::topOfRoot() const { return root ? root->navigator()->top() : nullptr; }

void TwoComputersWindows::Computer::pull() { awaitTask(engine->get<notes::SyncService>().syncCloudToLocal()); }

notes::StorageService& TwoComputersWindows::Computer::store() { return engine->get<notes::StorageService>(); }

void TwoComputersWindows::Computer::saveDocument(const QString& book, const QString& node, const QString& document) {
  notes::NoteContent content;
  content.ravel = base::toStd(document);
  content.hasRavel = true;
  awaitTask(store().saveContent(book, QString(), node, content));
}

// Reads the stored note again until its sync_status is 0. A note that is not there yet counts as
// not synced, so the wait goes on up to 20 seconds.
bool TwoComputersWindows::Computer::synced(const QString& book, const QString& node) {
  return waitUntil([&] {
    const auto r = awaitTask(store().loadContent(book, QString(), node, true));
    return r && (*r)["sync_status"] == 0;
  }, 20000);
}

bool TwoComputersWindows::Computer::allSynced() {
  return waitUntil([&] { return store().countPending() == 0; }, 20000);
}

library::FolderDetailPage* TwoComputersWindows::Computer::folderListing(const QString& book, const QString& node) {
  home()->navigateToLearningFolder(book);
  library::FolderDetailPage* folder = nullptr;
  const bool listed = waitUntil([&] {
    // Looked up afresh at each poll, as another page may still be on top and the file list may
    // fill later.
    folder = qobject_cast<library::FolderDetailPage*>(topOfTab(seams::tabs::kLearning));
    if (!folder) return false;
    for (const library::FolderFile& f : folder->files())
      if (f.address.nodeTitle == node) return true;
    return false;
  }, 10000);
  return listed ? folder : nullptr;
}

QWidget* TwoComputersWindows::Computer::openFromFolder(const QString& book, const QString& node,
                                                       const std::function<bool(QWidget*)>& isPage) {
  library::FolderDetailPage* folder = folderListing(book, node);
  if (!folder) return nullptr;
  int row = 0;
  while (folder->files()[static_cast<size_t>(row)].address.nodeTitle != node) ++row;
  awaitTask(folder->open(row));
  QWidget* page = nullptr;
  waitUntil([&] {
    // A note may open on the tab or over the window, so both are tried; if both match, the
    // window's page wins.
    for (QWidget* top : {topOfTab(seams::tabs::kLearning), topOfRoot()})
      if (top && isPage(top)) page = top;
    return page != nullptr;
  }, 60000);
  return page;
}

void TwoComputersWindows::SetUpTestSuite() {
  server = std::make_unique<StandInBackend>();
  ASSERT_TRUE(server->start());
}

void TwoComputersWindows::TearDownTestSuite() { server.reset(); }

// Reads celebrations once, so a test has to set it before this runs, for example in its
// constructor.
void TwoComputersWindows::SetUp() {
  qputenv("HZ_BACKEND_URL", server->baseUrl().toUtf8());
  qputenv("HZ_BACKEND_ANON_KEY", server->anonKey().toUtf8());
  qputenv("HZ_STUDY_CELEBRATIONS", celebrations ? "on" : "off");
  static int n = 0;
  // The counter keeps addresses apart when two tests start in the same millisecond, giving a new
  // account on the shared backend.
  email = QStringLiteral("two-%1-%2@example.com").arg(QDateTime::currentMSecsSinceEpoch()).arg(++n);
  a = std::make_unique<Computer>(folderA.path());
  b = std::make_unique<Computer>(folderB.path());
  signIn(*a);
  signIn(*b);
}

void TwoComputersWindows::TearDown() {
  a.reset();
  b.reset();
  qunsetenv("HZ_BACKEND_URL");
  qunsetenv("HZ_BACKEND_ANON_KEY");
  // As every test starts: no celebration pops up.
  qputenv("HZ_STUDY_CELEBRATIONS", "off");
}

void TwoComputersWindows::signIn(Computer& c) {
  auto& client = c.e().get<net::BackendClient>();
  net::OtpRequest request;
  request.email = email;
  awaitTask(client.signInWithOtp(request));
  awaitTask(client.verifyOtp(net::OtpType::Email, email, server->lastCode(email)));
  ASSERT_FALSE(client.currentUserId().isEmpty());
  // The flag belongs to the fixture, which is new for each test, so the second computer and
  // restarts skip this part. It is set last, after both steps have succeeded.
  if (!profileDone_) {
    // The account's profile is set up once, as a new student does on the first computer.
    accounts::ProfileSetupInput input;
    input.email = email;
    input.nickname = QStringLiteral("医学生");
    input.password = QStringLiteral("Study2024!");
    input.confirm = input.password;
    const accounts::ProfileSetupResult done = awaitTask(c.e().get<accounts::ProfileSetupService>().complete(input));
    ASSERT_EQ(done.kind, accounts::ProfileSetupResult::Kind::Done) << done.message.toStdString();
    // And a phone of its own, so that no computer asks for one.
    static int phones = 0;
    // Always 11 digits: at 1700000000123 ms with counter 1, the sum is 170000000013, its last
    // eight digits are 00000013, and the number is 13900000013.
    const QString phone = QStringLiteral("139%1").arg((QDateTime::currentMSecsSinceEpoch() / 10 + ++phones) % 100000000, 8, 10, QLatin1Char('0'));
    auto& numbers = c.e().get<accounts::PhoneVerificationService>();
    ASSERT_TRUE(awaitTask(numbers.sendCode(accounts::PhoneVerificationMode::Bind, phone, {})).done);
    // The service takes the bare number, while the backend keeps the code under the number with
    // its +86 prefix.
    const accounts::ActionOutcome bound =
        awaitTask(numbers.verify(accounts::PhoneVerificationMode::Bind, phone, server->lastCode(QStringLiteral("+86") + phone)));
    ASSERT_TRUE(bound.done) << bound.message.toStdString();
    profileDone_ = true;
  }
  // A computer that already has its window keeps it when signed in again.
  if (c.root) return;
  c.root = std::make_unique<engine::ui::RootApplication>(c.e(), c.windowUi());
  c.root->resize(1280, 860);
  c.root->show();
  ASSERT_TRUE(waitUntil([&] { return c.home() != nullptr && c.home()->isVisible(); }, 20000)) << "the home frame";
}

QStringList TwoComputersWindows::storedColumn(const char* sql, const QStringList& args) {
  return server->storedColumn(sql, args);
}

void TwoComputersWindows::restart(std::unique_ptr<Computer>& c, const QTemporaryDir& folder) {
  // The old computer must be gone before the new one opens the same folder; assigning directly
  // would build the new one first. Pointers to the old computer's pages and services end here, and
  // its toasts are lost.
  c.reset();
  c = std::make_unique<Computer>(folder.path());
  signIn(*c);
}

}  // namespace hz::test
