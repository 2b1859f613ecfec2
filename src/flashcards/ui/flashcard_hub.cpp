/*
 * Shows the flashcard library as today's figures, category chips and a grid of documents. loadData
 * is the one way in for fresh data: it reads the service into locals, moves them into the members,
 * and rebuild redraws the page from those. Actions change the store or open another page and then
 * have loadData run again instead of patching widgets. Reviews and deletions are coroutines
 * spawned on scope_ that check, after waiting for a dialog or the store, that the page still
 * exists. The entries of deps_ are optional, and an action without its entry does nothing or shows
 * a toast.
 */
#include "flashcards/ui/flashcard_hub.h"

#include "base/describe_exception.h"
#include "base/log.h"
#include "engine/ui/navigator.h"
#include "flashcards/core/flashcard_service.h"
#include "kit/ui/box_look.h"
#include "kit/ui/fit_text.h"
#include "kit/ui/glass_dialog.h"
#include "kit/ui/glass_dropdown.h"
#include "kit/ui/kit_paint.h"
#include "kit/ui/page_header.h"
#include "kit/ui/tap_card.h"
#include "kit/ui/widget_style.h"
#include "seams/core/not_available.h"
#include "seams/core/shell_pages.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace hz::flashcards {

namespace {

// Returns a function, not a colour, so the look asks the current style each time and follows a
// change of theme.
kit::ColorPick hubPrimary() {
  return [](const kit::KitStyle& st) { return st.colors.primary; };
}

// The theme's card: its fill with a faint edge.
void useHubCardLook(QWidget* w) {
  kit::BoxLook look;
  look.fill = [](const kit::KitStyle& st) { return st.colors.card; };
  look.border = [](const kit::KitStyle& st) { return st.colors.textFaint; };
  look.radius = 16;
  kit::useBoxLook(w, look);
}

void useHubFilledButton(QPushButton* b, double radius) {
  kit::BoxLook look;
  look.fill = hubPrimary();
  look.text = [](const kit::KitStyle& st) { return st.colors.onPrimary; };
  // darker(112) divides the colour's brightness by 1.12; a pressed button looks the same as a
  // hovered one.
  look.hoverFill = [](const kit::KitStyle& st) { return st.colors.primary.darker(112); };
  look.pressedFill = look.hoverFill;
  look.radius = radius;
  look.padding = QMargins(22, 9, 22, 9);
  kit::useBoxLook(b, look);
  b->setCursor(Qt::PointingHandCursor);
  b->setFont(kit::kitFont(14, 600));
}

void useHubToolButton(QToolButton* b) {
  kit::useFlatTextButton(b, [](const kit::KitStyle& st) { return st.colors.text; });
  b->setFont(kit::kitFont(16));
}

const QString kMedicalEnglishCategory = QStringLiteral("医学专业英语");

// A plain substring test, so a stray "<>" in ordinary prose counts as well. The result only
// decides whether the user is asked for a direction.
bool hasTwoWayMarker(const QString& content) {
  return content.contains(QLatin1String("<=>")) || content.contains(QLatin1String("<->")) ||
         content.contains(QLatin1String("<>"));
}

}  // namespace

