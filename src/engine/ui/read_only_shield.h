#pragma once

#include <QWidget>

namespace hz::engine::ui {

// Lies over a read-only window's pages and overlays and absorbs every pointer event.
class ReadOnlyShield : public QWidget {
  Q_OBJECT
 public:
  explicit ReadOnlyShield(QWidget* parent);

 protected:
  bool event(QEvent* e) override;
};

}  // namespace hz::engine::ui
