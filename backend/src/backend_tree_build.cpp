// The knowledge-tree routes: the server build as polled jobs (/api/build_tree_v2 and its
// /result), and the services of the client's own build (/api/get_parser_prompt,
// /api/build_plan, /api/enforce_key_value, /api/job_progress).
#include "backend_tree_build.h"

#include "backend_auth.h"
#include "backend_llm.h"
#include "backend_pool.h"
#include "backend_tree_text.h"
#include "base/json_nesting.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace hzb {

namespace {

constexpr size_t kWorkers = 2;
// Jobs kept; the oldest finished ones go first. Finished trees are kept as their JSON text,
// within a bound in bytes, and for a bounded time: a client fetches its tree at once.
constexpr size_t kKeptJobs = 256;
constexpr size_t kKeptTreeBytes = 32ull * 1024 * 1024;
constexpr auto kKeptFor = std::chrono::hours(1);
constexpr size_t kModelChunkChars = 12000;
const char* const kBuildLabel = "正在按课本骨架生成知识树…";
const char* const kTreeSystemPrompt = "你是严谨的医学教材思维导图主编，只输出无表情符号的合法JSON知识树。";


// Test modes of a job, from "#STANDIN:" markers in the submitted text.
struct JobModes {
  bool fails = false;     // ends with status "error"
  bool stuck = false;     // keeps answering "running"
  bool odd = false;       // answers an unknown status before it is done
  bool noTree = false;    // "done" without a tree
};

struct Job {
  std::string owner;
  std::string status = "running";  // running, error, done
  double pct = 0.0;
  std::string label = kBuildLabel;
  std::string error;
  std::string tree;  // the finished tree as JSON text
  std::chrono::steady_clock::time_point finishedAt;
  int polls = 0;
  JobModes modes;
  std::int64_t serial = 0;  // the order of submits
  std::int64_t number = 0;  // the id as a number, for clients that get one
};

struct Progress {
  std::string owner;
  double pct = 0.0;
  std::string label;
};

// A random number of 53 bits (exact in any JSON reader), never 0.
std::int64_t randomJobNumber() {
  const std::string bytes = randomBytes(8);
  std::uint64_t n = 0;
  for (unsigned char c : bytes) n = (n << 8) | c;
  n &= (1ull << 53) - 1;
  return static_cast<std::int64_t>(n | (1ull << 52));
}

class Jobs {
 public:
  // A job's id is its caller's capability: random, so that no caller (guests of one address
  // share an owner) reaches another's job by counting.
  std::pair<std::string, std::int64_t> add(Job job) {
    std::lock_guard<std::mutex> lock(mutex);
    job.serial = ++serial_;
    job.number = randomJobNumber();
    const std::int64_t number = job.number;
    const std::string id = "job-" + randomHex(16);
    byId[id] = std::move(job);
    trim();
    return {id, number};
  }

  void update(const std::string& id, const std::function<void(Job&)>& change) {
    std::lock_guard<std::mutex> lock(mutex);
    const auto it = byId.find(id);
    if (it == byId.end()) return;
    const size_t before = it->second.tree.size();
    change(it->second);
    keptBytes_ = keptBytes_ - before + it->second.tree.size();
    trim();
  }

  std::mutex mutex;
  std::map<std::string, Job> byId;
  // Progress of the structure passes, by the client's progress id; each entry is its writer's.
  std::map<std::string, Progress> progress;

 private:
  // Drops finished jobs past their time, then the oldest finished ones while too many are
  // kept or their trees hold too many bytes. Lock held.
  void trim() {
    const auto now = std::chrono::steady_clock::now();
    for (auto it = byId.begin(); it != byId.end();) {
      if (it->second.status != "running" && now - it->second.finishedAt > kKeptFor) {
        keptBytes_ -= it->second.tree.size();
        it = byId.erase(it);
      } else {
        ++it;
      }
    }
    while (byId.size() > kKeptJobs || keptBytes_ > kKeptTreeBytes) {
      auto oldest = byId.end();
      for (auto it = byId.begin(); it != byId.end(); ++it)
        if (it->second.status != "running" && (oldest == byId.end() || it->second.serial < oldest->second.serial))
          oldest = it;
      if (oldest == byId.end()) break;
      keptBytes_ -= oldest->second.tree.size();
      byId.erase(oldest);
    }
  }

