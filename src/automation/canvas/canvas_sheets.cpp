/*
 * Builds the side sheets from which blocks and official templates are picked, and the filtering
 * and ordering behind their lists. The base sheet lays out header, search field, chip grid and
 * scrolling list, and its two subclasses fill the list. Each change of filter, order or stored
 * blocks ends in refresh(), which throws the rows away and builds them again from the current
 * state, so no row is ever updated in place. A pick leaves as a signal that carries a copy of the
 * block or template. In the library, row numbers and shownIds_ must match, because dragging a row
 * is resolved through them.
 */
#include "automation/canvas/canvas_sheets.h"

#include "automation/canvas/canvas_painters.h"
#include "automation/core/custom_block.h"
#include "automation/core/official_automations.h"
#include "kit/ui/app_toast.h"
#include "kit/ui/glass_dialog.h"
#include "kit/ui/tap_card.h"
#include "kit/ui/widget_style.h"

#include <QPointer>
#include <QFontMetricsF>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace hz::automation::canvas {

// Only a JSON true counts: a missing key yields null, and the text "true" or the number 1 are not
// equal to it. The object test comes first because value() throws on other JSON types.
bool isCustomBlock(const WorkflowNode& node) {
  return node.params.is_object() && node.params.value("isCustom", Json()) == Json(true);
}

// Custom blocks come before the official ones unless a saved order says otherwise. Ordering runs
// before filtering, so a filter only leaves out rows and never changes their sequence.
std::vector<WorkflowNode> libraryEntries(const std::vector<WorkflowNode>& custom, const QStringList& order,
                                         const LibraryFilter& filter) {
  std::vector<WorkflowNode> all = custom;
  for (const WorkflowNode& b : OfficialAutomations::availableBuildingBlocks()) all.push_back(b);
  if (!order.isEmpty()) {
    // Blocks missing from the order go after the listed ones. They compare as equal to each other,
    // so the stable sort keeps their sequence: order c, a applied to a, b, c, d gives c, a, b, d.
    std::stable_sort(all.begin(), all.end(), [&](const WorkflowNode& a, const WorkflowNode& b) {
      const qsizetype ia = order.indexOf(a.id), ib = order.indexOf(b.id);
      if (ia < 0) return false;
      if (ib < 0) return true;
      return ia < ib;
    });
  }
  // The search ignores case and surrounding blanks and accepts a hit in the name or the
  // description. All conditions below must hold together, and an empty query lets every block
  // through.
  const QString q = filter.query.trimmed().toLower();
  std::vector<WorkflowNode> out;
  for (const WorkflowNode& b : all) {
    if (filter.customOnly && !isCustomBlock(b)) continue;
    if (filter.category && b.category != *filter.category) continue;
    if (!q.isEmpty() && !b.name.toLower().contains(q) && !b.description.toLower().contains(q)) continue;
    out.push_back(b);
  }
  return out;
}

// Matches name or summary in the same way as the block search. An empty query returns all
// templates in their own order.
std::vector<extensions::ExtensionItem> templatesMatching(const QString& query) {
  const QString q = query.trimmed().toLower();
  std::vector<extensions::ExtensionItem> out;
  for (const extensions::ExtensionItem& t : OfficialAutomations::all())
    if (q.isEmpty() || t.name.toLower().contains(q) || t.summary.toLower().contains(q)) out.push_back(t);
  return out;
}

SheetEntry::SheetEntry(QString glyph, QString title, QString badge, QString detail, QColor accent, QWidget* parent)
    : QAbstractButton(parent), glyph_(std::move(glyph)), badge_(std::move(badge)), detail_(std::move(detail)), accent_(accent) {
  // The title is stored as the button's text, and paintEvent() reads it back from there.
  setText(title);
  setCursor(Qt::PointingHandCursor);
  setMinimumHeight(76);
  kit::onThemeChange(this, [this] { update(); });
}

