/*
 * Runs a whole engine for the notes tests on a temporary or given folder, with its HTTP traffic
 * and network state answered from memory unless a real backend is passed. build() hands the fakes
 * to the network, accounts and notes areas, then starts the engine and waits for its ready signal.
 * A request enters ScriptedTransport::send, where it can be delayed, held or intercepted, and
 * otherwise reaches FakeContentApi::handle. Tests steer the answers by changing the public fields
 * of the fakes between calls, and the notes map and the order list behind those answers must stay
 * in step.
 */
#include "notes/notes_fixture.h"

#include "accounts/core/accounts_area.h"
#include "app/net_wiring.h"
#include "base/await.h"
#include "net/backend_client.h"
#include "net/secret_store.h"
#include "notes/core/cloud_storage_service.h"
#include "notes/core/document_recovery_service.h"
#include "notes/core/notes_area.h"
#include "notes/core/storage_service.h"
#include "notes/core/sync_service.h"
#include "platform/preference_store.h"
#include "seams/core/core_seams.h"
#include "support/await_task.h"
#include "support/forward_messenger.h"
#include "support/test_env.h"

#include <sqlite3.h>

#include <stdexcept>

#include <QDir>
#include <QUrlQuery>

namespace hz::test {

using base::Json;

// A timed-out listing gives nullopt, which differs from an empty list, meaning no interfaces. The
// call is counted either way.
hz::base::Task<std::optional<QStringList>> FakeNetwork::interfaceNames(int) {
  ++listings;
  if (listingTimesOut) co_return std::nullopt;
  co_return names;
}

hz::base::Task<bool> FakeNetwork::resolves(QString, int) { co_return resolverReachable; }

// Host and port are ignored: the same flag answers the name lookup and the connection, so the two
// cannot disagree.
hz::base::Task<bool> FakeNetwork::connects(QString, quint16, int) { co_return resolverReachable; }

namespace {

net::HttpResponse reply(int status, const Json& body) {
  net::HttpResponse r;
  r.status = status;
  r.body = base::dumpJson(body);
  r.headers = {{"Content-Type", "application/json"}};
  return r;
}

// Full decoding turns percent-encoded titles back into the text that arrived in JSON bodies, so
// both give the same address. A missing key yields an empty string, which matches a note without a
// chapter.
QString q(const QUrlQuery& query, const char* key) { return query.queryItemValue(QLatin1String(key), QUrl::FullyDecoded); }

}  // namespace

// Replaces the whole note. A known address keeps its place in the order list, so the listings
// never show it twice. The argument of value_or is evaluated even when an etag is passed, so the
// counter still advances: after a first put with a fixed etag, the next automatic one is E2.
void FakeContentApi::put(const QString& book, const QString& chapter, const QString& node, Json content,
                         std::optional<QString> etag) {
  const Address a{book, chapter, node};
  if (!notes.count(a)) order.push_back(a);
  notes[a] = Note{std::move(content), etag.value_or(QStringLiteral("E%1").arg(nextEtag++))};
}

std::optional<FakeContentApi::Note> FakeContentApi::get(const QString& book, const QString& chapter,
                                                        const QString& node) const {
  auto it = notes.find(Address{book, chapter, node});
  if (it == notes.end()) return std::nullopt;
  return it->second;
}

// Matches the path without its query. The log holds only /api/ requests that reached handle(), so
// intercepted ones are not counted, while those refused with 401 are.
int FakeContentApi::count(const QByteArray& method, const QString& path) const {
  int n = 0;
  for (const auto& [m, p] : log) n += (m == method && p == path);
  return n;
}

net::HttpResponse FakeContentApi::handle(const net::HttpRequest& r) {
  const QString path = r.url.path();
  if (path.startsWith(QLatin1String("/auth/v1/token"))) {
    // The expiry is given twice and must agree: 3600 seconds from now, and the same moment as an
    // absolute time. The access token is the one the bearer check below compares with.
    return reply(200, Json::parse(QStringLiteral(R"({"access_token":"access-u1","refresh_token":"r","expires_in":3600,)"
                                                 R"("expires_at":%1,"user":{"id":"u1","email":"u1@example.com"}})")
                                      .arg(net::nowSeconds() + 3600)
                                      .toStdString()));
  }
  if (path.startsWith(QLatin1String("/auth/v1/logout"))) return reply(204, Json::object());
  if (path.startsWith(QLatin1String("/rest/"))) return reply(200, Json::array());
  if (!path.startsWith(QLatin1String("/api/"))) return reply(404, Json::object());
  log.append({r.method, path});
  // Only the value of the first header is looked at, whatever its name, so the authorization has
  // to come first in the request.
  if (r.headers.isEmpty() || r.headers.first().second != "Bearer access-u1") return reply(401, Json{{"error", "no"}});
  const QUrlQuery query(r.url);
  if (path == QLatin1String("/api/content") && r.method == "POST") {
    const auto body = base::parseJson(r.body);
    if (!body || !body->is_object()) return reply(400, Json::object());
    const QString book = base::jsonString(*body, "bookTitle");
    const QString chapter = base::jsonString(*body, "chapterTitle");
    const QString node = base::jsonString(*body, "nodeTitle");
    const auto current = get(book, chapter, node);
    // A body without baseEtag overwrites unconditionally; the comparison applies only when the key
    // is present.
    if (body->contains("baseEtag")) {
      const QString base = base::jsonString(*body, "baseEtag");
      // With E1 stored, "e1" matches and an empty base conflicts. With nothing stored, an empty
      // base creates the note, while "E1" gets a 409 with an empty object.
      const bool matches = current ? base.compare(current->etag, Qt::CaseInsensitive) == 0 : base.isEmpty();
      if (!matches) {
        Json conflict = Json::object();
        if (current) {
          if (!conflictWithoutCloud) conflict["cloud"] = current->content;
          conflict["etag"] = base::toStd(current->etag);
        }
        return reply(409, conflict);
      }
    }
    put(book, chapter, node, (*body)["content"]);
    // Read back after the put, so the client receives the new etag and can send it as its next
    // base.
    return reply(200, Json{{"etag", base::toStd(get(book, chapter, node)->etag)}});
  }
  if (path == QLatin1String("/api/content") && r.method == "GET") {
    const QString node = q(query, "nodeTitle");
    // Checked before the lookup and by node title alone, so the read fails in every book, even for
    // a note that does not exist.
    if (failReads.contains(node)) return reply(500, Json::object());
    const auto note = get(q(query, "bookTitle"), q(query, "chapterTitle"), node);
    if (!note) return reply(404, Json::object());
    net::HttpResponse res = reply(200, note->content);
    if (!omitEtagHeader) res.headers.append({"X-Content-Etag", note->etag.toUtf8()});
    return res;
  }
  if (path == QLatin1String("/api/content/index")) {
    if (indexMissing) return reply(404, Json::object());
    Json list = Json::array();
    // Deleted notes stay listed, marked by is_deleted, so that a client can learn of the deletion.
    // Content lacking the fields falls back to defaults: {"vok":"cloud"} gives false and an empty
    // updated_at.
    for (const Address& a : order) {
      const Note& n = notes.at(a);
      list.push_back(Json{{"bookTitle", base::toStd(std::get<0>(a))}, {"chapterTitle", base::toStd(std::get<1>(a))},
                          {"nodeTitle", base::toStd(std::get<2>(a))}, {"etag", base::toStd(n.etag)},
                          {"is_deleted", n.content.value("is_deleted", Json(false)) == Json(true)},
                          {"updated_at", n.content.value("updated_at", Json(""))}});
    }
    return reply(200, list);
  }
  if (path == QLatin1String("/api/content/all")) {
    Json list = Json::array();
    for (const Address& a : order)
      list.push_back(Json{{"bookTitle", base::toStd(std::get<0>(a))}, {"chapterTitle", base::toStd(std::get<1>(a))},
                          {"nodeTitle", base::toStd(std::get<2>(a))}, {"content", notes.at(a).content}});
    return reply(200, list);
  }
  if (path == QLatin1String("/api/content/book")) {
    Json list = Json::array();
    // Returns the bare contents, without addresses or etags, unlike the two listings above.
    for (const Address& a : order)
      if (std::get<0>(a) == q(query, "bookTitle")) list.push_back(notes.at(a).content);
    return reply(200, list);
  }
  // The refusal is in the body under a 200 status, so a caller that checks only the status would
  // take it for success.
  if (path == QLatin1String("/api/rename_note")) return reply(200, Json{{"status", "error"}});
  return reply(200, Json{{"status", "ok"}});
}

hz::base::Task<net::HttpResponse> ScriptedTransport::send(net::HttpRequest request) {
  requests.append(request);
  ++inFlight;
  maxInFlight = std::max(maxInFlight, inFlight);
  const QString path = request.url.path();
  // Counts the new request itself: three overlapping sends to one path append 1, 2 and 3.
  inFlightAtSend.append(++inFlightByPath[path]);
  // Without a delay or a hold, nothing in this body suspends before the counters drop again, so
  // one of them is needed to see requests overlap.
  if (delayMs > 0) co_await hz::base::sleepFor(std::chrono::milliseconds(delayMs));
  if (hold && hold(request)) {
    // The coroutine keeps its own reference to the gate, since release() clears the list. The gate
    // is stored before held is raised, so a test that waits for held can release it at once.
    auto gate = std::make_shared<QPromise<void>>();
    gate->start();
    gates_.push_back(gate);
    ++held;
    co_await hz::base::waitFor(gate->future());
  }
  --inFlight;
  --inFlightByPath[path];
  // Runs after the delay and the hold. An intercepted request is still in requests but never
  // reaches the log of the API.
  if (intercept) {
    if (auto r = intercept(request)) co_return *r;
  }
  co_return api_.handle(request);
}

// Frees the requests waiting now. The hold condition stays set, so later matches wait again, and
// held keeps its total.
void ScriptedTransport::release() {
  for (auto& gate : gates_) gate->finish();
  gates_.clear();
}

NotesFixture::NotesFixture() { build(std::nullopt); }

NotesFixture::NotesFixture(RealBackend backend) { build(backend); }

void NotesFixture::build(std::optional<RealBackend> backend) {
  // A folder passed by the test outlives the fixture; the temporary one is deleted with it.
  const QDir root(backend && !backend->folder.isEmpty() ? backend->folder : dir.path());
  engine::Process::Options o;
  o.preferenceStorePath = root.filePath(QStringLiteral("prefs.sqlite"));
  o.crashLogPath = root.filePath(QStringLiteral("crash.txt"));
  process_ = std::make_unique<engine::Process>(o);
  engine_ = std::make_unique<engine::Engine>(*process_, engine::parseLaunchArguments({}),
                                            std::make_unique<ForwardMessenger>(pair_.second()));
  seams::declareCoreSeams(engine_->services());
  app::NetOverrides net;
  if (!backend) net.transport = transport;
  net.secrets = std::make_shared<net::MemorySecretStore>();
  net.config = backend ? backend->config
                       : net::BackendConfig{QStringLiteral("http://127.0.0.1:9"), net::BackendConfig::defaultAnonKey()};
  // Without background refreshes, token requests do not turn up among the recorded ones at times
  // the test did not choose.
  net.clientOptions.autoRefresh = false;
  app::wireNet(*engine_, net);
  accounts::AccountsOverrides accounts;
  accounts.databasesDir = root.filePath(QStringLiteral("db"));
  accounts.avatarDir = root.filePath(QStringLiteral("avatars"));
  accounts::registerCore(*engine_, accounts);
  notes::NotesOverrides n;
  n.network = network;
  n.reachability = net::ReachabilityTargets{QStringLiteral("resolver.test"), QString(), QString()};
  if (backend) {
    // The fake then refuses lookups and connections, so only the backend's own address can prove
    // that the network is reachable.
    network->resolverReachable = false;
    n.reachability = net::ReachabilityTargets{QString(), QString(), backend->config.baseUrl};
  }
  n.appDataDir = root.filePath(QStringLiteral("data"));
  n.documentsDir = root.filePath(QStringLiteral("docs"));
  notes::registerCore(*engine_, n);
  bool ready = false;
  // Connected before start(), so a ready signal sent during the start is not missed.
  QObject::connect(engine_.get(), &engine::Engine::ready, [&ready] { ready = true; });
  engine_->start();
  waitUntil([&ready] { return ready; });
}

// The engine was built on the process, the messenger pair and the fakes, so it is destroyed here
// while all of them are still alive.
NotesFixture::~NotesFixture() { engine_.reset(); }

// Uses a second connection to the open file. Triggers are part of the database schema, so they
// also bind the store's own connection. Inserts and updates on notes fail; deletes and other
// tables are unaffected.
void NotesFixture::refuseNoteWrites(bool refuse) {
  const QByteArray path = store().database().openFile().toUtf8();
  sqlite3* db = nullptr;
  if (sqlite3_open(path.constData(), &db) != SQLITE_OK) throw std::runtime_error("the notes file does not open");
  // The IF clauses let the call be repeated with the same value without an error.
  const char* sql = refuse ? "CREATE TRIGGER IF NOT EXISTS refuse_insert BEFORE INSERT ON notes BEGIN SELECT RAISE(ABORT, 'disk full'); END;"
                             "CREATE TRIGGER IF NOT EXISTS refuse_update BEFORE UPDATE ON notes BEGIN SELECT RAISE(ABORT, 'disk full'); END;"
                           : "DROP TRIGGER IF EXISTS refuse_insert; DROP TRIGGER IF EXISTS refuse_update;";
  const int rc = sqlite3_exec(db, sql, nullptr, nullptr, nullptr);
  // Closed before the result is checked, so the throw below does not leak the connection.
  sqlite3_close(db);
  if (rc != SQLITE_OK) throw std::runtime_error("the notes file takes no trigger");
}

notes::StorageService& NotesFixture::store() { return engine_->get<notes::StorageService>(); }
notes::SyncService& NotesFixture::sync() { return engine_->get<notes::SyncService>(); }
notes::CloudStorageService& NotesFixture::cloud() { return engine_->get<notes::CloudStorageService>(); }
net::NetworkConnectivityService& NotesFixture::connectivity() {
  return engine_->get<net::NetworkConnectivityService>();
}
notes::DocumentRecoveryService& NotesFixture::recovery() { return engine_->get<notes::DocumentRecoveryService>(); }
platform::PreferenceStore& NotesFixture::prefs() { return engine_->preferences(); }
net::BackendClient& NotesFixture::client() { return engine_->get<net::BackendClient>(); }

// The fake token endpoint does not look at the e-mail or the password, so every sign-in through it
// yields u1.
void NotesFixture::signIn() {
  awaitTask(engine_->get<net::BackendClient>().signInWithPassword(QStringLiteral("u1@example.com"), QStringLiteral("pw")));
}

// Waits for the client only; a test that needs the account's database closed must wait for that
// separately.
void NotesFixture::signOut() { awaitTask(engine_->get<net::BackendClient>().signOut()); }

}  // namespace hz::test
