#pragma once

// A note's question sheet right where the user is: on a wide window a floating window over
// a dimmed backdrop, which the header drags and the edges resize, holding its own navigator
// (the player opens inside it); on a narrow window the sheet as an ordinary page.
#include "base/json.h"
#include "base/task.h"
#include "kit/ui/glass_route.h"

#include <QPointF>
#include <QSizeF>

#include <optional>

namespace hz::engine::ui {
class Navigator;
class WindowUi;
}  // namespace hz::engine::ui

namespace hz::quiz {

class AdaptiveQuizWindow : public kit::GlassRoute {
  Q_OBJECT
 public:
  static constexpr int kWideFrom = 768;
  static constexpr int kHeaderHeight = 48;
  static constexpr double kMinSide = 480;

  // `sheet` becomes the first page of the window's navigator.
  AdaptiveQuizWindow(QWidget* context, QWidget* sheet, const QString& title, int questionCount);

  // Where the window is drawn now (route coordinates), from the stored place and size kept
  // inside the window's bounds.
  QRect frameRect() const;
  QPointF storedPosition() const { return position_; }
  QSizeF storedSize() const { return size_; }
  engine::ui::Navigator* navigator() const { return navigator_; }
  QWidget* frame() const { return frame_; }

  // What a drag on the header and on the edges does.
  void dragBy(QPointF delta);
  void resizeBy(double dw, double dh);

 protected:
  void layoutContent() override;
  QRect contentRect() const override;
  void paintTransition(QPainter& p, const QPixmap& snapshot, double t, bool closing) override;
  void paintContentShadow(QPainter& p, double t) override;

 private:
  void placeFirst();
  QSizeF bounds() const;
  double clampSide(double value, double screen) const;

  QSizeF size_{680, 720};
  QPointF position_;
  bool initialized_ = false;
  QWidget* frame_ = nullptr;
  engine::ui::Navigator* navigator_ = nullptr;
  QWidget* rightEdge_ = nullptr;
  QWidget* bottomEdge_ = nullptr;
  QWidget* corner_ = nullptr;
};

// The sheet of the note's list `questions` (see QuizSheetPage), as a floating window when the
// context's window is at least 768 wide, else as a page pushed near the context. Ends when
// the window or page has closed. `title` empty: "AI 智能测验" in the window's header.
base::Task<> showAdaptiveQuizWindow(engine::ui::WindowUi& ui, QWidget* context, QString bookTitle, QString chapterTitle,
                                    base::Json questions, QString nodeTitle, QString title,
                                    std::optional<int> displayLastN = std::nullopt);

}  // namespace hz::quiz
