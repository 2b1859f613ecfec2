/*
 * Runs the home frame: a Navigator per tab in one stack, a rail or bottom bar around it, and a
 * drawer beside the assistant tab. Tab requests pass through handleTabSelected(), which may first
 * ask for a phone binding, before the stack, the bars and the page refresh follow. relayout()
 * derives all geometry from the window size, the selected tab, its depth and the drawer value in
 * drag_, so a change to any of them must end there. The first show starts a chain of start-up
 * jobs. Coroutines here hold a QPointer to the frame and test it before using the frame again
 * after a wait.
 */
#include "shell/ui/home_page.h"

#include "accounts/core/account_hooks.h"
#include "accounts/core/current_account.h"
#include "accounts/core/profile_cache.h"
#include "base/await.h"
#include "base/describe_exception.h"
#include "base/json.h"
#include "base/log.h"
#include "engine/command_registry.h"
#include "engine/engine.h"
#include "engine/ui/navigator.h"
#include "engine/ui/window_ui.h"
#include "kit/core/theme_provider.h"
#include "kit/ui/kit_paint.h"
#include "kit/ui/onboarding_coach.h"
#include "platform/pref_keys.h"
#include "platform/preference_store.h"
#include "seams/core/cloud_sync_seam.h"
#include "seams/core/first_frame_hooks.h"
#include "seams/core/not_available.h"
#include "seams/core/shell_pages.h"
#include "seams/ui/phone_binding_seam.h"
#include "seams/ui/update_check_seam.h"
#include "shell/ui/deep_link_service.h"
#include "shell/ui/file_open_service.h"
#include "shell/ui/home_nav_bars.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QStackedWidget>
#include <QTimer>

#include <chrono>
#include <cmath>

namespace hz::shell {

using engine::ui::Navigator;
namespace pg = engine::ui::pages;

namespace {

QString argText(const base::Json& args, const char* key) {
  auto it = args.find(key);
  // A missing key and a value that is not a string both read as empty text.
  if (it == args.end() || !it->is_string()) return {};
  return QString::fromStdString(it->get<std::string>());
}

const QString& tabPageName(int index) {
  // The order must match the tab indices and tabLabel(). The index is not checked here, so callers
  // pass one in range.
  static const QString* const kNames[kTabCount] = {&pg::kLearningTab, &pg::kReviewTab, &pg::kWorkspaceTab,
                                                   &pg::kAssistantTab, &pg::kPersonalTab};
  return *kNames[index];
}

void notAvailable(const QString& what) { base::logLine(QStringLiteral("[HomePage] 不可用，跳过: ") + what); }

// The drawer's dimming layer over the page; a tap closes the drawer.
class DimLayer : public QWidget {
 public:
  // The layer keeps no drawer state: it asks for the value at paint time and reports a tap through
  // the callback.
  DimLayer(QWidget* parent, std::function<double()> value, std::function<void()> onTap)
      : QWidget(parent), value_(std::move(value)), onTap_(std::move(onTap)) {
    setObjectName(QStringLiteral("DrawerDim"));
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    // Opacity follows the drawer: 0.075 at half open, 0.15 when fully open.
    p.fillRect(rect(), kit::withAlpha(Qt::black, 0.15 * value_()));
  }
  // Accepting the press keeps it from the widgets below and brings the matching release to this
  // layer.
  void mousePressEvent(QMouseEvent* e) override { e->accept(); }
  void mouseReleaseEvent(QMouseEvent* e) override {
    // A release that ends a drawer drag does not get here, because HomePage::eventFilter()
    // consumes it.
    if (rect().contains(e->position().toPoint())) onTap_();
  }

 private:
  std::function<double()> value_;
  std::function<void()> onTap_;
};

}  // namespace

HomePage::HomePage(engine::Engine& engine, engine::ui::WindowUi& ui, const base::Json& args, QWidget* parent)
    : QWidget(parent), engine_(engine), ui_(ui) {
  setObjectName(QStringLiteral("HomePage"));
  clock_.start();

  // 1. The drawer animation.
  drawerAnim_.setDuration(250);
  connect(&drawerAnim_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) { setDrawerValue(v.toDouble()); });

  // 2. The profile values of the constructor.
  email_ = argText(args, "email");
  nickname_ = argText(args, "nickname");
  major_ = argText(args, "major");
  avatarUrl_ = argText(args, "avatarUrl");
  // value() is asked of an object only; args of another kind count as not a new user.
  isNewUser_ = args.is_object() && args.value("isNewUser", false);
  // 3. The gender comes from the cache only.
  if (auto g = engine_.preferences().getString(accounts::ProfileCache::keyGender())) gender_ = *g;

