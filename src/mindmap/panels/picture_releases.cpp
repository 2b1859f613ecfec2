#include "mindmap/panels/picture_releases.h"

#include "base/json.h"

namespace hz::mindmap {

bool documentTextRefersTo(const QByteArray& documentText, const QString& reference) {
  if (reference.isEmpty()) return false;
  // The reference as the writer emits a string value, quotes included, so that a longer
  // reference that merely starts with this one does not count.
  const QByteArray quoted = base::dumpJson(base::Json(reference.toStdString()));
  return documentText.contains(quoted);
}

bool documentRefersTo(const MindMapDocument& doc, const QString& reference) {
  return documentTextRefersTo(doc.toJsonText(), reference);
}

void releasePicture(QStringList& released, const QString& reference) {
  if (reference.trimmed().isEmpty() || released.contains(reference)) return;
  released.append(reference);
}

QStringList takeUnreferenced(QStringList& released, const std::function<bool(const QString&)>& referenced) {
  QStringList gone;
  QStringList kept;
  for (const QString& r : released) (referenced(r) ? kept : gone).append(r);
  released = kept;
  return gone;
}

bool uploadStillWanted(const MindMapDocument& doc, const QString& nodeId, const QString& local) {
  const RavelNode* node = doc.findNode(nodeId);
  return node && node->imageUrl && *node->imageUrl == local;
}

}  // namespace hz::mindmap
