/*
 * Builds the page from which a learner picks topics of a question bank and opens the player. The
 * constructor lays out all the fixed widgets but hides the scroll area and the bottom bar; a zero
 * timer then runs load(), which fills the selection, builds the cards and applies the search. From
 * then on the handlers change state (the ticks in selection_, the query, the mode, the shuffle
 * flag) and call refresh(), which writes that state back to the widgets. The ways into the player,
 * namely ticked topics, a single topic, favourites and the resume point, each make an optional
 * request and pass it to open(). When the player page is destroyed, refresh() runs again.
 */
#include "banks/ui/bank_catalog_page.h"

#include "kit/ui/box_look.h"

#include "banks/core/bank_library.h"
#include "banks/ui/catalog_topic_list.h"
#include "banks/ui/media_pack_ui.h"
#include "kit/ui/kit_paint.h"
#include "kit/ui/medical_disclaimer_banner.h"
#include "kit/ui/page_header.h"
#include "kit/ui/painted_widget.h"
#include "kit/ui/widget_style.h"
#include "seams/core/not_available.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <random>

namespace hz::banks {

namespace {

enum class Fill { None, Card, Hero, Tint };

// A rounded panel painted from the window's style: a card, the hero gradient, or a light
// tint of a colour; it follows the theme at every paint.
class Panel : public kit::PaintedWidget {
 public:
  // The tint is read by Fill::Tint alone. Left at its default it is an invalid colour, and paint()
  // then takes the theme's primary colour.
  Panel(Fill fill, QWidget* parent, QColor tint = {}) : PaintedWidget(parent), fill_(fill), tint_(tint) {
    setAttribute(Qt::WA_StyledBackground, false);
  }
  // Set by the owner after construction; while it is empty, a click on the panel does nothing.
  std::function<void()> onTap;

 protected:
  void paint(QPainter& p, const kit::KitStyle& style) override {
    const kit::KitColors& c = style.colors;
    // The half-pixel inset keeps the one-pixel border inside the widget: at a width of 100 the
    // path runs from 0.5 to 99.5, so the stroke covers 0 to 100 and is not cut at the edge.
    const QPainterPath path = kit::roundedPath(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 14);
    switch (fill_) {
      case Fill::None:
        break;
      case Fill::Card:
        p.fillPath(path, c.card);
        // The dark theme has its own border colour; the light one gets black at 18 of 255, about 7
        // percent.
        if (c.dark) p.strokePath(path, QPen(c.cardBorder, 1));
        else p.strokePath(path, QPen(QColor(0, 0, 0, 18), 1));
        break;
      case Fill::Hero: {
        QLinearGradient g(rect().topLeft(), rect().bottomRight());
        g.setColorAt(0, c.primary);
        g.setColorAt(1, c.primarySecond);
        p.fillPath(path, g);
        break;
      }
      case Fill::Tint: {
        QColor t = tint_.isValid() ? tint_ : c.primary;
        // The alpha is replaced, not multiplied, so any transparency in the given tint is lost.
        // The dark theme takes 22 percent and the light one 10.
        t.setAlphaF(c.dark ? 0.22 : 0.10);
        p.fillPath(path, t);
        break;
      }
    }
  }
  // Acts on release, and only inside the panel, so dragging off before letting go cancels the tap.
  // A child button accepts its own clicks, which is why pressing a card's chip does not also fold
  // the card; clicks on plain labels pass through to here.
  void mouseReleaseEvent(QMouseEvent* e) override {
    if (onTap && e->button() == Qt::LeftButton && rect().contains(e->position().toPoint())) onTap();
  }

 private:
  Fill fill_;
  QColor tint_;
};

// A square tile with a system's symbol in its colour.
class IconTile : public kit::PaintedWidget {
 public:
  IconTile(QString glyph, QColor color, QWidget* parent) : PaintedWidget(parent), glyph_(std::move(glyph)), color_(color) {
    setFixedSize(36, 36);
  }

