// Attacks on accounts, sign-in and tokens against a fresh stand-in, and the auth protocol
// points a hosted-service client relies on.
#include "standin_fixture.h"
#include "support/test_env.h"

#include <QCryptographicHash>
#include <QFile>
#include <QMessageAuthenticationCode>
#include <QProcess>
#include <QUrlQuery>

#include <algorithm>
#include <chrono>
#include <limits>
#include <vector>

using namespace hz;
using namespace hz::test;

namespace {

// Base64 in the URL alphabet without padding, shared by the PKCE challenge and the JWT parts. A
// SHA-256 result of 32 bytes becomes 43 characters, none of which needs escaping in a query or a
// header.
constexpr auto kUrlSafe = QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals;

// The verifier is a fixed default, so two separately built objects match each other: a challenge
// taken from a temporary Pkce() still fits the verifier of another. Its 52 characters lie within
// the 43 to 128 that PKCE allows.
struct Pkce {
  QByteArray verifier = "a-verifier-long-enough-for-the-pkce-rules-0123456789";
  // The hash runs over the verifier's ASCII bytes as sent, not over a decoded form, as the S256
  // method defines it.
  QByteArray challenge() const { return QCryptographicHash::hash(verifier, QCryptographicHash::Sha256).toBase64(kUrlSafe); }
};

// The redirect target is already percent-encoded in the literal, while the challenge is appended
// as it is because its alphabet holds no '+', '/' or '='.
QString authorizeUrl(const Pkce& pkce, const QString& loginHint = {}) {
  QString url = QStringLiteral("/auth/v1/authorize?provider=apple&redirect_to=qeltauth%3A%2F%2Flogin-callback"
                               "&code_challenge_method=s256&code_challenge=") +
                QString::fromLatin1(pkce.challenge());
  if (!loginHint.isEmpty()) url += QStringLiteral("&login_hint=") + QString::fromUtf8(QUrl::toPercentEncoding(loginHint));
  return url;
}

// Builds an HS256 JWT by hand so that a test can choose both claims and secret. Two tokens with
// equal claims and different secrets differ in the signature alone, which pins a refusal on the
// signature.
QByteArray forgeToken(const Json& claims, const QByteArray& secret) {
  const QByteArray input = QByteArray(R"({"alg":"HS256","typ":"JWT"})").toBase64(kUrlSafe) + '.' +
                           base::dumpJson(claims).toBase64(kUrlSafe);
  // The MAC covers the encoded header and payload joined by a dot, not the JSON text behind them.
  return input + '.' + QMessageAuthenticationCode::hash(input, secret, QCryptographicHash::Sha256).toBase64(kUrlSafe);
}

// Keeps the order of the array, so a comparison with a list also checks which identity comes
// first. `user` has to carry an `identities` array.
QStringList providersOf(const Json& user) {
  QStringList out;
  for (const auto& identity : user["identities"]) out << base::jsonString(identity, "provider");
  return out;
}

// Adds the two auth exchanges that several tests share. Both go out with anon() headers, so a
// session opened earlier in a test plays no part in their outcome.
class AccountAttack : public StandInTest {
 protected:
  // The Apple page with this Apple ID and password, then the code exchanged for a session.
  Reply appleSession(const QString& appleId, const QString& password, const QString& loginHint = {}) {
    // One object serves both requests: its challenge goes into the page's address and its verifier
    // into the token exchange, and the two must belong together.
    Pkce pkce;
    const Reply page = server.appleSignIn(authorizeUrl(pkce, loginHint), appleId, password);
    // Without a redirect there is no code to exchange. The page's own reply goes back to the
    // caller, whose check for status 200 then fails with the page's body at hand.
    if (page.status != 302) return page;
    // The code is read from the query of the redirect target; nothing has to open the callback's
    // custom scheme.
    const QString code = QUrlQuery(QUrl(QString::fromUtf8(page.location))).queryItemValue(QStringLiteral("code"));
    return call("POST", QStringLiteral("/auth/v1/token?grant_type=pkce"),
                Json{{"auth_code", code.toStdString()}, {"code_verifier", pkce.verifier.toStdString()}}, anon());
  }

