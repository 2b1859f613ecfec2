/*
 * Answers model requests either with canned text built locally from the prompt or by passing them
 * over HTTP to a chat-completions server. The local side picks an answer by the opening words of
 * the system text, builds it from fragments cut out of the user text, then damages or wraps it as
 * the "#STANDIN:" markers in the prompt ask. Markers count only while the process-wide switch is
 * on, so it has to be set before the request arrives. Marker sightings are kept in mutex-guarded
 * statics shared by every request. The forwarding side turns both kinds of call into one body and
 * sends it through a single method, which maps each failure to a 429 or 502 answer.
 */
#include "backend_llm_provider.h"

#include "backend_context.h"
#include "base/json_nesting.h"

#include <httplib.h>

#include <iostream>
#include <regex>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <chrono>
#include <cstdlib>
#include <map>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

namespace hzb {

namespace {

// Matched as a prefix of the system text, byte for byte: a prompt that opens differently falls
// through to the other kinds of answer.
const std::string kSemanticSystem = "你是一个医学与跨学科知识语义检索引擎";

// A text shorter than the prefix compares unequal, so it gives false and needs no length check.
bool startsWith(const std::string& s, const std::string& prefix) { return s.compare(0, prefix.size(), prefix) == 0; }

// Without `open` the result is empty; without `close` it runs to the end of the text. The search
// for `close` starts after `open`, so the two may be the same string, as with plain quotes.
std::string between(const std::string& s, const std::string& open, const std::string& close) {
  const auto a = s.find(open);
  if (a == std::string::npos) return {};
  const auto from = a + open.size();
  const auto b = s.find(close, from);
  return s.substr(from, b == std::string::npos ? std::string::npos : b - from);
}

// Works byte by byte, which folds ASCII letters; in the default C locale the bytes of Chinese
// characters stay as they are. The lambda takes unsigned char because tolower is undefined for
// negative values.
std::string lower(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return s;
}

std::string trim(const std::string& s) {
  const auto a = s.find_first_not_of(" \t\r\n");
  if (a == std::string::npos) return {};
  const auto b = s.find_last_not_of(" \t\r\n");
  return s.substr(a, b - a + 1);
}

// Reads the digits that stand directly after `open`: with "生成 " the text "生成 12 道" gives 12. The
// fallback covers both a missing `open` and one not followed by a digit.
int numberAfter(const std::string& s, const std::string& open, int fallback) {
  const auto a = s.find(open);
  if (a == std::string::npos) return fallback;
  size_t i = a + open.size();
  int n = 0;
  bool any = false;
  while (i < s.size() && std::isdigit(static_cast<unsigned char>(s[i]))) {
    n = n * 10 + (s[i] - '0');
    any = true;
    // Stops before a long run of digits can overflow the int: "99999" ends at 999. The callers
    // clamp the result to 50, so the lost digits make no difference.
    if (n > 200) break;
    ++i;
  }
  return any ? n : fallback;
}

LlmAnswer text(std::string content) {
  LlmAnswer a;
  a.content = std::move(content);
  return a;
}

LlmAnswer failure(int status, const std::string& message) {
  LlmAnswer a;
  a.status = status;
  a.errorBody = Json{{"error", message}};
  return a;
}

// A marker "SLOWONCE=<tag>" is slow only the first time its tag is seen.
bool firstSighting(const std::string& tag) {
  // The set lives as long as the process, so a tag used once stays seen for later requests too; a
  // new slow answer needs a new tag. The insert both tests and records under one lock, so of two
  // simultaneous requests only one gets true.
  static std::mutex mutex;
  static std::set<std::string> seen;
  std::lock_guard<std::mutex> guard(mutex);
  return seen.insert(tag).second;
}

// A marker "BADNTH=<tag>:<n>,<m>..." makes the n-th, m-th ... request carrying that tag
// (counted from 1) answer with text that is not JSON, so a test can fail chosen batches of
// a generator that calls once per batch. A prompt that repeats the marker counts once.
bool badSighting(const std::vector<std::string>& markers) {
  static std::mutex mutex;
  static std::map<std::string, int> seen;
  // Keyed by tag, so a marker repeated in the prompt raises the count once; if the repeats differ,
  // the last list wins. "BADNTH=x:1,3" is stored as "x" -> "1,3,".
  std::map<std::string, std::string> lists;  // tag -> its list of bad sightings
  for (const std::string& m : markers) {
    const auto colon = m.find(':');
    if (startsWith(m, "BADNTH=") && colon != std::string::npos) lists[m.substr(7, colon - 7)] = m.substr(colon + 1) + ",";
  }
  bool bad = false;
  for (const auto& [tag, list] : lists) {
    int n = 0;
    {
      // The lock covers only the increment; `n` is this request's own number, so the comparison
      // below is unaffected by requests counted afterwards.
      std::lock_guard<std::mutex> guard(mutex);
      n = ++seen[tag];
    }
    // The comma added to each list ends its last number too, so the loop needs no special case for
    // it: "1,3," yields "1" and "3".
    for (size_t at = 0, comma; (comma = list.find(',', at)) != std::string::npos; at = comma + 1)
      if (std::atoi(list.substr(at, comma - at).c_str()) == n) bad = true;
  }
  return bad;
}

// Each SLOWONCE tag is recorded here even when the answer is already slow, since firstSighting
// runs for all of them. The sleep blocks the calling thread, and no lock is held meanwhile.
void applyDelay(const std::vector<std::string>& markers) {
  bool slow = hasMarker(markers, "SLOW");
  for (const std::string& m : markers)
    if (startsWith(m, "SLOWONCE=") && firstSighting(m.substr(9))) slow = true;
  if (slow) std::this_thread::sleep_for(std::chrono::milliseconds(1500));
}

// The semantic search's answer: the term (and "KW=a|b" words) as keywords, and every
// candidate line whose text contains the term.
LlmAnswer answerSemantic(const std::string& prompt) {
  // The term is cut out of its quotes before the markers are taken: a marker runs to the next
  // space or newline and would otherwise swallow the closing quote. It also leaves the term clean
  // for the matching below.
  std::string term = between(prompt, "用户输入的检索词为: \"", "\"\n\n任务:");
  const auto markers = takeMarkers(term);
  if (hasMarker(markers, "SLOW")) std::this_thread::sleep_for(std::chrono::milliseconds(1500));
  if (hasMarker(markers, "500")) return failure(500, "stand-in failure");
  Json keywords = Json::array({term});
  for (const std::string& m : markers) {
    if (!startsWith(m, "KW=")) continue;
    std::string list = m.substr(3);
    size_t at = 0;
    // Splits at '|' and skips empty words: "KW=a||b" adds "a" and "b". A marker cannot hold a
    // space, so neither can these words.
    while (at <= list.size()) {
      const auto bar = list.find('|', at);
      const std::string word = list.substr(at, bar == std::string::npos ? std::string::npos : bar - at);
      if (!word.empty()) keywords.push_back(word);
      if (bar == std::string::npos) break;
      at = bar + 1;
    }
  }
  Json matches = Json::array();
  const std::string needle = lower(term);
  size_t pos = 0;
  // An empty term is stopped here because it would be found in every candidate line.
  while (!needle.empty() && (pos = prompt.find("\n- [", pos)) != std::string::npos) {
    // Steps over "\n- [" to the id, which also makes the next search move on. The newline at the
    // end of the line is left in place, as it begins the next candidate's "\n- [".
    pos += 4;
    const auto close = prompt.find("]: ", pos);
    const auto eol = prompt.find('\n', pos);
    // A "]: " that lies beyond the end of this line belongs to a later one, so this line is no
    // candidate. For "- [12]: 心肌梗死" the id is "12" and the text "心肌梗死".
    if (close == std::string::npos || (eol != std::string::npos && close > eol)) continue;
    const std::string id = prompt.substr(pos, close - pos);
    const std::string line = prompt.substr(close + 3, eol == std::string::npos ? std::string::npos : eol - close - 3);
    if (lower(line).find(needle) != std::string::npos) matches.push_back(Json{{"id", id}, {"reason", "包含" + term}});
  }
  std::string content = Json{{"keywords", keywords}, {"matches", matches}}.dump();
  if (hasMarker(markers, "FENCE")) content = "```json\n" + content + "\n```";
  // Comes last, so BAD replaces the whole answer even when FENCE is given as well.
  if (hasMarker(markers, "BAD")) content = "这不是 JSON";
  return text(content);
}

// Labels run from 'A' upward, one letter each, so `count` must stay within 26; the callers ask for
// four or five.
Json options(const std::string& topic, int count) {
  Json out = Json::array();
  for (int i = 0; i < count; ++i) {
    const std::string label(1, static_cast<char>('A' + i));
    out.push_back(Json{{"label", label}, {"text", topic + "选项" + label}});
  }
  return out;
}

std::string quiz(const std::string& user, const std::vector<std::string>& markers) {
  // The count follows "生成 " in the prompt, 5 when it gives none. The lower bound of 1 also
  // guarantees that `list[0]` exists for the OBJECT marker below.
  const int n = std::clamp(numberAfter(user, "生成 ", 5), 1, 50);
  std::string title = between(user, "节点名称：", "\n");
  if (title.empty()) title = "本节点";
  Json list = Json::array();
  for (int i = 1; i <= n; ++i) {
    // Quotes put in here would be escaped by dump(). The placeholder goes through it unchanged and
    // is replaced afterwards, which leaves bare quotes inside a JSON string: the kind of damage
    // salvageJson can mend.
    const std::string question = hasMarker(markers, "BADQUOTES") && i == 1 ? std::string("@@Q@@")
                                                                            : title + "的第" + std::to_string(i) + "题";
    list.push_back(Json{{"question", question}, {"options", options(title, 4)}, {"answer", "A"},
                        {"explanation", title + "的解析"}});
  }
  std::string out = hasMarker(markers, "OBJECT") ? list[0].dump() : list.dump();
  const auto at = out.find("@@Q@@");
  if (at != std::string::npos) out.replace(at, 5, "关于 \"" + title + "\" 的题目");
  return out;
}

// The editor's map cards: the map after "【思维导图内容】：" is the central topic's JSON
// (its "text", "content" and "children"); one card per topic below it, at most 20, each
// naming the chain of topics down to it.
std::string mapTopicText(const Json& o, const char* key) {
  // A missing key and a value that is not a string both count as empty, so the callers need only
  // one test.
  const auto it = o.find(key);
  return it != o.end() && it->is_string() ? trim(it->get<std::string>()) : std::string();
}

// Walks the topics depth first, each parent's card before those of its children. `cards` is shared
// by the whole recursion, so the limit of 20 holds for the map and not per branch.
void mapCards(const Json& node, const std::string& chain, Json& cards) {
  const auto children = node.find("children");
  if (children == node.end() || !children->is_array()) return;
  for (const Json& child : *children) {
    if (cards.size() >= 20) return;
    if (!child.is_object()) continue;
    const std::string text = mapTopicText(child, "text");
    // A topic without text is skipped together with everything below it, since the chain would
    // have a gap.
    if (text.empty()) continue;
    const std::string path = chain + " › " + text;
    const std::string note = mapTopicText(child, "content");
    std::string id = std::to_string(cards.size() + 1);
    // Pads the running number to the 12 digits of a UUID's last group: card 7 ends in
    // "000000000007". The ids are therefore the same for the same map and repeat between maps.
    id = "00000000-0000-4000-8000-" + std::string(12 - std::min<size_t>(12, id.size()), '0') + id;
    cards.push_back(Json{{"id", id}, {"front", "【" + path + "】" + text + "的要点是什么？"},
                         {"back", note.empty() ? text + "的要点" : note}, {"path_context", path}});
    mapCards(child, path, cards);
  }
}

std::string flashcards(const std::string& user) {
  // Parsing without exceptions gives a discarded value for bad input. That is no object, so a
  // missing or damaged map ends in "[]" and not in an error.
  const Json root = Json::parse(between(user, "【思维导图内容】：\n", "\n\n【自定义要求】"), nullptr, false);
  Json cards = Json::array();
  if (root.is_object()) {
    const std::string text = mapTopicText(root, "text");
    // The central topic only starts the chain and gets no card of its own.
    mapCards(root, text.empty() ? std::string("导图") : text, cards);
  }
  return cards.dump();
}

// The studio's cards: one per line of the material after "【资料内容】：", as
// {"question","answer"}.
std::string studioCards(const std::string& user) {
  const std::string head = "【资料内容】：\n";
  const auto at = user.find(head);
  const std::string material = at == std::string::npos ? std::string() : user.substr(at + head.size());
  Json cards = Json::array();
  size_t pos = 0;
  // Ends at 15 cards or at the end of the material, whichever comes first. A last line without a
  // newline is still read, because its end is set to the size of the material.
  while (pos < material.size() && cards.size() < 15) {
    auto eol = material.find('\n', pos);
    if (eol == std::string::npos) eol = material.size();
    const std::string line = trim(material.substr(pos, eol - pos));
    pos = eol + 1;
    // Lines that start with "===" are the headings between sources, not material.
    if (line.empty() || line.rfind("===", 0) == 0) continue;
    cards.push_back(Json{{"question", line + "的要点是什么？"}, {"answer", line + "的要点"}});
  }
  return cards.dump(2);
}

// The studio's data tables: one Markdown table with a row per source of the material
// ("=== 资料：<title> ===") and its count of non-empty lines.
std::string studioTable(const std::string& user) {
  static const std::string kOpen = "=== 资料：";
  std::string rows;
  size_t pos = 0;
  std::string title;
  int lines = 0;
  // Writes the row of the source that has just ended. It runs at each new heading and once more
  // after the loop, or the last source would be missing; before the first heading the title is
  // empty and nothing is written.
  auto flush = [&] {
    if (!title.empty()) rows += "| " + title + " | " + std::to_string(lines) + " |\n";
  };
  while (pos < user.size()) {
    auto eol = user.find('\n', pos);
    if (eol == std::string::npos) eol = user.size();
    const std::string line = trim(user.substr(pos, eol - pos));
    pos = eol + 1;
    if (line.rfind(kOpen, 0) == 0) {
      flush();
      const auto end = line.find(" ===", kOpen.size());
      title = line.substr(kOpen.size(), end == std::string::npos ? std::string::npos : end - kOpen.size());
      // The count restarts with each heading, and lines above the first heading belong to no
      // source. "=== 资料：A ===" followed by two filled lines and a blank one gives "| A | 2 |".
      lines = 0;
    } else if (!line.empty() && !title.empty()) {
      ++lines;
    }
  }
  flush();
  if (rows.empty()) rows = "| 资料 | 0 |\n";
  return "## 资料对比\n\n| 资料 | 段落数 |\n| --- | --- |\n" + rows;
}

std::string exam(const std::string& user) {
  // The count follows "系统原创命制 ", 10 when there is none. Odd questions are typed "A2" and even ones
  // "A1", so two or more always mix both types, and each has five options where the quiz has four.
  const int k = std::clamp(numberAfter(user, "系统原创命制 ", 10), 1, 50);
  std::string subject = between(user, "为「", "」");
  if (subject.empty()) subject = "综合医学";
  Json list = Json::array();
  for (int i = 1; i <= k; ++i)
    list.push_back(Json{{"question", subject + "考题" + std::to_string(i)}, {"type", i % 2 ? "A2" : "A1"},
                        {"system", subject}, {"options", options(subject, 5)}, {"answer", "A"},
                        {"explanation", "【考纲定位】" + subject + "\n【题眼透视】要点\n【选项全解】A正确\n【避坑指南】勿混淆"}});
  return list.dump();
}

// The first listed subject that occurs in the quoted text, else the fallback.
std::string classify(const std::string& user) {
  const std::string listed = between(user, "可选学科列表：", "\n");
  const std::string content = between(user, "\"\"\"\n", "\n\"\"\"");
  // Goes through the names in the order of the list, so with several subjects in the text the
  // first listed wins, not the first mentioned. Names are separated by a comma and a space, hence
  // the step of 2.
  size_t at = 0;
  while (at < listed.size()) {
    auto comma = listed.find(", ", at);
    const std::string name = listed.substr(at, comma == std::string::npos ? std::string::npos : comma - at);
    if (!name.empty() && content.find(name) != std::string::npos) return name;
    if (comma == std::string::npos) break;
    at = comma + 2;
  }
  return "综合医学";
}

// Questions of several answers (multi) or with a case summary (clinical), four options each.
std::string mapQuestions(const std::string& user, bool clinical) {
  const int n = std::clamp(numberAfter(user, "生成 ", 3), 1, 50);
  Json list = Json::array();
  for (int i = 1; i <= n; ++i) {
    // Options are plain strings such as "A. 选项A" here, not the label and text objects that
    // options() builds for the quiz and the exam.
    Json options = Json::array();
    for (char c = 'A'; c <= 'D'; ++c) options.push_back(std::string(1, c) + ". 选项" + std::string(1, c));
    list.push_back(Json{{"question", clinical ? "【病例摘要】患者" + std::to_string(i) + "号。【问题】最可能的诊断是" : "第" + std::to_string(i) + "题（多选）"},
                        {"options", options}, {"answer", clinical ? "A" : "ABC"}, {"explanation", "解析" + std::to_string(i)}});
  }
  return list.dump();
}

// The companion fields of one topic, by the label the prompt asks for.
std::string companion(const std::string& system, const std::string& user, const std::vector<std::string>& markers) {
  // The label comes from the system text and the topic from the user text. A label that none of
  // the branches knows falls through to the plain acknowledgement at the end.
  const std::string label = between(system, "生成高度凝练、直击考点的【", "】（思维导图外挂伴随组件）");
  const std::string node = between(user, "请为医学节点「", "」生成【");
  if (label == "衍生关联") return (hasMarker(markers, "HEADING") ? "【衍生关联】" : "") + std::string("• 核心定位：") + node + "\n• 关键鉴别：" + node + "的对照";
  if (label == "要点汇整")
    return hasMarker(markers, "PLAIN") ? "• " + node + "要点一\n• " + node + "要点二" : "| 维度 | " + node + " |\n| --- | --- |\n| 特点 | 示例 |";
  if (label == "发散构想") return "口诀：" + node + "一二三";
  if (label == "推理链条") {
    if (hasMarker(markers, "NUMBERED")) return "1. " + node + "起因\n2. 路径A\n3. 结果A";
    if (hasMarker(markers, "ARROW")) return node + "起因 → 路径A → 结果A";
    if (hasMarker(markers, "JSONARRAY")) return "[\"" + node + "\"]";
    // The root has two branches and one of them goes a level deeper, so a reader of the answer
    // meets both branching and depth. The markers above give the same chain in other notations.
    const std::string tree =
        Json{{"text", node + "起因"},
             {"children", Json::array({Json{{"text", "路径A"}, {"children", Json::array({Json{{"text", "结果A"}, {"children", Json::array()}}})}},
                                       Json{{"text", "路径B"}, {"children", Json::array()}}})}}
            .dump();
    // Cut off like a reply that ran out of tokens: the repair can close it again.
    if (hasMarker(markers, "CUTTREE")) return tree.substr(0, tree.size() - 4);
    return tree;
  }
  return "收到：" + node;
}

// A knowledge tree from a chunk's text: "# " lines are first-level topics, "## " second-level,
// other lines the content of the topic above them.
std::string knowledgeTree(const std::string& user) {
  // The chunk stands between two lines of triple quotes; the 4 skips the opening quotes and their
  // newline. Without an opening the whole text is used, without a closing everything after the
  // opening.
  const auto open = user.find("\"\"\"\n");
  const auto close = open == std::string::npos ? std::string::npos : user.find("\n\"\"\"", open + 4);
  const std::string text = open == std::string::npos ? user : user.substr(open + 4, close == std::string::npos ? std::string::npos : close - open - 4);
  Json nodes = Json::array();
  std::string root;
  size_t at = 0;
  while (at <= text.size()) {
    auto eol = text.find('\n', at);
    if (eol == std::string::npos) eol = text.size();
    const std::string line = trim(text.substr(at, eol - at));
    at = eol + 1;
    if (line.empty()) continue;
    auto leaf = [&](Json& list, const std::string& title) { list.push_back(Json{{"title", title}, {"content", ""}, {"children", Json::array()}}); };
    if (line.rfind("## ", 0) == 0) {
      // A second-level topic or plain text that comes before any first-level topic gets a "概述"
      // parent, so that `nodes.back()` below is never called on an empty list.
      if (nodes.empty()) leaf(nodes, "概述");
      leaf(nodes.back()["children"], trim(line.substr(3)));
    } else if (line.rfind("# ", 0) == 0) {
      // The first "# " line names the tree and also becomes a node of its own.
      if (root.empty()) root = trim(line.substr(2));
      leaf(nodes, trim(line.substr(2)));
    } else {
      if (nodes.empty()) leaf(nodes, "概述");
      // Text goes to the most recent topic: the last second-level one if the current first-level
      // topic has any, else the first-level topic itself. Lines with three or more '#' match
      // neither heading test and land here as text.
      Json& target = nodes.back()["children"].empty() ? nodes.back() : nodes.back()["children"].back();
      std::string content = target["content"].get<std::string>();
      target["content"] = content.empty() ? line : content + "\n" + line;
    }
    if (eol == text.size()) break;
  }
  return Json{{"root_title", root.empty() ? "知识树" : root}, {"nodes", nodes}}.dump();
}

// Has no fields: an answer depends on the request, the marker switch and the sightings kept in the
// functions above. Requests can therefore run side by side on one instance.
class StandInProvider : public LlmProvider {
 public:
  LlmAnswer complete(const Json& request) override {
    // Expects the system text as the first message and the user text as the second; later messages
    // are not read. Both must be present, as the list is indexed without a check.
    const Json& messages = request["messages"];
    const std::string system = messages[0].value("content", "");
    std::string user = messages[1].value("content", "");
    // Has to come before the markers are taken from the whole prompt: this answer reads them from
    // the search term itself and knows a smaller set of them.
    if (startsWith(system, kSemanticSystem)) return answerSemantic(user);
    const auto markers = takeMarkers(user);
    // The delay precedes the failures, so SLOW can be combined with them, for example for a late
    // 429.
    applyDelay(markers);
    if (hasMarker(markers, "429")) return failure(429, "stand-in quota exceeded");
    if (hasMarker(markers, "429HTML")) {
      LlmAnswer a;
      a.status = 429;
      a.rawBody = "<html><body>Too Many Requests</body></html>";
      a.rawType = "text/html";
      return a;
    }
    if (hasMarker(markers, "500")) return failure(500, "stand-in failure");
    if (hasMarker(markers, "NULL")) {
      LlmAnswer a;
      a.nullContent = true;
      return a;
    }
    if (hasMarker(markers, "EMPTY")) return text("");
    // Requests answered by one of the markers above never get here and are not counted, so the n
    // in BADNTH refers to requests that came this far.
    if (badSighting(markers)) return text("这不是 JSON");
    std::string content;
    // The first matching branch wins. Most go by the opening of the system text, but knowledge
    // trees are also recognised by the shape of the request: triple quotes, a response format and
    // exactly 16384 max_tokens. Other prompts contain triple quotes too, so that test has to stay
    // below their branches.
    if (startsWith(system, "你是一个专业的医学出题专家")) content = quiz(user, markers);
    else if (startsWith(system, "你是一个专业的医学记忆专家")) content = flashcards(user);
    else if (startsWith(system, "你是一位严谨的医学教育与考点提炼专家")) content = studioCards(user);
    else if (startsWith(system, "你是国家临床执业医师考试资深命题专家") || startsWith(system, "请务必仅返回合法的标准 JSON 数组"))
      content = exam(user);
    else if (startsWith(system, "你是一个专业的医学分类助手")) content = "  " + classify(user) + "\n";
    else if (startsWith(system, "你是一名资深医学命题专家")) content = mapQuestions(user, false);
    else if (startsWith(system, "你是一名资深临床医学主考官")) content = mapQuestions(user, true);
    else if (startsWith(system, "你是医学考研与执考助记名师")) content = "口诀：" + between(user, "「", "」") + "，一记就牢";
    else if (startsWith(system, "你负责把用户的口语描述整理成结构化配置")) content = customBlock(between(user, "「", "」"));
    else if (startsWith(system, "你是医学院的临床带教老师")) content = teachingCases(user);
    else if (startsWith(system, "你是一位资深的医学名师及医学知识图谱构建专家。")) content = companion(system, user, markers);
    else if (startsWith(system, "你是严谨的医学教材思维导图主编") ||
             (user.find("\"\"\"\n") != std::string::npos && request.contains("response_format") &&
              request.value("max_tokens", 0) == 16384))
      content = knowledgeTree(user);
    else if (startsWith(system, "你是一个专业的JSON修复助手")) {
      // Takes everything after the heading. When the heading is missing, the start is the end of
      // the text, so the repair gets an empty string and the answer is empty.
      std::string broken = user.substr(std::min(user.size(), user.find("【损坏的JSON】：\n") == std::string::npos
                                                                  ? user.size()
                                                                  : user.find("【损坏的JSON】：\n") + std::string("【损坏的JSON】：\n").size()));
      content = salvageJson(trim(broken));
    } else if (user.find("Markdown 鉴别对比数据表格") != std::string::npos) {
      content = studioTable(user);
    } else {
      content = "收到：" + user;
    }
    if (hasMarker(markers, "BROKENJSON") && content.size() > 4) {
      // Cut off like an answer that ran out of tokens: the last object loses its end.
      const auto cut = content.rfind("\"explanation\"");
      // The text stops before the last "explanation" key, or 3 bytes before the end if there is
      // none, and an unfinished string is added. That leaves a string and its enclosing brackets
      // open, which salvageJson can close.
      content = content.substr(0, cut == std::string::npos ? content.size() - 3 : cut) + "\"explanation\": \"未完";
    }
    // The wrappers nest in this order: prose inside the fence, the thinking block outside both.
    // They are applied after the cut above, so they surround the damaged JSON and remain whole.
    if (hasMarker(markers, "PROSE")) content = "以下是生成结果：\n" + content + "\n以上，请查收。";
    if (hasMarker(markers, "FENCED")) content = "```json\n" + content + "\n```";
    if (hasMarker(markers, "THINK")) content = "<think>\n先分析题意。\n</think>\n" + content;
    return text(content);
  }

