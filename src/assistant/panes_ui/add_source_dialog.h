#pragma once

// The "添加来源" dialog and the dialogs of its four flows: files, a link, pasted text and
// the mind-map picker over the note store and the cloud.
#include "assistant/panes/source_adding.h"
#include "base/json.h"
#include "base/task.h"

#include <QSet>
#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

class QLabel;
class QAbstractButton;
class QPushButton;
class QVBoxLayout;

namespace hz::kit { class AppGlassTextField; class AppGlassDialogAction; class GlassDropdownButton; class GlassDialogRoute; }

namespace hz::assistant {

class CheckToggle;
class WorkspaceSources;

enum class AddSourceOption { MindMaps = 0, Files = 1, Link = 2, PastedText = 3 };

struct AddSourceDeps {
  // The picked files; empty when cancelled. Default: the file dialog.
  std::function<base::Task<std::vector<source_adding::PickedFile>>(QWidget* parent)> pickFiles;
};

// The dialog's four tiles; a tap closes it and starts that flow. Returns when the flow's
// own dialog (if any) has been answered; the adding itself runs in `sources`.
base::Task<> showAddSourceDialog(QWidget* context, WorkspaceSources& sources, AddSourceDeps deps = {});
// The flows one by one (what the tiles start).
base::Task<> runAddSourceOption(QWidget* context, WorkspaceSources& sources, AddSourceOption option,
                                AddSourceDeps deps = {});
base::Task<> showAddLinkSourceDialog(QWidget* context, WorkspaceSources& sources);
base::Task<> showPasteTextSourceDialog(QWidget* context, WorkspaceSources& sources);
base::Task<> showMindMapPickerDialog(QWidget* context, WorkspaceSources& sources);

// The picker's content, rebuilt from its state on every change.
class MindMapPicker : public QWidget {
  Q_OBJECT
 public:
  MindMapPicker(std::vector<base::Json> candidates, QString spaceTitle, WorkspaceSources& sources,
                QWidget* parent = nullptr);

  const std::vector<base::Json>& candidates() const { return candidates_; }
  const std::vector<base::Json>& visible() const { return visible_; }
  QStringList subjects() const;
  QString filter() const { return filter_; }
  void setFilter(const QString& subject);
  void setSearch(const QString& text);
  void toggleKey(const QString& key);
  const QSet<QString>& selectedKeys() const { return selected_; }
  // The selected candidates (visible or not), in candidate order.
  std::vector<base::Json> selectedRecords() const;
  bool isSyncing() const { return syncing_; }
  base::Task<> refresh();

  QLabel* emptyLabel() const { return empty_; }
  kit::AppGlassTextField* searchField() const { return search_; }
  QPushButton* refreshButton() const { return refresh_; }
  QAbstractButton* addButton() const { return add_; }
  QAbstractButton* cancelButton() const { return cancel_; }
  QString titleText() const;

 Q_SIGNALS:
  void addRequested();
  void cancelRequested();

 protected:
  // The picker is the dialog's whole panel: it draws the card itself.
  void paintEvent(QPaintEvent* event) override;

 private:
  void rebuild();

  std::vector<base::Json> candidates_;
  std::vector<base::Json> visible_;
  WorkspaceSources& sources_;
  QSet<QString> selected_;
  QString search_text_;
  QString filter_;
  bool syncing_ = false;
  QLabel* title_ = nullptr;
  QPushButton* refresh_ = nullptr;
  kit::AppGlassTextField* search_ = nullptr;
  kit::GlassDropdownButton* subjectsButton_ = nullptr;
  QLabel* subjectLabel_ = nullptr;
  QWidget* list_ = nullptr;
  QVBoxLayout* listLayout_ = nullptr;
  QLabel* empty_ = nullptr;
  QAbstractButton* add_ = nullptr;
  QAbstractButton* cancel_ = nullptr;
};

}  // namespace hz::assistant