 protected:
  void paint(QPainter& p, const kit::KitStyle&) override {
    QColor fill = color_;
    fill.setAlphaF(0.16);
    p.fillPath(kit::roundedPath(QRectF(rect()), 10), fill);
    // The glyph's colour is worked out against the tinted fill, not used raw, because the system's
    // colour sits on a 16 percent wash of itself.
    p.setPen(kit::readableTextOn(this, color_, fill));
    p.setFont(kit::kitFont(18, 600));
    p.drawText(rect(), Qt::AlignCenter, glyph_);
  }

 private:
  QString glyph_;
  QColor color_;
};

// The start button: the hero gradient with white text while it can start, grey otherwise.
class StartButton : public QPushButton {
 public:
  using QPushButton::QPushButton;

 protected:
  // The base class's painting is not called, so each state the user must see (disabled, pressed,
  // focused) has to be drawn here. A state left out would have no visible sign.
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const kit::KitColors c = kit::styleFor(this).colors;
    const QPainterPath path = kit::roundedPath(QRectF(rect()).adjusted(1, 1, -1, -1), 12);
    if (isEnabled()) {
      QLinearGradient g(rect().topLeft(), rect().topRight());
      g.setColorAt(0, c.primary);
      g.setColorAt(1, c.primarySecond);
      p.fillPath(path, g);
      if (isDown()) p.fillPath(path, QColor(0, 0, 0, 40));
      p.setPen(c.onPrimary);
    } else {
      p.fillPath(path, c.disabledFill);
      p.setPen(c.textSecondary);
    }
    p.setFont(kit::kitFont(14, isEnabled() ? 700 : 500));
    p.drawText(rect(), Qt::AlignCenter, text());
    if (hasFocus()) p.strokePath(path, QPen(c.primary.lighter(130), 1.5));
  }
};

// Makes a label owned by its parent. Plain text is forced because catalogue names go through here,
// and a name with angle brackets could otherwise be taken for markup. The colour is given as a
// function of the style rather than as a fixed value.
QLabel* text(const QString& t, QWidget* parent, double size, int weight, bool secondary = false) {
  auto* l = new QLabel(t, parent);
  l->setTextFormat(Qt::PlainText);
  l->setFont(kit::kitFont(size, weight));
  kit::followTextColor(l, [secondary](const kit::KitStyle& s) { return secondary ? s.colors.textCaption : s.colors.text; });
  return l;
}

// The counterpart of text() for the gradient panel: centred, and coloured from onPrimary, since
// the normal text colours are meant for the page and the cards.
QLabel* onHero(const QString& t, QWidget* parent, double size, int weight, double alpha) {
  auto* l = new QLabel(t, parent);
  l->setTextFormat(Qt::PlainText);
  l->setAlignment(Qt::AlignCenter);
  l->setFont(kit::kitFont(size, weight));
  kit::followTextColor(l, [alpha](const kit::KitStyle& s) {
    QColor c = s.colors.onPrimary;
    c.setAlphaF(alpha);
    return c;
  });
  return l;
}

void tintButton(QAbstractButton* b, const QColor& color) { kit::useButtonTextColor(b, color); }

// The generator is seeded once per thread and then carries on, so repeated calls continue one
// sequence instead of seeding anew each time.
void defaultShuffle(std::vector<QString>& ids) {
  static thread_local std::mt19937 random{std::random_device{}()};
  std::shuffle(ids.begin(), ids.end(), random);
}

}  // namespace

// Names are matched exactly, case included; an unknown or empty name gives the plain dot, so a
// tile is never blank. The table is built on the first call and kept.
QString catalogIconGlyph(const QString& name) {
  static const QHash<QString, QString> glyphs = {
      {"psychology", "脑"},       {"air", "肺"},          {"favorite", "♥"},        {"restaurant", "胃"},
      {"accessibility_new", "骨"}, {"water_drop", "◆"},   {"face", "颈"},            {"medical_services", "✚"},
      {"linear_scale", "∿"},      {"emergency", "✱"},     {"electric_bolt", "ϟ"},   {"auto_awesome", "✦"},
      {"science", "⚗"},           {"monitor_heart", "♡"}, {"biotech", "◎"},          {"grain", "⁘"},
      {"healing", "✚"},           {"local_fire_department", "炎"}, {"bubble_chart", "◍"}, {"bloodtype", "血"},
      {"water_damage", "泌"},     {"female", "♀"},        {"coronavirus", "菌"},     {"menu_book", "册"}};
  return glyphs.value(name, QStringLiteral("●"));
}

