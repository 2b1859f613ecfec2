// Attacks on stored data against a fresh stand-in: leftovers after deletion, oversized
// values, storage quota, served content types, malformed input; and signed object links.
#include "standin_fixture.h"
#include "support/test_env.h"

#include <QDir>
#include <QTest>

#include <sqlite3.h>

using namespace hz;
using namespace hz::test;

namespace {

// Lists the files directly inside `storage`, one for each stored object in the tests that count
// them. A directory that does not exist gives an empty list.
QStringList blobFiles(const StandInBackend& server) {
  return QDir(server.dataPath() + QStringLiteral("/storage")).entryList(QDir::Files);
}

using DataAttack = StandInTest;

// Starts the server with a quota of 1000 bytes, small enough to be crossed by two uploads of 600.
class QuotaAttack : public StandInTest {
 protected:
  QuotaAttack() : StandInTest({QStringLiteral("--storage-quota"), QStringLiteral("1000")}) {}
};

}  // namespace

// Puts something into each store first, checks that it arrived, deletes the account and then looks
// for remains in the tables, on disk and behind the public link.
TEST_F(DataAttack, DeletionLeavesNothingBehind) {
  const Account account = signUp(QStringLiteral("gone@example.com"), QStringLiteral("gone-pass"));
  const QString avatar = account.id + QStringLiteral("/face.png");
  ASSERT_EQ(upload(account, QStringLiteral("avatars"), avatar, "PNG!", "image/png").status, 200);
  ASSERT_EQ(upload(account, QStringLiteral("user_data"), account.id + QStringLiteral("/cards.json"), "{}", "application/json").status, 200);
  ASSERT_EQ(call("POST", QStringLiteral("/rest/v1/rpc/ensure_my_uid"), Json::object(), as(account)).status, 200);
  // The empty chapterTitle is a valid value here, for a note that hangs directly under its book.
  const Json note = {{"bookTitle", "B"}, {"chapterTitle", ""}, {"nodeTitle", "N"}, {"content", Json{{"vok", "x"}}}};
  ASSERT_EQ(call("POST", QStringLiteral("/api/content"), note, as(account)).status, 200);
  ASSERT_EQ(call("POST", QStringLiteral("/api/folders"), Json{{"folderName", "F"}}, as(account)).status, 200);
  ASSERT_EQ(call("POST", QStringLiteral("/api/save_note"), Json{{"source", "B/N"}, {"content", "x"}}, as(account)).status, 200);
  ASSERT_EQ(call("POST", QStringLiteral("/api/pdf_annotation/save"), Json{{"pdfKey", "k"}, {"annotations", Json::array()}},
                 as(account)).status, 200);
  ASSERT_EQ(call("POST", QStringLiteral("/api/chat_session/save"), Json{{"session_id", "1"}, {"title", "T"}, {"messages", Json::array()}},
                 as(account)).status, 200);
  const auto before = rowsOf(account.id);
  // Zero rows after the deletion prove something only if there were rows before, so the count of
  // one is asserted first.
  for (const char* table : {"note_content", "note_folders", "note_vectors", "pdf_annotations", "chat_sessions"})
    ASSERT_EQ(before.at(table), 1) << table;
  const QString publicUrl = QStringLiteral("/storage/v1/object/public/avatars/") + avatar;
  // The public link answers without any headers, which is why it has to stop working together with
  // the account.
  ASSERT_EQ(server.get(publicUrl).status, 200);
  ASSERT_EQ(blobFiles(server).size(), 2);

  ASSERT_EQ(call("POST", QStringLiteral("/rest/v1/rpc/delete_user"), Json::object(), as(account)).status, 204);
  EXPECT_EQ(server.get(publicUrl).status, 404);
  EXPECT_TRUE(blobFiles(server).isEmpty()) << blobFiles(server).join(QLatin1Char(' ')).toStdString();
  // Goes through whatever tables rowsOf reports, so a table added there is covered without a
  // change here.
  for (const auto& [table, rows] : rowsOf(account.id)) EXPECT_EQ(rows, 0) << table;
  // The deleted address gets the same 400 as a wrong password, so sign-in does not tell that the
  // account once existed.
  EXPECT_EQ(signIn(account.email, QStringLiteral("gone-pass")).status, 400);
}

