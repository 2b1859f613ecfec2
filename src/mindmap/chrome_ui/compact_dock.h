#pragma once

// The editor's chrome for a narrow window: a bottom toolbar chosen by the selection (the
// global dock, a topic's toolbar or the multi-selection's), the quick style bar above it and
// the docked panel with six tabs below it. Every command button runs a command of the page's
// scope and draws its enabled and checked states, so a read-only page refuses them in one place.
#include "engine/command_binding.h"
#include "mindmap/chrome/compact_chrome.h"

#include <QColor>
#include <QList>
#include <QWidget>

#include <functional>

class QAbstractButton;
class QHBoxLayout;
class QLabel;
class QVBoxLayout;

namespace hz::engine { class CommandRegistry; }

namespace hz::mindmap {

class SaveAsOptionCard;

// What the chrome reads of its page; every entry may be missing.
struct CompactChromeHost {
  std::function<bool()> multiSelectMode;
  std::function<int()> selectedCount;
  // The selected or edited topic; null when none.
  std::function<const RavelNode*()> target;
  std::function<bool()> targetIsRoot;
  // A topic's text is being typed (the style bar's B, I, U then format the typed text).
  std::function<bool()> typing;
  // Ends the typing before a panel opens.
  std::function<void()> finishTyping;
  // The page takes changes (the panel and the style bar open only then).
  std::function<bool()> writable;
  std::function<QColor()> themeColor;
  // A command's caption now (empty: the fixed one).
  std::function<QString(const QString& id)> caption;
};

class MindMapCompactChrome : public QWidget {
  Q_OBJECT
 public:
  explicit MindMapCompactChrome(CompactChromeHost host, QWidget* parent = nullptr);
  ~MindMapCompactChrome() override;

  void setCommands(engine::CommandRegistry* registry, quint64 scope);
  // Drawn again from the page's state (selection, document, commands).
  void refresh();
  void selectionCleared();
  // Typing a topic began: the panel makes room.
  void editingStarted();

  const CompactDockState& dockState() const { return state_; }
  CompactToolbar shownToolbar() const { return shown_; }
  // For tests and screenshots: the buttons now shown, by caption, in the toolbar, the style
  // bar, the panel's tab strip and the panel's body.
  QAbstractButton* toolbarButton(const QString& label) const;
  QAbstractButton* styleBarButton(const QString& label) const;
  QAbstractButton* panelTabButton(const QString& label) const;
  QAbstractButton* panelButton(const QString& label) const;
  QWidget* panel() const { return panel_; }
  // The save-as page's option cards while it is shown (else empty).
  QList<QAbstractButton*> saveAsOptions() const;
  QWidget* styleBar() const { return styleBar_; }
  QWidget* toolbar() const { return toolbar_; }
  QLabel* badge() const { return badge_; }

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  void tap(const CompactButton& button);
  // `framed`: edged like the panel's buttons; a valid `textOverride` replaces the text colour.
  QAbstractButton* makeButton(const CompactButton& button, QWidget* parent, bool compact, bool framed = false,
                              QColor textOverride = {});
  bool buttonActive(const CompactButton& button) const;
  bool buttonEnabled(const CompactButton& button) const;
  QList<bool> commandStates() const;
  void rebuildToolbar();
  void rebuildStyleBar();
  void rebuildPanel();
  void rebuildSaveAsPage(QVBoxLayout* column, const QColor& theme);
  QString typedFormat(const QString& command) const;
  bool writable() const;

  CompactChromeHost host_;
  engine::CommandBinding commands_;
  CompactDockState state_;
  CompactToolbar shown_ = CompactToolbar::global;
  QStringList shownCommands_;
  QWidget* styleBar_ = nullptr;
  QWidget* toolbar_ = nullptr;
  QLabel* badge_ = nullptr;
  QWidget* panel_ = nullptr;
  QWidget* tabStrip_ = nullptr;
  QWidget* body_ = nullptr;
  QList<QAbstractButton*> toolbarButtons_;
  QList<QAbstractButton*> styleButtons_;
  QList<QAbstractButton*> tabButtons_;
  QList<QAbstractButton*> panelButtons_;
  QList<SaveAsOptionCard*> saveAsCards_;
};

}  // namespace hz::mindmap