BankCatalogPage::BankCatalogPage(BankKind kind, Deps deps, QWidget* parent)
    : QWidget(parent), kind_(kind), deps_(std::move(deps)), texts_(catalogTexts(kind)), selection_(kind) {
  setObjectName(QStringLiteral("BankCatalogPage"));
  // After this line deps_.shuffle can be called, so the callers below need only choose between it
  // and nullptr, which they pass when shuffling is off.
  if (!deps_.shuffle) deps_.shuffle = defaultShuffle;
  auto* column = kit::pageColumn(this);
  const kit::HubHeader header = kit::addHubHeader(column, this, texts_.bankTitle, QStringLiteral("catalog"), [this] {
    if (deps_.back) deps_.back();
  });
  header.title->setAlignment(Qt::AlignCenter);
  favorites_ = kit::hubAction(this, QStringLiteral("☆"), traitsOf(kind).favoritesTitle, QStringLiteral("catalogFavorites"));
  connect(favorites_, &QToolButton::clicked, this, [this] { openFavorites(); });
  auto* report = kit::hubAction(this, QStringLiteral("⚑"), QStringLiteral("报告问题"), QStringLiteral("catalogReport"));
  connect(report, &QToolButton::clicked, this, [this] {
    // Without a report handler the button still answers, with a notice that the feature is not
    // available yet.
    if (deps_.reportIssue) deps_.reportIssue(this, texts_.bankTitle, QString());
    else message(seams::notAvailableYet(QStringLiteral("报告问题")));
  });
  QHBoxLayout* bar = header.row;
  bar->addWidget(favorites_);
  // The pack button exists only when packs were supplied, so packButton_ must be checked before
  // use elsewhere.
  if (deps_.packs) {
    packButton_ = new MediaPackButton(*deps_.packs, kind_, this);
    bar->addWidget(packButton_);
  }
  bar->addWidget(report);

  spinner_ = text(QStringLiteral("正在载入图谱…"), this, 14, 500, true);
  spinner_->setObjectName(QStringLiteral("catalogLoading"));
  spinner_->setAlignment(Qt::AlignCenter);
  column->addWidget(spinner_, 1);

  scroll_ = new QScrollArea(this);
  scroll_->setObjectName(QStringLiteral("catalogScroll"));
  scroll_->setWidgetResizable(true);
  scroll_->setFrameShape(QFrame::NoFrame);
  kit::useThinScrollBars(scroll_);
  auto* content = new QWidget(scroll_);
  content->setAutoFillBackground(false);
  // A search changes the content's height: only what moved is drawn again, not the figures above.
  content->setAttribute(Qt::WA_StaticContents);
  auto* inner = new QVBoxLayout(content);
  inner->setContentsMargins(16, 4, 16, 16);
  inner->setSpacing(12);

  // Figures.
  auto* hero = new Panel(Fill::Hero, content);
  hero->setObjectName(QStringLiteral("catalogFigures"));
  auto* heroRow = new QHBoxLayout(hero);
  heroRow->setContentsMargins(12, 14, 12, 14);
  // Adds one figure and appends its value label to figures_. The thin rule goes in before every
  // figure but the first, which is known by figures_ still being empty, so three figures get two
  // rules.
  auto addFigure = [&](const QString& value, const QString& label) {
    auto* box = new QVBoxLayout();
    auto* v = onHero(value, hero, 20, 700, 1.0);
    box->addWidget(v);
    box->addWidget(onHero(label, hero, 12, 500, 1.0));
    if (!figures_.empty()) {
      auto* rule = new QWidget(hero);
      rule->setFixedWidth(1);
      rule->setAutoFillBackground(true);
      QPalette pal = rule->palette();
      pal.setColor(QPalette::Window, QColor(255, 255, 255, 90));
      rule->setPalette(pal);
      heroRow->addWidget(rule);
    }
    heroRow->addLayout(box, 1);
    figures_.push_back(v);
  };
  // The values start empty and refresh() fills them by position, so the order of these three calls
  // must match the indexes 0, 1 and 2 used there.
  addFigure({}, texts_.figureOneLabel);
  addFigure({}, texts_.figureTwoLabel);
  addFigure({}, QStringLiteral("高清切片"));
  inner->addWidget(hero);
  inner->addWidget(new kit::MedicalDisclaimerBanner(texts_.disclaimer, {}, content));

  // Resume banner.
  auto* resume = new Panel(Fill::Tint, content);
  resume_ = resume;
  resume_->setObjectName(QStringLiteral("catalogResume"));
  auto* resumeRow = new QHBoxLayout(resume_);
  resumeRow->setContentsMargins(14, 10, 10, 10);
  resumeRow->addWidget(text(QStringLiteral("⟲"), resume_, 18, 600));
  auto* resumeText = new QVBoxLayout();
  resumeTitle_ = text({}, resume_, 13, 700);
  resumeTitle_->setWordWrap(true);
  resumeDetail_ = text({}, resume_, 12, 400, true);
  resumeText->addWidget(resumeTitle_);
  resumeText->addWidget(resumeDetail_);
  resumeRow->addLayout(resumeText, 1);
  resumeButton_ = new QPushButton(QStringLiteral("继续 ➔"), resume_);
  resumeButton_->setObjectName(QStringLiteral("catalogResumeButton"));
  connect(resumeButton_, &QPushButton::clicked, this, [this] { resumeLast(); });
  resumeRow->addWidget(resumeButton_);
  inner->addWidget(resume_);

  // Search.
  search_ = new QLineEdit(content);
  search_->setObjectName(QStringLiteral("catalogSearch"));
  search_->setPlaceholderText(texts_.searchHint);
  search_->setClearButtonEnabled(true);
  // The text is kept as typed, without trimming, and every change, the clear button's included,
  // runs the search at once.
  connect(search_, &QLineEdit::textChanged, this, [this](const QString& t) {
    query_ = t;
    applySearch();
  });
  inner->addWidget(search_);

  // Selection toolbar.
  auto* toolbar = new QHBoxLayout();
  toolbarText_ = text({}, content, 13, 500, true);
  toolbarText_->setObjectName(QStringLiteral("catalogSelectionText"));
  toolbarButton_ = new QPushButton(content);
  toolbarButton_->setObjectName(QStringLiteral("catalogSelectAll"));
  toolbarButton_->setFlat(true);
  // Unlike a card's chip, which hands over just the topics that match the search, this call passes
  // no query.
  connect(toolbarButton_, &QPushButton::clicked, this, [this] {
    selection_.toggleAll();
    refresh();
  });
  toolbar->addWidget(toolbarText_, 1);
  toolbar->addWidget(toolbarButton_);
  inner->addLayout(toolbar);

  // Stays empty until buildCards() runs. The stretch added after it takes up spare height, so a
  // few cards sit at the top instead of spreading out.
  cardsColumn_ = new QVBoxLayout();
  cardsColumn_->setSpacing(10);
  inner->addLayout(cardsColumn_);
  inner->addStretch(1);
  scroll_->setWidget(content);
  content->setAutoFillBackground(false);
  scroll_->viewport()->setAutoFillBackground(true);
  column->addWidget(scroll_, 1);

  // Bottom bar.
  auto* bottom = new Panel(Fill::Card, this);
  bottom_ = bottom;
  auto* bottomColumn = new QVBoxLayout(bottom_);
  bottomColumn->setContentsMargins(14, 10, 14, 12);
  auto* modes = new QHBoxLayout();
  browseMode_ = new QPushButton(QStringLiteral("📖 学习模式"), bottom_);
  browseMode_->setObjectName(QStringLiteral("catalogModeBrowse"));
  quizMode_ = new QPushButton(QStringLiteral("✍️ 练习模式"), bottom_);
  quizMode_->setObjectName(QStringLiteral("catalogModeQuiz"));
  for (QPushButton* b : {browseMode_, quizMode_}) {
    kit::useChoiceButton(b, [](const kit::KitStyle& st) { return st.colors.primary; });
    modes->addWidget(b);
  }
  // setMode() ends in refresh(), which sets the checked state of both buttons from mode_. Clicking
  // the mode already chosen therefore leaves it chosen.
  connect(browseMode_, &QPushButton::clicked, this, [this] { setMode(StudyMode::Browse); });
  connect(quizMode_, &QPushButton::clicked, this, [this] { setMode(StudyMode::Quiz); });
  modes->addStretch(1);
  shuffle_ = new QPushButton(QStringLiteral("⇄ 随机打乱"), bottom_);
  shuffle_->setObjectName(QStringLiteral("catalogShuffle"));
  shuffle_->setCheckable(true);
  shuffle_->setFlat(true);
  // Listens to clicked, not toggled: refresh() calls setChecked() on this button, and toggled
  // would fire from that and lead back into refresh().
  connect(shuffle_, &QPushButton::clicked, this, [this](bool on) {
    shuffleOn_ = on;
    refresh();
  });
  modes->addWidget(shuffle_);
  bottomColumn->addLayout(modes);
  start_ = new StartButton(bottom_);
  start_->setObjectName(QStringLiteral("catalogStart"));
  start_->setMinimumHeight(40);
  connect(start_, &QPushButton::clicked, this, [this] { startSelected(); });
  bottomColumn->addWidget(start_);
  column->addWidget(bottom_);

  scroll_->hide();
  bottom_->hide();
  // The theme can change before the catalogue is there; refresh() then sets the background and
  // stops at its loading check.
  kit::onThemeChange(this, [this] { refresh(); });
  // Loading waits for the event loop, so the constructor returns first. With the page as context,
  // the timer's call is dropped if the page is destroyed before it fires.
  QTimer::singleShot(0, this, [this] { load(); });
}

