/*
 * Shows one subject's notes as cards and runs what can be done to them: open, pin, rename, delete,
 * join or leave the review plan. load() waits for the notes and their plan counts, stores them in
 * nodes_ and inReview_, and rebuild() draws the cards from that state. The menu leaves its node in
 * menuNode_, which the commands read when they run. The actions are coroutines that wait on
 * functions from deps_ and hold a QPointer to notice that the page has gone. The back button and
 * the list body built here also serve the subject list page.
 */
#include "library/ui/review_node_list_page.h"

#include "base/async_scope.h"
#include "base/describe_exception.h"
#include "base/log.h"
#include "engine/command_registry.h"
#include "engine/ui/command_menu.h"
#include "engine/ui/navigator.h"
#include "kit/ui/glass_dropdown.h"
#include "kit/ui/page_header.h"
#include "kit/ui/refresh_when_shown.h"
#include "kit/ui/study_card_item.h"
#include "kit/ui/tap_card.h"
#include "kit/ui/widget_style.h"
#include "library/core/review_node_order.h"

#include <QHBoxLayout>
#include <QMenu>
#include <QPointer>
#include <QScrollArea>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace hz::library {

namespace {

// Stands in for an empty chapter title when a note is pinned, deleted or opened. The review and
// rename calls pass the chapter title as it is stored.
const QString kDefaultChapter = QStringLiteral("默认章节");

QString chapterOr(const notes::NodeEntry& n, const QString& fallback) {
  return n.chapterTitle.isEmpty() ? fallback : n.chapterTitle;
}

}  // namespace

// The page is also the connection's context object, so the connection ends with the page and the
// captured pointer cannot outlive it.
QToolButton* reviewBackButton(QWidget* page) {
  auto* back = kit::pageBackButton(page, QStringLiteral("reviewBack"));
  back->setFont(kit::kitFont(24, 500));
  back->setCursor(Qt::PointingHandCursor);
  back->setFixedSize(40, 40);
  kit::followTextColor(back, [](const kit::KitStyle& s) { return s.colors.pageText; });
  QObject::connect(back, &QToolButton::clicked, page, [page] { engine::ui::Navigator::popIfTop(page); });
  return back;
}

// The layout was created on the scroll area's content widget, so that widget is what comes back.
// Valid only on a body filled by buildReviewListBody(), since `list` starts out null.
QWidget* ReviewListBody::cardsParent() const { return list->parentWidget(); }

void ReviewListBody::clear() const { kit::clearLayoutLater(list, 1); }

// Adds the status line first and the scroll area second, so the status sits above the cards. The
// returned struct holds plain pointers: the widgets belong to `page` through Qt's parent chain.
ReviewListBody buildReviewListBody(QWidget* page, QVBoxLayout* column, const QString& statusName,
                                   const std::function<void(QWidget*, std::function<void()>)>& changes,
                                   std::function<void()> reload) {
  ReviewListBody b;
  b.status = kit::sizedLabel(QString(), 15, false, page);
  b.status->setObjectName(statusName);
  b.status->setAlignment(Qt::AlignCenter);
  kit::followTextColor(b.status, [](const kit::KitStyle& s) { return s.colors.textCaption; });
  column->addWidget(b.status);
  auto* scroll = new QScrollArea(page);
  scroll->setFrameShape(QFrame::NoFrame);
  // Lets the content widget follow the viewport's width, so the cards fill the column.
  scroll->setWidgetResizable(true);
  auto* content = new QWidget(scroll);
  b.list = new QVBoxLayout(content);
  b.list->setContentsMargins(0, 8, 0, 8);
  b.list->setSpacing(10);
  // Takes up the spare height so that a few cards stay at the top. It has to remain the last item,
  // because rebuild() inserts its cards from index 0.
  b.list->addStretch(1);
  scroll->setWidget(content);
  column->addWidget(scroll, 1);
  // Without a change source `reload` is dropped, and the list loads again only when the page
  // itself asks for it.
  if (changes) {
    auto* fresh = new kit::RefreshWhenShown(page, std::move(reload));
    changes(page, [fresh] { fresh->changed(); });
  }
  return b;
}

