/*
 * Shows sticky notes and pictures over the reader's pages and turns mouse input on the view's
 * viewport into selecting, dragging, editing and deleting them. The marks live in the document in
 * page points, and a page placement converts them to and from view pixels. A change records a
 * snapshot first and commits last, so that a whole drag is one undo step. A note edit begins in
 * addStickyNoteAt or startEditingNote, is laid out again by placeEditor whenever view or text
 * changes, and ends in commitEditingNote; editing_ holds the note's id meanwhile. Events the
 * filter does not take go on to the view.
 */
#include "pdf/reader/pdf_reader_overlays.h"

#include "mindmap/widgets/mind_map_floating_text_toolbar.h"

#include "kit/ui/app_toast.h"
#include "kit/ui/glass_dialog.h"
#include "pdf/core/pdf_reader_document.h"
#include "pdf/view/pdf_note_toolbar_link.h"
#include "pdf/reader/pdf_reader_tools.h"
#include "pdf/reader/pdf_reader_view.h"

#include <QDebug>
#include <QDir>
#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QFontMetricsF>
#include <QImageReader>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QTextDocument>

#include <algorithm>
#include <cmath>

namespace hz::pdf {

namespace {

constexpr double kFontUnit = 100;  // notes are laid out at this pixel size, then scaled

// The size is fixed whatever the zoom, so text wraps at the same words at each zoom level.
// noteRect and paint must both use this font, or a note's hit box would no longer fit its drawn
// text.
QFont noteFont(const QWidget* w) {
  QFont f = w->font();
  f.setPixelSize(static_cast<int>(kFontUnit));
  f.setWeight(QFont::DemiBold);
  return f;
}

// An empty note shows the prompt in place of its text, without storing it. noteRect measures the
// same string, so an empty note still has a box that can be hit.
QString noteShown(const PdfStickyNote& n) { return n.text.isEmpty() ? QStringLiteral("双击输入文字") : n.text; }

}  // namespace

PdfReaderOverlays::PdfReaderOverlays(PdfReaderDocument& doc, PdfReaderView& view, PdfReaderTools& tools, QWidget* page,
                                     QString pictureFolder)
    : QObject(&view), doc_(doc), view_(view), tools_(tools), page_(page), folder_(std::move(pictureFolder)) {
  view_.viewport()->installEventFilter(this);
  view_.setOverlayPainter([this](QPainter& p) { paint(p); });
  // Scrolling and zooming move the page under the editor, which is a widget in view pixels and has
  // to be placed again. Without a running edit placeEditor returns at once.
  connect(&view_, &PdfReaderView::viewChanged, this, [this] { placeEditor(); });
  // A save while a note is typed keeps the text typed so far; the edit goes on.
  doc_.setSyncBeforeSave([self = QPointer<PdfReaderOverlays>(this)](PdfAnnotationSet& set) {
    // Text goes into the set untrimmed here, since typing continues; trimming and the removal of
    // an empty note wait for commitEditingNote. The guarded pointer covers a save that comes after
    // the overlays are gone.
    if (!self || !self->editing_ || !self->editor_) return;
    for (PdfStickyNote& n : set.notes)
      if (n.id == *self->editing_) n.text = self->editor_->toPlainText();
  });
}

// The overlays are a child of the view, and the page's members, its document among them, are
// destroyed before its child widgets. Nothing done on destruction may therefore use doc_.
PdfReaderOverlays::~PdfReaderOverlays() = default;

mindmap::MindMapFloatingTextToolbar* PdfReaderOverlays::noteToolbar() const { return toolbar_.data(); }

// Looks the note up by id at each call, because undo or a deletion can replace or shorten the
// list. The result points into that list: use it at once and do not keep it across a change.
PdfStickyNote* PdfReaderOverlays::editedNote() {
  if (!editing_) return nullptr;
  auto& notes = doc_.edit().notes;
  const auto it = std::find_if(notes.begin(), notes.end(), [&](const PdfStickyNote& n) { return n.id == *editing_; });
  return it == notes.end() ? nullptr : &*it;
}

// The toolbar is deleted by the event loop, not here, so a handler of its own that is still
// running can return. The guarded pointer is cleared at once, so the next placeToolbar makes a new
// one.
void PdfReaderOverlays::dropToolbar() {
  if (toolbar_) {
    toolbar_->hide();
    toolbar_->deleteLater();
    toolbar_.clear();
  }
  link_.reset();
}

// Called by placeEditor once the editor exists, since the link is built around that editor. Each
// call refreshes the parameters, so the toolbar follows the note's present size, colour and place.
void PdfReaderOverlays::placeToolbar(const PdfStickyNote& note, const PdfPagePlacement& pl) {
  const double u = tools_.unitScaleOf(pl);
  if (!link_) link_ = std::make_unique<NoteToolbarLink>(editor_);
  // The toolbar works on a mind-map node, so the note is copied into one; changes come back to the
  // note through the callbacks below. The font size is converted by the unit scale: 28 points at a
  // scale of 0.5 show as 14.
  link_->node = mindmap::RavelNode(note.id, editor_ ? editor_->toPlainText() : note.text);
  link_->node.fontSize = note.fontSize * u;
  link_->node.textColor = note.color;
  mindmap::FloatingTextToolbarParams p;
  p.nodeId = note.id;
  p.findNode = [this](const QString&) -> mindmap::RavelNode* { return link_ ? &link_->node : nullptr; };
  p.plain = link_.get();
  p.focusWidget = editor_;
  p.isCollapsed = toolbarCollapsed_;
  p.fontSize = note.fontSize * u;
  // No snapshot is recorded in these callbacks: the edit they belong to recorded one when it
  // began.
  p.onChanged = [this] {
    if (PdfStickyNote* n = editedNote(); n && editor_) n->text = editor_->toPlainText();
    doc_.commit();
  };
  p.onCollapsedChanged = [this](bool collapsed) {
    toolbarCollapsed_ = collapsed;
    // placeEditor ends in setParams, which gives the toolbar a new set of callbacks. Queueing the
    // call lets the callback that is now running return before it is replaced.
    QMetaObject::invokeMethod(this, [this] { placeEditor(); }, Qt::QueuedConnection);
  };
  p.onFontSize = [this](double size) {
    PdfStickyNote* n = editedNote();
    const auto at = n ? view_.locator().placementOf(n->pageNumber) : std::nullopt;
    if (!n || !at) return;
    // The limits apply to the size as the toolbar shows it, and the result is converted back to
    // page points. At a unit scale of 0.5, a chosen 100 becomes 72 and is stored as 144.
    n->fontSize = std::clamp(size, 8.0, 72.0) / tools_.unitScaleOf(*at);
    doc_.commit();
    QMetaObject::invokeMethod(this, [this] { placeEditor(); }, Qt::QueuedConnection);
  };
  p.onTextColor = [this](mindmap::Argb color) {
    PdfStickyNote* n = editedNote();
    if (!n) return;
    n->color = color;
    // The tools take the colour too, and addStickyNoteAt reads it from them, so the next new note
    // starts in the colour chosen here.
    tools_.setColor(color);
    doc_.commit();
    QMetaObject::invokeMethod(this, [this] { placeEditor(); }, Qt::QueuedConnection);
  };
  if (!toolbar_) {
    toolbar_ = new mindmap::MindMapFloatingTextToolbar(std::move(p), view_.viewport());
    toolbar_->setObjectName(QStringLiteral("pdfNoteToolbar"));
  } else {
    toolbar_->setParams(std::move(p));
  }
  // Above the note, or below its estimated bottom near the top; kept 8 px inside the view.
  const QSize size = toolbar_->sizeHint();
  const QSize area = view_.viewport()->size();
  const QPointF at = pl.toOverlay(QPointF(note.x, note.y));
  double y = at.y() - size.height() - 10;
  // With the note at y 30 and a toolbar 40 high, the place above is 30 - 40 - 10 = -20, which is
  // under 8. At font size 14 and scale 1 it goes to 30 + 28 + 12 = 70 instead.
  if (y < 8) y = at.y() + 2 * note.fontSize * pl.scale() + 12;
  // The inner maximum keeps the upper bound from falling below 8, which std::clamp does not allow.
  // A view 60 high with a toolbar 50 high gives 60 - 50 - 8 = 2, so both bounds become 8.
  y = std::clamp(y, 8.0, std::max(8.0, double(area.height() - size.height() - 8)));
  const double x = std::clamp(at.x(), 8.0, std::max(8.0, double(area.width() - size.width() - 8)));
  toolbar_->setGeometry(QRect(QPoint(int(std::lround(x)), int(std::lround(y))), size));
  toolbar_->show();
  toolbar_->raise();
}

// ---- layout and painting

QRectF PdfReaderOverlays::noteRect(const PdfStickyNote& n) const {
  // Example: at size 14, k is 0.14. A note at x 100 on a page 595 wide may take 491 points, so it
  // is laid out in 491 / 0.14 = 3507 units. Text measuring 1000 by 120 units gives a box of 140 +
  // 4.2 by 16.8 + 2.24 points.
  const double fs = n.fontSize > 0 ? n.fontSize : 14;
  // Page numbers start at 1 and locator indexes at 0. A number outside the document gets a width
  // of 595, so the note can still be measured.
  const int index = n.pageNumber - 1;
  const double pageWidth = index >= 0 && index < view_.locator().pageCount() ? view_.locator().sizePtOf(index).width() : 595;
  // Close to the right edge the note keeps room for six font sizes and may run past the page,
  // rather than wrap into a sliver.
  const double maxWidth = std::max(6 * fs, pageWidth - n.x - 4);
  const QFontMetricsF fm(noteFont(view_.viewport()));
  const double k = fs / kFontUnit;
  const QRectF text = fm.boundingRect(QRectF(0, 0, maxWidth / k, 1e7), Qt::TextWordWrap, noteShown(n));
  return {n.x, n.y, text.width() * k + 0.3 * fs, text.height() * k + 0.16 * fs};
}

bool PdfReaderOverlays::readable(const QString& path) const {
  if (path.isEmpty() || folder_.isEmpty()) return false;
  const QString root = QFileInfo(folder_).canonicalFilePath();
  const QString file = QFileInfo(path).canonicalFilePath();
  // Both paths are canonical, so links and ".." are resolved before they are compared, and a file
  // that does not exist gives an empty path and fails. The added slash matters: without it a
  // folder "a_images2" would pass as lying inside "a_images".
  return !root.isEmpty() && !file.isEmpty() && file.startsWith(root + QLatin1Char('/'));
}

// Loads a picture on first use and keeps it by path. A failed load is kept as a null image, so a
// broken picture is not tried again at each repaint. The pointer leads into the cache and is meant
// for use at once, as a later insert may move the entries.
const QImage* PdfReaderOverlays::pictureOf(const PdfImageItem& image) const {
  auto it = pictures_.find(image.localPath);
  if (it == pictures_.end()) {
    QImage loaded;
    if (readable(image.localPath)) {
      QImageReader reader(image.localPath);
      reader.setAutoTransform(true);
      const QSize size = reader.size();
      // Pictures are drawn small: a huge one is read at a bounded size.
      if (size.isValid() && std::max(size.width(), size.height()) > 2048)
        reader.setScaledSize(size.scaled(2048, 2048, Qt::KeepAspectRatio));
      loaded = reader.read();
    }
    it = pictures_.insert(image.localPath, loaded);
  }
  return it->isNull() ? nullptr : &*it;
}

void PdfReaderOverlays::paint(QPainter& p) const {
  const PdfAnnotationSet& set = doc_.annotations();
  if (set.images.empty() && set.notes.empty()) return;
  const QRectF window = QRectF(view_.viewport()->rect()).adjusted(-40, -40, 40, 40);
  // Runs draw with the painter moved and scaled to the page, so draw works in page points. A page
  // without a placement, or a box beyond the viewport grown by 40 px, is skipped before a picture
  // is loaded. The painter state is restored for the next item.
  auto onPage = [&](int pageNumber, const QRectF& boxPt, auto draw) {
    const auto pl = view_.locator().placementOf(pageNumber);
    if (!pl) return;
    const double s = pl->scale();
    const QRectF painted(pl->toOverlay(boxPt.topLeft()), boxPt.size() * s);
    if (!painted.intersects(window)) return;
    p.save();
    p.translate(pl->rect.topLeft());
    p.scale(s, s);
    draw(s);
    p.restore();
  };
  p.setRenderHint(QPainter::Antialiasing, true);
  p.setRenderHint(QPainter::SmoothPixmapTransform, true);
  for (const PdfImageItem& image : set.images) {
    const QRectF box = image.bounds();
    onPage(image.pageNumber, box, [&](double s) {
      if (const QImage* picture = pictureOf(image)) {
        // The picture keeps its own proportions and is centred in the item's box: 400 x 200 in a
        // box of 100 x 100 is drawn 100 x 50, with 25 free above and below.
        const QSizeF fitted = QSizeF(picture->size()).scaled(box.size(), Qt::KeepAspectRatio);
        const QRectF target(box.center() - QPointF(fitted.width() / 2, fitted.height() / 2), fitted);
        p.drawImage(target, *picture);
      } else {
        p.fillRect(box, QColor(0xFFEEEEEE));
        // The painter is already scaled by s, so dividing by it keeps this outline at 1.5 px at
        // each zoom.
        p.setPen(QPen(QColor(0xFF9E9E9E), 1.5 / s));
        const double e = std::min(box.width(), box.height()) * 0.25;
        const QRectF icon(box.center() - QPointF(e / 2, e / 2), QSizeF(e, e));
        p.drawRect(icon);
        p.drawLine(icon.topLeft(), icon.bottomRight());
      }
      if (image.id == selected_) {
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(QColor(0xFF3B82F6), 2));
        p.drawRect(box.adjusted(1, 1, -1, -1));
      }
    });
  }
  const QFont font = noteFont(view_.viewport());
  for (const PdfStickyNote& note : set.notes) {
    if (editing_ && *editing_ == note.id && editor_) continue;  // the editor stands there
    const QRectF box = noteRect(note);
    onPage(note.pageNumber, box, [&](double) {
      const double fs = note.fontSize > 0 ? note.fontSize : 14;
      const double k = fs / kFontUnit;
      p.translate(box.x() + 0.15 * fs, box.y() + 0.08 * fs);
      p.scale(k, k);
      p.setFont(font);
      p.setPen(note.text.isEmpty() ? QColor(0xFF9E9E9E) : QColor::fromRgba(note.color));
      // Takes off the margins noteRect added and returns to layout units, which gives back the
      // measured text size. The extra unit keeps rounding from wrapping the last word onto a line
      // the box has no room for.
      const double w = (box.width() - 0.3 * fs) / k, h = (box.height() - 0.16 * fs) / k;
      p.drawText(QRectF(0, 0, w + 1, h + 1), Qt::TextWordWrap, noteShown(note));
    });
  }
}

