#pragma once

#include <QPointer>
#include <QWidget>

class QScrollArea;

namespace hz::richtext {

class FormulaRenderer;

// A formula typeset in display style, centred; TeX's error as the error line when it does
// not parse; "等待输入公式中..." while there is nothing to typeset.
class FormulaPreview : public QWidget {
  Q_OBJECT
 public:
  enum class State { Waiting, Typesetting, Formula, Error };

  FormulaPreview(FormulaRenderer* renderer, qreal fontPx, QWidget* parent = nullptr);

  // The text to show; leading and trailing whitespace do not count.
  void setTex(const QString& tex);
  const QString& tex() const { return tex_; }
  State state() const;
  // The error line while the state is Error, else empty.
  QString errorLine() const;

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override { return sizeHint(); }

 Q_SIGNALS:
  // What the preview shows changed its size.
  void contentChanged();

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  void onFormulaReady(const QString& tex, bool display);
  QString trimmed() const { return tex_.trimmed(); }

  QPointer<FormulaRenderer> renderer_;
  qreal fontPx_;
  QString tex_;
};

// The preview's box: full width, between the given heights, the formula centred and
// scrolled sideways when it is wider.
class FormulaPreviewBox : public QWidget {
  Q_OBJECT
 public:
  FormulaPreviewBox(FormulaRenderer* renderer, QWidget* parent = nullptr);
  FormulaPreview* preview() const { return preview_; }
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  QScrollArea* scroll_ = nullptr;
  FormulaPreview* preview_ = nullptr;
};

}  // namespace hz::richtext