  rail_ = new NavRail(this);
  divider_ = new FrameDivider(this);
  drawerPanel_ = new QWidget(this);
  drawerPanel_->setObjectName(QStringLiteral("DrawerPanel"));
  drawerPanel_->hide();
  // The host is a child of the panel so that a panel narrower than its content clips it while the
  // drawer opens.
  drawerHost_ = new QWidget(drawerPanel_);
  drawerHost_->setObjectName(QStringLiteral("DrawerContent"));
  pageHost_ = new QWidget(this);
  stack_ = new QStackedWidget(pageHost_);
  for (int i = 0; i < kTabCount; ++i) {
    auto* nav = new Navigator(stack_);
    nav->setObjectName(QStringLiteral("TabNavigator%1").arg(i));
    // The tab's depth decides whether the bottom bar shows: rebuild after every change.
    connect(nav, &Navigator::pagesChanged, this, &HomePage::scheduleRelayout);
    stack_->addWidget(nav);
    navs_[i] = nav;
  }
  // The other tabs' pages are built when first asked for (shown, pushed on, refreshed).
  buildTab(selected_);
  stack_->setCurrentIndex(selected_);
  bottom_ = new BottomTabBar(pageHost_);
  dim_ = new DimLayer(pageHost_, [this] { return drag_.value(); }, [this] { closeDrawer(); });
  dim_->hide();
  // The bars start with an index of their own, so they are brought in line with the frame before
  // their taps are connected.
  rail_->setSelected(selected_);
  bottom_->setSelected(selected_);
  // The flag tells which layout the tap came from; selectTab() uses it to decide whether an open
  // drawer closes.
  connect(rail_, &TabBarBase::tabTapped, this, [this](int i) { handleTabSelected(i, true); });
  connect(bottom_, &TabBarBase::tabTapped, this, [this](int i) { handleTabSelected(i, false); });

  // 4, 5. Cloud changes and sync notices of the note store.
  if (auto* sync = engine_.find<seams::CloudSyncSeam>()) {
    connect(sync, &seams::CloudSyncSeam::cloudChangesApplied, this, &HomePage::onCloudChangesApplied);
    connect(sync, &seams::CloudSyncSeam::syncNotice, this, [this](const QString& text) {
      ui_.showToast(text, kit::ToastKind::Normal);
      triggerTabRefresh(selected_);
    });
  }
  // 6. The layout helper.
  if (auto* device = engine_.find<kit::DeviceHelper>()) device->init();

  engine_.get<seams::HomeFrameRef>().attach(this, this);
  // 8. The menu's preferences and about entries, for as long as the frame lives.
  if (auto* commands = engine_.find<engine::CommandRegistry>()) {
    commands_ = commands;
    // commands_ is a raw pointer, so the lifetime token is kept beside it to tell the destructor
    // whether the registry still exists.
    commandsAlive_ = commands->lifetime();
    // `entry`: the menu item as the user saw it, for the toast of a page not built yet.
    auto pushRoot = [this](const QString& name, const QString& entry) {
      if (!ui_.hasPage(name)) return ui_.showToast(seams::notAvailableYet(entry));
      if (Navigator* root = ui_.rootNavigator()) {
        root->push(ui_.createPage(name));
      }
    };
    auto add = [this, commands](const char* id, const QString& label, QList<QKeySequence> keys, std::function<void()> run) {
      engine::Command c;
      c.id = QString::fromLatin1(id);
      c.label = label;
      c.shortcuts = std::move(keys);
      // A read-only window opens no page of its own.
      c.enabled = [this] { return !engine_.isReadOnlyWindow(); };
      c.run = std::move(run);
      // The id is copied first because the command is moved into add(). Only ids that add()
      // accepted are remembered, so the destructor does not remove an entry this frame failed to
      // register.
      const QString registered = c.id;
      if (commands->add(engine::CommandRegistry::kWindowScope, std::move(c))) ownCommands_ << registered;
    };
    add("open_preferences", QStringLiteral("偏好设置..."), {QKeySequence(QStringLiteral("Ctrl+,"))},
        [pushRoot] { pushRoot(seams::pages::kSettings, QStringLiteral("偏好设置")); });
    add("open_about", QStringLiteral("关于 衡知册"), {},
        [pushRoot] { pushRoot(seams::pages::kAbout, QStringLiteral("关于 衡知册")); });
  }
  // Mouse events go to the widgets inside the tab pages, so drawer drags are watched on the
  // application. This comes after the child widgets exist, since the filter compares against them.
  qApp->installEventFilter(this);
  relayout();
}