// Saved chats outlast a restart of the server, stay with their own account, and a later save
// of a chat moves it to the front of the list.
TEST_F(DataAttack, ChatSessionsOutlastARestartAndStayWithTheirAccount) {
  const Account a = signUp(QStringLiteral("chat-a@example.com"));
  const Account b = signUp(QStringLiteral("chat-b@example.com"));
  // The title doubles as the message text, so a second save under the same id changes both the
  // list entry and the body, and one stale half would show.
  auto save = [&](const Account& who, const char* id, const char* title) {
    return call("POST", QStringLiteral("/api/chat_session/save"),
                Json{{"session_id", id}, {"title", title}, {"timestamp", "2026-12-18T10:00:00.000"},
                     {"messages", Json::array({Json{{"role", "user"}, {"content", title}}})}, {"is_all_subjects", false}},
                as(who)).status;
  };
  ASSERT_EQ(save(a, "1", "心衰"), 200);
  ASSERT_EQ(save(a, "2", "肺炎"), 200);
  // Saving "1" again after "2" must move it to the front and replace its content without adding a
  // third entry.
  ASSERT_EQ(save(a, "1", "心衰治疗"), 200);
  ASSERT_EQ(save(b, "9", "别人的"), 200);
  // After the restart the answers can come only from what was written to disk. The tokens issued
  // before it must be accepted as well.
  ASSERT_TRUE(server.restart());

  const Reply list = call("GET", QStringLiteral("/api/chat_session/list"), Json(), as(a));
  ASSERT_EQ(list.status, 200);
  const Json sessions = list.json().value_or(Json());
  // Four saves leave two entries for this account: the second save of "1" replaced the first, and
  // "9" belongs to the other account.
  ASSERT_EQ(sessions.size(), 2u);
  EXPECT_EQ(sessions[0]["session_id"], "1");
  EXPECT_EQ(sessions[0]["title"], "心衰治疗");
  EXPECT_EQ(sessions[1]["session_id"], "2");
  const Reply loaded = call("GET", QStringLiteral("/api/chat_session/load?session_id=1"), Json(), as(a));
  ASSERT_EQ(loaded.status, 200);
  EXPECT_EQ(loaded.json().value_or(Json())["messages"][0]["content"], "心衰治疗");
  // Another account neither reads nor deletes them.
  EXPECT_EQ(call("GET", QStringLiteral("/api/chat_session/load?session_id=1"), Json(), as(b)).status, 404);
  // A foreign chat is answered like an unknown one, and the owner's delete that follows shows that
  // it was still there.
  EXPECT_EQ(call("DELETE", QStringLiteral("/api/chat_session/delete?session_id=1"), Json(), as(b)).status, 404);
  EXPECT_EQ(call("DELETE", QStringLiteral("/api/chat_session/delete?session_id=1"), Json(), as(a)).status, 200);
  EXPECT_EQ(call("GET", QStringLiteral("/api/chat_session/list"), Json(), as(a)).json().value_or(Json()).size(), 1u);
}

// Sends values well beyond any ordinary size to several routes, then checks that none was stored
// in part and that the account still takes a normal change.
TEST_F(DataAttack, OversizedValuesAreRefusedAndTheAccountStaysUsable) {
  const Account account = signUp(QStringLiteral("big@example.com"));
  const std::string big(20 * 1024, 'x');
  // `signedIn` chooses between the account's token and the anon headers, since sign-up and code
  // requests are made without a session.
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
    // Any 4xx will do, because the routes may refuse with different codes; a 5xx would mean the
    // value got through to something that broke on it.
    EXPECT_TRUE(status >= 400 && status < 500) << c.name << ": " << status;
  }
  const Reply user = call("GET", QStringLiteral("/auth/v1/user"), nullptr, as(account));
  ASSERT_EQ(user.status, 200);
  // The refused metadata must not have been merged, not even cut to a shorter length.
  EXPECT_TRUE((*user.json())["user_metadata"].empty());
  EXPECT_EQ(call("PUT", QStringLiteral("/auth/v1/user"), Json{{"data", Json{{"nickname", "ok"}}}}, as(account)).status, 200);
  EXPECT_EQ(server.lastCode(QStringLiteral("new@example.com")), QString());  // nothing was sent for refused requests
}

