#pragma once

// The extension centre ("扩展工具集"): the official catalogue (plugins, skills, automations and
// what the content update brought) and, on its last tab, what the user has and made; each
// item fetched, switched on or off, looked at in its detail sheet and removed there (after a
// question). Own skills and automations are made and edited here too.
#include "base/async_scope.h"
#include "base/task.h"
#include "extensions/core/extension_item.h"
#include "extensions/core/hot_update_service.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

class QAbstractButton;
class QLineEdit;
class QScrollArea;
class QUrl;
class QVBoxLayout;

namespace hz::kit { class GlassSheetRoute; }

namespace hz::extensions {

class CreateCustomDialog;
class CustomSkillEditor;
class ExtensionDetailSheet;
class ExtensionManager;

class ExtensionStorePage : public QWidget {
  Q_OBJECT
 public:
  struct Deps {
    ExtensionManager* manager = nullptr;
    std::optional<ExtensionCategory> initialCategory;
    std::function<void(const QString& text, bool error)> toast;
    // Opens the automation editor on an automation, or on a new one; none: no edit entries.
    std::function<void(std::optional<QString> itemId)> editAutomation;
    std::function<void()> openRunHistory;
    // Runs an automation in front of the user over `from`; answers the message of a run that
    // failed (shown as an error), none otherwise. None: no run button.
    std::function<base::Task<std::optional<QString>>(QWidget* from, ExtensionItem item)> runAutomation;
    // Offers a user-made item to the maker's editors; none: no such entries.
    std::function<void(const ExtensionItem& item)> submitReview;
    // The content update of the catalogue (the refresh button); none: the catalogue is only
    // read again.
    std::function<base::Task<HotUpdateResult>()> checkUpdates;
    // The installed content packs checked against the server's current ones (the refresh
    // button, after the content update); none: not checked.
    std::function<base::Task<>()> checkPacks;
    // Opens an address in the system's browser; false when it could not. None: no link.
    std::function<bool(const QUrl& url)> openUrl;
    QString siteBase;  // the maker's web site
  };
  explicit ExtensionStorePage(Deps deps, QWidget* parent = nullptr);
  ~ExtensionStorePage() override;

  static QStringList tabLabels();
  int currentTab() const { return tab_; }
  void setTab(int tab);
  void setSearch(const QString& text);
  // The ids the current tab lists, after the search.
  QStringList shownIds() const;
  void rebuild();

  // Reads the catalogue from the registry again.
  void loadCatalog();
  // The fetch of the card and the sheet: the item installed, with its progress shown.
  base::Task<> fetch(ExtensionItem item);
  // The content update, then the catalogue read again; a failed update says why.
  base::Task<> refresh();
  // Asks, then removes (an own item is deleted, so its deletion reaches the account's other
  // computers); true when it was removed.
  base::Task<bool> remove(QString id);
  // Asks whether to go back from the installed version to the older one offered.
  base::Task<bool> askGoBack(QString name, QString offered, QString installed);
  ExtensionDetailSheet* openDetail(const QString& id);
  ExtensionDetailSheet* detailSheet() const;
  CreateCustomDialog* openCreateDialog();
  CustomSkillEditor* openSkillEditor(std::optional<ExtensionItem> item);
  void openItemDocs(const QString& id);

 Q_SIGNALS:
  void rebuilt();

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  std::vector<ExtensionItem> filtered(int tab) const;
  std::optional<ExtensionItem> itemOf(const QString& id) const;
  QWidget* itemCard(const ExtensionItem& item);
  QWidget* banner(int tab);
  QWidget* emptyState();
  base::Task<> run(ExtensionItem item);

  Deps deps_;
  base::AsyncScope scope_;
  int tab_ = 0;
  QString query_;
  std::vector<ExtensionItem> catalog_;
  QLineEdit* search_ = nullptr;
  std::vector<QAbstractButton*> chips_;
  QVBoxLayout* body_ = nullptr;
  QScrollArea* scroll_ = nullptr;
  QPointer<kit::GlassSheetRoute> sheet_;
  QPointer<ExtensionDetailSheet> sheetContent_;
};

}  // namespace hz::extensions
