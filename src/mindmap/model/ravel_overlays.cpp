/*
 * Builds connections, boundaries and summaries from decoded JSON. Ids are required, while a
 * connection's geometry and styles have defaults for absent or null values. A value of the wrong
 * type is reported as a ReadError, not replaced by a default.
 */
#include "mindmap/model/ravel_overlays.h"

#include "base/json.h"
#include "mindmap/model/json_fields.h"

namespace hz::mindmap {

using namespace detail;

namespace {

QString requiredString(const Object& o, const char* key) {
  const auto it = o.find(key);
  if (it == o.end()) fail(ReadError::Kind::MissingKey, key);
  return readString(it->second, key);
}

// A null pointer means the key is absent. A stored JSON null gives a non-null pointer, so callers
// that accept null test for it themselves.
const Json* member(const Object& o, const char* key) {
  const auto it = o.find(key);
  return it == o.end() ? nullptr : &it->second;
}

double coordinate(const Object& o, const char* key, double fallback) {
  const Json* v = member(o, key);
  if (!v || v->is_null()) return fallback;
  return readNumber(*v, key);
}

QString style(const Object& o, const char* key, const char* fallback) {
  const Json* v = member(o, key);
  if (!v || v->is_null()) return QString::fromLatin1(fallback);
  return readString(*v, key);
}

}  // namespace

RavelConnection RavelConnection::fromJson(const Json& json) {
  const Object& o = requireObject(json, nullptr);
  RavelConnection c;
  c.id = requiredString(o, "id");
  c.startNodeId = requiredString(o, "startNodeId");
  c.endNodeId = requiredString(o, "endNodeId");
  // Each coordinate falls back by itself: a record holding only cp1x = 30 gives cp1 = (30, -50). A
  // stored 0 is kept.
  c.cp1 = QPointF(coordinate(o, "cp1x", 0), coordinate(o, "cp1y", -50));
  c.cp2 = QPointF(coordinate(o, "cp2x", 0), coordinate(o, "cp2y", 50));
  c.lineStyle = style(o, "lineStyle", "dashed");
  c.arrowStyle = style(o, "arrowStyle", "end");
  c.curveType = style(o, "curveType", "bezier");
  if (const Json* v = member(o, "colorValue")) c.colorValue = readOptColor(*v, "colorValue");
  c.strokeWidth = coordinate(o, "strokeWidth", 2.0);
  if (const Json* v = member(o, "label")) c.label = readOptString(*v, "label");
  return c;
}

RavelBoundary RavelBoundary::fromJson(const Json& json) {
  const Object& o = requireObject(json, nullptr);
  // The braces fill the fields in declaration order. All four are QString, so reordering the
  // struct would swap ids without a compile error.
  return RavelBoundary{requiredString(o, "id"), requiredString(o, "parentId"), requiredString(o, "startNodeId"),
                       requiredString(o, "endNodeId")};
}

RavelSummary RavelSummary::fromJson(const Json& json) {
  const Object& o = requireObject(json, nullptr);
  RavelSummary s;
  s.id = requiredString(o, "id");
  s.parentId = requiredString(o, "parentId");
  s.startNodeId = requiredString(o, "startNodeId");
  s.endNodeId = requiredString(o, "endNodeId");
  const Json* node = member(o, "summaryNode");
  if (!node) fail(ReadError::Kind::MissingKey, "summaryNode");
  try {
    s.summaryNode = readNode(*node, 1);
  } catch (ReadError& e) {
    // Caught by reference, so the bare throw passes on the extended path: "text" becomes
    // "summaryNode.text".
    e.prefix("summaryNode");
    throw;
  }
  return s;
}

}  // namespace hz::mindmap
