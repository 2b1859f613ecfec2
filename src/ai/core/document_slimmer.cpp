#include "ai/core/document_slimmer.h"

#include "ai/core/pdf_text.h"
#include "base/await.h"
#include "base/lanes.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMetaObject>
#include <QPointer>
#include <QRegularExpression>

#include <zip.h>

#include <algorithm>
#include <memory>
#include <vector>

namespace hz::ai {
namespace {

const unsigned char kTinyPng[] = {
    0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A, 0x00, 0x00, 0x00, 0x0D, 0x49, 0x48, 0x44, 0x52, 0x00,
    0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x01, 0x08, 0x06, 0x00, 0x00, 0x00, 0x1F, 0x15, 0xC4, 0x89, 0x00,
    0x00, 0x00, 0x0D, 0x49, 0x44, 0x41, 0x54, 0x78, 0x9C, 0x63, 0x00, 0x01, 0x00, 0x00, 0x05, 0x00, 0x01,
    0x0D, 0x0A, 0x2D, 0xB4, 0x00, 0x00, 0x00, 0x00, 0x49, 0x45, 0x4E, 0x44, 0xAE, 0x42, 0x60, 0x82};

// Discards instead of closing, so an exception while entries are being queued drops the output
// without writing it.
struct ZipCloser {
  void operator()(zip_t* z) const {
    if (z) zip_discard(z);
  }
};
using ZipPtr = std::unique_ptr<zip_t, ZipCloser>;

[[noreturn]] void fail(const QString& what, const char* detail) {
  throw SlimError(QString(what + QStringLiteral(": ") + QString::fromUtf8(detail)).toStdString());
}

// Maps libzip's write progress (each entry an equal share) onto the bytes of the entries.
struct ByteProgress {
  // Must point to a callable function: stripSync() calls into this struct only when progress is
  // set.
  const DocumentSlimmer::Progress* report = nullptr;
  std::vector<qint64> startOf;  // bytes of the entries before entry i; last = total
  // Starts below zero so that a first report of 0 bytes still passes the forward-only check.
  qint64 last = -1;

