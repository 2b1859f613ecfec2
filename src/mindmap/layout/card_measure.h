#pragma once

#include "media/pictures/picture_state.h"
#include "mindmap/layout/card_style.h"

#include <QCache>
#include <QHash>
#include <QRectF>
#include <QSizeF>
#include <QString>

#include <memory>
#include <optional>
#include <vector>

namespace hz::base {
class Lane;
}

namespace hz::mindmap {

struct TextRequest;

// Measures texts the way cards draw them.
class TextMeasure {
 public:
  virtual ~TextMeasure() = default;
  // Styled markup in a node font, every line `font.linePx()` tall, wrapped at `maxWidth`
  // (negative: lines break only at line breaks).
  virtual QSizeF measure(const QString& markup, const NodeFontSpec& font, double maxWidth) = 0;
  // One line of plain text (labels, chips, badges).
  virtual QSizeF plainSize(const QString& text, const QFont& font) = 0;
  // The texts a layout is about to ask for, measured ahead where that is quicker (on this
  // thread and up to `helpers` jobs of `lane`); a measure without a cache does nothing.
  virtual void measureAhead(std::vector<TextRequest> requests, base::Lane* lane, int helpers);
};

// The text measure of the running system: the rich-text layout, results cached by text and
// style. A full cache lets its least recently used sizes go, never all at once: a map larger
// than the bound would otherwise measure every text again on each walk.
class QtTextMeasure : public TextMeasure {
 public:
  static constexpr int kCacheLimit = 20000;
  QtTextMeasure() : cache_(std::make_unique<QCache<Key, QSizeF>>(kCacheLimit)) {}
  QSizeF measure(const QString& markup, const NodeFontSpec& font, double maxWidth) override;
  QSizeF plainSize(const QString& text, const QFont& font) override;
  // Measures those not kept yet (all on this thread for a few).
  void measureAhead(std::vector<TextRequest> requests, base::Lane* lane, int helpers) override;
  int cacheSize() const { return static_cast<int>(cache_->size()); }
  int capacity() const { return static_cast<int>(cache_->maxCost()); }
  // Whether the size of that text is kept (without counting as a use).
  bool holds(const QString& markup, const NodeFontSpec& font, double maxWidth) const {
    return cache_->contains(Key{markup, font.font, font.linePx(), maxWidth});
  }
  // Room for a map of `topics` topics (each measured in a few states), never below the
  // default bound.
  void fitToMap(qsizetype topics);
  // Forgets every size (after formulas finished typesetting).
  void clear() { cache_->clear(); }
  // Takes the sizes another measure holds and this one lacks (sizes measured ahead on a
  // worker), growing the bound to hold them. A measure that held fewer takes the other's
  // sizes whole and leaves it its own (none when it held none).
  void adopt(QtTextMeasure& other);

 private:
  // A text in a font, its line height and wrap width. Compared as values: building a text
  // key for each lookup cost more than many of the layouts it saved.
  struct Key {
    QString markup;
    QFont font;
    double linePx = 0;
    double maxWidth = -1;
    bool operator==(const Key& other) const {
      return linePx == other.linePx && maxWidth == other.maxWidth && markup == other.markup && font == other.font;
    }
    friend size_t qHash(const Key& k, size_t seed = 0) {
      return qHashMulti(seed, k.markup, k.font, k.linePx, k.maxWidth);
    }
  };
  // Held apart, so that a measure with nothing yet takes another's sizes whole.
  std::unique_ptr<QCache<Key, QSizeF>> cache_;
};

// What a card shows besides its node: pictures and formulas arrive later, the annotation
// column belongs to the study annotations.
class CardContent {
 public:
  virtual ~CardContent() = default;
  using PictureState = media::PictureState;
  struct Picture {
    PictureState state = PictureState::loading;
    QSizeF natural;  // known when ready
  };
  virtual Picture picture(const RavelNode& node) = 0;
  struct Formula {
    bool ready = false;
    QSizeF size;  // when ready and it parsed
    QString error;
  };
  virtual Formula formula(const QString& tex, double fontPx) = 0;
  // The node's annotation column; empty while no annotation feature draws one.
  virtual QSizeF annotationColumn(const RavelNode&) { return {}; }
  // The texts the node's annotation column measures, so they can be measured ahead.
  virtual void annotationTexts(const RavelNode&, std::vector<TextRequest>&) {}
  // Changes whenever an answer above changes for this node; part of its layout signature.
  virtual quint64 stamp(const RavelNode& node) = 0;
};

// The state a card is measured in.
struct CardState {
  bool rootOrFloating = false;
  bool selected = false;
  bool editable = true;  // shows the picture toolbar and handles when selected
  std::optional<QString> editingText;  // the editor's markup while the node is edited
};

// A card's parts in its own coordinates (origin at the card's top-left corner).
struct CardParts {
  QSizeF size;
  QRectF text;              // the text part; null when the card shows no text
  double textLayoutWidth = -1;  // the width the text is laid out in (negative: unbounded)
  bool placeholder = false;
  QRectF pictureToolbar;    // while selected on a writable map
  // Its buttons: enlarge, size class, replace, delete.
  std::vector<QRectF> toolbarItems;
  QRectF picture;           // the picture frame
  QRectF formula;
  QRectF voice;
  QRectF badges;            // the badge row
  QRectF todo;
  QRectF link;
  std::vector<QRectF> tags;
};

// Sizes the layout asks for; the measurer below is the real one, tests give fixed sizes.
class CardSizer {
 public:
  virtual ~CardSizer() = default;
  virtual CardParts measure(const RavelNode& node, const CardState& state) = 0;
  virtual QSizeF annotationColumn(const RavelNode& node) = 0;
  // The child-count badge's circle.
  virtual double badgeDiameter(int count) = 0;
  virtual quint64 stamp(const RavelNode& node) = 0;
  // Called before a layout builds every shown card of the document (nothing laid out yet):
  // what is measured once per card may be measured ahead, all together.
  virtual void measureAhead(const MindMapDocument&) {}
};

// Picture sizes of the card: the loading box, the failure boxes and the amber placeholder.
QSizeF pictureBoxSize(const CardContent::Picture& picture, double height, std::optional<double> maxWidth);
// The picture toolbar's size class label and the next height on tap.
QString pictureSizeLabel(double imageHeight);
double nextPictureHeight(double imageHeight);

// Fonts of the small parts of a card, over `base` (the application font unless given).
QFont cardLabelFont(double px, int weight = 400, const QFont& base = QFont());

// The fonts of cards, each made once over the application font as it was when this was made:
// for the measurers of one layout. Every font made anew asks for the application font, and
// finds its engines, under locks of Qt's that all threads measuring at once wait for. Its
// fonts are for the thread that uses it only.
class CardFonts {
 public:
  NodeFontSpec node(const RavelNode& node, bool rootOrFloating);
  QFont label(double px, int weight = 400);

