#pragma once

// A themed window for driving kit widgets offscreen.
#include "base/async_scope.h"
#include "base/task.h"
#include "kit/core/app_theme.h"
#include "kit/core/theme_color_source.h"
#include "kit/ui/glass_dialog.h"
#include "kit/ui/glass_route.h"
#include "support/test_env.h"

#include <QTest>
#include <QWidget>

#include <optional>

namespace hz::kit::test {

class Host : public QWidget {
 public:
  explicit Host(bool dark = false, QSize size = QSize(800, 600)) {
    attachThemeColorSource(this, &source);
    setDark(dark);
    resize(size);
    show();
    exposed = QTest::qWaitForWindowExposed(this);
  }
  void setDark(bool dark) {
    setThemeIsDark(this, dark);
    setPalette(buildAppTheme(themeSeed(&source, dark), dark).palette());
  }
  ThemeColorSource source;
  bool exposed = false;
};

// Runs `task` to its end while the test drives the UI; `result()` holds its value.
template <class T>
class Running {
 public:
  explicit Running(hz::base::Task<T> task) { scope_.spawn(run(std::move(task))); }
  bool done() const { return value_.has_value(); }
  const T& result() const { return *value_; }
  bool wait(int ms = 3000) { return hz::test::waitUntil([this] { return done(); }, ms); }

 private:
  hz::base::Task<> run(hz::base::Task<T> t) { value_ = co_await std::move(t); }
  std::optional<T> value_;
  hz::base::AsyncScope scope_;  // last: ends the task before the value goes
};

// The action of a dialog with this text, or nullptr.
inline AppGlassDialogAction* action(QWidget* in, const QString& text) {
  for (auto* a : in->findChildren<AppGlassDialogAction*>()) {
    if (a->text() == text) return a;
  }
  return nullptr;
}

// Presses the dialog action with this text once it is shown and its entrance has played;
// false when none appears.
inline bool pressAction(QWidget* in, const QString& text) {
  AppGlassDialogAction* a = nullptr;
  if (!hz::test::waitUntil([&] { return (a = action(in, text)) != nullptr; })) return false;
  QTest::qWait(350);
  QTest::mouseClick(a, Qt::LeftButton);
  return true;
}

// Whether the overlay route opened and was laid out.
inline bool routeOpen(GlassRoute* r) {
  const bool open = r && hz::test::waitUntil([r] { return r->isOpenFinished(); }, 2000);
  QTest::qWait(30);
  return open;
}

}  // namespace hz::kit::test