// With a quota of 1000, the first 600 bytes fit and another 600 would make 1200. Replacing the
// first object by 900 fits, although 600 + 900 would not.
TEST_F(QuotaAttack, StoredBytesStayWithinTheQuotaOfEachUser) {
  const Account a = signUp(QStringLiteral("hoarder@example.com"));
  const Account b = signUp(QStringLiteral("neighbour@example.com"));
  const QString bucket = QStringLiteral("user_data");
  EXPECT_EQ(upload(a, bucket, a.id + QStringLiteral("/one.bin"), QByteArray(600, 'a'), "application/octet-stream").status, 200);
  const Reply over = upload(a, bucket, a.id + QStringLiteral("/two.bin"), QByteArray(600, 'a'), "application/octet-stream");
  EXPECT_EQ(over.status, 413);
  // A client can tell a full quota from a body that is too large by this text, as both are
  // answered with 413.
  EXPECT_EQ(base::jsonString(*over.json(), "error"), QStringLiteral("quota_exceeded"));
  // Replacing an object counts its new size only; other users have their own quota.
  EXPECT_EQ(upload(a, bucket, a.id + QStringLiteral("/one.bin"), QByteArray(900, 'b'), "application/octet-stream", true).status, 200);
  EXPECT_EQ(upload(b, bucket, b.id + QStringLiteral("/one.bin"), QByteArray(600, 'c'), "application/octet-stream").status, 200);
  // A refused upload leaves no file behind.
  EXPECT_EQ(blobFiles(server).size(), 2);
  // Reading the object back shows that the replacement took effect and not just its accounting.
  EXPECT_EQ(server.get(QStringLiteral("/storage/v1/object/user_data/") + a.id + QStringLiteral("/one.bin"), as(a)).body,
            QByteArray(900, 'b'));
}

TEST_F(DataAttack, AvatarsTakeOnlyPicturesAndNoObjectIsSniffed) {
  const Account account = signUp(QStringLiteral("pictures@example.com"));
  struct Case {
    QByteArray contentType;
    int status;
  };
  // "text/html; x=image/png" has a picture type in a parameter, so a check that merely searches
  // the header for a picture type would let it pass.
  const std::vector<Case> cases = {{"text/html", 415},           {"image/svg+xml", 415}, {"application/octet-stream", 415},
                                   {"text/html; x=image/png", 415}, {"image/png", 200},     {"image/jpeg", 200}};
  for (const auto& c : cases) {
    // Takes four characters from position 6 as the ending: "image/png" gives a.png, the name read
    // back below, and "image/jpeg" gives a.jpeg.
    const QString name = account.id + QStringLiteral("/a.") + QString::fromLatin1(c.contentType.mid(6, 4));
    // The content is the same markup in every case, so the outcome depends on the declared type
    // alone.
    EXPECT_EQ(upload(account, QStringLiteral("avatars"), name, "<script>alert(1)</script>", c.contentType, true).status, c.status)
        << c.contentType.constData();
  }
  // A form upload names its type in the file part.
  const QByteArray form = "--XyZ\r\nContent-Disposition: form-data; name=\"\"; filename=\"a.html\"\r\n"
                          "Content-Type: text/html\r\n\r\n<script></script>\r\n--XyZ--\r\n";
  // The object's name ends in .png and the request's own type is multipart, yet the text/html of
  // the file part must decide.
  EXPECT_EQ(upload(account, QStringLiteral("avatars"), account.id + QStringLiteral("/form.png"), form,
                   "multipart/form-data; boundary=XyZ").status,
            415);

  const Reply picture = server.get(QStringLiteral("/storage/v1/object/public/avatars/") + account.id + QStringLiteral("/a.png"));
  EXPECT_EQ(picture.status, 200);
  // The type declared at upload is the one served, and nosniff keeps a browser from treating the
  // markup inside as a page.
  EXPECT_EQ(picture.header("Content-Type"), QByteArray("image/png"));
  EXPECT_EQ(picture.header("X-Content-Type-Options"), QByteArray("nosniff"));
  // This bucket does accept HTML, so nosniff has to be present on its objects too.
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
  // The profile query returns an array, and filtering by the account's own id makes its row the
  // first. The row must exist already, hence the ensure_my_uid calls above.
  auto uidOf = [&](const Account& who) {
    const Reply r = call("GET", QStringLiteral("/rest/v1/profiles?select=uid&id=eq.") + who.id, nullptr, as(who));
    return base::jsonInt((*r.json())[0], "uid");
  };
  // Remembered so that the two refused attempts to set a uid can be shown to have changed nothing.
  const qint64 aUid = uidOf(a), bUid = uidOf(b);
  // The object has to exist, so that signing it with a text expiry fails for the expiry and not
  // for a missing object.
  ASSERT_EQ(upload(a, QStringLiteral("user_data"), a.id + QStringLiteral("/x.json"), "{}", "application/json").status, 200);
  const QString list = QStringLiteral("/storage/v1/object/list/user_data");
  struct Case {
    const char* name;
    QByteArray method;
    QString path;
    Json body;
    int status;
  };
  // Each body has one member of the wrong type, length or owner. Wrong forms expect 400, while a
  // uid the caller may not choose expects 403 even though its form is right.
  const std::vector<Case> cases = {
      {"text limit", "POST", list, Json{{"limit", "x"}}, 400},
      {"number prefix", "POST", list, Json{{"prefix", 5}}, 400},
      {"text sort", "POST", list, Json{{"sortBy", "name"}}, 400},
      {"another user's number", "PATCH", QStringLiteral("/rest/v1/profiles?id=eq.") + a.id, Json{{"uid", bUid}}, 403},
      {"a chosen number", "POST", QStringLiteral("/rest/v1/profiles"),
       Json{{"id", a.id.toStdString()}, {"uid", 12345678}}, 403},
      {"text expiry", "POST", QStringLiteral("/storage/v1/object/sign/user_data/") + a.id + QStringLiteral("/x.json"),
       Json{{"expiresIn", "x"}}, 400},
      {"list collection", "POST", QStringLiteral("/api/content/note"), Json{{"collection", {1}}, {"relPath", "a.json"}}, 400},
      {"number path", "POST", QStringLiteral("/api/content/note"), Json{{"collection", "featured"}, {"relPath", 5}}, 400},
      {"over-long path", "POST", QStringLiteral("/api/content/note"),
       Json{{"collection", "featured"}, {"relPath", std::string(100000, 'a')}}, 400},
      {"object media collection", "POST", QStringLiteral("/api/content/media"),
       Json{{"collection", {{"a", 1}}}, {"keys", Json::array()}}, 400},
      // An over-long key is one the collection does not have.
      {"over-long media key", "POST", QStringLiteral("/api/content/media"),
       Json{{"collection", "atlas"}, {"keys", {std::string(100000, 'a') + ".png"}}}, 200},
  };
  // All requests are signed in as the first account, so a refusal is not a matter of a missing
  // session.
  for (const auto& c : cases) EXPECT_EQ(call(c.method, c.path, c.body, as(a)).status, c.status) << c.name;
  // Neither account's number may have moved: not the one that asked for another's, nor the one
  // whose number was asked for.
  EXPECT_EQ(uidOf(a), aUid);
  EXPECT_EQ(uidOf(b), bUid);
}

