/*
 * Builds the workspace tab: the title bar, the two large actions, the tools, and the lists of
 * recent maps and documents. WorkspaceRecents holds the lists; each changed signal makes
 * rebuildList() throw away the cards and make them again, so the widgets keep no state of their
 * own. Clicks and menu entries spawn coroutines in scope_ that open, import, bookmark or delete an
 * item and then ask for a refresh. What leaves the page goes through callbacks and services in
 * deps_, many of which may be unset. Code that resumes after a wait checks a QPointer to the page
 * before showing anything on it.
 */
#include "library/workspace_ui/workspace_page.h"

#include "base/log.h"
#include "flashcards/core/note_card_store.h"
#include "kit/ui/glass_dialog.h"
#include "kit/ui/glass_route.h"
#include "kit/ui/onboarding_coach.h"
#include "kit/ui/painted_widget.h"
#include "kit/ui/refresh_when_shown.h"
#include "kit/ui/widget_style.h"
#include "library/workspace/free_map_title.h"
#include "library/workspace/recent_files.h"
#include "library/workspace_ui/ai_import_file_dialog.h"
#include "library/workspace_ui/plain_label.h"
#include "mindmap/model/mind_map_text_utils.h"
#include "net/network_connectivity_service.h"
#include "notes/core/note_document_store.h"
#include "notes/core/storage_service.h"
#include "platform/preference_store.h"
#include "seams/core/knowledge_absorber_seam.h"
#include "seams/ui/mind_map_editor_seam.h"

#include <QComboBox>
#include <QDateTime>
#include <QEvent>
#include <QFile>
#include <QFileInfo>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLinearGradient>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace hz::library {

namespace {

// The subject an imported Markdown map is stored under. The search for a free title, the note's
// address and the editor's parameters all have to use this same value.
const QString kDefaultSubject = QStringLiteral("默认科目");

// One of the two large actions at the top: an icon and a label on the theme's hero gradient.
class HeroTile : public QAbstractButton {
 public:
  HeroTile(const QString& label, QChar glyph, QWidget* parent) : QAbstractButton(parent), glyph_(glyph) {
    setText(label);
    setCursor(Qt::PointingHandCursor);
    setMinimumHeight(96);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  }
  // The height agrees with the minimum set in the constructor; the width is only a starting point,
  // since the row gives both tiles equal stretch.
  QSize sizeHint() const override { return {220, 96}; }

 protected:
  void paintEvent(QPaintEvent*) override {
    const kit::KitColors c = kit::styleFor(this).colors;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient g(rect().topLeft(), rect().bottomRight());
    g.setColorAt(0, c.primary);
    // A theme without a second hero colour gets a 15 % lighter primary, so the tile still shows a
    // gradient.
    g.setColorAt(1, c.primarySecond.isValid() ? c.primarySecond : c.primary.lighter(115));
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 16, 16);
    p.fillPath(path, g);
    if (isDown()) p.fillPath(path, QColor(0, 0, 0, 30));
    p.setPen(Qt::white);
    QFont f = font();
    f.setPixelSize(26);
    p.setFont(f);
    // Icon and label are placed around the middle: at the height of 96 the icon takes 16 to 48 and
    // the label 54 to 76.
    const QRect icon(0, height() / 2 - 32, width(), 32);
    p.drawText(icon, Qt::AlignCenter, QString(glyph_));
    f.setPixelSize(14);
    f.setWeight(QFont::DemiBold);
    p.setFont(f);
    p.drawText(QRect(0, height() / 2 + 6, width(), 22), Qt::AlignCenter, text());
  }

 private:
  QChar glyph_;
};

// A card of a recent list: a rounded surface the whole of which is the tap target.
class RecentCardButton : public QAbstractButton {
 public:
  explicit RecentCardButton(QWidget* parent) : QAbstractButton(parent) {
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Minimum);
  }
  // The fixed sizes serve only while the card has no layout; afterwards its content decides, so
  // wrapped titles and paths can make a card taller.
  QSize sizeHint() const override { return layout() ? layout()->sizeHint() : QSize(300, 72); }
  QSize minimumSizeHint() const override { return layout() ? layout()->minimumSize() : QSize(100, 60); }

 protected:
  void paintEvent(QPaintEvent*) override {
    const kit::KitColors c = kit::styleFor(this).colors;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r = QRectF(rect()).adjusted(1, 1, -1, -1);
    p.setPen(c.dark ? QPen(c.cardBorder, 1) : QPen(QColor(0, 0, 0, 18), 1));
    // A factor under 100 makes darker() lighten: under the mouse a dark theme's card gets about 11
    // % brighter, a light theme's about 3 % darker.
    p.setBrush(underMouse() ? c.card.darker(c.dark ? 90 : 103) : c.card);
    p.drawRoundedRect(r, 14, 14);
  }
  // The fill depends on underMouse(), so entering and leaving each need a repaint.
  void enterEvent(QEnterEvent* e) override {
    QAbstractButton::enterEvent(e);
    update();
  }
  void leaveEvent(QEvent* e) override {
    QAbstractButton::leaveEvent(e);
    update();
  }
};

// One of the two list tabs: the chosen one on a tint of the theme colour, both readable.
class RecentTabButton : public QPushButton {
 public:
  RecentTabButton(const QString& text, QWidget* parent) : QPushButton(text, parent) {
    setCheckable(true);
    setCursor(Qt::PointingHandCursor);
    setFont(kit::kitFont(13, 600));
  }
  // The text width plus 14 px on either side. The height of 30 is twice the corner radius in
  // paintEvent, which gives the tab its round ends.
  QSize sizeHint() const override { return {QFontMetrics(font()).horizontalAdvance(text()) + 28, 30}; }

 protected:
  void paintEvent(QPaintEvent*) override {
    const kit::KitColors c = kit::styleFor(this).colors;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor fill = isChecked() ? kit::withAlpha(c.primary, 0.14) : QColor(Qt::transparent);
    p.setPen(isChecked() ? Qt::NoPen : QPen(c.dark ? c.cardBorder : QColor(0, 0, 0, 30), 1));
    p.setBrush(fill);
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 15, 15);
    // The text colour is worked out against the fill just chosen, so it must be taken after it.
    p.setPen(kit::readableTextOn(this, isChecked() ? c.primary : c.textSecondary, fill));
    p.setFont(font());
    p.drawText(rect(), Qt::AlignCenter, text());
  }
};

// Sets only the text role on the label's own palette. Labels coloured this way do not follow a
// theme change by themselves, which is why the list is rebuilt then.
void colourLabel(QLabel* l, const QColor& c) {
  QPalette pal = l->palette();
  pal.setColor(QPalette::WindowText, c);
  l->setPalette(pal);
}

// A small tinted square with a glyph at the front of a card (painted: a style sheet per card
// would cost more than the whole card).
class LeadIcon : public kit::PaintedWidget {
 public:
  LeadIcon(QString glyph, QColor accent, QWidget* parent) : PaintedWidget(parent), glyph_(std::move(glyph)), accent_(std::move(accent)) {
    setFixedSize(40, 40);
    setAttribute(Qt::WA_TransparentForMouseEvents);
  }

 protected:
  void paint(QPainter& p, const kit::KitStyle& style) override {
    QColor tint = accent_;
    tint.setAlphaF(0.14);
    p.setPen(Qt::NoPen);
    p.setBrush(tint);
    p.drawRoundedRect(QRectF(rect()), 10, 10);
    // The accent is adjusted for the card colour, because the tint under the glyph is only 14 %
    // opaque and the card shows through it.
    p.setPen(kit::readableOn(accent_, style.colors.card));
    QFont f = font();
    f.setPixelSize(16);
    f.setBold(true);
    p.setFont(f);
    p.drawText(rect(), Qt::AlignCenter, glyph_);
  }

 private:
  QString glyph_;
  QColor accent_;
};

QWidget* leadIcon(const QString& glyph, const QColor& accent, QWidget* parent) { return new LeadIcon(glyph, accent, parent); }