  // With startOf {0, 100, 400} there are two entries. A fraction of 0.75 gives position 1.5, so
  // entry 1 is half done and 100 + 150 = 250 bytes are reported. At 1.0 the index is held at the
  // last entry and the share at 1, which gives 400.
  void at(double fraction) {
    const size_t n = startOf.size() - 1;
    if (n == 0) return;
    const double pos = std::clamp(fraction, 0.0, 1.0) * static_cast<double>(n);
    const size_t i = std::min(static_cast<size_t>(pos), n - 1);
    const double within = std::min(pos - static_cast<double>(i), 1.0);
    const qint64 done = startOf[i] + static_cast<qint64>(within * static_cast<double>(startOf[i + 1] - startOf[i]));
    emitDone(done);
  }
  void emitDone(qint64 done) {
    if (done <= last) return;  // forward only
    last = done;
    (*report)(done, startOf.back());
  }
};

void onZipProgress(zip_t*, double fraction, void* state) { static_cast<ByteProgress*>(state)->at(fraction); }

}  // namespace

bool DocumentSlimmer::isPdf(const QString& path) { return path.toLower().endsWith(QStringLiteral(".pdf")); }

bool DocumentSlimmer::isOfficeZip(const QString& path) {
  const QString lower = path.toLower();
  return lower.endsWith(QStringLiteral(".pptx")) || lower.endsWith(QStringLiteral(".docx")) ||
         lower.endsWith(QStringLiteral(".xlsx"));
}

// Matches from the start of the name: "ppt/media/image1.png" is heavy, "ppt/slides/slide1.xml" is
// not.
bool DocumentSlimmer::isHeavyPart(const QString& entryName) {
  static const QRegularExpression heavy(QStringLiteral("^(ppt|word|xl)/(media|embeddings)/"),
                                        QRegularExpression::CaseInsensitiveOption);
  return heavy.match(entryName).hasMatch();
}

bool DocumentSlimmer::isImageEntry(const QString& entryName) {
  static const QRegularExpression image(QStringLiteral("\\.(png|jpe?g|gif|bmp|tiff?|emf|wmf|svg|webp|jfif|heic)$"),
                                        QRegularExpression::CaseInsensitiveOption);
  return image.match(entryName).hasMatch();
}

// Wraps the static array without copying it. libzip does not copy the buffer either, so the bytes
// need static storage.
const QByteArray& DocumentSlimmer::placeholderPng() {
  static const QByteArray png = QByteArray::fromRawData(reinterpret_cast<const char*>(kTinyPng), sizeof kTinyPng);
  return png;
}

// Blocks until the copy is written, so it belongs on a worker. The input is opened read-only. On
// success the new file is left for the caller; nothing here deletes it.
DocumentSlimmer::Result DocumentSlimmer::stripSync(const QString& path, const QString& tempDir,
                                                   const Progress& progress) {
  Result result;
  result.before = QFileInfo(path).size();

  int code = 0;
  ZipPtr in(zip_open(QFile::encodeName(path).constData(), ZIP_RDONLY, &code));
  if (!in) {
    // A failed zip_open() returns no archive to ask for a message, so the text is built from the
    // error code.
    zip_error_t error;
    zip_error_init_with_code(&error, code);
    const QString text = QString::fromUtf8(zip_error_strerror(&error));
    zip_error_fini(&error);
    throw SlimError(QStringLiteral("无法读取压缩包 %1: %2").arg(QFileInfo(path).fileName(), text).toStdString());
  }

  if (!QDir().mkpath(tempDir)) throw SlimError(QStringLiteral("无法创建临时文件夹 %1").arg(tempDir).toStdString());
  // The original file name comes last, which keeps the extension: "a.pptx" becomes
  // "slim_<milliseconds>_a.pptx".
  result.path = QDir(tempDir).filePath(QStringLiteral("slim_%1_%2")
                                           .arg(QDateTime::currentMSecsSinceEpoch())
                                           .arg(QFileInfo(path).fileName()));
  const QByteArray outName = QFile::encodeName(result.path);
  ZipPtr out(zip_open(outName.constData(), ZIP_CREATE | ZIP_TRUNCATE, &code));
  if (!out) throw SlimError(QStringLiteral("无法写入 %1").arg(result.path).toStdString());

  ByteProgress bytes;
  bytes.report = &progress;
  // The leading 0 makes startOf one longer than the number of entries. Sizes 100, 0 and 300 give
  // {0, 100, 100, 400}.
  bytes.startOf.push_back(0);
  const QByteArray& png = placeholderPng();
  const zip_int64_t count = zip_get_num_entries(in.get(), 0);
  for (zip_int64_t i = 0; i < count; ++i) {
    zip_stat_t st;
    zip_stat_init(&st);
    if (zip_stat_index(in.get(), static_cast<zip_uint64_t>(i), ZIP_FL_ENC_RAW, &st) != 0) {
      fail(QStringLiteral("无法读取压缩包条目"), zip_strerror(in.get()));
    }
    // The name comes back as UTF-8 and is added again as UTF-8 below.
    const char* utf8Name = zip_get_name(in.get(), static_cast<zip_uint64_t>(i), ZIP_FL_ENC_GUESS);
    if (!utf8Name) fail(QStringLiteral("无法读取压缩包条目"), zip_strerror(in.get()));
    const QString name = QString::fromUtf8(utf8Name);
    // Skipped directories get no slot in startOf either, which keeps its indexes in step with the
    // entries of the output.
    if (name.endsWith(u'/')) continue;  // directories are implied by their entries

    zip_source_t* source = nullptr;
    qint64 size = 0;
    const bool heavy = isHeavyPart(name);
    if (heavy) {
      const bool image = isImageEntry(name);
      // The entry stays under its own name, so references to it from other parts still find
      // something. Images get the placeholder; other heavy parts, such as a video, become empty.
      // The final 0 tells libzip not to free the buffer.
      source = zip_source_buffer(out.get(), image ? png.constData() : nullptr, image ? png.size() : 0, 0);
      size = image ? png.size() : 0;
    } else {
      // The stored (compressed) bytes are copied as they are: nothing is inflated again.
      source = zip_source_zip(out.get(), in.get(), static_cast<zip_uint64_t>(i), ZIP_FL_COMPRESSED, 0, -1);
      size = (st.valid & ZIP_STAT_COMP_SIZE) ? static_cast<qint64>(st.comp_size) : 0;
    }
    if (!source) fail(QStringLiteral("无法复制条目 %1").arg(name), zip_strerror(out.get()));
    const zip_int64_t added = zip_file_add(out.get(), utf8Name, source, ZIP_FL_ENC_UTF_8);
    if (added < 0) {
      // The archive takes ownership of the source only when adding succeeds; after a failure it
      // has to be freed here.
      zip_source_free(source);
      fail(QStringLiteral("无法复制条目 %1").arg(name), zip_strerror(out.get()));
    }
    if (heavy) {
      // Stores the few placeholder bytes as they are instead of deflating them.
      zip_set_file_compression(out.get(), static_cast<zip_uint64_t>(added), ZIP_CM_STORE, 0);
      ++result.removed;
    }
    bytes.startOf.push_back(bytes.startOf.back() + size);
  }

  // libzip writes no file at all for an archive without entries.
  if (bytes.startOf.size() == 1) {
    // An archive that holds nothing but directories ends here too.
    throw SlimError(QStringLiteral("压缩包里没有文件: %1").arg(QFileInfo(path).fileName()).toStdString());
  }
  // The step of 0.001 limits callbacks to about one per 0.1% of progress.
  if (progress) zip_register_progress_callback_with_state(out.get(), 0.001, onZipProgress, nullptr, &bytes);
  // Released first because a successful zip_close() frees the handle, and ZipCloser would
  // otherwise free it again.
  zip_t* writing = out.release();
  if (zip_close(writing) != 0) {
    // A failed zip_close() leaves the archive open. Its message is read before zip_discard() frees
    // it, and then any output file is removed.
    const QString text = QString::fromUtf8(zip_strerror(writing));
    zip_discard(writing);
    QFile::remove(result.path);
    throw SlimError(QStringLiteral("无法写入 %1: %2").arg(result.path, text).toStdString());
  }
  // Makes sure the total is reported even if the last callback fell short; a repeat is dropped.
  // The total can be 0 when every entry became empty.
  if (progress) bytes.emitDone(bytes.startOf.back());
  result.after = QFileInfo(result.path).size();
  return result;
}

namespace {

// Without a progress function, forward stays empty and stripSync() registers no callback.
// Otherwise each report is queued to the application's thread and dropped if the context is null
// or already destroyed.
QFuture<DocumentSlimmer::Result> startStrip(const QString& path, const QString& tempDir, QObject* context,
                                            const DocumentSlimmer::Progress& progress, base::Lane* lane) {
  DocumentSlimmer::Progress forward;
  if (progress) {
    QPointer<QObject> target(context);
    forward = [target, progress](qint64 done, qint64 total) {
      // Posted to the application object, which outlives every worker; the target is checked
      // only on its own thread.
      QMetaObject::invokeMethod(
          QCoreApplication::instance(),
          [target, progress, done, total] {
            if (target) progress(done, total);
          },
          Qt::QueuedConnection);
    };
  }
  return base::runOn(lane, [path, tempDir, forward] { return DocumentSlimmer::stripSync(path, tempDir, forward); });
}

}  // namespace

base::Task<DocumentSlimmer::Result> DocumentSlimmer::stripOfficeMedia(QString path, QString tempDir, QObject* context,
                                                                       Progress progress, base::Lane* lane) {
  // A lane's future carries the worker's own error as it was thrown.
  QFuture<Result> work = startStrip(path, tempDir, context, progress, lane);
  Result result = co_await base::waitFor(std::move(work));
  co_return result;
}

// The path is copied into the worker's function, so the extraction does not depend on this
// coroutine's frame.
base::Task<QString> DocumentSlimmer::pdfToText(QString path, base::Lane* lane) {
  QFuture<QString> work = base::runOn(lane, [path] { return pdfPagesText(path); });
  QString text = co_await base::waitFor(std::move(work));
  co_return text;
}

}  // namespace hz::ai