TEST_F(DataAttack, SignedLinksReadOneObjectUntilTheyExpire) {
  const Account owner = signUp(QStringLiteral("signer@example.com"));
  const Account other = signUp(QStringLiteral("stranger@example.com"));
  const QString name = owner.id + QStringLiteral("/scan.jpg");
  ASSERT_EQ(upload(owner, QStringLiteral("user_data"), name, "JPEG", "image/jpeg").status, 200);
  // A second object of the same owner, needed below so that a token moved to it points at
  // something that exists.
  ASSERT_EQ(upload(owner, QStringLiteral("user_data"), owner.id + QStringLiteral("/other.jpg"), "OTHER", "image/jpeg").status, 200);
  // Signs the same object for whoever asks, so the owner and a stranger differ in nothing but
  // their token.
  auto sign = [&](const Account& who, int seconds) {
    return call("POST", QStringLiteral("/storage/v1/object/sign/user_data/") + name, Json{{"expiresIn", seconds}}, as(who));
  };
  const Reply made = sign(owner, 60);
  ASSERT_EQ(made.status, 200) << made.body.toStdString();
  const QString link = base::jsonString(*made.json(), "signedURL");
  // The link comes back relative to the storage root, so the requests below put /storage/v1 in
  // front of it.
  ASSERT_TRUE(link.startsWith(QStringLiteral("/object/sign/user_data/") + name + QStringLiteral("?token=")));

  const Reply read = server.get(QStringLiteral("/storage/v1") + link);  // no key, no session
  EXPECT_EQ(read.status, 200);
  EXPECT_EQ(read.body, QByteArray("JPEG"));
  // The stranger gets 404, as for an object that is not there.
  EXPECT_EQ(sign(other, 60).status, 404);  // only who may read an object can sign it

  QString tampered = link;
  tampered.chop(2);
  // Replaces the last two characters by AA, or by BA if they were AA already, so the changed link
  // differs from the real one whatever it ended in.
  tampered += link.endsWith(QLatin1String("AA")) ? QStringLiteral("BA") : QStringLiteral("AA");
  QString moved = link;
  // The path now names the other object while the token still belongs to scan.jpg. As other.jpg
  // exists, the 400 must come from the mismatch.
  moved.replace(QStringLiteral("scan.jpg"), QStringLiteral("other.jpg"));
  for (const QString& bad : {tampered, moved})
    EXPECT_EQ(server.get(QStringLiteral("/storage/v1") + bad).status, 400) << bad.toStdString();

  const Reply brief = sign(owner, 1);
  ASSERT_EQ(brief.status, 200);
  // Moves the server's clock two seconds on, past the one-second lifetime, so the test need not
  // sleep.
  server.advanceClock(2);
  const Reply late = server.get(QStringLiteral("/storage/v1") + base::jsonString(*brief.json(), "signedURL"));
  EXPECT_EQ(late.status, 400);
  // Changed links are refused with 400 as well; the text shows that this one was refused for its
  // age.
  EXPECT_TRUE(late.body.contains("expired"));
}