  // `type` must match how the code was requested: "signup" after a sign-up, "email" after a
  // request to the otp route. The raw reply is returned because some callers expect a refusal.
  Reply verify(const char* type, const QString& email, const QString& code) {
    return call("POST", QStringLiteral("/auth/v1/verify"),
                Json{{"type", type}, {"email", email.toStdString()}, {"token", code.toStdString()}}, anon());
  }
};

}  // namespace

// Holds the e-mail account and the Apple ID apart although both use one address. The account is
// created first, so a lookup by address would find it at every later step.
TEST_F(AccountAttack, AppleHintNeverSignsInAsTheAccountWithThatAddress) {
  const Account victim = signUp(QStringLiteral("victim@example.com"), QStringLiteral("victim-pass"));

  // The provider page asks for the provider's own sign-in instead of acting on the hint.
  const Reply page = server.get(authorizeUrl(Pkce(), victim.email));
  // Status 200 with a page and no Location means that the hint alone produced no code.
  EXPECT_EQ(page.status, 200);
  EXPECT_TRUE(page.location.isEmpty());
  EXPECT_TRUE(page.header("Content-Type").startsWith("text/html"));

  // Using the victim's address as an Apple ID makes a separate Apple account, not the victim's.
  const Reply first = appleSession(victim.email, QStringLiteral("attacker-pass"), victim.email);
  ASSERT_EQ(first.status, 200) << first.body.toStdString();
  const Account apple = accountFrom(first);
  // Both id and address must differ; an equal id would mean the Apple sign-in had landed in the
  // existing account.
  EXPECT_NE(apple.id, victim.id);
  EXPECT_NE(apple.email, victim.email);

  // The Apple ID now has its password: a wrong one gets no code, the right one the same account.
  const Reply wrong = server.appleSignIn(authorizeUrl(Pkce()), victim.email, QStringLiteral("guess-pass"));
  EXPECT_EQ(wrong.status, 401);
  EXPECT_TRUE(wrong.location.isEmpty());
  EXPECT_EQ(accountFrom(appleSession(victim.email, QStringLiteral("attacker-pass"))).id, apple.id);

  // The victim's own account is untouched.
  EXPECT_EQ(signIn(victim.email, QStringLiteral("victim-pass")).status, 200);
  // The token issued before the Apple sign-ins must still lead to the same user, so they neither
  // replaced the account nor ended its session.
  EXPECT_EQ(base::jsonString(*call("GET", QStringLiteral("/auth/v1/user"), nullptr, as(victim)).json(), "id"), victim.id);
}

TEST_F(AccountAttack, AccountsListOnlyTheIdentitiesTheyHave) {
  const Account apple = accountFrom(appleSession(QStringLiteral("someone@icloud.com"), QStringLiteral("apple-pass")));
  const Json appleUser = *call("GET", QStringLiteral("/auth/v1/user"), nullptr, as(apple)).json();
  // Comparing the whole list also rules out an e-mail identity that was added merely because Apple
  // supplied an address.
  EXPECT_EQ(providersOf(appleUser), QStringList{QStringLiteral("apple")});
  EXPECT_EQ(base::jsonString(appleUser["app_metadata"], "provider"), QStringLiteral("apple"));

  // An e-mail account that links an Apple identity while signed in has both, e-mail first.
  const Account mail = signUp(QStringLiteral("linker@example.com"));
  const Reply linked = call("POST", QStringLiteral("/auth/v1/token?grant_type=id_token"),
                            Json{{"provider", "apple"},
                                 {"id_token", server.appleIdToken(QStringLiteral("sub-1"), QStringLiteral("x@icloud.com")).toStdString()},
                                 {"link_identity", true}},
                            as(mail));
  ASSERT_EQ(linked.status, 200) << linked.body.toStdString();
  const Json mailUser = (*linked.json())["user"];
  EXPECT_EQ(providersOf(mailUser), (QStringList{QStringLiteral("email"), QStringLiteral("apple")}));
  // Linking a second identity leaves the main provider as it was at sign-up.
  EXPECT_EQ(base::jsonString(mailUser["app_metadata"], "provider"), QStringLiteral("email"));
}

