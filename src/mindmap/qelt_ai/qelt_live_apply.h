#pragma once

#include "base/json.h"
#include "mindmap/model/document_reader.h"
#include "mindmap/model/mind_map_document.h"

#include <QSet>
#include <QString>

#include <utility>
#include <vector>

namespace hz::mindmap {

// What merging one live update into an open map did.
struct QeltLiveMerge {
  int removed = 0;
  int added = 0;
  // Sub-maps written into the document's sub-maps (id, JSON text): the store gets them too.
  std::vector<std::pair<QString, QString>> subMaps;
  bool changed() const { return removed > 0 || added > 0 || !subMaps.empty(); }
};

// Takes back the update's retract texts, then adds its generated cards (existing cards are
// never rewritten). A generated chain text gets its sub-map built with `buildSubMap` when
// that gives one. The card with `keepAnnotationId` (the one being edited) is never taken
// back: its text would be lost with it.
QeltLiveMerge mergeQeltLiveUpdate(MindMapDocument& doc, const base::Json& result, const base::Json& retract,
                                  const SubMapBuilder& buildSubMap, const QString& keepAnnotationId = {});
// The only topics that merge can change: those the result and the retract name.
QSet<QString> qeltLiveTopics(const base::Json& result, const base::Json& retract);

}  // namespace hz::mindmap
