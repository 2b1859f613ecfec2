#pragma once

// The first level of the review drill-down: the subjects (book folders) that hold flashcards
// or questions. A tap opens the subject's notes; subjects are pinned, renamed and deleted as
// folders of the note store, the backend and the question bank.
#include "engine/engine_fwd.h"
#include "library/ui/review_node_list_page.h"

class QMenu;

namespace hz::library {

class ReviewSubjectListPage : public QWidget {
  Q_OBJECT
 public:
  struct Deps {
    // The subjects with material of the kind, pinned first (orphaned example maps cleared first).
    std::function<base::Task<std::vector<notes::FolderEntry>>(bool quiz)> loadSubjects;
    // Renames the folder at the backend and, once it confirmed, locally with its questions;
    // false (nothing changed) when the backend did not confirm.
    std::function<base::Task<bool>(QString oldName, QString newName)> renameFolder;
    // Deletes the folder's notes and questions here whatever the backend answers; true when
    // the backend confirmed.
    std::function<base::Task<bool>(QString name)> deleteFolder;
    std::function<bool(const QString& name)> isPinned;
    // Nothing stored for `false`: the pin is removed.
    std::function<void(const QString& name, bool pinned)> setPinned;
    // The subject's note list page.
    std::function<std::unique_ptr<QWidget>(const QString& subject, const QString& kind)> nodesPage;
    ReviewListHooks hooks;
    // Calls `changed` while `page` lives whenever the notes may have changed behind it.
    std::function<void(QWidget* page, std::function<void()> changed)> watch;
    // The window's commands: the subjects' menu entries are commands of the page's scope.
    engine::CommandRegistry* commands = nullptr;
  };

  ReviewSubjectListPage(QString kind, Deps deps, QWidget* parent = nullptr);
  ~ReviewSubjectListPage() override;

  bool isLoading() const { return loading_; }
  const std::vector<notes::FolderEntry>& subjects() const { return subjects_; }
  QString title() const;

  base::Task<> load();
  void openSubject(const QString& name);
  void togglePin(const QString& name, bool pinned);
  base::Task<> renameFolder(QString name);
  base::Task<> deleteFolder(QString name);
  // The menu of a subject, built from the page's command ids; null without the window's
  // commands.
  QMenu* subjectMenu(const notes::FolderEntry& subject);
  engine::CommandScope* commands() const { return commands_.get(); }

 Q_SIGNALS:
  void loaded();

 private:
  void rebuild();
  void toast(const QString& text, kit::ToastKind kind);

  QString kind_;
  bool quiz_ = false;
  Deps deps_;
  bool loading_ = true;
  std::vector<notes::FolderEntry> subjects_;
  ReviewListBody body_;
  QLabel* status_ = nullptr;
  QVBoxLayout* list_ = nullptr;
  // The subject the open menu is about.
  notes::FolderEntry menuSubject_;
  std::unique_ptr<engine::CommandScope> commands_;
  std::unique_ptr<base::AsyncScope> scope_;
};

}  // namespace hz::library
