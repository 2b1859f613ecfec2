#pragma once

// The chip over an open map while a background run fills in its study cards: progress, the
// end or the failure, in the window's light or dark theme. It takes no clicks (they reach the
// canvas under it).
#include "mindmap/qelt_ai/qelt_live_chip_text.h"

#include <QTimer>
#include <QWidget>

#include <optional>

namespace hz::mindmap {

class QeltLiveChip : public QWidget {
  Q_OBJECT
 public:
  explicit QeltLiveChip(QWidget* parent);

  // Shown for a status, hidden without one.
  void setStatus(const std::optional<QeltLiveStatus>& status);
  // May be shown at all (a read-only page never shows it).
  void setAllowed(bool allowed);
  // At the top of the parent, centred, 16 below its top edge.
  void place();

  const std::optional<QeltLiveChipText>& text() const { return text_; }

  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent*) override;
  bool eventFilter(QObject* watched, QEvent* e) override;

 private:
  void refresh();

  std::optional<QeltLiveChipText> text_;
  bool allowed_ = true;
  QTimer spin_;
  int spinStep_ = 0;
};

}  // namespace hz::mindmap
