#pragma once

// The small pieces of the find panel: its accent colours, the field with history, the
// option ticks, the progress ring, rows and badges.
#include <QAbstractButton>
#include <QLabel>
#include <QRgb>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <optional>

class QLineEdit;
class QScrollArea;

namespace hz::kit { class GlassDropdownButton; }

namespace hz::mindmap {

class PanelButton;

namespace findpanel {

constexpr QRgb kAccentLight = 0xFF9A6B2F;
constexpr QRgb kAccentDark = 0xFFE5C07B;
constexpr QRgb kOrange = 0xFFF97316;

QLabel* label(const QString& text, double px, int weight, const QColor& color, QWidget* parent);
// A horizontal strip that scrolls sideways when the panel is too narrow for it.
QScrollArea* sideways(QWidget* content, int height, QWidget* parent);

// A tick box with its label; the whole of it flips the option.
class OptionTick : public QAbstractButton {
 public:
  OptionTick(const QString& text, QWidget* parent);
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent*) override;
};

// The small spinning ring shown while a search runs.
class ProgressRing : public QWidget {
 public:
  explicit ProgressRing(QWidget* parent);
  void setColor(QColor c) { color_ = c; }

 protected:
  void showEvent(QShowEvent*) override { timer_.start(); }
  void hideEvent(QHideEvent*) override { timer_.stop(); }
  void paintEvent(QPaintEvent*) override;

 private:
  QTimer timer_;
  int angle_ = 0;
  QColor color_ = Qt::gray;
};

// A row of the result list or a locate tile: reports a click.
class PanelRow : public QWidget {
 public:
  PanelRow(std::function<void()> onClick, std::optional<QColor> fill, QWidget* parent);

 protected:
  void mouseReleaseEvent(QMouseEvent* e) override;
  void paintEvent(QPaintEvent*) override;
  void enterEvent(QEnterEvent*) override { update(); }
  void leaveEvent(QEvent*) override { update(); }

 private:
  std::function<void()> onClick_;
  std::optional<QColor> fill_;
};

// The badge of an AI result.
class Badge : public QWidget {
 public:
  Badge(const QString& text, QColor accent, QWidget* parent);

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  QString text_;
  QColor accent_;
};

}  // namespace findpanel

// A one-line field with a clear mark and a history drop-down.
class FindHistoryField : public QWidget {
  Q_OBJECT
 public:
  FindHistoryField(const QString& hint, QWidget* parent = nullptr);
  QLineEdit* edit() const { return edit_; }
  PanelButton* clearButton() const { return clear_; }
  kit::GlassDropdownButton* historyButton() const { return history_; }
  void setHistory(const QStringList& entries);

 Q_SIGNALS:
  void cleared();
  void historyChosen(const QString& entry);

 protected:
  void paintEvent(QPaintEvent*) override;
  bool eventFilter(QObject* watched, QEvent* e) override;

 private:
  void updateMarks();
  QLineEdit* edit_;
  PanelButton* clear_;
  kit::GlassDropdownButton* history_;
  QWidget* historyFace_;
};

}  // namespace hz::mindmap
