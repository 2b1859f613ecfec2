// Attacks on stored data against a fresh stand-in: leftovers after deletion, oversized
// values, storage quota, served content types, malformed input; and signed object links.
#include "standin_fixture.h"
#include "support/test_env.h"

#include <QDir>
#include <QTest>

using namespace hz;
using namespace hz::test;

namespace {

QStringList blobFiles(const StandInBackend& server) {
  return QDir(server.dataPath() + QStringLiteral("/storage")).entryList(QDir::Files);
}

using DataAttack = StandInTest;

class QuotaAttack : public StandInTest {
 protected:
  QuotaAttack() : StandInTest({QStringLiteral("--storage-quota"), QStringLiteral("1000")}) {}
};

}  // namespace

TEST_F(DataAttack, DeletionLeavesNothingBehind) {
  const Account account = signUp(QStringLiteral("gone@example.com"), QStringLiteral("gone-pass"));
  const QString avatar = account.id + QStringLiteral("/face.png");
  ASSERT_EQ(upload(account, QStringLiteral("avatars"), avatar, "PNG!", "image/png").status, 200);
  ASSERT_EQ(upload(account, QStringLiteral("user_data"), account.id + QStringLiteral("/cards.json"), "{}", "application/json").status, 200);
  ASSERT_EQ(call("POST", QStringLiteral("/rest/v1/rpc/ensure_my_uid"), Json::object(), as(account)).status, 200);
  const QString publicUrl = QStringLiteral("/storage/v1/object/public/avatars/") + avatar;
  ASSERT_EQ(server.get(publicUrl).status, 200);
  ASSERT_EQ(blobFiles(server).size(), 2);

  ASSERT_EQ(call("POST", QStringLiteral("/rest/v1/rpc/delete_user"), Json::object(), as(account)).status, 204);
  EXPECT_EQ(server.get(publicUrl).status, 404);
  EXPECT_TRUE(blobFiles(server).isEmpty()) << blobFiles(server).join(QLatin1Char(' ')).toStdString();
  for (const auto& [table, rows] : rowsOf(account.id)) EXPECT_EQ(rows, 0) << table;
  EXPECT_EQ(signIn(account.email, QStringLiteral("gone-pass")).status, 400);
}

TEST_F(DataAttack, OversizedValuesAreRefusedAndTheAccountStaysUsable) {
  const Account account = signUp(QStringLiteral("big@example.com"));
  const std::string big(20 * 1024, 'x');
  struct Case {
    const char* name;
    QByteArray method;
    QString path;
    Json body;
    bool signedIn;
  };
  const std::vector<Case> cases = {
      {"metadata of an account", "PUT", QStringLiteral("/auth/v1/user"), Json{{"data", Json{{"blob", big}}}}, true},
      {"metadata at sign-up", "POST", QStringLiteral("/auth/v1/signup"),
       Json{{"email", "new@example.com"}, {"password", "secret1"}, {"data", Json{{"blob", big}}}}, false},
      {"metadata with a code", "POST", QStringLiteral("/auth/v1/otp"), Json{{"email", "new@example.com"}, {"data", Json{{"blob", big}}}}, false},
      {"e-mail", "POST", QStringLiteral("/auth/v1/otp"), Json{{"email", std::string(300, 'a') + "@example.com"}}, false},
      {"phone", "POST", QStringLiteral("/auth/v1/otp"), Json{{"phone", std::string(40, '1')}}, false},
      {"password", "PUT", QStringLiteral("/auth/v1/user"), Json{{"password", std::string(100, 'p')}}, true},
      {"profile text", "POST", QStringLiteral("/rest/v1/profiles"),
       Json{{"id", account.id.toStdString()}, {"nickname", std::string(5000, 'n')}}, true},
  };
  for (const auto& c : cases) {
    const int status = call(c.method, c.path, c.body, c.signedIn ? as(account) : anon()).status;
    EXPECT_TRUE(status >= 400 && status < 500) << c.name << ": " << status;
  }
  const Reply user = call("GET", QStringLiteral("/auth/v1/user"), nullptr, as(account));
  ASSERT_EQ(user.status, 200);
  EXPECT_TRUE((*user.json())["user_metadata"].empty());
  EXPECT_EQ(call("PUT", QStringLiteral("/auth/v1/user"), Json{{"data", Json{{"nickname", "ok"}}}}, as(account)).status, 200);
  EXPECT_EQ(server.lastCode(QStringLiteral("new@example.com")), QString());  // nothing was sent for refused requests
}