BankCatalogPage::~BankCatalogPage() = default;

void BankCatalogPage::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), kit::pageBackground(this));
}

// Without a toast handler the message is silently dropped.
void BankCatalogPage::message(const QString& t) {
  if (deps_.toast) deps_.toast(t, kit::ToastKind::Normal);
}

// The order matters: the systems must be set before buildCards() reads them, and loading_ must be
// false before applySearch() reaches refresh(), which would otherwise leave the figures and
// buttons blank. It is meant to run once, as buildCards() appends to cards_ without clearing it.
void BankCatalogPage::load() {
  if (deps_.banks) selection_.setSystems(deps_.banks->service(kind_).loadCatalog()->systems);
  loading_ = false;
  spinner_->hide();
  scroll_->show();
  bottom_->show();
  buildCards();
  applySearch();
  // The one-time offer of the bank's picture pack, each time the catalog has loaded.
  if (deps_.packs) packScope_.spawn(maybePromptMediaPackDownload(this, deps_.packs, kind_), this);
}

void BankCatalogPage::buildCards() {
  const auto& systems = selection_.systems();
  for (size_t i = 0; i < systems.size(); ++i) {
    const BankCategory& s = systems[i];
    // A system without topics gets no card, so a card's place in cards_ can differ from its
    // system's index. With systems 0, 1 and 2 where 1 is empty, card 1 belongs to system 2; hence
    // card.system.
    if (s.topics.empty()) continue;
    Card card;
    card.system = i;
    card.expanded = !query_.isEmpty();
    const QColor color = s.themeColor();
    auto* panel = new Panel(Fill::Card, scroll_->widget());
    // The fixed vertical policy keeps a folded card at its own height instead of letting the
    // column stretch it.
    panel->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    panel->setObjectName(QStringLiteral("catalogCard"));
    panel->setProperty("system", s.systemDisplayName);
    card.widget = panel;
    auto* v = new QVBoxLayout(panel);
    v->setContentsMargins(12, 10, 12, 10);
    // Paints nothing; it is a Panel so that the whole header strip can take a tap.
    auto* header = new Panel(Fill::None, panel);
    header->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    header->setMinimumHeight(46);
    auto* h = new QHBoxLayout(header);
    h->setContentsMargins(0, 0, 0, 0);
    h->addWidget(new IconTile(catalogIconGlyph(s.icon()), color, header));
    auto* names = new QVBoxLayout();
    names->addWidget(text(s.systemDisplayName, header, 15, 700));
    card.subtitle = text({}, header, 12, 400, true);
    names->addWidget(card.subtitle);
    h->addLayout(names, 1);
    card.chip = new QPushButton(header);
    card.chip->setObjectName(QStringLiteral("catalogCardChip"));
    card.chip->setFlat(true);
    h->addWidget(card.chip);
    v->addWidget(header);
    card.body = new CatalogTopicList(color, panel);
    std::vector<CatalogTopicList::Topic> topics;
    topics.reserve(s.topics.size());
    for (const BankTopic& t : s.topics) {
      // The size is read before the row is added, so the first row gets 0, the second 1. Row
      // position, topic index and the row number in the topic list are thus the same number, and
      // the handlers below rely on that.
      card.rows.push_back(Row{t.topicId, card.rows.size()});
      topics.push_back({t.topicId, t.displayName, t.questionCount});
    }
    card.body->setTopics(std::move(topics));
    // The handlers keep the index and look the system up in selection_ at each click, so they hold
    // no reference into the list.
    const size_t system = i;
    connect(card.body, &CatalogTopicList::flipRequested, this, [this, system](size_t row) {
      selection_.flip(selection_.systems()[system].topics[row].topicId);
      refresh();
    });
    connect(card.body, &CatalogTopicList::playRequested, this, [this, system](size_t row) {
      const BankTopic& topic = selection_.systems()[system].topics[row];
      // Plays this one topic in the current mode and leaves the ticks as they are.
      open(selection_.oneTopic(topic, mode_, shuffleOn_ ? deps_.shuffle : nullptr));
    });
    v->addWidget(card.body);
    card.body->setVisible(card.expanded);
    // Taken before the card is appended, so it is this card's place in cards_. The lambdas keep
    // the index and not a reference to the local card, which is moved away at the end of this
    // pass.
    const size_t index = cards_.size();
    header->onTap = [this, index] {
      Card& c = cards_[index];
      // From now on the search leaves this card's folding to the user, for as long as the page
      // lives.
      c.userToggled = true;
      c.expanded = !c.expanded;
      c.body->setVisible(c.expanded);
    };
    connect(card.chip, &QPushButton::clicked, this, [this, index] {
      // Only topics matching the current query are passed on, so under a search the chip does not
      // act on rows the user cannot see.
      selection_.toggleShown(shownOf(cards_[index]));
      refresh();
    });
    cardsColumn_->addWidget(panel);
    cards_.push_back(std::move(card));
  }
}