  std::int64_t serial_ = 0;
  size_t keptBytes_ = 0;
};

std::string withoutReasoning(std::string text) {
  for (;;) {
    const auto open = text.find("<think>");
    if (open == std::string::npos) break;
    const auto close = text.find("</think>", open);
    text.erase(open, close == std::string::npos ? std::string::npos : close + 8 - open);
  }
  const auto a = text.find_first_of("{[");
  const auto b = text.find_last_of("}]");
  return a == std::string::npos || b == std::string::npos || b < a ? text : text.substr(a, b - a + 1);
}

// Same titles at the same level become one topic.
void mergeByTitle(Json& into, const Json& incoming) {
  for (const Json& n : incoming) {
    if (!n.is_object()) continue;
    const std::string title = textField(n, "title");
    Json* found = nullptr;
    for (Json& have : into)
      if (!title.empty() && textField(have, "title") == title) found = &have;
    if (!found) {
      into.push_back(n);
      continue;
    }
    if (n.contains("children") && n["children"].is_array()) {
      if (!found->contains("children") || !(*found)["children"].is_array()) (*found)["children"] = Json::array();
      mergeByTitle((*found)["children"], n["children"]);
    }
  }
}

// The tree from the model server, chunk by chunk; throws the first failure.
Json modelTree(LlmProvider& provider, const GrowingPool& pool, const std::string& text, const std::string& fileName,
               const std::string& model, const std::function<void(double, const std::string&)>& progress) {
  const auto chunks = cutAtLines(text, kModelChunkChars);
  Json nodes = Json::array();
  std::string root;
  for (size_t i = 0; i < chunks.size(); ++i) {
    if (pool.stopping()) throw std::runtime_error("the stand-in is stopping");
    Json request = Json::object();
    request["model"] = model;
    request["messages"] = Json::array(
        {Json{{"role", "system"}, {"content", kTreeSystemPrompt}},
         Json{{"role", "user"},
              {"content", "请把下面的医学文本整理成知识树 JSON：{\"root_title\", \"nodes\": [{\"title\", \"content\", "
                          "\"children\"}]}。只输出 JSON。\n【原始文件名】：" + fileName + "\n\"\"\"\n" + chunks[i] + "\n\"\"\""}}});
    request["temperature"] = 0.2;
    request["max_tokens"] = 16384;
    request["response_format"] = Json{{"type", "json_object"}};
    const LlmAnswer answer = provider.complete(request);
    if (answer.status != 200) throw std::runtime_error("模型服务器建树失败: " + answer.errorBody.dump());
    const std::string reply = withoutReasoning(answer.content);
    // Merging and printing the tree recurse once per level.
    if (hz::base::jsonNestsDeeperThan(reply, kDeepestJson)) throw std::runtime_error("模型服务器返回的知识树层级过深");
    const Json part = Json::parse(reply, nullptr, false);
    if (!part.is_object() || !part.contains("nodes") || !part["nodes"].is_array())
      throw std::runtime_error("模型服务器返回的知识树格式不对");
    if (root.empty()) root = textField(part, "root_title");
    mergeByTitle(nodes, part["nodes"]);
    progress(static_cast<double>(i + 1) / static_cast<double>(chunks.size()),
             "生成知识树：已完成 " + std::to_string(i + 1) + "/" + std::to_string(chunks.size()) + " 段");
  }
  const std::string fromName = treeRootTitle(fileName);
  Json tree = Json::object();
  tree["root_title"] = !fromName.empty() ? fromName : !root.empty() ? root : "知识树";
  tree["nodes"] = std::move(nodes);
  return tree;
}

std::string firstHeading(const std::string& text) {
  size_t at = 0;
  while (at < text.size()) {
    auto eol = text.find('\n', at);
    if (eol == std::string::npos) eol = text.size();
    std::string line = text.substr(at, eol - at);
    while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.pop_back();
    if (line.rfind("# ", 0) == 0) return line.substr(2);
    at = eol + 1;
  }
  return {};
}

// The build plan: the text cut before its "# " headings into chunks of at most `maxChars`
// characters, each with the "## " headings it holds.
Json buildPlan(const std::string& text, size_t maxChars) {
  std::vector<std::string> sections;
  size_t at = 0;
  while (at < text.size()) {
    auto next = text.find("\n# ", at);
    const size_t end = next == std::string::npos ? text.size() : next + 1;
    sections.push_back(text.substr(at, end - at));
    at = end;
  }
  std::vector<std::string> pieces;
  for (const std::string& s : sections)
    for (std::string& piece : cutAtLines(s, maxChars)) pieces.push_back(std::move(piece));
  Json chunks = Json::array();
  std::string current;
  auto close = [&] {
    if (current.empty()) return;
    Json names = Json::array();
    size_t p = 0;
    while (p < current.size()) {
      auto eol = current.find('\n', p);
      if (eol == std::string::npos) eol = current.size();
      const std::string line = current.substr(p, eol - p);
      if (line.rfind("## ", 0) == 0) names.push_back(line.substr(3));
      p = eol + 1;
    }
    chunks.push_back(Json{{"text", current}, {"constraint", ""}, {"sections", names}});
    current.clear();
  };
  for (const std::string& piece : pieces) {
    if (!current.empty() && cutAtLines(current + piece, maxChars).size() > 1) close();
    current += piece;
  }
  close();
  return Json{{"title", firstHeading(text)}, {"chunks", chunks}};
}

// A build request with a text: its caller (a user id, empty for a guest), its body, and the
// text with its fault markers taken out. Answers 401, 429 or 400 itself and gives nothing then.
struct TextRequest {
  std::string user;
  Json body;
  std::string text;
  std::vector<std::string> markers;
};

std::optional<TextRequest> textRequest(Context& ctx, const httplib::Request& req, httplib::Response& res) {
  logAiRequest(ctx, req);
  TextRequest r;
  if (!admitAiCaller(ctx, req, res, true, &r.user)) return std::nullopt;
  auto body = jsonBody(req);
  if (!body || !body->is_object() || !body->contains("text") || !(*body)["text"].is_string()) {
    sendJson(res, 400, Json{{"error", "text is required"}});
    return std::nullopt;
  }
  r.text = (*body)["text"].get<std::string>();
  r.markers = takeMarkers(r.text);
  r.body = std::move(*body);
  return r;
}

}  // namespace