namespace {

// Runs with a quota of 100000 bytes for the tests in which notes, chats and stored objects draw on
// one allowance.
class NoteQuota : public StandInTest {
 protected:
  NoteQuota() : StandInTest({QStringLiteral("--storage-quota"), QStringLiteral("100000")}) {}
  // `bytes` is the length of the text inside the note. The JSON around it adds a little more, so
  // the tests keep well away from the exact limit. Saving under the same node title replaces the
  // note.
  Reply saveNote(const Account& who, const char* node, int bytes) {
    const Json note = {{"bookTitle", "B"}, {"chapterTitle", ""}, {"nodeTitle", node},
                       {"content", Json{{"vok", std::string(static_cast<size_t>(bytes), 'n')}}}};
    return call("POST", QStringLiteral("/api/content"), note, as(who));
  }
};

}  // namespace

TEST_F(DataAttack, NoteRoutesRefuseBodiesLargerThanTheirContent) {
  const Account a = signUp(QStringLiteral("big@example.com"));
  // "Small" is meant beside the 33 MiB note below: this body is a little over 100 KiB, already too
  // much for a folder name.
  const QByteArray small = base::dumpJson(Json{{"folderName", std::string(100 * 1024, 'f')}});
  struct Case {
    QString path;
    QByteArray body;
  };
  // The first four bodies pass 102400 bytes and the last passes 33 MiB, because the content route
  // takes much larger bodies than the routes that carry names or tokens.
  const Case cases[] = {
      {QStringLiteral("/api/folders"), small},
      {QStringLiteral("/api/rename_folder"), base::dumpJson(Json{{"old_folder", "a"}, {"new_folder", std::string(100 * 1024, 'f')}})},
      {QStringLiteral("/api/rename_note"), base::dumpJson(Json{{"old_source", "a"}, {"new_source", std::string(100 * 1024, 'f')}})},
      {QStringLiteral("/api/user/push_token"), base::dumpJson(Json{{"token", std::string(100 * 1024, 'a')}})},
      {QStringLiteral("/api/content"),
       base::dumpJson(Json{{"bookTitle", "B"}, {"chapterTitle", ""}, {"nodeTitle", "N"},
                           {"content", Json{{"vok", std::string(33 * 1024 * 1024, 'n')}}}})},
  };
  // callFrom takes a finished body, so the exact bytes prepared above are what the server
  // measures.
  for (const Case& c : cases) EXPECT_EQ(callFrom("127.0.0.1", "POST", c.path, c.body, as(a)).status, 413) << c.path.toStdString();
  // A note of a size the client writes is taken, and the account goes on working.
  const Json note = {{"bookTitle", "B"}, {"chapterTitle", ""}, {"nodeTitle", "N"},
                     {"content", Json{{"vok", std::string(2 * 1024 * 1024, 'n')}}}};
  // 2 MiB is twenty times what the folder route refused, which shows that the content route has a
  // limit of its own.
  EXPECT_EQ(call("POST", QStringLiteral("/api/content"), note, as(a)).status, 200);
  EXPECT_EQ(call("POST", QStringLiteral("/api/folders"), Json{{"folderName", "F"}}, as(a)).status, 200);
  // A single row: the folder refused for its size was not created.
  EXPECT_EQ(rowsOf(a.id).at("note_folders"), 1);
}

