/*
 * Lets the user edit one topic's tags, and browse, follow or delete the tags of the whole map.
 * Both widgets keep their data in a state_ object and follow one cycle: a control changes the
 * state, then refresh() rebuilds the chips or rows from it. The tag editor works on its own
 * selection and hands it over only on saving. The overview changes the map through its callbacks
 * at once and then reads the trees again with rebuild(). The two show functions at the ends of
 * their sections wrap these widgets in a dialog route and wait for it to close.
 */
#include "mindmap/panels_ui/mind_map_tags_dialog.h"

#include "kit/ui/glass_dialog.h"
#include "kit/ui/widget_style.h"
#include "mindmap/panels_ui/panel_parts.h"
#include "richtext/ui/frosted_card.h"
#include "richtext/ui/rich_text_views.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>

namespace hz::mindmap {

namespace {

// Tags and topic paths are user text, so the format is fixed to plain: a tag such as <b>x</b>
// appears as typed instead of being rendered as rich text.
QLabel* label(const QString& text, kit::FontSpec font, const QColor& color, QWidget* parent = nullptr) {
  auto* l = new QLabel(text, parent);
  l->setTextFormat(Qt::PlainText);
  l->setFont(kit::kitFont(font));
  kit::setTextColor(l, color);
  return l;
}

// A one-line input on a rounded field fill.
class FieldFrame : public QWidget {
 public:
  explicit FieldFrame(QWidget* parent = nullptr) : QWidget(parent) {}

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const kit::KitStyle s = kit::styleFor(this);
    // focusWidget() still names the child that last took focus after the focus has moved
    // elsewhere, so hasFocus() has to confirm it before the frame is drawn as active.
    const bool focused = focusWidget() && focusWidget()->hasFocus() && isAncestorOf(focusWidget());
    p.setPen(QPen(focused ? s.colors.primary : kit::withAlpha(s.colors.text, s.colors.dark ? 0.22 : 0.14), 1));
    p.setBrush(s.colors.field.fill);
    // Half a pixel inward on every side puts the centre of the 1-wide pen in the middle of the
    // border pixels. Without it the outline would blur across two pixels and be clipped at the
    // edge.
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 10, 10);
  }
};

// The frame and base fill are removed so that the FieldFrame behind shows through. The colours are
// taken from the parent's style once, when the field is made.
QLineEdit* bareLineEdit(const QString& hint, QWidget* parent) {
  auto* e = new QLineEdit(parent);
  e->setFrame(false);
  e->setPlaceholderText(hint);
  e->setFont(kit::kitFont(kit::FontSpec{14}));
  e->setAttribute(Qt::WA_MacShowFocusRect, false);
  QPalette pal = e->palette();
  pal.setColor(QPalette::Base, Qt::transparent);
  const kit::KitStyle s = kit::styleFor(parent);
  pal.setColor(QPalette::Text, s.colors.text);
  pal.setColor(QPalette::PlaceholderText, s.colors.hint);
  e->setPalette(pal);
  return e;
}

QWidget* divider(QWidget* parent) {
  auto* d = new QWidget(parent);
  d->setFixedHeight(1);
  d->setAutoFillBackground(true);
  QPalette pal = d->palette();
  pal.setColor(QPalette::Window, kit::styleFor(parent).colors.menu.divider);
  d->setPalette(pal);
  return d;
}

}  // namespace

// ------------------------------------------------------------------ tag editor

namespace {
constexpr int kHistoryMaxHeight = 120;
}  // namespace

