#pragma once

#include "editing/ui/editor_module.h"
#include "pdf/core/pdf_annotation_models.h"
#include "pdf/page_editor/pdf_page_editor_canvas.h"

#include <QList>
#include <QObject>
#include <QString>

#include <utility>

namespace hz::editing { class EditorPageFrame; }
namespace hz::platform { class PreferenceStore; }

namespace hz::pdf {

// The single-page editor's tool and its settings: the five tools (the eraser toggled back to
// the tool it replaced), the ink and mask colours, the pen and highlighter widths (kept in
// preferences) and the eraser's mode and size. Each setting is a command of the page's scope.
class PdfPageEditorTools : public QObject, public editing::EditorModule {
  Q_OBJECT
 public:
  static constexpr const char* kPenWidthKey = "valuable_pdf_pen_width_mm";
  static constexpr const char* kHighlighterWidthKey = "valuable_pdf_highlighter_width_mm";
  // The width menu's entries for the pen or the highlighter: millimetres and labels.
  static QList<std::pair<double, QString>> widthChoices(bool highlighter);

  struct Context {
    PdfPageEditorCanvas& canvas;
    editing::EditorPageFrame& frame;
    // Keeps the pen and highlighter widths between openings; none: defaults each time.
    platform::PreferenceStore* prefs = nullptr;
  };
  explicit PdfPageEditorTools(Context context);

  void addCommands(engine::CommandScope& scope) override;

  EditorToolMode tool() const { return c_.canvas.tool(); }
  // The tool; a note being typed ends, unless `note` keeps it (a ribbon tab's tool).
  void setTool(EditorToolMode tool, OpenNote note = OpenNote::end);
  // The eraser, or back to the tool it replaced.
  void toggleEraser();
  // The eraser, remembering the tool it replaces; nothing when it is the tool already.
  void armEraser();
  // The width of the highlighter while it is the tool, else the pen's; kept in preferences.
  void setStrokeWidth(double millimetres);
  // The width of one of them, which then becomes the tool.
  void setStrokeWidthFor(bool highlighter, double millimetres);
  // The ink colour (a note being edited takes it too) and the colour of new masks.
  void setInkColor(Argb color);
  void setMaskColor(Argb color);

 Q_SIGNALS:
  // A setting changed (the ribbon shows it).
  void changed();
  // A tool asks for its ribbon tab to be shown (the mask tool shows the mask tab).
  void tabShown(int tab);

 private:
  void say(const QString& text, bool info = false);

  Context c_;
  EditorToolMode beforeEraser_ = EditorToolMode::pen;
};

}  // namespace hz::pdf
