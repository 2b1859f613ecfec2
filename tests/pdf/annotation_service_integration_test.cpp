// The annotation service against the stand-in: the per-account copy, the upload of a
// document's notes per user, their indexing only with the AI consent, and a server that
// takes the user from the token, never from the body.
#include "accounts/core/account_scope.h"
#include "accounts/core/privacy_service.h"
#include "base/json.h"
#include "net/backend_client.h"
#include "net/backend_harness.h"
#include "net/http_transport.h"
#include "notes/notes_fixture.h"
#include "pdf/core/annotation_service.h"
#include "platform/preference_store.h"
#include "support/await_task.h"
#include "support/test_env.h"


#include <gtest/gtest.h>

namespace hz::pdf {
namespace {

using base::Json;

// One server serves the whole suite, so its database keeps the rows of earlier tests. The tests
// stay apart because signIn makes a fresh account and the queries filter by user id.
class StandInAnnotations : public ::testing::Test {
 protected:
  static inline std::unique_ptr<test::StandInBackend> server;
  static void SetUpTestSuite() {
    server = std::make_unique<test::StandInBackend>();
    ASSERT_TRUE(server->start());
  }
  static void TearDownTestSuite() { server.reset(); }

  // A client with its own preferences, talking to the shared server, so two of them in one test
  // act as two people. The server must be running before one is built, as both f and the
  // constructor read its address or config. The service holds pointers into f; f is declared first
  // and therefore outlives it.
  struct User {
    User() {
      AnnotationService::Deps d;
      d.prefs = &f.prefs();
      d.client = &f.client();
      d.http = &f.engine().get<net::HttpTransport>();
      d.apiBase = server->baseUrl();
      service = std::make_unique<AnnotationService>(std::move(d));
    }
    QString id() const { return const_cast<User*>(this)->f.client().currentUserId(); }
    // Reads the current session without a check, so signIn has to come first.
    QByteArray bearer() { return "Bearer " + f.client().currentSession()->accessToken.toUtf8(); }
    void allowAi(bool allowed) { accounts::PrivacyService(f.prefs(), &f.client()).setAiDataUploadAllowed(allowed); }
    test::NotesFixture f{test::NotesFixture::RealBackend{server->config()}};
    std::unique_ptr<AnnotationService> service;
  };

  static void signIn(User& u, const char* stem) {
    static int n = 0;
    const QString email = QStringLiteral("%1-%2-%3@example.com").arg(QLatin1String(stem)).arg(net::nowSeconds()).arg(++n);
    net::OtpRequest request;
    request.email = email;
    test::awaitTask(u.f.client().signInWithOtp(request));
    // The code is taken from the server, which knows it only after the request above has been
    // answered; swapping the two steps would leave nothing to verify.
    test::awaitTask(u.f.client().verifyOtp(net::OtpType::Email, email, server->lastCode(email)));
    ASSERT_FALSE(u.f.client().currentUserId().isEmpty());
  }

  // One text column of the stand-in's database, read beside the server.
  static std::vector<std::string> column(const char* sql, const QString& user, const QString& key) {
    // The values are bound as user, then key, so the two placeholders in sql must stand in that
    // order.
    std::vector<std::string> out;
    for (const QString& v : server->storedColumn(sql, {user, key})) out.push_back(v.toStdString());
    return out;
  }
  static std::vector<std::string> uploaded(const QString& user, const QString& key) {
    return column("SELECT annotations FROM pdf_annotations WHERE user_id = ? AND pdf_key = ?", user, key);
  }
  // The source holds a fixed prefix before the key. Table notes use another prefix, which is why
  // their test calls column directly.
  static std::vector<std::string> indexed(const QString& user, const QString& key) {
    return column("SELECT content FROM note_vectors WHERE user_id = ? AND source = ?", user,
                  QStringLiteral("我的批注 - ") + key);
  }