HomePage::~HomePage() {
  // Set before anything is torn down: it stops scheduleRelayout() and the folder page's destroyed
  // handler from acting on a frame that is going away.
  destroying_ = true;
  qApp->removeEventFilter(this);
  if (auto* ref = engine_.find<seams::HomeFrameRef>()) ref->detach(this);
  if (commands_ && !commandsAlive_.expired()) {
    for (const QString& id : std::as_const(ownCommands_)) commands_->remove(engine::CommandRegistry::kWindowScope, id);
  }
  // The tabs' pages go while this frame is still whole: what they signal on their way out
  // (a folder page's destroyed signal) reaches a HomePage, not a half-destroyed widget.
  for (auto*& nav : navs_) {
    delete nav;
    // Cleared at once, because code that runs while the next navigator is deleted may look this
    // one up; buildTab() and isCurrentTabAtRoot() accept null.
    nav = nullptr;
  }
}

void HomePage::buildTab(int index) const {
  Navigator* nav = navs_[index];
  // Does nothing once the tab has a page, so callers may ask as often as they like. It is const
  // because the const getter tabNavigator() builds on demand.
  if (!nav || nav->count() > 0) return;
  base::Json tabArgs = base::Json::object();
  // The personal page gets the profile values held at this moment; later changes to the members do
  // not touch these args.
  if (index == seams::tabs::kPersonal) {
    tabArgs = {{"email", email_.toStdString()}, {"nickname", nickname_.toStdString()},
               {"avatarUrl", avatarUrl_.toStdString()}, {"gender", gender_.toStdString()}};
  }
  std::unique_ptr<QWidget> first;
  if (ui_.hasPage(tabPageName(index))) first = ui_.createPage(tabPageName(index), tabArgs);
  // Covers both an unregistered page and a createPage() that returned nothing, so the navigator is
  // never given an empty first page.
  if (!first) first = std::make_unique<TabTitlePage>(tabLabel(index));
  // Taken before ownership moves into the navigator; the palette pass below still needs the
  // pointer.
  QWidget* page = first.get();
  nav->push(std::move(first));
  // Built after the frame joined its window: its widgets hear of the window's theme as those
  // of a page built with the frame did when the frame joined it (Qt hands no palette past a
  // widget with a sheet).
  if (window() != this) {
    QList<QWidget*> inside = page->findChildren<QWidget*>();
    inside.prepend(page);
    // A widget may delete others while handling the event. Guarded pointers turn those into null,
    // where the raw list would dangle.
    const QList<QPointer<QWidget>> kept(inside.cbegin(), inside.cend());
    for (QWidget* w : kept) {
      if (!w) continue;
      QEvent changed(QEvent::PaletteChange);
      QCoreApplication::sendEvent(w, &changed);
    }
  }
}

Navigator* HomePage::tabNavigator(int index) const {
  // Out of range gives null. Otherwise asking for a navigator also builds the tab's first page.
  if (index < 0 || index >= kTabCount) return nullptr;
  buildTab(index);
  return navs_[index];
}

bool HomePage::isWideLayout() const { return kit::shouldUseDesktopLayout(this); }

bool HomePage::isCurrentTabAtRoot() const {
  const Navigator* nav = navs_[selected_];
  // Reads navs_ directly rather than through tabNavigator(), so a layout pass builds no page here.
  // A missing navigator counts as being at the root.
  return !nav || nav->depth() <= 1;
}

QWidget* HomePage::bottomBar() const { return bottom_; }
QWidget* HomePage::navRail() const { return rail_; }

seams::HomeTabPage* HomePage::tabPage(int index) const {
  const Navigator* nav = tabNavigator(index);
  // Looks at the bottom page whatever has been pushed above it. A TabTitlePage is no HomeTabPage,
  // so it gives null and callers have to check.
  return nav && nav->count() > 0 ? dynamic_cast<seams::HomeTabPage*>(nav->widget(0)) : nullptr;
}

