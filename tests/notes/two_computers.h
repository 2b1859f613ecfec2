#pragma once

// One account on two computers against the stand-in backend: one server for the suite, two
// profiles on it, and signing a profile in by the code the server mailed.
#include "net/auth_types.h"
#include "net/backend_client.h"
#include "net/backend_harness.h"
#include "notes/notes_fixture.h"
#include "support/await_task.h"

#include <gtest/gtest.h>

#include <memory>

namespace hz::test {

class TwoComputersOnStandIn : public ::testing::Test {
 protected:
  static inline std::unique_ptr<StandInBackend> server;
  static void SetUpTestSuite() {
    server = std::make_unique<StandInBackend>();
    ASSERT_TRUE(server->start());
  }
  static void TearDownTestSuite() { server.reset(); }

  static QString uniqueEmail(const char* stem) {
    static int n = 0;
    return QStringLiteral("%1-%2-%3@example.com").arg(QLatin1String(stem)).arg(net::nowSeconds()).arg(++n);
  }
  static void signIn(NotesFixture& profile, const QString& email) {
    net::OtpRequest request;
    request.email = email;
    awaitTask(profile.client().signInWithOtp(request));
    awaitTask(profile.client().verifyOtp(net::OtpType::Email, email, server->lastCode(email)));
    ASSERT_FALSE(profile.client().currentUserId().isEmpty());
  }
  // Signs both profiles in to one new account.
  void signInBoth(const char* stem) {
    const QString email = uniqueEmail(stem);
    signIn(a, email);
    signIn(b, email);
  }

  NotesFixture a{NotesFixture::RealBackend{server->config()}};
  NotesFixture b{NotesFixture::RealBackend{server->config()}};
};

}  // namespace hz::test