ReviewNodeListPage::ReviewNodeListPage(QString subject, QString kind, Deps deps, QWidget* parent)
    : QWidget(parent),
      subject_(std::move(subject)),
      quiz_(isQuizKind(kind)),
      deps_(std::move(deps)),
      scope_(std::make_unique<base::AsyncScope>(base::AsyncScope::loggingAs(QStringLiteral("[ReviewNodes] ")))) {
  setObjectName(QStringLiteral("ReviewNodeListPage"));
  // Filled in once here because subtitleOf() calls now() without testing it.
  if (!deps_.now) deps_.now = [] { return QDateTime::currentDateTime(); };
  // A missing loader and an empty stored order both end in newest first.
  sort_ = deps_.loadSortOrder ? deps_.loadSortOrder() : QString();
  if (sort_.isEmpty()) sort_ = kSortTimeDesc;
  if (deps_.commands) {
    commands_ = std::make_unique<engine::CommandScope>(*deps_.commands, QStringLiteral("review_nodes"));
    // Ties a command to one of the page's coroutines. menuNode_ is read when the command runs and
    // is passed by value, so the coroutine keeps its own node even if another menu is opened while
    // it waits.
    auto add = [this](const char* id, const QString& label, std::function<bool()> enabled,
                      base::Task<> (ReviewNodeListPage::*work)(notes::NodeEntry)) {
      engine::ui::addMenuCommand(*commands_, id, label, std::move(enabled),
                                 [this, work] { scope_->spawn((this->*work)(menuNode_), this); });
    };
    auto chosen = [this] { return menuChosen_; };
    // `in` is the plan state a command needs in order to be enabled. For a flashcard note already
    // in the plan, plan(true) holds and plan(false) does not, so removing is offered and adding is
    // not. For quizzes both are false.
    auto plan = [this, chosen](bool in) { return [this, chosen, in] { return !quiz_ && chosen() && isInReview(menuNode_) == in; }; };
    // The same idea for the pin: a pinned note enables unpin and disables pin.
    auto pin = [this, chosen](bool pinned) { return [this, chosen, pinned] { return chosen() && menuNode_.isPinned == pinned; }; };
    add("review_node_add_review", QStringLiteral("加入复习库"), plan(false), &ReviewNodeListPage::toggleReview);
    add("review_node_remove_review", QStringLiteral("移出复习库"), plan(true), &ReviewNodeListPage::toggleReview);
    add("review_node_pin", QStringLiteral("置顶"), pin(false), &ReviewNodeListPage::togglePin);
    add("review_node_unpin", QStringLiteral("取消置顶"), pin(true), &ReviewNodeListPage::togglePin);
    add("review_node_rename", QStringLiteral("重命名"), chosen, &ReviewNodeListPage::renameNode);
    add("review_node_delete", QStringLiteral("删除"), chosen, &ReviewNodeListPage::deleteNode);
  }

  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(20, 12, 20, 12);
  auto* bar = new QHBoxLayout();
  title_ = kit::sizedLabel(subject_, 18, true, this);
  title_->setObjectName(QStringLiteral("reviewNodesTitle"));
  kit::followTextColor(title_, [](const kit::KitStyle& s) { return s.colors.pageText; });
  bar->addWidget(reviewBackButton(this));
  bar->addWidget(title_, 1);
  auto* sortLabel = kit::sizedLabel(QStringLiteral("⇅ 排序"), 13, false, this);
  kit::followTextColor(sortLabel, [](const kit::KitStyle& s) { return s.colors.pageText; });
  // The values are the sort keys that setSortOrder() stores and passes to sortReviewNodes(); the
  // labels are for display only.
  sortButton_ = new kit::GlassDropdownButton(
      {{kSortTimeDesc, QStringLiteral("从新到旧 ↓"), std::nullopt, std::nullopt, std::nullopt},
       {kSortTimeAsc, QStringLiteral("从旧到新 ↑"), std::nullopt, std::nullopt, std::nullopt},
       {kSortNameAsc, QStringLiteral("名称正序"), std::nullopt, std::nullopt, std::nullopt},
       {kSortNameDesc, QStringLiteral("名称倒序"), std::nullopt, std::nullopt, std::nullopt}},
      sort_, sortLabel, std::nullopt, {}, this);
  sortButton_->setObjectName(QStringLiteral("reviewNodesSort"));
  connect(sortButton_, &kit::GlassDropdownButton::changed, this, [this](const QVariant& v) { setSortOrder(v.toString()); });
  bar->addWidget(sortButton_);
  column->addLayout(bar);

  // The body comes after the header bar because it appends to the same column. Its status and list
  // are needed before the first rebuild() below.
  body_ = buildReviewListBody(this, column, QStringLiteral("reviewNodesStatus"), deps_.watch,
                              [this] { scope_->spawn(load(), this); });
  status_ = body_.status;
  list_ = body_.list;
  // loading_ starts out true, so this first call shows the loading text and no cards.
  rebuild();
  scope_->spawn(load(), this);
}

