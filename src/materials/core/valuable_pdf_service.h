#pragma once

// The local PDF of a summary table: the cache, a seed folder this computer may hold, or a
// download through a signed address; the seed import at start; the downloaded copy; and a
// copy of a table saved into the subject's folder as a note.
#include "base/json.h"
#include "base/task.h"
#include "materials/core/pdf_download.h"
#include "materials/core/valuable_pdf_item.h"

#include <QString>

#include <functional>
#include <optional>
#include <stdexcept>

namespace hz::materials {

// A preparation stopped for a reason the user must be told (not signed in, for instance).
class PreparationRefused : public std::runtime_error {
 public:
  explicit PreparationRefused(QString message) : std::runtime_error(message.toStdString()), message_(std::move(message)) {}
  const QString& message() const { return message_; }

 private:
  QString message_;
};

class ValuablePdfService {
 public:
  static constexpr qint64 kMinimumPdfBytes = 1025;
  struct Deps {
    QString supportDir;  // the application-support folder
    QString seedDir;     // a folder of seed files; empty: none
    // A signed address of one file of a content collection; throws notes::NoteAccessException.
    std::function<base::Task<QString>(QString collection, QString relPath)> noteUrl;
    DownloadToFile download;
    std::function<base::Task<bool>(QString folderName)> createFolder;
    // Stores a note (book, chapter, node) with its mind map and Markdown, to be indexed.
    std::function<base::Task<>(QString book, QString chapter, QString node, QString ravel, QString markdown)> saveNote;
    std::function<qint64()> nowMs;
  };
  explicit ValuablePdfService(Deps deps);

  // The local PDF, or none. Throws PreparationRefused for a refused address or a table the
  // content service does not have (when no copy was found either), and what the address
  // request throws besides a note-access failure.
  base::Task<std::optional<QString>> preparePdfFile(ValuablePdfItem item, bool forceRedownload = false,
                                                    ByteProgress onProgress = {});
  QString localFile(const ValuablePdfItem& item) const;
  bool hasDownloadedCopy(const ValuablePdfItem& item) const;
  // Throws when a file cannot be deleted.
  void deleteDownloadedCopy(const ValuablePdfItem& item) const;
  // Copies found seed files of tables without a cache file; synchronous file work, run it
  // off the window's thread.
  void preloadAvailableSeedFiles() const;
  std::optional<QString> findSeedFile(const ValuablePdfItem& item) const;
  base::Task<bool> saveCopyAsSubjectFolderNote(ValuablePdfItem item);

  QString cacheDir() const;
  QString copiesDir() const;

 private:
  Deps deps_;
};

// The note's mind map and Markdown of a saved copy (the copy path empty when none was made).
QString subjectCopyRavel(const ValuablePdfItem& item, const QString& copyPath, qint64 nowMs);
QString subjectCopyMarkdown(const ValuablePdfItem& item, const QString& copyPath);

}  // namespace hz::materials