  // Ids and pages count up from 1 together: the second text becomes note n2 on page 2.
  static std::vector<PdfAnnotation> notes(std::initializer_list<const char*> texts) {
    std::vector<PdfAnnotation> out;
    int i = 0;
    for (const char* t : texts) {
      PdfStickyNote n;
      n.id = QStringLiteral("n%1").arg(++i);
      n.pageNumber = i;
      n.text = QString::fromUtf8(t);
      out.push_back(PdfAnnotation::fromNote(n));
    }
    return out;
  }
};

TEST_F(StandInAnnotations, NotesAreUploadedPerUserAndIndexedWithConsent) {
  User user;
  signIn(user, "reader");
  user.allowAi(true);
  const QString key = QStringLiteral("fn_生理学/第1章.pdf");
  const auto sent = notes({"  肾小球滤过 ", "   ", "Starling"});
  EXPECT_TRUE(test::awaitTask(user.service->saveAnnotations(sent, key)));
  // The save finishes once the upload is answered, while indexing may still be running; reading
  // note_vectors without this wait could come too early.
  ASSERT_TRUE(test::waitUntil([&] { return user.service->pendingIndexing() == 0; }));

  // The copy in the preferences and the upload hold every note, blank ones too, in key order.
  Json expected = Json::array();
  for (const PdfAnnotation& a : sent) expected.push_back(a.toJson());
  const QString cache = QStringLiteral("qelt_pdf_ann_") + accounts::AccountScopedDb::scopeFromUserId(user.id()) + u'_' + key;
  EXPECT_EQ(user.f.prefs().getString(cache), base::dumpJsonText(expected));
  // Comparing the whole vector also proves that there is exactly one row for this user and key.
  EXPECT_EQ(uploaded(user.id(), key), std::vector<std::string>{base::dumpJson(expected).toStdString()});
  // The index gets the trimmed texts that are left, one per line.
  EXPECT_EQ(indexed(user.id(), key), std::vector<std::string>{"肾小球滤过\nStarling"});

  // Without any note the list is still rewritten and uploaded, and nothing is indexed.
  const QString empty = QStringLiteral("empty.pdf");
  EXPECT_TRUE(test::awaitTask(user.service->saveAnnotations({}, empty)));
  EXPECT_EQ(uploaded(user.id(), empty), std::vector<std::string>{"[]"});
  // Checked at once, without a wait: a list with no text must not even queue an indexing job.
  EXPECT_EQ(user.service->pendingIndexing(), 0);
  EXPECT_TRUE(indexed(user.id(), empty).empty());
}

TEST_F(StandInAnnotations, WithoutConsentTheNotesAreUploadedButNotIndexed) {
  User user;
  signIn(user, "private");
  user.allowAi(false);
  const QString key = QStringLiteral("private.pdf");
  EXPECT_TRUE(test::awaitTask(user.service->saveAnnotations(notes({"secret"}), key)));
  // Had a job been queued by mistake, this lets it finish first, so that the empty index below
  // means something.
  ASSERT_TRUE(test::waitUntil([&] { return user.service->pendingIndexing() == 0; }));
  EXPECT_EQ(uploaded(user.id(), key).size(), 1u);
  EXPECT_TRUE(indexed(user.id(), key).empty());
  // The consent is checked in the indexing call itself too, not just on the way through
  // saveAnnotations: the user id is the right one here, and it is still refused.
  EXPECT_FALSE(test::awaitTask(user.service->vectorizeTextAnnotations(notes({"secret"}), key, user.id())));
}

TEST_F(StandInAnnotations, SignedOutOnlyTheGuestCopyIsWritten) {
  User guest;
  const QString key = QStringLiteral("guest.pdf");
  // False tells that nothing reached the server; the local copy under the guest scope is written
  // all the same.
  EXPECT_FALSE(test::awaitTask(guest.service->saveAnnotations(notes({"x"}), key)));
  EXPECT_TRUE(guest.f.prefs().getString(QStringLiteral("qelt_pdf_ann_guest_") + key).has_value());
  // A refused upload is not claimed as synced and starts no indexing.
  User user;
  signIn(user, "refused");
  user.allowAi(true);
  EXPECT_FALSE(test::awaitTask(user.service->saveAnnotations(notes({"x"}), QString())));
  EXPECT_EQ(user.service->pendingIndexing(), 0);
}

TEST_F(StandInAnnotations, TheServerTakesTheUserFromTheTokenOnly) {
  User alice, bob;
  signIn(alice, "alice");
  signIn(bob, "bob");
  alice.allowAi(true);
  const QString key = QStringLiteral("shared.pdf");
  // The body names bob while the request below carries alice's token. The row must end up with
  // alice, and bob must have none.
  const Json body{{"pdfKey", "shared.pdf"}, {"user_id", base::toStd(bob.id())}, {"annotations", Json::array({Json::object()})}};
  const Json::string_t text = body.dump();
  using Headers = test::StandInBackend::Headers;
  const Headers json{{"Content-Type", "application/json"}};
  // No Authorization header at all: the user_id in the body does not stand in for a token.
  EXPECT_EQ(server->post(QStringLiteral("/api/pdf_annotation/save"), QByteArray::fromStdString(text), json).status, 401);
  Headers asAlice = json;
  asAlice.append({"Authorization", alice.bearer()});
  EXPECT_EQ(server->post(QStringLiteral("/api/pdf_annotation/save"), QByteArray::fromStdString(text), asAlice).status, 200);
  EXPECT_EQ(uploaded(alice.id(), key).size(), 1u);
  EXPECT_TRUE(uploaded(bob.id(), key).empty());
  // An element that is no object is turned down, whereas the empty object in the body above was
  // accepted.
  EXPECT_EQ(server->post(QStringLiteral("/api/pdf_annotation/save"), R"({"pdfKey":"k","annotations":[3]})", asAlice).status,
            400);
  // Indexing under another user's id is refused, through the service as well.
  EXPECT_FALSE(test::awaitTask(alice.service->vectorizeTextAnnotations(notes({"mine"}), key, bob.id())));
  EXPECT_TRUE(indexed(bob.id(), key).empty());
  // The same call with alice's own id succeeds, which shows that the refusal above came from the
  // id and not from the consent or the text.
  EXPECT_TRUE(test::awaitTask(alice.service->vectorizeTextAnnotations(notes({"mine"}), key, alice.id())));
  EXPECT_EQ(indexed(alice.id(), key), std::vector<std::string>{"mine"});
}

TEST_F(StandInAnnotations, TableNotesAreIndexedUnderTheirItem) {
  User user;
  signIn(user, "tables");
  user.allowAi(true);
  const QStringList texts{QStringLiteral("[第2页研读批注] 要点"), QStringLiteral("  ")};
  // The source is built from category, title and item id, here 中医/中药#zy_1, and the blank second
  // text is dropped before indexing.
  EXPECT_TRUE(test::awaitTask(user.service->vectorizeValuableTableAnnotations(
      QStringLiteral("zy_1"), QStringLiteral("中药"), texts, QStringLiteral("中医"), user.id())));
  EXPECT_EQ(column("SELECT content FROM note_vectors WHERE user_id = ? AND source = ?", user.id(),
                   QStringLiteral("我的大表批注 - 中医/中药#zy_1")),
            std::vector<std::string>{"[第2页研读批注] 要点"});
  // With nothing left after trimming there is nothing to index, and the call reports false.
  EXPECT_FALSE(test::awaitTask(user.service->vectorizeValuableTableAnnotations(
      QStringLiteral("zy_1"), QStringLiteral("中药"), {QStringLiteral(" ")}, QStringLiteral("中医"), user.id())));
}

}  // namespace
}  // namespace hz::pdf
