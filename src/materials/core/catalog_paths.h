#pragma once

// Catalog entries come from files and the network: their paths and names are data. These
// checks keep every file they name inside its folder.
#include <QString>

#include <optional>

namespace hz::materials {

// A relative path of plain segments separated by "/": not empty, not absolute, no
// backslash, no NUL, no empty, "." or ".." segment, no trailing "/".
bool isSafeRelPath(const QString& relPath);

// `relPath` joined onto `folder` when it is safe and its cleaned form stays inside it.
std::optional<QString> pathInside(const QString& folder, const QString& relPath);

// A name made into one path component: "/" and "\" become "_", and a name of only dots
// (or none) becomes "_".
QString safeComponent(const QString& name);

// A catalog document's id: `prefix` and the path with / \ : * ? " < > | replaced by "_".
QString catalogDocumentId(const QString& prefix, const QString& relPath);

// A file counts as a PDF when it is longer than 1024 bytes and begins with "%PDF".
bool isValidPdfFile(const QString& path);
bool beginsWithPdf(const QString& path);

}  // namespace hz::materials
