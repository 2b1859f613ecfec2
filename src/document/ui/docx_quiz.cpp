#include "document/ui/docx_quiz.h"

#include "base/json.h"
#include "document/ui/docx_editor_page.h"
#include "quiz/core/map_questions.h"

#include <QDateTime>
#include <QSet>

namespace hz::document {

namespace {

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
  toast(QStringLiteral("AI 正在结合医学文档重点命制试题..."), kit::ToastKind::Normal);
  const quiz::MapQuestionKind kind = quiz::mapQuestionKind(request->type);
  const int count = request->count > 0 ? request->count : 5;
  QString failure;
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
    base::Task<> storing = deps.store(made.questions, made.set);
    co_await std::move(storing);
  } catch (const std::exception& e) {
    failure = QString::fromUtf8(e.what());
  }
  if (!page) co_return;
  if (!failure.isEmpty()) toast(QStringLiteral("试题命制失败: ") + failure, kit::ToastKind::Error);
  else toast(QStringLiteral("智能测验试题已命制成功并存入题库！"), kit::ToastKind::Success);
}

}  // namespace hz::document
