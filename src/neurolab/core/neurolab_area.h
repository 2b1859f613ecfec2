#pragma once

namespace hz::engine {
class Engine;
}

namespace hz::neurolab {

// Registers the window's NeuroLab learner service (NeuroLabService).
void registerCore(engine::Engine& engine);

}  // namespace hz::neurolab