// Covers an address whose first sign-up has not been confirmed yet. A second sign-up with another
// password and nickname must not change what confirming the code creates.
TEST_F(AccountAttack, RepeatedSignUpOnlySendsTheCodeAgain) {
  const QString email = QStringLiteral("owner@example.com");
  auto signUpAs = [&](const char* password, const char* nickname) {
    return call("POST", QStringLiteral("/auth/v1/signup"),
                Json{{"email", email.toStdString()}, {"password", password}, {"data", Json{{"nickname", nickname}}}}, anon());
  };
  ASSERT_EQ(signUpAs("owner-pass", "owner").status, 200);
  const Reply again = signUpAs("thief-pass", "thief");
  ASSERT_EQ(again.status, 200);
  EXPECT_TRUE((*again.json())["user_metadata"].empty());  // the first signer's data stays private

  // The code is read after the second sign-up, so the latest code sent is the one that must
  // confirm the first sign-up's data.
  const Reply confirmed = verify("signup", email, server.lastCode(email));
  ASSERT_EQ(confirmed.status, 200);
  EXPECT_EQ(base::jsonString((*confirmed.json())["user"]["user_metadata"], "nickname"), QStringLiteral("owner"));
  // The pair of sign-ins shows which password was kept: the second sign-up's is refused, the first
  // one's works.
  EXPECT_EQ(signIn(email, QStringLiteral("thief-pass")).status, 400);
  EXPECT_EQ(signIn(email, QStringLiteral("owner-pass")).status, 200);
}

TEST_F(AccountAttack, CodeGuessingStopsAfterFiveMisses) {
  const QString email = QStringLiteral("guessed@example.com");
  auto requestCode = [&]() { return call("POST", QStringLiteral("/auth/v1/otp"), Json{{"email", email.toStdString()}}, anon()); };
  ASSERT_EQ(requestCode().status, 200);
  // Read before the guesses, so that the loop can avoid the right code and the check after it can
  // still present it.
  const QString code = server.lastCode(email);
  for (int miss = 1; miss <= 5; ++miss) {
    // Adds 1 to 5 modulo a million, so a guess has the code's six digits but never equals it. With
    // code 999998 the third guess is 1000001 % 1000000 = 1, written 000001.
    const QString guess = QStringLiteral("%1").arg((code.toInt() + miss) % 1000000, 6, 10, QLatin1Char('0'));
    EXPECT_EQ(verify("email", email, guess).status, 403) << "miss " << miss;
  }
  EXPECT_EQ(verify("email", email, code).status, 403) << "the code outlived five misses";

  // The owner asks again and gets in; codes are sent a few times a quarter-hour, no more.
  ASSERT_EQ(requestCode().status, 200);
  // The five misses belonged to the earlier code; the newly sent one is accepted at the first try.
  EXPECT_EQ(verify("email", email, server.lastCode(email)).status, 200);
  // Counting starts at 3 because two codes have gone out already, one before the guesses and one
  // after. Sends 3, 4 and 5 pass, and the sixth is refused.
  for (int sent = 3; sent <= 5; ++sent) EXPECT_EQ(requestCode().status, 200) << "send " << sent;
  const Reply refused = requestCode();
  EXPECT_EQ(refused.status, 429);
  EXPECT_EQ(base::jsonString(*refused.json(), "error_code"), QStringLiteral("over_email_send_rate_limit"));
  // toInt() gives 0 for a missing or non-numeric header, so this one check covers presence, form
  // and a positive wait.
  EXPECT_GT(refused.header("Retry-After").toInt(), 0);
}

