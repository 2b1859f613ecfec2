#include "extensions/core/content_pack_installer.h"

#include "base/await.h"
#include "base/hash.h"
#include "base/lanes.h"
#include "base/log.h"
#include "package/package_archive.h"
#include "package/package_signature.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QFuture>

#include <algorithm>
#include <memory>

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

// What the user is told of an unpack that stopped; the reader's own text goes to the log.
QString unpackMessage(const package::ExtractFailure& why) {
  using Kind = package::ExtractFailure::Kind;
  switch (why.kind) {
    case Kind::unsafeName: return QStringLiteral("扩展包包含非法路径条目：") + why.entry;
    case Kind::notAllowed: return QStringLiteral("扩展包包含不允许的条目：") + why.entry;
    case Kind::tooLarge: return QStringLiteral("扩展包过大，已停止安装");
    case Kind::notWritten: return QStringLiteral("扩展包安装失败：无法写入扩展目录");
    case Kind::unreadable:
    case Kind::damaged: break;
  }
  return QStringLiteral("扩展包已损坏，无法解压，请重新获取");
}

// A version or tier as part of a file name: letters, digits, ".", "-" and "_" only.
QString fileNamePart(const QString& text) {
  QString out;
  for (QChar c : text) {
    const bool plain = (c.isLetterOrNumber() && c.unicode() < 128) || c == QLatin1Char('.') || c == QLatin1Char('-') ||
                       c == QLatin1Char('_');
    out += plain ? c : QLatin1Char('_');
  }
  return out.isEmpty() ? QStringLiteral("package") : out;
}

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

QByteArray ContentPackInstaller::trustedKeyFor(bool loopbackBackend) {
  if (loopbackBackend && qEnvironmentVariableIsSet("HZ_PACKAGE_TRUST_KEY"))
    return package::decodeBase64Exactly(qgetenv("HZ_PACKAGE_TRUST_KEY"), package::kSignaturePublicKeyBytes);
  return package::releasePublicKey();
}

bool ContentPackInstaller::isOfficialPluginId(const QString& id) {
  static const QString prefix = QStringLiteral("official.plugin.");
  if (!id.startsWith(prefix) || id.size() > 128) return false;
  const QStringView rest = QStringView(id).mid(prefix.size());
  if (rest.isEmpty() || rest.contains(QStringLiteral(".."))) return false;
  for (QChar c : rest)
    if (!(c.isLetterOrNumber() && c.unicode() < 128) && c != QLatin1Char('_') && c != QLatin1Char('-') && c != QLatin1Char('.'))
      return false;
  return true;
}

QString ContentPackInstaller::folderOf(const QString& packId) const { return QDir(root_).filePath(packId); }

QString ContentPackInstaller::packageFileName(const ContentPackTicket& ticket, const QString& itemVersion) {
  const QString version = ticket.version.isEmpty() ? itemVersion : ticket.version;
  return fileNamePart(version) + QLatin1Char('_') + fileNamePart(ticket.tier) + QStringLiteral(".pext");
}

QString ContentPackInstaller::packagePath(const QString& packId) const {
  // The one package inside the plugin's folder; an install of an earlier version kept it beside.
  const QDir folder(folderOf(packId));
  const QStringList inside = folder.entryList({QStringLiteral("*.pext")}, QDir::Files, QDir::Name);
  if (!inside.isEmpty()) return folder.filePath(inside.first());
  return legacyPackagePath(packId);
}

QString ContentPackInstaller::legacyPackagePath(const QString& packId) const {
  return QDir(root_).filePath(packId + QStringLiteral(".pext"));
}

bool ContentPackInstaller::isInstalled(const QString& packId) const {
  return isOfficialPluginId(packId) && hasManifest(folderOf(packId));
}

std::optional<ContentPackTicket> ContentPackInstaller::installedTicket(const QString& packId) const {
  auto it = tickets_.constFind(packId);
  if (it == tickets_.constEnd()) return std::nullopt;
  return *it;
}

bool ContentPackInstaller::uninstall(const QString& packId) {
  if (!isOfficialPluginId(packId)) return false;
  bool ok = true;
  const QString folder = folderOf(packId);
  if (QFileInfo(folder).isDir() && !QDir(folder).removeRecursively()) ok = false;
  const QString package = legacyPackagePath(packId);
  if (QFileInfo::exists(package) && !QFile::remove(package)) ok = false;
  if (ok) base::logLine(kTag + QStringLiteral(" 已彻底从本地物理删除扩展插件目录: ") + folder);
  else base::logLine(kTag + QStringLiteral(" 清理本地扩展包目录失败: ") + folder);
  return ok;
}

