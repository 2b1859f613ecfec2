/*
 * Looks after the sub-maps a document carries: it edits the table of ids and JSON texts, finds the
 * annotation a sub-map belongs to, and copies a loaded document's entries into the note store.
 * takeSavedSubMap joins the table and the annotation after a save. storeLoadedSubMaps checks the
 * form of an id before the store sees it, and loads before it saves so that held text is not
 * overwritten.
 */
#include "mindmap/submaps/sub_map_table.h"

#include "base/json.h"
#include "base/json_depth.h"
#include "base/log.h"
#include "mindmap/model/node_ids.h"
#include "mindmap/submaps/sub_map_builder.h"

#include <exception>

namespace hz::mindmap {

namespace {

bool isLowerHex(QChar c) { return (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || (c >= QLatin1Char('a') && c <= QLatin1Char('f')); }

// Searches depth first, a topic's own annotations before its children. The result points into the
// tree's vectors, so it holds only until they are changed.
QeltAnnotation* annotationIn(RavelNode& node, const QString& id, RavelNode** holder) {
  for (QeltAnnotation& a : node.qeltAnnotations) {
    if (a.id == id) {
      *holder = &node;
      return &a;
    }
  }
  for (RavelNode& child : node.children) {
    if (QeltAnnotation* hit = annotationIn(child, id, holder)) return hit;
  }
  return nullptr;
}

}  // namespace

bool isSubMapId(const QString& id) {
  if (id.size() != 36) return false;
  for (int i = 0; i < id.size(); ++i) {
    const bool dash = i == 8 || i == 13 || i == 18 || i == 23;
    // Upper-case digits fail, and the UUID's version digit is not examined.
    if (dash ? id[i] != QLatin1Char('-') : !isLowerHex(id[i])) return false;
  }
  return true;
}

QString newSubMapId() { return newUuidText(); }

QString subMapIdFor(const QeltAnnotation& annotation) {
  if (annotation.subMapId && isSubMapId(*annotation.subMapId)) return *annotation.subMapId;
  return newSubMapId();
}

const QString* findSubMap(const SubMaps& maps, const QString& id) {
  for (const auto& [key, json] : maps) {
    if (key == id) return &json;
  }
  return nullptr;
}

void putSubMap(SubMaps& maps, const QString& id, const QString& json) {
  for (auto& [key, text] : maps) {
    if (key == id) {
      text = json;
      return;
    }
  }
  maps.emplace_back(id, json);
}

bool removeSubMap(SubMaps& maps, const QString& id) {
  return std::erase_if(maps, [&id](const auto& entry) { return entry.first == id; }) > 0;
}

std::optional<RavelNode> subMapRoot(const QString& json) {
  try {
    const std::optional<base::Json> object = base::parseDocumentJsonObject(json);
    if (!object) return std::nullopt;
    const auto root = object->find("rootNode");
    // A whole document keeps its topic under the key; without the key the object itself is read as
    // the topic.
    return RavelNode::fromJson(root != object->end() ? *root : *object);
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

FoundAnnotation findAnnotation(MindMapDocument& document, const QString& annotationId) {
  FoundAnnotation found;
  const auto look = [&](RavelNode& tree) {
    // The first hit wins: later trees are not searched, so the order below decides between equal
    // ids.
    if (!found) found.annotation = annotationIn(tree, annotationId, &found.node);
  };
  look(document.rootNode);
  for (RavelNode& floating : document.floatingNodes) look(floating);
  for (RavelSummary& summary : document.summaries) look(summary.summaryNode);
  return found;
}

void takeSavedSubMap(SubMaps& maps, QeltAnnotation& annotation, const QString& id, const QString& json) {
  putSubMap(maps, id, json);
  // The root is only the heading, so the outline starts at its first child: root, A, B in a chain
  // gives "A" and then "  B".
  if (const std::optional<RavelNode> root = subMapRoot(json); root && !root->children.empty()) {
    annotation.content = ravelChainToSummaryText(root->children.front());
  }
  annotation.subMapId = id;
}

// Both parameters are taken by value because the coroutine uses them after suspending, when a
// caller's objects could be gone.
base::Task<LoadedSubMaps> storeLoadedSubMaps(SubMaps maps, SubMapStore store) {
  LoadedSubMaps out;
  for (const auto& [id, json] : maps) {
    if (!isSubMapId(id)) {
      out.refused << id;
      continue;
    }
    // The try stands inside the loop, so one failing entry does not keep the following ones from
    // being stored.
    try {
      const std::optional<QString> held = co_await store.load(id);
      if (held && *held == json) {
        out.same << id;
      } else if (held) {
        base::logLine(QStringLiteral("[SubMaps] 已有另一张逻辑导图使用此编号，未覆盖: ") + id);
        out.kept << id;
      } else {
        co_await store.save(id, json);
        out.written << id;
      }
    } catch (const std::exception& e) {
      base::logLine(QStringLiteral("[SubMaps] 逻辑导图写入失败: ") + QString::fromUtf8(e.what()));
      out.kept << id;
    }
  }
  co_return out;
}

}  // namespace hz::mindmap