// ---- hit tests

std::optional<QString> PdfReaderOverlays::noteAt(QPointF pos) const {
  const auto& notes = doc_.annotations().notes;
  for (auto it = notes.rbegin(); it != notes.rend(); ++it) {
    const auto pl = view_.locator().placementOf(it->pageNumber);
    if (pl && noteRect(*it).contains(pl->toPage(pos))) return it->id;
  }
  return std::nullopt;
}

std::optional<QString> PdfReaderOverlays::imageAt(QPointF pos) const {
  const auto& images = doc_.annotations().images;
  for (auto it = images.rbegin(); it != images.rend(); ++it) {
    const auto pl = view_.locator().placementOf(it->pageNumber);
    if (pl && it->bounds().contains(pl->toPage(pos))) return it->id;
  }
  return std::nullopt;
}

std::optional<QString> PdfReaderOverlays::maskAt(QPointF pos) const {
  const auto& masks = doc_.annotations().masks;
  for (auto it = masks.rbegin(); it != masks.rend(); ++it) {
    const auto pl = view_.locator().placementOf(it->pageNumber);
    if (pl && it->bounds().contains(pl->toPage(pos))) return it->id;
  }
  return std::nullopt;
}

// ---- notes

void PdfReaderOverlays::addStickyNoteAt(QPointF pos) {
  commitEditingNote();
  doc_.migrateLegacyIfReady(view_.locator());
  const auto hit = view_.locator().locate(pos);
  if (!hit) return;
  doc_.recordSnapshot();
  PdfStickyNote note;
  note.id = newAnnotationId();
  note.pageNumber = hit->placement.pageNumber;
  note.x = hit->point.x();
  note.y = hit->point.y();
  note.color = tools_.settings().color;
  const double unit = tools_.unitScaleOf(hit->placement);
  // Sizes the text to 14 at the present unit scale: with a scale of 0.5 the note stores 28 points.
  note.fontSize = unit > 0 ? 14 / unit : 14;
  note.createdAt = base::Timestamp::now();
  doc_.edit().notes.push_back(note);
  editing_ = note.id;
  // No original text marks the note as new, so commitEditingNote can drop both the note and its
  // undo step if it is left empty.
  editingOriginal_.reset();
  Q_EMIT doc_.annotationsChanged();
  placeEditor();
}

