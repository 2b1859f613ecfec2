// Rules of the account pages that need no server: the phone forms and masks, the lines of
// an incomplete deletion, the consent's key per account.
#include "accounts/core/account_session_service.h"
#include "accounts/core/phone_rules.h"
#include "accounts/core/privacy_service.h"
#include "accounts/core/profile_cache.h"
#include "net/backend_client.h"
#include "net/backend_data.h"
#include "net/fake_transport.h"
#include "net/secret_store.h"
#include "support/await_task.h"
#include "support/prefs_fixture.h"

#include <gtest/gtest.h>

using namespace hz;
using namespace hz::accounts;

// The page form and the dialog mask part ways on input without digits: " - " gives no page number
// at all, while the dialog still shows "-". Both are checked on the same stored value, so a change
// to one rule can't slip into the other unnoticed.
TEST(PhoneRulesTest, NormalisingAndMaskingOfTheAccountPageAndTheDialog) {
  struct Case {
    const char* stored;
    std::optional<QString> pageForm;  // the account page's normalised number
    QString pageMask;                 // and its mask ("" when none)
    QString dialogMask;               // the phone dialog's mask of the stored value
  };
  // "+86 138-0013-8000" loses its plus, spaces and dashes, leaving 13 digits. With the leading 86
  // gone, 11 remain, and the mask keeps the first three and last four, giving 138****8000. The
  // seven characters of "1234567" are shown unmasked.
  const Case cases[] = {
      {"+86 138-0013-8000", QStringLiteral("13800138000"), QStringLiteral("138****8000"), QStringLiteral("138****8000")},
      {"8613800138000", QStringLiteral("13800138000"), QStringLiteral("138****8000"), QStringLiteral("138****8000")},
      // Twelve characters starting with 86 keep them and are masked from their own ends.
      {"861380013800", QStringLiteral("861380013800"), QStringLiteral("861****3800"), QStringLiteral("861****3800")},
      {"  1234567 ", QStringLiteral("1234567"), QStringLiteral("1234567"), QStringLiteral("1234567")},
      {" - ", std::nullopt, QString(), QStringLiteral("-")},
      {"+86", std::nullopt, QString(), QString()},
      {"", std::nullopt, QString(), QString()},
  };
  for (const Case& c : cases) {
    const QString stored = QString::fromUtf8(c.stored);
    const auto form = phone_rules::normalizePhoneNumber(stored);
    EXPECT_EQ(form, c.pageForm) << c.stored;
    // maskPhoneNumber takes a number, not an optional, so it is reached only when a form exists.
    // Qt treats a null and an empty QString as equal, so QString() in the table matches either.
    EXPECT_EQ(form ? phone_rules::maskPhoneNumber(*form) : QString(), c.pageMask) << c.stored;
    EXPECT_EQ(phone_rules::maskPhone(stored), c.dialogMask) << c.stored;
  }
  // The dialog compares a typed number with the stored one in this form.
  EXPECT_EQ(phone_rules::normalizeStoredPhone(QStringLiteral("+86 138 0013 8000")), QStringLiteral("13800138000"));

  struct Mobile {
    const char* number;
    bool valid;
  };
  // A second digit of 3 or 9 passes, 1 and 2 are refused, and ten or twelve digits fail. The case
  // with a leading space shows that this check does not trim, so callers must normalise first.
  const Mobile mobiles[] = {{"13800138000", true}, {"19912345678", true}, {"11800138000", false},
                            {"12800138000", false}, {"1380013800", false}, {"138001380001", false},
                            {"1380013800a", false}, {" 13800138000", false}};
  for (const Mobile& m : mobiles) EXPECT_EQ(phone_rules::isMainlandMobile(QString::fromUtf8(m.number)), m.valid) << m.number;
  EXPECT_EQ(phone_rules::forAuthService(QStringLiteral("13800138000")), QStringLiteral("+8613800138000"));
}

