#pragma once

// The centre of the assistant page: the conversation (questions as bubbles with their
// attached files, answers as Markdown cards with their reasoning, citation links and
// actions), the welcome view of an empty chat, and the composer floating over its lower
// edge. It shows what it is given and reports what the user asks for; the page acts.
#include "base/json.h"

#include <QPointer>
#include <QStringList>
#include <QWidget>

#include <vector>

class QLabel;
class QPropertyAnimation;
class QScrollArea;
class QStackedWidget;
class QVBoxLayout;

namespace hz::assistant {

class Composer;

namespace commands {
inline const QString kCopyQuestion = QStringLiteral("tovik_copy_question");
inline const QString kCopyAnswer = QStringLiteral("tovik_copy_answer");
inline const QString kRegenerate = QStringLiteral("tovik_regenerate");
inline const QString kSaveToNote = QStringLiteral("tovik_save_to_note");
inline const QString kPracticeQuiz = QStringLiteral("tovik_practice_quiz");
}  // namespace commands

// What the welcome view of an empty chat says.
struct ChatWelcome {
  bool useKnowledgeBase = true;
  bool allSubjects = false;
  // The session's subject, else the active space's title; empty: "当前科目".
  QString subject;
  // Every selected source's suggested questions, in source order (the first four are shown).
  QStringList suggestions;
  bool operator==(const ChatWelcome&) const = default;
};

// The status pill's text.
QString welcomeStatusText(const ChatWelcome& welcome);

class ChatRowSlot;

class ChatPanel : public QWidget {
  Q_OBJECT
 public:
  explicit ChatPanel(QWidget* parent = nullptr);
  ~ChatPanel() override;

  Composer* composer() const { return composer_; }

  // The conversation as message maps; rows of unchanged messages are kept.
  void setMessages(const base::Json& messages);
  const base::Json& messages() const { return messages_; }
  void setLoading(bool loading);
  bool isLoading() const { return loading_; }
  void setWelcome(const ChatWelcome& welcome);
  // The composer's distance from the panel's bottom edge.
  void setBottomOffset(int offset);
  int bottomOffset() const { return bottomOffset_; }
  // Animates the message list to its end (300 ms, ease-out) after the next layout.
  void scrollToBottom();

  bool isScrollingToBottom() const;
  bool showsWelcome() const;
  bool welcomeIsCompact() const;
  int rowCount() const { return static_cast<int>(rows_.size()); }
  // The row of a message (built now when it was not yet).
  QWidget* row(int index) const;
  // Rows are built as they come near the visible part of the list.
  bool isRowBuilt(int index) const;
  QScrollArea* messageList() const { return list_; }

  // The displayed Markdown of an answer (its citation markers as links).
  static QString answerDisplayText(const base::Json& message);

 Q_SIGNALS:
  // A row's button asks the page to run a command for the message at `row`.
  void actionRequested(const QString& commandId, int row);
  // A link of the answer at `row` was tapped.
  void linkTapped(int row, const QString& text, const QString& href);
  // A picture attached to a question was tapped.
  void pictureTapped(const QString& path);
  void suggestionTapped(const QString& text);

 protected:
  void resizeEvent(QResizeEvent* e) override;
  bool event(QEvent* e) override;
  bool eventFilter(QObject* watched, QEvent* e) override;
  void paintEvent(QPaintEvent* e) override;

 private:
  void placeComposer();
  void rebuildWelcome();
  void syncLoadingRow();
  void updateBody();
  void applyRowWidths();
  void scheduleVisibleRows();
  void buildVisibleRows();

  Composer* composer_ = nullptr;
  QStackedWidget* body_ = nullptr;
  QScrollArea* welcomeScroll_ = nullptr;
  QWidget* welcome_ = nullptr;
  QScrollArea* list_ = nullptr;
  QVBoxLayout* rowsLayout_ = nullptr;
  QWidget* loadingRow_ = nullptr;
  std::vector<ChatRowSlot*> rows_;
  bool visibleRowsPending_ = false;
  QPointer<QPropertyAnimation> scrollAnimation_;
  base::Json messages_ = base::Json::array();
  ChatWelcome welcomeInfo_;
  bool welcomeBuilt_ = false;
  bool welcomeCompact_ = false;
  bool loading_ = false;
  int bottomOffset_ = 14;
};

}  // namespace hz::assistant
