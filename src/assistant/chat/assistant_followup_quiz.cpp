// The follow-up quiz of an answer: three questions into the bank, the subject's quiz note
// and the study space's quiz link.
#include "assistant/chat/assistant_chat.h"

#include "assistant/chat/quiz_sets.h"
#include "assistant/notebooks/notebook_store.h"
#include "base/log.h"
#include "notes/core/cloud_storage_service.h"
#include "notes/core/storage_service.h"
#include "quiz/core/list_merge.h"
#include "quiz/core/quiz_records.h"
#include "quiz/core/quiz_service.h"

#include <QDateTime>
#include <QUuid>

namespace hz::assistant {

using base::Json;

namespace {

const QString kFollowUpTag = QStringLiteral("[AssistantChat]");

QString followUpUuid() { return QUuid::createUuid().toString(QUuid::WithoutBraces); }

// Reads a field leniently: a value that is no object, or lacks the key, gives an empty string.
// Questions, options, sources and messages can therefore be read here without checking their shape
// first.
QString followUpText(const Json& map, const char* key) {
  if (!map.is_object()) return QString();
  const auto it = map.find(key);
  return it == map.end() ? QString() : base::jsonValueText(*it);
}

// A note part holding a question list, as the JSON text of the list.
std::optional<QString> followUpListText(const Json& note, const char* key) {
  // A note can hold its list as a JSON string or as a real array. Both come out as text, the form
  // mergeQuizQuestions takes, while an absent or null part counts as no list.
  const auto it = note.find(key);
  if (it == note.end() || it->is_null()) return std::nullopt;
  if (it->is_string()) return base::toQt(it->get<std::string>());
  return base::dumpJsonText(*it);
}

// Text that does not parse, or parses to something other than an array, yields the fallback, so
// the result is a list as long as the fallback is one.
Json followUpList(const QString& text, const Json& fallback) {
  const std::optional<Json> list = base::parseJson(text);
  return list && list->is_array() ? *list : fallback;
}

}  // namespace

// Picks the book a quiz is filed under, from the most specific hint to the most general: the open
// notebook, the session's subject, the chat's book, the selected sources, the answer's own
// sources, the reply's subject, and finally a fixed general name. The result is never empty, which
// matters because it becomes part of the note's address and of the set's identity.
QString AssistantChat::quizSubject(const Json& sources, const QString& replySubject) const {
  if (activeNotebook_) {
    // The default space's title names no subject, so it is passed over in the same way as a blank
    // one.
    const QString title = activeNotebook_->title.trimmed();
    if (!title.isEmpty() && title != kDefaultSpaceTitle) return title;
  }
  if (sessionSubject_ && !sessionSubject_->isEmpty()) return *sessionSubject_;
  if (bookTitle_ && !bookTitle_->isEmpty()) return *bookTitle_;
  for (const NotebookSourceItem& s : selectedSources())
    if (s.bookTitle && !s.bookTitle->isEmpty()) return *s.bookTitle;
  const QString mine = QStringLiteral("我的笔记 - ");
  for (const Json& entry : sources) {
    if (!entry.is_object() || followUpText(entry, "type") == QStringLiteral("official")) continue;
    const QString label = followUpText(entry, "source");
    if (!label.startsWith(mine)) continue;
    // The label "我的笔记 - 内科学/第一章" gives "内科学". Only the first label with this prefix is considered:
    // if its book part is empty, the search stops and replySubject is tried next.
    const QString book = label.mid(mine.size()).section(QLatin1Char('/'), 0, 0);
    if (!book.isEmpty()) return book;
    break;
  }
  if (!replySubject.isEmpty()) return replySubject;
  return QStringLiteral("医学综合");
}

// Runs in a fixed order: mark the answer with a placeholder, generate, insert the questions into
// the bank, merge them into the subject's quiz note, record the set, update the notebook link,
// then replace the placeholder and save the chat. The user may switch chats at any co_await, so
// the answer is identified by session id and serial, and the session's scope comes in as arguments
// instead of being read from the members later.
base::Task<> AssistantChat::followUpQuiz(quint64 answerSerial, QString sessionId, QString query, QString answer,
                                         Json sources, QString replySubject, bool isAllSubjects,
                                         std::optional<QString> scopeSubject) {
  if (Json* m = findMessage(sessionId, answerSerial)) {
    (*m)["content"] = base::toStd(followUpText(*m, "content") + kQuizPlaceholder);
    // The message may belong to a chat that is no longer on screen; only the shown one needs a
    // redraw.
    if (sessionId == sessionId_) notifyMessages();
  }
  const QString subject = quizSubject(sources, replySubject);
  // Stays null unless an exception is caught. The check below uses isNull, not isEmpty, so an
  // exception with an empty message is still reported.
  QString failure;
  try {
    // Three questions are requested, but the service may return another number, so later steps
    // count items instead of assuming three.
    const std::vector<Json> items = co_await deps_.generateQuiz(
        kQuizNode, QStringLiteral("用户问题：") + query + QStringLiteral("\n详细内容：") + answer, 3);
    if (items.empty()) {
      Q_EMIT toast(ChatToastKind::error, QStringLiteral("题库生成失败：题目为空"));
      co_return;
    }
    const qint64 nowMs = now();
    std::optional<quiz::AiCollection> set;
    // Looking up the set has its own try block: a failed read is logged and treated as no set
    // found, and the questions already generated are still stored.
    try {
      for (const quiz::AiCollection& c : deps_.quizBank->getCollections(quiz::kSetQuiz))
        if (c.name == kQuizNode && c.bookTitle == subject) {
          set = c;
          break;
        }
    } catch (const std::exception& e) {
      base::logLine(kFollowUpTag, QStringLiteral("读取题库失败: ") + QString::fromUtf8(e.what()));
    }
    // Reusing the found set's id lets the new questions join it. A fresh id is only recorded as a
    // set further down, by recordQuizSet, so the same value must reach the questions, the set, the
    // link and the message.
    const QString collectionId = set ? set->id : followUpUuid();

    Json newMaps = Json::array();
    for (const Json& item : items) {
      quiz::QuizQuestion q;
      q.id = followUpUuid();
      q.bookTitle = subject;
      q.chapterTitle = kQuizChapter;
      q.nodeTitle = kQuizNode;
      q.questionText = followUpText(item, "question");
      // The contains test has to precede operator[], which must not be given a missing key on a
      // const Json.
      if (item.is_object() && item.contains("options") && item["options"].is_array())
        for (const Json& o : item["options"]) q.options.push_back({followUpText(o, "label"), followUpText(o, "text")});
      q.correctAnswer = followUpText(item, "answer");
      q.aiExplanation = followUpText(item, "explanation");
      q.collectionId = collectionId;
      q.createdAt = nowMs;
      deps_.quizBank->insertQuestion(q);
      // The bank's map form: its "id" lets a deleted question be found in the note again.
      newMaps.push_back(q.toMap());
    }

    // Starts as the new questions alone and stays that way without a notes service; the count and
    // the link are then based on these.
    Json merged = newMaps;
    if (deps_.notes) {
      std::optional<Json> note = co_await deps_.notes->loadContent(subject, kQuizChapter, kQuizNode);
      // Falls back to the same node stored without a chapter. The save below goes to kQuizChapter
      // in either case.
      if (!note) note = co_await deps_.notes->loadContent(subject, QString(), kQuizNode);
      // A quiz note only the other computer has stored yet keeps its questions too.
      if (!note && deps_.cloud) note = co_await deps_.cloud->loadContent(subject, kQuizChapter, kQuizNode);
      std::optional<QString> stored;
      if (note && note->is_object()) {
        // "kivrel" wins over "quiz". The second is read only when the first is absent or null, so
        // an empty list under "kivrel" still counts as stored.
        stored = followUpListText(*note, "kivrel");
        if (!stored) stored = followUpListText(*note, "quiz");
      }
      // Merges into what the note already holds. If the merged text cannot be read back as an
      // array, merged falls back to the new questions.
      const QString mergedText = quiz::mergeQuizQuestions(stored, base::dumpJsonText(newMaps));
      merged = followUpList(mergedText, newMaps);
      notes::NotePatch patch;
      if (note && note->is_object()) {
        // The note may have been found under another chapter: its other parts go along.
        const auto part = [&note](const char* key) -> std::optional<Json> {
          const auto it = note->find(key);
          return it == note->end() || it->is_null() ? std::nullopt : std::optional<Json>(*it);
        };
        // Parts that are absent or null stay unset in the patch instead of being passed on as JSON
        // null.
        patch.vok = part("vok");
        patch.tesk = part("tesk");
        patch.flashcards = part("flashcards");
        patch.ravel = part("ravel");
        patch.favorites = part("favorites");
        // Anything but a JSON true reads as false, so a flag stored as a number or a string is not
        // taken as set.
        const auto flag = [&note](const char* key) {
          const auto it = note->find(key);
          return it != note->end() && it->is_boolean() && it->get<bool>();
        };
        patch.hasRavel = flag("hasRavel");
        patch.isPinned = flag("is_pinned");
      }
      // Both keys get the same text, so a reader of either one sees the same list. It is written
      // as a JSON string, one of the two forms followUpListText accepts on the next run.
      patch.kivrel = Json(base::toStd(mergedText));
      patch.quiz = Json(base::toStd(mergedText));
      co_await deps_.notes->mergeSaveContent(subject, kQuizChapter, kQuizNode, std::move(patch));
    }

    // The total after merging, not the number just made. With five stored questions and three new
    // ones, one of which is already known by its text, merged has seven entries: the set's count
    // becomes 7, while made below is 3.
    const int count = static_cast<int>(merged.size());
    recordQuizSet(*deps_.quizBank, set, collectionId, subject, kQuizChapter, kQuizNode, count, nowMs);

    // Passes the accumulated list. In this mode the link merges it once more with its own content,
    // which may hold questions the note lacks.
    co_await saveOrUpdateQuizHyperlink(merged, kQuizChapter, collectionId, kQuizNode, subject, true);

    const int made = static_cast<int>(items.size());
    // Searched for again instead of keeping the earlier pointer, since the message list may have
    // changed during the awaits. If the message is gone, the questions stay stored and just the
    // chat update is skipped.
    if (Json* m = findMessage(sessionId, answerSerial)) {
      QString content = followUpText(*m, "content");
      // The placeholder was appended to the end, so the last occurrence is the one to replace. If
      // it is no longer there, the text stays as it is and the quiz fields are still set.
      const qsizetype at = content.lastIndexOf(kQuizPlaceholder);
      const QString done = QStringLiteral("\n\n*(练习题已生成并归入「") + subject +
                           QStringLiteral(" · 问答小测」，右侧超链接已同步累积，可随时在右侧或复习模块中练习)*");
      if (at >= 0) content.replace(at, kQuizPlaceholder.size(), done);
      (*m)["content"] = base::toStd(content);
      (*m)["quiz_questions_data"] = merged;
      (*m)["quiz_subject"] = base::toStd(subject);
      (*m)["quiz_chapter"] = base::toStd(kQuizChapter);
      (*m)["quiz_node_title"] = base::toStd(kQuizNode);
      (*m)["quiz_collection_id"] = base::toStd(collectionId);
      (*m)["quiz_new_count"] = made;
      if (sessionId == sessionId_) notifyMessages();
      co_await saveChat(sessionId, isAllSubjects, scopeSubject);
    }
    Q_EMIT toast(ChatToastKind::success, QStringLiteral("✅ 成功生成并追加 %1 道题目！(").arg(made) + subject +
                                             QStringLiteral(" / 问答小测)"));
  } catch (const std::exception& e) {
    failure = QString::fromUtf8(e.what());
  }
  // A null failure means no exception was caught, so the success toast has already been shown.
  if (failure.isNull()) co_return;
  base::logLine(kFollowUpTag, QStringLiteral("追问小测生成失败: ") + failure);
  Q_EMIT toast(ChatToastKind::error, QStringLiteral("题库生成报错: ") + failure);
}

// Puts a quiz link at the front of a notebook's artifacts, replacing the earlier link for the same
// quiz. A follow-up quiz (isQaQuiz) has one accumulating link per notebook, found by its fixed id
// or name; any other quiz is matched by collection or by book and node, and its content is
// replaced outright. Does nothing without a notebook store.
base::Task<> AssistantChat::saveOrUpdateQuizHyperlink(Json questions, QString chapterTitle, QString collectionId,
                                                      QString nodeTitle, QString bookTitle, bool isQaQuiz) {
  if (!deps_.notebooks) co_return;
  // The id is settled before modify is awaited, so a switch of the open notebook in the meantime
  // does not redirect the link.
  QString notebookId;
  if (activeNotebook_) notebookId = activeNotebook_->id;
  else notebookId = (co_await deps_.notebooks->getOrCreateSubjectNotebook(bookTitle)).id;
  const int selected = static_cast<int>(selectedSources().size());
  const qint64 nowMs = now();
  const QString newId = followUpUuid();
  // Only the stored notebook's artifacts change, in one serialised step: a source added or
  // marked ready meanwhile stays.
  std::optional<Notebook> updated;
  // Returns true only if the notebook was found and altered; a notebook deleted meanwhile gives
  // false and leaves updated empty. Capturing by reference works because modify is awaited while
  // these locals are alive in the coroutine frame.
  const NotebookChange change = [&](std::vector<Notebook>& all) {
    for (Notebook& notebook : all) {
      if (notebook.id != notebookId) continue;
      const auto isQuiz = [](const NotebookStudioArtifact& a) { return a.type == QStringLiteral("quiz"); };
      auto& artifacts = notebook.artifacts;
      NotebookStudioArtifact made;
      made.type = QStringLiteral("quiz");
      made.refId = collectionId;
      made.bookTitle = bookTitle;
      made.createdAt = QDateTime::fromMSecsSinceEpoch(nowMs);
      made.isUnread = true;
      std::optional<std::size_t> existing;
      if (isQaQuiz) {
        // Built from the book alone, for example "qa_quiz_内科学", so repeated follow-up quizzes find
        // their link again. The title and node checks below also catch a follow-up link that
        // carries a different id.
        made.id = QStringLiteral("qa_quiz_") + bookTitle.trimmed();
        for (std::size_t i = 0; i < artifacts.size() && !existing; ++i) {
          const NotebookStudioArtifact& a = artifacts[i];
          if (isQuiz(a) && (a.id == made.id || a.title == kQuizNode || a.nodeTitle == kQuizNode)) existing = i;
        }
        Json list = questions;
        if (existing && !artifacts[*existing].content.isEmpty()) {
          // The link accumulates: earlier questions first, new ones whose text is not there yet.
          const std::optional<Json> old = base::parseJson(artifacts[*existing].content);
          // Old content that does not parse is dropped and the link starts again from the given
          // questions.
          if (old) {
            const QString mergedText = quiz::mergeQuizQuestions(base::dumpJsonText(*old), base::dumpJsonText(questions));
            list = followUpList(mergedText, questions);
          }
        }
        made.title = kQuizNode;
        made.chapterTitle = kQuizChapter;
        made.nodeTitle = kQuizNode;
        made.content = base::dumpJsonText(list);
        made.sourceCount = 1;
      } else {
        made.title = bookTitle + QStringLiteral(" · ") + nodeTitle;
        for (std::size_t i = 0; i < artifacts.size() && !existing; ++i) {
          const NotebookStudioArtifact& a = artifacts[i];
          // The title check keeps a match by book and node from picking the accumulating follow-up
          // link, whose content would then be overwritten by this quiz.
          if (isQuiz(a) && (a.refId == collectionId ||
                            (a.bookTitle == bookTitle && a.nodeTitle == nodeTitle && a.title != kQuizNode)))
            existing = i;
        }
        // A replaced link keeps its id, so whatever refers to the artifact by id still finds it.
        made.id = existing ? artifacts[*existing].id : newId;
        made.chapterTitle = chapterTitle;
        made.nodeTitle = nodeTitle;
        made.content = base::dumpJsonText(questions);
        // Never records zero: a quiz made with no source selected counts as having one.
        made.sourceCount = selected > 0 ? selected : 1;
      }
      // The erase must come before the insert, because inserting at the front moves every index up
      // by one: the old link at index 2 would then sit at 3, and its neighbour would be removed.
      if (existing) artifacts.erase(artifacts.begin() + static_cast<std::ptrdiff_t>(*existing));
      artifacts.insert(artifacts.begin(), std::move(made));
      notebook.updatedAt = QDateTime::fromMSecsSinceEpoch(nowMs);
      // Copied after the edits, so the copy that becomes activeNotebook_ already includes the new
      // link.
      updated = notebook;
      return true;
    }
    return false;
  };
  co_await deps_.notebooks->modify(change);
  std::vector<Notebook> list = co_await deps_.notebooks->loadNotebooks();
  // If no notebook was open, the subject's own notebook becomes the active one here. If the change
  // found no notebook, the active one stays as it was.
  if (updated) activeNotebook_ = std::move(*updated);
  notebooks_ = std::move(list);
  Q_EMIT notebooksChanged();
  Q_EMIT changed();
}

}  // namespace hz::assistant