void PdfReaderOverlays::startEditingNote(const QString& id) {
  if (editing_ == id) return;
  // The former edit ends before the lookup, since ending it can erase an empty note and so shift
  // the list searched below.
  commitEditingNote();
  const auto& notes = doc_.annotations().notes;
  const auto it = std::find_if(notes.begin(), notes.end(), [&](const PdfStickyNote& n) { return n.id == id; });
  if (it == notes.end()) return;
  doc_.recordSnapshot();
  editing_ = id;
  editingOriginal_ = it->text;
  placeEditor();
  Q_EMIT doc_.annotationsChanged();
}

void PdfReaderOverlays::commitEditingNote() {
  if (!editing_) return;
  // The edit state is taken and cleared first. Hiding the editor below makes it lose focus, and
  // the deferred check in eventFilter then finds no edit and does nothing.
  const QString id = *std::exchange(editing_, std::nullopt);
  const std::optional<QString> original = std::exchange(editingOriginal_, std::nullopt);
  const QString text = editor_ ? editor_->toPlainText().trimmed() : QString();
  dropToolbar();
  if (editor_) {
    editor_->hide();
    editor_->deleteLater();
    editor_.clear();
  }
  // A new note left empty counts as unchanged: it is erased and its snapshot dropped. "abc"
  // retyped as " abc " is unchanged too, after trimming. "abc" cleared to nothing is a change: the
  // note goes, but the snapshot stays, so undo brings it back.
  const bool unchanged = original ? text == *original : text.isEmpty();
  auto& notes = doc_.edit().notes;
  const auto it = std::find_if(notes.begin(), notes.end(), [&](const PdfStickyNote& n) { return n.id == id; });
  if (it != notes.end()) {
    if (text.isEmpty()) notes.erase(it);
    else it->text = text;
  }
  if (unchanged) doc_.dropSnapshot();
  doc_.commit();
}

