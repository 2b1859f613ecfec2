#pragma once

// The map page's styling side: the style row under the ribbon, the format painter on the
// canvas, the property pane at the right of the canvas, the floating text toolbar over the
// text being typed (a topic's or a card's) and the formats of the card being typed. The module
// owns their state; the page reaches it through `MapPageContext` and the few calls below.
#include "mindmap/edit/edit_styling.h"
#include "editing/ui/editor_module.h"
#include "mindmap/page_modules/map_page_context.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>

class QHBoxLayout;
class QLabel;

namespace hz::richtext { class MarkdownColorTextEditingController; }

namespace hz::mindmap {

class AnnotationTextEditor;
class MapAnnotationCards;
class MapEditCommands;
class MapStyleCommands;
class MindMapEditorToolbar;
struct EditorToolbarState;
class MindMapFloatingTextToolbar;
class NodePropertyPanel;
struct EditorPageServices;

class MapStyleSide : public QObject, public editing::EditorModule {
  Q_OBJECT
 public:
  struct Context {
    const MapPageContext& page;
    // The pickers' remembered colours and fonts.
    const EditorPageServices& services;
    // Numbering from the toolbars and the pane.
    MapEditCommands& edits;
    // The card being typed, its formats and its selection.
    MapAnnotationCards& cards;
    // The colours, shapes and layouts of the pane.
    MapStyleCommands& style;
  };
  explicit MapStyleSide(Context context);
  ~MapStyleSide() override;

  // The format painter and the property pane; the style row shows the page's commands.
  void addCommands(engine::CommandScope& scope) override;
  void showCommands(const engine::CommandScope& scope) override;

  // --- building: the style row (for the ribbon to hold), then the pane at the right of the
  // canvas (the frame's side panel).
  MindMapEditorToolbar* buildToolbar();
  QWidget* buildPane();
  // The style row, the painter's cursor, the text toolbar and the pane after a change of the
  // page (read-only, locked, width, zen mode).
  void update();
  // The style row's enabled state: a writable page, and a selected topic for the colours.
  EditorToolbarState styleBarState() const;
  void updateStyleBarState();

  // --- format painter
  void toggleFormatPainter(bool continuous);
  bool isFormatPainterArmed() const { return painter_.active; }
  const FormatPainter& formatPainter() const { return painter_; }
  // The armed painter takes a tapped topic; true when it did (the topic is not selected).
  bool paintTappedNode(const QString& nodeId);
  // Escape ends an armed painter; false when none was armed.
  bool escapeFormatPainter();

  // --- the property pane (shown at start on a wide, writable page)
  void setPropertyPaneShown(bool shown);
  // Shown when the user hid it, else hidden (the style row's 属性 button).
  void togglePropertyPane() { setPropertyPaneShown(!paneWanted_); }
  bool isPropertyPaneShown() const;
  void refreshPropertyPanel();
  NodePropertyPanel* propertyPanel() const { return propertyPanel_; }
  QWidget* propertyPane() const { return propertyPane_; }
  MindMapEditorToolbar* styleToolbar() const { return styleBar_; }

  // --- the floating text toolbar over a selection of the text being typed
  MindMapFloatingTextToolbar* floatingTextToolbar() const;
  // Hidden when it stands over a card's text.
  void hideCardTextToolbar();

  // The map's theme colour: no undo step, but the document is changed.
  void setMapThemeColor(Argb argb);

 Q_SIGNALS:
  // The page's state changed (read-only, locked, its width, zen mode): the ribbon, the compact
  // chrome and the panels beside the canvas follow.
  void partsChanged();

 protected:
  // The page resized: the style row and the pane follow.
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  // The selection, the canvas's typing, the history and the cards.
  void wire();
  // The selection of the card being typed changed.
  void cardSelectionChanged();
  // Finds a topic of the page's document by id; nothing once the module is gone.
  std::function<RavelNode*(const QString&)> topicLookup();
  void textSelectionChanged();
  void placeTextToolbar();
  void syncTextToolbar();
  void textToolbarChanged();
  void hideTextToolbar();
  void setCardTextAlign(const QString& word);

  const MapPageContext& page_;
  const EditorPageServices& services_;
  MapEditCommands& edits_;
  MapAnnotationCards& cards_;
  MapStyleCommands& style_;

  FormatPainter painter_;
  bool paneWanted_ = true;
  bool styleBarBound_ = false;
  bool textToolbarShown_ = false;
  bool textToolbarCollapsed_ = false;
  bool refreshingPanel_ = false;
  QString textToolbarNodeId_;  // the topic whose text the toolbar serves
  QString textToolbarCardId_;  // or the card's, while a card is typed
  MindMapEditorToolbar* styleBar_ = nullptr;
  QPointer<MindMapFloatingTextToolbar> textToolbar_;  // a child of the canvas
  QWidget* propertyPane_ = nullptr;
  NodePropertyPanel* propertyPanel_ = nullptr;
  QLabel* paneHint_ = nullptr;
  // The pickers handed to the property panel, which leaves them unowned when it goes.
  struct PanePickers {
    QPointer<QWidget> colors;
    QPointer<QWidget> layouts;
    ~PanePickers() {
      delete colors.data();
      delete layouts.data();
    }
  } pane_;
};

}  // namespace hz::mindmap
