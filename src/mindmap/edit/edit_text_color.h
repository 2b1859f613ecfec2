#pragma once

#include "mindmap/model/ravel_node.h"

#include <QString>

#include <optional>

namespace hz::mindmap {

// A topic's whole text in one colour: every font tag goes (also those holding only a size, a
// face or a background), then the text is wrapped in one colour tag (six lower-case hex
// digits, alpha dropped). No colour: the text is left without font tags.
QString recoloredTopicText(const QString& text, std::optional<Argb> color);

}  // namespace hz::mindmap
