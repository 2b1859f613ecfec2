#pragma once

#include "base/time.h"
#include "mindmap/model/mind_map_layout.h"
#include "mindmap/model/ravel_node.h"

#include <QByteArray>
#include <QString>

#include <optional>
#include <vector>

namespace hz::mindmap {

// The wrapper members every .qmind file starts with.
inline const QString kQmindFormat = QStringLiteral("qmind");
inline const QString kQmindVersion = QStringLiteral("1.0");
inline const QString kQmindAppName = QStringLiteral("衡知册");
inline const QString kQmindGenerator = QStringLiteral("QELT Mind Map Core");
inline const QString kDefaultMapTitle = QStringLiteral("思维导图");

// The title a file is written under: `title` trimmed, else the root's text, else "思维导图".
QString mapTitle(const QString& title, const RavelNode& root);

// The text forms of a map. All functions are pure.
struct MindMapExportService {
  // The .qmind file around a document text (two-space indentation). A document text that
  // does not decode is replaced by a document holding only `root`.
  static QString generateQmindString(const QString& documentJson, const QString& title, const RavelNode& root,
                                     const base::Timestamp& now = base::Timestamp::now());
  // The .qmind file of a new map with one topic, `title`, in `layout`.
  static QString createInitialQmindString(const QString& title,
                                          const base::Timestamp& now = base::Timestamp::now(),
                                          MindMapLayout layout = MindMapLayout::treeRight);
  // The document indented by two spaces, or the text unchanged when it does not decode.
  static QString generateJsonString(const QString& documentJson);
  // The map's structure alone: every topic of the root's tree with an empty list of study
  // annotations (floating topics and the topics of summaries keep theirs), compact. The text
  // unchanged when it does not decode.
  static QString withoutStudyAnnotations(const QString& documentJson);
  // The tree as "#" headings with their notes.
  static QString generateMarkdown(const RavelNode& root);
  // Bold and italic tags as Markdown marks, every other tag removed.
  static QString cleanRichTextForMarkdown(const QString& text);
};

enum class MindMapExportFormat { qmind, pdf, png, markdown, json };

struct ExportFormatInfo {
  const char* name;  // the enumeration name, as format keys use it
  QString label;
  QString extension;  // without dot
  QString mimeType;
};
const ExportFormatInfo& exportFormatInfo(MindMapExportFormat format);
// The first format whose name or extension equals `key` ("md" and "markdown" both give
// markdown); pdf when none does.
MindMapExportFormat exportFormatForKey(const QString& key);

// A format entry of the host's save panel.
struct PanelFormatEntry {
  QString key;
  QString label;
  QString extension;
};
// The five entries of the export panel, in its order.
const std::vector<PanelFormatEntry>& exportPanelFormats();
const PanelFormatEntry& qmindPanelFormat();

struct MindMapExportResult {
  bool success = false;
  bool cancelled = false;
  std::optional<QString> path;
  std::optional<QString> fileName;
  MindMapExportFormat format = MindMapExportFormat::pdf;
  bool savedViaDialog = false;
  std::optional<QString> errorMessage;
};

// A file name from a title: "\", "/", ":", "*", "?", """, "<", ">", "|" and control characters
// become "_", and a name of dots alone ("." or "..") becomes underscores, so the name never
// leaves the folder it is put in.
QString safeFileName(const QString& title);
// The name the save dialog suggests: the safe name of the trimmed title (or "思维导图")
// without a repeated extension, plus the format's extension.
QString suggestedExportFileName(const QString& title, MindMapExportFormat format);
// `path` with the format's extension appended unless it already ends with it (any case).
QString withExtension(const QString& path, MindMapExportFormat format);
// `folder`/`fileName`, or none when the result would not lie directly in `folder`.
std::optional<QString> fileInFolder(const QString& folder, const QString& fileName);
// Writes an export or a .qmind file crash-safely (a temporary file, then a rename), keeping
// the permissions of a file it replaces.
bool writeExportFile(const QString& path, const QByteArray& bytes, QString* error = nullptr);

// The answer of the new-map dialog and of the new-document wizard's map branch.
struct MindMapCreationConfig {
  bool isLocal = false;
  QString title;
  std::optional<QString> folderName;     // cloud: the knowledge-base folder
  std::optional<QString> localFilePath;  // local: the file to create, ending in ".qmind"
};
// A local map in `directory`: the typed title trimmed (or "未命名思维簿"), the file named after
// it with ".qmind" (not doubled) and kept inside `directory`. None without a directory.
std::optional<MindMapCreationConfig> localCreationConfig(const QString& directory, const QString& typedTitle);
MindMapCreationConfig cloudCreationConfig(const QString& typedTitle, const QString& folderName);

}  // namespace hz::mindmap
