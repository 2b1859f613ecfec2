// The Word editor's drawn lines: the pictures of an opened file, the inserted pictures, the
// typeset formulas and the tables drawn in the text (each line stays the text the markup holds).
#include "document/ui/docx_text_module.h"

#include "document/core/docx_pictures.h"
#include "document/core/docx_text_bridge.h"
#include "document/ui/docx_picture_placeholder.h"
#include "editing/ui/editor_page_frame.h"
#include "kit/ui/widget_style.h"
#include "richtext/core/formula_renderer.h"
#include "richtext/core/markdown_color_builder.h"

#include <QAbstractTextDocumentLayout>
#include <QPainter>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>
#include <QTextImageFormat>
#include <QUrl>

#include <algorithm>
#include <cmath>

namespace hz::document {

// Defined with the page's tables (the print form draws them too).
std::vector<std::pair<int, int>> tableRunsOf(const QStringList& lines);
void insertTableOfRows(QTextCursor& cursor, const QStringList& rows, const QColor& border);

namespace {

// The TeX of a formula line as the insert command writes it: "$" formula "$" alone on its line.
std::optional<QString> formulaOfLine(const QString& line) {
  // Spaces around the line don't count, but those inside the dollars are kept. The minimum of
  // three characters turns away "$$", and a further dollar inside turns away lines with two
  // formulas: "$x^2$" gives "x^2", while "$a$ + $b$" gives nothing and stays text.
  const QString t = line.trimmed();
  if (t.size() < 3 || !t.startsWith(QLatin1Char('$')) || !t.endsWith(QLatin1Char('$'))) return std::nullopt;
  const QString tex = t.mid(1, t.size() - 2);
  if (tex.trimmed().isEmpty() || tex.contains(QLatin1Char('$'))) return std::nullopt;
  return tex;
}

// The name comes from the TeX alone, without colour or size, so recolorFormulas can work it out
// again from the stored TeX and put a new image under it.
QString formulaResource(const QString& tex) { return QStringLiteral("hz-formula:") + pictureRefOf(tex.toUtf8()).mid(11); }

}  // namespace

// Pictures of the opened file are shown at the start of their label's line. They are not
// part of the text (a save keeps the label only, which the page says beforehand). Each
// picture part is decoded once, at the size it is drawn, within the document's budget; one
// withheld is stood in for by a placeholder that says why.
void DocxTextModule::showPictures(const DocxDocument& document, bool editorLines) {
  const qreal ratio = editor_->devicePixelRatioF();
  // Inserted pictures are drawn in place of their lines (drawPictureLines), not at a label.
  std::vector<DocxBlock> blocks = document.blocks;
  // Only the copy loses its bytes. No block is removed, so an index means the same block in the
  // set and in document.blocks.
  for (DocxBlock& b : blocks)
    if (isPictureLineBlock(b)) b.imageBytes.reset();
  const DocxPictureSet set(blocks, kPaperWidth - 160, ratio);
  struct Place {
    int offset;
    int picture;
  };
  // Offsets are counted in the text as it stands before any picture is inserted.
  std::vector<Place> places;
  int offset = 0;
  // Runs on through neighbouring numbered items and falls back to 0 at any other block: two items,
  // a paragraph and an item count 1, 2, 0, 1.
  int number = 0;
  const std::vector<QString> lines = editorLines ? document.editorLinesOfBlocks() : std::vector<QString>();
  for (size_t i = 0; i < document.blocks.size(); ++i) {
    const DocxBlock& b = document.blocks[i];
    if (const int picture = set.pictureOf(i); picture >= 0) places.push_back({offset, picture});
    // The same lines as the text shown (numbered items counted as there).
    number = b.type == DocxBlockType::numberedList ? number + 1 : 0;
    // An editor line comes without its line end, so one is added for the break between blocks:
    // lines of 5 and 3 characters put the following ones at 6 and 10. The other form adds just the
    // length of the parsed markup.
    if (editorLines) offset += static_cast<int>(richtext::parseMarkup(lines[i]).text.size()) + 1;
    else offset += static_cast<int>(richtext::parseMarkup(b.toMarkdown(number)).text.size());
  }
  QTextDocument* d = editor_->document();
  const kit::KitColors colors = kit::styleFor(&c_.frame).colors;
  // Filled anew on each call, as the names count from 0 again. repaintPlaceholders later reads the
  // name and reason from here.
  placeholders_.clear();
  for (size_t i = 0; i < set.pictures().size(); ++i) {
    const DocxPicture& picture = set.pictures()[i];
    const QString name = QStringLiteral("docx-picture-%1").arg(i);
    if (picture.image.isNull()) {
      placeholders_.push_back({name, picture.withheld});
      d->addResource(QTextDocument::ImageResource, QUrl(name), docxPicturePlaceholder(picture.withheld, colors, ratio));
    } else {
      d->addResource(QTextDocument::ImageResource, QUrl(name), picture.image);
    }
  }
  // Last to first, because each image adds one character to the text. With places 0 and 6,
  // inserting at 0 first would push the second picture's place to 7.
  for (auto it = places.rbegin(); it != places.rend(); ++it) {
    const DocxPicture& picture = set.pictures()[static_cast<size_t>(it->picture)];
    QTextImageFormat f;
    f.setName(QStringLiteral("docx-picture-%1").arg(it->picture));
    const QSize drawn = picture.image.isNull() ? kDocxPlaceholderSize : picture.drawn;
    f.setWidth(drawn.width());
    f.setHeight(drawn.height());
    if (!picture.withheld.isEmpty()) f.setToolTip(picture.withheld);
    QTextCursor c(d);
    // characterCount() includes the final block end, so the last position a cursor can take is one
    // less; in an empty document that is 0.
    c.setPosition(std::clamp(it->offset, 0, d->characterCount() - 1));
    c.insertImage(f);
    hasPictures_ = true;
  }
  singleSpacePictures();
}

// Swaps each line that names a known inserted picture for a single image object carrying the
// line's text. It can run again at any time: drawn lines are passed over, and a line whose
// reference is not in pictures_ stays text.
void DocxTextModule::drawPictureLines() {
  if (pictures_.empty()) return;
  QTextDocument* d = editor_->document();
  struct Found {
    int position;
    int length;
    QString line;
    PictureLine picture;
  };
  // Gathered first and replaced afterwards, so the walk over the blocks never runs through a
  // document that is changing.
  std::vector<Found> found;
  for (QTextBlock b = d->begin(); b.isValid(); b = b.next()) {
    const QString text = b.text();
    // The character Qt stores for an inline object: this line holds a drawn picture, formula or
    // table already.
    if (text.contains(QChar::ObjectReplacementCharacter)) continue;
    const std::optional<PictureLine> line = pictureLineOf(text);
    if (line && pictures_.count(line->ref)) found.push_back({b.position(), static_cast<int>(text.size()), text, *line});
  }
  if (found.empty()) return;
  const qreal ratio = editor_->devicePixelRatioF();
  for (const Found& f : found) {
    // The size is kept by reference, so a second line with the same picture, or a later call, uses
    // the image already added instead of decoding it again.
    if (drawnPictures_.count(f.picture.ref)) continue;
    // Decoded once, at the size it is drawn, as a Word file's pictures are.
    std::vector<DocxBlock> one;
    one.emplace_back(QString(), DocxBlockType::image, std::nullopt, std::nullopt, std::nullopt, pictures_[f.picture.ref]);
    const DocxPictureSet set(one, kPaperWidth - 160, ratio);
    const DocxPicture& picture = set.pictures().front();
    const QImage image = picture.image.isNull()
                             ? docxPicturePlaceholder(picture.withheld, kit::styleFor(&c_.frame).colors, ratio)
                             : picture.image;
    d->addResource(QTextDocument::ImageResource, QUrl(f.picture.ref), image);
    drawnPictures_[f.picture.ref] = picture.image.isNull() ? kDocxPlaceholderSize : picture.drawn;
  }
  // Drawing a line is no edit: the markup holds the same line.
  const bool was = applying_;
  // The former value is put back at the end rather than false, so a caller that had set the flag
  // still has it set.
  applying_ = true;
  // From the end, since a line of 40 characters shrinks to one and would move each later position
  // back by 39.
  for (auto it = found.rbegin(); it != found.rend(); ++it) {
    QTextCursor c(d);
    c.setPosition(it->position);
    // The block's text length leaves out its line end, so the paragraph itself stays and the next
    // line is not drawn into it.
    c.setPosition(it->position + it->length, QTextCursor::KeepAnchor);
    QTextImageFormat f;
    f.setName(it->picture.ref);
    const QSize drawn = drawnPictures_[it->picture.ref];
    f.setWidth(drawn.width());
    f.setHeight(drawn.height());
    f.setToolTip(it->picture.name);
    // Once the line is replaced, this property is where its markup lives in the document.
    f.setProperty(kSourceProperty, it->line);
    c.insertImage(f);
  }
  applying_ = was;
  hasPictures_ = true;
  singleSpacePictures();
}

// Replaces the formula lines whose image is ready and leaves the rest as text. Each formulaReady
// runs the whole search again, so no list of waiting formulas is needed.
void DocxTextModule::drawFormulaLines() {
  richtext::FormulaRenderer* renderer = c_.formulas;
  if (!renderer) return;
  // Connected once, however often this runs, and before any image is asked for, so that an answer
  // to a request below is not missed.
  if (!formulaListener_) {
    formulaListener_ = true;
    connect(renderer, &richtext::FormulaRenderer::formulaReady, this, [this] { drawFormulaLines(); });
  }
  QTextDocument* d = editor_->document();
  const QColor ink = editor_->palette().color(QPalette::Text);
  // A font size of 12 gives 15. recolorFormulas uses the same factor: it changes the image but not
  // the width and height set here, so the two must stay equal.
  const qreal px = fontSize_ * 1.25;
  const qreal ratio = editor_->devicePixelRatioF();
  struct Found {
    int position;
    int length;
    QString line;
    QString tex;
    richtext::FormulaImage image;
  };
  std::vector<Found> found;
  for (QTextBlock b = d->begin(); b.isValid(); b = b.next()) {
    const QString text = b.text();
    if (text.contains(QChar::ObjectReplacementCharacter)) continue;
    const std::optional<QString> tex = formulaOfLine(text);
    if (!tex) continue;
    // Not typeset yet: asked for, and drawn once it is ready. One that does not parse stays TeX.
    const std::optional<richtext::FormulaImage> image = renderer->image(*tex, true, ink, px, ratio);
    if (!image || image->isNull()) continue;
    found.push_back({b.position(), static_cast<int>(text.size()), text, *tex, *image});
  }
  if (found.empty()) return;
  const bool was = applying_;
  applying_ = true;
  for (auto it = found.rbegin(); it != found.rend(); ++it) {
    const QString name = formulaResource(it->tex);
    d->addResource(QTextDocument::ImageResource, QUrl(name), it->image.image);
    QTextCursor c(d);
    c.setPosition(it->position);
    c.setPosition(it->position + it->length, QTextCursor::KeepAnchor);
    QTextImageFormat f;
    f.setName(name);
    f.setWidth(it->image.width);
    // The whole height of the formula, above and below its baseline: an ascent of 18 and a descent
    // of 6 make 24.
    f.setHeight(it->image.ascent + it->image.descent);
    f.setToolTip(it->tex);
    f.setProperty(kSourceProperty, it->line);
    // The TeX without its dollars. Having this property is what marks an object as a formula for
    // recolorFormulas.
    f.setProperty(kSourceProperty + 1, it->tex);
    c.insertImage(f);
  }
  applying_ = was;
  hasPictures_ = true;
  singleSpacePictures();
}

// Lays the rows out in a document of its own and paints that into an image. The colours are those
// of the moment, so a change of theme needs a new image (recolorTables).
QImage DocxTextModule::tableImage(const QString& source) const {
  const kit::KitColors colors = kit::styleFor(&c_.frame).colors;
  QTextDocument table;
  table.setDefaultFont(editor_->document()->defaultFont());
  table.setDocumentMargin(0);
  // As wide as the paper's text; before the page is laid out, the paper's width.
  const int shown =
      editor_->isVisible() ? editor_->viewport()->width() - static_cast<int>(std::ceil(2 * editor_->document()->documentMargin())) - 4 : 0;
  // A hidden editor gives 0, and anything up to 300 is treated the same way. A viewport of 700
  // with margins of 60 gives 700 - 120 - 4 = 576, used unless the paper's limit is smaller.
  const int width = shown > 300 ? std::min(shown, kPaperWidth - 128) : kPaperWidth - 128;
  table.setTextWidth(width);
  QTextCursor c(&table);
  insertTableOfRows(c, source.split(QLatin1Char('\n')), colors.textCaption);
  const qreal ratio = editor_->devicePixelRatioF();
  const QSizeF size = table.size();
  // Rounded up so that the last partial pixel is not cut off: 100.5 wide at a ratio of 1.5 is
  // 150.75, so 151 pixels.
  QImage image(QSize(static_cast<int>(std::ceil(size.width() * ratio)), static_cast<int>(std::ceil(size.height() * ratio))),
               QImage::Format_ARGB32_Premultiplied);
  // Set before the painter is made, so that the table is drawn in its own units and scaled to the
  // device's pixels.
  image.setDevicePixelRatio(ratio);
  // A new QImage holds undefined pixels; cleared to transparent, it lets the paper show through
  // behind the rows.
  image.fill(Qt::transparent);
  QPainter p(&image);
  QAbstractTextDocumentLayout::PaintContext context;
  // Used for text that has no colour of its own.
  context.palette.setColor(QPalette::Text, editor_->palette().color(QPalette::Text));
  table.documentLayout()->draw(&p, context);
  return image;
}

void DocxTextModule::drawTableLines() {
  // Replacing text and moving the caret can lead back here; the flag stops a second pass from
  // starting inside the first.
  if (drawingTables_) return;
  QTextDocument* d = editor_->document();
  QStringList lines;
  // Kept in step with lines, so a line's index is also its block's number and can be compared with
  // the caret's.
  std::vector<QTextBlock> blocks;
  for (QTextBlock b = d->begin(); b.isValid(); b = b.next()) {
    lines << b.text();
    blocks.push_back(b);
  }
  const int caret = editor_->textCursor().blockNumber();
  std::vector<std::pair<int, int>> runs;
  for (const auto& run : tableRunsOf(lines)) {
    // The table the caret is in shows its rows; one with an object in it is left as it is.
    if (caret >= run.first && caret <= run.second) continue;
    bool plain = true;
    for (int i = run.first; i <= run.second; ++i) plain = plain && !lines[i].contains(QChar::ObjectReplacementCharacter);
    if (plain) runs.push_back(run);
  }
  if (runs.empty()) return;
  drawingTables_ = true;
  const bool was = applying_;
  applying_ = true;
  // Bottom up: replacing a run joins its blocks into one, which leaves the blocks and positions
  // above it as they were.
  for (auto it = runs.rbegin(); it != runs.rend(); ++it) {
    // Both ends of a run belong to the table, hence the + 1: a run from 4 to 6 takes three lines.
    const QString source = lines.mid(it->first, it->second - it->first + 1).join(QLatin1Char('\n'));
    const QImage image = tableImage(source);
    // Made from the rows' text, with a suffix for the dark theme, so the same rows drawn in the
    // other theme get a resource of their own.
    const QString name = QStringLiteral("hz-table:") + pictureRefOf(source.toUtf8()).mid(11) + (kit::styleFor(&c_.frame).colors.dark ? QStringLiteral("-d") : QString());
    d->addResource(QTextDocument::ImageResource, QUrl(name), image);
    const QTextBlock first = blocks[static_cast<size_t>(it->first)];
    const QTextBlock last = blocks[static_cast<size_t>(it->second)];
    QTextCursor c(d);
    c.setPosition(first.position());
    // A block's length counts its line end; taking one off keeps the line after the table
    // separate.
    c.setPosition(last.position() + last.length() - 1, QTextCursor::KeepAnchor);
    QTextImageFormat f;
    f.setName(name);
    // The image is measured in device pixels, the format in the document's units: 1152 pixels at a
    // ratio of 2 are 576 wide.
    f.setWidth(image.width() / image.devicePixelRatio());
    f.setHeight(image.height() / image.devicePixelRatio());
    f.setToolTip(QStringLiteral("点击表格以编辑其文字行"));
    f.setProperty(kSourceProperty, source);
    // Marks the object as a table. The other methods ask only whether the property is there, not
    // for its value.
    f.setProperty(kSourceProperty + 2, true);
    c.insertImage(f);
  }
  applying_ = was;
  drawingTables_ = false;
  hasPictures_ = true;
  singleSpacePictures();
}

// Turns the drawn table on the caret's line back into its rows. Just the first fragment of the
// line is looked at, as a drawn table has the line to itself.
void DocxTextModule::expandTableAtCaret() {
  if (drawingTables_) return;
  const QTextCursor caret = editor_->textCursor();
  const QTextBlock block = caret.block();
  // An empty line has no fragment to read.
  if (block.begin().atEnd()) return;
  const QTextFragment f = block.begin().fragment();
  const QTextCharFormat cf = f.charFormat();
  if (!cf.isImageFormat() || !cf.hasProperty(kSourceProperty + 2)) return;
  drawingTables_ = true;
  const bool was = applying_;
  applying_ = true;
  QTextCursor c(block);
  c.setPosition(f.position());
  c.setPosition(f.position() + f.length(), QTextCursor::KeepAnchor);
  // Each line break in the source starts a new block, so the rows become lines again. The empty
  // format keeps the new text from taking on the image's properties.
  c.insertText(cf.stringProperty(kSourceProperty), QTextCharFormat());
  // The caret goes to the first row, inside the table's run, which is why the next drawTableLines
  // leaves this table open.
  QTextCursor at(editor_->document());
  at.setPosition(block.position());
  editor_->setTextCursor(at);
  applying_ = was;
  drawingTables_ = false;
}

// Puts the rows of every drawn table back into the document itself; textWithTableRows gives the
// rows without touching it.
void DocxTextModule::expandAllTables() {
  QTextDocument* d = editor_->document();
  std::vector<std::pair<int, QString>> objects;
  for (QTextBlock b = d->begin(); b.isValid(); b = b.next())
    for (auto f = b.begin(); !f.atEnd(); ++f) {
      const QTextCharFormat cf = f.fragment().charFormat();
      if (cf.isImageFormat() && cf.hasProperty(kSourceProperty + 2))
        objects.emplace_back(f.fragment().position(), cf.stringProperty(kSourceProperty));
    }
  if (objects.empty()) return;
  drawingTables_ = true;
  const bool was = applying_;
  applying_ = true;
  // From the end, as each object of one character grows into several rows and would move the
  // positions after it.
  for (auto it = objects.rbegin(); it != objects.rend(); ++it) {
    QTextCursor c(d);
    c.setPosition(it->first);
    c.setPosition(it->first + 1, QTextCursor::KeepAnchor);
    c.insertText(it->second, QTextCharFormat());
  }
  applying_ = was;
  drawingTables_ = false;
}

// The editor's text with each drawn table written out as its rows: a line, a table of three rows
// and a line come out as five lines. Formulas and pictures are not expanded and stay as their
// object character.
QString DocxTextModule::textWithTableRows() const {
  QString out;
  const QTextDocument* d = editor_->document();
  for (QTextBlock b = d->begin(); b.isValid(); b = b.next()) {
    if (b != d->begin()) out += QLatin1Char('\n');
    for (auto f = b.begin(); !f.atEnd(); ++f) {
      const QTextCharFormat cf = f.fragment().charFormat();
      if (cf.isImageFormat() && cf.hasProperty(kSourceProperty + 2)) out += cf.stringProperty(kSourceProperty);
      else out += f.fragment().text();
    }
  }
  return out;
}

// Draws each table again from its stored rows, in the present colours and width, under the name it
// already has, so the text is not changed.
void DocxTextModule::recolorTables() {
  QTextDocument* d = editor_->document();
  struct Drawn {
    int position;
    QTextImageFormat format;
  };
  std::vector<Drawn> tables;
  for (QTextBlock b = d->begin(); b.isValid(); b = b.next())
    for (auto f = b.begin(); !f.atEnd(); ++f) {
      const QTextCharFormat cf = f.fragment().charFormat();
      if (cf.isImageFormat() && cf.hasProperty(kSourceProperty + 2)) tables.push_back({f.fragment().position(), cf.toImageFormat()});
    }
  if (tables.empty()) return;
  const bool was = applying_;
  applying_ = true;
  for (Drawn& t : tables) {
    const QImage image = tableImage(t.format.stringProperty(kSourceProperty));
    d->addResource(QTextDocument::ImageResource, QUrl(t.format.name()), image);
    const QSizeF size(image.width() / image.devicePixelRatio(), image.height() / image.devicePixelRatio());
    // With the size unchanged, the new resource is enough and the format can stay.
    if (size == QSizeF(t.format.width(), t.format.height())) continue;
    // Drawn again at the paper's width: the object takes the new size.
    t.format.setWidth(size.width());
    t.format.setHeight(size.height());
    QTextCursor c(d);
    c.setPosition(t.position);
    c.setPosition(t.position + 1, QTextCursor::KeepAnchor);
    // This replaces the whole format, which is why a full copy was kept: the source rows and the
    // table mark go back in with the new size. The text's length stays the same, so the other
    // positions hold.
    c.setCharFormat(t.format);
  }
  applying_ = was;
  // The objects' names are unchanged, so the document has to be told to lay out and paint them
  // again.
  d->markContentsDirty(0, d->characterCount());
}

void DocxTextModule::recolorFormulas() {
  richtext::FormulaRenderer* renderer = c_.formulas;
  if (!renderer) return;
  QTextDocument* d = editor_->document();
  const QColor ink = editor_->palette().color(QPalette::Text);
  bool any = false;
  for (QTextBlock b = d->begin(); b.isValid(); b = b.next())
    for (auto f = b.begin(); !f.atEnd(); ++f) {
      const QTextCharFormat cf = f.fragment().charFormat();
      if (!cf.isImageFormat() || !cf.hasProperty(kSourceProperty + 1)) continue;
      const QString tex = cf.stringProperty(kSourceProperty + 1);
      if (auto image = renderer->image(tex, true, ink, fontSize_ * 1.25, editor_->devicePixelRatioF()); image && !image->isNull()) {
        d->addResource(QTextDocument::ImageResource, QUrl(formulaResource(tex)), image->image);
        any = true;
      }
    }
  // Left out when no image was replaced, which spares a layout of the whole document.
  if (any) d->markContentsDirty(0, d->characterCount());
}

// The placeholders follow the paper's colours.
void DocxTextModule::repaintPlaceholders() {
  if (placeholders_.empty()) return;
  QTextDocument* d = editor_->document();
  const kit::KitColors colors = kit::styleFor(&c_.frame).colors;
  for (const auto& [name, reason] : placeholders_)
    d->addResource(QTextDocument::ImageResource, QUrl(name), docxPicturePlaceholder(reason, colors, editor_->devicePixelRatioF()));
  d->markContentsDirty(0, d->characterCount());
}

// A line spacing stretches a picture's line to that many times the picture's height: the
// lines that hold a picture keep single spacing.
void DocxTextModule::singleSpacePictures() {
  // Set once a picture, formula or table has been drawn; a document of plain text skips the walk.
  if (!hasPictures_) return;
  const bool was = applying_;
  applying_ = true;
  QTextBlockFormat single;
  // 100 percent is the line's natural height. At double spacing a picture 300 high would take a
  // line of 600.
  single.setLineHeight(100, QTextBlockFormat::ProportionalHeight);
  for (QTextBlock b = editor_->document()->begin(); b.isValid(); b = b.next()) {
    for (auto f = b.begin(); !f.atEnd(); ++f) {
      if (!f.fragment().charFormat().isImageFormat()) continue;
      // Merged, not set, so the paragraph's alignment, indents and other settings stay.
      QTextCursor(b).mergeBlockFormat(single);
      // Line height belongs to the whole block, so one image in it settles the matter.
      break;
    }
  }
  applying_ = was;
}

}  // namespace hz::document