// A press on the handle is kept from QAbstractButton, so a drag does not end in clicked() and pick
// the entry. Qt sends the matching release here even when the pointer has left the entry by then.
void SheetEntry::mousePressEvent(QMouseEvent* e) {
  dragging_ = e->button() == Qt::LeftButton && onHandle(e->position().toPoint());
  if (dragging_) {
    setCursor(Qt::ClosedHandCursor);
    e->accept();
    return;
  }
  QAbstractButton::mousePressEvent(e);
}

void SheetEntry::mouseReleaseEvent(QMouseEvent* e) {
  if (dragging_) {
    // The state is reset before the signal, because the slot runs inside the emit and may rebuild
    // the list this entry belongs to. The position is global since the receiver has to compare it
    // with other rows.
    dragging_ = false;
    setCursor(Qt::PointingHandCursor);
    Q_EMIT handleReleased(e->globalPosition().toPoint());
    e->accept();
    return;
  }
  QAbstractButton::mouseReleaseEvent(e);
}

// The right limit for title, badge and detail. With a width of 300, a handle and 60 reserved for
// buttons it is 300 - 1 - 12 - 26 - 60 = 201.
double SheetEntry::textRight() const {
  // The card's inner right edge, less the drag handle and the entry's own buttons.
  return width() - 1 - 12 - (reorderable_ ? 26 : 0) - reservedRight_;
}

void SheetEntry::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const kit::KitStyle s = kit::styleFor(this);
  const QRectF r = QRectF(rect()).adjusted(1, 1, -1, -1);
  p.setPen(QPen(s.colors.dark ? QColor(0x33, 0x41, 0x55) : QColor(0xE2, 0xE8, 0xF0), 1));
  // The hover tint is blended over the card colour first, so the fill is an opaque colour.
  p.setBrush(underMouse() || isDown() ? kit::blendOver(kit::withAlpha(accent_, 0.08), s.colors.card) : s.colors.card);
  p.drawRoundedRect(r, 12, 12);
  const QRectF tile(r.x() + 12, r.y() + 14, 40, 40);
  p.setPen(Qt::NoPen);
  p.setBrush(kit::withAlpha(accent_, 0.15));
  p.drawRoundedRect(tile, 10, 10);
  QFont f = font();
  f.setPixelSize(18);
  p.setFont(f);
  p.setPen(accent_);
  p.drawText(tile, Qt::AlignCenter, glyph_);
  QFont bold = font();
  bold.setPixelSize(14);
  bold.setBold(true);
  p.setFont(bold);
  p.setPen(s.colors.text);
  const QFontMetricsF bfm(bold);
  QFont small = font();
  small.setPixelSize(11);
  const QFontMetricsF sfm(small);
  const double badgeW = badge_.isEmpty() ? 0 : sfm.horizontalAdvance(badge_) + 14;
  const double textX = tile.right() + 12;
  // Turns textRight() back into the width taken by handle and buttons, because the sums below
  // subtract the 12 of padding themselves. With a handle and 60 reserved it is 86.
  const double handleW = r.right() - textRight() - 12;
  // The badge's full width is set aside before the title is shortened, so a long title loses
  // letters and the badge stays whole.
  const double titleMax = r.right() - 12 - textX - badgeW - 6 - handleW;
  const QString title = bfm.elidedText(text(), Qt::ElideRight, titleMax);
  p.drawText(QPointF(textX, r.y() + 30), title);
  if (!badge_.isEmpty()) {
    // Placed after the shortened title, so the badge follows directly behind short names too.
    const QRectF b(textX + bfm.horizontalAdvance(title) + 6, r.y() + 16, badgeW, 18);
    p.setPen(Qt::NoPen);
    const QColor badgeFill = kit::blendOver(kit::withAlpha(accent_, 0.15), s.colors.card);
    p.setBrush(badgeFill);
    p.drawRoundedRect(b, 9, 9);
    p.setFont(small);
    // Small text: it reads on the tinted badge it sits on, not only on the card.
    p.setPen(kit::readableOn(accent_, badgeFill));
    p.drawText(b, Qt::AlignCenter, badge_);
  }
  p.setFont(small);
  p.setPen(s.colors.textCaption);
  const double detailW = r.right() - 12 - textX - handleW;
  // The box is high enough for two lines. The text is cut at 1.8 line widths and not at 2, which
  // leaves room for the gap that word wrapping makes at the end of the first line.
  p.drawText(QRectF(textX, r.y() + 38, detailW, 32), Qt::TextWordWrap | Qt::AlignTop,
             sfm.elidedText(detail_, Qt::ElideRight, detailW * 1.8));
  if (reorderable_) {
    p.setPen(s.colors.hint);
    p.setFont(font());
    p.drawText(QRectF(r.right() - 28, r.y(), 24, r.height()), Qt::AlignCenter, QStringLiteral("⠿"));
  }
}