bool HomePage::popToFirst(Navigator* nav) {
  // Pops down to the first page. On false the refusing page is still on top, and the callers drop
  // the page they meant to push.
  while (nav && nav->depth() > 1)
    if (!nav->pop()) return false;  // the page kept itself to ask about unsaved work
  return true;
}

// ---- Tabs ----

void HomePage::switchToTab(int index) { handleTabSelected(index, isWideLayout()); }

void HomePage::handleTabSelected(int index, bool desktop) {
  if (index < 0 || index >= kTabCount) return;
  if (index == seams::tabs::kAssistant) {
    auto* phone = engine_.find<seams::PhoneBindingSeam>();
    // Without a binding the selection stays where it is, and the coroutine switches later if the
    // user completes it. A frame that has no binding seam switches at once.
    if (phone && !phone->isPhoneBound()) {
      engine_.spawn(selectAfterPhoneBinding(index), this);
      return;
    }
  }
  selectTab(index, desktop);
}

base::Task<> HomePage::selectAfterPhoneBinding(int index) {
  QPointer<HomePage> self(this);
  bool bound = false;
  try {
    // An exception leaves bound false, so a failed dialog is treated like a cancelled one.
    bound = co_await engine_.get<seams::PhoneBindingSeam>().show(this);
  } catch (...) {
    base::logLine(QStringLiteral("[HomePage] 手机号绑定异常: ") + base::describeException(std::current_exception()));
  }
  // The frame may have been destroyed during the wait, so self is tested before any member is
  // touched.
  if (!self || !bound) co_return;
  selected_ = index;
  buildTab(index);
  stack_->setCurrentIndex(index);
  rail_->setSelected(index);
  bottom_->setSelected(index);
  triggerTabRefresh(index);
  relayout();
}

void HomePage::selectTab(int index, bool desktop) {
  // A tour of the tab being left ends with it.
  kit::AppOnboardingManager::of(this).dismissCurrentOnboarding();
  selected_ = index;
  // The page is built before the stack turns to the tab, so there is something to show. There is
  // no early return for the current tab: tapping it again refreshes it again.
  buildTab(index);
  stack_->setCurrentIndex(index);
  rail_->setSelected(index);
  bottom_->setSelected(index);
  // In the narrow layout a fully open drawer slides shut on a tab change. At a value such as 0.6
  // it is left to the animation or drag in progress.
  if (!desktop && drag_.value() >= 1.0) animateDrawerTo(0);
  triggerTabRefresh(index);
  relayout();
}

void HomePage::triggerTabRefresh(int index, bool force) {
  // Other tabs are turned away before tabPage(), which would otherwise build them just to be
  // refreshed.
  if (index != seams::tabs::kLearning && index != seams::tabs::kWorkspace) return;
  if (seams::HomeTabPage* page = tabPage(index)) page->refreshTab(force);
}

void HomePage::onCloudChangesApplied() {
  // After cloud changes the refresh is forced on the workspace tab; on the learning tab it is an
  // ordinary one.
  triggerTabRefresh(selected_, selected_ == seams::tabs::kWorkspace);
}

void HomePage::pushOnTab(int index, const QString& pageName, const base::Json& args) {
  engine::ui::WindowUi* ui = &ui_;
  // The name and args are captured by value, since the page is built after this call has returned.
  pushOnTab(index, [ui, pageName, args]() { return ui->createPage(pageName, args); });
}

void HomePage::pushOnTab(int index, std::function<std::unique_ptr<QWidget>()> build) {
  if (index < 0 || index >= kTabCount) return;
  switchToTab(index);
  // Runs in the next turn of the event loop, once the tab switch has returned. With this as
  // context, the timer is dropped if the frame is destroyed first.
  QTimer::singleShot(0, this, [this, index, build = std::move(build)] {
    Navigator* nav = tabNavigator(index);
    // Checked before build(), so a refusal creates no page that would have to be thrown away.
    if (!popToFirst(nav)) return;
    nav->push(build());
  });
}

void HomePage::navigateToHandwrittenNotes() {
  switchToTab(seams::tabs::kLearning);
  QTimer::singleShot(0, this, [this] {
    Navigator* nav = tabNavigator(seams::tabs::kLearning);
    if (!popToFirst(nav)) return;
    nav->push(ui_.createPage(seams::pages::kHandwrittenNotesCatalog));
  });
}