FlashcardHubPage::FlashcardHubPage(QString category, Deps deps, QWidget* parent)
    : QWidget(parent), category_(std::move(category)), deps_(std::move(deps)) {
  setObjectName(QStringLiteral("FlashcardHubPage"));
  // category_ stays as given and decides the page's title, while selectedCategory_ moves with the
  // chips. An empty category starts on all of them.
  selectedCategory_ = category_.isEmpty() ? kAllCategories : category_;

  auto* column = kit::pageColumn(this);
  const kit::HubHeader header = kit::addHubHeader(column, this, title(), QStringLiteral("hub"), [this] { closePage(); });
  titleLabel_ = header.title;
  auto* library = new QPushButton(QStringLiteral("导图卡库"), this);
  library->setObjectName(QStringLiteral("hubCardLibrary"));
  library->setFlat(true);
  kit::useFlatTextButton(library, hubPrimary());
  connect(library, &QPushButton::clicked, this, [this] { openCardLibrary(); });
  auto* report = kit::hubAction(this, QStringLiteral("⚑"), QStringLiteral("报告闪卡问题"), QStringLiteral("hubReport"));
  connect(report, &QToolButton::clicked, this, [this] { reportProblem(); });
  header.row->addWidget(library);
  header.row->addWidget(report);

  loadingView_ = kit::sizedLabel(QStringLiteral("加载中…"), 14, false, this);
  loadingView_->setObjectName(QStringLiteral("hubLoading"));
  static_cast<QLabel*>(loadingView_)->setAlignment(Qt::AlignCenter);
  column->addWidget(loadingView_, 1);

  auto* scroll = new QScrollArea(this);
  scroll->setObjectName(QStringLiteral("hubScroll"));
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  body_ = scroll;
  auto* outer = new QWidget(scroll);
  auto* centre = new QHBoxLayout(outer);
  auto* content = new QWidget(outer);
  content->setMaximumWidth(1000);
  // Past the content's maximum width of 1000, the spare width is shared by the two sides.
  centre->addStretch(0);
  centre->addWidget(content, 1);
  centre->addStretch(0);
  auto* inner = new QVBoxLayout(content);
  // The bottom margin of 96 lets the last row scroll clear of the floating button, which lies over
  // the page's lower right corner.
  inner->setContentsMargins(16, 8, 16, 96);
  inner->setSpacing(16);

  auto* banner = new QFrame(content);
  banner->setObjectName(QStringLiteral("hubBanner"));
  banner->setFrameShape(QFrame::StyledPanel);
  useHubCardLook(banner);
  QHBoxLayout* titleRow = nullptr;
  buildBanner(banner, titleRow);
  inner->addWidget(banner);

  auto* chips = new QScrollArea(content);
  chips->setObjectName(QStringLiteral("hubCategoryRow"));
  chips->setFrameShape(QFrame::NoFrame);
  chips->setWidgetResizable(true);
  chips->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  chips->setFixedHeight(44);
  auto* chipHost = new QWidget(chips);
  chipRow_ = new QHBoxLayout(chipHost);
  chipRow_->setContentsMargins(0, 0, 0, 0);
  chips->setWidget(chipHost);
  kit::useTransparentScroll(chips);
  inner->addWidget(chips);

  gridHost_ = new QWidget(content);
  grid_ = new QGridLayout(gridHost_);
  grid_->setContentsMargins(0, 0, 0, 0);
  grid_->setSpacing(16);
  inner->addWidget(gridHost_);

  placeholder_ = new QWidget(content);
  placeholder_->setObjectName(QStringLiteral("hubPlaceholder"));
  auto* ph = new QVBoxLayout(placeholder_);
  auto* book = kit::sizedLabel(QStringLiteral("📖"), 40, false, placeholder_);
  book->setAlignment(Qt::AlignCenter);
  auto* heading = kit::sizedLabel(QStringLiteral("开启你的第一篇闪卡笔记"), 18, true, placeholder_);
  heading->setAlignment(Qt::AlignCenter);
  auto* text = kit::sizedLabel(QStringLiteral("在笔记中像写文章一样自如记录，输入 概念 == 解释 即可自动制卡。\n"
                                       "同时支持 <=> 双向互考与 {{关键词}} 填空挖空。"),
                        13, false, placeholder_);
  text->setTextFormat(Qt::PlainText);
  text->setAlignment(Qt::AlignCenter);
  auto* create = new QPushButton(QStringLiteral("＋ 立即新建闪卡笔记"), placeholder_);
  create->setObjectName(QStringLiteral("hubPlaceholderCreate"));
  useHubFilledButton(create, 20);
  connect(create, &QPushButton::clicked, this, [this] { createNewDoc(); });
  ph->addWidget(book);
  ph->addWidget(heading);
  ph->addWidget(text);
  ph->addWidget(create, 0, Qt::AlignCenter);
  inner->addWidget(placeholder_);
  inner->addStretch(1);
  scroll->setWidget(outer);
  kit::useTransparentScroll(scroll);
  column->addWidget(scroll, 1);

  fab_ = new QPushButton(QStringLiteral("＋ 写闪卡笔记"), this);
  fab_->setObjectName(QStringLiteral("hubNewDoc"));
  useHubFilledButton(fab_, 14);
  connect(fab_, &QPushButton::clicked, this, [this] { createNewDoc(); });

  if (deps_.cards) {
    // A cloud merge that changed rows brings the page up to date.
    connect(deps_.cards, &FlashcardService::syncRevisionChanged, this, [this] { loadData(); });
  }
  // The first rebuild gives the widgets their starting values. Loading waits for the event loop,
  // so whoever creates the page can connect to loaded() first; with the page as the timer's
  // context, nothing runs if it is destroyed before then.
  rebuild();
  QTimer::singleShot(0, this, [this] {
    loadData();
    // The service is passed as a parameter because a coroutine copies its parameters into its own
    // frame, while captures would vanish with the temporary lambda. The sync starts after the
    // local data is shown, and changed rows come back through syncRevisionChanged.
    if (deps_.cards) scope_.spawn([](FlashcardService* s) -> base::Task<> { co_await s->syncWithCloud(); }(deps_.cards));
  });
}

