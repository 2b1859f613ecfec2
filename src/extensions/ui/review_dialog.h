#pragma once

// "提交优秀方案收编": a user-made automation or skill offered to the maker's editors, with a way
// to reach the user and an optional remark.
#include "base/async_scope.h"
#include "base/task.h"
#include "extensions/core/extension_item.h"

#include <QWidget>

#include <functional>

class QLineEdit;
class QPlainTextEdit;
class QAbstractButton;

namespace hz::extensions {

class ReviewSubmissionDialog : public QWidget {
  Q_OBJECT
 public:
  struct Deps {
    // Sends the item; true when the maker took it.
    std::function<base::Task<bool>(QString contact, ExtensionItem item, QString remark)> submit;
    std::function<void(const QString& text, bool error)> toast;
    std::function<void()> close;
  };
  ReviewSubmissionDialog(ExtensionItem item, Deps deps, QWidget* parent = nullptr);
  QLineEdit* contactField() const { return contact_; }
  QPlainTextEdit* remarkField() const { return remark_; }
  QAbstractButton* submitButton() const { return submit_; }
  bool isSubmitting() const { return submitting_; }
  base::Task<> submit();

 protected:
  // The dialog's own card: its fields and texts read on it, not on the barrier.
  void paintEvent(QPaintEvent*) override;

 private:
  ExtensionItem item_;
  Deps deps_;
  base::AsyncScope scope_;
  bool submitting_ = false;
  QLineEdit* contact_ = nullptr;
  QPlainTextEdit* remark_ = nullptr;
  QAbstractButton* submit_ = nullptr;
};

void showReviewSubmissionDialog(QWidget* context, ExtensionItem item, ReviewSubmissionDialog::Deps deps);

}  // namespace hz::extensions
