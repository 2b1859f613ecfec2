/*
 * Lays out a scrolling page with an exam banner, two counted cards and a notice, and swaps it with
 * a loading label while the counts are read. Each load runs as a coroutine that stores its results
 * in the page's fields, and refreshView then copies those fields into the widgets. The open
 * methods check that the entry they need is there, open their page or dialog, and tie a new load
 * to its destruction. Loads can overlap, so a serial number decides which one may end the loading
 * state.
 */
#include "quiz/ui/quiz_hub_page.h"

#include "base/describe_exception.h"
#include "base/log.h"
#include "engine/ui/navigator.h"
#include "kit/ui/box_look.h"
#include "kit/ui/glass_route.h"
#include "kit/ui/kit_paint.h"
#include "kit/ui/page_header.h"
#include "kit/ui/styled_list_item.h"
#include "kit/ui/tap_card.h"
#include "kit/ui/widget_style.h"
#include "quiz/core/quiz_service.h"
#include "quiz/ui/quiz_pages.h"
#include "seams/core/not_available.h"
#include "seams/core/shell_pages.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QScrollArea>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace hz::quiz {


namespace {

QString hubCountText(int n) { return QStringLiteral("共 %1 题").arg(n); }

}  // namespace

QuizHubPage::QuizHubPage(Deps deps, QWidget* parent) : QWidget(parent), deps_(std::move(deps)) {
  setObjectName(QStringLiteral("QuizHubPage"));
  auto* column = kit::pageColumn(this);
  const kit::HubHeader header = kit::addHubHeader(column, this, QStringLiteral("题库中心"), QStringLiteral("quizHub"),
                                                  [this] { engine::ui::Navigator::popIfTop(this); });
  searchButton_ = kit::hubAction(this, QStringLiteral("🔍"), QStringLiteral("搜索题库"), QStringLiteral("quizHubSearch"));
  connect(searchButton_, &QToolButton::clicked, this, [this] { openSearch(); });
  header.row->addWidget(searchButton_);

  auto* loading = kit::sizedLabel(QStringLiteral("加载中…"), 14, false, this);
  loading->setObjectName(QStringLiteral("quizHubLoading"));
  loading->setAlignment(Qt::AlignCenter);
  loadingView_ = loading;
  // Both this view and the scroll area get stretch 1 in the column. refreshView shows just one of
  // them at a time, so the visible one takes the space below the header.
  column->addWidget(loadingView_, 1);

  auto* scroll = new QScrollArea(this);
  scroll->setObjectName(QStringLiteral("quizHubScroll"));
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  body_ = scroll;
  auto* content = new QWidget(scroll);
  content->setObjectName(QStringLiteral("quizHubContent"));
  auto* inner = new QVBoxLayout(content);
  inner->setContentsMargins(16, 8, 16, 24);
  inner->setSpacing(12);

  // The mock exam banner: a tap anywhere on it opens the exam's settings.
  auto* banner = new kit::TapCard([this] { openMockExam(); }, content);
  banner->setObjectName(QStringLiteral("quizHubBanner"));
  {
    kit::BoxLook look;
    look.fill = kit::fixedColor(QColor(0x1E, 0x3A, 0x8A));
    look.fillEnd = kit::fixedColor(QColor(0x4F, 0x46, 0xE5));
    look.radius = 20;
    kit::useBoxLook(banner, look);
  }
  auto* bv = new QVBoxLayout(banner);
  bv->setContentsMargins(20, 16, 20, 16);
  bv->setSpacing(8);
  auto* chip = kit::sizedLabel(QStringLiteral("🏅 国家考纲标准 · 600分机考"), 11, true, banner);
  chip->setObjectName(QStringLiteral("quizHubBannerChip"));
  auto* heading = kit::sizedLabel(QStringLiteral("国家临床执业医师·全真模拟考"), 20, true, banner);
  auto* line = kit::sizedLabel(QStringLiteral("覆盖十大系统专科，AI 参数化现场命制，真实考场倒计时与 AI 深度争议仲裁"), 12, false, banner);
  line->setWordWrap(true);
  auto* badges = new QHBoxLayout();
  for (const QString& b : {QStringLiteral("原创命题规避版权"), QStringLiteral("答题卡矩阵"), QStringLiteral("诊断报告")}) {
    auto* badge = kit::sizedLabel(b, 11, false, banner);
    // The badges share this name because the findChildren call below collects them by it. Change
    // one without the other and the badges lose their chip look.
    badge->setObjectName(QStringLiteral("quizHubBannerBadge"));
    badges->addWidget(badge);
  }
  badges->addStretch(1);
  auto* pill = kit::sizedLabel(QStringLiteral("开启模考考场 →"), 13, true, banner);
  pill->setObjectName(QStringLiteral("quizHubBannerPill"));
  // White on the banner's deep blue in both themes.
  for (QLabel* l : {heading, line}) kit::setTextColor(l, Qt::white);
  // The chip has a name of its own, so it is appended by hand to get the same look as the badges.
  QList<QLabel*> chips = banner->findChildren<QLabel*>(QStringLiteral("quizHubBannerBadge"));
  chips << chip;
  for (QLabel* l : chips) {
    kit::BoxLook look;
    // Alpha 40 of 255 lays about 16% white over the banner, so its gradient still shows through.
    look.fill = kit::fixedColor(QColor(255, 255, 255, 40));
    look.text = kit::fixedColor(Qt::white);
    look.textAsGiven = true;
    look.radius = 8;
    look.padding = QMargins(8, 3, 8, 3);
    kit::useBoxLook(l, look);
  }
  {
    kit::BoxLook look;
    look.fill = kit::fixedColor(Qt::white);
    look.text = kit::fixedColor(QColor(0x1E, 0x3A, 0x8A));
    look.radius = 14;
    look.padding = QMargins(14, 6, 14, 6);
    kit::useBoxLook(pill, look);
  }
  bv->addWidget(chip, 0, Qt::AlignLeft);
  for (QLabel* l : {heading, line}) bv->addWidget(l);
  bv->addLayout(badges);
  bv->addWidget(pill, 0, Qt::AlignRight);
  banner_ = banner;
  inner->addWidget(banner_);

  kit::StyledListItem::Options wrong;
  wrong.icon = kit::KitIcon::Error;
  wrong.iconColor = QColor(0xEF, 0x44, 0x44);
  wrong.title = QStringLiteral("错题本");
  // A starting text only: refreshView writes the real count into the subtitle label.
  wrong.subtitle = hubCountText(0);
  wrongCard_ = new kit::StyledListItem(wrong, content);
  wrongCard_->setObjectName(QStringLiteral("quizHubWrong"));
  connect(wrongCard_, &kit::StyledListItem::tapped, this, [this] { openWrongQuestions(); });
  inner->addWidget(wrongCard_);

  kit::StyledListItem::Options fav;
  fav.icon = kit::KitIcon::Star;
  fav.iconColor = QColor(0xF5, 0x9E, 0x0B);
  fav.title = QStringLiteral("我的收藏");
  fav.subtitle = hubCountText(0);
  favoriteCard_ = new kit::StyledListItem(fav, content);
  favoriteCard_->setObjectName(QStringLiteral("quizHubFavorites"));
  connect(favoriteCard_, &kit::StyledListItem::tapped, this, [this] { openFavorites(); });
  inner->addWidget(favoriteCard_);

  auto* notice = new QFrame(content);
  notice->setObjectName(QStringLiteral("quizHubNotice"));
  {
    kit::BoxLook look;
    // The fill is looked up from the style it is given, unlike the banner's fixed colours.
    look.fill = [](const kit::KitStyle& st) { return st.colors.subtle; };
    look.radius = 14;
    kit::useBoxLook(notice, look);
  }
  auto* nv = new QVBoxLayout(notice);
  nv->setContentsMargins(16, 12, 16, 12);
  nv->addWidget(kit::sizedLabel(QStringLiteral("ⓘ 全真模考特别说明"), 13, true, notice));
  for (const QString& l : {QStringLiteral("• 考题由 AI 严格对标国家临床执业医师大纲参数化现场命制，不侵犯第三方真题版权。"),
                           QStringLiteral("• 组卷生成后永久保存在本地设备。"),
                           QStringLiteral("• 答题完成后提供 600 分执考标准换算、考官评语及深度仲裁机制。")}) {
    auto* label = kit::sizedLabel(l, 12, false, notice);
    label->setWordWrap(true);
    nv->addWidget(label);
  }
  inner->addWidget(notice);
  inner->addStretch(1);
  scroll->setWidget(content);
  kit::useTransparentScroll(scroll);
  column->addWidget(scroll, 1);


  // Must come after the cards and both views exist, since refreshView uses those pointers
  // unchecked. loading_ starts as true, so the page opens on the loading label.
  refreshView();
  // The zero timer puts the first load off until the event loop runs, so whoever builds the page
  // can connect to loaded() first. With the page as context, the call is dropped if the page is
  // destroyed before then.
  QTimer::singleShot(0, this, [this] { loadStats(); });
}

