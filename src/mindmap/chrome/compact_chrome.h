#pragma once

// The editor's compact chrome for narrow windows, UI-free: the bottom toolbar the selection
// calls for, the docked panel's tabs and what opens or closes it, the buttons of each with
// the command each one runs, and the topic style changes of the panel's format tab.
#include "mindmap/model/ravel_node.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace hz::mindmap {

enum class CompactTab { file = 0, format, insert, layout, outline, learning };
inline constexpr int kCompactTabCount = 6;
QStringList compactTabLabels();

// The docked panel and the quick style bar above the toolbar. A page starts with both
// closed on the file tab; the tab is kept while the panel is closed.
class CompactDockState {
 public:
  bool panelOpen() const { return panelOpen_; }
  int tab() const { return tab_; }
  bool styleBarWanted() const { return styleBar_; }

  // A toolbar's tab button: closes the panel when it shows that tab, else opens it there.
  void togglePanel(int tab);
  // The style button: the style bar and the panel on the format tab come and go together.
  void toggleStyleBar();
  // The style bar's own panel button: opens or closes the panel on the tab it had.
  void toggleDetailPanel() { panelOpen_ = !panelOpen_; }
  void tapTab(int tab);
  void collapse() { panelOpen_ = false; }
  // The selection went: the style bar goes and the panel closes.
  void selectionCleared();

  // The page the file tab shows: its sections (0) or the save-as page (1). Another tab
  // brings the sections back.
  int filePage() const { return filePage_; }
  void openFilePage(int page) { filePage_ = page; }
  // The save-as page's choice: all study content kept (the first one), or the structure alone.
  bool saveAsIncludesStudyContent() const { return saveAsStudyContent_; }
  void setSaveAsIncludesStudyContent(bool include) { saveAsStudyContent_ = include; }

 private:
  void showTab(int tab);

  bool panelOpen_ = false;
  int tab_ = 0;
  bool styleBar_ = false;
  int filePage_ = 0;
  bool saveAsStudyContent_ = true;
};

enum class CompactToolbar { global, node, multiSelect };
CompactToolbar compactToolbarFor(bool multiSelectMode, int selectedCount, bool hasTarget);

// One button of a toolbar or of the panel: it runs a command, or toggles the panel on a tab,
// or toggles the style bar.
struct CompactButton {
  QString label;
  QString tooltip;
  QString command;
  int panelTab = -1;
  bool styleBar = false;
  bool danger = false;
  // The panel closes after the command (it starts something on the canvas).
  bool closesPanel = false;
  // Opens this page of the file tab instead of running a command.
  int filePage = -1;
};

// The file tab's pages.
inline constexpr int kCompactFileSections = 0;
inline constexpr int kCompactSaveAsPage = 1;
// The save-as page's button: the whole map, or its structure alone.
inline const QString kSaveAsWithStudyContent = QStringLiteral("save_as_with_study_content");
inline const QString kSaveAsStructureOnly = QStringLiteral("save_as_structure_only");

// The global dock (nothing selected), a topic's toolbar (the root has no sibling and no
// delete) and the multi-selection's toolbar.
QList<CompactButton> globalDockButtons();
QList<CompactButton> nodeToolbarButtons(bool onRoot);
QList<CompactButton> multiSelectButtons();

struct CompactSection {
  QString title;
  QList<CompactButton> buttons;
};
// The body of a panel tab; an unknown tab has none.
QList<CompactSection> compactTabSections(int tab);

// The title bar's "更多操作" menu: the study tools, each run on the selected topic or the root.
struct CompactMenuEntry {
  QString label;
  QString command;
};
QList<CompactMenuEntry> compactMoreMenu();

// The layout tab's theme colour schemes, each a command that sets the map's theme colour.
struct CompactThemeScheme {
  QString label;
  QString command;
  Argb argb;
};
const QList<CompactThemeScheme>& compactThemeSchemes();

// The whole-topic style changes of the format tab and the quick style bar.
enum class TopicStyleKind { bold, italic, underline, strike, bigger, smaller, level, textColor, fill };
struct TopicStyleAction {
  QString command;
  QString label;
  TopicStyleKind kind;
  int index = 0;  // the level preset or the colour
  // The colour of a swatch (none: the swatch that clears the fill).
  std::optional<Argb> swatch;
};
const QList<TopicStyleAction>& topicStyleActions();
const TopicStyleAction* topicStyleAction(const QString& command);
// False when the topic already looks so (the tap adds no undo step then).
bool applyTopicStyle(RavelNode& node, const TopicStyleAction& action);
// The toggle is on, or the swatch or preset is the topic's.
bool topicStyleActive(const RavelNode& node, const TopicStyleAction& action);
// The font size a topic shows: its own, else 14.
int topicFontSize(const RavelNode& node);

}  // namespace hz::mindmap
