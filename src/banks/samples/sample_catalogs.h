#pragma once

// The picture banks' shipped catalogs and their pictures, made by the build from the ECG
// generator and the schematics: the three data files, every picture's PNG, and the table of
// their sizes that the media-pack manager shows before anything is downloaded.
#include "base/json.h"

#include <QByteArray>
#include <QString>

#include <optional>

namespace hz::banks::samples {

// The collections, which are also the banks' words: "ecg", "atlas", "pathology".
inline const char* const kCollections[] = {"ecg", "atlas", "pathology"};

// A bank's data file: {"systems": [...]}.
base::Json catalogJson(const QString& collection);
// The picture of a media key of that bank's catalog as PNG bytes; none for an unknown key.
std::optional<QByteArray> renderSampleMedia(const QString& collection, const QString& imagePath);

// Writes every picture under `officialRoot`/<collection>/<imagePath>; answers how many. Throws
// std::runtime_error when a file cannot be written.
int writeSampleMedia(const QString& officialRoot);
// Writes the three data files and "media_pack_sizes.json" (the size of every picture as
// written) into `folder`, and the pictures under `officialRoot` when it is not empty.
void writeCatalogs(const QString& folder, const QString& officialRoot = {});

}  // namespace hz::banks::samples
