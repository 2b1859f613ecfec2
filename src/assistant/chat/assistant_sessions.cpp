// The saved chats: the list, a new chat, opening, pinning and deleting a session.
#include "assistant/chat/assistant_chat.h"

#include "platform/preference_store.h"

#include <algorithm>

namespace hz::assistant {

using base::Json;

// Pinned sessions come first, and each group runs from newest to oldest. With A at 10:00, B at
// 09:00, C at 11:00 and B pinned, the result is B, C, A. Comparing the times as text gives time
// order only while they share one format and time zone. The sort is stable, so equal times keep
// the order of the incoming list.
std::vector<ai::ChatSession> AssistantChat::orderSessions(std::vector<ai::ChatSession> sessions,
                                                          const QStringList& pinned) {
  // Sorted by position, so that the sessions themselves are only copied once.
  std::vector<std::size_t> order(sessions.size());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
  std::stable_sort(order.begin(), order.end(), [&](std::size_t x, std::size_t y) {
    const ai::ChatSession& a = sessions[x];
    const ai::ChatSession& b = sessions[y];
    const bool pa = pinned.contains(a.sessionId);
    const bool pb = pinned.contains(b.sessionId);
    if (pa != pb) return pa;
    // Plain text order of the stored ISO times, greatest first.
    return QString::compare(a.timestamp, b.timestamp, Qt::CaseSensitive) > 0;
  });
  std::vector<ai::ChatSession> out;
  out.reserve(sessions.size());
  for (std::size_t i : order) out.push_back(sessions[i]);
  return out;
}

base::Task<> AssistantChat::loadSessions() {
  // The stored pins take precedence; the member list is the source only when there is no
  // preference store.
  const QStringList pinned =
      deps_.prefs ? deps_.prefs->getStringList(kPrefPinned).value_or(QStringList()) : pinnedSessionIds_;
  std::vector<ai::ChatSession> list = co_await deps_.history->listSessions();
  sessions_ = orderSessions(std::move(list), pinned);
  // Set together with sessions_ after the await, so the list on display and its pins belong to the
  // same load.
  pinnedSessionIds_ = pinned;
  Q_EMIT sessionsChanged();
  Q_EMIT changed();
}

void AssistantChat::newChat() {
  // Must run first, while sessionId_ and messages_ still describe the chat being left.
  leaveChat();
  messages_ = Json::array();
  serials_.clear();
  pendingAttachments_.clear();
  chatMode_.reset();
  // A fresh id even when two new chats fall into one millisecond.
  QString id = QString::number(now());
  while (id == sessionId_ || leftChats_.count(id)) id = QString::number(id.toLongLong() + 1);
  // The id is the current time in milliseconds, moved past ids in use: at 1000, with the open chat
  // being 1000 and a left chat 1001, it becomes 1002.
  sessionId_ = id;
  sessionTitle_ = kNewChatTitle;
  setLoading(false);
  if (isAllSubjectsMode_) {
    sessionSubject_.reset();
    sessionAllSubjects_ = true;
  } else {
    // Takes the open notebook's title as the chat's subject; with none open the subject stays
    // unset although the chat is not marked as covering all subjects.
    sessionSubject_ = activeNotebook_ ? std::optional<QString>(activeNotebook_->title) : std::nullopt;
    sessionAllSubjects_ = false;
  }
  Q_EMIT inputCleared();
  notifyMessages();
}

// Replaces the open chat with a stored one. If the history has no usable document, the current
// chat stays untouched and only the loading state is cleared.
base::Task<> AssistantChat::loadSession(QString sessionId) {
  setLoading(true);
  Q_EMIT changed();
  const std::optional<Json> doc = co_await deps_.history->loadSession(sessionId);
  if (doc && doc->is_object()) {
    const auto member = [&doc](const char* key) -> const Json* {
      const auto it = doc->find(key);
      return it == doc->end() || it->is_null() ? nullptr : &*it;
    };
    const Json* titleValue = member("title");
    const QString title = titleValue ? base::jsonValueText(*titleValue) : kNewChatTitle;
    const Json* subjectValue = member("subject");
    const std::optional<QString> subject =
        subjectValue ? std::optional<QString>(base::jsonValueText(*subjectValue)) : std::nullopt;
    const Json* allValue = member("is_all_subjects");
    // A chat without a subject counts as covering all subjects, whatever its flag says: a subject
    // of two spaces with the flag false still gives true. Past this point, all being false
    // guarantees that subject has a value, which the dereference below relies on.
    const bool all = (allValue && allValue->is_boolean() && allValue->get<bool>()) || !subject ||
                     subject->trimmed().isEmpty();
    // Reopening the current session is a reload, so nothing is left. The opened session is then
    // removed from leftChats_, as it is on screen again.
    if (sessionId != sessionId_) leaveChat();
    leftChats_.erase(sessionId);
    sessionId_ = sessionId;
    sessionTitle_ = title;
    chatMode_ = modeForTitle(title);
    sessionSubject_ = all ? std::nullopt : subject;
    sessionAllSubjects_ = all;
    isAllSubjectsMode_ = all;
    // Messages and serials are cleared together, before appendMessage fills the chat again from
    // the document.
    messages_ = Json::array();
    serials_.clear();
    if (const Json* list = member("messages"); list && list->is_array())
      for (const Json& m : *list)
        if (m.is_object()) appendMessage(m);
    notifyMessages();
    if (!all) Q_EMIT subjectSwitchRequested(*subject);
    Q_EMIT scrollToBottomRequested();
  }
  setLoading(false);
  Q_EMIT changed();
}

base::Task<> AssistantChat::deleteSession(QString sessionId) {
  co_await deps_.history->deleteSession(sessionId);
  // Deleting the open chat moves the user to a new one. The erase comes after newChat because
  // leaveChat runs there under the deleted id, and no entry for it should remain.
  if (sessionId == sessionId_) newChat();
  leftChats_.erase(sessionId);
  co_await loadSessions();
}

base::Task<> AssistantChat::togglePin(QString sessionId) {
  QStringList pinned = deps_.prefs ? deps_.prefs->getStringList(kPrefPinned).value_or(QStringList()) : pinnedSessionIds_;
  // removeAll also clears duplicates, so a single toggle is enough to unpin.
  if (pinned.contains(sessionId)) pinned.removeAll(sessionId);
  else pinned.append(sessionId);
  // Written before loadSessions, which reads the pins again from the same place and would
  // otherwise sort by the old ones.
  if (deps_.prefs) deps_.prefs->setStringList(kPrefPinned, pinned);
  else pinnedSessionIds_ = pinned;
  co_await loadSessions();
}

}  // namespace hz::assistant
