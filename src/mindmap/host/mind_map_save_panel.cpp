/*
 * Saves a map through the host's native save panel: asks for a path, produces the bytes and writes
 * them on a lane. The two entry coroutines report a result with success set, a result with
 * cancelled set, or nothing when the panel or the write threw a standard exception, which leaves
 * the caller free to try another way. The helpers signal failure by throwing, and the entry points
 * log it.
 */
#include "mindmap/host/mind_map_save_panel.h"

#include "base/await.h"
#include "base/lanes.h"
#include "base/log.h"
#include "channel/method_channel.h"
#include "mindmap/export/map_picture.h"

#include <QCborArray>
#include <QCborMap>

namespace hz::mindmap {

namespace {

QCborMap panelArguments(const SavePanelRequest& r) {
  QCborMap args;
  args.insert(QStringLiteral("dialogTitle"), r.dialogTitle);
  args.insert(QStringLiteral("defaultFileName"), r.defaultFileName);
  args.insert(QStringLiteral("initialFormatKey"), r.initialFormatKey);
  if (r.formatLabel) args.insert(QStringLiteral("formatLabel"), *r.formatLabel);
  QCborArray formats;
  for (const PanelFormatEntry& f : r.formats) {
    QCborMap entry;
    entry.insert(QStringLiteral("key"), f.key);
    entry.insert(QStringLiteral("label"), f.label);
    entry.insert(QStringLiteral("extension"), f.extension);
    formats.append(entry);
  }
  args.insert(QStringLiteral("formats"), formats);
  return args;
}

// A missing key and a value of another type both give nothing, so callers need no separate type
// check.
std::optional<QString> textOf(const QCborMap& map, const char* key) {
  const QCborValue v = map.value(QLatin1String(key));
  if (!v.isString()) return std::nullopt;
  return v.toString();
}

}  // namespace

// Tries the desktop channel first and the other one, with the same arguments, only when that call
// fails. An empty result means the panel was cancelled (a null answer, or one without a path);
// when neither channel succeeds it throws, so callers can tell the two apart. `messenger` is a
// reference used across the awaits and must outlive the task.
base::Task<std::optional<SavePanelAnswer>> showHostSavePanel(channel::BinaryMessenger& messenger,
                                                             SavePanelRequest request) {
  const QCborMap args = panelArguments(request);
  const QString method = QStringLiteral("showSavePanelWithFormats");
  channel::MethodChannel desktop(messenger, kDesktopSavePanelChannel);
  channel::MethodResult r = co_await desktop.call(method, args);
  if (!r.isSuccess()) {
    channel::MethodChannel other(messenger, kMacSavePanelChannel);
    r = co_await other.call(method, args);
  }
  if (!r.isSuccess()) {
    throw SavePanelUnavailable(r.isError() ? QString(r.errorCode + QStringLiteral(": ") + r.errorMessage).toStdString()
                                           : std::string("no save panel"));
  }
  if (r.value.isNull() || r.value.isUndefined()) co_return std::nullopt;
  if (!r.value.isMap()) throw SavePanelUnavailable("unexpected save panel answer");
  const QCborMap map = r.value.toMap();
  const std::optional<QString> path = textOf(map, "path");
  if (!path || path->isEmpty()) co_return std::nullopt;
  co_return SavePanelAnswer{*path, textOf(map, "format"), textOf(map, "fileName")};
}

// The text formats work without a drawing. For pdf and png, a null `drawing` or an empty picture
// throws, so that no empty file is written as if the export had worked.
QByteArray exportBytes(MindMapExportFormat format, const QString& documentJson, const QString& title,
                       const RavelNode& root, bool dark, const MapDrawing* drawing) {
  switch (format) {
    case MindMapExportFormat::qmind:
      return MindMapExportService::generateQmindString(documentJson, title, root).toUtf8();
    case MindMapExportFormat::pdf: {
      if (!drawing) throw std::runtime_error("没有可导出的导图画面");
      QByteArray pdf = generatePdfBytes(*drawing, root.text);
      if (pdf.isEmpty()) throw std::runtime_error("PDF 生成失败");
      return pdf;
    }
    case MindMapExportFormat::png: {
      if (!drawing) throw std::runtime_error("没有可导出的导图画面");
      QByteArray png = generatePngBytes(dark, *drawing);
      if (png.isEmpty()) throw std::runtime_error("PNG 生成失败");
      return png;
    }
    case MindMapExportFormat::markdown:
      return MindMapExportService::generateMarkdown(root).toUtf8();
    case MindMapExportFormat::json:
      return MindMapExportService::generateJsonString(documentJson).toUtf8();
  }
  return {};
}

// Path and bytes are taken by value because the coroutine and its job can outlast the caller's own
// variables. The job returns the error text and empty means success, which is why a failure
// without a message is given one.
base::Task<> writeExportFileAsync(base::Lane* lane, QString path, QByteArray bytes) {
  QFuture<QString> written = base::runOn(lane, [path, bytes]() {
    QString e;
    if (writeExportFile(path, bytes, &e)) return QString();
    return e.isEmpty() ? QString(QStringLiteral("无法写入 ") + path) : e;
  });
  const QString error = co_await base::waitFor(std::move(written));
  if (!error.isEmpty()) throw std::runtime_error(error.toStdString());
}

base::Task<std::optional<MindMapExportResult>> exportDirectlyViaDesktopSavePanel(
    channel::BinaryMessenger& messenger, base::Lane* lane, bool dark, QString documentJson, QString title, RavelNode root,
    std::shared_ptr<const MapDrawing> drawing) {
  const QString safeName = safeFileName(mapTitle(title, root));
  try {
    SavePanelRequest request;
    request.dialogTitle = QStringLiteral("导出思维导图");
    request.defaultFileName = safeName;
    request.initialFormatKey = QStringLiteral("pdf");
    request.formats = exportPanelFormats();
    const std::optional<SavePanelAnswer> answer = co_await showHostSavePanel(messenger, std::move(request));
    MindMapExportResult result;
    result.savedViaDialog = true;
    if (!answer) {
      result.cancelled = true;
      result.format = MindMapExportFormat::pdf;
      co_return result;
    }
    // An answer without a format counts as pdf, and so does an unknown key. The path is used as
    // the panel gave it; no extension is added here.
    result.format = exportFormatForKey(answer->format.value_or(QStringLiteral("pdf")));
    // `safeName` is passed as the title, so the metadata of a .qmind export carries the cleaned
    // name: "a/b" is stored as "a_b".
    QByteArray bytes = exportBytes(result.format, documentJson, safeName, root, dark, drawing.get());
    co_await writeExportFileAsync(lane, answer->path, std::move(bytes));
    result.success = true;
    result.path = answer->path;
    result.fileName = answer->fileName.value_or(safeName);
    co_return result;
  } catch (const std::exception& e) {
    // A failed render or write ends here as well as a missing panel; the empty result below does
    // not tell them apart.
    base::logLine(QStringLiteral("[DesktopSavePanel] 原生通道未就绪，自动降级备用对话框: ") + QString::fromUtf8(e.what()));
  }
  co_return std::nullopt;
}

base::Task<std::optional<MindMapExportResult>> saveQmindViaDesktopSavePanel(channel::BinaryMessenger& messenger,
                                                                            base::Lane* lane, QString documentJson, QString title,
                                                                            RavelNode root, QByteArray* fallbackBytes) {
  const QString safeName = safeFileName(mapTitle(title, root));
  // Built before the panel opens, so the bytes are at hand for `fallbackBytes` if the panel or the
  // write fails.
  const QByteArray bytes = MindMapExportService::generateQmindString(documentJson, safeName, root).toUtf8();
  try {
    SavePanelRequest request;
    request.dialogTitle = QStringLiteral("另存为思维簿工程 (*.qmind)");
    request.defaultFileName = safeName + QStringLiteral(".qmind");
    request.initialFormatKey = QStringLiteral("qmind");
    request.formatLabel = QStringLiteral("文件格式:");
    request.formats = {qmindPanelFormat()};
    const std::optional<SavePanelAnswer> answer = co_await showHostSavePanel(messenger, std::move(request));
    MindMapExportResult result;
    result.format = MindMapExportFormat::qmind;
    result.savedViaDialog = true;
    if (!answer) {
      result.cancelled = true;
      co_return result;
    }
    // A chosen "Map" becomes "Map.qmind", while "Map.QMIND" stays as it is.
    const QString path = withExtension(answer->path, MindMapExportFormat::qmind);
    // Passed as a copy, not moved: `bytes` is needed again below when the write throws.
    co_await writeExportFileAsync(lane, path, bytes);
    result.success = true;
    result.path = path;
    result.fileName = answer->fileName.value_or(safeName + QStringLiteral(".qmind"));
    co_return result;
  } catch (const std::exception& e) {
    base::logLine(QStringLiteral("saveQmindViaDesktopSavePanel native channel error: ") + QString::fromUtf8(e.what()));
  }
  if (fallbackBytes) *fallbackBytes = bytes;
  co_return std::nullopt;
}

}  // namespace hz::mindmap
