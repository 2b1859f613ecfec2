#pragma once

// The small typed combo box of dense toolbars: a box with the current choice and an arrow
// that opens a floating list; in its editable form the box is also a text field.
#include "kit/ui/glass_dropdown.h"
#include "kit/ui/glass_route.h"
#include "kit/core/menu_geometry.h"

#include <QList>
#include <QPointer>
#include <QVariant>
#include <QWidget>

#include <functional>
#include <optional>

class QLineEdit;

namespace hz::kit {

// How typed text becomes a value: taken as text, parsed as a number, or looked up among the
// entries' labels (letter case ignored).
enum class DropdownValueKind { Text, Number, Other };

class ToolbarDropdownList;

class ToolbarDropdown : public QWidget {
  Q_OBJECT
 public:
  ToolbarDropdown(DropdownValueKind kind, bool editable, double height, std::optional<double> width = std::nullopt,
                         QWidget* parent = nullptr);
  ~ToolbarDropdown() override;

  // The caller rebuilds with a new value; the component never changes it itself. The
  // field follows the value unless it has the focus (typed text is never overwritten).
  void setValue(const QVariant& value);
  QVariant value() const { return value_; }
  void setItems(QList<kit::GlassDropdownItem> items);
  const QList<kit::GlassDropdownItem>& items() const { return items_; }
  void setHintText(const QString& hint);
  void setOnChanged(std::function<void(const QVariant&)> onChanged) { onChanged_ = std::move(onChanged); }

  bool isEditable() const { return editable_; }
  DropdownValueKind kind() const { return kind_; }
  // The label of the first entry with the value, else the value as text (numbers rounded).
  QString displayLabel() const;
  QLineEdit* field() const { return field_; }
  QWidget* arrowButton() const { return arrow_; }

  // Opens the list (nullptr before the box is laid out).
  ToolbarDropdownList* openDropdown();
  // Typed text submitted (Enter or focus leaving the field); false when it was ignored.
  bool submitText(const QString& text);
  // An entry tapped in the list.
  void choose(int index);

  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent*) override;
  void mouseReleaseEvent(QMouseEvent* e) override;
  void mousePressEvent(QMouseEvent* e) override;
  void enterEvent(QEnterEvent*) override;
  void leaveEvent(QEvent*) override;
  void resizeEvent(QResizeEvent*) override;
  bool eventFilter(QObject* watched, QEvent* e) override;
  void changeEvent(QEvent* e) override;

 private:
  void applyLook();
  void showInField(const QString& text);

  DropdownValueKind kind_;
  bool editable_;
  double height_;
  std::optional<double> width_;
  QVariant value_;
  QList<kit::GlassDropdownItem> items_;
  std::function<void(const QVariant&)> onChanged_;
  QLineEdit* field_ = nullptr;
  QWidget* arrow_ = nullptr;
  bool hover_ = false;
};

// The floating list of a toolbar drop-down.
class ToolbarDropdownList : public kit::GlassRoute {
  Q_OBJECT
 public:
  ToolbarDropdownList(ToolbarDropdown* box, const DropdownListPlacement& placement);
  const DropdownListPlacement& placement() const { return placement_; }
  QWidget* card() const { return card_; }
  QList<QWidget*> rows() const { return rows_; }
  // Taps entry `index`: closes the list, then reports it to the box.
  void choose(int index);

 protected:
  void layoutContent() override;
  QRect contentRect() const override;
  void paintContentShadow(QPainter& p, double t) override;

 private:
  QPointer<ToolbarDropdown> box_;
  DropdownListPlacement placement_;
  QWidget* card_ = nullptr;
  QList<QWidget*> rows_;
};

}  // namespace hz::kit
