#pragma once

// What both PDF pages do the same way on the editor-page frame: the frame's parameters (no
// crash drafts, every road away runs the leave flow), the session of their annotations
// (leaving never asks: what is unsaved is stored, and the store's after-leave work sends it
// on), and the debounced save that runs through that session.
#include "editing/core/document_kind.h"
#include "editing/ui/editor_page_frame.h"

#include <QString>
#include <QWidget>

#include <functional>
#include <initializer_list>
#include <memory>
#include <utility>

class QVBoxLayout;

namespace hz::editing {
class DocumentStore;
class EditedDocument;
}  // namespace hz::editing

namespace hz::pdf {

class PdfPageMessages;

// The frame of a PDF page: its commands' scope, log tag, how it closes and where its toasts go.
editing::EditorFrameParams pdfFrameParams(engine::CommandRegistry* commands, QString scopeName, QString logTag,
                                          std::function<void()> closed, PdfPageMessages* messages);

// The session of a page's annotations under `key` (its lease and draft key start with the
// kind's session prefix); `leaveNext` tells the store that its next save is the leave.
struct PdfSessionPlan {
  editing::DocumentKind kind;
  QString key;
  std::shared_ptr<editing::DocumentStore> store;
  std::function<void()> leaveNext;
  // The annotations are kept on this computer only (the chip says so, not "waiting for the
  // cloud"); otherwise the store holds them in the cloud too and nothing waits at the opening.
  bool localOnly = false;
};
void openPdfSession(editing::EditorPageFrame& frame, editing::EditedDocument& document, PdfSessionPlan plan);

// The debounced save of a document, run through the frame's session; `later` starts the
// debounce again when the session is busy with another save.
std::function<void()> sessionSaveOf(editing::EditorPageFrame& frame, std::function<void()> later);

// A column of widgets without margins (one slot of the frame), with the stretch of each.
QWidget* frameColumn(QWidget* parent, std::initializer_list<std::pair<QWidget*, int>> parts, QVBoxLayout** layout = nullptr);

}  // namespace hz::pdf