TEST_F(QuotaAttack, StoredBytesStayWithinTheQuotaOfEachUser) {
  const Account a = signUp(QStringLiteral("hoarder@example.com"));
  const Account b = signUp(QStringLiteral("neighbour@example.com"));
  const QString bucket = QStringLiteral("user_data");
  EXPECT_EQ(upload(a, bucket, a.id + QStringLiteral("/one.bin"), QByteArray(600, 'a'), "application/octet-stream").status, 200);
  const Reply over = upload(a, bucket, a.id + QStringLiteral("/two.bin"), QByteArray(600, 'a'), "application/octet-stream");
  EXPECT_EQ(over.status, 413);
  EXPECT_EQ(base::jsonString(*over.json(), "error"), QStringLiteral("quota_exceeded"));
  // Replacing an object counts its new size only; other users have their own quota.
  EXPECT_EQ(upload(a, bucket, a.id + QStringLiteral("/one.bin"), QByteArray(900, 'b'), "application/octet-stream", true).status, 200);
  EXPECT_EQ(upload(b, bucket, b.id + QStringLiteral("/one.bin"), QByteArray(600, 'c'), "application/octet-stream").status, 200);
  // A refused upload leaves no file behind.
  EXPECT_EQ(blobFiles(server).size(), 2);
  EXPECT_EQ(server.get(QStringLiteral("/storage/v1/object/user_data/") + a.id + QStringLiteral("/one.bin"), as(a)).body,
            QByteArray(900, 'b'));
}

TEST_F(DataAttack, AvatarsTakeOnlyPicturesAndNoObjectIsSniffed) {
  const Account account = signUp(QStringLiteral("pictures@example.com"));
  struct Case {
    QByteArray contentType;
    int status;
  };
  const std::vector<Case> cases = {{"text/html", 415},           {"image/svg+xml", 415}, {"application/octet-stream", 415},
                                   {"text/html; x=image/png", 415}, {"image/png", 200},     {"image/jpeg", 200}};
  for (const auto& c : cases) {
    const QString name = account.id + QStringLiteral("/a.") + QString::fromLatin1(c.contentType.mid(6, 4));
    EXPECT_EQ(upload(account, QStringLiteral("avatars"), name, "<script>alert(1)</script>", c.contentType, true).status, c.status)
        << c.contentType.constData();
  }
  // A form upload names its type in the file part.
  const QByteArray form = "--XyZ\r\nContent-Disposition: form-data; name=\"\"; filename=\"a.html\"\r\n"
                          "Content-Type: text/html\r\n\r\n<script></script>\r\n--XyZ--\r\n";
  EXPECT_EQ(upload(account, QStringLiteral("avatars"), account.id + QStringLiteral("/form.png"), form,
                   "multipart/form-data; boundary=XyZ").status,
            415);

  const Reply picture = server.get(QStringLiteral("/storage/v1/object/public/avatars/") + account.id + QStringLiteral("/a.png"));
  EXPECT_EQ(picture.status, 200);
  EXPECT_EQ(picture.header("Content-Type"), QByteArray("image/png"));
  EXPECT_EQ(picture.header("X-Content-Type-Options"), QByteArray("nosniff"));
  ASSERT_EQ(upload(account, QStringLiteral("user_data"), account.id + QStringLiteral("/page.html"), "<p></p>", "text/html").status, 200);
  EXPECT_EQ(server.get(QStringLiteral("/storage/v1/object/user_data/") + account.id + QStringLiteral("/page.html"), as(account))
                .header("X-Content-Type-Options"),
            QByteArray("nosniff"));
}

