#pragma once

#include "base/json.h"
#include "engine/ui/area_registries.h"
#include "engine/ui/navigator.h"
#include "engine/ui/settings_pages.h"
#include "kit/core/toast_kind.h"

#include <QHash>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <memory>

namespace hz::engine {
class Engine;
}

namespace hz::engine::ui {

class Navigator;
class WindowUi;

// Makes a page and hands it over; the caller owns it until a navigator or parent takes it.
using PageFactory = std::function<std::unique_ptr<QWidget>(Engine& engine, WindowUi& ui, const base::Json& args)>;

using ToastPresenter = std::function<void(const QString& text, kit::ToastKind kind)>;

// Layers that float above every page of a main window, bottom to top.
enum class OverlaySlot { StickyBanner, MediaPackBanner, TopNotification, UpdateBadge, Count };
using OverlayFactory = std::function<QWidget*(Engine& engine, QWidget* parent)>;
// The menu bar that a main window's root places above its content.
using MenuBarFactory = std::function<QWidget*(Engine& engine, QWidget* parent)>;

// The UI side of one engine: the pages its areas registered, the root navigator and the
// overlays. Areas register their entries in their own registration function; a page that
// is not registered yet is "not available".
class WindowUi {
 public:
  explicit WindowUi(Engine& engine) : engine_(engine) {}

  void registerPage(const QString& name, PageFactory factory) { pages_.insert(name, std::move(factory)); }
  bool hasPage(const QString& name) const { return pages_.contains(name); }
  // Every registered page's name, sorted.
  QStringList pageNames() const;
  // A settings page: listed in the settings registry and made by `factory` under its id.
  void registerSettingsPage(SettingsPageEntry entry, PageFactory factory) {
    registerPage(entry.id, std::move(factory));
    settingsPages_.add(std::move(entry));
  }
  const SettingsPageRegistry& settingsPages() const { return settingsPages_; }
  // What later areas add to the toolbox, the mistake book and the library.
  AreaRegistries& registries() { return registries_; }
  const AreaRegistries& registries() const { return registries_; }
  // The page, owned by the caller, or null (with a log line) when no area provides it.
  std::unique_ptr<QWidget> createPage(const QString& name, const base::Json& args = base::Json::object());

  void registerOverlay(OverlaySlot slot, OverlayFactory factory) {
    overlays_[static_cast<int>(slot)] = std::move(factory);
  }
  const OverlayFactory& overlay(OverlaySlot slot) const { return overlays_[static_cast<int>(slot)]; }

  void setMenuBarFactory(MenuBarFactory factory) { menuBar_ = std::move(factory); }
  const MenuBarFactory& menuBarFactory() const { return menuBar_; }

  // Floating toasts of this window; the kit installs the presenter. Without one the text
  // is only logged.
  void setToastPresenter(ToastPresenter presenter) { toast_ = std::move(presenter); }
  void showToast(const QString& text, kit::ToastKind kind = kit::ToastKind::Normal);

  // Set by the root application.
  void setRootNavigator(Navigator* nav) { rootNavigator_ = nav; }
  Navigator* rootNavigator() const { return rootNavigator_; }
  // Pushes `page` on the navigator of the page `from`, else on the window's; deletes it when
  // there is neither.
  void pushNear(QWidget* from, QWidget* page);
  void pushNear(QWidget* from, std::unique_ptr<QWidget> page) { pushNear(from, page.release()); }
  // A page made before it can be shown (while the splash page waits) is laid out and painted
  // once offscreen, at the size the root navigator gives its pages, so that its first frame on
  // screen does not also load fonts and measure texts. Nothing without a laid-out navigator.
  void prepareOffscreen(QWidget* page);
  void setRootWidget(QWidget* w) { root_ = w; }
  QWidget* rootWidget() const { return root_; }

  Engine& engine() { return engine_; }

 private:
  Engine& engine_;
  QHash<QString, PageFactory> pages_;
  SettingsPageRegistry settingsPages_;
  AreaRegistries registries_;
  OverlayFactory overlays_[static_cast<int>(OverlaySlot::Count)];
  MenuBarFactory menuBar_;
  ToastPresenter toast_;
  QPointer<Navigator> rootNavigator_;
  QPointer<QWidget> root_;
};

// Names of pages that the shell opens by name.
namespace pages {
inline const QString kSplash = QStringLiteral("splash");
inline const QString kSubWindowMindMap = QStringLiteral("sub_window_mind_map");
// {initialMode: "login" | "register" | "forgotPassword" | "setPassword"}
inline const QString kLogin = QStringLiteral("login");
// {email, nickname, major, avatarUrl, gender, isNewUser}
inline const QString kHome = QStringLiteral("home");
inline const QString kProfileSetup = QStringLiteral("profile_setup");
// The first page of each home tab, registered by the area that owns it.
inline const QString kLearningTab = QStringLiteral("learning_page");
inline const QString kReviewTab = QStringLiteral("review_page");
inline const QString kWorkspaceTab = QStringLiteral("study_page");
inline const QString kAssistantTab = QStringLiteral("tovik_page");
inline const QString kPersonalTab = QStringLiteral("mine_page");
// The extension centre: {category: "plugin" | "automation" | "skill"}, optional.
inline const QString kExtensionStore = QStringLiteral("extension_store");
// The assistant's skill management page.
inline const QString kSkillManagement = QStringLiteral("skill_management");
}  // namespace pages

}  // namespace hz::engine::ui
