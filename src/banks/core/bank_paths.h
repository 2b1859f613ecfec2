#pragma once

// Paths that come from data (a question's imagePath, a remembered user file) are used only
// inside the folder they belong to.
#include <QString>
#include <QUrl>

#include <optional>

namespace hz::banks {

// A relative path of plain segments: not absolute, no "." or ".." segment, no empty segment,
// no backslash or NUL, not longer than the file system takes.
bool isPlainRelativePath(const QString& path);

// The file `relPath` names under `folder`, or none when it would lie elsewhere.
std::optional<QString> fileUnder(const QString& folder, const QString& relPath);

// Whether the absolute `path` lies inside `folder` (below it, not the folder itself), also
// after following links of the parts that exist.
bool isInsideFolder(const QString& folder, const QString& path);

// Pictures are fetched over https, or over plain http from this computer only (the stand-in).
bool isAcceptablePictureAddress(const QUrl& url);

}  // namespace hz::banks