// The amber box of the offline banner.
class BannerFrame : public kit::PaintedWidget {
 public:
  using PaintedWidget::PaintedWidget;

 protected:
  void paint(QPainter& p, const kit::KitStyle&) override {
    p.setPen(QColor(245, 158, 11, 128));
    p.setBrush(QColor(245, 158, 11, 36));
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 10, 10);
  }
};

QToolButton* moreButton(QWidget* parent) {
  auto* b = new QToolButton(parent);
  b->setText(QStringLiteral("⋯"));
  b->setAutoRaise(true);
  b->setCursor(Qt::PointingHandCursor);
  b->setToolTip(QStringLiteral("更多"));
  return b;
}

}  // namespace

// Lower case and without a dot, as handleSelectedFile compares them. The format tags in the import
// dialog are a separate list, so a new format has to be added to both.
QStringList WorkspacePage::acceptedImportExtensions() {
  return {QStringLiteral("pdf"), QStringLiteral("pptx"), QStringLiteral("docx"), QStringLiteral("xlsx"),
          QStringLiteral("xls"), QStringLiteral("txt"),  QStringLiteral("md")};
}

WorkspacePage::WorkspacePage(Deps deps, QWidget* parent) : QWidget(parent), deps_(std::move(deps)) {
  setObjectName(QStringLiteral("WorkspacePage"));
  // Made before any widget, because the handlers connected below and the status and list builders
  // all read it.
  recents_ = std::make_unique<WorkspaceRecents>(deps_.recents);
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  auto* scroll = new QScrollArea(this);
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  auto* body = new QWidget(scroll);
  body->setAutoFillBackground(false);
  scroll->viewport()->setAutoFillBackground(false);
  auto* centre = new QHBoxLayout(body);
  centre->setContentsMargins(0, 0, 0, 0);
  auto* column = new QWidget(body);
  column->setMaximumWidth(1000);
  // Past 1000 px the column stops growing and the two stretches share the rest, which keeps it
  // centred.
  centre->addStretch(0);
  centre->addWidget(column, 1);
  centre->addStretch(0);
  auto* v = new QVBoxLayout(column);
  v->setContentsMargins(24, 16, 24, 24);
  // No automatic spacing: the banner room is 0 px high most of the time and would still bring a
  // gap with it. The gaps are added by hand instead.
  v->setSpacing(0);

  // Room for the import banner, which lies over the top of every page.
  bannerRoom_ = new QWidget(column);
  bannerRoom_->setObjectName(QStringLiteral("WorkspaceBannerRoom"));
  bannerRoom_->setFixedHeight(0);
  v->addWidget(bannerRoom_);
  // The bar: title, then the prompt settings.
  auto* bar = new QHBoxLayout();
  auto* title = plainLabel(QStringLiteral("工作台"), column, 22, true);
  bar->addWidget(title);
  bar->addStretch(1);
  if (deps_.absorber) {
    absorber_ = new QToolButton(column);
    absorber_->setObjectName(QStringLiteral("WorkspaceAbsorber"));
    // A plug-in tool says what it is beside its glyph, at the size of the bar's words.
    absorber_->setText(QStringLiteral("📎 知识碎片吸附器"));
    absorber_->setToolTip(QStringLiteral("知识碎片吸附器"));
    absorber_->setFont(kit::kitFont(14, 600));
    absorber_->setAutoRaise(true);
    absorber_->setCursor(Qt::PointingHandCursor);
    connect(absorber_, &QToolButton::clicked, this, [this] {
      if (deps_.absorber) deps_.absorber->open(this);
    });
    // Shown while the plugin is switched on.
    const auto follow = [this] { absorber_->setVisible(deps_.absorber->isEnabled()); };
    // The button is the context object, so the connection ends with it and the callback cannot
    // touch a deleted button.
    connect(deps_.absorber, &seams::KnowledgeAbsorberSeam::changed, absorber_, follow);
    follow();
    bar->addWidget(absorber_);
  }
  auto* settings = new QToolButton(column);
  settings->setText(QStringLiteral("⚙"));
  settings->setToolTip(QStringLiteral("提示词设置"));
  settings->setAutoRaise(true);
  settings->setCursor(Qt::PointingHandCursor);
  connect(settings, &QToolButton::clicked, this, [this] {
    if (deps_.openPromptSettings) deps_.openPromptSettings();
  });
  bar->addWidget(settings);
  v->addLayout(bar);
  v->addSpacing(12);
  offline_ = new BannerFrame(column);
  offline_->setObjectName(QStringLiteral("OfflineBanner"));
  {
    auto* h = new QHBoxLayout(offline_);
    h->setContentsMargins(12, 8, 8, 8);
    auto* text = plainLabel(QStringLiteral("⚠ 当前处于离线模式：所有本地导图与修改已安全保存在本机，网络恢复后将自动同步至云端。"), offline_, 12);
    text->setWordWrap(true);
    h->addWidget(text, 1);
    auto* check = new QPushButton(QStringLiteral("检测网络"), offline_);
    connect(check, &QPushButton::clicked, this, [this] { scope_.spawn(checkNetwork()); });
    h->addWidget(check);
  }
  v->addWidget(offline_);
  // An unset connectivity service counts as online. Otherwise the banner takes the present state
  // here and follows the signal from then on.
  offline_->setVisible(deps_.connectivity && !deps_.connectivity->isOnline());
  if (deps_.connectivity) {
    connect(deps_.connectivity, &net::NetworkConnectivityService::isOnlineChanged, this,
            [this](bool online) { offline_->setVisible(!online); });
  }
  v->addSpacing(offline_->isVisible() ? 16 : 0);
  v->addWidget(buildHeader());
  // Needs the row that buildHeader() has just made; without it rebuildTools() returns at once.
  rebuildTools();
  v->addSpacing(24);
  v->addWidget(buildSection());
  v->addSpacing(12);
  auto* holder = new QWidget(column);
  // rebuildList() finds the parent for its cards through this layout's parent widget, so the
  // layout has to stay on a widget of its own.
  list_ = new QVBoxLayout(holder);
  list_->setContentsMargins(0, 0, 0, 0);
  list_->setSpacing(10);
  v->addWidget(holder);
  v->addStretch(1);
  scroll->setWidget(body);
  outer->addWidget(scroll);

  // Connected before start(), which shows the cached lists at once; a later connection would miss
  // that first signal.
  connect(recents_.get(), &WorkspaceRecents::changed, this, [this] {
    rebuildList();
    updateStatus();
  });
  // The rows take their colours as they are made: a theme change makes them again.
  kit::onThemeChange(this, [this] { applyColours(); });
  updateStatus();
  // A note stored elsewhere (a finished import, an editor, a pull) shows without a tap.
  if (deps_.store) {
    // Forced, so that a note stored shortly after the last refresh is not dropped by the
    // five-second limit.
    auto* fresh = new kit::RefreshWhenShown(this, [this] { recents_->refreshRecentMindMaps(true); });
    connect(deps_.store, &notes::StorageService::notesChanged, fresh, &kit::RefreshWhenShown::changed);
  }
  // Comes after all the widgets are built, since the signals it causes reach rebuildList() and
  // updateStatus().
  recents_->start();
  // The stored order may differ from the default the box was built with.
  sort_->setCurrentIndex(static_cast<int>(recents_->sortType()));
}

// The body runs before any member is destroyed, so the scope is closed while deps_ and recents_,
// which its coroutines use, still exist.
WorkspacePage::~WorkspacePage() { scope_.close(); }

namespace {
// The window's import banner (docimport's sticky banner) goes by this name.
const QString kImportBannerName = QStringLiteral("GlobalStickyNotificationBanner");
// A banner whose top lies this near the page's top is over the title.
constexpr int kBannerTopReach = 48;
constexpr int kBannerGap = 8;
// Has to equal the column's top margin set in the constructor: the room is worked out from where
// the title stands without a banner.
constexpr int kTitleTop = 16;
}  // namespace