// Runs SQL on the stand-in's database file beside the server (true when it ran).
bool runSql(const StandInBackend& server, const char* sql) {
  // Starts as null because sqlite3_close is called on every path. Closing null does nothing, and a
  // handle from a failed open has to be closed too.
  sqlite3* db = nullptr;
  const QByteArray path = (server.dataPath() + QStringLiteral("/backend.sqlite")).toUtf8();
  // Without SQLITE_OPEN_CREATE a wrong path fails here instead of making an empty database on
  // which the SQL would run.
  bool ok = sqlite3_open_v2(path.constData(), &db, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK;
  // The server may hold a lock on the file while it runs, so a statement waits up to five seconds
  // instead of failing at once.
  if (ok) sqlite3_busy_timeout(db, 5000);
  // Runs several statements from one string and stops at the first error. There is no transaction
  // around them, so the statements before a failing one stay in effect.
  ok = ok && sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
  sqlite3_close(db);
  return ok;
}

TEST_F(NoteQuota, ChatsCountTowardTheQuotaBesideNotes) {
  const Account a = signUp(QStringLiteral("chatter@example.com"));
  const Account b = signUp(QStringLiteral("quiet@example.com"));
  // `bytes` sizes the single message; saving with the same id replaces the chat, as a repeated
  // node title does for notes.
  auto saveChat = [&](const Account& who, const char* id, int bytes) {
    return call("POST", QStringLiteral("/api/chat_session/save"),
                Json{{"session_id", id}, {"title", "T"}, {"timestamp", "2026-12-18T10:00:00.000"},
                     {"messages", Json::array({Json{{"role", "user"}, {"content", std::string(static_cast<size_t>(bytes), 'c')}}})},
                     {"is_all_subjects", true}},
                as(who)).status;
  };
  // With 100000 bytes allowed, 60000 fit and a second chat of 60000 would make 120000. Replacing
  // the first by 70000 fits, whereas adding the two sizes would give 130000.
  EXPECT_EQ(saveChat(a, "1", 60000), 200);
  EXPECT_EQ(saveChat(a, "2", 60000), 413);
  // A chat saved again counts its new size only; other users have their own quota.
  EXPECT_EQ(saveChat(a, "1", 70000), 200);
  EXPECT_EQ(saveChat(b, "1", 60000), 200);
  // Chats and notes share it.
  EXPECT_EQ(saveNote(a, "one", 40000).status, 413);
  // The refused saves left no rows: one chat is stored and no note.
  EXPECT_EQ(rowsOf(a.id).at("chat_sessions"), 1);
  EXPECT_EQ(rowsOf(a.id).at("note_content"), 0);
  EXPECT_EQ(call("DELETE", QStringLiteral("/api/chat_session/delete?session_id=1"), Json(), as(a)).status, 200);
  // The very note refused above is accepted once the chat is deleted, so deleting gives its bytes
  // back.
  EXPECT_EQ(saveNote(a, "one", 40000).status, 200);
}

TEST_F(DataAttack, ChatListsComeFromWhatWasSavedWithoutReadingTheBodiesAgain) {
  const Account a = signUp(QStringLiteral("lister@example.com"));
  // Pairs what a client sends with the entry the list must show for it, since members that were
  // left out still appear there.
  struct Case {
    const char* id;
    Json saved;  // members beside session_id and messages
    Json listed;
  };
  // The third chat gives none of the optional members: title, subject and is_all_subjects are then
  // listed as null, but the timestamp as an empty text.
  const Case cases[] = {
      {"1", {{"title", "心衰"}, {"timestamp", "2026-12-18T10:00:00.000"}, {"subject", "内科学"}, {"is_all_subjects", false}},
       {{"session_id", "1"}, {"title", "心衰"}, {"timestamp", "2026-12-18T10:00:00.000"}, {"subject", "内科学"}, {"is_all_subjects", false}}},
      {"2", {{"title", "全科"}, {"timestamp", "2026-12-18T11:00:00.000"}, {"is_all_subjects", true}},
       {{"session_id", "2"}, {"title", "全科"}, {"timestamp", "2026-12-18T11:00:00.000"}, {"subject", nullptr}, {"is_all_subjects", true}}},
      {"3", Json::object(),
       {{"session_id", "3"}, {"title", nullptr}, {"timestamp", ""}, {"subject", nullptr}, {"is_all_subjects", nullptr}}},
  };
  for (const Case& c : cases) {
    Json body = c.saved;
    body["session_id"] = c.id;
    // An empty conversation is enough here, as the list does not show messages.
    body["messages"] = Json::array();
    ASSERT_EQ(call("POST", QStringLiteral("/api/chat_session/save"), body, as(a)).status, 200) << c.id;
  }
  // Members of a type the list cannot show are refused, not saved to spoil the whole list.
  for (const Json& bad : {Json{{"title", 5}}, Json{{"timestamp", Json::array()}}, Json{{"subject", Json::object()}},
                          Json{{"is_all_subjects", "yes"}}}) {
    Json body = bad;
    // A new id, so a bad chat that was saved after all would appear as a fourth entry in the next
    // comparison.
    body["session_id"] = "4";
    EXPECT_EQ(call("POST", QStringLiteral("/api/chat_session/save"), body, as(a)).status, 400) << bad.dump();
  }
  auto listed = [&]() {
    Json want = Json::array();
    // Walks the cases backwards because the chat saved last is listed first: 3, 2, 1.
    for (auto it = std::rbegin(cases); it != std::rend(cases); ++it) want.push_back(it->listed);
    const Reply list = call("GET", QStringLiteral("/api/chat_session/list"), Json(), as(a));
    EXPECT_EQ(list.status, 200);
    EXPECT_EQ(list.json().value_or(Json()), want);
  };
  listed();
  // Bodies the list would have to read again are not read: one no longer parses, it is still listed.
  ASSERT_TRUE(runSql(server, "UPDATE chat_sessions SET body = 'x' WHERE session_id = '1'"));
  // The comparison is the same as before the change, so the entry of the damaged chat must be
  // complete and not merely present.
  listed();
}

TEST_F(DataAttack, ChatsSavedBeforeTheListColumnsKeepTheirEntries) {
  const Account a = signUp(QStringLiteral("old-chats@example.com"));
  ASSERT_EQ(call("POST", QStringLiteral("/api/chat_session/save"),
                 Json{{"session_id", "1"}, {"title", "心衰"}, {"messages", Json::array()}, {"timestamp", "2026-12-18T10:00:00.000"},
                      {"subject", "内科学"}, {"is_all_subjects", false}},
                 as(a)).status, 200);
  // Stopped before its table is rebuilt, so that the server meets the earlier layout at start-up.
  // The key is declared again by hand because CREATE TABLE ... AS SELECT copies columns and rows
  // but not the primary key.
  server.stop();
  // The table as it was before it kept what the list shows.
  ASSERT_TRUE(runSql(server, "CREATE TABLE old AS SELECT user_id, session_id, seq, body FROM chat_sessions; "
                             "DROP TABLE chat_sessions; "
                             "CREATE TABLE chat_sessions(user_id TEXT NOT NULL, session_id TEXT NOT NULL, seq INTEGER NOT NULL, "
                             "body TEXT NOT NULL, PRIMARY KEY(user_id, session_id)); "
                             "INSERT INTO chat_sessions SELECT * FROM old; DROP TABLE old;"));
  // From here on title, timestamp, subject and is_all_subjects exist only inside `body`, so the
  // entry below has to be derived from it.
  ASSERT_TRUE(server.start());
  const Reply list = call("GET", QStringLiteral("/api/chat_session/list"), Json(), as(a));
  ASSERT_EQ(list.status, 200);
  EXPECT_EQ(list.json().value_or(Json()),
            Json::array({Json{{"session_id", "1"}, {"title", "心衰"}, {"timestamp", "2026-12-18T10:00:00.000"},
                              {"subject", "内科学"}, {"is_all_subjects", false}}}));
}

TEST_F(NoteQuota, NotesCountTowardTheQuotaOfEachUser) {
  const Account a = signUp(QStringLiteral("writer@example.com"));
  const Account b = signUp(QStringLiteral("other@example.com"));
  // 60000 bytes fit into 100000, and a second note of 60000 would make 120000.
  EXPECT_EQ(saveNote(a, "one", 60000).status, 200);
  EXPECT_EQ(saveNote(a, "two", 60000).status, 413);
  // A note replaced counts its new size only; other users have their own quota.
  EXPECT_EQ(saveNote(a, "one", 70000).status, 200);
  // The neighbour's 60000 are accepted while the first user stands at 70000, so the sum is kept
  // per user.
  EXPECT_EQ(saveNote(b, "one", 60000).status, 200);
  // Notes and stored objects share the quota.
  EXPECT_EQ(upload(a, QStringLiteral("user_data"), a.id + QStringLiteral("/x.bin"), QByteArray(40000, 'x'),
                   "application/octet-stream").status,
            413);
  // 70000 + 40000 is over the limit by this route as well, so the quota holds for each way of
  // saving text.
  EXPECT_EQ(call("POST", QStringLiteral("/api/save_note"), Json{{"source", "B/two"}, {"content", std::string(40000, 'v')}},
                 as(a)).status,
            413);
  // One note and no vector row: the refused requests stored nothing.
  EXPECT_EQ(rowsOf(a.id).at("note_content"), 1);
  EXPECT_EQ(rowsOf(a.id).at("note_vectors"), 0);
}

TEST_F(DataAttack, AccountDeletionEmptiesEveryStoreItReportsDone) {
  const Account a = signUp(QStringLiteral("leaving@example.com"));
  ASSERT_EQ(upload(a, QStringLiteral("user_data"), a.id + QStringLiteral("/cards.json"), "{}", "application/json").status, 200);
  ASSERT_EQ(call("POST", QStringLiteral("/api/save_note"), Json{{"source", "B/N"}, {"content", "x"}}, as(a)).status, 200);
  ASSERT_EQ(call("POST", QStringLiteral("/api/pdf_annotation/save"), Json{{"pdfKey", "k"}, {"annotations", Json::array()}},
                 as(a)).status, 200);
  ASSERT_EQ(call("POST", QStringLiteral("/rest/v1/rpc/ensure_my_uid"), Json::object(), as(a)).status, 200);
  ASSERT_EQ(call("POST", QStringLiteral("/api/chat_session/save"), Json{{"session_id", "1"}, {"title", "T"}, {"messages", Json::array()}},
                 as(a)).status, 200);
  // Unlike the delete_user procedure, which answers 204, this route reports on each store, and the
  // report is compared with what is really left.
  const Reply deleted = call("POST", QStringLiteral("/api/user/delete_account"), Json::object(), as(a));
  ASSERT_EQ(deleted.status, 200);
  for (const char* store : {"oss", "chat_history", "vectors", "profile"})
    EXPECT_EQ(base::jsonString((*deleted.json())["stores"][store], "status"), QStringLiteral("done")) << store;
  const auto rows = rowsOf(a.id);
  for (const char* table : {"objects", "note_vectors", "pdf_annotations", "profiles", "chat_sessions"})
    EXPECT_EQ(rows.at(table), 0) << table;
  // The rows could be gone while the uploaded file stayed on disk, so the directory is checked by
  // itself.
  EXPECT_TRUE(blobFiles(server).isEmpty());
}

TEST_F(DataAttack, APushTokenStaysWithItsFirstOwnerUntilThatOwnerRemovesIt) {
  const Account a = signUp(QStringLiteral("device-owner@example.com"));
  const Account b = signUp(QStringLiteral("device-taker@example.com"));
  // The same token text is sent by both accounts, as when two people sign in on one device.
  const Json token = {{"token", "abc123"}, {"platform", "macos"}, {"env", "production"}, {"app_version", ""}};
  ASSERT_EQ(call("POST", QStringLiteral("/api/user/push_token"), token, as(a)).status, 200);
  // A conflict, not a silent takeover: the first owner's registration must survive the second
  // account's request.
  EXPECT_EQ(call("POST", QStringLiteral("/api/user/push_token"), token, as(b)).status, 409);
  // Still the first owner's: only that owner removes it, and then the next one may take it.
  const Reply removed = call("POST", QStringLiteral("/api/user/push_token/remove"), Json{{"token", "abc123"}}, as(a));
  // The count of one shows that the entry was still the first owner's when it was removed.
  EXPECT_EQ(base::jsonInt(*removed.json(), "removed"), 1);
  EXPECT_EQ(call("POST", QStringLiteral("/api/user/push_token"), token, as(b)).status, 200);
}

TEST_F(DataAttack, BroadcastSubscriptionsAreOneForEachDeviceAndBoundedPerAddress) {
  // Posts without a session, so a subscription can be told apart by its device key and its address
  // alone.
  const auto subscribe = [&](const std::string& device) {
    return server.post(QStringLiteral("/api/push/subscribe"),
                       base::dumpJson(Json{{"platform", "linux"}, {"device", device}}));
  };
  // Without a device key nothing is added.
  EXPECT_EQ(server.post(QStringLiteral("/api/push/subscribe"), "{\"platform\":\"linux\"}").status, 400);
  // A device value that is present but not of the expected form is refused like a missing one.
  EXPECT_EQ(subscribe("not a key").status, 400);
  // One device subscribing again keeps its one row and token.
  const std::string device(64, 'a');
  const auto first = subscribe(device);
  const auto again = subscribe(device);
  ASSERT_EQ(first.status, 200);
  ASSERT_EQ(again.status, 200);
  // Getting the same token twice shows that the second call found the existing subscription and
  // did not make another.
  EXPECT_EQ(base::jsonString(*first.json(), "token"), base::jsonString(*again.json(), "token"));
  // New devices from one address are bounded.
  int subscribed = 0;
  // Turns the counter into 64 hex digits: 12 becomes the bytes 31 32, so the key is sixty zeros
  // followed by 3132. The keys differ from each other and from the device above, so every success
  // is a new subscription.
  while (subscribed < 200 && subscribe(QByteArray::number(subscribed).toHex().rightJustified(64, '0').toStdString()).status == 200)
    ++subscribed;
  // A lower bound as well, since a limit of one or two would turn away ordinary repeated runs from
  // one host.
  EXPECT_GE(subscribed, 3) << "a host subscribes once a run";
  EXPECT_LT(subscribed, 200) << "rows were added without bound";
  // Another address can still subscribe a new device, so the limit reached above belongs to the
  // first address and not to the whole server.
  EXPECT_EQ(callFrom("127.0.0.2", "POST", QStringLiteral("/api/push/subscribe"),
                     base::dumpJson(Json{{"platform", "linux"}, {"device", std::string(64, 'b')}}), {})
                .status,
            200);
}
