#pragma once

// The pop-up menus beside the topic and canvas menus: the ribbon's delete and paste
// drop-downs, the numbering overflow of the multi-selection toolbar, the topic text colour,
// and the topic menu's entries for the selection mode, folding, text colour, paragraphs, tags
// and the AI tools. Every entry is a command of the page's scope.
#include "base/task.h"
#include "editing/ui/editor_module.h"
#include "kit/ui/context_menu.h"
#include "mindmap/panels/node_text_menu.h"
#include "mindmap/panels_ui/node_text_context_menu.h"

#include "richtext/core/markdown_color_text_editing_controller.h"

#include <QColor>
#include <QList>
#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

class QWidget;

namespace hz::platform { class PreferenceStore; }

namespace hz::mindmap {

struct MapPageContext;
class MapAnnotationCards;
class MapPanelsModule;
enum class PasteFormatMode;
enum class NumberingStyle;

class MapMenus : public QObject, public editing::EditorModule {
 public:
  struct Context {
    const MapPageContext& page;
    // The cards a menu adds, edits and removes, and the card being typed.
    MapAnnotationCards& cards;
    // The dialogs the entries open, and the tags the tag dialog added last.
    MapPanelsModule& panels;
    // The remembered text colours; none: the defaults.
    platform::PreferenceStore* prefs = nullptr;
    // The page can store flashcards: the text menu offers to make them.
    bool canMakeFlashcards = false;
  };
  explicit MapMenus(Context context);

  void addCommands(engine::CommandScope& scope) override;

  // The delete and paste drop-downs at a global point (the bottom centre of their button);
  // the delete one opens only for a selected topic other than the root.
  void showDeleteDropdown(QPoint global);
  void showPasteDropdown(QPoint global);
  // The numbering styles beyond the toolbar's four, below the anchor.
  void showMoreNumbering(QWidget* anchor);
  // The whole text of a topic in one colour, chosen in the colour drop-down at the point.
  void showTopicTextColor(QPoint global, const QString& nodeId);
  // The menu the page opened last while it is shown, for tests.
  kit::ContextMenu* openMenu() const;
  // The text menu over the topic being typed (nothing when another one, or none, is typed).
  void showTopicTextMenu(QPoint global, const QString& nodeId);
  // The text menu over a field being typed, the text of the topic or card `subject`:
  // `request` names its controller, the field that takes the focus back and what follows an
  // edit. Every entry is a command of the page's scope; the text ones act on the selection's
  // text range in the subject as it was when the menu opened, and on nothing once the range
  // is another one's. A card's menu names the card's format keys, a topic's the topic's.
  enum class TypedText { topic, card };
  void showTextMenu(QPoint global, const NodeTextMenuRequest& request, const QString& subject,
                    TypedText typed = TypedText::topic);

  // --- entries of the topic menu and the drop-downs
  QList<kit::ContextMenuItem> pasteModeEntries(const QString& x);
  QList<kit::ContextMenuItem> numberingEntries(const std::vector<NumberingStyle>& styles,
                                               const std::function<QString(NumberingStyle)>& label);
  QList<kit::ContextMenuItem> modeEntries(const QString& x);
  kit::ContextMenuItem colorEntry(const QString& x, QPoint global);
  kit::ContextMenuItem paragraphEntry(const QString& x, bool many, int n);
  QList<kit::ContextMenuItem> tagEntries(const QString& x, bool many, const QStringList& targets);
  QList<kit::ContextMenuItem> aiEntries(const QString& x, bool many, int n, int targets);

 private:
  base::Task<> addTagsToTopics(QStringList targets);
  // The text menu over the card being typed; its formats are steps of the card's history.
  void showCardTextMenu(QPoint global);
  // The entries of the text menu as entries of the page's commands.
  QList<kit::ContextMenuItem> textMenuItems(const std::vector<TextMenuEntry>& entries);
  // The text under the text menu while it is open (or being built).
  bool textUnderMenu() const;
  void runTextCommand(const TextMenuCommand& command);

  const MapPageContext& page_;
  MapAnnotationCards& cards_;
  MapPanelsModule& panels_;
  Context context_;
  // The field under the text menu, whose text it is, and its selection when the menu opened.
  struct MenuText {
    QPointer<richtext::MarkdownColorTextEditingController> controller;
    QString subject;
    TextMenuCapture capture;
    QPointer<QWidget> focus;
    std::function<void()> afterEdit;
    QPointer<kit::ContextMenu> menu;
    TypedText typed = TypedText::topic;
  };
  std::optional<MenuText> text_;
  bool buildingTextMenu_ = false;
};

}  // namespace hz::mindmap
