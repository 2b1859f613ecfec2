// Attacks on the stand-in's AI routes: tokens of ended sessions, budgets that rotated loopback
// addresses or one busy user would exhaust, and guests reading each other's build jobs.
#include "standin_fixture.h"

#include <functional>
#include <vector>

using namespace hz;
using namespace hz::test;

namespace {

using AiRouteAttack = StandInTest;

// A multipart body with one file part named "file".
QByteArray multipartFile(const QByteArray& boundary, const QByteArray& name, const QByteArray& content) {
  // The boundary must also stand in the request's Content-Type. The empty line ends the part's
  // headers, and the closing delimiter carries two more dashes; without either the part cannot be
  // read as a whole.
  return "--" + boundary + "\r\nContent-Disposition: form-data; name=\"file\"; filename=\"" + name +
         "\"\r\nContent-Type: text/plain\r\n\r\n" + content + "\r\n--" + boundary + "--\r\n";
}

// A small valid conversation used wherever the outcome should depend on the token or the budget
// and not on the text.
Json twoMessages() {
  return Json{{"model", "qwen-plus"},
              {"messages", Json::array({Json{{"role", "system"}, {"content", "你是助手"}},
                                        Json{{"role", "user"}, {"content", "心衰的表现"}}})}};
}

}  // namespace

// Sends each route's request with an ended session, with a live one and, after the user is
// deleted, with that one again. The live session's 200 shows that the request itself is in order.
TEST_F(AiRouteAttack, TokenOfAnEndedSessionOrAGoneUserOpensNoAiRoute) {
  const Account first = signUp(QStringLiteral("ai-leaver@example.com"), QStringLiteral("leaver-pass"));
  const Account second = accountFrom(signIn(first.email, QStringLiteral("leaver-pass")));
  ASSERT_FALSE(second.token.isEmpty());
  const Json chat = {{"session_id", "1"}, {"title", "T"}, {"messages", Json::array()}, {"timestamp", "2026-12-18T10:00:00.000"}};
  // Saved beforehand so that the load and delete cases have a chat to find; otherwise the live
  // session could not get 200 from them.
  ASSERT_EQ(call("POST", QStringLiteral("/api/chat_session/save"), chat, as(second)).status, 200);
  const Reply submitted = call("POST", QStringLiteral("/api/build_tree_v2"), Json{{"text", "# 心脏\n心衰"}, {"doc", "a.txt"}}, as(second));
  ASSERT_EQ(submitted.status, 200);
  // The id of a job owned by this user, polled later by the "tree result" case.
  const QString job = base::jsonValueText((*submitted.json())["job_id"]);
  ASSERT_FALSE(job.isEmpty());
  ASSERT_EQ(call("POST", QStringLiteral("/auth/v1/logout?scope=local"), nullptr, as(first)).status, 204);

  struct Case {
    const char* name;
    std::function<Reply(const Account&)> send;
  };
  // Order counts here. The list and load cases need the saved chat, so the delete of the same
  // session_id comes last. The save case is also the one that could write a row again after the
  // user is gone.
  const std::vector<Case> cases = {
      {"model call", [&](const Account& a) { return call("POST", QStringLiteral("/api/llm/chat"), twoMessages(), as(a)); }},
      {"assistant turn",
       [&](const Account& a) {
         return call("POST", QStringLiteral("/api/ai_chat"),
                     Json{{"messages", Json::array({Json{{"role", "user"}, {"content", "你好"}}})}}, as(a));
       }},
      {"models", [&](const Account& a) { return call("GET", QStringLiteral("/api/models"), nullptr, as(a)); }},
      {"chat list", [&](const Account& a) { return call("GET", QStringLiteral("/api/chat_session/list"), nullptr, as(a)); }},
      {"chat load", [&](const Account& a) { return call("GET", QStringLiteral("/api/chat_session/load?session_id=1"), nullptr, as(a)); }},
      {"chat save", [&](const Account& a) { return call("POST", QStringLiteral("/api/chat_session/save"), chat, as(a)); }},
      {"tree build", [&](const Account& a) {
         return call("POST", QStringLiteral("/api/build_tree_v2"), Json{{"text", "# 心脏\n心衰"}, {"doc", "a.txt"}}, as(a));
       }},
      {"tree result", [&](const Account& a) { return call("GET", QStringLiteral("/api/build_tree_v2/result?id=") + job, nullptr, as(a)); }},
      {"build plan", [&](const Account& a) { return call("POST", QStringLiteral("/api/build_plan"), Json{{"text", "# 心脏\n心衰"}}, as(a)); }},
      {"parse", [&](const Account& a) {
         Headers h = as(a);
         // as(a) may already bring a Content-Type. It is removed first so that the request carries
         // one type only, the multipart one whose boundary XyZ matches the body.
         h.removeIf([](const auto& p) { return p.first == "Content-Type"; });
         h.append(qMakePair(QByteArray("Content-Type"), QByteArray("multipart/form-data; boundary=XyZ")));
         return server.request("POST", QStringLiteral("/api/parse_document"), multipartFile("XyZ", "a.txt", "# 心脏\n心衰"), h);
       }},
      {"chat delete", [&](const Account& a) { return call("DELETE", QStringLiteral("/api/chat_session/delete?session_id=1"), nullptr, as(a)); }},
  };
  for (const Case& c : cases) {
    const int status = c.send(first).status;
    EXPECT_TRUE(status == 401 || status == 403) << c.name << " after sign-out: " << status;
    EXPECT_EQ(c.send(second).status, 200) << c.name << " of the other session";
  }

  ASSERT_EQ(call("POST", QStringLiteral("/rest/v1/rpc/delete_user"), Json::object(), as(second)).status, 204);
  for (const Case& c : cases) {
    // The user's last live token is now refused by the same routes that accepted it before the
    // deletion.
    const int status = c.send(second).status;
    EXPECT_TRUE(status == 401 || status == 403) << c.name << " after deletion: " << status;
  }
  EXPECT_EQ(rowsOf(first.id)["chat_sessions"], 0) << "a gone user's chat was saved again";
}