ReviewNodeListPage::~ReviewNodeListPage() = default;

bool ReviewNodeListPage::isInReview(const notes::NodeEntry& node) const {
  // Looked up by note name. A name without an entry and a count of 0 both mean that the note is
  // not in the plan.
  const auto it = inReview_.find(node.name);
  return it != inReview_.end() && it->second > 0;
}

// Joins the parts that apply with a dot: the time, if there is one and it gives a text, then the
// plan mark for flashcards. With neither the result is empty.
QString ReviewNodeListPage::subtitleOf(const notes::NodeEntry& node) const {
  QStringList parts;
  if (!node.updatedAt.isEmpty()) {
    const QString t = reviewTimeText(node.updatedAt, deps_.now());
    if (!t.isEmpty()) parts << t;
  }
  if (!quiz_ && isInReview(node)) parts << QStringLiteral("已在复习库");
  return parts.join(QStringLiteral(" · "));
}

// Offers one command of each pair, chosen by the node's present state. The ids must match those
// registered in the constructor.
QStringList ReviewNodeListPage::menuOf(const notes::NodeEntry& node) const {
  QStringList out;
  if (!quiz_) out << (isInReview(node) ? QStringLiteral("review_node_remove_review") : QStringLiteral("review_node_add_review"));
  out << (node.isPinned ? QStringLiteral("review_node_unpin") : QStringLiteral("review_node_pin"));
  out << QStringLiteral("review_node_rename") << QStringLiteral("review_node_delete");
  return out;
}

QMenu* ReviewNodeListPage::nodeMenu(const notes::NodeEntry& node) {
  if (!commands_) return nullptr;
  // Holds a copy of the node, because a load may replace nodes_ while the menu is open.
  return engine::ui::commandMenu(*commands_, menuOf(node), this, [this, node] {
    menuNode_ = node;
    menuChosen_ = true;
  });
}

// Shows the loading state, waits for the data, then shows the result. nodes_ and inReview_ are
// replaced together once both waits have succeeded, so after an exception the earlier list comes
// back.
base::Task<> ReviewNodeListPage::load() {
  QPointer<ReviewNodeListPage> self(this);
  loading_ = true;
  rebuild();
  try {
    std::vector<notes::NodeEntry> nodes;
    if (deps_.loadNodes) nodes = co_await deps_.loadNodes(subject_, quiz_);
    std::map<QString, int> counts;
    if (!quiz_ && deps_.inReviewCounts && self) counts = co_await deps_.inReviewCounts(subject_);
    if (self) {
      // Sorted after the waits with the current sort_, so an order picked during the load is
      // respected.
      sortReviewNodes(nodes, sort_);
      nodes_ = std::move(nodes);
      inReview_ = std::move(counts);
    }
  } catch (...) {
    base::logLine(QStringLiteral("Error fetching review nodes: ") + base::describeException(std::current_exception()));
  }
  // Reached after success and after a logged failure alike, so the loading state ends and loaded()
  // is emitted in both cases.
  if (!self) co_return;
  loading_ = false;
  rebuild();
  Q_EMIT loaded();
}

