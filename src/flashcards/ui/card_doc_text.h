#pragma once

// The card-document editor's text: the syntax toolbar over the title and the text in the card
// syntax, typed into the open document's history (typing this long apart makes separate steps;
// each toolbar insertion, undo and redo is one step), and the session's view of the document.
// The range selected in the text is the frame's selection's text range (of kContentRange) once
// the user has placed the caret; before that, insertions go to the end of the text.
#include "base/task.h"
#include "editing/core/edited_document.h"
#include "editing/core/editor_save_session.h"
#include "editing/ui/editor_module.h"
#include "flashcards/core/card_doc_editing.h"

#include <QList>
#include <QObject>
#include <QString>

class QLineEdit;
class QPlainTextEdit;
class QTimer;
class QToolButton;
class QWidget;

namespace hz::editing {
class EditorPageFrame;
class SelectionOwner;
}  // namespace hz::editing

namespace hz::flashcards {

class CardDocument;

class CardDocText : public QObject, public editing::EditorModule, public editing::EditedDocument {
 public:
  static constexpr int kTypingStepMs = 800;
  // The name the text's range is held under in the selection.
  static QString contentRange() { return QStringLiteral("content"); }

  struct Context {
    // The document the fields show and type into.
    CardDocument& document;
    // Told of every change of the text or the title.
    CardDocReparser& reparser;
    editing::SelectionOwner& selection;
    // The page's session, commands and toasts; the text goes into its body.
    editing::EditorPageFrame& frame;
  };
  explicit CardDocText(Context context);

  QLineEdit* titleField() const { return title_; }
  QPlainTextEdit* contentField() const { return content_; }
  // What the cards are parsed from now.
  CardDocParseInput parseInput() const;

  // An explicit save ("保存"): stores the document even when unchanged; the toast when asked.
  base::Task<editing::SaveOutcome> save(bool showToast);
  void insertSyntax(const CardSyntaxTool& tool);
  void undo();
  void redo();
  bool canUndo() const;
  bool canRedo() const;
  static QString commandIdUndo() { return QStringLiteral("undo"); }
  static QString commandIdRedo() { return QStringLiteral("redo"); }

  // --- EditorModule
  void addCommands(engine::CommandScope& scope) override;
  void showCommands(const engine::CommandScope& scope) override;
  void readOnlyChanged(bool readOnly) override;
  void leaving() override;

  // --- EditedDocument
  QString recordedText() override;
  QString liveText() override;
  bool isModified() const override;
  void markSaved(const QString& savedText) override;
  void flushPendingText(bool finishEditing) override;
  bool isEditingText() const override { return typingPending_; }
  void loadText(const QString& text, editing::LoadedAs as) override;
  QString title() const override;
  void setTitle(const QString& title) override;
  QString displayName() const override;
  QString identity() const override;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QWidget* buildBody();
  QWidget* buildToolbar(QWidget* parent);
  // The one edit entry: `next` becomes the fields' content and a step of the history.
  void applyEdit(const CardDocState& next);
  void showState(const CardDocState& state);
  CardDocState stateOfFields() const;
  void onFieldEdited();
  void commitTyping();
  void afterHistoryMove();
  // The caret's range into the selection, once the user has placed the caret.
  void trackCaret();
  bool writable() const;

  Context c_;
  QLineEdit* title_ = nullptr;
  QPlainTextEdit* content_ = nullptr;
  QList<QToolButton*> toolButtons_;
  QTimer* typingTimer_ = nullptr;
  // The state last read whole from the fields, and its draft text (for markSaved).
  std::shared_ptr<const CardDocState> liveState_;
  QString liveStateText_;
  bool typingPending_ = false;
  bool applying_ = false;
  bool caretPlaced_ = false;
};

}  // namespace hz::flashcards
