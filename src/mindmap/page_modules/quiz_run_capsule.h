#pragma once

// The capsule centred over the top of the canvas while AI questions are written from the map,
// and once they are stored: a tap practises them, its close button hides it.
#include <QFrame>

#include <functional>

class QLabel;
class QToolButton;

namespace hz::mindmap {

class QuizRunCapsule : public QFrame {
  Q_OBJECT
 public:
  // A child of `canvas`, hidden until a state is set; it keeps its place when the canvas resizes.
  explicit QuizRunCapsule(QWidget* canvas);

  // A run of `kind` ("单选题", …) is under way on the map titled `title`.
  void showProgress(const QString& title, const QString& kind);
  // The run stored `count` questions; a tap hides the capsule and calls `practise`.
  void showReady(const QString& title, const QString& kind, int count, std::function<void()> practise);
  // The run ended without questions: the capsule goes.
  void dismiss();
  bool isReady() const { return ready_; }
  // Whether the page may show it now (writable, not in zen mode); its state is kept either way.
  void setAllowed(bool allowed);
  QLabel* titleLabel() const { return title_; }
  QLabel* lineLabel() const { return line_; }
  QLabel* chipLabel() const { return chip_; }
  QToolButton* closeButton() const { return close_; }
  // Where it sits: centred, 16 px below the canvas's top edge, at most 580 px wide.
  void place();

 protected:
  void mouseReleaseEvent(QMouseEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void setTexts(const QString& badge, const QString& title, const QString& line, const QString& chip);

  QLabel* badge_ = nullptr;
  QLabel* title_ = nullptr;
  QLabel* line_ = nullptr;
  QLabel* chip_ = nullptr;
  QToolButton* close_ = nullptr;
  void refreshShown();

  bool active_ = false;  // in progress or ready
  bool allowed_ = true;
  bool ready_ = false;
  std::function<void()> practise_;
};

}  // namespace hz::mindmap
