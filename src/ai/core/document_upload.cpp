// The first step of a document import: the document's text, from the parse route or, for a
// PDF too large to upload, read on this computer.
#include "ai/core/ai_gateway.h"
#include "ai/core/document_slimmer.h"
#include "ai/core/import_progress.h"
#include "base/json.h"
#include "base/log.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QRegularExpression>

#include <cmath>

namespace hz::ai {

namespace {

using namespace std::chrono_literals;

// Reads the exception text as UTF-8, which is how fail() stores it, so Chinese messages come
// through intact in the log.
QString describe(const std::exception& e) { return QString::fromUtf8(e.what()); }

[[noreturn]] void fail(const QString& message) { throw std::runtime_error(message.toStdString()); }

// Removes the slimmed copy however the upload ends, also when its page is closed meanwhile.
struct SlimCopy {
  // Stays empty until a copy exists, so uploads of the original file delete nothing.
  QString path;
  ~SlimCopy() {
    if (!path.isEmpty()) QFile::remove(path);
  }
};

// Whether extracted PDF text holds anything beyond page markers and blanks (a scan does not).
bool hasReadableText(QString text) {
  // The markers go first: their digits and dashes would otherwise count as text. "--- Page 1 ---"
  // followed by blank lines leaves nothing and reads as a scan.
  static const QRegularExpression markers(QStringLiteral("--- Page \\d+ ---"));
  static const QRegularExpression blanks(QStringLiteral("\\s+"));
  text.remove(markers);
  text.remove(blanks);
  return !text.isEmpty();
}

}  // namespace

// Kilobytes are rounded to whole numbers and megabytes keep one decimal: 1536 bytes give "2KB",
// 1048576 bytes give "1.0MB".
QString MedicalAiParserService::formatSize(qint64 bytes) {
  if (bytes < 1048576) return QString::number(std::llround(static_cast<double>(bytes) / 1024.0)) + QStringLiteral("KB");
  return QString::number(static_cast<double>(bytes) / 1048576.0, 'f', 1) + QStringLiteral("MB");
}

// Returns early with locally read text for an oversized PDF; every other document goes through the
// upload, an oversized office package as a slimmed copy. Failures are logged once at the bottom
// and rethrown to the caller.
base::Task<QString> MedicalAiParserService::uploadAndParseDocument(QString filePath, QString fileName,
                                                                   ImportProgress* progress) {
  // The progress object may be deleted while this coroutine is suspended, so it is tested again
  // before each use.
  const QPointer<ImportProgress> shown(progress);
  if (shown) shown->enter(ImportPhase::Upload, 15s, QStringLiteral("正在上传文档…"));
  // Declared outside the try block, so the copy outlives the whole upload and is removed when the
  // coroutine's frame goes.
  SlimCopy slim;
  try {
    QString uploadPath = filePath;
    const QFileInfo info(filePath);
    if (!info.exists()) {
      // An absent file only skips the size check here; the upload is still attempted with the
      // original path.
      base::logLine(QStringLiteral("读取文件大小失败，跳过本地体积检查: ") + QStringLiteral("文件不存在: ") + fileName);
    } else if (const qint64 size = info.size(); size > deps_.limits.uploadCapBytes) {
      const QString sizeText = formatSize(size);
      if (DocumentSlimmer::isPdf(filePath)) {
        if (shown) shown->setLabel(QStringLiteral("文件 %1 超过 50MB，正在本地提取文字（不含图片）…").arg(sizeText));
        // This branch ends before the consent check, as the text is read on this computer and
        // nothing is uploaded here.
        const QString text = co_await DocumentSlimmer::pdfToText(filePath, deps_.lane);
        if (!hasReadableText(text))
          fail(QStringLiteral("这份 PDF 是扫描图片，本地提取不到文字，且超过 50MB 无法上传识别。"));
        if (shown) shown->report(QStringLiteral("已在本地提取 %1 字").arg(text.size()), 1.0);
        co_return text;
      }
      if (!DocumentSlimmer::isOfficeZip(filePath)) {
        fail(QStringLiteral("文件 %1，超过 50MB 上限。\n老格式（.ppt/.doc）无法在本地去图，请另存为 .pptx/.docx 后再导入，"
                            "或用“压缩图片”另存一份。")
                 .arg(sizeText));
      }
      if (shown) shown->setLabel(QStringLiteral("文件 %1 超过 50MB，正在本地去掉图片…").arg(sizeText));
      const QString tempDir = deps_.tempDir.isEmpty() ? QDir::tempPath() : deps_.tempDir;
      const DocumentSlimmer::Result stripped =
          co_await DocumentSlimmer::stripOfficeMedia(filePath, tempDir, nullptr, {}, deps_.lane);
      // Recorded before the size check below, so a copy that is still too large is removed when
      // that check throws.
      slim.path = stripped.path;
      base::logLine(QStringLiteral("本地去图：%1 → %2（替换 %3 个图片/媒体文件）")
                        .arg(formatSize(stripped.before), formatSize(stripped.after))
                        .arg(stripped.removed));
      // Strictly greater, as for the original: a copy of exactly the cap is uploaded.
      if (stripped.after > deps_.limits.uploadCapBytes) {
        fail(QStringLiteral("去掉图片后仍有 %1，超过 50MB 上限。\n可以把文档拆成几份分别导入。").arg(formatSize(stripped.after)));
      }
      uploadPath = stripped.path;
      if (shown) {
        shown->setLabel(QStringLiteral("已去掉图片（%1 → %2），正在上传…")
                            .arg(formatSize(stripped.before), formatSize(stripped.after)));
      }
    }

    // The whole document leaves the machine here: only with the account's consent.
    bool allowed = false;
    // An unset callback, a refusal and an exception all leave the upload forbidden.
    try {
      allowed = deps_.consentAllowed && deps_.consentAllowed();
    } catch (...) {
      allowed = false;
    }
    if (!allowed) throw AiPrivacyNotAllowedException();
    if (!deps_.transport) fail(QStringLiteral("没有可用的网络连接"));

    net::UploadRequest request;
    request.url = QUrl(url(QStringLiteral("/api/parse_document")));
    const std::optional<QString> token = deps_.accessToken ? deps_.accessToken() : std::nullopt;
    if (token && !token->isEmpty()) request.headers.append({"Authorization", "Bearer " + token->toUtf8()});
    request.fileName = fileName;
    request.filePath = uploadPath;
    request.headTimeoutMs = deps_.limits.uploadHeadTimeoutMs;
    // Holds its own guarded pointer, since the transport may call it after the progress object is
    // gone. A total that is zero or unknown is skipped, which also avoids a division by zero.
    request.progress = [shown](qint64 sent, qint64 total) {
      if (!shown || total <= 0) return;
      const QString label = sent < total ? QStringLiteral("正在上传文档 %1%").arg(sent * 100 / total)
                                         : QStringLiteral("上传完成，服务器正在提取文字…");
      // Sending fills the first 0.8 and the rest is left for the server's extraction: 50 of 100
      // bytes show 50% in the label but report 0.4.
      shown->report(label, static_cast<double>(sent) * 0.8 / static_cast<double>(total));
    };
    const net::HttpResponse response = co_await deps_.transport->upload(std::move(request));
    // Checked before the status, which means nothing without a reply.
    if (response.networkError) {
      if (response.timedOut) fail(QStringLiteral("文档上传与解析超时，请检查网络连接后重试。"));
      fail(response.errorText);
    }
    // Must come before the general status check, which would hide the advice on shrinking the
    // file.
    if (response.status == 413) {
      fail(QStringLiteral("文件超过服务器允许的大小（上限 50MB）。\n如果是 PPT，用“压缩图片”另存一份通常能小很多。"));
    }
    if (response.status != 200) {
      fail(QStringLiteral("文件解析失败 (%1): %2").arg(response.status).arg(QString::fromUtf8(response.body)));
    }
    const std::optional<base::Json> json = base::parseJson(response.body);
    if (!json || !json->is_object()) fail(QStringLiteral("文件解析结果不是 JSON 对象"));
    QString text;
    // An absent or null "text" is no error: the caller gets an empty string.
    if (json->contains("text") && !(*json)["text"].is_null()) text = base::jsonValueText((*json)["text"]);
    if (shown) shown->report(QStringLiteral("文字提取完成"), 1.0);
    co_return text;
  } catch (const std::exception& e) {
    base::logLine(QStringLiteral("❌ 文件上传/解析失败: ") + describe(e));
    throw;
  }
}

}  // namespace hz::ai