  // Teaching cases in the layout the case block asks for: as many as asked, each one the same
  // demonstration case of a community-acquired pneumonia, marked as a sample of this stand-in.
  static std::string teachingCases(const std::string& ask) {
    int count = 1;
    const auto at = ask.find("编写 ");
    // "编写 3" gives 3. atoi returns 0 when no digits follow, which the clamp turns into 1, and
    // larger numbers end at 5.
    if (at != std::string::npos) count = std::clamp(std::atoi(ask.c_str() + at + std::string("编写 ").size()), 1, 5);
    std::string out;
    for (int i = 1; i <= count; ++i) {
      out += "### 病例 " + std::to_string(i) + "：男，34岁，公司职员\n";
      out += "（演示病例：由本地演示服务生成的教学样例，只示意病历格式）\n";
      out += "**主诉**：发热伴咳嗽咳痰3天\n";
      out += "**现病史**：3 天前受凉后出现发热，最高 39.2℃，伴咳嗽、咳黄痰，无咯血；自服退热药后体温可暂降。\n";
      out += "**一般情况**：精神稍差，食欲下降，睡眠欠佳，大小便正常，体重无明显变化。\n";
      out += "**既往史**：体健，否认慢性病史，否认药物过敏史。\n";
      out += "**家族史**：无特殊。\n";
      out += "**个人史**：不吸烟，偶饮酒。\n";
      out += "**体格检查**：体温 38.9℃，呼吸 22 次/分；右下肺可闻及湿啰音。\n";
      out += "**辅助检查**：血白细胞 13.5×10^9/L，中性粒细胞 85%；胸片示右下肺片状实变影。\n\n";
    }
    out += "**思考问题**：1. 最可能的诊断是什么？ 2. 还需要做哪些检查？ 3. 初始治疗如何选择？\n";
    out += "**参考分析**：1. 社区获得性肺炎（右下肺），依据为急性发热、咳脓痰、湿啰音和实变影；2. 痰培养、血培养与病情严重度评估；"
           "3. 按病情严重度选择经验性抗感染治疗并观察疗效。\n";
    return out;
  }