// The history section is built only when there are history tags, so history_ and historyScroll_
// may be used only after a check of history_. The two action buttons are created here but not
// placed in this layout: whoever shows the widget has to put them into its card, as
// showMindMapTagEditDialog does.
MindMapTagEditDialog::MindMapTagEditDialog(QStringList currentTags, QStringList historyTags,
                                           std::function<void(std::optional<QStringList>)> close, QWidget* parent)
    : QWidget(parent), state_(std::move(currentTags), historyTags), close_(std::move(close)) {
  const kit::KitStyle s = kit::styleFor(parent ? parent : this);
  auto* v = new QVBoxLayout(this);
  v->setContentsMargins(0, 0, 0, 0);
  v->setSpacing(10);

  auto* inputRow = new QHBoxLayout();
  inputRow->setSpacing(8);
  auto* frame = new FieldFrame(this);
  frame->setFixedHeight(40);
  auto* fh = new QHBoxLayout(frame);
  fh->setContentsMargins(12, 0, 8, 0);
  input_ = bareLineEdit(QStringLiteral("输入新标签并回车添加..."), frame);
  input_->setObjectName(QStringLiteral("tagInput"));
  fh->addWidget(input_);
  connect(input_, &QLineEdit::returnPressed, this, &MindMapTagEditDialog::submitInput);
  inputRow->addWidget(frame, 1);
  add_ = new PanelButton(QString(), PanelButton::Look::icon, 36, this);
  add_->setGlyph(PanelGlyph::plus);
  add_->setToolTip(QStringLiteral("添加标签"));
  connect(add_, &QAbstractButton::clicked, this, &MindMapTagEditDialog::submitInput);
  inputRow->addWidget(add_);
  v->addLayout(inputRow);

  auto* countRow = new QHBoxLayout();
  count_ = label(QString(), kit::FontSpec{13, 600}, s.colors.textSecondary, this);
  countRow->addWidget(count_, 1);
  clearAll_ = new PanelButton(QStringLiteral("清空全部"), PanelButton::Look::link, 22, this);
  clearAll_->setDanger(true);
  connect(clearAll_, &QAbstractButton::clicked, this, [this] {
    state_.clearAll();
    refresh();
  });
  countRow->addWidget(clearAll_);
  v->addLayout(countRow);

  chipsBox_ = new QWidget(this);
  chips_ = new FlowLayout(chipsBox_);
  v->addWidget(chipsBox_);
  empty_ = label(QStringLiteral("暂无标签，可输入或在下方一键选用历史标签"), kit::FontSpec{13}, s.colors.textCaption, this);
  empty_->setWordWrap(true);
  v->addWidget(empty_);

  if (!state_.historyTags().isEmpty()) {
    v->addWidget(divider(this));
    auto* hh = new QHBoxLayout();
    hh->setSpacing(6);
    hh->addWidget(new GlyphLabel(PanelGlyph::history, 16, s.colors.textCaption, this));
    hh->addWidget(label(QStringLiteral("导图历史标签 (点击一键添加/移除)："), kit::FontSpec{13, 600},
                        s.colors.textSecondary, this), 1);
    v->addLayout(hh);
    auto* scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setMaximumHeight(kHistoryMaxHeight);
    historyScroll_ = scroll;
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->viewport()->setAutoFillBackground(false);
    auto* box = new QWidget();
    box->setAutoFillBackground(false);
    history_ = new FlowLayout(box);
    scroll->setWidget(box);
    makeSeeThrough(scroll);
    v->addWidget(scroll);
  }

  cancel_ = new kit::AppGlassDialogAction(QStringLiteral("取消"), [this] {
    if (close_) close_(std::nullopt);
  });
  save_ = new kit::AppGlassDialogAction(QStringLiteral("确定保存"), [this] { save(); }, true);
  // Comes last because it fills the count, the chips and the history section, which must all exist
  // by then.
  refresh();
}

QList<TagChip*> MindMapTagEditDialog::selectedChips() const {
  QList<TagChip*> out;
  for (int i = 0; i < chips_->count(); ++i) {
    if (auto* c = qobject_cast<TagChip*>(chips_->itemAt(i)->widget())) out.append(c);
  }
  return out;
}

// Empty when no history section was built.
QList<TagChip*> MindMapTagEditDialog::historyChips() const {
  QList<TagChip*> out;
  if (!history_) return out;
  for (int i = 0; i < history_->count(); ++i) {
    if (auto* c = qobject_cast<TagChip*>(history_->itemAt(i)->widget())) out.append(c);
  }
  return out;
}

// The input is cleared only if addTag accepts the text; otherwise it stays in the field for the
// user to change. The refresh runs in both cases.
void MindMapTagEditDialog::submitInput() {
  if (state_.addTag(input_->text())) input_->clear();
  refresh();
}

