#pragma once

// Where a Word document is stored: its Word note, through the note-document store a map is
// stored through, and/or this device's file (a Word package gets its Markdown sibling, a
// Markdown file itself); the cards of its text are stored with it, and a written file joins
// the recent files. The page says where (同步至云端, 另存为, 打开) and what the text holds.
#include "editing/core/document_store.h"
#include "notes/core/note_record.h"
#include "review/core/recall_item.h"

#include <QString>

#include <memory>
#include <optional>
#include <vector>

namespace hz::notes {
class NoteDocuments;
class NoteDocumentStore;
}  // namespace hz::notes
namespace hz::seams { class RecentFilesSeam; }
namespace hz::flashcards { class FlashcardService; }

namespace hz::document {

// Writes `text` to `path` as every file the program writes (crash-safe, readable by its
// owner only): the reason it failed, or none.
std::optional<QString> writeDocumentFile(const QString& path, const QString& text);

// What a save takes of the open document beside its stored text.
class DocxStoredParts {
 public:
  virtual ~DocxStoredParts() = default;
  // The Markdown text the file gets for the stored text `json` (as the save read it).
  virtual QString fileTextOf(const QString& json) = 0;
  // The title the Word note is named after.
  virtual QString noteTitle() const = 0;
  // The card document id of the text, and its cards as they are now.
  virtual QString cardDocId() const = 0;
  virtual const std::vector<review::RecallItem>& currentCards() = 0;
};

// The note title a document is stored under: its title, or "未命名Word笔记" when blank.
QString nodeTitleOf(const QString& title);

class DocxDocumentStore final : public editing::DocumentStore {
 public:
  struct Services {
    // Without the note stores nothing is stored as a note.
    notes::NoteDocuments* documents = nullptr;
    seams::RecentFilesSeam* recent = nullptr;
    flashcards::FlashcardService* cards = nullptr;
  };
  // `note`: the stored Word note the document was opened from.
  DocxDocumentStore(Services services, DocxStoredParts& parts, bool toCloud, std::optional<QString> path,
                    const std::optional<notes::NoteAddress>& note);

  bool toCloud() const { return toCloud_; }
  void setToCloud(bool toCloud) { toCloud_ = toCloud; }
  // The file of this device a save writes (a path a note brought with it is never one).
  const std::optional<QString>& path() const { return path_; }
  void setPath(std::optional<QString> path) { path_ = std::move(path); }
  // The lease key of what a save writes: this device's file, else the Word note.
  std::optional<QString> leaseKey() const;
  // Where the Word note is stored now; none before its first save, or for a file.
  std::optional<notes::NoteAddress> storedNote() const;

  base::Task<std::optional<QString>> load() override { co_return std::nullopt; }
  base::Task<std::optional<QString>> save(QString json) override;
  std::unique_ptr<editing::DocumentWatch> watch(editing::DocumentWatchParams params, editing::DocumentWatchHost host,
                                                editing::EditorSaveSession& save) override;
  base::Task<std::optional<QString>> renamedTitle(QString shownTitle) override;
  void follow(editing::DocumentStoreEvents events) override;
  QString retitled(const QString& text) const override;

 private:
  // The Word note, made at the first cloud save.
  std::shared_ptr<notes::NoteDocumentStore> noteStore();

  Services services_;
  DocxStoredParts& parts_;
  bool toCloud_;
  std::optional<QString> path_;
  std::shared_ptr<notes::NoteDocumentStore> note_;
};

}  // namespace hz::document
