#pragma once

#include <QString>

namespace hz::engine {
class Engine;
namespace ui {
class WindowUi;
}
}  // namespace hz::engine

namespace hz::neurolab {

inline const QString kNeuroLabPage = QStringLiteral("neurolab_main");

// Registers NeuroLab's page and the toolbox card that opens it. Needs registerCore first.
void registerUi(engine::Engine& engine, engine::ui::WindowUi& ui);

}  // namespace hz::neurolab
