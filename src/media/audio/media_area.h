#pragma once

namespace hz::engine {
class Engine;
}

namespace hz::media {

// Registers the window's media services: its one audio player (`AudioPlayer`, over Qt
// Multimedia). Areas that show pictures keep their own `PictureSource` (their folder) with a
// `PictureCache` over it.
void registerCore(engine::Engine& engine);

}  // namespace hz::media
