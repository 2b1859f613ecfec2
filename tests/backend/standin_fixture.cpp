#include "standin_fixture.h"

#include <sqlite3.h>

namespace hz::test {

Headers StandInTest::anon() const {
  return {{"apikey", server.anonKey().toUtf8()}, {"Content-Type", "application/json"}};
}

Headers StandInTest::as(const Account& account) const {
  Headers h = anon();
  h.append(qMakePair(QByteArray("Authorization"), "Bearer " + account.token));
  return h;
}

Reply StandInTest::call(const QByteArray& method, const QString& path, const Json& body, const Headers& headers) {
  return server.request(method, path, body.is_null() ? QByteArray() : base::dumpJson(body), headers);
}

Account StandInTest::accountFrom(const Reply& session) {
  const auto json = session.json();
  if (!json || !json->contains("access_token")) return {};
  return {base::jsonString((*json)["user"], "id"), base::jsonString((*json)["user"], "email"),
          base::jsonString(*json, "access_token").toUtf8()};
}

Account StandInTest::signUp(const QString& email, const QString& password) {
  call("POST", QStringLiteral("/auth/v1/otp"), Json{{"email", email.toStdString()}}, anon());
  const Reply verified = call("POST", QStringLiteral("/auth/v1/verify"),
                              Json{{"type", "email"}, {"email", email.toStdString()},
                                   {"token", server.lastCode(email).toStdString()}},
                              anon());
  Account account = accountFrom(verified);
  EXPECT_FALSE(account.token.isEmpty()) << verified.body.toStdString();
  if (!password.isEmpty()) {
    EXPECT_EQ(call("PUT", QStringLiteral("/auth/v1/user"), Json{{"password", password.toStdString()}}, as(account)).status, 200);
  }
  return account;
}

Reply StandInTest::signIn(const QString& email, const QString& password) {
  return call("POST", QStringLiteral("/auth/v1/token?grant_type=password"),
              Json{{"email", email.toStdString()}, {"password", password.toStdString()}}, anon());
}

Reply StandInTest::upload(const Account& account, const QString& bucket, const QString& name, const QByteArray& bytes,
                          const QByteArray& contentType, bool upsert) {
  Headers h = as(account);
  h.removeIf([](const auto& p) { return p.first == "Content-Type"; });
  h.append(qMakePair(QByteArray("Content-Type"), contentType));
  if (upsert) h.append(qMakePair(QByteArray("x-upsert"), QByteArray("true")));
  return server.request("POST", QStringLiteral("/storage/v1/object/%1/%2").arg(bucket, name), bytes, h);
}

std::map<std::string, int> StandInTest::rowsOf(const QString& userId) const {
  static const std::pair<const char*, const char*> kTables[] = {
      {"users", "id = ?1"},
      {"identities", "user_id = ?1"},
      {"sessions", "user_id = ?1"},
      {"refresh_tokens", "user_id = ?1"},
      {"one_time_codes", "user_id = ?1"},
      {"flow_states", "user_id = ?1"},
      {"profiles", "id = ?1"},
      {"objects", "owner = ?1 OR name LIKE ?1 || '/%'"},
  };
  std::map<std::string, int> counts;
  sqlite3* db = nullptr;
  const QByteArray path = (server.dataPath() + QStringLiteral("/backend.sqlite")).toUtf8();
  if (sqlite3_open_v2(path.constData(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
    sqlite3_close(db);
    ADD_FAILURE() << "cannot open " << path.constData();
    return counts;
  }
  const QByteArray id = userId.toUtf8();
  for (const auto& [table, where] : kTables) {
    sqlite3_stmt* st = nullptr;
    const std::string sql = std::string("SELECT count(*) FROM ") + table + " WHERE " + where;
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr) == SQLITE_OK) {
      sqlite3_bind_text(st, 1, id.constData(), id.size(), SQLITE_TRANSIENT);
      if (sqlite3_step(st) == SQLITE_ROW) counts[table] = sqlite3_column_int(st, 0);
    }
    sqlite3_finalize(st);
  }
  sqlite3_close(db);
  return counts;
}

}  // namespace hz::test
