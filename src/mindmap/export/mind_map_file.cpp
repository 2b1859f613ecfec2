/*
 * Produces the text forms of a mind map, chooses names and paths for the files, and writes bytes
 * to disk. The text forms take a document text, the decoded root topic, or both; a text that does
 * not decode is replaced or passed through instead of failing. For a new local map, the typed
 * title goes through safeFileName and fileInFolder then checks the joined path. The format table,
 * the panel entries and the enumeration describe the same formats and have to change together.
 */
#include "mindmap/export/mind_map_file.h"

#include "base/atomic_file.h"
#include "base/json.h"
#include "base/json_depth.h"
#include "mindmap/model/mind_map_document.h"
#include "mindmap/model/node_ids.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QRegularExpression>

#include <sys/stat.h>

namespace hz::mindmap {

using base::Json;

namespace {

std::string utf8(const QString& s) { return s.toStdString(); }

// Bytes that are not valid UTF-8 come out as the replacement character; the default handler would
// throw and lose the whole export.
QString indented(const Json& json) { return QString::fromStdString(json.dump(2, ' ', false, Json::error_handler_t::replace)); }

// Visits a topic before its children, the root at depth 0. A topic whose cleaned title is empty
// writes neither heading nor note, yet its children still count one level deeper.
void writeMarkdown(const RavelNode& node, int depth, QString& out) {
  const QString title = MindMapExportService::cleanRichTextForMarkdown(node.text);
  if (!title.isEmpty()) {
    // Markdown has six heading levels: depth 0 gives one mark, depth 5 gives six, and depth 8
    // still gives six.
    out += QString(std::min(depth + 1, 6), QLatin1Char('#')) + QLatin1Char(' ') + title + QStringLiteral("\n\n");
    const QString content = node.content.trimmed();
    if (!content.isEmpty()) out += MindMapExportService::cleanRichTextForMarkdown(content) + QStringLiteral("\n\n");
  }
  for (const RavelNode& child : node.children) writeMarkdown(child, depth + 1, out);
}

}  // namespace

QString mapTitle(const QString& title, const RavelNode& root) {
  const QString trimmed = title.trimmed();
  if (!trimmed.isEmpty()) return trimmed;
  if (!root.text.isEmpty()) return root.text;
  return kDefaultMapTitle;
}

// When the text decodes, the file's content comes from `documentJson` and `root` serves only as a
// source for the title, so a change made to `root` alone does not reach the mindMap member.
QString MindMapExportService::generateQmindString(const QString& documentJson, const QString& title,
                                                  const RavelNode& root, const base::Timestamp& now) {
  std::optional<Json> document = base::parseDocumentJson(documentJson);
  if (!document) document = Json{{"rootNode", root.toJson()}};
  const QString name = mapTitle(title, root);
  Json wrapper = Json::object();
  wrapper["format"] = utf8(kQmindFormat);
  wrapper["version"] = utf8(kQmindVersion);
  wrapper["appName"] = utf8(kQmindAppName);
  wrapper["generator"] = utf8(kQmindGenerator);
  wrapper["exportedAt"] = utf8(now.toLocalIso8601());
  wrapper["meta"] = Json{{"title", utf8(name)}, {"bookTitle", ""}, {"chapterTitle", ""}, {"nodeTitle", utf8(name)}};
  wrapper["mindMap"] = std::move(*document);
  return indented(wrapper);
}

QString MindMapExportService::createInitialQmindString(const QString& title, const base::Timestamp& now, MindMapLayout layout) {
  const RavelNode root(newUniqueKeyId(), title);
  Json document = Json::object();
  document["rootNode"] = root.toJson();
  document["floatingNodes"] = Json::array();
  document["summaries"] = Json::array();
  document["layout"] = layoutName(layout);
  return generateQmindString(QString::fromUtf8(compactJsonText(document)), title, root, now);
}

QString MindMapExportService::generateJsonString(const QString& documentJson) {
  const std::optional<Json> document = base::parseDocumentJson(documentJson);
  return document ? indented(*document) : documentJson;
}

// An existing list is overwritten and a missing one is added. A document without an object as its
// rootNode comes back as the original text.
QString MindMapExportService::withoutStudyAnnotations(const QString& documentJson) {
  std::optional<Json> document = base::parseDocumentJson(documentJson);
  if (!document || !document->is_object()) return documentJson;
  auto root = document->find("rootNode");
  if (root == document->end() || !root->is_object()) return documentJson;
  // Depth first without recursion: a deep tree does not use up the stack.
  std::vector<Json*> pending{&*root};
  while (!pending.empty()) {
    Json* topic = pending.back();
    pending.pop_back();
    (*topic)["qeltAnnotations"] = Json::array();
    // The new member is added before this lookup and before pointers to the children are taken. No
    // children array grows afterwards, so the pointers in `pending` stay valid.
    auto children = topic->find("children");
    if (children == topic->end() || !children->is_array()) continue;
    for (Json& child : *children)
      if (child.is_object()) pending.push_back(&child);
  }
  try {
    return base::dumpJsonText(*document);
  } catch (...) {
    return documentJson;  // never fails the save: the whole map is written instead
  }
}

QString MindMapExportService::generateMarkdown(const RavelNode& root) {
  QString out;
  writeMarkdown(root, 0, out);
  qsizetype end = out.size();
  while (end > 0 && out.at(end - 1).isSpace()) --end;
  out.truncate(end);
  return out + QLatin1Char('\n');
}

// The order of the steps matters: bold and italic become marks first, because the last step
// removes whatever tags are left, including those two.
QString MindMapExportService::cleanRichTextForMarkdown(const QString& text) {
  if (text.isEmpty()) return text;
  // The backreference ties the closing tag to the opening one. The lazy group stops at the first
  // match, so two bold words in one line stay two separate runs.
  static const QRegularExpression bold(QStringLiteral("<(b|strong)>(.*?)</\\1>"),
                                       QRegularExpression::CaseInsensitiveOption |
                                           QRegularExpression::DotMatchesEverythingOption);
  static const QRegularExpression italic(QStringLiteral("<(i|em)>(.*?)</\\1>"),
                                         QRegularExpression::CaseInsensitiveOption |
                                             QRegularExpression::DotMatchesEverythingOption);
  static const QRegularExpression tag(QStringLiteral("<[^>]*>"));
  QString out = text;
  out.replace(bold, QStringLiteral("**\\2**"));
  out.replace(italic, QStringLiteral("*\\2*"));
  out.remove(tag);
  return out.trimmed();
}

// Rows are picked by the enumeration's value and must stay in its order: png has the value 2 and
// reads the third row.
const ExportFormatInfo& exportFormatInfo(MindMapExportFormat format) {
  static const ExportFormatInfo table[] = {
      {"qmind", QStringLiteral("衡知册思维簿"), QStringLiteral("qmind"), QStringLiteral("application/x-qelt-mindmap")},
      {"pdf", QStringLiteral("PDF 文档"), QStringLiteral("pdf"), QStringLiteral("application/pdf")},
      {"png", QStringLiteral("PNG 图片"), QStringLiteral("png"), QStringLiteral("image/png")},
      {"markdown", QStringLiteral("Markdown 笔记"), QStringLiteral("md"), QStringLiteral("text/markdown")},
      {"json", QStringLiteral("导图工程数据"), QStringLiteral("json"), QStringLiteral("application/json")},
  };
  return table[static_cast<int>(format)];
}

MindMapExportFormat exportFormatForKey(const QString& key) {
  // The bound is the number of formats and has to grow with the enumeration. Case counts: "md"
  // gives markdown, but "MD" matches nothing and gives pdf.
  for (int i = 0; i < 5; ++i) {
    const auto format = static_cast<MindMapExportFormat>(i);
    const ExportFormatInfo& info = exportFormatInfo(format);
    if (key == QLatin1String(info.name) || key == info.extension) return format;
  }
  return MindMapExportFormat::pdf;
}

const std::vector<PanelFormatEntry>& exportPanelFormats() {
  static const std::vector<PanelFormatEntry> entries = {
      {QStringLiteral("pdf"), QStringLiteral("PDF 文档 (*.pdf)"), QStringLiteral("pdf")},
      {QStringLiteral("qmind"), QStringLiteral("衡知册思维簿 (*.qmind)"), QStringLiteral("qmind")},
      {QStringLiteral("png"), QStringLiteral("PNG 高清图 (*.png)"), QStringLiteral("png")},
      {QStringLiteral("markdown"), QStringLiteral("Markdown 大纲 (*.md)"), QStringLiteral("md")},
      {QStringLiteral("json"), QStringLiteral("JSON 工程结构 (*.json)"), QStringLiteral("json")},
  };
  return entries;
}

// Relies on qmind being the second entry; reordering exportPanelFormats changes what this returns.
const PanelFormatEntry& qmindPanelFormat() { return exportPanelFormats()[1]; }

QString safeFileName(const QString& title) {
  QString out = title;
  for (QChar& c : out) {
    const char16_t u = c.unicode();
    if (u < 0x20 || u == 0x7F || u == u'\\' || u == u'/' || u == u':' || u == u'*' || u == u'?' || u == u'"' ||
        u == u'<' || u == u'>' || u == u'|') {
      c = QLatin1Char('_');
    }
  }
  // The loop leaves dots alone, and these two names stand for the folder itself and its parent;
  // ".." becomes "__".
  if (out == QLatin1String(".") || out == QLatin1String("..")) out.fill(QLatin1Char('_'));
  return out;
}

QString suggestedExportFileName(const QString& title, MindMapExportFormat format) {
  const QString trimmed = title.trimmed();
  QString name = safeFileName(trimmed.isEmpty() ? kDefaultMapTitle : trimmed);
  const QString ending = QLatin1Char('.') + exportFormatInfo(format).extension;
  // For pdf, "Plan.PDF" loses its last four characters and ends up as "Plan.pdf", not
  // "Plan.PDF.pdf".
  if (name.toLower().endsWith(ending)) name.chop(ending.size());
  return name + ending;
}

QString withExtension(const QString& path, MindMapExportFormat format) {
  const QString ending = QLatin1Char('.') + exportFormatInfo(format).extension;
  return path.toLower().endsWith(ending) ? path : path + ending;
}

std::optional<QString> fileInFolder(const QString& folder, const QString& fileName) {
  if (folder.isEmpty() || fileName.isEmpty()) return std::nullopt;
  // The check compares path texts after cleanPath has resolved ".."; links are not followed. In
  // "/a/b", the name "../c" cleans to "/a/c", whose parent is "/a", so nothing is returned.
  // "sub/c" fails too, its parent being "/a/b/sub".
  const QString dir = QDir::cleanPath(QDir(folder).absolutePath());
  const QString path = QDir::cleanPath(dir + QLatin1Char('/') + fileName);
  if (QFileInfo(path).absolutePath() != dir || QFileInfo(path).fileName() != fileName) return std::nullopt;
  return path;
}

bool writeExportFile(const QString& path, const QByteArray& bytes, QString* error) {
  QString target = path;
  // Replace what a link points to, not the link.
  const QFileInfo info(path);
  // A link whose target is missing has an empty canonical path; the link itself is then the
  // target.
  if (info.isSymLink() && !info.canonicalFilePath().isEmpty()) target = info.canonicalFilePath();
  struct stat st {};
  const bool existed = ::stat(QFile::encodeName(target).constData(), &st) == 0;
  base::AtomicWriteOptions options;
  // A random 32-bit number padded to eight hex digits, so that two writers rarely share a
  // temporary name: 42 gives ".0000002a.tmp".
  options.tmpSuffix = QStringLiteral(".%1.tmp").arg(QRandomGenerator::global()->generate(), 8, 16, QLatin1Char('0'));
  const QString tmp = target + options.tmpSuffix;
  // The old mode goes onto the temporary file before that file takes the target's name, so the
  // replacement does not first appear with other permissions. The mask drops the file type bits of
  // st_mode.
  options.beforeRename = [&] {
    return !existed || ::chmod(QFile::encodeName(tmp).constData(), st.st_mode & 07777) == 0;
  };
  if (base::writeFileAtomic(target, bytes, error, options)) return true;
  QFile::remove(tmp);
  return false;
}

// The file keeps the typed ending while the title loses it: "Plan.QMIND" gives the file
// "Plan.QMIND" and the title "Plan". Characters replaced in the file name stay in the title, so
// "a/b" is filed as "a_b.qmind".
std::optional<MindMapCreationConfig> localCreationConfig(const QString& directory, const QString& typedTitle) {
  QString title = typedTitle.trimmed();
  if (title.isEmpty()) title = QStringLiteral("未命名思维簿");
  const QString ending = QStringLiteral(".qmind");
  const QString fileName = title.toLower().endsWith(ending) ? title : title + ending;
  const auto path = fileInFolder(directory, safeFileName(fileName));
  if (!path) return std::nullopt;
  MindMapCreationConfig config;
  config.isLocal = true;
  config.title = title.toLower().endsWith(ending) ? title.chopped(ending.size()) : title;
  config.localFilePath = *path;
  return config;
}

MindMapCreationConfig cloudCreationConfig(const QString& typedTitle, const QString& folderName) {
  MindMapCreationConfig config;
  const QString title = typedTitle.trimmed();
  config.title = title.isEmpty() ? QStringLiteral("未命名思维簿") : title;
  config.folderName = folderName;
  return config;
}

}  // namespace hz::mindmap
