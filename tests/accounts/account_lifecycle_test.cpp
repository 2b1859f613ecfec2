// The account's life against the stand-in: a bound phone, a new e-mail and password, a
// sign-out and sign-in, then the deletion; afterwards neither the stand-in nor the disk
// keeps anything of it.
#include "accounts/core/account_credentials_service.h"
#include "accounts/core/account_hooks.h"
#include "accounts/core/account_profile_service.h"
#include "accounts/core/account_purge.h"
#include "accounts/core/account_scope.h"
#include "accounts/core/account_session_service.h"
#include "accounts/core/avatar_service.h"
#include "accounts/core/cloud_storage_cleanup.h"
#include "accounts/core/phone_verification_service.h"
#include "accounts/core/profile_cache.h"
#include "net/backend_client.h"
#include "net/backend_data.h"
#include "net/http_transport.h"
#include "net/secret_store.h"
#include "net/backend_harness.h"
#include "net/client_info.h"
#include "platform/preference_store.h"
#include "support/await_task.h"

#include <QDir>
#include <QDirIterator>
#include <QImage>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QUuid>

#include <gtest/gtest.h>

using namespace hz;
using namespace hz::accounts;

namespace {

// Rows of the stand-in's tables that mention a user id (read from its database file).
int standInRowsOf(const QString& dataPath, const QString& userId) {
  // Qt keeps connections in a registry by name; a fresh name lets the helper run repeatedly
  // without replacing another connection.
  const QString name = QUuid::createUuid().toString();
  int rows = 0;
  {
    // The inner block ends the life of `db` and its queries before removeDatabase, which needs a
    // connection nobody uses any more.
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
    db.setDatabaseName(dataPath + QStringLiteral("/backend.sqlite"));
    // Counting cannot alter the server's data this way, and a wrong path fails to open where
    // SQLite would otherwise create an empty database.
    db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
    EXPECT_TRUE(db.open());
    const char* const queries[] = {
        "SELECT count(*) FROM users WHERE id = ?",          "SELECT count(*) FROM profiles WHERE id = ?",
        "SELECT count(*) FROM identities WHERE user_id = ?", "SELECT count(*) FROM sessions WHERE user_id = ?",
        "SELECT count(*) FROM refresh_tokens WHERE user_id = ?", "SELECT count(*) FROM push_tokens WHERE user_id = ?",
        "SELECT count(*) FROM objects WHERE owner = ? OR name LIKE ? || '/%'"};
    for (const char* sql : queries) {
      QSqlQuery q(db);
      q.prepare(QString::fromLatin1(sql));
      q.addBindValue(userId);
      // The bound values must match the placeholders: the objects query has two, the others one.
      // Its OR counts an object once even when both the owner and the path prefix match.
      if (QString::fromLatin1(sql).contains(QLatin1String("LIKE"))) q.addBindValue(userId);
      // EXPECT, since ASSERT cannot be used in a function that returns a value. A failed query
      // would add 0 to the sum, but the test has already failed by then.
      EXPECT_TRUE(q.exec() && q.next()) << sql;
      rows += q.value(0).toInt();
    }
  }
  QSqlDatabase::removeDatabase(name);
  return rows;
}

// Files under a folder whose path names the text.
QStringList filesNaming(const QString& root, const QString& text) {
  // The whole path is compared, so a file counts when only a parent folder carries the text. Empty
  // folders are not reported.
  QStringList found;
  QDirIterator it(root, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
  while (it.hasNext()) {
    const QString path = it.next();
    if (path.contains(text)) found << path;
  }
  return found;
}

// Wires the real account services to one server shared by the suite, with a new folder, preference
// store and client for each test. The members are built in the order they are declared and later
// ones take earlier ones as arguments, so reordering them breaks the construction.
class LifecycleFixture : public ::testing::Test {
 protected:
  // Static, because the members below read its config() while the fixture is being built;
  // SetUpTestSuite has started it by then. Accounts of earlier tests stay in it, hence the unique
  // names.
  static inline std::unique_ptr<test::StandInBackend> server;
  // Declared first and so destroyed last: the folder goes after the stores that keep files in it.
  QTemporaryDir dir;
  platform::PreferenceStore prefs{dir.filePath(QStringLiteral("prefs.sqlite"))};
  net::QtHttpTransport transport;
  net::BackendClient client{server->config(), transport, std::make_shared<net::MemorySecretStore>(),
                            net::BackendClient::Options{false}};
  net::ClientInfo info;
  net::ApiAuth auth{client, info};
  AccountScopedDb scope{&client, dir.filePath(QStringLiteral("db"))};
  ProfileCache cache{prefs, client};
  AvatarService avatars{prefs, client, transport, scope, dir.filePath(QStringLiteral("avatars"))};
  AccountHooks hooks;
  PhoneVerificationService phones{client};
  AccountCredentialsService credentials{client, prefs, cache};
  AccountProfileService profile{client, prefs, cache, avatars};
  AccountPurgeList purgeList;
  AccountLocalCleanupService local{prefs, scope, avatars, hooks, purgeList};
  // Called with a bucket name when operations on that bucket are needed; it captures `this` for
  // the client, so the service must not outlive the fixture.
  UserCloudStorageCleanupService cloud{[this](const QString& bucket) -> std::unique_ptr<StorageBucketOperations> {
    return std::make_unique<SupabaseStorageBucketOperations>(client, bucket);
  }};
  AccountSessionService session{client, auth, transport, prefs, hooks, scope, nullptr, cloud, local};

  static void SetUpTestSuite() {
    server = std::make_unique<test::StandInBackend>();
    ASSERT_TRUE(server->start());
  }
  static void TearDownTestSuite() { server.reset(); }

  void SetUp() override { info.init(QStringLiteral("1.0.0"), QStringLiteral("1"), QStringLiteral("Linux")); }

  // The time separates runs and the counter separates calls within one second: stem "life" at
  // second 1000 gives life-1000-1, then life-1000-2.
  static QString unique(const char* stem) {
    static int n = 0;
    return QStringLiteral("%1-%2-%3@example.com").arg(QLatin1String(stem)).arg(net::nowSeconds()).arg(++n);
  }
  // 139 plus eight zero-padded digits, eleven in total. Second 1000 and the first call give 10001,
  // padded to 00010001. As neither time nor counter goes back, the sum grows with each call until
  // the modulo wraps.
  static QString uniquePhone() {
    static int n = 0;
    return QStringLiteral("139%1").arg((net::nowSeconds() * 10 + ++n) % 100000000, 8, 10, QLatin1Char('0'));
  }

  // Signs in by e-mail code. The request has to finish first, because lastCode looks up the code
  // that it caused to be sent.
  net::AuthUser signUpAndIn(const QString& email) {
    test::awaitTask(client.signInWithOtp(net::OtpRequest{email, {}, true}));
    const auto r = test::awaitTask(client.verifyOtp(net::OtpType::Email, email, server->lastCode(email)));
    EXPECT_TRUE(r.user);
    return *r.user;
  }

  // The file suffix makes QImage write a PNG. The path is fixed, so a second call overwrites the
  // first picture.
  QString picture() {
    QImage image(32, 32, QImage::Format_ARGB32);
    image.fill(Qt::blue);
    const QString path = dir.filePath(QStringLiteral("pick.png"));
    EXPECT_TRUE(image.save(path));
    return path;
  }

  // Makes the server fail to empty the named store; an empty name ends that. The setting lives in
  // the shared server, so a test that sets it must also clear it.
  void failStore(const QString& store) {
    EXPECT_EQ(server->post(QStringLiteral("/test/fail_store?store=") + store, "{}").status, 200);
  }
};

}  // namespace

// One long story in which a step builds on those before it: ASSERT guards what later steps need,
// EXPECT the rest.
TEST_F(LifecycleFixture, BindChangeSignOutInThenDeleteLeavesNothingAnywhere) {
  const QString email = unique("life");
  const net::AuthUser user = signUpAndIn(email);
  cache.claim(user.id);
  prefs.setString(ProfileCache::keyNickname(), QStringLiteral("阿衡"));

  // A phone of its own, verified by the SMS code; the account reads it as bound.
  const QString phone = uniquePhone();
  EXPECT_FALSE(phones.isPhoneBound());
  ASSERT_TRUE(test::awaitTask(phones.sendCode(PhoneVerificationMode::Bind, phone, {})).done);
  const auto bound = test::awaitTask(phones.verify(PhoneVerificationMode::Bind, phone,
                                                   server->lastCode(QStringLiteral("+86") + phone)));
  ASSERT_TRUE(bound.done) << bound.message.toStdString();
  EXPECT_TRUE(phones.isPhoneBound());

  // The avatar goes to the avatars bucket and stays as a local copy.
  const QString avatarUrl = test::awaitTask(profile.changeAvatar(picture()));
  EXPECT_TRUE(avatarUrl.contains(user.id));

  // A new login e-mail by its change code, then a password after re-authentication.
  const QString newEmail = unique("moved");
  // The new address comes first, then the current one. The code is looked up under the new address
  // below, so confirming it proves access to that mailbox.
  ASSERT_TRUE(test::awaitTask(credentials.sendEmailChangeCode(newEmail, email)).done);
  const auto moved =
      test::awaitTask(credentials.confirmEmailChange(newEmail, server->lastCode(newEmail), true, email));
  ASSERT_TRUE(moved.done) << moved.message.toStdString();
  // Both the signed-in user and the cached preference have to follow the change.
  EXPECT_EQ(client.currentUser()->email, newEmail);
  EXPECT_EQ(prefs.getString(ProfileCache::keyEmail()), newEmail);
  ASSERT_TRUE(test::awaitTask(credentials.sendReauthenticationCode()).done);
  // Looked up under the new address, which also shows that the server now writes there.
  const auto reauthCode = server->lastCode(newEmail);
  const auto changed = test::awaitTask(credentials.changePassword(reauthCode, true, QStringLiteral("n3w pass"),
                                                                  QStringLiteral("n3w pass")));
  ASSERT_TRUE(changed.done) << changed.message.toStdString();

  // Sign-out forgets the profile cache, and the new e-mail and password open the account.
  prefs.setString(QStringLiteral("last_sync_timestamp"), QStringLiteral("1"));
  // A control value: if sign-out wiped the entire store, the loop below would still pass and only
  // this key would tell.
  prefs.setString(QStringLiteral("theme_mode"), QStringLiteral("dark"));
  test::awaitTask(session.signOut());
  EXPECT_FALSE(client.currentUser());
  // The list comes from the service, so a key added there is covered here at once; a key forgotten
  // there goes unnoticed.
  for (const QString& key : AccountSessionService::signOutKeys()) EXPECT_FALSE(prefs.containsKey(key)) << key.toStdString();
  EXPECT_EQ(prefs.getString(QStringLiteral("theme_mode")), QStringLiteral("dark")) << "only the account's keys go";
  test::awaitTask(client.signInWithPassword(newEmail, QStringLiteral("n3w pass")));
  // The same id shows that the new e-mail and password open the old account and not a fresh one.
  // The deletion below acts on this session.
  ASSERT_EQ(client.currentUserId(), user.id);

  // A store the server could not empty keeps the account, and the dialog line names it.
  failStore(QStringLiteral("chat_history"));
  const DeletionOutcome refused = test::awaitTask(session.deleteAccount());
  // Cleared straight after the attempt, so that the second deletion meets a working server.
  failStore({});
  EXPECT_EQ(refused.kind, DeletionOutcome::Kind::Failed);
  // Compared as a whole, since the user reads this text: the refusal, the unfinished store with
  // its status, then the advice.
  EXPECT_EQ(refused.message, QStringLiteral("服务端数据未能全部删除，账号未注销。\n未完成：聊天记录（failed）\n请稍后重试或联系支持。"));
  EXPECT_EQ(client.currentUserId(), user.id);
  // Also proves that the row count can find this user at all, which gives the 0 expected after the
  // deletion its meaning.
  EXPECT_GT(standInRowsOf(server->dataPath(), user.id), 0);

  // Quick-login keys of this account go with it; another account's stay.
  prefs.setBool(QStringLiteral("passkey_enabled_") + newEmail.toLower(), true);
  // This key holds the address in its value and not in its name, so the scan over key names below
  // would miss it; it is checked on its own.
  prefs.setString(QStringLiteral("last_passkey_email"), newEmail);
  prefs.setBool(QStringLiteral("passkey_enabled_other@example.com"), true);

  // Read before the deletion, because the checks afterwards look for traces of the scope that was
  // active until then.
  const QString scopeName = scope.currentScope();
  const DeletionOutcome deleted = test::awaitTask(session.deleteAccount());
  EXPECT_EQ(deleted.kind, DeletionOutcome::Kind::Deleted) << deleted.message.toStdString();
  // A deletion can succeed on the server and still report leftovers on this device, so the
  // outcome's kind alone is not enough.
  EXPECT_TRUE(deleted.localWarning.isEmpty()) << deleted.localWarning.toStdString();
  EXPECT_FALSE(client.currentUser());
  EXPECT_EQ(standInRowsOf(server->dataPath(), user.id), 0);
  EXPECT_TRUE(filesNaming(dir.path(), scopeName).isEmpty()) << filesNaming(dir.path(), scopeName).join(u' ').toStdString();
  // Looks at names only; a value that mentions the account would not be found here.
  for (const QString& key : prefs.keys())
    EXPECT_FALSE(key.contains(user.id) || key.contains(scopeName)) << key.toStdString();
  EXPECT_FALSE(prefs.containsKey(QStringLiteral("passkey_enabled_") + newEmail.toLower()));
  EXPECT_FALSE(prefs.containsKey(QStringLiteral("last_passkey_email")));
  EXPECT_EQ(prefs.getBool(QStringLiteral("passkey_enabled_other@example.com")), true);
  // The final proof from outside: credentials that worked a moment ago no longer open anything.
  EXPECT_ANY_THROW(test::awaitTask(client.signInWithPassword(newEmail, QStringLiteral("n3w pass"))));
}

namespace {

// The stand-in's bucket with one object the server "refuses" to remove, either saying so
// (fewer removed than asked) or pretending it went while it stays.
class StubbornBucket : public StorageBucketOperations {
 public:
  // Both modes keep the object; they differ in the answer. The first is caught by counting the
  // removed objects, the second only by listing the folder again.
  enum class Mode { Refuses, PretendsToRemove };
  StubbornBucket(net::BackendClient& client, QString bucket, QString stubborn, Mode mode)
      : real_(client, std::move(bucket)), stubborn_(std::move(stubborn)), mode_(mode) {}
  // Passed through unchanged, so the object that stayed keeps showing up in listings.
  base::Task<base::Json> list(QString folder, int limit, int offset) override {
    co_return co_await real_.list(folder, limit, offset);
  }
  base::Task<base::Json> remove(QStringList paths) override {
    // `paths` is this call's own copy, so taking the stubborn one out does not affect the caller.
    const bool had = paths.removeAll(stubborn_) > 0;
    base::Json removed = base::Json::array();
    // When the stubborn object was the only one asked for, nothing is left to send and the real
    // bucket is not called.
    if (!paths.isEmpty()) removed = co_await real_.remove(paths);
    // Asked for four with the stubborn one among them, the real bucket removes three; this entry
    // brings the answer back to four.
    if (had && mode_ == Mode::PretendsToRemove) removed.push_back(base::Json{{"name", stubborn_.toStdString()}});
    co_return removed;
  }

