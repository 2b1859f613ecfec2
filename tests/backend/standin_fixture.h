#pragma once

#include "base/json.h"
#include "net/backend_harness.h"

#include <QStringList>

#include <gtest/gtest.h>

namespace hz::test {

using base::Json;
using Reply = StandInBackend::Reply;
using Headers = StandInBackend::Headers;

struct Account {
  QString id;
  QString email;
  QByteArray token;
};

// A fresh stand-in for each test, spoken to over plain HTTP as any outside client would.
class StandInTest : public ::testing::Test {
 protected:
  explicit StandInTest(QStringList serverArgs = {}) : server(std::move(serverArgs)) {}
  void SetUp() override { ASSERT_TRUE(server.start()); }

  Headers anon() const;
  Headers as(const Account& account) const;
  Reply call(const QByteArray& method, const QString& path, const Json& body, const Headers& headers);
  // A confirmed account signed in by an e-mail code; with this password when one is given.
  Account signUp(const QString& email, const QString& password = {});
  Reply signIn(const QString& email, const QString& password);
  Reply upload(const Account& account, const QString& bucket, const QString& name, const QByteArray& bytes,
               const QByteArray& contentType, bool upsert = false);
  // Rows in the stand-in's database that name the user, per table (read beside the server).
  std::map<std::string, int> rowsOf(const QString& userId) const;
  static Account accountFrom(const Reply& session);
  // Plain HTTP/1.1 from a loopback address of our choosing ("127.0.0.2", …), one request per
  // connection; status 0 when no whole answer came within `timeoutMs`.
  Reply callFrom(const char* address, const QByteArray& method, const QString& path, const QByteArray& body,
                 const Headers& headers, int timeoutMs = 5000) const;

  StandInBackend server;
};

}  // namespace hz::test
