/*
 * Checks that local data stays apart per account, from the name of a scope to the database files
 * behind it. A user id is reduced to a scope name, that name becomes the prefix of the database
 * files, and deletion or opening works by that prefix. FakeBackend puts a real BackendClient on a
 * scripted transport, and AccountScopedDb holds a pointer to that client, so signing in or out
 * changes the scope without rebuilding anything. ScopedDatabase has to follow such a change at its
 * next access. The rule for showing a user number is checked here as well.
 */
#include "accounts/core/account_scope.h"
#include "accounts/core/current_account.h"
#include "accounts/core/scoped_database.h"
#include "net/backend_client.h"
#include "net/fake_transport.h"
#include "support/await_task.h"

#include <QDir>
#include <QFile>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace hz;
using accounts::AccountScopedDb;

namespace {

// A fatal assertion returns from this helper only, not from the calling test, and it needs a
// function returning void. The file is closed when f goes out of scope.
void touch(const QString& path) {
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write("x");
}

QByteArray sessionFor(const QString& userId) {
  base::Json s{{"access_token", "a-" + userId.toStdString()}, {"token_type", "bearer"}, {"expires_in", 3600},
               {"expires_at", net::nowSeconds() + 3600}, {"refresh_token", "r-" + userId.toStdString()},
               {"user", {{"id", userId.toStdString()}, {"email", userId.toStdString() + "@example.com"}}}};
  return base::dumpJson(s);
}

// A client whose password sign-in answers a session for the user named by the e-mail's
// local part, and whose sign-out the server accepts.
struct FakeBackend {
  // The transport is declared before the client that is built with it. Members are initialised in
  // declaration order and destroyed in reverse, so it also outlives the client.
  test::FakeTransport transport{[](const net::HttpRequest& r) {
    if (r.url.path().endsWith(QLatin1String("/logout"))) return test::FakeTransport::json(204, "");
    const auto body = base::parseJson(r.body);
    // signIn() appends @example.com and this takes the local part back out, so "alice" makes the
    // round trip as the user id. An id containing '@' would be cut at that character.
    const QString email = body ? base::jsonString(*body, "email") : QString();
    return test::FakeTransport::json(200, sessionFor(email.section(QLatin1Char('@'), 0, 0)));
  }};
  net::BackendClient client{net::BackendConfig::fromEnvironment(), transport, std::make_shared<net::MemorySecretStore>()};

  void signIn(const QString& userId) {
    test::awaitTask(client.signInWithPassword(userId + QStringLiteral("@example.com"), QStringLiteral("secret1")));
  }
  void signOut() { test::awaitTask(client.signOut()); }
};

}  // namespace

