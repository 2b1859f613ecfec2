// POST /api/parse_document: the text of an uploaded document, read with the client's own
// libraries (poppler for PDF, libzip and Qt's XML reader for Office packages).
#include "backend_auth.h"
#include "backend_llm.h"
#include "backend_llm_provider.h"

#include "ai/core/pdf_text.h"

#include <QByteArray>
#include <QString>
#include <QTemporaryFile>
#include <QXmlStreamReader>

#include <zip.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <stdexcept>
#include <thread>

namespace hzb {

namespace {

// The largest upload the route reads, as the hosted backend.
constexpr std::size_t kLargestDocument = 52428800;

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

// The text of one Office XML part: runs of text ("t" elements), a line per paragraph,
// shared string or table row.
QString xmlText(const QByteArray& xml) {
  QXmlStreamReader reader(xml);
  QString out;
  while (!reader.atEnd()) {
    const auto token = reader.readNext();
    if (token == QXmlStreamReader::StartElement) {
      const auto name = reader.name();
      if (name == u"t") out += reader.readElementText(QXmlStreamReader::IncludeChildElements);
      else if (name == u"tab") out += u'\t';
      else if (name == u"br") out += u'\n';
    } else if (token == QXmlStreamReader::EndElement) {
      const auto name = reader.name();
      if ((name == u"p" || name == u"si" || name == u"row") && !out.endsWith(u'\n') && !out.isEmpty()) out += u'\n';
    }
  }
  if (reader.hasError()) throw std::runtime_error("broken XML part: " + reader.errorString().toStdString());
  return out;
}

struct ZipCloser {
  void operator()(zip_t* z) const {
    if (z) zip_discard(z);
  }
};

// The number in "ppt/slides/slide12.xml" style names, for slide order.
int partNumber(const std::string& name, const std::string& prefix) {
  if (name.rfind(prefix, 0) != 0 || name.size() < prefix.size() + 5 || name.substr(name.size() - 4) != ".xml") return -1;
  const std::string digits = name.substr(prefix.size(), name.size() - prefix.size() - 4);
  if (digits.empty() || !std::all_of(digits.begin(), digits.end(), [](unsigned char c) { return std::isdigit(c); }))
    return -1;
  return std::stoi(digits);
}

// The text parts of a .docx, .pptx or .xlsx package, in reading order.
std::string officeText(const std::string& bytes, const std::string& ext) {
  zip_error_t error;
  zip_error_init(&error);
  zip_source_t* source = zip_source_buffer_create(bytes.data(), bytes.size(), 0, &error);
  if (!source) throw std::runtime_error("cannot read the package");
  std::unique_ptr<zip_t, ZipCloser> archive(zip_open_from_source(source, ZIP_RDONLY, &error));
  if (!archive) {
    zip_source_free(source);
    const std::string text = zip_error_strerror(&error);
    zip_error_fini(&error);
    throw std::runtime_error("not an Office package: " + text);
  }
  std::vector<std::pair<int, std::string>> parts;
  const zip_int64_t count = zip_get_num_entries(archive.get(), 0);
  for (zip_int64_t i = 0; i < count; ++i) {
    const char* raw = zip_get_name(archive.get(), static_cast<zip_uint64_t>(i), 0);
    if (!raw) continue;
    const std::string name = raw;
    if (ext == ".docx" && name == "word/document.xml") parts.push_back({0, name});
    if (ext == ".pptx") {
      const int n = partNumber(name, "ppt/slides/slide");
      if (n >= 0) parts.push_back({n, name});
    }
    if (ext == ".xlsx") {
      if (name == "xl/sharedStrings.xml") parts.push_back({-1, name});
      const int n = partNumber(name, "xl/worksheets/sheet");
      if (n >= 0) parts.push_back({n, name});
    }
  }
  std::sort(parts.begin(), parts.end());
  QString out;
  for (const auto& [order, name] : parts) {
    zip_stat_t st;
    zip_stat_init(&st);
    if (zip_stat(archive.get(), name.c_str(), 0, &st) != 0 || !(st.valid & ZIP_STAT_SIZE))
      throw std::runtime_error("cannot read " + name);
    QByteArray xml(static_cast<qsizetype>(st.size), Qt::Uninitialized);
    std::unique_ptr<zip_file_t, int (*)(zip_file_t*)> file(zip_fopen(archive.get(), name.c_str(), 0), zip_fclose);
    if (!file || zip_fread(file.get(), xml.data(), st.size) != static_cast<zip_int64_t>(st.size))
      throw std::runtime_error("cannot read " + name);
    const QString text = xmlText(xml).trimmed();
    if (text.isEmpty()) continue;
    if (!out.isEmpty()) out += QStringLiteral("\n\n");
    out += text;
  }
  return out.toStdString();
}

std::string pdfText(const std::string& bytes) {
  QTemporaryFile file;
  if (!file.open() || file.write(bytes.data(), static_cast<qint64>(bytes.size())) != static_cast<qint64>(bytes.size()) ||
      !file.flush())
    throw std::runtime_error("cannot keep the upload");
  return hz::ai::pdfPagesText(file.fileName()).toStdString();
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
    try {
      if (plain) text = cleanUtf8(content);
      else if (ext == ".pdf") text = pdfText(content);
      else if (ext == ".docx" || ext == ".pptx" || ext == ".xlsx") text = officeText(content, ext);
      else return sendJson(res, 415, Json{{"error", "unsupported file type: " + cleanUtf8(ext)}});
    } catch (const std::exception& e) {
      return sendJson(res, 422, Json{{"error", std::string("cannot read the document: ") + e.what()}});
    }
    const Json body{{"text", text}};
    if (hasMarker(markers, "SLOWBODY")) return sendSlowly(res, body.dump());
    sendJson(res, 200, body);
  }));
}

}  // namespace hzb
