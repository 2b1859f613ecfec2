#pragma once

// The trainer modules whose wrong questions the mistake book shows in folders of their own
// (picture banks, sound and blood-gas trainers, the neurology lab). Each module's area
// registers its folder under its id in the window's trainer-folder registry
// (`engine/ui/area_registries.h`); while none has, the folder is empty and says that its
// module is not there yet.
#include <QString>

namespace hz::seams::trainer_modules {

inline const QString kNeuroLab = QStringLiteral("neurolab_training");
inline const QString kAtlas = QStringLiteral("atlas_recognition");
inline const QString kPathology = QStringLiteral("pathology_recognition");
inline const QString kEcg = QStringLiteral("ecg_recognition");
inline const QString kBloodGas = QStringLiteral("abg_training");
inline const QString kHeartSound = QStringLiteral("heart_sound_training");
inline const QString kLungSound = QStringLiteral("lung_sound_training");

}  // namespace hz::seams::trainer_modules
