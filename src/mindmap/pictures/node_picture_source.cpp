/*
 * Serves a node's picture and formula to its card, with empty results for a blank address or an
 * unset formula source.
 */
#include "mindmap/pictures/node_picture_source.h"

namespace hz::mindmap {

CardContent::Picture PictureCache::picture(const RavelNode& node) {
  if (!node.imageUrl || node.imageUrl->trimmed().isEmpty()) return {};
  const Entry& e = lookup(*node.imageUrl);
  return {e.state, QSizeF(e.natural)};
}

CardContent::Formula PictureCache::formula(const QString& tex, double fontPx) {
  if (formulas_) return formulas_(tex, fontPx);
  return {};
}

quint64 PictureCache::stamp(const RavelNode& node) {
  quint64 h = 0;
  if (node.imageUrl && !node.imageUrl->trimmed().isEmpty()) {
    const Entry* e = peek(*node.imageUrl);
    // Stays apart from 0 (no picture) and 1 (no entry yet): revision 0 gives 3, revision 1 gives
    // 5.
    h = e ? e->revision * 2 + 3 : 1;
  }
  if (node.equation && !node.equation->isEmpty() && formulaStamp_) h = h * 1000003 + formulaStamp_(*node.equation);
  return h;
}

}  // namespace hz::mindmap