TEST_F(AccountAttack, PasswordGuessingBacksOffPerAccountAndPerAddress) {
  const Account target = signUp(QStringLiteral("target@example.com"), QStringLiteral("right-pass"));
  // Five different wrong passwords, each still answered as a plain wrong password; the hold shows
  // on the attempt after them.
  for (int i = 0; i < 5; ++i) EXPECT_EQ(signIn(target.email, QStringLiteral("wrong-%1").arg(i)).status, 400);
  // Five failures: even the right password waits now.
  const Reply held = signIn(target.email, QStringLiteral("right-pass"));
  EXPECT_EQ(held.status, 429);
  EXPECT_GT(held.header("Retry-After").toInt(), 0);
  // Every poll is itself a sign-in attempt, so the hold has to run out even though the owner keeps
  // trying during it.
  ASSERT_TRUE(waitUntil([&]() { return signIn(target.email, QStringLiteral("right-pass")).status == 200; }, 4000));
  EXPECT_EQ(signIn(target.email, QStringLiteral("wrong-again")).status, 400);  // a success starts the count afresh

  // Many accounts tried from one address: the address waits, whichever account comes next.
  const Account other = signUp(QStringLiteral("other@example.com"), QStringLiteral("other-pass"));
  // Six failures came from this address so far; twenty hold it back.
  for (int failures = 6; failures < 20; ++failures)
    EXPECT_EQ(signIn(QStringLiteral("nobody-%1@example.com").arg(failures % 5), QStringLiteral("x-pass")).status, 400);
  // `other` has no failures of its own, so the refusal comes from the address's count: 6 + 14 =
  // 20. The 14 are spread over five unknown names, at most three each, which keeps every name
  // below the five that would hold it by itself.
  EXPECT_EQ(signIn(other.email, QStringLiteral("other-pass")).status, 429);
}

TEST_F(AccountAttack, TokensAreSignedWithTheGeneratedSecret) {
  QFile file(server.dataPath() + QStringLiteral("/jwt_secret"));
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  // Trimming drops a trailing line end, which would otherwise become part of the HMAC key and
  // spoil the signature made below.
  const QByteArray secret = file.readAll().trimmed();
  EXPECT_GE(secret.size(), 32);
  // Masks out the owner's bits and requires that group and others can neither read nor write the
  // file.
  EXPECT_EQ(file.permissions() & (QFile::ReadGroup | QFile::WriteGroup | QFile::ReadOther | QFile::WriteOther), 0);

  // A service-role token signed with the text the stand-in used to have built in opens nothing.
  const Json service{{"role", "service_role"}, {"iss", "hengzhice-stand-in"}, {"exp", 4102444800}};
  const QByteArray forged = forgeToken(service, "hengzhice-local-stand-in-secret-0123456789abcdef");
  // The same forged token is tried in both places that can carry one: first as the API key, then
  // as the bearer token beside a valid anon key.
  EXPECT_EQ(server.get(QStringLiteral("/rest/v1/profiles"), {{"apikey", forged}}).status, 401);
  EXPECT_EQ(server.get(QStringLiteral("/rest/v1/profiles"), {{"apikey", server.anonKey().toUtf8()},
                                                              {"Authorization", "Bearer " + forged}}).status, 401);
  // The generated secret is the one that signs.
  EXPECT_EQ(server.get(QStringLiteral("/rest/v1/profiles"), {{"apikey", forgeToken(service, secret)}}).status, 200);

  // A secret given on the command line replaces it; a short one is refused.
  auto printKey = [&](const QString& secretArg) {
    // Runs the server binary once to print a key, using the data directory of the running server.
    // Apart from the secret given, the two therefore work from the same data.
    QProcess p;
    p.start(StandInBackend::binaryPath(), {QStringLiteral("--print-anon-key"), QStringLiteral("--data"), server.dataPath(),
                                           QStringLiteral("--jwt-secret"), secretArg});
    p.waitForFinished(5000);
    return std::make_pair(p.exitCode(), QString::fromUtf8(p.readAllStandardOutput()).trimmed());
  };
  const auto given = printKey(QString(40, QLatin1Char('s')));
  EXPECT_EQ(given.first, 0);
  EXPECT_FALSE(given.second.isEmpty());
  // The key is itself a signed token, so another secret must give another key.
  EXPECT_NE(given.second, server.anonKey());
  EXPECT_NE(printKey(QStringLiteral("short")).first, 0);
}

