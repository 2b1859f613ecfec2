/*
 * Shows the question sets stored for one map or reading space, and lets the user play, delete or
 * add to them. load optionally merges the cloud copy, reads the sets from the local bank into
 * sets_, then rebuilds the cards and picks the view. Playing, deleting and loading are coroutines
 * spawned in scope_; those that wait hold a QPointer to the dialog and check it before touching
 * members again. showQuizHistoryDialog creates the dialog inside a glass route and supplies the
 * close function that the buttons use.
 */
#include "quiz/ui/quiz_history_dialog.h"

#include "base/describe_exception.h"
#include "base/log.h"
#include "kit/ui/box_look.h"
#include "kit/ui/kit_paint.h"
#include "kit/ui/tap_card.h"
#include "kit/ui/fit_text.h"
#include "kit/ui/glass_dialog.h"
#include "kit/ui/widget_style.h"
#include "quiz/core/quiz_service.h"
#include "quiz/ui/quiz_pages.h"
#include "seams/core/not_available.h"

#include <QDateTime>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace hz::quiz {


namespace {

// The chapter title that marks a reading space; the header line then names a reading space instead
// of a map.
const QString kHistoryReadingSpace = QStringLiteral("资料研读");

QFrame* historyDivider(QWidget* parent) {
  auto* d = new QFrame(parent);
  d->setObjectName(QStringLiteral("historyDivider"));
  d->setFixedHeight(1);
  kit::BoxLook look;
  look.fill = [](const kit::KitStyle& st) { return st.colors.textFaint; };
  kit::useBoxLook(d, look);
  return d;
}

void historyToolButton(QToolButton* b) {
  kit::useFlatTextButton(b);
  b->setFont(kit::kitFont(15));
}

void historyFilledButton(QPushButton* b) {
  kit::useFilledButton(b, [](const kit::KitStyle& st) { return st.colors.primary; }, 16, QMargins(18, 7, 18, 7));
  kit::setFontWeight(b, QFont::DemiBold);
}

// The kit's glass route that shows `w`, if any.
kit::GlassRoute* historyRouteOf(QWidget* w) {
  // Starts at the widget itself and climbs through its parents. Null means the widget is not shown
  // in a glass route.
  for (QObject* o = w; o; o = o->parent())
    if (auto* r = qobject_cast<kit::GlassRoute*>(o)) return r;
  return nullptr;
}

}  // namespace

// Guesses the kind of a set from its name and prompt, testing multiple choice first, then case,
// with single choice as the rest. A name holding both 多选 and 病例 is therefore 多选题. "Multi" is
// matched in the name in either letter case.
QuizSetBadge quizSetBadge(const QString& name, const std::optional<QString>& customPrompt) {
  const QString prompt = customPrompt.value_or(QString()).toLower();
  if (name.contains(QStringLiteral("多选")) || name.toLower().contains(QStringLiteral("multi")) ||
      prompt.contains(QStringLiteral("多选")))
    return {QStringLiteral("多选题"), QColor(0x8B, 0x5C, 0xF6), QStringLiteral("☑")};
  // Single choice is what remains when none of the case words is found. 案例 counts in the name
  // alone, 病例 in the name or the prompt: a set named 急诊案例 gets the 病例题 badge.
  if (!name.contains(QStringLiteral("病例")) && !name.contains(QStringLiteral("案例")) &&
      !prompt.contains(QStringLiteral("病例")))
    return {QStringLiteral("单选题"), QColor(0x02, 0x84, 0xC7), QStringLiteral("◉")};
  return {QStringLiteral("病例题"), QColor(0xF5, 0x9E, 0x0B), QStringLiteral("⚕")};
}

// A time of zero or less counts as not set and reads 刚刚; others are milliseconds since the epoch,
// shown in local time.
QString quizSetTime(qint64 createdAtMs) {
  if (createdAtMs < 1) return QStringLiteral("刚刚");
  return QDateTime::fromMSecsSinceEpoch(createdAtMs).toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm"));
}

