#pragma once

#include "base/task.h"

#include <QByteArray>
#include <QString>

#include <functional>
#include <stdexcept>

class QObject;

namespace hz::base { class Lane; }

namespace hz::ai {

// An office package that could not be read or written back.
class SlimError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Makes a large office package small enough to upload: its pictures and embedded objects are
// replaced, text, slides and layout stay as they are.
class DocumentSlimmer {
 public:
  struct Result {
    qint64 after = 0;   // size of the slimmed copy
    qint64 before = 0;  // size of the original
    QString path;       // the slimmed copy, in the temporary folder
    int removed = 0;    // entries whose content was replaced
  };
  // Bytes written so far of the total the copy will take in entry data.
  using Progress = std::function<void(qint64 done, qint64 total)>;

  static bool isPdf(const QString& path);
  static bool isOfficeZip(const QString& path);
  // Whether an entry is a picture or an embedded object of a package.
  static bool isHeavyPart(const QString& entryName);
  static bool isImageEntry(const QString& entryName);
  // The one-pixel transparent PNG that stands in for every removed picture.
  static const QByteArray& placeholderPng();

  // Rewrites `path` entry by entry into `slim_<ms>_<name>` in `tempDir` (created when
  // missing). Entries are copied as stored, never all held in memory. Runs on the calling
  // thread; `progress` is called there too. Throws SlimError; a failed run leaves no copy.
  static Result stripSync(const QString& path, const QString& tempDir, const Progress& progress = {});

  // stripSync on `lane` (this thread without); `progress` is called on `context`'s thread
  // while it lives.
  static base::Task<Result> stripOfficeMedia(QString path, QString tempDir, QObject* context, Progress progress,
                                             base::Lane* lane);

  // The text of every page, each after its "--- Page <n> ---" line, read on `lane` (this
  // thread without). Throws what the PDF reader throws.
  static base::Task<QString> pdfToText(QString path, base::Lane* lane);
};

}  // namespace hz::ai
