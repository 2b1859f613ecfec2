/*
 * Takes an update package through a chain of checks and, if all pass, makes it the current
 * version. The digest, the signature and the unpacking work on one private copy, so the bytes
 * checked are the bytes installed. Unpacking goes to a staging folder beside the installed
 * versions; the result is moved into place by a rename, and a second rename switches the current
 * link. A refusal returns at once with a message and, in most cases, a detail. Runs on the same
 * folders must not overlap, as each clears the temporary folders it finds there.
 */
#include "update_intake.h"

#include "package/private_copy.h"
#include "package_signature.h"
#include "platform/package_info.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QUuid>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <optional>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace hz::runner {

namespace {

const QString kBadPath = QStringLiteral("安装包路径无效");
const QString kDigestMismatch = QStringLiteral("安装包校验失败，请重新下载");
const QString kUnpackFailed = QStringLiteral("新版应用解包失败");
const QString kNoSingleApp = QStringLiteral("更新包没有唯一的应用程序");
const QString kNotOurs = QStringLiteral("所选应用不是衡知册安装包");
const QString kNoReleaseSignature = QStringLiteral("当前应用没有可用于自动更新的发行签名");
const QString kCannotVerify = QStringLiteral("无法验证当前应用签名");
const QString kBadSignature = QStringLiteral("新版应用的签名校验未通过，已保留当前版本");

InstallOutcome refuse(const QString& message, const QString& detail = {}) {
  InstallOutcome o;
  o.message = message;
  o.detail = detail;
  return o;
}

QString uuidText() { return QUuid::createUuid().toString(QUuid::WithoutBraces); }

// Call it straight after the failing call, before another one changes errno.
QString errnoText() { return QString::fromLocal8Bit(std::strerror(errno)); }

// Text that is not a whole number, or does not fit 64 bits, counts as 0: "12a" gives 0, "+7" gives
// 7.
qint64 buildNumber(const QString& text) {
  static const QRegularExpression number(QStringLiteral("^[+-]?[0-9]+$"));
  if (!number.match(text).hasMatch()) return 0;
  bool ok = false;
  const qint64 n = text.toLongLong(&ok);
  return ok ? n : 0;
}

// The package's own path: symbolic links resolved, also for a file that is missing.
QString resolvedPath(const QString& path) {
  const QFileInfo info(path);
  if (info.exists()) return info.canonicalFilePath();
  // canonicalFilePath is empty for a missing file, so the parent is resolved and the name put
  // back; the folder comparison in installPackage then works for it too.
  const QString parent = QFileInfo(info.absolutePath()).canonicalFilePath();
  return parent.isEmpty() ? QString() : parent + QLatin1Char('/') + info.fileName();
}

QString packageExtension(const QString& path) {
  const QString lower = QFileInfo(path).fileName().toLower();
  if (lower.endsWith(QLatin1String(".zip"))) return QStringLiteral("zip");
  if (lower.endsWith(QLatin1String(".tar.gz"))) return QStringLiteral("tar.gz");
  return {};
}

bool isRealDir(const QString& path) {
  const QFileInfo info(path);
  // isDir follows links, hence the separate question.
  return info.isDir() && !info.isSymLink();
}

// An application folder: a real folder with its bundle.json.
bool isApplicationDir(const QString& path) {
  const QFileInfo bundle(path + QStringLiteral("/bundle.json"));
  return isRealDir(path) && bundle.isFile() && !bundle.isSymLink();
}

// Old versions beyond `keep`, newest first; the running one always stays.
void pruneVersions(const QString& versionsDir, const QString& fresh, const QString& running, int keep) {
  QStringList others;
  for (const QString& name : QDir(versionsDir).entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::NoSymLinks)) {
    const QString path = QDir(versionsDir).filePath(name);
    // The new version is left out before counting, so it does not use up one of the kept places.
    if (name.startsWith(QLatin1Char('.')) || path == fresh) continue;
    others << name;
  }
  // By value, so that "1.10.0+3" ranks as newer than "1.9.0+8", which plain text order would
  // reverse.
  std::sort(others.begin(), others.end(), [](const QString& a, const QString& b) { return compareNumericText(a, b) > 0; });
  // With keep at 2 and 1.4, 1.3, 1.2 and 1.1 in the list, the loop starts at 1.2.
  for (int i = keep; i < others.size(); ++i) {
    const QString path = QDir(versionsDir).filePath(others[i]);
    // Compared by real path, as the two may be spelled differently. Sparing the running version
    // removes no other in its place, so one more than keep can remain.
    if (QFileInfo(path).canonicalFilePath() == QFileInfo(running).canonicalFilePath()) continue;
    QDir(path).removeRecursively();
  }
}

}  // namespace