// Builds the frame and leaves search_, chips_ and list_ for the subclasses to use. The chip grid
// stays empty in a sheet that adds no chips.
CanvasSheet::CanvasSheet(const QString& glyph, QColor accent, const QString& title, const QString& subtitle,
                         const QString& hint, QWidget* parent)
    : QWidget(parent) {
  setAttribute(Qt::WA_StyledBackground, false);
  auto* col = new QVBoxLayout(this);
  col->setContentsMargins(16, 18, 16, 12);
  col->setSpacing(10);
  auto* header = new QHBoxLayout;
  auto* tile = kit::sizedLabel(glyph, 18, false, this);
  tile->setFixedSize(38, 38);
  tile->setAlignment(Qt::AlignCenter);
  kit::setTextColor(tile, accent);
  header->addWidget(tile);
  auto* titles = new QVBoxLayout;
  titles->setSpacing(2);
  auto* t = kit::sizedLabel(title, 16, true, this);
  t->setObjectName(QStringLiteral("sheetTitle"));
  kit::followTextColor(t, [](const kit::KitStyle& s) { return s.colors.text; });
  titles->addWidget(t);
  auto* sub = kit::sizedLabel(subtitle, 11, false, this);
  kit::followTextColor(sub, [](const kit::KitStyle& s) { return s.colors.textCaption; });
  titles->addWidget(sub);
  header->addLayout(titles, 1);
  auto* close = new QToolButton(this);
  close->setObjectName(QStringLiteral("sheetClose"));
  close->setText(QStringLiteral("✕"));
  close->setAutoRaise(true);
  // The sheet only reports the click here and does not hide or delete itself; that is up to
  // whoever listens.
  connect(close, &QToolButton::clicked, this, &CanvasSheet::closeRequested);
  header->addWidget(close, 0, Qt::AlignTop);
  col->addLayout(header);
  search_ = new QLineEdit(this);
  search_->setObjectName(QStringLiteral("sheetSearch"));
  search_->setPlaceholderText(hint);
  search_->setClearButtonEnabled(true);
  col->addWidget(search_);
  chips_ = new QGridLayout;
  chips_->setSpacing(6);
  col->addLayout(chips_);
  col->addWidget(kit::thinDivider(this));
  auto* scroll = new QScrollArea(this);
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  auto* body = new QWidget(scroll);
  // Neither the body nor the viewport fills its background, so the colour painted by paintEvent()
  // shows behind the rows.
  body->setAutoFillBackground(false);
  list_ = new QVBoxLayout(body);
  list_->setContentsMargins(0, 0, 0, 0);
  list_->setSpacing(10);
  // Takes the spare height, so a few rows stay together at the top instead of spreading out. The
  // subclasses insert their rows from index 0, ahead of it.
  list_->addStretch(1);
  scroll->setWidget(body);
  scroll->viewport()->setAutoFillBackground(false);
  col->addWidget(scroll, 1);
  kit::onThemeChange(this, [this] { update(); });
}

// A preferred height above 0 replaces the layout's height, while the width always comes from the
// layout.
QSize CanvasSheet::sizeHint() const {
  QSize hint = QWidget::sizeHint();
  if (preferredHeight_ > 0) hint.setHeight(preferredHeight_);
  return hint;
}

