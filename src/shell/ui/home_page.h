#pragma once

#include "base/json_fwd.h"
#include "base/task.h"
#include "shell/core/drawer_drag.h"
#include "seams/core/home_frame.h"
#include "seams/ui/home_tab_page.h"

#include <QElapsedTimer>
#include <QPointer>
#include <QVariantAnimation>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class QStackedWidget;

namespace hz::engine {
class CommandRegistry;
class Engine;
namespace ui {
class Navigator;
class WindowUi;
}  // namespace ui
}  // namespace hz::engine

namespace hz::shell {

class BottomTabBar;
class FrameDivider;
class NavRail;

// The application frame: five tabs, each with its own navigator kept alive in a stack, a
// navigation rail on wide windows and a bottom bar on narrow ones, the assistant's
// chat-history drawer, and the jobs that run once after the first frame. Other parts of
// the window reach it through the engine's seams::HomeFrameRef.
class HomePage : public QWidget, public seams::HomeFrame {
  Q_OBJECT
 public:
  // args: {email, nickname, major, avatarUrl, gender, isNewUser}
  HomePage(engine::Engine& engine, engine::ui::WindowUi& ui, const base::Json& args, QWidget* parent = nullptr);
  ~HomePage() override;

  // seams::HomeFrame
  void switchToTab(int index) override;
  void pushOnTab(int index, const QString& pageName, const base::Json& args) override;
  void navigateToHandwrittenNotes() override;
  void navigateToLearningFolder(const QString& bookTitle) override;
  void refreshProfile() override;
  void closeDrawer() override;

  // Selects the tab, then (a frame later) returns its navigator to the first page and
  // pushes what `build` makes.
  void pushOnTab(int index, std::function<std::unique_ptr<QWidget>()> build);
  // A back request: pops the selected tab; false when it is at its first page.
  bool handleBack();

  int selectedTab() const { return selected_; }
  engine::ui::Navigator* tabNavigator(int index) const;
  bool isWideLayout() const;
  bool isCurrentTabAtRoot() const;
  QWidget* bottomBar() const;
  QWidget* navRail() const;
  QString nickname() const { return nickname_; }
  QString major() const { return major_; }
  QString avatarUrl() const { return avatarUrl_; }
  QString gender() const { return gender_; }
  bool isNewUser() const { return isNewUser_; }

  // The drawer: its value 0..1 and the drag rules behind it.
  double drawerValue() const { return drag_.value(); }
  const DrawerDragController& drawerDrag() const { return drag_; }
  QWidget* drawerContentHost() const { return drawerHost_; }
  void openDrawer();

  // The first-frame job has finished (tests wait for it).
  bool firstFrameJobDone() const { return jobDone_; }
  // The welcome tour of a new user is decided on and waits its moment to show.
  bool welcomeTourWaiting() const { return welcomeTourWaiting_; }

 Q_SIGNALS:
  void firstFrameJobFinished();

 protected:
  void resizeEvent(QResizeEvent* e) override;
  void showEvent(QShowEvent* e) override;
  void paintEvent(QPaintEvent* e) override;
  bool eventFilter(QObject* watched, QEvent* e) override;

 private:
  void handleTabSelected(int index, bool desktop);
  void selectTab(int index, bool desktop);
  void triggerTabRefresh(int index, bool force = false);
  seams::HomeTabPage* tabPage(int index) const;
  // False when a page kept itself (it asks about unsaved work); nothing is pushed then.
  bool popToFirst(engine::ui::Navigator* nav);
  void relayout();
  void scheduleRelayout();
  void setDrawerValue(double v);
  void animateDrawerTo(double target);
  void ensureDrawerContent();
  // Builds the tab's first page when it has none yet.
  void buildTab(int index) const;
  base::Task<> runFirstFrameJob();
  base::Task<> checkAndShowNewUserOnboarding();
  base::Task<> triggerBackgroundSync();
  base::Task<> selectAfterPhoneBinding(int index);
  void onCloudChangesApplied();
  bool isPageEvent(QObject* watched) const;

  engine::Engine& engine_;
  engine::ui::WindowUi& ui_;
  QString email_, nickname_, major_, avatarUrl_, gender_;
  bool isNewUser_ = false;
  int selected_ = seams::tabs::kWorkspace;

  QWidget* pageHost_ = nullptr;  // the stack and the bottom bar; moves with the drawer
  QStackedWidget* stack_ = nullptr;
  engine::ui::Navigator* navs_[5] = {};
  NavRail* rail_ = nullptr;
  FrameDivider* divider_ = nullptr;
  BottomTabBar* bottom_ = nullptr;
  QWidget* drawerPanel_ = nullptr;  // wide: beside the rail; narrow: under the page
  QWidget* drawerHost_ = nullptr;
  QWidget* dim_ = nullptr;
  bool relayoutQueued_ = false;

  DrawerDragController drag_;
  QVariantAnimation drawerAnim_;
  std::optional<QPointF> pressPos_;
  bool dragging_ = false;
  double lastX_ = 0;
  qint64 lastMoveMs_ = 0;
  double velocity_ = 0;
  QElapsedTimer clock_;

  // The window commands this frame registered, taken back when it goes (unless the registry
  // went first).
  engine::CommandRegistry* commands_ = nullptr;
  std::weak_ptr<void> commandsAlive_;
  QStringList ownCommands_;
  bool jobStarted_ = false;
  bool jobDone_ = false;
  bool welcomeTourWaiting_ = false;
  bool destroying_ = false;
};

}  // namespace hz::shell
