#pragma once

// The floating text toolbar over a topic's text: the rich-text toolbar with the topic as the
// keeper of its font family, size and alignment, and the map's preferences as the colours
// its split buttons remember.
#include "mindmap/model/ravel_node.h"
#include "richtext/core/markdown_color_text_editing_controller.h"
#include "richtext/ui/floating_text_toolbar.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

namespace hz::kit { class SystemFontManager; }
namespace hz::platform { class PreferenceStore; }

namespace hz::mindmap {

class MindMapPreferencesService;

struct FloatingTextToolbarParams {
  // The topic that supplies the defaults (written unless isExternalText), named by id and
  // looked up at each use: a commit or an undo replaces the document's topics.
  QString nodeId;
  std::function<RavelNode*(const QString& id)> findNode;
  richtext::MarkdownColorTextEditingController* controller = nullptr;  // rich mode
  richtext::PlainMarkupText* plain = nullptr;  // plain mode, used when there is no controller
  QPointer<QWidget> focusWidget;  // gets the focus back after mark, colour, clear and cloze
  std::function<void()> onChanged;
  bool isCollapsed = false;
  std::function<void(bool)> onCollapsedChanged;
  bool hideFontFamily = false;
  std::function<void(const QString&)> onNumbering;  // shows the numbering button
  std::function<void(const QString&)> onTextAlign;
  std::function<void(double)> onFontSize;  // receives sizes instead of the toolbar applying them
  std::function<void(Argb)> onTextColor;   // receives text colours instead of the toolbar applying them
  // Rich mode: the host runs each format on the controller itself (its own range rule and
  // sync) instead of the toolbar.
  std::function<void(std::function<void(richtext::MarkdownColorTextEditingController&)>)> formatSelection;
  bool isExternalText = false;
  std::optional<double> fontSize;
  std::optional<QString> textAlign;
  // Services: the remembered colours, the font list and the recent custom colours.
  MindMapPreferencesService* preferences = nullptr;
  kit::SystemFontManager* fonts = nullptr;
  platform::PreferenceStore* prefs = nullptr;
};

class MindMapFloatingTextToolbar : public richtext::FloatingTextToolbar {
  Q_OBJECT
 public:
  explicit MindMapFloatingTextToolbar(FloatingTextToolbarParams params, QWidget* parent = nullptr);
  ~MindMapFloatingTextToolbar() override;

  // The host's rebuild.
  void setParams(FloatingTextToolbarParams params);
  const FloatingTextToolbarParams& params() const;

 private:
  class Topic;
  MindMapFloatingTextToolbar(std::unique_ptr<Topic> topic, QWidget* parent);

  std::unique_ptr<Topic> topic_;
};

}  // namespace hz::mindmap