void WorkspacePage::showEvent(QShowEvent* e) {
  QWidget::showEvent(e);
  // Looked up on each show, because the banner belongs to the window and may have been made or
  // replaced while the page was hidden.
  watchBanner();
}

// Moves the event filter from the old banner to the one found now and does nothing to it when they
// are the same. Without a window or a banner, banner_ becomes null and the room falls back to 0.
void WorkspacePage::watchBanner() {
  QWidget* found = window() ? window()->findChild<QWidget*>(kImportBannerName) : nullptr;
  if (found != banner_) {
    if (banner_) banner_->removeEventFilter(this);
    banner_ = found;
    if (banner_) banner_->installEventFilter(this);
  }
  updateBannerRoom();
}

bool WorkspacePage::eventFilter(QObject* watched, QEvent* e) {
  // After the banner is deleted data() is null, which no watched object equals.
  if (watched == banner_.data()) {
    switch (e->type()) {
      case QEvent::Show:
      case QEvent::Hide:
      case QEvent::Move:
      case QEvent::Resize: updateBannerRoom(); break;
      default: break;
    }
  }
  return QWidget::eventFilter(watched, e);
}

int WorkspacePage::bannerRoom() const { return bannerRoom_ ? bannerRoom_->height() : 0; }

// Works out how far the title must move down so that it starts 8 px below the banner. For a banner
// from y 8 with height 40, bottom() is 47 and the room is 47 + 1 + 8 - 16 = 40, which puts the
// title at 56. The result is 0 when the banner is hidden, lower than the reach, or outside the
// page.
void WorkspacePage::updateBannerRoom() {
  int room = 0;
  if (banner_ && banner_->isVisible() && isVisible()) {
    // The banner has a different parent, so its corner goes through global coordinates to be
    // compared with this page's own.
    const QRect at(mapFromGlobal(banner_->mapToGlobal(QPoint(0, 0))), banner_->size());
    // Over the top of this page (not dragged down or away): the title starts below it.
    if (at.top() < kBannerTopReach && at.bottom() >= 0 && at.right() >= 0 && at.left() < width())
      room = std::max(0, at.bottom() + 1 + kBannerGap - kTitleTop);
  }
  if (bannerRoom_->height() != room) bannerRoom_->setFixedHeight(room);
}

QWidget* WorkspacePage::buildHeader() {
  auto* box = new QWidget(this);
  auto* v = new QVBoxLayout(box);
  v->setContentsMargins(0, 0, 0, 0);
  v->setSpacing(12);
  auto* line = plainLabel(QStringLiteral("导入医学资料，一键生成知识图谱与复习卡片"), box, 14);
  toolRow_ = new QHBoxLayout();
  toolRow_->setSpacing(6);
  // The line takes the spare width, so the tool buttons that rebuildTools() appends stand at the
  // right.
  toolRow_->addWidget(line, 1);
  v->addLayout(toolRow_);
  auto* row = new QHBoxLayout();
  row->setSpacing(14);
  newButton_ = new HeroTile(QStringLiteral("新建文档"), QChar(0x271A), box);
  newButton_->setObjectName(QStringLiteral("NewDocument"));
  importButton_ = new HeroTile(QStringLiteral("导入文档"), QChar(0x21EA), box);
  importButton_->setObjectName(QStringLiteral("ImportDocument"));
  // Each click starts a coroutine in the page's scope, so the handler returns at once while the
  // dialog is still open.
  connect(newButton_, &QAbstractButton::clicked, this, [this] { scope_.spawn(newDocument()); });
  connect(importButton_, &QAbstractButton::clicked, this, [this] { scope_.spawn(importDocument()); });
  row->addWidget(newButton_, 1);
  row->addWidget(importButton_, 1);
  v->addLayout(row);
  return box;
}

QWidget* WorkspacePage::buildSection() {
  auto* box = new QWidget(this);
  auto* v = new QVBoxLayout(box);
  v->setContentsMargins(0, 0, 0, 0);
  v->setSpacing(12);
  auto* row = new QHBoxLayout();
  tabs_ = new QWidget(box);
  tabs_->setObjectName(QStringLiteral("RecentTabs"));
  auto* t = new QHBoxLayout(tabs_);
  t->setContentsMargins(0, 0, 0, 0);
  t->setSpacing(8);
  mapTab_ = new RecentTabButton(QStringLiteral("近期导图"), tabs_);
  docTab_ = new RecentTabButton(QStringLiteral("近期文档"), tabs_);
  for (QPushButton* b : {mapTab_, docTab_}) t->addWidget(b);
  // Only the button's look: it has to agree with the initial value of tab_, because setRecentTab()
  // rebuilds nothing when the tab is already the current one.
  mapTab_->setChecked(true);
  connect(mapTab_, &QPushButton::clicked, this, [this] { setRecentTab(WorkspaceRecentTab::mindMap); });
  connect(docTab_, &QPushButton::clicked, this, [this] { setRecentTab(WorkspaceRecentTab::document); });
  row->addWidget(tabs_);
  row->addStretch(1);
  sort_ = new QComboBox(box);
  // The index is cast straight to SortType, here and back in the constructor, so the entries must
  // stay in the order of its enumerators.
  sort_->addItems({QStringLiteral("从新到旧"), QStringLiteral("从旧到新"), QStringLiteral("按名称正序"), QStringLiteral("按名称倒序")});
  sort_->setToolTip(QStringLiteral("排序"));
  // activated comes only from the user's choice, unlike currentIndexChanged, which would also
  // answer the constructor's setCurrentIndex.
  connect(sort_, &QComboBox::activated, this, [this](int index) {
    const auto sort = static_cast<SortType>(index);
    // Another order puts other maps on each page, so the list starts again from the first one.
    mapPage_ = 0;
    recents_->setSortType(sort);
  });
  row->addWidget(sort_);
  v->addLayout(row);
  status_ = new QWidget(box);
  auto* s = new QHBoxLayout(status_);
  s->setContentsMargins(0, 0, 0, 0);
  statusText_ = plainLabel(QString(), status_, 12);
  retryStatus_ = new QPushButton(QStringLiteral("重试"), status_);
  retryStatus_->setFlat(true);
  retryStatus_->setCursor(Qt::PointingHandCursor);
  connect(retryStatus_, &QPushButton::clicked, this, [this] { recents_->refreshRecentMindMaps(true); });
  s->addWidget(statusText_);
  s->addWidget(retryStatus_);
  s->addStretch(1);
  v->addWidget(status_);
  return box;
}

void WorkspacePage::refreshTab(bool force) {
  rebuildTools();
  recents_->refreshRecentMindMaps(force);
}

// Replaces all tool buttons with what deps_.tools gives now; an unset callback gives none. It can
// run any number of times, since the old buttons leave the layout first.
void WorkspacePage::rebuildTools() {
  if (!toolRow_) return;
  const QList<Tool> tools = deps_.tools ? deps_.tools() : QList<Tool>{};
  for (QAbstractButton* b : std::as_const(toolButtons_)) {
    toolRow_->removeWidget(b);
    b->hide();
    b->deleteLater();  // may be the button whose click brought us here
  }
  toolButtons_.clear();
  for (const Tool& tool : tools) {
    auto* b = new QToolButton(toolRow_->parentWidget());
    b->setObjectName(QStringLiteral("workspaceTool_") + tool.id);
    b->setToolTip(tool.label);
    b->setAccessibleName(tool.label);
    b->setText(QStringLiteral("🔬 ") + tool.label);
    b->setFont(kit::kitFont(14, 600));
    b->setCursor(Qt::PointingHandCursor);
    b->setAutoRaise(true);
    // Copied for the callback, because the list of tools ends with this function.
    const QString id = tool.id;
    connect(b, &QToolButton::clicked, this, [this, id] {
      if (deps_.runTool) deps_.runTool(id);
    });
    toolRow_->addWidget(b);
    // Shown explicitly, since a child added to a parent that is already on the screen starts out
    // hidden.
    b->show();
    toolButtons_ << b;
  }
}

