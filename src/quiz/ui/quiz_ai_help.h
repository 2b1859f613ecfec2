#pragma once

// The AI aids below a question's explanation in the player: an examiner's review of the
// question (one request, a Markdown report) and a follow-up chat about it. Results live in
// this object, per question id, for as long as the player page that owns it; nothing of it
// is written to the question bank.
#include "ai/core/ai_chat_service.h"
#include "base/async_scope.h"
#include "kit/core/toast_kind.h"
#include "quiz/ui/quiz_pages.h"

#include <QHash>
#include <QSet>
#include <QString>

#include <functional>
#include <vector>

namespace hz::quiz {

struct AiChatMessage {
  QString role;  // "user" or "assistant"
  QString content;
  friend bool operator==(const AiChatMessage&, const AiChatMessage&) = default;
};

class QuestionAiHelp : public QuizAiHelp {
  Q_OBJECT
 public:
  struct Deps {
    ai::AiService* ai = nullptr;
    // Asks for the AI data consent when it is missing; empty: the request is refused with
    // the service's notice.
    ai::AiService::ConsentAsker askConsent;
    // The display name of a model id.
    std::function<QString(const QString& modelId)> modelName;
    std::function<void(const QString& text, kit::ToastKind kind, int durationMs)> toast;
  };

  static inline const QString kDefaultModel = QStringLiteral("qwen-plus");
  // The models the picker offers, in order.
  static QStringList modelChoices();

  QuestionAiHelp(Deps deps, QObject* parent);

  QWidget* sectionFor(const QuizQuestion& question, QWidget* parent) override;

  // "<label>. <text>" per option, one per line.
  static QString optionLines(const QuizQuestion& question);
  static QString arbitrationPrompt(const QuizQuestion& question);
  static QString chatContext(const QuizQuestion& question);

  void callArbitration(const QuizQuestion& question);
  // Sends the question's draft input; a blank draft sends nothing.
  void sendChat(const QuizQuestion& question);

  QString arbitrationReport(const QString& questionId) const { return reports_.value(questionId); }
  bool isArbitrating(const QString& questionId) const { return arbitrating_.contains(questionId); }
  std::vector<AiChatMessage> chat(const QString& questionId) const { return chats_.value(questionId); }
  bool isChatting(const QString& questionId) const { return chatting_.contains(questionId); }
  QString draft(const QString& questionId) const { return drafts_.value(questionId); }
  void setDraft(const QString& questionId, const QString& text) { drafts_.insert(questionId, text); }
  QString selectedModel() const { return model_; }
  void setSelectedModel(const QString& modelId);
  QString modelName(const QString& modelId) const;

  void copyText(const QString& text, const QString& notice, int durationMs);

 Q_SIGNALS:
  // What is shown for this question changed.
  void questionChanged(const QString& questionId);
  void modelChanged(const QString& modelId);

 private:
  base::Task<> runArbitration(QuizQuestion question);
  base::Task<> runChat(QuizQuestion question, base::Json messages);

  Deps deps_;
  QString model_ = kDefaultModel;
  QHash<QString, QString> reports_;
  QSet<QString> arbitrating_;
  QHash<QString, std::vector<AiChatMessage>> chats_;
  QSet<QString> chatting_;  // until the first awaited reply arrives
  QHash<QString, QString> drafts_;
  base::AsyncScope scope_;  // last: a reply after the page went is dropped
};

}  // namespace hz::quiz