// Text still in the input is added first, so a tag that was typed but not confirmed with Enter is
// part of the result. Whether addTag accepts it makes no difference to closing.
void MindMapTagEditDialog::save() {
  state_.addTag(input_->text());
  if (close_) close_(state_.selectedTags());
}

// Throws away all chips and builds them anew from state_, so it has to follow every change of the
// selection. It also switches between the chips and the hint for an empty selection.
void MindMapTagEditDialog::refresh() {
  const QStringList& tags = state_.selectedTags();
  count_->setText(QStringLiteral("已添加的标签 (%1)：").arg(tags.size()));
  clearAll_->setVisible(!tags.isEmpty());
  chips_->clear();
  for (int i = 0; i < tags.size(); ++i) {
    auto* chip = new TagChip(tags[i], TagChip::Kind::removable, true, chipsBox_);
    // The chip remembers its position, which holds only until the list changes. With A, B, C,
    // removing B at 1 moves C from 2 to 1; the refresh straight after gives C a new chip with the
    // right index.
    connect(chip, &QAbstractButton::clicked, this, [this, i] {
      state_.removeAt(i);
      refresh();
    });
    chips_->addWidget(chip);
  }
  chipsBox_->setVisible(!tags.isEmpty());
  empty_->setVisible(tags.isEmpty());
  if (history_) {
    history_->clear();
    for (const QString& t : state_.historyTags()) {
      auto* chip = new TagChip(t, TagChip::Kind::selectable, state_.isSelected(t), history_->parentWidget());
      // History chips remember the tag text instead of an index, because the same tag may sit
      // anywhere in the selection or be absent from it.
      connect(chip, &QAbstractButton::clicked, this, [this, t] {
        state_.toggleTag(t);
        refresh();
      });
      history_->addWidget(chip);
    }
    // As tall as the chips need, scrolling past 120.
    const int inner = kit::styleFor(this).metrics.dialog.maxWidth - 40 - 4;
    // The height is worked out from an assumed inner width, since the layout may not have its real
    // width yet. Chips that need 60 give a height of 62; chips that need 150 give 152, which is
    // cut to 120 and scrolls.
    historyScroll_->setFixedHeight(std::min(kHistoryMaxHeight, history_->heightForWidth(inner) + 2));
  }
  // The number of chip lines may have changed, so the surrounding layout is told to ask for the
  // size again.
  updateGeometry();
}

// Saving an empty selection returns an empty list, which means that all tags are to go. Only
// nullopt means that nothing was decided and the topic's tags should stay as they are.
base::Task<std::optional<QStringList>> showMindMapTagEditDialog(QPointer<QWidget> context, QStringList currentTags,
                                                               QStringList historyTags) {
  // A named builder: a capturing lambda made inside the awaited call would not outlive it safely.
  const kit::GlassDialogBuilder builder = [currentTags, historyTags](kit::GlassDialogRoute& route) -> QWidget* {
    const kit::KitStyle s = kit::styleFor(&route);
    QPointer<kit::GlassDialogRoute> r(&route);
    auto* body = new MindMapTagEditDialog(
        currentTags, historyTags,
        [r](std::optional<QStringList> result) {
          // The widget reports its result through this callback and knows nothing of the route.
          // The list travels inside a QVariant and is unpacked after the await.
          if (!r) return;
          if (result) r->close(QVariant(*result));
          else r->close();
        },
        &route);
    auto* title = new QWidget();
    auto* th = new QHBoxLayout(title);
    th->setContentsMargins(0, 0, 0, 0);
    th->setSpacing(8);
    th->addWidget(new GlyphLabel(PanelGlyph::tag, 22, s.colors.primary, title));
    th->addWidget(label(QStringLiteral("管理节点标签"), s.fonts.dialog.title, s.colors.text, title), 1);
    // The card receives the buttons that the body created, so that they sit in its action area
    // while their callbacks still reach the body's state.
    auto* card = new kit::AppGlassAlertDialog(title, body, {body->cancelAction(), body->saveAction()});
    card->setFixedWidth(420);
    body->input()->setFocus();
    return card;
  };
  const std::optional<QVariant> answer = co_await kit::showAppGlassDialog(context, builder, true);
  if (!answer) co_return std::nullopt;
  co_return answer->toStringList();
}

