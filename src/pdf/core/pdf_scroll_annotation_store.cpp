/*
 * Reads and writes one JSON file of annotations per document key, and converts annotations of the
 * old layout to positions on pages. A load tries the file first, then the preference entry, and
 * flags a map whose version is not 2 so that it can be migrated. A save encodes the payload, waits
 * for the key's turn, gives copies to the lane for the file work and removes the preference entry
 * only after the write succeeded. Both share a set of keys whose file did not read, which decides
 * whether the old file is copied aside first.
 */
#include "pdf/core/pdf_scroll_annotation_store.h"

#include "base/atomic_file.h"
#include "base/await.h"
#include "base/describe_exception.h"
#include "base/json_depth.h"
#include "base/log.h"
#include "base/time.h"
#include "ink/core/drawing_stroke.h"
#include "platform/preference_store.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cmath>
#include <limits>

namespace hz::pdf {

using base::Json;

namespace {

const QString kStoreLog = QStringLiteral("[PdfScrollAnnotationStore] ");
// Counted in UTF-16 units and applied before the hash is added, so the longest stem is 96 + 1 + 8
// = 105 units.
constexpr int kStemLimit = 96;

// 32-bit FNV-1a, relying on unsigned wrap-around. The result becomes part of file names, so
// another hash here would leave files already written under their old names unfound.
quint32 fnv1a32(const QByteArray& bytes) {
  quint32 h = 0x811C9DC5u;
  for (const char c : bytes) {
    // The cast matters where char is signed: a byte of 0x80 or more would otherwise be
    // sign-extended and flip the upper 24 bits too.
    h ^= static_cast<unsigned char>(c);
    h *= 16777619u;
  }
  return h;
}

// Everything outside these ranges becomes an underscore in fileStem. Ideographs from U+4E00 to
// U+9FFF stay, so keys written in them remain readable as file names.
bool allowedInStem(QChar c) {
  const char16_t u = c.unicode();
  return (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') || u == '_' || u == '-' ||
         u == '.' || (u >= 0x4E00 && u <= 0x9FFF);
}

// Nested deeper than the shared limit is as damaged as not JSON: copying, printing and
// converting a value recurse once per level.
std::optional<Json> decode(const QByteArray& text) {
  if (text.isEmpty()) return std::nullopt;
  base::JsonFault fault;
  std::optional<Json> j = base::parseJsonReporting(std::string_view(text.constData(), static_cast<size_t>(text.size())), &fault);
  if (!j) {
    base::logLine(kStoreLog + QStringLiteral("批注内容解析失败: ") + QString::fromStdString(fault.what));
    return std::nullopt;
  }
  // Valid JSON that is a list, a number or a string counts as no annotations too, but without a
  // log line.
  if (j->is_object()) return j;
  return std::nullopt;
}

// Version 2 is current; a missing version is not; a version that is not a number is an error.
bool isCurrent(const Json& map) {
  const auto it = map.find("version");
  if (it == map.end() || it->is_null()) return false;
  if (!it->is_number()) throw std::runtime_error("\"version\" is not a number");
  // The fraction is cut off, so 2 and 2.5 are both current, while 1 and 3 send the map to
  // migration.
  return std::trunc(it->get<double>()) == 2;
}

struct Written {
  bool ok = false;
  QString error;
  QString keptAside;
};

// The time stamp goes down to milliseconds; if that name is taken, "-2", "-3" and so on are tried
// until one is free, so an earlier copy is not written over.
QString asideName(const QString& stem, const QDir& dir) {
  const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss-zzz"));
  QString name = stem + QStringLiteral(".unreadable-") + stamp + QStringLiteral(".json");
  for (int n = 2; QFile::exists(dir.filePath(name)); ++n)
    name = stem + QStringLiteral(".unreadable-") + stamp + QStringLiteral("-%1.json").arg(n);
  return dir.filePath(name);
}

// The file work of one save, off the window's thread.
Written writeFiles(const QString& folder, const QString& stem, const QByteArray& bytes,
                   const std::optional<QString>& legacyRaw, bool keepAside, const std::function<bool()>& beforeRename) {
  Written w;
  QDir dir(folder);
  if (!dir.mkpath(QStringLiteral("."))) {
    w.error = QStringLiteral("cannot make the folder ") + folder;
    return w;
  }
  const QString target = dir.filePath(stem + QStringLiteral(".json"));
  // The copy comes before anything is written, and a failed copy ends the save, so the unreadable
  // file stays in place rather than being replaced without a copy.
  if (keepAside && QFile::exists(target)) {
    const QString aside = asideName(stem, dir);
    if (!QFile::copy(target, aside)) {
      w.error = QStringLiteral("cannot keep the unreadable file aside as ") + aside;
      return w;
    }
    w.keptAside = aside;
  }
  if (legacyRaw) {
    const QString backup = dir.filePath(stem + QStringLiteral(".v1.bak.json"));
    // An existing backup is left alone: it holds the text from the first migration, and a later
    // save must not overwrite it. A backup that cannot be written stops the save while the target
    // is still the old file.
    if (!QFile::exists(backup) && !base::writeFileAtomic(backup, legacyRaw->toUtf8(), &w.error)) return w;
  }
  base::AtomicWriteOptions options;
  options.beforeRename = beforeRename;
  if (!base::writeFileAtomic(target, bytes, &w.error, options)) {
    // A hook that returns false is no write error and may leave the text empty; the caller still
    // needs a reason to show or log.
    if (w.error.isEmpty()) w.error = QStringLiteral("the write was stopped before the rename");
    return w;
  }
  w.ok = true;
  return w;
}

}  // namespace

// Gives text only for a map that still needs migration, so passing it on to save makes no backup
// for current annotations.
std::optional<QString> PdfScrollAnnotationLoad::legacyRaw() const {
  if (!needsMigration || !map) return std::nullopt;
  return QString::fromUtf8(base::dumpJson(*map));
}

PdfScrollAnnotationStore::PdfScrollAnnotationStore(base::Lane& lane, QString folder, platform::PreferenceStore* prefs)
    : lane_(lane), folder_(std::move(folder)), prefs_(prefs) {}

QString PdfScrollAnnotationStore::fileStem(const QString& key) {
  QString stem;
  stem.reserve(key.size());
  for (const QChar c : key) stem += allowedInStem(c) ? c : QChar(u'_');
  // Decided before the cut, while the stem can still be compared with the whole key. "a_b" stays
  // "a_b", but "a/b" becomes "a_b_" plus eight hex digits, which keeps the two in separate files.
  const bool suffix = stem != key || stem.size() > kStemLimit;
  if (stem.size() > kStemLimit) stem.truncate(kStemLimit);
  if (stem.isEmpty()) stem = QStringLiteral("pdf");
  if (suffix) stem += QStringLiteral("_%1").arg(fnv1a32(key.toUtf8()), 8, 16, QChar(u'0'));
  return stem;
}

QString PdfScrollAnnotationStore::filePath(const QString& key) const {
  return QDir(folder_).filePath(fileStem(key) + QStringLiteral(".json"));
}

PdfScrollAnnotationLoad PdfScrollAnnotationStore::load(const QString& key) {
  const QString path = filePath(key);
  try {
    if (QFileInfo::exists(path)) {
      // Until this file yields a map, a save keeps a copy of it first.
      unreadable_.insert(key);
      QFile file(path);
      if (!file.open(QIODevice::ReadOnly)) throw std::runtime_error(file.errorString().toStdString());
      if (auto map = decode(file.readAll())) {
        // Must run before the mark is removed and before the map is moved out: it reads the map,
        // and when it throws, the key has to stay marked as unreadable.
        const bool current = isCurrent(*map);
        unreadable_.remove(key);
        return {std::move(map), !current};
      }
    }
  } catch (...) {
    base::logLine(kStoreLog + QStringLiteral("读取批注文件失败: ") + base::describeException(std::current_exception()));
  }
  try {
    if (prefs_) {
      if (auto text = prefs_->getString(legacyPrefsKey(key))) {
        if (auto map = decode(text->toUtf8())) {
          const bool current = isCurrent(*map);
          return {std::move(map), !current};
        }
      }
    }
  } catch (...) {
    base::logLine(kStoreLog + QStringLiteral("读取旧版批注失败: ") + base::describeException(std::current_exception()));
  }
  return {};
}

base::Task<PdfScrollAnnotationStore::SaveResult> PdfScrollAnnotationStore::save(QString key, Json payload,
                                                                                std::optional<QString> legacyRaw) {
  // Encoded before the first wait, so what gets written is the payload as it was at the call,
  // however long earlier saves of the key take.
  const QByteArray bytes = base::dumpJson(payload);
  base::Task<notes::KeyedTurns::Turn> waiting = turns_.wait(key);
  notes::KeyedTurns::Turn turn = co_await std::move(waiting);
  // Read only once the turn is held, because the save before this one may have made the copy and
  // cleared the mark.
  const bool keepAside = unreadable_.contains(key);
  const QString folder = folder_;
  const QString stem = fileStem(key);
  const std::function<bool()> hook = beforeRename;
  // The work captures values and not the store, so the writing thread touches none of its members;
  // the set and the counter are used outside it.
  auto work = [folder, stem, bytes, legacyRaw, keepAside, hook] {
    return writeFiles(folder, stem, bytes, legacyRaw, keepAside, hook);
  };
  ++writing_;
  QFuture<Written> writing = lane_.run(work);
  const Written written = co_await base::waitFor(writing);
  --writing_;
  SaveResult result{written.ok, written.error, written.keptAside};
  // Handled before the failure check: the copy exists even if the write after it failed, and a
  // retry need not make a second one.
  if (!written.keptAside.isEmpty()) {
    base::logLine(kStoreLog + QStringLiteral("无法读取的批注文件已另存为: ") + written.keptAside);
    unreadable_.remove(key);
  }
  if (!written.ok) co_return result;
  // The new file now takes precedence in load, so the old entry is no longer needed. Failing to
  // remove it is only logged and the save still counts as done.
  try {
    const QString legacyKey = legacyPrefsKey(key);
    if (prefs_ && prefs_->containsKey(legacyKey) && !prefs_->remove(legacyKey))
      throw std::runtime_error("the preference store did not remove the entry");
  } catch (...) {
    base::logLine(kStoreLog + QStringLiteral("清理旧版批注键失败: ") + base::describeException(std::current_exception()));
  }
  co_return result;
}

void PdfScrollAnnotationStore::saveInBackground(QString key, Json payload, std::optional<QString> legacyRaw,
                                                QString logPrefix) {
  // The lambda captures nothing and takes its values as parameters: a coroutine keeps its
  // parameters in its own frame, while captures would vanish with the temporary lambda at the
  // first suspension.
  background_.spawn([](PdfScrollAnnotationStore* self, QString k, Json p, std::optional<QString> legacy,
                       QString prefix) -> base::Task<> {
    base::Task<SaveResult> saving = self->save(std::move(k), std::move(p), std::move(legacy));
    const SaveResult r = co_await std::move(saving);
    if (!r.ok) base::logLine(prefix + r.error);
  }(this, std::move(key), std::move(payload), std::move(legacyRaw), std::move(logPrefix)));
}

// ---- The migration of the old layout ----

namespace {

double numOf(const Json& object, const char* key, double fallback) {
  const auto it = object.find(key);
  return it != object.end() && it->is_number() ? it->get<double>() : fallback;
}
double numAt(const Json& list, size_t i, double fallback) {
  return i < list.size() && list[i].is_number() ? list[i].get<double>() : fallback;
}

// Maps positions in the old column to pages. It keeps references, so both vectors must outlive it,
// and entry i of each must describe the same page.
class LegacyLayout {
 public:
  LegacyLayout(const std::vector<QRectF>& rects, const std::vector<QSizeF>& sizes) : rects_(rects), sizes_(sizes) {}

