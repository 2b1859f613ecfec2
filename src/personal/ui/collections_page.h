#pragma once

#include "base/task.h"
#include "engine/engine_fwd.h"
#include "personal/core/study_collections.h"

#include <QWidget>

#include <vector>

class QLabel;
class QVBoxLayout;

namespace hz::kit {
class AppGlassTextField;
class SettingsRow;
}  // namespace hz::kit

namespace hz::personal {

// "我的智能学习": the four study modules, each opening its collection.
class CollectionsPage : public QWidget {
  Q_OBJECT
 public:
  CollectionsPage(engine::Engine& engine, engine::ui::WindowUi& ui, QWidget* parent = nullptr);
  kit::SettingsRow* moduleRow(const QString& moduleKey) const;

 private:
  engine::Engine& engine_;
  engine::ui::WindowUi& ui_;
};

// One module's collection from every note: searched, each entry with its text, its table
// split out under "归纳对比表", and the way to its map.
class CollectionDetailPage : public QWidget {
  Q_OBJECT
 public:
  CollectionDetailPage(engine::Engine& engine, engine::ui::WindowUi& ui, QString title, QString moduleKey,
                       QWidget* parent = nullptr);

  bool isLoading() const { return loading_; }
  const std::vector<CollectionEntry>& entries() const { return entries_; }
  std::vector<CollectionEntry> shown() const;
  void setSearch(const QString& text);
  QString emptyText() const;
  // The entry's rows (object names "entry0", "entry1", … in shown order).
  QWidget* entryCard(int index) const;
  // Opens the map of a shown entry, at its topic.
  void open(int index);
  void reload();

 Q_SIGNALS:
  void loaded();

 private:
  base::Task<> load();
  void redraw();

  engine::Engine& engine_;
  engine::ui::WindowUi& ui_;
  QString moduleKey_;
  bool loading_ = true;
  std::vector<CollectionEntry> entries_;
  QString query_;
  kit::AppGlassTextField* search_ = nullptr;
  QVBoxLayout* list_ = nullptr;
  QWidget* listHolder_ = nullptr;
  QLabel* status_ = nullptr;
};

}  // namespace hz::personal