  // A custom automation step drafted from the user's words: questions when they ask for
  // questions, notes from due cards and the textbook otherwise; the description's first number
  // is the count.
  static std::string customBlock(const std::string& wish) {
    // The single character "题" decides the output, the slots and so the kind of step: "每天5道题"
    // gives a quiz with a count of 5, "整理笔记" a text with the default of 5.
    const bool quiz = wish.find("题") != std::string::npos;
    int count = 5;
    for (size_t i = 0; i < wish.size(); ++i)
      if (std::isdigit(static_cast<unsigned char>(wish[i]))) {
        count = std::atoi(wish.c_str() + i);
        break;
      }
    Json block{{"name", firstCharacters(wish, 8)},
               {"description", "按描述生成：" + firstCharacters(wish, 20)},
               {"category", "learning"},
               {"slots", quiz ? Json::array({"bind_mistakes", "bind_weakness_diagnosis"})
                              : Json::array({"bind_flashcards", "bind_textbook"})},
               {"instruction", "结合资料围绕{主题}完成：" + wish + "，共{数量}条"},
               {"topic", ""},
               {"count", count},
               {"output", quiz ? "quiz" : "text"}};
    // The block is set between two sentences, so whoever reads the answer has to find the JSON
    // inside it.
    return "好的，配置如下：\n" + block.dump(2) + "\n请确认。";
  }

