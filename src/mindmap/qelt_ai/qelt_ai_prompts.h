#pragma once

#include "mindmap/model/qelt_annotation.h"
#include "mindmap/model/ravel_node.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace hz::mindmap {

// What the generation dialog and the prompts say about one kind of annotation.
struct QeltKindInfo {
  QString label;
  QString hint;
  QStringList suggestions;
  quint32 color = 0;  // ARGB
};
const QeltKindInfo& qeltKindInfo(QeltType kind);

// A topic's text with every inline-markup tag removed, trimmed.
QString qeltPlainNodeText(const QString& markup);

// The model's instructions for one kind: the map's book (or "医学"), its chapter and the topic.
QString qeltSystemPrompt(QeltType kind, const std::optional<QString>& bookTitle,
                         const std::optional<QString>& chapterTitle, const QString& plainNodeText);
// The request: the user's own wishes, or the default call for brevity.
QString qeltUserPrompt(QeltType kind, const QString& plainNodeText, const QString& request);

// The "【衍生关联】"-style heading and the "衍生总结：" lead-in a reply may start with, removed.
QString qeltCleanReplyText(const QString& reply);

// A chain of steps from a list (one per line, bullets and numbers dropped) or from a single
// line joined by arrows; possibly none.
QStringList qeltRavelChainSteps(const QString& text);
// A node tree from a JSON object reply (think blocks and code fences removed); none for
// anything else.
std::optional<RavelNode> qeltRavelChainJson(const QString& text);
// An AI node ({text or title, children}) as a topic with fresh ids; none for a blank one.
std::optional<RavelNode> qeltRavelNodeFromAiJson(const base::Json& value);
// The reply without think blocks and code fences: what the JSON reader sees.
QString qeltStripFences(const QString& text);

}  // namespace hz::mindmap