// The offline banner's check. When still offline it stops there and the banner stays; when online
// it runs the full sync, if there is one, and reloads the lists even after a sync that failed. The
// banner itself is hidden by the connectivity signal.
base::Task<> WorkspacePage::checkNetwork() {
  QPointer<WorkspacePage> self(this);
  if (!deps_.connectivity) co_return;
  const bool online = co_await deps_.connectivity->checkConnectivity(true);
  if (!self || !online) co_return;
  if (deps_.fullSync) {
    try {
      co_await deps_.fullSync();
    } catch (...) {
      // The status line and the lists tell what the sync left.
    }
  }
  if (self) recents_->fetch(true);
}

void WorkspacePage::showOnboarding(int retryCount) {
  QPointer<WorkspacePage> self(this);
  // The steps point at widgets, which need their place on the screen first. Calls with counts 0 to
  // 4 try again on the next turn of the event loop; the one with count 5 goes on even if the
  // button is still hidden.
  if (!newButton_->isVisible() && retryCount < 5) {
    QTimer::singleShot(0, this, [self, retryCount] {
      if (self) self->showOnboarding(retryCount + 1);
    });
    return;
  }
  QList<kit::OnboardingStep> steps;
  steps << kit::OnboardingStep{newButton_, kit::KitIcon::Info, QStringLiteral("创作中枢"), QStringLiteral("【新建文档】"),
                               QStringLiteral("点击此处可零起点新建思维导图或病历笔记，支持全键盘快捷键极速编辑。")};
  steps << kit::OnboardingStep{importButton_, kit::KitIcon::Info, QStringLiteral("AI 解析"), QStringLiteral("【导入文档】"),
                               QStringLiteral("点击此处将外部课件 PPT、PDF 讲义导入，医学 AI 一键提取高频考点生成导图与闪卡。")};
  steps << kit::OnboardingStep{tabs_, kit::KitIcon::Info, QStringLiteral("近期研学"), QStringLiteral("【近期文档】"),
                               QStringLiteral("此处常驻您最近编辑或研学的全部知识图谱与笔记，点击即可秒开继续学习。")};
  // The lambda captures nothing and takes the page and steps as parameters: parameters are kept in
  // the coroutine's frame, while captures would go with the temporary lambda at its first
  // suspension.
  scope_.spawn([](QPointer<WorkspacePage> page, QList<kit::OnboardingStep> s) -> base::Task<> {
    co_await kit::showFeatureOnboardingIfNeeded(page, page->deps_.prefs, QStringLiteral("study_workspace"), true, std::move(s));
  }(self, std::move(steps)));
}

// The buttons are set before the early return on purpose. They are checkable and flip when
// clicked, so a click on the tab already chosen would otherwise leave it unchecked.
void WorkspacePage::setRecentTab(WorkspaceRecentTab tab) {
  mapTab_->setChecked(tab == WorkspaceRecentTab::mindMap);
  docTab_->setChecked(tab == WorkspaceRecentTab::document);
  if (tab_ == tab) return;
  tab_ = tab;
  rebuildList();
}

void WorkspacePage::setMapPage(int page) {
  // Only the lower end is limited here; shownMapPage() limits the upper end when the list is
  // drawn.
  mapPage_ = std::max(0, page);
  rebuildList();
}

int WorkspacePage::mapPageCount() const {
  const int n = static_cast<int>(recents_->maps().size());
  // Rounds up: one map more than two full pages gives 3. An empty list still counts as one page,
  // so the range that shownMapPage() clamps to is never empty.
  return std::max(1, (n + kMapsPerPage - 1) / kMapsPerPage);
}

// Clamps without changing mapPage_. If a refresh shortens the list the last page is shown, and if
// the maps come back so does the page chosen before.
int WorkspacePage::shownMapPage() const { return std::clamp(mapPage_, 0, mapPageCount() - 1); }

// The line is hidden in two cases: during the first load of an empty map list, when the list area
// says so itself, and when idle after a success. It therefore shows a refresh over maps already
// visible, or a failure, and only the failure gets the retry button.
void WorkspacePage::updateStatus() {
  const bool busy = recents_->isRefreshing();
  const bool hidden = (busy && recents_->isInitialLoading() && recents_->maps().empty()) || (!busy && !recents_->loadFailed());
  status_->setVisible(!hidden);
  retryStatus_->setVisible(!busy);
  statusText_->setText(busy ? QStringLiteral("正在刷新近期导图…") : QStringLiteral("近期导图读取失败，已显示缓存"));
}

