#pragma once

// The saves of a map made in the workspace (a new cloud map, or a Markdown file made into a
// map): the note is stored under its root topic's text in its subject, so renaming the root
// renames the note. A name that another note of the subject already has is refused, never
// written over.
#include "base/task.h"

#include <QString>

#include <optional>

namespace hz::notes { class StorageService; }

namespace hz::library {

class NewMapSaver {
 public:
  NewMapSaver(notes::StorageService& store, QString subject, QString title)
      : store_(store), subject_(std::move(subject)), title_(std::move(title)) {}

  // The root topic's text of a document (or of a bare node), trimmed; empty when none.
  static QString rootText(const QString& json);
  // "<title>", else "<title> (2)", "(3)"… whichever no live note of the subject has.
  static base::Task<QString> freeTitle(notes::StorageService& store, QString subject, QString title);

  // Stores the document; an error text for the editor, or nothing.
  base::Task<std::optional<QString>> save(QString json);
  const QString& subject() const { return subject_; }
  const QString& currentTitle() const { return title_; }
  bool hasSaved() const { return saved_; }

 private:
  notes::StorageService& store_;
  QString subject_;
  QString title_;
  bool saved_ = false;
};

}  // namespace hz::library
