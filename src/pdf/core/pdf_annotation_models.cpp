/*
 * Turns annotation records into JSON and back, and makes their identifiers. buildPayload calls
 * toJson on the records to fill one list per kind; applyPayload goes the other way through
 * readList and the fromJson functions. Those read fields through small helpers that share one
 * rule: a missing or null field takes its default, and a value of the wrong type throws
 * PdfRecordError. applyPayload does not catch that error, so one bad field rejects the whole
 * payload rather than a single record. fromNote and PdfAnnotation::toJson serve the separate flat
 * form of a note.
 */
#include "pdf/core/pdf_annotation_models.h"

#include "base/json.h"
#include "ink/core/drawing_stroke.h"

#include <QRandomGenerator>

#include <cstdlib>

namespace hz::pdf {

using base::Json;

namespace {

// Does not return, so the readers below can use a value right after their type check.
[[noreturn]] void wrongType(const char* key, const char* wanted) {
  throw PdfRecordError(std::string("\"") + key + "\" is not " + wanted);
}

// The value of a key, or nothing when it is missing or null.
const Json* field(const Json& json, const char* key) {
  // On a value that is not an object, find gives end() as well, and the record would look as if
  // all its fields were missing. That is why the fromJson functions call requireObject first.
  const auto it = json.find(key);
  if (it == json.end() || it->is_null()) return nullptr;
  return &*it;
}

QString textOf(const Json& json, const char* key, const QString& fallback) {
  const Json* v = field(json, key);
  if (!v) return fallback;
  if (!v->is_string()) wrongType(key, "a text");
  return base::toQt(v->get<std::string>());
}

qint64 integerOf(const Json& json, const char* key, qint64 fallback) {
  const Json* v = field(json, key);
  if (!v) return fallback;
  // Whole numbers only: a page stored as 2 is read, while 2.0 is a float to the JSON library and
  // throws.
  if (!v->is_number_integer()) wrongType(key, "an integer");
  return v->is_number_unsigned() ? static_cast<qint64>(v->get<std::uint64_t>()) : v->get<std::int64_t>();
}

double numberOf(const Json& json, const char* key, double fallback) {
  const Json* v = field(json, key);
  if (!v) return fallback;
  // Integers pass too, so a width stored as 3 reads as 3.0.
  if (!v->is_number()) wrongType(key, "a number");
  return v->get<double>();
}

bool boolOf(const Json& json, const char* key, bool fallback) {
  const Json* v = field(json, key);
  if (!v) return fallback;
  if (!v->is_boolean()) wrongType(key, "a boolean");
  return v->get<bool>();
}

Argb colorOf(const Json& json, const char* key, Argb fallback) {
  // Keeping the low 32 bits lets a colour stored as a signed number read correctly: -16777216 is
  // 0xFFFFFFFFFF000000 in 64 bits and becomes 0xFF000000, opaque black.
  return static_cast<Argb>(static_cast<quint64>(integerOf(json, key, fallback)) & 0xFFFFFFFFu);
}

int pageOf(const Json& json) { return static_cast<int>(integerOf(json, "pageNumber", 1)); }

void requireObject(const Json& json, const char* what) {
  if (!json.is_object()) throw PdfRecordError(std::string(what) + " is not a JSON object");
}

// Reads the [x, y, p, t] list that PdfDrawingStroke::toJson writes, not the keyed form of toMap.
// [12.5, 40] gets pressure 1 and tilt 0, and a null in the third or fourth place takes the same
// defaults. A null x or y throws, and elements after the fourth are ignored.
PdfDrawingPoint pointFrom(const Json& item) {
  if (!item.is_array() || item.size() < 2 || !item[0].is_number() || !item[1].is_number())
    throw PdfRecordError("a point is not a list with numeric x and y");
  PdfDrawingPoint p;
  p.x = item[0].get<double>();
  p.y = item[1].get<double>();
  auto extra = [&](size_t i, double fallback) {
    if (item.size() <= i || item[i].is_null()) return fallback;
    if (!item[i].is_number()) throw PdfRecordError("a point's pressure or tilt is not a number");
    return item[i].get<double>();
  };
  p.pressure = extra(2, 1.0);
  p.tilt = extra(3, 0.0);
  return p;
}

const Json* listOf(const Json& json, const char* key) {
  const Json* v = field(json, key);
  if (v && !v->is_array()) wrongType(key, "a list");
  return v;
}

template <class T, class Read>
std::vector<T> readList(const Json& payload, const char* key, Read read) {
  std::vector<T> out;
  if (const Json* list = listOf(payload, key)) {
    out.reserve(list->size());
    for (const Json& item : *list) {
      // A null element is not skipped the way a null field is: it is no object, so it throws.
      requireObject(item, key);
      out.push_back(read(item));
    }
  }
  return out;
}

QString base36(quint64 value) { return QString::number(value, 36); }

}  // namespace

Json PdfDrawingPoint::toMap() const {
  Json j = Json::object();
  j["x"] = ink::roundDecimals(x, 1);
  j["y"] = ink::roundDecimals(y, 1);
  j["p"] = ink::roundDecimals(pressure, 2);
  j["t"] = ink::roundDecimals(tilt, 2);
  return j;
}

Json PdfDrawingStroke::toJson() const {
  Json pts = Json::array();
  // Rounding makes a stored stroke differ slightly from the one in memory: an x of 12.34 comes
  // back as 12.3, so points compared before and after a save need not be equal.
  for (const PdfDrawingPoint& p : points)
    pts.push_back(Json::array({ink::roundDecimals(p.x, 1), ink::roundDecimals(p.y, 1),
                               ink::roundDecimals(p.pressure, 2), ink::roundDecimals(p.tilt, 2)}));
  Json j = Json::object();
  j["id"] = base::toStd(id);
  j["pageNumber"] = pageNumber;
  j["points"] = std::move(pts);
  // Written as an unsigned number: opaque black is 4278190080, not a negative value.
  j["color"] = static_cast<std::uint64_t>(color);
  j["strokeWidth"] = ink::roundDecimals(strokeWidth, 1);
  j["isHighlighter"] = isHighlighter;
  return j;
}

PdfDrawingStroke PdfDrawingStroke::fromJson(const Json& json) {
  requireObject(json, "a stroke");
  PdfDrawingStroke s;
  s.id = textOf(json, "id", {});
  s.pageNumber = pageOf(json);
  if (const Json* list = listOf(json, "points")) {
    s.points.reserve(list->size());
    for (const Json& item : *list) s.points.push_back(pointFrom(item));
  }
  s.color = colorOf(json, "color", 0xFF000000);
  s.strokeWidth = numberOf(json, "strokeWidth", 3);
  s.isHighlighter = boolOf(json, "isHighlighter", false);
  return s;
}

Json PdfStickyNote::toJson() const {
  Json j = Json::object();
  j["id"] = base::toStd(id);
  j["pageNumber"] = pageNumber;
  // Notes, masks and images keep their full precision; only strokes are rounded.
  j["x"] = x;
  j["y"] = y;
  j["text"] = base::toStd(text);
  j["color"] = static_cast<std::uint64_t>(color);
  j["fontSize"] = fontSize;
  j["createdAt"] = base::toStd(createdAt.toLocalIso8601());
  return j;
}

PdfStickyNote PdfStickyNote::fromJson(const Json& json, base::Timestamp now) {
  requireObject(json, "a note");
  PdfStickyNote n;
  n.id = textOf(json, "id", {});
  n.pageNumber = pageOf(json);
  n.x = numberOf(json, "x", 100);
  n.y = numberOf(json, "y", 100);
  n.text = textOf(json, "text", {});
  n.color = colorOf(json, "color", 0xFF000000);
  n.fontSize = numberOf(json, "fontSize", 14);
  // The fallback covers a missing, null or unreadable date text. A createdAt of another type, such
  // as a number, throws in textOf before parse is reached.
  n.createdAt = base::Timestamp::parse(textOf(json, "createdAt", {})).value_or(now);
  return n;
}

Json PdfMaskRect::toJson() const {
  Json j = Json::object();
  j["id"] = base::toStd(id);
  j["pageNumber"] = pageNumber;
  j["x"] = x;
  j["y"] = y;
  j["width"] = width;
  j["height"] = height;
  j["color"] = static_cast<std::uint64_t>(color);
  j["isRevealed"] = isRevealed;
  return j;
}

PdfMaskRect PdfMaskRect::fromJson(const Json& json) {
  requireObject(json, "a mask");
  PdfMaskRect m;
  m.id = textOf(json, "id", {});
  m.pageNumber = pageOf(json);
  m.x = numberOf(json, "x", 0);
  m.y = numberOf(json, "y", 0);
  m.width = numberOf(json, "width", 80);
  m.height = numberOf(json, "height", 30);
  m.color = colorOf(json, "color", 0xFFFFFFFF);
  m.isRevealed = boolOf(json, "isRevealed", false);
  return m;
}

Json PdfImageItem::toJson() const {
  Json j = Json::object();
  j["id"] = base::toStd(id);
  j["pageNumber"] = pageNumber;
  j["x"] = x;
  j["y"] = y;
  j["width"] = width;
  j["height"] = height;
  j["localPath"] = base::toStd(localPath);
  j["cloudUrl"] = cloudUrl ? Json(base::toStd(*cloudUrl)) : Json(nullptr);
  return j;
}

PdfImageItem PdfImageItem::fromJson(const Json& json) {
  requireObject(json, "an image");
  PdfImageItem i;
  i.id = textOf(json, "id", {});
  i.pageNumber = pageOf(json);
  i.x = numberOf(json, "x", 100);
  i.y = numberOf(json, "y", 100);
  i.width = numberOf(json, "width", 200);
  i.height = numberOf(json, "height", 150);
  i.localPath = textOf(json, "localPath", {});
  // Tested first so that a missing or null address stays absent; textOf alone would turn it into a
  // present but empty text.
  if (field(json, "cloudUrl")) i.cloudUrl = textOf(json, "cloudUrl", {});
  return i;
}

PdfAnnotation PdfAnnotation::fromNote(const PdfStickyNote& note) {
  PdfAnnotation a;
  a.id = note.id;
  a.x = note.x;
  a.y = note.y;
  a.content = note.text;
  a.colorValue = note.color;
  // Page numbers start at 1 and the index at 0, so a note on page 1 gets index 0. The type and
  // width keep their defaults, and createdAt is not carried over.
  a.pageIndex = note.pageNumber - 1;
  a.fontSize = note.fontSize;
  return a;
}

Json PdfAnnotation::toJson() const {
  Json j = Json::object();
  j["id"] = base::toStd(id);
  j["type"] = base::toStd(type);
  j["x"] = x;
  j["y"] = y;
  j["width"] = width;
  j["content"] = base::toStd(content);
  j["colorValue"] = static_cast<std::uint64_t>(colorValue);
  j["pageIndex"] = pageIndex;
  j["fontSize"] = fontSize;
  return j;
}

Json buildPayload(const PdfAnnotationSet& set, base::Timestamp now) {
  Json strokes = Json::array(), masks = Json::array(), notes = Json::array(), images = Json::array();
  for (const StrokePtr& s : set.strokes) strokes.push_back(s->toJson());
  for (const PdfMaskRect& m : set.masks) masks.push_back(m.toJson());
  for (const PdfStickyNote& n : set.notes) notes.push_back(n.toJson());
  for (const PdfImageItem& i : set.images) images.push_back(i.toJson());
  Json j = Json::object();
  j["version"] = 2;
  j["strokes"] = std::move(strokes);
  j["masks"] = std::move(masks);
  j["notes"] = std::move(notes);
  j["images"] = std::move(images);
  j["updatedAt"] = base::toStd(now.toLocalIso8601());
  return j;
}

PdfAnnotationSet applyPayload(const Json& payload, base::Timestamp now) {
  requireObject(payload, "the annotations");
  // Filled here and returned only after all four lists have been read, so a throw leaves the
  // caller's own set as it was.
  PdfAnnotationSet set;
  set.strokes = readList<StrokePtr>(payload, "strokes", [](const Json& j) {
    return std::make_shared<const PdfDrawingStroke>(PdfDrawingStroke::fromJson(j));
  });
  set.masks = readList<PdfMaskRect>(payload, "masks", &PdfMaskRect::fromJson);
  // The lambda passes the same now to each note, so all undated notes of one load share one time.
  set.notes = readList<PdfStickyNote>(payload, "notes", [now](const Json& j) { return PdfStickyNote::fromJson(j, now); });
  set.images = readList<PdfImageItem>(payload, "images", &PdfImageItem::fromJson);
  return set;
}

QString newAnnotationId() {
  // Drawn once per process, so ids made at the same microsecond in two runs almost surely differ
  // in their second part.
  static const quint64 seed = QRandomGenerator::global()->generate64();
  // Two ids asked for within one microsecond would be equal: the first part never repeats.
  static qint64 last = 0;
  qint64 first = base::Timestamp::now().micros();
  // Steps past the last value when the clock stands still or goes back: with last at 1000, a
  // reading of 1000 or 990 gives 1001.
  if (first <= last) first = last + 1;
  last = first;
  const auto v = static_cast<qint64>(base::Timestamp::now().micros());
  // Folds higher bits of the time onto the lower ones and keeps 30 of them, so h lies between 0
  // and 1073741823.
  const qint64 h = (v ^ (v >> 30)) & 0x3FFFFFFF;
  const qint64 mixed = h ^ static_cast<qint64>(seed);
  // The seed can set the top bit and make mixed negative. Subtracting in unsigned arithmetic gives
  // the magnitude, so no minus sign gets into the id, and it also holds for the smallest qint64,
  // whose plain negation would overflow.
  const quint64 magnitude = mixed < 0 ? 0 - static_cast<quint64>(mixed) : static_cast<quint64>(mixed);
  return base36(static_cast<quint64>(first)) + base36(magnitude);
}

}  // namespace hz::pdf