void HomePage::navigateToLearningFolder(const QString& bookTitle) {
  if (bookTitle.isEmpty()) return;
  switchToTab(seams::tabs::kLearning);
  QTimer::singleShot(0, this, [this, bookTitle] {
    Navigator* nav = tabNavigator(seams::tabs::kLearning);
    if (!popToFirst(nav)) return;
    std::unique_ptr<QWidget> page = ui_.createPage(seams::pages::kFolderDetail, base::Json{{"bookTitle", bookTitle.toStdString()}});
    // A page that could not be created leaves the tab at its first page, since the pop has already
    // happened.
    if (!page) return;
    // Back on the folder list, it shows what the folder page changed.
    connect(page.get(), &QObject::destroyed, this, [this] {
      // Connected before the page is handed over. The page may also die along with the frame, and
      // then there is no list left to refresh.
      if (!destroying_) triggerTabRefresh(seams::tabs::kLearning);
    });
    nav->push(std::move(page));
  });
}

bool HomePage::handleBack() { return navs_[selected_]->pop(); }

void HomePage::refreshProfile() {
  auto& prefs = engine_.preferences();
  // A key absent from the store leaves the member as it was, so values passed to the constructor
  // survive an incomplete cache.
  if (auto v = prefs.getString(accounts::ProfileCache::keyMajor())) major_ = *v;
  if (auto v = prefs.getString(accounts::ProfileCache::keyNickname())) nickname_ = *v;
  if (auto v = prefs.getString(accounts::ProfileCache::keyAvatarUrl())) avatarUrl_ = *v;
  if (auto v = prefs.getString(accounts::ProfileCache::keyGender())) gender_ = *v;
  update();
  base::logLine(QStringLiteral("HomePage refreshed with new profile data."));
}

// ---- Layout ----

void HomePage::scheduleRelayout() {
  if (relayoutQueued_ || destroying_) return;
  relayoutQueued_ = true;
  QTimer::singleShot(0, this, [this] {
    // Several page changes in one turn share a single relayout: popping three pages queues one.
    // The flag is cleared first so that a change made during relayout() can queue another.
    relayoutQueued_ = false;
    relayout();
  });
}

void HomePage::relayout() {
  const int w = width();
  const int h = height();
  // The drawer belongs to the assistant tab. Elsewhere the layout treats it as closed, even though
  // drag_ keeps its value.
  const double v = selected_ == seams::tabs::kAssistant ? drag_.value() : 0.0;
  if (v >= 0.01) ensureDrawerContent();
  if (isWideLayout()) {
    rail_->setGeometry(0, 0, NavRail::kWidth, h);
    rail_->show();
    divider_->setGeometry(NavRail::kWidth, 0, 1, h);
    divider_->show();
    int x = NavRail::kWidth + 1;
    // The page is pushed aside by the visible part of the panel. At v = 0.5 the panel is 160 wide
    // and the page starts at 81 + 160 = 241, while the host stays 320 wide so its content does not
    // reflow.
    const double panel = 320 * v;
    if (panel > 0.01) {
      drawerPanel_->setGeometry(x, 0, static_cast<int>(std::lround(panel)), h);
      drawerHost_->setGeometry(0, 0, 320, h);
      drawerPanel_->show();
      x += drawerPanel_->width();
    } else {
      drawerPanel_->hide();
    }
    // The narrow layout may have left a rounded mask that would cut off the page after a resize to
    // wide.
    pageHost_->clearMask();
    pageHost_->setGeometry(x, 0, std::max(0, w - x), h);
    stack_->setGeometry(pageHost_->rect());
    bottom_->hide();
    dim_->hide();
  } else {
    rail_->hide();
    divider_->hide();
    const int drawerW = static_cast<int>(std::lround(w * 0.75));
    if (v >= 0.01) {
      drawerPanel_->setGeometry(0, 0, drawerW, h);
      drawerHost_->setGeometry(0, 0, drawerW, h);
      drawerPanel_->show();
      // The drawer lies under the page host and is uncovered as the host slides right. At w = 400
      // and v = 0.5 the drawer is 300 wide and the page sits at x = 150.
      drawerPanel_->lower();
    } else {
      drawerPanel_->hide();
    }
    pageHost_->setGeometry(static_cast<int>(std::lround(w * 0.75 * v)), 0, w, h);
    if (v > 0) {
      // The corners round off as the drawer opens, up to a radius of 40. paintEvent() uses the
      // same 40 * v for the shadow, so the two have to change together.
      pageHost_->setMask(QRegion(kit::roundedPath(QRectF(pageHost_->rect()), 40 * v).toFillPolygon().toPolygon()));
    } else {
      pageHost_->clearMask();
    }
    // The page runs under the bar while it shows.
    stack_->setGeometry(pageHost_->rect());
    const bool showBar = isCurrentTabAtRoot();
    bottom_->setGlass(kit::glassEnabled(this));
    bottom_->setGeometry(0, h - BottomTabBar::kHeight, w, BottomTabBar::kHeight);
    bottom_->setVisible(showBar);
    if (showBar) bottom_->raise();
    dim_->setGeometry(pageHost_->rect());
    dim_->setVisible(v > 0);
    // Raised after the bottom bar, so the dimming covers it and a tap on the bar closes the drawer
    // instead of switching tabs.
    if (v > 0) dim_->raise();
  }
  // The frame paints the page's shadow itself, so it must repaint when the page host moves.
  update();
}

