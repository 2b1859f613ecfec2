#pragma once

#include "base/task.h"

#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

namespace hz::engine::ui {

class Navigator;

// A local file handed to the editor of its type.
struct DocumentOpenRequest {
  QString path;                         // absolute path of an existing file
  QPointer<Navigator> navigator;        // where the editor's page goes
  QPointer<QWidget> context;            // the widget the request came from; may be gone
};

// True when an editor page was opened (the opener tells the user what went wrong otherwise).
using DocumentOpener = std::function<base::Task<bool>(DocumentOpenRequest request)>;

// A kind of file an editor opens: the extensions it claims and how it opens one.
struct DocumentType {
  QString name;            // the editor, as the log names it
  QStringList extensions;  // with the dot (".qmind"); matched in any case
  DocumentOpener open;
  // Optional: a file handed over at start-up, before a page can open it, may be read ahead
  // (its opener takes what was read if the file has not changed since).
  std::function<void(const QString& path)> readAhead;
  // Optional: forgets what readAhead read (and anything made of it), when the file handed
  // over is replaced by another before it opened.
  std::function<void()> dropReadAhead;
};

// The file types of a window's editors, one per engine (a service the shell provides). Each
// area registers the types it opens in its own registration function; a file no registered
// type claims is "not available".
class DocumentTypeRegistry {
 public:
  // A later type claiming the same extension replaces the earlier claim.
  void add(DocumentType type);
  // The type that takes every file whose extension no type claims.
  void setFallback(DocumentType type);
  // The type of the longest extension `path` ends with, else the fallback, else nothing.
  const DocumentType* typeFor(const QString& path) const;
  // Every type forgets what it read ahead.
  void dropReadAheads() const;

 private:
  std::vector<DocumentType> types_;
  std::optional<DocumentType> fallback_;
};

}  // namespace hz::engine::ui