namespace {

// Runs the server with guest AI access switched on, so that anon() requests reach the job routes
// and the ids and ownership of guest jobs can be examined.
class GuestJobs : public StandInTest {
 protected:
  GuestJobs() : StandInTest({QStringLiteral("--allow-guest-ai")}) {}
  // Uses EXPECT because a gtest ASSERT needs a void function. A failed submission gives an empty
  // id, which the caller has to check before polling with it.
  QString submit(const Headers& who, const char* text) {
    const Reply r = call("POST", QStringLiteral("/api/build_tree_v2"), Json{{"text", text}, {"doc", "a.txt"}}, who);
    EXPECT_EQ(r.status, 200) << r.body.toStdString();
    const auto json = r.json();
    return json && json->contains("job_id") ? base::jsonValueText((*json)["job_id"]) : QString();
  }
  // Returns the status alone: 200 for a job the caller may read, 404 for one that is unknown or
  // belongs to someone else.
  int poll(const Headers& who, const QString& id) {
    return call("GET", QStringLiteral("/api/build_tree_v2/result?id=") + id, nullptr, who).status;
  }
};

// The ids next to `id`: its trailing number counted one down and one up.
QStringList neighbours(const QString& id) {
  // Walks back over the trailing digits: for "job-41" it stops at 4, leaving the prefix "job-" and
  // the number 41.
  qsizetype digits = id.size();
  while (digits > 0 && id[digits - 1].isDigit()) --digits;
  // An id that does not end in a digit has no neighbours to count to.
  if (digits == id.size()) return {};
  // A digit run too long for qlonglong reads as 0, so the neighbours then end in -1 and 1.
  const qlonglong n = id.mid(digits).toLongLong();
  // The number is written without leading zeros: "job-41" gives "job-40" and "job-42", while
  // "job-007" gives "job-6" and "job-8".
  return {id.left(digits) + QString::number(n - 1), id.left(digits) + QString::number(n + 1)};
}

}  // namespace

TEST_F(GuestJobs, AGuestReachesOnlyTheJobsAndProgressItStarted) {
  // Two guests behind the same address, as two imports on one computer are.
  const QString first = submit(anon(), "# 心脏\n心衰");
  const QString second = submit(anon(), "# 血管\n动脉");
  const QString numbered = submit(anon(), "# 肺\n肺炎 #STANDIN:JOBNUMBER");
  ASSERT_FALSE(first.isEmpty());
  ASSERT_FALSE(second.isEmpty());
  ASSERT_FALSE(numbered.isEmpty());
  // One anon() caller reads all three jobs, so guests at one address are not told apart by who
  // asks. What keeps their jobs apart is that an id cannot be worked out from another.
  for (const QString& own : {first, second, numbered}) EXPECT_EQ(poll(anon(), own), 200) << own.toStdString();

  // What the second guest can guess from its own ids.
  QStringList guesses = neighbours(second) + neighbours(numbered);
  // Adds the small numbers that a plain counter would hand out first.
  for (int n = 0; n <= 5; ++n) guesses << QString::number(n);
  for (const QString& guess : guesses) {
    // A guess equal to one of the three ids is a failure already. It is not polled, because the
    // job would rightly answer 200 and add a second, misleading message.
    if (guess == first || guess == second || guess == numbered) {
      ADD_FAILURE() << "the id " << guess.toStdString() << " follows from another job's id";
      continue;
    }
    EXPECT_EQ(poll(anon(), guess), 404) << guess.toStdString();
  }
  // A signed-in user does not reach a guest's job either.
  const Account user = signUp(QStringLiteral("guest-jobs@example.com"));
  // The answer is 404, the same as for an id that was never given out, so it does not reveal that
  // the job exists.
  EXPECT_EQ(poll(as(user), first), 404);

  // Progress of a structure pass is its writer's alone.
  const Json enforce = {{"tree_json", "{}"}, {"source_text", "心衰"}, {"progress_id", "3f1c0a9e-guest"}};
  ASSERT_EQ(call("POST", QStringLiteral("/api/enforce_key_value"), enforce, anon()).status, 200);
  const QString progress = QStringLiteral("/api/job_progress?id=3f1c0a9e-guest");
  const Reply own = call("GET", progress, nullptr, anon());
  ASSERT_EQ(own.status, 200);
  // The pass has finished by the time its POST returns, so the progress its own writer reads is
  // complete.
  EXPECT_EQ((*own.json())["pct"], 1.0);
  EXPECT_EQ(call("GET", progress, nullptr, as(user)).status, 404) << "a user read a guest's progress";
  // The same guest headers from another address get nothing: a guest's progress is tied to the
  // address it was written from.
  EXPECT_EQ(callFrom("127.0.0.2", "GET", progress, {}, anon()).status, 404) << "a guest elsewhere read it";
  // Writing under the same id makes it neither the writer's nor lost to its owner.
  ASSERT_EQ(call("POST", QStringLiteral("/api/enforce_key_value"), enforce, as(user)).status, 200);
  EXPECT_EQ(call("GET", progress, nullptr, as(user)).status, 404);
  // The guest's entry must survive the user's write under the same id, so the two are kept apart
  // instead of one replacing the other.
  EXPECT_EQ(call("GET", progress, nullptr, anon()).status, 200);
}

