/*
 * Runs one quiz generation from a document's text as a coroutine: ask for the kind and count, find
 * the note that is to hold the questions, get the items from the AI, drop repeats, store the set,
 * then merge single-choice items into the note. The page may be destroyed during a wait, so it is
 * held by a QPointer and tested again afterwards. keepQuestionsOf() fills in the two note
 * callbacks; without them the run stores to the question bank only.
 */
#include "document/ui/docx_quiz.h"

#include "base/json.h"
#include "document/ui/docx_editor_page.h"
#include "quiz/core/map_questions.h"
#include "quiz/core/note_questions.h"

#include <QDateTime>
#include <QSet>

namespace hz::document {

namespace {

// The first of the two keys that holds a string decides, so a "question" that is not a string
// falls through to "questionText". With neither, the stem is empty and the caller drops the item.
QString stemOf(const base::Json& item) {
  for (const char* key : {"question", "questionText"}) {
    const auto it = item.find(key);
    if (it != item.end() && it->is_string()) return base::toQt(it->get<std::string>()).trimmed();
  }
  return QString();
}

}  // namespace

base::Task<> runDocumentQuiz(QPointer<QWidget> page, QString title, QString content, DocumentQuizDeps deps) {
  const auto toast = [&deps](const QString& text, kit::ToastKind kind) {
    if (deps.toast) deps.toast(text, kind);
  };
  if (!deps.ask || !deps.store || !deps.single || !deps.callAi) {
    toast(QStringLiteral("智能测验暂不可用"), kit::ToastKind::Warning);
    co_return;
  }
  base::Task<std::optional<quiz::QuizGenerationRequest>> asking = deps.ask(page.data());
  const std::optional<quiz::QuizGenerationRequest> request = co_await std::move(asking);
  if (!request || !page) co_return;
  std::optional<notes::NoteAddress> keepAt;
  if (deps.note) {
    base::Task<QuizNote> storing = deps.note();
    const QuizNote note = co_await std::move(storing);
    if (!page) co_return;
    if (!note.ready) {
      toast(QStringLiteral("笔记还没有保存，题目无处记录：请先保存笔记，再生成智能测验"), kit::ToastKind::Warning);
      co_return;
    }
    keepAt = note.at;
  }
  toast(QStringLiteral("AI 正在结合医学文档重点命制试题..."), kit::ToastKind::Normal);
  const quiz::MapQuestionKind kind = quiz::mapQuestionKind(request->type);
  // A count of zero or less falls back to 5.
  const int count = request->count > 0 ? request->count : 5;
  QString failure;
  // Holds a value only when the set was stored but the merge into the note reported an error.
  std::optional<QString> noteError;
  try {
    std::vector<base::Json> items;
    // The kind chosen is the kind asked for.
    if (kind == quiz::MapQuestionKind::single) {
      base::Task<std::vector<base::Json>> asked = deps.single(title, content, count, request->prompt);
      items = co_await std::move(asked);
    } else {
      const QString prompt = quiz::mapQuestionPrompt(kind, count, request->prompt, content);
      const QString system = quiz::mapQuestionSystemPrompt(kind);
      base::Task<QString> called = deps.callAi(prompt, system);
      const QString reply = co_await std::move(called);
      items = quiz::readMapQuestionReply(reply);
    }
    // Each stem once, the first winning; items without a stem go.
    std::vector<base::Json> kept;
    QSet<QString> seen;
    for (const base::Json& item : items) {
      if (!item.is_object()) continue;
      const QString stem = stemOf(item);
      if (stem.isEmpty() || seen.contains(stem)) continue;
      seen.insert(stem);
      kept.push_back(item);
    }
    const qint64 now = deps.nowMs ? deps.nowMs() : QDateTime::currentMSecsSinceEpoch();
    const quiz::MapQuestionSet made = quiz::mapQuestionSet(kind, kept, title, kWordNotesBook, QString(), request->prompt, now);
    // The bank comes first: if this throws, control goes to the catch below before the note is
    // touched.
    base::Task<> storing = deps.store(made.questions, made.set);
    co_await std::move(storing);
    // The note keeps single-choice questions, as a map's note does.
    if (keepAt && deps.keep && kind == quiz::MapQuestionKind::single && !kept.empty()) {
      base::Json list = base::Json::array();
      for (const base::Json& item : kept) list.push_back(item);
      base::Task<std::optional<QString>> keeping = deps.keep(*keepAt, std::move(list));
      noteError = co_await std::move(keeping);
    }
  } catch (const std::exception& e) {
    failure = QString::fromUtf8(e.what());
  }
  // A page closed during the AI call does not stop the storing; only the closing toasts are
  // dropped.
  if (!page) co_return;
  if (!failure.isEmpty()) {
    toast(QStringLiteral("试题命制失败: ") + failure, kit::ToastKind::Error);
    co_return;
  }
  // A failed merge does not undo the stored set, so the error toast is followed by the success
  // toast.
  if (noteError) toast(QStringLiteral("同步云端失败: ") + *noteError, kit::ToastKind::Error);
  toast(QStringLiteral("智能测验试题已命制成功并存入题库！"), kit::ToastKind::Success);
}

void keepQuestionsOf(DocxEditorPage& page, notes::StorageService* store, DocumentQuizDeps& deps) {
  if (!store) return;
  // The lambda is a coroutine and reads `p` from its closure after the wait, so the std::function
  // must outlive the call. It does in runDocumentQuiz(), which holds its own copy of the deps
  // until it ends.
  deps.note = [p = QPointer<DocxEditorPage>(&page)]() -> base::Task<QuizNote> {
    // A file of this device is no note: its questions go to the bank only.
    if (!p || !p->saveToCloud()) co_return QuizNote{};
    if (std::optional<notes::NoteAddress> at = p->storedNote()) co_return QuizNote{true, at};
    base::Task<editing::SaveOutcome> saving = p->save(false);
    const editing::SaveOutcome outcome = co_await std::move(saving);
    // ready = false makes runDocumentQuiz() stop before the AI is called.
    if (!p || outcome != editing::SaveOutcome::Saved) co_return QuizNote{false, std::nullopt};
    const std::optional<notes::NoteAddress> at = p->storedNote();
    co_return QuizNote{at.has_value(), at};
  };
  deps.keep = [store](notes::NoteAddress at, base::Json items) {
    return quiz::keepQuestionsInNote(*store, std::move(at), std::move(items));
  };
}

}  // namespace hz::document
