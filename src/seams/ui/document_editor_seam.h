#pragma once

// The Word-style document editor page. Provided by the document area; while it is not, the
// opener logs why and opens nothing.
#include <QString>
#include <QWidget>

#include <memory>
#include <optional>

namespace hz::seams {

// Parameters of the Word-style document editor page.
struct DocumentEditorParams {
  QString filePath;
  QString title;
  // Plain or Markdown text opened as one paragraph; absent for a Word file, which the
  // editor's area reads from `filePath`.
  std::optional<QString> text;
  bool isLocal = true;
  bool saveAsOnOpen = false;
  // A Word note of the note store: its stored `ravel` text (the document JSON). A path the
  // note carries is not written by this device unless it opened or saved that file itself.
  std::optional<QString> noteRavel;
  // Where that note is stored: its book (the Word notes' when empty) and chapter; its node
  // title is `title`.
  QString noteBook;
  QString noteChapter;
};

class DocumentEditorSeam {
 public:
  virtual ~DocumentEditorSeam() = default;
  // The editor page, owned by the caller; throws when a Word file is missing or cannot be
  // read.
  virtual std::unique_ptr<QWidget> createEditor(DocumentEditorParams params) = 0;
};

}  // namespace hz::seams
