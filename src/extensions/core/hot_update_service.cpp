/*
 * Fetches a signed manifest, checks it, and hands its parts to the extension manager and the
 * featured-notes port. The version applied last is read from the cached manifest by init, which
 * checkAndApplyUpdates calls itself before it compares anything. A check then runs in a fixed
 * order: fetch the manifest and its signature, verify, compare versions, apply, write the cache,
 * move the current version. The checking flag bars a second run meanwhile, and finish clears it.
 */
#include "extensions/core/hot_update_service.h"

#include "base/log.h"
#include "extensions/core/extension_manager.h"
#include "package/package_signature.h"

#include <QDir>
#include <QFile>
#include <QPointer>
#include <QSaveFile>

namespace hz::extensions {

namespace {

const QString kHotTag = QStringLiteral("[HotUpdateService] ");

// A missing or non-text version counts as "1.0.0", so such a manifest can still be compared.
QString manifestVersionOf(const base::Json& manifest) {
  auto it = manifest.find("version");
  if (it == manifest.end() || !it->is_string()) return QStringLiteral("1.0.0");
  return base::toQt(it->get<std::string>());
}

// An absent or non-integer count reads as 0, which also covers the empty object left when the
// manifest has no section for the manager.
int hotCountOf(const base::Json& counts, const char* key) {
  auto it = counts.find(key);
  return it != counts.end() && it->is_number_integer() ? it->get<int>() : 0;
}

}  // namespace

HotUpdateService::HotUpdateService(ExtensionManager& manager, Ports ports, QObject* parent)
    : QObject(parent), manager_(manager), ports_(std::move(ports)) {}

QString HotUpdateService::manifestPath() const { return QDir(ports_.folder).filePath(QStringLiteral("hot_update_manifest.json")); }

// "1.2" against "1.10" gives -1, since 2 < 10 as numbers. "1.0" equals "1.0.0", and a part that is
// not a number reads as 0, so "1.0.0.base" also equals "1.0.0".
int HotUpdateService::compareVersions(const QString& a, const QString& b) {
  const QStringList x = a.split(QLatin1Char('.'));
  const QStringList y = b.split(QLatin1Char('.'));
  for (qsizetype i = 0; i < std::max(x.size(), y.size()); ++i) {
    const qlonglong p = i < x.size() ? x[i].toLongLong() : 0;
    const qlonglong q = i < y.size() ? y[i].toLongLong() : 0;
    if (p != q) return p < q ? -1 : 1;
  }
  return 0;
}

void HotUpdateService::init() {
  if (initialized_) return;
  QFile file(manifestPath());
  if (file.exists()) {
    try {
      if (!file.open(QIODevice::ReadOnly)) throw std::runtime_error(file.errorString().toStdString());
      const QByteArray text = file.readAll();
      // A blank cache file is treated like none: the base version stays and nothing is logged.
      if (!text.trimmed().isEmpty()) {
        const std::optional<base::Json> json = base::parseJson(text);
        if (!json || !json->is_object()) throw std::runtime_error("not a JSON object");
        auto it = json->find("version");
        // A cached object without a text version falls back to the base version, and the next
        // verified manifest is then applied whatever its number.
        currentVersion_ = it != json->end() && it->is_string() ? base::toQt(it->get<std::string>()) : kBaseVersion;
        base::logLine(kHotTag + QStringLiteral("加载本地热更新缓存版本: ") + currentVersion_);
      }
    } catch (const std::exception& e) {
      base::logLine(kHotTag + QStringLiteral("读取本地热更新缓存失败: ") + QString::fromUtf8(e.what()));
    }
  }
  // Set after a failed read too, so the file is tried once per service and later calls return at
  // once.
  initialized_ = true;
  Q_EMIT changed();
}

// The exits of a running check pass through here while the service lives; one that skipped it
// would leave the flag set and refuse later checks.
HotUpdateResult HotUpdateService::finish(HotUpdateResult result) {
  checking_ = false;
  Q_EMIT changed();
  return result;
}

base::Task<HotUpdateResult> HotUpdateService::checkAndApplyUpdates(bool force) {
  init();
  // Returns directly and not through finish, which would clear the flag of the check still
  // running.
  if (checking_) co_return HotUpdateResult{false, QStringLiteral("正在检查更新中，请勿重复操作")};
  checking_ = true;
  Q_EMIT changed();
  QPointer<HotUpdateService> self(this);
  const HotUpdateResult unreachable{false, QStringLiteral("暂时无法检查内容更新，请检查网络后重试")};
  const HotUpdateResult failed{false, QStringLiteral("内容更新失败，请稍后重试")};

  Reply manifest, signature;
  try {
    const QString manifestPathOnSite = QStringLiteral("/extensions/hot_update.json");
    auto fetching = ports_.fetch(manifestPathOnSite);
    manifest = co_await fetching;
    if (manifest.status == 200) {
      const QString signaturePathOnSite = QStringLiteral("/extensions/hot_update.json.sig");
      auto fetchingSignature = ports_.fetch(signaturePathOnSite);
      signature = co_await fetchingSignature;
    }
  } catch (const std::exception& e) {
    base::logLine(kHotTag + QStringLiteral("热更新清单请求失败: ") + QString::fromUtf8(e.what()));
    // The manifest may have arrived before the signature request threw. Resetting it gives status
    // 0, so both failures are reported as unreachable.
    manifest = {};
  }
  // The service may have been destroyed during the awaits, so this test comes before members are
  // touched, finish included.
  if (!self) co_return failed;
  if (manifest.status != 200) co_return finish(unreachable);

  // Only what the release key signed is read at all.
  const QByteArray sig = package::decodeBase64Exactly(signature.body, package::kSignatureBytes);
  // The signature covers the raw bytes of the body, and the same bytes are parsed and cached
  // below. Parsing first and verifying a re-serialised text would not match.
  if (signature.status != 200 || !package::verifyDetached(manifest.body, sig, ports_.trustedKey)) {
    base::logLine(kHotTag + QStringLiteral("热更新清单签名无效，已拒绝"));
    co_return finish(failed);
  }
  try {
    const std::optional<base::Json> json = base::parseJson(manifest.body);
    if (!json || !json->is_object()) throw std::runtime_error("the manifest is not a JSON object");
    const QString version = manifestVersionOf(*json);
    // The base version compares equal to "1.0.0", so a first manifest of that number would pass
    // for current; a fresh state therefore counts any version as newer.
    const bool fresh = currentVersion_ == kBaseVersion;
    const int order = fresh ? 1 : compareVersions(version, currentVersion_);
    // An older manifest is a rollback: never applied, also not when forced.
    if (order < 0 || (order == 0 && !force)) {
      if (order < 0) base::logLine(kHotTag + QStringLiteral("拒绝较旧的热更新清单: ") + version);
      lastCheckedAt_ = ports_.now ? ports_.now() : QDateTime::currentDateTime();
      co_return finish({true, QStringLiteral("内容已是最新（") + currentVersion_ + QStringLiteral("）")});
    }
    base::Json counts = base::Json::object();
    if (json->contains("plugins") || json->contains("skills") || json->contains("automations"))
      counts = manager_.applyRemoteHotUpdate(*json);
    int notes = 0;
    if (auto it = json->find("featured_notes"); it != json->end() && it->is_object() && ports_.applyFeaturedNotes)
      notes = ports_.applyFeaturedNotes(*it);

    // QSaveFile replaces the old cache only at commit, so a failed write leaves it whole. The
    // version moves after that: if writing fails, the same manifest still counts as newer at the
    // next check, though its parts were already handed on.
    QDir().mkpath(ports_.folder);
    QSaveFile out(manifestPath());
    if (!out.open(QIODevice::WriteOnly) || out.write(manifest.body) != manifest.body.size() || !out.commit())
      throw std::runtime_error(out.errorString().toStdString());
    currentVersion_ = version;
    lastCheckedAt_ = ports_.now ? ports_.now() : QDateTime::currentDateTime();
    const QString message = QStringLiteral("内容已更新：同步了 %1 个专项工具、%2 个技能、%3 个自动化、%4 篇精选笔记。")
                                .arg(hotCountOf(counts, "plugins"))
                                .arg(hotCountOf(counts, "skills"))
                                .arg(hotCountOf(counts, "automations"))
                                .arg(notes);
    base::logLine(kHotTag + message + QStringLiteral(" (版本: ") + version + QStringLiteral(")"));
    co_return finish({true, message});
  } catch (const std::exception& e) {
    base::logLine(kHotTag + QStringLiteral("热更新应用失败: ") + QString::fromUtf8(e.what()));
    co_return finish(failed);
  }
}

}  // namespace hz::extensions