// Takes down all rows and makes those of the current tab anew from what recents_ holds. The first
// matching state wins: loading, failed, empty, maps, documents. The first three need an empty
// list, so a failed refresh leaves cached rows on the screen and the status line reports it.
void WorkspacePage::rebuildList() {
  // Gone from the screen at once; deleted once the events that may still reach them are done.
  for (QWidget* w : listWidgets_) {
    w->hide();
    list_->removeWidget(w);
    w->deleteLater();
  }
  listWidgets_.clear();
  cards_.clear();
  // These point into the widgets just given up; a state or page that does not make them again must
  // leave them null.
  emptyTitle_ = nullptr;
  pageLabel_ = nullptr;
  prev_ = next_ = nullptr;
  QWidget* holder = list_->parentWidget();
  const kit::KitColors c = kit::styleFor(this).colors;
  // Whatever goes into the list goes through here: a widget missing from listWidgets_ would
  // outlive the next rebuild.
  auto add = [&](QWidget* w) {
    list_->addWidget(w);
    listWidgets_ << w;
  };
  // The centred block for loading, failed and empty. It captures this call's locals by reference
  // and so may only be used inside it; the retry button's callback takes just the page.
  auto stateBlock = [&](const QString& glyph, const QString& title, const QString& hint, bool retry) {
    auto* box = new QWidget(holder);
    auto* v = new QVBoxLayout(box);
    v->setContentsMargins(0, 32, 0, 32);
    v->setSpacing(8);
    auto* icon = plainLabel(glyph, box, 30);
    icon->setAlignment(Qt::AlignCenter);
    colourLabel(icon, c.textCaption);
    v->addWidget(icon);
    emptyTitle_ = plainLabel(title, box, 15, true);
    emptyTitle_->setAlignment(Qt::AlignCenter);
    v->addWidget(emptyTitle_);
    if (!hint.isEmpty()) {
      auto* h = plainLabel(hint, box, 12);
      h->setAlignment(Qt::AlignCenter);
      colourLabel(h, c.textCaption);
      v->addWidget(h);
    }
    if (retry) {
      auto* b = new QPushButton(QStringLiteral("⟳ 点击重试"), box);
      connect(b, &QPushButton::clicked, this, [this] { recents_->fetch(true); });
      v->addWidget(b, 0, Qt::AlignHCenter);
    }
    add(box);
  };
  const bool maps = tab_ == WorkspaceRecentTab::mindMap;
  const bool empty = maps ? recents_->maps().empty() : recents_->documents().empty();
  const QString error = recents_->loadErrorText().value_or(WorkspaceRecents::failureText());
  if (recents_->isInitialLoading() && empty && !recents_->loadFailed()) {
    stateBlock(QStringLiteral("◌"), maps ? QStringLiteral("正在刷新近期导图…") : QStringLiteral("正在加载近期文档..."), QString(), false);
  } else if (recents_->loadFailed() && empty) {
    stateBlock(QStringLiteral("⚠"), error, QString(), true);
  } else if (empty) {
    if (maps) stateBlock(QStringLiteral("⌥"), QStringLiteral("暂无近期导图"), QStringLiteral("可通过顶部「新建导图」开启学习"), false);
    else stateBlock(QStringLiteral("≡"), QStringLiteral("暂无近期文档"), QStringLiteral("可通过顶部「新建文档」或「导入文档」创建"), false);
  } else if (maps) {
    const std::vector<RecentMapItem>& items = recents_->maps();
    const int page = shownMapPage();
    // With one full page and three maps more, page 1 runs from kMapsPerPage to kMapsPerPage + 3.
    // The page is clamped, so `from` lies inside the list whenever it has entries.
    const int from = page * kMapsPerPage;
    const int to = std::min<int>(static_cast<int>(items.size()), from + kMapsPerPage);
    for (int i = from; i < to; ++i) {
      const RecentMapItem& item = items[static_cast<size_t>(i)];
      auto* card = new RecentCardButton(holder);
      card->setObjectName(QStringLiteral("RecentMapCard"));
      card->setAccessibleName(item.name());
      auto* h = new QHBoxLayout(card);
      h->setContentsMargins(14, 12, 8, 12);
      h->setSpacing(12);
      h->addWidget(leadIcon(QStringLiteral("⌥"), c.primary, card));
      auto* texts = new QVBoxLayout();
      texts->setSpacing(4);
      auto* titleRow = new QHBoxLayout();
      auto* title = plainLabel(item.name(), card, 15, true);
      title->setWordWrap(true);
      colourLabel(title, c.text);
      titleRow->addWidget(title, 1);
      if (item.isBookmarked) {
        auto* mark = plainLabel(QStringLiteral("★"), card, 13);
        mark->setToolTip(QStringLiteral("已收藏"));
        titleRow->addWidget(mark);
      }
      auto* where = plainLabel(item.isLocal ? QStringLiteral("⌨") : QStringLiteral("☁"), card, 13);
      where->setToolTip(item.isLocal ? QStringLiteral("本地磁盘工程") : QStringLiteral("云端同步文档"));
      colourLabel(where, item.isLocal ? QColor(0x10, 0xB9, 0x81) : c.primary);
      titleRow->addWidget(where);
      texts->addLayout(titleRow);
      QString when = recentTimeText(item.timeMs());
      if (item.isLocal && item.localFilePath) when += QStringLiteral(" · ") + *item.localFilePath;
      auto* sub = plainLabel(when, card, 12);
      sub->setWordWrap(true);
      colourLabel(sub, c.textCaption);
      texts->addWidget(sub);
      h->addLayout(texts, 1);
      QToolButton* more = moreButton(card);
      // The menu is made at the click from the index. The list is rebuilt on each changed signal,
      // so a visible card's index matches the list, and mapMenu checks the range again and may
      // give null.
      connect(more, &QToolButton::clicked, this, [this, more, i] {
        if (QMenu* m = mapMenu(i)) m->popup(more->mapToGlobal(QPoint(0, more->height())));
      });
      h->addWidget(more, 0, Qt::AlignTop);
      // The item is copied: opening it takes several steps, during which a refresh may replace the
      // list it came from.
      connect(card, &QAbstractButton::clicked, this, [this, item] { scope_.spawn(openMap(item)); });
      add(card);
      cards_ << card;
    }
    if (items.size() > static_cast<size_t>(kMapsPerPage)) {
      auto* pager = new QWidget(holder);
      auto* p = new QHBoxLayout(pager);
      p->addStretch(1);
      auto* prev = new QToolButton(pager);
      prev->setText(QStringLiteral("‹"));
      prev->setEnabled(page + 1 > 1);
      // Steps from the page that is shown, not from mapPage_, which may lie past the end after the
      // list became shorter.
      connect(prev, &QToolButton::clicked, this, [this, page] { setMapPage(page - 1); });
      pageLabel_ = plainLabel(QStringLiteral("第 %1 / %2 页").arg(page + 1).arg(mapPageCount()), pager, 13);
      auto* next = new QToolButton(pager);
      next->setText(QStringLiteral("›"));
      next->setEnabled(page + 1 < mapPageCount());
      connect(next, &QToolButton::clicked, this, [this, page] { setMapPage(page + 1); });
      p->addWidget(prev);
      p->addWidget(pageLabel_);
      p->addWidget(next);
      p->addStretch(1);
      prev_ = prev;
      next_ = next;
      add(pager);
    }
  } else {
    const std::vector<RecentDocItem>& items = recents_->documents();
    for (int i = 0; i < static_cast<int>(items.size()); ++i) {
      const RecentDocItem& item = items[static_cast<size_t>(i)];
      const bool hasCards = item.cardCount > 0;
      QString label = item.docTypeLabel.isEmpty() ? QStringLiteral("文档") : item.docTypeLabel;
      // A card document with a label of its own keeps it; the general label for card notes does
      // not count as one.
      const bool ownLabel = item.kind == RecentDocKind::flashcardDoc && !item.docTypeLabel.isEmpty() &&
                            item.docTypeLabel != QStringLiteral("闪卡笔记");
      // With cards found, the label says so by type: a docx with 12 cards reads Word · 闪卡, a
      // markdown file MD · 闪卡. Other types keep their label, and only those without one become 闪卡.
      if (hasCards && !ownLabel) {
        if (item.docType == QLatin1String("docx") || item.docType == QLatin1String("word_cloud")) label = QStringLiteral("Word · 闪卡");
        else if (item.docType == QLatin1String("markdown")) label = QStringLiteral("MD · 闪卡");
        else if (item.docTypeLabel.isEmpty()) label = QStringLiteral("闪卡");
      }
      QColor accent(0x94, 0xA3, 0xB8);
      QString glyph = QStringLiteral("≡");
      // Tested before the file type, so a Word file with cards shows the amber card sign, not the
      // blue W.
      if (hasCards || item.kind == RecentDocKind::flashcardDoc) {
        accent = QColor(0xF5, 0x9E, 0x0B);
        glyph = QStringLiteral("▤");
      } else if (item.docType == QLatin1String("docx") || item.docType == QLatin1String("word_cloud")) {
        accent = QColor(0x25, 0x63, 0xEB);
        glyph = QStringLiteral("W");
      } else if (item.docType == QLatin1String("markdown")) {
        accent = QColor(0x02, 0x84, 0xC7);
        glyph = QStringLiteral("</>");
      }
      auto* card = new RecentCardButton(holder);
      card->setObjectName(QStringLiteral("RecentDocumentCard"));
      card->setAccessibleName(item.title);
      auto* v = new QVBoxLayout(card);
      v->setContentsMargins(14, 12, 8, 12);
      auto* top = new QHBoxLayout();
      top->setSpacing(12);
      top->addWidget(leadIcon(glyph, accent, card));
      auto* texts = new QVBoxLayout();
      auto* title = plainLabel(item.title.isEmpty() ? QStringLiteral("未命名文档") : item.title, card, 15, true);
      title->setWordWrap(true);
      colourLabel(title, c.text);
      texts->addWidget(title);
      auto* chip = plainLabel(label, card, 11);
      colourLabel(chip, accent);
      texts->addWidget(chip);
      top->addLayout(texts, 1);
      QToolButton* more = moreButton(card);
      connect(more, &QToolButton::clicked, this, [this, more, i] {
        if (QMenu* m = documentMenu(i)) m->popup(more->mapToGlobal(QPoint(0, more->height())));
      });
      top->addWidget(more, 0, Qt::AlignTop);
      v->addLayout(top);
      auto* bottom = new QHBoxLayout();
      const QString when = recentTimeText(item.updatedAt);
      auto* info = plainLabel(hasCards ? QStringLiteral("%1 张闪卡 · %2").arg(item.cardCount).arg(when)
                                      : QStringLiteral("更新于 ") + when,
                             card, 12);
      colourLabel(info, hasCards ? QColor(0xD9, 0x77, 0x06) : c.textCaption);
      info->setToolTip(item.localFilePath.value_or(when));
      bottom->addWidget(info, 1);
      if (hasCards) {
        // A button inside the card takes its own click, so this does not open the document as a
        // click on the labels does.
        auto* review = new QPushButton(QStringLiteral("▶ 开始背诵"), card);
        connect(review, &QPushButton::clicked, this, [this] {
          if (deps_.notAvailable) deps_.notAvailable(QStringLiteral("闪卡复习"));
        });
        bottom->addWidget(review);
      }
      v->addLayout(bottom);
      connect(card, &QAbstractButton::clicked, this, [this, item] { scope_.spawn(openDocument(item)); });
      add(card);
      cards_ << card;
    }
  }
  // Empty room below the last row: more under a map list that fits on one page, which has no
  // pager, and also under the map tab's loading, failed and empty blocks.
  auto* tail = new QWidget(holder);
  tail->setFixedHeight(maps && recents_->maps().size() <= static_cast<size_t>(kMapsPerPage) ? 140 : 40);
  add(tail);
  // Emitted last, when cards(), the pager and the title pointers already describe the new rows.
  Q_EMIT listsShown();
}

