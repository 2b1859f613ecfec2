#pragma once

#include "base/json.h"
#include "base/task.h"
#include "mindmap/model/ravel_node.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

namespace hz::ai { class MedicalAiParserService; }

namespace hz::mindmap {

// Sibling topics under one parent, sent together for a rewrite, and what replaces them.
struct AiRewriteGroup {
  QString id;           // "g0", "g1", … within one request
  QString rootNodeId;   // the parent; it stays in the map
  QString rootTitle;    // the parent's title as the map shows it (markup kept)
  std::vector<RavelNode> nodes;  // copies of the topics as they stood, in the parent's order
  QStringList path;     // plain titles from the map's root down to the parent
  std::vector<RavelNode> rewritten;  // the new topics; empty until a reply fills it
};

// The outcome of a rewrite or restructure: the groups that received new topics, and the
// backend's remarks for the user to check.
struct AiRewriteResult {
  std::vector<AiRewriteGroup> groups;
  QStringList warnings;
};

// One call of the rewrite route: the groups with their `rewritten` filled (as far as the reply
// fills them) and the reply's warnings. Throws every failure.
using AiRewriteCall = std::function<base::Task<AiRewriteResult>(std::vector<AiRewriteGroup> groups, QString instruction)>;

// The client of the backend's node rewrite route and the converter between topics and the
// node JSON it reads and writes. Holds no state.
struct AiRewriteService {
  static QString consentMissingText() {
    return QStringLiteral("AI 数据授权未开启，已终止云端节点改写。请在「设置 > 隐私与安全」中开启 AI 数据授权。");
  }

  // Sends the groups with the instruction; the reply's topics land in each group's
  // `rewritten`. The result holds the groups that got at least one topic, in reply order.
  static base::Task<AiRewriteResult> rewrite(ai::MedicalAiParserService& gateway, std::vector<AiRewriteGroup> groups,
                                             QString instruction);
  // The same call bound to a gateway (which must outlive it).
  static AiRewriteCall callOf(ai::MedicalAiParserService& gateway);

  // The request body; keys in the route's order.
  static base::Json requestBody(const std::vector<AiRewriteGroup>& groups, const QString& instruction);
  // A reply read into the groups (status 200 and the failure statuses alike); throws the
  // message of a failure status and a type error for a malformed success.
  static AiRewriteResult readReply(std::vector<AiRewriteGroup>& groups, int status, const base::Json& reply);

  static base::Json nodeToJson(const RavelNode& node);
  // A new topic tree with fresh ids; only objects among the children count.
  static RavelNode nodeFromJson(const base::Json& object);
  // The text without any tag, trimmed.
  static QString plainText(const QString& text);
  // One line per topic: four spaces per level, "• ", the plain title; children below.
  static QString outline(const std::vector<RavelNode>& nodes, int depth = 0);
  // The failure's text as a dialog shows it (its first "Exception: " removed).
  static QString errorText(std::exception_ptr error);
};

}  // namespace hz::mindmap
