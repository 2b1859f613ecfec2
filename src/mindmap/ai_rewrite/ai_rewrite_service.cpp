/*
 * Converts topic groups to JSON, posts them to the rewrite route and reads the reply back into new
 * topics. The path is rewrite, requestBody, the gateway's signed post, then readReply, which
 * matches reply items to groups by id. Callers take the whole path as an AiRewriteCall from callOf
 * and so need not know the gateway. Failures travel as exceptions until errorText turns them into
 * words for a dialog.
 */
#include "mindmap/ai_rewrite/ai_rewrite_service.h"

#include "ai/core/ai_gateway.h"
#include "base/describe_exception.h"
#include "mindmap/model/mind_map_text_utils.h"
#include "mindmap/model/node_ids.h"

#include <QRegularExpression>

#include <stdexcept>
#include <QHash>

namespace hz::mindmap {

namespace {

// Treats a JSON null like a missing member, so callers test for one case only.
const base::Json* rewriteMember(const base::Json& object, const char* key) {
  const auto it = object.find(key);
  return it == object.end() || it->is_null() ? nullptr : &*it;
}

// A member that must be a list when present.
const base::Json* rewriteList(const base::Json& object, const char* key) {
  const base::Json* v = rewriteMember(object, key);
  if (v && !v->is_array()) throw std::runtime_error(std::string("改写回复的 ") + key + " 不是列表");
  return v;
}

}  // namespace

QString AiRewriteService::plainText(const QString& text) {
  // Needs at least one character between the brackets: "<b>A</b> " becomes "A", while "<>" stays.
  // Built once and shared by all calls.
  static const QRegularExpression tag(QStringLiteral("<[^>]+>"));
  QString out = text;
  out.remove(tag);
  return out.trimmed();
}

// Only title, content and children are sent. Ids, styles and annotations stay behind, so the apply
// steps have to match topics by title afterwards.
base::Json AiRewriteService::nodeToJson(const RavelNode& node) {
  base::Json children = base::Json::array();
  for (const RavelNode& c : node.children) children.push_back(nodeToJson(c));
  base::Json out = base::Json::object();
  out["title"] = base::toStd(plainText(node.text));
  out["content"] = base::toStd(node.content);
  out["children"] = std::move(children);
  return out;
}

RavelNode AiRewriteService::nodeFromJson(const base::Json& object) {
  const base::Json* title = rewriteMember(object, "title");
  const base::Json* content = rewriteMember(object, "content");
  RavelNode node(newUuidText(), MindMapTextUtils::sanitizeTitle(title ? base::jsonValueText(*title) : QString()));
  node.content = MindMapTextUtils::sanitizeContent(content ? base::jsonValueText(*content) : QString());
  // A `children` member that is not a list counts as none, whereas the reply's own lists throw in
  // that case.
  if (const base::Json* children = rewriteMember(object, "children"); children && children->is_array()) {
    for (const base::Json& c : *children)
      if (c.is_object()) node.children.push_back(nodeFromJson(c));
  }
  return node;
}

QString AiRewriteService::outline(const std::vector<RavelNode>& nodes, int depth) {
  QString out;
  const QString indent = QString(4 * depth, QLatin1Char(' '));
  for (const RavelNode& n : nodes) {
    out += indent + QStringLiteral("• ") + plainText(n.text) + QLatin1Char('\n');
    if (!n.children.empty()) out += outline(n.children, depth + 1);
  }
  return out;
}

QString AiRewriteService::errorText(std::exception_ptr error) {
  QString text = base::describeException(error);
  // Eleven is the length of the marker searched for; text without it is returned unchanged.
  const qsizetype at = text.indexOf(QStringLiteral("Exception: "));
  if (at >= 0) text.remove(at, 11);
  return text;
}

base::Json AiRewriteService::requestBody(const std::vector<AiRewriteGroup>& groups, const QString& instruction) {
  base::Json list = base::Json::array();
  for (const AiRewriteGroup& g : groups) {
    base::Json path = base::Json::array();
    for (const QString& p : g.path) path.push_back(base::toStd(p));
    base::Json nodes = base::Json::array();
    for (const RavelNode& n : g.nodes) nodes.push_back(nodeToJson(n));
    // The parent's id and marked-up title are not sent; the last entry of `path` tells its plain
    // title.
    base::Json item = base::Json::object();
    item["id"] = base::toStd(g.id);
    item["path"] = std::move(path);
    item["nodes"] = std::move(nodes);
    list.push_back(std::move(item));
  }
  base::Json body = base::Json::object();
  body["instruction"] = base::toStd(instruction);
  body["groups"] = std::move(list);
  return body;
}

AiRewriteResult AiRewriteService::readReply(std::vector<AiRewriteGroup>& groups, int status, const base::Json& reply) {
  if (status != 200) {
    QString message;
    if (reply.is_object()) {
      // `error` goes before `detail`. If the chosen one gives no text, or the reply is no object,
      // the message with the status number stands in.
      if (const base::Json* e = rewriteMember(reply, "error")) message = base::jsonValueText(*e);
      else if (const base::Json* d = rewriteMember(reply, "detail")) message = base::jsonValueText(*d);
    }
    if (message.isEmpty()) message = QStringLiteral("AI 改写失败（HTTP %1）").arg(status);
    throw std::runtime_error(message.toStdString());
  }
  if (!reply.is_object()) throw std::runtime_error("改写回复不是 JSON 对象");
  // A later group with the same id wins.
  QHash<QString, size_t> index;
  for (size_t i = 0; i < groups.size(); ++i) index.insert(groups[i].id, i);
  AiRewriteResult result;
  if (const base::Json* list = rewriteList(reply, "groups")) {
    for (const base::Json& item : *list) {
      if (!item.is_object()) continue;
      const base::Json* id = rewriteMember(item, "id");
      const auto at = index.constFind(id ? base::jsonValueText(*id) : QString());
      // Items with an id that was not asked for are passed over without an error.
      if (at == index.cend()) continue;
      std::vector<RavelNode> made;
      if (const base::Json* nodes = rewriteList(item, "nodes")) {
        for (const base::Json& n : *nodes)
          if (n.is_object()) made.push_back(nodeFromJson(n));
      }
      AiRewriteGroup& group = groups[*at];
      // An item without a usable topic still overwrites `rewritten`, with an empty list, and then
      // stays out of the result.
      group.rewritten = std::move(made);
      if (!group.rewritten.empty()) result.groups.push_back(group);
    }
  }
  if (const base::Json* warnings = rewriteList(reply, "warnings")) {
    for (const base::Json& w : *warnings) result.warnings << base::jsonValueText(w);
  }
  return result;
}

// The groups and the instruction are taken by value because the coroutine still needs the groups
// after the wait, when the caller's own may be gone.
base::Task<AiRewriteResult> AiRewriteService::rewrite(ai::MedicalAiParserService& gateway,
                                                      std::vector<AiRewriteGroup> groups, QString instruction) {
  // Nothing of the map leaves without the consent.
  if (!gateway.aiUploadAllowed()) throw ai::AiPrivacyNotAllowedException(consentMissingText());
  const QByteArray body = base::dumpJson(requestBody(groups, instruction));
  // The task is named before it is awaited: no temporary lives across the wait.
  base::Task<net::HttpResponse> posting =
      gateway.postSignedJson(QStringLiteral("/api/rewrite_nodes"), body, gateway.limits().rewriteTimeoutMs);
  const net::HttpResponse response = co_await std::move(posting);
  const QString text = QString::fromUtf8(response.body);
  // Decoding replaces invalid bytes with a substitute character, so encoding the text again gives
  // other bytes exactly when something was broken.
  if (text.toUtf8() != response.body) throw std::runtime_error("改写回复不是有效的 UTF-8 文本");
  // Parsed before the status is looked at, since readReply takes a failure's message from the body
  // too.
  const std::optional<base::Json> reply = base::parseJson(response.body);
  if (!reply) throw std::runtime_error("改写回复不是 JSON");
  co_return readReply(groups, response.status, *reply);
}

AiRewriteCall AiRewriteService::callOf(ai::MedicalAiParserService& gateway) {
  // The lambda is no coroutine itself; it only returns the task of `rewrite`, which owns its
  // arguments. The task therefore does not depend on the lambda staying alive, only on the
  // gateway.
  ai::MedicalAiParserService* g = &gateway;
  return [g](std::vector<AiRewriteGroup> groups, QString instruction) {
    return rewrite(*g, std::move(groups), std::move(instruction));
  };
}

}  // namespace hz::mindmap
