#pragma once

#include "engine/engine_fwd.h"

// The assistant page's left pane from a window's services: the history list of the page's
// chat on top and, where the window provides the notebook sources, the workspace's sources.
#include <QString>

class QWidget;

namespace hz::assistant {

class TovikPage;

// What the page's history slot builds. Without the sources service only the history shows.
QWidget* buildWorkspaceLeftPane(engine::Engine& engine, engine::ui::WindowUi& ui, TovikPage& page, QWidget* parent);

// The quick-note dialog over the page, filled with `title` and `content`; the note is saved
// into the page's active space (else the default one), which the page then shows.
void openQuickNoteDialog(engine::Engine& engine, TovikPage& page, QString title, QString content);

}  // namespace hz::assistant