  LlmAnswer chat(const Json& messages, const std::string&) override {
    // Each user message overwrites the one before, so the last one counts. Messages without a
    // string as content are passed over, and with no user message at all the text stays empty.
    std::string last;
    for (const Json& m : messages)
      if (m.is_object() && m.value("role", "") == "user" && m.contains("content") && m["content"].is_string())
        last = m["content"].get<std::string>();
    // Markers are taken out of a copy, since taking them changes the text; the demonstration
    // answer below quotes `last` as it came in.
    std::string clean = last;
    const auto markers = takeMarkers(clean);
    applyDelay(markers);
    if (hasMarker(markers, "500")) return failure(500, "stand-in failure");
    if (hasMarker(markers, "ARRAY")) {
      LlmAnswer a;
      // Valid JSON, but an array and not an object, and delivered as a raw body, so it tests the
      // reader's check of the shape and not its parser.
      a.rawBody = Json::array({"演示", 1}).dump();
      return a;
    }
    if (hasMarker(markers, "NOTJSON")) {
      LlmAnswer a;
      a.rawBody = "服务暂时不可用";
      a.rawType = "text/plain; charset=utf-8";
      return a;
    }
    // The assistant's title request gets a short title with a full stop the client strips.
    static const std::string kTitleAsk = "请用简短的一句话(不超过10个字)概括这个问题的核心主题，不需要任何解释和标点符号：";
    // Tested on the cleaned text, because a marker at the front would hide the prefix.
    if (startsWith(clean, kTitleAsk)) return text(shortTitle(clean.substr(kTitleAsk.size())) + "。");
    // Passages handed over in the system text are cited once, by their first number, as a model
    // told to cite sparingly would.
    std::string answer = "【演示回答】" + last;
    for (const Json& m : messages) {
      if (!m.is_object() || m.value("role", "") != "system" || !m.contains("content") || !m["content"].is_string()) continue;
      const std::string system = m["content"].get<std::string>();
      static const std::string kMark = "--- [来源";
      const auto at = system.find(kMark);
      if (at == std::string::npos) continue;
      std::string number;
      for (auto i = at + kMark.size(); i < system.size() && std::isdigit(static_cast<unsigned char>(system[i])); ++i)
        number += system[i];
      if (!number.empty()) answer += "\n\n以上要点参考了您的资料 [来源" + number + "]。";
      // Only the first system message with the mark is used. "--- [来源3" makes the answer cite
      // [来源3]; a mark without a number ends the search too, but adds no citation.
      break;
    }
    return text(answer);
  }