namespace {

// Guest access is switched on here too, since one of the bursts sends model repairs without
// signing in.
class Budgets : public StandInTest {
 protected:
  Budgets() : StandInTest({QStringLiteral("--allow-guest-ai")}) {}
};

// One loopback address for each of 70 senders, as a client rotating through 127.x would.
QByteArray rotated(int i) { return "127.0.2." + QByteArray::number(i % 70 + 1); }

}  // namespace

// Sends more requests than each budget allows while the sender's address changes every time. A
// limit kept per address alone would not stop them, so a wider one has to.
TEST_F(Budgets, RotatedAddressesAndOneBusyUserMeetALimit) {
  const Account busy = signUp(QStringLiteral("busy@example.com"));
  const Account calm = signUp(QStringLiteral("calm@example.com"));
  // One run of equal requests against one budget; `limit` is the most that may be answered with
  // 200.
  struct Burst {
    const char* name;
    QByteArray method;
    QString path;
    Json body;
    Headers headers;
    int limit;  // answered at most, of limit + 20 sent
  };
  // The lookup burst also prepares the code request checked after the loop: that one is refused
  // because this burst has used up the lookups.
  const std::vector<Burst> bursts = {
      {"guest repairs", "POST", QStringLiteral("/api/fix_json_cloud_patch"), Json{{"brokenJson", "{\"a\":1"}}, anon(), 300},
      {"address lookups", "POST", QStringLiteral("/rest/v1/rpc/email_is_registered"), Json{{"check_email", "x@example.com"}},
       anon(), 300},
      {"one user's model calls", "POST", QStringLiteral("/api/llm/chat"), twoMessages(), as(busy), 240},
  };
  for (const Burst& b : bursts) {
    SCOPED_TRACE(b.name);
    const QByteArray body = base::dumpJson(b.body);
    int answered = 0;
    Reply last;
    // 320 requests over 70 addresses are four or five for each, fewer than the ten lookups a
    // single address is allowed. A refusal among the lookups must therefore come from the shared
    // limit.
    for (int i = 0; i < b.limit + 20; ++i) {
      last = callFrom(rotated(i).constData(), b.method, b.path, body, b.headers);
      if (last.status == 200) ++answered;
      else if (last.status != 429) ADD_FAILURE() << "status " << last.status << ": " << last.body.toStdString();
    }
    EXPECT_LE(answered, b.limit) << "rotated addresses got round the limit";
    // Half the limit is the floor, 150 or 120 answers, so a budget that refuses far too early
    // fails as well.
    EXPECT_GE(answered, b.limit / 2) << "normal use must pass";
    // The last request comes after more than `limit` others, so it must be among the refused ones.
    EXPECT_EQ(last.status, 429);
    EXPECT_GT(last.header("Retry-After").toInt(), 0);
  }
  // A code request that may not create an account looks up as much: it waits with the lookups.
  EXPECT_EQ(callFrom("127.0.3.1", "POST", QStringLiteral("/auth/v1/otp"),
                     base::dumpJson(Json{{"email", "x@example.com"}, {"create_user", false}}), anon()).status,
            429);
  // The busy user's budget is its own.
  EXPECT_EQ(call("POST", QStringLiteral("/api/llm/chat"), twoMessages(), as(calm)).status, 200);
}