// Runs the shared filter on a list holding just this card's system, so the loop finds the filtered
// copy, or leaves an empty category when nothing matches. Its idea of a match has to agree with
// the one in applySearch(), or the chip would act on other rows than those shown.
BankCategory BankCatalogPage::shownOf(const Card& card) const {
  BankCategory shown;
  for (const BankCategory& s : visibleSystems({selection_.systems()[card.system]}, query_)) shown = s;
  return shown;
}

void BankCatalogPage::applySearch() {
  // Rows are shown or hidden; no card is built again for a keystroke, and only rows whose
  // match changed are touched.
  const bool all = query_.trimmed().isEmpty();
  // Row flags are updated first and the list is told only if one changed; a card with no match is
  // hidden whole. The closing refresh() is needed because subtitles and chips count shown rows.
  for (Card& card : cards_) {
    const BankCategory& system = selection_.systems()[card.system];
    bool any = false;
    bool changed = false;
    for (Row& row : card.rows) {
      const BankTopic& t = system.topics[row.topic];
      // Either name may match, as a case-sensitive substring. A query of spaces alone counts as no
      // query here.
      const bool match = all || t.displayName.contains(query_) || t.rawName.contains(query_);
      changed = changed || match != row.shown;
      row.shown = match;
      any = any || match;
    }
    if (changed) {
      // The list takes the flags of all its rows at once, in row order: three topics with only the
      // second matching give false, true, false.
      std::vector<bool> shown;
      shown.reserve(card.rows.size());
      for (const Row& row : card.rows) shown.push_back(row.shown);
      card.body->setShown(shown);
    }
    card.widget->setVisible(any);
    // A search opens the cards the user has not opened or closed himself.
    if (!query_.isEmpty() && !card.userToggled && !card.expanded) {
      // userToggled stays false, as this was not the user's doing. Clearing the query does not
      // fold the card again.
      card.expanded = true;
      card.body->setVisible(true);
    }
  }
  refresh();
}

