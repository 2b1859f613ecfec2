#pragma once

#include <QWidget>

#include <functional>

class QLineEdit;
class QSlider;

namespace hz::pdf {

// The page-jump panel: "跳至第 [n] 页 / 共 N 页" over a slider with one stop per page. Text
// that is not a page in range leaves the selection as it was.
class PdfPageJumpPanel : public QWidget {
  Q_OBJECT
 public:
  PdfPageJumpPanel(int currentPage, int pageCount, QWidget* parent = nullptr);
  int selectedPage() const { return selected_; }
  QLineEdit* field() const { return field_; }
  QSlider* slider() const { return slider_; }

 private:
  int selected_;
  int count_;
  QLineEdit* field_;
  QSlider* slider_;
};

// The page-jump dialog over `host`: "确定跳转" hands the chosen page to `go` (1-based) and
// closes with it; "取消" closes with nothing.
void openPdfPageJumpDialog(QWidget* host, int currentPage, int pageCount, const QString& objectName,
                           std::function<void(int page)> go);

}  // namespace hz::pdf