FlashcardHubPage::~FlashcardHubPage() = default;

void FlashcardHubPage::buildBanner(QWidget* host, QHBoxLayout*& titleRow) {
  auto* v = new QVBoxLayout(host);
  v->setContentsMargins(20, 16, 20, 16);
  titleRow = new QHBoxLayout();
  auto* heading = kit::sizedLabel(QStringLiteral("艾宾浩斯记忆库"), 18, true, host);
  heading->setObjectName(QStringLiteral("hubHeading"));
  limitLabel_ = kit::sizedLabel(QStringLiteral("每日 ") + dailyLimitLabel(dailyLimit_), 12, true, host);
  limitLabel_->setObjectName(QStringLiteral("hubLimitLabel"));
  limitLabel_->setContentsMargins(10, 4, 10, 4);
  QList<kit::GlassDropdownItem> items;
  for (int n : kDailyLimitChoices) {
    kit::GlassDropdownItem item;
    item.value = n;
    // A choice of 0 or less stands for no limit, as in dailyLimitLabel.
    item.label = n > 0 ? QStringLiteral("每天 %1 张").arg(n) : QStringLiteral("不限张数");
    items << item;
  }
  kit::GlassDropdownOptions options;
  options.tooltip = QStringLiteral("每日复习上限");
  options.menuWidth = 140;
  limitMenu_ = new kit::GlassDropdownButton(items, dailyLimit_, limitLabel_, std::nullopt, options, host);
  limitMenu_->setObjectName(QStringLiteral("hubLimitMenu"));
  limitMenu_->setToolTip(options.tooltip);
  connect(limitMenu_, &kit::GlassDropdownButton::changed, this, [this](const QVariant& v) { setDailyLimit(v.toInt()); });
  titleRow->addWidget(heading, 1);
  titleRow->addWidget(limitMenu_);
  v->addLayout(titleRow);

  auto* figures = new QHBoxLayout();
  // Adds one captioned number to the row and returns its label, so the caller can keep it for
  // rebuild to fill. The pointers are captured by value, and each figure starts at 0.
  auto figure = [host, figures](const QString& label, const char* name) {
    auto* box = new QVBoxLayout();
    auto* caption = kit::sizedLabel(label, 12, false, host);
    caption->setAlignment(Qt::AlignCenter);
    auto* number = kit::sizedLabel(QStringLiteral("0"), 26, true, host);
    number->setObjectName(QLatin1String(name));
    number->setAlignment(Qt::AlignCenter);
    box->addWidget(caption);
    box->addWidget(number);
    figures->addLayout(box, 1);
    return number;
  };
  queueFigure_ = figure(QStringLiteral("今日待复习"), "hubQueueFigure");
  reviewedFigure_ = figure(QStringLiteral("今日已复习"), "hubReviewedFigure");
  inReviewFigure_ = figure(QStringLiteral("复习库卡片"), "hubInReviewFigure");
  v->addLayout(figures);

  mainButton_ = new QPushButton(host);
  mainButton_->setObjectName(QStringLiteral("hubMainButton"));
  mainButton_->setMinimumHeight(44);
  useHubFilledButton(mainButton_, 20);
  // The review may wait for a dialog, so it runs as a coroutine on the page's scope and the click
  // returns at once.
  connect(mainButton_, &QPushButton::clicked, this, [this] { scope_.spawn(startGlobalDueReview()); });
  v->addWidget(mainButton_);
}

QString FlashcardHubPage::title() const {
  return category_.isEmpty() ? QStringLiteral("闪卡中心") : category_ + QStringLiteral(" · 闪卡管理");
}

QString FlashcardHubPage::reportModuleName() const {
  return category_.isEmpty() ? QStringLiteral("专业英语闪卡中心") : QStringLiteral("医学专业英语 · ") + category_;
}

QString FlashcardHubPage::dailyLimitLabel(int limit) {
  return limit > 0 ? QStringLiteral("%1 张").arg(limit) : QStringLiteral("不限");
}

