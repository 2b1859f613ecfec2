/*
 * Keeps one JSON file of annotations per item on disk and mirrors it to an optional cloud service.
 * A save builds the JSON, writes it through the strand and, only once that write has succeeded,
 * may start a push, which reads the file back instead of using the set in memory. A pull goes the
 * other way and replaces the local file when the cloud's updatedAt wins. Pushes and background
 * saves run as tasks of one scope, each holding a plain pointer to the store.
 */
#include "pdf/core/pdf_page_editor_store.h"

#include "base/async_scope.h"
#include "base/atomic_file.h"
#include "base/await.h"
#include "base/describe_exception.h"
#include "base/log.h"
#include "notes/core/cloud_storage_service.h"
#include "pdf/core/pdf_scroll_annotation_store.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cmath>

namespace hz::pdf {

using base::Json;

namespace {

const QString kLog = QStringLiteral("[ValuablePdfService] ");

// Halves go away from zero: 12.25 becomes 122.5, then 123, then 12.3.
double round1(double v) { return std::round(v * 10) / 10; }

// An explicit null counts the same as an absent key.
bool missing(const Json& json, const char* key) {
  const auto it = json.find(key);
  return it == json.end() || it->is_null();
}

// Carries no updatedAt, so pullNewerCloudCopy sees a local side without a time and lets the cloud
// copy win.
Json emptyFile() {
  Json j = Json::object();
  for (const char* k : {"strokes", "notes", "masks", "images"}) j[k] = Json::array();
  return j;
}

// Blank bytes, a parse exception and JSON that is not an object all end as nullopt, so callers
// have one failure case to handle.
std::optional<Json> decodeObject(const QByteArray& bytes) {
  if (bytes.trimmed().isEmpty()) return std::nullopt;
  try {
    std::optional<Json> j = base::parseJson(bytes);
    if (j && j->is_object()) return j;
  } catch (...) {
  }
  return std::nullopt;
}

}  // namespace

Json pageEditorImageToJson(const PdfImageItem& image) {
  Json j = image.toJson();
  // Rounds the JSON only; the picture in memory keeps its full precision until it is read back.
  for (const char* k : {"x", "y", "width", "height"}) j[k] = round1(j[k].get<double>());
  if (!image.cloudUrl) j.erase("cloudUrl");
  return j;
}

PdfImageItem pageEditorImageFromJson(const Json& json) {
  PdfImageItem i = PdfImageItem::fromJson(json);
  // Only an absent or null size gets the default; a stored 0 is left as fromJson read it.
  if (missing(json, "width")) i.width = 240;
  if (missing(json, "height")) i.height = 180;
  return i;
}

Json buildPageEditorFile(const QString& itemId, const PdfAnnotationSet& set, base::Timestamp now) {
  Json strokes = Json::array(), notes = Json::array(), masks = Json::array(), images = Json::array();
  for (const StrokePtr& s : set.strokes) strokes.push_back(s->toJson());
  for (const PdfStickyNote& n : set.notes) notes.push_back(n.toJson());
  for (const PdfMaskRect& m : set.masks) masks.push_back(m.toJson());
  for (const PdfImageItem& i : set.images) images.push_back(pageEditorImageToJson(i));
  Json j = Json::object();
  j["itemId"] = base::toStd(itemId);
  // pullNewerCloudCopy parses this text to decide which copy is newer, so its format must stay one
  // that Timestamp::parse accepts.
  j["updatedAt"] = base::toStd(now.toLocalIso8601());
  j["strokes"] = std::move(strokes);
  j["notes"] = std::move(notes);
  j["masks"] = std::move(masks);
  j["images"] = std::move(images);
  return j;
}

PdfAnnotationSet readPageEditorFile(const Json& file, base::Timestamp now) {
  // The shared reader takes strokes, masks and notes; the pictures have this file's defaults.
  Json rest = file;
  // Checked before the erase by key, so that a wrong top-level type is reported as PdfRecordError
  // and not as an error of the JSON library.
  if (!rest.is_object()) throw PdfRecordError("the annotations are not a JSON object");
  rest.erase("images");
  PdfAnnotationSet set = applyPayload(rest, now);
  const auto it = file.find("images");
  if (it != file.end() && !it->is_null()) {
    if (!it->is_array()) throw PdfRecordError("\"images\" is not a list");
    for (const Json& j : *it) set.images.push_back(pageEditorImageFromJson(j));
  }
  return set;
}

PdfPageEditorStore::PdfPageEditorStore(base::Lane& lane, QString folder, notes::CloudStorageService* cloud)
    : folder_(std::move(folder)), cloud_(cloud), writer_(lane) {}

PdfPageEditorStore::~PdfPageEditorStore() {
  // The scope is closed while the writer still exists, because its tasks use this store and can
  // queue writes on it.
  background_.close();
  writer_.drain();
}

QString PdfPageEditorStore::filePath(const QString& itemId) const {
  // Ids may come from server data: one path component, never a way out of the folder.
  return QDir(folder_).filePath(PdfScrollAnnotationStore::fileStem(itemId) + QStringLiteral(".json"));
}

base::Task<PdfPageEditorStore::SaveResult> PdfPageEditorStore::save(QString itemId, PdfAnnotationSet set, bool push) {
  SaveResult result;
  result.file = buildPageEditorFile(itemId, set, now());
  const QByteArray bytes = base::dumpJson(result.file);
  // The work runs on the lane, so it captures copies and does not reach into the store's members.
  const QString folder = folder_;
  const QString path = filePath(itemId);
  const std::function<bool()> hook = beforeRename;
  // An empty string stands for success; that is why a failed write without a text of its own gets
  // a general one below.
  auto work = [folder, path, bytes, hook]() -> QString {
    if (!QDir().mkpath(folder)) return QStringLiteral("无法创建批注目录");
    QString error;
    base::AtomicWriteOptions options;
    options.beforeRename = hook;
    if (!base::writeFileAtomic(path, bytes, &error, options)) return error.isEmpty() ? QStringLiteral("写入失败") : error;
    return {};
  };
  QFuture<QString> writing = writer_.run(work);
  const QString error = co_await base::waitFor(writing);
  result.saved = error.isEmpty();
  result.error = error;
  if (!result.saved) {
    base::logLine(kLog + QStringLiteral("保存批注失败: ") + error);
    co_return result;
  }
  // The push reads the file again, so it has to follow the finished write. If a later save has
  // landed by then, that newer content is what goes up.
  if (push) pushLocalToCloud(itemId);
  co_return result;
}

void PdfPageEditorStore::saveInBackground(QString itemId, PdfAnnotationSet set) {
  // The lambda captures nothing and takes its data as parameters, which are kept in the coroutine
  // frame; captures would die with the lambda object while the task is still suspended.
  background_.spawn([](PdfPageEditorStore* self, QString id, PdfAnnotationSet s) -> base::Task<> {
    base::Task<SaveResult> saving = self->save(id, std::move(s), true);
    co_await std::move(saving);
  }(this, std::move(itemId), std::move(set)));
}

// A missing, empty, unreadable or malformed file gives the empty lists; an exception is logged and
// does not reach the caller.
Json PdfPageEditorStore::load(const QString& itemId) const {
  try {
    QFile file(filePath(itemId));
    if (file.exists() && file.size() > 0) {
      if (!file.open(QIODevice::ReadOnly)) throw std::runtime_error(file.errorString().toStdString());
      if (auto j = decodeObject(file.readAll())) return *j;
    }
  } catch (...) {
    base::logLine(kLog + QStringLiteral("加载批注失败: ") + base::describeException(std::current_exception()));
  }
  return emptyFile();
}

base::Task<bool> PdfPageEditorStore::pushNow(QString itemId, Json file) {
  if (!cloud_) co_return false;
  base::Task<bool> saving = cloud_->saveContent(QString::fromLatin1(kCloudBook), QString(), itemId, file);
  const bool ok = co_await std::move(saving);
  if (ok) base::logLine(kLog + QStringLiteral("大表批注已同步云端: ") + itemId);
  else base::logLine(kLog + QStringLiteral("大表批注云端上传未完成，本地副本已保留: ") + itemId);
  co_return ok;
}

// True means that an upload was started, not that it succeeded; pushNow logs the outcome.
bool PdfPageEditorStore::pushLocalToCloud(const QString& itemId) {
  QFile file(filePath(itemId));
  if (!file.exists() || file.size() == 0 || !file.open(QIODevice::ReadOnly)) return false;
  std::optional<Json> j = decodeObject(file.readAll());
  if (!j || !cloud_) return false;
  background_.spawn([](PdfPageEditorStore* self, QString id, Json data) -> base::Task<> {
    base::Task<bool> pushing = self->pushNow(id, data);
    co_await std::move(pushing);
  }(this, itemId, std::move(*j)));
  return true;
}

base::Task<std::optional<Json>> PdfPageEditorStore::pullNewerCloudCopy(QString itemId) {
  if (!cloud_) co_return std::nullopt;
  try {
    base::Task<std::optional<Json>> loading = cloud_->loadContent(QString::fromLatin1(kCloudBook), QString(), itemId);
    std::optional<Json> cloud = co_await std::move(loading);
    if (!cloud || !cloud->is_object()) co_return std::nullopt;
    const Json local = load(itemId);
    auto textAt = [](const Json& j) -> std::optional<QString> {
      const auto it = j.find("updatedAt");
      if (it == j.end() || it->is_null()) return std::nullopt;
      // Caught at the end of this method, so a wrong type is logged and the local file stays as it
      // is.
      if (!it->is_string()) throw std::runtime_error("updatedAt is not a text");
      return base::toQt(it->get<std::string>());
    };
    const std::optional<QString> cloudAt = textAt(*cloud);
    const std::optional<QString> localAt = textAt(local);
    if (!cloudAt) co_return std::nullopt;
    const std::optional<base::Timestamp> c = base::Timestamp::parse(*cloudAt);
    const std::optional<base::Timestamp> l = localAt ? base::Timestamp::parse(*localAt) : std::nullopt;
    // A cloud copy at 10:01 beats a local one at 10:00, while equal times keep the local file.
    // Without a readable local time the cloud copy wins even if its own time does not parse.
    const bool cloudWins = !l || (c && *c > *l);
    if (!cloudWins) co_return std::nullopt;
    QDir().mkpath(folder_);
    QString error;
    if (!base::writeFileAtomic(filePath(itemId), base::dumpJson(*cloud), &error)) throw std::runtime_error(error.toStdString());
    co_return cloud;
  } catch (...) {
    base::logLine(kLog + QStringLiteral("拉取云端批注失败: ") + base::describeException(std::current_exception()));
  }
  co_return std::nullopt;
}

}  // namespace hz::pdf