void HomePage::resizeEvent(QResizeEvent* e) {
  QWidget::resizeEvent(e);
  relayout();
}

void HomePage::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.fillRect(rect(), kit::pageBackground(this));
  const double v = selected_ == seams::tabs::kAssistant ? drag_.value() : 0.0;
  if (!isWideLayout() && v > 0) {
    kit::paintBoxShadow(p, QRectF(pageHost_->geometry()), 40 * v, kit::withAlpha(Qt::black, 0.12 * v), QPointF(-4, 0),
                        24);
  }
}

// ---- Drawer ----

void HomePage::ensureDrawerContent() {
  // The content is built once. While the assistant page supplies none, the host stays empty and a
  // later layout asks again.
  if (!drawerHost_->children().isEmpty()) return;
  seams::HomeTabPage* assistant = tabPage(seams::tabs::kAssistant);
  QWidget* content = assistant ? assistant->buildDrawerContent(drawerHost_) : nullptr;
  if (!content) return;
  content->setParent(drawerHost_);
  content->setGeometry(drawerHost_->rect());
  // setParent() hides a widget, so it has to be shown explicitly.
  content->show();
}

void HomePage::setDrawerValue(double v) {
  // Animation ticks arrive here, while drags write to drag_ directly. Both keep the one value that
  // relayout() reads, so they can take over from each other midway.
  drag_.setValue(v);
  relayout();
}

void HomePage::animateDrawerTo(double target) {
  drawerAnim_.stop();
  const double from = drag_.value();
  // Already at the target: the old animation has been stopped and no new one is needed.
  if (std::abs(from - target) < 1e-9) return;
  drawerAnim_.setStartValue(from);
  drawerAnim_.setEndValue(target);
  // Full travel takes 250 ms and shorter ways take proportionally less: from 0.4 to 1.0 is 150 ms.
  // The minimum of 1 keeps a tiny distance from rounding to zero.
  drawerAnim_.setDuration(std::max(1, static_cast<int>(std::lround(250 * std::abs(target - from)))));
  drawerAnim_.start();
}

void HomePage::openDrawer() { animateDrawerTo(1.0); }
void HomePage::closeDrawer() { animateDrawerTo(0.0); }

bool HomePage::isPageEvent(QObject* watched) const {
  auto* w = qobject_cast<QWidget*>(watched);
  // The dimming layer counts as part of the page, so a drag on it can close the drawer. The bottom
  // bar is left out so its taps stay plain taps.
  return w && (w == pageHost_ || pageHost_->isAncestorOf(w)) && w != bottom_ && !bottom_->isAncestorOf(w);
}

