#pragma once

#include "base/task.h"

#include <QPointer>
#include <QWidget>

#include <functional>

namespace hz::engine { class Engine; }
namespace hz::engine::ui { class WindowUi; }

namespace hz::mindmap {

// Before an AI import: with a session it answers true at once; a guest is told that the map
// stays on this device and may sign in first. True when the import may go on.
base::Task<bool> showGuestMindMapPromptIfNeeded(QPointer<QWidget> context, engine::Engine& engine,
                                                engine::ui::WindowUi& ui);

// The prompt alone: "cancel", "continue_local", "go_login", or nothing when dismissed.
base::Task<std::optional<QString>> showGuestMindMapPrompt(QPointer<QWidget> context);

}  // namespace hz::mindmap
