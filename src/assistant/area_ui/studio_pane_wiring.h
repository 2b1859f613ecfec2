#pragma once

#include "engine/engine_fwd.h"

// The assistant page's studio pane from a window's services.
class QWidget;

namespace hz::assistant {

class TovikPage;
class StudioPane;

// What the page's studio slot builds; none when the window has no notebook store.
QWidget* buildWorkspaceStudioPane(engine::Engine& engine, engine::ui::WindowUi& ui, TovikPage& page, QWidget* parent);

}  // namespace hz::assistant
