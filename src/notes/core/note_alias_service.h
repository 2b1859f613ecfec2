#pragma once

#include "base/task.h"

#include <QList>
#include <QPair>
#include <QString>

#include <functional>
#include <optional>

namespace hz::platform { class PreferenceStore; }

namespace hz::notes {

// Where a note lives now, after following its renames.
struct NoteResolvedPath {
  QString bookTitle;
  QString chapterTitle;
  QString nodeTitle;
  QString toString() const { return bookTitle + QLatin1Char('/') + chapterTitle + QLatin1Char('/') + nodeTitle; }
  friend bool operator==(const NoteResolvedPath&, const NoteResolvedPath&) = default;
};

// Remembers note and folder renames per account, so that an old folder and title still
// lead to the note under its current name.
class NoteAliasService {
 public:
  static constexpr int kMaxHops = 5;
  static QString keyFor(const QString& scope);

  NoteAliasService(platform::PreferenceStore& prefs, std::function<QString()> currentScope);

  base::Task<> recordRenameNode(QString newFolder, QString newTitle, QString oldFolder, QString oldTitle);
  base::Task<> recordRenameFolder(QString newFolder, QString oldFolder);
  base::Task<NoteResolvedPath> resolvePath(QString folder, QString title, QString chapterTitle = {});
  base::Task<> clearAliasesFor(QString folder, QString title);

  // Forgets the records held in memory (the next call reads the store again).
  void forgetCache() { cache_.reset(); }

 private:
  using Map = QList<QPair<QString, QString>>;  // in insertion order
  Map& load();
  void save(const Map& map);
  static QString normalize(const QString& text);
  static int indexOf(const Map& map, const QString& key);

  platform::PreferenceStore& prefs_;
  std::function<QString()> currentScope_;
  struct Cache {
    QString scope;
    Map map;
  };
  std::optional<Cache> cache_;
};

}  // namespace hz::notes
