/*
 * Asks the host over a method channel for the right to edit a document and gives it back.
 * acquireNew pairs a key with a fresh token; the caller keeps that pair for holdWhile or a
 * release, since the host is sent both each time.
 */
#include "mindmap/host/mind_map_edit_lease.h"

#include "channel/method_channel.h"

#include <QCborMap>
#include <QUuid>

namespace hz::mindmap {

namespace {

QCborValue leaseArguments(const QString& key, const QString& token) {
  QCborMap map;
  map.insert(QStringLiteral("key"), key);
  map.insert(QStringLiteral("token"), token);
  return map;
}

}  // namespace

base::Task<bool> MindMapEditLease::acquire(QString key, QString token) {
  channel::MethodChannel lease(messenger_, kEditLeaseChannel);
  const channel::MethodResult r = co_await lease.call(QStringLiteral("acquire"), leaseArguments(key, token));
  // A successful call is not enough: any value other than a boolean true counts as a refusal.
  co_return r.isSuccess() && r.value.isTrue();
}

base::Task<> MindMapEditLease::release(QString key, QString token) {
  channel::MethodChannel lease(messenger_, kEditLeaseChannel);
  co_await lease.call(QStringLiteral("release"), leaseArguments(key, token));
}

void MindMapEditLease::releaseLater(const QString& key, const QString& token) {
  channel::MethodChannel(messenger_, kEditLeaseChannel).invokeMethod(QStringLiteral("release"), leaseArguments(key, token));
}

QString MindMapEditLease::newToken() { return QUuid::createUuid().toString(QUuid::WithoutBraces); }

base::Task<std::optional<QString>> MindMapEditLease::acquireNew(QString key) {
  if (key.isEmpty()) co_return std::nullopt;
  QString token = newToken();
  if (!co_await acquire(key, token)) co_return std::nullopt;
  co_return token;
}

void MindMapEditLease::holdWhile(QObject* page, const QString& key, const QString& token) {
  if (!page) {
    releaseLater(key, token);
    return;
  }
  // Key and token are captured by value, as the page is already being destroyed when this runs.
  // With `this` as context, the connection ends if the lease object goes first.
  connect(page, &QObject::destroyed, this, [this, key, token]() { releaseLater(key, token); });
}

}  // namespace hz::mindmap
