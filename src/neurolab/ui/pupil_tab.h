/*
 * Declares the widgets of an eye examination tab: two small views that each paint one eye from a
 * stored input, and the tab that points at a left and a right one of each kind. The tab takes
 * choices through its show, choose and press methods, keeps them as plain fields, and offers the
 * texts that go with them as const functions.
 */
#pragma once

#include "neurolab/core/eye_rules.h"
#include "neurolab/ui/painters.h"

#include <QWidget>

#include <vector>

// Forward declarations are enough here because the tab holds just pointers to these types. Code
// that calls into them needs the full headers.
class QLabel;
class QStackedWidget;

namespace hz::kit {
struct KitStyle;
}

namespace hz::neurolab::ui {

class ChoiceChip;
class SectionBox;

// One eye for the pupil view; repaints only when its input changes.
class PupilEyeView : public QWidget {
  Q_OBJECT
 public:
  explicit PupilEyeView(QWidget* parent = nullptr);
  void setInput(PupilEyeInput in);
  // Returns a reference to the widget's own member, so it follows later changes and must not
  // outlive the widget.
  const PupilEyeInput& input() const { return in_; }

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  PupilEyeInput in_;
};

// One eye for the gaze view.
class GazeEyeView : public QWidget {
  Q_OBJECT
 public:
  explicit GazeEyeView(QWidget* parent = nullptr);
  void setInput(GazeEyeInput in);
  const GazeEyeInput& input() const { return in_; }

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  GazeEyeInput in_;
};

// The bedside pupil and eye-movement examination of a patient with a left-sided lesion.
class PupilMotilityTab : public QWidget {
  Q_OBJECT
 public:
  explicit PupilMotilityTab(QWidget* parent = nullptr);
  void showSubView(int index);
  void choosePathology(PupilPathologyMode mode);
  // The torch buttons: an eye's button toggles it, the off button puts the light out.
  void pressLight(LightSourceState button);
  void choosePalsy(OcularPalsyMode palsy);
  void chooseGaze(GazeDirection gaze);
  int subView() const { return subView_; }
  LightSourceState light() const { return light_; }
  // Gives null until the pointer has been set, as the widget pointers below start out null.
  PupilEyeView* pupilEye(bool left) const { return left ? leftPupil_ : rightPupil_; }
  GazeEyeView* gazeEye(bool left) const { return left ? leftGaze_ : rightGaze_; }
  QString pupilTitle() const;
  QString diameterText(bool left) const;
  QString diplopiaBanner() const;
  QString gazeHeading() const;
  static QString gazeName(GazeDirection gaze);

 private:
  void rebuild();
  QColor bannerColor(const kit::KitStyle& s) const;
  bool diplopia_ = false;
  PupilPathologyMode mode_ = PupilPathologyMode::normal;
  LightSourceState light_ = LightSourceState::none;
  OcularPalsyMode palsy_ = OcularPalsyMode::normal;
  GazeDirection gaze_ = GazeDirection::center;
  int subView_ = 0;
  // The vectors hold raw pointers: clearing one drops the entries and leaves the chips themselves
  // alive.
  std::vector<ChoiceChip*> subButtons_, pathologyChips_, lightButtons_, palsyChips_, gazeButtons_;
  QStackedWidget* stack_ = nullptr;
  QLabel* pupilTitle_ = nullptr;
  PupilEyeView* leftPupil_ = nullptr;
  PupilEyeView* rightPupil_ = nullptr;
  QLabel* leftDiameter_ = nullptr;
  QLabel* rightDiameter_ = nullptr;
  QLabel* reflexText_ = nullptr;
  QLabel* gazeHeading_ = nullptr;
  GazeEyeView* leftGaze_ = nullptr;
  GazeEyeView* rightGaze_ = nullptr;
  QLabel* banner_ = nullptr;
  QLabel* motilityText_ = nullptr;
};

}  // namespace hz::neurolab::ui
