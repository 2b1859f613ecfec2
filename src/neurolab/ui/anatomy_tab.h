#pragma once

#include "neurolab/core/structures.h"
#include "neurolab/ui/section_painters.h"

#include <QImage>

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

// The region's schematic section in a box that zooms (0.8 to 4 times, by the wheel or a
// pinch) and pans by dragging. The drawing is kept and made anew only when the highlighted
// id, the theme or the size changed.
class SectionViewer : public QWidget {
  Q_OBJECT
 public:
  explicit SectionViewer(QWidget* parent = nullptr);
  void setSection(SectionKind kind, std::optional<QString> selectedId);
  SectionKind kind() const { return kind_; }
  const SectionInput& input() const { return input_; }
  double zoom() const { return zoom_; }
  void setZoom(double zoom);
  QPointF pan() const { return pan_; }
  // How many times the drawing has been made (a repaint of the same input reuses it).
  int renders() const { return renders_; }

 protected:
  void paintEvent(QPaintEvent*) override;
  void wheelEvent(QWheelEvent* e) override;
  void mousePressEvent(QMouseEvent* e) override;
  void mouseMoveEvent(QMouseEvent* e) override;
  bool event(QEvent* e) override;

 private:
  SectionKind kind_ = SectionKind::spinalCord;
  SectionInput input_;
  SectionInput drawnInput_;
  SectionKind drawnKind_ = SectionKind::spinalCord;
  QImage drawn_;
  int renders_ = 0;
  double zoom_ = 1;
  QPointF pan_;
  QPointF dragFrom_;
};

// The anatomy explorer: a region with its section drawing, its structures, the chosen one's
// detail card and its favourite star.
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
  QString sectionCaption() const;
  SectionViewer* sectionViewer() const { return viewer_; }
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
  SectionViewer* viewer_ = nullptr;
  QVBoxLayout* items_ = nullptr;
  QLabel* name_ = nullptr;
  QLabel* english_ = nullptr;
  QToolButton* star_ = nullptr;
  QVBoxLayout* info_ = nullptr;
  QWidget* card_ = nullptr;
  QLabel* empty_ = nullptr;
};

}  // namespace hz::neurolab::ui