bool HomePage::eventFilter(QObject* watched, QEvent* e) {
  const QEvent::Type t = e->type();
  if (t != QEvent::MouseButtonPress && t != QEvent::MouseMove && t != QEvent::MouseButtonRelease) return false;
  if (selected_ != seams::tabs::kAssistant || isWideLayout() || !isPageEvent(watched)) return false;
  // The same event reaches the filter once per widget it propagates through; positions in
  // this page's coordinates make every step idempotent.
  auto* me = static_cast<QMouseEvent*>(e);
  const QPointF pos = mapFromGlobal(me->globalPosition());
  if (t == QEvent::MouseButtonPress) {
    // The press is only noted and still reaches the page, since it may turn out to be an ordinary
    // click.
    if (me->button() == Qt::LeftButton && !dragging_) pressPos_ = pos;
    return false;
  }
  if (t == QEvent::MouseMove) {
    if (!pressPos_ || !(me->buttons() & Qt::LeftButton)) return false;
    if (!dragging_) {
      const QPointF d = pos - *pressPos_;
      // A drag starts beyond 8 pixels and only when mostly horizontal: a move of (10, 4) starts
      // one, (10, 12) stays with the page, for instance as a vertical scroll.
      if (std::abs(d.x()) <= 8 || std::abs(d.x()) <= std::abs(d.y())) return false;
      dragging_ = true;
      // A running animation would keep writing the drawer value against the drag.
      drawerAnim_.stop();
      drag_.dragStart(pressPos_->x());
      // Movement is counted from the press, so the pixels spent on passing the threshold are
      // included in the first update.
      lastX_ = pressPos_->x();
      lastMoveMs_ = clock_.elapsed();
      velocity_ = 0;
    }
    const double dx = pos.x() - lastX_;
    // A repeat of the same event through a parent widget has dx = 0; skipping it keeps the
    // measured speed from being overwritten with zero.
    if (dx != 0) {
      const qint64 now = clock_.elapsed();
      // Pixels per second over the last step: 12 pixels in 16 ms is 750. At least 1 ms is assumed,
      // so two moves within one tick do not divide by zero.
      velocity_ = dx * 1000.0 / static_cast<double>(std::max<qint64>(1, now - lastMoveMs_));
      lastMoveMs_ = now;
      lastX_ = pos.x();
      if (drag_.dragUpdate(dx, width())) relayout();
    }
    // Consumes the move, so the page does not react to it while the drawer is being dragged.
    return true;
  }
  // Release.
  if (!dragging_) {
    pressPos_.reset();
    // No drag took place, so the release goes on to its widget and completes a normal click.
    return false;
  }
  // A finger that rested before letting go flings nothing.
  const double velocity = clock_.elapsed() - lastMoveMs_ > 100 ? 0.0 : velocity_;
  const bool open = drag_.dragEnd(velocity);
  dragging_ = false;
  pressPos_.reset();
  // dragEnd() picks the side, and the animation covers the rest of the way from wherever the drag
  // stopped.
  animateDrawerTo(open ? 1.0 : 0.0);
  return true;
}

// ---- After the first frame ----

void HomePage::showEvent(QShowEvent* e) {
  QWidget::showEvent(e);
  // A widget gets a show event each time it reappears; the flag lets the job start once per frame.
  if (jobStarted_) return;
  jobStarted_ = true;
  QTimer::singleShot(0, this, [this] { engine_.spawn(runFirstFrameJob(), this); });
}

