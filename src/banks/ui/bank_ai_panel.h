#pragma once

// The player's AI area for the question on screen: the quiz's error analysis under the
// options once answered, or the browse mode's guided reading; then the follow-up chat with
// its model menu, text field and send button.
#include "banks/core/bank_ai_chat.h"

#include <QHash>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QVBoxLayout;

namespace hz::banks {

class BankAiPanel : public QWidget {
  Q_OBJECT
 public:
  struct Deps {
    BankAiChats* chats = nullptr;
    // The display name of a model id.
    std::function<QString(const QString&)> modelName;
    // A one-second notice.
    std::function<void(const QString&)> notify;
  };
  BankAiPanel(BankKind kind, Deps deps, QWidget* parent = nullptr);

  // The question on screen, the mode, and the answer of this showing (empty: none).
  void setContext(const BankQuestion& question, ExplanationKind kind, const QString& chosenLabel, bool answeredCorrectly);

  QPushButton* startButton() const { return start_; }
  QPushButton* retryButton() const { return retry_; }
  QLineEdit* input() const { return input_; }
  QPushButton* sendButton() const { return send_; }
  QComboBox* modelMenu() const { return models_; }
  // The texts of the conversation as shown, in order.
  QStringList shownMessages() const;
  QLabel* waitingLabel() const { return waiting_; }

  void start(bool retry = false);
  void sendFollowUp();

 private:
  void refresh();

  BankKind kind_;
  Deps deps_;
  std::optional<BankQuestion> question_;
  ExplanationKind mode_ = ExplanationKind::Quiz;
  QString chosen_;
  bool correct_ = false;
  QHash<QString, QString> drafts_;

  QLabel* header_ = nullptr;
  QPushButton* retry_ = nullptr;
  QLabel* intro_ = nullptr;
  QPushButton* start_ = nullptr;
  QLabel* waiting_ = nullptr;
  QWidget* messages_ = nullptr;
  QVBoxLayout* messageColumn_ = nullptr;
  QLabel* answering_ = nullptr;
  QWidget* inputBar_ = nullptr;
  QComboBox* models_ = nullptr;
  QLineEdit* input_ = nullptr;
  QPushButton* send_ = nullptr;
  QStringList shown_;
};

}  // namespace hz::banks
