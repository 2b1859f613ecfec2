#pragma once

// The Word editor's cards: the cards written in the text (==, <=> and {{挖空}}), parsed again
// after a pause in typing, the drawer that lists them (a click finds the card's words in the
// text), their review and the questions written from the text. Its commands show the drawer,
// start the review and the quiz.
#include "base/task.h"
#include "editing/core/editor_clock.h"
#include "editing/ui/editor_module.h"
#include "review/core/recall_item.h"

#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <vector>

class QLabel;
class QLineEdit;
class QListWidget;
class QWidget;

namespace hz::editing { class EditorPageFrame; }
namespace hz::flashcards { class FlashcardService; }

namespace hz::document {

struct DocxDocument;
class DocxRibbonModule;
class DocxTextModule;

// The book the cards of a Word note are stored under.
inline const QString kDocCardsBook = QStringLiteral("文档闪卡");

// What the cards use of the window; each may be missing (the command says so).
struct DocxCardsServices {
  flashcards::FlashcardService* cards = nullptr;
  // Opens the review of the cards stored under a card document id.
  std::function<void(const QString& title, const QString& docId)> openCardReview;
  // Starts question generation from the document's text with the chosen type.
  std::function<void(QWidget* page, const QString& title, const QString& text)> generateQuiz;
  // The parse pause's clock; the system's when none.
  editing::EditorClock* clock = nullptr;
};

class DocxCardsModule final : public QObject, public editing::EditorModule {
  Q_OBJECT
 public:
  static constexpr int kParsePauseMs = 500;

  struct Context {
    // The open document (its title, path and place give the cards their document id).
    const DocxDocument& document;
    // The title as typed (the review's and the quiz's name).
    QLineEdit& title;
    // The text the cards are written in.
    DocxTextModule& text;
    // The review button of the drawer is one of the ribbon's command buttons.
    DocxRibbonModule& ribbon;
    // The page: its commands, its work, its toasts.
    editing::EditorPageFrame& frame;
    DocxCardsServices services;
  };
  explicit DocxCardsModule(Context context);
  ~DocxCardsModule() override;

  QWidget* drawer() const { return cardDrawer_; }
  QListWidget* list() const { return cardList_; }
  const std::vector<review::RecallItem>& cards() const { return cards_; }
  QString cardDocId() const;
  // The cards of the text as it is now; parsed first while a pause is pending.
  const std::vector<review::RecallItem>& currentCards();

  // The cards read from the text now (the pause still runs).
  void reparse();
  // The cards read now and the pause dropped.
  void parseNow();
  // Parsed now when a pause is pending.
  void flushPause();
  // The text changed: the cards are read again after the pause.
  void textChanged();

  void setDrawerShown(bool shown);
  base::Task<> startReview();
  void generateQuiz();

  void addCommands(engine::CommandScope& scope) override;
  void leaving() override;

 Q_SIGNALS:
  // The card list was parsed again.
  void cardsChanged();

 private:
  QWidget* buildDrawer();
  void refreshList();
  void jumpTo(const review::RecallItem& card);

  Context c_;
  std::vector<review::RecallItem> cards_;
  bool pending_ = false;
  std::unique_ptr<editing::EditorClock::Timer> timer_;
  QWidget* cardDrawer_ = nullptr;
  QListWidget* cardList_ = nullptr;
  QLabel* cardCount_ = nullptr;
};

}  // namespace hz::document
