#pragma once

// A scrolling column of rows that makes row widgets only for the rows in view and a margin
// around them; every other row is a placeholder of its height, so a list of a thousand
// sessions or sources opens and scrolls without a thousand widgets. Rows far out of view
// are dropped again.
#include <QHash>
#include <QMargins>
#include <QPointer>
#include <QScrollArea>

#include <functional>
#include <map>
#include <tuple>
#include <vector>

namespace hz::kit { class AdaptiveTitleText; }

namespace hz::assistant {

class LazyRowList : public QScrollArea {
  Q_OBJECT
 public:
  // Makes the widget of a row, a child of `parent`.
  using MakeRow = std::function<QWidget*(int index, QWidget* parent)>;
  // The height a row takes at a row width; the built row gets exactly this height.
  using RowHeight = std::function<int(int index, int width)>;

  explicit LazyRowList(QWidget* parent = nullptr);
  ~LazyRowList() override;

  void setMargins(const QMargins& margins);
  void setSpacing(int spacing);

  // Replaces the rows; the built ones go, the scroll position stays where it still can.
  void setRows(int count, MakeRow make, RowHeight height);
  int count() const { return static_cast<int>(heights_.size()); }

  bool isBuilt(int index) const;
  int builtCount() const;
  // The row's widget, or nullptr while it is a placeholder.
  QWidget* builtRow(int index) const;
  // The row's widget, built now when it was not.
  QWidget* row(int index);
  // The built rows, in list order.
  QList<QWidget*> builtRows() const;
  // Where the row lies in the scrolled content.
  QRect rowRect(int index) const;
  // Scrolls the least needed to show the whole row.
  void scrollToRow(int index);

  // The height of an adaptive title (kit::AdaptiveTitleText with these settings) at a width,
  // measured with the rows' font, for the row heights of placeholders.
  int titleHeight(const QString& text, double pixelSize, int weight, int maxLines, double minScale, int width);

 Q_SIGNALS:
  void rowBuilt(int index, QWidget* row);
  void scrolled();

 protected:
  void scrollContentsBy(int dx, int dy) override;
  bool eventFilter(QObject* watched, QEvent* e) override;
  void showEvent(QShowEvent* e) override;

 private:
  void measure(int width);
  int contentHeight() const;
  // The view's width once the vertical bar shows, or -1 when showing it takes no width.
  int widthWithBar() const;
  void place();
  void sync();
  QWidget* build(int index);
  void drop(int index);
  // The first row whose bottom lies at or below `y`.
  int firstRowEndingAtOrBelow(int y) const;

  QWidget* content_;
  QMargins margins_;
  int spacing_ = 0;
  MakeRow make_;
  RowHeight height_;
  int measuredWidth_ = -1;
  std::vector<int> heights_;
  std::vector<int> tops_;  // tops_[i]: row i's top in the content
  std::vector<QPointer<QWidget>> rows_;
  struct TitleMeasure {
    kit::AdaptiveTitleText* title = nullptr;  // hidden, beside the rows
    int oneLineHeight = 0;
    QHash<QString, int> oneLineWidths;  // by text: widths change, texts rarely do
  };
  std::map<std::tuple<double, int, int, double>, TitleMeasure> measures_;
  bool syncing_ = false;
};

}  // namespace hz::assistant
