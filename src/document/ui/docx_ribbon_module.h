#pragma once

// The Word editor's ribbon: the title bar (back, the title, the unsaved and read-only chips,
// the cloud, card and theme switches) over the tabs 文件, 开始, 插入 and 绘图 with their rows of
// command buttons. Each button runs its command and shows it: enabled or why not, checked, and
// its key as bound now. The text's own controls (font, size, spacing, colours) go to the text
// module; the drawing row to the page's ink.
#include "editing/ui/editor_module.h"

#include <QList>
#include <QObject>
#include <QString>

class QLabel;
class QLineEdit;
class QStackedWidget;
class QTabBar;
class QToolButton;
class QWidget;

namespace hz::editing { class EditorPageFrame; }
namespace hz::ink {
class DrawingToolbar;
class InkSurface;
}  // namespace hz::ink

namespace hz::document {

class DocxTextModule;

class DocxRibbonModule final : public QObject, public editing::EditorModule {
  Q_OBJECT
 public:
  // Narrower than this the rows fold under their tabs and the switches lose their words.
  static constexpr int kNarrowWidth = 620;

  struct Context {
    // The text the font, size, spacing and colour controls work on.
    DocxTextModule& text;
    // What the drawing row draws on.
    ink::InkSurface& ink;
    // The page: its commands, session state, toasts and width.
    editing::EditorPageFrame& frame;
  };
  explicit DocxRibbonModule(Context context);

  // The title bar with the tabs and their rows (the page's toolbar row).
  QWidget* header() const { return header_; }
  QLineEdit* titleField() const { return title_; }
  QLabel* unsavedBadge() const { return unsaved_; }
  QLabel* readOnlyChip() const { return readOnlyChip_; }
  QToolButton* cloudButton() const { return cloud_; }
  QToolButton* cardButton() const { return cardButton_; }
  QToolButton* themeButton() const { return themeButton_; }
  QTabBar* tabs() const { return tabs_; }
  QStackedWidget* rows() const { return tabRows_; }
  QToolButton* collapseButton() const { return collapse_; }
  QToolButton* formatPainterButton() const { return painterButton_; }

  int selectedTab() const { return tab_; }
  void selectTab(int index);
  bool collapsed() const { return collapsed_; }
  void setCollapsed(bool collapsed);
  bool isNarrow() const;

  // A button of the command `id` (placed by the caller): it runs the command and shows it.
  QToolButton* commandButton(QWidget* parent, const QString& id, const QString& text, const QString& tip);
  // Every button shows whether its command may run (or why not) and whether it is checked.
  void showButtons();

  // --- EditorModule
  void showCommands(const engine::CommandScope& scope) override;
  void readOnlyChanged(bool readOnly) override;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QWidget* buildHeader();
  QWidget* buildFileTab();
  QWidget* buildHomeTab();
  QWidget* buildInsertTab();
  QWidget* buildDrawingTab();
  // Why a command cannot run now (a button of one that cannot says so when pressed).
  QString whyNotNow(const QString& id) const;
  // Each button's tooltip with its command's key as bound now.
  void showKeyHints();

  Context c_;
  QWidget* header_ = nullptr;
  QLineEdit* title_ = nullptr;
  QLabel* unsaved_ = nullptr;
  QLabel* readOnlyChip_ = nullptr;
  QToolButton* cloud_ = nullptr;
  QToolButton* cardButton_ = nullptr;
  QToolButton* themeButton_ = nullptr;
  QTabBar* tabs_ = nullptr;
  QStackedWidget* tabRows_ = nullptr;
  QToolButton* collapse_ = nullptr;
  QToolButton* painterButton_ = nullptr;
  ink::DrawingToolbar* drawingBar_ = nullptr;
  QList<QToolButton*> buttons_;
  int tab_ = 1;
  bool collapsed_ = false;
};

}  // namespace hz::document
