// POST /api/parse_document: the text of an uploaded document, read with the client's own
// libraries (poppler for PDF, libzip and Qt's XML reader for Office packages), with the
// headings and lists the document carries.
#include "backend_auth.h"
#include "backend_llm.h"
#include "backend_llm_provider.h"

#include "backend_document_text.h"

#include <QString>

#include <algorithm>
#include <chrono>
#include <memory>
#include <stdexcept>
#include <thread>

namespace hzb {

namespace {

std::string lowerExtension(const std::string& name) {
  const auto dot = name.rfind('.');
  if (dot == std::string::npos) return {};
  std::string ext = name.substr(dot);
  std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return ext;
}

// Invalid UTF-8 becomes U+FFFD: the JSON writer refuses it.
std::string cleanUtf8(const std::string& bytes) {
  return QString::fromUtf8(bytes.data(), static_cast<qsizetype>(bytes.size())).toStdString();
}

// The body in pieces with pauses in between, after the head went out at once.
void sendSlowly(httplib::Response& res, std::string body) {
  res.status = 200;
  auto text = std::make_shared<std::string>(std::move(body));
  res.set_chunked_content_provider("application/json", [text](size_t offset, httplib::DataSink& sink) {
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    const size_t piece = std::max<size_t>(1, text->size() / 8 + 1);
    const size_t n = std::min(piece, text->size() - offset);
    if (n > 0 && !sink.write(text->data() + offset, n)) return false;
    if (offset + n >= text->size()) sink.done();
    return true;
  });
}

}  // namespace

void registerParseRoutes(httplib::Server& server, Context& ctx) {
  const bool logRequests = ctx.config().testRoutes;
  // Reading a document holds no database lock.
  server.Post("/api/parse_document", unlocked(ctx, [&ctx, logRequests](const httplib::Request& req, httplib::Response& res) {
    const bool hasFile = req.has_file("file");
    const httplib::MultipartFormData file = hasFile ? req.get_file_value("file") : httplib::MultipartFormData{};
    if (logRequests) {
      const std::string summary =
          Json{{"filename", cleanUtf8(file.filename)}, {"size", file.content.size()}}.dump();
      logAiRequest(ctx, req, &summary);
    }
    std::string user;
    if (!admitAiCaller(ctx, req, res, true, &user)) return;
    if (!hasFile) return sendJson(res, 400, Json{{"error", "a file part named file is required"}});
    if (file.content.size() > kLargestDocument) return sendJson(res, 413, Json{{"error", "file too large"}});

    const std::string ext = lowerExtension(file.filename);
    const bool plain = ext == ".txt" || ext == ".md";
    // Fault markers in the text of a plain file.
    std::string content = file.content;
    const std::vector<std::string> markers = plain ? takeMarkers(content) : std::vector<std::string>{};
    if (hasMarker(markers, "500")) return sendJson(res, 500, Json{{"error", "stand-in failure"}});
    if (hasMarker(markers, "413")) return sendJson(res, 413, Json{{"error", "file too large"}});
    if (hasMarker(markers, "SLOWHEAD")) std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    if (hasMarker(markers, "EMPTY")) return sendJson(res, 200, Json::object());

    std::string text;
    // The reading frees its worker once its time is up.
    DocumentLimits limits;
    limits.largestPageCount = static_cast<std::size_t>(ctx.config().documentPages);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(ctx.config().documentSeconds);
    limits.expired = [deadline] { return std::chrono::steady_clock::now() >= deadline; };
    try {
      if (plain) text = cleanUtf8(content);
      else if (ext == ".pdf") text = pdfDocumentText(content, limits);
      else if (ext == ".docx" || ext == ".pptx" || ext == ".xlsx") text = officeDocumentText(content, ext, kLargestDocument);
      else return sendJson(res, 415, Json{{"error", "unsupported file type: " + cleanUtf8(ext)}});
    } catch (const DocumentTooLarge&) {
      return sendJson(res, 413, Json{{"error", "file too large"}});
    } catch (const DocumentTooManyPages& e) {
      return sendJson(res, 422, Json{{"error", e.what()}});
    } catch (const DocumentOverBudget&) {
      return sendJson(res, 503, Json{{"error", "文档解析超过 " + std::to_string(ctx.config().documentSeconds) + " 秒，已停止，请拆分后再上传"}});
    } catch (const std::exception& e) {
      return sendJson(res, 422, Json{{"error", std::string("cannot read the document: ") + e.what()}});
    }
    const Json body{{"text", text}};
    if (hasMarker(markers, "SLOWBODY")) return sendSlowly(res, body.dump());
    sendJson(res, 200, body);
  }));
}

}  // namespace hzb
