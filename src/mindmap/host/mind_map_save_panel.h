#pragma once

#include "base/task.h"
#include "channel/messenger.h"
#include "mindmap/export/map_picture.h"
#include "mindmap/export/mind_map_file.h"
#include "mindmap/model/ravel_node.h"

#include <QByteArray>
#include <QString>

#include <memory>
#include <optional>
#include <stdexcept>
#include <vector>

namespace hz::base {
class Lane;
}

namespace hz::mindmap {

inline const QString kDesktopSavePanelChannel = QStringLiteral("com.qelt.app/desktop_save_panel");
inline const QString kMacSavePanelChannel = QStringLiteral("com.qelt.app/mac_save_panel");

// The host answered neither save-panel channel.
class SavePanelUnavailable : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct SavePanelRequest {
  QString dialogTitle;
  QString defaultFileName;
  QString initialFormatKey;
  std::optional<QString> formatLabel;
  std::vector<PanelFormatEntry> formats;
};

struct SavePanelAnswer {
  QString path;
  std::optional<QString> format;
  std::optional<QString> fileName;
};

// Asks the host for its save panel: the desktop channel, else once more the other one.
// Nothing when the user cancels; SavePanelUnavailable when neither channel answers.
base::Task<std::optional<SavePanelAnswer>> showHostSavePanel(channel::BinaryMessenger& messenger,
                                                             SavePanelRequest request);

// The bytes of one export format. PNG and PDF are drawn from `drawing` (the map as the
// canvas shows it; they throw without one) and need a running QGuiApplication. The map
// title of a .qmind file is `title`.
QByteArray exportBytes(MindMapExportFormat format, const QString& documentJson, const QString& title,
                       const RavelNode& root, bool dark, const MapDrawing* drawing);

// Writes the bytes on a job of `lane` (without one, at once on this thread), crash-safely.
// Throws std::runtime_error on failure.
base::Task<> writeExportFileAsync(base::Lane* lane, QString path, QByteArray bytes);

// The editor's export through the host's panel with the five formats. Nothing when no panel
// could be used or the export failed after the choice (logged); the caller then falls back
// to the export dialog. The file is written on `lane`.
base::Task<std::optional<MindMapExportResult>> exportDirectlyViaDesktopSavePanel(
    channel::BinaryMessenger& messenger, base::Lane* lane, bool dark, QString documentJson, QString title, RavelNode root,
    std::shared_ptr<const MapDrawing> drawing);

// "Save as" a .qmind file through the host's panel. On failure after the bytes were made the
// result is nothing and `fallbackBytes` holds them for the system dialog (logged). The file is
// written on `lane`.
base::Task<std::optional<MindMapExportResult>> saveQmindViaDesktopSavePanel(channel::BinaryMessenger& messenger,
                                                                            base::Lane* lane, QString documentJson, QString title,
                                                                            RavelNode root,
                                                                            QByteArray* fallbackBytes = nullptr);

}  // namespace hz::mindmap
