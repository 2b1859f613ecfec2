#pragma once

#include <QWidget>

namespace hz::richtext {

// The frosted card of the area's dialogs: what lies behind it blurred, the kit's dialog fill
// over it, in the dark theme a thin border.
class FrostedCard : public QWidget {
  Q_OBJECT
 public:
  explicit FrostedCard(double radius, QWidget* parent = nullptr);
  double radius() const { return radius_; }

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  double radius_;
};

}  // namespace hz::richtext
