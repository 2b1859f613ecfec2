#pragma once

#include <QString>

namespace hz::ai {

// The text of the JSON block in a model reply: an array (first "[" to last "]"), or an
// object when the reply's first bracket opens one, else the reply without its code fence.
QString extractJsonBlock(const QString& reply);

// Escapes double quotes that a model left bare inside string values. A text that already
// parses as JSON is returned unchanged.
QString fixUnescapedDoubleQuotes(const QString& text);

// Removes "<think>…</think>" reasoning blocks and a surrounding code fence, trimmed.
QString stripReasoningAndFence(const QString& reply);

}  // namespace hz::ai
