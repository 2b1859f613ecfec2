#pragma once

#include <QAbstractButton>
#include <QVariantAnimation>
#include <QWidget>

#include <optional>

namespace hz::update {

// A thin rounded bar in the theme colour: a value 0..1, or a running stripe without one.
class UpdateProgressBar : public QWidget {
  Q_OBJECT
 public:
  explicit UpdateProgressBar(QWidget* parent = nullptr);
  void setProgress(std::optional<double> value);
  std::optional<double> progress() const { return value_; }
  QSize sizeHint() const override { return {200, 6}; }

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  std::optional<double> value_;
  QVariantAnimation running_;
};

// The dialog's main button: filled in the theme colour, its label and a forward arrow.
class UpdateMainButton : public QAbstractButton {
  Q_OBJECT
 public:
  explicit UpdateMainButton(QWidget* parent = nullptr);
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent*) override;
};

// The dialog's quiet button ("稍后再说", "取消下载").
class UpdateTextButton : public QAbstractButton {
  Q_OBJECT
 public:
  explicit UpdateTextButton(QWidget* parent = nullptr);
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent*) override;
};

// The rocket of the dialog's header on a disc of the theme colour.
class RocketMark : public QWidget {
  Q_OBJECT
 public:
  explicit RocketMark(QWidget* parent = nullptr);
  QSize sizeHint() const override { return {40, 40}; }

 protected:
  void paintEvent(QPaintEvent*) override;
};

// A small rounded chip in the theme colour ("V2.0.0").
class VersionChip : public QWidget {
  Q_OBJECT
 public:
  VersionChip(QString text, QWidget* parent = nullptr);
  QString text() const { return text_; }
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  QString text_;
};

// The small dot before each release-note item.
class NoteDot : public QWidget {
  Q_OBJECT
 public:
  explicit NoteDot(QWidget* parent = nullptr);

 protected:
  void paintEvent(QPaintEvent*) override;
};

}  // namespace hz::update
