#pragma once

#include "base/task.h"
#include "engine/engine_fwd.h"
#include "personal/core/storage_space.h"

#include <QPointer>
#include <QWidget>

#include <array>
#include <functional>

class QAbstractButton;
class QLabel;
class QStackedWidget;

namespace hz::kit { class SettingsRow; }
namespace hz::notes { class ResourceService; }

namespace hz::personal {

// "清理缓存": the space the downloaded and temporary data take, by category, and their
// deletion one category at a time or all at once. Measuring and deleting run off the
// window's thread, over the application's own folders only; after a clearing a row shows
// what could not be deleted, measured again.
class StorageSpacePage : public QWidget {
  Q_OBJECT
 public:
  StorageSpacePage(engine::Engine& engine, engine::ui::WindowUi& ui, StorageRoots roots, QWidget* parent = nullptr);

  // The folders of this computer's application.
  static StorageRoots defaultRoots(engine::Engine& engine);

  bool isScanning() const { return scanning_; }
  bool isBusy() const;
  qint64 size(CacheCategory c) const { return sizes_[static_cast<int>(c)]; }
  qint64 total() const;
  kit::SettingsRow* row(CacheCategory c) const { return rows_[static_cast<int>(c)]; }
  QAbstractButton* clearButton(CacheCategory c) const { return chips_[static_cast<int>(c)]; }
  QAbstractButton* clearAllButton() const { return all_; }
  QString summaryText() const;

  void clear(CacheCategory c);
  void clearAll();
  // Runs after the in-memory picture caches must go too (none by default).
  void setForgetImages(std::function<void()> forget) { forgetImages_ = std::move(forget); }

 Q_SIGNALS:
  void scanFinished();
  void clearFinished();

 protected:
  void showEvent(QShowEvent* e) override;

 private:
  // What the category's folders hold, as their areas count it; else the category's own line.
  QString descriptionOf(const CacheCategoryInfo& info) const;
  base::Task<> scan();
  base::Task<> runClear(CacheCategory c);
  base::Task<> runClearAll();
  void showSizes();
  notes::ResourceService* ownResources();

  engine::Engine& engine_;
  engine::ui::WindowUi& ui_;
  StorageRoots roots_;
  CacheSizes sizes_{};
  std::array<bool, kCacheCategoryCount> clearing_{};
  bool clearingAll_ = false;
  bool scanning_ = true;
  std::function<void()> forgetImages_;
  QStackedWidget* stack_ = nullptr;
  QLabel* summary_ = nullptr;
  std::array<kit::SettingsRow*, kCacheCategoryCount> rows_{};
  std::array<QAbstractButton*, kCacheCategoryCount> chips_{};
  QAbstractButton* all_ = nullptr;
};

}  // namespace hz::personal
