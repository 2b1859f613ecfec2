#pragma once

// The engine's types that an area's registration functions and pages take by reference
// without needing their definitions: the engine, its window's UI and its commands.
namespace hz::engine {
class CommandRegistry;
class CommandScope;
class Engine;
namespace ui { class WindowUi; }
}  // namespace hz::engine