QuizHubPage::~QuizHubPage() = default;

void QuizHubPage::paintEvent(QPaintEvent*) { QPainter(this).fillRect(rect(), palette().window()); }

// Only copies state to the widgets, so callers set loading_ and the counts first. During a reload
// the cards keep the previous counts, hidden behind the loading label.
void QuizHubPage::refreshView() {
  loadingView_->setVisible(loading_);
  body_->setVisible(!loading_);
  if (QLabel* l = wrongCard_->subtitleLabel()) l->setText(hubCountText(wrongCount_));
  if (QLabel* l = favoriteCard_->subtitleLabel()) l->setText(hubCountText(favoriteCount_));
}

void QuizHubPage::loadStats() { scope_.spawn(loadStatsTask()); }

// The mistake total is awaited, and the page may be destroyed or another load started in that
// time. With neither a mistake total nor a quiz service, both counts end as 0.
base::Task<> QuizHubPage::loadStatsTask() {
  // Say load 1 is still waiting when load 2 raises the serial to 2. Load 1 then finds 1 != 2 and
  // changes nothing, and load 2 stores the counts and ends the loading state.
  const int serial = ++loadSerial_;
  QPointer<QuizHubPage> self(this);
  loading_ = true;
  refreshView();
  try {
    int wrong = 0;
    // Without the mistake book's total, the bank's own wrong questions are what there is.
    if (deps_.pages && deps_.pages->countAllMistakes) wrong = co_await deps_.pages->countAllMistakes();
    else if (deps_.quiz) wrong = deps_.quiz->countWrongQuestions();
    // Has to come before the next use of deps_, which is a member and gone with the page.
    if (!self) co_return;
    const int favorites = deps_.quiz ? deps_.quiz->countFavoritedQuestions() : 0;
    // A newer load that started meanwhile decides.
    if (serial == loadSerial_) {
      // Both counts are assigned together after both reads succeeded, so a failed read leaves the
      // earlier pair in place.
      wrongCount_ = wrong;
      favoriteCount_ = favorites;
    }
  } catch (const std::exception& e) {
    base::logLine(QStringLiteral("Error loading quiz stats: ") + QString::fromUtf8(e.what()));
  }
  // The page is checked again because an exception from the await skips the check above. After a
  // logged failure the current load still goes on from here, so the body returns with the old
  // counts and loaded() is emitted.
  if (!self || serial != loadSerial_) co_return;
  loading_ = false;
  refreshView();
  Q_EMIT loaded();
}

