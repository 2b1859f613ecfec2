/*
 * Rewrites groups of titled nodes by fixed rules behind one POST route. The handler admits the
 * caller, checks the body and collects the markers of the instruction and of the groups' paths
 * into one list. The instruction's first line then picks one mode for all groups: merge repeated
 * titles, reverse the order, or wrap the nodes under a new title. Merging takes two passes over a
 * group, the first gathering contents by title, the second building the new tree from them.
 */
#include "backend_rewrite.h"

#include "backend_auth.h"
#include "backend_llm.h"
#include "backend_llm_provider.h"

#include <algorithm>
#include <chrono>
#include <map>
#include <thread>

namespace hzb {

namespace {

// Both lines are compared whole with the first line; one character more or less falls through to
// the regrouping mode.
const std::string kDedupeLine = "【本次只做去重整合，不调整结构和顺序】";
const std::string kOrderLine = "【本次只做逻辑重排和重新归属，不删减、不改写】";

std::string rewriteText(const Json& o, const char* key) {
  return o.is_object() && o.contains(key) && o[key].is_string() ? o[key].get<std::string>() : std::string();
}

// A title without any white space: how repeats are recognised.
std::string rewriteKey(const std::string& title) {
  std::string out;
  // "A B" and "AB\n" both give "AB". Just these four ASCII characters are dropped, so a full-width
  // space still tells titles apart.
  for (char c : title)
    if (c != ' ' && c != '\t' && c != '\n' && c != '\r') out += c;
  return out;
}

Json rewriteChildren(const Json& node) {
  return node.is_object() && node.contains("children") && node["children"].is_array() ? node["children"] : Json::array();
}

// Every content of a title, in pre-order, for the merged node.
void collectContents(const Json& list, std::map<std::string, std::vector<std::string>>& out) {
  for (const Json& n : list) {
    if (!n.is_object()) continue;
    const std::string content = rewriteText(n, "content");
    // The entry is made even when the content is empty; dedupeList relies on finding each title
    // here.
    auto& contents = out[rewriteKey(rewriteText(n, "title"))];
    if (!content.empty() && std::find(contents.begin(), contents.end(), content) == contents.end())
      contents.push_back(content);
    collectContents(rewriteChildren(n), out);
  }
}

// Later nodes whose title repeats give way to their children; the first keeps every content.
Json dedupeList(const Json& list, std::map<std::string, bool>& seen, const std::map<std::string, std::vector<std::string>>& contents,
                int& merged) {
  Json out = Json::array();
  for (const Json& n : list) {
    if (!n.is_object()) continue;
    const std::string key = rewriteKey(rewriteText(n, "title"));
    // Children are handled before this title is marked as seen, so the innermost of equal titles
    // wins: for A with a child A, the child is kept with both contents and takes the outer one's
    // place, with merged at 1.
    Json children = dedupeList(rewriteChildren(n), seen, contents, merged);
    if (seen.count(key)) {
      ++merged;
      // These children are already free of repeats, so they move up into the dropped node's place
      // as they are.
      for (Json& c : children) out.push_back(std::move(c));
      continue;
    }
    seen[key] = true;
    std::string content;
    // Contents "x" and "y" become "x；y". at() finds the key because collectContents walked the
    // same nodes.
    for (const std::string& c : contents.at(key)) content += (content.empty() ? "" : "；") + c;
    out.push_back(Json{{"title", rewriteText(n, "title")}, {"content", content}, {"children", std::move(children)}});
  }
  return out;
}

}  // namespace

void registerRewriteRoutes(httplib::Server& server, Context& ctx) {
  server.Post("/api/rewrite_nodes", unlocked(ctx, [&ctx](const httplib::Request& req, httplib::Response& res) {
    logAiRequest(ctx, req);
    std::string user;
    if (!admitAiCaller(ctx, req, res, false, &user)) return;
    const auto body = jsonBody(req);
    if (!body || !body->is_object() || !(*body).contains("instruction") || !(*body)["instruction"].is_string() ||
        !(*body).contains("groups") || !(*body)["groups"].is_array())
      return sendJson(res, 400, Json{{"detail", "instruction and groups are required"}});
    std::string instruction = (*body)["instruction"].get<std::string>();
    std::vector<std::string> markers = takeMarkers(instruction);
    // A marker in one group's path counts for the whole request, not for that group alone.
    for (const Json& g : (*body)["groups"]) {
      if (!g.is_object() || !g.contains("path") || !g["path"].is_array()) continue;
      for (const Json& p : g["path"]) {
        if (!p.is_string()) continue;
        std::string text = p.get<std::string>();
        for (std::string& m : takeMarkers(text)) markers.push_back(std::move(m));
      }
    }
    const std::string firstLine = instruction.substr(0, instruction.find('\n'));
    const bool dedupe = firstLine == kDedupeLine;
    const bool order = firstLine == kOrderLine;
    // The wait comes before the fault answers, so SLOW together with 400 or 502 delays the failure
    // too.
    if (hasMarker(markers, "SLOW")) std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    if (hasMarker(markers, "400")) return sendJson(res, 400, Json{{"detail", "改写请求不完整（演示）"}});
    if (hasMarker(markers, "502") || (dedupe && hasMarker(markers, "DEDUPE502")) || (order && hasMarker(markers, "ORDER502")))
      return sendJson(res, 502, Json::array({"bad gateway"}));

    Json groups = Json::array();
    Json warnings = Json::array();
    bool first = true;
    for (const Json& g : (*body)["groups"]) {
      if (!g.is_object()) continue;
      const Json nodes = g.contains("nodes") && g["nodes"].is_array() ? g["nodes"] : Json::array();
      Json out = Json::array();
      if (dedupe) {
        // Made anew for each group: titles that repeat across groups are not merged.
        std::map<std::string, std::vector<std::string>> contents;
        collectContents(nodes, contents);
        std::map<std::string, bool> seen;
        int merged = 0;
        out = dedupeList(nodes, seen, contents, merged);
        if (merged > 0) warnings.push_back("合并了 " + std::to_string(merged) + " 个重复主题");
      } else if (order) {
        // Just the top level is reversed, each node keeping its children: A, B, C becomes C, B, A,
        // and DROPTITLE then drops C.
        for (auto it = nodes.rbegin(); it != nodes.rend(); ++it) out.push_back(*it);
        if (first && hasMarker(markers, "DROPTITLE") && !out.empty()) out.erase(out.begin());
      } else {
        std::string last;
        if (g.contains("path") && g["path"].is_array() && !g["path"].empty() && g["path"].back().is_string())
          last = g["path"].back().get<std::string>();
        // Its markers were already collected above; this call keeps them out of the visible title.
        takeMarkers(last);
        out.push_back(Json{{"title", "归纳：" + last}, {"content", ""}, {"children", nodes}});
      }
      if (first && hasMarker(markers, "EMPTYNODES")) out = Json::array();
      groups.push_back(Json{{"id", g.contains("id") ? g["id"] : Json("")}, {"nodes", std::move(out)}});
      first = false;
    }
    // The word may stand anywhere in the instruction, not just in its first line.
    if (!dedupe && !order && instruction.find("补充") != std::string::npos)
      warnings.push_back("补充的内容来自 AI，请核实");
    if (hasMarker(markers, "UNKNOWNID"))
      groups.push_back(Json{{"id", "unknown"}, {"nodes", Json::array({Json{{"title", "多余"}, {"content", ""}, {"children", Json::array()}}})}});
    sendJson(res, 200, Json{{"groups", std::move(groups)}, {"warnings", std::move(warnings)}});
  }));
}

}  // namespace hzb