// Creates the editor on the first call of an edit and moves it on later ones. It runs after each
// keystroke and view change, so it must cope with being called at any time, with or without an
// edit.
void PdfReaderOverlays::placeEditor() {
  if (!editing_) return;
  const auto& notes = doc_.annotations().notes;
  const auto it = std::find_if(notes.begin(), notes.end(), [&](const PdfStickyNote& n) { return n.id == *editing_; });
  if (it == notes.end()) return;
  const auto pl = view_.locator().placementOf(it->pageNumber);
  if (!editor_) {
    editor_ = new QPlainTextEdit(view_.viewport());
    editor_->setObjectName(QStringLiteral("pdfNoteEditor"));
    editor_->setFrameShape(QFrame::NoFrame);
    editor_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    editor_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    editor_->setPlaceholderText(QStringLiteral("输入批注文字..."));
    editor_->setPlainText(editingOriginal_.value_or(QString()));
    editor_->installEventFilter(this);
    // Connected after the starting text is set, so that filling the editor does not call
    // placeEditor again from within itself.
    connect(editor_, &QPlainTextEdit::textChanged, this, [this] { placeEditor(); });
    editor_->show();
    editor_->setFocus();
  }
  if (!pl) {
    editor_->hide();
    if (toolbar_) toolbar_->hide();
    return;
  }
  const double s = pl->scale();
  const double fs = it->fontSize * s;
  QFont f = editor_->font();
  // Qt accepts only positive pixel sizes, so a note zoomed to almost nothing still gets 1.
  f.setPixelSize(std::max(1, static_cast<int>(std::lround(fs))));
  f.setWeight(QFont::DemiBold);
  if (f != editor_->font()) editor_->setFont(f);
  QPalette pal = editor_->palette();
  pal.setColor(QPalette::Text, QColor::fromRgba(it->color));
  QColor fill(Qt::white);
  fill.setAlphaF(0.85);
  pal.setColor(QPalette::Base, fill);
  editor_->setPalette(pal);
  const QFontMetricsF fm(f);
  // Width follows the text, with two spaces to spare for the next letters, and does not fall below
  // the placeholder's width or five font sizes.
  const double width = std::max({5 * fs, fm.horizontalAdvance(editor_->toPlainText() + QStringLiteral("  ")) + 0.8 * fs,
                                 fm.horizontalAdvance(editor_->placeholderText()) + 0.8 * fs});
  const int lines = std::max(1, editor_->document()->blockCount());
  // Example: at a size of 14 with two paragraphs and a line spacing of 17, the height is 34 + 7 +
  // 8 = 49.
  const double height = lines * fm.lineSpacing() + 0.5 * fs + 8;
  const QPointF at = pl->toOverlay(QPointF(it->x, it->y));
  editor_->setGeometry(QRectF(at - QPointF(0.4 * fs, 0.25 * fs), QSizeF(width, height)).toRect());
  editor_->show();
  placeToolbar(*it, *pl);
}

