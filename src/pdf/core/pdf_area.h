#pragma once

#include <QString>

namespace hz::engine { class Engine; }

namespace hz::pdf {

// Provides the window's reader annotation store (its folder under the application data,
// or under `appDataDir` when given) and its annotation service.
void registerCore(engine::Engine& engine, const QString& appDataDir = {});

}  // namespace hz::pdf
