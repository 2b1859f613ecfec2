#pragma once

// "芮可 Skills 管理": the official skills and the user's own, each switched on or off, its
// prompt read, mounted into the assistant chat or taken out again; the user's own created,
// edited and (after a confirmation) deleted. The editor keeps an edited skill's description.
#include "base/async_scope.h"
#include "base/task.h"
#include "extensions/core/extension_item.h"
#include "extensions/ui/custom_dialogs.h"

#include <QSet>
#include <QWidget>

#include <functional>
#include <optional>

class QLineEdit;
class QPlainTextEdit;
class QVBoxLayout;
class QAbstractButton;

namespace hz::assistant { class SkillEngine; }

namespace hz::extensions {

class ExtensionManager;

class SkillManagementPage : public QWidget {
  Q_OBJECT
 public:
  struct Deps {
    ExtensionManager* manager = nullptr;
    assistant::SkillEngine* skills = nullptr;
    std::function<void(const QString& text, bool error)> toast;
    std::function<void()> openStore;  // the extension centre on its skill tab
    std::function<void()> close;      // back to where the page was opened
  };
  explicit SkillManagementPage(Deps deps, QWidget* parent = nullptr);

  void setCloseAndStore(std::function<void()> close, std::function<void()> openStore) {
    deps_.close = std::move(close);
    deps_.openStore = std::move(openStore);
  }
  static QString officialTabLabel();
  int currentTab() const { return tab_; }
  void setTab(int tab);
  // The ids the current tab shows as cards.
  QStringList shownIds() const;
  QWidget* cardOf(const QString& id) const;

  void setEnabled(const QString& id, bool enabled);
  void toggleMounted(const QString& id);
  void toggleExpanded(const QString& id);
  bool isExpanded(const QString& id) const { return expanded_.contains(id); }
  // Opens the editor in a dialog; the editor, for a test to drive.
  CustomSkillEditor* openEditor(std::optional<ExtensionItem> item);
  base::Task<> confirmDelete(QString id);
  void rebuild();

 Q_SIGNALS:
  void rebuilt();

 private:
  QWidget* card(const ExtensionItem& item, bool custom);
  std::vector<ExtensionItem> itemsOf(int tab) const;

  Deps deps_;
  base::AsyncScope scope_;
  int tab_ = 0;
  QSet<QString> expanded_;
  std::vector<QAbstractButton*> chips_;
  QVBoxLayout* body_ = nullptr;
};

}  // namespace hz::extensions