 private:
  // The characters of a UTF-8 text, each as its bytes.
  static std::vector<std::string> characters(const std::string& utf8) {
    std::vector<std::string> out;
    for (std::size_t i = 0; i < utf8.size(); ++i) {
      // Bytes of the form 10xxxxxx continue a UTF-8 character and join the entry before: the three
      // bytes of "的" become one entry. A text that starts with such a byte gets an entry for it,
      // as there is nothing to join.
      if ((static_cast<unsigned char>(utf8[i]) & 0xC0) == 0x80 && !out.empty()) out.back() += utf8[i];
      else out.emplace_back(1, utf8[i]);
    }
    return out;
  }
  // A question's topic as a model would name it: its first clause without the asking words at
  // its end; one longer than ten characters is cut after its last "的" among them (a word's
  // end), or kept whole. Never cut inside a word.
  static std::string shortTitle(const std::string& question) {
    static const std::vector<std::string> kStops = {"，", "。", "？", "！", "；", "：", "、", ",", ".", "?", "!", ";", ":", " ", "\n"};
    static const std::vector<std::string> kAsking = {"呢", "吗", "有哪些", "是什么", "有什么", "怎么办", "如何"};
    std::vector<std::string> chars = characters(question);
    std::size_t end = 0;
    while (end < chars.size() && std::find(kStops.begin(), kStops.end(), chars[end]) == kStops.end()) ++end;
    // Keeps the first clause only. A question that begins with a stop leaves nothing, and the
    // title is then empty.
    chars.resize(end);
    auto join = [](const std::vector<std::string>& c, std::size_t n) {
      std::string s;
      for (std::size_t i = 0; i < n && i < c.size(); ++i) s += c[i];
      return s;
    };
    // Repeats until no ending fits, because asking words can follow one another: "高血压的治疗有哪些呢"
    // loses "呢", then "有哪些", and leaves "高血压的治疗".
    for (bool stripped = true; stripped;) {
      stripped = false;
      const std::string whole = join(chars, chars.size());
      for (const std::string& ask : kAsking) {
        const std::size_t n = characters(ask).size();
        // The ending is compared in bytes but removed in characters: "有哪些" is 9 bytes and 3
        // entries. Requiring more characters than the ending has keeps a question such as "如何"
        // from becoming empty.
        if (chars.size() > n && whole.size() >= ask.size() && whole.compare(whole.size() - ask.size(), ask.size(), ask) == 0) {
          chars.resize(chars.size() - n);
          stripped = true;
          break;
        }
      }
    }
    if (chars.size() <= 10) return join(chars, chars.size());
    // The condition also decrements, so `i` runs from 9 down to 2 and a cut title keeps at least
    // two characters. "急性心肌梗死患者的早期诊断" has 13 characters with "的" at index 8, which gives
    // "急性心肌梗死患者".
    for (std::size_t i = 10; i-- > 2;)
      if (chars[i] == "的") return join(chars, i);
    return join(chars, chars.size());
  }
  static std::string firstCharacters(const std::string& utf8, std::size_t count) {
    std::size_t seen = 0;
    for (std::size_t i = 0; i < utf8.size(); ++i) {
      if ((static_cast<unsigned char>(utf8[i]) & 0xC0) == 0x80) continue;
      // Cuts at the first byte of the character after the last wanted one, so no character is
      // split: two characters of "心电图" are its first 6 bytes. A shorter text comes back whole.
      if (seen++ == count) return utf8.substr(0, i);
    }
    return utf8;
  }
};

const char* const kModelServerBusy = "模型服务器繁忙，请稍后再试。";
const char* const kModelServerFailed = "模型服务器暂时无法回答，请稍后再试。";

// The fields are set in the constructor and only read afterwards, and each call makes its own HTTP
// client, so calls share no changing state.
class ForwardingProvider : public LlmProvider {
 public:
  explicit ForwardingProvider(ForwardingConfig config) : config_(std::move(config)) {
    // "scheme://host:port" and the path prefix, split once.
    const auto scheme = config_.url.find("://");
    const auto slash = config_.url.find('/', scheme == std::string::npos ? 0 : scheme + 3);
    origin_ = config_.url.substr(0, slash);
    prefix_ = slash == std::string::npos ? std::string() : config_.url.substr(slash);
    while (!prefix_.empty() && prefix_.back() == '/') prefix_.pop_back();
  }

