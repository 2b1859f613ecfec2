#pragma once

#include <QVariantAnimation>
#include <QWidget>

class QAbstractButton;
class QLabel;

namespace hz::pdf {

// What the single-page editor shows while its file is downloaded or its page rendered: a
// fading-cube spinner in the theme colour over a grey line, the download in whole percent
// while one is under way.
class PdfEditorLoadingView : public QWidget {
  Q_OBJECT
 public:
  explicit PdfEditorLoadingView(QWidget* parent = nullptr);
  // 0..1; strictly between them the line says how far the download is.
  void setProgress(double progress);
  QString text() const;
  static QString textFor(double progress);
  bool spinning() const { return spin_.state() == QAbstractAnimation::Running; }

 protected:
  void showEvent(QShowEvent* e) override;
  void hideEvent(QHideEvent* e) override;

 private:
  class Spinner;
  Spinner* spinner_;
  QLabel* text_;
  QVariantAnimation spin_;
};

// A load that failed: a cloud-off symbol, the message and two ways on — try again with the
// file at hand, or download it afresh.
class PdfEditorErrorView : public QWidget {
  Q_OBJECT
 public:
  explicit PdfEditorErrorView(QWidget* parent = nullptr);
  void setMessage(const QString& message);
  QString message() const;
  QAbstractButton* retryButton() const { return retry_; }
  QAbstractButton* redownloadButton() const { return redownload_; }

 Q_SIGNALS:
  void retry();
  void redownload();

 private:
  QLabel* message_;
  QAbstractButton* retry_;
  QAbstractButton* redownload_;
};

// The page navigation of a document of several pages, a translucent pill over the bottom of
// the page: the previous page, the page chip that opens the jump, the next page.
class PdfEditorPageNavigation : public QWidget {
  Q_OBJECT
 public:
  explicit PdfEditorPageNavigation(QWidget* parent = nullptr);
  // 1-based page of a count; the arrows are enabled where they lead somewhere.
  void setPage(int page, int count);
  QAbstractButton* previousButton() const { return previous_; }
  QAbstractButton* nextButton() const { return next_; }
  QAbstractButton* pageChip() const { return chip_; }

 Q_SIGNALS:
  void previous();
  void next();
  void jump();

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  QAbstractButton* previous_;
  QAbstractButton* chip_;
  QAbstractButton* next_;
};

}  // namespace hz::pdf
