#pragma once

#include <QByteArray>
#include <QString>
#include <QUrl>

#include <stdexcept>

namespace hz::update {

struct UpdateConfig;

// A failure of the update's download or install with a message for the user as it stands.
// `discardPackage`: the downloaded package is unusable and has to be downloaded again.
class AppUpdateException : public std::runtime_error {
 public:
  explicit AppUpdateException(const QString& message, bool discardPackage = false)
      : std::runtime_error(message.toStdString()), message_(message), discard_(discardPackage) {}
  const QString& message() const { return message_; }
  bool discardPackage() const { return discard_; }

 private:
  QString message_;
  bool discard_;
};

// The package the release manifest offers for this platform, checked.
struct ReleasePackage {
  QString version;    // the entry's version text, e.g. "1.4.1+3"
  QString sha256;     // lower-case hexadecimal
  QUrl url;           // absolute
  QString extension;  // "zip" or "tar.gz"
};

// The member of `platforms` this platform reads.
inline constexpr const char* kManifestPlatformKey = "linux";

// Reads the manifest body fetched from `manifestUrl` and checks its package for `targetVersion`.
// Throws AppUpdateException with the user's message, or std::runtime_error for a body that
// is not a manifest at all.
ReleasePackage readReleaseManifest(const QByteArray& body, const QUrl& manifestUrl, const QString& targetVersion,
                                   const UpdateConfig& config);

// "zip" or "tar.gz" by the end of the URL's path (any case); empty for other formats.
QString packageExtension(const QUrl& url);

}  // namespace hz::update
