// POST /api/generate_qelt_rag: the late study fields of a whole map as an NDJSON stream.
// The built-in answer is deterministic per node; with a model server configured, each node's
// fields come from it. Fault markers ("#STANDIN:<word>") in the book title reach the
// client's branches: 500, 500LONG, PLAIN, PLAINLIST, FINALERROR, NOFINAL, TWOFINALS,
// RETRACT, GARBAGE, BADUTF8, SLOW.
#include "backend_qelt_stream.h"

#include "backend_auth.h"
#include "backend_llm.h"
#include "base/json_nesting.h"

#include <QRegularExpression>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <chrono>
#include <memory>
#include <thread>

namespace hzb {

namespace {

// One tree node cut loose from the tree, with all that the field builders need. childTitles and
// childDetails run in parallel: entry i of both belongs to the same child.
struct FlatNode {
  std::string id;
  std::string title;
  std::string content;
  std::vector<std::string> childTitles;
  // What each child says: its content, else the titles of its own children.
  std::vector<std::string> childDetails;
  // A neighbour's id and title, for the association link (none for an only child).
  std::string siblingId;
  std::string siblingTitle;
};

// A missing key, a value that is no string and an o that is no object all read as "", so callers
// can pass any child of an unchecked tree.
std::string streamText(const Json& o, const char* key) {
  return o.is_object() && o.contains(key) && o[key].is_string() ? o[key].get<std::string>() : std::string();
}

// Pre-order, without recursion: trees come from clients and may nest deeply.
std::vector<FlatNode> flatten(const Json& root) {
  std::vector<FlatNode> out;
  // The pairs point into root, which must stay alive and unchanged until the walk ends. The second
  // pointer is the neighbour to link to, or null.
  std::vector<std::pair<const Json*, const Json*>> todo{{&root, nullptr}};
  while (!todo.empty()) {
    // Copied before pop_back, which destroys the entry.
    auto [node, sibling] = todo.back();
    todo.pop_back();
    if (!node->is_object()) continue;
    FlatNode f{streamText(*node, "id"), streamText(*node, "title"), streamText(*node, "content"), {}, {},
               sibling ? streamText(*sibling, "id") : std::string(), sibling ? streamText(*sibling, "title") : std::string()};
    const Json* children = node->contains("children") && (*node)["children"].is_array() ? &(*node)["children"] : nullptr;
    if (children) {
      for (const Json& c : *children) {
        // A child that is not an object still adds an empty title and an empty detail, which keeps
        // the two lists in step.
        f.childTitles.push_back(streamText(c, "title"));
        std::string detail = streamText(c, "content");
        // Only a child without content is described by its own children: titles 心房 and 心室 give
        // "心房、心室".
        if (detail.empty() && c.is_object() && c.contains("children") && c["children"].is_array())
          for (const Json& g : c["children"]) {
            const std::string t = streamText(g, "title");
            if (t.empty()) continue;
            if (!detail.empty()) detail += "、";
            detail += t;
          }
        f.childDetails.push_back(std::move(detail));
      }
      // Pushed from last to first, so that the first child is popped next and the order stays that
      // of the document. The test before the decrement suits the unsigned index.
      for (size_t i = children->size(); i-- > 0;) {
        // The neighbour is the next child, or the previous one for the last: three children link
        // to 1, 2 and 1. An only child yields its own index, which becomes null.
        const size_t other = i + 1 < children->size() ? i + 1 : (i > 0 ? i - 1 : i);
        todo.push_back({&(*children)[i], other == i ? nullptr : &(*children)[other]});
      }
    }
    // Results are keyed by id, so a node without one is left out. Its children are already on the
    // stack and still come through.
    if (!f.id.empty()) out.push_back(std::move(f));
  }
  return out;
}

// A title without its numbering: "第一章 心脏" → "心脏", "一、心动周期" → "心动周期".
QString withoutNumbering(const std::string& title) {
  // Compiled once per thread. The pattern is anchored at the start and removes one numbering: "第一章
  // 第二节 心脏" becomes "第二节 心脏".
  thread_local const QRegularExpression kNumbering(QStringLiteral(
      "^(?:第[一二三四五六七八九十百零〇两0-9]+(?:章|节|篇|编|讲|部分)|[一二三四五六七八九十]+[、．.]|[（(][^）)]{1,4}[）)]|"
      "[0-9]+(?:\\.[0-9]+)*[.、]?|[①-⑳])\\s*"));
  // Trimmed first, as leading blanks would keep the anchored pattern from matching. A title that
  // is all numbering, such as "第一章", ends up empty.
  QString t = QString::fromStdString(title).trimmed();
  t.remove(kNumbering);
  return t.trimmed();
}

// A mnemonic from the first characters of the parts it holds: "口诀：收舒（收缩压、舒张压）".
// Nothing when there are fewer than two parts: a mnemonic of one word says nothing.
std::string initialsMnemonic(const std::vector<std::string>& parts) {
  QString initials;
  QStringList words;
  for (const std::string& p : parts) {
    const QString w = withoutNumbering(p);
    if (w.isEmpty()) continue;
    // A character outside the basic plane takes two QChars; both are kept, since half a pair is no
    // valid text.
    initials += w.at(0).isHighSurrogate() && w.size() > 1 ? w.left(2) : w.left(1);
    words << w;
  }
  // Counted after the numbering is gone, so parts that were only numbering do not help to reach
  // two.
  if (words.size() < 2) return {};
  return QString(QStringLiteral("口诀：") + initials + u'（' + words.join(u'、') + u'）').toStdString();
}

// The clauses of a sentence, for a mnemonic of a topic without sub-topics.
std::vector<std::string> clauses(const std::string& content) {
  std::vector<std::string> out;
  // "收缩，舒张。" gives two clauses and so a mnemonic; a sentence without these marks gives one clause
  // and none.
  thread_local const QRegularExpression kBreaks(QStringLiteral("[，、；。,;]"));
  for (const QString& c : QString::fromStdString(content).split(kBreaks, Qt::SkipEmptyParts))
    if (!c.trimmed().isEmpty()) out.push_back(c.trimmed().toStdString());
  return out;
}

// The same node, position and flags give the same fields. A draft differs only in vok and tesk,
// which is enough to tell it from the final result.
Json deterministicFields(const FlatNode& n, size_t index, bool withTables, bool draft) {
  Json f = Json::object();
  f["vok"] = (draft ? "初稿关联：" : "衍生关联：") + n.title;
  if (!n.siblingId.empty()) {
    f["vok_link"] = n.siblingId;
    f["vok_link_title"] = n.siblingTitle;
  }
  std::string tesk;
  // Without a single detail the table would have an empty second column, so the titles become a
  // plain list instead.
  const bool anyDetail = std::any_of(n.childDetails.begin(), n.childDetails.end(), [](const std::string& d) { return !d.empty(); });
  if (n.childTitles.size() >= 2 && anyDetail) {
    // A row per sub-topic with what it says; the cells keep to one line.
    auto cell = [](std::string text) {
      // A pipe or a line feed would break the Markdown row: "a|b" becomes "a／b". Neither
      // replacement contains a searched character, so the search always moves on.
      for (size_t at = 0; (at = text.find_first_of("|\n", at)) != std::string::npos;) text.replace(at, 1, text[at] == '|' ? "／" : " ");
      return text;
    };
    tesk = "| 要点 | 说明 |\n| --- | --- |\n";
    for (size_t i = 0; i < n.childTitles.size(); ++i) tesk += "| " + cell(n.childTitles[i]) + " | " + cell(n.childDetails[i]) + " |\n";
  } else if (n.childTitles.size() >= 2) {
    for (const std::string& c : n.childTitles) tesk += (tesk.empty() ? "- " : "\n- ") + c;
  } else {
    // With no child or just one there is nothing to tabulate; the node speaks for itself with its
    // title and content.
    tesk = "- " + n.title + (n.content.empty() ? "" : "\n- " + n.content);
  }
  f["tesk"] = draft ? "初稿要点：" + n.title : tesk;
  if (withTables) {
    f["tesk_source"] = "original";
    f["tesk_more"] = Json::array({Json{{"tesk", "原文表格：" + n.title}, {"tesk_source", "original"}}});
  }
  // The sub-topics give the mnemonic when there are at least two, otherwise the clauses of the
  // content do. The key is left out when neither yields two words.
  const std::string mnemonic = initialsMnemonic(n.childTitles.size() >= 2 ? n.childTitles : clauses(n.content));
  if (!mnemonic.empty()) f["kivrel"] = mnemonic;
  // Nodes at even positions get ravel as text, those at odd positions as a tree, so one map shows
  // the client both forms.
  if (index % 2 == 0) {
    std::string chain = n.title;
    for (const std::string& c : n.childTitles) chain += " → " + c;
    // A leaf gets a fixed last step, so its chain still has an arrow.
    if (n.childTitles.empty()) chain += " → 结论";
    f["ravel"] = chain;
  } else {
    Json children = Json::array();
    for (const std::string& c : n.childTitles) children.push_back(Json{{"id", n.id + "-r"}, {"text", c}});
    f["ravel"] = Json{{"id", n.id + "-ravel"}, {"text", n.title}, {"children", children}};
  }
  f["ravel_summary"] = "推理：" + n.title;
  return f;
}

// One node's fields from the model server; an error text when it fails.
Json modelFields(LlmProvider& provider, const FlatNode& n, const std::string& specialty, std::string* error) {
  Json request = Json::object();
  request["model"] = "";
  request["messages"] = Json::array(
      {Json{{"role", "system"},
            {"content", "你是医学学习助手，为思维导图的一个节点生成学习字段。只输出一个 JSON 对象，键为 vok（联想）、"
                        "tesk（要点，可用 Markdown 表格）、kivrel（口诀）、ravel（用 → 连接的推理链）、"
                        "ravel_summary（推理链的一句话概括），值都是文本。"}},
       Json{{"role", "user"},
            {"content", "学科：" + specialty + "\n节点：" + n.title + (n.content.empty() ? "" : "\n内容：" + n.content)}}});
  request["temperature"] = 0.3;
  request["response_format"] = Json{{"type", "json_object"}};
  const LlmAnswer a = provider.complete(request);
  // Only a failed call sets the error, which ends the whole stream. An answer that holds no usable
  // JSON returns an empty object instead, and the stream goes on to the next node.
  if (a.status != 200) {
    *error = a.errorBody.is_object() && a.errorBody.contains("error") ? a.errorBody["error"].dump() : "model server failed";
    return Json::object();
  }
  std::string content = a.content;
  // Models like to fence their JSON.
  const auto open = content.find('{');
  // From the first opening brace to the last closing one, which drops a code fence and any talk
  // around the object.
  const auto close = content.rfind('}');
  if (open == std::string::npos || close == std::string::npos || close < open) return Json::object();
  const std::string reply = content.substr(open, close - open + 1);
  // Checked on the raw text, before a tree is built from it.
  if (hz::base::jsonNestsDeeperThan(reply, kDeepestJson)) return Json::object();
  // With exceptions off, malformed text gives a discarded value, which fails the object test
  // below.
  const Json parsed = Json::parse(reply, nullptr, false);
  Json f = Json::object();
  if (!parsed.is_object()) return f;
  // Only these keys pass, and only as non-empty text: a ravel sent as an object or an extra key is
  // dropped.
  for (const char* key : {"vok", "tesk", "kivrel", "ravel", "ravel_summary"})
    if (parsed.contains(key) && parsed[key].is_string() && !parsed[key].get<std::string>().empty()) f[key] = parsed[key];
  return f;
}

// What one stream still has to send; the provider is called until it is done.
struct StreamState {
  std::vector<FlatNode> nodes;
  std::vector<std::string> markers;
  bool withTables = false;
  std::string specialty;
  // Not owned; null means the built-in fields.
  LlmProvider* forwardTo = nullptr;
  size_t next = 0;
  bool started = false;
  // The final fields of every node so far, keyed by node id; the closing line sends them together.
  Json all = Json::object();
  Json drafts = Json::object();
};

// Sends the bytes as they are, so the fault cases can write broken lines or leave out the line
// end; the overload for Json adds it.
bool writeLine(httplib::DataSink& sink, const std::string& line) { return sink.write(line.data(), line.size()); }
bool writeLine(httplib::DataSink& sink, const Json& line) { return writeLine(sink, line.dump() + "\n"); }

// Each call sends one portion: the start line, one node, or the ending. Two nodes thus take four
// calls. Returning false gives up the connection after a failed write; a regular end calls
// sink.done() and returns true.
bool step(StreamState& s, httplib::DataSink& sink) {
  const int total = static_cast<int>(s.nodes.size());
  const bool garbage = hasMarker(s.markers, "GARBAGE");
  if (!s.started) {
    s.started = true;
    // The last fragment ends in a bare carriage return, so the start line follows without a line
    // feed between them.
    if (garbage && !writeLine(sink, std::string("\r\n   \nnot json at all\r\n[1,2]\n{\"type\":\"unknown\"}\r"))) return false;
    return writeLine(sink, Json{{"type", "start"}, {"total", total}});
  }
  if (s.next < s.nodes.size()) {
    // Advanced before the work, so a node is never tried twice.
    const size_t i = s.next++;
    const FlatNode& n = s.nodes[i];
    const int done = static_cast<int>(i) + 1;
    // Sent before the fields are made: the client sees progress during a slow model call, and a
    // client that has gone is noticed before the model is asked.
    if (!writeLine(sink, Json{{"type", "stage"}, {"done", done}, {"total", total}, {"label", "正在生成：" + n.title}}))
      return false;
    Json fields;
    if (s.forwardTo) {
      std::string error;
      fields = modelFields(*s.forwardTo, n, s.specialty, &error);
      if (!error.empty()) {
        // The response has long begun, so its status can no longer tell of the failure; the error
        // travels in a final line, and no later node is asked for.
        writeLine(sink, Json{{"type", "final"}, {"error", error}});
        sink.done();
        return true;
      }
    } else {
      fields = deterministicFields(n, i, s.withTables, false);
    }
    // The real fields are kept even when a draft is shown, so the final result contradicts that
    // first partial line.
    s.all[n.id] = fields;
    // A draft shown live that the final result replaces: the client withdraws it.
    const bool draft = hasMarker(s.markers, "RETRACT") && i == 0;
    const Json shown = draft ? deterministicFields(n, i, s.withTables, true) : fields;
    if (garbage && !writeLine(sink, std::string("\n  \n{broken\n"))) return false;
    return writeLine(sink, Json{{"type", "partial"}, {"result", Json{{n.id, shown}}}, {"done", done}, {"total", total}});
  }
  if (hasMarker(s.markers, "SLOW")) std::this_thread::sleep_for(std::chrono::milliseconds(1500));
  // These two bytes never occur in UTF-8. The line is written by hand because Json::dump throws on
  // such text.
  if (hasMarker(s.markers, "BADUTF8")) writeLine(sink, std::string("{\"type\":\"stage\",\"label\":\"\xff\xfe\"}\n"));
  if (hasMarker(s.markers, "FINALERROR")) {
    writeLine(sink, Json{{"type", "final"}, {"error", "stand-in stream failure"}});
  } else if (hasMarker(s.markers, "TWOFINALS")) {
    writeLine(sink, Json{{"type", "final"}, {"result", Json::object()}});
    // Here the result is JSON text inside a string, where the first final line holds an empty
    // object.
    writeLine(sink, Json{{"type", "final"}, {"result", s.all.dump()}});
  } else if (!hasMarker(s.markers, "NOFINAL")) {
    // The last line may come without its line end.
    const std::string last = Json{{"type", "final"}, {"result", s.all}}.dump();
    writeLine(sink, garbage ? last : last + "\n");
  }
  sink.done();
  return true;
}

}  // namespace

void registerQeltStreamRoutes(httplib::Server& server, Context& ctx, LlmProvider& provider, bool forwarding) {
  const bool logRequests = ctx.config().testRoutes;
  // Streams hold no database lock: they run for minutes against a real model.
  server.Post("/api/generate_qelt_rag", unlocked(ctx, [&ctx, &provider, forwarding, logRequests](
                                                          const httplib::Request& req, httplib::Response& res) {
    if (logRequests) logAiRequest(ctx, req);
    std::string user;
    if (!admitAiCaller(ctx, req, res, true, &user)) return;
    const auto body = jsonBody(req);
    if (!body || !body->is_object() || !(*body).contains("treeJson") || !(*body)["treeJson"].is_string())
      return sendJson(res, 400, Json{{"error", "treeJson is required"}});
    // The tree arrives as a string that itself holds JSON, so it is parsed a second time.
    const Json tree = Json::parse((*body)["treeJson"].get<std::string>(), nullptr, false);
    if (!tree.is_object()) return sendJson(res, 400, Json{{"error", "treeJson must hold a JSON object"}});
    // One call is charged for the stream however many nodes it has. Malformed requests were
    // refused above and cost nothing.
    if (!spendModelCalls(ctx, user, 1, res)) return;
    // Shared because the stream is written after this handler has returned, and copies of the
    // callback must see the same progress.
    auto state = std::make_shared<StreamState>();
    std::string bookTitle = streamText(*body, "bookTitle");
    state->markers = takeMarkers(bookTitle);
    state->nodes = flatten(tree);
    state->specialty = streamText(*body, "specialty");
    state->withTables = streamText(*body, "sourceText").find("【原文表格数据") != std::string::npos;
    state->forwardTo = forwarding ? &provider : nullptr;
    const auto& m = state->markers;
    // These answers need their own status or body, so they are chosen before the stream starts;
    // the other markers act inside step.
    if (hasMarker(m, "500")) return sendJson(res, 500, Json{{"error", "stand-in failure"}});
    if (hasMarker(m, "500LONG")) {
      res.status = 500;
      return res.set_content(std::string(1000, 'x'), "text/plain; charset=utf-8");
    }
    // A plain answer uses the built-in fields even when forwarding is on. The list variant is
    // valid JSON but not the object a client expects.
    if (hasMarker(m, "PLAIN") || hasMarker(m, "PLAINLIST")) {
      if (hasMarker(m, "PLAINLIST")) return sendJson(res, 200, Json::array({1, 2}));
      Json all = Json::object();
      for (size_t i = 0; i < state->nodes.size(); ++i)
        all[state->nodes[i].id] = deterministicFields(state->nodes[i], i, state->withTables, false);
      return sendJson(res, 200, Json{{"result", all.dump()}});
    }
    // The callback holds state by value, which keeps it alive for as long as the server may still
    // call it.
    res.set_chunked_content_provider("application/x-ndjson; charset=utf-8",
                                     [state](size_t, httplib::DataSink& sink) { return step(*state, sink); });
  }));
}

}  // namespace hzb
