/*
 * Runs the AI services over a real HTTP transport against a local server, which logs the AI
 * requests it gets so that tests can check what was sent. The server is started once and shared,
 * while SetUp() gives each test a newly signed-in client, its own preference store with consent
 * switched on, and a model catalogue. The helper methods build services from these parts by
 * pointer and by callback, so a service must not outlive its fixture. Signing in comes before the
 * parts that use the session, and the log is emptied last.
 */
#pragma once

// A signed-in account with its AI consent, the gateway and its neighbours, against the
// stand-in backend (one server per test program).
#include "accounts/core/privacy_service.h"
#include "ai/core/ai_chat_service.h"
#include "ai/core/ai_gateway.h"
#include "ai/core/ai_models.h"
#include "ai/core/chat_history_service.h"
#include "base/json.h"
#include "net/backend_client.h"
#include "net/backend_harness.h"
#include "net/client_info.h"
#include "platform/preference_store.h"
#include "support/await_task.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

namespace hz::ai::test {

class AiStandIn : public ::testing::Test {
 protected:
  // Static and inline, so one server serves every suite in the program that uses this fixture.
  // SetUpTestSuite() runs once per suite and returns early when the server exists.
  static inline std::unique_ptr<hz::test::StandInBackend> server;
  // Declared ahead of the client, which is built on it, so it is destroyed after the client.
  net::QtHttpTransport transport;
  std::unique_ptr<net::BackendClient> client;
  net::ClientInfo info;
  std::unique_ptr<net::ApiAuth> auth;
  QTemporaryDir dir;
  std::unique_ptr<platform::PreferenceStore> prefs;
  std::unique_ptr<accounts::PrivacyService> privacy;
  std::unique_ptr<AiModels> models;

  static void SetUpTestSuite() {
    if (server) return;
    server = std::make_unique<hz::test::StandInBackend>();
    ASSERT_TRUE(server->start());
  }

  void SetUp() override {
    net::BackendClient::Options o;
    o.autoRefresh = false;
    client = std::make_unique<net::BackendClient>(server->config(), transport,
                                                  std::make_shared<net::MemorySecretStore>(), o);
    hz::test::awaitTask(client->initialize());
    signIn();
    // The client details are filled in before ApiAuth is made with them.
    info.init(QStringLiteral("1.2.3"), QStringLiteral("45"), QStringLiteral("Debian 13"));
    auth = std::make_unique<net::ApiAuth>(*client, info);
    prefs = std::make_unique<platform::PreferenceStore>(dir.filePath(QStringLiteral("p.sqlite")));
    privacy = std::make_unique<accounts::PrivacyService>(*prefs, client.get());
    privacy->setAiDataUploadAllowed(true);
    AiModels::Deps m;
    m.prefs = prefs.get();
    m.transport = &transport;
    m.baseUrl = server->baseUrl();
    m.jsonHeaders = [this] { return auth->jsonHeaders(); };
    models = std::make_unique<AiModels>(m);
    // Drops whatever the log still holds from earlier tests on the shared server, so counts start
    // at zero.
    clearLog();
  }

  // Registers a new account on each call. The time separates runs and the counter separates
  // sign-ins within one second, so no two tests share saved sessions.
  void signIn() {
    static int n = 0;
    const QString email = QStringLiteral("ai-%1-%2@example.com").arg(net::nowSeconds()).arg(++n);
    net::OtpRequest otp;
    otp.email = email;
    hz::test::awaitTask(client->signInWithOtp(otp));
    // The code is read back from the server, so it must first have been requested by
    // signInWithOtp().
    hz::test::awaitTask(client->verifyOtp(net::OtpType::Email, email, server->lastCode(email)));
  }

  AiGatewayDeps gatewayDeps() {
    AiGatewayDeps d;
    d.transport = &transport;
    d.baseUrl = server->baseUrl();
    // Consent, headers and token are read through callbacks at the time of a call, so a test can
    // change them after the gateway is built.
    d.consentAllowed = [this] { return privacy->isAiDataUploadAllowed(); };
    d.jsonHeaders = [this] { return auth->jsonHeaders(); };
    d.accessToken = [this] { return auth->accessToken(); };
    d.models = models.get();
    d.prefs = prefs.get();
    // Limits well under a second, so tests that run into a timeout or a retry still finish
    // quickly.
    d.limits.llmTimeoutMs = 700;
    d.limits.retryPauseMs = 40;
    d.limits.repairTimeoutMs = 700;
    return d;
  }

  AiService chatService() {
    AiService::Deps d;
    d.transport = &transport;
    d.baseUrl = server->baseUrl();
    d.consentAllowed = [this] { return privacy->isAiDataUploadAllowed(); };
    d.accessToken = [this] { return auth->accessToken(); };
    d.userId = [this] { return client->currentUserId(); };
    return AiService(d);
  }

  ChatHistoryService history() {
    ChatHistoryService::Deps d;
    d.transport = &transport;
    d.baseUrl = server->baseUrl();
    d.accessToken = [this] { return auth->accessToken(); };
    // A fixed time lets tests compare whole list entries for equality.
    d.timestamp = [] { return QStringLiteral("2024-05-01T12:34:56.789"); };
    return ChatHistoryService(d);
  }

  // The AI requests the stand-in saw since the last clearLog().
  base::Json requests() { return *server->get(QStringLiteral("/test/ai_requests")).json(); }
  // Counts the logged requests with exactly this path. The log is fetched from the server once per
  // call.
  int requestCount(const char* path) {
    int n = 0;
    for (const base::Json& r : requests())
      if (r["path"] == path) ++n;
    return n;
  }
  void clearLog() { server->request("DELETE", QStringLiteral("/test/ai_requests"), {}); }
};

}  // namespace hz::ai::test
