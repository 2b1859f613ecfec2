#include "extensions/core/content_pack_installer.h"

#include "base/await.h"
#include "base/hash.h"
#include "base/log.h"
#include "package/package_archive.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QFuture>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>

namespace hz::extensions {

namespace {

const QString kTag = QStringLiteral("[ExtensionManager]");

// A file or folder removed when the install ends, unless kept.
class Scratch {
 public:
  explicit Scratch(QString path) : path_(std::move(path)) {}
  ~Scratch() {
    if (path_.isEmpty()) return;
    if (QFileInfo(path_).isDir()) QDir(path_).removeRecursively();
    else QFile::remove(path_);
  }
  const QString& path() const { return path_; }
  void keep() { path_.clear(); }

 private:
  QString path_;
};

bool hasManifest(const QString& folder) {
  if (QFileInfo(QDir(folder).filePath(QStringLiteral("manifest.json"))).isFile()) return true;
  QDirIterator it(folder, {QStringLiteral("manifest.json")}, QDir::Files, QDirIterator::Subdirectories);
  return it.hasNext();
}

}  // namespace

ContentPackInstaller::ContentPackInstaller(QString root, Ports ports, QObject* parent)
    : QObject(parent), root_(std::move(root)), ports_(std::move(ports)) {}

bool ContentPackInstaller::isOfficialContentPack(const QString& id) {
  return id == QLatin1String("official.plugin.heart_sound") || id == QLatin1String("official.plugin.lung_sound") ||
         id == QLatin1String("official.plugin.abg_training") || id == QLatin1String("official.plugin.neurolab");
}

QString ContentPackInstaller::folderOf(const QString& packId) const { return QDir(root_).filePath(packId); }

bool ContentPackInstaller::isInstalled(const QString& packId) const { return hasManifest(folderOf(packId)); }

base::Task<> ContentPackInstaller::install(QString packId, std::function<void(double)> onProgress) {
  const auto report = [&onProgress](double f) {
    if (onProgress) onProgress(f);
  };
  if (!isOfficialContentPack(packId) || !ports_.fetchTicket || !ports_.download)
    throw ContentPackError(QStringLiteral("暂时无法获取内容，请检查网络后重试"));
  auto asking = ports_.fetchTicket(packId);
  const std::optional<ContentPackTicket> ticket = co_await asking;
  if (!ticket || ticket->url.isEmpty()) throw ContentPackError(QStringLiteral("暂时无法获取内容，请检查网络后重试"));

  QDir().mkpath(root_);
  report(0.05);
  Scratch part(QDir(root_).filePath(QLatin1Char('.') + packId + QStringLiteral(".pext.part")));
  QFile::remove(part.path());
  const auto progress = [report](qint64 received, qint64 total) {
    if (total > 0) report(std::min(0.95, 0.05 + 0.9 * double(received) / double(total)));
  };
  const QString address = ticket->url;
  const QString partPath = part.path();
  auto downloading = ports_.download(address, partPath, progress);
  const int status = co_await downloading;
  if (status != 200)
    throw ContentPackError(QStringLiteral("云端扩展包下载失败 (HTTP %1)").arg(status));  // the signed address is not shown
  if (QFileInfo(part.path()).size() <= 0) throw ContentPackError(QStringLiteral("云端扩展包内容为空"));
  if (ticket->sha256) {
    const QString path = part.path();
    QFuture<QString> hashing = QtConcurrent::run([path]() { return base::sha256FileHex(path); });
    const QString digest = co_await base::waitFor(std::move(hashing));
    if (digest.compare(*ticket->sha256, Qt::CaseInsensitive) != 0)
      throw ContentPackError(QStringLiteral("内容包校验失败，请重新获取"));
  }

  // Unpacked beside the install; the old install is replaced only after a whole unpack.
  Scratch fresh(QDir(root_).filePath(QLatin1Char('.') + packId + QStringLiteral(".new")));
  QDir(fresh.path()).removeRecursively();
  QDir().mkpath(fresh.path());
  package::ExtractLimits limits;
  limits.allowLinks = false;
  limits.maxTotalBytes = 512LL << 20;
  const QString archive = part.path();
  const QString dest = fresh.path();
  QFuture<std::optional<QString>> unpacking =
      QtConcurrent::run([archive, dest, limits]() { return package::extractPackage(archive, dest, limits); });
  const std::optional<QString> failure = co_await base::waitFor(std::move(unpacking));
  if (failure) throw ContentPackError(QStringLiteral("扩展包包含非法路径条目：") + *failure);
  if (!hasManifest(fresh.path())) throw ContentPackError(QStringLiteral("扩展包格式损坏：未在 .pext 中找到 manifest.json"));

  const QString target = folderOf(packId);
  Scratch old(QDir(root_).filePath(QLatin1Char('.') + packId + QStringLiteral(".old")));
  QDir(old.path()).removeRecursively();
  if (QFileInfo(target).exists() && !QDir().rename(target, old.path()))
    throw ContentPackError(QStringLiteral("扩展包安装失败：无法替换旧版本"));
  if (!QDir().rename(fresh.path(), target)) {
    QDir().rename(old.path(), target);
    throw ContentPackError(QStringLiteral("扩展包安装失败：无法写入扩展目录"));
  }
  fresh.keep();
  const QString kept = QDir(root_).filePath(packId + QStringLiteral(".pext"));
  QFile::remove(kept);
  if (QFile::rename(part.path(), kept)) part.keep();
  ++revision_;
  report(1.0);
  base::logLine(kTag + QStringLiteral(" 内容包已安装: ") + packId + QStringLiteral(" ") + ticket->version);
  Q_EMIT installed(packId);
}

}  // namespace hz::extensions
