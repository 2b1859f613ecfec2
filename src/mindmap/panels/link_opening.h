#pragma once

// What opening a topic's link may do. A link comes from the document, and documents come
// from other devices and from files, so only web addresses open at once; a local file or
// another scheme is confirmed by the user first, and a file that would run as a program
// (an executable, a script, a desktop launcher) is never handed to the desktop.
#include <QString>
#include <QUrl>

namespace hz::mindmap {

enum class LinkKind {
  web,        // http or https: opened at once
  localFile,  // an absolute path or a file: address: asked first, then the default application
  otherScheme,  // mailto:, ftp:, a custom scheme …: asked first
  invalid,    // blank, relative, or a scheme that carries code (javascript:, data: …): not opened
};

struct LinkTarget {
  LinkKind kind = LinkKind::invalid;
  QUrl url;        // what the desktop receives (web, other scheme, or file URL)
  QString path;    // the local path, for localFile
  QString shown;   // the text shown in the confirmation
};

// Reads a stored link (trimmed); never touches the file system.
LinkTarget classifyLink(const QString& link);

// Whether a local file would run as a program when opened: an executable file, a script or
// program by its suffix, or a desktop launcher. A folder is not one.
bool isRunnableFile(const QString& path);

// How an open request ends, for the caller's message.
enum class LinkOpenOutcome {
  opened,
  cancelled,       // the user declined the confirmation
  refusedRunnable, // a local file that would run as a program
  missingFile,     // a local path that does not exist
  invalidLink,
  failed,          // the desktop could not open it
};

// The messages for the outcomes that are shown (empty for opened and cancelled).
QString linkOutcomeMessage(LinkOpenOutcome outcome);

}  // namespace hz::mindmap
