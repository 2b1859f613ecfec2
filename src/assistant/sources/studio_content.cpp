/*
 * Turns a notebook's sources into one text of at most kMaxChars. prepareStudioContent checks
 * consent, joins the source texts through extractNotebookContent and returns them unchanged when
 * they fit. A longer text is split, mostly at line ends, condensed part by part by the AI in
 * batches, and joined again in the original order. A source that cannot be read is logged and adds
 * no text; a part that cannot be condensed is replaced by a cut of itself.
 */
#include "assistant/sources/studio_content.h"

#include "ai/core/ai_gateway.h"
#include "assistant/notebooks/notebook_store.h"
#include "assistant/sources/notebook_sources.h"
#include "base/async_scope.h"
#include "base/atomic_file.h"
#include "base/await.h"
#include "base/describe_exception.h"
#include "base/log.h"
#include "base/worker_latch.h"
#include "notes/core/task_turns.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <exception>
#include <memory>
#include <stdexcept>
#include <vector>

namespace hz::assistant {

namespace {

void logStudio(const QString& text) { base::logLine(QStringLiteral("NotebookService"), text); }

// An unset callback or one that throws counts as refusal.
bool consentOk(const std::function<bool()>& consent) {
  try {
    return consent && consent();
  } catch (...) {
    return false;
  }
}

// State of one condensing run, shared by the caller and its workers. Slot k - 1 of results belongs
// to part k and is sized up front, so workers may finish in any order.
struct Condensing {
  QStringList parts;
  std::vector<QString> results;
  qsizetype budget = 0;
  int done = 0;
  std::function<void(int, int)> progress;
};

}  // namespace

// The part is appended after the arg calls. Inside the template, a source text containing
// something like %2 would have it replaced by a later arg.
QString StudioContent::condensePrompt(int k, int n, qsizetype budget, const QString& part) {
  return QStringLiteral("下面是学习资料的一部分（第 %1/%2 段）。把它压缩成要点笔记：保留全部知识点、数据、分类、对比和结论，"
                        "去掉重复和铺垫，尽量用原文的说法，不添加资料里没有的内容，保留「=== 资料：… ===」这样的资料标题行。"
                        "不超过 %3 字。\n\n")
             .arg(k)
             .arg(n)
             .arg(budget) +
         part;
}

base::Task<QString> StudioContent::extractNotebookContent(Notebook notebook, qsizetype maxLength) {
  std::vector<NotebookSourceItem> included;
  for (const NotebookSourceItem& s : notebook.sources)
    if (s.isSelected) included.push_back(s);
  if (included.empty()) included = notebook.sources;
  const QString folder = deps_.store->localFolder(notebook.id);
  const QDir dir(folder);
  QString doc;
  for (const NotebookSourceItem& source : included) {
    // Checked before each source, so the last one may overshoot maxLength; the truncate at the end
    // enforces the limit.
    if (doc.size() >= maxLength) break;
    doc += QStringLiteral("=== 资料：") + source.title + QStringLiteral(" ===\n");
    const std::optional<QString> stem = NotebookSources::fileStem(source.id);
    if (stem) {
      if (const std::optional<QString> parsed = NotebookSources::readTextFile(dir.filePath(NotebookSources::parsedFileName(*stem)))) {
        doc += *parsed + QStringLiteral("\n\n");
        continue;
      }
    }
    // Only the notebook's own copies: a stored path may name any file of this computer.
    if (!source.localPath || !NotebookSources::isInside(*source.localPath, folder)) continue;
    try {
      const QString path = *source.localPath;
      const QString ext = QFileInfo(path).suffix().toLower();
      QString text;
      if (ext != u"txt" && ext != u"md") {
        // Only the parser path needs consent; txt and md files are read locally. The throw is
        // caught below, so the source keeps its heading but adds no text.
        if (!consentOk(deps_.consentAllowed)) throw ai::AiPrivacyNotAllowedException();
        if (!deps_.parseDocument) throw std::runtime_error("no document parser");
        text = co_await deps_.parseDocument(path, source.title);
        if (stem) {
          QString error;
          // Saved under the name looked up above, so the next run skips the parser. A failed write
          // is only logged, since the text is already in hand.
          if (!base::writeFileAtomic(dir.filePath(NotebookSources::parsedFileName(*stem)), text.toUtf8(), &error))
            logStudio(QStringLiteral("保存提取文本失败 [") + source.title + QStringLiteral("]: ") + error);
        }
      } else {
        const std::optional<QString> read = NotebookSources::readTextFile(path);
        if (!read) throw std::runtime_error("cannot read " + path.toStdString());
        text = *read;
      }
      doc += text + QStringLiteral("\n\n");
    } catch (...) {
      logStudio(QStringLiteral("提取资料文本失败 [") + source.title + QStringLiteral("]: ") +
          base::describeException(std::current_exception()));
    }
  }
  doc = doc.trimmed();
  if (doc.size() > maxLength) doc.truncate(maxLength);
  co_return doc;
}

QStringList StudioContent::splitForCondense(const QString& text) {
  QStringList parts;
  QString buffer;
  for (const QString& line : text.split(u'\n')) {
    // The extra 1 is the newline. A line longer than kPartChars also flushes here, which keeps the
    // parts in document order.
    if (!buffer.isEmpty() && buffer.size() + line.size() + 1 > kPartChars) {
      const QString part = buffer.trimmed();
      if (!part.isEmpty()) parts << part;
      buffer.clear();
    }
    if (line.size() <= kPartChars) {
      buffer += line + u'\n';
      continue;
    }
    // A line too long for one part is cut at fixed steps: with kPartChars at 10, a line of 25
    // becomes pieces of 10, 10 and 5.
    for (qsizetype at = 0; at < line.size(); at += kPartChars) parts << line.mid(at, kPartChars);
  }
  const QString last = buffer.trimmed();
  if (!last.isEmpty()) parts << last;
  return parts;
}

base::Task<StudioPrepared> StudioContent::prepareStudioContent(Notebook notebook, std::function<void(int, int)> progress) {
  // Nothing is read, uploaded or condensed for an account that has not agreed.
  if (!consentOk(deps_.consentAllowed)) throw ai::AiPrivacyNotAllowedException();
  const QString doc = co_await extractNotebookContent(std::move(notebook), qsizetype(1) << 30);
  StudioPrepared out;
  out.originalChars = doc.size();
  if (doc.size() <= kMaxChars) {
    out.text = doc;
    co_return out;
  }
  auto run = std::make_shared<Condensing>();
  run->parts = splitForCondense(doc);
  const int n = static_cast<int>(run->parts.size());
  // n is at least 1, because doc is trimmed and not empty here.
  run->budget = kMaxChars / n;
  run->results.resize(static_cast<size_t>(n));
  run->progress = std::move(progress);
  if (run->progress) run->progress(0, n);

  const auto condense = [](StudioContent* self, std::shared_ptr<Condensing> r, int k,
                           std::shared_ptr<base::WorkerLatch> latch) -> base::Task<> {
    const QString& part = r->parts[k - 1];
    auto answer = std::make_shared<QString>();
    auto error = std::make_shared<QString>();
    bool inTime = false;
    {
      // The call ends with this scope when its time runs out.
      base::AsyncScope call([](std::exception_ptr) {});
      std::vector<base::Task<>> one;
      one.push_back([](StudioContent* s, QString prompt, std::shared_ptr<QString> a,
                       std::shared_ptr<QString> e) -> base::Task<> {
        try {
          if (!s->deps_.textAiCaller) throw std::runtime_error("no AI caller");
          *a = (co_await s->deps_.textAiCaller(prompt, condenseSystemPrompt())).trimmed();
        } catch (...) {
          *e = base::describeException(std::current_exception());
        }
      }(self, condensePrompt(k, static_cast<int>(r->parts.size()), r->budget, part), answer, error));
      inTime = co_await notes::runAllWithin(call, std::move(one), self->deps_.condenseTimeoutMs);
    }
    if (!inTime) {
      answer->clear();
      *error = QStringLiteral("超时");
    }
    if (!error->isEmpty())
      logStudio(QStringLiteral("资料分段压缩失败（第 %1 段），改用截断: %2").arg(k).arg(*error));
    // Also covers a blank reply, which is trimmed to empty without setting error.
    if (answer->isEmpty()) *answer = part.left(r->budget);
    r->results[static_cast<size_t>(k - 1)] = *answer;
    // Counts finished parts, not part numbers: if part 3 ends first, progress reports 1.
    ++r->done;
    if (r->progress) r->progress(r->done, static_cast<int>(r->parts.size()));
    latch->workerDone();
  };

  for (int first = 1; first <= n; first += kParallel) {
    // With n at 7 and kParallel at 3 the batches are 1 to 3, 4 to 6 and 7 alone; each waits for
    // the one before.
    const int last = std::min(n, first + kParallel - 1);
    auto latch = std::make_shared<base::WorkerLatch>(last - first + 1);
    base::AsyncScope group([](std::exception_ptr) {});
    for (int k = first; k <= last; ++k) group.spawn(condense(this, run, k, latch));
    co_await base::nextSignal(latch.get(), &base::WorkerLatch::opened, [l = latch.get()] { return l->isOpen(); });
  }
  QString joined;
  for (int i = 0; i < n; ++i) {
    if (i > 0) joined += QStringLiteral("\n\n");
    joined += run->results[static_cast<size_t>(i)];
  }
  // Separators and replies over budget can pass the limit: with kMaxChars at 1000 and 3 parts the
  // budget is 333, and 999 plus 4 separator characters gives 1003.
  if (joined.size() > kMaxChars) joined.truncate(kMaxChars);
  out.condensed = true;
  out.text = joined;
  co_return out;
}

}  // namespace hz::assistant
