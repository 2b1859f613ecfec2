#pragma once

// The editor page's AI study tools: asking the assistant about topics in the floating
// window, the topic lesson, memory aids for several topics at once, and leaving a generated
// map with feedback.
#include "base/async_scope.h"
#include "base/json_fwd.h"
#include "base/task.h"
#include "kit/core/toast_kind.h"
#include "mindmap/study_ai/map_feedback.h"
#include "mindmap/study_ai/map_flashcard_doc.h"
#include "mindmap/study_ai_ui/floating_assistant.h"

#include <QObject>
#include <QPointer>
#include <QStringList>

#include <functional>

namespace hz::ai { class MedicalAiParserService; }
namespace hz::flashcards { struct FlashcardDoc; }

namespace hz::mindmap {

class RavelMindMapEditor;
class QeltMnemonicService;

// What the tools use from the window; each may be missing.
struct StudyAiServices {
  ai::MedicalAiParserService* gateway = nullptr;
  QeltMnemonicService* mnemonics = nullptr;
  // One assistant chat turn (the window's conversation); without it the window says so.
  AssistantChatFn chat;
  // Whether questions name the topics' ancestors (on when missing).
  std::function<bool()> includeParentContext;
  // The account's bound phone, and the binding dialog (true once bound). Without them no
  // binding is asked for.
  std::function<bool()> phoneBound;
  std::function<base::Task<bool>()> bindPhone;
  // Delivers the feedback on a generated map (the sender's identity is added there); true
  // when it was received. Without it nothing is sent, and the user is told so.
  std::function<base::Task<bool>(MapFeedback feedback)> sendFeedback;
  std::function<void(const QString& text, kit::ToastKind kind)> toast;
  // The map's flashcard document as the card store holds it (or a new one), and the opening
  // of a flashcard document's editor near the page; without both the map has no flashcard
  // document.
  std::function<flashcards::FlashcardDoc(const MapFlashcardDocTarget& target)> mapFlashcardDoc;
  std::function<void(const flashcards::FlashcardDoc& doc, const QString& category)> openFlashcardDoc;
  // The card review of a note's map (its book, chapter and node); without it a map offers no
  // review of its cards.
  std::function<void(QString bookTitle, QString chapterTitle, QString nodeTitle)> openFlashcardReview;
};

class StudyAiPage : public QObject {
  Q_OBJECT
 public:
  StudyAiPage(RavelMindMapEditor& page, StudyAiServices services);
  ~StudyAiPage() override;

  FloatingAssistant& assistant() { return *assistant_; }
  // Opens the floating window with the question and keeps the topics in view beside it.
  void openAssistant(const QString& prompt, const QStringList& nodeIds);
  base::Task<> askAi(QString nodeId);
  base::Task<> generateMnemonics(QStringList nodeIds);
  // The feedback sheet of a generated map's preview; leaving it sends the feedback and
  // leaves the preview unsaved.
  base::Task<> discardWithFeedback();

 private:
  void registerCommands();
  void replaceRun(const QString& id, std::function<void()> run);
  // The clicked topic, or the whole selection when it is one of two or more selected.
  QStringList targetsOf(const QString& nodeId) const;
  void keepInView(const QStringList& nodeIds);
  void toast(const QString& text, kit::ToastKind kind = kit::ToastKind::Normal);
  bool pageAlive() const;

  QPointer<RavelMindMapEditor> page_;
  StudyAiServices services_;
  FloatingAssistant* assistant_ = nullptr;
  base::AsyncScope scope_;
};

// Gives the page its AI study tools (a child of the page).
StudyAiPage* attachStudyAi(RavelMindMapEditor& page, StudyAiServices services);

}  // namespace hz::mindmap