// An absent id and a count of 0 both mean not in review; a single enrolled card is enough for yes.
bool FlashcardHubPage::isDocInReview(const FlashcardDoc& doc) const {
  auto it = docInReview_.find(doc.id);
  return it != docInReview_.end() && it->second > 0;
}

// Without a service it returns at once, leaving the members as they are and emitting nothing. It
// is called again after each change, so nothing here may depend on being the first load.
void FlashcardHubPage::loadData() {
  if (!deps_.cards) return;
  loading_ = true;
  rebuild();
  try {
    FlashcardService& s = *deps_.cards;
    // Runs before the counts are read, so that they already reflect any recalibration.
    s.recalibrateDocCardsIfNeeded();
    const int queue = s.getTodayQueueCount();
    const int total = s.totalCardCount();
    const int inReview = s.getInReviewCardsCount();
    const int reviewed = s.getReviewedTodayCount();
    const int limit = s.getDailyLimit();
    // kAllCategories is only the name of a chip; the service gets an empty filter for it.
    const QString filter = selectedCategory_ == kAllCategories ? QString() : selectedCategory_;
    std::vector<FlashcardDoc> docs = s.getAllDocs(filter);
    // Only an empty list in this one category triggers the call, and the second read picks up
    // whatever it added.
    if (selectedCategory_ == kMedicalEnglishCategory && docs.empty()) {
      s.ensureMedicalEnglish();
      docs = s.getAllDocs(filter);
    }
    std::map<QString, int> perDoc = s.getDocInReviewCounts();
    QStringList categories{kAllCategories};
    for (const QString& c : s.getAllCategories())
      if (c != kAllCategories) categories << c;
    // The selected category keeps its chip even if the store no longer lists it; otherwise no chip
    // would be checked and the filter in force would be invisible.
    if (!categories.contains(selectedCategory_)) categories << selectedCategory_;

    // The members change only after every read has succeeded. If one throws a standard exception,
    // the page keeps its previous figures and documents, which still belong together.
    queueCount_ = queue;
    totalCount_ = total;
    inReviewCount_ = inReview;
    reviewedToday_ = reviewed;
    dailyLimit_ = limit;
    docs_ = std::move(docs);
    docInReview_ = std::move(perDoc);
    categories_ = std::move(categories);
  } catch (const std::exception& e) {
    base::logLine(QStringLiteral("Error loading flashcard hub data: ") + QString::fromUtf8(e.what()));
  }
  // Reached after a logged failure too, so the page never stays on its loading view because of
  // one, and loaded() is still emitted.
  loading_ = false;
  rebuild();
  Q_EMIT loaded();
}

// Redraws everything from the members and reads nothing from the store, so it can run at any time,
// including before the first load and while loading_ is set.
void FlashcardHubPage::rebuild() {
  loadingView_->setVisible(loading_);
  body_->setVisible(!loading_);
  titleLabel_->setText(title());
  queueFigure_->setText(QString::number(queueCount_));
  // With a limit of 20 and 5 cards reviewed this shows "5/20"; without a limit, just "5".
  reviewedFigure_->setText(dailyLimit_ < 1 ? QString::number(reviewedToday_)
                                           : QStringLiteral("%1/%2").arg(reviewedToday_).arg(dailyLimit_));
  inReviewFigure_->setText(QString::number(inReviewCount_));
  limitLabel_->setText(QStringLiteral("每日 ") + dailyLimitLabel(dailyLimit_));
  limitMenu_->setValue(dailyLimit_);
  // Cards waiting come first and put their number on the button. With an empty queue, the text
  // tells an empty review library from a day already finished, where the button starts a review
  // ahead of time.
  if (queueCount_ >= 1) mainButton_->setText(QStringLiteral("▶ 开始今日复习 (%1)").arg(queueCount_));
  else if (inReviewCount_ < 1) mainButton_->setText(QStringLiteral("▶ 还没有卡加入复习库"));
  else mainButton_->setText(QStringLiteral("▶ 今日已完成 · 提前复习"));
  rebuildCategoryRow();
  rebuildGrid();
  // The grid and the placeholder are never shown together. The floating button goes with the grid,
  // as the placeholder has a create button of its own.
  placeholder_->setVisible(docs_.empty());
  gridHost_->setVisible(!docs_.empty());
  fab_->setVisible(!loading_ && !docs_.empty());
  placeFloatingButton();
}