TEST(AccountScopeTest, ScopeIsTheUserIdWithOnlySafeCharacters) {
  struct Case {
    const char* id;
    const char* scope;
  };
  // Letters, digits, '-' and '_' stay and other characters are dropped, so "0f8c-AB_9.x+y" becomes
  // "0f8c-AB_9xy". Dropping dots and slashes also keeps a scope from naming another directory:
  // "../../etc" ends up as "etc". If nothing is left, the scope is guest.
  const Case cases[] = {
      {"0f8c-AB_9.x+y", "0f8c-AB_9xy"},
      {"3f2b8c1e-9d4a-4b7e-8f00-1234567890ab", "3f2b8c1e-9d4a-4b7e-8f00-1234567890ab"},
      {"", "guest"},
      {"@.+/", "guest"},
      {"../../etc", "etc"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(AccountScopedDb::scopeFromUserId(QString::fromUtf8(c.id)), QString::fromUtf8(c.scope)) << c.id;
}

TEST(AccountScopeTest, NoSessionOrNoClientIsGuest) {
  QTemporaryDir dir;
  EXPECT_EQ(AccountScopedDb(nullptr, dir.path()).currentScope(), QStringLiteral("guest"));
  FakeBackend backend;
  AccountScopedDb scope(&backend.client, dir.path());
  EXPECT_EQ(scope.fileNameFor(QStringLiteral("flashcards.db")), QStringLiteral("guest_flashcards.db"));
  backend.signIn(QStringLiteral("0f8c-AB_9.x+y"));
  EXPECT_EQ(scope.fileNameFor(QStringLiteral("flashcards.db")), QStringLiteral("0f8c-AB_9xy_flashcards.db"));
  // The same scope object answers differently after the sign-out, so the scope is looked up from
  // the client and not fixed at construction.
  backend.signOut();
  EXPECT_EQ(scope.currentScope(), QStringLiteral("guest"));
}

TEST(AccountScopeTest, DeletingAScopeKeepsEveryOtherScopesFiles) {
  QTemporaryDir dir;
  const QDir d(dir.path());
  // The names are near misses on both sides of "abc_": abcd_ shares its beginning and xabc_
  // contains it. The -wal file belongs to SQLite's write-ahead log and has to go together with its
  // database.
  for (const char* name : {"abc_flashcards.db", "abc_flashcards.db-wal", "abc_quiz_database.db", "abcd_flashcards.db",
                           "guest_flashcards.db", "xabc_flashcards.db"})
    touch(d.filePath(QString::fromLatin1(name)));
  // A directory whose name carries the prefix must survive, as the deletion is meant for files.
  ASSERT_TRUE(d.mkdir(QStringLiteral("abc_x")));
  AccountScopedDb scope(nullptr, dir.path());

  // An empty scope deletes nothing and does not stand for the guest or for all accounts, so all
  // six files remain.
  scope.deleteDatabasesForScope(QString());
  EXPECT_EQ(d.entryList(QDir::Files).size(), 6);

  scope.deleteDatabasesForScope(QStringLiteral("abc"));
  EXPECT_EQ(d.entryList(QDir::Files),
            (QStringList{QStringLiteral("abcd_flashcards.db"), QStringLiteral("guest_flashcards.db"), QStringLiteral("xabc_flashcards.db")}));
  EXPECT_TRUE(d.exists(QStringLiteral("abc_x")));
  EXPECT_NO_THROW(AccountScopedDb(nullptr, dir.filePath(QStringLiteral("missing"))).deleteDatabasesForScope(QStringLiteral("abc")));
}

TEST(CurrentAccountTest, DisplayUidOnlyForEightDigits) {
  struct Case {
    std::optional<qint64> uid;
    const char* shown;
  };
  // Both ends of the eight-digit range, 10000000 and 99999999, are shown. One step outside either
  // end gives an empty text, as do a missing number and a negative one.
  const Case cases[] = {{12345678, "12345678"}, {10000000, "10000000"}, {99999999, "99999999"},
                        {9999999, ""},          {100000000, ""},        {std::nullopt, ""}, {-12345678, ""}};
  for (const auto& c : cases) EXPECT_EQ(accounts::CurrentAccount::displayUidFor(c.uid), QString::fromLatin1(c.shown));
}

TEST(ScopedDatabaseTest, EachAccountGetsItsOwnFileAndTheOldOneClosesOnSwitch) {
  QTemporaryDir dir;
  FakeBackend backend;
  AccountScopedDb scope(&backend.client, dir.path());
  int created = 0;
  // The callback creates the tables of a new file and receives the version passed here, 6. The
  // counter shows how often a file really was created, as opposed to opened or taken over.
  accounts::ScopedDatabase db(
      scope, QStringLiteral("flashcards.db"), 6,
      [&created](QSqlDatabase handle, int version) -> hz::base::Task<> {
        ++created;
        QSqlQuery q(handle);
        EXPECT_TRUE(q.exec(QStringLiteral("CREATE TABLE cards(id INTEGER, v INTEGER)")));
        EXPECT_EQ(version, 6);
        co_return;
      },
      {}, QStringLiteral("flashcards.db"));
  auto insert = [&db](int id) {
    // The handle is asked for on each call and not kept, because a switch of account closes the
    // file that an earlier handle belonged to.
    QSqlDatabase handle = test::awaitTask(db.database());
    QSqlQuery q(handle);
    EXPECT_TRUE(q.exec(QStringLiteral("INSERT INTO cards VALUES(%1, 0)").arg(id)));
  };
  auto count = [&db]() {
    QSqlQuery q(test::awaitTask(db.database()));
    q.exec(QStringLiteral("SELECT count(*) FROM cards"));
    // A failed query gives -1, which keeps it apart from an empty table's 0.
    return q.next() ? q.value(0).toInt() : -1;
  };

  // A legacy shared file goes to the first scope that opens the database.
  {
    // The block ends the lifetime of the handle and the query before removeDatabase() below. Qt
    // requires that no object still uses a connection when it is removed.
    QSqlDatabase legacy = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("legacy"));
    legacy.setDatabaseName(QDir(dir.path()).filePath(QStringLiteral("flashcards.db")));
    ASSERT_TRUE(legacy.open());
    QSqlQuery q(legacy);
    ASSERT_TRUE(q.exec(QStringLiteral("CREATE TABLE cards(id INTEGER, v INTEGER)")));
    ASSERT_TRUE(q.exec(QStringLiteral("INSERT INTO cards VALUES(1, 0)")));
    // The version equals the one the database was built with above, so the adopted file counts as
    // current and the creation callback is not run for it.
    ASSERT_TRUE(q.exec(QStringLiteral("PRAGMA user_version = 6")));
    legacy.close();
  }
  QSqlDatabase::removeDatabase(QStringLiteral("legacy"));
  backend.signIn(QStringLiteral("alice"));
  insert(2);
  // One row came with the legacy file and one was just inserted. With no creation and the old name
  // gone, the file was handed over to alice, so the next scope cannot receive it again.
  EXPECT_EQ(count(), 2);
  EXPECT_EQ(created, 0);
  EXPECT_FALSE(QFile::exists(QDir(dir.path()).filePath(QStringLiteral("flashcards.db"))));
  EXPECT_EQ(db.openScope(), QStringLiteral("alice"));

  backend.signOut();
  EXPECT_EQ(count(), 0);  // the guest's new file
  EXPECT_EQ(db.openScope(), QStringLiteral("guest"));
  backend.signIn(QStringLiteral("bob"));
  insert(7);
  EXPECT_EQ(count(), 1);
  // The guest's and bob's files were created; alice's was adopted and does not count.
  EXPECT_EQ(created, 2);
  // This goes from bob to alice without a sign-out between them, so a direct change of user must
  // switch files too.
  backend.signIn(QStringLiteral("alice"));
  EXPECT_EQ(count(), 2);  // alice's rows are untouched

  test::awaitTask(db.close());
  EXPECT_FALSE(db.openScope());
  const QStringList files = QDir(dir.path()).entryList({QStringLiteral("*.db")}, QDir::Files);
  EXPECT_EQ(files, (QStringList{QStringLiteral("alice_flashcards.db"), QStringLiteral("bob_flashcards.db"),
                                QStringLiteral("guest_flashcards.db")}));
}
