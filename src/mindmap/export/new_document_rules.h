#pragma once

#include "base/json_fwd.h"
#include "mindmap/export/mind_map_file.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace hz::mindmap {

inline const QString kDefaultStudyFolder = QStringLiteral("我的学习");
inline const QString kUntitledMap = QStringLiteral("未命名思维簿");
inline const QString kUntitledWordNote = QStringLiteral("未命名Word笔记");

// The knowledge-base folders offered for a new cloud map, from the folder records of the note
// store: names that are not system folders, "我的学习" first when the records lack it.
QStringList offeredFolderNames(const base::Json& records);

// Where local documents of an account go: <documents>/solvane/users/<scope>.
QString defaultLocalDocumentsFolder(const QString& documentsDir, const QString& scope);

// A new Word note: its title (without ".docx"), whether it is a local file, and the file.
struct WordNoteConfig {
  QString title;
  bool isLocal = false;
  std::optional<QString> filePath;
};
// A local Word note in `directory`: the typed title trimmed (or "未命名Word笔记"), the file
// named after it with ".docx" (not doubled) and kept inside `directory`. None without a
// directory.
std::optional<WordNoteConfig> localWordNoteConfig(const QString& directory, const QString& typedTitle);
WordNoteConfig cloudWordNoteConfig(const QString& typedTitle);

// Creates the empty file of a new local note unless a file is there already (which is left
// as it is), with its missing parent folders. False with `error` on failure.
bool createEmptyFileIfMissing(const QString& path, QString* error = nullptr);

// What the new-document wizard answers: a map's configuration, or a Word note.
struct NewDocumentChoice {
  std::optional<MindMapCreationConfig> mindMapConfig;
  std::optional<QString> title;  // Word note only
  bool isLocal = false;          // Word note only; a map's configuration says where it goes
  std::optional<QString> filePath;
};

}  // namespace hz::mindmap