void FlashcardHubPage::rebuildCategoryRow() {
  while (QLayoutItem* item = chipRow_->takeAt(0)) {
    // The chip may be the one whose click led here through selectCategory, so its deletion waits
    // for the event loop. The layout item was handed over by takeAt and can be deleted at once.
    if (QWidget* w = item->widget()) w->deleteLater();
    delete item;
  }
  for (const QString& c : categories_) {
    auto* chip = new QPushButton(c, chipRow_->parentWidget());
    chip->setObjectName(QStringLiteral("hubCategoryChip"));
    chip->setCheckable(true);
    {
      kit::BoxLook look;
      look.fill = [](const kit::KitStyle& st) { return st.colors.card; };
      look.text = [](const kit::KitStyle& st) { return st.colors.text; };
      look.border = [](const kit::KitStyle& st) { return st.colors.textFaint; };
      look.radius = 15;
      look.padding = QMargins(14, 5, 14, 5);
      look.checkedFill = hubPrimary();
      look.checkedText = [](const kit::KitStyle& st) { return st.colors.onPrimary; };
      look.checkedBorder = hubPrimary();
      kit::useBoxLook(chip, look);
      chip->setCursor(Qt::PointingHandCursor);
    }
    chip->setChecked(c == selectedCategory_);
    connect(chip, &QPushButton::clicked, this, [this, chip, c] {
      // Deselecting the selected chip does nothing.
      if (c == selectedCategory_) {
        // A checkable button has already unchecked itself when clicked arrives, so the check is
        // put back.
        chip->setChecked(true);
        return;
      }
      selectCategory(c);
    });
    chipRow_->addWidget(chip);
  }
  chipRow_->addStretch(1);
}

QList<QPushButton*> FlashcardHubPage::categoryChips() const {
  QList<QPushButton*> out;
  // The row ends in a stretch, which has no widget; the cast gives null for it and it is skipped.
  for (int i = 0; i < chipRow_->count(); ++i)
    if (auto* b = qobject_cast<QPushButton*>(chipRow_->itemAt(i)->widget())) out << b;
  return out;
}

// Goes by the window's width, not the page's: above 900 gives three columns, 601 to 900 two, and
// 600 or less one.
int FlashcardHubPage::gridColumns() const {
  const int w = window() ? window()->width() : width();
  return w > 900 ? 3 : w > 600 ? 2 : 1;
}

void FlashcardHubPage::rebuildGrid() {
  // A card's own menu or click can lead here, so the cards are deleted later, once their handlers
  // have returned.
  for (QWidget* w : docCards_) w->deleteLater();
  docCards_.clear();
  while (QLayoutItem* item = grid_->takeAt(0)) delete item;
  laidOutColumns_ = gridColumns();
  for (int i = 0; i < laidOutColumns_; ++i) grid_->setColumnStretch(i, 1);
  int index = 0;
  for (const FlashcardDoc& doc : docs_) {
    QWidget* card = buildDocCard(doc);
    // Fills row by row: with three columns, index 4 lands in row 1, column 1. gridColumns never
    // returns less than 1, so the division holds.
    grid_->addWidget(card, index / laidOutColumns_, index % laidOutColumns_);
    docCards_ << card;
    ++index;
  }
}