void BankCatalogPage::refresh() {
  // The scrolling area shows the page's background in either theme.
  QPalette viewport = scroll_->viewport()->palette();
  viewport.setColor(QPalette::Window, kit::pageBackground(this));
  scroll_->viewport()->setPalette(viewport);
  // Before the catalogue is loaded only the background above is worth setting; the counts below
  // would show as zeros.
  if (loading_) return;
  const kit::KitColors c = kit::styleFor(this).colors;
  figures_[0]->setText(selection_.figureOneText());
  figures_[1]->setText(QString::number(selection_.figureTwo()) + texts_.figureTwoUnit);
  figures_[2]->setText(QStringLiteral("%1 张图谱").arg(selection_.figureThree()));

  // Both arms yield one temporary optional, which the const reference keeps alive to the end of
  // this method. Without banks it is empty, and the banner is hidden.
  const auto& progress = deps_.banks ? deps_.banks->service(kind_).lastProgress() : std::optional<BankProgress>();
  resume_->setVisible(progress && !progress->questionIds.isEmpty());
  if (progress) {
    resumeTitle_->setText(QStringLiteral("检测到上次学习记录：") + progress->title);
    resumeDetail_->setText(resumeProgressText(*progress));
  }

  toolbarText_->setText(QStringLiteral("已选 %1%2%3 张切片")
                            .arg(selection_.tickedCount())
                            .arg(texts_.toolbarMiddle)
                            .arg(selection_.tickedQuestionCount()));
  toolbarButton_->setText(selection_.allTicked() ? QStringLiteral("清空全选") : QStringLiteral("一键全选"));

  // Subtitle and chip speak of shown rows only. If topics have 10, 20 and 5 pictures and the
  // search hides the second, the card reads 2 topics and 15 pictures.
  for (Card& card : cards_) {
    const BankCategory& system = selection_.systems()[card.system];
    qint64 pictures = 0;
    qint64 shownTopics = 0;
    bool any = false;
    bool allOn = true;
    for (const Row& row : card.rows) {
      if (!row.shown) continue;
      const bool on = selection_.isTicked(row.topicId);
      pictures += system.topics[row.topic].questionCount;
      ++shownTopics;
      any = any || on;
      allOn = allOn && on;
    }
    card.subtitle->setText(QStringLiteral("%1%2%3 张切片").arg(shownTopics).arg(texts_.cardMiddle).arg(pictures));
    // allOn starts true, so the check for at least one shown row keeps a card without matches from
    // offering to clear. The colour asks less than the text: with one of two shown rows ticked,
    // the chip still offers to select all but already has the system's colour.
    card.chip->setText(shownTopics > 0 && allOn ? texts_.chipClear : texts_.chipSelectAll);
    tintButton(card.chip, any ? system.themeColor() : c.textCaption);
    // Hidden rows are updated too, so a row is right as soon as the search shows it again.
    for (const Row& row : card.rows) card.body->setTicked(row.topic, selection_.isTicked(row.topicId));
  }

  // The chosen mode is filled, the other tinted (their look is set once, in the constructor).
  browseMode_->setChecked(mode_ == StudyMode::Browse);
  quizMode_->setChecked(mode_ == StudyMode::Quiz);
  shuffle_->setChecked(shuffleOn_);
  tintButton(shuffle_, shuffleOn_ ? c.primary : c.textCaption);

  const qint64 n = selection_.tickedQuestionCount();
  // What counts is questions, not topics: with topics ticked that hold no questions, the button
  // stays disabled.
  start_->setEnabled(n > 0);
  if (n <= 0) start_->setText(QStringLiteral("请在上方勾选要学习的专题"));
  else if (mode_ == StudyMode::Browse) start_->setText(QStringLiteral("📖 开始学习 (%1 张切片 · 带答案)").arg(n));
  else start_->setText(QStringLiteral("▶ 开始练习 (%1 张切片 · 练习模式)").arg(n));
}

