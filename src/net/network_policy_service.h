#pragma once

#include "base/json_fwd.h"
#include "platform/pref_keys.h"

#include <QString>
#include <QStringList>

#include <functional>

namespace hz::platform { class PreferenceStore; }

namespace hz::net {

enum class NetworkConnectionType { none, wifiOrEthernet, cellular };

// "NetworkConnectionType.<name>".
QString toString(NetworkConnectionType type);

// The kind of network in use and whether large uploads may go now ("wifi_only_sync").
class NetworkPolicyService {
 public:
  static inline const QString kWifiOnlyKey = platform::prefs::kWifiOnlySync.key();

  NetworkPolicyService(platform::PreferenceStore& prefs, std::function<QStringList()> interfaceNames);

  NetworkConnectionType getCurrentConnectionType();
  // By interface names: Wi-Fi or wired names win, then cellular ones; names of neither kind
  // (tunnels, bridges, unknown devices) count as a metered connection.
  static NetworkConnectionType classify(const QStringList& names);
  bool shouldAllowLargeMediaSync();

 private:
  platform::PreferenceStore& prefs_;
  std::function<QStringList()> interfaceNames_;
};

}  // namespace hz::net
