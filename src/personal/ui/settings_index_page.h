#pragma once

#include <QWidget>

namespace hz::engine::ui { class WindowUi; }
namespace hz::kit { class SettingsRow; }

namespace hz::personal {

// "设置": one row per settings page of the window's settings list, in its order; a tap
// opens the page on the same navigator.
class SettingsIndexPage : public QWidget {
  Q_OBJECT
 public:
  explicit SettingsIndexPage(engine::ui::WindowUi& ui, QWidget* parent = nullptr);

  // The row of a settings page, or nullptr.
  kit::SettingsRow* rowFor(const QString& pageId) const;
  QStringList titles() const;
  // Opens the page as a tap on its row does.
  void open(const QString& pageId);

 private:
  engine::ui::WindowUi& ui_;
};

}  // namespace hz::personal