// ------------------------------------------------------------------ overview

namespace {

constexpr int kOverviewWidth = 760;
constexpr int kOverviewHeight = 520;

// A row that reports a click anywhere outside its own buttons.
class ClickRow : public QWidget {
 public:
  // The highlight is fixed for the life of the row. A change of selection shows because refresh()
  // replaces the rows, not because a row is updated.
  ClickRow(std::function<void()> onClick, bool highlighted, QWidget* parent)
      : QWidget(parent), onClick_(std::move(onClick)), highlighted_(highlighted) {
    setCursor(Qt::PointingHandCursor);
    setAttribute(Qt::WA_Hover);
  }

 protected:
  // Buttons inside the row accept their own mouse events, so a click on one does not arrive here.
  // The position check lets the user cancel a press by dragging off the row before letting go.
  void mouseReleaseEvent(QMouseEvent* e) override {
    if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint()) && onClick_) onClick_();
  }
  void paintEvent(QPaintEvent*) override {
    // A plain row paints nothing until the pointer is over it; the enter and leave handlers ask
    // for the repaint that makes the hover fill come and go.
    if (!highlighted_ && !underMouse()) return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const kit::KitStyle s = kit::styleFor(this);
    p.setPen(Qt::NoPen);
    p.setBrush(highlighted_ ? kit::withAlpha(s.colors.primary, s.colors.dark ? 0.25 : 0.12) : s.colors.menu.rowHover);
    p.drawRoundedRect(QRectF(rect()), 10, 10);
  }
  void enterEvent(QEnterEvent*) override { update(); }
  void leaveEvent(QEvent*) override { update(); }

 private:
  std::function<void()> onClick_;
  bool highlighted_;
};

class CountBadge : public QWidget {
 public:
  CountBadge(int n, QWidget* parent) : QWidget(parent), text_(QString::number(n)) {
    setFont(kit::kitFont(kit::FontSpec{11, 700}));
    // The badge grows with its number but is never narrower than 22: digits 7 wide would need 19
    // and get 22, digits 21 wide get 33. The fixed height of 18 with a radius of 9 gives round
    // ends.
    setFixedSize(std::max(22, QFontMetrics(font()).horizontalAdvance(text_) + 12), 18);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const kit::KitStyle s = kit::styleFor(this);
    p.setPen(Qt::NoPen);
    p.setBrush(kit::withAlpha(s.colors.primary, s.colors.dark ? 0.35 : 0.14));
    p.drawRoundedRect(QRectF(rect()), 9, 9);
    p.setPen(s.colors.dark ? s.colors.primary.lighter(150) : s.colors.primary);
    p.setFont(font());
    p.drawText(rect(), Qt::AlignCenter, text_);
  }

 private:
  QString text_;
};

// Empties a list layout, including its trailing stretch, which has no widget. Only widgets placed
// directly in the box are removed, so each row has to be a single widget.
void clearBox(QVBoxLayout* box) {
  while (QLayoutItem* item = box->takeAt(0)) {
    if (QWidget* w = item->widget()) {
      // A refresh is often started by a click on one of these very rows, whose handler is still
      // running. deleteLater() keeps the row alive until control is back in the event loop, and
      // hide() takes it off the screen in the meantime.
      w->hide();
      w->deleteLater();
    }
    delete item;
  }
}

QScrollArea* bareScroll(QWidget* parent) {
  auto* scroll = new QScrollArea(parent);
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setWidgetResizable(true);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  scroll->viewport()->setAutoFillBackground(false);
  return scroll;
}

}  // namespace

