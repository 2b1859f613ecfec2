// Any bytes as a PDF's annotation file, of the current or the older layout: loaded as the
// reader loads it, applied, and an older layout converted to page points; never a crash.
#include "base/json.h"
#include "base/lanes.h"
#include "base/time.h"
#include "pdf/core/pdf_annotation_models.h"
#include "pdf/core/pdf_scroll_annotation_store.h"

#include <QFile>
#include <QGuiApplication>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>
#include <memory>

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  static std::unique_ptr<QGuiApplication> app = std::make_unique<QGuiApplication>(*argc, *argv);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static QTemporaryDir dir;
  static hz::base::Lane lane(QStringLiteral("annotations"), 1);
  static hz::pdf::PdfScrollAnnotationStore store(lane, dir.filePath(QStringLiteral("annotations")), nullptr);
  static const QString key = QStringLiteral("lecture.pdf");
  static const bool made = dir.isValid() && QDir().mkpath(store.folder());
  if (!made) return 0;
  {
    QFile f(store.filePath(key));
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) return 0;
    f.write(reinterpret_cast<const char*>(data), qint64(size));
  }
  const hz::pdf::PdfScrollAnnotationLoad loaded = store.load(key);
  if (!loaded.map) return 0;
  const hz::base::Timestamp now = hz::base::Timestamp::now();
  try {
    if (loaded.needsMigration) {
      const hz::base::Json converted = hz::pdf::migrateLegacyScrollAnnotations(
          *loaded.map, {QRectF(0, 0, 600, 800), QRectF(0, 804, 600, 800)}, {QSizeF(600, 800), QSizeF(612, 792)},
          QStringLiteral("2026-01-01T00:00:00.000"));
      (void)hz::pdf::applyPayload(converted, now);
    } else {
      (void)hz::pdf::applyPayload(*loaded.map, now);
    }
  } catch (const std::exception&) {
    // A record of the wrong shape: the reader opens empty and keeps the file aside.
  }
  (void)loaded.legacyRaw();
  return 0;
}
