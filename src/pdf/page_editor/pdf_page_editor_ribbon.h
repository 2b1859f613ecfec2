#pragma once

#include "editing/ui/editor_module.h"
#include "pdf/view/pdf_ribbon_parts.h"

#include <QPointer>

#include <optional>

class QPushButton;
class QSlider;

namespace hz::editing { class EditorPageFrame; }

namespace hz::pdf {

class PdfPageEditorActions;
class PdfPageEditorCanvas;
class PdfPageEditorDocument;
class PdfPageEditorLoading;
class PdfPageEditorTools;

// The single-page editor's ribbon, the reader's twin: four tabs ("批注研读", "手绘画笔",
// "遮挡学习", "视图与缩放") over the selected tab's controls, each a command of the editor's
// scope. The zoom slider (0.05 up to the page's limit) and the scroll-sensitivity slider
// (0.1 to 1.5) outlive rebuilds and follow the view.
class PdfPageEditorRibbon : public PdfRibbonFrame, public editing::EditorModule {
  Q_OBJECT
 public:
  static QString commandTab(int index) { return QStringLiteral("pdf_page_editor.ribbon_tab_%1").arg(index); }
  static QString commandNoteHint() { return QStringLiteral("pdf_page_editor.note_hint"); }
  static QString commandPenButton() { return QStringLiteral("pdf_page_editor.pen_button"); }
  static QString commandHighlighterButton() { return QStringLiteral("pdf_page_editor.highlighter_button"); }
  static QString commandPenWidth() { return QStringLiteral("pdf_page_editor.pen_width"); }
  static QString commandHighlighterWidth() { return QStringLiteral("pdf_page_editor.highlighter_width"); }
  static QString commandWidth() { return QStringLiteral("pdf_page_editor.width"); }
  static QString commandEraserButton() { return QStringLiteral("pdf_page_editor.eraser_button"); }
  static QString commandEraserSettings() { return QStringLiteral("pdf_page_editor.eraser_settings"); }
  static QString commandPanButton() { return QStringLiteral("pdf_page_editor.pan_button"); }
  static QString commandMaskButton() { return QStringLiteral("pdf_page_editor.mask_button"); }
  static QString commandInkPalette() { return QStringLiteral("pdf_page_editor.ink_palette"); }
  static QString commandMaskPalette() { return QStringLiteral("pdf_page_editor.mask_palette"); }
  static QString commandAskClearPage() { return QStringLiteral("pdf_page_editor.ask_clear_page"); }
  static QString commandZoomActual() { return QStringLiteral("pdf_page_editor.zoom_actual"); }
  static QString commandResetSensitivity() { return QStringLiteral("pdf_page_editor.reset_sensitivity"); }

  struct Context {
    PdfPageEditorDocument& doc;
    PdfPageEditorCanvas& canvas;
    PdfPageEditorTools& tools;
    PdfPageEditorActions& actions;
    PdfPageEditorLoading& loading;
    editing::EditorPageFrame& frame;
  };
  explicit PdfPageEditorRibbon(Context context);

  // The ribbon's tooltips name the keys as bound now: it is built again when they change.
  void showCommands(const engine::CommandScope& scope) override;
  // Built again when something it shows changed; hidden while the page loads or failed.
  void refresh();
  // The keys the ribbon names (undo and the zoom keys) as bound now, in one text.
  QString keysShown() const;

  // Shows a tab without choosing its tool (the M key shows the mask tab).
  void showTab(int index);
  void selectTab(int index);
  // The open menu, if any (width, eraser or palette).
  QWidget* openMenu() const { return menu_; }
  QSlider* zoomSlider() const { return zoomSlider_; }
  QPushButton* zoomPercent() const { return zoomPercent_; }
  QSlider* sensitivitySlider() const { return sensitivitySlider_; }
  QPushButton* sensitivityPercent() const { return sensitivityPercent_; }
  // The zoom slider's and the sensitivity's values after the view.
  void syncView();

 protected:
  QStringList tabLabels() const override;
  void buildTab(int tab, QHBoxLayout* row) override;
  void tabClicked(int index) override;

 private:
  void addRibbonCommands();
  QWidget* buildZoomBox();
  QWidget* buildSensitivityBox();
  void showWidthMenu(std::optional<bool> forceHighlighter);
  void showEraserMenu();
  void openPalette(bool mask);
  void askClearPage();
  void buildAnnotationTab(QHBoxLayout* row);
  void buildDrawingTab(QHBoxLayout* row);
  void buildMaskTab(QHBoxLayout* row);
  void buildViewTab(QHBoxLayout* row);

  Context c_;
  QString state_;  // what the ribbon was built from last
  QPointer<QWidget> menu_;
  QPointer<QWidget> zoomBox_;
  QPointer<QWidget> sensitivityBox_;
  QSlider* zoomSlider_ = nullptr;
  QPushButton* zoomPercent_ = nullptr;
  QSlider* sensitivitySlider_ = nullptr;
  QPushButton* sensitivityPercent_ = nullptr;
};

}  // namespace hz::pdf
