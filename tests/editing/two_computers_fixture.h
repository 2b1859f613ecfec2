#pragma once

// Two computers of one user against the backend stand-in: both signed in with the same
// e-mail before each test, and a way to store a map on one of them until it is synchronised.
#include "base/json.h"
#include "net/backend_client.h"
#include "net/backend_harness.h"
#include "notes/core/storage_service.h"
#include "notes/notes_fixture.h"
#include "support/await_task.h"
#include "support/test_env.h"

#include <gtest/gtest.h>

#include <memory>

namespace hz::test {

class TwoComputersOfOneUser : public ::testing::Test {
 protected:
  // The stem of the user's e-mail address; each test signs in as a new user.
  explicit TwoComputersOfOneUser(const char* emailStem) : emailStem_(QLatin1String(emailStem)) {}

  static inline std::unique_ptr<StandInBackend> server;
  static void SetUpTestSuite() {
    server = std::make_unique<StandInBackend>();
    ASSERT_TRUE(server->start());
  }
  static void TearDownTestSuite() { server.reset(); }

  NotesFixture here{NotesFixture::RealBackend{server->config()}};
  NotesFixture there{NotesFixture::RealBackend{server->config()}};

  void SetUp() override {
    static int n = 0;
    const QString email = QStringLiteral("%1-%2-%3@example.com").arg(emailStem_).arg(net::nowSeconds()).arg(++n);
    for (NotesFixture* p : {&here, &there}) {
      net::OtpRequest request;
      request.email = email;
      awaitTask(p->client().signInWithOtp(request));
      awaitTask(p->client().verifyOtp(net::OtpType::Email, email, server->lastCode(email)));
      ASSERT_FALSE(p->client().currentUserId().isEmpty());
    }
  }
  static bool synced(NotesFixture& p, const QString& book, const QString& node) {
    const auto r = awaitTask(p.store().loadContent(book, QString(), node, true));
    return r && (*r)["sync_status"] == 0;
  }
  // Stores the map as the note's content and waits until it is synchronised.
  static void store(NotesFixture& p, const QString& book, const QString& node, const QString& map) {
    notes::NoteContent c;
    c.ravel = base::toStd(map);
    c.hasRavel = true;
    awaitTask(p.store().saveContent(book, QString(), node, c));
    ASSERT_TRUE(waitUntil([&] { return synced(p, book, node); }, 10000));
  }

 private:
  QString emailStem_;
};

}  // namespace hz::test
