#pragma once

#include "base/task.h"
#include "pdf/export/pdf_export_agreement.h"

#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class QCheckBox;
class QLabel;
class QPushButton;
class QTextBrowser;

namespace hz::base { class AsyncScope; }
namespace hz::kit { class GlassDialogRoute; }

namespace hz::pdf {

// The agreement's full text: it must be scrolled to its end (within 35 px) before the
// reader closes with true; its close button gives false until then.
class PdfAgreementFullReader : public QWidget {
  Q_OBJECT
 public:
  PdfAgreementFullReader(const QString& markdown, kit::GlassDialogRoute& route,
                         std::function<void(const QString&, int kind)> toast = {}, QWidget* parent = nullptr);
  double progress() const { return progress_; }
  bool reachedEnd() const { return reachedEnd_; }
  QTextBrowser* body() const { return body_; }
  QPushButton* footerButton() const { return footer_; }
  QPushButton* closeButton() const { return close_; }
  QSize sizeHint() const override { return {680, 800}; }
  bool hasHeightForWidth() const override { return false; }  // as tall as the window allows

 protected:
  void paintEvent(QPaintEvent*) override;
  // Escape leaves only once the end was reached (without counting as read).
  void keyPressEvent(QKeyEvent* e) override;

 private:
  void onScroll();
  void showProgress();

  kit::GlassDialogRoute& route_;
  std::function<void(const QString&, int kind)> toast_;
  QTextBrowser* body_;
  QLabel* chip_;
  QPushButton* footer_;
  QPushButton* close_;
  double progress_ = 0;
  bool reachedEnd_ = false;
};

// The signing dialog in front of every export: a new acknowledgement (the full text read to
// its end, the box ticked) or a confirmation of the stored one. Closes with the agreement
// under which the export may go ahead, or with none.
class PdfExportAgreementDialog : public QWidget {
  Q_OBJECT
 public:
  struct Deps {
    PdfExportAgreementService* service = nullptr;
    QString userId;
    QString accountNumber;
    QString documentTitle;
    // The student's own file (not one of our study materials): the rights in it are not ours.
    bool ownDocument = false;
    // The document carries marks of the student's that the export leaves out.
    bool annotationsLeftOut = false;
    std::function<void(const QString&, int kind)> toast;  // kind: 0 success, 1 warning, 2 error
  };
  PdfExportAgreementDialog(Deps deps, kit::GlassDialogRoute& route, QWidget* parent = nullptr);
  ~PdfExportAgreementDialog() override;

  bool isLoading() const { return loading_; }
  bool hasExisting() const { return existing_.has_value(); }
  bool readToEnd() const { return read_; }
  bool agreed() const { return agreed_; }
  const QString& userNumber() const { return number_; }
  // Opens the full text; a true answer marks it read and ticks the box.
  void openFullAgreementReader();

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  void buildLoading();
  void buildNewSigning();
  void buildExisting();
  void refreshNewSigning();
  void submit();
  void toast(const QString& text, int kind);

  Deps d_;
  kit::GlassDialogRoute& route_;
  std::unique_ptr<base::AsyncScope> scope_;
  bool loading_ = true;
  std::optional<PdfExportAgreement> existing_;
  QString number_;
  bool read_ = false;
  bool agreed_ = false;
  bool submitting_ = false;
  QWidget* body_ = nullptr;
  QPushButton* tile_ = nullptr;
  QLabel* tileLine_ = nullptr;
  QLabel* tileChip_ = nullptr;
  QCheckBox* check_ = nullptr;
  QPushButton* statement_ = nullptr;
  QPushButton* submit_ = nullptr;
  QPushButton* giveUp_ = nullptr;
  QPushButton* close_ = nullptr;
};

// Shows the signing dialog for one export; none when the user gives up.
base::Task<std::optional<PdfExportAgreement>> showPdfExportAgreementDialog(QWidget* context,
                                                                           PdfExportAgreementDialog::Deps deps);

}  // namespace hz::pdf
