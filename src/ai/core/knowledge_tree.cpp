/*
 * Turns a document's text into a knowledge tree as JSON text, on the server or chunk by chunk from
 * this computer. The server path submits a job, or takes up an earlier one, and polls until a
 * tree, an error or a limit ends it. The local path fetches prompts and a cutting plan, lets
 * several workers share one ChunkRun, merges their nodes in document order and passes the tree
 * through a structure pass. Both paths check consent before their first request. Prompts, plan and
 * structure pass are optional help: when one of these requests fails, the build goes on without
 * it.
 */
#include "ai/core/tree_build_request.h"

#include "ai/core/ai_gateway.h"
#include "ai/core/ai_settings.h"
#include "ai/core/import_progress.h"
#include "ai/core/json_repair.h"
#include "ai/core/knowledge_tree_text.h"
#include "base/async_scope.h"
#include "base/await.h"
#include "base/worker_latch.h"
#include "base/json.h"
#include "base/json_depth.h"
#include "base/log.h"
#include "platform/preference_store.h"

#include <QElapsedTimer>
#include <QUuid>

#include <algorithm>
#include <memory>
#include <vector>

namespace hz::ai {

namespace {

using std::chrono::milliseconds;

QString describe(const std::exception& e) { return QString::fromUtf8(e.what()); }

[[noreturn]] void fail(const QString& message) { throw std::runtime_error(message.toStdString()); }

// `id` as a query value: job ids come from the server and may hold "&", "#" or blanks.
QUrl withId(const QString& url, const QString& id) {
  QUrl u(url);
  // The id is percent-encoded first and strict mode then takes the query as already encoded: "a&b"
  // travels as "a%26b" and stays one value.
  u.setQuery(QStringLiteral("id=") + QString::fromLatin1(QUrl::toPercentEncoding(id)), QUrl::StrictMode);
  return u;
}

// Works on its own copy, so the template passed in can be filled again for the next chunk. Every
// occurrence is replaced.
QString replaceAll(QString text, const QString& what, const QString& with) { return text.replace(what, with); }

// What the chunk workers of one build share; nothing of it outlives the build.
struct ChunkRun {
  // texts, constraints and sections run in parallel: index i describes the same chunk in all
  // three, so they must have equal length before a worker starts.
  QStringList texts;
  QStringList constraints;
  QList<QStringList> sections;
  QString prompt;  // the template with every placeholder but {content} filled
  QString systemPrompt, chunkTemplate, h1Template, h2Template, modelId;
  // One slot per chunk, sized before the workers start. A slot without a value is a chunk that
  // failed; the index keeps document order whatever order the answers arrive in.
  std::vector<std::optional<base::Json>> results;
  // Chunk numbers counted from 1, in the order the failures happened; local() sorts them.
  QList<int> failed;
  // The root title from the first chunk's answer, used when the plan gave none.
  QString fallbackRoot;
  // Index of the next chunk nobody has taken; workers claim one by raising it.
  int next = 0;
  // Counts failed chunks too, so the progress still reaches the full number.
  int finished = 0;
  ImportProgress* progress = nullptr;
};

struct PromptBundle {
  // The defaults work without any server reply: an empty promptTemplate makes local() take the
  // built-in one, and empty constraint templates make the workers fall back to the built-in
  // wording.
  QString promptTemplate, systemPrompt = tree::builtInSystemPrompt(), chunkTemplate, h1Template, h2Template;
};

}  // namespace

// The two builds; a friend of the gateway for its transport, headers and limits.
class TreeBuilder {
 public:
  static base::Task<TreeBuildResult> server(MedicalAiParserService& s, TreeBuildRequest r);
  static base::Task<TreeBuildResult> local(MedicalAiParserService& s, TreeBuildRequest r);