// Builds a fixed frame: the header, the searchable tag list on the left and the topics of the
// chosen tag on the right. Each pane holds both a list and an empty notice in the same column, and
// refresh() shows one of the two. The lists stay empty until rebuild() at the end reads the map.
MindMapTagsOverviewDialog::MindMapTagsOverviewDialog(TagsOverviewCallbacks callbacks, std::function<void()> close,
                                                     QWidget* parent)
    : QWidget(parent), callbacks_(std::move(callbacks)), close_(std::move(close)) {
  setFixedSize(kOverviewWidth, kOverviewHeight);
  const kit::KitStyle s = kit::styleFor(parent ? parent : this);
  auto* card = new richtext::FrostedCard(s.metrics.dialog.radius, this);
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  outer->addWidget(card);
  auto* v = new QVBoxLayout(card);
  v->setContentsMargins(22, 18, 18, 18);
  v->setSpacing(14);

  // Header.
  auto* header = new QHBoxLayout();
  header->setSpacing(10);
  header->addWidget(new GlyphLabel(PanelGlyph::bookmark, 26, s.colors.primary, card), 0, Qt::AlignTop);
  auto* titles = new QVBoxLayout();
  titles->setSpacing(2);
  titles->addWidget(label(QStringLiteral("标签总览"), s.fonts.dialog.title, s.colors.text, card));
  counts_ = label(QString(), kit::FontSpec{12}, s.colors.textCaption, card);
  titles->addWidget(counts_);
  header->addLayout(titles, 1);
  auto* closeBtn = new PanelButton(QString(), PanelButton::Look::icon, 30, card);
  closeBtn->setGlyph(PanelGlyph::close);
  closeBtn->setToolTip(QStringLiteral("关闭"));
  connect(closeBtn, &QAbstractButton::clicked, this, [this] {
    if (close_) close_();
  });
  closeButton_ = closeBtn;
  header->addWidget(closeBtn, 0, Qt::AlignTop);
  v->addLayout(header);
  v->addWidget(divider(card));

  auto* panes = new QHBoxLayout();
  panes->setSpacing(14);
  // Left pane.
  auto* left = new QWidget(card);
  left->setFixedWidth(240);
  auto* lv = new QVBoxLayout(left);
  lv->setContentsMargins(0, 0, 0, 0);
  lv->setSpacing(8);
  auto* frame = new FieldFrame(left);
  frame->setFixedHeight(36);
  auto* fh = new QHBoxLayout(frame);
  fh->setContentsMargins(10, 0, 6, 0);
  fh->setSpacing(6);
  fh->addWidget(new GlyphLabel(PanelGlyph::search, 16, s.colors.textCaption, frame));
  search_ = bareLineEdit(QStringLiteral("搜索标签..."), frame);
  search_->setObjectName(QStringLiteral("tagSearch"));
  fh->addWidget(search_, 1);
  auto* clear = new PanelButton(QString(), PanelButton::Look::icon, 22, frame);
  clear->setGlyph(PanelGlyph::close);
  clear->setToolTip(QStringLiteral("清除"));
  clearSearch_ = clear;
  // Clearing the field emits textChanged, and the handler below updates the query and the lists.
  // No separate refresh is needed here.
  connect(clear, &QAbstractButton::clicked, this, [this] { search_->clear(); });
  fh->addWidget(clear);
  connect(search_, &QLineEdit::textChanged, this, [this](const QString& t) {
    state_.setSearchQuery(t);
    refresh();
  });
  lv->addWidget(frame);
  auto* leftScroll = bareScroll(left);
  leftScroll_ = leftScroll;
  auto* leftBox = new QWidget();
  tagList_ = new QVBoxLayout(leftBox);
  tagList_->setContentsMargins(0, 0, 4, 0);
  tagList_->setSpacing(2);
  leftScroll->setWidget(leftBox);
  makeSeeThrough(leftScroll);
  lv->addWidget(leftScroll, 1);
  leftEmpty_ = label(QStringLiteral("无匹配标签"), kit::FontSpec{13}, s.colors.textCaption, left);
  leftEmpty_->setAlignment(Qt::AlignCenter);
  lv->addWidget(leftEmpty_, 1);
  panes->addWidget(left);

  auto* vline = new QWidget(card);
  vline->setFixedWidth(1);
  vline->setAutoFillBackground(true);
  QPalette pal = vline->palette();
  pal.setColor(QPalette::Window, s.colors.menu.divider);
  vline->setPalette(pal);
  panes->addWidget(vline);

  // Right pane.
  auto* right = new QWidget(card);
  auto* rv = new QVBoxLayout(right);
  rv->setContentsMargins(0, 0, 0, 0);
  rv->setSpacing(8);
  rightTitle_ = label(QString(), kit::FontSpec{14, 600}, s.colors.text, right);
  rightTitle_->setWordWrap(true);
  rv->addWidget(rightTitle_);
  rightDivider_ = divider(right);
  rv->addWidget(rightDivider_);
  rightScroll_ = bareScroll(right);
  auto* rightBox = new QWidget();
  nodeList_ = new QVBoxLayout(rightBox);
  nodeList_->setContentsMargins(0, 0, 6, 0);
  nodeList_->setSpacing(8);
  rightScroll_->setWidget(rightBox);
  makeSeeThrough(rightScroll_);
  rv->addWidget(rightScroll_, 1);
  rightEmpty_ = new QWidget(right);
  auto* ev = new QVBoxLayout(rightEmpty_);
  ev->addStretch(1);
  auto* icon = new GlyphLabel(PanelGlyph::tag, 40, s.colors.textFaint, rightEmpty_);
  ev->addWidget(icon, 0, Qt::AlignHCenter);
  auto* none = label(QStringLiteral("暂无节点数据"), kit::FontSpec{14}, s.colors.textCaption, rightEmpty_);
  ev->addWidget(none, 0, Qt::AlignHCenter);
  ev->addStretch(1);
  rv->addWidget(rightEmpty_, 1);
  panes->addWidget(right, 1);
  v->addLayout(panes, 1);

  rebuild();
}