void registerTreeBuildRoutes(httplib::Server& server, Context& ctx, LlmProvider& provider) {
  static Jobs jobs;
  // A few threads of their own run the build jobs, so that a submit answers at once.
  static GrowingPool pool(kWorkers, kWorkers);

  server.Post("/api/build_tree_v2", unlocked(ctx, [&ctx, &provider](const httplib::Request& req, httplib::Response& res) {
    std::optional<TextRequest> call = textRequest(ctx, req, res);
    if (!call) return;
    const std::string& user = call->user;
    const Json* body = &call->body;
    std::string& text = call->text;
    const std::vector<std::string>& markers = call->markers;
    if (hasMarker(markers, "500")) return sendJson(res, 500, Json{{"error", "stand-in failure"}});
    if (!spendModelCalls(ctx, user, 1, res)) return;
    if (hasMarker(markers, "NOJOB")) return sendJson(res, 200, Json{{"queued", true}});
    const std::string fileName = textField(*body, "doc");
    if (hasMarker(markers, "TREENOW")) return sendJson(res, 200, Json{{"tree", textTree(text, fileName)}});
    Job job;
    job.owner = user.empty() ? "guest:" + req.remote_addr : user;
    job.modes = {hasMarker(markers, "TREEERROR"), hasMarker(markers, "TREESTUCK"), hasMarker(markers, "TREEODD"),
                 hasMarker(markers, "TREENOTREE")};
    const auto [id, number] = jobs.add(job);
    const std::string model = textField(*body, "model");
    pool.enqueue([id = id, text = std::move(text), fileName, model, &provider] {
      auto progress = [&id](double pct, const std::string& label) {
        jobs.update(id, [&](Job& j) {
          j.pct = pct;
          if (!label.empty()) j.label = label;
        });
      };
      std::string tree;
      std::string error;
      try {
        tree = (provider.forwards() ? modelTree(provider, pool, text, fileName, model, progress)
                                    : textTree(text, fileName, [&](double pct) { progress(pct, {}); }))
                   .dump();
      } catch (const std::exception& e) {
        error = e.what();
      }
      jobs.update(id, [&](Job& j) {
        if (j.modes.stuck) return;
        if (j.modes.fails && error.empty()) error = "stand-in build failure";
        j.status = error.empty() ? "done" : "error";
        j.error = error;
        j.pct = 1.0;
        j.finishedAt = std::chrono::steady_clock::now();
        if (error.empty() && !j.modes.noTree) j.tree = std::move(tree);
      });
    });
    // Stays after the answer: a submit that timed out at the client still made its job.
    if (hasMarker(markers, "SLOW")) std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    if (hasMarker(markers, "JOBNUMBER")) return sendJson(res, 200, Json{{"job_id", number}});
    sendJson(res, 200, Json{{"job_id", id}});
  }));

  server.Get("/api/build_tree_v2/result", unlocked(ctx, [&ctx](const httplib::Request& req, httplib::Response& res) {
    logAiRequest(ctx, req);
    std::string user;
    if (!admitAiCaller(ctx, req, res, true, &user)) return;
    const std::string owner = user.empty() ? "guest:" + req.remote_addr : user;
    std::string id = req.get_param_value("id");
    std::lock_guard<std::mutex> lock(jobs.mutex);
    // A number stands for the job answered with that number.
    if (!id.empty() && id.find_first_not_of("0123456789") == std::string::npos)
      for (const auto& [key, job] : jobs.byId)
        if (std::to_string(job.number) == id) id = key;
    const auto it = jobs.byId.find(id);
    // Another caller's job is as unknown as a job of an earlier run.
    if (it == jobs.byId.end() || it->second.owner != owner) return sendJson(res, 404, Json{{"error", "no such job"}});
    Job& job = it->second;
    ++job.polls;
    // The first two polls always show progress, so that clients see it on fast builds too.
    if (job.polls <= 2)
      return sendJson(res, 200, Json{{"status", "running"}, {"pct", job.polls == 1 ? 0.3 : 0.6}, {"label", kBuildLabel}});
    if (job.modes.odd && job.polls <= 4) return sendJson(res, 200, Json{{"status", "queued"}});
    if (job.status == "running")
      return sendJson(res, 200, Json{{"status", "running"}, {"pct", job.pct}, {"label", job.label}});
    if (job.status == "error") return sendJson(res, 200, Json{{"status", "error"}, {"error", job.error}});
    if (job.modes.noTree) return sendJson(res, 200, Json{{"status", "done"}});
    res.status = 200;
    res.set_content(R"({"status":"done","tree":)" + job.tree + "}", "application/json");
  }));

  server.Get("/api/get_parser_prompt", unlocked(ctx, [&ctx](const httplib::Request& req, httplib::Response& res) {
    std::string user;
    if (!admitAiCaller(ctx, req, res, true, &user)) return;
    sendJson(res, 200,
             Json{{"sae_contract_version", 3},
                  {"prompt_template",
                   "请把课件整理成知识树 JSON。\n【原始文件名】：{fileName}\n【学科】{specialty}\n{customPrompt}\n"
                   "【待解析文本】：\n\"\"\"\n{content}\n\"\"\""},
                  {"system_prompt", kTreeSystemPrompt},
                  {"chunk_constraint_template", "【约束】{h1_constraint}{h2_constraint}"},
                  {"h1_constraint_template", "主标题“{h1}”。"},
                  {"h2_constraint_template", "章节：{h2}。"}});
  }));

  server.Post("/api/build_plan", unlocked(ctx, [&ctx](const httplib::Request& req, httplib::Response& res) {
    std::optional<TextRequest> call = textRequest(ctx, req, res);
    if (!call) return;
    const Json* body = &call->body;
    std::string& text = call->text;
    const std::vector<std::string>& markers = call->markers;
    if (hasMarker(markers, "PLAN500")) return sendJson(res, 500, Json{{"error", "stand-in failure"}});
    const Json& max = (*body).contains("maxChars") ? (*body)["maxChars"] : Json(12000);
    const size_t maxChars = max.is_number_unsigned() && max.get<std::uint64_t>() >= 100 ? max.get<size_t>() : 12000;
    Json plan = buildPlan(text, maxChars);
    if (hasMarker(markers, "PLANCONSTRAINT") && plan["chunks"].size() == 1)
      plan["chunks"][0]["constraint"] = "\n【约束】按原文目录：" + plan["title"].get<std::string>();
    sendJson(res, 200, plan);
  }));

  server.Post("/api/enforce_key_value", unlocked(ctx, [&ctx](const httplib::Request& req, httplib::Response& res) {
    logAiRequest(ctx, req);
    std::string user;
    if (!admitAiCaller(ctx, req, res, true, &user)) return;
    const auto body = jsonBody(req);
    if (!body || !body->is_object()) return sendJson(res, 400, Json{{"error", "a JSON object is required"}});
    std::string source = textField(*body, "source_text");
    const auto markers = takeMarkers(source);
    const std::string progressId = textField(*body, "progress_id");
    const std::string owner = user.empty() ? "guest:" + req.remote_addr : user;
    auto step = [&](double pct, const char* label) {
      if (progressId.empty()) return;
      std::lock_guard<std::mutex> lock(jobs.mutex);
      const auto it = jobs.progress.find(progressId);
      // Another caller's entry stays theirs: it is neither read nor overwritten from here.
      if (it != jobs.progress.end() && it->second.owner != owner) return;
      jobs.progress[progressId] = Progress{owner, pct, label};
    };
    step(0.1, "正在比对并列对象…");
    if (hasMarker(markers, "ENFORCESLOW"))
      for (double pct : {0.4, 0.7}) {
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        step(pct, "正在统一共同维度…");
      }
    step(1.0, "整理完成");
    {
      std::lock_guard<std::mutex> lock(jobs.mutex);
      if (jobs.progress.size() > kKeptJobs) jobs.progress.erase(jobs.progress.begin());
    }
    if (hasMarker(markers, "ENFORCE500")) return sendJson(res, 500, Json{{"error", "stand-in failure"}});
    if (hasMarker(markers, "ENFORCENONE")) return sendJson(res, 200, Json{{"error", "stand-in could not align"}});
    const std::string tree = textField(*body, "tree_json");
    if (tree.empty()) return sendJson(res, 200, Json{{"error", "tree_json is empty"}});
    sendJson(res, 200, Json{{"result", tree},
                            {"sae_report", Json{{"status", "complete"},
                                                {"summary", Json{{"body_expanded_nodes", 0}, {"retrieval_errors", 0}}}}}});
  }));

  server.Get("/api/job_progress", unlocked(ctx, [&ctx](const httplib::Request& req, httplib::Response& res) {
    std::string user;
    if (!admitAiCaller(ctx, req, res, true, &user)) return;
    std::lock_guard<std::mutex> lock(jobs.mutex);
    const std::string owner = user.empty() ? "guest:" + req.remote_addr : user;
    const auto it = jobs.progress.find(req.get_param_value("id"));
    if (it == jobs.progress.end() || it->second.owner != owner)
      return sendJson(res, 404, Json{{"error", "no such progress"}});
    sendJson(res, 200, Json{{"pct", it->second.pct}, {"label", it->second.label}});
  }));
}

}  // namespace hzb
