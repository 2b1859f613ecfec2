#pragma once

#include "neurolab/core/structures.h"

#include <QPointer>
#include <QWidget>

#include <vector>

class QLabel;
class QToolButton;
class QVBoxLayout;

namespace hz::neurolab {
class NeuroLabService;
}

namespace hz::neurolab::ui {

class ChoiceChip;

// The anatomy explorer: a region, its structures, the chosen one's detail card and its
// favourite star. The section drawings of the regions are not built yet; their box says so.
class AnatomyExplorerTab : public QWidget {
  Q_OBJECT
 public:
  explicit AnatomyExplorerTab(NeuroLabService* service, QWidget* parent = nullptr);
  void selectCategory(NeuroSubsystem category);
  void selectStructure(const QString& id);
  void toggleFavorite();
  NeuroSubsystem selectedCategory() const { return category_; }
  // The structure the card shows: the chosen id, else the region's first row.
  const NeuroStructure* selectedStructure() const;
  QStringList listedIds() const;
  QString pillText() const;
  QString sectionTitle() const;
  QStringList infoTitles() const;
  bool favoriteShown() const;
  static QString shortName(const QString& name);

 private:
  void rebuild();
  QPointer<NeuroLabService> service_;
  NeuroSubsystem category_ = NeuroSubsystem::spinalCord;
  QString structureId_ = QStringLiteral("spinal_lateral_corticospinal");
  std::vector<std::pair<NeuroSubsystem, ChoiceChip*>> chips_;
  QLabel* title_ = nullptr;
  QLabel* caption_ = nullptr;
  QLabel* pill_ = nullptr;
  QVBoxLayout* items_ = nullptr;
  QLabel* name_ = nullptr;
  QLabel* english_ = nullptr;
  QToolButton* star_ = nullptr;
  QVBoxLayout* info_ = nullptr;
  QWidget* card_ = nullptr;
  QLabel* empty_ = nullptr;
};

}  // namespace hz::neurolab::ui
