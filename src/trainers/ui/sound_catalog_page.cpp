/*
 * Shows the catalogue of a heart or lung sound bank as tickable topics and hands lists of
 * questions to a player supplied from outside. The page keeps the loaded systems, the ticks and
 * the chosen mode as its state, and rebuild() draws the scrolling body from them, so handlers
 * change the state first and then rebuild. Ticked topics, a single topic, favourites, wrong
 * answers and the last run all reach the player through openList(). With no systems loaded, the
 * body offers a download instead, which runs as a coroutine and reloads the catalogue when it
 * ends.
 */
#include "trainers/ui/sound_catalog_page.h"

#include "kit/ui/box_look.h"

#include "base/describe_exception.h"
#include "engine/ui/navigator.h"
#include "kit/ui/app_toast.h"
#include "kit/ui/box_look.h"
#include "kit/ui/medical_disclaimer_banner.h"
#include "kit/ui/tap_card.h"
#include "kit/ui/widget_style.h"
#include "trainers/core/sound_bank_service.h"
#include "trainers/core/sound_catalog.h"
#include "trainers/ui/trainer_widgets.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QRandomGenerator>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace hz::trainers {

namespace {

// Word wrap lets long titles and hints break instead of widening the page. Without a name the
// label keeps an empty object name.
QLabel* caption(const QString& t, int px, bool bold, QWidget* parent, const char* name = nullptr) {
  auto* l = kit::sizedLabel(t, px, bold, parent);
  l->setWordWrap(true);
  if (name) l->setObjectName(QLatin1String(name));
  return l;
}


}  // namespace

