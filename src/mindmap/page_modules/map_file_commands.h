#pragma once

// The page's file commands: new, open, import, e-mail, save-as, export, and the title bar's
// file menu that offers them beside saving and the access password.
#include "base/task.h"
#include "editing/ui/editor_module.h"
#include "mindmap/page_modules/map_page_context.h"
#include "mindmap/export/map_file_read.h"
#include "mindmap/export/map_picture.h"
#include "mindmap/export/mind_map_file.h"

#include <QByteArray>
#include <QObject>

#include <functional>
#include <memory>
#include <optional>

class QAbstractButton;

namespace hz::seams { struct MindMapEditorParams; }

namespace hz::mindmap {

struct EditorPageServices;
class MapSessionSide;

class MapFileCommands : public QObject, public editing::EditorModule {
 public:
  struct Context {
    const MapPageContext& page;
    // The pickers, the save panel, the workers of the reads and writes, the mail.
    const EditorPageServices& services;
    const seams::MindMapEditorParams& params;
    // Whether the file menu's access password entry shows the map locked.
    const MapSessionSide& session;
  };
  explicit MapFileCommands(Context context);

  void addCommands(engine::CommandScope& scope) override;
  // The file menu under its button.
  void showMenu(QAbstractButton* anchor);
  base::Task<> newMap();
  // Opens a picked .qmind file, or imports a picked map file (Markdown or .qmind).
  base::Task<> openPicked(bool importing);
  base::Task<> importMarkdownOnly();
  void sendEmail();
  // What a save-as writes: the map with the text being typed (the title bar, the keys), or
  // the map as it stands with all its study content or with its structure alone (the docked
  // panel's save-as page).
  enum class SaveAsChoice { typedToo, withStudyContent, structureOnly };
  base::Task<> saveAsQmind(SaveAsChoice choice = SaveAsChoice::typedToo);
  base::Task<> openExport();
  base::Task<> exportMarkdown();
  base::Task<> exportPng();
  base::Task<> exportPdf();
  // The export title: the root's text, else the page title, else "思维导图".
  QString exportTitle() const;
  // Where the last save-as or export wrote (empty when none).
  QString lastWrittenPath() const { return lastWrittenPath_; }
  // Shown over the canvas while a picked map file is read in the background.
  QWidget* readProgress() const { return readProgress_; }

 private:
  base::Task<bool> confirm(QString title, QString text, QString okLabel);
  // The file the user picks; empty when cancelled.
  QString pickFilePath(const QString& caption, const QString& filter);
  // Reads a picked map file on a worker (refused above the size limit) while the page shows
  // its progress; the text, or why not.
  base::Task<MapFileRead> readPickedFile(QString path);
  void takeExportResult(const MindMapExportResult& result);
  // The map as the canvas shows it, for the PNG and PDF exports.
  base::Task<std::shared_ptr<const MapDrawing>> exportDrawing();
  // An opened or imported map in place of the open one, not yet stored; `title` renames the page.
  void replace(MindMapDocument doc, const std::optional<QString>& title = std::nullopt);
  // The document text with the text still being typed.
  QString currentText() const { return page_.editing.liveText(); }

  const MapPageContext& page_;
  const EditorPageServices& services_;
  const seams::MindMapEditorParams& params_;
  const MapSessionSide& session_;
  QString lastWrittenPath_;
  QWidget* readProgress_ = nullptr;
  int readsRunning_ = 0;
};

}  // namespace hz::mindmap
