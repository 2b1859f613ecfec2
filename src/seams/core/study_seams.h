#pragma once

// What the note store reaches of the study areas built after it (flashcards, quizzes,
// review, mind-map history and backups) and of the account's AI-data consent. Each is an
// engine service its area provides; while none is provided the note store skips that step
// and logs why.
#include "base/json_fwd.h"
#include "base/task.h"

#include <QString>

#include <optional>

namespace hz::seams {

// The account's flashcard database.
class FlashcardStoreSeam {
 public:
  virtual ~FlashcardStoreSeam() = default;
  // Removes the mind-map cards of a note (tombstones, then the upload of the snapshot).
  virtual base::Task<> deleteMapCards(QString bookTitle, QString nodeTitle) = 0;
  virtual base::Task<> renameNodeTitle(QString bookTitle, QString newNodeTitle, QString oldNodeTitle) = 0;
  // Merges the local cards with the account's cloud snapshot once.
  virtual base::Task<bool> syncWithCloud() = 0;
};

// The account's question bank.
class QuizStoreSeam {
 public:
  virtual ~QuizStoreSeam() = default;
  virtual base::Task<> renameNodeTitle(QString bookTitle, QString newNodeTitle, QString oldNodeTitle) = 0;
  virtual base::Task<bool> syncWithCloud() = 0;
};

// The study archive (review progress and achievements).
class StudyArchiveSeam {
 public:
  virtual ~StudyArchiveSeam() = default;
  virtual base::Task<> syncWithCloud() = 0;
};

// The persisted undo history of mind maps.
class MindMapHistorySeam {
 public:
  virtual ~MindMapHistorySeam() = default;
  // Moves the history of `oldTitle` to `newTitle`; keeps the old one when `keepOld`.
  virtual base::Task<> rename(QString oldTitle, QString newTitle, bool keepOld) = 0;
};

// The versioned mind-map backups.
class MindMapBackupSeam {
 public:
  virtual ~MindMapBackupSeam() = default;
  // Writes the backups that wait for their debounce.
  virtual base::Task<> flushPending() = 0;
};

// The handwritten-notes catalog, for the study archive's count of notes kept on this computer.
class HandwrittenNotesSeam {
 public:
  virtual ~HandwrittenNotesSeam() = default;
  // How many notes have a local copy; none when it could not be counted.
  virtual base::Task<std::optional<int>> cachedNoteCount() = 0;
};

// The featured-notes catalog, replaced by the "featured_notes" part of a content update.
class FeaturedNotesUpdateSeam {
 public:
  virtual ~FeaturedNotesUpdateSeam() = default;
  // Stores the catalog (written crash-safely) and answers how many notes it holds; 0 when
  // it could not be stored.
  virtual int applyRemoteHotUpdateCatalog(const base::Json& catalog) = 0;
};

// The account's consent to send note texts to the AI services.
class AiConsentSeam {
 public:
  virtual ~AiConsentSeam() = default;
  virtual bool isAiDataUploadAllowed(const QString& userId) = 0;
};

}  // namespace hz::seams

namespace hz::seams {

// The question bank's book-wide changes that the library's folders make.
class QuizBookSeam {
 public:
  virtual ~QuizBookSeam() = default;
  virtual base::Task<> renameBookTitle(QString oldTitle, QString newTitle) = 0;
  virtual base::Task<> deleteBookTitle(QString bookTitle) = 0;
};

}  // namespace hz::seams
