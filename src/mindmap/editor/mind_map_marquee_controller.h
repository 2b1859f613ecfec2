#pragma once

#include "mindmap/model/mind_map_document.h"

#include <QRectF>
#include <QStringList>

#include <functional>
#include <optional>

namespace hz::mindmap {

// Which topics a marquee selects (its geometry is the scene library's `scene::Marquee`).
class MindMapMarqueeController {
 public:
  // A topic's card in canvas coordinates; none when it is not laid out.
  using CardRect = std::function<std::optional<QRectF>(const RavelNode& node)>;
  // The selection a marquee gives: the base ids first, then every topic whose card it meets,
  // the main tree and then each floating tree in pre-order, each once. Folded branches are
  // not entered and summary topics are never hit.
  static QStringList selectionFor(const MindMapDocument& doc, const QRectF& marquee, const QStringList& base,
                                  const CardRect& cardRect);
};

}  // namespace hz::mindmap