// Makes a menu for one map, or gives null for an index outside the list. The caller pops it up,
// and it deletes itself when closed.
QMenu* WorkspacePage::mapMenu(int index) {
  if (index < 0 || index >= static_cast<int>(recents_->maps().size())) return nullptr;
  // A copy, because a refresh can replace the list while the menu is open, and the index would
  // then mean another map.
  const RecentMapItem item = recents_->maps()[static_cast<size_t>(index)];
  auto* menu = new QMenu(this);
  menu->setAttribute(Qt::WA_DeleteOnClose);
  menu->addAction(QStringLiteral("编辑导图"), this, [this, item] { scope_.spawn(openMap(item)); });
  menu->addAction(QStringLiteral("在新窗口打开"), this, [this, item] {
    // Written without captures for the same reason as in showOnboarding(): the menu that owns the
    // outer callback is deleted on closing, while the coroutine may still be reading the note.
    scope_.spawn([](QPointer<WorkspacePage> self, RecentMapItem item) -> base::Task<> {
      if (!self->deps_.windows) {
        if (self->deps_.notAvailable) self->deps_.notAvailable(QStringLiteral("在新窗口打开"));
        co_return;
      }
      std::optional<QString> content;
      if (!item.isLocal && self->deps_.store) {
        try {
          if (auto note = co_await self->deps_.store->loadContent(item.bookTitle, item.chapterTitle, item.nodeTitle)) {
            // The map is kept either as a string, taken as it is, or as a JSON value, which is
            // turned into text. A missing or null entry leaves the content unset.
            if (auto r = note->find("ravel"); r != note->end() && !r->is_null())
              content = r->is_string() ? base::toQt(r->get<std::string>()) : base::dumpJsonText(*r);
          }
        } catch (...) {
        }
      }
      if (!self) co_return;
      co_await self->deps_.windows->openMindMapInNewWindow(item.name(), item.bookTitle, item.chapterTitle, item.nodeTitle,
                                                           content, item.localFilePath, item.isLocal);
    }(QPointer<WorkspacePage>(this), item));
  });
  menu->addAction(item.isBookmarked ? QStringLiteral("取消收藏") : QStringLiteral("收藏导图"), this,
                  [this, item] { scope_.spawn(toggleBookmark(item)); });
  menu->addAction(QStringLiteral("删除记录"), this, [this, item] { scope_.spawn(removeMapRecord(item)); });
  // A local map offers only the removal of its record; the file on disk cannot be deleted from
  // here.
  if (!item.isLocal) menu->addAction(QStringLiteral("删除导图"), this, [this, item] { scope_.spawn(deleteMap(item)); });
  return menu;
}

// Works as mapMenu() does, from a copy of the item. Local files and cloud notes share
// deleteDocument(), which tells them apart again, so the wording here has to match what it does.
QMenu* WorkspacePage::documentMenu(int index) {
  if (index < 0 || index >= static_cast<int>(recents_->documents().size())) return nullptr;
  const RecentDocItem item = recents_->documents()[static_cast<size_t>(index)];
  auto* menu = new QMenu(this);
  menu->setAttribute(Qt::WA_DeleteOnClose);
  if (item.cardCount > 0) {
    menu->addAction(QStringLiteral("开始背诵"), this, [this] {
      if (deps_.notAvailable) deps_.notAvailable(QStringLiteral("闪卡复习"));
    });
  }
  menu->addAction(QStringLiteral("编辑文档"), this, [this, item] { scope_.spawn(openDocument(item)); });
  menu->addAction(item.isLocal ? QStringLiteral("从近期移除") : QStringLiteral("删除文档"), this,
                  [this, item] { scope_.spawn(deleteDocument(item)); });
  return menu;
}

void WorkspacePage::toast(const QString& text, kit::ToastKind kind) {
  if (deps_.toast) deps_.toast(text, kind);
}

// Asks a yes-or-no question and waits for the answer. Only the confirming button gives true;
// cancel, or a dialog that closes without an answer, gives false, so callers can go ahead on true
// alone.
base::Task<bool> WorkspacePage::confirm(QString title, QString text, QString ok) {
  // Held by name: GCC 12 destroys a capturing temporary of a co_await expression twice.
  kit::GlassDialogBuilder builder = [title, text, ok](kit::GlassDialogRoute& route) -> QWidget* {
    QPointer<kit::GlassDialogRoute> r(&route);
    auto* cancel = new kit::AppGlassDialogAction(QStringLiteral("取消"), [r] {
      if (r) r->close(false);
    });
    auto* yes = new kit::AppGlassDialogAction(ok, [r] {
      if (r) r->close(true);
    }, false, true);
    return new kit::AppGlassAlertDialog(title, text, {cancel, yes});
  };
  std::optional<QVariant> answer = co_await kit::showAppGlassDialog(this, std::move(builder));
  co_return answer && answer->toBool();
}

// Makes an editor and hands it to the navigator, which owns it from then on. The returned pointer
// is for looking at only, and null means that nothing was opened; onClosed is then never called.
// On success onClosed runs once the page object has been destroyed, if this page is still there.
QWidget* WorkspacePage::openEditor(seams::MindMapEditorParams params, std::function<void()> onClosed) {
  if (!deps_.editors) {
    if (deps_.notAvailable) deps_.notAvailable(QStringLiteral("思维导图编辑器"));
    return nullptr;
  }
  // Without a navigator to take it the page would be lost.
  if (!deps_.push) return nullptr;
  std::unique_ptr<QWidget> made = deps_.editors->createEditor(std::move(params));
  if (!made) return nullptr;
  QWidget* page = made.get();
  QPointer<WorkspacePage> self(this);
  connect(page, &QObject::destroyed, this, [self, onClosed = std::move(onClosed)] {
    // Later: the page may be going away with the same teardown.
    QTimer::singleShot(0, self, [self, onClosed] {
      if (self && onClosed) onClosed();
    });
  });
  deps_.push(made.release());
  return page;
}

// Opens what the new-document dialog made. No result, or one without a page, means there is
// nothing to open. The page stays owned by the result until it is released into push, so an early
// return destroys it.
base::Task<> WorkspacePage::newDocument() {
  QPointer<WorkspacePage> self(this);
  if (!deps_.newDocument) co_return;
  std::optional<mindmap::NewDocumentMade> made = co_await deps_.newDocument(this);
  if (!self || !made || !made->page) co_return;
  if (!deps_.push) co_return;
  // Only a local map is refreshed at once. For the others the kind decides how the later refresh
  // runs: forced for a cloud map, skipped within five seconds of the last one for a Word note.
  const bool map = made->kind == engine::ui::new_document_kinds::kMindMap;
  if (map && made->request.isLocal) {
    // A local map is recorded among the recent files as it opens.
    deps_.push(made->page.release());
    recents_->refreshRecentMindMaps(true);
    co_return;
  }
  // A cloud map shows in the lists once stored and closed; a Word note may have been saved.
  connect(made->page.get(), &QObject::destroyed, this, [self, map] {
    // Later: the page may be going away with the same teardown.
    QTimer::singleShot(0, self, [self, map] {
      if (self) self->recents_->refreshRecentMindMaps(map);
    });
  });
  deps_.push(made->page.release());
}

