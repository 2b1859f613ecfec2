#pragma once

// The studio's flashcard set and quiz runs: the AI writes cards or questions from the
// selected sources' text; they go into the card store (with its mirror note) or the quiz
// bank, into the subject's note, and a link into the study space. UI-free: the pane shows
// the outcome's toast and opens the result.
#include "assistant/notebooks/notebook.h"
#include "base/json.h"
#include "base/task.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <utility>
#include <vector>

namespace hz::engine { class Engine; }
namespace hz::flashcards { class FlashcardService; }
namespace hz::notes { class StorageService; }
namespace hz::quiz { class QuizService; }

namespace hz::assistant {

class AssistantChat;
class NotebookStore;

enum class StudioToastKind { none, success, warning, error };

struct StudioRunOutcome {
  bool ran = false;        // false: another studio run was under way
  bool stored = false;     // cards or questions reached their stores
  StudioToastKind kind = StudioToastKind::none;
  QString message;
  int generated = 0;       // cards or questions the AI wrote this time
  QString subject, chapter, setTitle;
  QString docId;           // flashcards
  QString collectionId;    // quiz
  base::Json questions;    // quiz: the note's merged list
  std::optional<NotebookStudioArtifact> artifact;  // flashcards: the link to open
  std::vector<Notebook> notebooks;  // the reloaded spaces (empty when not reloaded)
};

struct StudioCardsQuizDeps {
  NotebookStore* notebooks = nullptr;
  notes::StorageService* notes = nullptr;
  flashcards::FlashcardService* cards = nullptr;
  quiz::QuizService* quizBank = nullptr;
  // PrivacyService::checkOrRequestPermission with the feature name.
  std::function<base::Task<bool>(QString feature)> askConsent;
  // The selected sources' text (StudioContent::prepareStudioContent(...).text); throws.
  std::function<base::Task<QString>(Notebook space)> prepareMaterial;
  // MedicalAiParserService::callAi with the chat's model; throws.
  std::function<base::Task<QString>(QString prompt, QString systemPrompt)> callAi;
  // MedicalAiParserService::generateQuizQuestions; throws.
  std::function<base::Task<std::vector<base::Json>>(QString nodeTitle, QString content, int count)> generateQuiz;
  // AssistantChat::saveOrUpdateQuizHyperlink (writes the quiz artifact, saves and reloads the spaces).
  std::function<base::Task<>(base::Json questions, QString chapter, QString collectionId, QString nodeTitle,
                             QString bookTitle)>
      saveQuizLink;
  // CloudStorageService::loadContent: the quiz run's note when the computer has none.
  std::function<base::Task<std::optional<base::Json>>(QString book, QString chapter, QString node)> loadCloudNote;
  std::function<qint64()> nowMs;  // default: the system clock
};

class StudioCardsQuiz {
 public:
  static inline const QString kDefaultChapter = QStringLiteral("默认章节");
  static inline const QString kDefaultSpaceTitle = QStringLiteral("芮可研读空间");
  static inline const QString kCardsConsentFeature = QStringLiteral("使用芮可生成记忆闪卡");
  static inline const QString kQuizConsentFeature = QStringLiteral("使用芮可生成测验");

  explicit StudioCardsQuiz(StudioCardsQuizDeps deps) : deps_(std::move(deps)) {}

  // The studio's single running label ("闪卡", "测验 (5题)"); empty when idle.
  QString runningLabel() const { return running_; }

  base::Task<StudioRunOutcome> generateFlashcards(Notebook space, QString setTitle, QString subject);
  base::Task<StudioRunOutcome> generateQuiz(int count, Notebook space, QString setTitle, QString subject);

  // The dialogs' subject list: active space, the listed spaces, the sources' books, the notes'
  // books, else "医学综合"; trimmed, unique, in that order.
  base::Task<QStringList> collectAvailableSubjects(std::optional<Notebook> active, std::vector<Notebook> spaces,
                                                    std::vector<NotebookSourceItem> selected);
  static QString defaultSubject(const std::optional<Notebook>& active, const std::vector<NotebookSourceItem>& selected,
                                QStringList& subjects);
  static QString defaultSetTitle(const std::vector<NotebookSourceItem>& selected, bool forQuiz);
  // A confirmed dialog's names: the trimmed fields, else the space's title and "核心考点闪卡"
  // (cards) or "专项练习" (quiz). Returns {subject, set title}.
  static std::pair<QString, QString> confirmedNames(const QString& subjectField, const QString& setField,
                                                    const Notebook& space, bool forQuiz);

  static QString cardPrompt();
  static QString cardSystemPrompt() { return QStringLiteral("你是一位严谨的医学教育与考点提炼专家，只输出合法 JSON 数组。"); }
  // The JSON part of a reply (fence, then the outermost brackets).
  static QString cutToJson(const QString& reply);
  // Cards {"question","answer","front","back"} of a decoded reply; throws when it is no array.
  static base::Json parseCards(const QString& reply);

 private:
  struct Running;
  qint64 now() const;
  base::Task<QString> chapterAndRecord(QString subject, QString setTitle, std::optional<base::Json>* record);

  StudioCardsQuizDeps deps_;
  QString running_;
};

// The runs' services from a window's engine: its stores, the AI gateway with the chat's model,
// the studio material of StudioContent, and the chat's quiz link. `askConsent` is the page's
// checkOrRequestPermission. Missing services stay empty (the run then reports a failure).
StudioCardsQuizDeps studioCardsQuizDeps(engine::Engine& engine, AssistantChat& chat,
                                        std::function<base::Task<bool>(QString feature)> askConsent);

}  // namespace hz::assistant
