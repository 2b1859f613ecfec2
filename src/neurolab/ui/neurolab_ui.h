#pragma once

#include "engine/engine_fwd.h"

#include <QString>

namespace hz::neurolab {

inline const QString kNeuroLabPage = QStringLiteral("neurolab_main");

// Registers NeuroLab's page and the toolbox card that opens it. Needs registerCore first.
void registerUi(engine::Engine& engine, engine::ui::WindowUi& ui);

}  // namespace hz::neurolab
