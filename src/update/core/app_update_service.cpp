/*
 * Fetches the published version record and supplies the running package, the preferences and the
 * options to the update rules and the download controllers. The record is asked of the REST
 * address first and of object storage only when that gave nothing. Version checks and dismissals
 * are passed on to free functions, and a new controller gets a factory instead of a finished
 * download service.
 */
#include "update/core/app_update_service.h"

#include "base/json.h"
#include "base/log.h"
#include "net/http_transport.h"
#include "platform/preference_store.h"

namespace hz::update {

AppUpdateService::AppUpdateService(net::HttpTransport& transport, platform::PreferenceStore& prefs, Options options)
    : transport_(transport), prefs_(prefs), options_(std::move(options)) {
  // Built after options_ is set, because makeController reads it through the captured `this`. As
  // the last member, background_ is also destroyed first, while options_ still exists.
  background_ = std::make_unique<AppUpdateBackground>([this](const QString& v) { return makeController(v); });
}

AppUpdateService::~AppUpdateService() = default;

// A status other than 200 and JSON that is no object give nothing without a log line. Network
// errors and unparsable bodies are thrown only to reach the catch below, which logs them under
// logPrefix.
base::Task<std::optional<AppVersionInfo>> AppUpdateService::fetchFrom(QUrl url, QString logPrefix) {
  try {
    net::HttpRequest req;
    req.url = url;
    req.timeoutMs = options_.versionTimeoutMs;
    const net::HttpResponse res = co_await transport_.send(std::move(req));
    if (res.networkError) throw std::runtime_error(res.errorText.toStdString());
    if (res.status != 200) co_return std::nullopt;
    const auto json = base::parseJson(res.body);
    if (!json) throw std::runtime_error("response is not JSON");
    if (!json->is_object()) co_return std::nullopt;
    co_return AppVersionInfo::fromJson(*json);
  } catch (const std::exception& e) {
    base::logLine(logPrefix + QString::fromUtf8(e.what()));
  }
  co_return std::nullopt;
}

base::Task<std::optional<AppVersionInfo>> AppUpdateService::fetchDesktopRemoteVersion() {
  // The first record wins without being compared with the second: an API answer of {} already
  // counts, filled with the defaults of AppVersionInfo, and storage is not asked.
  if (auto info = co_await fetchFrom(options_.config.versionRecordUrl(),
                                     QStringLiteral("[AppUpdateService-Desktop] API版本源拉取跳过/异常: ")))
    co_return info;
  co_return co_await fetchFrom(options_.config.storageVersionRecordUrl(),
                               QStringLiteral("[AppUpdateService-Desktop] OSS版本源拉取跳过/异常: "));
}

bool AppUpdateService::hasNewVersion(const AppVersionInfo& info) const {
  // The qualifier is needed, as the plain name would find this member and not the free function.
  return update::hasNewVersion(info, {options_.package.version, options_.package.build});
}

bool AppUpdateService::isForceUpdate(const AppVersionInfo& info) const {
  return update::isForceUpdate(info, {options_.package.version, options_.package.build});
}

bool AppUpdateService::isDismissedRecently(const AppVersionInfo& info, qint64 nowMs) const {
  return update::isDismissedRecently(prefs_, info, nowMs);
}

void AppUpdateService::recordDismissal(const AppVersionInfo& info, qint64 nowMs) {
  update::recordDismissal(prefs_, info, nowMs);
}

std::unique_ptr<AppUpdateController> AppUpdateService::makeController(const QString& targetVersion) {
  AppUpdateDownloadService::Options o;
  o.config = options_.config;
  o.directory = options_.downloadDir;
  o.lane = options_.lane;
  // Runs after the standard values are set, so it can replace them.
  if (options_.tuneDownload) options_.tuneDownload(o);
  // The factory captures the options by value and outlives this call, but the lane is copied as a
  // pointer and must outlive the controller.
  return std::make_unique<AppUpdateController>(
      targetVersion, [o]() { return std::make_unique<AppUpdateDownloadService>(o); }, options_.installer);
}

}  // namespace hz::update
