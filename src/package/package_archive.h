#pragma once

// Unpacking a downloaded package (an update of the application, an extension) with every
// entry checked before anything is written for it. Used by the host and the application.
#include <QString>

#include <optional>

namespace hz::package {

struct ExtractLimits {
  qint64 maxEntries = 20000;
  // One file may take the whole budget: a library built with debugging aids passes 1 GiB.
  qint64 maxEntryBytes = 2LL << 30;
  qint64 maxTotalBytes = 2LL << 30;
  // Contained symbolic links (an application's library names); a package of data has none.
  bool allowLinks = true;
};

// An entry name made safe to join to the extraction folder: "./" and empty parts dropped;
// nothing for an absolute name, a ".." part or a name that is empty once cleaned.
std::optional<QString> cleanEntryName(const QString& name);

// Whether a symbolic link's target stays inside the folder from wherever the link lies:
// relative and without ".." parts (so no chain of links can climb out either).
bool isContainedLinkTarget(const QString& target);

// Why an unpack stopped, for a message in the user's language (the returned text is for logs).
struct ExtractFailure {
  enum class Kind {
    unreadable,   // not an archive this reader opens
    damaged,      // an entry or the archive's structure does not read
    unsafeName,   // an absolute name, a ".." part, an empty name
    notAllowed,   // a hard link, a link where none are allowed, a device or pipe, a folder over a file
    tooLarge,     // past the limits on entries or bytes
    notWritten,   // the folder did not take a file
  };
  Kind kind = Kind::damaged;
  QString entry;  // the entry at fault, when there is one
};

// Unpacks a .tar.gz or .zip package into `dest`, an empty folder. Every entry is checked
// before anything is written for it: names as above, regular files, folders and contained
// symbolic links only (no hard links, devices or pipes), nothing written through a link, no
// name twice, and the limits on entries and sizes (counted on the bytes actually written).
// Returns nothing on success, else why it stopped (and `why`, when given, says what kind).
std::optional<QString> extractPackage(const QString& archivePath, const QString& dest, const ExtractLimits& limits = {},
                                      ExtractFailure* why = nullptr);
// The same, read through an open descriptor from where it stands (a PrivateCopy's rewound()).
std::optional<QString> extractPackageFrom(int descriptor, const QString& dest, const ExtractLimits& limits = {},
                                          ExtractFailure* why = nullptr);

}  // namespace hz::package
