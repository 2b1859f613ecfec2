/*
 * Finds topics related to a term in two passes: a model reached over HTTP names topics and extra
 * keywords, then a local pass looks for keywords in the remaining topics. A run takes a generation
 * number, builds its keywords from the synonym table, awaits the model and merges both in
 * semanticMatches. When consent, session, transport or a usable reply is lacking, askModel answers
 * none and the search goes on with the local keywords. The generation is compared again after the
 * wait, and the caller has to drop a result marked stale.
 */
#include "mindmap/semantic/semantic_search_client.h"

#include "base/json.h"
#include "base/log.h"

#include <QUrl>

#include <algorithm>

namespace hz::mindmap {

namespace {

// Key and related words are compared with a lower-cased term and lower-cased topic text, so Latin
// letters in them must be lower case to match.
struct SynonymRow {
  const char* key;
  std::vector<const char*> related;
};

// Common medical synonyms: element symbols, abbreviations and close concepts.
const std::vector<SynonymRow>& synonymTable() {
  // Built on the first call and kept for the life of the program.
  static const std::vector<SynonymRow> rows = {
      {"铁", {"fe", "fe2+", "fe3+", "硫酸亚铁", "转铁蛋白", "血红素", "含铁血黄素", "亚铁"}},
      {"fe", {"铁", "铁元素", "硫酸亚铁", "铁离子", "转铁蛋白", "亚铁"}},
      {"钙", {"ca", "ca2+", "碳酸钙", "血钙", "骨钙"}},
      {"ca", {"钙", "钙离子", "碳酸钙"}},
      {"锌", {"zn", "葡萄糖酸锌", "锌元素"}},
      {"zn", {"锌", "锌离子"}},
      {"铜", {"cu", "铜蓝蛋白", "肝豆状核变性"}},
      {"cu", {"铜", "铜离子"}},
      {"钠", {"na", "na+", "氯化钠", "低钠血症", "高钠血症"}},
      {"na", {"钠", "钠离子"}},
      {"钾", {"k", "k+", "高钾血症", "低钾血症", "氯化钾"}},
      {"k", {"钾", "钾离子"}},
      {"心梗", {"ami", "急性心肌梗死", "心肌梗死", "st段抬高", "冠心病"}},
      {"ami", {"心梗", "急性心肌梗死", "心肌梗死"}},
      {"乙肝", {"hbv", "乙型肝炎", "hbsag", "表面抗原", "乙肝病毒"}},
      {"hbv", {"乙肝", "乙型肝炎", "乙型病毒性肝炎"}},
      {"高血压", {"hypertension", "bp", "血压", "降压"}},
      {"糖尿病", {"dm", "diabetes", "血糖", "胰岛素"}},
      {"dm", {"糖尿病", "diabetes", "高血糖"}},
      {"肺炎", {"pneumonia", "肺部感染", "大叶性肺炎"}},
      {"贫血", {"anemia", "缺铁性贫血", "巨幼红细胞性贫血", "再生障碍性贫血"}},
  };
  return rows;
}

// A list used as a set: it drops duplicates but keeps insertion order, which decides the keyword a
// match is labelled with.
void addKeyword(QStringList& set, const QString& k) {
  if (!set.contains(k)) set.push_back(k);
}

const char* const kSystemPrompt = "你是一个医学与跨学科知识语义检索引擎，只输出纯合法JSON。";

// Ends inside an open quotation mark; the term follows, and kPromptTask starts by closing the
// quotation.
const char* const kPromptHead =
    "你是一个专业的医学与跨学科知识图谱语义检索助手。\n用户当前在思维导图中进行深层次的\"AI语义模糊搜索\"。\n\n"
    "用户输入的检索词为: \"";
const char* const kPromptTask =
    "\"\n\n任务:\n1. 识别该检索词的所有专业同义词、化学元素符号、医学学名缩写与深层概念关联。\n"
    "   例如：搜索\"铁\"必须强烈关联\"Fe\"、\"铁元素\"、\"亚铁\"、\"转铁蛋白\"、\"硫酸亚铁\"等；搜索\"Fe\"关联\"铁\"；"
    "搜索\"心梗\"关联\"AMI\"、\"急性心肌梗死\"；搜索\"乙肝\"关联\"HBV\"等。\n"
    "2. 在以下候选节点列表中，找出所有语义上密切相关的节点：\n";
// The reply shape asked for here is the one parseSemanticReply reads: keywords, and matches with
// id and reason. Change both together.
const char* const kPromptTail =
    "\n\n请严格只返回以下合法的 JSON 格式字符串，严禁包含 markdown 标记或任何其他多余文本：\n{\n"
    "  \"keywords\": [\"Fe\", \"铁\", \"硫酸亚铁\", \"转铁蛋白\"],\n  \"matches\": [\n"
    "    {\"id\": \"节点ID\", \"reason\": \"包含Fe(铁的化学符号)\"}\n  ]\n}\n";

// Limits the prompt alone; the local pass still looks at all candidates.
constexpr int kMaxCandidates = 120;

const QString kLogTag = QStringLiteral("[AI模糊搜索] ");

}  // namespace

// Compares whole words, not parts of them. "DM" becomes "dm"; its own row adds 糖尿病, diabetes and
// 高血糖, then the 糖尿病 row, which lists "dm", adds 血糖 and 胰岛素. A blank term yields one empty keyword,
// which semanticMatches skips.
QStringList semanticKeywords(const QString& term) {
  const QString k = term.trimmed().toLower();
  QStringList set{k};
  for (const SynonymRow& row : synonymTable())
    if (k == QString::fromUtf8(row.key))
      for (const char* r : row.related) addKeyword(set, QString::fromUtf8(r));
  // Rows are looked up by the original term, not by words added above, so the expansion stops
  // after one level and does not drift to distant concepts.
  for (const SynonymRow& row : synonymTable()) {
    bool lists = false;
    for (const char* r : row.related)
      if (k == QString::fromUtf8(r)) lists = true;
    if (!lists) continue;
    addKeyword(set, QString::fromUtf8(row.key));
    for (const char* r : row.related) addKeyword(set, QString::fromUtf8(r));
  }
  return set;
}

// Writes a line per topic, such as "- [n1]: 贫血 [标签:a,b]". The id is included because the model
// must return it for its match to be recognised.
QString semanticPrompt(const QString& term, const std::vector<FindCandidate>& candidates) {
  QStringList lines;
  const int n = std::min(static_cast<int>(candidates.size()), kMaxCandidates);
  for (int i = 0; i < n; ++i) {
    const FindCandidate& c = candidates[static_cast<size_t>(i)];
    QString text = c.text;
    // A line break inside a topic would split its entry in the list.
    text.replace(QLatin1Char('\n'), QLatin1Char(' '));
    QString line = QStringLiteral("- [") + c.nodeId + QStringLiteral("]: ") + text.trimmed();
    if (!c.tags.isEmpty()) line += QStringLiteral(" [标签:") + c.tags.join(QLatin1Char(',')) + QLatin1Char(']');
    lines.push_back(line);
  }
  return QString::fromUtf8(kPromptHead) + term.trimmed() + QString::fromUtf8(kPromptTask) +
         lines.join(QLatin1Char('\n')) + QString::fromUtf8(kPromptTail);
}

base::Json semanticRequestBody(const QString& prompt) {
  base::Json body = base::Json::object();
  body["model"] = "deepseek-chat";
  base::Json messages = base::Json::array();
  base::Json system = base::Json::object();
  system["role"] = "system";
  system["content"] = kSystemPrompt;
  base::Json user = base::Json::object();
  user["role"] = "user";
  user["content"] = base::toStd(prompt);
  messages.push_back(system);
  messages.push_back(user);
  body["messages"] = messages;
  // A low temperature keeps the answers close to the same from run to run.
  body["temperature"] = 0.1;
  return body;
}

// Strict about the outer object, lenient inside it: a missing or mistyped list stays empty and
// unusable entries are skipped, so "{}" gives an empty reply and not a failure.
std::optional<SemanticModelReply> parseSemanticReply(const QString& content) {
  QString text = content.trimmed();
  // The longer fence is tested first, as it also starts with the plain one; otherwise the word
  // json would stay in front of the object and parsing would fail.
  if (text.startsWith(QStringLiteral("```json"))) text = text.mid(7);
  else if (text.startsWith(QStringLiteral("```"))) text = text.mid(3);
  if (text.endsWith(QStringLiteral("```"))) text.chop(3);
  const auto json = base::parseJson(text.trimmed());
  if (!json || !json->is_object()) return std::nullopt;
  SemanticModelReply reply;
  if (const auto it = json->find("keywords"); it != json->end() && it->is_array()) {
    for (const base::Json& k : *it) {
      if (k.is_null()) continue;
      // Lower case, because semanticMatches searches lower-cased text with it.
      const QString t = base::jsonValueText(k).trimmed().toLower();
      if (!t.isEmpty()) reply.keywords.push_back(t);
    }
  }
  if (const auto it = json->find("matches"); it != json->end() && it->is_array()) {
    for (const base::Json& m : *it) {
      if (!m.is_object() || !m.contains("id") || m["id"].is_null()) continue;
      std::optional<QString> reason;
      // Left unset when absent, so that semanticMatches can put its default wording in.
      if (m.contains("reason") && !m["reason"].is_null()) reason = base::jsonValueText(m["reason"]);
      reply.matches.emplace_back(base::jsonValueText(m["id"]), reason);
    }
  }
  return reply;
}

// Merges the two passes. The matched set carries ids from the first into the second, so a topic
// the model named keeps the model's reason and gets no keyword match as well.
std::vector<FindMatch> semanticMatches(const std::vector<FindCandidate>& candidates, const QStringList& keywords,
                                       const SemanticModelReply& reply, bool searchTags) {
  std::vector<FindMatch> out;
  QSet<QString> matched;
  for (const auto& match : reply.matches) {
    const QString& id = match.first;
    const std::optional<QString>& reason = match.second;
    auto c = std::find_if(candidates.begin(), candidates.end(), [&id](const FindCandidate& x) { return x.nodeId == id; });
    // An id the model made up, or one outside the scope, is dropped here.
    if (c == candidates.end()) continue;
    const QString label = QStringLiteral("AI语义(") + (reason ? *reason : QStringLiteral("AI语义关联命中")) +
                          QLatin1Char(')');
    // The model names a topic but no position in it, so the range covers the first six characters
    // at most: a text of four gives 0 to 4.
    out.push_back(FindMatch{id, label, 0, static_cast<int>(std::min<qsizetype>(c->text.size(), 6))});
    matched.insert(id);
  }
  // The caller's keywords stay ahead of the model's, so they win when both occur in a topic.
  QStringList all = keywords;
  for (const QString& k : reply.keywords) addKeyword(all, k);
  for (const FindCandidate& c : candidates) {
    if (matched.contains(c.nodeId)) continue;
    const QString lower = c.text.toLower();
    bool hit = false;
    for (const QString& k : all) {
      if (k.isEmpty() || !lower.contains(k)) continue;
      const int start = static_cast<int>(lower.indexOf(k));
      // For the text 血清Fe升高 and the keyword "fe" the range is 2 to 4, found in the lower-cased
      // copy.
      out.push_back(FindMatch{c.nodeId, QStringLiteral("AI关联词: ") + k, start, start + static_cast<int>(k.size())});
      hit = true;
      // The first keyword that occurs settles the topic, so this pass adds one match to it at
      // most.
      break;
    }
    if (hit) {
      matched.insert(c.nodeId);
      continue;
    }
    // Tags are a fallback for topics whose text held no keyword.
    if (!searchTags) continue;
    for (const QString& tag : c.tags) {
      const QString lt = tag.toLower();
      const bool tagHit = std::any_of(all.begin(), all.end(), [&lt](const QString& k) { return !k.isEmpty() && lt.contains(k); });
      if (!tagHit) continue;
      // The range counts within the tag, not within the topic's text.
      out.push_back(FindMatch{c.nodeId, QStringLiteral("AI关联标签: ") + tag, 0, static_cast<int>(tag.size())});
      matched.insert(c.nodeId);
      break;
    }
  }
  return out;
}

// Answers none for each failure and logs the cause, so the caller needs no error handling. The
// parameters are references to values in the frame of search, which stays alive while it awaits
// this task.
base::Task<std::optional<SemanticModelReply>> SemanticSearchClient::askModel(
    const std::vector<FindCandidate>& candidates, const QString& term) {
  // A missing callback counts as no consent. This comes before the prompt is built, so without
  // consent no topic text goes into a request.
  if (!deps_.aiDataUploadAllowed || !deps_.aiDataUploadAllowed()) {
    base::logLine(kLogTag + QStringLiteral("未开启 AI 数据授权，跳过云端大模型请求，仅使用本地医学同义词与关键词匹配"));
    co_return std::nullopt;
  }
  // Topic texts leave the device only on a signed-in request; the endpoint refuses others.
  const std::optional<net::HeaderList> headers = deps_.jsonHeaders ? deps_.jsonHeaders() : std::nullopt;
  if (!headers || !deps_.transport) {
    base::logLine(kLogTag + QStringLiteral("请求后端失败: 未登录，仅使用本地医学同义词与关键词匹配"));
    co_return std::nullopt;
  }
  net::HttpRequest request;
  request.method = "POST";
  request.url = QUrl(deps_.baseUrl + QStringLiteral("/api/llm/chat"));
  request.headers = *headers;
  request.body = base::dumpJson(semanticRequestBody(semanticPrompt(term, candidates)));
  request.timeoutMs = deps_.timeoutMs;
  base::logLine(kLogTag + QStringLiteral("正在真实发起 HTTP POST 调用后端大模型: ") + request.url.toString());
  const net::HttpResponse response = co_await deps_.transport->send(request);
  // Looked at before the status, which says nothing useful when no response came in.
  if (response.networkError) {
    base::logLine(kLogTag + QStringLiteral("请求后端失败: ") + response.errorText);
    co_return std::nullopt;
  }
  base::logLine(kLogTag + QStringLiteral("后端响应状态码: ") + QString::number(response.status));
  // Other success codes are treated as failures too.
  if (response.status != 200) {
    base::logLine(kLogTag + QStringLiteral("后端返回非200状态: ") + QString::number(response.status) +
                  QStringLiteral(" - ") + QString::fromUtf8(response.body));
    co_return std::nullopt;
  }
  const auto json = base::parseJson(response.body);
  if (!json) {
    base::logLine(kLogTag + QStringLiteral("请求后端失败: 回复不是 JSON"));
    co_return std::nullopt;
  }
  // The answer is JSON inside JSON: the envelope's first choice holds a message whose content is
  // itself a JSON text. If the envelope has another shape, content stays empty and
  // parseSemanticReply rejects it.
  QString content;
  const base::Json* choices = json->is_object() && json->contains("choices") ? &(*json)["choices"] : nullptr;
  if (choices && choices->is_array() && !choices->empty()) {
    const base::Json& first = (*choices)[0];
    if (first.is_object() && first.contains("message") && first["message"].is_object() &&
        first["message"].contains("content") && first["message"]["content"].is_string())
      content = base::toQt(first["message"]["content"].get<std::string>());
  }
  base::logLine(kLogTag + QStringLiteral("后端返回内容: ") + content);
  auto reply = parseSemanticReply(content);
  if (!reply) base::logLine(kLogTag + QStringLiteral("请求后端失败: 模型回复不是所需的 JSON"));
  co_return reply;
}

// Candidates and term are taken by value, so they live in the coroutine's frame across the wait.
// The client itself must also outlive the wait, since its generation is read afterwards.
base::Task<SemanticSearchResult> SemanticSearchClient::search(std::vector<FindCandidate> candidates, QString term,
                                                              bool searchTags, int generation) {
  const QStringList keywords = semanticKeywords(term);
  const std::optional<SemanticModelReply> reply = co_await askModel(candidates, term);
  SemanticSearchResult result;
  result.generation = generation;
  // Must follow the await: if run 1 waits while run 2 begins, isCurrent(1) is false by the time
  // the reply is in. The matches are still worked out for a stale run.
  result.stale = !isCurrent(generation);
  // Without a model reply an empty one stands in, which leaves just the keyword pass.
  result.matches = semanticMatches(candidates, keywords, reply.value_or(SemanticModelReply{}), searchTags);
  if (!result.matches.empty()) {
    result.toast = QStringLiteral("AI语义检索完成：找到 %1 处匹配 (含同义词/相关概念)").arg(result.matches.size());
    result.toastKind = kit::ToastKind::Success;
  } else {
    // The toast kind keeps its default, Normal, when nothing was found.
    result.toast = QStringLiteral("AI语义检索完成：未在当前范围内发现与 \"") + term.trimmed() +
                   QStringLiteral("\" 相关的概念");
  }
  co_return result;
}

base::Task<SemanticSearchResult> SemanticSearchClient::run(std::vector<FindCandidate> candidates, QString term,
                                                           bool searchTags) {
  // Taken before the wait in search, so that a later call gets a higher number and makes this one
  // stale.
  const int generation = beginRun();
  co_return co_await search(std::move(candidates), std::move(term), searchTags, generation);
}

}  // namespace hz::mindmap
