#pragma once

#include <QAbstractButton>

namespace hz::extensions {

// A tab chip of the extension pages: filled with the theme colour when it is the current tab,
// else a faint pill.
class TabChip : public QAbstractButton {
 public:
  TabChip(const QString& text, QWidget* parent);
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent*) override;
};

}  // namespace hz::extensions
