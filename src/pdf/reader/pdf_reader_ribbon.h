#pragma once

#include "engine/command_binding.h"
#include "ink/core/drawing_stroke.h"
#include "pdf/core/pdf_annotation_models.h"
#include "pdf/view/pdf_ribbon_parts.h"

#include <QPointer>
#include <QString>
#include <QWidget>

#include <optional>

class QHBoxLayout;

namespace hz::engine { class CommandScope; }
namespace hz::kit { class RibbonToolbarButton; }

namespace hz::pdf {

class PdfReaderDocument;
class PdfReaderTools;

// The reader's ribbon: four tabs over a 60-high row of the selected tab's controls (tool,
// ink colour, widths, eraser, masks, pictures, undo, clearing). Every control runs a
// command of the reader's scope; the row is built again from the state on every change.
class PdfReaderRibbon : public PdfRibbonFrame {
  Q_OBJECT
 public:
  using Preset = RibbonColorPreset;
  static constexpr const RibbonColorPreset (&kInkPresets)[5] = kRibbonInkPresets;
  static constexpr const RibbonColorPreset (&kMaskPresets)[5] = kRibbonMaskPresets;

  static QString commandTab(int index) { return QStringLiteral("pdf_reader.ribbon_tab_%1").arg(index); }
  static QString commandPenButton() { return QStringLiteral("pdf_reader.pen_button"); }
  static QString commandHighlighterButton() { return QStringLiteral("pdf_reader.highlighter_button"); }
  static QString commandPenWidth() { return QStringLiteral("pdf_reader.pen_width"); }
  static QString commandHighlighterWidth() { return QStringLiteral("pdf_reader.highlighter_width"); }
  static QString commandWidth() { return QStringLiteral("pdf_reader.width"); }
  static QString commandEraserSettings() { return QStringLiteral("pdf_reader.eraser_settings"); }
  static QString commandMaskButton() { return QStringLiteral("pdf_reader.mask_button"); }
  static QString commandInkPreset(int i) { return QStringLiteral("pdf_reader.ink_preset_%1").arg(i); }
  static QString commandMaskPreset(int i) { return QStringLiteral("pdf_reader.mask_preset_%1").arg(i); }
  static QString commandInkColor() { return QStringLiteral("pdf_reader.ink_color"); }
  static QString commandMaskColor() { return QStringLiteral("pdf_reader.mask_color"); }
  static QString commandNoteHint() { return QStringLiteral("pdf_reader.note_hint"); }
  static QString commandClearAnnotations() { return QStringLiteral("pdf_reader.clear_annotations"); }

  PdfReaderRibbon(PdfReaderDocument& doc, PdfReaderTools& tools, engine::CommandScope& commands, QWidget* page);

  // The page's zoom box (slider and percentage), placed in the view tab; it outlives rebuilds
  // so that a drag on its slider goes on.
  void setZoomBox(QWidget* box);
  void selectTab(int index);
  // The open menu, if any (width, eraser or palette).
  QWidget* openMenu() const { return menu_; }

 protected:
  QStringList tabLabels() const override;
  void buildTab(int tab, QHBoxLayout* row) override;
  void tabClicked(int index) override;

 private:
  void addCommands();
  // `form` with the key the undo command is bound to now in place of %1; empty without one.
  QString undoNote(const QString& form) const;
  // `form` with the command's key in place of %1; `bare` when the command has none.
  QString keyed(const QString& form, const QString& bare, const QString& id) const;
  // The keys the tooltips name, to build the row again when one of them changes.
  QString keysShown() const;
  void showWidthMenu(std::optional<ink::DrawingTool> forceTool);
  void showEraserMenu();
  void openPalette(bool mask);
  void clearAnnotations();
  void buildAnnotationTab(QHBoxLayout* row);
  void buildDrawingTab(QHBoxLayout* row);
  void buildMaskTab(QHBoxLayout* row);
  void buildViewTab(QHBoxLayout* row);

  PdfReaderDocument& doc_;
  PdfReaderTools& tools_;
  engine::CommandScope& commands_;
  engine::CommandBinding keyBinding_;
  QString keysShown_;
  QPointer<QWidget> menu_;
  QPointer<QWidget> zoomBox_;
};

}  // namespace hz::pdf