// The handlers capture the document by value, because loadData replaces docs_ while a card's menu
// or click may still be running.
QWidget* FlashcardHubPage::buildDocCard(const FlashcardDoc& doc) {
  auto* card = new kit::TapCard([this, doc] { openDoc(doc); }, gridHost_);
  card->setFrameShape(QFrame::StyledPanel);
  card->setObjectName(QStringLiteral("hubDocCard"));
  useHubCardLook(card);
  card->setFixedHeight(156);
  auto* v = new QVBoxLayout(card);
  v->setContentsMargins(14, 10, 10, 12);

  auto* top = new QHBoxLayout();
  // The category shows only when it fits on one line.
  auto* chip = new kit::FitOrHideText(doc.category, 1, {}, card);
  chip->setObjectName(QStringLiteral("hubDocCategory"));
  auto* more = new QToolButton(card);
  more->setObjectName(QStringLiteral("hubDocMenu"));
  more->setText(QStringLiteral("⋯"));
  more->setPopupMode(QToolButton::InstantPopup);
  useHubToolButton(more);
  auto* menu = new QMenu(more);
  const bool inReview = isDocInReview(doc);
  struct Entry {
    const char* value;
    QString label;
  };
  // The values are matched as strings in the triggered handler below, so both places have to
  // change together. The review label is chosen when the card is built; every reload builds the
  // cards anew.
  const Entry entries[] = {{"review", QStringLiteral("开始背诵")},
                           {"toggle_review", inReview ? QStringLiteral("移出复习库") : QStringLiteral("加入复习库")},
                           {"edit", QStringLiteral("编辑笔记")},
                           {"delete", QStringLiteral("删除笔记")}};
  for (const Entry& e : entries) {
    QAction* a = menu->addAction(e.label);
    a->setData(QString::fromLatin1(e.value));
  }
  connect(menu, &QMenu::triggered, this, [this, doc](QAction* a) {
    const QString v = a->data().toString();
    if (v == QLatin1String("review")) scope_.spawn(startDocReview(doc));
    else if (v == QLatin1String("toggle_review")) toggleDocInReview(doc);
    else if (v == QLatin1String("edit")) openDoc(doc);
    else if (v == QLatin1String("delete")) scope_.spawn(deleteDoc(doc));
  });
  more->setMenu(menu);
  top->addWidget(chip);
  top->addStretch(1);
  top->addWidget(more);
  v->addLayout(top);

  auto* titleText = kit::sizedLabel(doc.title, 16, true, card);
  titleText->setObjectName(QStringLiteral("hubDocTitle"));
  titleText->setTextFormat(Qt::PlainText);
  titleText->setWordWrap(true);
  // Limits a wrapped title to two lines plus 2 pixels; longer titles are cut off there.
  titleText->setMaximumHeight(titleText->fontMetrics().lineSpacing() * 2 + 2);
  v->addWidget(titleText);
  v->addStretch(1);

  auto* bottom = new QHBoxLayout();
  const QDate day = doc.updatedAt.localDate();
  QString meta = QStringLiteral("%1 张闪卡").arg(doc.cardCount);
  // The note about review appears only when there are cards to enrol. Twelve cards not enrolled,
  // last updated on 5 March, read "12 张闪卡 · 未加入复习 · 3月5日".
  if (doc.cardCount > 0 && !inReview) meta += QStringLiteral(" · 未加入复习");
  meta += QStringLiteral(" · %1月%2日").arg(day.month()).arg(day.day());
  auto* line = kit::sizedLabel(meta, 12, false, card);
  line->setObjectName(QStringLiteral("hubDocMeta"));
  line->setTextFormat(Qt::PlainText);
  auto* recite = new QPushButton(QStringLiteral("▶ 背诵"), card);
  recite->setObjectName(QStringLiteral("hubDocRecite"));
  {
    kit::BoxLook look;
    look.fill = [](const kit::KitStyle& st) { return st.colors.subtle; };
    look.text = hubPrimary();
    look.radius = 14;
    look.padding = QMargins(14, 5, 14, 5);
    kit::useBoxLook(recite, look);
    recite->setCursor(Qt::PointingHandCursor);
    kit::setFontWeight(recite, QFont::DemiBold);
  }
  connect(recite, &QPushButton::clicked, this, [this, doc] { scope_.spawn(startDocReview(doc)); });
  bottom->addWidget(line, 1);
  bottom->addWidget(recite);
  v->addLayout(bottom);
  return card;
}

// The button belongs to no layout, so it is placed by hand, 24 from the right and bottom edges.
// Its size has to be settled first: at 140 by 40 on a page of 800 by 600 it goes to 636, 536.
// Raising it keeps it above the scroll area.
void FlashcardHubPage::placeFloatingButton() {
  fab_->adjustSize();
  fab_->move(width() - fab_->width() - 24, height() - fab_->height() - 24);
  fab_->raise();
}

void FlashcardHubPage::resizeEvent(QResizeEvent* e) {
  QWidget::resizeEvent(e);
  // The grid is rebuilt only when the width crosses a column limit; the floating button has to
  // follow every resize.
  if (gridColumns() != laidOutColumns_) rebuildGrid();
  placeFloatingButton();
}

void FlashcardHubPage::showEvent(QShowEvent* e) {
  QWidget::showEvent(e);
  // The first show is skipped because the constructor has already queued a load. Later shows read
  // the store again, as it may have changed while the page was hidden.
  if (shownOnce_ && !loading_) loadData();
  shownOnce_ = true;
}

// Fills the page with the window brush itself, as a child widget otherwise lets its parent show
// through.
void FlashcardHubPage::paintEvent(QPaintEvent*) { QPainter(this).fillRect(rect(), palette().window()); }

