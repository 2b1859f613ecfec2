/*
 * Builds the page-jump panel and the dialog around it. The field and the slider drive one selected
 * page: a change in either updates the selection and the other control, and typed text counts only
 * once it is a page in range. The confirm button reads the selection when it is clicked, not when
 * the dialog is built.
 */
#include "pdf/view/pdf_page_jump.h"

#include "kit/ui/glass_dialog.h"

#include <QBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QSignalBlocker>
#include <QSlider>

#include <algorithm>
#include <cmath>

namespace hz::pdf {

namespace {

QFont weighted(QFont f, double pixelSize, QFont::Weight weight) {
  f.setPixelSize(static_cast<int>(std::round(pixelSize)));
  f.setWeight(weight);
  return f;
}

}  // namespace

// The count is raised to at least 1 because the slider's range and std::clamp need a lower bound
// no greater than the upper one: a count of 0 gives the range 1 to 1.
PdfPageJumpPanel::PdfPageJumpPanel(int currentPage, int pageCount, QWidget* parent)
    : QWidget(parent), selected_(currentPage), count_(std::max(pageCount, 1)) {
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  auto* row = new QHBoxLayout;
  row->addStretch(1);
  row->addWidget(new QLabel(QStringLiteral("跳至第"), this));
  field_ = new QLineEdit(QString::number(currentPage), this);
  field_->setObjectName(QStringLiteral("pdfJumpField"));
  field_->setFixedWidth(70);
  field_->setAlignment(Qt::AlignCenter);
  field_->setInputMethodHints(Qt::ImhDigitsOnly);
  field_->setFont(weighted(field_->font(), 16, QFont::Bold));
  row->addWidget(field_);
  row->addWidget(new QLabel(QStringLiteral("页 / 共 %1 页").arg(count_), this));
  row->addStretch(1);
  column->addLayout(row);
  column->addSpacing(16);
  slider_ = new QSlider(Qt::Horizontal, this);
  slider_->setObjectName(QStringLiteral("pdfJumpSlider"));
  slider_->setRange(1, count_);
  slider_->setSingleStep(1);
  slider_->setPageStep(1);
  // This comes before the connections below, so setting the first value changes neither the field
  // nor the selection.
  slider_->setValue(std::clamp(selected_, 1, count_));
  column->addWidget(slider_);
  // textEdited reports the user's typing but not setText, so the slider's handler can write the
  // field without coming back here.
  connect(field_, &QLineEdit::textEdited, this, [this](const QString& text) {
    bool ok = false;
    const int n = text.trimmed().toInt(&ok);
    if (!ok || n < 1 || n > count_) return;  // the field keeps what was typed
    selected_ = n;
    // Unblocked, the slider would rewrite the field under the user's cursor: typing "007" would
    // turn into "7".
    const QSignalBlocker quiet(slider_);
    slider_->setValue(n);
  });
  connect(slider_, &QSlider::valueChanged, this, [this](int value) {
    selected_ = value;
    field_->setText(QString::number(value));
  });
}

void openPdfPageJumpDialog(QWidget* host, int currentPage, int pageCount, const QString& objectName,
                           std::function<void(int page)> go) {
  kit::openAppGlassDialog(host, [currentPage, pageCount, objectName, go = std::move(go)](kit::GlassDialogRoute& route) -> QWidget* {
    auto* panel = new PdfPageJumpPanel(currentPage, pageCount);
    auto* cancel = new kit::AppGlassDialogAction(QStringLiteral("取消"), [&route] { route.close(); });
    auto* jump = new kit::AppGlassDialogAction(
        QStringLiteral("确定跳转"),
        [&route, panel, go] {
          if (go) go(panel->selectedPage());
          route.close(QVariant(panel->selectedPage()));
        },
        true);
    auto* dialog = new kit::AppGlassAlertDialog(QStringLiteral("📖 跳转页面 (共 %1 页)").arg(pageCount), panel, {cancel, jump});
    dialog->setObjectName(objectName);
    return dialog;
  });
}

}  // namespace hz::pdf
