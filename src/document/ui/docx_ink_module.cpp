/*
 * Owns the ink controller of a page and connects it to the overlay, the drawing row and the
 * question asked on closing. Changes from gestures and from the row's buttons are announced alike,
 * by aboutToChange before and changed after.
 */
#include "document/ui/docx_ink_module.h"

#include "document/ui/docx_ink.h"
#include "editing/ui/editor_page_frame.h"
#include "kit/ui/widget_style.h"

#include <QPointer>
#include <QTextEdit>

namespace hz::document {

DocxInkModule::DocxInkModule(Context context) : c_(std::move(context)) {
  ink_ = std::make_unique<ink::InkController>(c_.prefs);
  ink_->loadSettings();
}

DocxInkModule::~DocxInkModule() = default;

void DocxInkModule::drawOver(QTextEdit& editor) {
  // The overlay belongs to the editor as its child widget and refers to the controller, so the
  // controller must outlive it.
  overlay_ = new DocxInkOverlay(*ink_, editor);
  editing::EditorPageFrame* frame = &c_.frame;
  overlay_->readOnly = [frame] { return frame->isReadOnly(); };
  // An ink gesture is one undo step: the state before it is recorded, then the one after.
  overlay_->beforeChange = [this] { Q_EMIT aboutToChange(); };
  overlay_->afterChange = [this] { Q_EMIT changed(); };
}

int DocxInkModule::strokeCount() const { return static_cast<int>(ink_->strokes().size()); }

bool DocxInkModule::inkDarkTheme() const { return kit::styleFor(&c_.frame).colors.dark; }

ink::Argb DocxInkModule::inkAccent() const { return kit::styleFor(&c_.frame).colors.primary.rgba(); }

void DocxInkModule::undoLastStroke() {
  // With nothing to remove no signal goes out, so no empty undo step arises.
  if (c_.frame.isReadOnly() || ink_->strokes().empty()) return;
  Q_EMIT aboutToChange();
  ink_->undoLastStroke();
  Q_EMIT changed();
}

void DocxInkModule::clearAllStrokes() {
  if (c_.frame.isReadOnly() || ink_->strokes().empty()) return;
  Q_EMIT aboutToChange();
  ink_->clearAll();
  Q_EMIT changed();
}

bool DocxInkModule::mayGoNow() const { return confirmed_ || strokeCount() == 0 || !c_.confirmInkLoss; }

base::Task<bool> DocxInkModule::mayGo() {
  QPointer<QObject> self(this);
  if (mayGoNow()) co_return true;
  // A second attempt to close while the question is open is refused instead of asking twice.
  if (asking_) co_return false;
  asking_ = true;
  // Copied into the coroutine, as the module and its context may be gone before the answer comes.
  const auto ask = c_.confirmInkLoss;
  base::Task<bool> asking = ask(&c_.frame, strokeCount());
  const bool go = co_await std::move(asking);
  // Checked before any member is touched.
  if (!self) co_return false;
  asking_ = false;
  confirmed_ = go;
  co_return go;
}

}  // namespace hz::document
