#pragma once

// A window engine with the notes area over a scripted content API, for tests that need
// exact control of what the backend answers.
#include "base/json.h"
#include "channel/messenger.h"
#include "engine/engine.h"
#include "engine/process.h"
#include "net/backend_config.h"
#include "net/http_transport.h"
#include "net/network_connectivity_service.h"

#include <QHash>
#include <QPromise>
#include <QSet>
#include <QTemporaryDir>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <tuple>

namespace hz::net {
class BackendClient;
class NetworkConnectivityService;
}  // namespace hz::net
namespace hz::platform { class PreferenceStore; }
namespace hz::notes {
class CloudStorageService;
class DocumentRecoveryService;
class StorageService;
class SyncService;
}  // namespace hz::notes

namespace hz::test {

// The network as the test sets it.
class FakeNetwork : public net::NetworkEnvironment {
 public:
  QStringList names{QStringLiteral("eth0")};
  bool listingTimesOut = false;
  bool resolverReachable = true;
  int listings = 0;
  QStringList currentInterfaceNames() override { return names; }
  hz::base::Task<std::optional<QStringList>> interfaceNames(int) override;
  hz::base::Task<bool> resolves(QString, int) override;
  hz::base::Task<bool> connects(QString, quint16, int) override;
};

// An in-memory note content API with the stand-in's rules (etags, baseEtag, 409 with the
// cloud copy), plus switches for the failures a test needs.
class FakeContentApi {
 public:
  struct Note {
    base::Json content;
    QString etag;
  };
  using Address = std::tuple<QString, QString, QString>;

  // Serves a request; the session user is "u1".
  net::HttpResponse handle(const net::HttpRequest& r);

  void put(const QString& book, const QString& chapter, const QString& node, base::Json content,
           std::optional<QString> etag = std::nullopt);
  std::optional<Note> get(const QString& book, const QString& chapter, const QString& node) const;
  int count(const QByteArray& method, const QString& path) const;

  std::map<Address, Note> notes;
  std::vector<Address> order;
  bool indexMissing = false;              // the index answers 404
  bool conflictWithoutCloud = false;      // 409 answers carry no cloud copy
  bool omitEtagHeader = false;            // single reads carry no x-content-etag
  QSet<QString> failReads;                // node titles whose single read fails (500)
  QList<QPair<QByteArray, QString>> log;  // method and path of every API call
  int nextEtag = 1;
};

// Answers through the content API (or `intercept` first), counting requests in flight.
class ScriptedTransport : public net::HttpTransport {
 public:
  explicit ScriptedTransport(FakeContentApi& api) : api_(api) {}
  hz::base::Task<net::HttpResponse> send(net::HttpRequest request) override;

  std::function<std::optional<net::HttpResponse>(const net::HttpRequest&)> intercept;
  // Requests it matches wait until release(); `held` counts them.
  std::function<bool(const net::HttpRequest&)> hold;
  int held = 0;
  void release();
  int delayMs = 0;
  int inFlight = 0;
  int maxInFlight = 0;
  QList<net::HttpRequest> requests;
  QList<int> inFlightAtSend;  // requests to the same path in flight right after each one was sent
  QHash<QString, int> inFlightByPath;

 private:
  FakeContentApi& api_;
  std::vector<std::shared_ptr<QPromise<void>>> gates_;
};

class NotesFixture {
 public:
  // Against a real backend (the stand-in): the engine's own HTTP client, the reachability
  // check ending in a HEAD on that backend.
  struct RealBackend {
    net::BackendConfig config;
    // The computer's folder (preferences, databases, drafts), kept by the test so that a
    // later fixture starts on it as the application starts again; empty: a fresh one.
    QString folder;
  };
  NotesFixture();
  explicit NotesFixture(RealBackend backend);
  ~NotesFixture();

  engine::Engine& engine() { return *engine_; }
  notes::StorageService& store();
  notes::SyncService& sync();
  notes::CloudStorageService& cloud();
  net::NetworkConnectivityService& connectivity();
  notes::DocumentRecoveryService& recovery();
  platform::PreferenceStore& prefs();
  net::BackendClient& client();

  // Signs "u1" in (scope "u1") through the fake auth endpoint.
  void signIn();
  void signOut();

  // Every write of a note into the current account's file fails (as on a full disk) while
  // `refuse` holds.
  void refuseNoteWrites(bool refuse = true);

  QTemporaryDir dir;
  FakeContentApi api;
  std::shared_ptr<ScriptedTransport> transport = std::make_shared<ScriptedTransport>(api);
  std::shared_ptr<FakeNetwork> network = std::make_shared<FakeNetwork>();

 private:
  void build(std::optional<RealBackend> backend);
  channel::MessengerPair pair_;
  std::unique_ptr<engine::Process> process_;
  std::unique_ptr<engine::Engine> engine_;
};

}  // namespace hz::test
