#pragma once

// The rules behind the workspace's source pane and its adding flows: which files count, the
// queued entry of a picked file, the default title of pasted text, the mind-map picker's
// keys, subjects, filter and refresh, the pane's split, the type tiles and the link rule.
#include "assistant/notebooks/notebook.h"
#include "base/json.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <vector>

namespace hz::assistant::source_adding {

// In the order the picker offers them.
const QStringList& acceptedExtensions();
// The name's extension in lower case without the dot; "pdf" when it has none.
QString fileTypeForName(const QString& name);

struct PickedFile {
  QString name;                 // as picked, with its extension
  std::optional<QString> path;  // none: the picker gave no local file
  qint64 size = 0;
};

// The "processing" entry shown while the file is ingested.
NotebookSourceItem pendingSource(const PickedFile& file, const QString& spaceTitle, const QDateTime& now,
                                 const QString& id);

// The title of pasted text: the trimmed typed one; otherwise "手记资料_" with the hour, the
// minute and the second (the last two always two digits, so no two times read alike), and a
// counter when a source already holds that title.
QString pastedTitle(const QString& typed, const QTime& time, const QStringList& takenTitles);

// ---- The mind-map picker ----
inline const QString kAllSubjects = QStringLiteral("全部科目");
// "<bookTitle>::<chapterTitle>::<nodeTitle>", missing parts as empty text, untrimmed.
QString keyOfNote(const base::Json& record);
// Empty, "_settings_", "_settings" and "闪卡笔记" (after trimming).
bool isPseudoSubject(const QString& bookTitle);
// "全部科目" first, then each distinct trimmed subject in first-seen order.
QStringList extractSubjects(const std::vector<base::Json>& records);
// The candidates a filter and a search text leave, in order.
std::vector<base::Json> visibleRecords(const std::vector<base::Json>& candidates, const QString& filter,
                                       const QString& search);
// The space's trimmed title when some candidate has it as subject, else "全部科目".
QString initialFilter(const std::vector<base::Json>& candidates, const QString& spaceTitle);
// Current candidates, then every valid cloud record; a cloud record replaces the one of its
// key in that key's place.
std::vector<base::Json> mergeCloudRecords(const std::vector<base::Json>& candidates, const base::Json& cloud,
                                          const std::function<bool(const base::Json&)>& isValidMindMap);
// "科目：<book>" or "科目：<book> · <chapter>" (a chapter other than "默认章节").
QString pickerSubtitle(const base::Json& record);

}  // namespace hz::assistant::source_adding

namespace hz::assistant::workspace_panes {

inline constexpr double kDefaultSplit = 5.0 / 11.0;
inline constexpr double kSplitterHeight = 14;
inline constexpr double kMinSection = 110;
inline const QString kPrefSplit = QStringLiteral("tovik_left_panel_split");

// A stored split clamped to [0.1, 0.9]; the default when none is stored.
double storedSplit(std::optional<double> stored);
// The history section's height in a pane of that height.
double historyHeight(double paneHeight, double split);
// The split after a drag of `dy` (down positive); unchanged when the pane has no room.
double dragSplit(double paneHeight, double split, double dy);

enum class SourceTile { Web, Video, MindMap, Pdf, Slides, Document, Notes };
SourceTile tileFor(const QString& fileType);

// "<title>资料 (<n>)", "当前科目" without a notebook.
QString sourcesHeader(const std::optional<Notebook>& notebook);
// True when there is at least one source and every one is selected.
bool allSelected(const std::optional<Notebook>& notebook);
// Only web pages open in the browser: http and https links with a host.
bool isBrowsableLink(const QString& url);
// A mind-map source with its subject and map title opens in the editor.
bool offersMapLink(const NotebookSourceItem& source);

}  // namespace hz::assistant::workspace_panes
