/*
 * Adapts the general rich text toolbar to a mind map topic. Topic keeps the map's parameters and
 * translates them into the general ones, naming itself as the owner that reads and writes the
 * node's font, size, alignment and text. The toolbar holds Topic by pointer, so Topic is created
 * first, kept for the toolbar's life and refilled in place when the parameters change.
 */
#include "mindmap/widgets/mind_map_floating_text_toolbar.h"

#include "mindmap/settings/mind_map_preferences.h"

namespace hz::mindmap {

// The topic behind the toolbar, looked up at each use, and the map's remembered colours.
class MindMapFloatingTextToolbar::Topic final : public richtext::FloatingTextOwner, public richtext::FloatingTextColors {
 public:
  explicit Topic(FloatingTextToolbarParams params) : p(std::move(params)) {}

  // Null when there is no lookup function, the id is empty or the lookup finds nothing. Getters
  // then report no value and setters drop the change, so a topic deleted meanwhile does no harm
  // here.
  RavelNode* node() const { return p.findNode && !p.nodeId.isEmpty() ? p.findNode(p.nodeId) : nullptr; }

  std::optional<QString> fontFamily() const override {
    const RavelNode* n = node();
    return n ? n->fontFamily : std::nullopt;
  }
  void setFontFamily(const QString& family) override {
    if (RavelNode* n = node()) n->fontFamily = family;
  }
  std::optional<double> fontSize() const override {
    const RavelNode* n = node();
    return n ? n->fontSize : std::nullopt;
  }
  void setFontSize(double size) override {
    if (RavelNode* n = node()) n->fontSize = size;
  }
  std::optional<QString> textAlign() const override {
    const RavelNode* n = node();
    return n ? n->textAlign : std::nullopt;
  }
  void setTextAlign(const QString& align) override {
    if (RavelNode* n = node()) n->textAlign = align;
  }
  // Copies the edited text back into the node: the controller's markdown if there is a controller,
  // else the plain field's text. With neither, the node's text stays as it is.
  void textEdited() override {
    RavelNode* n = node();
    if (!n) return;
    if (p.controller) n->text = p.controller->markdownText();
    else if (p.plain) n->text = p.plain->text();
  }

  // The four colour methods use preferences without a null test; toolbarParams() offers this
  // object as the colour source only when preferences exist.
  QRgb textColor() const override { return p.preferences->floatingTextColor(); }
  void setTextColor(QRgb color) override { p.preferences->setFloatingTextColor(color); }
  QRgb highlightColor() const override { return p.preferences->floatingHighlightColor(); }
  void setHighlightColor(QRgb color) override { p.preferences->setFloatingHighlightColor(color); }

  richtext::FloatingTextToolbarParams toolbarParams() {
    richtext::FloatingTextToolbarParams g;
    g.owner = this;
    g.target = p.controller;
    g.plain = p.plain;
    g.focusWidget = p.focusWidget;
    g.onChanged = p.onChanged;
    g.isCollapsed = p.isCollapsed;
    g.onCollapsedChanged = p.onCollapsedChanged;
    g.hideFontFamily = p.hideFontFamily;
    g.onNumbering = p.onNumbering;
    g.onTextAlign = p.onTextAlign;
    g.onFontSize = p.onFontSize;
    g.onTextColor = p.onTextColor;
    if (p.formatSelection) {
      // The toolbar formats the controller it was given, so the target is that controller.
      g.formatSelection = [host = p.formatSelection](std::function<void(richtext::RichTextTarget&)> format) {
        host([format](richtext::MarkdownColorTextEditingController& c) { format(c); });
      };
    }
    g.isExternalText = p.isExternalText;
    g.fontSize = p.fontSize;
    g.textAlign = p.textAlign;
    g.colors = p.preferences ? this : nullptr;
    g.fonts = p.fonts;
    g.prefs = p.prefs;
    return g;
  }

  FloatingTextToolbarParams p;
};

MindMapFloatingTextToolbar::MindMapFloatingTextToolbar(FloatingTextToolbarParams params, QWidget* parent)
    : MindMapFloatingTextToolbar(std::make_unique<Topic>(std::move(params)), parent) {}

// The topic is made before the toolbar, which reads it while it builds.
MindMapFloatingTextToolbar::MindMapFloatingTextToolbar(std::unique_ptr<Topic> topic, QWidget* parent)
    : richtext::FloatingTextToolbar(topic->toolbarParams(), parent), topic_(std::move(topic)) {}

// Defined here because destroying the unique_ptr needs the complete Topic, which only this file
// has.
MindMapFloatingTextToolbar::~MindMapFloatingTextToolbar() = default;

// Replaces the contents but keeps the Topic object, so the owner pointer the toolbar already has
// stays valid. The new parameters must be stored first, as toolbarParams() reads them.
void MindMapFloatingTextToolbar::setParams(FloatingTextToolbarParams params) {
  topic_->p = std::move(params);
  richtext::FloatingTextToolbar::setParams(topic_->toolbarParams());
}

const FloatingTextToolbarParams& MindMapFloatingTextToolbar::params() const { return topic_->p; }

}  // namespace hz::mindmap
