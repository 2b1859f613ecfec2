#pragma once

// The player's AI talk about the picture on screen: per question an explanation (the quiz's
// error analysis or the browse mode's guided reading) followed by the student's questions
// and their replies. Kept only while the player is open. Replies are model output about a
// medical picture, so nothing here logs them.
#include "banks/core/bank_records.h"
#include "base/async_scope.h"
#include "base/json.h"
#include "base/task.h"

#include <QHash>
#include <QObject>
#include <QString>

#include <functional>
#include <vector>

namespace hz::banks {

struct AiMessage {
  QString role;  // "user" or "assistant"
  QString content;
  friend bool operator==(const AiMessage&, const AiMessage&) = default;
};

enum class ExplanationKind { Quiz, Browse };

// Replaces every "~" by "～" and then each pair "～～" by one "～", so no strike-through
// reaches the Markdown renderer.
QString sanitizeBankMarkdown(const QString& text);

// The prompts of a bank. `chosenLabel` may be empty; `answeredCorrectly` comes from the
// player's grading.
QString quizExplanationPrompt(const BankQuestion& q, const QString& chosenLabel, bool answeredCorrectly);
QString browseExplanationPrompt(const BankQuestion& q);
QString followUpSystemPrompt(const BankQuestion& q);

class BankAiChats : public QObject {
  Q_OBJECT
 public:
  // One AI call: the messages ({role, content}) and the model id; answers the result map,
  // whose "content" is the reply.
  using Send = std::function<base::Task<base::Json>(base::Json messages, QString model)>;
  static inline const QString kDefaultModel = QStringLiteral("qwen-plus");

  explicit BankAiChats(Send send, QObject* parent = nullptr);
  ~BankAiChats() override;

  const std::vector<AiMessage>& chat(const QString& id) const;
  bool isLoading(const QString& id) const { return loading_.value(id, false); }
  const QString& model() const { return model_; }
  void setModel(const QString& model) { model_ = model; }

  // Starts an explanation unless the question has one (or a retry asks again). A request
  // while one of the same question is in flight is not sent: its reply would replace the
  // list and drop follow-ups sent after the first reply.
  void explain(const BankQuestion& q, ExplanationKind kind, const QString& chosenLabel, bool answeredCorrectly,
               bool retry = false);
  // Sends a follow-up with the whole conversation; false (nothing sent) for a blank text.
  bool followUp(const BankQuestion& q, const QString& text);

 Q_SIGNALS:
  void changed(const QString& id);

 private:
  base::Task<> runExplanation(QString id, BankKind kind, base::Json messages);
  base::Task<> runFollowUp(QString id, BankKind kind, base::Json messages);

  Send send_;
  QString model_ = kDefaultModel;
  QHash<QString, std::vector<AiMessage>> chats_;
  QHash<QString, bool> loading_;
  base::AsyncScope scope_;  // last: closes first
};

}  // namespace hz::banks
