#pragma once

// The map page's styling side: the style row under the ribbon, the format painter on the
// canvas, the property pane at the right of the canvas, the floating text toolbar over the
// text being typed (a topic's or a card's) and the formats of the card being typed. The module
// owns their state; the page reaches it through `MapPageContext` and the few calls below.
#include "mindmap/edit/edit_styling.h"
#include "mindmap/editor_page/map_page_context.h"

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

class MapStyleSide : public QObject {
 public:
  // What the module asks of the page beyond the context.
  struct PageSide {
    // The property pane waits for the end of an open change batch; false when none is open.
    std::function<bool()> holdPanel;
    // A step of its own in the typed topic's text history (the text toolbar changed it).
    std::function<void()> textStep;
    // Typing that changed the document beside its history (the draft is due).
    std::function<void()> recordTyping;
    // The title bar, the save status and the style row follow the document.
    std::function<void()> updateChrome;
    // The ribbon, the compact chrome and the panels beside the canvas follow the window's
    // width, zen mode and the page's state.
    std::function<void()> updateParts;
  };

  using Format = std::function<void(richtext::MarkdownColorTextEditingController&)>;

  MapStyleSide(const MapPageContext& page, const EditorPageServices& services, MapEditCommands& edits,
               MapAnnotationCards& cards, MapStyleCommands& style, PageSide side);
  ~MapStyleSide() override;

  // --- building: the style row (for the ribbon to hold), then the pane beside the canvas.
  MindMapEditorToolbar* buildToolbar();
  void buildPane(QHBoxLayout* body);
  // The selection, the canvas's typing and the history, after the canvas is wired.
  void wire();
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

  // --- the card being typed
  // The card being typed (not a table); null when none.
  AnnotationTextEditor* typedCard() const;
  void cardSelectionChanged();
  // The field shows the formatted text and the card takes its markup.
  void cardTextFormatted();
  // Formats the selection of the card being typed (its whole text when nothing is selected,
  // the caret kept) and keeps the result in the card; false when no card is typed.
  bool applyCardTextFormat(const Format& format);

  // The map's theme colour: no undo step, but the document is changed.
  void setMapThemeColor(Argb argb);

 private:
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
  PageSide side_;

  FormatPainter painter_;
  bool paneWanted_ = true;
  bool textToolbarShown_ = false;
  bool textToolbarCollapsed_ = false;
  bool refreshingPanel_ = false;
  QString textToolbarNodeId_;  // the topic whose text the toolbar serves
  QString textToolbarCardId_;  // or the card's, while a card is typed
  bool formattingCard_ = false;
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