base::Task<> HomePage::runFirstFrameJob() {
  QPointer<HomePage> self(this);
  // Held in a local because steps after a wait still need the engine when the frame, and engine_
  // with it, may be gone.
  engine::Engine* engine = &engine_;
  // What the areas put off until the window has something on screen.
  if (auto* hooks = engine->find<seams::FirstFrameHooks>()) hooks->runOnce();
  auto* sync = engine->find<seams::CloudSyncSeam>();
  // 1, 2. First pull and the periodic pull.
  if (sync) {
    // The seam is passed as a parameter, not captured: a coroutine keeps its parameters, while
    // captures live in the lambda object, which is gone once this statement ends. The pull runs
    // alongside the steps below.
    engine->spawn([](seams::CloudSyncSeam* s) -> base::Task<> {
      try {
        co_await s->quickPull(0);
      } catch (...) {
        base::logLine(QStringLiteral("[HomePage] 首次云端增量拉取失败: ") + base::describeException(std::current_exception()));
      }
    }(sync));
    sync->startAutoPull();
  } else {
    notAvailable(QStringLiteral("云端同步"));
  }
  // 3, 4. Files and links that arrived before the frame.
  auto* files = engine->find<FileOpenService>();
  // Read before notifyAppReady(), so it tells whether a file was waiting when the frame came up.
  const bool filePending = files && files->pendingFilePath().has_value();
  if (files) files->notifyAppReady(this);
  if (auto* links = engine->find<DeepLinkService>()) links->notifyAppReady();

  // 5. Opening a file at start skips the prompts.
  if (!filePending) {
    if (auto* phone = engine->find<seams::PhoneBindingSeam>()) {
      try {
        if (co_await phone->shouldPromptBindPhone()) co_await phone->show(this);
      } catch (...) {
        base::logLine(QStringLiteral("[HomePage] 手机号绑定异常: ") + base::describeException(std::current_exception()));
      }
      // The dialog may have outlived the frame, and the next step starts a coroutine on it.
      if (!self) co_return;
    } else {
      notAvailable(QStringLiteral("手机号绑定提示"));
    }
    // Started but not awaited, so its delay does not hold up the remaining steps.
    engine->spawn(checkAndShowNewUserOnboarding(), this);
  }
  // 6.
  if (self) {
    if (auto* account = engine->find<accounts::CurrentAccount>()) engine->spawn(account->loadUid());
  }
  // 7.
  if (sync) {
    engine->spawn([](seams::CloudSyncSeam* s) -> base::Task<> {
      try {
        co_await s->migrateLegacyIfNeeded();
      } catch (...) {
        base::logLine(QStringLiteral("[HomePage] 旧数据迁移异常: ") + base::describeException(std::current_exception()));
      }
    }(sync));
  }
  notAvailable(QStringLiteral("最近文件的账号切换"));
  // 8, 9. Fresh recent lists, then the starter map.
  auto* hooks = engine->find<accounts::AccountHooks>();
  // The hooks object and the function inside it are both optional, so each is tested before the
  // call.
  if (hooks && hooks->clearRecentLists) hooks->clearRecentLists();
  if (hooks && hooks->injectStarterMindMap) {
    try {
      co_await hooks->injectStarterMindMap(false);
    } catch (...) {
      base::logLine(QStringLiteral("[HomePage] 新手导图注入异常: ") + base::describeException(std::current_exception()));
    }
  } else {
    notAvailable(QStringLiteral("新手导图"));
  }
  // The wait above may have outlived the frame; from here on its members are used again.
  if (!self) co_return;
  // 10, 11.
  if (seams::HomeTabPage* workspace = tabPage(seams::tabs::kWorkspace)) workspace->refreshTab(false);
  engine->spawn(triggerBackgroundSync(), this);
  // 12. The silent update check, three seconds on.
  engine->after(3000, [self, engine] {
    if (!self) return;
    if (auto* updates = engine->find<seams::UpdateCheckSeam>()) updates->checkUpdateSilently(self);
    else notAvailable(QStringLiteral("静默检查更新"));
  });
  // Set before the signal, so a listener that reads the flag finds it true. It marks the end of
  // this chain; spawned tasks and the delayed update check may still be running.
  jobDone_ = true;
  Q_EMIT firstFrameJobFinished();
}

base::Task<> HomePage::triggerBackgroundSync() {
  QPointer<HomePage> self(this);
  if (!platform::prefValue(engine_.preferences(), platform::prefs::kAutoSync)) {
    base::logLine(QStringLiteral("[HomePage] 自动同步设置已关闭，跳过后台静默拉取"));
    co_return;
  }
  base::logLine(QStringLiteral("[HomePage] 🚀 首屏已秒开，后台异步拉取全量云端资料与近期导图..."));
  auto* sync = engine_.find<seams::CloudSyncSeam>();
  if (!sync) {
    notAvailable(QStringLiteral("全量同步"));
    co_return;
  }
  try {
    co_await sync->fullSync();
    if (!self) co_return;
    base::logLine(QStringLiteral("[HomePage] ✅ 后台同步完成，平滑刷新前台数据"));
    // Refreshes the tab selected when the sync ends, which may differ from the one at its start.
    triggerTabRefresh(selected_);
  } catch (...) {
    base::logLine(QStringLiteral("[HomePage] 后台静默同步异常 (已静默兜底): ") + base::describeException(std::current_exception()));
  }
}

base::Task<> HomePage::checkAndShowNewUserOnboarding() {
  QPointer<HomePage> self(this);
  auto& prefs = engine_.preferences();
  if (!isNewUser_ && !platform::prefValue(prefs, platform::prefs::kJustRegistered)) co_return;
  // Cleared before the wait, so a frame closed during the delay does not bring the tour back
  // through this preference.
  platform::setPref(prefs, platform::prefs::kJustRegistered, false);
  welcomeTourWaiting_ = true;
  co_await base::sleepFor(std::chrono::milliseconds(350));
  if (!self) co_return;
  welcomeTourWaiting_ = false;
  // The user may have changed tabs during the 350 ms; the tour belongs to the workspace page and
  // is skipped elsewhere.
  if (selected_ != seams::tabs::kWorkspace) co_return;
  if (seams::HomeTabPage* workspace = tabPage(seams::tabs::kWorkspace)) workspace->showWorkspaceOnboarding();
}

}  // namespace hz::shell

#include "moc_home_page.cpp"
