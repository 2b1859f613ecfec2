#pragma once

// The install of the official plugins' packages (the trainers' content packs and the other
// official plugins): the package's ticket, whose digest the release key signs, the package
// streamed to a ".part" file under a size limit, taken in once into an owner-only copy that is
// checked against that digest and unpacked through the same open file into a fresh folder,
// which replaces the old install only once the whole unpack succeeded. A ticket older than the
// installed version (an earlier answer replayed, or a server going back) is refused unless the
// user asks to go back. Every finished install raises the install counter, which the banks
// compare to reload.
#include "base/task.h"

#include <QObject>
#include <QString>

#include <functional>
#include <optional>
#include <stdexcept>

namespace hz::base { class Lane; }

namespace hz::extensions {

struct ContentPackTicket {
  QString version;
  QString url;
  std::optional<QString> sha256;
  QString tier = QStringLiteral("free");
  // Base64 of the release key's signature over the ticket (package::packTicketMessage).
  QString signature;
};

// An install that failed, with the message for the user.
class ContentPackError : public std::runtime_error {
 public:
  explicit ContentPackError(const QString& message) : std::runtime_error(message.toStdString()), message_(message) {}
  const QString& message() const { return message_; }

 private:
  QString message_;
};

// The server offers an older version than the one installed: refused, unless the user asks
// to go back.
class ContentPackOlder : public ContentPackError {
 public:
  ContentPackOlder(QString offered, QString installed);
  const QString& offered() const { return offered_; }
  const QString& installedVersion() const { return installed_; }

 private:
  QString offered_;
  QString installed_;
};

class ContentPackInstaller : public QObject {
  Q_OBJECT
 public:
  struct Ports {
    std::function<base::Task<std::optional<ContentPackTicket>>(QString packId)> fetchTicket;
    // Streams `url` into `file`; reports (received, total); throws on a transport error.
    // Answers the HTTP status.
    std::function<base::Task<int>(QString url, QString file, std::function<void(qint64, qint64)> progress)> download;
    // The public key tickets must be signed with (the release key's, package::releasePublicKey).
    QByteArray trustedKey;
    // The largest package downloaded, and the most its unpacked files may take.
    qint64 maxPackageBytes = 512LL << 20;
    // Where packages are hashed and unpacked; on this thread without.
    base::Lane* lane = nullptr;
    // Told after each step of an install ("digest"), on this thread; tests act there.
    std::function<void(const QString& step)> afterStep;
  };
  // `root` is "<application support>/extensions".
  ContentPackInstaller(QString root, Ports ports, QObject* parent = nullptr);

  // The release key; with a backend on this machine (the stand-in), the key named by
  // HZ_PACKAGE_TRUST_KEY (base64) instead, when it is set.
  static QByteArray trustedKeyFor(bool loopbackBackend);
  // Whether the release key `trustedKey` signed the ticket for the pack: its id, tier, version
  // and digest (a digest of 64 hex digits).
  static bool ticketIsSigned(const QString& packId, const ContentPackTicket& ticket, const QByteArray& trustedKey);
  // "official.plugin." followed by one plain name: an id that may name a folder.
  static bool isOfficialPluginId(const QString& id);
  int installRevision() const { return revision_; }
  const QString& root() const { return root_; }
  QString folderOf(const QString& packId) const;
  // The package file kept inside the unpacked folder, "<version>_<tier>.pext" (the item's own
  // version when the ticket names none); the one an earlier install kept beside the folder
  // when there is none inside.
  QString packagePath(const QString& packId) const;
  static QString packageFileName(const ContentPackTicket& ticket, const QString& itemVersion);
  bool isInstalled(const QString& packId) const;
  // The ticket of the package installed for the id (kept with the install), or one made of the
  // version its manifest names for an install of an earlier version of this program.
  std::optional<ContentPackTicket> installedTicket(const QString& packId) const;

  // Whether an install may go back to an older version than the installed one.
  enum class Choice { keepNewer, goBack };

  // The server's current ticket for a pack; none when it cannot be had.
  base::Task<std::optional<ContentPackTicket>> fetchTicket(QString packId);
  // Throws ContentPackError (ContentPackOlder for an older version, unless `choice` goes
  // back); the working install stays when anything fails. `itemVersion` names the package
  // when the ticket has no version.
  base::Task<> install(QString packId, std::function<void(double)> onProgress = {}, QString itemVersion = {},
                       Choice choice = Choice::keepNewer);
  // Removes the unpacked folder and the package; false when something stayed.
  bool uninstall(const QString& packId);

 Q_SIGNALS:
  void installed(const QString& packId);

 private:
  QString legacyPackagePath(const QString& packId) const;

  QString root_;
  Ports ports_;
  int revision_ = 0;
};

}  // namespace hz::extensions