// The first question has three answers: none cancels, true leads to the AI file dialog, false
// imports the file as a text document. Only a text import that really opened something asks for a
// refresh.
base::Task<> WorkspacePage::importDocument() {
  QPointer<WorkspacePage> self(this);
  if (!deps_.askImportKind) co_return;
  const std::optional<bool> ai = co_await deps_.askImportKind(this);
  if (!self || !ai) co_return;
  if (*ai) {
    showAiImportFileDialog();
    co_return;
  }
  if (!deps_.importWordFile) {
    if (deps_.notAvailable) deps_.notAvailable(QStringLiteral("导入为文本文档"));
    co_return;
  }
  const bool opened = co_await deps_.importWordFile(this);
  if (self && opened) recents_->refreshRecentMindMaps(false);
}

void WorkspacePage::showAiImportFileDialog() {
  QPointer<WorkspacePage> self(this);
  kit::GlassDialogOptions options;
  options.maxWidth = 520;
  kit::openAppGlassDialog(
      this,
      [self](kit::GlassDialogRoute& route) -> QWidget* {
        // The route is held weakly, since the dialog may already be closing when a file choice
        // returns.
        QPointer<kit::GlassDialogRoute> r(&route);
        auto* dialog = new AiImportFileDialog();
        QObject::connect(dialog, &AiImportFileDialog::closeRequested, dialog, [r] {
          if (r) r->close();
        });
        QObject::connect(dialog, &AiImportFileDialog::pickRequested, dialog, [self, r, dialog] {
          if (!self || !self->deps_.pickImportFile) return;
          // A file picker can run its own event loop, during which the page or the dialog may go
          // away, so the page and the route are both tested again afterwards. A cancelled choice
          // leaves the dialog open.
          const std::optional<QString> path = self->deps_.pickImportFile(dialog);
          if (!path || path->isEmpty() || !self) return;
          if (self->handleSelectedFile(*path, QFileInfo(*path).fileName()) && r) r->close();
        });
        QObject::connect(dialog, &AiImportFileDialog::fileDropped, dialog, [self, r](const QString& path, const QString& name) {
          // The dialog closes only when the file was taken. After a refused format it stays, so
          // that another file can be dropped.
          if (self && self->handleSelectedFile(path, name) && r) r->close();
        });
        return dialog;
      },
      options);
}

// Sends a chosen file on by its extension and tells whether the dialog may close. Markdown is
// turned into a map on this device, the other accepted formats go to the AI import settings, and
// the rest get a warning and false.
bool WorkspacePage::handleSelectedFile(const QString& path, const QString& name) {
  const int dot = name.lastIndexOf(QLatin1Char('.'));
  // The part after the last dot, in lower case: Heart.v2.PDF gives pdf. A name without a dot gives
  // an empty text, which no accepted format matches.
  const QString ext = dot < 0 ? QString() : name.mid(dot + 1).toLower();
  if (ext == QLatin1String("md")) {
    scope_.spawn(importMarkdown(path, name));
    return true;
  }
  if (acceptedImportExtensions().contains(ext)) {
    if (deps_.openImportSettings) deps_.openImportSettings(this, path, name);
    else if (deps_.notAvailable) deps_.notAvailable(QStringLiteral("AI 导入文档"));
    return true;
  }
  toast(QStringLiteral("暂不支持 .") + ext + QStringLiteral(" 格式，仅支持 PDF、Word (.docx)、PPT (.pptx)、Markdown、TXT、Excel 等文档"),
        kit::ToastKind::Warning);
  return false;
}

// Turns a Markdown file into a map, stores it as a new note and opens it in the editor. The
// parameters are taken by value, because the coroutine outlives the caller's strings. Reading and
// parsing finish before the first wait, and any failure up to there ends with a message and
// nothing stored.
base::Task<> WorkspacePage::importMarkdown(QString path, QString name) {
  QPointer<WorkspacePage> self(this);
  QString json;
  QString title;
  try {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) throw std::runtime_error(f.errorString().toStdString());
    const QString text = QString::fromUtf8(f.readAll());
    if (text.trimmed().isEmpty()) {
      toast(QStringLiteral("导入的 Markdown 文件为空"), kit::ToastKind::Warning);
      co_return;
    }
    QString docTitle = mindmap::MindMapTextUtils::cleanDocumentTitle(name);
    if (docTitle.isEmpty()) docTitle = QStringLiteral("导入的文档");
    const mindmap::RavelNode root = mindmap::MindMapTextUtils::parseMarkdownToRavelNode(text, docTitle);
    json = base::dumpJsonText(base::Json{{"rootNode", root.toJson()}});
    title = root.text;
  } catch (const std::exception& e) {
    toast(QStringLiteral("解析 Markdown 文件失败: ") + QString::fromUtf8(e.what()), kit::ToastKind::Error);
    co_return;
  }
  if (!self) co_return;
  // The imported map is kept as a note at once, so it shows among the recent maps and later
  // edits have somewhere to go.
  std::shared_ptr<notes::NoteDocumentStore> doc;
  // Without a store or an opener for documents the note is skipped, and the editor gets the
  // content with no store behind it.
  if (deps_.store && deps_.documents) {
    const QString free = co_await freeMapTitle(*deps_.store, kDefaultSubject, title);
    if (!self) co_return;
    if (free != title) {
      // Another note already has the root's text: the copy is stored under the free name.
      if (std::optional<base::Json> parsed = base::parseJsonObject(json)) {
        (*parsed)["rootNode"]["text"] = base::toStd(free);
        json = base::dumpJsonText(*parsed);
      }
    }
    notes::NoteDocumentOptions options;
    options.isNew = true;
    doc = deps_.documents->open(notes::NoteAddress{kDefaultSubject, QString(), free}, std::move(options));
    base::Task<std::optional<QString>> saving = doc->save(json);
    // save() answers with an error text or with nothing on success. After a failure no editor is
    // opened and no refresh is asked for.
    if (const std::optional<QString> error = co_await std::move(saving)) {
      if (self) toast(QStringLiteral("保存失败: ") + *error, kit::ToastKind::Error);
      co_return;
    }
    if (!self) co_return;
    // Forced, so that the new map is listed even right after another refresh.
    recents_->fetch(true);
  }
  seams::MindMapEditorParams p;
  p.content = json;
  // Asked of the document after the save, so the editor starts from the address the note has now.
  p.title = doc ? doc->address().nodeTitle : title;
  if (doc) {
    p.nodeTitle = doc->address().nodeTitle;
    p.bookTitle = kDefaultSubject;
    p.chapterTitle = QString();
    p.store = doc;
  }
  openEditor(std::move(p), [self] {
    if (self) self->recents_->refreshRecentMindMaps(false);
  });
}

// Opens a recent map: a local file through its own callback, a cloud map by reading the note
// afresh from the store. When the store has no such note, the content carried by the list item is
// used instead. Either way the list is refreshed, for a cloud map once its editor has closed.
base::Task<> WorkspacePage::openMap(RecentMapItem item) {
  QPointer<WorkspacePage> self(this);
  if (item.isLocal && item.localFilePath) {
    if (deps_.openLocalFile) co_await deps_.openLocalFile(this, *item.localFilePath);
    if (self) recents_->fetch(false);
    co_return;
  }
  std::optional<base::Json> note;
  bool bookmarked = false;
  try {
    if (deps_.store) {
      note = co_await deps_.store->loadContent(item.bookTitle, item.chapterTitle, item.nodeTitle);
      bookmarked = co_await deps_.store->isBookmarked(item.bookmarkKey());
    }
  } catch (const std::exception& e) {
    // A note that cannot be read is not opened: an empty map saved over it would lose it.
    if (self) toast(QStringLiteral("打开笔记失败: ") + QString::fromUtf8(e.what()), kit::ToastKind::Error);
    co_return;
  }
  if (!self) co_return;
  const base::Json& source = note ? *note : item.content;
  std::optional<QString> text;
  if (auto r = source.find("ravel"); r != source.end() && !r->is_null())
    text = r->is_string() ? base::toQt(r->get<std::string>()) : base::dumpJsonText(*r);
  seams::MindMapEditorParams p;
  p.content = text;
  p.title = item.nodeTitle.isEmpty() ? QStringLiteral("未命名") : item.nodeTitle;
  p.nodeTitle = item.nodeTitle;
  p.bookTitle = item.bookTitle;
  p.chapterTitle = item.chapterTitle;
  p.isFavorite = bookmarked;
  if (notes::StorageService* store = deps_.store) {
    const notes::NoteAddress a{item.bookTitle, item.chapterTitle, item.nodeTitle};
    // Captures the store and the address but not the page, so the editor can call it without this
    // page. The store must outlive the editor.
    p.onToggleFavorite = [store, a](bool bookmarked) -> base::Task<bool> {
      co_return co_await store->toggleFavorite(a.bookTitle, a.chapterTitle, bookmarked, a.nodeTitle);
    };
    if (deps_.documents) {
      notes::NoteDocumentOptions options;
      // Given only when the note was really read; content that came from the list item is not
      // passed off as the stored state.
      if (note) options.opened = *note;
      std::shared_ptr<notes::NoteDocumentStore> doc = deps_.documents->open(a, std::move(options));
      p.store = doc;
      // Opened over the same document object as the editor's store, so cards and map share one
      // address.
      if (deps_.cards) p.cardStore = deps_.cards->open(doc);
      // The bookmark follows the note where a save moved it.
      p.onToggleFavorite = [store, doc](bool bookmarked) -> base::Task<bool> {
        const notes::NoteAddress at = doc->address();
        base::Task<bool> toggling = store->toggleFavorite(at.bookTitle, at.chapterTitle, bookmarked, at.nodeTitle);
        co_return co_await std::move(toggling);
      };
    }
  }
  openEditor(std::move(p), [self] {
    if (self) self->recents_->refreshRecentMindMaps(false);
  });
}

