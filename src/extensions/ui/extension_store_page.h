#pragma once

// The extension centre: the registry's official and own items by kind (plugins, automations,
// skills) with a search, each switched on or off through the registry; and the official
// content packs with their install state, installed only when the user asks.
#include "base/async_scope.h"
#include "base/task.h"
#include "extensions/core/extension_item.h"

#include <QHash>
#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

class QAbstractButton;
class QLineEdit;
class QPushButton;
class QVBoxLayout;

namespace hz::extensions {

class ExtensionManager;

struct ContentPackEntry {
  QString id;
  QString name;
};
// The official content packs in the order the page lists them.
const std::vector<ContentPackEntry>& officialContentPacks();

class ExtensionStorePage : public QWidget {
  Q_OBJECT
 public:
  struct Deps {
    ExtensionManager* manager = nullptr;
    std::optional<ExtensionCategory> initialCategory;
    // The content packs; none of these means the page shows no pack section.
    std::function<bool(const QString& packId)> packInstalled;
    // Installs one pack, reporting 0..1; throws with the user's message.
    std::function<base::Task<>(QString packId, std::function<void(double)> progress)> installPack;
    std::function<void(const QString& text, bool error)> toast;
    // Opens the automation editor on an automation, or on a new one; none: no edit entries.
    std::function<void(std::optional<QString> itemId)> editAutomation;
    // Offers a user-made item to the maker's editors; none: no such entries.
    std::function<void(const ExtensionItem& item)> submitReview;
  };
  explicit ExtensionStorePage(Deps deps, QWidget* parent = nullptr);
  ~ExtensionStorePage() override;

  static QStringList tabLabels();
  int currentTab() const { return tab_; }
  void setTab(int tab);
  void setSearch(const QString& text);
  // The ids the current tab lists, after the search.
  QStringList shownIds() const;
  base::Task<> installPack(QString packId);
  void rebuild();

 Q_SIGNALS:
  void rebuilt();

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  std::vector<ExtensionItem> catalog() const;
  std::vector<ExtensionItem> filtered(int tab) const;
  QWidget* itemCard(const ExtensionItem& item);
  QWidget* packCard(const ContentPackEntry& pack);

  Deps deps_;
  base::AsyncScope scope_;
  int tab_ = 0;
  QString query_;
  QHash<QString, double> packProgress_;  // packs being installed
  QLineEdit* search_ = nullptr;
  std::vector<QAbstractButton*> chips_;
  QVBoxLayout* body_ = nullptr;
};

}  // namespace hz::extensions
