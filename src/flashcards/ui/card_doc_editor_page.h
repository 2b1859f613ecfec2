#pragma once

#include "base/task.h"
#include "editing/core/editor_save_session.h"
#include "editing/ui/editor_page_frame.h"
#include "flashcards/core/card_doc_editing.h"
#include "flashcards/core/flashcard_doc.h"
#include "flashcards/ui/card_doc_bar.h"
#include "flashcards/ui/card_doc_cards.h"
#include "flashcards/ui/card_doc_text.h"
#include "kit/core/toast_kind.h"

#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;

namespace hz::engine { class CommandRegistry; }
namespace hz::editing {
class DraftKeeper;
class EditLeaseClient;
class EditorClock;
}  // namespace hz::editing
namespace hz::platform { class PreferenceStore; }
namespace hz::base { class Lane; }

namespace hz::flashcards {

class CardDocument;
class FlashcardService;

// What the page opens: a document (stored or not yet), or a new one in a category.
struct CardDocEditorParams {
  std::optional<FlashcardDoc> doc;
  QString category = kUncategorised;
};

// What the page uses of its window; each may be missing (a missing store saves nothing).
struct CardDocEditorServices {
  FlashcardService* cards = nullptr;
  platform::PreferenceStore* prefs = nullptr;
  // The window's commands (required): the page's commands live in a scope of them.
  engine::CommandRegistry* commands = nullptr;
  editing::DraftKeeper* recovery = nullptr;
  editing::EditLeaseClient* lease = nullptr;
  std::function<QString()> accountScope;
  std::function<void(const QString& text, kit::ToastKind kind)> toast;
  // Opens the review page; answers it (the page reparses when it goes), or nothing.
  std::function<QWidget*(const CardDocReviewRequest& request)> openReview;
  // Removes the page from its navigator.
  std::function<void(QWidget* page)> close;
  // The timers of the session and of the reparse; the system clock when none.
  editing::EditorClock* clock = nullptr;
  // Where the cards are parsed (the reparse and the save); the window's thread without.
  base::Lane* lane = nullptr;
  // Whether the page asks the recovery service about a draft once it is first shown.
  bool checkDraftOnShow = true;
};

// The editor of one card document: its title and its text in the card syntax, with the card
// count and a live preview of the cards parsed from it. It stands on the editor-page frame: the
// document session (autosave while the user pauses, crash drafts, the edit lease, leaving that
// stores unsaved work without asking), the page's commands and keys; its modules are the text
// with its history, the app bar and the cards (preview and review).
class CardDocEditorPage : public editing::EditorPageFrame {
  Q_OBJECT
 public:
  CardDocEditorPage(CardDocEditorParams params, CardDocEditorServices services, QWidget* parent = nullptr);
  ~CardDocEditorPage() override;

  // An explicit save ("保存"): stores the document even when unchanged; the toast when asked.
  base::Task<editing::SaveOutcome> save(bool showToast = true);

  // --- state
  const QString& docId() const;
  const QString& category() const;
  bool previewShown() const { return cards_->previewShown(); }
  QString statusText() const { return bar_->statusText(); }

  // --- parts (tests, the window's wiring)
  QLineEdit* titleField() const { return text_->titleField(); }
  QPlainTextEdit* contentField() const { return text_->contentField(); }
  QLabel* statusLabel() const { return bar_->statusLabel(); }
  QLabel* countLabel() const { return bar_->countLabel(); }
  QListWidget* previewList() const { return cards_->previewList(); }
  CardDocReparser& reparser() { return *reparser_; }
  static QString commandIdSave() { return CardDocBar::commandIdSave(); }
  static QString commandIdUndo() { return CardDocText::commandIdUndo(); }
  static QString commandIdRedo() { return CardDocText::commandIdRedo(); }
  static QString commandIdBack() { return CardDocBar::commandIdBack(); }
  static QString commandIdHelp() { return CardDocBar::commandIdHelp(); }
  static QString commandIdPreview() { return CardDocCards::commandIdPreview(); }
  static QString commandIdReview() { return CardDocCards::commandIdReview(); }

 private:
  void openDocumentSession();

  CardDocEditorServices services_;
  std::unique_ptr<CardDocument> document_;
  std::unique_ptr<CardDocReparser> reparser_;
  CardDocText* text_ = nullptr;
  CardDocBar* bar_ = nullptr;
  CardDocCards* cards_ = nullptr;
};

}  // namespace hz::flashcards
