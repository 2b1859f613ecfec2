#pragma once

// The handwritten-notes and featured-notes catalogs: the list that ships with the
// application (or, for featured notes, the one a content update brought), which notes have
// a local copy, preparing a note's PDF (cache, seed folder, download) and deleting the copy.
#include "base/json.h"
#include "base/task.h"
#include "materials/core/pdf_download.h"
#include "materials/core/valuable_pdf_item.h"

#include <QSet>
#include <QString>

#include <functional>
#include <optional>
#include <vector>

namespace hz::materials {

enum class NotesCollection { handwritten, featured };

struct NoteFileItem {
  QString title;
  QString fileName;
  QString relPath;  // checked: stays inside its folder
  qint64 sizeBytes = 0;
  double sizeMB = 0.0;
  QString categoryName;  // empty for featured notes
  QString subjectName;
};

struct NoteSubjectGroup {
  QString name;
  std::vector<NoteFileItem> files;
  double totalSizeMB() const;
};

// Featured notes have no categories: they come as one group without id or name.
struct NoteCategoryGroup {
  QString id;
  std::vector<NoteSubjectGroup> subjects;
};

// The texts and names that tell the two collections apart.
struct CollectionTraits {
  QString logTag;         // "[HandwrittenNotesService]"
  QString folder;         // "handwritten_notes"
  QString collection;     // the content collection of the signed addresses
  QString idPrefix;       // "hw_"
  QString catalogFailed;  // the log text of a catalog that did not load
  bool categories = true;
  static const CollectionTraits& of(NotesCollection c);
};

// Reads a catalog's JSON text. Throws on a wrong type anywhere; entries whose path does
// not stay inside the folder are skipped.
std::vector<NoteCategoryGroup> parseNotesCatalog(const QByteArray& text, bool categories);

// The size text: the shortest decimal that reads back, at least one digit after the point, " MB".
QString noteSizeText(double sizeMB);
QString noteDocumentId(NotesCollection collection, const NoteFileItem& note);
ValuablePdfItem noteEditorItem(NotesCollection collection, const NoteFileItem& note);
// A featured note opens in the page editor when its file name or title names a large table.
bool isLargeTable(const NoteFileItem& note);
std::vector<const NoteSubjectGroup*> allSubjects(const std::vector<NoteCategoryGroup>& categories);
// The toolbox card's line counted from the catalog: "2 大核心学科 · 3 篇精选笔记",
// "4 门学科 · 9 篇手稿" (a subject under two categories counts once).
QString notesToolboxLine(NotesCollection collection, const std::vector<NoteCategoryGroup>& categories);

// The notes with a local copy (cache file over 1024 bytes, or a seed file); pure file
// checks, safe to run off the window's thread. Throws when a file cannot be checked.
QSet<QString> cachedNoteRelPaths(const std::vector<NoteCategoryGroup>& categories, const QString& cacheDir,
                                 const QString& seedDir);

class NotesCatalogService {
 public:
  struct Deps {
    NotesCollection collection = NotesCollection::handwritten;
    QString supportDir;
    QString seedDir;
    QString assetPath;  // the catalog that ships
    std::function<base::Task<QString>(QString collection, QString relPath)> noteUrl;
    DownloadToFile download;
  };
  explicit NotesCatalogService(Deps deps);

  NotesCollection collection() const { return deps_.collection; }
  const CollectionTraits& traits() const { return CollectionTraits::of(deps_.collection); }
  // Never fails: an empty list (not kept) when the catalog cannot be read.
  std::vector<NoteCategoryGroup> loadCatalog();
  // The cache file of a note; none when its path would leave the folder.
  std::optional<QString> cacheFile(const NoteFileItem& note) const;
  std::optional<QString> checkSeedFile(const NoteFileItem& note) const;
  // The cache file, ready to open. Throws notes::NoteAccessException and download errors.
  base::Task<QString> prepareNoteFile(NoteFileItem note, ByteProgress progress = {}, bool forceRedownload = false);
  bool isNoteCachedLocally(const NoteFileItem& note) const;
  bool hasDownloadedCopy(const NoteFileItem& note) const;
  void deleteDownloadedCopy(const NoteFileItem& note) const;
  QString cacheDir() const;
  QString seedDir() const { return deps_.seedDir; }

  // Featured notes: stores a catalog from a content update and answers its number of notes
  // (0 on failure, when the kept catalog stays).
  int applyRemoteHotUpdateCatalog(const base::Json& catalog);
  QString hotUpdateFile() const;

 private:
  void log(const QString& text) const;

  Deps deps_;
  std::optional<std::vector<NoteCategoryGroup>> memo_;
};

}  // namespace hz::materials
