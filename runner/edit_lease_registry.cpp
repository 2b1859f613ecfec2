/*
 * Keeps a table from document key to the token and window that hold it. A window takes and gives
 * back entries through handle, and windowWillClose drops what it left behind. Windows are held as
 * guarded pointers, so an entry whose window was destroyed counts as free even while it stays in
 * the table.
 */
#include "edit_lease_registry.h"

#include <QCborMap>

namespace hz::runner {

namespace {

// Both entries as non-empty texts, else nothing.
bool readKeyAndToken(const QCborValue& args, QString* key, QString* token) {
  if (!args.isMap()) return false;
  const QCborMap map = args.toMap();
  // One entry that is not text rejects the whole call, whatever its name.
  for (auto it = map.constBegin(); it != map.constEnd(); ++it) {
    if (!it.key().isString() || !it.value().isString()) return false;
  }
  *key = map.value(QStringLiteral("key")).toString();
  *token = map.value(QStringLiteral("token")).toString();
  return !key->isEmpty() && !token->isEmpty();
}

}  // namespace

channel::MethodResult EditLeaseRegistry::handle(const channel::MethodCall& call, QWidget* window) {
  QString key;
  QString token;
  if (!readKeyAndToken(call.arguments, &key, &token)) {
    return channel::MethodResult::error(QStringLiteral("invalid_lease"), QStringLiteral("Missing document key or token"));
  }
  if (call.method == QLatin1String("acquire")) {
    if (!window) return channel::MethodResult::success(false);
    const auto it = leases_.constFind(key);
    // With "a" held by a live window, acquiring with "a" answers true and with "b" false; neither
    // changes the entry.
    if (it != leases_.constEnd() && it->window) return channel::MethodResult::success(it->token == token);
    leases_.insert(key, Lease{token, window});
    return channel::MethodResult::success(true);
  }
  if (call.method == QLatin1String("release")) {
    const auto it = leases_.find(key);
    // A release with another token leaves the lease alone, yet is answered with success like a
    // real one.
    if (it != leases_.end() && it->token == token) leases_.erase(it);
    return channel::MethodResult::success();
  }
  return channel::MethodResult::notImplemented();
}

void EditLeaseRegistry::windowWillClose(QWidget* window) {
  if (!window) return;
  for (auto it = leases_.begin(); it != leases_.end();) {
    // Erasing yields the next entry, so the iterator advances only in the other branch.
    if (it->window == window) it = leases_.erase(it);
    else ++it;
  }
}

QString EditLeaseRegistry::holder(const QString& key) const {
  const auto it = leases_.constFind(key);
  return it != leases_.constEnd() && it->window ? it->token : QString();
}

}  // namespace hz::runner