// Accepts null, as when openPlayer returns no page, and then no reload is scheduled.
void QuizHubPage::reloadAfter(QObject* opened) {
  if (!opened) return;
  // destroyed fires while the opened object is still being torn down, so the load is postponed to
  // the event loop. Both steps use this page as context and lapse if it goes first.
  connect(opened, &QObject::destroyed, this, [this] { QTimer::singleShot(0, this, [this] { loadStats(); }); });
}

void QuizHubPage::toast(const QString& text, kit::ToastKind kind) {
  if (deps_.toast) deps_.toast(text, kind);
}

void QuizHubPage::openMockExam() {
  if (!deps_.pages || !deps_.pages->showMockExam) {
    toast(seams::notAvailableYet(QStringLiteral("全真模拟考")));
    return;
  }
  // The exam's settings open as a dialog over this page; the counts follow once it is gone.
  kit::GlassRoute* before = kit::GlassRoute::topRoute(this);
  deps_.pages->showMockExam(this);
  kit::GlassRoute* after = kit::GlassRoute::topRoute(this);
  // A new top route means a dialog was left open, so the reload waits for it to go. If the top
  // route is unchanged or null there is nothing to wait for, and the counts are read at once.
  if (after && after != before) reloadAfter(after);
  else loadStats();
}

void QuizHubPage::openWrongQuestions() {
  std::unique_ptr<QWidget> page;
  if (deps_.createPage) page = deps_.createPage(seams::pages::kMistakeBook);
  // If the page was made but there is no push, the unique_ptr deletes it on return.
  if (!page || !deps_.push) {
    toast(seams::notAvailableYet(QStringLiteral("错题本")));
    return;
  }
  // Connected before the page is handed over, while this method still owns it. release() then
  // gives the raw pointer to push.
  reloadAfter(page.get());
  deps_.push(page.release());
}

void QuizHubPage::openSearch() {
  std::unique_ptr<QWidget> page;
  if (deps_.createPage) page = deps_.createPage(seams::pages::kQuizSearch);
  if (!page || !deps_.push) {
    toast(seams::notAvailableYet(QStringLiteral("搜索题库")));
    return;
  }
  reloadAfter(page.get());
  deps_.push(page.release());
}

void QuizHubPage::openFavorites() {
  if (!deps_.quiz) return;
  std::vector<QuizQuestion> favorites;
  try {
    // Reads the list afresh instead of trusting favoriteCount_, which may be out of date or still
    // 0 during the first load.
    favorites = deps_.quiz->getFavoritedQuestions();
  } catch (...) {
    logHubFailure(std::current_exception());
    return;
  }
  // Tested before the player is looked for, so an empty list gets its own message even when no
  // player is there.
  if (favorites.empty()) {
    toast(QStringLiteral("暂无收藏记录"));
    return;
  }
  if (!deps_.pages || !deps_.pages->openPlayer) {
    toast(seams::notAvailableYet(QStringLiteral("我的收藏")));
    return;
  }
  QuizPlayerArgs args;
  args.questions = std::move(favorites);
  args.title = QStringLiteral("我的收藏");
  // Index 0 is valid because the empty list has already returned.
  args.initialIndex = 0;
  args.examMinutes = 60;
  reloadAfter(deps_.pages->openPlayer(this, std::move(args)));
}

// Static, so it needs no page: scope_ is built with it as its handler, and openFavorites calls it
// directly.
void QuizHubPage::logHubFailure(std::exception_ptr error) {
  base::logLine(QStringLiteral("[QuizHub] ") + base::describeException(error));
}

}  // namespace hz::quiz