// Builds header, body and footer, then starts the first load. The widgets must all exist by then,
// since refreshView and rebuildCards use the body, the list and the footer.
QuizHistoryDialog::QuizHistoryDialog(QString nodeTitle, QString bookTitle, QString chapterTitle,
                                     std::function<void()> onGenerateNew, Deps deps, QWidget* parent)
    : QWidget(parent),
      nodeTitle_(std::move(nodeTitle)),
      bookTitle_(std::move(bookTitle)),
      chapterTitle_(std::move(chapterTitle)),
      onGenerateNew_(std::move(onGenerateNew)),
      deps_(std::move(deps)) {
  setObjectName(QStringLiteral("QuizHistoryDialog"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);

  // Header.
  auto* header = new QHBoxLayout();
  header->setContentsMargins(20, 16, 12, 12);
  header->setSpacing(10);
  auto* icon = kit::sizedLabel(QStringLiteral("📝"), 24, false, this);
  auto* titles = new QVBoxLayout();
  auto* titleRow = new QHBoxLayout();
  titleRow->setSpacing(8);
  titleRow->addWidget(kit::sizedLabel(QStringLiteral("资料专属题库"), 17, true, this));
  auto* tag = kit::sizedLabel(QStringLiteral("历史命题"), 10, true, this);
  tag->setObjectName(QStringLiteral("historyTag"));
  {
    kit::BoxLook look;
    look.fill = [](const kit::KitStyle& st) { return st.colors.subtle; };
    look.text = [](const kit::KitStyle& st) { return st.colors.primary; };
    look.radius = 6;
    look.padding = QMargins(6, 2, 6, 2);
    kit::useBoxLook(tag, look);
  }
  titleRow->addWidget(tag, 0, Qt::AlignVCenter);
  titleRow->addStretch(1);
  titles->addLayout(titleRow);
  // The fallback is for display alone. nodeTitle_ stays as given, because load looks the sets up
  // by it.
  const QString mapTitle = nodeTitle_.trimmed().isEmpty() ? QStringLiteral("医学资料库") : nodeTitle_;
  spaceLine_ = kit::sizedLabel((chapterTitle_ == kHistoryReadingSpace ? QStringLiteral("所属研读空间：") : QStringLiteral("所属导图：")) + mapTitle,
                          12, false, this);
  spaceLine_->setObjectName(QStringLiteral("historySpace"));
  // The title is free text: without this, QLabel would guess the format and could render markup
  // found in it.
  spaceLine_->setTextFormat(Qt::PlainText);
  titles->addWidget(spaceLine_);
  refresh_ = new QToolButton(this);
  refresh_->setObjectName(QStringLiteral("historyRefresh"));
  refresh_->setText(QStringLiteral("⟳"));
  refresh_->setToolTip(QStringLiteral("刷新试题列表"));
  historyToolButton(refresh_);
  connect(refresh_, &QToolButton::clicked, this, [this] { reload(true); });
  close_ = new QToolButton(this);
  close_->setObjectName(QStringLiteral("historyClose"));
  close_->setText(QStringLiteral("✕"));
  close_->setToolTip(QStringLiteral("关闭"));
  historyToolButton(close_);
  connect(close_, &QToolButton::clicked, this, [this] {
    if (deps_.close) deps_.close();
  });
  header->addWidget(icon, 0, Qt::AlignTop);
  header->addLayout(titles, 1);
  header->addWidget(refresh_, 0, Qt::AlignTop);
  header->addWidget(close_, 0, Qt::AlignTop);
  column->addLayout(header);
  column->addWidget(historyDivider(this));

  // Body: loading, empty view or the list.
  body_ = new QStackedWidget(this);
  auto* loading = kit::sizedLabel(QStringLiteral("加载中…"), 14, false, body_);
  loading->setAlignment(Qt::AlignCenter);
  loadingView_ = loading;
  emptyView_ = new QWidget(body_);
  emptyView_->setObjectName(QStringLiteral("historyEmpty"));
  auto* ev = new QVBoxLayout(emptyView_);
  ev->setContentsMargins(32, 24, 32, 24);
  ev->addStretch(1);
  auto* emptyIcon = kit::sizedLabel(QStringLiteral("📋"), 40, false, emptyView_);
  emptyIcon->setAlignment(Qt::AlignCenter);
  auto* emptyHeading = kit::sizedLabel(QStringLiteral("当前空间暂无历史试题卷"), 16, true, emptyView_);
  emptyHeading->setAlignment(Qt::AlignCenter);
  auto* emptyText = kit::sizedLabel(QStringLiteral("您可以随时点击下方「AI 智能出题」，芮可将基于收录的资料与知识重点，自动生成专属的单选、多选与临床案例试题。"),
                               12, false, emptyView_);
  emptyText->setWordWrap(true);
  emptyText->setAlignment(Qt::AlignCenter);
  emptyNew_ = new QPushButton(QStringLiteral("立即 AI 命题"), emptyView_);
  emptyNew_->setObjectName(QStringLiteral("historyEmptyNew"));
  historyFilledButton(emptyNew_);
  connect(emptyNew_, &QPushButton::clicked, this, [this] { generateNew(); });
  ev->addWidget(emptyIcon);
  ev->addWidget(emptyHeading);
  ev->addWidget(emptyText);
  ev->addWidget(emptyNew_, 0, Qt::AlignCenter);
  ev->addStretch(1);
  auto* scroll = new QScrollArea(body_);
  scroll->setObjectName(QStringLiteral("historyList"));
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  listHost_ = new QWidget(scroll);
  listLayout_ = new QVBoxLayout(listHost_);
  listLayout_->setContentsMargins(16, 12, 16, 12);
  listLayout_->setSpacing(10);
  scroll->setWidget(listHost_);
  kit::useTransparentScroll(scroll);
  // The order fixes the page numbers: loading is 0, empty is 1 and the list is 2, the index
  // refreshView uses.
  body_->addWidget(loadingView_);
  body_->addWidget(emptyView_);
  body_->addWidget(scroll);
  column->addWidget(body_, 1);
  column->addWidget(historyDivider(this));

  // Footer.
  auto* footer = new QHBoxLayout();
  footer->setContentsMargins(20, 10, 16, 12);
  footer_ = kit::sizedLabel(QString(), 12, false, this);
  footer_->setObjectName(QStringLiteral("historyFooter"));
  new_ = new QPushButton(QStringLiteral("新出一套题"), this);
  new_->setObjectName(QStringLiteral("historyNew"));
  historyFilledButton(new_);
  connect(new_, &QPushButton::clicked, this, [this] { generateNew(); });
  footer->addWidget(footer_, 1);
  footer->addWidget(new_);
  column->addLayout(footer);

  // Gives the footer its first text and picks a page before the load has anything to show.
  refreshView();
  reload(true);
}

QuizHistoryDialog::~QuizHistoryDialog() = default;

// Picks the dialog's size from the window's, with a wide and a narrow layout split at 700. A 1000
// by 800 window gives 680 by 576, as 650 is raised to the minimum width. A 400 by 600 window gives
// 368 by 480. The minimum holds even for a smaller window: a width of 300 still gives 320.
QSize QuizHistoryDialog::sizeFor(QSize window) {
  const double w = window.width();
  const double h = window.height();
  if (w >= 700)
    return {static_cast<int>(std::clamp(0.65 * w, 680.0, 840.0)), static_cast<int>(std::clamp(0.72 * h, 520.0, 680.0))};
  return {static_cast<int>(std::clamp(w - 32, 320.0, 500.0)), static_cast<int>(std::clamp(0.8 * h, 460.0, 680.0))};
}

void QuizHistoryDialog::paintEvent(QPaintEvent*) {
  QPainter p(this);
  kit::paintDialogCard(p, this, 20);
}

void QuizHistoryDialog::toast(const QString& text, kit::ToastKind kind) {
  if (deps_.toast) deps_.toast(text, kind);
}

void QuizHistoryDialog::reload(bool withCloud) { scope_.spawn(load(withCloud)); }

// Shows the loading view, merges the cloud if asked, then reads the local bank. The read comes
// after the merge so that the list includes what the merge brought in.
base::Task<> QuizHistoryDialog::load(bool withCloud) {
  QPointer<QuizHistoryDialog> self(this);
  loading_ = true;
  refreshView();
  if (withCloud) {
    // A failed merge leaves the local sets; it says nothing.
    try {
      // A merge function given by the opener takes the place of the quiz service's own sync; with
      // neither, just the local sets are read.
      if (deps_.mergeCloud) co_await deps_.mergeCloud();
      else if (deps_.quiz) co_await deps_.quiz->syncWithCloud();
    } catch (const std::exception& e) {
      base::logLine(QStringLiteral("[QuizHistory] cloud merge: ") + QString::fromUtf8(e.what()));
    }
    // The dialog may have been closed during the merge, and from here on members are used.
    if (!self) co_return;
  }
  try {
    // When this throws, sets_ keeps its earlier content, so a failed refresh still shows the
    // previous list beside the error toast.
    if (deps_.quiz) sets_ = deps_.quiz->getCollectionsForMap(bookTitle_, chapterTitle_, nodeTitle_);
  } catch (const std::exception& e) {
    toast(QStringLiteral("加载题库失败: ") + QString::fromUtf8(e.what()), kit::ToastKind::Error);
  }
  // Reached after a failure as well, so the loading view does not stay up. The flag is cleared
  // before refreshView, which tests it first.
  loading_ = false;
  rebuildCards();
  refreshView();
  Q_EMIT loaded();
}

// Loading goes before empty, so a first load does not flash the empty view. The footer follows
// sets_ alone and keeps the old totals during a refresh.
void QuizHistoryDialog::refreshView() {
  if (loading_) body_->setCurrentWidget(loadingView_);
  else if (sets_.empty()) body_->setCurrentWidget(emptyView_);
  else body_->setCurrentIndex(2);
  if (sets_.empty()) {
    footer_->setText(QStringLiteral("暂无历史测验"));
  } else {
    // Two sets of 5 and 10 questions read 共 2 组试卷 · 累计 15 道试题.
    qint64 total = 0;
    for (const AiCollection& s : sets_) total += s.count;
    footer_->setText(QStringLiteral("共 %1 组试卷 · 累计 %2 道试题").arg(sets_.size()).arg(total));
  }
}

void QuizHistoryDialog::rebuildCards() {
  // Emptied first, so the list holds no pointers to cards that are about to go.
  cards_.clear();
  while (QLayoutItem* item = listLayout_->takeAt(0)) {
    // The widget is deleted later, from the event loop, so events still on their way to a card
    // find it alive. The layout item is no QObject and is deleted here; the stretch at the end is
    // an item without a widget.
    if (QWidget* w = item->widget()) w->deleteLater();
    delete item;
  }
  for (const AiCollection& set : sets_) {
    QWidget* card = buildCard(set);
    listLayout_->addWidget(card);
    cards_ << card;
  }
  // Takes up the spare height, so a few cards stay at the top instead of spreading out.
  listLayout_->addStretch(1);
}

// Makes one card for a set. The handlers capture the set by value, because a reload replaces sets_
// and a reference into it would be left dangling.
QWidget* QuizHistoryDialog::buildCard(const AiCollection& set) {
  const QuizSetBadge badge = quizSetBadge(set.name, set.customPrompt);
  auto* card = new kit::TapCard([this, set] { scope_.spawn(startQuiz(set)); }, listHost_);
  card->setObjectName(QStringLiteral("historyCard"));
  {
    kit::BoxLook look;
    look.fill = [](const kit::KitStyle& st) { return st.colors.card; };
    look.border = [](const kit::KitStyle& st) { return st.colors.textFaint; };
    look.radius = 14;
    kit::useBoxLook(card, look);
  }
  auto* v = new QVBoxLayout(card);
  v->setContentsMargins(14, 10, 10, 12);
  v->setSpacing(6);

  auto* top = new QHBoxLayout();
  auto* badgeLabel = kit::sizedLabel(badge.icon + QLatin1Char(' ') + badge.label, 11, true, card);
  badgeLabel->setObjectName(QStringLiteral("historyBadge"));
  badgeLabel->setProperty("badgeColor", badge.color);
  kit::useTintedChip(badgeLabel, kit::fixedColor(badge.color), 6, QMargins(6, 2, 6, 2));
  auto* remove = new QToolButton(card);
  remove->setObjectName(QStringLiteral("historyDelete"));
  remove->setText(QStringLiteral("🗑"));
  remove->setToolTip(QStringLiteral("删除此套题目"));
  historyToolButton(remove);
  connect(remove, &QToolButton::clicked, this, [this, set] { scope_.spawn(deleteCollection(set)); });
  top->addWidget(badgeLabel);
  top->addStretch(1);
  top->addWidget(remove);
  v->addLayout(top);

  auto* name = new kit::AdaptiveTitleText(set.name, 15, 700, 2, 0.8, card);
  name->setObjectName(QStringLiteral("historyName"));
  // The width hint is ignored, so a long name does not force the card wider than the list; the
  // height then follows from the width the name is given.
  QSizePolicy np(QSizePolicy::Ignored, QSizePolicy::Preferred);
  np.setHeightForWidth(true);
  name->setSizePolicy(np);
  v->addWidget(name);

  auto* meta = kit::sizedLabel(QStringLiteral("%1 道试题 · %2").arg(set.count).arg(quizSetTime(set.createdAt)), 12, false, card);
  meta->setObjectName(QStringLiteral("historyMeta"));
  v->addWidget(meta);

  auto* start = new QPushButton(QStringLiteral("▶ 开始刷题"), card);
  start->setObjectName(QStringLiteral("historyStart"));
  {
    kit::BoxLook look;
    look.fill = kit::fixedColor(kit::withAlpha(badge.color, 0.12));
    look.pressedFill = kit::fixedColor(kit::withAlpha(badge.color, 0.2));
    look.text = kit::fixedColor(badge.color);
    look.radius = 10;
    look.padding = QMargins(7, 7, 7, 7);
    kit::useBoxLook(start, look);
    start->setCursor(Qt::PointingHandCursor);
    kit::setFontWeight(start, QFont::DemiBold);
  }
  // The start button does the same as a tap on the card itself.
  connect(start, &QPushButton::clicked, this, [this, set] { scope_.spawn(startQuiz(set)); });
  v->addWidget(start);
  return card;
}

// Reads the set's questions and opens the player on them. A read error, an empty set and a missing
// player function each end with their own toast and leave the dialog as it is. The set is taken by
// value so that the coroutine owns it.
base::Task<> QuizHistoryDialog::startQuiz(AiCollection set) {
  if (!deps_.quiz) co_return;
  std::vector<QuizQuestion> questions;
  try {
    questions = deps_.quiz->getQuestionsForCollection(set.id);
  } catch (const std::exception& e) {
    toast(QStringLiteral("打开题库失败: ") + QString::fromUtf8(e.what()), kit::ToastKind::Error);
    co_return;
  }
  if (questions.empty()) {
    toast(QStringLiteral("该题库暂无可作答试题"), kit::ToastKind::Warning);
    co_return;
  }
  if (!deps_.openPlayer) {
    toast(seams::notAvailableYet(QStringLiteral("开始刷题")), kit::ToastKind::Normal);
    co_return;
  }
  QuizPlayerArgs args;
  args.questions = std::move(questions);
  args.title = set.name;
  args.collectionId = set.id;
  args.initialIndex = 0;
  // Together with index 0 this asks the player for a new run from the first question.
  args.freshStart = true;
  QWidget* player = deps_.openPlayer(this, std::move(args));
  // The dialog is an overlay above every page: it steps aside while the player is open and
  // comes back, as it was, when the player is gone.
  kit::GlassRoute* route = historyRouteOf(this);
  // The opener may return null, for instance when the quiz service is absent; the dialog must then
  // stay visible, as no player would ever bring it back.
  if (player && route) {
    route->hide();
    QPointer<kit::GlassRoute> watched(route);
    // The route is the connection's context, so the link ends if the route is destroyed first. A
    // route already closing is not shown again. The handler does not capture the dialog itself.
    connect(player, &QObject::destroyed, route, [watched] {
      if (!watched || watched->isClosing()) return;
      watched->show();
      watched->raise();
    });
  }
}

// Asks first, then deletes the set from the bank and reloads the list. The set is a copy, so it
// stays valid while the question is open.
base::Task<> QuizHistoryDialog::deleteCollection(AiCollection set) {
  QPointer<QuizHistoryDialog> self(this);
  const QString text = QStringLiteral("确定要删除「%1」及其中全部 %2 道试题吗？此操作无法撤销。").arg(set.name).arg(set.count);
  kit::GlassDialogBuilder builder = [text](kit::GlassDialogRoute& route) {
    auto* r = &route;
    auto* cancel = new kit::AppGlassDialogAction(QStringLiteral("取消"), [r] { r->close(QVariant(false)); });
    auto* yes = new kit::AppGlassDialogAction(QStringLiteral("删除"), [r] { r->close(QVariant(true)); }, false, true);
    return new kit::AppGlassAlertDialog(QStringLiteral("删除题库试卷"), text, QList<QWidget*>{cancel, yes});
  };
  const auto answer = co_await kit::showAppGlassDialog(this, std::move(builder));
  // The cancel action answers false and a dismissed dialog gives no answer; both stop here. `self`
  // is tested before deps_.quiz, because deps_ is a member and may be gone after the wait.
  if (!answer || !answer->toBool() || !self || !deps_.quiz) co_return;
  deps_.quiz->deleteCollection(set.id);
  // Tested again after the delete call, since the toast and the reload below use members.
  if (!self) co_return;
  toast(QStringLiteral("已删除该套题库"), kit::ToastKind::Success);
  // Only the local bank: an older cloud copy must not bring the set back.
  reload(false);
}

void QuizHistoryDialog::generateNew() {
  // The callback outlives the dialog, which the close deletes.
  std::function<void()> callback = onGenerateNew_;
  // Closing comes before the callback, so what the callback opens does not compete with this
  // dialog. From here on just the local copy is used, no member.
  if (deps_.close) deps_.close();
  if (callback) callback();
}

void QuizHistoryDialog::logHistoryFailure(std::exception_ptr error) {
  base::logLine(QStringLiteral("[QuizHistory] ") + base::describeException(error));
}

// Opens the dialog over the window of `context` and returns it, or null when there is no context.
// The size is worked out once from the window and then fixed, so a later resize of the window does
// not change it.
QuizHistoryDialog* showQuizHistoryDialog(QWidget* context, QString nodeTitle, QString bookTitle, QString chapterTitle,
                                         std::function<void()> onGenerateNew, QuizHistoryDialog::Deps deps) {
  if (!context) return nullptr;
  QWidget* top = context->window();
  // The 800 by 600 fallback gives 680 by 520, both raised to the wide layout's minimum.
  const QSize size = QuizHistoryDialog::sizeFor(top ? top->size() : QSize(800, 600));
  QPointer<QuizHistoryDialog> made;
  // Captures by reference, so it has to run before this function returns; `made` is also read
  // right after the call.
  kit::GlassDialogBuilder builder = [&](kit::GlassDialogRoute& route) -> QWidget* {
    // A copy of the caller's functions, in which `close` is replaced by one bound to this route.
    // It holds the route through a QPointer, so calling it after the route is gone does nothing.
    QuizHistoryDialog::Deps d = deps;
    QPointer<kit::GlassDialogRoute> r(&route);
    d.close = [r] {
      if (r) r->close();
    };
    auto* dialog = new QuizHistoryDialog(nodeTitle, bookTitle, chapterTitle, onGenerateNew, std::move(d));
    dialog->setFixedSize(size);
    made = dialog;
    return dialog;
  };
  kit::GlassDialogOptions options;
  // The same width as the dialog's fixed size, so that the route's limit and the content agree.
  options.maxWidth = size.width();
  options.shadowRadius = 20;
  openAppGlassDialog(context, builder, options);
  return made.data();
}

}  // namespace hz::quiz
