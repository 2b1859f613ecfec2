/*
 * Registers the page editor's commands and carries them out on the document, the canvas and the
 * frame held in the context. Commands that change or save the notes work on the document and
 * report by toast, while zooming goes to the canvas alone. Saving and leaving run as tasks in the
 * frame's work scope. Switching to the reader takes two steps: the command sets a flag and asks
 * the frame to exit, and takeSwitch later uses up that flag and opens the reader.
 */
#include "pdf/page_editor/pdf_page_editor_actions.h"

#include "base/task.h"
#include "editing/ui/editor_page_frame.h"
#include "engine/command_registry.h"
#include "pdf/core/pdf_page_editor_document.h"
#include "pdf/page_editor/pdf_page_editor_canvas.h"
#include "pdf/page_editor/pdf_page_editor_commands.h"
#include "pdf/page_editor/pdf_page_editor_loading.h"
#include "pdf/view/pdf_ribbon_parts.h"

#include <QKeySequence>

#include <algorithm>
#include <utility>

namespace hz::pdf {

PdfPageEditorActions::PdfPageEditorActions(Context context) : c_(std::move(context)) {}

// The form carries %1 where the key belongs. The key is looked up by command id in the frame's
// registry, so the texts here do not spell it out.
QString PdfPageEditorActions::undoHint(const QString& form) const {
  return keyHint(&c_.frame.commands(), PdfPageEditorCommands::commandUndo(), form);
}

bool PdfPageEditorActions::allMasksRevealed() const {
  const auto& masks = c_.doc.annotations().masks;
  // The test for an empty list matters because all_of is true for no elements. With two of three
  // masks revealed the result is false, so the toggle reveals the third.
  return !masks.empty() && std::all_of(masks.begin(), masks.end(), [](const PdfMaskRect& m) { return m.isRevealed; });
}

void PdfPageEditorActions::say(const QString& text, bool warning, bool info) {
  // A warning wins over info when both are set; with neither, the toast shows success.
  c_.frame.toast(text, warning ? kit::ToastKind::Warning : info ? kit::ToastKind::Normal : kit::ToastKind::Success);
}

bool PdfPageEditorActions::takeSwitch() {
  // exchange reads and clears the flag in one step, so one request opens the reader at most once.
  // The result is true for a pending request even when no reader callback is set.
  if (!std::exchange(switching_, false)) return false;
  if (c_.switchToReader) c_.switchToReader(c_.loading.pdfFile());
  return true;
}

void PdfPageEditorActions::save() {
  // The open note is committed before the task starts, so that its text is part of what gets
  // saved.
  c_.canvas.commitActiveNote();
  // The lambda captures nothing and takes self as a parameter: a coroutine's parameters are kept
  // in its frame, whereas captures would vanish with the temporary lambda object.
  c_.frame.work().spawn([](PdfPageEditorActions* self) -> base::Task<> {
    base::Task<PdfPageEditorDocument::SaveOutcome> saving = self->c_.doc.saveNow(true);
    const PdfPageEditorDocument::SaveOutcome outcome = co_await std::move(saving);
    // The session is looked up after the wait, since it may have changed while the document was
    // being saved. A failed save tells it nothing, so it does not count the work as stored.
    if (outcome.saved && self->c_.frame.hasSession()) {
      // The session learns that the store holds the document (nothing is written again).
      co_await self->c_.frame.session().save(false, false);
      // Being stored and being synced are separate results: a save can succeed while the cloud
      // copy is still missing.
      self->c_.frame.session().saveSession().setCloudSynced(outcome.synced);
    }
    self->say(outcome.message, !outcome.saved);
  }(this), &c_.frame);
}

void PdfPageEditorActions::addCommands(engine::CommandScope& scope) {
  using C = PdfPageEditorCommands;
  // The commands keep references to this document and canvas and a pointer to this object, so all
  // three must outlive the registered commands. The small helper lambdas are locals and are
  // therefore captured by value.
  PdfPageEditorDocument& doc = c_.doc;
  PdfPageEditorCanvas& canvas = c_.canvas;
  const auto ready = [this] { return c_.loading.ready(); };
  const auto paged = [this] { return c_.loading.pageCount() > 1; };
  const auto cleared = [this](const QString& done) { say(done + undoHint(QStringLiteral(" (可按 %1 撤销)"))); };
  scope.add(engine::Command{.id = C::commandUndo(), .label = QStringLiteral("撤销"), .shortcuts = {QKeySequence(Qt::CTRL | Qt::Key_Z)},
                            .run = [this, &doc, &canvas] {
                              // Undo, redo, save and clearing the page all commit the open note
                              // first, so the history never moves beneath a note still being
                              // edited.
                              canvas.commitActiveNote();
                              if (doc.undo()) say(QStringLiteral("已撤销"));
                              else say(QStringLiteral("暂无可撤销的操作"), false, true);
                            }});
  scope.add(engine::Command{.id = C::commandRedo(),
                            .label = QStringLiteral("重做"),
                            .shortcuts = {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z), QKeySequence(Qt::CTRL | Qt::Key_Y)},
                            .run = [this, &doc, &canvas] {
                              canvas.commitActiveNote();
                              if (doc.redo()) say(QStringLiteral("已重做"));
                              else say(QStringLiteral("暂无可重做的操作"), false, true);
                            }});
  scope.add(engine::Command{.id = C::commandSave(), .label = QStringLiteral("保存批注"), .shortcuts = {QKeySequence(Qt::CTRL | Qt::Key_S)},
                            .enabled = ready, .run = [this] { save(); }});
  scope.add(engine::Command{.id = C::commandBack(), .label = QStringLiteral("返回"), .run = [this] {
                              // The outcome of leaving is dropped here because no switch is
                              // pending; the command that switches the view has to look at it.
                              c_.frame.work().spawn([](editing::EditorPageFrame* f) -> base::Task<> { co_await f->handleExit(); }(&c_.frame),
                                                    &c_.frame);
                            }});
  // Zooming in multiplies by 1.25 and zooming out divides by it, so 1.0 goes to 1.25 and back to
  // 1.0 unless zoomTo limits the scale. Ctrl with the equals key is bound too, since on many
  // keyboards plus needs Shift.
  scope.add(engine::Command{.id = C::commandZoomIn(),
                            .label = QStringLiteral("放大"),
                            .shortcuts = {QKeySequence(Qt::CTRL | Qt::Key_Equal), QKeySequence(Qt::CTRL | Qt::Key_Plus)},
                            .run = [&canvas] { canvas.zoomTo(canvas.scale() * 1.25); }});
  scope.add(engine::Command{.id = C::commandZoomOut(), .label = QStringLiteral("缩小"), .shortcuts = {QKeySequence(Qt::CTRL | Qt::Key_Minus)},
                            .run = [&canvas] { canvas.zoomTo(canvas.scale() / 1.25); }});
  // Resetting fits the page to the width instead of returning to a scale of 1.
  scope.add(engine::Command{.id = C::commandZoomReset(), .label = QStringLiteral("适应屏幕"), .shortcuts = {QKeySequence(Qt::CTRL | Qt::Key_0)},
                            .run = [&canvas] { canvas.fitToWidth(); }});
  // Each clearing command acts on the page it names.
  scope.add(engine::Command{.id = C::commandClearStrokes(), .label = QStringLiteral("清空笔画"),
                            .enabled = [&doc] { return !doc.currentStrokes().empty(); },
                            .run = [&doc, cleared] {
                              // The toast appears only when strokes were really removed, so it
                              // does not offer an undo for nothing.
                              if (doc.clearPageStrokes()) cleared(QStringLiteral("已清空笔画"));
                            }});
  scope.add(engine::Command{.id = C::commandClearMasks(), .label = QStringLiteral("清空遮挡"),
                            .enabled = [&doc] { return !doc.currentMasks().empty(); },
                            .run = [&doc, cleared] {
                              if (doc.clearPageMasks()) cleared(QStringLiteral("已清空当前页遮挡矩形"));
                            }});
  scope.add(engine::Command{.id = C::commandToggleMasks(), .label = QStringLiteral("揭开对答案"),
                            .enabled = [&doc] { return !doc.annotations().masks.empty(); },
                            .run = [this, &doc] {
                              // Some covered: reveal every mask of the document; all revealed: cover them again.
                              const bool reveal = !allMasksRevealed();
                              // The target was worked out before the loop, so changing the first
                              // masks cannot alter it for the rest. From one revealed and one
                              // covered, the first run reveals both and the second covers both.
                              for (PdfMaskRect& m : doc.edit().masks) m.isRevealed = reveal;
                              doc.commit();
                            }});
  // The two font size commands work only while a note is active. Each moves the size by 2, so 14
  // becomes 16 or 12; any limit is up to setNoteFontSize.
  const auto editingNote = [&canvas] { return canvas.activeNoteId().has_value(); };
  scope.add(engine::Command{.id = C::commandNoteBigger(), .label = QStringLiteral("批注字号加大"), .enabled = editingNote,
                            .run = [&canvas] { canvas.setNoteFontSize(canvas.noteFontSize + 2); }});
  scope.add(engine::Command{.id = C::commandNoteSmaller(), .label = QStringLiteral("批注字号减小"), .enabled = editingNote,
                            .run = [&canvas] { canvas.setNoteFontSize(canvas.noteFontSize - 2); }});
  scope.add(engine::Command{.id = C::commandSwitchView(), .label = QStringLiteral("连续滚动模式"),
                            .enabled = [this, ready, paged] { return ready() && paged() && c_.switchToReader != nullptr; },
                            .run = [this] {
                              // The page leaves as by its way back (its work written, its cloud copy sent),
                              // and the reader takes its place; the reader keeps annotations of its own.
                              switching_ = true;
                              c_.frame.work().spawn(
                                  [](PdfPageEditorActions* self) -> base::Task<> {
                                    const editing::LeaveOutcome outcome = co_await self->c_.frame.handleExit();
                                    // When the user stays, the flag is cleared; otherwise a later
                                    // ordinary way back would open the reader. After any other
                                    // outcome self is not touched again, as the page may be on its
                                    // way out.
                                    if (outcome == editing::LeaveOutcome::Stayed) self->switching_ = false;
                                  }(this),
                                  &c_.frame);
                            }});
  scope.add(engine::Command{.id = C::commandClearPage(), .label = QStringLiteral("清空本页"), .enabled = ready,
                            .run = [&doc, &canvas, cleared] {
                              canvas.commitActiveNote();
                              // Drops the selection before the images go, so the canvas does not
                              // keep one that points to a removed image.
                              canvas.selectImage(std::nullopt);
                              doc.clearPage();
                              // Shown after each run, unlike the commands for strokes and masks,
                              // which first check whether something was removed.
                              cleared(QStringLiteral("已清除当前页批注与图片"));
                            }});
}

}  // namespace hz::pdf
