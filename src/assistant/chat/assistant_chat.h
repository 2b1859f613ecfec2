#pragma once

// The assistant page's chat state and its operations: sending, the chat turn (system text,
// retrieval, the gateway, the answer's sources, title and save), the saved sessions, the
// model choice, the follow-up quiz and its link in the study space. UI-free: the page shows
// what it holds and forwards the user's actions.
#include "ai/core/ai_chat_service.h"
#include "ai/core/chat_history_service.h"
#include "assistant/notebooks/notebook.h"
#include "assistant/retrieval/source_chunk.h"
#include "base/async_scope.h"
#include "base/json.h"
#include "base/task.h"

#include <QObject>
#include <QPromise>
#include <QString>
#include <QStringList>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace hz::ai { class AiModels; }
namespace hz::notes {
class CloudStorageService;
class StorageService;
}  // namespace hz::notes
namespace hz::platform { class PreferenceStore; }
namespace hz::quiz { class QuizService; }

namespace hz::assistant {

class NotebookRetrieval;
class NotebookStore;
class SkillEngine;
class TextbookRetrieval;

enum class ChatToastKind { success, error, info };

// One entry of the model menu.
struct ChatModelEntry {
  QString id;
  QString name;
  bool supportsVision = false;  // shown only while the catalogue is in force
  bool operator==(const ChatModelEntry&) const = default;
};

class AssistantChat : public QObject {
  Q_OBJECT
 public:
  // ---- Fixed texts ----
  static inline const QString kNewChatTitle = QStringLiteral("新对话");
  static inline const QString kDefaultModel = QStringLiteral("qwen-plus");
  static inline const QString kDefaultSpaceTitle = QStringLiteral("芮可研读空间");
  static inline const QString kQuizChapter = QStringLiteral("芮可问答");
  static inline const QString kQuizNode = QStringLiteral("问答小测");
  static inline const QString kQuizPlaceholder = QStringLiteral("\n\n*(正在为您生成专属训练题...)*");
  static inline const QString kNoModelsText = QStringLiteral("当前没有可用的 AI 模型，请稍后刷新");

  // ---- Preference keys ----
  static inline const QString kPrefUseKnowledgeBase = QStringLiteral("ai_use_knowledge_base");
  static inline const QString kPrefAutoQuiz = QStringLiteral("ai_generate_quiz");
  static inline const QString kPrefModel = QStringLiteral("floating_ai_model");
  static inline const QString kPrefInstruction = QStringLiteral("current_instruction");
  static inline const QString kPrefPinned = QStringLiteral("pinned_sessions");

  // Writes the follow-up questions (nodeTitle, content, count) as question maps
  // {"question", "options" [{label, text}], "answer", "explanation"}; throws on failure.
  using QuizGenerator = std::function<base::Task<std::vector<base::Json>>(QString nodeTitle, QString content, int count)>;

  struct Deps {
    ai::AiService* ai = nullptr;                    // required
    ai::ChatHistoryService* history = nullptr;      // required
    platform::PreferenceStore* prefs = nullptr;     // null: defaults, nothing stored
    NotebookRetrieval* notebookRetrieval = nullptr; // null: no notebook passages
    TextbookRetrieval* textbookRetrieval = nullptr; // null: no textbook passages
    NotebookStore* notebooks = nullptr;             // null: no quiz link
    ai::AiModels* models = nullptr;                 // null: the fixed model list
    // Whether the gateway serves the model catalogue (the chat then offers and checks it).
    std::function<bool()> serverBilling;
    SkillEngine* skills = nullptr;                  // null: no skills
    QuizGenerator generateQuiz;                     // none: no follow-up quiz
    quiz::QuizService* quizBank = nullptr;          // null: no follow-up quiz
    notes::StorageService* notes = nullptr;         // null: the quiz note is not written
    notes::CloudStorageService* cloud = nullptr;    // null: no cloud copy of the quiz note is read
    // Asks the user for the AI-data consent while the page is shown.
    ai::AiService::ConsentAsker askConsent;
    std::function<qint64()> nowMs;                  // default: the system clock
  };

  explicit AssistantChat(Deps deps, QObject* parent = nullptr);
  // Ends every running turn, title request and quiz silently: no answer is appended and
  // nothing is saved after this.
  ~AssistantChat() override;

  // ---- Start-up ----
  // Loads the settings and the session list and starts the skill engine (not awaited).
  void start();
  // Reads "ai_use_knowledge_base", "ai_generate_quiz" and "floating_ai_model".
  void loadSettings();

