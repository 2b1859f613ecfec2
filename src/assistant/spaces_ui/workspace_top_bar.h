#pragma once

// The assistant page's top bar: the pane toggles (wide layout) or the close button of an
// embedded page, the subject pill that opens the space switcher, the all-subjects toggle,
// the model pill's slot and the AI settings button. Compact below a 600-pixel window.
#include "kit/core/toast_kind.h"

#include <QAbstractButton>
#include <QPointer>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <memory>

class QHBoxLayout;
class QVariantAnimation;

namespace hz::engine { class CommandRegistry; class CommandScope; }
namespace hz::engine::ui { class WindowUi; }
namespace hz::kit { class AdaptiveTitleText; }
namespace hz::platform { class PreferenceStore; }

namespace hz::assistant {

class AssistantChat;
class SubjectSpaces;
class SubjectSpaceSwitcher;

namespace commands {
// Shared with the page, which may own them; the bar adds those it finds missing.
inline const QString kToggleLeftPanel = QStringLiteral("tovik_toggle_left_panel");
inline const QString kToggleRightPanel = QStringLiteral("tovik_toggle_right_panel");
inline const QString kClosePanel = QStringLiteral("tovik_close");
// The bar's own.
inline const QString kSubjectSpaces = QStringLiteral("tovik_subject_spaces");
inline const QString kAllSubjects = QStringLiteral("tovik_all_subjects");
inline const QString kAiSettings = QStringLiteral("tovik_ai_settings");
inline const QString kCreateSubjectSpace = QStringLiteral("tovik_create_subject_space");
inline const QString kRenameSubjectSpace = QStringLiteral("tovik_rename_subject_space");
inline const QString kDeleteSubjectSpace = QStringLiteral("tovik_delete_subject_space");
}  // namespace commands

struct WorkspaceTopBarArgs {
  bool isEmbedded = false;
  bool isFloating = false;
  // The close button's action; without it the page's route is closed.
  std::function<void()> onClose;
};

struct WorkspaceTopBarDeps {
  AssistantChat* chat = nullptr;      // required
  SubjectSpaces* spaces = nullptr;    // null: the pill opens nothing; the bar shows its toasts
  // The page's command scope (required).
  engine::CommandScope* commands = nullptr;
  platform::PreferenceStore* prefs = nullptr;  // where "ai_generate_quiz" is read again
  // The model pill (the bar sets its "showArrow" property); none: an empty slot.
  std::function<QWidget*(QWidget* parent)> buildModelPill;
  // Opens the AI settings page near `from` and answers it (null when it is not available).
  std::function<QWidget*(QWidget* from)> openSettings;
  // Default: the window's toasts.
  std::function<void(const QString& text, kit::ToastKind kind)> toast;
};

// Opens the registered AI settings page on the navigator nearest to `from`.
std::function<QWidget*(QWidget* from)> aiSettingsOpener(engine::ui::WindowUi& ui);

class WorkspaceTopBar : public QWidget {
  Q_OBJECT
 public:
  static constexpr int kHeight = 54;
  static constexpr int kCompactBelow = 600;
  static inline const QString kAllSubjectsOnTip =
      QStringLiteral("当前处于全科目问答模式（参考全学科资料与课本），点击可恢复单科研读");
  static inline const QString kAllSubjectsOffTip = QStringLiteral("开启全科目问答：无需挑选科目，直接参考所有资料进行智能问答");

  WorkspaceTopBar(WorkspaceTopBarArgs args, WorkspaceTopBarDeps deps, QWidget* parent = nullptr);
  ~WorkspaceTopBar() override;

  // The page's layout: wide is the three-pane layout.
  void setWide(bool wide);
  bool isWide() const { return wide_; }
  void setLeftPanelCollapsed(bool collapsed);
  void setRightPanelCollapsed(bool collapsed);
  bool leftPanelCollapsed() const { return leftCollapsed_; }
  bool rightPanelCollapsed() const { return rightCollapsed_; }

  // From the window's width: below 600 the compact bar; its buttons 38 (34 below 360).
  bool isCompact() const;
  int buttonSize() const;
  // The subject the pill shows.
  QString subjectTitle() const;

  engine::CommandScope& commands() const { return *commands_; }
  QAbstractButton* leftToggle() const { return leftToggle_; }
  QAbstractButton* rightToggle() const { return rightToggle_; }
  QAbstractButton* closeButton() const { return closeButton_; }
  QAbstractButton* subjectPill() const { return subjectPill_; }
  QAbstractButton* allSubjectsToggle() const { return allSubjects_; }
  QAbstractButton* settingsButton() const { return settings_; }
  QWidget* modelPill() const { return modelPill_; }
  QWidget* modelSlot() const { return modelSlot_; }
  SubjectSpaceSwitcher* switcher() const { return switcher_; }
  // Whether the pill shows its gradient tile (not in compact mode).
  bool subjectTileShown() const;

  // The bar's actions (what its commands run).
  void toggleAllSubjects();
  void openSubjectSwitcher();
  void openSettings();

 Q_SIGNALS:
  // Only when the page does not own the pane and close commands itself.
  void leftPanelToggled(bool collapsed);
  void rightPanelToggled(bool collapsed);
  void closeRequested();

 protected:
  void paintEvent(QPaintEvent*) override;
  void resizeEvent(QResizeEvent*) override;
  void showEvent(QShowEvent*) override;
  bool eventFilter(QObject* watched, QEvent* e) override;

 private:
  void buildCommands();
  // The page's scope may go before the bar (a page's members before its child widgets).
  bool scopeAlive() const;
  bool runCommand(const QString& id);
  void notifyCommands();
  void relayout();
  void sync();
  void showToast(const QString& text, kit::ToastKind kind);

  WorkspaceTopBarArgs args_;
  WorkspaceTopBarDeps deps_;
  QPointer<AssistantChat> chat_;
  engine::CommandScope* commands_ = nullptr;
  engine::CommandRegistry* registry_ = nullptr;
  std::weak_ptr<void> registryAlive_;
  quint64 scopeId_ = 0;
  bool wide_ = false;
  bool leftCollapsed_ = false;
  bool rightCollapsed_ = false;
  QPointer<QWidget> watchedWindow_;
  QStringList ownedIds_;  // the commands this bar added to the scope

  QHBoxLayout* row_ = nullptr;
  QAbstractButton* leftToggle_ = nullptr;
  QAbstractButton* closeButton_ = nullptr;
  QAbstractButton* subjectPill_ = nullptr;
  QWidget* gap_ = nullptr;
  QAbstractButton* allSubjects_ = nullptr;
  QWidget* modelSlot_ = nullptr;
  QWidget* modelPill_ = nullptr;
  QAbstractButton* settings_ = nullptr;
  QAbstractButton* rightToggle_ = nullptr;
  SubjectSpaceSwitcher* switcher_ = nullptr;
};

}  // namespace hz::assistant
