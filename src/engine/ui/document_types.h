#pragma once

#include "base/json.h"
#include "base/task.h"

#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <utility>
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

// A stored note to open as one kind of page.
struct NoteOpenRequest {
  QString bookTitle;
  QString chapterTitle;
  QString nodeTitle;
  base::Json record;                        // the stored record
  std::optional<int> matchedQuestionIndex;  // a search hit's question, in the stored list
  QString focusText;                        // a search hit's topic text; empty: none
  QPointer<QWidget> from;                   // the page it is opened from
  // Called once the page that opened has gone (the page it came from reads its list again).
  std::function<void()> closed;
};
// True when a page opened.
using NoteOpener = std::function<bool(const NoteOpenRequest& request)>;
// True when the stored note of the request is a note of the claiming kind.
using NoteClaim = std::function<bool(const NoteOpenRequest& request)>;
// What a page shows when no kind claims a stored note.
QString unknownNoteKindMessage(const QString& title);
// For an opener: calls the request's `closed` once `page` (the one it opened) goes.
void callWhenClosed(const NoteOpenRequest& request, QWidget* page);

// The kinds a stored note opens as; the area that owns the page registers each.
namespace note_kinds {
inline const QString kMindMap = QStringLiteral("mind_map");  // the map, read-only at a topic
inline const QString kQuizPlayer = QStringLiteral("quiz_player");
inline const QString kQuizSheet = QStringLiteral("quiz_sheet");
inline const QString kFlashcardReview = QStringLiteral("flashcard_review");
inline const QString kWordNote = QStringLiteral("word_note");  // a cloud Word note in its editor
}  // namespace note_kinds

// What a "new ..." entry of the new-document wizard was answered with.
struct NewDocumentRequest {
  QString title;
  bool isLocal = false;
  QString filePath;  // a local document's file; empty: none yet
  QString folder;    // a cloud document's folder; empty: the kind's default one
};
// Makes the new document's page, not yet shown, owned by the caller (null: none); the task
// throws when it cannot be made. It may wait first (for a file written or a store opened).
using NewDocumentMaker = std::function<base::Task<std::unique_ptr<QWidget>>(NewDocumentRequest request)>;

namespace new_document_kinds {
inline const QString kWordNote = QStringLiteral("word_note");
inline const QString kMindMap = QStringLiteral("mind_map");
}  // namespace new_document_kinds

// The kinds of document of a window's editors, one registry per engine (a service the shell
// provides): the files each editor opens by extension, the stored-note kinds each page opens
// and the "new ..." entries each editor makes. Each area registers its own in its own
// registration function; what no area registered is "not available".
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

  // A later opener of the same kind replaces the earlier one.
  void addNoteKind(const QString& kind, NoteOpener open);
  const NoteOpener* noteOpener(const QString& kind) const;
  QStringList noteKinds() const;
  // Which stored notes a kind is: a page that opens a stored note asks `noteKindOf` and opens
  // it as that kind (its own editor for its own kind, else the kind's opener). A later claim
  // of the same kind replaces the earlier one.
  void addNoteClaim(const QString& kind, NoteClaim claim);
  // The first kind (in the order of their claims) that claims the note; empty: none does.
  QString noteKindOf(const NoteOpenRequest& request) const;

  // A later maker of the same kind replaces the earlier one.
  void addNewDocument(const QString& kind, NewDocumentMaker make);
  const NewDocumentMaker* newDocumentMaker(const QString& kind) const;
  QStringList newDocumentKinds() const;

 private:
  std::vector<DocumentType> types_;
  std::optional<DocumentType> fallback_;
  std::map<QString, NoteOpener> noteKinds_;
  std::vector<std::pair<QString, NoteClaim>> claims_;
  std::map<QString, NewDocumentMaker> newDocuments_;
};

}  // namespace hz::engine::ui