  // ---- Embedding (the editor's floating window passes its map's place) ----
  void setMapContext(std::optional<QString> bookTitle, std::optional<QString> chapterTitle,
                     std::optional<QString> nodeTitle);
  std::optional<QString> bookTitle() const { return bookTitle_; }
  std::optional<QString> chapterTitle() const { return chapterTitle_; }
  std::optional<QString> nodeTitle() const { return nodeTitle_; }

  // ---- State ----
  // The conversation: message maps {"role", "content", ("attachments"), ("reasoning_content"),
  // ("sources"), ("quiz_questions_data", "quiz_subject", "quiz_chapter", "quiz_node_title",
  // "quiz_collection_id", "quiz_new_count")}.
  const base::Json& messages() const { return messages_; }
  QString sessionId() const { return sessionId_; }
  QString sessionTitle() const { return sessionTitle_; }
  const std::vector<ai::ChatSession>& sessions() const { return sessions_; }
  QStringList pinnedSessionIds() const { return pinnedSessionIds_; }
  bool isPinned(const QString& sessionId) const { return pinnedSessionIds_.contains(sessionId); }
  QString selectedModelId() const { return selectedModelId_; }
  std::optional<QString> chatMode() const { return chatMode_; }
  bool isLoading() const { return isLoading_; }
  bool useKnowledgeBase() const { return useKnowledgeBase_; }
  bool autoGenerateQuiz() const { return autoGenerateQuiz_; }
  bool isAllSubjectsMode() const { return isAllSubjectsMode_; }
  std::optional<QString> sessionSubject() const { return sessionSubject_; }
  bool sessionAllSubjects() const { return sessionAllSubjects_; }
  QStringList pendingAttachments() const { return pendingAttachments_; }
  const std::optional<Notebook>& activeNotebook() const { return activeNotebook_; }
  const std::vector<Notebook>& notebooks() const { return notebooks_; }
  // The selected sources of the active notebook, in its order; empty without one.
  std::vector<NotebookSourceItem> selectedSources() const;

  // In-memory switches (the settings page stores the preferences itself).
  void setUseKnowledgeBase(bool on);
  void setAutoGenerateQuiz(bool on);
  // The all-subjects switch of the top bar; the session scope is left as it is.
  void setAllSubjectsMode(bool on);
  void setSessionScope(std::optional<QString> subject, bool allSubjects);
  void setActiveNotebook(std::optional<Notebook> notebook);
  void setNotebooks(std::vector<Notebook> notebooks);
  // Both at once, so the panes that follow them redraw once.
  void setSpaces(std::vector<Notebook> notebooks, std::optional<Notebook> active);
  // A list read again: the space `spaceId` in it becomes the active one (as it now reads);
  // without it, the active space stays.
  void setSpaces(std::vector<Notebook> notebooks, const QString& spaceId);
  void setPendingAttachments(QStringList paths);
  void addPendingAttachment(const QString& path);
  void removePendingAttachment(const QString& path);

  // ---- Sending ----
  // Sends `text` trimmed with the pending attachments (or `attachments` when given): nothing
  // when it is blank or while a turn runs. A leading "@"+name mounts that skill. Returns
  // whether a turn was started (the page then clears its input).
  bool sendMessage(const QString& text, std::optional<QStringList> attachments = std::nullopt);
  // For the editor's ask-AI: blank text is ignored; otherwise the input shows the text and
  // it is sent after the event loop's next turn, while this object lives.
  void sendExternalPrompt(const QString& text);
  // Removes the last answer and answers the conversation again; nothing while a turn runs.
  bool regenerate();
  // One turn over the current messages (normally started by sendMessage / regenerate).
  base::Task<> runTurn();

  // ---- Sessions ----
  // Re-reads "pinned_sessions" and the server's list; pinned first, then newest first.
  base::Task<> loadSessions();
  void newChat();
  base::Task<> loadSession(QString sessionId);
  base::Task<> deleteSession(QString sessionId);
  base::Task<> togglePin(QString sessionId);
  // Pinned first, then by timestamp text, greatest first (stable otherwise).
  static std::vector<ai::ChatSession> orderSessions(std::vector<ai::ChatSession> sessions, const QStringList& pinned);
  // The teaching mode a session title selects, none for any other title.
  static std::optional<QString> modeForTitle(const QString& title);
  // The fixed system-prompt block of a mode ("" for an unknown mode).
  static QString modeBlock(const QString& mode);
  static QString citationRule();
  static QString defaultSystemText();
  static QString titleRequestPrefix();

