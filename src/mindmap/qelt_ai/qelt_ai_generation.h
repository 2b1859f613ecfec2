#pragma once

#include "base/task.h"
#include "mindmap/model/mind_map_document.h"
#include "mindmap/model/qelt_annotation.h"
#include "mindmap/model/ravel_node.h"

#include <QString>

#include <optional>

namespace hz::ai { class MedicalAiParserService; }

namespace hz::mindmap {

struct QeltMnemonic;

// One request for an AI-written annotation of a topic.
struct QeltGenerationRequest {
  QeltType kind = QeltType::vok;
  QString plainNodeText;
  QString request;  // the user's wishes, trimmed; may be empty
  std::optional<QString> bookTitle;
  std::optional<QString> chapterTitle;
};

// What the model answered, read for its kind.
struct QeltGenerationReply {
  QeltType kind = QeltType::vok;
  // Nothing usable came back: "生成结果为空，请重试".
  bool empty = true;
  // Text kinds: the cleaned text and, for a summary that is a Markdown table, its table.
  QString text;
  std::optional<QString> tableData;
  // A logic chain: its first step, with the branches the model gave.
  std::optional<RavelNode> chainRoot;
};

// Asks the model through the gateway (consent, retries and JSON repair are the gateway's)
// and reads the reply; throws what the call throws.
base::Task<QeltGenerationReply> requestQeltGeneration(ai::MedicalAiParserService& gateway, QeltGenerationRequest request);
// Reads a reply as the kind asks; no model call.
QeltGenerationReply readQeltReply(QeltType kind, const QString& reply);

// The first annotation of the kind on the topic, or null.
QeltAnnotation* firstQeltOfKind(RavelNode& node, QeltType kind);

// A text reply stored in the topic's first annotation of its kind, or in a new one; the id.
QString applyQeltTextReply(RavelNode& node, const QeltGenerationReply& reply);

// The logic sub-map of a chain: "机制推导: " + the topic's plain text over the chain.
RavelNode qeltRavelSubMapRoot(const RavelNode& chainRoot, const QString& plainNodeText);
// The sub-map id a new chain is stored under: that of the topic's first ravel annotation, so
// that regenerating replaces it, else a new one.
QString qeltRavelSubMapId(const RavelNode& node);
// The outline a chain leaves in its annotation: each step on a line, indented two spaces
// per level.
QString qeltChainSummaryText(const RavelNode& node, int depth = 0);
// The chain's sub-map put into the document's sub-maps and its annotation written on the
// topic (created or rewritten); the annotation's id.
QString applyQeltRavelChain(MindMapDocument& doc, RavelNode& node, const QString& subMapId, const RavelNode& chainRoot,
                            const QString& subMapJson);
// Puts (or replaces) one entry of the document's sub-maps.
void putQeltSubMap(MindMapDocument& doc, const QString& subMapId, const QString& json);

// A library mnemonic as a card text, and stored in the topic's first creative card (only
// its text changes) or in a new one that is not marked generated.
QString qeltMnemonicText(const QeltMnemonic& mnemonic);
void applyQeltMnemonic(RavelNode& node, const QString& content);

}  // namespace hz::mindmap
