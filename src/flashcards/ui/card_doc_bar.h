#pragma once

// The card-document editor's app bar: back, the category, the card count and the save state;
// save, the syntax guide, the preview's switch and the review. Its buttons run the page's
// commands and show their keys; the save state follows the session.
#include "editing/ui/editor_module.h"

#include <QObject>
#include <QString>

class QLabel;
class QToolButton;

namespace hz::editing { class EditorPageFrame; }

namespace hz::flashcards {

class CardDocReparser;
class CardDocText;
class CardDocument;

class CardDocBar : public QObject, public editing::EditorModule {
 public:
  static QString commandIdSave() { return QStringLiteral("save_file"); }
  static QString commandIdBack() { return QStringLiteral("flashcard_doc_back"); }
  static QString commandIdHelp() { return QStringLiteral("flashcard_doc_syntax_help"); }
  // Commands of other modules that the bar's buttons run.
  static QString commandIdPreview() { return QStringLiteral("flashcard_doc_toggle_preview"); }
  static QString commandIdReview() { return QStringLiteral("flashcard_doc_start_review"); }

  struct Context {
    const CardDocument& document;
    // The cards counted.
    const CardDocReparser& reparser;
    // The text saved by the save button.
    CardDocText& text;
    // The page's session, commands and toasts; the bar goes into its title bar.
    editing::EditorPageFrame& frame;
  };
  explicit CardDocBar(Context context);

  QLabel* countLabel() const { return count_; }
  QLabel* statusLabel() const { return status_; }
  // The save state as the bar shows it (without its mark).
  QString statusText() const;
  void showSyntaxHelp();

  // --- EditorModule
  void addCommands(engine::CommandScope& scope) override;
  void showCommands(const engine::CommandScope& scope) override;
  void statusChanged() override { showStatus(); }
  void readOnlyChanged(bool) override { showStatus(); }

 private:
  void showCount();
  void showStatus();

  Context c_;
  QLabel* count_ = nullptr;
  QLabel* status_ = nullptr;
  QToolButton* save_ = nullptr;
  QToolButton* preview_ = nullptr;
  QToolButton* review_ = nullptr;
};

}  // namespace hz::flashcards
