#pragma once

// The official content packs' teaching samples, made by our own generators: synthetic heart
// and lung sounds with their banks, and blood-gas cases whose values are consistent. Used to
// build the stand-in's packs and by the tests.
#include "base/json.h"

#include <QByteArray>
#include <QString>

#include <vector>

namespace hz::trainers {

struct PackFile {
  QString path;  // inside the package, or the media key for audio
  QByteArray bytes;
};

// "manifest.json", the bank's data file and the recordings its items name.
std::vector<PackFile> soundPackFiles(bool heart);
// The WAV files the bank's items name, keyed by their `audioFileName` (also served as media).
std::vector<PackFile> soundMediaFiles(bool heart);
std::vector<PackFile> abgPackFiles();
base::Json soundBankData(bool heart);

}  // namespace hz::trainers
