#pragma once

#include "docimport/core/ai_parsing_task_manager.h"

#include <QPointer>
#include <QVariantAnimation>
#include <QWidget>

#include <functional>
#include <optional>

class QAbstractButton;
class QLabel;

namespace hz::ai { class GlassSpinner; }

namespace hz::docimport {

// Text of at most `maxLines` wrapped lines; the last one shown ends with an ellipsis when the
// text does not fit.
class ElidedLabel : public QWidget {
  Q_OBJECT
 public:
  ElidedLabel(int maxLines, QWidget* parent = nullptr);
  void setText(const QString& text);
  const QString& text() const { return text_; }
  // The lines as drawn at the current width.
  QStringList shownLines() const;
  void setColor(const QColor& color);
  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int w) const override;
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  QStringList linesFor(int width) const;
  QString text_;
  int maxLines_;
  QColor color_;
};

// The progress bar of a running import: 6 px high, easing to each new value.
class BannerBar : public QWidget {
  Q_OBJECT
 public:
  static constexpr int kAnimationMs = 350;
  explicit BannerBar(QWidget* parent = nullptr);
  // Animates from where the bar is; `restart` starts again from 0.
  void setTarget(double value, bool restart);
  double target() const { return target_; }
  double shown() const { return shown_; }
  void setColor(const QColor& color) { color_ = color; }
  QSize sizeHint() const override { return {100, 6}; }

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  QVariantAnimation anim_;
  double target_ = 0;
  double shown_ = 0;
  QColor color_;
};

// The grip on the banner's left: dragging moves the banner, a double click puts it back.
class BannerHandle : public QWidget {
  Q_OBJECT
 public:
  explicit BannerHandle(QWidget* parent = nullptr);
  void setDragging(bool dragging);
  QSize sizeHint() const override { return {22, 48}; }

 Q_SIGNALS:
  void dragStarted();
  void dragMoved(QPointF delta);
  void dragEnded();
  void reset();

 protected:
  void paintEvent(QPaintEvent*) override;
  void mousePressEvent(QMouseEvent* e) override;
  void mouseMoveEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;
  void mouseDoubleClickEvent(QMouseEvent* e) override;

 private:
  bool dragging_ = false;
  QPointF last_;
};

// Floats above every page of a main window and reports the window's background imports: a
// finished one not yet opened (a click opens its map), else the newest running one, else a
// failed one not yet acknowledged. Shows nothing without such a task.
class GlobalStickyNotificationBanner : public QWidget {
  Q_OBJECT
 public:
  enum class Form { none, progress, finished, failed };
  static constexpr int kGap = 6;
  static constexpr int kPulseMs = 1600;
  // Opens a finished task's map in the editor.
  using Opener = std::function<void(const AiParsingTask& task)>;

  GlobalStickyNotificationBanner(AiParsingTaskManager& manager, Opener open, QWidget* parent);

  Form form() const { return form_; }
  const QString& shownTaskId() const { return shownTask_; }
  ElidedLabel* title() const { return title_; }
  ElidedLabel* detail() const { return detail_; }
  QLabel* percent() const { return percent_; }
  BannerBar* bar() const { return bar_; }
  QAbstractButton* closeButton() const { return close_; }
  QWidget* viewPill() const { return pill_; }
  QWidget* card() const { return card_; }
  BannerHandle* handle() const { return handle_; }
  double pulseScale() const;
  bool isDragging() const { return dragging_; }
  const std::optional<QPointF>& customOffset() const { return customOffset_; }

  // The banner's width in a window `windowWidth` wide, and where it sits by default.
  static int widthFor(int windowWidth);
  QPointF defaultPosition() const;

  // What a click on the finished banner does.
  void openShownTask();

 protected:
  bool eventFilter(QObject* watched, QEvent* e) override;

 private:
  void refresh();
  void place();
  void showProgress(const AiParsingTask& task, int others);
  void showFinished(const AiParsingTask& task);
  void showFailed(const AiParsingTask& task);

  AiParsingTaskManager& manager_;
  Opener open_;
  Form form_ = Form::none;
  QString shownTask_;
  std::optional<QPointF> customOffset_;
  bool dragging_ = false;
  BannerHandle* handle_ = nullptr;
  QWidget* card_ = nullptr;
  ai::GlassSpinner* spinner_ = nullptr;
  QWidget* icon_ = nullptr;
  ElidedLabel* title_ = nullptr;
  QLabel* percent_ = nullptr;
  BannerBar* bar_ = nullptr;
  ElidedLabel* detail_ = nullptr;
  QAbstractButton* close_ = nullptr;
  QWidget* pill_ = nullptr;
  QVariantAnimation pulse_;
};

}  // namespace hz::docimport