// Two sessions of one user are needed: ending the first must refuse its token while the second
// goes on working. Deleting the user must then refuse the second as well.
TEST_F(AccountAttack, TokenDiesWithItsSessionAndWithItsUser) {
  const Account first = signUp(QStringLiteral("leaver@example.com"), QStringLiteral("leaver-pass"));
  const Account second = accountFrom(signIn(first.email, QStringLiteral("leaver-pass")));
  // scope=local ends the session of the token that was sent and leaves the user's other sessions
  // open.
  ASSERT_EQ(call("POST", QStringLiteral("/auth/v1/logout?scope=local"), nullptr, as(first)).status, 204);

  // The account is a parameter rather than captured, so the same request can be sent with either
  // session's token.
  struct Case {
    const char* name;
    std::function<Reply(const Account&)> send;
  };
  const QString folder = first.id;
  // Two of these requests write, the procedure and the upload. Replayed after the deletion they
  // would bring rows back if the token still counted, which the row counts at the end check.
  const std::vector<Case> cases = {
      {"table read", [&](const Account& a) { return call("GET", QStringLiteral("/rest/v1/profiles?select=*"), nullptr, as(a)); }},
      {"procedure", [&](const Account& a) { return call("POST", QStringLiteral("/rest/v1/rpc/ensure_my_uid"), Json::object(), as(a)); }},
      {"upload", [&](const Account& a) { return upload(a, QStringLiteral("user_data"), folder + QStringLiteral("/n.json"), "{}", "application/json", true); }},
      {"user", [&](const Account& a) { return call("GET", QStringLiteral("/auth/v1/user"), nullptr, as(a)); }},
  };
  for (const auto& c : cases) {
    const int status = c.send(first).status;
    EXPECT_TRUE(status == 401 || status == 403) << c.name << " after sign-out: " << status;
    // The same request with the live session shows that the refusal above is due to the ended
    // session and not to the request.
    EXPECT_EQ(c.send(second).status, 200) << c.name << " of the other session";
  }

  ASSERT_EQ(call("POST", QStringLiteral("/rest/v1/rpc/delete_user"), Json::object(), as(second)).status, 204);
  for (const auto& c : cases) {
    const int status = c.send(second).status;
    EXPECT_TRUE(status == 401 || status == 403) << c.name << " after deletion: " << status;
  }
  EXPECT_EQ(rowsOf(first.id)["profiles"], 0);  // nothing was re-created
  EXPECT_EQ(rowsOf(first.id)["objects"], 0);
}

TEST_F(AccountAttack, OnlyTheCanonicalSignatureSpellingIsAccepted) {
  const Account account = signUp(QStringLiteral("canonical@example.com"));
  const QByteArrayList parts = account.token.split('.');
  ASSERT_EQ(parts.size(), 3);
  // The spelled-out return type makes this a finished array even in a build with
  // QT_USE_QSTRINGBUILDER, where `+` yields an expression that refers to its operands.
  auto joined = [](const QByteArray& header, const QByteArray& payload, const QByteArray& signature) -> QByteArray {
    return header + '.' + payload + '.' + signature;
  };
  // The last of 43 characters carries four bits of the signature and two unused ones.
  static const QByteArray kAlphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
  QByteArray looseBits = parts[2];
  // A canonical last character has its two unused bits clear, so its index is a multiple of four
  // and `| 1` always changes it. 'E' (4) becomes 'F' (5), which a lenient decoder reads as the
  // same bytes.
  looseBits.back() = kAlphabet[kAlphabet.indexOf(parts[2].back()) | 1];
  QByteArray standardAlphabet = account.token;
  standardAlphabet.replace('-', '+').replace('_', '/');

  const std::vector<std::pair<const char*, QByteArray>> spellings = {
      {"padded signature", joined(parts[0], parts[1], parts[2] + "=")},
      {"unused bits set", joined(parts[0], parts[1], looseBits)},
      {"padded payload", joined(parts[0], parts[1] + "==", parts[2])},
  };
  for (const auto& [name, spelling] : spellings) {
    // Keeps the account's id and address and swaps the token's spelling, so nothing else about the
    // request changes.
    const Account respelled{account.id, account.email, spelling};
    EXPECT_EQ(call("GET", QStringLiteral("/rest/v1/profiles"), nullptr, as(respelled)).status, 401) << name;
    EXPECT_EQ(call("GET", QStringLiteral("/auth/v1/user"), nullptr, as(respelled)).status, 401) << name;
  }
  // A token without '-' or '_' reads the same in both alphabets. The request would then carry the
  // valid token, so the check is skipped.
  if (standardAlphabet != account.token) {
    EXPECT_EQ(call("GET", QStringLiteral("/rest/v1/profiles"), nullptr, as({account.id, account.email, standardAlphabet})).status, 401);
  }
  // The token as issued must still work, or the refusals above could have another cause.
  EXPECT_EQ(call("GET", QStringLiteral("/rest/v1/profiles"), nullptr, as(account)).status, 200);
}

