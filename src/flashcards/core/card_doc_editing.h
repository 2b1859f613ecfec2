#pragma once

// The UI-free side of the card-document editor: the form an open document takes in its
// history, its draft and its save; the toolbar's syntax insertions; the save-state text;
// the save into the card store; and the background reparse that keeps the card count and
// the preview current without parsing on the keystroke path.
#include "base/async_scope.h"
#include "base/task.h"
#include "base/time.h"
#include "editing/core/document_kind.h"
#include "editing/core/editor_clock.h"
#include "editing/core/save_status_rules.h"
#include "flashcards/core/card_syntax.h"

#include <QObject>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace hz::base { class Lane; }

namespace hz::flashcards {

class FlashcardService;

// The editing frame's name for card documents ("闪卡笔记").
editing::DocumentKind cardDocKind();

// The text a new document starts with: one example of each kind of card.
QString cardDocSampleText();
// The id of a document created at `msSinceEpoch`.
QString newCardDocId(std::int64_t msSinceEpoch);
// The title a document is parsed and stored under: the typed one trimmed, else the default.
QString effectiveCardDocTitle(const QString& typed);
// The category a document is stored under: the given one, else "未分类".
QString effectiveCardDocCategory(const QString& category);

// One step of the editor's history: what the two fields hold, and where the caret stood.
struct CardDocState {
  QString title;
  QString content;
  int caret = 0;
};

// An open document as its crash draft and its save carry it.
struct CardDocDraft {
  QString id;
  QString title;     // as typed (untrimmed)
  QString category;
  QString content;
  friend bool operator==(const CardDocDraft&, const CardDocDraft&) = default;
};
// The compact JSON object {id, title, category, content}, in this order.
QString cardDocDraftText(const CardDocDraft& draft);
// Throws std::invalid_argument when the text is not such an object. Missing members are empty.
CardDocDraft readCardDocDraft(const QString& text);

// A toolbar insertion: [start, end) of the text replaced by `text`, the caret at `caret`.
struct SyntaxInsertion {
  int start = 0;
  int end = 0;
  QString text;
  int caret = 0;
  friend bool operator==(const SyntaxInsertion&, const SyntaxInsertion&) = default;
};
// Without a selection (start < 0 or end <= start) the syntax goes at the caret, or at the end
// of the text when there is none, and the caret moves `cursorOffset` from its end. A
// selection is wrapped ("{{…}}") by the cloze syntax and followed by any other syntax.
SyntaxInsertion cardSyntaxInsertion(const QString& text, int selectionStart, int selectionEnd, const QString& syntax,
                                    int cursorOffset);
QString applySyntaxInsertion(const QString& text, const SyntaxInsertion& insertion);

// The buttons of the syntax toolbar, in order (a divider stands before the first heading).
struct CardSyntaxTool {
  QString id;  // the command id
  QString label;
  QString tooltip;
  QString text;
  int cursorOffset = 0;
};
const std::vector<CardSyntaxTool>& cardSyntaxTools();

// The save state the app bar shows.
enum class CardDocStatus { Saving, Editing, AutoSaved, Saved };
CardDocStatus cardDocStatus(const editing::SaveStatusInputs& in);
QString cardDocStatusText(CardDocStatus status);

// Stores a draft text: its cards parsed from the content (on `lane`; this thread without),
// the document with them, and its mirror note. Answers the error text, or nothing when
// everything was stored.
base::Task<std::optional<QString>> saveCardDocDraft(FlashcardService& service, QString draftText,
                                                    base::Timestamp createdAt, bool vectorize, base::Lane* lane);

// What a parse needs.
struct CardDocParseInput {
  QString text;
  QString bookTitle;
  QString docId;
  QString docTitle;
  friend bool operator==(const CardDocParseInput&, const CardDocParseInput&) = default;
};

// The cards of the open text, parsed again a short while after the last change and on the
// lane it is given (off the UI thread), so a long document types as smoothly as a short one. Only the newest text's
// result is taken; a parse never runs twice at once.
class CardDocReparser : public QObject {
  Q_OBJECT
 public:
  static constexpr int kDebounceMs = 250;

  // Without a lane the reparse runs on this thread.
  explicit CardDocReparser(editing::EditorClock& clock = editing::EditorClock::system(), base::Lane* lane = nullptr,
                           QObject* parent = nullptr);
  ~CardDocReparser() override;

  // The text changed: `read` gives it when the debounce ends (so a keystroke copies nothing).
  void schedule(std::function<CardDocParseInput()> read);
  // Parsed now, on this thread (the opening text, a restored draft).
  void parseNow(CardDocParseInput input);
  const std::vector<RecallItem>& cards() const { return cards_; }
  // The cards shown are not yet those of the newest text.
  bool isStale() const { return static_cast<bool>(read_) || !(parsed_ == latest_); }

 Q_SIGNALS:
  void cardsChanged();

 private:
  void start();
  base::Task<> run();

  editing::EditorClock& clock_;
  base::Lane* lane_;
  std::unique_ptr<editing::EditorClock::Timer> debounce_;
  std::function<CardDocParseInput()> read_;  // set while a change waits for its debounce
  CardDocParseInput latest_;
  CardDocParseInput parsed_;
  std::vector<RecallItem> cards_;
  bool running_ = false;
  base::AsyncScope scope_;  // last: a waiting parse ends before the rest goes
};

}  // namespace hz::flashcards