// Rows are recognised by their accessible name, which refresh() sets to the tag. The stretch at
// the end has no widget and is passed over, and replaced rows no longer count because clearBox()
// has taken them out of the layout.
QList<QWidget*> MindMapTagsOverviewDialog::tagRows() const {
  QList<QWidget*> out;
  for (int i = 0; i < tagList_->count(); ++i) {
    if (QWidget* w = tagList_->itemAt(i)->widget(); w && !w->accessibleName().isEmpty()) out.append(w);
  }
  return out;
}

// Works like tagRows(), but here the accessible name holds the node id, not the visible text.
QList<QWidget*> MindMapTagsOverviewDialog::nodeRows() const {
  QList<QWidget*> out;
  for (int i = 0; i < nodeList_->count(); ++i) {
    if (QWidget* w = nodeList_->itemAt(i)->widget(); w && !w->accessibleName().isEmpty()) out.append(w);
  }
  return out;
}

// Reads the whole map again, whereas refresh() only redraws what state_ already holds. Use this
// one after the map has changed. Without a trees callback the overview is built from empty trees.
void MindMapTagsOverviewDialog::rebuild() {
  state_.rebuild(callbacks_.trees ? callbacks_.trees() : MapTrees{});
  refresh();
}

void MindMapTagsOverviewDialog::selectTag(const QString& tag) {
  state_.selectTag(tag);
  refresh();
}

void MindMapTagsOverviewDialog::removeFromNode(const QString& nodeId) {
  if (!state_.selectedTag()) return;
  // A copy, because the callback changes the map and rebuild() then changes the state that the
  // selected tag is read from.
  const QString tag = *state_.selectedTag();
  // The editor removes the entry and records the undo step; the dialog only reads again.
  if (callbacks_.onRemoveTagFromNode) callbacks_.onRemoveTagFromNode(nodeId, tag);
  rebuild();
}

void MindMapTagsOverviewDialog::jumpTo(const QString& nodeId) {
  // The callback is copied before closing, so that the call after close_() does not have to read
  // it from a dialog that may be on its way out. Closing comes first, so the jump is made after
  // the overview has been told to go.
  const auto jump = callbacks_.onJumpToNode;
  if (close_) close_();
  if (jump) jump(nodeId);
}