 private:
  static const TreeBuildLimits& limits(MedicalAiParserService& s) { return s.deps_.limits.tree; }
  // Consent must be given expressly: an unset callback, a refusal and an exception in the callback
  // all end in the same exception.
  static void requireConsent(MedicalAiParserService& s) {
    bool allowed = false;
    try {
      allowed = s.deps_.consentAllowed && s.deps_.consentAllowed();
    } catch (...) {
      allowed = false;
    }
    if (!allowed) throw AiPrivacyNotAllowedException(MedicalAiParserService::consentMissingText());
  }
  // Used for requests with a JSON body, which need a content type even when the gateway supplies
  // no headers.
  static net::HeaderList headersOrPlain(MedicalAiParserService& s) {
    const auto h = s.deps_.jsonHeaders ? s.deps_.jsonHeaders() : std::nullopt;
    return h ? *h : net::HeaderList{{"Content-Type", "application/json"}};
  }
  // Throws here only when there is no transport. Network errors and bad statuses come back in the
  // response, because the callers treat them differently: polling counts them, the prompt fetch
  // falls back.
  static base::Task<net::HttpResponse> get(MedicalAiParserService& s, QUrl url, int timeoutMs) {
    if (!s.deps_.transport) fail(QStringLiteral("没有可用的网络连接"));
    net::HttpRequest request;
    request.url = std::move(url);
    const auto h = s.deps_.jsonHeaders ? s.deps_.jsonHeaders() : std::nullopt;
    if (h) request.headers = *h;
    request.timeoutMs = timeoutMs;
    co_return co_await s.deps_.transport->send(request);
  }
  static QString finish(const base::Json& reply, const QElapsedTimer& watch);
  static base::Task<PromptBundle> fetchPrompts(MedicalAiParserService& s);
  static base::Task<std::optional<base::Json>> fetchPlan(MedicalAiParserService& s, QString text);
  static base::Task<> runChunks(MedicalAiParserService& s, std::shared_ptr<ChunkRun> run);
  static base::Task<> chunkWorker(MedicalAiParserService& s, std::shared_ptr<ChunkRun> run,
                                  std::shared_ptr<base::WorkerLatch> latch);
  static base::Task<QString> enforceKeyValuePairs(MedicalAiParserService& s, QString treeJson, QString modelId,
                                                  ImportProgress* progress, QString text, QString specialty);
  static base::Task<> pollJobProgress(MedicalAiParserService& s, QString progressId, ImportProgress* progress);
};

base::Task<TreeBuildResult> MedicalAiParserService::buildKnowledgeTree(TreeBuildRequest request) {
  // Without a preference store, or with the setting never stored, the build runs on the server;
  // only a stored false selects the local one.
  const bool onServer = !deps_.prefs || deps_.prefs->getBool(tree::kServerBuildKey).value_or(true);
  if (onServer) co_return co_await TreeBuilder::server(*this, std::move(request));
  co_return co_await TreeBuilder::local(*this, std::move(request));
}

// ---- Server build ----

QString TreeBuilder::finish(const base::Json& reply, const QElapsedTimer& watch) {
  // Shared by an immediate reply and a finished job, so both are held to the same shape: "tree"
  // has to be an object.
  if (!reply.is_object() || !reply.contains("tree") || !reply["tree"].is_object()) fail(QStringLiteral("服务端建树返回格式不对"));
  const base::Json& tree = reply["tree"];
  // Only for the log line. A tree without a "nodes" array counts as 0 and is still returned.
  const qsizetype n = tree.contains("nodes") && tree["nodes"].is_array() ? static_cast<qsizetype>(tree["nodes"].size()) : 0;
  base::logLine(QStringLiteral("✓ 服务端建树完成，用时 %1s，%2 个顶级节点").arg(watch.elapsed() / 1000).arg(n));
  return base::dumpJsonText(tree);
}

// Returns a tree or throws; the list of incomplete chunks stays empty on this path. A given job id
// skips the submission and goes straight to polling.
base::Task<TreeBuildResult> TreeBuilder::server(MedicalAiParserService& s, TreeBuildRequest r) {
  const TreeBuildLimits& lim = limits(s);
  const bool ppt = r.logicMode == QLatin1String("ppt");
  if (r.progress)
    r.progress->enter(ImportPhase::Build, ImportProgress::expectedStructure(r.text.size()),
                      ppt ? QStringLiteral("正在按PPT结构生成知识树…") : QStringLiteral("正在按课本骨架生成知识树…"));
  // Checked for a resumed job as well, and before anything is sent.
  requireConsent(s);
  QElapsedTimer watch;
  // Started on each call, so a resumed job gets the full waiting time again, counted from here and
  // not from its submission.
  watch.start();
  QString jobId = r.jobId;
  if (!jobId.isEmpty()) {
    base::logLine(QStringLiteral("接着等已提交的建树任务（%1）").arg(jobId));
  } else {
    base::Json body = base::Json::object();
    body["text"] = base::toStd(r.text);
    body["doc"] = base::toStd(r.fileName);
    body["specialty"] = base::toStd(r.specialty);
    if (!r.modelId.isEmpty()) body["model"] = base::toStd(r.modelId);
    body["logic_mode"] = base::toStd(r.logicMode);
    body["async"] = true;
    // A submit that timed out may still have made a job: it is not sent again.
    const net::HttpResponse response =
        co_await s.postWithRetry(QStringLiteral("/api/build_tree_v2"), base::dumpJson(body), headersOrPlain(s),
                                 lim.submitAttempts, lim.submitTimeoutMs, false);
    const QString text = QString::fromUtf8(response.body);
    if (response.status != 200) fail(QStringLiteral("服务端建树失败: HTTP %1 %2").arg(response.status).arg(text));
    const auto json = base::parseJson(response.body);
    // The server may answer with the tree at once despite the async request; then there is no job
    // to wait for.
    if (json && json->is_object() && json->contains("tree") && (*json)["tree"].is_object())
      co_return TreeBuildResult{finish(*json, watch), {}};
    if (json && json->is_object() && json->contains("job_id")) jobId = base::jsonValueText((*json)["job_id"]);
    if (jobId.isEmpty()) fail(QStringLiteral("服务端建树返回格式不对: %1").arg(text));
    // Handed over before the first poll, so the caller knows the id even if polling throws and can
    // pass it back in to resume.
    if (r.onJobId) r.onJobId(jobId);
    base::logLine(QStringLiteral("建树任务已提交（%1），服务端后台生成中").arg(jobId));
  }
  const QUrl resultUrl = withId(s.url(QStringLiteral("/api/build_tree_v2/result")), jobId);
  // Counts failures in a row, as any 200 reply sets it back to 0. With a limit of 3, two failures,
  // one good reply and two more failures go on; a third in a row ends the wait.
  int failures = 0;
  for (;;) {
    co_await base::sleepFor(milliseconds(lim.pollIntervalMs));
    // Tested on every round before the request, so a job that keeps reporting "running" cannot
    // hold the loop forever.
    if (watch.elapsed() >= lim.jobLifetimeMs) {
      base::logLine(QStringLiteral("❌ 建树任务（%1）%2 秒仍未完成，不再等待").arg(jobId).arg(watch.elapsed() / 1000));
      fail(tree::jobTooLongText());
    }
    const net::HttpResponse response = co_await get(s, resultUrl, lim.pollTimeoutMs);
    // Ends the wait at once, unlike other bad statuses: asking again would not bring back a job
    // the server no longer knows.
    if (!response.networkError && response.status == 404) fail(tree::jobGoneText());
    if (response.networkError) {
      if (++failures >= lim.pollFailureLimit)
        fail(QStringLiteral("网络长时间不可用，建树结果暂时取不回: %1").arg(response.errorText));
      continue;
    }
    if (response.status != 200) {
      if (++failures >= lim.pollFailureLimit) fail(QStringLiteral("建树结果取不回: HTTP %1").arg(response.status));
      continue;
    }
    const auto json = base::parseJson(response.body);
    if (json && json->is_object()) {
      const QString status = base::jsonString(*json, "status");
      // The fraction is used only when it is a number; report() clamps it to 0 to 1 and ignores
      // one lower than before.
      if (status == QLatin1String("running") && json->contains("pct") && (*json)["pct"].is_number()) {
        std::optional<QString> label;
        if (json->contains("label") && !(*json)["label"].is_null()) label = base::jsonValueText((*json)["label"]);
        if (label && label->isEmpty()) label.reset();
        // The server's wording speaks of a textbook outline; for slides it is swapped to match the
        // label set at the start.
        if (label && ppt) label->replace(QStringLiteral("课本骨架"), QStringLiteral("PPT结构"));
        if (r.progress) r.progress->report(label, (*json)["pct"].get<double>());
      } else if (status == QLatin1String("error")) {
        // A job the server reports as failed throws straight away and does not count towards the
        // failure limit.
        fail(QStringLiteral("服务端建树失败: %1").arg(base::jsonValueText(json->value("error", base::Json()))));
      } else if (status == QLatin1String("done")) {
        co_return TreeBuildResult{finish(*json, watch), {}};
      }
    }
    // Also reached by a 200 reply that is not JSON or has an unknown status: it counts as contact
    // with the server, and polling continues until the lifetime runs out.
    failures = 0;
  }
}

// ---- Local build ----

base::Task<PromptBundle> TreeBuilder::fetchPrompts(MedicalAiParserService& s) {
  // Each way out returns this bundle as far as it was filled, so a failed fetch costs the build
  // nothing but the server's wording.
  PromptBundle bundle;
  try {
    const net::HttpResponse response =
        co_await get(s, QUrl(s.url(QStringLiteral("/api/get_parser_prompt"))), limits(s).promptTimeoutMs);
    if (response.networkError) fail(response.errorText);
    if (response.status != 200) {
      base::logLine(QStringLiteral("⚠️ 拉取云端主编 prompt 返回 HTTP %1，改用内置 prompt").arg(response.status));
      co_return bundle;
    }
    const auto json = base::parseJson(response.body);
    if (!json || !json->is_object() || !json->contains("prompt_template")) co_return bundle;
    // An absent version reads as null, fails the number test and leaves the built-in prompts in
    // use. So does any number other than 2 or 3.
    const base::Json version = json->value("sae_contract_version", base::Json());
    if (!version.is_number() || (version != 2 && version != 3)) co_return bundle;
    // Members are read in order; one of the wrong type ends the reading.
    auto read = [&](const char* key, QString& into) {
      if (!json->contains(key) || (*json)[key].is_null()) return;
      if (!(*json)[key].is_string()) fail(QStringLiteral("%1 不是文本").arg(QLatin1String(key)));
      into = base::toQt((*json)[key].get<std::string>());
    };
    // What was read before a wrong type is kept: if chunk_constraint_template is a number, the
    // server's prompt and system prompt stay and the three constraint templates remain empty.
    read("prompt_template", bundle.promptTemplate);
    // Read into a temporary, so an empty system prompt from the server does not wipe out the
    // built-in one.
    QString system;
    read("system_prompt", system);
    if (!system.isEmpty()) bundle.systemPrompt = system;
    read("chunk_constraint_template", bundle.chunkTemplate);
    read("h1_constraint_template", bundle.h1Template);
    read("h2_constraint_template", bundle.h2Template);
  } catch (const std::exception& e) {
    base::logLine(QStringLiteral("⚠️ 拉取云端主编 prompt 失败，改用内置 prompt: ") + describe(e));
  }
  co_return bundle;
}

// An empty result means "no plan" and sends local() back to its own slicing by length; no failure
// here ends the build.
base::Task<std::optional<base::Json>> TreeBuilder::fetchPlan(MedicalAiParserService& s, QString text) {
  try {
    if (!s.deps_.transport) fail(QStringLiteral("没有可用的网络连接"));
    net::HttpRequest request;
    request.method = "POST";
    request.url = QUrl(s.url(QStringLiteral("/api/build_plan")));
    request.headers = headersOrPlain(s);
    request.body = base::dumpJson(base::Json{{"text", base::toStd(text)}, {"maxChars", limits(s).chunkChars}});
    request.timeoutMs = limits(s).planTimeoutMs;
    const net::HttpResponse response = co_await s.deps_.transport->send(request);
    // Thrown only to reach the catch below, which logs it. A bad status or an unusable body gives
    // up the plan without a log line.
    if (response.networkError) fail(response.errorText);
    if (response.status != 200) co_return std::nullopt;
    const auto json = base::parseJson(response.body);
    if (!json || !json->is_object() || !json->contains("chunks") || !(*json)["chunks"].is_array()) co_return std::nullopt;
    // Chunks without text are dropped, as there would be nothing to ask the model about.
    base::Json chunks = base::Json::array();
    for (const base::Json& c : (*json)["chunks"])
      if (c.is_object() && !base::jsonString(c, "text").isEmpty()) chunks.push_back(c);
    // A plan that is returned thus has at least one chunk, which lets local() read the first one
    // without a test.
    if (chunks.empty()) co_return std::nullopt;
    const QString title = json->contains("title") ? base::jsonValueText((*json)["title"]) : QString();
    co_return base::Json{{"chunks", chunks}, {"title", base::toStd(title)}};
  } catch (const std::exception& e) {
    base::logLine(QStringLiteral("⚠️ 获取建树计划失败，照旧按字数切段: ") + describe(e));
  }
  co_return std::nullopt;
}

// Takes chunks until none is left. A failed call or an unreadable answer is noted in the run and
// the worker moves on, so one bad chunk does not cost the others.
base::Task<> TreeBuilder::chunkWorker(MedicalAiParserService& s, std::shared_ptr<ChunkRun> run,
                                      std::shared_ptr<base::WorkerLatch> latch) {
  const int n = static_cast<int>(run->texts.size());
  while (run->next < n) {
    // Test and increment have no co_await between them, so a worker cannot be suspended halfway
    // through a claim and leave the same chunk to another.
    const int i = run->next++;
    const QString& chunk = run->texts[i];
    QString prompt = replaceAll(run->prompt, QStringLiteral("{content}"), chunk);
    // A constraint from the plan wins; the chunk's own headings are consulted only when the plan
    // gave none.
    if (!run->constraints[i].isEmpty()) {
      prompt += run->constraints[i];
    } else {
      const QStringList h1 = tree::headingsOf(chunk, 1);
      const QStringList h2 = tree::headingsOf(chunk, 2);
      if (!h1.isEmpty() || !h2.isEmpty()) {
        if (!run->chunkTemplate.isEmpty()) {
          // Only the first top-level heading is used, while all second-level ones are joined into
          // one list. A level without headings or template fills its placeholder with nothing.
          const QString h1c = h1.isEmpty() || run->h1Template.isEmpty()
                                  ? QString()
                                  : replaceAll(run->h1Template, QStringLiteral("{h1}"), h1.first());
          const QString h2c = h2.isEmpty() || run->h2Template.isEmpty()
                                  ? QString()
                                  : replaceAll(run->h2Template, QStringLiteral("{h2}"), h2.join(QStringLiteral("、")));
          prompt += replaceAll(replaceAll(run->chunkTemplate, QStringLiteral("{h1_constraint}"), h1c),
                               QStringLiteral("{h2_constraint}"), h2c);
        } else {
          // No chunk template came from the server, so the built-in wording is used.
          prompt += tree::sliceConstraint(h1.isEmpty() ? QString() : h1.first(), h2);
        }
      }
    }
    AiCallOptions options;
    options.model = run->modelId;
    options.temperature = 0.2;
    options.maxTokens = 16384;
    options.jsonMode = true;
    std::optional<QString> output;
    try {
      output = co_await s.callAi(prompt, run->systemPrompt, options);
    } catch (const std::exception& e) {
      // The output stays empty after a failed call, which skips the parsing below, so the chunk is
      // listed as failed just once.
      run->failed.append(i + 1);
      base::logLine(QStringLiteral("❌ 块 %1/%2 AI 调用失败: %3").arg(i + 1).arg(n).arg(describe(e)));
    }
    if (output) {
      try {
        base::JsonFault fault;
        std::optional<base::Json> read =
            base::parseJsonReporting(base::toStd(stripReasoningAndFence(*output)), &fault, base::kDeepestDocumentJson);
        if (!read) throw std::runtime_error(fault.what);
        base::Json json = std::move(*read);
        if (!json.is_object() || !json.contains("nodes") || !json["nodes"].is_array())
          throw std::runtime_error("没有 nodes 数组");
        // Only the first chunk may name the tree; later chunks begin in the middle of the
        // document.
        if (i == 0 && json.contains("root_title")) {
          const QString root = base::jsonValueText(json["root_title"]);
          if (!root.isEmpty()) run->fallbackRoot = root;
        }
        base::Json nodes = json["nodes"];
        const QStringList& sections = run->sections[i];
        // When a chunk covers exactly one planned section and no top node carries its title, the
        // section level is put back. For section "S" and nodes A and B the result is one node S
        // with A and B as children. Titles are compared by their key, not letter by letter.
        if (sections.size() == 1 && !nodes.empty()) {
          const QString key = tree::titleKey(sections.first());
          const bool present = std::any_of(nodes.begin(), nodes.end(), [&](const base::Json& node) {
            return node.is_object() && tree::titleKey(base::jsonString(node, "title")) == key;
          });
          if (!present) {
            nodes = base::Json::array({base::Json{{"title", base::toStd(sections.first())}, {"content", ""}, {"children", nodes}}});
            base::logLine(QStringLiteral("块 %1 的一级节点包进「%2」").arg(i + 1).arg(sections.first()));
          }
        }
        // Logged before the move below, which empties the list.
        base::logLine(QStringLiteral("✓ 块 %1/%2 解析成功，%3 个顶级节点").arg(i + 1).arg(n).arg(nodes.size()));
        run->results[static_cast<size_t>(i)] = std::move(nodes);
      } catch (const std::exception& e) {
        // A chunk whose answer holds no node list is as lost as one that does not parse.
        run->failed.append(i + 1);
        base::logLine(QStringLiteral("❌ 块 %1/%2 JSON 解析失败: %3").arg(i + 1).arg(n).arg(describe(e)));
      }
    }
    // Raised for failures too: with 1 of 4 chunks lost, the label still ends at 4/4.
    ++run->finished;
    if (run->progress)
      run->progress->report(QStringLiteral("生成知识树：已完成 %1/%2 段").arg(run->finished).arg(n),
                            static_cast<double>(run->finished) / n);
  }
  // Has to be reached once by each worker, since runChunks() waits for all of them. This is why
  // chunk errors are caught inside the loop.
  latch->workerDone();
}

base::Task<> TreeBuilder::runChunks(MedicalAiParserService& s, std::shared_ptr<ChunkRun> run) {
  const int n = static_cast<int>(run->texts.size());
  // Workers beyond the number of chunks would find nothing to claim: a limit of 4 with 2 chunks
  // starts 2. A configured 0 still starts one.
  const int workers = std::clamp(limits(s).chunkConcurrency, 1, n);
  // Expects as many reports as workers are spawned below; a different count would end the wait too
  // early or never.
  auto latch = std::make_shared<base::WorkerLatch>(workers);
  // The workers end with this frame: an import that is dropped takes its chunk calls along.
  base::AsyncScope scope([](std::exception_ptr) {});
  for (int w = 0; w < workers; ++w) scope.spawn(chunkWorker(s, run, latch));
  co_await base::nextSignal(latch.get(), &base::WorkerLatch::opened, [l = latch.get()] { return l->isOpen(); });
}

// Cuts the text, asks the model for each piece, merges the answers and runs the structure pass. A
// short document goes as a single call whose failure ends the build; with several chunks, the
// build fails only if no nodes come back at all.
base::Task<TreeBuildResult> TreeBuilder::local(MedicalAiParserService& s, TreeBuildRequest r) {
  const TreeBuildLimits& lim = limits(s);
  if (r.progress)
    r.progress->enter(ImportPhase::Build, ImportProgress::expectedBuild(r.text.size()),
                      QStringLiteral("正在读取课件目录、生成知识树…"));
  // The plan request already carries the whole document.
  requireConsent(s);
  QString instruction = s.deps_.prefs ? importSpecialtyPrompt(*s.deps_.prefs, r.specialty) : settings::kImportDefaultPrompt;
  // The user's own wish follows the specialty's instruction after a blank line; one made of blanks
  // only is ignored.
  if (!r.customPrompt.trimmed().isEmpty()) instruction += QStringLiteral("\n\n") + r.customPrompt.trimmed();

  const PromptBundle bundle = co_await fetchPrompts(s);
  const QString promptTemplate = bundle.promptTemplate.isEmpty() ? tree::builtInPromptTemplate() : bundle.promptTemplate;
  // The instruction goes in last, so a literal {fileName} or {specialty} typed by the user is left
  // as it is. {content} stays open here, as it differs from chunk to chunk.
  const QString filled = replaceAll(
      replaceAll(replaceAll(promptTemplate, QStringLiteral("{fileName}"), r.fileName), QStringLiteral("{specialty}"), r.specialty),
      QStringLiteral("{customPrompt}"), instruction);

  auto run = std::make_shared<ChunkRun>();
  // Cut before the plan is known: the count helps decide whether one call is enough, and the
  // pieces are used if no suitable plan arrives.
  run->texts = tree::smartChunkMarkdown(r.text, lim.chunkChars);
  const int localCount = static_cast<int>(run->texts.size());
  QString planTitle, singleConstraint;
  const std::optional<base::Json> plan = co_await fetchPlan(s, r.text);
  const size_t planChunks = plan ? (*plan)["chunks"].size() : 0;
  bool single = false;
  // One planned chunk and one local piece mean a single call with the plan's constraint. Two or
  // more planned chunks replace the local pieces. Otherwise the local cut stands: a plan of 1
  // chunk against 3 local pieces is set aside, and 3 chunks are built.
  if (planChunks == 1 && localCount == 1) {
    single = true;
    singleConstraint = base::jsonString((*plan)["chunks"][0], "constraint");
    if (!singleConstraint.isEmpty()) base::logLine(QStringLiteral("按原文目录约束建树（单段）"));
  } else if (planChunks >= 2) {
    // From here texts, constraints and sections are filled in step, one entry each per planned
    // chunk.
    run->texts.clear();
    QStringList described;
    for (const base::Json& c : (*plan)["chunks"]) {
      run->texts.append(base::jsonString(c, "text"));
      run->constraints.append(base::jsonString(c, "constraint"));
      QStringList sections;
      if (c.contains("sections") && c["sections"].is_array())
        for (const base::Json& t : c["sections"]) sections.append(base::jsonValueText(t));
      run->sections.append(sections);
      described.append(sections.join(QStringLiteral("、")));
    }
    planTitle = base::jsonString(*plan, "title");
    base::logLine(QStringLiteral("按原文目录切段：") + described.join(QStringLiteral(" ｜ ")));
  } else {
    single = localCount == 1;
  }

  QString treeJson;
  QList<int> incomplete;
  if (single) {
    AiCallOptions options;
    options.model = r.modelId;
    options.temperature = 0.2;
    options.maxTokens = 16384;
    options.jsonMode = true;
    // Sends the whole document text, not the cut piece. An exception is not caught here: with a
    // single call there is no other result to fall back on.
    const QString output =
        co_await s.callAi(replaceAll(filled, QStringLiteral("{content}"), r.text) + singleConstraint, bundle.systemPrompt, options);
    treeJson = tree::ensureValidTreeJson(output);
  } else {
    // Locally cut chunks come without constraints and sections. Both lists are padded with empty
    // entries, because the workers index them without checking their length.
    const int n = static_cast<int>(run->texts.size());
    while (run->constraints.size() < n) run->constraints.append(QString());
    while (run->sections.size() < n) run->sections.append(QStringList());
    run->results.resize(static_cast<size_t>(n));
    run->prompt = filled;
    run->systemPrompt = bundle.systemPrompt;
    run->chunkTemplate = bundle.chunkTemplate;
    run->h1Template = bundle.h1Template;
    run->h2Template = bundle.h2Template;
    run->modelId = r.modelId;
    run->progress = r.progress;
    base::logLine(QStringLiteral("文本 %1 字，切为 %2 块并发生成知识树…").arg(r.text.size()).arg(n));
    // All workers are through when this returns, so results, failures and root title are final
    // from here on.
    co_await runChunks(s, run);

    // Takes the first that is not empty: the plan's title, the first chunk's title, the file name,
    // then a fixed word.
    QString root = !planTitle.isEmpty() ? planTitle
                   : !run->fallbackRoot.isEmpty() ? run->fallbackRoot
                   : !r.fileName.isEmpty() ? r.fileName
                                           : QStringLiteral("知识树");
    base::Json nodes = base::Json::array();
    // Goes by chunk index, so the tree follows the document even if chunk 3 was answered before
    // chunk 1. Failed chunks are skipped.
    for (const auto& result : run->results)
      if (result) tree::mergeNodes(nodes, *result);
    // Also covers chunks that parsed well but held empty node lists.
    if (nodes.empty()) fail(tree::allChunksFailedText());
    incomplete = run->failed;
    // Failures were noted as they happened; 5 then 2 becomes 2, 5 for the log and the result.
    std::sort(incomplete.begin(), incomplete.end());
    if (!incomplete.isEmpty()) {
      QStringList numbers;
      for (int k : incomplete) numbers.append(QString::number(k));
      base::logLine(QStringLiteral("⚠️ 警告：%1 块中有 %2 块失败（第 %3 块），本次导图内容不完整！")
                        .arg(n)
                        .arg(incomplete.size())
                        .arg(numbers.join(QStringLiteral("、"))));
    }
    base::logLine(QStringLiteral("✓ 分块合并完成，共 %1 个一级节点").arg(nodes.size()));
    base::Json tree = base::Json::object();
    tree["root_title"] = base::toStd(root);
    tree["nodes"] = std::move(nodes);
    treeJson = base::dumpJsonText(tree);
  }
  // Gives back the tree it was handed when the pass fails, so the finished chunk work is not lost.
  treeJson = co_await enforceKeyValuePairs(s, treeJson, r.modelId, r.progress, r.text, r.specialty);
  co_return TreeBuildResult{treeJson, incomplete};
}

// ---- Structure pass ----

base::Task<> TreeBuilder::pollJobProgress(MedicalAiParserService& s, QString progressId, ImportProgress* progress) {
  // The loop below has no end of its own: the scope in enforceKeyValuePairs() stops it when the
  // request is over.
  const QUrl url = withId(s.url(QStringLiteral("/api/job_progress")), progressId);
  // One poll after the other, so they never overlap.
  for (;;) {
    co_await base::sleepFor(milliseconds(limits(s).progressPollMs));
    const net::HttpResponse response = co_await get(s, url, limits(s).progressTimeoutMs);
    // A failed poll is skipped without counting, since this loop only feeds the display; the
    // outcome depends on the main request.
    if (response.networkError || response.status != 200) continue;
    const auto json = base::parseJson(response.body);
    if (!json || !json->is_object() || !json->contains("pct") || !(*json)["pct"].is_number()) continue;
    std::optional<QString> label;
    if (json->contains("label") && !(*json)["label"].is_null()) label = base::jsonValueText((*json)["label"]);
    if (progress) progress->report(label, (*json)["pct"].get<double>());
  }
}

// Has the server align parallel items in the tree. Any standard exception, bad status or empty
// result returns the tree unchanged, so callers need no error handling for this step.
base::Task<QString> TreeBuilder::enforceKeyValuePairs(MedicalAiParserService& s, QString treeJson, QString modelId,
                                                      ImportProgress* progress, QString text, QString specialty) {
  // Made here and not by the server, so polling can start before the request is answered. The same
  // id goes into the body, which ties the two together.
  const QString progressId = QUuid::createUuid().toString(QUuid::WithoutBraces);
  if (progress)
    progress->enter(ImportPhase::Structure, ImportProgress::expectedStructure(text.size()),
                    QStringLiteral("正在整理结构、对齐并列内容…"));
  // The poll ends with this scope, whatever the request's outcome.
  base::AsyncScope polling([](std::exception_ptr) {});
  // Spawned before the request, which then holds this function in its co_await while the polls
  // report.
  polling.spawn(pollJobProgress(s, progressId, progress));
  try {
    base::logLine(QStringLiteral("→ 按共同维度整理并列对象"));
    base::logLine(QStringLiteral("  学科=%1，送入 %2 字").arg(specialty).arg(treeJson.size()));
    base::Json body = base::Json::object();
    body["tree_json"] = base::toStd(treeJson);
    body["specialty"] = base::toStd(specialty);
    body["source_text"] = base::toStd(text);
    if (!modelId.isEmpty()) body["model"] = base::toStd(modelId);
    body["progress_id"] = base::toStd(progressId);
    QElapsedTimer watch;
    watch.start();
    const net::HttpResponse response = co_await s.postWithRetry(
        QStringLiteral("/api/enforce_key_value"), base::dumpJson(body), headersOrPlain(s), 1, limits(s).enforceTimeoutMs);
    base::logLine(QStringLiteral("  HTTP %1，耗时 %2s").arg(response.status).arg(watch.elapsed() / 1000));
    const QString bodyText = QString::fromUtf8(response.body);
    if (response.status != 200) {
      base::logLine(QStringLiteral("Key-Value enforcement failed: HTTP %1 %2，保留原始导图，本次对齐未完成")
                        .arg(response.status)
                        .arg(bodyText));
      co_return treeJson;
    }
    const auto json = base::parseJson(response.body);
    // Stays empty if the body is not a JSON object, so a non-empty result also proves that json
    // can be read further down.
    const QString result = json && json->is_object() ? base::jsonString(*json, "result") : QString();
    if (result.isEmpty()) {
      // Falls back to the raw body, so the log shows something even when the reply is not JSON.
      const QString error = json && json->is_object() && json->contains("error") ? base::jsonValueText((*json)["error"]) : bodyText;
      base::logLine(QStringLiteral("Key-Value enforcement returned no result: %1, 保留原始导图，本次对齐未完成").arg(error));
      co_return treeJson;
    }
    // The report only chooses log lines; the result is returned whatever it says. An absent report
    // gives an empty status and ends in the last branch, as an unknown status does.
    const base::Json report = json->value("sae_report", base::Json::object());
    const QString status = report.is_object() ? base::jsonString(report, "status") : QString();
    if (status == QLatin1String("complete")) base::logLine(QStringLiteral("✓ 并列对象已按共同维度整理完成"));
    else if (status == QLatin1String("no_parallel_groups")) base::logLine(QStringLiteral("没有需要统一比较维度的并列对象，已保留原结构"));
    else if (status == QLatin1String("content_expanded")) base::logLine(QStringLiteral("节点正文已展开为可见知识内容"));
    else if (status == QLatin1String("requires_source_regeneration"))
      base::logLine(QStringLiteral("该导图含旧版自动补写，请从原文件重新生成；旧内容未改动"));
    else base::logLine(QStringLiteral("部分内容不适合统一共同键，已保留原结构；未自动补写或生成空占位"));
    const base::Json summary = report.is_object() ? report.value("summary", base::Json::object()) : base::Json::object();
    if (summary.is_object()) {
      const qint64 expanded = base::jsonInt(summary, "body_expanded_nodes");
      if (expanded > 0)
        base::logLine(QStringLiteral("已将 %1 个节点的完整正文展开到画布；这些节点的细分维度尚未全部对齐").arg(expanded));
      if (base::jsonInt(summary, "retrieval_errors") > 0)
        base::logLine(QStringLiteral("本轮有检索或引文处理失败，已按已有内容整理；详见后端检索记录"));
    }
    co_return result;
  } catch (const std::exception& e) {
    // Logged and not rethrown: a tree without alignment is still a usable result.
    base::logLine(QStringLiteral("并列结构整理未完成，保留原始导图：") + describe(e));
  }
  co_return treeJson;
}

}  // namespace hz::ai

