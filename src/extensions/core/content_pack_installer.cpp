/*
 * Installs, locates and removes the official packs on disk, with one folder per pack id under
 * root_. install() is a chain of gates, and each must pass before the next: a usable id and ports,
 * a signed ticket, a version that is not older, a download within the limit, a matching digest and
 * a whole unpack. The working files sit in root_ too, under names that start with a dot, so the
 * last step is two renames within one folder. The ticket's record goes into the installed folder,
 * where installedTicket() reads it back for the version check of the next install.
 */
#include "extensions/core/content_pack_installer.h"

#include "base/atomic_file.h"
#include "base/await.h"
#include "base/json.h"
#include "base/lanes.h"
#include "base/log.h"
#include "extensions/core/hot_update_service.h"
#include "package/package_archive.h"
#include "package/package_signature.h"
#include "package/private_copy.h"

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
  // An empty path means keep() was called. A path whose file or folder was already renamed away is
  // harmless here, as there is nothing left to remove.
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
  // The two kinds that concern one entry name it to the user; unreadable and damaged leave the
  // switch for the general message below.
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
    // isLetterOrNumber() accepts letters of every script, so the bound of 128 narrows it to ASCII.
    // "1.0/beta" becomes "1.0_beta", which cannot be taken for a subfolder.
    const bool plain = (c.isLetterOrNumber() && c.unicode() < 128) || c == QLatin1Char('.') || c == QLatin1Char('-') ||
                       c == QLatin1Char('_');
    out += plain ? c : QLatin1Char('_');
  }
  // Empty text still gives a name, so a file name built from two parts has something on both sides
  // of its "_".
  return out.isEmpty() ? QStringLiteral("package") : out;
}

// The top of the folder is looked at first, as the cheap and usual place; only then are the
// subfolders searched, stopping at the first match.
bool hasManifest(const QString& folder) {
  if (QFileInfo(QDir(folder).filePath(QStringLiteral("manifest.json"))).isFile()) return true;
  QDirIterator it(folder, {QStringLiteral("manifest.json")}, QDir::Files, QDirIterator::Subdirectories);
  return it.hasNext();
}

// The ticket an install was made from, kept inside the installed folder (so that it comes and
// goes with it).
const QString kTicketRecord = QStringLiteral(".installed_ticket.json");

// The url is left out, so a ticket read back from the record has an empty one. A missing digest is
// written as "", which installedTicket() turns back into none.
QByteArray ticketRecord(const ContentPackTicket& t) {
  return base::dumpJson(base::Json{{"version", base::toStd(t.version)},
                                   {"tier", base::toStd(t.tier)},
                                   {"sha256", base::toStd(t.sha256.value_or(QString()))},
                                   {"signature", base::toStd(t.signature)}});
}

// None stands for a file that cannot be opened, does not parse or holds something other than an
// object. At most 64 KiB are read, so both the ticket record and a manifest have to fit in that.
std::optional<base::Json> readJsonFile(const QString& path) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) return std::nullopt;
  std::optional<base::Json> json = base::parseJson(f.read(64 * 1024));
  if (!json || !json->is_object()) return std::nullopt;
  return json;
}

}  // namespace

// The base class is built before the members, so its message copies both versions before the
// parameters are moved from.
ContentPackOlder::ContentPackOlder(QString offered, QString installed)
    : ContentPackError(QStringLiteral("云端内容包版本 %1 低于已安装的 %2，已保留当前版本").arg(offered, installed)),
      offered_(std::move(offered)),
      installed_(std::move(installed)) {}

ContentPackInstaller::ContentPackInstaller(QString root, Ports ports, QObject* parent)
    : QObject(parent), root_(std::move(root)), ports_(std::move(ports)) {}

QByteArray ContentPackInstaller::trustedKeyFor(bool loopbackBackend) {
  // The variable counts only together with a loopback backend; with any other backend it is
  // ignored, even when set.
  if (loopbackBackend && qEnvironmentVariableIsSet("HZ_PACKAGE_TRUST_KEY"))
    return package::decodeBase64Exactly(qgetenv("HZ_PACKAGE_TRUST_KEY"), package::kSignaturePublicKeyBytes);
  return package::releasePublicKey();
}

bool ContentPackInstaller::ticketIsSigned(const QString& packId, const ContentPackTicket& ticket, const QByteArray& trustedKey) {
  const QByteArray signature = package::decodeBase64Exactly(ticket.signature.toLatin1(), package::kSignatureBytes);
  // The digest's presence is tested first because the message dereferences it; install() later
  // relies on the same test when it compares digests. The url is not part of the signed message,
  // so what binds the downloaded bytes to the ticket is the digest.
  return ticket.sha256 && ticket.sha256->size() == 64 &&
         package::verifyDetached(package::packTicketMessage(packId, ticket.tier, ticket.version, *ticket.sha256), signature,
                                 trustedKey);
}

// The 128 characters include the 16 of the prefix, which leaves 112 for the name. folderOf() joins
// the id to root_ without checks of its own, so the methods that write or delete call this first.
// "official.plugin.a/b" fails on the slash.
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

