/*
 * Judges from interface names whether the connection is Wi-Fi or wired, and from that whether
 * large uploads may go now. The sync question reads the preference first and lists the interfaces
 * only if that does not settle it. The names then go through classify, where an unrecognised
 * device counts as metered.
 */
#include "net/network_policy_service.h"

#include "base/json.h"
#include "base/log.h"
#include "platform/preference_store.h"

namespace hz::net {

QString toString(NetworkConnectionType type) {
  switch (type) {
    case NetworkConnectionType::none: return QStringLiteral("NetworkConnectionType.none");
    case NetworkConnectionType::wifiOrEthernet: return QStringLiteral("NetworkConnectionType.wifiOrEthernet");
    case NetworkConnectionType::cellular: return QStringLiteral("NetworkConnectionType.cellular");
  }
  return {};
}

NetworkPolicyService::NetworkPolicyService(platform::PreferenceStore& prefs, std::function<QStringList()> interfaceNames)
    : prefs_(prefs), interfaceNames_(std::move(interfaceNames)) {}

// One matching name decides for the whole list, wherever it stands: {"rmnet0", "wlan0"} gives
// wifiOrEthernet, while {"utun3"} alone gives cellular.
NetworkConnectionType NetworkPolicyService::classify(const QStringList& names) {
  if (names.isEmpty()) return NetworkConnectionType::none;
  for (const QString& name : names) {
    const QString lower = name.toLower();
    for (const char* prefix : {"en", "eth", "wlan", "wl"})
      if (lower.startsWith(QLatin1String(prefix))) return NetworkConnectionType::wifiOrEthernet;
  }
  // Mobile-data devices (pdp_ip, rmnet, ccmni, cellular, wwan) and unknown ones alike: a
  // connection is Wi-Fi or wired only when its name says so.
  return NetworkConnectionType::cellular;
}

NetworkConnectionType NetworkPolicyService::getCurrentConnectionType() {
  try {
    return classify(interfaceNames_());
  } catch (const std::exception& e) {
    base::logLine(QStringLiteral("[NetworkPolicyService] 获取网络接口异常: ") + QString::fromUtf8(e.what()));
    // A failed listing counts as Wi-Fi, so an error here does not hold uploads back.
    return NetworkConnectionType::wifiOrEthernet;
  }
}

bool NetworkPolicyService::shouldAllowLargeMediaSync() {
  if (prefs_.getBool(kWifiOnlyKey) == false) return true;
  // Having no connection passes too, since none is not cellular.
  return getCurrentConnectionType() != NetworkConnectionType::cellular;
}

}  // namespace hz::net
