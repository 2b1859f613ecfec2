#pragma once

// File handling of the backup store (internal).
#include <QByteArray>
#include <QString>

#include <optional>

namespace hz::mindmap {
struct MindMapBackup;
}  // namespace hz::mindmap

namespace hz::mindmap::backup_files {

// Reads and verifies one version file for `scope`; none when it is not a version of it.
std::optional<MindMapBackup> decodeVersion(const QByteArray& text, const QString& scope, const QString& path);

// Creates `folder` and the missing folders between `root` and it, owner-only.
bool makeOwnerOnlyFolders(const QString& root, const QString& folder, QString* error = nullptr);
std::optional<QByteArray> readWholeFile(const QString& path);
// Writes a new owner-only temporary file (ending in ".tmp") in `folder`, flushed to disk.
QString writeTemporary(const QString& folder, const QByteArray& bytes, QString* error);

enum class PlaceResult { placed, taken, failed };
// Renames `from` to `to` only when no file of that name exists at that moment.
PlaceResult placeWithoutReplacing(const QString& from, const QString& to, QString* error);
bool replaceFile(const QString& from, const QString& to, QString* error);

// "<node>-YYYY-MM-DD.qmind" (attempt 0), "<node>-YYYY-MM-DD-hh-mm-ss-mmmuuu.qmind" (1), then
// the latter with "-2", "-3", … before the extension, in local time.
QString versionFileName(const QString& safeNode, qint64 revision, int attempt);
// Removes `folder` and its parents while they are empty and lie below `scopeFolder`.
void removeEmptyParents(const QString& folder, const QString& scopeFolder);

// What identifies a file's current content without reading it.
struct FileStamp {
  quint64 device = 0;
  quint64 inode = 0;
  qint64 size = 0;
  qint64 modifiedNs = 0;
  qint64 changedNs = 0;
  bool operator==(const FileStamp&) const = default;
};
std::optional<FileStamp> stampOf(const QString& path);

}  // namespace hz::mindmap::backup_files
