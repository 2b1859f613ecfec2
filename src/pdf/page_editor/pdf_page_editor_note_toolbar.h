#pragma once

#include "pdf/core/pdf_annotation_models.h"

#include <QObject>
#include <QPointF>
#include <QPointer>
#include <QSizeF>

#include <memory>

namespace hz::engine { class CommandScope; }
namespace hz::mindmap { class MindMapFloatingTextToolbar; }
namespace hz::platform { class PreferenceStore; }

namespace hz::pdf {

class NoteToolbarLink;

class PdfPageEditorCanvas;

// Where the note's text toolbar stands in the frame: 12 above the anchor (the selection's
// first line, or the note's top edge), or 14 below the line near the top; kept 12 from the
// sides and 20 above the bottom. The toolbar is 420 × 78, or 38 wide when collapsed.
QPointF placeNoteToolbar(QPointF anchor, double lineHeight, bool collapsed, QSizeF frame);

// The shared floating text toolbar over the note being typed on the single-page editor's
// page: it follows the note's selection and the zoom, and its size, colour and collapse are
// commands of the editor's scope (one undo step each for size and colour).
class PdfPageEditorNoteToolbar : public QObject {
  Q_OBJECT
 public:
  static QString commandFontSize() { return QStringLiteral("pdf_page_editor.note_font_size"); }
  static QString commandTextColor() { return QStringLiteral("pdf_page_editor.note_text_color"); }
  static QString commandCollapse() { return QStringLiteral("pdf_page_editor.note_toolbar_collapse"); }

  PdfPageEditorNoteToolbar(PdfPageEditorCanvas& canvas, engine::CommandScope& commands,
                           platform::PreferenceStore* prefs = nullptr);
  ~PdfPageEditorNoteToolbar() override;

  // The toolbar while a note is typed; null otherwise.
  mindmap::MindMapFloatingTextToolbar* toolbar() const;
  bool isCollapsed() const { return collapsed_; }
  // The size and colour the two commands apply next (what the toolbar picked).
  void setPendingFontSize(double size) { pendingSize_ = size; }
  void setPendingTextColor(Argb color) { pendingColor_ = color; }
  // Places, shows or hides the toolbar for the note being typed.
  void place();

 private:
  void buildCommands();
  void sync();
  void placeLater();

  PdfPageEditorCanvas& canvas_;
  engine::CommandScope& commands_;
  platform::PreferenceStore* prefs_;
  std::unique_ptr<NoteToolbarLink> link_;
  QPointer<mindmap::MindMapFloatingTextToolbar> toolbar_;
  bool collapsed_ = false;
  double pendingSize_ = 14;
  Argb pendingColor_ = 0xFF000000;
  double placedScale_ = 0;
  bool placeQueued_ = false;
};

}  // namespace hz::pdf
