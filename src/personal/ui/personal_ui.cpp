/*
 * Ties page names to factories for one window, so that registerUi itself builds no page and merely
 * hands over functions that can. A factory gets the engine, the window and a Json argument, which
 * these all ignore, and answers a new widget owned by the caller through unique_ptr. Plain pages
 * go in by name alone, while settings pages also carry a category, a title and a number. Most
 * factories only call a constructor; the account entry first checks the session, and the backup
 * entry gathers its page's dependencies.
 */
#include "personal/ui/personal_ui.h"

#include "accounts/ui/account_data_page.h"
#include "engine/engine.h"
#include "engine/ui/window_ui.h"
#include "extensions/core/extension_manager.h"
#include "extensions/core/hot_update_service.h"
#include "kit/core/toast_kind.h"
#include "net/backend_client.h"
#include "personal/ui/about_page.h"
#include "personal/ui/backup_sync_page.h"
#include "personal/ui/bookmarks_page.h"
#include "personal/ui/collections_page.h"
#include "personal/ui/help_feedback_page.h"
#include "personal/ui/notifications_page.h"
#include "personal/ui/permissions_page.h"
#include "personal/ui/personal_centre_page.h"
#include "personal/ui/preferences_page.h"
#include "personal/ui/settings_index_page.h"
#include "personal/ui/storage_space_page.h"
#include "seams/core/home_frame.h"
#include "seams/core/shell_pages.h"

namespace hz::personal {

// The engine parameter has no name because nothing is looked up here. Each factory uses the engine
// it is called with, so the services a page needs are sought when that page is made, not when it
// is registered.
void registerUi(engine::Engine&, engine::ui::WindowUi& ui) {
  using engine::ui::settings_categories::kGeneral;
  using Factory = engine::ui::PageFactory;
  ui.registerPage(engine::ui::pages::kPersonalTab, [](engine::Engine& e, engine::ui::WindowUi& w, const base::Json&) -> std::unique_ptr<QWidget> {
    return std::make_unique<PersonalCentrePage>(e, w);
  });
  ui.registerPage(pages::kHelpFeedback, [](engine::Engine& e, engine::ui::WindowUi& w, const base::Json&) -> std::unique_ptr<QWidget> {
    return std::make_unique<HelpFeedbackPage>(e, w);
  });
  ui.registerPage(pages::kBookmarks, [](engine::Engine& e, engine::ui::WindowUi& w, const base::Json&) -> std::unique_ptr<QWidget> {
    return std::make_unique<BookmarksPage>(e, w);
  });
  ui.registerPage(pages::kCollections, [](engine::Engine& e, engine::ui::WindowUi& w, const base::Json&) -> std::unique_ptr<QWidget> {
    return std::make_unique<CollectionsPage>(e, w);
  });
  ui.registerPage(seams::pages::kSettings, [](engine::Engine&, engine::ui::WindowUi& w, const base::Json&) -> std::unique_ptr<QWidget> {
    return std::make_unique<SettingsIndexPage>(w);
  });
  // AboutPage is entered a second time below as a settings page named about_entry. The two names
  // share no widget: each factory call makes a page of its own.
  ui.registerPage(seams::pages::kAbout, [](engine::Engine& e, engine::ui::WindowUi& w, const base::Json&) -> std::unique_ptr<QWidget> {
    return std::make_unique<AboutPage>(e, w);
  });
  // With a session the account page, else the registration (decided at the tap).
  ui.registerSettingsPage({pages::kAccountData, kGeneral, QStringLiteral("账号与数据"), 1},
                          [](engine::Engine& e, engine::ui::WindowUi& w, const base::Json&) -> std::unique_ptr<QWidget> {
                            const auto* client = e.find<net::BackendClient>();
                            // A missing client counts the same as nobody signed in. The widget
                            // made by the window for the login name is returned in place of the
                            // account page, so the entry still yields a page. The session is read
                            // once per call, so a page already built does not change over when the
                            // user signs in or out.
                            if (!client || !client->currentUser())
                              return w.createPage(engine::ui::pages::kLogin, base::Json{{"initialMode", "register"}});
                            auto page = std::make_unique<accounts::AccountDataPage>(e, w);
                            // The slot below outlives this factory call, so it keeps a copy of
                            // this pointer; the engine has to outlive the page.
                            engine::Engine* engine = &e;
                            // The page is both sender and context, so the connection ends with it.
                            QObject::connect(page.get(), &accounts::AccountDataPage::profileUpdated, page.get(), [engine] {
                              // The home frame is looked up at each signal instead of being
                              // captured, since there may be none at that moment or another one
                              // than before. With no reference or no current frame the update is
                              // skipped.
                              if (auto* ref = engine->find<seams::HomeFrameRef>())
                                if (seams::HomeFrame* home = ref->current()) home->refreshProfile();
                            });
                            return page;
                          });
  ui.registerSettingsPage({pages::kPreferences, kGeneral, QStringLiteral("偏好设置"), 2},
                          Factory([](engine::Engine& e, engine::ui::WindowUi& w, const base::Json&) -> std::unique_ptr<QWidget> {
                            return std::make_unique<PreferencesPage>(e, w);
                          }));
  ui.registerSettingsPage({pages::kNotifications, kGeneral, QStringLiteral("消息与通知"), 3},
                          Factory([](engine::Engine& e, engine::ui::WindowUi& w, const base::Json&) -> std::unique_ptr<QWidget> {
                            return std::make_unique<NotificationsPage>(e, w);
                          }));
  ui.registerSettingsPage({pages::kStorageSpace, kGeneral, QStringLiteral("清理缓存"), 6},
                          Factory([](engine::Engine& e, engine::ui::WindowUi& w, const base::Json&) -> std::unique_ptr<QWidget> {
                            // The roots are worked out from the engine on each opening and passed
                            // in, so the page does not choose them itself.
                            return std::make_unique<StorageSpacePage>(e, w, StorageSpacePage::defaultRoots(e));
                          }));
  ui.registerSettingsPage({pages::kPermissions, kGeneral, QStringLiteral("权限"), 7},
                          Factory([](engine::Engine&, engine::ui::WindowUi& w, const base::Json&) -> std::unique_ptr<QWidget> {
                            return std::make_unique<PermissionsPage>(w);
                          }));
  ui.registerSettingsPage({QStringLiteral("about_entry"), kGeneral, QStringLiteral("关于"), 8},
                          Factory([](engine::Engine& e, engine::ui::WindowUi& w, const base::Json&) -> std::unique_ptr<QWidget> {
                            return std::make_unique<AboutPage>(e, w);
                          }));
  ui.registerSettingsPage({pages::kBackupSync, kGeneral, QStringLiteral("备份与同步"), 9},
                          Factory([](engine::Engine& e, engine::ui::WindowUi& w, const base::Json&) -> std::unique_ptr<QWidget> {
                            // This page gets no WindowUi, so everything it needs from outside the
                            // engine travels in Deps.
                            BackupSyncPage::Deps d;
                            d.extensions = e.tryGet<extensions::ExtensionManager>();
                            d.hotUpdate = e.tryGet<extensions::HotUpdateService>();
                            // The toast function is stored with the page and runs long after this
                            // call, so it holds the window by pointer; the window must outlive the
                            // page.
                            engine::ui::WindowUi* window = &w;
                            d.toast = [window](const QString& text, bool error) {
                              window->showToast(text, error ? kit::ToastKind::Error : kit::ToastKind::Success);
                            };
                            return std::make_unique<BackupSyncPage>(e, std::move(d));
                          }));
}

}  // namespace hz::personal
