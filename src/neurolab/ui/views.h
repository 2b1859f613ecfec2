#pragma once

#include "kit/core/kit_style.h"
#include "neurolab/ui/painters.h"

#include <QAbstractButton>
#include <QPixmap>
#include <QWidget>

#include <functional>
#include <optional>

class QBoxLayout;
class QLayout;

class QLabel;
class QPushButton;
class QVBoxLayout;
class QVariantAnimation;

namespace hz::neurolab::ui {

// The body map; repaints only when its input changes.
class BodyMapView : public QWidget {
  Q_OBJECT
 public:
  explicit BodyMapView(QWidget* parent = nullptr);
  void setRegions(RegionSet motor, RegionSet painTemperature, RegionSet deep, RegionSet fineTouch);
  const BodyMapInput& input() const { return input_; }
  QSize sizeHint() const override { return QSize(320, 320); }

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  BodyMapInput input_;
};

// One pathway's flow diagram with its travelling impulse. The still parts (lines, nodes and
// their laid-out labels) are cached; an animation frame draws only the impulse over them.
class PathwayFlowView : public QWidget {
  Q_OBJECT
 public:
  explicit PathwayFlowView(QWidget* parent = nullptr);
  ~PathwayFlowView() override;
  void setPathway(const NeuroPathway* pathway);
  void setLesionLevel(std::optional<int> level);
  void setProgress(double progress);
  double progress() const { return progress_; }
  std::optional<int> lesionLevel() const { return lesion_; }
  bool isPlaying() const;
  void setPlaying(bool playing);
  // How often the still layers were drawn (a frame of the animation draws none).
  int stillLayerPaints() const { return stillPaints_; }
  QSize sizeHint() const override { return QSize(600, 380); }

 protected:
  // The impulse runs only while the diagram is shown.
  void showEvent(QShowEvent*) override;
  void hideEvent(QHideEvent*) override;

 Q_SIGNALS:
  void playingChanged(bool playing);

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  FlowInput inputFor(bool dark) const;
  const NeuroPathway* pathway_ = nullptr;
  std::optional<int> lesion_;
  double progress_ = 0;
  QVariantAnimation* anim_;
  // The cached layers and what they were drawn for.
  QPixmap lines_, nodes_;
  QString cacheKey_;
  int stillPaints_ = 0;
  bool wantPlaying_ = false;
};

// One eye's chart.
class EyeFieldView : public QWidget {
  Q_OBJECT
 public:
  EyeFieldView(bool isLeftEye, int size, QWidget* parent = nullptr);
  void setField(const SingleEyeField& field);
  const SingleEyeField& field() const { return field_; }

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  SingleEyeField field_;
  bool left_;
};

// Both eyes' fields side by side under a title and the common causes, with a badge when a
// macula is spared.
class BinocularFieldView : public QWidget {
  Q_OBJECT
 public:
  BinocularFieldView(int size, QWidget* parent = nullptr);
  void setFields(const SingleEyeField& left, const SingleEyeField& right, const QString& title, const QString& subtitle);
  EyeFieldView* leftEye() const { return left_; }
  EyeFieldView* rightEye() const { return right_; }
  QString titleText() const;
  QString subtitleText() const;
  bool badgeShown() const;

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  QLabel* title_;
  QLabel* subtitle_;
  EyeFieldView* left_;
  EyeFieldView* right_;
  QWidget* badge_;
};

// A selectable pill: selected, its label is bold in the accent colour on an accent tint.
class ChoiceChip : public QAbstractButton {
  Q_OBJECT
 public:
  ChoiceChip(QString text, QString subtitle = {}, QString badge = {}, QWidget* parent = nullptr);
  void setSelected(bool selected);
  bool isSelected() const { return selected_; }
  // The colour of the selected state instead of the theme colour.
  void setAccent(std::optional<QColor> accent);
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  QString subtitle_;
  QString badge_;
  bool selected_ = false;
  std::optional<QColor> accent_;
};

// A tinted box with a bold title in its colour and the body text below.
class SectionBox : public QWidget {
  Q_OBJECT
 public:
  SectionBox(QColor accent, QString title, QString body, QWidget* parent = nullptr);
  QString title() const;
  QString body() const;
  void setBody(const QString& body);

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  QColor accent_;
  QLabel* title_;
  QLabel* body_;
};

// A card surface of the theme.
class Card : public QWidget {
  Q_OBJECT
 public:
  using QWidget::QWidget;
  void setTint(std::optional<QColor> tint);
  std::optional<QColor> tintColor() const { return tint_; }
  // The fill a card tinted in `tone` is painted with, for the texts on it to read against.
  static QColor tintedFill(const QColor& tone, const kit::KitStyle& s);

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  std::optional<QColor> tint_;
};

// A vertically scrolling body inside `tab`; its widget, to lay the tab's content on.
QWidget* scrollBody(QWidget* tab, int margin = 16);
// A row that scrolls sideways when its chips do not fit.
QBoxLayout* sideScrollRow(QBoxLayout* into, QWidget* parent);
// Gives a side-scrolling row the height of its chips, once they are in.
void fitSideRow(QBoxLayout* row);

// The head row of a tab that steps through its cases: the case's header, then "‹ 上一<unit>"
// and "下一<unit> ›" as flat buttons (`unit`: "例" for a case, "题" for a question) that run
// `back` and `forward`.
struct StepHead {
  QLabel* header = nullptr;
  QPushButton* back = nullptr;
  QPushButton* forward = nullptr;
};
StepHead addStepHead(QVBoxLayout* into, QWidget* body, const QString& unit, std::function<void()> back,
                     std::function<void()> forward);

// Takes every item out of `l`, deleting its widgets later.
void clearLayout(QLayout* l);

// A label in the kit's font at a pixel size and weight, its colour following the theme.
QLabel* makeLabel(const QString& text, double px, int weight, QWidget* parent, bool wrap = true);
// A name as shown: without the English glosses in brackets that follow the Chinese name.
QString withoutEnglishGloss(const QString& name);
// A label in `color`, deepened or lightened until it reads on what it stands on: the card, or
// `fill` laid over it in the current theme (a tinted box).
QLabel* makeColoredLabel(const QString& text, double px, int weight, const QColor& color, QWidget* parent, bool wrap = true,
                         std::function<QColor(bool dark)> fill = {});

}  // namespace hz::neurolab::ui