 private:
  SupabaseStorageBucketOperations real_;
  QString stubborn_;
  Mode mode_;
};

}  // namespace

// The binding prompt of each start: offered after sign-up and, as a "暂不绑定" is not
// remembered, again at the next start; never again once a number is bound, also after the
// session was restored from the secret store.
TEST_F(LifecycleFixture, PhoneBindingIsOfferedEachStartUntilANumberIsBound) {
  // Lives outside the starts and is shared with them, so the session outlasts the client that
  // stored it.
  auto secrets = std::make_shared<net::MemorySecretStore>();
  // One start of the application: a client that restores the stored session.
  auto start = [&] {
    // On the heap, so the client keeps its address when the pointer is returned and the phone
    // service can go on using it.
    auto c = std::make_unique<net::BackendClient>(server->config(), transport, secrets, net::BackendClient::Options{false});
    test::awaitTask(c->initialize());
    return c;
  };
  {
    auto first = start();
    PhoneVerificationService firstPhones{*first};
    // The baseline: without a session there is no prompt, which is why the later starts first
    // assert that one was restored.
    EXPECT_FALSE(firstPhones.shouldPromptBindPhone()) << "nobody signed in yet";
    const QString email = unique("prompt");
    test::awaitTask(first->signInWithOtp(net::OtpRequest{email, {}, true}));
    ASSERT_TRUE(test::awaitTask(first->verifyOtp(net::OtpType::Email, email, server->lastCode(email))).user);
    // The same service object answers differently now, so the answer follows the client's session
    // and is not fixed at construction.
    EXPECT_TRUE(firstPhones.shouldPromptBindPhone()) << "after sign-up";
  }
  {
    auto second = start();  // "暂不绑定" closed the dialog; nothing of it is kept
    ASSERT_TRUE(second->currentSession());
    PhoneVerificationService secondPhones{*second};
    EXPECT_TRUE(secondPhones.shouldPromptBindPhone()) << "the next start offers it again";
    const QString phone = uniquePhone();
    ASSERT_TRUE(test::awaitTask(secondPhones.sendCode(PhoneVerificationMode::Bind, phone, {})).done);
    const auto bound = test::awaitTask(
        secondPhones.verify(PhoneVerificationMode::Bind, phone, server->lastCode(QStringLiteral("+86") + phone)));
    ASSERT_TRUE(bound.done) << bound.message.toStdString();
    // The prompt ends within the start that bound the number, without a restart.
    EXPECT_FALSE(secondPhones.shouldPromptBindPhone());
  }
  // Two rounds, so that a restored session is itself restored once more.
  for (int round = 0; round < 2; ++round) {
    auto later = start();
    // Needed for the check below to mean something: a lost session would also give no prompt,
    // though for the wrong reason.
    ASSERT_TRUE(later->currentSession());
    PhoneVerificationService laterPhones{*later};
    EXPECT_TRUE(laterPhones.isPhoneBound()) << round;
    EXPECT_FALSE(laterPhones.shouldPromptBindPhone()) << "bound: no prompt at start " << round;
  }
}

// Runs two purges that must fail on one stubborn object, then a working one that has to finish
// what they left behind.
TEST_F(LifecycleFixture, CloudPurgeFailsUntilTheFoldersAreProvedEmpty) {
  const net::AuthUser user = signUpAndIn(unique("purge"));
  const QString uid = user.id;
  auto upload = [&](const QString& bucket, const QString& path) {
    net::FileOptions options;
    options.contentType = QStringLiteral("image/png");  // the avatars bucket takes pictures only
    test::awaitTask(client.storage(bucket).upload(path, QByteArray("x"), options));
  };
  // More than a page of files, in nested folders, in both buckets.
  for (int i = 0; i < 103; ++i) upload(QStringLiteral("user_data"), QStringLiteral("%1/notes/n%2.json").arg(uid).arg(i));
  upload(QStringLiteral("user_data"), uid + QStringLiteral("/quiz/deep/q.json"));
  upload(QStringLiteral("avatars"), uid + QStringLiteral("/1.png"));
  // A map picture: the client removes it itself, whatever the backend does with the user.
  const QString picture = uid + QStringLiteral("/mindmap_1_ab.png");
  upload(QStringLiteral("mindmap_images"), picture);
  // The nested file, so the failing purges also have to walk into subfolders to meet it.
  const QString stubborn = uid + QStringLiteral("/quiz/deep/q.json");

  struct Case {
    StubbornBucket::Mode mode;
    QString error;
  };
  // The order matters. The first run faces 104 files in user_data; 3 of 4 in the last request fits
  // batches of 100. It leaves the stubborn file alone there, so the second run asks for one
  // object, is told it went, and finds 1 remaining. Swapped, the refusing run would ask for a
  // single object and its numbers would differ.
  const Case cases[] = {
      {StubbornBucket::Mode::Refuses, QStringLiteral("存储桶 user_data 实际删除对象数 (3) 少于请求删除数 (4)，可能受到 RLS 策略拦截")},
      {StubbornBucket::Mode::PretendsToRemove, QStringLiteral("二次复核发现存储桶 user_data 下仍有 1 个残留对象未被清空，拒绝放行")},
  };
  for (const Case& c : cases) {
    // Captures the loop's case by reference, which holds because `purge` ends with the same
    // iteration.
    UserCloudStorageCleanupService purge([&](const QString& bucket) -> std::unique_ptr<StorageBucketOperations> {
      return std::make_unique<StubbornBucket>(client, bucket, stubborn, c.mode);
    });
    try {
      test::awaitTask(purge.purgeUserCloudStorage(uid));
      // Reached only without an exception. Another exception type is not caught below and fails
      // the test as well.
      ADD_FAILURE() << "a purge that left an object reported success";
    } catch (const StorageCleanupException& e) {
      EXPECT_EQ(e.bucket(), QStringLiteral("user_data"));
      EXPECT_EQ(e.error(), c.error);
      // Both values go into one arg() call, so a percent sign inside the first cannot be taken for
      // a placeholder.
      EXPECT_EQ(e.text(), QStringLiteral("StorageCleanupException(bucket: user_data, path: %1, error: %2)").arg(uid, c.error));
    }
    // Nothing after the failing bucket was touched.
    EXPECT_EQ(test::awaitTask(client.storage(QStringLiteral("avatars")).list(uid)).size(), 1u);
    // Still there after both runs, as the purge stopped at user_data.
    EXPECT_EQ(test::awaitTask(client.storage(QStringLiteral("mindmap_images")).list(uid)).size(), 1u);
  }

  // The three are the stubborn file, the avatar and the map picture; the 103 notes went in the
  // first failed run.
  const QStringList removed = test::awaitTask(cloud.purgeUserCloudStorage(uid));
  EXPECT_EQ(removed.size(), 3) << "the first failed run already removed the other files";
  EXPECT_TRUE(removed.contains(stubborn));
  EXPECT_TRUE(removed.contains(picture));
  EXPECT_TRUE(test::awaitTask(client.storage(QStringLiteral("mindmap_images")).list(uid)).empty());
  // Asks the server again instead of relying on the returned list, for the buckets the service
  // itself names.
  for (const QString& bucket : UserCloudStorageCleanupService::buckets())
    EXPECT_TRUE(test::awaitTask(client.storage(bucket).list(uid)).empty()) << bucket.toStdString();
}