// ---- pictures

bool PdfReaderOverlays::insertImage(const QString& picked) {
  QFile in(picked);
  if (!in.open(QIODevice::ReadOnly)) {
    qWarning().noquote() << "[PdfAnnotationPage] 插入图片失败:" << in.errorString();
    return false;
  }
  const QByteArray bytes = in.readAll();
  if (bytes.isEmpty()) return false;
  QImage decoded;
  if (!decoded.loadFromData(bytes)) {
    qWarning().noquote() << "[PdfAnnotationPage] 插入图片失败: 无法识别的图片";
    return false;
  }
  const double aspect = decoded.width() > 0 ? double(decoded.height()) / decoded.width() : 0.75;
  const QSize area = view_.viewport()->size();
  const QPointF centre = area.isEmpty() ? QPointF() : QPointF(area.width() / 2.0, area.height() / 2.0);
  doc_.migrateLegacyIfReady(view_.locator());
  const auto hit = view_.locator().locate(centre);
  if (!hit) {
    kit::AppToast::showWarning(page_, QStringLiteral("文档还在加载，请稍后再插入图片"));
    return false;
  }
  // A copy of its own in the document's picture folder: the original may move or vanish.
  QDir().mkpath(folder_);
  // The suffix becomes part of a file name, so all but lower-case letters and digits is stripped:
  // "JP-G" gives "jpg", and a name without a suffix gives "img". The new id keeps two pictures of
  // the same name apart.
  const QString suffix = QFileInfo(picked).suffix().toLower().remove(QRegularExpression(QStringLiteral("[^a-z0-9]")));
  const QString id = newAnnotationId();
  const QString copy = QDir(folder_).filePath(id + QLatin1Char('.') + (suffix.isEmpty() ? QStringLiteral("img") : suffix));
  QFile out(copy);
  if (!out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size()) {
    qWarning().noquote() << "[PdfAnnotationPage] 插入图片失败:" << out.errorString();
    return false;
  }
  out.close();
  const double unit = tools_.unitScaleOf(hit->placement);
  // At a unit scale of 2 the width is 120 points; an 800 x 600 picture then gets a height of 90,
  // and its corner lies 60 left of and 45 above the centre.
  const double w = unit > 0 ? 240 / unit : 240;
  const double h = w * aspect;
  doc_.recordSnapshot();
  PdfImageItem item;
  item.id = id;
  item.pageNumber = hit->placement.pageNumber;
  item.x = hit->point.x() - w / 2;
  item.y = hit->point.y() - h / 2;
  item.width = w;
  item.height = h;
  item.localPath = copy;
  doc_.edit().images.push_back(item);
  selected_ = id;
  doc_.commit();
  kit::AppToast::showSuccess(page_, QStringLiteral("已插入图片，长按可拖拽移动"));
  return true;
}