 private:
  // What nodeFont() reads of a node.
  struct NodeKey {
    QString family;
    double size = 0;
    double lineHeight = 0;
    std::optional<double> letterSpacing;
    bool bold = false, italic = false, underline = false, strikeOut = false;
    bool operator==(const NodeKey&) const = default;
    friend size_t qHash(const NodeKey& k, size_t seed = 0) {
      return qHashMulti(seed, k.family, k.size, k.lineHeight, k.letterSpacing.value_or(-1e9), k.bold, k.italic,
                        k.underline, k.strikeOut);
    }
  };
  static constexpr qsizetype kMaxFonts = 256;
  QFont base_;
  QHash<NodeKey, NodeFontSpec> nodes_;
  QHash<std::pair<int, int>, QFont> labels_;
};

class CardMeasurer : public CardSizer {
 public:
  // With `fonts`, the card fonts come from it (for a measurer of one layout). With `lane`,
  // a whole map's texts are measured ahead on its workers too.
  CardMeasurer(TextMeasure& text, CardContent& content, CardFonts* fonts = nullptr, base::Lane* lane = nullptr)
      : text_(text), content_(content), fonts_(fonts), lane_(lane) {}

  CardParts measure(const RavelNode& node, const CardState& state) override;
  QSizeF annotationColumn(const RavelNode& node) override { return content_.annotationColumn(node); }
  double badgeDiameter(int count) override;
  quint64 stamp(const RavelNode& node) override { return content_.stamp(node); }
  void measureAhead(const MindMapDocument& document) override;

  TextMeasure& text() { return text_; }

 private:
  NodeFontSpec nodeFontOf(const RavelNode& node, bool rootOrFloating) {
    return fonts_ ? fonts_->node(node, rootOrFloating) : nodeFont(node, rootOrFloating);
  }
  QFont labelFont(double px) { return fonts_ ? fonts_->label(px) : cardLabelFont(px); }

  TextMeasure& text_;
  CardContent& content_;
  CardFonts* fonts_;
  base::Lane* lane_;
};

// The text part of a card: what is laid out, in which font, within which width (negative:
// unbounded); none for a card without text.
struct CardTextRequest {
  DisplayText shown;
  NodeFontSpec font;
  double maxWidth = -1;
};
std::optional<CardTextRequest> cardTextRequest(const RavelNode& node, const CardState& state);

// A text as a layout will ask `TextMeasure::measure` for it.
struct TextRequest {
  QString markup;
  NodeFontSpec font;
  double maxWidth = -1;
};
// Appends the texts of every shown card of a document as its layout will ask for them (nothing
// selected or edited); returns how many cards are shown.
size_t collectCardTextRequests(const MindMapDocument& document, std::vector<TextRequest>& out);
// Measures `requests` into `into`, on this thread and up to `helpers` jobs of `lane` (this
// thread alone without a lane, or for a few texts); safe on any thread that owns `into`.
void measureTextsAhead(const std::vector<TextRequest>& requests, QtTextMeasure& into, base::Lane* lane, int helpers);
// Measures the texts of every shown card of a document the way its layout will, into
// `into`, shared as above; safe on any thread. A large map opens with its texts measured
// while nothing is shown yet. Measures nothing (false) for fewer than `minCards`.
bool measureCardTextsAhead(const MindMapDocument& document, QtTextMeasure& into, base::Lane* lane, int helpers,
                           size_t minCards = 0);

}  // namespace hz::mindmap