void CanvasSheet::paintEvent(QPaintEvent*) {
  QPainter p(this);
  const kit::KitStyle s = kit::styleFor(this);
  p.fillRect(rect(), s.colors.dark ? QColor(0x0F, 0x17, 0x2A) : QColor(0xFF, 0xFF, 0xFF));
  p.setPen(s.colors.dark ? QColor(0x33, 0x41, 0x55) : QColor(0xE2, 0xE8, 0xF0));
  // A line along the left edge separates the sheet from what lies beside it.
  p.drawLine(0, 0, 0, height());
}

namespace {

// A filter chip of the library.
QPushButton* filterChip(const QString& text, bool selected, QColor color, QWidget* parent) {
  auto* chip = new QPushButton(text, parent);
  // A click toggles the chip by itself, but the handlers then change the filter, and the chips are
  // rebuilt from that. The filter therefore decides what looks selected.
  chip->setCheckable(true);
  chip->setChecked(selected);
  kit::useTintedPill(chip, selected ? color : QColor(0x94, 0xA3, 0xB8));
  return chip;
}

}  // namespace

// Both arguments may be empty. Without a store the sheet lists the official blocks only and keeps
// a changed order just for its own lifetime; without `create` the buttons for making and editing
// blocks are left out.
NodeLibrarySheet::NodeLibrarySheet(CustomBlockService* store, CreateBlock create, QWidget* parent)
    : CanvasSheet(QStringLiteral("＋"), QColor(0x10, 0xB9, 0x81), QStringLiteral("组块仓库"),
                  QStringLiteral("长按手柄拖拽排序 · 自由装配医学能力"),
                  QStringLiteral("搜索组块（如：闪卡、题目、病例、错题、自定义...）"), parent),
      store_(store), create_(std::move(create)) {
  setObjectName(QStringLiteral("nodeLibrary"));
  if (store_) {
    store_->init();
    order_ = store_->loadLibraryOrder();
    // Saved and deleted custom blocks, also from the editor, show at once.
    connect(store_, &CustomBlockService::blocksChanged, this, &NodeLibrarySheet::refresh);
  }
  // The header's reset and "新建组块" sit in the chip grid's last row.
  auto* actions = new QHBoxLayout;
  auto* reset = new QPushButton(QStringLiteral("↺ 默认排序"), this);
  reset->setObjectName(QStringLiteral("libraryResetOrder"));
  reset->setToolTip(QStringLiteral("重置为默认排序"));
  kit::useTintedPill(reset, QColor(0x94, 0xA3, 0xB8));
  connect(reset, &QPushButton::clicked, this, &NodeLibrarySheet::resetOrder);
  // Kept because refresh() shows this button only while there is an order to reset.
  reset_ = reset;
  actions->addWidget(reset);
  actions->addStretch(1);
  if (create_) {
    auto* add = new QPushButton(QStringLiteral("＋ 新建组块"), this);
    add->setObjectName(QStringLiteral("libraryNewBlock"));
    kit::useTintedPill(add, QColor(0x10, 0xB9, 0x81));
    // No block means a new one is to be made, and the category filter set at the time of the click
    // goes along with it. The edit button of an entry passes its block instead.
    connect(add, &QPushButton::clicked, this, [this] { create_(std::nullopt, filter_.category); });
    actions->addWidget(add);
  }
  // The header is item 0, so the row lands right below it and above the search field. The cast
  // relies on the base constructor having installed a QVBoxLayout.
  static_cast<QVBoxLayout*>(layout())->insertLayout(1, actions);
  connect(search_, &QLineEdit::textChanged, this, [this](const QString& t) {
    filter_.query = t.trimmed();
    refresh();
  });
  // The first fill comes last, once the order is loaded and the reset button exists.
  refresh();
}