  // ---- Models ----
  bool catalogueInForce() const;
  // The menu's entries in order: the catalogue's models while it is in force, else the four
  // built-in ids with their display names.
  std::vector<ChatModelEntry> models() const;
  // Selects a model and stores it in "floating_ai_model".
  void selectModel(const QString& modelId);
  // With the catalogue in force and the selection not among non-empty models: the first one.
  void ensureModelInCatalogue();

  // ---- Skills ----
  SkillEngine* skills() const { return deps_.skills; }

  // ---- Quiz link ----
  // Stores or replaces the quiz artifact of a question set in the active notebook (or the
  // subject notebook of `bookTitle` without one). The follow-up quiz's artifact has the id
  // "qa_quiz_<book>" and accumulates its questions; other quizzes replace their link.
  base::Task<> saveOrUpdateQuizHyperlink(base::Json questions, QString chapterTitle, QString collectionId,
                                         QString nodeTitle, QString bookTitle, bool isQaQuiz = false);

 Q_SIGNALS:
  // Any state change (one per "rebuild").
  void changed();
  void messagesChanged();
  void sessionsChanged();
  void notebooksChanged();
  void loadingChanged(bool loading);
  void toast(hz::assistant::ChatToastKind kind, const QString& text);
  void scrollToBottomRequested();
  // The input is to be emptied (a turn started, a new chat) or to show a text (external prompt).
  void inputCleared();
  void inputReplaced(const QString& text);
  // A loaded session's subject space should become the active one (created when missing).
  void subjectSwitchRequested(const QString& subject);

 private:
  // A chat left by a new chat or a loaded session, kept for what of it is still under way.
  struct ChatSnapshot {
    base::Json messages;
    std::vector<quint64> serials;
    QString title;
  };

  base::Task<> followUpQuiz(quint64 answerSerial, QString sessionId, QString query, QString answer,
                            base::Json sources, QString replySubject, bool isAllSubjects,
                            std::optional<QString> subject);
  base::Task<> requestTitle(QString sessionId, QString first, QString modelId, bool isAllSubjects,
                            std::optional<QString> subject);
  // Saves of one chat go out one after another, each with the chat as it is when it leaves:
  // an earlier save (a title not yet given) never lands after a later one.
  base::Task<bool> saveChat(QString sessionId, bool isAllSubjects, std::optional<QString> subject);
  base::Task<bool> sendChat(QString sessionId, bool isAllSubjects, std::optional<QString> subject);
  QString quizSubject(const base::Json& sources, const QString& replySubject) const;
  qint64 now() const;
  void setLoading(bool on);
  void leaveChat();
  void appendMessage(base::Json message);
  // The message of that serial in the chat of `sessionId` (live or left); null when gone.
  base::Json* findMessage(const QString& sessionId, quint64 serial);
  void notifyMessages();

  Deps deps_;
  base::AsyncScope scope_;

  std::optional<QString> bookTitle_, chapterTitle_, nodeTitle_;
  base::Json messages_;
  std::vector<quint64> serials_;  // one per message, to find an answer after later changes
  quint64 nextSerial_ = 1;
  QString sessionId_;
  QString sessionTitle_ = kNewChatTitle;
  std::vector<ai::ChatSession> sessions_;
  QStringList pinnedSessionIds_;
  QString selectedModelId_ = kDefaultModel;
  std::optional<QString> chatMode_;
  bool isLoading_ = false;
  bool useKnowledgeBase_ = true;
  bool autoGenerateQuiz_ = true;
  bool isAllSubjectsMode_ = false;
  std::optional<QString> sessionSubject_;
  bool sessionAllSubjects_ = false;
  QStringList pendingAttachments_;
  std::optional<Notebook> activeNotebook_;
  std::vector<Notebook> notebooks_;
  // Chats left by a new chat or a loaded session, by session id, so that a late title or
  // quiz still lands in its own chat.
  std::map<QString, ChatSnapshot> leftChats_;
  // The chats being saved: another save asked for meanwhile goes out when this one ends.
  struct ChatSaves {
    bool again = false;
    bool isAllSubjects = false;
    std::optional<QString> subject;
    std::shared_ptr<QPromise<bool>> done;
  };
  std::map<QString, ChatSaves> saves_;
};

}  // namespace hz::assistant