TEST_F(AccountAttack, AuthErrorsTakeTheShapeOfTheRequestedApiVersion) {
  struct Case {
    QByteArray version;
    bool codeIsText;
  };
  // Covers no header, a version before 2024-01-01, that version itself and a later one. The four
  // failed sign-ins for one name stay below the five after which a name is held with 429.
  for (const Case& c : {Case{"", false}, Case{"2023-05-01", false}, Case{"2024-01-01", true}, Case{"2025-06-30", true}}) {
    Headers headers = anon();
    if (!c.version.isEmpty()) headers.append(qMakePair(QByteArray("X-Supabase-Api-Version"), c.version));
    const Reply r = call("POST", QStringLiteral("/auth/v1/token?grant_type=password"),
                         Json{{"email", "nobody@example.com"}, {"password", "wrong-pass"}}, headers);
    ASSERT_EQ(r.status, 400);
    const Json body = *r.json();
    if (c.codeIsText) {
      // Comparing whole objects also fails on an extra member, such as an `error_code` left over
      // from the older shape.
      EXPECT_EQ(body, (Json{{"code", "invalid_credentials"}, {"message", "Invalid login credentials"}})) << c.version.constData();
      // The reply names the version whose shape it uses, not the one requested: a request for
      // 2025-06-30 is answered with 2024-01-01.
      EXPECT_EQ(r.header("X-Supabase-Api-Version"), QByteArray("2024-01-01"));
    } else {
      EXPECT_EQ(body, (Json{{"code", 400}, {"error_code", "invalid_credentials"}, {"msg", "Invalid login credentials"}}))
          << c.version.constData();
      EXPECT_TRUE(r.header("X-Supabase-Api-Version").isEmpty());
    }
  }
}

TEST_F(AccountAttack, SignUpOnARegisteredAddressLooksLikeANewSignUp) {
  const Account owner = signUp(QStringLiteral("known@example.com"), QStringLiteral("owner-pass"));
  // Kept from the owner's own sign-up, to compare after the second attempt on the address.
  const QString codeBefore = server.lastCode(owner.email);
  auto signUpAs = [&](const QString& email) {
    return call("POST", QStringLiteral("/auth/v1/signup"),
                Json{{"email", email.toStdString()}, {"password", "thief-pass"}, {"data", Json{{"nickname", "thief"}}}}, anon());
  };
  const Reply taken = signUpAs(owner.email);
  const Reply fresh = signUpAs(QStringLiteral("unknown@example.com"));
  ASSERT_EQ(taken.status, 200) << taken.body.toStdString();
  ASSERT_EQ(fresh.status, 200);
  // The same members as a new account's answer, and nothing of the real account.
  const Json takenUser = taken.json().value_or(Json());
  const Json freshUser = fresh.json().value_or(Json());
  QStringList takenKeys, freshKeys;
  for (const auto& [key, value] : takenUser.items()) takenKeys << QString::fromStdString(key);
  for (const auto& [key, value] : freshUser.items()) freshKeys << QString::fromStdString(key);
  // Compares member names alone, since values such as the id have to differ between the two
  // answers.
  EXPECT_EQ(takenKeys, freshKeys);
  // The id in the answer must not be the real one, which would reveal that the account exists.
  EXPECT_NE(base::jsonString(takenUser, "id"), owner.id);
  EXPECT_TRUE(takenUser["identities"].empty());
  // No code went out, and the account is as it was.
  EXPECT_EQ(server.lastCode(owner.email), codeBefore);
  EXPECT_EQ(signIn(owner.email, QStringLiteral("thief-pass")).status, 400);
  EXPECT_EQ(signIn(owner.email, QStringLiteral("owner-pass")).status, 200);
}

