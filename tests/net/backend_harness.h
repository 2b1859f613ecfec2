#pragma once

#include "base/json.h"
#include "net/backend_config.h"

#include <QProcess>
#include <QString>
#include <QTemporaryDir>

#include <memory>
#include <optional>

namespace hz::test {

// The stand-in backend on a free loopback port with a fresh data folder and the test
// routes on; stopped when the object goes.
class StandInBackend {
 public:
  StandInBackend();
  ~StandInBackend();

  // Starts the server (with `extraArguments` added) and waits until it answers; false when
  // it did not come up.
  bool start(const QStringList& extraArguments = {});
  void stop();

  QString baseUrl() const { return QStringLiteral("http://127.0.0.1:%1").arg(port_); }
  net::BackendConfig config() const;
  int port() const { return port_; }

  // Plain HTTP to the server (no client involved), answered synchronously.
  struct Reply {
    int status = 0;
    QByteArray body;
    QByteArray location;
    std::optional<base::Json> json() const { return base::parseJson(body); }
  };
  Reply get(const QString& pathOrUrl, const QList<QPair<QByteArray, QByteArray>>& headers = {});
  Reply post(const QString& path, const QByteArray& body, const QList<QPair<QByteArray, QByteArray>>& headers = {});

  // The last one-time code delivered to an e-mail address or phone number.
  QString lastCode(const QString& to);
  // Lifetime of access tokens issued from now on.
  void setTokenLifetime(int seconds);
  // An ID token of the stand-in Apple identity provider.
  QString appleIdToken(const QString& sub, const QString& email, const QString& rawNonce = {});
  // The anonymous key the server prints for its default secret.
  QString printedAnonKey();

  static QString binaryPath();

 private:
  Reply send(const QByteArray& method, const QString& pathOrUrl, const QByteArray& body,
             const QList<QPair<QByteArray, QByteArray>>& headers);

  QTemporaryDir data_;
  QProcess process_;
  int port_ = 0;
};

}  // namespace hz::test