// The tag is taken by value because the coroutine waits for an answer, and the row whose click
// started it may be replaced meanwhile. The count in the question is taken before the wait, and
// the entry pointer is not used after it.
base::Task<> MindMapTagsOverviewDialog::confirmDeleteTagGlobally(QString tag) {
  const TagEntry* e = state_.entry(tag);
  const int n = e ? static_cast<int>(e->items.size()) : 0;
  const QString text = QStringLiteral("确定要从全图中彻底删除「%1」标签吗？\n将从当前 %2 个主题节点中移除此标签。").arg(tag).arg(n);
  QPointer<MindMapTagsOverviewDialog> self(this);
  const kit::GlassDialogBuilder builder = [text](kit::GlassDialogRoute& route) -> QWidget* {
    QPointer<kit::GlassDialogRoute> r(&route);
    auto* cancel = new kit::AppGlassDialogAction(QStringLiteral("取消"), [r] {
      if (r) r->close(QVariant(false));
    });
    auto* del = new kit::AppGlassDialogAction(
        QStringLiteral("删除"),
        [r] {
          if (r) r->close(QVariant(true));
        },
        false, true);
    return new kit::AppGlassAlertDialog(QStringLiteral("彻底删除标签"), text, {cancel, del});
  };
  const std::optional<QVariant> answer = co_await kit::showAppGlassDialog(this, builder, true);
  // The overview itself may be destroyed while the question is open, so self is tested before any
  // member is touched. A dismissed question and a no both leave the map unchanged.
  if (!self || !answer || !answer->toBool()) co_return;
  if (callbacks_.onDeleteTagGlobally) callbacks_.onDeleteTagGlobally(tag);
  // The selection is dealt with before the rebuild, so that the right pane is not filled for the
  // tag that was just deleted.
  state_.clearSelectionIf(tag);
  rebuild();
}