void FlashcardHubPage::setDailyLimit(int limit) {
  if (!deps_.cards) return;
  // The limit is stored first and the page then reads it back with the figures, so what is shown
  // comes from the store.
  deps_.cards->setDailyLimit(limit);
  loadData();
}

void FlashcardHubPage::selectCategory(const QString& category) {
  if (category == selectedCategory_) return;
  selectedCategory_ = category;
  loadData();
}

void FlashcardHubPage::toast(const QString& text, kit::ToastKind kind) {
  if (deps_.toast) deps_.toast(text, kind);
}

// Opens the named page, or shows a toast with `entry` and returns false when there is no factory,
// no page from it or no way to push one. A page made without a way to push it is freed by the
// unique_ptr.
bool FlashcardHubPage::openPage(const QString& name, const base::Json& args, const QString& entry) {
  std::unique_ptr<QWidget> page;
  if (deps_.createPage) page = deps_.createPage(name, args);
  if (!page || !deps_.push) {
    toast(seams::notAvailableYet(entry));
    return false;
  }
  // Whatever the page returns, the store holds the truth: read it again once it is gone.
  connect(page.get(), &QObject::destroyed, this, [this] { QTimer::singleShot(0, this, [this] { loadData(); }); });
  // Ownership passes to push here. The reload tied to the page's destruction waits one more turn
  // of the event loop, so it does not run inside the destructor.
  deps_.push(page.release());
  return true;
}

void FlashcardHubPage::closePage() { engine::ui::Navigator::popIfTop(this); }

bool FlashcardHubPage::anyTwoWay(const std::vector<FlashcardDoc>& docs) const {
  for (const FlashcardDoc& d : docs)
    if (hasTwoWayMarker(d.content)) return true;
  return false;
}

base::Task<> FlashcardHubPage::startGlobalDueReview() {
  // The two refusals go from general to specific: no cards at all, then cards but none enrolled.
  // An enrolled library with nothing due is not refused; it becomes a review ahead of time.
  if (totalCount_ == 0) {
    toast(QStringLiteral("当前记忆库中暂无闪卡，先创建一篇闪卡笔记吧！"));
    co_return;
  }
  if (inReviewCount_ == 0) {
    toast(QStringLiteral("复习库里还没有卡片，在笔记右上角菜单或导图卡库里点「加入复习库」"));
    co_return;
  }
  // Settled before the dialog, so a reload while it is open does not change the kind of review
  // that was asked for.
  const bool ahead = queueCount_ == 0;
  std::optional<QString> direction;
  QPointer<FlashcardHubPage> self(this);
  if (anyTwoWay(docs_) && deps_.askDirection) {
    direction = co_await deps_.askDirection(this, QStringLiteral("全局记忆库复习考向"));
    // No answer means the dialog was dismissed, which cancels the review. When no question was
    // asked, direction is also empty, and the argument is then left out.
    if (!direction) co_return;
  }
  if (!self) co_return;
  base::Json args = base::Json::object();
  if (direction) args["direction"] = base::toStd(*direction);
  args["reviewAhead"] = ahead;
  openPage(seams::pages::kFlashcardReview, args, QStringLiteral("闪卡复习"));
}

// Takes the document by value: the coroutine keeps its own copy while the dialog is open, even if
// a reload meanwhile replaces docs_ and the cards.
base::Task<> FlashcardHubPage::startDocReview(FlashcardDoc doc) {
  if (doc.cardCount == 0) {
    toast(QStringLiteral("该笔记中尚未录入闪卡，点击进入编辑添加 == 或 {{挖空}} 即可！"));
    co_return;
  }
  std::optional<QString> direction;
  QPointer<FlashcardHubPage> self(this);
  if (hasTwoWayMarker(doc.content) && deps_.askDirection) {
    direction = co_await deps_.askDirection(this, QStringLiteral("「%1」复习方向").arg(doc.title));
    if (!direction) co_return;
  }
  if (!self) co_return;
  base::Json args = base::Json::object();
  args["bookTitle"] = base::toStd(doc.category);
  // The document's title fills both the chapter and the node; docId is what names the exact
  // document.
  args["chapterTitle"] = base::toStd(doc.title);
  args["nodeTitle"] = base::toStd(doc.title);
  args["docId"] = base::toStd(doc.id);
  if (direction) args["direction"] = base::toStd(*direction);
  // Unlike the global review, this one never asks for cards ahead of time, whatever the queue
  // holds.
  args["reviewAhead"] = false;
  openPage(seams::pages::kFlashcardReview, args, QStringLiteral("闪卡复习"));
}