TEST_F(AccountAttack, PasswordSignInTakesAsLongForAccountsThatDoNotExist) {
  const Account known = signUp(QStringLiteral("timed@example.com"), QStringLiteral("right-pass"));
  // Tried in turns, so that both see the same load; the fastest of five counts, since the
  // machine's noise only ever adds time.
  auto timedMs = [&](const QString& email) {
    const auto start = std::chrono::steady_clock::now();
    // The status matters to the timing too: a 429 could come back without any password derivation
    // and make the measured time meaningless.
    EXPECT_EQ(signIn(email, QStringLiteral("wrong-pass")).status, 400);
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
  };
  // Both start at the largest value, so the first measurement always replaces it.
  long long knownMs = std::numeric_limits<long long>::max(), unknownMs = knownMs;
  // Five rounds keep the known account at five failures, the last still answered with 400, and the
  // address at ten, below its limit of twenty. The unknown names change each round and collect one
  // failure each.
  for (int i = 0; i < 5; ++i) {
    knownMs = std::min<long long>(knownMs, timedMs(known.email));
    unknownMs = std::min<long long>(unknownMs, timedMs(QStringLiteral("ghost-%1@example.com").arg(i)));
  }
  // The same derivation either way; the request around it is a small part of the time.
  EXPECT_GE(unknownMs * 2, knownMs) << "known: " << knownMs << " ms, unknown: " << unknownMs << " ms";
}

TEST_F(AccountAttack, AddressLookupsAreLimitedPerClientAddressAndPerCaller) {
  const QString rpc = QStringLiteral("/rest/v1/rpc/email_is_registered");
  const QByteArray params = base::dumpJson(Json{{"check_email", "someone@example.com"}});
  int answered = 0;
  while (answered < 100 && server.request("POST", rpc, params, anon()).status == 200) ++answered;
  EXPECT_GE(answered, 10) << "the client's own few lookups must pass";
  EXPECT_LT(answered, 100) << "one address looked up without limit";
  // The loop has already met one refusal; this further request shows that the hold lasts and says
  // how long to wait.
  const Reply held = server.request("POST", rpc, params, anon());
  EXPECT_EQ(held.status, 429);
  EXPECT_GT(held.header("Retry-After").toInt(), 0);
  // A code request that may not create an account tells as much: it waits alike.
  EXPECT_EQ(call("POST", QStringLiteral("/auth/v1/otp"), Json{{"email", "someone@example.com"}, {"create_user", false}}, anon()).status,
            429);
  // Another address is not held back by this one.
  EXPECT_EQ(callFrom("127.0.0.2", "POST", rpc, params, anon()).status, 200);

  // A signed-in caller has a share of its own, whichever addresses it comes from.
  const Account caller = signUp(QStringLiteral("looker@example.com"));
  int byCaller = 0;
  // Alternating between two addresses would double the count if the share were kept per caller and
  // address instead of per caller.
  while (byCaller < 100 && callFrom(byCaller % 2 ? "127.0.0.3" : "127.0.0.4", "POST", rpc, params, as(caller)).status == 200)
    ++byCaller;
  EXPECT_LT(byCaller, 100);
  EXPECT_LT(byCaller, answered) << "a caller's share is smaller than an address's";
}