// Rebuilds both lists from state_ without reading the map. Typing in the search field, choosing a
// tag and rebuild() all end here, so whatever depends on the query or the selection has to be set
// in this method.
void MindMapTagsOverviewDialog::refresh() {
  const kit::KitStyle s = kit::styleFor(this);
  counts_->setText(QStringLiteral("共统计到 %1 个标签，关联 %2 个节点引用").arg(state_.tagCount()).arg(state_.occurrenceCount()));
  clearSearch_->setVisible(!state_.searchQuery().isEmpty());

  clearBox(tagList_);
  const QStringList tags = state_.filteredTags();
  for (const QString& tag : tags) {
    // An empty selection equals no tag, so no row is highlighted then.
    const bool selected = state_.selectedTag() == tag;
    auto* row = new ClickRow([this, tag] { selectTag(tag); }, selected, tagList_->parentWidget());
    row->setAccessibleName(tag);
    row->setFixedHeight(38);
    auto* h = new QHBoxLayout(row);
    h->setContentsMargins(10, 0, 4, 0);
    h->setSpacing(8);
    h->addWidget(new GlyphLabel(PanelGlyph::tag, 16, selected ? s.colors.primary : s.colors.textCaption, row));
    auto* name = label(QString(), kit::FontSpec{14, selected ? 700 : 400}, s.colors.text, row);
    const QFontMetrics fm(name->font());
    // Shrinks to 80 % of the size before it cuts the tag.
    QFont f = name->font();
    // What the tag text may take of the 240-wide pane after the margin, the glyph, the spacing and
    // the controls on the right: 128 pixels. Change it together with the row's margins and the
    // pane's width.
    const int room = 240 - 10 - 16 - 8 - 30 - 28 - 20;
    // The step is half a pixel but the size is cut to a whole number, so a long tag is tried at
    // 14, 13, 13, 12, 12 and 11, and the loop ends when px reaches 11. A tag still wider than the
    // room at 11 is elided below; the tooltip keeps it in full.
    for (double px = 14; px > 14 * 0.8 && QFontMetrics(f).horizontalAdvance(tag) > room; px -= 0.5) f.setPixelSize(int(px));
    name->setFont(f);
    name->setText(QFontMetrics(f).elidedText(tag, Qt::ElideRight, room));
    name->setToolTip(kit::plainToolTip(tag));
    h->addWidget(name, 1);
    const TagEntry* e = state_.entry(tag);
    h->addWidget(new CountBadge(e ? static_cast<int>(e->items.size()) : 0, row));
    auto* del = new PanelButton(QString(), PanelButton::Look::icon, 26, row);
    del->setGlyph(PanelGlyph::close);
    del->setDanger(true);
    del->setToolTip(QStringLiteral("在全图中彻底删除此标签"));
    del->setObjectName(QStringLiteral("deleteTag"));
    // The confirmation waits for the user, so it is started as a task and the click handler
    // returns at once.
    connect(del, &QAbstractButton::clicked, this, [this, tag] { tasks_.spawn(confirmDeleteTagGlobally(tag)); });
    h->addWidget(del);
    tagList_->addWidget(row);
  }
  // Keeps a short list at the top of the pane. clearBox() removes the stretch along with the rows,
  // so it has to be added again on every refresh.
  tagList_->addStretch(1);
  leftScroll_->setVisible(!tags.isEmpty());
  leftEmpty_->setVisible(tags.isEmpty());

  clearBox(nodeList_);
  const std::vector<TagNodeItem> items = state_.selectedItems();
  // Both conditions matter: with no tag chosen, or with a chosen tag that no topic carries any
  // more, the right pane shows its empty notice.
  const bool hasItems = state_.selectedTag() && !items.empty();
  rightTitle_->setVisible(hasItems);
  rightDivider_->setVisible(hasItems);
  rightScroll_->setVisible(hasItems);
  rightEmpty_->setVisible(!hasItems);
  if (hasItems) {
    const QString tag = *state_.selectedTag();
    rightTitle_->setText(QStringLiteral("拥有「%1」标签的主题节点 (%2)，点击直达：").arg(tag).arg(items.size()));
    for (const TagNodeItem& item : items) {
      // The id is copied into the handlers because items is a local list that is gone by the time
      // the user clicks.
      const QString id = item.nodeId;
      auto* row = new ClickRow([this, id] { jumpTo(id); }, false, nodeList_->parentWidget());
      row->setAccessibleName(id);
      auto* h = new QHBoxLayout(row);
      h->setContentsMargins(12, 8, 8, 8);
      h->setSpacing(8);
      auto* texts = new QVBoxLayout();
      texts->setSpacing(2);
      if (!item.path.isEmpty()) {
        auto* path = label(QString(), kit::FontSpec{11}, s.colors.textCaption, row);
        path->setText(QFontMetrics(path->font()).elidedText(item.path, Qt::ElideRight, 300));
        path->setToolTip(kit::plainToolTip(item.path));
        texts->addWidget(path);
      }
      const QString shown = item.text.trimmed().isEmpty() ? TagsOverviewState::blankLabel() : item.text.trimmed();
      richtext::TextStyle ts;
      ts.font = kit::kitFont(kit::FontSpec{14, 500});
      ts.color = s.colors.text;
      auto* text = new richtext::MindMapNodeTextView(shown, ts, {}, nullptr, row);
      texts->addWidget(text);
      h->addLayout(texts, 1);
      auto* remove = new PanelButton(QStringLiteral("移除标签"), PanelButton::Look::outlined, 24, row);
      remove->setDanger(true);
      remove->setToolTip(QStringLiteral("从此主题节点移除「%1」标签").arg(tag));
      remove->setObjectName(QStringLiteral("removeTag"));
      connect(remove, &QAbstractButton::clicked, this, [this, id] { removeFromNode(id); });
      h->addWidget(remove, 0, Qt::AlignVCenter);
      h->addWidget(new GlyphLabel(PanelGlyph::chevron, 16, s.colors.textCaption, row), 0, Qt::AlignVCenter);
      nodeList_->addWidget(row);
    }
  }
  nodeList_->addStretch(1);
}

// Completes when the overview is closed and returns nothing, because every change has already gone
// through the callbacks by then.
base::Task<> showTagsOverviewDialog(QPointer<QWidget> context, TagsOverviewCallbacks callbacks) {
  kit::GlassDialogOptions options;
  // The alpha 0.38 * 255 is 96.9, which the cast cuts to 96.
  options.barrierColor = QColor(0, 0, 0, static_cast<int>(0.38 * 255));
  options.maxWidth = kOverviewWidth;
  const kit::GlassDialogBuilder builder = [callbacks](kit::GlassDialogRoute& route) -> QWidget* {
    QPointer<kit::GlassDialogRoute> r(&route);
    return new MindMapTagsOverviewDialog(
        callbacks,
        [r] {
          // The overview may ask to close when the route is already gone; the guarded pointer
          // turns that into a no-op.
          if (r) r->close();
        },
        &route);
  };
  co_await kit::showAppGlassDialog(context, builder, options);
}

}  // namespace hz::mindmap
