/*
 * Holds the conversation behind an assistant page and turns questions into AI requests.
 * sendMessage and regenerate set the loading flag and spawn runTurn, which gathers passages, asks
 * the model, appends the answer, saves the chat and starts the title and quiz tasks. These tasks
 * can resume after the user has moved to another chat, so they carry the session id and look in
 * the shown chat first, then in leftChats_. messages_ and serials_ run in parallel and must change
 * together. start loads the settings and sessions once the object exists.
 */
#include "assistant/chat/assistant_chat.h"

#include "base/await.h"

#include "ai/core/ai_models.h"
#include "assistant/chat/skill_engine.h"
#include "assistant/notebooks/notebook_store.h"
#include "assistant/retrieval/retrieval.h"
#include "assistant/retrieval/source_refs.h"
#include "base/log.h"
#include "platform/preference_store.h"

#include <QDateTime>
#include <QHash>
#include <QSet>
#include <QTimer>

namespace hz::assistant {

using base::Json;

namespace {

const QString kChatTag = QStringLiteral("[AssistantChat]");

// A member as text: strings as they are, missing or null as "", anything else printed.
QString chatText(const Json& map, const char* key) {
  if (!map.is_object()) return QString();
  const auto it = map.find(key);
  if (it == map.end()) return QString();
  return base::jsonValueText(*it);
}

// Compares the exact "source" label and skips entries that are not objects. runTurn uses it to
// keep one entry per source.
bool chatHasSource(const Json& sources, const QString& label) {
  for (const Json& s : sources)
    if (s.is_object() && chatText(s, "source") == label) return true;
  return false;
}

}  // namespace

AssistantChat::AssistantChat(Deps deps, QObject* parent)
    : QObject(parent), deps_(std::move(deps)), scope_([](std::exception_ptr e) {
        // A spawned task has no caller to report to, so its exception ends here as a log line.
        try {
          if (e) std::rethrow_exception(e);
        } catch (const std::exception& ex) {
          base::logLine(kChatTag, QString::fromUtf8(ex.what()));
        }
      }),
      messages_(Json::array()) {
  if (!deps_.nowMs) deps_.nowMs = [] { return QDateTime::currentMSecsSinceEpoch(); };
  // The id is the clock in milliseconds as text, so the default clock must be installed before
  // this line calls now().
  sessionId_ = QString::number(now());
}

AssistantChat::~AssistantChat() {
  // Before any member goes: a waiting turn, title or quiz must not resume into them.
  scope_.close();
}

qint64 AssistantChat::now() const { return deps_.nowMs(); }

void AssistantChat::start() {
  // The settings are read first and without waiting, so they hold before the session list arrives.
  loadSettings();
  scope_.spawn(loadSessions());
  if (deps_.skills) deps_.skills->init();
}

void AssistantChat::loadSettings() {
  // A key that was never stored counts as on, or as the default model. Without a preference store
  // the members keep their values.
  if (deps_.prefs) {
    useKnowledgeBase_ = deps_.prefs->getBool(kPrefUseKnowledgeBase).value_or(true);
    autoGenerateQuiz_ = deps_.prefs->getBool(kPrefAutoQuiz).value_or(true);
    selectedModelId_ = deps_.prefs->getString(kPrefModel).value_or(kDefaultModel);
  }
  // The stored model may have left the catalogue since it was chosen.
  ensureModelInCatalogue();
  Q_EMIT changed();
}

void AssistantChat::setMapContext(std::optional<QString> bookTitle, std::optional<QString> chapterTitle,
                                  std::optional<QString> nodeTitle) {
  bookTitle_ = std::move(bookTitle);
  chapterTitle_ = std::move(chapterTitle);
  nodeTitle_ = std::move(nodeTitle);
}

// Returns copies in the order of the space's sources, so callers can keep them across waits;
// without an active space the result is empty.
std::vector<NotebookSourceItem> AssistantChat::selectedSources() const {
  std::vector<NotebookSourceItem> out;
  if (!activeNotebook_) return out;
  for (const NotebookSourceItem& s : activeNotebook_->sources)
    if (s.isSelected) out.push_back(s);
  return out;
}

void AssistantChat::setUseKnowledgeBase(bool on) {
  useKnowledgeBase_ = on;
  Q_EMIT changed();
}

void AssistantChat::setAutoGenerateQuiz(bool on) {
  autoGenerateQuiz_ = on;
  Q_EMIT changed();
}

void AssistantChat::setAllSubjectsMode(bool on) {
  isAllSubjectsMode_ = on;
  Q_EMIT changed();
}

void AssistantChat::setSessionScope(std::optional<QString> subject, bool allSubjects) {
  sessionSubject_ = std::move(subject);
  sessionAllSubjects_ = allSubjects;
  Q_EMIT changed();
}

void AssistantChat::setActiveNotebook(std::optional<Notebook> notebook) {
  activeNotebook_ = std::move(notebook);
  Q_EMIT notebooksChanged();
  Q_EMIT changed();
}

void AssistantChat::setNotebooks(std::vector<Notebook> notebooks) {
  notebooks_ = std::move(notebooks);
  Q_EMIT notebooksChanged();
  Q_EMIT changed();
}

// Both members are set before the first signal, so a listener does not see the new list together
// with the old space.
void AssistantChat::setSpaces(std::vector<Notebook> notebooks, std::optional<Notebook> active) {
  notebooks_ = std::move(notebooks);
  activeNotebook_ = std::move(active);
  Q_EMIT notebooksChanged();
  Q_EMIT changed();
}

// An unknown id keeps the previous active space. With spaces A and B and id "B", B's fresh copy
// becomes active; with id "C", the old one stays.
void AssistantChat::setSpaces(std::vector<Notebook> notebooks, const QString& spaceId) {
  std::optional<Notebook> active = activeNotebook_;
  for (const Notebook& n : notebooks)
    if (n.id == spaceId) active = n;
  setSpaces(std::move(notebooks), std::move(active));
}

void AssistantChat::setPendingAttachments(QStringList paths) {
  pendingAttachments_ = std::move(paths);
  Q_EMIT changed();
}

void AssistantChat::addPendingAttachment(const QString& path) {
  pendingAttachments_.append(path);
  Q_EMIT changed();
}

void AssistantChat::removePendingAttachment(const QString& path) {
  // Removes every occurrence, so a path added twice disappears at once.
  pendingAttachments_.removeAll(path);
  Q_EMIT changed();
}

void AssistantChat::setLoading(bool on) {
  // Signals only a real change, so repeated calls are harmless.
  if (isLoading_ == on) return;
  isLoading_ = on;
  Q_EMIT loadingChanged(on);
}

void AssistantChat::notifyMessages() {
  Q_EMIT messagesChanged();
  Q_EMIT changed();
}

// The serial names a message for good, while its index shifts when regenerate erases an earlier
// entry.
void AssistantChat::appendMessage(Json message) {
  messages_.push_back(std::move(message));
  serials_.push_back(nextSerial_++);
}

// With serials 1, 2 and 5, asking for 5 gives index 2. The pointer goes straight into the list, so
// it must not be kept across a wait or any change to that list. An unknown session or serial gives
// null.
Json* AssistantChat::findMessage(const QString& sessionId, quint64 serial) {
  Json* list = nullptr;
  std::vector<quint64>* serials = nullptr;
  if (sessionId == sessionId_) {
    list = &messages_;
    serials = &serials_;
  } else if (auto it = leftChats_.find(sessionId); it != leftChats_.end()) {
    list = &it->second.messages;
    serials = &it->second.serials;
  }
  if (!list) return nullptr;
  for (std::size_t i = 0; i < serials->size() && i < list->size(); ++i)
    if ((*serials)[i] == serial) return &(*list)[i];
  return nullptr;
}

// Stores a copy under the session id so that running turns and saves can still reach the chat. An
// empty chat is not kept, so a task that looks for it later finds nothing.
void AssistantChat::leaveChat() {
  if (messages_.empty()) return;
  leftChats_[sessionId_] = ChatSnapshot{messages_, serials_, sessionTitle_};
}

// ---- Sending ----

bool AssistantChat::sendMessage(const QString& input, std::optional<QStringList> attachments) {
  const QString text = input.trimmed();
  // A blank text or a running turn refuses the send and changes nothing, so the input can be kept.
  if (text.isEmpty() || isLoading_) return false;
  if (deps_.skills) {
    for (const AssistantSkill& skill : deps_.skills->activeSkills()) {
      // The first active skill whose "@name" opens the text is selected before the turn reads the
      // active skill. The mention itself stays in the message.
      if (text.startsWith(QLatin1Char('@') + skill.name)) {
        deps_.skills->selectSkill(skill.id);
        break;
      }
    }
  }
  // An explicit list wins even when it is empty. The pending attachments are cleared below in both
  // cases.
  const QStringList files = attachments ? *attachments : pendingAttachments_;
  Json message = Json::object();
  message["role"] = "user";
  message["content"] = base::toStd(text);
  if (!files.isEmpty()) {
    Json paths = Json::array();
    for (const QString& f : files) paths.push_back(base::toStd(f));
    message["attachments"] = std::move(paths);
  }
  // Must come before runTurn, which takes the question from messages_. The loading flag is also
  // set first, so a second send is refused from here on.
  appendMessage(std::move(message));
  pendingAttachments_.clear();
  setLoading(true);
  Q_EMIT inputCleared();
  notifyMessages();
  Q_EMIT scrollToBottomRequested();
  scope_.spawn(runTurn());
  return true;
}

void AssistantChat::sendExternalPrompt(const QString& text) {
  if (text.trimmed().isEmpty()) return;
  // The send is queued with this object as context, so it is dropped if the chat is destroyed
  // first, and sendMessage can still refuse it while a turn runs.
  Q_EMIT inputReplaced(text);
  // After the page has shown the text, as a send from the input would.
  QTimer::singleShot(0, this, [this, text] { sendMessage(text); });
}

bool AssistantChat::regenerate() {
  if (messages_.empty() || isLoading_) return false;
  // Walks back to the last answer and erases it with the serial at the same index. For user,
  // assistant, user, assistant it removes index 3, and the new turn answers the last question
  // again. Without an answer it returns false.
  for (std::size_t i = messages_.size(); i-- > 0;) {
    if (chatText(messages_[i], "role") != QStringLiteral("assistant")) continue;
    messages_.erase(messages_.begin() + static_cast<std::ptrdiff_t>(i));
    serials_.erase(serials_.begin() + static_cast<std::ptrdiff_t>(i));
    setLoading(true);
    notifyMessages();
    Q_EMIT scrollToBottomRequested();
    scope_.spawn(runTurn());
    return true;
  }
  return false;
}

// ---- The turn ----

base::Task<> AssistantChat::runTurn() {
  // The chat this turn answers; the user may switch chats while it waits.
  const QString sessionId = sessionId_;
  // The mode is copied for the same reason as the session id: later steps must use the one the
  // question was asked in.
  const std::optional<QString> mode = chatMode_;

  if (catalogueInForce()) {
    // With the catalogue in force and empty no model can be used. The loading flag has to be
    // cleared on this way out, or later sends would be refused.
    if (models().empty()) {
      setLoading(false);
      Q_EMIT changed();
      Q_EMIT toast(ChatToastKind::error, kNoModelsText);
      co_return;
    }
    ensureModelInCatalogue();
  }

  const QString instruction =
      deps_.prefs ? deps_.prefs->getString(kPrefInstruction).value_or(QString()).trimmed() : QString();

  // Only role and content go to the model; sources, reasoning and attachment paths stay behind.
  // query ends up as the last user message, which drives both retrievals.
  Json history = Json::array();
  QString query;
  for (const Json& m : messages_) {
    const QString role = chatText(m, "role");
    const QString content = chatText(m, "content");
    history.push_back(Json{{"role", base::toStd(role)}, {"content", base::toStd(content)}});
    if (role == QStringLiteral("user")) query = content;
  }

  QString system;
  // The order is instruction, mode, skill, citation rule. The default text is used only if the
  // knowledge base is off and none of the others added anything.
  if (!instruction.isEmpty()) system += instruction + QStringLiteral("\n\n");
  if (mode) system += modeBlock(*mode);
  if (deps_.skills) {
    const std::optional<AssistantSkill> skill = deps_.skills->activeSkill();
    if (skill && skill->systemPromptTemplate)
      system += QStringLiteral("\n\n【已挂载芮可技能 · ") + skill->name + QStringLiteral("】：\n") +
                *skill->systemPromptTemplate + QStringLiteral("\n");
  }
  if (useKnowledgeBase_) system += citationRule();
  else if (system.isEmpty()) system = defaultSystemText();

  // Scope: a named space is any active notebook but the default study space.
  const std::optional<Notebook> notebook = activeNotebook_;
  const std::vector<NotebookSourceItem> selected = selectedSources();
  const QString spaceTitle = notebook ? notebook->title.trimmed() : QString();
  const bool namedSpace = notebook && !spaceTitle.isEmpty() && spaceTitle != kDefaultSpaceTitle;
  // A turn also covers all subjects when there is no named space, no session subject and the title
  // is no longer the new-chat one. A fresh chat in the default space therefore gives false, with
  // subject left unset.
  const bool isAllSubjects =
      isAllSubjectsMode_ || sessionAllSubjects_ || (!namedSpace && !sessionSubject_ && sessionTitle_ != kNewChatTitle);
  std::optional<QString> subject;
  if (!isAllSubjects) {
    if (sessionSubject_) subject = sessionSubject_;
    else if (namedSpace) subject = spaceTitle;
  }

  SourceChunks textbook;
  if (useKnowledgeBase_ && !query.isEmpty() && deps_.textbookRetrieval) {
    // A failed search costs only the passages: it is logged and the question is still asked.
    try {
      textbook = co_await deps_.textbookRetrieval->retrieveTextbookChunks(isAllSubjects, query, subject);
    } catch (const std::exception& e) {
      base::logLine(kChatTag, QStringLiteral("教材检索失败: ") + QString::fromUtf8(e.what()));
      textbook.clear();
    }
  }
  // The same table is passed to assign again when the source list is built, so the numbers in the
  // prompt and in the list come from one mapping.
  QHash<QString, int> textbookRefs;
  if (!textbook.empty()) {
    system += QStringLiteral("\n\n【医学教材课本参考片段 · ") +
              (isAllSubjects ? QStringLiteral("全学科参考") : subject.value_or(QStringLiteral("当前科目"))) +
              QStringLiteral("】：\n");
    for (const SourceChunk& c : textbook) {
      const QString title = c.sourceTitle.value_or(QString());
      // An untitled passage is filed under "教材课本", the key the source list uses too, although the
      // heading shows "课本".
      const int n = SourceRefs::assign(textbookRefs, title.isEmpty() ? QStringLiteral("教材课本") : title,
                                       SourceRefs::kTextbookBase);
      system += QStringLiteral("--- [来源%1: %2] ---\n").arg(n).arg(title.isEmpty() ? QStringLiteral("课本") : title) +
                c.text + QStringLiteral("\n");
    }
  }

  SourceChunks passages;
  // Searches only ticked sources, named by title, so an active space with nothing ticked adds no
  // passages.
  if (notebook && !selected.empty() && !query.isEmpty() && deps_.notebookRetrieval) {
    QSet<QString> titles;
    for (const NotebookSourceItem& s : selected) titles.insert(s.title);
    try {
      passages = co_await deps_.notebookRetrieval->queryNotebookChunks(query, notebook->id, titles);
    } catch (const std::exception& e) {
      base::logLine(kChatTag, QStringLiteral("资料检索失败: ") + QString::fromUtf8(e.what()));
      passages.clear();
    }
  }
  QHash<QString, int> notebookRefs;
  if (!passages.empty()) {
    system += QStringLiteral("\n\n【当前学习空间已框选的参考资料片段】：\n");
    for (const SourceChunk& c : passages) {
      const QString title = c.sourceTitle.value_or(QString());
      const QString key = title.isEmpty() ? QStringLiteral("学习空间资料") : title;
      const int n = SourceRefs::assign(notebookRefs, key, SourceRefs::kNotebookBase);
      const QString extra = c.sourceExtra.value_or(QString());
      // The place is the passage's own extra text or, without one, its number: 3 gives "第 3 节".
      const QString where = extra.isEmpty() ? QStringLiteral("第 %1 节").arg(c.pageOrSlide) : extra;
      system += QStringLiteral("--- [来源%1: %2 · %3] ---\n").arg(n).arg(key, where) + c.text + QStringLiteral("\n");
    }
  }

  Json request = Json::array();
  // The system text has to be complete here, passages included, because it goes in as the first
  // message ahead of the history.
  request.push_back(Json{{"role", "system"}, {"content", base::toStd(system.trimmed())}});
  // Moves the entries out; history is not used after this.
  for (Json& m : history) request.push_back(std::move(m));

  ai::AiChatOptions options;
  options.isAllSubjects = isAllSubjects;
  options.subject = subject;
  if (notebook) {
    options.notebookId = notebook->id;
    QStringList titles;
    for (const NotebookSourceItem& s : selected) titles << s.title;
    options.selectedSourceTitles = titles;
  }
  // Copied so that the title request uses the same model even if the user picks another during the
  // wait.
  const QString modelId = selectedModelId_;
  const Json reply =
      co_await deps_.ai->sendMessage(deps_.askConsent, std::move(request), modelId, useKnowledgeBase_, options);

  // Sources from the reply are kept and come first; anything that is not an array counts as none.
  Json sources = reply.is_object() && reply.contains("sources") && reply["sources"].is_array() ? reply["sources"]
                                                                                                : Json::array();
  for (const SourceChunk& c : passages) {
    const QString title = c.sourceTitle.value_or(QString());
    const QString shown = title.isEmpty() ? QStringLiteral("学习空间资料") : title;
    // Points into selected, a local copy, so it stays valid whatever happened to the space during
    // the wait.
    const NotebookSourceItem* item = nullptr;
    for (const NotebookSourceItem& s : selected)
      if (s.title == title) {
        item = &s;
        break;
      }
    const bool mindmap = item && item->fileType == QStringLiteral("mindmap");
    QString label;
    if (mindmap) {
      // Book "内科", chapter "循环" and node "心衰" give "我的笔记 - 内科/循环/心衰"; other files read "笔记本资料 - "
      // and the title.
      label = QStringLiteral("我的笔记 - ") + item->bookTitle.value_or(QString()) + QLatin1Char('/') +
              item->chapterTitle.value_or(QString()) + QLatin1Char('/') + item->nodeTitle.value_or(item->title);
    } else {
      label = QStringLiteral("笔记本资料 - ") + shown;
    }
    // Passages of one source share a label, so the first one supplies the entry's text and page
    // and the rest are skipped.
    if (chatHasSource(sources, label)) continue;
    Json entry = Json::object();
    // Uses the same key as the prompt heading, so the entry is numbered from the same table.
    entry["ref"] = SourceRefs::assign(notebookRefs, shown, SourceRefs::kNotebookBase);
    entry["source"] = base::toStd(label);
    entry["source_type"] = mindmap ? "mindmap" : "user_material";
    entry["source_title"] = base::toStd(mindmap ? item->nodeTitle.value_or(item->title) : shown);
    if (!mindmap) entry["page"] = c.pageOrSlide;
    entry["docs"] = Json::array({base::toStd(c.text)});
    sources.push_back(std::move(entry));
  }
  for (const SourceChunk& c : textbook) {
    const QString title = c.sourceTitle.value_or(QString());
    const QString label = title.isEmpty() ? QStringLiteral("教材课本") : title;
    if (chatHasSource(sources, label)) continue;
    Json entry = Json::object();
    entry["ref"] = SourceRefs::assign(textbookRefs, label, SourceRefs::kTextbookBase);
    entry["source"] = base::toStd(label);
    entry["source_type"] = "textbook";
    entry["source_title"] = base::toStd(label);
    entry["page"] = c.pageOrSlide;
    entry["docs"] = Json::array({base::toStd(c.text)});
    sources.push_back(std::move(entry));
  }

  const QString content = chatText(reply, "content");
  Json answer = Json::object();
  answer["role"] = "assistant";
  answer["content"] = base::toStd(content);
  answer["reasoning_content"] = base::toStd(chatText(reply, "reasoning_content"));
  answer["sources"] = sources;
  // Taken from the same counter as appendMessage, which is bypassed here because the answer may
  // belong to a left chat. The quiz task gets it to identify the answer.
  const quint64 serial = nextSerial_++;

  // The answer goes to the chat it was asked in, even when another one is shown by now.
  const bool shown = sessionId == sessionId_;
  // These point into members or into a leftChats_ entry, so they are used only up to the next
  // co_await, where the chats can change.
  Json* list = nullptr;
  std::vector<quint64>* serials = nullptr;
  QString* title = nullptr;
  if (shown) {
    list = &messages_;
    serials = &serials_;
    title = &sessionTitle_;
  } else if (auto it = leftChats_.find(sessionId); it != leftChats_.end()) {
    list = &it->second.messages;
    serials = &it->second.serials;
    title = &it->second.title;
  } else {
    // The chat is neither shown nor kept, so the answer is dropped without a save.
    co_return;
  }
  list->push_back(std::move(answer));
  serials->push_back(serial);
  // An answer for a left chat is stored silently; the loading flag and the signals concern the
  // shown one.
  if (shown) {
    setLoading(false);
    notifyMessages();
    Q_EMIT scrollToBottomRequested();
  }

  // A first question gives the chat a working title at once: 25 characters become the first 20
  // plus "...". requestTitle replaces it later, and if that fails this one remains. Chats with a
  // mode keep their title.
  if (*title == kNewChatTitle && !mode) {
    QString first;
    for (const Json& m : *list)
      if (chatText(m, "role") == QStringLiteral("user")) {
        first = chatText(m, "content");
        break;
      }
    *title = first.size() <= 20 ? first : first.left(20) + QStringLiteral("...");
    if (shown) Q_EMIT changed();
    scope_.spawn(requestTitle(sessionId, first, modelId, isAllSubjects, subject));
  }

  // Awaited before the session list is reloaded, so the list is read after the save.
  co_await saveChat(sessionId, isAllSubjects, subject);
  scope_.spawn(loadSessions());

  // An unset mode compares as different from "medical_exam", so ordinary chats get the quiz when
  // both quiz dependencies exist.
  if (autoGenerateQuiz_ && !query.isEmpty() && mode != QStringLiteral("medical_exam") && deps_.generateQuiz &&
      deps_.quizBank) {
    scope_.spawn(followUpQuiz(serial, sessionId, query, content, sources, chatText(reply, "subject"), isAllSubjects,
                              subject));
  }
}

base::Task<> AssistantChat::requestTitle(QString sessionId, QString first, QString modelId, bool isAllSubjects,
                                         std::optional<QString> subject) {
  // Sent alone, without history and with the knowledge base off, since only the first question
  // matters for the title.
  Json request = Json::array({Json{{"role", "user"}, {"content", base::toStd(titleRequestPrefix() + first)}}});
  const Json reply = co_await deps_.ai->sendMessage(deps_.askConsent, std::move(request), modelId, false, {});
  QString title = chatText(reply, "content").trimmed();
  // Strips line breaks, straight quotes and the full stop, so a reply of "心衰治疗"。 in quotes becomes
  // 心衰治疗.
  title.remove(QLatin1Char('\n')).remove(QLatin1Char('\r')).remove(QLatin1Char('"')).remove(QStringLiteral("。"));
  if (title.isEmpty()) {
    base::logLine(kChatTag, QStringLiteral("会话标题生成失败"));
    co_return;
  }
  // The title belongs to the chat it was asked for, whichever chat is shown now.
  if (sessionId == sessionId_) sessionTitle_ = title;
  else if (auto it = leftChats_.find(sessionId); it != leftChats_.end()) it->second.title = title;
  else co_return;
  // Saved once more because the turn may have stored the working title.
  co_await saveChat(sessionId, isAllSubjects, subject);
  co_await loadSessions();
}

base::Task<bool> AssistantChat::saveChat(QString sessionId, bool isAllSubjects, std::optional<QString> subject) {
  // Runs one save per session at a time. If two more calls arrive during a save, they only set the
  // flag and scope and wait; one further send then covers both, with the scope of the last, and
  // all callers get that send's result.
  if (auto it = saves_.find(sessionId); it != saves_.end()) {
    it->second.again = true;
    it->second.isAllSubjects = isAllSubjects;
    it->second.subject = subject;
    QFuture<bool> done = it->second.done->future();
    co_return co_await base::waitFor(std::move(done));
  }
  auto done = std::make_shared<QPromise<bool>>();
  done->start();
  // Entered before the first wait, so a call arriving during the send finds it and joins.
  saves_[sessionId] = ChatSaves{false, isAllSubjects, subject, done};
  bool ok = false;
  for (;;) {
    ok = co_await sendChat(sessionId, isAllSubjects, subject);
    // Looked up again after each wait, because saves of other chats may have changed the map
    // meanwhile.
    auto it = saves_.find(sessionId);
    if (it == saves_.end() || !it->second.again) break;
    it->second.again = false;
    isAllSubjects = it->second.isAllSubjects;
    subject = it->second.subject;
  }
  // Removed before the promise finishes, so a caller that resumes and saves again starts a new
  // save instead of joining a finished one.
  saves_.erase(sessionId);
  done->addResult(ok);
  done->finish();
  co_return ok;
}

base::Task<bool> AssistantChat::sendChat(QString sessionId, bool isAllSubjects, std::optional<QString> subject) {
  Json messages;
  QString title;
  // The messages are read at sending time, so a repeated send carries what was added during the
  // previous one. A chat found in neither place gives false.
  if (sessionId == sessionId_) {
    messages = messages_;
    title = sessionTitle_;
  } else if (auto it = leftChats_.find(sessionId); it != leftChats_.end()) {
    messages = it->second.messages;
    title = it->second.title;
  } else {
    co_return false;
  }
  co_return co_await deps_.history->saveSession(sessionId, title, std::move(messages), subject, isAllSubjects);
}

// ---- Models ----

bool AssistantChat::catalogueInForce() const {
  // Needs the model service, the billing callback and its yes; if any is missing the built-in list
  // applies.
  return deps_.models && deps_.serverBilling && deps_.serverBilling();
}

std::vector<ChatModelEntry> AssistantChat::models() const {
  std::vector<ChatModelEntry> out;
  // An empty catalogue gives an empty list and does not fall back to the built-in models, which is
  // what runTurn checks for.
  if (catalogueInForce()) {
    for (const ai::AiModelOption& o : deps_.models->catalog()) out.push_back({o.id, o.name, o.supportsVision});
    return out;
  }
  static const QHash<QString, QString> builtIn{{QStringLiteral("qwen-plus"), QStringLiteral("Qwen-Plus")},
                                               {QStringLiteral("qwen-max"), QStringLiteral("Qwen-Max")},
                                               {QStringLiteral("deepseek-chat"), QStringLiteral("DeepSeek-V4.1-Flash")},
                                               {QStringLiteral("deepseek-reasoner"), QStringLiteral("DeepSeek-V4-Pro")}};
  // This array fixes the order, as a QHash has none. The built-in names serve only when there is
  // no model service.
  for (const char* id : {"qwen-plus", "qwen-max", "deepseek-chat", "deepseek-reasoner"}) {
    const QString key = QString::fromLatin1(id);
    out.push_back({key, deps_.models ? deps_.models->displayName(key) : builtIn.value(key), false});
  }
  return out;
}

void AssistantChat::selectModel(const QString& modelId) {
  selectedModelId_ = modelId;
  // A failed write is only logged; the choice still holds for this object.
  if (deps_.prefs && !deps_.prefs->setString(kPrefModel, modelId))
    base::logLine(kChatTag, QStringLiteral("保存模型选择失败"));
  Q_EMIT changed();
}

void AssistantChat::ensureModelInCatalogue() {
  // Keeps a selected model that is listed and otherwise takes the first entry, without writing it
  // to the preferences. An empty list changes nothing.
  if (!catalogueInForce()) return;
  const std::vector<ChatModelEntry> entries = models();
  if (entries.empty()) return;
  for (const ChatModelEntry& e : entries)
    if (e.id == selectedModelId_) return;
  selectedModelId_ = entries.front().id;
  Q_EMIT changed();
}

}  // namespace hz::assistant
