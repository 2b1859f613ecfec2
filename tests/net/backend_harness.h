#pragma once

#include "base/json.h"
#include "net/backend_config.h"

#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>
#include <optional>

namespace hz::test {

// The stand-in backend on a free loopback port with a fresh data folder and the test
// routes on; stopped when the object goes. The client configuration carries the anonymous
// key of the secret the server generated into its data folder.
class StandInBackend {
 public:
  // `extraArgs` go to the server as they are (e.g. {"--storage-quota", "1000"}).
  explicit StandInBackend(QStringList extraArgs = {});
  ~StandInBackend();

  // Starts the server (with `extraArguments` added) and waits until it answers; false when
  // it did not come up.
  bool start(const QStringList& extraArguments = {});
  void stop();
  // Stops the server and starts it again on the same port and data folder, as a restart of
  // the real service would; what it kept only in memory is gone.
  bool restart();

  // Starts the server without its test routes (and without honouring fault markers), as it
  // runs for a user; call before start().
  void withoutTestRoutes() { testRoutes_ = false; }
  // What the server wrote to its standard output so far.
  QByteArray log() const;
  // The server process, for reading its use of memory.
  qint64 pid() const { return process_.processId(); }

  QString baseUrl() const { return QStringLiteral("http://127.0.0.1:%1").arg(port_); }
  net::BackendConfig config() const;
  int port() const { return port_; }
  QString anonKey() const { return anonKey_; }
  QString dataPath() const { return data_.path(); }

  // Plain HTTP to the server (no client involved), answered synchronously.
  using Headers = QList<QPair<QByteArray, QByteArray>>;
  struct Reply {
    int status = 0;
    QByteArray body;
    QByteArray location;
    Headers headers;
    std::optional<base::Json> json() const { return base::parseJson(body); }
    QByteArray header(const QByteArray& name) const;
  };
  Reply get(const QString& pathOrUrl, const Headers& headers = {});
  Reply post(const QString& path, const QByteArray& body, const Headers& headers = {});
  Reply request(const QByteArray& method, const QString& pathOrUrl, const QByteArray& body, const Headers& headers = {});

  // One text column of the rows the server keeps, read from its database beside it, with
  // the `?` of `sql` bound to `args` in order.
  QStringList storedColumn(const char* sql, const QStringList& args) const;

  // The last one-time code delivered to an e-mail address or phone number (without the test
  // routes, read from the outbox the server writes into its data folder).
  QString lastCode(const QString& to);
  // Lifetime of access tokens issued from now on.
  void setTokenLifetime(int seconds);
  // Moves the stand-in's clock of expiries ahead; `now()` is that clock, for the clients.
  void advanceClock(int seconds);
  qint64 now() const;
  // An ID token of the stand-in Apple identity provider.
  QString appleIdToken(const QString& sub, const QString& email, const QString& rawNonce = {});
  // Goes through the stand-in Apple sign-in page at `authorizeUrl` with this Apple ID and
  // password; the reply is the page's answer to the form (302 to the callback on success).
  Reply appleSignIn(const QString& authorizeUrl, const QString& appleId, const QString& password);
  // The anonymous key the server prints for its data folder.
  QString printedAnonKey();
  // The public release key the server prints for its data folder (base64).
  QString printedReleaseKey();

  static QString binaryPath();

 private:
  qint64 clockOffset_ = 0;
  QTemporaryDir data_;
  QTemporaryDir logs_;
  QProcess process_;
  bool testRoutes_ = true;
  QStringList extraArgs_;
  bool launch(const QStringList& extraArguments);

  QString anonKey_;
  QStringList lastExtra_;
  int port_ = 0;
};

}  // namespace hz::test
