#pragma once

#include "base/task.h"
#include "mindmap/model/mind_map_document.h"
#include "mindmap/model/qelt_annotation.h"

#include <QString>

#include <functional>
#include <optional>

namespace hz::mindmap {

// Whether a text has the form of a sub-map id (a UUID: 36 characters, lower-case hexadecimal
// in groups of 8-4-4-4-12). Only such ids become keys of the note store.
bool isSubMapId(const QString& id);
// A fresh sub-map id (a version-4 UUID).
QString newSubMapId();
// The id an annotation's sub-map is kept under: its own when it has the form of an id,
// else a fresh one (which the caller writes into the annotation).
QString subMapIdFor(const QeltAnnotation& annotation);

// The document's sub-map table: id → JSON text, in stored order.
const QString* findSubMap(const SubMaps& maps, const QString& id);
// Sets the entry of the id (replacing its text in place, or appending it).
void putSubMap(SubMaps& maps, const QString& id, const QString& json);
bool removeSubMap(SubMaps& maps, const QString& id);

// The root topic of a stored sub-map, in either form: a bare node, or a whole document with
// `rootNode`. None when it does not read.
std::optional<RavelNode> subMapRoot(const QString& json);

// A `ravel` annotation found in a document, with the topic that carries it.
struct FoundAnnotation {
  RavelNode* node = nullptr;
  QeltAnnotation* annotation = nullptr;
  explicit operator bool() const { return annotation != nullptr; }
};
FoundAnnotation findAnnotation(MindMapDocument& document, const QString& annotationId);

// A save of the nested editor brought back into the parent: the JSON under `id` in the
// table, the annotation's text the outline of the sub-map's first chain (kept when the JSON
// does not read or its root has no children), its sub-map id set.
void takeSavedSubMap(SubMaps& maps, QeltAnnotation& annotation, const QString& id, const QString& json);

// The note store's sub-map keys of the signed-in account ("qelt_submap_<scope>_<id>").
struct SubMapStore {
  std::function<base::Task<>(QString id, QString json)> save;
  std::function<base::Task<std::optional<QString>>(QString id)> load;
  std::function<base::Task<>(QString id)> remove;
  explicit operator bool() const { return save && load; }
};

// What storing a loaded document's sub-maps did with each entry.
struct LoadedSubMaps {
  QStringList written;   // new to the store
  QStringList same;      // the store held the same text already
  QStringList kept;      // the store holds another sub-map under the id: left as it is
  QStringList refused;   // not the form of an id: never a store key
};

// Copies the sub-maps of a loaded document into the store. A file never chooses what the
// store holds under an id it already uses: such an entry is left as it is, and ids that are
// not UUIDs are refused. A failing read or write is logged and counted as kept.
base::Task<LoadedSubMaps> storeLoadedSubMaps(SubMaps maps, SubMapStore store);

}  // namespace hz::mindmap