  // Picks the page vertically nearest to y. With pages at 0 to 100 and 110 to 210, y = 104 is 4
  // from the first and 6 from the second and goes to the first; at 105 the tie also stays with the
  // first, since only a smaller distance replaces it.
  size_t pageIndexFor(double y) const {
    if (rects_.empty()) throw std::runtime_error("no page layout to place the annotations in");
    size_t best = 0;
    double bestDistance = std::numeric_limits<double>::infinity();
    for (size_t i = 0; i < rects_.size(); ++i) {
      const QRectF& r = rects_[i];
      const double d = y < r.top() ? r.top() - y : (y > r.bottom() ? y - r.bottom() : 0.0);
      if (d < bestDistance) {
        bestDistance = d;
        best = i;
      }
      if (d == 0) break;
    }
    return best;
  }
  double scaleOf(size_t i) const {
    if (i >= rects_.size() || i >= sizes_.size()) throw std::runtime_error("a page has no layout rectangle or size");
    // Points per layout unit: a page 612 points wide shown 816 wide gives 0.75. A rectangle
    // without width would divide by zero, so it counts as unscaled.
    return rects_[i].width() > 0 ? sizes_[i].width() / rects_[i].width() : 1.0;
  }
  QPointF toPage(size_t i, QPointF p) const { return (p - rects_[i].topLeft()) * scaleOf(i); }

