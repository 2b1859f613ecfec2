#include "standin_fixture.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sqlite3.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>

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

Reply StandInTest::callFrom(const char* address, const QByteArray& method, const QString& path, const QByteArray& body,
                            const Headers& headers, int timeoutMs) const {
  Reply reply;
  const int sock = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (sock < 0) return reply;
  sockaddr_in from{};
  from.sin_family = AF_INET;
  ::inet_pton(AF_INET, address, &from.sin_addr);
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_port = htons(static_cast<uint16_t>(server.port()));
  ::inet_pton(AF_INET, "127.0.0.1", &to.sin_addr);
  QByteArray request = method + ' ' + path.toUtf8() + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n";
  for (const auto& [name, value] : headers) request += name + ": " + value + "\r\n";
  request += "Content-Length: " + QByteArray::number(body.size()) + "\r\n\r\n" + body;
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  auto left = [&]() {
    return static_cast<int>(std::max<long long>(
        0, std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now()).count()));
  };
  QByteArray answer;
  if (::bind(sock, reinterpret_cast<sockaddr*>(&from), sizeof from) == 0 &&
      ::connect(sock, reinterpret_cast<sockaddr*>(&to), sizeof to) == 0) {
    qsizetype sent = 0;
    while (sent < request.size()) {
      pollfd p{sock, POLLOUT, 0};
      if (::poll(&p, 1, left()) <= 0) break;
      const ssize_t n = ::send(sock, request.constData() + sent, static_cast<size_t>(request.size() - sent), MSG_NOSIGNAL);
      if (n <= 0) break;
      sent += n;
    }
    for (;;) {
      pollfd p{sock, POLLIN, 0};
      if (::poll(&p, 1, left()) <= 0) {
        answer.clear();  // no whole answer in time
        break;
      }
      char chunk[16384];
      const ssize_t n = ::recv(sock, chunk, sizeof chunk, 0);
      if (n <= 0) break;
      answer.append(chunk, n);
    }
  }
  ::close(sock);
  const qsizetype split = answer.indexOf("\r\n\r\n");
  if (!answer.startsWith("HTTP/1.1 ") || split < 0) return reply;
  reply.status = answer.mid(9, 3).toInt();
  reply.body = answer.mid(split + 4);
  const QList<QByteArray> lines = answer.left(split).split('\n');
  for (qsizetype i = 1; i < lines.size(); ++i) {
    const qsizetype colon = lines[i].indexOf(':');
    if (colon > 0) reply.headers.append(qMakePair(lines[i].left(colon).trimmed(), lines[i].mid(colon + 1).trimmed()));
  }
  return reply;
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
      {"note_content", "user_id = ?1"},
      {"note_folders", "user_id = ?1"},
      {"note_vectors", "user_id = ?1"},
      {"pdf_annotations", "user_id = ?1"},
      {"rag_passages", "user_id = ?1"},
      {"rag_tables", "user_id = ?1"},
      {"chat_sessions", "user_id = ?1"},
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
