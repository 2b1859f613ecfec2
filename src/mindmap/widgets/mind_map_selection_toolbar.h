#pragma once

// A floating bar over the canvas for what is selected there (a relationship line, several
// topics): a title, segments of options, colour dots and buttons, in one row on the glass
// panel of the floating text toolbar. Its host fills it afresh whenever what it shows changes.
#include "mindmap/model/ravel_node.h"

#include <QColor>
#include <QList>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>
#include <utility>
#include <vector>

class QHBoxLayout;

namespace hz::kit {
class ToolbarIconButton;
}  // namespace hz::kit

namespace hz::mindmap {


class MindMapSelectionToolbar : public QWidget {
  Q_OBJECT
 public:
  explicit MindMapSelectionToolbar(QWidget* parent = nullptr);

  struct Option {
    QString value;
    QString label;
  };
  struct ColorDot {
    QString name;
    std::optional<Argb> value;  // none: the theme colour
    QColor shown;
  };

  // Empties the bar before it is filled again.
  void clear();
  // The bar's whole height, its buttons made to fit it (those added from now on); 40 unless set.
  void setBarHeight(int height);
  // A coloured mark and a text at the start.
  void addTitle(const QString& text, QColor mark);
  // One button per option; the option equal to `current` is drawn selected. Tooltips read
  // "<title>: <label>".
  void addSegment(const QString& title, const std::vector<Option>& options, const std::optional<QString>& current,
                  std::function<void(const QString&)> pick);
  // Circles in their colour; the one equal to `current` carries a check mark.
  void addColorDots(const std::vector<ColorDot>& dots, const std::optional<Argb>& current,
                    std::function<void(std::optional<Argb>)> pick);
  // A text button; `tint` colours its label (the theme colour for a chip, red for clearing).
  kit::ToolbarIconButton* addButton(const QString& text, const QString& tooltip, std::function<void()> tap,
                               std::optional<QColor> tint = std::nullopt);
  void addDivider();

  // The control with this tooltip, for hosts anchoring menus and for tests.
  QWidget* control(const QString& tooltip) const;
  // Which dot is drawn selected (its name), empty when none.
  QString selectedDot() const;
  // The options drawn selected, by tooltip.
  QStringList selectedOptions() const;

 protected:
  void paintEvent(QPaintEvent*) override;
  // A press between the controls stays on the bar: the canvas under it keeps its selection.
  void mousePressEvent(QMouseEvent* e) override;

 private:
  QHBoxLayout* row_ = nullptr;
  int buttonHeight_;
};

}  // namespace hz::mindmap