// Version "1.2.0" and tier "free" give "1.2.0_free.pext". With no version in the ticket or the
// item, the name is "package_free.pext".
QString ContentPackInstaller::packageFileName(const ContentPackTicket& ticket, const QString& itemVersion) {
  const QString version = ticket.version.isEmpty() ? itemVersion : ticket.version;
  return fileNamePart(version) + QLatin1Char('_') + fileNamePart(ticket.tier) + QStringLiteral(".pext");
}

// The path returned when the folder holds no package is not checked, so a caller has to test that
// the file exists.
QString ContentPackInstaller::packagePath(const QString& packId) const {
  // The one package inside the plugin's folder; an install of an earlier version kept it beside.
  const QDir folder(folderOf(packId));
  // Sorting by name makes the choice the same on each call should the folder hold several.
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

// The record wins over the manifest, and only the record can give a digest, signature or tier; a
// ticket made from the manifest has the default tier and no digest.
std::optional<ContentPackTicket> ContentPackInstaller::installedTicket(const QString& packId) const {
  if (!isInstalled(packId)) return std::nullopt;
  const QDir folder(folderOf(packId));
  if (const std::optional<base::Json> record = readJsonFile(folder.filePath(kTicketRecord))) {
    ContentPackTicket t;
    t.version = base::jsonString(*record, "version");
    t.tier = base::jsonString(*record, "tier", t.tier);
    if (const QString sha = base::jsonString(*record, "sha256"); !sha.isEmpty()) t.sha256 = sha;
    t.signature = base::jsonString(*record, "signature");
    return t;
  }
  // Installed by an earlier version of this program: the version its manifest names.
  if (const std::optional<base::Json> manifest = readJsonFile(folder.filePath(QStringLiteral("manifest.json")))) {
    ContentPackTicket t;
    t.version = base::jsonString(*manifest, "version");
    // A manifest without a version gives none rather than an empty ticket, and install() then has
    // nothing to compare with.
    if (!t.version.isEmpty()) return t;
  }
  return std::nullopt;
}

// Both places are tried even if the first fails, and something that was not there counts as
// removed, so a second call also answers true. The install counter does not change.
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

// The signature is not checked here; install() asks for its own ticket and checks that one.
base::Task<std::optional<ContentPackTicket>> ContentPackInstaller::fetchTicket(QString packId) {
  if (!isOfficialPluginId(packId) || !ports_.fetchTicket) co_return std::nullopt;
  auto asking = ports_.fetchTicket(packId);
  const std::optional<ContentPackTicket> ticket = co_await asking;
  co_return ticket;
}

base::Task<> ContentPackInstaller::install(QString packId, std::function<void(double)> onProgress, QString itemVersion,
                                           Choice choice) {
  // This refers to onProgress in the coroutine's frame, and the download's progress callback
  // carries a copy of it, so that callback must not be called once install() has ended. The
  // installer itself must also outlive the task, since its members are used after the waits.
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
  if (!ticketIsSigned(packId, *ticket, ports_.trustedKey)) {
    base::logLine(kTag + QStringLiteral(" 内容包凭据签名无效: ") + packId);
    throw ContentPackError(badPackage);
  }
  // A signed ticket of an older version (an earlier answer replayed, or the server going back)
  // would replace a newer install: only when the user asks for it.
  if (const std::optional<ContentPackTicket> installed = installedTicket(packId);
      installed && !installed->version.isEmpty() && choice != Choice::goBack &&
      HotUpdateService::compareVersions(ticket->version, installed->version) < 0) {
    base::logLine(kTag + QStringLiteral(" 拒绝较旧的内容包: ") + packId + QStringLiteral(" ") + ticket->version +
                  QStringLiteral(" < ") + installed->version);
    throw ContentPackOlder(ticket->version, installed->version);
  }

  QDir().mkpath(root_);
  report(0.05);
  Scratch part(QDir(root_).filePath(QLatin1Char('.') + packId + QStringLiteral(".pext.part")));
  // A part file left by an interrupted run goes first, so that the size and digest below concern
  // this download alone.
  QFile::remove(part.path());
  const qint64 maxBytes = ports_.maxPackageBytes;
  const QString tooLarge = QStringLiteral("扩展包过大，已停止下载");
  const auto progress = [report, maxBytes, tooLarge](qint64 received, qint64 total) {
    // Throwing from the callback is how an oversized transfer is stopped midway, either by the
    // bytes so far or as soon as the announced total is too large.
    if (received > maxBytes || total > maxBytes) throw ContentPackError(tooLarge);
    // The download fills the range from 0.05 to 0.95: half of the bytes give 0.05 + 0.9 * 0.5 =
    // 0.5. The cap holds when more arrives than was announced. Without a total the bar stays where
    // it is.
    if (total > 0) report(std::min(0.95, 0.05 + 0.9 * double(received) / double(total)));
  };
  const QString address = ticket->url;
  const QString partPath = part.path();
  auto downloading = ports_.download(address, partPath, progress);
  const int status = co_await downloading;
  if (status != 200)
    throw ContentPackError(QStringLiteral("云端扩展包下载失败 (HTTP %1)").arg(status));  // the signed address is not shown
  // The file itself is measured, because the progress reports may have been absent or stopped
  // short of the final size.
  const qint64 size = QFileInfo(part.path()).size();
  if (size <= 0) throw ContentPackError(QStringLiteral("云端扩展包内容为空"));
  if (size > maxBytes) throw ContentPackError(tooLarge);
  // The package is read once, into an owner-only copy hashed as it is written; the unpacking
  // reads that copy through the same open file, so a file put at the ".part" path meanwhile
  // is never unpacked.
  const QString root = root_;
  // The work may run on another thread, so it holds copies of the two paths and does not touch the
  // installer.
  QFuture<std::shared_ptr<package::PrivateCopy>> taking = base::runOn(ports_.lane, [partPath, root]() {
    QString error;
    std::shared_ptr<package::PrivateCopy> copy = package::PrivateCopy::take(partPath, root, &error);
    if (!copy) base::logLine(kTag + QStringLiteral(" 读取下载的内容包失败: ") + error);
    return copy;
  });
  const std::shared_ptr<package::PrivateCopy> copy = co_await base::waitFor(std::move(taking));
  // A copy that could not be taken and a wrong digest give the user the same message. Case is
  // ignored because a signed digest may be written in capital hex digits.
  if (!copy || copy->digest().compare(*ticket->sha256, Qt::CaseInsensitive) != 0) throw ContentPackError(badPackage);
  if (ports_.afterStep) ports_.afterStep(QStringLiteral("digest"));

  // Unpacked beside the install; the old install is replaced only after a whole unpack.
  Scratch fresh(QDir(root_).filePath(QLatin1Char('.') + packId + QStringLiteral(".new")));
  // Files left from an interrupted unpack would otherwise mix with the new ones and become part of
  // the install.
  QDir(fresh.path()).removeRecursively();
  QDir().mkpath(fresh.path());
  package::ExtractLimits limits;
  // With links refused, an entry cannot point outside the folder. The total and each single entry
  // share the download's limit, so a small package that swells when unpacked is stopped as well.
  limits.allowLinks = false;
  limits.maxTotalBytes = maxBytes;
  limits.maxEntryBytes = maxBytes;
  const QString dest = fresh.path();
  // Shared with the task on the lane, which fills it in; it is read only after the wait, so the
  // two sides do not touch it at once.
  auto why = std::make_shared<package::ExtractFailure>();
  QFuture<std::optional<QString>> unpacking = base::runOn(ports_.lane, [copy, dest, limits, why]() {
    return package::extractPackageFrom(copy->rewound(), dest, limits, why.get());
  });
  const std::optional<QString> failure = co_await base::waitFor(std::move(unpacking));
  if (failure) {
    base::logLine(kTag + QStringLiteral(" 扩展包解压中止: ") + packId + QStringLiteral(" (") + *failure + QLatin1Char(')'));
    throw ContentPackError(unpackMessage(*why));
  }
  if (!hasManifest(fresh.path())) throw ContentPackError(QStringLiteral("扩展包格式损坏：未在 .pext 中找到 manifest.json"));
  // Written after the unpack, so it replaces a file of that name from the package, and before the
  // renames, so the folder arrives in place with its record.
  if (!base::writeFileAtomic(QDir(fresh.path()).filePath(kTicketRecord), ticketRecord(*ticket)))
    throw ContentPackError(QStringLiteral("扩展包安装失败：无法写入扩展目录"));

  const QString target = folderOf(packId);
  Scratch old(QDir(root_).filePath(QLatin1Char('.') + packId + QStringLiteral(".old")));
  // A rename onto an existing folder fails, so a leftover ".old" has to go before the current
  // install can move there.
  QDir(old.path()).removeRecursively();
  // On a first install there is no target and this step is skipped. If the rename fails, the old
  // install has not moved.
  if (QFileInfo(target).exists() && !QDir().rename(target, old.path()))
    throw ContentPackError(QStringLiteral("扩展包安装失败：无法替换旧版本"));
  if (!QDir().rename(fresh.path(), target)) {
    // Puts the previous install back under its own name, before the end of this scope clears the
    // ".old" path.
    QDir().rename(old.path(), target);
    throw ContentPackError(QStringLiteral("扩展包安装失败：无法写入扩展目录"));
  }
  fresh.keep();
  // The package kept inside its folder, named after its version and tier, is the copy that
  // was checked; one left beside the folder by an earlier install goes.
  const QString kept = QDir(target).filePath(packageFileName(*ticket, itemVersion));
  QFile::remove(kept);
  // The install is already in place here, so failing to keep the package file is logged and does
  // not undo it.
  if (!copy->keepAs(kept)) base::logLine(kTag + QStringLiteral(" 保留内容包文件失败: ") + kept);
  QFile::remove(legacyPackagePath(packId));
  // The counter goes up before the signal, so a slot that reads installRevision() already sees the
  // new number.
  ++revision_;
  report(1.0);
  base::logLine(kTag + QStringLiteral(" 内容包已安装: ") + packId + QStringLiteral(" ") + ticket->version);
  Q_EMIT installed(packId);
}

}  // namespace hz::extensions
