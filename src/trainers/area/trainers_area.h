#pragma once

// The trainers' services in a window's engine: the two sound banks, the blood-gas bank and the
// symptom knowledge base, over the official content packs the extension area installs.
#include "net/http_stream.h"
#include "trainers/core/sound_bank_service.h"

#include <functional>

namespace hz::engine { class Engine; }

namespace hz::trainers {

class HeartSoundService : public SoundBankService {
 public:
  using SoundBankService::SoundBankService;
};
class LungSoundService : public SoundBankService {
 public:
  using SoundBankService::SoundBankService;
};

// Streams a GET of `url` into `file`: over a network manager, or over the window's transport.
using net::streamUrlToFile;
base::Task<int> streamUrlToFile(engine::Engine& engine, QString url, QString file, ByteProgress progress);

// Installs an official content pack through the extension seam, which records it in the
// window's extension registry (so the centre and the toolbox see it installed). Throws with
// the user's message.
base::Task<> installContentPack(engine::Engine& engine, QString packId, std::function<void(double)> progress = {});

// The bank's toolbox card line counted from its installed catalog: "4 大瓣膜区 · 15 道听诊题 ·
// 杂音时相"; empty while its pack is not installed.
QString soundToolboxLine(SoundBankService& bank);
// What the bank's audio cache is for: "心音 15 段合成音频的离线副本", counted from the installed
// catalog; before its pack is installed, what the pack holds.
QString soundCacheLine(SoundBankService& bank);

void registerCore(engine::Engine& engine);

}  // namespace hz::trainers