TEST_F(DataAttack, MalformedInputIsAnsweredWithAClientError) {
  const Account a = signUp(QStringLiteral("first@example.com"));
  const Account b = signUp(QStringLiteral("second@example.com"));
  for (const Account* who : {&a, &b})
    ASSERT_EQ(call("POST", QStringLiteral("/rest/v1/rpc/ensure_my_uid"), Json::object(), as(*who)).status, 200);
  auto uidOf = [&](const Account& who) {
    const Reply r = call("GET", QStringLiteral("/rest/v1/profiles?select=uid&id=eq.") + who.id, nullptr, as(who));
    return base::jsonInt((*r.json())[0], "uid");
  };
  const qint64 aUid = uidOf(a), bUid = uidOf(b);
  ASSERT_EQ(upload(a, QStringLiteral("user_data"), a.id + QStringLiteral("/x.json"), "{}", "application/json").status, 200);
  const QString list = QStringLiteral("/storage/v1/object/list/user_data");
  struct Case {
    const char* name;
    QByteArray method;
    QString path;
    Json body;
    int status;
  };
  const std::vector<Case> cases = {
      {"text limit", "POST", list, Json{{"limit", "x"}}, 400},
      {"number prefix", "POST", list, Json{{"prefix", 5}}, 400},
      {"text sort", "POST", list, Json{{"sortBy", "name"}}, 400},
      {"another user's number", "PATCH", QStringLiteral("/rest/v1/profiles?id=eq.") + a.id, Json{{"uid", bUid}}, 403},
      {"a chosen number", "POST", QStringLiteral("/rest/v1/profiles"),
       Json{{"id", a.id.toStdString()}, {"uid", 12345678}}, 403},
      {"text expiry", "POST", QStringLiteral("/storage/v1/object/sign/user_data/") + a.id + QStringLiteral("/x.json"),
       Json{{"expiresIn", "x"}}, 400},
  };
  for (const auto& c : cases) EXPECT_EQ(call(c.method, c.path, c.body, as(a)).status, c.status) << c.name;
  EXPECT_EQ(uidOf(a), aUid);
  EXPECT_EQ(uidOf(b), bUid);
}

TEST_F(DataAttack, SignedLinksReadOneObjectUntilTheyExpire) {
  const Account owner = signUp(QStringLiteral("signer@example.com"));
  const Account other = signUp(QStringLiteral("stranger@example.com"));
  const QString name = owner.id + QStringLiteral("/scan.jpg");
  ASSERT_EQ(upload(owner, QStringLiteral("user_data"), name, "JPEG", "image/jpeg").status, 200);
  ASSERT_EQ(upload(owner, QStringLiteral("user_data"), owner.id + QStringLiteral("/other.jpg"), "OTHER", "image/jpeg").status, 200);
  auto sign = [&](const Account& who, int seconds) {
    return call("POST", QStringLiteral("/storage/v1/object/sign/user_data/") + name, Json{{"expiresIn", seconds}}, as(who));
  };
  const Reply made = sign(owner, 60);
  ASSERT_EQ(made.status, 200) << made.body.toStdString();
  const QString link = base::jsonString(*made.json(), "signedURL");
  ASSERT_TRUE(link.startsWith(QStringLiteral("/object/sign/user_data/") + name + QStringLiteral("?token=")));

  const Reply read = server.get(QStringLiteral("/storage/v1") + link);  // no key, no session
  EXPECT_EQ(read.status, 200);
  EXPECT_EQ(read.body, QByteArray("JPEG"));
  EXPECT_EQ(sign(other, 60).status, 404);  // only who may read an object can sign it

  QString tampered = link;
  tampered.chop(2);
  tampered += link.endsWith(QLatin1String("AA")) ? QStringLiteral("BA") : QStringLiteral("AA");
  QString moved = link;
  moved.replace(QStringLiteral("scan.jpg"), QStringLiteral("other.jpg"));
  for (const QString& bad : {tampered, moved})
    EXPECT_EQ(server.get(QStringLiteral("/storage/v1") + bad).status, 400) << bad.toStdString();

  const Reply brief = sign(owner, 1);
  ASSERT_EQ(brief.status, 200);
  QTest::qWait(2100);
  const Reply late = server.get(QStringLiteral("/storage/v1") + base::jsonString(*brief.json(), "signedURL"));
  EXPECT_EQ(late.status, 400);
  EXPECT_TRUE(late.body.contains("expired"));
}
