#pragma once

// A study space (notebook) of the assistant: its sources, its studio artifacts and an
// optional summary. Stored as JSON in the account's preferences and mirrored to the cloud.
#include "base/json_fwd.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace hz::assistant {

// One source of a notebook.
struct NotebookSourceItem {
  QString id;
  QString title = QStringLiteral("未命名资料");
  std::optional<QString> localPath;
  QString fileType = QStringLiteral("pdf");  // extension, or "text", "web", "video", "mindmap"
  qint64 fileSize = 0;
  int chunkCount = 0;
  QString status = QStringLiteral("ready");  // "processing", "ready" or "error"
  bool isSelected = true;
  std::optional<QString> bookTitle;
  std::optional<QString> chapterTitle;
  std::optional<QString> nodeTitle;
  QDateTime createdAt;
  std::optional<QString> url;
  std::optional<QString> summary;
  QStringList suggestedQuestions;

  static NotebookSourceItem fromJson(const base::Json& json);
  base::Json toJson() const;
  // A new item in which only these may change; every other field is copied.
  NotebookSourceItem copyWith(std::optional<int> chunkCount = std::nullopt, std::optional<bool> isSelected = std::nullopt,
                              std::optional<QString> status = std::nullopt) const;
  bool operator==(const NotebookSourceItem&) const = default;
};

// One studio result.
struct NotebookStudioArtifact {
  QString id;
  QString title = QStringLiteral("未命名内容");
  QString type = QStringLiteral("note");  // quiz, flashcard, report, datatable, presentation, infographic, note
  std::optional<QString> refId;
  std::optional<QString> bookTitle;
  std::optional<QString> chapterTitle;
  std::optional<QString> nodeTitle;
  QString content;
  int sourceCount = 1;
  QDateTime createdAt;
  bool isUnread = false;

  static NotebookStudioArtifact fromJson(const base::Json& json);
  base::Json toJson() const;
  bool operator==(const NotebookStudioArtifact&) const = default;
};

struct Notebook {
  QString id;
  QString title = QStringLiteral("未命名笔记本");
  std::optional<QString> description;
  std::optional<QString> emoji;
  std::optional<QString> summary;
  QStringList suggestedQuestions;
  std::vector<NotebookSourceItem> sources;
  std::vector<NotebookStudioArtifact> artifacts;  // newest first
  QDateTime createdAt;
  QDateTime updatedAt;

  // Throws on a member of the wrong type (the whole list then counts as unreadable).
  static Notebook fromJson(const base::Json& json);
  base::Json toJson() const;
  bool operator==(const Notebook&) const = default;

  // The selected sources, in the notebook's order.
  std::vector<NotebookSourceItem> selectedSources() const;
};

// Date-times as stored: ISO-8601 local time without zone, with fractional seconds; read
// leniently (missing or unparsable gives now).
QString notebookTimeText(const QDateTime& time);
QDateTime parseNotebookTime(const base::Json& value);

}  // namespace hz::assistant
