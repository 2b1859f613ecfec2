/*
 * Holds the rules for creating a document: which knowledge-base folders are offered, where local
 * files go, and how typed text becomes a title and a path. Local Word notes use the same
 * safeFileName and fileInFolder steps as local maps. The configurations are plain values; the disk
 * changes only in createEmptyFileIfMissing.
 */
#include "mindmap/export/new_document_rules.h"

#include "base/atomic_file.h"
#include "base/json.h"

#include <QDir>
#include <QFileInfo>

namespace hz::mindmap {

QStringList offeredFolderNames(const base::Json& records) {
  static const QStringList reservedLower = {QStringLiteral("pdf/images"), QStringLiteral("images"), QStringLiteral("pdf"),
                                            QStringLiteral("temp"), QStringLiteral("folders")};
  QStringList names;
  if (records.is_array()) {
    for (const base::Json& r : records) {
      QString name;
      if (r.is_object()) {
        const auto it = r.find("name");
        if (it != r.end() && !it->is_null()) name = base::jsonValueText(*it);
      }
      // Records without a usable name leave `name` empty and drop out here too. Reserved names are
      // compared in lower case, so "PDF" is skipped like "pdf".
      if (name.isEmpty() || name.startsWith(QLatin1Char('/')) || name.startsWith(QLatin1Char('_')) ||
          name.contains(QLatin1Char('/')) || name.contains(QLatin1Char('\\')) || reservedLower.contains(name.toLower()) ||
          name == QStringLiteral("智能问答") || name == QStringLiteral("闪卡笔记")) {
        continue;
      }
      names << name;
    }
  }
  if (!names.contains(kDefaultStudyFolder)) names.prepend(kDefaultStudyFolder);
  return names;
}

QString defaultLocalDocumentsFolder(const QString& documentsDir, const QString& scope) {
  return documentsDir + QStringLiteral("/solvane/users/") + scope;
}

std::optional<WordNoteConfig> localWordNoteConfig(const QString& directory, const QString& typedTitle) {
  QString title = typedTitle.trimmed();
  if (title.isEmpty()) title = kUntitledWordNote;
  const QString ending = QStringLiteral(".docx");
  const bool hasEnding = title.toLower().endsWith(ending);
  const auto path = fileInFolder(directory, safeFileName(hasEnding ? title : title + ending));
  if (!path) return std::nullopt;
  // "Notes.DOCX" gives the title "Notes" and the file "Notes.DOCX"; "a/b" keeps its title but is
  // filed as "a_b.docx".
  return WordNoteConfig{hasEnding ? title.chopped(ending.size()) : title, true, *path};
}

WordNoteConfig cloudWordNoteConfig(const QString& typedTitle) {
  QString title = typedTitle.trimmed();
  if (title.isEmpty()) title = kUntitledWordNote;
  if (title.toLower().endsWith(QLatin1String(".docx"))) title.chop(5);
  return WordNoteConfig{title, false, std::nullopt};
}

bool createEmptyFileIfMissing(const QString& path, QString* error) {
  // This check has to come first: the atomic write below would replace an existing note with an
  // empty file.
  if (QFileInfo::exists(path)) return true;
  const QString folder = QFileInfo(path).absolutePath();
  if (!QDir().mkpath(folder)) {
    if (error) *error = QStringLiteral("无法创建文件夹 ") + folder;
    return false;
  }
  return base::writeFileAtomic(path, QByteArray(), error);
}

}  // namespace hz::mindmap