void BankCatalogPage::setMode(StudyMode mode) {
  mode_ = mode;
  refresh();
}

// The single way into the player. An empty request, a missing handler or a null page ends it
// quietly, so a caller that wants to tell the user must check the request first.
void BankCatalogPage::open(const std::optional<PlayerRequest>& request) {
  if (!request || !deps_.openPlayer) return;
  QWidget* page = deps_.openPlayer(*request);
  if (!page) return;
  player_ = page;
  // Back from the player: the resume point and the figures may have changed.
  QPointer<BankCatalogPage> self(this);
  // If the player is a child of this page, it is deleted while this page is itself being torn
  // down, when the connection still stands. The QPointer is null by then, so refresh() does not
  // run on a half-destroyed page.
  connect(page, &QObject::destroyed, this, [self] {
    if (self) self->refresh();
  });
}

void BankCatalogPage::startSelected() {
  // The request can be empty although the button was enabled, so that case is told to the user
  // here; open() would say nothing.
  const auto request = selection_.start(mode_, shuffleOn_ ? deps_.shuffle : nullptr);
  if (!request) {
    message(texts_.noQuestionsMessage);
    return;
  }
  open(request);
}

void BankCatalogPage::openFavorites() {
  std::vector<BankQuestion> favorites;
  // This button can be pressed while the catalogue is still loading; the list then stays empty and
  // the user gets the same message as with no favourites.
  if (deps_.banks && !loading_) favorites = deps_.banks->service(kind_).favoriteQuestions();
  const auto request = favoritesRequest(kind_, favorites, mode_);
  if (!request) {
    message(QStringLiteral("暂无收藏切片，可在看图时点击右上角星标收藏"));
    return;
  }
  open(request);
}

