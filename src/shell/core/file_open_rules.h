#pragma once

#include "base/atomic_file.h"
#include "base/time.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>

namespace hz::shell {

// A raw path, a quoted path or a file URL as the absolute path of an existing file.
std::optional<QString> normalizeFilePath(const QString& raw);
// The first argument that names an existing file.
std::optional<QString> extractFilePathFromArgs(const QStringList& arguments);

// The files the document editor opens (any case); the mind-map area takes the rest.
inline const QStringList kDocumentFileExtensions = {QStringLiteral(".docx"), QStringLiteral(".md"),
                                                    QStringLiteral(".markdown"), QStringLiteral(".txt")};
bool isDocxPath(const QString& path);

// The last piece of `path` split at "/" or "\", or `fallback` when it is empty.
QString fileNameOf(const QString& path, const QString& fallback = {});
// The file's name without its last extension ("文本文档" without a name).
QString documentTitleFor(const QString& path);
// The file's name without ".qmind" (any case), else without its last extension.
QString mindMapTitleFor(const QString& path);

// A backup: a qmind wrapper whose "backup" member is an object.
bool isBackupWrapper(const QString& text);

// UTF-8, else the locale's encoding, else UTF-8 with replacement characters.
QString decodeFileText(const QByteArray& bytes);

// The text a mind map is saved as: the wrapper read at open time (when it is one) with
// only "mindMap" and "exportedAt" replaced, indented by two spaces; otherwise, or when
// anything in that fails, the editor's document text unchanged.
QString composeSaveBackText(const std::optional<QString>& textReadAtOpen, const QString& documentJson,
                            const base::Timestamp& now);

// Replaces the user's file crash-safely (temporary file, then rename), keeping its
// permissions and following a symbolic link to its target. The error text, or nothing.
std::optional<QString> writeUserFile(const QString& path, const QString& text,
                                     const base::AtomicWriteOptions& options = {});

}  // namespace hz::shell
