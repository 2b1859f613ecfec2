#pragma once

#include "package/package_archive.h"

#include <QByteArray>
#include <QString>

#include <functional>

namespace hz::runner {

using package::ExtractLimits;
using package::cleanEntryName;
using package::extractPackage;
using package::isContainedLinkTarget;

// What the application asks to install.
struct InstallRequest {
  QString path;
  QString version;
  QString sha256;
};

// Where this program is installed and what it trusts.
struct InstallSite {
  QString updatesDir;         // the application's app_updates folder; packages only from here
  QString runningVersionDir;  // <prefix>/versions/<version>+<build> of this program; empty when not installed
  QByteArray publicKey;       // the release key's public half
  ExtractLimits limits;
  int keepPrevious = 2;       // earlier versions kept beside the new one
  // Runs after the step named ("digest", "signature") has passed; tests change the
  // package's file there.
  std::function<void(const QString& step)> afterStep;
};

struct InstallOutcome {
  bool ok = false;
  QString message;        // why not, for the user
  QString detail;         // more for the log
  QString newVersionDir;
  QString newRunner;
};

// Takes a package in: its place; its bytes, read once into an owner-only copy that the
// digest, the signature and the unpacking all use; its contents unpacked into a
// staging folder with every entry checked, its bundle.json (same id, newer version); then
// moves it into versions/ and points `current` at it with one rename. Older versions past
// `keepPrevious` are removed. Any failure leaves `current` as it was. Runs off the main thread.
InstallOutcome installPackage(const InstallRequest& request, const InstallSite& site);

// Compares texts with their runs of digits by value ("2.10" > "2.9"), other characters by
// character; a text that begins the other is the lower.
int compareNumericText(const QString& a, const QString& b);

// The version rule: the new version must be at least the requested one and newer than the
// running one (higher, or the same text with a higher build). An empty message: accepted.
QString checkVersionRule(const QString& requested, const QString& newShort, const QString& newBuild,
                         const QString& currentShort, const QString& currentBuild);

}  // namespace hz::runner