// Walks both texts together. For "2.10" and "2.9" the "2" and the "." match, then "10" beats "9"
// and the result is 1. Zero means equal by value, not the same text: "1.02" and "1.2" give 0.
int compareNumericText(const QString& a, const QString& b) {
  qsizetype i = 0, j = 0;
  const auto isDigit = [](QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); };
  while (i < a.size() && j < b.size()) {
    if (isDigit(a[i]) && isDigit(b[j])) {
      qsizetype ei = i, ej = j;
      while (ei < a.size() && isDigit(a[ei])) ++ei;
      while (ej < b.size() && isDigit(b[ej])) ++ej;
      QStringView x = QStringView(a).mid(i, ei - i), y = QStringView(b).mid(j, ej - j);
      while (x.size() > 1 && x.front() == QLatin1Char('0')) x = x.mid(1);
      while (y.size() > 1 && y.front() == QLatin1Char('0')) y = y.mid(1);
      // Without leading zeros the longer run is the larger number, and runs of equal length
      // compare as text. Nothing is converted, so long runs cannot overflow.
      if (x.size() != y.size()) return x.size() < y.size() ? -1 : 1;
      const int c = x.compare(y);
      if (c != 0) return c < 0 ? -1 : 1;
      i = ei;
      j = ej;
      continue;
    }
    if (a[i] != b[j]) return a[i] < b[j] ? -1 : 1;
    ++i;
    ++j;
  }
  // What is left over decides: "1.2.0" is higher than "1.2".
  if (i < a.size()) return 1;
  if (j < b.size()) return -1;
  return 0;
}

QString checkVersionRule(const QString& requested, const QString& newShort, const QString& newBuild,
                         const QString& currentShort, const QString& currentBuild) {
  // Only the leading digits and dots of the request count: "2.1.0-beta" asks for at least "2.1.0".
  qsizetype n = 0;
  while (n < requested.size() &&
         ((requested[n] >= QLatin1Char('0') && requested[n] <= QLatin1Char('9')) || requested[n] == QLatin1Char('.')))
    ++n;
  const QString wanted = requested.left(n);
  if (compareNumericText(newShort, wanted) < 0) return QStringLiteral("所选应用低于待更新版本，请选择刚下载的安装包");
  if (compareNumericText(newShort, currentShort) > 0) return {};
  // Needs the same text, not just the same value: 2.1.0 build 41 may replace 2.1.0 build 40, but
  // "2.01.0" may not replace "2.1.0" on its build.
  if (newShort == currentShort && buildNumber(newBuild) > buildNumber(currentBuild)) return {};
  return QStringLiteral("所选应用版本不高于当前版本，请选择刚下载的新版应用");
}

