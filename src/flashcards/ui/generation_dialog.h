#pragma once

// How cards are to be made from an open mind map (by local rules or by the AI, with an
// optional prompt), and the run that makes them and shows them for review before storing.
#include "base/json_fwd.h"
#include "base/task.h"
#include "base/time.h"
#include "kit/core/toast_kind.h"
#include "review/core/recall_item.h"

#include <QFrame>
#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

class QCheckBox;
class QLabel;

namespace hz::kit {
class AppGlassTextField;
class GlassDialogRoute;
}  // namespace hz::kit

namespace hz::flashcards {

struct FlashcardRequest {
  QString mode;    // "local" or "ai"
  QString prompt;  // as typed, also in the local mode
  friend bool operator==(const FlashcardRequest&, const FlashcardRequest&) = default;
};

// The content of the "生成闪卡" dialog: two mode cards and, for the AI, the model switch and
// the prompt field.
class FlashcardDialog : public QWidget {
  Q_OBJECT
 public:
  explicit FlashcardDialog(QWidget* parent = nullptr);

  QString mode() const { return mode_; }
  void setMode(const QString& mode);
  bool deepSeek() const;
  FlashcardRequest request() const;
  // The mode card of "local" or "ai".
  QWidget* modeCard(const QString& mode) const;
  QWidget* aiPart() const { return aiPart_; }
  QCheckBox* deepSeekSwitch() const { return deepSeek_; }
  kit::AppGlassTextField* promptField() const { return prompt_; }

 private:
  QWidget* buildModeCard(const QString& value, const QString& title, const QString& description);
  void refresh();

  QString mode_ = QStringLiteral("local");
  QWidget* localCard_ = nullptr;
  QWidget* aiCard_ = nullptr;
  QWidget* aiPart_ = nullptr;
  QCheckBox* deepSeek_ = nullptr;
  kit::AppGlassTextField* prompt_ = nullptr;
};

// Shows the dialog over `context`; nothing when it was cancelled or dismissed.
base::Task<std::optional<FlashcardRequest>> showFlashcardDialog(QWidget* context);

// What a generation run uses.
struct FlashcardGeneration {
  // The AI's cards for the map text: JSON text of an array of card maps. Throws its failure.
  std::function<base::Task<QString>(QString prompt, QString mapText)> generateAi;
  // The local rules' card maps; absent: the local way is not available.
  std::function<base::Json()> generateLocal;
  std::function<void(const QString& text, kit::ToastKind kind)> toast;
  // Shows the cards for review; nothing is stored before the user confirms there.
  std::function<void(std::vector<review::RecallItem> cards)> openPreview;
  base::Timestamp now = base::Timestamp::now();
};

// Asks for the way, makes the cards (with a progress dialog while the AI works) and opens the
// preview; a failure is told and stores nothing.
base::Task<> runFlashcardGeneration(QWidget* context, QString mapText, FlashcardGeneration generation);

// A generator's card maps as cards due at `now`, each with a fresh id of its own (a
// generator's ids may repeat another note's); maps without a question or an answer are
// dropped.
std::vector<review::RecallItem> generatedCards(const base::Json& list, base::Timestamp now);

}  // namespace hz::flashcards