void PdfReaderOverlays::listsReplaced() {
  // The selection is an id that the new lists may no longer hold. Loaded pictures stay cached, as
  // they are kept by path and not by item.
  selected_.clear();
  view_.viewport()->update();
}

// ---- deleting

void PdfReaderOverlays::confirmDelete(int kind, const QString& id) {
  static const char* titles[] = {"删除便签", "删除插入图片", "删除遮挡框"};
  static const char* texts[] = {"是否确定删除该条便签？", "是否确定移除该插图？", "是否确定移除该背诵遮挡框？"};
  QPointer<PdfReaderOverlays> self(this);
  kit::openAppGlassDialog(page_, [=](kit::GlassDialogRoute& route) -> QWidget* {
    auto* cancel = new kit::AppGlassDialogAction(QStringLiteral("取消"), [&route] { route.close(); });
    auto* remove = new kit::AppGlassDialogAction(
        QStringLiteral("删除"),
        [&route, self, kind, id] {
          // The dialog can stay open longer than the overlays live, hence the guarded pointer. The
          // id was copied, and the item is looked up by it when the button is pressed, as the list
          // may have changed since.
          if (self) {
            PdfReaderDocument& doc = self->doc_;
            doc.recordSnapshot();
            PdfAnnotationSet& set = doc.edit();
            auto byId = [&](const auto& r) { return r.id == id; };
            if (kind == 0) std::erase_if(set.notes, byId);
            else if (kind == 1) std::erase_if(set.images, byId);
            else std::erase_if(set.masks, byId);
            doc.commit();
          }
          route.close();
        },
        false, true);
    auto* dialog = new kit::AppGlassAlertDialog(QString::fromUtf8(titles[kind]), QString::fromUtf8(texts[kind]), {cancel, remove});
    dialog->setObjectName(QStringLiteral("pdfDeleteDialog"));
    return dialog;
  });
}

