#pragma once

#include <QString>

namespace hz::engine { class Engine; }
namespace hz::engine::ui { class WindowUi; }

namespace hz::library {

// The learning toolbox, as other pages open it by name.
inline const QString kLearningToolboxPage = QStringLiteral("learning_toolbox");

// The workspace tab's page and the learning toolbox.
void registerWorkspaceUi(engine::Engine& engine, engine::ui::WindowUi& ui);

}  // namespace hz::library
