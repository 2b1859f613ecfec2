#pragma once

#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace hz::neurolab {

// Declaration order is the anatomy explorer's chip index.
enum class NeuroSubsystem { cerebrum, brainstem, spinalCord, cranialNerves, peripheralNerves };

// "NeuroSubsystem.cerebrum" and so on.
QString subsystemText(NeuroSubsystem s);
// The explorer's chip label; empty for the peripheral nerves, which have no chip.
QString subsystemChipLabel(NeuroSubsystem s);

struct NeuroStructure {
  QString id;
  QString name;
  QString englishName;
  NeuroSubsystem subsystem = NeuroSubsystem::cerebrum;
  QString functionText;
  QString location;
  QStringList coreFunctions;
  std::optional<QString> crossingNote;
  QString lesionPresentation;
  QStringList relatedConditions;
  QString iconName;
};

// The 50 built-in structures in display order; their ids are NeuroLab's common key.
const std::vector<NeuroStructure>& structures();
// The row with that id, or nullptr.
const NeuroStructure* findStructure(const QString& id);

}  // namespace hz::neurolab