// The bank is dereferenced at once and in nearly every method, so it must be set and must outlive
// the page; the callbacks for the player, the toast and the download may be left unset. The bank
// is read through deps_ because the parameter has already been moved from.
SoundCatalogPage::SoundCatalogPage(Deps deps, QWidget* parent)
    : QWidget(parent), deps_(std::move(deps)), scope_(base::AsyncScope::loggingAs(QStringLiteral("[SoundCatalogPage] "))) {
  const bool heart = deps_.bank->spec().heart;
  const SoundCatalogTexts& t = SoundCatalogTexts::of(heart);
  setObjectName(QStringLiteral("SoundCatalogPage"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  auto* bar = new QHBoxLayout();
  bar->setContentsMargins(8, 8, 12, 0);
  auto* back = new QToolButton(this);
  back->setText(QStringLiteral("‹"));
  back->setAutoRaise(true);
  connect(back, &QToolButton::clicked, this, [this] { engine::ui::Navigator::popIfTop(this); });
  auto* titles = new QVBoxLayout();
  titles->addWidget(caption(t.pageTitle, 18, true, this, "catalogTitle"));
  titles->addWidget(caption(t.subtitle, 11, false, this));
  auto* fav = new QToolButton(this);
  fav->setObjectName(QStringLiteral("catalogFavorites"));
  fav->setText(QStringLiteral("★"));
  fav->setToolTip(QStringLiteral("收藏夹"));
  fav->setAutoRaise(true);
  connect(fav, &QToolButton::clicked, this, [this] { openFavorites(); });
  auto* wrong = new QToolButton(this);
  wrong->setObjectName(QStringLiteral("catalogWrong"));
  wrong->setText(QStringLiteral("✗"));
  wrong->setToolTip(QStringLiteral("错题本"));
  wrong->setAutoRaise(true);
  connect(wrong, &QToolButton::clicked, this, [this] { openWrong(); });
  bar->addWidget(back);
  bar->addLayout(titles, 1);
  bar->addWidget(fav);
  bar->addWidget(wrong);
  column->addLayout(bar);
  // Only the body scrolls. The bottom bar is added to the outer column, so the modes and the start
  // button stay in view however long the catalogue is.
  auto* scroll = new QScrollArea(this);
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  auto* host = new QWidget(scroll);
  body_ = new QVBoxLayout(host);
  body_->setContentsMargins(12, 8, 12, 12);
  body_->setSpacing(10);
  scroll->setWidget(host);
  column->addWidget(scroll, 1);
  bottom_ = new QWidget(this);
  auto* bv = new QVBoxLayout(bottom_);
  bv->setContentsMargins(12, 4, 12, 10);
  auto* modes = new QHBoxLayout();
  auto* reading = new QPushButton(QStringLiteral("临床精读 (看答案)"), bottom_);
  reading->setObjectName(QStringLiteral("catalogModeBrowse"));
  auto* quiz = new QPushButton(QStringLiteral("自测单选做题"), bottom_);
  quiz->setObjectName(QStringLiteral("catalogModeQuiz"));
  auto* shuffle = new QCheckBox(QStringLiteral("乱序"), bottom_);
  shuffle->setObjectName(QStringLiteral("catalogShuffle"));
  // The same two colours stand in rebuild(). The mode buttons take theirs once here while the
  // cards and pills take theirs on each rebuild, so a change must be made in both places.
  const QColor accent = deps_.bank->spec().heart ? QColor(0xB8, 0x6B, 0x77) : QColor(0x02, 0x84, 0xC7);
  for (QPushButton* b : {reading, quiz}) kit::useChoiceButton(b, kit::fixedColor(accent));
  connect(reading, &QPushButton::clicked, this, [this] { setMode(AuscultationStudyMode::browse); });
  connect(quiz, &QPushButton::clicked, this, [this] { setMode(AuscultationStudyMode::quiz); });
  connect(shuffle, &QCheckBox::toggled, this, [this](bool on) { setShuffle(on); });
  modes->addWidget(reading);
  modes->addWidget(quiz);
  modes->addStretch(1);
  modes->addWidget(shuffle);
  bv->addLayout(modes);
  startButton_ = new QPushButton(bottom_);
  startButton_->setObjectName(QStringLiteral("catalogStart"));
  startButton_->setMinimumHeight(46);
  connect(startButton_, &QPushButton::clicked, this, [this] { start(); });
  bv->addWidget(startButton_);
  column->addWidget(bottom_);
  kit::onThemeChange(this, [this] { rebuild(); });
  // Comes last because rebuild() reads systems_ and uses body_, bottom_ and startButton_, which
  // must all exist by then.
  systems_ = deps_.bank->loadCatalog();
  rebuild();
}

// A destructor's body runs before the members are destroyed, so the scope that carries install()
// closes while deps_ and the rest of the state still exist.
SoundCatalogPage::~SoundCatalogPage() { scope_.close(); }

void SoundCatalogPage::paintEvent(QPaintEvent*) { QPainter(this).fillRect(rect(), palette().window()); }

void SoundCatalogPage::showEvent(QShowEvent*) {
  // Back from the player: the banner and the counts show what it left.
  systems_ = deps_.bank->loadCatalog();
  rebuild();
}

QString SoundCatalogPage::startText() const { return startLabel(systems_, selected_, deps_.bank->spec().heart); }

// remove() tells whether the topic was ticked: if it was, the tick is now gone; if not, it is
// added. The rebuild then brings the checkboxes and the start button's text in line with the set.
void SoundCatalogPage::toggleTopic(const QString& topicId) {
  if (!selected_.remove(topicId)) selected_.insert(topicId);
  rebuild();
}

void SoundCatalogPage::setMode(AuscultationStudyMode mode) {
  mode_ = mode;
  rebuild();
}

// The common way to the player. An empty list or an unset openPlayer ends here silently, so a
// topic without questions may still offer its button. The list is taken by value and moved on,
// which leaves the caller's own copy untouched unless it was moved in.
void SoundCatalogPage::openList(QString title, std::vector<AuscultationQuestion> items, AuscultationStudyMode mode, bool studyOnly,
                                int index) {
  if (items.empty() || !deps_.openPlayer) return;
  AuscultationRun::Args args;
  args.title = std::move(title);
  args.questions = std::move(items);
  args.initialIndex = index;
  args.mode = mode;
  args.studyOnly = studyOnly;
  deps_.openPlayer(this, std::move(args));
}

void SoundCatalogPage::start() {
  const bool heart = deps_.bank->spec().heart;
  // Stays an empty function when shuffling is off; gatherTicked() receives it either way.
  std::function<void(std::vector<AuscultationQuestion>&)> mix;
  if (shuffle_) mix = [](std::vector<AuscultationQuestion>& v) { std::shuffle(v.begin(), v.end(), *QRandomGenerator::global()); };
  auto items = gatherTicked(systems_, selected_, mix);
  if (items.empty()) {
    if (deps_.toast) deps_.toast(SoundCatalogTexts::of(heart).nothingTicked);
    return;
  }
  // The title needs the count, so it is made before the items are moved away in the next call.
  const QString title = runTitle(systems_, selected_, static_cast<int>(items.size()), heart);
  openList(title, std::move(items), mode_, mode_ == AuscultationStudyMode::browse, 0);
}

void SoundCatalogPage::openFavorites() {
  const SoundCatalogTexts& t = SoundCatalogTexts::of(deps_.bank->spec().heart);
  auto items = deps_.bank->getFavoriteQuestions();
  if (items.empty()) {
    kit::AppToast::show(this, t.favoritesEmpty, kit::ToastKind::Normal, kCatalogMessageMs);
    return;
  }
  // Counted beforehand because the order in which arguments are evaluated is unspecified: items
  // could already be moved out, and the title would then say 0.
  const int count = static_cast<int>(items.size());
  openList(SoundCatalogTexts::listTitle(t.favoritesTitlePrefix, count), std::move(items), AuscultationStudyMode::quiz, false, 0);
}

void SoundCatalogPage::openWrong() {
  const SoundCatalogTexts& t = SoundCatalogTexts::of(deps_.bank->spec().heart);
  auto items = deps_.bank->getWrongQuestions();
  if (items.empty()) {
    kit::AppToast::show(this, t.wrongEmpty, kit::ToastKind::Normal, kCatalogMessageMs);
    return;
  }
  const int count = static_cast<int>(items.size());
  openList(SoundCatalogTexts::listTitle(t.wrongTitlePrefix, count), std::move(items), AuscultationStudyMode::quiz, false, 0);
}

void SoundCatalogPage::resume() {
  const auto r = deps_.bank->resume();
  if (!r) return;
  // A stored "study" opens in browse mode as study only, "quiz" opens as a quiz, and any other
  // value opens in browse mode without the study-only flag.
  const bool study = r->mode == QLatin1String("study");
  openList(r->title, r->questions, r->mode == QLatin1String("quiz") ? AuscultationStudyMode::quiz : AuscultationStudyMode::browse, study,
           r->index);
}

// The installing_ flag lets one download run at a time and also drives the disabled button with
// its progress text, hence the rebuild before the wait. A failure is kept as text and shown
// afterwards; the flag is cleared and the catalogue reloaded in both cases.
base::Task<> SoundCatalogPage::install() {
  if (installing_ || !deps_.installPack) co_return;
  installing_ = true;
  rebuild();
  // The page can be destroyed during the wait. This guarded pointer lives in the coroutine's frame
  // and turns null then, so it must be tested before any member is touched again.
  QPointer<SoundCatalogPage> self(this);
  QString failure;
  try {
    auto installing = deps_.installPack();
    co_await installing;
  } catch (...) {
    failure = base::describeException(std::current_exception());
  }
  if (!self) co_return;
  installing_ = false;
  if (!failure.isEmpty() && deps_.toast) deps_.toast(failure);
  systems_ = deps_.bank->loadCatalog();
  rebuild();
}

// The title and index are only for display: a tap calls resume(), which asks the bank afresh. An
// index of 0 reads as question 1.
QWidget* SoundCatalogPage::resumeStrip(const QString& title, int index, const QColor& kind) {
  // A tappable strip: the history mark, where the last run stood (counted from one), an arrow.
  auto* strip = new kit::TapCard([this] { resume(); }, nullptr);
  strip->setObjectName(QStringLiteral("catalogResume"));
  QColor fill = kind;
  fill.setAlphaF(0.10);
  kit::BoxLook look;
  look.fill = kit::fixedColor(fill);
  look.radius = 12;
  kit::useBoxLook(strip, look);
  auto* row = new QHBoxLayout(strip);
  row->setContentsMargins(12, 8, 12, 8);
  row->setSpacing(8);
  const QColor ink = kit::readableTextOn(this, kind, fill);
  auto* mark = caption(QStringLiteral("🕘"), 15, false, strip, "catalogResumeIcon");
  auto* text = caption(QStringLiteral("继续上次进度: ") + title + QStringLiteral(" (第") + QString::number(index + 1) + QStringLiteral("题)"),
                       13, true, strip, "catalogResumeText");
  auto* arrow = caption(QStringLiteral("→"), 15, true, strip, "catalogResumeArrow");
  for (QLabel* l : {mark, text, arrow}) kit::setTextColor(l, ink);
  row->addWidget(mark);
  row->addWidget(text, 1);
  row->addWidget(arrow);
  return strip;
}

// Recreates everything in body_ but only updates the widgets of the bottom bar. Ticks survive
// because they live in selected_, not in the checkboxes. Both ways out emit rebuilt().
void SoundCatalogPage::rebuild() {
  const bool heart = deps_.bank->spec().heart;
  const QColor kind = heart ? QColor(0xB8, 0x6B, 0x77) : QColor(0x02, 0x84, 0xC7);
  // A rebuild is often started by a click on a widget inside body_, such as a topic's checkbox,
  // and that widget must outlive the delivery of its own signal.
  kit::clearLayoutLater(body_);
  bottom_->setVisible(!systems_.empty());
  if (systems_.empty()) {
    auto* card = new TrainerCard(nullptr);
    card->setObjectName(QStringLiteral("catalogNotInstalled"));
    auto* v = new QVBoxLayout(card);
    v->setContentsMargins(16, 16, 16, 16);
    v->addWidget(caption(heart ? QStringLiteral("心音题库尚未安装") : QStringLiteral("呼吸音题库尚未安装"), 15, true, card));
    v->addWidget(caption(QStringLiteral("题库作为官方内容包由扩展中心提供，下载后即可开始训练。"), 13, false, card));
    auto* get = new QPushButton(installing_ ? QStringLiteral("正在下载…") : QStringLiteral("下载官方题库"), card);
    get->setObjectName(QStringLiteral("catalogInstall"));
    get->setEnabled(!installing_);
    kit::useTintedPill(get, kind);
    connect(get, &QPushButton::clicked, this, [this] { scope_.spawn(install()); });
    v->addWidget(get);
    body_->addWidget(card);
    body_->addStretch(1);
    Q_EMIT rebuilt();
    return;
  }
  if (const auto r = deps_.bank->resume()) body_->addWidget(resumeStrip(r->title, r->index, kind));
  body_->addWidget(new kit::MedicalDisclaimerBanner(kit::MedicalDisclaimerBanner::learningText()));
  for (const AuscultationSystem& sys : systems_) {
    auto* card = new TrainerCard(nullptr, QColor(sys.themeColor()));
    auto* v = new QVBoxLayout(card);
    v->setContentsMargins(14, 12, 14, 12);
    v->addWidget(caption(sys.systemDisplayName + QStringLiteral("  ") + sys.locationDesc, 14, true, card));
    for (const AuscultationTopic& topic : sys.topics) {
      auto* row = new QHBoxLayout();
      auto* box = new QCheckBox(topic.displayName + QStringLiteral("  ") + QString::number(topic.questionCount) + QStringLiteral(" 音"), card);
      box->setObjectName(QStringLiteral("catalogTopic_") + topic.topicId);
      box->setChecked(selected_.contains(topic.topicId));
      // clicked comes from the user's action and not from setChecked(), so restoring a tick cannot
      // flip the set. The id is captured by value because systems_ is replaced on every reload.
      connect(box, &QCheckBox::clicked, this, [this, id = topic.topicId] { toggleTopic(id); });
      auto* alone = new QPushButton(QStringLiteral("单独开启此专题"), card);
      alone->setObjectName(QStringLiteral("catalogAlone_") + topic.topicId);
      kit::useTintedPill(alone, kind);
      // Captures a copy of the whole topic, so the button does not depend on systems_ and can be
      // pressed repeatedly. It follows the current mode but ignores the ticks and the shuffle box.
      connect(alone, &QPushButton::clicked, this, [this, topic] {
        openList(topic.displayName, topic.questions, mode_, mode_ == AuscultationStudyMode::browse, 0);
      });
      row->addWidget(box, 1);
      row->addWidget(alone);
      v->addLayout(row);
    }
    body_->addWidget(card);
  }
  body_->addSpacing(40);
  body_->addStretch(1);
  startButton_->setText(startText());
  kit::useTintedPill(startButton_, kind);
  // The chosen mode is filled, the other tinted.
  for (auto* b : bottom_->findChildren<QPushButton*>()) {
    // The search also finds the start button, which is no mode choice.
    if (b == startButton_) continue;
    // Sets both buttons from mode_, whatever the click itself did to them. In quiz mode the browse
    // button gets true == false, so unchecked, and the quiz button false == false, so checked.
    b->setChecked((b->objectName() == QLatin1String("catalogModeBrowse")) == (mode_ == AuscultationStudyMode::browse));
  }
  Q_EMIT rebuilt();
}

}  // namespace hz::trainers