// Sorts the notes already in memory and redraws; nothing is fetched again. The order is also
// handed to the save function, if there is one.
void ReviewNodeListPage::setSortOrder(const QString& order) {
  sort_ = order;
  sortButton_->setValue(order);
  sortReviewNodes(nodes_, sort_);
  if (deps_.saveSortOrder) deps_.saveSortOrder(order);
  rebuild();
}

// Draws the page anew from loading_, nodes_ and inReview_. Whoever changes one of these has to
// call it for the change to be seen.
void ReviewNodeListPage::rebuild() {
  body_.clear();
  status_->setVisible(loading_ || nodes_.empty());
  status_->setText(loading_ ? QStringLiteral("加载中…") : QStringLiteral("该科目下暂无复习内容"));
  // The cards are already cleared, so during a load the status line stands alone.
  if (loading_) return;
  const QColor theme = kit::styleFor(this).colors.primary;
  int at = 0;
  for (const notes::NodeEntry& node : nodes_) {
    const QString name = node.name.isEmpty() ? QStringLiteral("未命名思维导图") : node.name;
    // The click handler owns a copy of the node, since a reference into nodes_ would dangle once a
    // load replaces the vector.
    auto* card = new kit::StudyCardItem((node.isPinned ? QStringLiteral("📌 ") : QString()) + name,
                                        quiz_ ? QStringLiteral("✎") : QStringLiteral("🗂"), theme,
                                        [this, node] { scope_->spawn(open(node), this); }, body_.cardsParent());
    card->setAccessibleName(name);
    card->setSubtitle(subtitleOf(node));
    card->setHighlighted(node.isPinned);
    auto* more = new QToolButton(card);
    more->setObjectName(QStringLiteral("reviewNodeMore"));
    more->setText(QStringLiteral("⋯"));
    more->setAutoRaise(true);
    more->setToolTip(QStringLiteral("更多"));
    kit::followTextColor(more, [](const kit::KitStyle& s) { return s.colors.text; });
    connect(more, &QToolButton::clicked, this, [this, more, node] {
      // Opens the menu at the button's lower left corner. There is no menu when the page was made
      // without a command registry.
      if (QMenu* menu = nodeMenu(node)) menu->popup(more->mapToGlobal(QPoint(0, more->height())));
    });
    card->addTrailing(more);
    // Counts up from 0, which keeps the cards in the order of nodes_ and ahead of the closing
    // stretch.
    list_->insertWidget(at++, card);
  }
}

base::Task<> ReviewNodeListPage::toggleReview(notes::NodeEntry node) {
  QPointer<ReviewNodeListPage> self(this);
  // The direction is fixed before the wait, so the message afterwards matches what was asked for
  // even if the counts change meanwhile.
  const bool add = !isInReview(node);
  try {
    // Thrown inside the try block so that a missing function takes the same path as a failed call:
    // a log line and an error message.
    if (!deps_.setInReview) throw std::runtime_error("no card store");
    const int n = co_await deps_.setInReview(subject_, node.chapterTitle, node.name, add);
    if (!self) co_return;
    // The count matters only when adding: 3 reports three cards added, while 0 tells the user that
    // the note has no cards to review yet.
    if (!add) toast(QStringLiteral("已移出复习库，复习进度会保留"), kit::ToastKind::Success);
    else if (n > 0) toast(QStringLiteral("已加入复习库（%1 张）").arg(n), kit::ToastKind::Success);
    else toast(QStringLiteral("该内容暂无可复习的闪卡，请先在笔记或导图中添加卡片"), kit::ToastKind::Error);
  } catch (...) {
    base::logLine(QStringLiteral("Error switching review plan: ") + base::describeException(std::current_exception()));
    if (self) toast(QStringLiteral("操作失败，请重试"), kit::ToastKind::Error);
  }
  // Also runs after a failure, so the card shows what the store now holds.
  if (self) co_await load();
}

base::Task<> ReviewNodeListPage::togglePin(notes::NodeEntry node) {
  QPointer<ReviewNodeListPage> self(this);
  if (!deps_.setPinned) co_return;
  bool stored = false;
  try {
    // Asks for the opposite of the flag in the copied node. The list loads again only if the store
    // reports the change as written.
    stored = co_await deps_.setPinned(subject_, chapterOr(node, kDefaultChapter), node.name, !node.isPinned);
  } catch (...) {
    base::logLine(QStringLiteral("Error pinning review node: ") + base::describeException(std::current_exception()));
    if (self) toast(QStringLiteral("操作失败，请重试"), kit::ToastKind::Error);
  }
  if (self && stored) co_await load();
}

