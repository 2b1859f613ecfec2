#pragma once

// The subject space switcher: a popup under the top bar's subject pill listing every space
// with its counts, the active one checked, and the create, rename and delete actions with
// their glass dialogs.
#include "assistant/notebooks/notebook.h"
#include "base/async_scope.h"
#include "base/task.h"
#include "kit/ui/glass_route.h"

#include <QAbstractButton>
#include <QPointer>

#include <functional>
#include <optional>
#include <vector>

namespace hz::kit { class AdaptiveTitleText; }

namespace hz::assistant {

class AssistantChat;
class SubjectSpaces;

// One space of the list.
class SubjectSpaceRow : public QAbstractButton {
  Q_OBJECT
 public:
  SubjectSpaceRow(const Notebook& space, bool active, QWidget* parent = nullptr);
  QString spaceId() const { return id_; }
  QString title() const;
  // sources + " 份资料 · " + artifacts + " 项成果"
  QString countsText() const { return counts_; }
  bool isActive() const { return active_; }
  kit::AdaptiveTitleText* titleText() const { return title_; }

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  QString id_;
  QString counts_;
  bool active_;
  kit::AdaptiveTitleText* title_;
};

// One action line under the list.
class SwitcherAction : public QAbstractButton {
  Q_OBJECT
 public:
  enum class Icon { Add, Edit, Delete };
  SwitcherAction(const QString& text, Icon icon, bool destructive, QWidget* parent = nullptr);
  bool isDestructive() const { return destructive_; }
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  Icon icon_;
  bool destructive_;
};

// The popup itself, placed at the pill's bottom-left corner.
class SubjectSpaceSwitcherRoute : public kit::GlassRoute {
  Q_OBJECT
 public:
  static constexpr int kWidth = 250;
  static constexpr int kMaxHeight = 380;

  // `pillRect`: the pill in the window's coordinates.
  SubjectSpaceSwitcherRoute(QWidget* anyWidgetOfWindow, QRect pillRect, const std::vector<Notebook>& notebooks,
                            const std::optional<Notebook>& active, bool dark);
  QWidget* panel() const { return panel_; }
  QList<SubjectSpaceRow*> rows() const { return rows_; }
  QString heading() const;
  SwitcherAction* createAction() const { return create_; }
  SwitcherAction* renameAction() const { return rename_; }  // null without an active space
  SwitcherAction* deleteAction() const { return delete_; }  // null unless more than one space

 Q_SIGNALS:
  void spaceChosen(const QString& id);
  void createRequested();
  void renameRequested();
  void deleteRequested();

 protected:
  void layoutContent() override;
  QRect contentRect() const override;
  void paintTransition(QPainter& p, const QPixmap& snapshot, double t, bool closing) override;

 private:
  QWidget* panel_;
  QList<SubjectSpaceRow*> rows_;
  SwitcherAction* create_ = nullptr;
  SwitcherAction* rename_ = nullptr;
  SwitcherAction* delete_ = nullptr;
  QPoint origin_;
};

// Opens the switcher from a pill and runs what it asks for on the spaces.
class SubjectSpaceSwitcher : public QObject {
  Q_OBJECT
 public:
  SubjectSpaceSwitcher(QWidget* pill, AssistantChat& chat, SubjectSpaces& spaces, QObject* parent = nullptr);

  // Opens the popup; nothing (nullptr) when the pill is gone or not shown.
  SubjectSpaceSwitcherRoute* open();
  SubjectSpaceSwitcherRoute* route() const { return route_; }

  // What the action lines start (the bar runs its commands); default: the dialogs below.
  std::function<void()> onCreate, onRename, onDelete;

  // The dialogs for the active space, started in this object's scope.
  void openCreateDialog();
  void openRenameDialog();
  void openDeleteDialog();

  // The dialogs with their effects.
  base::Task<> showCreateDialog();
  base::Task<> showRenameDialog(Notebook space);
  base::Task<> confirmDelete(Notebook space);

 private:
  QPointer<QWidget> pill_;
  QPointer<AssistantChat> chat_;
  QPointer<SubjectSpaces> spaces_;
  QPointer<SubjectSpaceSwitcherRoute> route_;
  base::AsyncScope dialogs_;  // last: open dialogs end first
};

// The glass dialogs: the trimmed answer, none when cancelled; the delete question's answer.
base::Task<std::optional<QString>> askNewSubjectSpace(QWidget* context);
base::Task<std::optional<QString>> askRenameSubjectSpace(QWidget* context, QString current);
base::Task<bool> confirmDeleteSubjectSpace(QWidget* context, QString title);

}  // namespace hz::assistant