// Replaces the whole filter but leaves the search field alone. Callers that want the list to keep
// matching the typed text must pass the current query along, as the chips do.
void NodeLibrarySheet::setFilter(LibraryFilter filter) {
  filter_ = std::move(filter);
  refresh();
}

// Clears the stored order as well as the copy in memory; without the first, the old order would be
// back the next time it is loaded.
void NodeLibrarySheet::resetOrder() {
  if (store_) store_->resetLibraryOrder();
  order_.clear();
  refresh();
  kit::AppToast::show(this, QStringLiteral("已恢复组块库默认排序"));
}

void NodeLibrarySheet::moveEntry(int from, int to) {
  // Also covers an empty list, where no index is valid. After this check the upper bound of the
  // clamp cannot fall below 0.
  if (from < 0 || from >= shownIds_.size()) return;
  to = std::clamp(to, 0, static_cast<int>(shownIds_.size()) - 1);
  if (from == to) return;
  QStringList ids = shownIds_;
  // `to` is the index the entry has afterwards: moving 0 to 2 in a, b, c, d gives b, c, a, d.
  ids.move(from, to);
  // Only the blocks shown now are placed; hidden ones follow in the default order.
  order_ = ids;
  if (store_) store_->saveLibraryOrder(order_);
  refresh();
  kit::AppToast::show(this, QStringLiteral("组块排序已更新"));
}

// Asks before deleting. The dialog's callbacks may run after this sheet is gone, so they hold a
// guarded pointer to it and copies of the id and the text, not the reference to `block`.
void NodeLibrarySheet::confirmDelete(const WorkflowNode& block) {
  QPointer<NodeLibrarySheet> self(this);
  const QString id = block.id;
  const QString text = QStringLiteral("确定要删除组块「") + block.name + QStringLiteral("」吗？已加入画布的节点不会受到影响。");
  kit::openAppGlassDialog(this, [self, id, text](kit::GlassDialogRoute& route) -> QWidget* {
    route.setObjectName(QStringLiteral("deleteCustomBlock"));
    QPointer<kit::GlassDialogRoute> r(&route);
    auto* cancel = new kit::AppGlassDialogAction(QStringLiteral("取消"), [r] { if (r) r->close(); });
    cancel->setObjectName(QStringLiteral("cancelDelete"));
    auto* del = new kit::AppGlassDialogAction(
        QStringLiteral("删除"),
        [self, r, id] {
          // A second click while the dialog is closing does nothing, so the block is deleted and
          // the toast shown only once.
          if (!r || r->isClosing()) return;
          r->close();
          if (!self) return;
          // The list is not refreshed here, since the store's blocksChanged signal is connected to
          // refresh().
          if (self->store_) self->store_->deleteCustomBlock(id);
          kit::AppToast::show(self, QStringLiteral("已删除自定义组块"));
        },
        false, true);
    del->setObjectName(QStringLiteral("confirmDelete"));
    return new kit::AppGlassAlertDialog(QStringLiteral("删除自定义组块"), text, {cancel, del});
  });
}

// Builds the chips anew on each refresh, because both the count in the label and the selected look
// depend on current state. Row 0 holds "all" and the custom chip, row 1 one chip per category.
void NodeLibrarySheet::rebuildChips() {
  kit::clearLayoutLater(chips_);
  // Counts all stored custom blocks, whatever the search or the category currently hides.
  const int customCount = store_ ? static_cast<int>(store_->blocks().size()) : 0;
  auto* all = filterChip(QStringLiteral("全部组块"), !filter_.category && !filter_.customOnly, QColor(0x10, 0xB9, 0x81), this);
  all->setObjectName(QStringLiteral("chip_all"));
  connect(all, &QPushButton::clicked, this, [this] { setFilter({std::nullopt, false, filter_.query}); });
  chips_->addWidget(all, 0, 0);
  auto* mine = filterChip(QStringLiteral("★ 我的自定义 (%1)").arg(customCount), filter_.customOnly, QColor(0x8B, 0x5C, 0xF6), this);
  mine->setObjectName(QStringLiteral("chip_custom"));
  connect(mine, &QPushButton::clicked, this, [this] {
    // Works on a copy so that query and category are kept. A second click turns the restriction
    // off again.
    LibraryFilter f = filter_;
    f.customOnly = !f.customOnly;
    setFilter(f);
  });
  chips_->addWidget(mine, 0, 1, 1, 2);
  int column = 0;
  for (WorkflowNodeCategory c : {WorkflowNodeCategory::trigger, WorkflowNodeCategory::learning,
                                 WorkflowNodeCategory::logic, WorkflowNodeCategory::output}) {
    auto* chip = filterChip(categoryLabel(c), filter_.category == c && !filter_.customOnly, categoryColor(c), this);
    chip->setObjectName(QStringLiteral("chip_") + categoryName(c));
    // A category click leaves the custom-only view and keeps the typed query.
    connect(chip, &QPushButton::clicked, this, [this, c] { setFilter({c, false, filter_.query}); });
    chips_->addWidget(chip, 1, column++);
  }
}

