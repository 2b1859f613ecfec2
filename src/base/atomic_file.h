#pragma once

#include <QByteArray>
#include <QString>

#include <functional>

namespace hz::base {

struct AtomicWriteOptions {
  QString tmpSuffix = QStringLiteral(".tmp");
  // Runs after the temporary file is complete and before it replaces the target.
  // Tests use it to stop a write half-way.
  std::function<bool()> beforeRename;
};

// Writes `data` to `<path><suffix>`, flushes it to disk and renames it over `path`.
// The target is either the old or the new content, never a mix. Like every file the
// helpers here write, it is readable and writable by its owner only (0600).
bool writeFileAtomic(const QString& path, const QByteArray& data, QString* error = nullptr,
                     const AtomicWriteOptions& options = {});

bool writeTextFileAtomic(const QString& path, const QString& text, QString* error = nullptr);

// Appends with one write(2) on a file opened with O_APPEND; used where whole blocks
// from several writers must not interleave.
bool appendWholeBlock(const QString& path, const QByteArray& block);

// Empties a file (creates it when missing). Returns false when it cannot.
bool truncateFile(const QString& path);

// Writes a generated file (content built for the stand-in, build outputs) in place of the old
// one, making its folders; no flush to disk, as the generator can simply be run again.
// Throws std::runtime_error when it cannot be written.
void writeGeneratedFile(const QString& path, const QByteArray& bytes);

}  // namespace hz::base
