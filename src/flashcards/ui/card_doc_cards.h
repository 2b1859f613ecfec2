#pragma once

// The cards of the card-document editor's text: the live preview drawer beside the text (filled
// when it opens and after each reparse while it is open) and the review of the document's cards,
// which stores what is on screen first.
#include "base/task.h"
#include "editing/ui/editor_module.h"

#include <QObject>
#include <QString>

#include <functional>

class QListWidget;
class QWidget;

namespace hz::editing { class EditorPageFrame; }

namespace hz::flashcards {

class CardDocReparser;
class CardDocText;
class CardDocument;

// The review of the open document's cards, as the editor asks for it.
struct CardDocReviewRequest {
  QString bookTitle;
  QString chapterTitle;
  QString nodeTitle;
  QString docId;
};

class CardDocCards : public QObject, public editing::EditorModule {
 public:
  static QString commandIdPreview() { return QStringLiteral("flashcard_doc_toggle_preview"); }
  static QString commandIdReview() { return QStringLiteral("flashcard_doc_start_review"); }

  struct Context {
    const CardDocument& document;
    CardDocReparser& reparser;
    // The text stored before a review and parsed again after it.
    CardDocText& text;
    // The page's session, commands and toasts; the drawer goes into its side slot.
    editing::EditorPageFrame& frame;
    // Opens the review page; answers it (the text is parsed again when it goes), or nothing.
    std::function<QWidget*(const CardDocReviewRequest& request)> openReview;
  };
  explicit CardDocCards(Context context);

  bool previewShown() const { return shown_; }
  void setPreviewShown(bool shown);
  QWidget* drawer() const { return drawer_; }
  QListWidget* previewList() const { return list_; }
  base::Task<> startReview();

  // --- EditorModule
  void addCommands(engine::CommandScope& scope) override;

 private:
  QWidget* buildDrawer();
  void showCards();

  Context c_;
  bool shown_ = false;
  QWidget* drawer_ = nullptr;
  QListWidget* list_ = nullptr;
  QWidget* empty_ = nullptr;
};

}  // namespace hz::flashcards