// Brings chips, reset button and rows in line with filter_, order_ and the store. It must run
// after any change to one of them.
void NodeLibrarySheet::refresh() {
  rebuildChips();
  kit::clearLayoutLater(list_, 1);
  if (reset_) reset_->setVisible(!order_.isEmpty());
  const std::vector<WorkflowNode> custom = store_ ? store_->blocks() : std::vector<WorkflowNode>{};
  const std::vector<WorkflowNode> entries = libraryEntries(custom, order_, filter_);
  shown_ = static_cast<int>(entries.size());
  shownIds_.clear();
  int at = 0;
  for (const WorkflowNode& b : entries) {
    auto* entry = new SheetEntry(nodeGlyph(b.type), b.name,
                                 isCustomBlock(b) ? QStringLiteral("自定义") : categoryLabel(b.category), b.description,
                                 categoryColor(b.category), list_->parentWidget());
    entry->setObjectName(QStringLiteral("entry_") + b.id);
    entry->setReorderable(true);
    // The block is captured by value, as `entries` ends with this call while the row lives on.
    connect(entry, &QAbstractButton::clicked, this, [this, b] { Q_EMIT picked(b); });
    // A fixed copy for the handler, because `at` goes on counting.
    const int index = at;
    connect(entry, &SheetEntry::handleReleased, this, [this, index](QPoint global) {
      // The entry whose row the handle was let go over takes its place.
      QWidget* host = list_->parentWidget();
      // Row geometries are relative to the list's body, so the release point is converted to the
      // same coordinates, which also accounts for scrolling.
      const QPoint local = host->mapFromGlobal(global);
      int target = index;
      for (int i = 0; i < list_->count(); ++i) {
        QWidget* w = list_->itemAt(i)->widget();
        if (!qobject_cast<SheetEntry*>(w)) continue;
        // The last row whose top is above the point wins, with 5 of the 10 between rows counted to
        // the lower one. With rows 76 high the tops are 0, 86 and 172: a release at 82 gives row
        // 1, one at 78 still row 0. Below the last row the last one is taken; above the first the
        // target stays `index` and nothing moves.
        if (local.y() >= w->geometry().top() - 5) target = i;
      }
      moveEntry(index, target);
    });
    if (isCustomBlock(b) && store_) {
      // A custom block is edited or deleted from its entry.
      auto* actions = new QHBoxLayout(entry);
      // The right margin of 32 keeps the buttons clear of the drag handle. As children they take
      // their own clicks, so pressing one does not pick the entry.
      actions->setContentsMargins(0, 0, 32, 4);
      actions->setSpacing(2);
      actions->addStretch(1);
      if (create_) {
        auto* edit = new QToolButton(entry);
        edit->setObjectName(QStringLiteral("entryEdit"));
        edit->setText(QStringLiteral("✎"));
        edit->setToolTip(QStringLiteral("编辑自定义组块"));
        edit->setAutoRaise(true);
        connect(edit, &QToolButton::clicked, this, [this, b] { create_(b, b.category); });
        actions->addWidget(edit, 0, Qt::AlignBottom);
      }
      auto* del = new QToolButton(entry);
      del->setObjectName(QStringLiteral("entryDelete"));
      del->setText(QStringLiteral("🗑"));
      del->setToolTip(QStringLiteral("删除自定义组块"));
      del->setAutoRaise(true);
      connect(del, &QToolButton::clicked, this, [this, b] { confirmDelete(b); });
      actions->addWidget(del, 0, Qt::AlignBottom);
      // The texts end before the buttons.
      int room = 4;
      // Adds up width and spacing of the buttons made above, so it has to come after them. Two
      // buttons 24 wide give 4 + 26 + 26 = 56, which textRight() then subtracts.
      for (QToolButton* t : entry->findChildren<QToolButton*>()) room += t->sizeHint().width() + actions->spacing();
      entry->setReservedRight(room);
    }
    // Appended in step with the inserted rows, so that row i is shownIds_[i] when moveEntry()
    // looks it up.
    shownIds_ << b.id;
    list_->insertWidget(at++, entry);
  }
  if (entries.empty()) {
    auto* none = kit::sizedLabel(filter_.customOnly ? QStringLiteral("暂无自定义组块，点击右上角立即创建")
                                                    : QStringLiteral("未找到匹配的组块"),
                                 13, false, list_->parentWidget());
    none->setObjectName(QStringLiteral("libraryEmpty"));
    none->setAlignment(Qt::AlignCenter);
    kit::followTextColor(none, [](const kit::KitStyle& s) { return s.colors.textCaption; });
    list_->insertWidget(0, none);
    // Offered only in the custom view and only if blocks can be created. It goes to index 1, right
    // under the message.
    if (filter_.customOnly && create_) {
      auto* add = new QPushButton(QStringLiteral("新建自定义组块"), list_->parentWidget());
      add->setObjectName(QStringLiteral("libraryEmptyNewBlock"));
      kit::useTintedPill(add, QColor(0x8B, 0x5C, 0xF6));
      connect(add, &QPushButton::clicked, this, [this] { create_(std::nullopt, filter_.category); });
      list_->insertWidget(1, add, 0, Qt::AlignHCenter);
    }
  }
}

