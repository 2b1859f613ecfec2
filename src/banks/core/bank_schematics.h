#pragma once

// Teaching schematics for the imaging and pathology samples: simple drawings of the sign a
// student looks for, each labelled as a schematic. Drawn by code; no image is behind them.
#include "banks/core/bank_kind.h"

#include <QImage>
#include <QString>
#include <QStringList>

#include <optional>

namespace hz::banks {

// The names of the schematics a bank has ("epidural_hematoma", ...).
QStringList schematicNames(BankKind kind);
// The drawing of that name with `caption` under it; none for an unknown name.
std::optional<QImage> renderSchematic(BankKind kind, const QString& name, const QString& caption);

// The sample picture of a media key of the shipped catalogs (an ECG strip or a schematic,
// chosen by the file's stem), as PNG bytes; none for a key no sample has.
std::optional<QByteArray> renderSampleMedia(BankKind kind, const QString& imagePath);

// Writes the sample picture of every question of the shipped catalogs to
// `root`/<media collection>/<imagePath>; answers how many it wrote. Throws std::runtime_error
// on a key without a sample or a file that cannot be written.
int writeSampleMedia(const QString& root);

// The label every sample picture carries.
QString teachingSampleLabel();

}  // namespace hz::banks
