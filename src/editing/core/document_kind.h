#pragma once

#include <QString>

#include <optional>

namespace hz::editing {

// What kind of document an editor edits, as the shared editing frame names it to the user,
// to the recovery service and in the log.
struct DocumentKind {
  // The recovery service's document type ("mind_map").
  QString docType;
  // Recovery session ids start with it and "_" ("mindmap").
  QString sessionPrefix;
  // What the user calls one such document ("导图"): "这份导图", "此导图".
  QString noun;
  // The editor's name in log lines ("MindMap" gives "[MindMapEditor] ").
  QString logName;

  QString editorTag() const { return QLatin1Char('[') + logName + QStringLiteral("Editor] "); }
  QString autoSaveTag() const { return QLatin1Char('[') + logName + QStringLiteral("AutoSave] "); }
};

// What names an open document: its kind, its title and where it sits in the book.
struct DocumentNames {
  DocumentKind kind;
  QString title;
  std::optional<QString> nodeTitle;
  std::optional<QString> bookTitle;
  std::optional<QString> chapterTitle;
};

}  // namespace hz::editing