// The simpler of the two sheets: no chips, no saved order and no drag handles. The search text is
// not stored either, since refresh() reads it from the field each time.
OfficialTemplatesSheet::OfficialTemplatesSheet(QWidget* parent)
    : CanvasSheet(QStringLiteral("✦"), QColor(0x8B, 0x5C, 0xF6), QStringLiteral("官方自动化模板"),
                  QStringLiteral("全量收录 12 项医学考研/规培经典流程"),
                  QStringLiteral("搜索模板（如：每日复习、倒计时、错题、查房...）"), parent) {
  setObjectName(QStringLiteral("officialTemplates"));
  connect(search_, &QLineEdit::textChanged, this, [this] { refresh(); });
  refresh();
}

void OfficialTemplatesSheet::refresh() {
  kit::clearLayoutLater(list_, 1);
  const auto items = templatesMatching(search_->text());
  shown_ = static_cast<int>(items.size());
  int at = 0;
  for (const extensions::ExtensionItem& t : items) {
    // A template without a workflow definition is still listed, with a count of 0.
    const int blocks = t.workflowDefinition ? static_cast<int>(t.workflowDefinition->nodes.size()) : 0;
    auto* entry = new SheetEntry(QStringLiteral("✦"), t.name, QStringLiteral("%1 组块").arg(blocks), t.summary,
                                 QColor(0x8B, 0x5C, 0xF6), list_->parentWidget());
    entry->setObjectName(QStringLiteral("template_") + t.id);
    // Captures the whole template by value, because `items` is gone when the click arrives.
    connect(entry, &QAbstractButton::clicked, this, [this, t] { Q_EMIT picked(t); });
    list_->insertWidget(at++, entry);
  }
}

}  // namespace hz::automation::canvas
