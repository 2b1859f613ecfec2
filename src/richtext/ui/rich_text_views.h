#pragma once

// The read-only views of styled text that screens put on screen.
#include "richtext/core/markdown_layout.h"
#include "richtext/core/rich_text_layout.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

namespace hz::richtext {

class FormulaRenderer;

// A node's text (inline markup) on the canvas and in lists of nodes: rich text with the
// search words marked in the theme's highlight colours, or, when it holds a dollar formula,
// Markdown with formulas. Lays out again when a formula it waits for is typeset.
class MindMapNodeTextView : public QWidget {
  Q_OBJECT
 public:
  MindMapNodeTextView(QString markup, TextStyle baseStyle, QStringList highlightWords = {},
                      FormulaRenderer* formulas = nullptr, QWidget* parent = nullptr);

  const QString& markup() const { return markup_; }
  bool usesMarkdown() const;
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override { return QSize(0, 0); }
  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override;

 protected:
  void paintEvent(QPaintEvent*) override;
  void changeEvent(QEvent* e) override;

 private:
  void rebuild();
  void layoutFor(qreal width) const;
  void onFormulaReady();

  QString markup_;
  TextStyle style_;
  QStringList highlightWords_;
  QPointer<FormulaRenderer> formulas_;
  bool dark_ = false;
  std::unique_ptr<NodeTextLayout> layout_;
  mutable qreal laidOutWidth_ = -2;
};

// Called with the link's text, target and title.
using LinkTapHandler = std::function<void(const QString& text, const QString& href, const QString& title)>;

// Markdown (GitHub-flavoured) with formulas and the markup's font and underline elements.
// A click on a link reports it to the handler, or without one opens it in the browser; only
// http and https addresses are either. Selectable text is chosen with the mouse and copied
// with Ctrl+C. Without a style sheet it follows the kit's body font and text colour.
class ColoredMarkdownBody : public QWidget {
  Q_OBJECT
 public:
  ColoredMarkdownBody(QString content, bool selectable = false, std::optional<MarkdownStyleSheet> styleSheet = {},
                      LinkTapHandler onTapLink = {}, FormulaRenderer* formulas = nullptr, QWidget* parent = nullptr);

  const QString& content() const { return content_; }
  bool isSelectable() const { return selectable_; }
  const MarkdownLayout& markdown() const;
  QString selectedText() const;
  void selectAll();
  // Links to these schemes ("source", "note") are the screen's own: a click reports them to
  // the handler (nothing happens without one); they never open in the browser.
  void setInAppLinkSchemes(QStringList schemes) { inAppSchemes_ = std::move(schemes); }
  // The link under a point of the widget, when it may be opened or is an in-app link.
  std::optional<MarkdownLink> linkAt(QPointF point) const;

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override { return QSize(0, 0); }
  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override;

 protected:
  void paintEvent(QPaintEvent*) override;
  void changeEvent(QEvent* e) override;
  void mousePressEvent(QMouseEvent* e) override;
  void mouseMoveEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;
  void keyPressEvent(QKeyEvent* e) override;

 private:
  void rebuild();
  void layoutFor(qreal width) const;
  void onFormulaReady();
  void openLink(const MarkdownLink& link);

  QString content_;
  bool selectable_;
  std::optional<MarkdownStyleSheet> sheet_;
  LinkTapHandler onTapLink_;
  QStringList inAppSchemes_;
  QPointer<FormulaRenderer> formulas_;
  bool dark_ = false;
  std::unique_ptr<MarkdownLayout> layout_;
  mutable qreal laidOutWidth_ = -2;
  std::optional<MarkdownLayout::TextPoint> anchor_, focus_;
  std::optional<QPointF> pressPos_;
  bool dragged_ = false;
};

}  // namespace hz::richtext