// ---- input

bool PdfReaderOverlays::eventFilter(QObject* watched, QEvent* event) {
  // Compared as a live text field only: while the field is being destroyed it is no longer
  // one, and reading the guarded pointer would cast it to what it no longer is.
  auto* edit = qobject_cast<QPlainTextEdit*>(watched);
  if (edit && edit == editor_) {
    if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
      commitEditingNote();
      return true;
    }
    if (event->type() == QEvent::FocusOut) {
      // Ended by a click elsewhere; deferred so that the click sees the edit ended.
      QMetaObject::invokeMethod(this, [this, id = editing_] {
        if (!editing_ || editing_ != id || !editor_ || editor_->hasFocus()) return;
        // Using the note's toolbar (or a menu it opened) keeps the edit.
        QWidget* focus = QApplication::focusWidget();
        if (QApplication::activePopupWidget() || (toolbar_ && focus && toolbar_->isAncestorOf(focus))) return;
        commitEditingNote();
      }, Qt::QueuedConnection);
    }
    return false;
  }
  switch (event->type()) {
    case QEvent::MouseButtonPress: {
      auto* m = static_cast<QMouseEvent*>(event);
      const QPointF pos = m->position();
      // Ended before the hit tests, because it can remove an empty note or change a note's text
      // and with it the box that is tested.
      if (editing_) commitEditingNote();
      if (m->button() == Qt::RightButton) {
        if (const auto id = noteAt(pos)) confirmDelete(0, *id);
        else if (const auto img = imageAt(pos)) confirmDelete(1, *img);
        else if (const auto mask = maskAt(pos)) confirmDelete(2, *mask);
        else return false;
        return true;
      }
      if (m->button() != Qt::LeftButton) return false;
      // Notes are tested before pictures because paint draws them on top. Returning true keeps the
      // press from the view; a press on neither returns false and stays the view's.
      if (const auto id = noteAt(pos)) press_ = std::pair(0, *id);
      else if (const auto img = imageAt(pos)) press_ = std::pair(1, *img);
      else return false;
      if (press_->first == 1 && selected_ != press_->second) {
        selected_ = press_->second;
        view_.viewport()->update();
      }
      pressPos_ = lastPos_ = pos;
      dragging_ = false;
      return true;
    }
    case QEvent::MouseMove: {
      if (!press_) return false;
      const QPointF pos = static_cast<QMouseEvent*>(event)->position();
      // A hand's tremor is not a drag: a move of (2, 2) px measures 2.83 and is swallowed, while
      // (3, 0) starts one. The snapshot waits for that point, so a plain click leaves no undo
      // step.
      if (!dragging_ && QLineF(pos, pressPos_).length() < 3) return true;
      if (!dragging_) {
        dragging_ = true;
        doc_.recordSnapshot();
      }
      PdfAnnotationSet& set = doc_.edit();
      const int page = press_->first == 0 ? [&] {
        for (const auto& n : set.notes) if (n.id == press_->second) return n.pageNumber;
        return 0;
      }() : [&] {
        for (const auto& i : set.images) if (i.id == press_->second) return i.pageNumber;
        return 0;
      }();
      const auto pl = view_.locator().placementOf(page);
      if (!pl) return true;
      // Pixels become points: 10 px at scale 2 move the item by 5. lastPos_ is still the press
      // point on the first step, so the distance covered before the drag began is not lost.
      const QPointF delta = (pos - lastPos_) / pl->scale();
      lastPos_ = pos;
      if (press_->first == 0) {
        for (auto& n : set.notes) if (n.id == press_->second) { n.x += delta.x(); n.y += delta.y(); }
      } else {
        for (auto& i : set.images) if (i.id == press_->second) { i.x += delta.x(); i.y += delta.y(); }
      }
      // Moves are announced for repainting but not committed; the release commits the whole drag
      // once.
      Q_EMIT doc_.annotationsChanged();
      return true;
    }
    case QEvent::MouseButtonRelease: {
      if (!press_) return false;
      press_.reset();
      if (dragging_) doc_.commit();
      dragging_ = false;
      return true;
    }
    case QEvent::MouseButtonDblClick: {
      auto* m = static_cast<QMouseEvent*>(event);
      if (m->button() != Qt::LeftButton) return false;
      if (const auto id = noteAt(m->position())) {
        // The edit takes over the gesture, so a press still held must not turn into a drag of the
        // note being edited.
        press_.reset();
        startEditingNote(*id);
        return true;
      }
      // Swallowed, so that a double click on a picture does not place a note over it.
      if (imageAt(m->position())) return true;
      if (tools_.settings().tool != PdfTool::pan) return false;
      addStickyNoteAt(m->position());
      return true;
    }
    default:
      return false;
  }
}

}  // namespace hz::pdf