InstallOutcome installPackage(const InstallRequest& request, const InstallSite& site) {
  // 1. Only a package inside the application's own update folder, by its real path.
  const QString folder = QFileInfo(site.updatesDir).canonicalFilePath();
  // A relative path becomes empty here and is refused below.
  const QString package = QFileInfo(request.path).isAbsolute() ? resolvedPath(request.path) : QString();
  // The added slash keeps out a neighbour whose name merely begins like the folder's, such as
  // app_updates-old beside app_updates.
  if (folder.isEmpty() || package.isEmpty() || !package.startsWith(folder + QLatin1Char('/')) ||
      packageExtension(package).isEmpty()) {
    return refuse(kBadPath, request.path);
  }

  // 2. The digest the application checked, of the bytes taken in.
  for (const QString& stale : QDir(folder).entryList({QStringLiteral(".intake-*")}, QDir::Dirs | QDir::Hidden | QDir::NoSymLinks))
    QDir(QDir(folder).filePath(stale)).removeRecursively();
  // One owner-only copy, read through one descriptor: a file swapped in at the package's
  // path meanwhile never reaches the checks or the unpacking.
  QString copyError;
  const std::unique_ptr<package::PrivateCopy> copy = package::PrivateCopy::take(package, folder, &copyError);
  if (!copy) return refuse(copyError == package::kNotRegularFile ? kBadPath : copyError, package);
  // Only the request's side is lowered, so the copy's digest has to be in lower case.
  if (copy->digest() != request.sha256.toLower()) return refuse(kDigestMismatch, package);
  if (site.afterStep) site.afterStep(QStringLiteral("digest"));

  // 3. Only an installed copy replaces itself, and only with a package its key signed.
  const auto running = platform::PackageInfo::readBundle(site.runningVersionDir);
  if (site.runningVersionDir.isEmpty() || !running) return refuse(kNoReleaseSignature, site.runningVersionDir);
  if (site.publicKey.size() != kPublicKeyBytes) return refuse(kCannotVerify);
  QFile sigFile(package + QStringLiteral(".sig"));
  QByteArray signature;
  // One byte more than a signature has, so that an overlong file shows by its length instead of
  // being cut to fit. A missing file leaves the signature empty.
  if (sigFile.open(QIODevice::ReadOnly)) signature = sigFile.read(kDetachedSignatureBytes + 1);
  if (!verifyPackageSignature(copy->path(), signature, site.publicKey)) return refuse(kBadSignature, package);
  if (site.afterStep) site.afterStep(QStringLiteral("signature"));

  // 4. Unpack beside the installed versions, so the move into place is a rename.
  const QString versionsDir = QFileInfo(running->versionDir).absolutePath();
  const QString prefix = QFileInfo(versionsDir).absolutePath();
  // Asked before anything is removed or created there, so a program run from another layout leaves
  // its surroundings alone.
  if (QFileInfo(versionsDir).fileName() != QLatin1String("versions")) return refuse(kNoReleaseSignature, versionsDir);
  for (const QString& stale : QDir(versionsDir).entryList({QStringLiteral(".staging-*")}, QDir::Dirs | QDir::Hidden | QDir::NoSymLinks))
    QDir(QDir(versionsDir).filePath(stale)).removeRecursively();
  const QString staging = QDir(versionsDir).filePath(QStringLiteral(".staging-") + uuidText());
  if (!QDir().mkdir(staging)) return refuse(kUnpackFailed, QStringLiteral("cannot create ") + staging);
  // Removes the staging folder on every return from here on, success included; by then the
  // application has been moved out of it.
  struct Cleanup {
    QString path;
    ~Cleanup() {
      if (!path.isEmpty()) QDir(path).removeRecursively();
    }
  } cleanup{staging};
  if (auto error = package::extractPackageFrom(copy->rewound(), staging, site.limits)) return refuse(kUnpackFailed, *error);

  // 5. Exactly one application folder at the top (other entries beside it are left out;
  // one in a sub-folder is not looked for), with this application's bundle.json.
  QStringList apps;
  const QStringList top = QDir(staging).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
  for (const QString& entry : top)
    if (isApplicationDir(QDir(staging).filePath(entry))) apps << entry;
  if (apps.size() != 1) return refuse(kNoSingleApp, top.join(QLatin1Char(',')));
  const QString unpacked = QDir(staging).filePath(apps.first());
  const auto bundle = platform::PackageInfo::readBundle(unpacked);
  const QFileInfo runner(unpacked + QStringLiteral("/bin/Runner"));
  // The id ties the package to the running application; the runner must be a real executable file,
  // as it is the program named in the outcome.
  if (!bundle || bundle->id != running->id || !runner.isFile() || runner.isSymLink() || !runner.isExecutable())
    return refuse(kNotOurs, unpacked);
  const QString name = bundle->versionAndBuild();
  // The name becomes a folder and part of a link's target, so it may hold no slash. It may not
  // begin with a dot either, which keeps it apart from the .staging- folders that a run clears.
  // "1.4.0+12" passes, "../x+1" does not.
  static const QRegularExpression safeName(QStringLiteral("^[0-9A-Za-z_-][0-9A-Za-z._-]*\\+[0-9A-Za-z._-]+$"));
  if (!safeName.match(name).hasMatch()) return refuse(kNotOurs, name);
  // Compares what the unpacked bundle says of itself; the version in the request serves only as a
  // lower limit.
  const QString rule = checkVersionRule(request.version, bundle->version, bundle->build, running->version, running->build);
  if (!rule.isEmpty()) return refuse(rule, name);

  // 6. Into versions/, then `current` swapped by renaming a new link over it.
  const QString dest = QDir(versionsDir).filePath(name);
  QString aside;
  // exists follows links and is false for a dangling one, so the link itself is asked about too.
  if (QFileInfo(dest).exists() || QFileInfo(dest).isSymLink()) {
    // rename cannot replace a folder that has contents, so the old one steps aside first. Its name
    // begins with .staging-, so a later run clears it if this one is cut short.
    aside = QDir(versionsDir).filePath(QStringLiteral(".staging-old-") + uuidText());
    if (::rename(QFile::encodeName(dest).constData(), QFile::encodeName(aside).constData()) != 0)
      return refuse(errnoText(), dest);
  }
  if (::rename(QFile::encodeName(unpacked).constData(), QFile::encodeName(dest).constData()) != 0) {
    // Read before the rename back, which may change errno.
    const QString error = errnoText();
    if (!aside.isEmpty()) ::rename(QFile::encodeName(aside).constData(), QFile::encodeName(dest).constData());
    return refuse(error, dest);
  }
  if (!aside.isEmpty()) QDir(aside).removeRecursively();
  // symlink fails on a name that exists, so the link is made under a fresh name. Renaming it over
  // current is atomic: whoever opens current finds the old version or the new one, with no gap
  // between.
  const QString link = QDir(prefix).filePath(QStringLiteral(".current-") + uuidText());
  // Relative to the link's own folder, so the link still holds if the whole prefix is moved.
  const QByteArray linkTarget = QFile::encodeName(QStringLiteral("versions/") + name);
  if (::symlink(linkTarget.constData(), QFile::encodeName(link).constData()) != 0 ||
      ::rename(QFile::encodeName(link).constData(), QFile::encodeName(QDir(prefix).filePath(QStringLiteral("current"))).constData()) != 0) {
    const QString error = errnoText();
    QFile::remove(link);
    // A version that could not be made current is not left among the installed ones.
    QDir(dest).removeRecursively();
    return refuse(error, QStringLiteral("cannot switch current"));
  }

  // 7. Two earlier versions stay for going back; older ones go.
  pruneVersions(versionsDir, dest, running->versionDir, site.keepPrevious);

  InstallOutcome ok;
  ok.ok = true;
  ok.newVersionDir = dest;
  // Names the version's own folder rather than current, so the path still means this version after
  // a later switch.
  ok.newRunner = dest + QStringLiteral("/bin/Runner");
  return ok;
}

}  // namespace hz::runner
