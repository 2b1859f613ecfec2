#pragma once

#include <QString>

namespace hz::engine { class Engine; }
namespace hz::engine::ui { class WindowUi; }

namespace hz::library {

// The learning toolbox (the workspace area registers it), as other pages open it by name.
inline const QString kLearningToolboxPage = QStringLiteral("learning_toolbox");

// The operation that opens a stored note in the window, as automations call it.
inline const QString kOpenNoteOperation = QStringLiteral("library.openNote");

// The library tab's page and the folder pages it opens.
void registerUi(engine::Engine& engine, engine::ui::WindowUi& ui);

}  // namespace hz::library
