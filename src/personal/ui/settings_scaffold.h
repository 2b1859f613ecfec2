#pragma once

#include <QWidget>

class QAbstractButton;
class QLabel;
class QScrollArea;
class QVBoxLayout;

namespace hz::personal {

// The frame of every page of the personal centre: a title bar with the back arrow and the
// bold title, and one scrolling column of readable width under it, on the page background.
class SettingsScaffold : public QWidget {
  Q_OBJECT
 public:
  explicit SettingsScaffold(const QString& title, QWidget* parent = nullptr);

  QString title() const;
  // The column the page fills, top to bottom (add a stretch at the end).
  QVBoxLayout* column() const { return column_; }
  QWidget* columnWidget() const { return columnHolder_; }
  // A bar under the scrolling area (the storage page's button).
  void setBottomBar(QWidget* bar);
  QAbstractButton* backButton() const { return back_; }
  // Pops this page off its navigator.
  void goBack();

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  QLabel* title_ = nullptr;
  QAbstractButton* back_ = nullptr;
  QVBoxLayout* outer_ = nullptr;
  QVBoxLayout* column_ = nullptr;
  QWidget* columnHolder_ = nullptr;
};

}  // namespace hz::personal