  LlmAnswer complete(const Json& request) override {
    // Copies named fields instead of the whole request, so anything else a caller put into it does
    // not reach the model server. Optional fields are left out when absent, which leaves the
    // server's defaults in force.
    Json body = Json::object();
    // A configured model overrides the one the caller asked for; chat() keeps the same rule.
    body["model"] = config_.model.empty() ? request.value("model", "") : config_.model;
    body["messages"] = request["messages"];
    if (request.contains("temperature")) body["temperature"] = request["temperature"];
    if (request.contains("max_tokens")) body["max_tokens"] = request["max_tokens"];
    if (request.contains("response_format")) body["response_format"] = request["response_format"];
    return forward(body);
  }

  bool forwards() const override { return true; }

  LlmAnswer chat(const Json& messages, const std::string& modelId) override {
    // Reduces each message to its role and content, so other fields stay here, and entries lacking
    // either one are dropped.
    Json list = Json::array();
    for (const Json& m : messages)
      if (m.is_object() && m.contains("role") && m.contains("content"))
        list.push_back(Json{{"role", m["role"]}, {"content", m["content"]}});
    Json body = Json::object();
    body["model"] = config_.model.empty() ? modelId : config_.model;
    body["messages"] = list;
    return forward(body);
  }

 private:
  LlmAnswer forward(const Json& body) {
    httplib::Client client(origin_);
    client.set_connection_timeout(10);
    client.set_read_timeout(config_.timeoutSeconds);
    client.set_write_timeout(60);
    httplib::Headers headers;
    if (!config_.apiKey.empty()) headers.emplace("Authorization", "Bearer " + config_.apiKey);
    auto res = client.Post(prefix_ + "/chat/completions", headers, body.dump(), "application/json");
    // There is no reply at all here, for example after a refused connection or a timeout, so `res`
    // must not be read below this line.
    if (!res) return failure(502, "model server unreachable: " + httplib::to_string(res.error()));
    // The reply is read as a request body is: nesting beyond the limit is refused unread,
    // since copying and printing recurse once per level.
    if (hz::base::jsonNestsDeeperThan(res->body, kDeepestJson)) {
      logLine(std::cout, "[hz_backend] model server reply nested deeper than " + std::to_string(kDeepestJson) + " levels");
      return failure(502, kModelServerFailed);
    }
    // A reply that is not JSON becomes a discarded value instead of an exception. The status is
    // looked at first, so an error page in HTML is logged and reported by its status and not as
    // missing choices.
    const auto json = Json::parse(res->body, nullptr, false);
    if (res->status != 200) {
      // The server's own text may carry the key it was sent: it goes to the log, masked,
      // and the caller gets a fixed text.
      logLine(std::cout, "[hz_backend] model server answered " + std::to_string(res->status) + ": " +
                             maskSecrets(res->body, config_.apiKey));
      // Only 429 keeps its status, since it tells the caller to wait. All others become 502: a
      // 401, for instance, concerns the key configured here and not the caller's own sign-in.
      return res->status == 429 ? failure(429, kModelServerBusy) : failure(502, kModelServerFailed);
    }
    if (!json.is_object() || !json.contains("choices") || !json["choices"].is_array() || json["choices"].empty())
      return failure(502, "model server answered without choices");
    // value() returns a copy, which the const reference keeps alive to the end of the method. A
    // choice without a message gives an empty object and so ends as null content.
    const Json& message = json["choices"][0].value("message", Json::object());
    LlmAnswer a;
    // Null or absent content is flagged and so stays distinct from an empty string. Content that
    // is neither null nor a string, such as a list of parts, is passed on as its JSON text.
    if (!message.contains("content") || message["content"].is_null()) a.nullContent = true;
    else if (message["content"].is_string()) a.content = message["content"].get<std::string>();
    else a.content = message["content"].dump();
    return a;
  }

