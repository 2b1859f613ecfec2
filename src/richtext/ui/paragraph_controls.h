#pragma once

// The controls of the paragraph settings dialog.
#include "richtext/core/paragraph_settings.h"

#include <QAbstractButton>
#include <QWidget>

class QVariantAnimation;

namespace hz::richtext {

// The visible face of a choice list: the current label and a drop-down arrow in a rounded box.
class DropdownFace : public QWidget {
  Q_OBJECT
 public:
  DropdownFace(const QString& text, int minWidth, QWidget* parent = nullptr);
  QString text() const { return text_; }
  void setText(const QString& text);
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  QString text_;
  int minWidth_;
};

// A small round button with a minus or plus.
class StepButton : public QAbstractButton {
  Q_OBJECT
 public:
  StepButton(bool plus, QWidget* parent = nullptr);
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  bool plus_;
};

// Minus, the value with its unit, plus; each press moves one step within the bounds.
class NumberStepper : public QWidget {
  Q_OBJECT
 public:
  NumberStepper(QString unit, double lower, double upper, double step, double value, QWidget* parent = nullptr);
  double value() const { return value_; }
  void setValue(double value);
  QString text() const { return stepperText(value_, step_, unit_); }
  QAbstractButton* minusButton() const { return minus_; }
  QAbstractButton* plusButton() const { return plus_; }
  QSize sizeHint() const override;

 Q_SIGNALS:
  void valueChanged(double value);

 protected:
  void paintEvent(QPaintEvent*) override;
  void resizeEvent(QResizeEvent*) override;

 private:
  void press(bool up);
  QString unit_;
  double lower_, upper_, step_, value_;
  StepButton* minus_ = nullptr;
  StepButton* plus_ = nullptr;
};

// Two segments, "从左向右" (ltr) and "从右向左" (rtl); the chosen one raised and bold.
class DirectionChip : public QWidget {
  Q_OBJECT
 public:
  explicit DirectionChip(QString value, QWidget* parent = nullptr);
  QString value() const { return value_; }
  void setValue(const QString& value);
  // The centre of a segment (tests tap there).
  QPoint segmentCentre(const QString& value) const;
  QSize sizeHint() const override;

 Q_SIGNALS:
  void changed(const QString& value);

 protected:
  void paintEvent(QPaintEvent*) override;
  void mouseReleaseEvent(QMouseEvent* e) override;

 private:
  QString value_;
  double position_ = 0;  // 0 ltr … 1 rtl, animated
  QVariantAnimation* anim_ = nullptr;
};

// A check box with its label.
class TickBox : public QAbstractButton {
  Q_OBJECT
 public:
  TickBox(const QString& text, QColor tick, QWidget* parent = nullptr);
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  QColor tick_;
};

// The preview: the text in the node's font with the current spacing, alignment and direction.
class ParagraphPreview : public QWidget {
  Q_OBJECT
 public:
  explicit ParagraphPreview(QWidget* parent = nullptr);
  void setContent(const QString& text, const ParagraphDialogNode& node, const ParagraphSettingsValues& values);
  const QString& text() const { return text_; }
  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override;
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  QFont font() const;
  qreal layoutLines(qreal width, QPainter* painter) const;
  QString text_;
  ParagraphDialogNode node_;
  ParagraphSettingsValues values_;
};

}  // namespace hz::richtext