base::Task<std::optional<ContentPackTicket>> ContentPackInstaller::fetchTicket(QString packId) {
  if (!isOfficialPluginId(packId) || !ports_.fetchTicket) co_return std::nullopt;
  auto asking = ports_.fetchTicket(packId);
  const std::optional<ContentPackTicket> ticket = co_await asking;
  co_return ticket;
}

base::Task<> ContentPackInstaller::install(QString packId, std::function<void(double)> onProgress, QString itemVersion) {
  const auto report = [&onProgress](double f) {
    if (onProgress) onProgress(f);
  };
  const QString unavailable = QStringLiteral("暂时无法获取内容，请检查网络后重试");
  const QString badPackage = QStringLiteral("内容包校验失败，请重新获取");
  if (!isOfficialPluginId(packId) || !ports_.fetchTicket || !ports_.download) throw ContentPackError(unavailable);
  auto asking = ports_.fetchTicket(packId);
  const std::optional<ContentPackTicket> ticket = co_await asking;
  if (!ticket || ticket->url.isEmpty()) throw ContentPackError(unavailable);
  // Only a package the release key vouches for is fetched: its digest is signed.
  const QByteArray signature = package::decodeBase64Exactly(ticket->signature.toLatin1(), package::kSignatureBytes);
  if (!ticket->sha256 || ticket->sha256->size() != 64 ||
      !package::verifyDetached(package::packTicketMessage(packId, ticket->tier, ticket->version, *ticket->sha256), signature,
                               ports_.trustedKey)) {
    base::logLine(kTag + QStringLiteral(" 内容包凭据签名无效: ") + packId);
    throw ContentPackError(badPackage);
  }

  QDir().mkpath(root_);
  report(0.05);
  Scratch part(QDir(root_).filePath(QLatin1Char('.') + packId + QStringLiteral(".pext.part")));
  QFile::remove(part.path());
  const qint64 maxBytes = ports_.maxPackageBytes;
  const QString tooLarge = QStringLiteral("扩展包过大，已停止下载");
  const auto progress = [report, maxBytes, tooLarge](qint64 received, qint64 total) {
    if (received > maxBytes || total > maxBytes) throw ContentPackError(tooLarge);
    if (total > 0) report(std::min(0.95, 0.05 + 0.9 * double(received) / double(total)));
  };
  const QString address = ticket->url;
  const QString partPath = part.path();
  auto downloading = ports_.download(address, partPath, progress);
  const int status = co_await downloading;
  if (status != 200)
    throw ContentPackError(QStringLiteral("云端扩展包下载失败 (HTTP %1)").arg(status));  // the signed address is not shown
  const qint64 size = QFileInfo(part.path()).size();
  if (size <= 0) throw ContentPackError(QStringLiteral("云端扩展包内容为空"));
  if (size > maxBytes) throw ContentPackError(tooLarge);
  {
    const QString path = part.path();
    QFuture<QString> hashing = base::runOn(ports_.lane, [path]() { return base::sha256FileHex(path); });
    const QString digest = co_await base::waitFor(std::move(hashing));
    if (digest.compare(*ticket->sha256, Qt::CaseInsensitive) != 0) throw ContentPackError(badPackage);
  }

  // Unpacked beside the install; the old install is replaced only after a whole unpack.
  Scratch fresh(QDir(root_).filePath(QLatin1Char('.') + packId + QStringLiteral(".new")));
  QDir(fresh.path()).removeRecursively();
  QDir().mkpath(fresh.path());
  package::ExtractLimits limits;
  limits.allowLinks = false;
  limits.maxTotalBytes = maxBytes;
  limits.maxEntryBytes = maxBytes;
  const QString archive = part.path();
  const QString dest = fresh.path();
  auto why = std::make_shared<package::ExtractFailure>();
  QFuture<std::optional<QString>> unpacking =
      base::runOn(ports_.lane, [archive, dest, limits, why]() { return package::extractPackage(archive, dest, limits, why.get()); });
  const std::optional<QString> failure = co_await base::waitFor(std::move(unpacking));
  if (failure) {
    base::logLine(kTag + QStringLiteral(" 扩展包解压中止: ") + packId + QStringLiteral(" (") + *failure + QLatin1Char(')'));
    throw ContentPackError(unpackMessage(*why));
  }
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
  // The package stays inside its folder, named after its version and tier; one left beside
  // the folder by an earlier install goes.
  const QString kept = QDir(target).filePath(packageFileName(*ticket, itemVersion));
  QFile::remove(kept);
  if (QFile::rename(part.path(), kept)) part.keep();
  QFile::remove(legacyPackagePath(packId));
  ++revision_;
  tickets_.insert(packId, *ticket);
  report(1.0);
  base::logLine(kTag + QStringLiteral(" 内容包已安装: ") + packId + QStringLiteral(" ") + ticket->version);
  Q_EMIT installed(packId);
}

}  // namespace hz::extensions
