#include "backend_llm.h"

#include "backend_auth.h"

#include <algorithm>
#include <chrono>
#include <thread>

namespace hzb {

namespace {

const std::string kSemanticSystem = "你是一个医学与跨学科知识语义检索引擎";

bool startsWith(const std::string& s, const std::string& prefix) { return s.compare(0, prefix.size(), prefix) == 0; }

std::string between(const std::string& s, const std::string& open, const std::string& close) {
  const auto a = s.find(open);
  if (a == std::string::npos) return {};
  const auto from = a + open.size();
  const auto b = s.find(close, from);
  return s.substr(from, b == std::string::npos ? std::string::npos : b - from);
}

std::string lower(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return s;
}

// Removes every "#STANDIN:..." marker (up to the next blank) and answers the markers.
std::vector<std::string> takeMarkers(std::string& text) {
  std::vector<std::string> markers;
  for (;;) {
    const auto at = text.find("#STANDIN:");
    if (at == std::string::npos) break;
    auto end = text.find(' ', at);
    if (end == std::string::npos) end = text.size();
    markers.push_back(text.substr(at + 9, end - at - 9));
    text.erase(at, end - at);
  }
  while (!text.empty() && text.back() == ' ') text.pop_back();
  while (!text.empty() && text.front() == ' ') text.erase(text.begin());
  return markers;
}

bool has(const std::vector<std::string>& markers, const std::string& m) {
  return std::find(markers.begin(), markers.end(), m) != markers.end();
}

// The semantic search's answer: the term (and "KW=a|b" words) as keywords, and every
// candidate line whose text contains the term.
void answerSemantic(const std::string& prompt, httplib::Response& res) {
  std::string term = between(prompt, "用户输入的检索词为: \"", "\"\n\n任务:");
  const auto markers = takeMarkers(term);
  if (has(markers, "SLOW")) std::this_thread::sleep_for(std::chrono::milliseconds(1500));
  if (has(markers, "500")) return sendJson(res, 500, Json{{"error", "stand-in failure"}});
  Json keywords = Json::array({term});
  for (const std::string& m : markers) {
    if (!startsWith(m, "KW=")) continue;
    std::string list = m.substr(3);
    size_t at = 0;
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
  while (!needle.empty() && (pos = prompt.find("\n- [", pos)) != std::string::npos) {
    pos += 4;
    const auto close = prompt.find("]: ", pos);
    const auto eol = prompt.find('\n', pos);
    if (close == std::string::npos || (eol != std::string::npos && close > eol)) continue;
    const std::string id = prompt.substr(pos, close - pos);
    const std::string text = prompt.substr(close + 3, eol == std::string::npos ? std::string::npos : eol - close - 3);
    if (lower(text).find(needle) != std::string::npos) matches.push_back(Json{{"id", id}, {"reason", "包含" + term}});
  }
  std::string content = Json{{"keywords", keywords}, {"matches", matches}}.dump();
  if (has(markers, "FENCE")) content = "```json\n" + content + "\n```";
  if (has(markers, "BAD")) content = "这不是 JSON";
  sendJson(res, 200, Json{{"choices", Json::array({Json{{"message", Json{{"content", content}}}}})}});
}

}  // namespace

void registerLlmRoutes(httplib::Server& server, Context& ctx) {
  // The model call holds no database lock: a slow answer does not hold up other requests.
  server.Post("/api/llm/chat", unlocked(ctx, [&ctx](const httplib::Request& req, httplib::Response& res) {
    httplib::Request withKey = req;
    withKey.headers.erase("apikey");
    withKey.headers.emplace("apikey", ctx.anonKey());
    const auto caller = verifyCaller(ctx, withKey, res);
    if (!caller) return;
    if (!caller->isUser()) return sendJson(res, 401, Json{{"message", "a signed-in user is required"}});
    const auto body = jsonBody(req);
    if (!body || !body->contains("messages") || !(*body)["messages"].is_array() || (*body)["messages"].size() < 2)
      return sendJson(res, 400, Json{{"message", "messages are required"}});
    const Json& messages = (*body)["messages"];
    const std::string system = messages[0].value("content", "");
    const std::string user = messages[1].value("content", "");
    if (startsWith(system, kSemanticSystem)) return answerSemantic(user, res);
    sendJson(res, 501, Json{{"error", "the stand-in has no answer for this prompt"}});
  }));
}

}  // namespace hzb
