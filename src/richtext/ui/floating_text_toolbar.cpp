/*
 * Formats text from a floating toolbar that is either a small badge or a two-row panel. An action
 * is first offered to the host through handToHost(); if that declines, the text actions find a
 * range with takeWorkingRange() and edit either the rich target by span calls or the plain field
 * by rewriting its markup. finishTextAction() then informs the owner and the host, in that order.
 * Button states are not kept by the actions: refresh() reads them back from the target, the owner
 * and the parameters. setParams() swaps all of these at once.
 */
#include "richtext/ui/floating_text_toolbar.h"

#include "base/log.h"
#include "kit/core/system_font_manager.h"
#include "kit/ui/kit_paint.h"
#include "kit/ui/widget_style.h"
#include "richtext/core/markup_format_edits.h"
#include "kit/ui/color_dropdown.h"
#include "kit/ui/context_menu.h"
#include "kit/ui/toolbar_dropdown.h"
#include "kit/ui/toolbar_parts.h"

#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QTextDocument>
#include <QTextEdit>
#include <QVBoxLayout>

#include <algorithm>
#include <exception>

namespace hz::richtext {

namespace {

// The last resort of shownFontFamily(), when neither the selection nor the owner names a family.
const QString kDefaultFamily = QStringLiteral("Microsoft YaHei");

// The round button that stands for the collapsed toolbar. Its fill is slightly see-through, with
// an alpha of 235 out of 255 in both themes.
class CollapsedBadge : public kit::TapArea {
 public:
  CollapsedBadge(std::function<void()> onTap, QWidget* parent) : kit::TapArea(std::move(onTap), parent) {
    setFixedSize(32, 32);
    setToolTip(QStringLiteral("展开文字格式工具栏"));
    setAccessibleName(toolTip());
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const kit::KitStyle s = kit::styleFor(this);
    const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    p.setPen(QPen(s.colors.dark ? QColor(255, 255, 255, 40) : QColor(0, 0, 0, 24), 0.8));
    p.setBrush(s.colors.dark ? QColor(0x2A, 0x2A, 0x32, 235) : QColor(255, 255, 255, 235));
    p.drawEllipse(r);
    kit::glyphs::textShapes(p, r.adjusted(7, 7, -7, -7), QColor());
  }
};

}  // namespace

// Returns the point midway between the two ends of the selection, at the top of its first line, in
// the coordinates of `to`, together with that line's height. Ends at x = 40 and x = 100 give 70.
// The ends may come in either order. `to` has to be an ancestor of the field's viewport, as
// mapTo() requires.
SelectionToolbarAnchor selectionToolbarAnchor(const QTextEdit& field, int start, int end, const QWidget* to) {
  // characterCount() includes the closing paragraph separator: "abc" counts 4, and the last valid
  // cursor position is 3. Clamping to it keeps setPosition() in range when start or end is stale.
  const int length = std::max(0, field.document()->characterCount() - 1);
  QTextCursor c(field.document());
  c.setPosition(std::clamp(std::min(start, end), 0, length));
  const QRect first = field.cursorRect(c);
  c.setPosition(std::clamp(std::max(start, end), 0, length));
  const QRect last = field.cursorRect(c);
  const QPointF mid((first.left() + last.left()) / 2.0, first.top());
  return {QPointF(field.viewport()->mapTo(to, mid.toPoint())), static_cast<double>(first.height())};
}

FloatingTextToolbar::FloatingTextToolbar(FloatingTextToolbarParams params, QWidget* parent)
    : QWidget(parent), p_(std::move(params)) {
  // The order matters. build() creates the widgets that refresh() uses without checking, and
  // loadSystemFonts() settles the family list before setParams() connects the target and runs the
  // first refresh(), which fills the dropdown.
  families_ = p_.fonts ? p_.fonts->getAvailableFonts() : kit::SystemFontManager::preferredFamilies();
  build();
  loadSystemFonts();
  setParams(p_);
}

// An empty result or an exception keeps the list the constructor chose, so the family dropdown
// does not lose its entries to a failed refresh.
void FloatingTextToolbar::loadSystemFonts() {
  if (!p_.fonts) return;
  try {
    const QStringList fresh = p_.fonts->refreshFonts();
    if (!fresh.isEmpty()) families_ = fresh;
  } catch (const std::exception& e) {
    base::logLine(QStringLiteral("Error loading system fonts: ") + QString::fromUtf8(e.what()));
  }
}

// Creates both forms of the toolbar in one layout; refresh() shows one and hides the other. The
// collapse buttons only report the wish through onCollapsedChanged, and the look changes once the
// host passes new parameters.
void FloatingTextToolbar::build() {
  auto* stack = new QVBoxLayout(this);
  stack->setContentsMargins(0, 0, 0, 0);
  badge_ = new CollapsedBadge(
      [this] {
        if (p_.onCollapsedChanged) p_.onCollapsedChanged(false);
      },
      this);
  stack->addWidget(badge_, 0, Qt::AlignLeft | Qt::AlignTop);
  expanded_ = new QWidget(this);
  stack->addWidget(expanded_);
  auto* col = new QVBoxLayout(expanded_);
  col->setContentsMargins(8, 6, 8, 6);
  col->setSpacing(5);
  auto* row1 = new QHBoxLayout;
  row1->setSpacing(1);
  auto* row2 = new QHBoxLayout;
  row2->setSpacing(1);
  col->addLayout(row1);
  col->addLayout(row2);
  // Buttons made through here land in buttons_, where button() can find them by tooltip. The grip,
  // the dropdowns and the colour buttons are made directly and cannot be found that way.
  auto add = [this](QHBoxLayout* row, kit::Glyph g, const QString& text, const QString& tip, std::function<void()> fn,
                    QSize size = QSize(24, 28)) {
    auto* b = new kit::ToolbarIconButton(std::move(g), text, tip, std::move(fn), size, expanded_);
    buttons_ << b;
    row->addWidget(b);
    return b;
  };
  auto* grip = new kit::ToolbarIconButton(kit::glyphs::grip, QString(), QString(), {}, QSize(12, 28), expanded_);
  grip->setCursor(Qt::OpenHandCursor);
  row1->addWidget(grip);
  family_ = new kit::ToolbarDropdown(kit::DropdownValueKind::Text, true, 28, 145, expanded_);
  family_->setOnChanged([this](const QVariant& v) { pickFontFamily(v.toString()); });
  row1->addWidget(family_);
  row1->addSpacing(3);
  size_ = new kit::ToolbarDropdown(kit::DropdownValueKind::Number, false, 28, 52, expanded_);
  QList<kit::GlassDropdownItem> sizes;
  for (double v : {10.0, 12.0, 13.0, 14.0, 15.0, 16.0, 18.0, 22.0, 26.0, 32.0, 48.0, 64.0}) {
    sizes << kit::GlassDropdownItem{v, QString::number(v), {}, {}, {}};
  }
  size_->setItems(sizes);
  size_->setOnChanged([this](const QVariant& v) { pickFontSize(v.toDouble()); });
  row1->addWidget(size_);
  // A step button passes only a direction; stepFontSize() decides what size that leads to.
  add(row1, {}, QStringLiteral("A⁺"), QStringLiteral("放大字号"), [this] { stepFontSize(1); }, QSize(22, 28));
  add(row1, {}, QStringLiteral("A⁻"), QStringLiteral("缩小字号"), [this] { stepFontSize(-1); }, QSize(22, 28));
  row1->addWidget(new kit::ToolbarDivider(expanded_));
  for (const kit::AlignChoice& a : kit::alignChoices()) {
    const QString value = a.value;
    add(row1, a.glyph, QString(), a.tip, [this, value] { pickAlignment(value); }, QSize(22, 28));
  }
  numbering_ = add(
      row1,
      [](QPainter& p, const QRectF& r, const QColor& c) {
        // The digits move 3 px to the left to make room for the arrow, which starts 2 px inside
        // the right edge and reaches 6 px beyond it.
        kit::glyphs::numbering(p, QRectF(r.left() - 3, r.top(), r.width(), r.height()), c);
        kit::glyphs::dropArrow(p, QRectF(r.right() - 2, r.center().y() - 4, 8, 8), c);
      },
      QString(), QStringLiteral("标题编号"), [this] { openNumberingMenu(); }, QSize(28, 24));
  row1->addWidget(new kit::ToolbarDivider(expanded_));
  add(row1, kit::glyphs::collapse, QString(), QStringLiteral("收起为小符号"),
      [this] {
        if (p_.onCollapsedChanged) p_.onCollapsedChanged(true);
      },
      QSize(22, 28));
  row1->addStretch(1);

  // The marks are the opening halves of the markup; closingMark() derives the other half for plain
  // fields. They are pure ASCII, while the tips are not and therefore need fromUtf8().
  const struct {
    kit::Glyph g;
    const char* tip;
    const char* mark;
  } marks[] = {{kit::glyphs::bold, "加粗", "**"}, {kit::glyphs::italic, "斜体", "*"}, {kit::glyphs::underline, "下划线", "<u>"},
               {kit::glyphs::strike, "删除线", "~~"}};
  for (const auto& m : marks) {
    const QString mark = QString::fromLatin1(m.mark);
    add(row2, m.g, QString(), QString::fromUtf8(m.tip), [this, mark] { applyFormat(mark); }, QSize(26, 29));
  }
  row2->addWidget(new kit::ToolbarDivider(expanded_));
  textColor_ = new kit::SplitColorButton(
      kit::glyphs::letterA, QStringLiteral("文字颜色"),
      [this] {
        // A host that sets onTextColor takes over the text colour entirely. The highlight button
        // below has no such detour and always goes through applyInlineColor().
        if (p_.onTextColor) {
          p_.onTextColor(rememberedTextColor());
        } else {
          applyInlineColor(rememberedTextColor(), false);
        }
      },
      [this] { openColorDropdown(false); }, 29, expanded_);
  row2->addWidget(textColor_);
  highlight_ = new kit::SplitColorButton(
      kit::glyphs::fill, QStringLiteral("文本高亮背景"), [this] { applyInlineColor(rememberedHighlightColor(), true); },
      [this] { openColorDropdown(true); }, 29, expanded_);
  row2->addWidget(highlight_);
  row2->addWidget(new kit::ToolbarDivider(expanded_));
  add(row2, kit::glyphs::painter, QString(), QStringLiteral("格式刷"), [this] { toggleFormatPainter(); }, QSize(26, 29));
  add(row2, kit::glyphs::clearFormat, QString(), QStringLiteral("清除文本格式"), [this] { clearFormatting(); }, QSize(26, 29));
  row2->addWidget(new kit::ToolbarDivider(expanded_));
  add(row2, kit::glyphs::cloze, QString(), QStringLiteral("设为闪卡挖空 ({{...}})"),
      [this] { applyFormat(QStringLiteral("{{")); }, QSize(26, 29));
  row2->addStretch(1);
}

// The old target is disconnected before p_ is replaced, otherwise its changes would go on
// refreshing a toolbar that shows another target. Taking the parameters by value lets the
// constructor pass p_ itself.
void FloatingTextToolbar::setParams(FloatingTextToolbarParams params) {
  QObject::disconnect(targetLink_);
  p_ = std::move(params);
  if (p_.target) targetLink_ = connect(p_.target, &RichTextTarget::changed, this, [this] { refresh(); });
  refresh();
}

// Matches the current tooltip or accessible name exactly and returns null when nothing fits. A
// changed tip in build() must therefore be changed in refresh() too.
kit::ToolbarIconButton* FloatingTextToolbar::button(const QString& tooltip) const {
  for (auto* b : buttons_) {
    if (b->accessibleName() == tooltip || b->toolTip() == tooltip) return b;
  }
  return nullptr;
}

// The selection comes first, then the owner's setting, then the default. A selection without a
// single family to report falls through to the owner.
QString FloatingTextToolbar::shownFontFamily() const {
  if (p_.target && hasSelection()) {
    if (auto f = p_.target->selectionFontFamily()) return *f;
  }
  if (p_.owner) {
    if (auto f = p_.owner->fontFamily()) return *f;
  }
  return kDefaultFamily;
}

// Looks at the selection, then the host's value, then the owner, and ends at 13. A size reported
// by the selection thus wins over the one the host passed in.
double FloatingTextToolbar::shownFontSize() const {
  if (p_.target && hasSelection()) {
    if (auto s = p_.target->selectionFontSize()) return *s;
  }
  if (p_.fontSize) return *p_.fontSize;
  if (p_.owner) {
    if (auto s = p_.owner->fontSize()) return *s;
  }
  return 13;
}

QString FloatingTextToolbar::shownTextAlign() const {
  if (p_.textAlign) return *p_.textAlign;
  if (p_.owner) {
    if (auto a = p_.owner->textAlign()) return *a;
  }
  return QStringLiteral("left");
}

QRgb FloatingTextToolbar::rememberedTextColor() const {
  return p_.colors ? p_.colors->textColor() : localText_;
}
QRgb FloatingTextToolbar::rememberedHighlightColor() const {
  return p_.colors ? p_.colors->highlightColor() : localHighlight_;
}

// Writes to the shared colour store if there is one, else to this toolbar's own fields, the same
// choice the two getters make. A colour kept locally is not copied over when a store arrives
// later.
void FloatingTextToolbar::setRemembered(bool highlight, QRgb c) {
  if (p_.colors) {
    highlight ? p_.colors->setHighlightColor(c) : p_.colors->setTextColor(c);
  } else {
    (highlight ? localHighlight_ : localText_) = c;
  }
}

// Brings the widgets in line with the parameters and the target. It runs on each change of the
// target, so the costly parts, listing the families and repainting the backdrop, are skipped when
// their input is the same as last time.
void FloatingTextToolbar::refresh() {
  badge_->setVisible(p_.isCollapsed);
  expanded_->setVisible(!p_.isCollapsed);
  family_->setVisible(!p_.hideFontFamily);
  numbering_->setVisible(static_cast<bool>(p_.onNumbering));
  // Each keystroke refreshes the toolbar; a label asks the font database for its fallback.
  if (listedFamilies_ != families_) {
    QList<kit::GlassDropdownItem> fam;
    for (const QString& f : families_) fam << kit::GlassDropdownItem{f, kit::SystemFontManager::familyLabel(f), {}, {}, {}};
    family_->setItems(fam);
    listedFamilies_ = families_;
  }
  family_->setValue(shownFontFamily());
  size_->setValue(shownFontSize());
  const QString align = shownTextAlign();
  const struct {
    const char* tip;
    const char* value;
  } aligns[] = {{"左对齐", "left"}, {"居中对齐", "center"}, {"右对齐", "right"}, {"两端对齐", "justify"}};
  // These tips must equal those from alignChoices(), because the result of button() is used
  // without a null check.
  for (const auto& a : aligns) button(QString::fromUtf8(a.tip))->setSelected(align == QLatin1String(a.value));
  auto* c = p_.target;
  button(QStringLiteral("加粗"))->setSelected(c && c->isSelectionBold());
  button(QStringLiteral("斜体"))->setSelected(c && c->isSelectionItalic());
  button(QStringLiteral("下划线"))->setSelected(c && c->isSelectionUnderline());
  button(QStringLiteral("删除线"))->setSelected(c && c->isSelectionStrikethrough());
  button(QStringLiteral("格式刷"))->setSelected(c && c->isFormatPainterActive());
  const TextSelection sel = currentSelection();
  const bool cloze = c ? c->isSelectionCloze()
                       : (p_.plain && isClozeRange(p_.plain->text(), sel.start(), sel.end()));
  // The cloze button's tooltip changes with its state, so it may be listed under either name.
  // Looking up only the first would give null after a refresh that found a cloze.
  auto* clozeButton = button(QStringLiteral("设为闪卡挖空 ({{...}})"));
  if (!clozeButton) clozeButton = button(QStringLiteral("取消闪卡挖空"));
  clozeButton->setSelected(cloze);
  clozeButton->setToolTip(cloze ? QStringLiteral("取消闪卡挖空") : QStringLiteral("设为闪卡挖空 ({{...}})"));
  clozeButton->setAccessibleName(clozeButton->toolTip());
  textColor_->setBarColor(QColor::fromRgba(rememberedTextColor()));
  highlight_->setBarColor(QColor::fromRgba(rememberedHighlightColor()));
  adjustSize();
  // The backdrop shows only when expanded; the buttons repaint themselves as they change, so
  // a keystroke repaints only what it changed.
  if (paintedCollapsed_ != p_.isCollapsed) {
    paintedCollapsed_ = p_.isCollapsed;
    update();
  }
}

// Counts a selection in a rich target only. In a plain field this is false, so font sizes there go
// to the owner and not to the selected text.
bool FloatingTextToolbar::hasSelection() const {
  return p_.target && p_.target->selection().isUsable();
}

TextSelection FloatingTextToolbar::currentSelection() const {
  if (p_.target) return p_.target->selection();
  if (p_.plain) return p_.plain->selection();
  return {};
}

// Picks the range an action works on: the live selection, then the saved one, then the whole text
// if it is external and not empty. The last two are also selected in a rich target, since its span
// calls take no range and work on its selection. For an external text of 5 characters with nothing
// selected the result is {0, 5}. Nullopt means there is nothing to format, and callers stop there.
std::optional<TextSelection> FloatingTextToolbar::takeWorkingRange(std::optional<TextSelection> saved) {
  auto* c = p_.target;
  if (!c && !p_.plain) return std::nullopt;
  const TextSelection current = currentSelection();
  if (current.isUsable()) return current;
  if (saved && saved->isUsable()) {
    if (c) c->setSelection(*saved);
    return saved;
  }
  const QString text = c ? c->plainText() : p_.plain->text();
  if (p_.isExternalText && !text.isEmpty()) {
    const TextSelection all{0, static_cast<int>(text.size())};
    if (c) c->setSelection(all);
    return all;
  }
  return std::nullopt;
}

void FloatingTextToolbar::syncOwnerText() {
  if (FloatingTextOwner* o = writableOwner(); o && (p_.target || p_.plain)) o->textEdited();
}

void FloatingTextToolbar::giveFocusBack() {
  if (p_.focusWidget) p_.focusWidget->setFocus(Qt::OtherFocusReason);
}

// Returns true if the host has taken the action, and the caller must then do nothing more. This
// needs both formatSelection and a rich target. A saved selection is put back only if the target
// has no usable one now, so a newer selection wins. The owner and onChanged are not told from
// here.
bool FloatingTextToolbar::handToHost(std::function<void(RichTextTarget&)> format,
                                            std::optional<TextSelection> saved) {
  auto* c = p_.target;
  if (!p_.formatSelection || !c) return false;
  if (saved && saved->isUsable() && !c->selection().isUsable()) c->setSelection(*saved);
  p_.formatSelection(std::move(format));
  giveFocusBack();
  refresh();
  return true;
}

// The owner takes over the edited text before onChanged runs, so a host that reads the owner in
// that callback finds the new text.
void FloatingTextToolbar::finishTextAction() {
  syncOwnerText();
  if (p_.onChanged) p_.onChanged();
  giveFocusBack();
  refresh();
}

namespace {
// Marks such as ** and ~~ close with themselves; only the tag and the braces have a different
// closing half.
QString closingMark(const QString& open) {
  if (open == QLatin1String("<u>")) return QStringLiteral("</u>");
  if (open == QLatin1String("{{")) return QStringLiteral("}}");
  return open;
}
}  // namespace

// Follows the pattern clearFormatting() shares: host first, then a range, then the edit. A plain
// field gets its whole text replaced along with the selection the edit computed, while a rich
// target toggles the span on its own selection, which takeWorkingRange() has set if needed.
void FloatingTextToolbar::applyFormat(const QString& open) {
  if (handToHost([open](RichTextTarget& c) { c.toggleTagSpan(open); })) return;
  const auto range = takeWorkingRange(std::nullopt);
  if (!range) return;
  if (isPlain()) {
    const MarkupEdit e = toggleMarkupMarks(p_.plain->text(), range->start(), range->end(), open, closingMark(open));
    p_.plain->setValue(e.text, TextSelection{e.selectionStart, e.selectionEnd});
  } else {
    p_.target->toggleTagSpan(open);
  }
  finishTextAction();
}

void FloatingTextToolbar::clearFormatting() {
  if (handToHost([](RichTextTarget& c) { c.clearAllFormatting(); })) return;
  const auto range = takeWorkingRange(std::nullopt);
  if (!range) return;
  if (isPlain()) {
    const MarkupEdit e = clearMarkupFormatting(p_.plain->text(), range->start(), range->end());
    p_.plain->setValue(e.text, TextSelection{e.selectionStart, e.selectionEnd});
  } else {
    p_.target->clearAllFormatting();
  }
  finishTextAction();
}

// A missing colour means removing it, and `background` picks the highlight over the text colour.
// `saved` is the selection from before a dropdown opened and is used only when there is no usable
// one now.
void FloatingTextToolbar::applyInlineColor(std::optional<QRgb> color, bool background,
                                                  std::optional<TextSelection> saved) {
  auto inHost = [color, background](RichTextTarget& c) {
    if (!color) c.clearColorSpan(background);
    else if (background) c.applyBgColorSpan(*color);
    else c.applyColorSpan(*color);
  };
  if (handToHost(inHost, saved)) return;
  const auto range = takeWorkingRange(saved);
  if (!range) return;
  if (isPlain()) {
    const MarkupEdit e = applyMarkupColor(p_.plain->text(), range->start(), range->end(), color, background);
    p_.plain->setValue(e.text, TextSelection{e.selectionStart, e.selectionEnd});
    finishTextAction();
    return;
  }
  auto* c = p_.target;
  if (!color) {
    c->clearColorSpan(background);
  } else if (background) {
    c->applyBgColorSpan(*color);
  } else {
    c->applyColorSpan(*color);
  }
  finishTextAction();
}

void FloatingTextToolbar::toggleFormatPainter() {
  // The painter belongs to the rich target, so in a plain field the button does nothing.
  if (!p_.target) return;
  p_.target->isFormatPainterActive() ? p_.target->cancelFormatPainter() : p_.target->activateFormatPainter();
  refresh();
}

// Without a selection the choice goes to the owner as its font, or, for external text, to the
// whole text, which is selected first. Empty external text is left alone.
void FloatingTextToolbar::pickFontFamily(const QString& family) {
  // Installed families are usable by name with Qt's font database: nothing to load first.
  if (handToHost([family](RichTextTarget& c) { c.applyFontFamily(family); })) return;
  auto* c = p_.target;
  if (c && hasSelection()) {
    if (!c->applyFontFamily(family)) base::logLine(QStringLiteral("Failed to load font ") + family + QStringLiteral(": unusable name"));
    syncOwnerText();
  } else if (!p_.isExternalText) {
    if (p_.owner) p_.owner->setFontFamily(family);
  } else if (c && !c->plainText().isEmpty()) {
    c->setSelection(TextSelection{0, static_cast<int>(c->plainText().size())});
    c->applyFontFamily(family);
  }
  if (p_.onChanged) p_.onChanged();
  refresh();
}

// Exactly one receiver gets the size: the host's callback, else the selection, else a writable
// owner. hasSelection() being true also guarantees that p_.target is set.
void FloatingTextToolbar::pickFontSize(double size) {
  if (p_.onFontSize) {
    p_.onFontSize(size);
  } else if (hasSelection()) {
    p_.target->applyFontSize(size);
    syncOwnerText();
  } else if (FloatingTextOwner* o = writableOwner()) {
    o->setFontSize(size);
  }
  if (p_.onChanged) p_.onChanged();
  refresh();
}

// The target size moves by one and stays within 8 to 72: from 14 up gives 15, from 72 up stays 72.
// The owner's stored size is the base unless the host passes a size. A selection does not use this
// target; it is adjusted by 2 per step relative to what it has.
void FloatingTextToolbar::stepFontSize(int direction) {
  const std::optional<double> stored = p_.owner ? p_.owner->fontSize() : std::nullopt;
  const double base = (!p_.fontSize && stored) ? *stored : shownFontSize();
  const double target = std::clamp(base + direction, 8.0, 72.0);
  if (p_.onFontSize) {
    p_.onFontSize(target);
  } else if (hasSelection()) {
    p_.target->adjustFontSize(2.0 * direction);
    syncOwnerText();
  } else if (FloatingTextOwner* o = writableOwner()) {
    o->setFontSize(target);
  }
  if (p_.onChanged) p_.onChanged();
  refresh();
}

// The owner and the host's callback are both told, unlike with font sizes, where the callback
// replaces the owner.
void FloatingTextToolbar::pickAlignment(const QString& align) {
  if (FloatingTextOwner* o = writableOwner()) o->setTextAlign(align);
  if (p_.onTextAlign) p_.onTextAlign(align);
  if (p_.onChanged) p_.onChanged();
  refresh();
}

kit::ContextMenu* FloatingTextToolbar::openNumberingMenu() {
  if (!p_.onNumbering) return nullptr;
  const struct {
    const char* label;
    const char* key;
  } styles[] = {{"1. 2. 3.", "arabic_dot"},     {"1、2、3、", "arabic_dun"}, {"（1）（2）", "arabic_paren"},
                {"一、二、", "chinese_dun"},     {"（一）（二）", "chinese_paren"}, {"A. B. C.", "alpha_dot"},
                {"① ② ③", "circle"}};
  QList<kit::ContextMenuItem> items;
  // Each item holds its own copy of the callback, so a later setParams() cannot pull it away while
  // the menu is open.
  auto pick = [cb = p_.onNumbering](const QString& key) { return [cb, key] { cb(key); }; };
  for (const auto& s : styles) {
    kit::ContextMenuItem m;
    m.label = QString::fromUtf8(s.label);
    m.onTap = pick(QString::fromLatin1(s.key));
    items << m;
  }
  items << kit::ContextMenuItem::divider();
  kit::ContextMenuItem clear;
  clear.label = QStringLiteral("清除编号");
  QPixmap glyph(32, 32);
  glyph.fill(Qt::transparent);
  {
    // The painter lives in its own block so that it has finished with the pixmap before the icon
    // is made from it.
    QPainter gp(&glyph);
    gp.setRenderHint(QPainter::Antialiasing);
    kit::glyphs::clearFormat(gp, QRectF(0, 0, 32, 32), Qt::black);
  }
  clear.icon = QIcon(glyph);
  // Clearing uses the same callback as the styles, with "clear" as its key, so the host has to
  // tell it apart.
  clear.onTap = pick(QStringLiteral("clear"));
  items << clear;
  const QPoint anchor = numbering_->mapToGlobal(QPoint(numbering_->width() / 2, numbering_->height() + 4));
  return kit::showContextMenu(this, items, anchor);
}

kit::ColorDropdown* FloatingTextToolbar::openColorDropdown(bool highlight) {
  QWidget* arrow = (highlight ? highlight_ : textColor_)->arrowPart();
  const QPoint anchor = arrow->mapToGlobal(QPoint(arrow->width() / 2, arrow->height()));
  auto* c = p_.target;
  // The selection is recorded before the panel opens, because the handler may run when the live
  // one is gone. In a rich target it is also set as the persistent selection, which the handler
  // and the panel's finished signal each take away again.
  const std::optional<TextSelection> saved =
      (c || p_.plain) ? std::optional<TextSelection>(currentSelection()) : std::nullopt;
  if (c && saved->isUsable()) c->setPersistentSelection(*saved);
  // The panel's callbacks run later, so toolbar and target are held by QPointer, which turns null
  // if either is destroyed in the meantime.
  QPointer<FloatingTextToolbar> self(this);
  QPointer<RichTextTarget> ctrl(c);
  auto handle = [self, ctrl, saved, highlight](std::optional<QRgb> color) {
    if (!self) return;
    // The persistent mark is removed and the real selection restored before the colour is applied,
    // since the span calls work on the selection.
    if (ctrl) {
      ctrl->setPersistentSelection(std::nullopt);
      if (saved && saved->isUsable()) ctrl->setSelection(*saved);
    }
    // Only a picked colour is remembered; clearing arrives as nullopt and leaves the colour bar as
    // it was.
    if (color) self->setRemembered(highlight, *color);
    if (highlight) {
      self->applyInlineColor(color, true, saved);
    } else if (self->p_.onTextColor) {
      if (color) self->p_.onTextColor(*color);
    } else {
      self->applyInlineColor(color, false, saved);
    }
    self->giveFocusBack();
    self->refresh();
  };
  kit::ColorDropdownRequest request;
  request.current = highlight ? rememberedHighlightColor() : rememberedTextColor();
  request.onColor = handle;
  request.onClearFormatting = [handle] { handle(std::nullopt); };
  request.prefs = p_.prefs;
  auto* panel = kit::showColorDropdown(anchor, this, request);
  // Covers closing the panel without a choice, when the handler never runs and the persistent
  // selection would otherwise stay.
  connect(panel, &kit::GlassRoute::finished, this, [ctrl] {
    if (ctrl) ctrl->setPersistentSelection(std::nullopt);
  });
  return panel;
}

QSize FloatingTextToolbar::sizeHint() const {
  return p_.isCollapsed ? QSize(32, 32) : expanded_->sizeHint();
}

// Accepting the press keeps it from passing on to the parent widget when the user hits a gap
// between buttons.
void FloatingTextToolbar::mousePressEvent(QMouseEvent* e) { e->accept(); }

void FloatingTextToolbar::paintEvent(QPaintEvent*) {
  // The badge paints its own circle, so the collapsed toolbar has no backdrop. refresh() requests
  // the repaint when this state changes.
  if (p_.isCollapsed) return;
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  kit::paintFloatingPanel(p, this, QRectF(expanded_->geometry()));
}

}  // namespace hz::richtext
