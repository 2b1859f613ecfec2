#pragma once

#include <QFont>
#include <QStringList>
#include <QWidget>

#include <optional>
#include <vector>

namespace hz::kit {

// Shows its text or, when that does not fit in `maxLines`, the first shorter alternative
// that does; otherwise nothing (0 × 0). Decided again at every layout.
class FitOrHideText : public QWidget {
  Q_OBJECT
 public:
  FitOrHideText(QString text, int maxLines, QStringList fallbacks = {}, QWidget* parent = nullptr);

  void setText(const QString& text);
  // The candidate shown at the current width, or nullopt when none fits.
  std::optional<QString> shownText() const { return chosenFor(width()); }
  std::optional<QString> chosenFor(double width) const;

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override { return QSize(0, 0); }
  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int w) const override;

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  // Layouts ask again and again for the same few widths, and each answer shapes the text:
  // the last answers are kept with the font they were made with.
  struct Fit {
    double width = -1;
    std::optional<QString> chosen;
    int height = 0;
  };
  const Fit& fitFor(double width) const;
  bool keptFontIsCurrent() const;

  QString text_;
  int maxLines_;
  QStringList fallbacks_;
  mutable QFont keptFont_;
  mutable int keptDpi_ = 0;
  mutable std::vector<Fit> fits_;  // the latest last
  mutable std::optional<QSize> hint_;
};

// A title that shrinks in half-point steps to 80 % of its size to fit on one line, then
// wraps up to `maxLines` and ends in "…".
class AdaptiveTitleText : public QWidget {
  Q_OBJECT
 public:
  // `pixelSize` nullopt: the style has no size (14 px is used).
  AdaptiveTitleText(QString text, std::optional<double> pixelSize, int weight = 400, int maxLines = 1,
                    double minScale = 0.8, QWidget* parent = nullptr);

  void setText(const QString& text);
  QString text() const { return text_; }
  double baseSize() const { return base_.value_or(14.0); }
  double floorSize() const { return baseSize() * minScale_; }
  double fontSizeForWidth(double width) const;
  double shownFontSize() const { return fontSizeForWidth(width()); }
  // The lines drawn at a width (the last one cut with "…" when needed).
  QStringList linesForWidth(double width) const;

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;
  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int w) const override;

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  QFont fontAt(double size) const;
  QStringList layOutLines(double width) const;
  QString text_;
  std::optional<double> base_;
  int weight_;
  int maxLines_;
  double minScale_;
  // The last answers, for a width and the font they were made with.
  struct Fit {
    double width = -1;
    QFont font;
    int dpi = 0;
    double size = 0;
    QStringList lines;
  };
  mutable std::vector<Fit> sizeFits_;  // a few widths, the latest last
  mutable Fit linesFit_;
  mutable Fit hintFit_;  // `size` holds the one-line width at the base size
};

// A row of small elements that hides, from the first one that does not fit, everything
// after it. Hidden children take no taps.
class FitOrHideRow : public QWidget {
  Q_OBJECT
 public:
  explicit FitOrHideRow(double spacing = 3, QWidget* parent = nullptr);
  void addWidget(QWidget* w);
  QList<QWidget*> children() const { return items_; }
  // Whether each child is shown at the current width.
  QList<bool> visibility() const;

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override { return QSize(0, sizeHint().height()); }

 protected:
  void resizeEvent(QResizeEvent* e) override;
  bool event(QEvent* e) override;

 private:
  void relayout();
  double spacing_;
  QList<QWidget*> items_;
};

}  // namespace hz::kit
