/*
 * Shows the style of one topic, or of one of its annotations, in collapsible sections and writes
 * edits back to it or to the selected topics. Topics are looked up by id at each use. An edit goes
 * to the selected characters in the text controller, followed by syncText(), or through
 * mutateNodes() or mutateText(); both routes end in changed(), which tells the host and then
 * builds the content anew. The controllers report back as well, and a snapshot of the shown values
 * keeps typing from rebuilding the panel.
 */
#include "mindmap/widgets/node_property_panel.h"

#include "base/json.h"
#include "base/log.h"
#include "kit/core/system_font_manager.h"
#include "kit/ui/kit_paint.h"
#include "kit/ui/widget_style.h"
#include "mindmap/settings/mind_map_preferences.h"
#include "kit/ui/color_dropdown.h"
#include "kit/ui/toolbar_parts.h"
#include "mindmap/widgets/node_property_parts.h"

#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <exception>

namespace hz::mindmap {

using base::Json;

namespace {

// The section titles also serve as the keys of expanded_, so two sections must not share one.
const QString kFont = QStringLiteral("字体");
const QString kNumbering = QStringLiteral("标题编号");
const QString kLayout = QStringLiteral("布局");
const QString kTopic = QStringLiteral("主题");
const QString kBranch = QStringLiteral("分支");
const QString kQelt = QStringLiteral("澜岳数联布局");
const QString kMarkers = QStringLiteral("标记");

// Annotation colours are stored as any integer; the topic's fields hold the 32 bits.
std::optional<Argb> argbOf(const std::optional<qint64>& v) {
  if (!v) return std::nullopt;
  // The cast keeps the low 32 bits, so 4279312947 and -15654349 both give the colour FF112233.
  return static_cast<Argb>(*v);
}
std::optional<qint64> wideOf(const std::optional<Argb>& v) {
  if (!v) return std::nullopt;
  return static_cast<qint64>(*v);
}

QString kindLabel(const QString& type) {
  if (type == QLatin1String("tesk")) return QStringLiteral("要点汇整");
  if (type == QLatin1String("kivrel")) return QStringLiteral("发散构想");
  if (type == QLatin1String("ravel")) return QStringLiteral("推理脉络");
  return QStringLiteral("关联延展");
}

using namespace panel;

// The row has no parent yet; the addLayout() call that places it takes ownership. Its widgets are
// given their parent separately.
QHBoxLayout* hrow(int spacing = 4) {
  auto* r = new QHBoxLayout;
  r->setContentsMargins(0, 0, 0, 0);
  r->setSpacing(spacing);
  return r;
}

}  // namespace

// The callback is attached after the value is set, so setting the initial value cannot reach it
// and be taken for an edit.
NodePropertyDropdown::NodePropertyDropdown(const QVariant& value, QList<kit::GlassDropdownItem> items,
                                           std::function<void(const QVariant&)> onChanged, const QString& hint,
                                           QWidget* parent)
    : kit::ToolbarDropdown(kit::DropdownValueKind::Text, false, 28, std::nullopt, parent) {
  setItems(std::move(items));
  setValue(value);
  setOnChanged(std::move(onChanged));
  setHintText(hint);
}

// The section states, the layout, the parameters and the font list must all be in place before
// rebuild(), which reads them.
NodePropertyPanel::NodePropertyPanel(NodePropertyPanelParams params, QWidget* parent) : QWidget(parent) {
  for (const QString& k : {kFont, kNumbering, kLayout, kTopic, kBranch, kQelt, kMarkers}) expanded_[k] = true;
  outer_ = new QVBoxLayout(this);
  outer_->setContentsMargins(0, 0, 0, 0);
  p_ = std::move(params);
  systemFonts_ = p_.fonts ? p_.fonts->getAvailableFonts() : kit::SystemFontManager::preferredFamilies();
  watchControllers();
  if (p_.fonts) {
    // The list taken above stays in use if the refresh throws or finds nothing, so the panel opens
    // with fonts to offer either way.
    try {
      const QStringList fresh = p_.fonts->refreshFonts();
      if (!fresh.isEmpty()) systemFonts_ = fresh;
    } catch (const std::exception& e) {
      base::logLine(QStringLiteral("Error loading system fonts in property panel: ") + QString::fromUtf8(e.what()));
    }
  }
  rebuild();
}

NodePropertyPanel::~NodePropertyPanel() {
  // Qt would drop these connections too, but only in the QObject destructor, when the panel's
  // members are already gone. Until then a change in a controller could still call
  // textFieldChanged().
  for (const auto& l : links_) QObject::disconnect(l);
  // The editor's own pickers outlive the panel.
  for (QWidget* w : {p_.layoutPicker.data(), p_.colorPicker.data(), p_.markerButtons.data()}) {
    // A widget deletes its children, so the host's widgets are detached first. One that already
    // sits elsewhere, say in a newer panel, is left where it is.
    if (w && isAncestorOf(w)) {
      w->hide();
      w->setParent(nullptr);
    }
  }
}

// The old links go first: a controller that stays the same across setParams() would otherwise call
// back twice for each change. Both controllers are watched, whichever one is being edited.
void NodePropertyPanel::watchControllers() {
  for (const auto& l : links_) QObject::disconnect(l);
  links_.clear();
  for (auto* c : {p_.nodeTextController.data(), p_.annotationTextController.data()}) {
    if (c) links_ << connect(c, &richtext::MarkdownColorTextEditingController::changed, this, [this] { textFieldChanged(); });
  }
}

void NodePropertyPanel::setParams(NodePropertyPanelParams params) {
  p_ = std::move(params);
  watchControllers();
  // A list of four families or fewer is taken as not loaded yet and asked for again; a longer one
  // is kept, so the host's rebuilds do not refresh the fonts each time.
  if (systemFonts_.size() <= 4 && p_.fonts) {
    const QStringList fresh = p_.fonts->refreshFonts();
    if (!fresh.isEmpty()) systemFonts_ = fresh;
  }
  rebuild();
}

// --- Derived values ----------------------------------------------------------------------

RavelNode* NodePropertyPanel::node() const {
  // Null when there is no finder, no id or no such topic. The pointer holds until the topics are
  // next replaced, so it is fetched again rather than stored.
  return p_.findNode && !p_.nodeId.isEmpty() ? p_.findNode(p_.nodeId) : nullptr;
}

// Null unless an annotation is being edited and its index still exists: with three annotations 0
// to 2 are valid, while -1 and 3 give null. The pointer leads into the topic's own list and must
// not be kept while that list can change.
QeltAnnotation* NodePropertyPanel::annotation() const {
  RavelNode* n = p_.textAnnotation ? node() : nullptr;
  if (!n || *p_.textAnnotation < 0 || *p_.textAnnotation >= static_cast<int>(n->qeltAnnotations.size())) return nullptr;
  return &n->qeltAnnotations[static_cast<size_t>(*p_.textAnnotation)];
}

// Gives the effective text style as a detached topic, so the rest of the panel reads topics and
// annotations alike. Changing the result changes nothing in the document; mutateText() carries the
// differences over.
RavelNode NodePropertyPanel::fontModel(const RavelNode& n) const {
  const QeltAnnotation* annotated = annotation();
  if (!annotated) {
    // The text style alone: a copy of the whole topic would copy its branch too.
    RavelNode m(n.id, n.text);
    m.fontFamily = n.fontFamily;
    m.fontSize = n.fontSize;
    m.isBold = n.isBold;
    m.isItalic = n.isItalic;
    m.isUnderline = n.isUnderline;
    m.isStrikethrough = n.isStrikethrough;
    m.textColor = n.textColor;
    m.highlightColor = n.highlightColor;
    m.textAlign = n.textAlign;
    m.lineHeight = n.lineHeight;
    return m;
  }
  const QeltAnnotation& a = *annotated;
  RavelNode m(n.id, a.content);
  m.fontFamily = a.fontFamily;
  // An annotation's own value wins, then the topic's default for annotations, then a fixed value.
  // With no size of its own it shows 18 if qeltFontSize is 18, and 15 if that is unset too. The
  // family has one more step, the topic's own font.
  if (!m.fontFamily) m.fontFamily = n.qeltFontFamily ? n.qeltFontFamily : n.fontFamily;
  m.fontSize = a.fontSize.value_or(n.qeltFontSize.value_or(15));
  m.isBold = a.isBold.value_or(n.qeltIsBold);
  m.isItalic = a.isItalic.value_or(n.qeltIsItalic);
  m.isUnderline = a.isUnderline.value_or(n.qeltIsUnderline);
  m.isStrikethrough = a.isStrikethrough.value_or(n.qeltIsStrikethrough);
  m.textColor = argbOf(a.textColor);
  if (!m.textColor) m.textColor = n.qeltTextColor;
  m.highlightColor = argbOf(a.highlightColor);
  if (!m.highlightColor) m.highlightColor = n.qeltHighlightColor;
  m.textAlign = a.textAlign.value_or(n.qeltTextAlign.value_or(QStringLiteral("left")));
  m.lineHeight = a.lineHeight.value_or(n.qeltLineHeight.value_or(1.25));
  return m;
}

// A selection replaces the panel's own topic rather than adding to it. Ids that no longer resolve
// are skipped, so the list can be shorter than the selection, or empty.
QList<RavelNode*> NodePropertyPanel::targetNodes() const {
  QList<RavelNode*> out;
  if (p_.selectedIds.isEmpty()) {
    if (RavelNode* n = node()) out << n;
    return out;
  }
  if (!p_.findNode) return out;
  for (const QString& id : p_.selectedIds) {
    if (RavelNode* n = p_.findNode(id)) out << n;
  }
  return out;
}

// While an annotation is edited, text changes concern its topic alone, however many topics are
// selected.
QList<RavelNode*> NodePropertyPanel::selectedTextNodes() const {
  if (!p_.textAnnotation) return targetNodes();
  QList<RavelNode*> out;
  if (RavelNode* n = node()) out << n;
  return out;
}

// Counts the topics found, not the ids: two selected ids of which one is gone do not make a
// multiple edit.
bool NodePropertyPanel::isMultiText() const { return selectedTextNodes().size() > 1; }

// There is no fallback from one controller to the other, since a format meant for an annotation
// would then land in the topic's text. The result may be null.
richtext::MarkdownColorTextEditingController* NodePropertyPanel::textController() const {
  return p_.textAnnotation ? p_.annotationTextController.data() : p_.nodeTextController.data();
}

bool NodePropertyPanel::hasCharSelection() const {
  auto* c = textController();
  return c && c->selection().isUsable();
}

// Without preferences the colours live in the panel and are lost with it.
QRgb NodePropertyPanel::remembered(bool highlight) const {
  if (p_.preferences) return highlight ? p_.preferences->floatingHighlightColor() : p_.preferences->floatingTextColor();
  return highlight ? localHighlight_ : localText_;
}

// --- Changes -----------------------------------------------------------------------------

void NodePropertyPanel::changed() {
  // The host comes first: it may replace the topics while it commits, and rebuild() then looks up
  // the new ones. Callers must not use a topic or annotation pointer after this.
  if (p_.onChanged) p_.onChanged();
  rebuild();
}

// All topics are changed before the single changed() call, so the host hears of one edit for the
// whole selection and no pointer in the list is used after its commit.
void NodePropertyPanel::mutateNodes(const std::function<void(RavelNode&)>& change) {
  const QList<RavelNode*> targets = targetNodes();
  if (targets.isEmpty()) return;  // the topics are gone
  for (RavelNode* n : targets) change(*n);
  changed();
}

// For an annotation the change runs on a copy of the effective style, and just the fields that
// differ are written. With an inherited size of 18, switching bold on stores isBold and leaves the
// size unset, so it keeps following the topic. Writing the whole copy back would freeze the
// inherited values into the annotation.
void NodePropertyPanel::mutateText(const std::function<void(RavelNode&)>& change) {
  if (!p_.textAnnotation) {
    mutateNodes(change);
    return;
  }
  RavelNode* n = node();
  QeltAnnotation* annotated = annotation();
  if (!n || !annotated) return;
  const RavelNode before = fontModel(*n);
  RavelNode after = before;
  change(after);
  QeltAnnotation& a = *annotated;
  if (after.fontFamily != before.fontFamily) a.fontFamily = after.fontFamily;
  if (after.fontSize != before.fontSize) a.fontSize = after.fontSize;
  if (after.isBold != before.isBold) a.isBold = after.isBold;
  if (after.isItalic != before.isItalic) a.isItalic = after.isItalic;
  if (after.isUnderline != before.isUnderline) a.isUnderline = after.isUnderline;
  if (after.isStrikethrough != before.isStrikethrough) a.isStrikethrough = after.isStrikethrough;
  // An unset colour stays unset through wideOf(), so clearing removes the annotation's own colour
  // and fontModel() falls back to the topic's.
  if (after.textColor != before.textColor) a.textColor = wideOf(after.textColor);
  if (after.highlightColor != before.highlightColor) a.highlightColor = wideOf(after.highlightColor);
  if (after.textAlign != before.textAlign) a.textAlign = after.textAlign;
  if (after.lineHeight != before.lineHeight) a.lineHeight = after.lineHeight;
  changed();
}

// Copies the controller's text into the document after a format on selected characters. It tells
// nobody, so callers follow it with changed(); in the other order the host would commit the old
// text.
void NodePropertyPanel::syncText() {
  auto* c = textController();
  if (!c) return;
  if (p_.textAnnotation) {
    // The else below belongs to the outer test: if the annotation is gone, its text is dropped
    // rather than written into the topic.
    if (QeltAnnotation* a = annotation()) a->content = c->markdownText();
  } else if (RavelNode* n = node()) {
    n->text = c->markdownText();
  }
}

namespace {
// Maps a markup tag to the topic field that holds the same style for the whole text. Any tag not
// named here, "~~" among them, means strikethrough.
bool RavelNode::*flagOf(const QString& tag) {
  if (tag == QLatin1String("**")) return &RavelNode::isBold;
  if (tag == QLatin1String("*")) return &RavelNode::isItalic;
  if (tag == QLatin1String("<u>")) return &RavelNode::isUnderline;
  return &RavelNode::isStrikethrough;
}
}  // namespace

// Several topics are brought to one state, selected characters are toggled in the controller, and
// otherwise the flag of the whole text flips.
void NodePropertyPanel::toggleStyle(const QString& tag) {
  bool RavelNode::*flag = flagOf(tag);
  if (isMultiText()) {
    bool anyLacks = false;
    // One topic without the style is enough to switch it on for all: bold, bold and plain become
    // bold three times, and the next tap clears all three.
    for (RavelNode* n : selectedTextNodes()) anyLacks = anyLacks || !(fontModel(*n).*flag);
    mutateText([flag, anyLacks](RavelNode& n) { n.*flag = anyLacks; });
    return;
  }
  RavelNode* n = node();
  if (!n) return;
  if (auto* c = textController(); c && hasCharSelection()) {
    if (tag == QLatin1String("**") && fontModel(*n).isBold) {
      // The whole-topic flag would hide the per-character change: clear it first.
      const auto onChanged = std::exchange(p_.onChanged, nullptr);
      // The host's callback is taken out for this step, as mutateText() ends in changed(). The
      // host then hears once, after the span is toggled and the text synced, instead of also
      // committing the half-done state.
      mutateText([](RavelNode& n) { n.isBold = false; });
      p_.onChanged = onChanged;
    }
    c->toggleTagSpan(tag);
    syncText();
    changed();
    return;
  }
  const bool now = fontModel(*n).*flag;
  mutateText([flag, now](RavelNode& n) { n.*flag = !now; });
}

void NodePropertyPanel::setFontSize(double size) {
  // The limits cover both routes below, so A⁻ at size 8 asks for 7 and gets 8 again.
  const double v = std::clamp(size, 8.0, 200.0);
  if (auto* c = textController(); c && !isMultiText() && hasCharSelection()) {
    c->applyFontSize(v);
    syncText();
    changed();
    return;
  }
  mutateText([v](RavelNode& n) { n.fontSize = v; });
}

void NodePropertyPanel::setFontFamily(const QString& family) {
  // Installed families are usable by name with Qt's font database: nothing to load first.
  if (auto* c = textController(); c && !isMultiText() && hasCharSelection()) {
    // A refused name is logged and nothing more; the text is synced and the panel rebuilt all the
    // same.
    if (!c->applyFontFamily(family)) {
      base::logLine(QStringLiteral("Failed to load font ") + family + QStringLiteral(": unusable name"));
    }
    syncText();
    changed();
    return;
  }
  mutateText([family](RavelNode& n) { n.fontFamily = family; });
}

// No colour means clear, both for selected characters and for the whole text.
void NodePropertyPanel::applyColorFormat(std::optional<Argb> color, bool highlight) {
  if (auto* c = textController(); c && !isMultiText() && hasCharSelection()) {
    if (!color) {
      c->clearColorSpan(highlight);
    } else if (highlight) {
      c->applyBgColorSpan(*color);
    } else {
      c->applyColorSpan(*color);
    }
    syncText();
    changed();
    return;
  }
  // The conditional yields the field itself, not a copy, so the assignment reaches the topic.
  mutateText([color, highlight](RavelNode& n) { (highlight ? n.highlightColor : n.textColor) = color; });
}

// The button is null while the font section is collapsed, and its arrow has no width before it is
// laid out. In both cases the dropdown gets a null point as its anchor instead of the arrow's
// bottom centre.
kit::ColorDropdown* NodePropertyPanel::openColorDropdown(bool highlight) {
  kit::SplitColorButton* button = highlight ? highlight_ : textColor_;
  QWidget* arrow = button ? button->arrowPart() : nullptr;
  const QPoint anchor =
      arrow && arrow->width() > 0 ? arrow->mapToGlobal(QPoint(arrow->width() / 2, arrow->height())) : QPoint();
  // The callbacks may run after the panel is deleted, so they hold a guarded pointer and do
  // nothing once it is null.
  QPointer<NodePropertyPanel> self(this);
  kit::ColorDropdownRequest r;
  r.current = remembered(highlight);
  r.onColor = [self, highlight](std::optional<Argb> c) {
    if (!self) return;
    // A chosen colour is remembered before it is applied, because applying rebuilds the panel and
    // the new button takes its bar colour from remembered(). Clearing leaves the remembered colour
    // as it was.
    if (c) {
      if (self->p_.preferences) {
        highlight ? self->p_.preferences->setFloatingHighlightColor(*c) : self->p_.preferences->setFloatingTextColor(*c);
      } else {
        (highlight ? self->localHighlight_ : self->localText_) = *c;
      }
    }
    self->applyColorFormat(c, highlight);
  };
  r.onClearFormatting = [self, highlight] {
    if (self) self->applyColorFormat(std::nullopt, highlight);
  };
  r.prefs = p_.prefs;
  return kit::showColorDropdown(anchor, this, r);
}

void NodePropertyPanel::setTextAlign(const QString& align) {
  mutateText([align](RavelNode& n) { n.textAlign = align; });
}
void NodePropertyPanel::setLineHeight(double h) {
  mutateText([h](RavelNode& n) { n.lineHeight = h; });
}
// Shape, connector and the qelt settings belong to the topic, so these setters use mutateNodes()
// and reach the topics even while an annotation is edited. Alignment and line height above go
// through mutateText() instead.
void NodePropertyPanel::setShape(const QString& shape) {
  mutateNodes([shape](RavelNode& n) { n.shape = shape; });
}
void NodePropertyPanel::setConnectorStyle(const QString& style) {
  mutateNodes([style](RavelNode& n) { n.connectorStyle = style; });
}
void NodePropertyPanel::setQeltPosition(const QString& pos) {
  mutateNodes([pos](RavelNode& n) { n.qeltPosition = pos; });
}
// Each topic steps from its own width, or from 220 if it has none: +20 on an unset width gives
// 240. The result is held between 60 and 2000, so 70 less 20 gives 60.
void NodePropertyPanel::stepQeltWidth(double delta) {
  mutateNodes([delta](RavelNode& n) { n.qeltCustomWidth = std::clamp(n.qeltCustomWidth.value_or(220) + delta, 60.0, 2000.0); });
}
void NodePropertyPanel::setQeltWidth(double w) {
  mutateNodes([w](RavelNode& n) { n.qeltCustomWidth = std::clamp(w, 60.0, 2000.0); });
}
void NodePropertyPanel::resetQeltSize() {
  mutateNodes([](RavelNode& n) {
    n.qeltCustomWidth.reset();
    n.qeltCustomHeight.reset();
  });
}

// --- Building ----------------------------------------------------------------------------

bool NodePropertyPanel::isSectionExpanded(const QString& title) const { return expanded_.value(title, true); }

// The state is kept outside the built content and so survives each rebuild; a key not seen before
// counts as expanded.
void NodePropertyPanel::toggleSection(const QString& title) {
  expanded_[title] = !isSectionExpanded(title);
  rebuild();
}

// The map is refilled by each rebuild and holds nothing from collapsed sections, so look a control
// up when it is needed and expect null.
QWidget* NodePropertyPanel::control(const QString& name) const { return controls_.value(name); }

// Rounded for display alone: a stored 219.6 reads "220 px" and stays 219.6.
QString NodePropertyPanel::widthCaption() const {
  const RavelNode* n = node();
  const auto w = n ? n->qeltCustomWidth : std::nullopt;
  return w ? QString::number(std::lround(*w)) + QStringLiteral(" px") : QStringLiteral("自适应");
}

// The count is of selected ids, and it appears from two upwards. Because it changes the title, the
// section is keyed by kNumbering, which keeps it collapsed or expanded as the selection changes.
QString NodePropertyPanel::numberingTitle() const {
  return p_.selectedIds.size() < 2 ? kNumbering
                                   : QStringLiteral("标题编号 (%1 个主题)").arg(p_.selectedIds.size());
}

// rebuild() hides the host's widgets when it takes them out of the old content, so they have to be
// shown again here. Null passes through and leaves the section with its header alone.
QWidget* NodePropertyPanel::adopt(QWidget* supplied) {
  if (!supplied) return nullptr;
  supplied->show();
  return supplied;
}

QWidget* NodePropertyPanel::section(const QString& title, const QString& key, const std::function<QWidget*()>& body) {
  auto* box = new QWidget;
  auto* col = new QVBoxLayout(box);
  col->setContentsMargins(0, 0, 0, 4);
  col->setSpacing(4);
  col->addWidget(new SectionHeader(title, isSectionExpanded(key), [this, key] { toggleSection(key); }, box));
  // A collapsed section shows its header only; its controls are not built.
  if (isSectionExpanded(key)) {
    if (QWidget* w = body()) {
      // Changing a widget's parent hides it, hence the show() after it is placed.
      w->setParent(box);
      col->addWidget(w);
      w->show();
    }
  }
  return box;
}

// Collects the values the built controls depend on, for textFieldChanged() to compare. A new
// control that shows further state needs its value here as well, or a change coming from a text
// controller will not refresh it. The text itself is left out on purpose, since the panel does not
// display it.
NodePropertyPanel::Shown NodePropertyPanel::shownNow() const {
  Shown s;
  const RavelNode* n = node();
  if (!n) return s;
  if (const QeltAnnotation* a = annotation()) s.annotationType = qeltTypeName(a->type);
  const RavelNode model = fontModel(*n);
  s.family = model.fontFamily;
  s.size = model.fontSize;
  s.styles = {model.isBold, model.isItalic, model.isUnderline, model.isStrikethrough};
  s.align = model.textAlign;
  s.lineHeight = model.lineHeight;
  s.charSelection = hasCharSelection();
  // Selection values are read for a usable selection only; otherwise they keep their defaults, so
  // moving a bare caret does not make two snapshots differ.
  if (s.charSelection) {
    const auto* c = textController();
    s.selectionFamily = c->selectionFontFamily();
    s.selectionSize = c->selectionFontSize();
    s.selectionStyles = {c->isSelectionBold(), c->isSelectionItalic(), c->isSelectionUnderline(),
                         c->isSelectionStrikethrough()};
  }
  s.textColor = remembered(false);
  s.highlightColor = remembered(true);
  s.shape = n->shape;
  s.connectorStyle = n->connectorStyle;
  s.qeltPosition = n->qeltPosition;
  s.qeltWidth = n->qeltCustomWidth;
  s.qeltHeight = n->qeltCustomHeight;
  return s;
}

// A typed letter normally leaves family, size, styles and selection state equal and stops at the
// comparison. Selecting a word switches charSelection and gets through. Other callers use
// rebuild() directly and skip this test.
void NodePropertyPanel::textFieldChanged() {
  // Each keystroke changes the field twice (text, then caret); building the whole panel each
  // time costs far more than the keystroke itself.
  if (built_ && *built_ == shownNow()) return;
  rebuild();
}

void NodePropertyPanel::rebuild() {
  // If the topic is gone, the old content stays on screen but its snapshot does not, so the next
  // controller change tries to build again.
  built_.reset();
  if (!node()) return;
  built_ = shownNow();
  // Take the editor's own widgets out before the old content goes.
  for (QWidget* w : {p_.layoutPicker.data(), p_.colorPicker.data(), p_.markerButtons.data()}) {
    if (w) {
      // They are children of the old content if their section was open, and would be deleted
      // together with it. The panel holds them until adopt() places them; in a collapsed section
      // they stay here, hidden.
      w->hide();
      w->setParent(this);
    }
  }
  if (content_) {
    // A rebuild often starts from a tap inside this content, so it may not be deleted on the spot.
    // Hiding it takes it out of the layout at once, and the new content gets the whole space.
    content_->hide();
    content_->deleteLater();
  }
  controls_.clear();
  auto* area = new QScrollArea(this);
  area->setFrameShape(QFrame::NoFrame);
  area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  area->setWidgetResizable(true);
  area->viewport()->setAutoFillBackground(false);
  kit::useThinScrollBars(area);
  auto* inner = new QWidget;
  inner->setAutoFillBackground(false);
  auto* col = new QVBoxLayout(inner);
  col->setContentsMargins(16, 8, 16, 8);
  col->setSpacing(0);
  // A collapsed section does not build its controls, so these must not keep pointing at the old
  // ones. Users of the pointers check for null.
  family_ = size_ = lineHeight_ = nullptr;
  shape_ = connector_ = nullptr;
  textColor_ = highlight_ = nullptr;
  col->addWidget(section(kFont, kFont, [this] { return buildFont(); }));
  col->addWidget(new PanelDivider(inner));
  col->addWidget(section(numberingTitle(), kNumbering, [this] { return buildNumbering(); }));
  col->addWidget(new PanelDivider(inner));
  col->addWidget(section(kLayout, kLayout, [this] { return adopt(p_.layoutPicker); }));
  col->addWidget(section(kTopic, kTopic, [this] { return buildTopic(); }));
  col->addWidget(section(kBranch, kBranch, [this] { return buildBranch(); }));
  col->addWidget(section(kQelt, kQelt, [this] { return buildQelt(); }));
  col->addWidget(section(kMarkers, kMarkers, [this] { return adopt(p_.markerButtons); }));
  col->addStretch(1);
  area->setWidget(inner);
  outer_->addWidget(area);
  content_ = area;
}

QWidget* NodePropertyPanel::buildFont() {
  auto* body = new QWidget;
  auto* col = new QVBoxLayout(body);
  col->setContentsMargins(0, 0, 0, 0);
  col->setSpacing(8);
  // rebuild() has checked that the topic exists before any section is built, so the build
  // functions use node() without a test.
  const RavelNode model = fontModel(*node());
  auto* c = textController();
  // A true value implies that the controller is not null, which the calls on c below rely on.
  const bool sel = hasCharSelection();
  if (const QeltAnnotation* a = annotation()) {
    auto* r = hrow();
    r->addWidget(new Caption(QStringLiteral("编辑对象："), 12, 400, body));
    r->addWidget(new Caption(kindLabel(qeltTypeName(a->type)), 12, 600, body, true));
    r->addStretch(1);
    col->addLayout(r);
  }
  // Row 1: family, size, A⁺ and A⁻.
  auto* r1 = hrow();
  family_ = new kit::ToolbarDropdown(kit::DropdownValueKind::Text, true, 28, std::nullopt, body);
  // Each commit rebuilds the panel; a label asks the font database for its fallback.
  if (labelledFamilies_ != systemFonts_) {
    familyItems_.clear();
    for (const QString& f : systemFonts_)
      familyItems_ << kit::GlassDropdownItem{f, kit::SystemFontManager::familyLabel(f), {}, {}, {}};
    labelledFamilies_ = systemFonts_;
    // Grows with each new font list, not with each rebuild.
    ++familyLabelings_;
  }
  family_->setItems(familyItems_);
  std::optional<QString> selFamily = sel ? c->selectionFontFamily() : std::nullopt;
  // The selected characters' font comes first, then that of the whole text, then a fixed name. The
  // fallback is for display and is not written to the topic.
  family_->setValue(selFamily.value_or(model.fontFamily.value_or(QStringLiteral("Microsoft YaHei"))));
  family_->setOnChanged([this](const QVariant& v) { setFontFamily(v.toString()); });
  r1->addWidget(family_, 1);
  size_ = new kit::ToolbarDropdown(kit::DropdownValueKind::Number, false, 28, 52, body);
  QList<kit::GlassDropdownItem> sizes;
  for (double v : {10.0, 12.0, 13.0, 14.0, 16.0, 18.0, 24.0, 32.0, 48.0, 64.0}) sizes << kit::GlassDropdownItem{v, QString::number(v), {}, {}, {}};
  size_->setItems(sizes);
  std::optional<double> selSize = sel ? c->selectionFontSize() : std::nullopt;
  // For a topic without a size 13 is shown; an annotation never gets here without one, as
  // fontModel() ends at 15.
  size_->setValue(selSize.value_or(model.fontSize.value_or(13)));
  size_->setOnChanged([this](const QVariant& v) { setFontSize(v.toDouble()); });
  r1->addWidget(size_);
  // The size is read at the tap and not captured at the build. If the controller reports none, the
  // panel's own topic sets the base: with that topic at 13 and another selected one at 20, A⁺
  // makes both 14.
  auto stepBase = [this]() {
    auto* ctl = textController();
    std::optional<double> s = ctl ? ctl->selectionFontSize() : std::nullopt;
    return s.value_or(fontModel(*node()).fontSize.value_or(13));
  };
  auto* up = new kit::ToolbarIconButton({}, QStringLiteral("A⁺"), QStringLiteral("放大字号"),
                                   [this, stepBase] { setFontSize(stepBase() + 1); }, QSize(26, 28), body);
  auto* down = new kit::ToolbarIconButton({}, QStringLiteral("A⁻"), QStringLiteral("缩小字号"),
                                     [this, stepBase] { setFontSize(stepBase() - 1); }, QSize(26, 28), body);
  controls_[QStringLiteral("放大字号")] = up;
  controls_[QStringLiteral("缩小字号")] = down;
  r1->addWidget(up);
  r1->addWidget(down);
  col->addLayout(r1);
  // Row 2: colours and the four toggles.
  auto* r2 = hrow(0);
  // The main part applies the remembered colour straight away; the arrow opens the dropdown to
  // choose another.
  textColor_ = new kit::SplitColorButton(kit::glyphs::letterA, QStringLiteral("文字颜色"),
                                    [this] { applyColorFormat(remembered(false), false); },
                                    [this] { openColorDropdown(false); }, 28, body);
  textColor_->setBarColor(QColor::fromRgba(remembered(false)));
  r2->addWidget(textColor_);
  r2->addStretch(1);
  const struct {
    kit::Glyph g;
    const char* tip;
    const char* tag;
    bool on;
    bool selOn;
  } toggles[] = {
      {kit::glyphs::bold, "加粗", "**", model.isBold, sel && c->isSelectionBold()},
      {kit::glyphs::italic, "斜体", "*", model.isItalic, sel && c->isSelectionItalic()},
      {kit::glyphs::underline, "下划线", "<u>", model.isUnderline, sel && c->isSelectionUnderline()},
      {kit::glyphs::strike, "删除线", "~~", model.isStrikethrough, sel && c->isSelectionStrikethrough()},
  };
  for (const auto& t : toggles) {
    const QString tag = QString::fromLatin1(t.tag);
    auto* b = new kit::ToolbarIconButton(t.g, QString(), QString::fromUtf8(t.tip), [this, tag] { toggleStyle(tag); },
                                    QSize(30, 28), body);
    // With characters selected the button shows their style alone, even where the whole text has
    // the flag set.
    b->setSelected(sel ? t.selOn : t.on);
    controls_[QString::fromUtf8(t.tip)] = b;
    r2->addWidget(b);
    r2->addStretch(1);
  }
  highlight_ = new kit::SplitColorButton(kit::glyphs::fill, QStringLiteral("背景高亮"),
                                    [this] { applyColorFormat(remembered(true), true); },
                                    [this] { openColorDropdown(true); }, 28, body);
  highlight_->setBarColor(QColor::fromRgba(remembered(true)));
  r2->addWidget(highlight_);
  col->addLayout(r2);
  // Row 3: alignment and line height.
  auto* r3 = hrow(0);
  const QString align = model.textAlign.value_or(QStringLiteral("left"));
  for (const kit::AlignChoice& a : kit::alignChoices()) {
    const QString value = a.value;
    auto* b = new kit::ToolbarIconButton(a.glyph, QString(), a.tip, [this, value] { setTextAlign(value); }, QSize(30, 28),
                                    body);
    b->setSelected(align == value);
    controls_[a.tip] = b;
    r3->addWidget(b);
  }
  r3->addStretch(1);
  r3->addWidget(new Caption(QStringLiteral("行距"), 12, 400, body));
  r3->addSpacing(6);
  lineHeight_ = new kit::ToolbarDropdown(kit::DropdownValueKind::Number, false, 28, 64, body);
  QList<kit::GlassDropdownItem> heights;
  // The heights are kept as text so that the labels read "1.0x" and "2.0x"; printing the numbers
  // would give "1" and "2".
  for (const char* h : {"1.0", "1.25", "1.5", "1.75", "2.0"}) {
    heights << kit::GlassDropdownItem{QString::fromLatin1(h).toDouble(), QString::fromLatin1(h) + QLatin1Char('x'), {}, {}, {}};
  }
  lineHeight_->setItems(heights);
  lineHeight_->setValue(model.lineHeight.value_or(1.25));
  lineHeight_->setOnChanged([this](const QVariant& v) { setLineHeight(v.toDouble()); });
  r3->addWidget(lineHeight_);
  col->addLayout(r3);
  return body;
}

// The chips pass a style id to the host and change no topic here, so renumbering and any refresh
// after it are the host's work.
QWidget* NodePropertyPanel::buildNumbering() {
  const struct {
    const char* id;
    const char* label;
    const char* tip;
  } styles[] = {
      {"arabic_dot", "1. 2. 3.", "阿拉伯数字点 (1. 2. 3.)"},
      {"arabic_dun", "1、2、3、", "阿拉伯数字顿号 (1、2、3、)"},
      {"arabic_paren", "（1）（2）", "带括号数字 （1）（2）"},
      {"chinese_dun", "一、二、", "中文大写顿号 (一、二、)"},
      {"chinese_paren", "（一）（二）", "带括号中文 （一）（二）"},
      {"alpha_dot", "A. B. C.", "英文字母 (A. B. C.)"},
      {"circle", "① ② ③", "带圈数字 ① ② ③"},
      {"clear", "清除编号", "清除已有序号前缀"},
  };
  QList<QWidget*> chips;
  for (const auto& s : styles) {
    const QString id = QString::fromLatin1(s.id);
    const bool clear = id == QLatin1String("clear");
    auto* chip = new Chip(QString::fromUtf8(s.label), QString::fromUtf8(s.tip), false,
                          [this, id] {
                            if (p_.onApplyNumbering) p_.onApplyNumbering(id);
                          },
                          nullptr, clear, clear ? kit::Glyph(kit::glyphs::clearFormat) : kit::Glyph());
    controls_[QString::fromUtf8(s.label)] = chip;
    chips << chip;
  }
  // The 32 stands for the left and right margins of 16 that rebuild() gives the content. The chips
  // have no parent until they are placed.
  return flow(chips, 300 - 32, nullptr);
}

QWidget* NodePropertyPanel::buildTopic() {
  auto* body = new QWidget;
  auto* col = new QVBoxLayout(body);
  col->setContentsMargins(0, 0, 0, 0);
  col->setSpacing(8);
  auto* r = hrow();
  r->addWidget(new Caption(QStringLiteral("形状"), 12, 400, body));
  r->addSpacing(8);
  shape_ = new NodePropertyDropdown(node()->shape.value_or(QStringLiteral("rounded")),
                                    {{QStringLiteral("rounded"), QStringLiteral("圆角矩形"), {}, {}, {}},
                                     {QStringLiteral("rect"), QStringLiteral("矩形"), {}, {}, {}},
                                     {QStringLiteral("ellipse"), QStringLiteral("椭圆"), {}, {}, {}},
                                     {QStringLiteral("underline"), QStringLiteral("下划线"), {}, {}, {}},
                                     {QStringLiteral("bubble"), QStringLiteral("气泡"), {}, {}, {}}},
                                    [this](const QVariant& v) { setShape(v.toString()); }, QStringLiteral("形状"), body);
  r->addWidget(shape_, 1);
  col->addLayout(r);
  // The host's colour picker shares this section, so collapsing the section hides the picker as
  // well.
  if (QWidget* picker = adopt(p_.colorPicker)) col->addWidget(picker);
  return body;
}

QWidget* NodePropertyPanel::buildBranch() {
  auto* body = new QWidget;
  auto* r = new QHBoxLayout(body);
  r->setContentsMargins(0, 0, 0, 0);
  r->addWidget(new Caption(QStringLiteral("样式"), 12, 400, body));
  r->addSpacing(8);
  const QString style = node()->connectorStyle;
  // Any other stored style is shown as bezier. The topic keeps its own value until the user picks
  // an entry.
  const QString shown = style == QLatin1String("straight") || style == QLatin1String("bracket") ? style : QStringLiteral("bezier");
  connector_ = new NodePropertyDropdown(shown,
                                        {{QStringLiteral("bezier"), QStringLiteral("平滑曲线"), {}, {}, {}},
                                         {QStringLiteral("bracket"), QStringLiteral("圆弧折线"), {}, {}, {}},
                                         {QStringLiteral("straight"), QStringLiteral("直线连接"), {}, {}, {}}},
                                        [this](const QVariant& v) { setConnectorStyle(v.toString()); },
                                        QStringLiteral("样式"), body);
  r->addWidget(connector_, 1);
  return body;
}

QWidget* NodePropertyPanel::buildQelt() {
  auto* body = new QWidget;
  auto* col = new QVBoxLayout(body);
  col->setContentsMargins(0, 0, 0, 0);
  col->setSpacing(8);
  auto* r = hrow(6);
  r->addWidget(new Caption(QStringLiteral("吸附方位"), 12, 400, body));
  r->addStretch(1);
  // An unset position is shown as right without being stored.
  const QString pos = node()->qeltPosition.value_or(QStringLiteral("right"));
  const struct {
    const char* label;
    const char* value;
  } pills[] = {{"右侧", "right"}, {"顶部", "top"}, {"底部", "bottom"}};
  for (const auto& pl : pills) {
    const QString value = QString::fromLatin1(pl.value);
    auto* chip = new Chip(QString::fromUtf8(pl.label), QString(), pos == value, [this, value] { setQeltPosition(value); }, body);
    controls_[QString::fromUtf8(pl.label)] = chip;
    r->addWidget(chip);
  }
  col->addLayout(r);
  auto* frame = new Frame(body);
  auto* fcol = new QVBoxLayout(frame);
  fcol->setContentsMargins(10, 8, 10, 8);
  fcol->setSpacing(8);
  auto* top = hrow();
  top->addWidget(new Caption(QStringLiteral("伴随宽度"), 12, 400, frame));
  top->addStretch(1);
  top->addWidget(new Caption(widthCaption(), 12, 600, frame, true));
  fcol->addLayout(top);
  auto* chips = hrow(6);
  auto* minus = new Chip(QStringLiteral("-20"), QStringLiteral("减少伴随宽度"), false, [this] { stepQeltWidth(-20); }, frame);
  auto* plus = new Chip(QStringLiteral("+20"), QStringLiteral("增加伴随宽度"), false, [this] { stepQeltWidth(20); }, frame);
  controls_[QStringLiteral("-20")] = minus;
  controls_[QStringLiteral("+20")] = plus;
  chips->addWidget(minus);
  chips->addWidget(plus);
  const auto width = node()->qeltCustomWidth;
  for (double v : {220.0, 320.0, 450.0}) {
    // A width within 2 of a preset marks it: 221.5 lights up 220, while 222 or the 240 reached by
    // one step lights up none. An unset width marks no preset, although stepping starts from 220.
    const bool active = width && std::fabs(*width - v) < 2;
    auto* chip = new Chip(QString::number(v), QString(), active, [this, v] { setQeltWidth(v); }, frame);
    controls_[QString::number(v)] = chip;
    chips->addWidget(chip);
  }
  chips->addStretch(1);
  fcol->addLayout(chips);
  // The chip appears when there is something to reset. A custom height is enough, even while the
  // caption above still reads as adaptive because the width is unset.
  if (node()->qeltCustomWidth || node()->qeltCustomHeight) {
    auto* reset = new Chip(QStringLiteral("重置自适应"), QString(), false, [this] { resetQeltSize(); }, frame);
    controls_[QStringLiteral("重置自适应")] = reset;
    fcol->addWidget(reset, 0, Qt::AlignLeft);
  }
  col->addWidget(frame);
  return body;
}

}  // namespace hz::mindmap