 private:
  const std::vector<QRectF>& rects_;
  const std::vector<QSizeF>& sizes_;
};

// A missing or null list is simply empty, but any other type throws and ends the whole migration,
// so that no partly converted result is returned.
const Json* legacyList(const Json& legacy, const char* key) {
  const auto it = legacy.find(key);
  if (it == legacy.end() || it->is_null()) return nullptr;
  if (!it->is_array()) throw std::runtime_error(std::string("\"") + key + "\" is not a list");
  return &*it;
}

Json convertBox(const LegacyLayout& layout, const Json& object, double defaultWidth, double defaultHeight) {
  const double x = numOf(object, "x", 0), y = numOf(object, "y", 0);
  const double w = numOf(object, "width", defaultWidth), h = numOf(object, "height", defaultHeight);
  // The vertical middle chooses the page, not the top edge. With pages at 0 to 100 and 110 to 210,
  // a box at y = 95 of height 40 has its middle at 115 and goes to page 2, where its y is -15
  // times the scale.
  const size_t i = layout.pageIndexFor(y + h / 2);
  const QPointF at = layout.toPage(i, {x, y});
  const double s = layout.scaleOf(i);
  Json out = object;
  out["pageNumber"] = static_cast<int>(i + 1);
  out["x"] = at.x();
  out["y"] = at.y();
  out["width"] = w * s;
  out["height"] = h * s;
  return out;
}

}  // namespace

Json migrateLegacyScrollAnnotations(const Json& legacy, const std::vector<QRectF>& layoutRects,
                                    const std::vector<QSizeF>& pageSizes, const QString& updatedAt) {
  if (!legacy.is_object()) throw std::runtime_error("the old annotations are not a JSON object");
  const LegacyLayout layout(layoutRects, pageSizes);
  Json strokes = Json::array(), notes = Json::array(), masks = Json::array(), images = Json::array();
  if (const Json* list = legacyList(legacy, "strokes")) {
    for (const Json& stroke : *list) {
      if (!stroke.is_object()) continue;
      Json kept = Json::array();
      if (const Json* points = legacyList(stroke, "points"))
        for (const Json& p : *points)
          if (p.is_array() && p.size() > 1) kept.push_back(p);
      if (kept.empty()) continue;
      // The first usable point places the whole stroke. The other points are converted against the
      // same page even if they lie beyond it, so a stroke across a page gap keeps its shape.
      const size_t i = layout.pageIndexFor(numAt(kept[0], 1, 0));
      Json converted = Json::array();
      for (const Json& p : kept) {
        const QPointF at = layout.toPage(i, {numAt(p, 0, 0), numAt(p, 1, 0)});
        Json point = Json::array({ink::roundDecimals(at.x(), 1), ink::roundDecimals(at.y(), 1)});
        // The third and fourth entries are copied unscaled, since they are not positions; anything
        // after them is dropped.
        for (size_t k = 2; k < 4 && k < p.size(); ++k) point.push_back(p[k]);
        converted.push_back(std::move(point));
      }
      Json out = stroke;
      out["pageNumber"] = static_cast<int>(i + 1);
      out["strokeWidth"] = ink::roundDecimals(numOf(stroke, "strokeWidth", 3) * layout.scaleOf(i), 1);
      out["points"] = std::move(converted);
      strokes.push_back(std::move(out));
    }
  }
  if (const Json* list = legacyList(legacy, "notes")) {
    for (const Json& note : *list) {
      if (!note.is_object()) continue;
      const double x = numOf(note, "x", 100), y = numOf(note, "y", 100);
      const size_t i = layout.pageIndexFor(y);
      const QPointF at = layout.toPage(i, {x, y});
      // Starts from a copy, so members not converted here survive the migration.
      Json out = note;
      out["pageNumber"] = static_cast<int>(i + 1);
      out["x"] = at.x();
      out["y"] = at.y();
      out["fontSize"] = numOf(note, "fontSize", 14) * layout.scaleOf(i);
      notes.push_back(std::move(out));
    }
  }
  if (const Json* list = legacyList(legacy, "masks"))
    for (const Json& mask : *list)
      if (mask.is_object()) masks.push_back(convertBox(layout, mask, 80, 30));
  if (const Json* list = legacyList(legacy, "images"))
    for (const Json& image : *list)
      if (image.is_object()) images.push_back(convertBox(layout, image, 200, 150));
  Json out = Json::object();
  // Marks the result as current, so that once it is saved the next load does not scale the
  // positions a second time.
  out["version"] = 2;
  out["strokes"] = std::move(strokes);
  out["notes"] = std::move(notes);
  out["masks"] = std::move(masks);
  out["images"] = std::move(images);
  out["updatedAt"] = base::toStd(updatedAt);
  return out;
}

}  // namespace hz::pdf