  ForwardingConfig config_;
  std::string origin_;
  std::string prefix_;
};

}  // namespace

std::string maskSecrets(std::string text, const std::string& key) {
  // The length test also keeps out an empty key, which would be found at every position and never
  // let the loop end. The exact key goes first, because the pattern below might mask only part of
  // it and the rest would then no longer be recognised.
  if (key.size() >= 4)
    for (size_t at = 0; (at = text.find(key, at)) != std::string::npos;) text.replace(at, key.size(), "***");
  // Keys in the shapes model servers give them, and bearer tokens.
  static const std::regex kKeys(R"((sk-|key-|Bearer\s+)[A-Za-z0-9._~+/=-]{4,})", std::regex::icase);
  // Keeps the recognisable start and masks the rest: "key-abcd" becomes "key-***". Fewer than four
  // characters after the start are left as they are.
  return std::regex_replace(text, kKeys, "$1***");
}

namespace {
// Off until setFaultMarkers turns it on; atomic because requests read it while another thread may
// set it.
std::atomic<bool> g_faultMarkers{false};
}

void setFaultMarkers(bool on) { g_faultMarkers.store(on); }
bool faultMarkersOn() { return g_faultMarkers.load(); }

// Changes `text`: each marker is cut out, and spaces at both ends are trimmed. "#STANDIN:SLOW 生成 5
// 道题" gives {"SLOW"} and leaves "生成 5 道题". With the switch off nothing is touched, and a marker
// stays in the prompt as ordinary text.
std::vector<std::string> takeMarkers(std::string& text) {
  std::vector<std::string> markers;
  if (!faultMarkersOn()) return markers;
  for (;;) {
    const auto at = text.find("#STANDIN:");
    if (at == std::string::npos) break;
    // Only a space or a newline ends a marker, so its value may hold commas, colons and '|' but no
    // spaces. The 9 below is the length of "#STANDIN:".
    auto end = text.find_first_of(" \n", at);
    if (end == std::string::npos) end = text.size();
    markers.push_back(text.substr(at + 9, end - at - 9));
    text.erase(at, end - at);
  }
  while (!text.empty() && text.back() == ' ') text.pop_back();
  while (!text.empty() && text.front() == ' ') text.erase(text.begin());
  return markers;
}

// Compares the whole marker, so "SLOW" does not answer for "SLOWONCE=x", nor "429" for "429HTML".
bool hasMarker(const std::vector<std::string>& markers, const std::string& m) {
  return std::find(markers.begin(), markers.end(), m) != markers.end();
}

// Returns either valid JSON or its input unchanged, so a caller still has to check whether the
// repair worked. One pass follows strings and brackets, escapes stray quotes and notes what is
// still open; the end is then completed from those notes.
std::string salvageJson(const std::string& broken) {
  if (Json::accept(broken)) return broken;
  std::string out;
  std::vector<char> open;
  bool inString = false, escaped = false;
  for (size_t i = 0; i < broken.size(); ++i) {
    const char c = broken[i];
    if (inString) {
      if (escaped) escaped = false;
      else if (c == '\\') escaped = true;
      else if (c == '"') {
        // A quote inside a string closes it only if the next visible character is one that can
        // follow a string, or if the text ends. In {"q":"关于 "A" 的题"} the quotes around A are
        // followed by "A" and "的" and get escaped; the last one is followed by '}' and closes.
        const auto next = broken.find_first_not_of(" \t\r\n", i + 1);
        const char after = next == std::string::npos ? '\0' : broken[next];
        if (after != '\0' && after != ':' && after != ',' && after != '}' && after != ']') {
          out += "\\\"";
          continue;
        }
        inString = false;
      }
      out += c;
      continue;
    }
    // Reached only outside strings, so brackets inside a text are not counted.
    if (c == '"') inString = true;
    else if (c == '{' || c == '[') open.push_back(c);
    else if ((c == '}' || c == ']') && !open.empty()) open.pop_back();
    out += c;
  }
  // The order of these steps matters: first the open string is closed, then a dangling comma goes,
  // then a key without a value gets null, and the brackets come last. A bracket placed after a
  // comma or a colon would not parse.
  if (inString) out += '"';
  while (!out.empty() && (out.back() == ',' || out.back() == ' ' || out.back() == '\n')) out.pop_back();
  if (!out.empty() && out.back() == ':') out += "null";
  // Closes the innermost bracket first: "[{\"a\":1," loses its comma, then gets '}' and ']'.
  for (auto it = open.rbegin(); it != open.rend(); ++it) out += *it == '{' ? '}' : ']';
  return Json::accept(out) ? out : broken;
}

// The marker sightings are not part of the instance, so a new provider continues with the counts
// of earlier ones in the same process.
std::unique_ptr<LlmProvider> makeStandInProvider() { return std::make_unique<StandInProvider>(); }

std::unique_ptr<LlmProvider> makeForwardingProvider(ForwardingConfig config) {
  return std::make_unique<ForwardingProvider>(std::move(config));
}

}  // namespace hzb
