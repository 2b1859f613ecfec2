#pragma once

#include <QColor>
#include <QSize>
#include <QString>
#include <QWidget>

#include <functional>

class QAbstractButton;

namespace hz::kit { class GlassDialogRoute; }
namespace hz::mindmap::keys { struct GuideEntry; }

namespace hz::mindmap {

// The size of the guide in a window of this size.
QSize shortcutGuideSize(QSize window);

// The keys a guide line shows (the page's keys as bound now); null: the table's own.
using GuideKeyText = std::function<QString(const keys::GuideEntry& entry)>;

// The keyboard guide: the editor's keyboard table written out in two columns. Lines whose
// commands the page does not offer are left out, so it shows only keys that act.
class ShortcutGuideView : public QWidget {
  Q_OBJECT
 public:
  ShortcutGuideView(QColor sectionColor, std::function<bool(const QString& intent)> offered, GuideKeyText keyText = {},
                    QWidget* parent = nullptr);

  QAbstractButton* closeButton() const { return close_; }
  QAbstractButton* doneButton() const { return done_; }
  // Every row as "keys\tdescription", column by column, for tests.
  QStringList rows() const { return rows_; }

 Q_SIGNALS:
  void closeRequested();

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  QAbstractButton* close_ = nullptr;
  QAbstractButton* done_ = nullptr;
  QStringList rows_;
};

// Opens the guide over the context's window; the route, or null when the context is gone.
kit::GlassDialogRoute* showShortcutGuideDialog(QWidget* context, QColor sectionColor,
                                               std::function<bool(const QString& intent)> offered,
                                               GuideKeyText keyText = {});

}  // namespace hz::mindmap