// Reads the progress afresh at the click rather than trusting the banner. The stored ids are
// resolved to questions first, and neither the page's mode nor its shuffle flag is passed on.
void BankCatalogPage::resumeLast() {
  if (!deps_.banks) return;
  BankService& service = deps_.banks->service(kind_);
  const auto& progress = service.lastProgress();
  if (!progress) return;
  open(resumeRequest(kind_, progress, service.resolveQuestions(progress->questionIds)));
}

// Goes by display name and returns the first match; null also for a system that exists but has no
// topics, since it got no card.
QWidget* BankCatalogPage::systemCard(const QString& name) const {
  for (const Card& c : cards_)
    if (selection_.systems()[c.system].systemDisplayName == name) return c.widget;
  return nullptr;
}

// Returns the list that holds the topic, not its row, and finds it even when the row is hidden by
// the search or the card is folded.
CatalogTopicList* BankCatalogPage::topicList(const QString& topicId) const {
  for (const Card& c : cards_)
    for (const Row& r : c.rows)
      if (r.topicId == topicId) return c.body;
  return nullptr;
}

QPushButton* BankCatalogPage::cardChip(const QString& name) const {
  for (const Card& c : cards_)
    if (selection_.systems()[c.system].systemDisplayName == name) return c.chip;
  return nullptr;
}

QLabel* BankCatalogPage::cardSubtitle(const QString& name) const {
  for (const Card& c : cards_)
    if (selection_.systems()[c.system].systemDisplayName == name) return c.subtitle;
  return nullptr;
}

}  // namespace hz::banks
