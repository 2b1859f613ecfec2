/*
 * Offers the audio player as an engine service, through a factory that builds a QtAudioPlayer.
 */
#include "media/audio/media_area.h"

#include "engine/engine.h"
#include "media/audio/qt_audio_player.h"

namespace hz::media {

void registerCore(engine::Engine& engine) {
  engine.services().provide<AudioPlayer>([](engine::Engine&) { return std::make_unique<QtAudioPlayer>(); });
}

}  // namespace hz::media