base::Task<> ReviewNodeListPage::renameNode(notes::NodeEntry node) {
  QPointer<ReviewNodeListPage> self(this);
  if (!deps_.hooks.askText || !deps_.rename) co_return;
  const auto answer =
      co_await deps_.hooks.askText(this, QStringLiteral("重命名"), QStringLiteral("输入新名称"), node.name, QStringLiteral("确定"));
  // Cancelled, left empty or unchanged: the rename ends here without a message.
  if (!self || !answer || answer->isEmpty() || *answer == node.name) co_return;
  // Starts as failed, so an exception below leads to the failure message in the switch.
  notes::RenameContentResult result = notes::RenameContentResult::failed;
  try {
    // The new title comes before the old one. Both are strings, so the compiler would not notice a
    // swap.
    result = co_await deps_.rename(subject_, node.chapterTitle, *answer, node.name);
  } catch (...) {
    base::logLine(QStringLiteral("Error renaming review node: ") + base::describeException(std::current_exception()));
  }
  if (!self) co_return;
  switch (result) {
    case notes::RenameContentResult::success:
      toast(QStringLiteral("重命名成功"), kit::ToastKind::Success);
      co_await load();
      break;
    case notes::RenameContentResult::conflict:
      toast(QStringLiteral("已存在名为「%1」的导图，请换一个名字").arg(*answer), kit::ToastKind::Error);
      break;
    default: toast(QStringLiteral("重命名失败，请重试"), kit::ToastKind::Error);
  }
}

base::Task<> ReviewNodeListPage::deleteNode(notes::NodeEntry node) {
  QPointer<ReviewNodeListPage> self(this);
  if (!deps_.hooks.confirm || !deps_.remove) co_return;
  const bool yes = co_await deps_.hooks.confirm(
      this, QStringLiteral("确认删除"), QStringLiteral("确定要删除 \"%1\" 吗？此操作不可撤销。").arg(node.name), QStringLiteral("删除"));
  if (!self || !yes) co_return;
  // Stays false when the call throws, which makes an exception and a refusal end in the same
  // message.
  bool removed = false;
  try {
    removed = co_await deps_.remove(subject_, chapterOr(node, kDefaultChapter), node.name);
  } catch (...) {
    base::logLine(QStringLiteral("Error deleting review node: ") + base::describeException(std::current_exception()));
  }
  if (!self) co_return;
  // A deletion that did not happen says so rather than leaving the note in the list unexplained.
  if (!removed) toast(QStringLiteral("删除失败，请重试"), kit::ToastKind::Error);
  co_await load();
}

base::Task<> ReviewNodeListPage::open(notes::NodeEntry node) {
  QPointer<ReviewNodeListPage> self(this);
  if (!deps_.openDetail) co_return;
  std::unique_ptr<QWidget> page;
  try {
    page = co_await deps_.openDetail(subject_, chapterOr(node, kDefaultChapter), node.name, quiz_);
  } catch (...) {
    base::logLine(QStringLiteral("Error opening review node: ") + base::describeException(std::current_exception()));
  }
  // A page nobody takes (the list went meanwhile, or there is nowhere to push) goes with `page`.
  if (!page || !self) co_return;
  // Back on the list, counts and times are fresh.
  // Queued: when the list goes down with the page (the window closing), nothing loads.
  connect(page.get(), &QObject::destroyed, this, [this] { QTimer::singleShot(0, this, [this] { scope_->spawn(load(), this); }); });
  // Ownership passes to the push hook here. Without a hook the unique_ptr deletes the page on
  // return.
  if (deps_.hooks.push) deps_.hooks.push(page.release());
}

// Silent when no toast hook was given, so callers need not check.
void ReviewNodeListPage::toast(const QString& text, kit::ToastKind kind) {
  if (deps_.hooks.toast) deps_.hooks.toast(text, kind);
}

}  // namespace hz::library
