/*
 * Sets up the editor-page frame for PDF pages: its parameters, the session over the annotations,
 * the debounced save and a plain column of widgets. A leave is answered with Save without a
 * question, after the plan's leaveNext has run, so that the store knows which save is the leave.
 * The debounced save goes through the same session as the leave.
 */
#include "pdf/view/pdf_page_session.h"

#include "editing/core/document_session.h"
#include "editing/core/edited_document.h"
#include "pdf/view/pdf_page_messages.h"

#include <QBoxLayout>
#include <QPointer>

namespace hz::pdf {

namespace {

base::Task<std::optional<editing::LeaveChoice>> answerSave() { co_return editing::LeaveChoice::Save; }

}  // namespace

editing::EditorFrameParams pdfFrameParams(engine::CommandRegistry* commands, QString scopeName, QString logTag,
                                          std::function<void()> closed, PdfPageMessages* messages) {
  editing::EditorFrameParams p;
  p.commands = commands;
  p.scopeName = std::move(scopeName);
  p.logTag = std::move(logTag);
  // No crash drafts: the annotations are written a moment after each change.
  p.checkDraftOnShow = false;
  p.askOnEveryRoad = true;
  // The callback is called without a test, so it must not be empty.
  p.close = [closed = std::move(closed)](QWidget*) { closed(); };
  p.toast = [messages](const QString& text, kit::ToastKind kind) { messages->show(text, kind); };
  return p;
}

void openPdfSession(editing::EditorPageFrame& frame, editing::EditedDocument& document, PdfSessionPlan plan) {
  const QString opened = document.recordedText();
  editing::DocumentSessionParams p;
  p.kind = plan.kind;
  p.title = plan.key;
  // A prefix "a" and a key "42" give "a/42", which keeps equal keys of different kinds apart.
  p.documentKey = plan.kind.sessionPrefix + QLatin1Char('/') + plan.key;
  p.openedWithContent = true;
  // The recorded text is read once and serves as both the opened text and the opened content, so
  // the two start out equal.
  p.openedText = opened;
  p.openedContent = opened;
  p.store = plan.store;
  p.isLocalFile = plan.localOnly;
  editing::DocumentSessionServices s;
  // Leaving never asks: what is unsaved is written as the page goes, then sent on.
  s.askSave = [leaveNext = std::move(plan.leaveNext)](QString) {
    if (leaveNext) leaveNext();
    return answerSave();
  };
  editing::DocumentSession& session = frame.openSession(std::move(p), document, std::move(s));
  if (!plan.localOnly) session.saveSession().setCloudSynced(true);
}

std::function<void()> sessionSaveOf(editing::EditorPageFrame& frame, std::function<void()> later) {
  QPointer<editing::EditorPageFrame> page(&frame);
  return [page, later = std::move(later)] {
    // A debounce can fire late: after the page is destroyed, before it has a session or once it
    // has left. The save is then dropped without a retry.
    if (!page || !page->hasSession() || page->hasLeft()) return;
    page->work().spawn([](editing::EditorPageFrame* f, std::function<void()> again) -> base::Task<> {
      const editing::SaveOutcome outcome = co_await f->session().save(true, false);
      // Busy is the one outcome that starts the debounce again; after the others nothing is
      // scheduled here.
      if (outcome == editing::SaveOutcome::Busy && again) again();
    }(page.data(), later), page.data());
  };
}

QWidget* frameColumn(QWidget* parent, std::initializer_list<std::pair<QWidget*, int>> parts, QVBoxLayout** layout) {
  auto* box = new QWidget(parent);
  auto* column = new QVBoxLayout(box);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  for (const auto& [w, stretch] : parts) column->addWidget(w, stretch);
  if (layout) *layout = column;
  return box;
}

}  // namespace hz::pdf
