#pragma once

// The page's file commands: new, open, import, e-mail, save-as, export, and the title bar's
// file menu that offers them beside saving and the access password.
#include "base/task.h"
#include "mindmap/editor_page/map_page_context.h"
#include "mindmap/export/map_file_read.h"
#include "mindmap/export/map_picture.h"
#include "mindmap/export/mind_map_file.h"

#include <QByteArray>
#include <QObject>

#include <functional>
#include <memory>

class QAbstractButton;

namespace hz::seams { struct MindMapEditorParams; }

namespace hz::mindmap {

struct EditorPageServices;

class MapFileCommands : public QObject {
 public:
  // What of the page's document and session the file commands use.
  struct PageSide {
    // The page's title, which a new or imported map renames.
    QString& title;
    // The document text with the text still being typed.
    std::function<QByteArray()> currentText;
    // An opened or imported map in place of the open one, not yet stored.
    std::function<void(MindMapDocument doc)> replace;
    // The file menu's save entry, and whether its access password entry shows the map locked.
    std::function<base::Task<>()> save;
    std::function<bool()> locked;
  };
  MapFileCommands(const MapPageContext& page, const EditorPageServices& services,
                  const seams::MindMapEditorParams& params, PageSide side);

  void buildCommands();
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

  const MapPageContext& page_;
  const EditorPageServices& services_;
  const seams::MindMapEditorParams& params_;
  PageSide side_;
  QString lastWrittenPath_;
  QWidget* readProgress_ = nullptr;
  int readsRunning_ = 0;
};

}  // namespace hz::mindmap