void FlashcardHubPage::logHubFailure(std::exception_ptr error) {
  base::logLine(QStringLiteral("[FlashcardHub] ") + base::describeException(error));
}

void FlashcardHubPage::toggleDocInReview(const FlashcardDoc& doc) {
  if (doc.cardCount == 0) {
    toast(QStringLiteral("该笔记中尚未录入闪卡"));
    return;
  }
  if (!deps_.cards) return;
  // Decided from the counts of the last load, not from the menu's text; both come from
  // docInReview_.
  const bool enrol = !isDocInReview(doc);
  try {
    // A failure is logged and ends the action, so the success toast appears only after the store
    // has accepted the change.
    deps_.cards->setInReview(enrol, doc.id);
  } catch (...) {
    logHubFailure(std::current_exception());
    return;
  }
  toast(enrol ? QStringLiteral("「%1」已加入复习库").arg(doc.title)
              : QStringLiteral("「%1」已移出复习库，复习进度会保留").arg(doc.title),
        kit::ToastKind::Success);
  loadData();
}

// The document is a copy for the coroutine's frame, since the dialog and the deletion are both
// awaited and the card it came from may be gone by then.
base::Task<> FlashcardHubPage::deleteDoc(FlashcardDoc doc) {
  QPointer<FlashcardHubPage> self(this);
  const QString text = QStringLiteral("确定要删除笔记「%1」及其关联的 %2 张闪卡吗？此操作无法撤销。").arg(doc.title).arg(doc.cardCount);
  // The text is captured by value because the builder is moved into the dialog call. Each button
  // closes the route with its answer, true or false, which is what the wait below returns.
  kit::GlassDialogBuilder builder = [text](kit::GlassDialogRoute& route) {
    auto* r = &route;
    auto* cancel = new kit::AppGlassDialogAction(QStringLiteral("取消"), [r] { r->close(QVariant(false)); });
    auto* yes = new kit::AppGlassDialogAction(QStringLiteral("确认删除"), [r] { r->close(QVariant(true)); }, false, true);
    yes->setObjectName(QStringLiteral("hubDeleteConfirm"));
    return new kit::AppGlassAlertDialog(QStringLiteral("删除闪卡笔记"), text, QList<QWidget*>{cancel, yes});
  };
  const auto answer = co_await kit::showAppGlassDialog(this, std::move(builder));
  // A dismissed dialog, a false answer, a closed page or no service all leave the document
  // untouched. self is tested before deps_, which belongs to the page.
  if (!answer || !answer->toBool() || !self || !deps_.cards) co_return;
  // The store removes the document and its cards, then marks its mirror note deleted; a
  // failed mark is logged there and does not undo the deletion.
  co_await deps_.cards->deleteDocument(doc.id);
  // The page may have closed during the deletion. The document is gone all the same; only the
  // toast and the reload are dropped.
  if (!self) co_return;
  toast(QStringLiteral("已删除闪卡笔记"));
  loadData();
}

void FlashcardHubPage::createNewDoc() {
  base::Json args = base::Json::object();
  // The chip for all categories is not a category a document can have, so a new one made there
  // starts as uncategorised.
  args["category"] = base::toStd(selectedCategory_ == kAllCategories ? kUncategorised : selectedCategory_);
  openPage(seams::pages::kFlashcardDocEditor, args, QStringLiteral("写闪卡笔记"));
}

void FlashcardHubPage::openDoc(const FlashcardDoc& doc) {
  base::Json args = base::Json::object();
  // The whole document goes along as JSON, so the editor receives the copy held by this card as of
  // the last load.
  args["doc"] = doc.toJson();
  // The editor keeps the document's own category.
  args["category"] = base::toStd(kUncategorised);
  openPage(seams::pages::kFlashcardDocEditor, args, QStringLiteral("编辑笔记"));
}

void FlashcardHubPage::openCardLibrary() {
  base::Json args = base::Json::object();
  args["kind"] = "flashcard";
  openPage(seams::pages::kReviewSubjectList, args, QStringLiteral("导图卡库"));
}

void FlashcardHubPage::reportProblem() {
  if (deps_.reportIssue) deps_.reportIssue(reportModuleName());
  else toast(seams::notAvailableYet(QStringLiteral("报告闪卡问题")));
}

}  // namespace hz::flashcards
