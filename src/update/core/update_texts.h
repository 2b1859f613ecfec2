#pragma once

#include "update/core/app_update_controller.h"

#include <QString>

namespace hz::update {

// What the dialog and the badge say about a download, by stage and bytes.
struct DownloadView {
  AppUpdateStage stage = AppUpdateStage::Idle;
  qint64 received = 0;
  qint64 total = -1;

  static DownloadView of(const AppUpdateController& c) { return {c.stage(), c.receivedBytes(), c.totalBytes()}; }
  bool totalKnown() const { return total >= 1; }
  // received / total × 100, rounded down, clamped to 0..100.
  int percent() const;
};

// The dialog's main button.
QString mainButtonLabel(AppUpdateStage stage);
// The dialog's status line; empty for the stages that have none.
QString stageStatusText(const DownloadView& view);
// The badge's bubble.
QString badgeLabel(const DownloadView& view);

// The release notes as bullet items: lines trimmed, empty ones dropped. When no line is
// left the dialog shows the notes unchanged as one paragraph.
QStringList releaseNoteItems(const QString& notes);

// A piece of a note line: plain text or a web address to open.
struct NoteSpan {
  QString text;
  bool link = false;
};
// Splits a line at its web addresses (https?:// up to white space, "，。；、）" or ")").
QList<NoteSpan> linkifiedNote(const QString& line);

}  // namespace hz::update