base::Task<> WorkspacePage::toggleBookmark(RecentMapItem item) {
  QPointer<WorkspacePage> self(this);
  if (!deps_.store) co_return;
  const QString key = item.bookmarkKey();
  // The present state comes from the store, not from the list item, which may be older than the
  // last change.
  const bool now = !(co_await deps_.store->isBookmarked(key));
  co_await deps_.store->toggleBookmark(key, now, item.name(), QStringLiteral("main"));
  // The mark is kept in two places, the bookmark list and the note's favourite flag. Both get the
  // same new value, so they agree whichever of them is read.
  co_await deps_.store->toggleFavorite(item.bookTitle, item.chapterTitle, now, item.nodeTitle);
  if (!self) co_return;
  toast(now ? QStringLiteral("已加入收藏") : QStringLiteral("已取消收藏"), kit::ToastKind::Success);
  recents_->fetch(false);
}

// Takes a map out of the recent list and leaves the map itself alone. A local file loses its
// record; a cloud map's key is stored as hidden together with the present time. Nothing is awaited
// here, so the page needs no guard, and the final co_return is what makes this a coroutine.
base::Task<> WorkspacePage::removeMapRecord(RecentMapItem item) {
  if (item.isLocal && item.localFilePath) {
    if (deps_.recentFiles) deps_.recentFiles->removeRecord(*item.localFilePath);
  } else if (deps_.prefs) {
    HiddenRecentMaps::hide(*deps_.prefs, item.bookmarkKey(), QDateTime::currentMSecsSinceEpoch());
  }
  toast(QStringLiteral("已从近期记录移除，导图本身仍在"), kit::ToastKind::Success);
  recents_->fetch(false);
  co_return;
}

base::Task<> WorkspacePage::deleteMap(RecentMapItem item) {
  QPointer<WorkspacePage> self(this);
  // Repeats the menu's condition, so that a local map can never reach the deletion below.
  if (item.isLocal || !deps_.store) co_return;
  const bool yes = co_await confirm(
      QStringLiteral("彻底删除导图"),
      QStringLiteral("确定要彻底删除思维导图「%1」吗？文件夹里的这份导图也会一起删除，此操作不可恢复。").arg(item.name()),
      QStringLiteral("删除"));
  if (!self || !yes) co_return;
  co_await deps_.store->deleteMindMap(item.bookTitle, item.chapterTitle, item.nodeTitle);
  if (!self) co_return;
  toast(QStringLiteral("已删除思维导图"), kit::ToastKind::Success);
  recents_->fetch(false);
}

// Opens a document by its kind. A local file goes first, whatever its kind; then come Word notes
// and card documents. A kind whose callback is unset reports that it is not available. All paths
// end in a refresh except an opened card document, which gets its own when the editor closes.
base::Task<> WorkspacePage::openDocument(RecentDocItem item) {
  QPointer<WorkspacePage> self(this);
  if (item.isLocal && item.localFilePath) {
    if (deps_.openLocalFile) co_await deps_.openLocalFile(this, *item.localFilePath);
  } else if (item.kind == RecentDocKind::wordNote) {
    if (!deps_.openWordNote || !item.note) {
      if (deps_.notAvailable) deps_.notAvailable(QStringLiteral("云端 Word 笔记"));
    } else {
      // The copy lives in the coroutine's frame, so the callable and what it captured last until
      // the note has been opened.
      const std::function<base::Task<bool>(notes::NoteAddress, QString)> open = deps_.openWordNote;
      base::Task<bool> opening = open(*item.note, item.title);
      co_await std::move(opening);
    }
  } else if (item.kind == RecentDocKind::flashcardDoc) {
    if (!deps_.openFlashcardDoc) {
      if (deps_.notAvailable) deps_.notAvailable(QStringLiteral("闪卡文档"));
    } else if (!item.flashcardDocId) {
      // Shown from the snapshot: the document's id comes with the refresh under way.
      toast(QStringLiteral("列表正在刷新，请稍后再试"));
    } else if (QWidget* editor = deps_.openFlashcardDoc(*item.flashcardDocId)) {
      // The list is read again once the editor has gone (its title or cards may be new).
      connect(editor, &QObject::destroyed, this, [self] {
        if (self) self->recents_->fetch(false);
      });
      co_return;
    }
  }
  if (self) recents_->fetch(false);
}

// Removes a local file's record or deletes a cloud note, after asking. The two cases that cannot
// be carried out, card documents and notes whose address is not known yet, are turned away before
// the question is put.
base::Task<> WorkspacePage::deleteDocument(RecentDocItem item) {
  QPointer<WorkspacePage> self(this);
  const QString title = item.title.isEmpty() ? QStringLiteral("文档") : item.title;
  const bool local = item.isLocal;
  if (item.kind == RecentDocKind::flashcardDoc) {
    if (deps_.notAvailable) deps_.notAvailable(QStringLiteral("删除闪卡文档"));
    co_return;
  }
  if (!local && !item.note) {
    // Shown from the snapshot: the note's address comes with the refresh under way.
    toast(QStringLiteral("列表正在刷新，请稍后再试"));
    co_return;
  }
  const bool yes = co_await confirm(
      local ? QStringLiteral("从近期记录移除") : QStringLiteral("删除文档"),
      local ? QStringLiteral("确定要从近期列表中移除「%1」吗？本地磁盘上的实际文件不会被删除。").arg(title)
            : QStringLiteral("确定要删除云端文档「%1」吗？此操作无法撤销。").arg(title),
      local ? QStringLiteral("移除") : QStringLiteral("确认删除"));
  if (!self || !yes) co_return;
  if (local && item.localFilePath) {
    // Only the entry in the recent files goes, as the question promised; the file on disk is not
    // touched.
    if (deps_.recentFiles) deps_.recentFiles->removeRecord(*item.localFilePath);
  } else if (deps_.store && item.note) {
    try {
      co_await deps_.store->deleteContent(item.note->bookTitle, item.note->chapterTitle, item.note->nodeTitle);
    } catch (...) {
      // The refresh shows whether the note is gone.
    }
  }
  if (!self) co_return;
  toast(local ? QStringLiteral("已从近期列表移除") : QStringLiteral("已删除文档"), kit::ToastKind::Success);
  recents_->fetch(false);
}

// Icons, labels and accents take their colours when they are made, so new rows are how they follow
// the theme. The page number and the chosen tab are kept in members and survive it.
void WorkspacePage::applyColours() { rebuildList(); }

}  // namespace hz::library
