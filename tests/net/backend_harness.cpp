/*
 * Runs the backend binary as a child process on a loopback port and talks to it over plain HTTP,
 * so tests can drive a real server. start() first has the binary print its anonymous key, then
 * picks a port and hands over to launch(), which restart() uses as well. The HTTP helpers all end
 * in request(), which turns Qt's asynchronous reply into a plain return value. The key printing,
 * the server and the SQLite reads share one temporary data folder, so the printed key still fits
 * after a restart.
 */
#include "net/backend_harness.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <vector>

#include "support/test_env.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QRegularExpression>
#include <QTcpServer>
#include <QUrlQuery>

#include <sys/prctl.h>

#include <csignal>

namespace hz::test {

StandInBackend::StandInBackend(QStringList extraArgs) : extraArgs_(std::move(extraArgs)) {
  // The child's errors show up in the test's own stderr, while its standard output goes to the
  // file that launch() sets and log() reads back.
  process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
  // A test that crashes or is killed takes its server along.
  process_.setChildProcessModifier([]() { ::prctl(PR_SET_PDEATHSIG, SIGTERM); });
}

// Ends the server while its data folder still exists; the folder goes with its member, after this
// body has run.
StandInBackend::~StandInBackend() { stop(); }

QString StandInBackend::binaryPath() { return QStringLiteral(HZ_BACKEND_BIN); }

// Reads the file afresh on each call, so launch() can poll it. Before the first launch there is no
// file, and the empty array makes its count zero.
QByteArray StandInBackend::log() const {
  QFile f(logs_.filePath(QStringLiteral("stdout.log")));
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

bool StandInBackend::start(const QStringList& extraArguments) {
  anonKey_ = printedAnonKey();
  if (anonKey_.isEmpty()) return false;
  lastExtra_ = extraArguments;
  for (int attempt = 0; attempt < 5; ++attempt) {
    {
      // Port 0 lets the system choose a free port. The block matters: the probe must be destroyed,
      // and the port released, before launch() has the server bind it. If that launch fails, the
      // next round probes for another port.
      QTcpServer probe;
      if (!probe.listen(QHostAddress::LocalHost, 0)) return false;
      port_ = probe.serverPort();
    }
    if (launch(extraArguments)) return true;
  }
  return false;
}

// Keeps the port, key and extra arguments of the last start(), so clients configured earlier still
// fit. Retries therefore stay on the same port instead of probing for a new one.
bool StandInBackend::restart() {
  stop();
  // The port was just let go; another program may take it meanwhile, rarely.
  for (int attempt = 0; attempt < 5; ++attempt)
    if (launch(lastExtra_)) return true;
  return false;
}

bool StandInBackend::launch(const QStringList& extraArguments) {
  // The log goes on from one start to the next, as a service's journal would.
  process_.setStandardOutputFile(logs_.filePath(QStringLiteral("stdout.log")), QIODevice::Append);
  QStringList args{QStringLiteral("--port"), QString::number(port_), QStringLiteral("--data"), data_.path()};
  if (testRoutes_) args << QStringLiteral("--test-routes");
  // Another test's server may take the port between the probe and this start and answer the
  // health check: the server is ours once its own line says it holds the port.
  const QByteArray listening = "[hz_backend] listening on http://127.0.0.1:" + QByteArray::number(port_) + " ";
  // Earlier launches left their lines in the log, so a new one shows as a higher count: after a
  // restart on port 4512 the count is 1 beforehand and must reach 2. The space that ends the text
  // keeps 4512 from matching a line about 45120.
  const qsizetype before = log().count(listening);
  process_.start(binaryPath(), args + extraArgs_ + extraArguments);
  if (!process_.waitForStarted(5000)) return false;
  const bool up = waitUntil([this, &listening, before]() {
    // A server that exits early ends the wait at once instead of using up the ten seconds; the
    // state check after the wait tells this case from success.
    if (process_.state() == QProcess::NotRunning) return true;
    return log().count(listening) > before && get(QStringLiteral("/auth/v1/health")).status == 200;
  }, 10000);
  if (up && process_.state() == QProcess::Running) return true;
  stop();
  return false;
}

void StandInBackend::stop() {
  if (process_.state() == QProcess::NotRunning) return;
  // SIGTERM gives the server up to five seconds to shut down by itself before it is killed.
  // Waiting for the exit matters to restart(), which needs the same port again.
  process_.terminate();
  if (!process_.waitForFinished(5000)) {
    process_.kill();
    process_.waitForFinished(2000);
  }
}

net::BackendConfig StandInBackend::config() const {
  net::BackendConfig c;
  c.baseUrl = baseUrl();
  c.anonKey = anonKey_;
  return c;
}

QByteArray StandInBackend::Reply::header(const QByteArray& name) const {
  for (const auto& [k, v] : headers)
    if (k.compare(name, Qt::CaseInsensitive) == 0) return v;
  return {};
}

StandInBackend::Reply StandInBackend::request(const QByteArray& method, const QString& pathOrUrl, const QByteArray& body,
                                              const Headers& headers) {
  QNetworkAccessManager nam;
  QNetworkRequest req(QUrl(pathOrUrl.startsWith(QLatin1String("http")) ? pathOrUrl : baseUrl() + pathOrUrl));
  // A redirect must come back as it is: appleSignIn() callers look at the 302 and its Location,
  // which following it would hide.
  req.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
  // Generous: under the sanitizer on two loaded cores a large body takes the stand-in long.
  req.setTransferTimeout(60000);
  for (const auto& [k, v] : headers) req.setRawHeader(k, v);
  QNetworkReply* reply = nam.sendCustomRequest(req, method, body);
  // This limit lies above the transfer timeout, so a stalled transfer is normally aborted by Qt
  // and finishes as an error first.
  waitUntil([reply]() { return reply->isFinished(); }, 90000);
  Reply r;
  // Without an HTTP answer the attribute is not set and the status becomes 0.
  r.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
  r.body = reply->readAll();
  r.location = reply->rawHeader("Location");
  r.headers = reply->rawHeaderPairs();
  delete reply;
  return r;
}

StandInBackend::Reply StandInBackend::get(const QString& pathOrUrl, const Headers& headers) {
  return request("GET", pathOrUrl, {}, headers);
}

StandInBackend::Reply StandInBackend::post(const QString& path, const QByteArray& body, const Headers& headers) {
  return request("POST", path, body, headers);
}

StandInBackend::Reply StandInBackend::appleSignIn(const QString& authorizeUrl, const QString& appleId,
                                                  const QString& password) {
  const Reply page = get(authorizeUrl);
  const auto match = QRegularExpression(QStringLiteral("name=\"flow\" value=\"([0-9a-f]+)\""))
                         .match(QString::fromUtf8(page.body));
  // On an unexpected page the caller gets that page itself, so its status and body show what went
  // wrong.
  if (page.status != 200 || !match.hasMatch()) return page;
  QUrlQuery form;
  form.addQueryItem(QStringLiteral("flow"), match.captured(1));
  form.addQueryItem(QStringLiteral("apple_id"), QString::fromUtf8(QUrl::toPercentEncoding(appleId)));
  form.addQueryItem(QStringLiteral("password"), QString::fromUtf8(QUrl::toPercentEncoding(password)));
  return post(QStringLiteral("/auth/v1/authorize"), form.toString(QUrl::FullyEncoded).toUtf8(),
              {{"Content-Type", "application/x-www-form-urlencoded"}});
}

QString StandInBackend::lastCode(const QString& to) {
  // Without the test routes the outbox is read line by line, one JSON object each. Later matches
  // overwrite earlier ones, so the newest code wins; lines that do not parse are skipped, and no
  // match gives an empty string.
  if (!testRoutes_) {
    QFile outbox(QDir(data_.path()).filePath(QStringLiteral("outbox.log")));
    QString code;
    if (outbox.open(QIODevice::ReadOnly))
      while (!outbox.atEnd())
        if (const auto line = base::parseJson(outbox.readLine()); line && base::jsonString(*line, "to") == to)
          code = base::jsonString(*line, "code");
    return code;
  }
  QUrlQuery q;
  q.addQueryItem(QStringLiteral("to"), QString::fromUtf8(QUrl::toPercentEncoding(to)));
  const auto json = get(QStringLiteral("/test/otp?") + q.toString(QUrl::FullyEncoded)).json();
  return json ? base::jsonString(*json, "code") : QString();
}

void StandInBackend::advanceClock(int seconds) {
  // The local offset moves only when the server accepted the change, so now() does not run ahead
  // of the server's clock.
  if (post(QStringLiteral("/test/advance_clock?seconds=%1").arg(seconds), {}).status == 200) clockOffset_ += seconds;
}

qint64 StandInBackend::now() const { return QDateTime::currentSecsSinceEpoch() + clockOffset_; }

void StandInBackend::setTokenLifetime(int seconds) {
  post(QStringLiteral("/test/token_lifetime?seconds=%1").arg(seconds), {});
}

QString StandInBackend::appleIdToken(const QString& sub, const QString& email, const QString& rawNonce) {
  QUrlQuery q;
  q.addQueryItem(QStringLiteral("sub"), sub);
  q.addQueryItem(QStringLiteral("email"), QString::fromUtf8(QUrl::toPercentEncoding(email)));
  if (!rawNonce.isEmpty()) q.addQueryItem(QStringLiteral("nonce"), rawNonce);
  const auto json = get(QStringLiteral("/test/apple_id_token?") + q.toString(QUrl::FullyEncoded)).json();
  return json ? base::jsonString(*json, "id_token") : QString();
}

QString StandInBackend::printedAnonKey() {
  QProcess p;
  p.start(binaryPath(), {QStringLiteral("--print-anon-key"), QStringLiteral("--data"), data_.path()});
  p.waitForFinished(5000);
  return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
}

QString StandInBackend::printedReleaseKey() {
  QProcess p;
  p.start(binaryPath(), {QStringLiteral("--print-release-key"), QStringLiteral("--data"), data_.path()});
  p.waitForFinished(5000);
  return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
}

QStringList StandInBackend::storedColumn(const char* sql, const QStringList& args) const {
  QStringList out;
  sqlite3* db = nullptr;
  const QByteArray path = (data_.path() + QStringLiteral("/backend.sqlite")).toUtf8();
  if (sqlite3_open_v2(path.constData(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
    // SQLite can hand out a connection even when opening fails, so it is closed here too.
    sqlite3_close(db);
    ADD_FAILURE() << "cannot open " << path.constData();
    return out;
  }
  // The server may be writing at this moment; a locked database is retried for up to two seconds.
  sqlite3_busy_timeout(db, 2000);
  sqlite3_stmt* st = nullptr;
  if (sqlite3_prepare_v2(db, sql, -1, &st, nullptr) == SQLITE_OK) {
    std::vector<QByteArray> bound;
    for (const QString& a : args) bound.push_back(a.toUtf8());
    // SQLite numbers its parameters from 1, so args[0] fills the first `?`.
    for (size_t i = 0; i < bound.size(); ++i)
      sqlite3_bind_text(st, static_cast<int>(i) + 1, bound[i].constData(), -1, SQLITE_TRANSIENT);
    while (sqlite3_step(st) == SQLITE_ROW) out << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
  } else {
    // The message belongs to the connection and has to be read before it is closed. The test is
    // marked as failed and the caller gets an empty list.
    ADD_FAILURE() << sqlite3_errmsg(db);
  }
  sqlite3_finalize(st);
  sqlite3_close(db);
  return out;
}

}  // namespace hz::test
