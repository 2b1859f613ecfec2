#pragma once

// The install of the official content packs (the trainers' banks): the pack's ticket, the
// package streamed to a ".part" file and checked against the ticket's digest, unpacked into a
// fresh folder that replaces the old install only once the whole unpack succeeded. Every
// finished install raises the install counter, which the banks compare to reload.
#include "base/task.h"

#include <QObject>
#include <QString>

#include <functional>
#include <optional>
#include <stdexcept>

namespace hz::extensions {

struct ContentPackTicket {
  QString version;
  QString url;
  std::optional<QString> sha256;
};

// An install that failed, with the message for the user.
class ContentPackError : public std::runtime_error {
 public:
  explicit ContentPackError(const QString& message) : std::runtime_error(message.toStdString()), message_(message) {}
  const QString& message() const { return message_; }

 private:
  QString message_;
};

class ContentPackInstaller : public QObject {
  Q_OBJECT
 public:
  struct Ports {
    std::function<base::Task<std::optional<ContentPackTicket>>(QString packId)> fetchTicket;
    // Streams `url` into `file`; reports (received, total); throws on a transport error.
    // Answers the HTTP status.
    std::function<base::Task<int>(QString url, QString file, std::function<void(qint64, qint64)> progress)> download;
  };
  // `root` is "<application support>/extensions".
  ContentPackInstaller(QString root, Ports ports, QObject* parent = nullptr);

  static bool isOfficialContentPack(const QString& id);
  int installRevision() const { return revision_; }
  const QString& root() const { return root_; }
  QString folderOf(const QString& packId) const;
  bool isInstalled(const QString& packId) const;

  // Throws ContentPackError; the working install stays when anything fails.
  base::Task<> install(QString packId, std::function<void(double)> onProgress = {});

 Q_SIGNALS:
  void installed(const QString& packId);

 private:
  QString root_;
  Ports ports_;
  int revision_ = 0;
};

}  // namespace hz::extensions