TEST(DeletionAnswerTest, IncompleteStoresAreListedWithTheirLabels) {
  struct Case {
    const char* body;
    QString line;
  };
  // Stores with the status "done" are left out of the line. A store without a label, such as
  // files, appears under its raw key, and a missing status leaves the brackets empty. A body that
  // is not JSON, or whose stores are not an object, gives an empty line instead of an error.
  const Case cases[] = {
      {R"({"stores":{"oss":{"status":"done"},"chat_history":{"status":"failed"}}})",
       QStringLiteral("未完成：聊天记录（failed）")},
      {R"({"stores":{"vectors":{"status":"timeout"},"profile":{"status":"failed"},"files":{"status":"busy"}}})",
       QStringLiteral("未完成：笔记检索索引（timeout）、账号资料（failed）、files（busy）")},
      {R"({"stores":{"oss":{"status":"done"}}})", QString()},
      {R"({"stores":{"oss":{}}})", QStringLiteral("未完成：云端笔记与批注（）")},
      {R"({"stores":[1,2]})", QString()},
      {"<html>502 Bad Gateway</html>", QString()},
      {"", QString()},
  };
  for (const Case& c : cases)
    EXPECT_EQ(AccountSessionService::describeIncompleteDeletion(QByteArray(c.body)), c.line) << c.body;
}

TEST(SignOutKeysTest, ExactlyTheProfileCacheAndTheLastSyncTime) {
  // Both lists are sorted before comparing, so order is free, but an extra, missing or repeated
  // key still fails. The consent keys are not among these, so clearing this list on sign-out
  // leaves each account's consent in place.
  QStringList keys = AccountSessionService::signOutKeys();
  keys.sort();
  QStringList expected = {QStringLiteral("userEmail"),       QStringLiteral("userNickname"),
                          QStringLiteral("userMajor"),       QStringLiteral("userGender"),
                          QStringLiteral("userAvatarUrl"),   QStringLiteral("userProfileOwner"),
                          QStringLiteral("last_sync_timestamp")};
  expected.sort();
  EXPECT_EQ(keys, expected);
}

class ConsentFixture : public test::PrefsFixture {};

TEST_F(ConsentFixture, ConsentIsKeptPerAccountAndTheGuestHasItsOwn) {
  // The same session answers whatever is requested. Its expiry is computed from the current time,
  // because a fixed timestamp would sooner or later describe an expired session.
  test::FakeTransport transport([](const net::HttpRequest&) {
    return test::FakeTransport::json(200, R"({"access_token":"a","refresh_token":"r","expires_in":3600,"expires_at":)" +
                                              QByteArray::number(net::nowSeconds() + 3600) +
                                              R"(,"user":{"id":"u-7","email":"u@x.cn","user_metadata":{}}})");
  });
  net::BackendConfig config;
  config.baseUrl = QStringLiteral("http://127.0.0.1:9");
  net::BackendClient client(config, transport, std::make_shared<net::MemorySecretStore>(), net::BackendClient::Options{false});
  // Both services share one preference store and differ only in the client. Without a client the
  // service falls back to the guest's key, which is why it sees the consent given below while
  // signed out.
  PrivacyService consent(*prefs, &client);
  PrivacyService withoutClient(*prefs, nullptr);

  // Signed out: the guest's key; a consent given now does not count for an account.
  EXPECT_EQ(consent.resolveStorageKey(), QStringLiteral("ai_data_upload_permission_v2_guest"));
  EXPECT_FALSE(consent.isAiDataUploadAllowed());
  consent.setAiDataUploadAllowed(true);
  EXPECT_TRUE(consent.isAiDataUploadAllowed());
  EXPECT_TRUE(withoutClient.isAiDataUploadAllowed());
  EXPECT_FALSE(consent.isAiDataUploadAllowed(QStringLiteral("user-1")));

  test::awaitTask(client.initialize());
  test::awaitTask(client.signInWithPassword(QStringLiteral("u@x.cn"), QStringLiteral("secret1")));
  const QString id = client.currentUserId();
  // The checks below build their key from this id, so an empty one stops the test here.
  ASSERT_FALSE(id.isEmpty());
  EXPECT_EQ(consent.resolveStorageKey(), QStringLiteral("ai_data_upload_permission_v2_") + id);
  EXPECT_FALSE(consent.isAiDataUploadAllowed()) << "the guest's consent is not carried over";
  // Granting first and then withdrawing shows that a refusal overwrites the earlier true. The
  // result is read straight from the preferences under the account's key, and the guest's own true
  // must survive it.
  consent.setAiDataUploadAllowed(true);
  consent.setAiDataUploadAllowed(false);
  EXPECT_EQ(prefs->getBool(QStringLiteral("ai_data_upload_permission_v2_") + id), false);
  EXPECT_TRUE(consent.isAiDataUploadAllowed(QStringLiteral("guest"))) << "an explicit id reads that account's value";
  // A value that is not a boolean counts as no consent.
  prefs->setString(PrivacyService::keyFor(QStringLiteral("user-2")), QStringLiteral("yes"));
  EXPECT_FALSE(consent.isAiDataUploadAllowed(QStringLiteral("user-2")));
}
