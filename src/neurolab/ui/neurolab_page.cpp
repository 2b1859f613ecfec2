/*
 * Builds the NeuroLab page and runs its two longer jobs, installing the content pack and opening
 * the practice pages. The constructor lays out a column of header, disclaimer, install box, tab
 * chips and page stack, and the chips drive the stack through one shared index. Whatever the page
 * needs from outside arrives in deps_, whose callbacks may be empty, so they are tested before
 * use. packPresent decides both whether the install box shows and whether practice may open.
 * installPack keeps installing_ set while it waits, and refreshInstallBox turns that flag into
 * what the learner sees.
 */
#include "neurolab/ui/neurolab_page.h"

#include "kit/ui/fit_text.h"
#include "kit/ui/glass_dialog.h"
#include "kit/ui/kit_paint.h"
#include "kit/ui/medical_disclaimer_banner.h"
#include "kit/ui/page_header.h"
#include "kit/ui/widget_style.h"
#include "neurolab/core/neurolab_service.h"
#include "neurolab/ui/anatomy_tab.h"
#include "neurolab/ui/practice_pages.h"
#include "neurolab/ui/pupil_tab.h"
#include "neurolab/ui/tabs.h"
#include "neurolab/ui/views.h"
#include "seams/core/not_available.h"

#include <QBoxLayout>
#include <cmath>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QStackedWidget>
#include <QToolButton>

namespace hz::neurolab::ui {

// The order is a contract: label i becomes chip i, which shows page i of stack_. A label moved or
// added here needs the same change where the constructor fills the stack.
QStringList NeuroLabPage::tabLabels() {
  return {QStringLiteral("解剖探索"), QStringLiteral("通路实验"), QStringLiteral("瞳孔与眼动"),
          QStringLiteral("病灶模拟"), QStringLiteral("神经定位"), QStringLiteral("临床病例")};
}

NeuroLabPage::NeuroLabPage(Deps deps, QWidget* parent) : QWidget(parent), deps_(std::move(deps)) {
  auto* v = kit::pageColumn(this);
  auto* header = new QHBoxLayout();
  header->setContentsMargins(12, 10, 12, 6);
  auto* back = kit::pageBackButton(this, QStringLiteral("neurolabBack"));
  back->setFont(kit::kitFont(22, 500));
  connect(back, &QToolButton::clicked, this, [this] { Q_EMIT closeRequested(); });
  header->addWidget(back);
  auto* titles = new QVBoxLayout();
  titles->setSpacing(0);
  auto* titleRow = new QHBoxLayout();
  auto* title = new kit::AdaptiveTitleText(QStringLiteral("神经系统学习"), 19, 700, 1, 0.8, this);
  titleRow->addWidget(title, 0);
  titleRow->addSpacing(8);
  auto* badge = makeColoredLabel(QStringLiteral("专项工具"), 11, 700, kit::styleFor(this).colors.primary, this, false);
  // The theme colour of the moment, read on the page (11 px is no large text).
  kit::followTextColor(badge, [badge](const kit::KitStyle& s) { return kit::readableTextOn(badge, s.colors.primary); });
  titleRow->addWidget(badge, 0, Qt::AlignVCenter);
  titleRow->addStretch(1);
  titles->addLayout(titleRow);
  titles->addWidget(new kit::FitOrHideText(QStringLiteral("解剖 · 通路 · 病灶模拟 · 神经定位"), 1, {}, this));
  header->addLayout(titles, 1);
  auto* practice = new QPushButton(QStringLiteral("练一练"), this);
  practice->setObjectName(QStringLiteral("neurolabPractice"));
  kit::useTintedPill(practice, kit::styleFor(this).colors.primary);
  connect(practice, &QPushButton::clicked, this, [this] { openPractice(); });
  header->addWidget(practice);
  auto* help = new QToolButton(this);
  help->setObjectName(QStringLiteral("neurolabGuide"));
  help->setText(QStringLiteral("?"));
  help->setFont(kit::kitFont(17, 700));
  help->setAutoRaise(true);
  help->setToolTip(QStringLiteral("NeuroLab 认知闭环指南"));
  connect(help, &QToolButton::clicked, this, [this] { showGuide(); });
  header->addWidget(help);
  v->addLayout(header);
  v->addWidget(new kit::MedicalDisclaimerBanner(kit::MedicalDisclaimerBanner::learningText(), QMargins(12, 0, 12, 6), this));

  // The content pack is installed only when the learner asks for it here.
  auto* installRow = new QHBoxLayout();
  installRow->setContentsMargins(12, 0, 12, 6);
  installBox_ = new Card(this);
  installBox_->setObjectName(QStringLiteral("neurolabInstallBox"));
  auto* ib = new QHBoxLayout(installBox_);
  ib->setContentsMargins(14, 8, 10, 8);
  installText_ = makeLabel(QString(), 12.5, 500, installBox_);
  installText_->setObjectName(QStringLiteral("neurolabInstallText"));
  ib->addWidget(installText_, 1);
  installButton_ = new QPushButton(QStringLiteral("下载内容包"), installBox_);
  installButton_->setObjectName(QStringLiteral("neurolabInstall"));
  kit::useTintedPill(installButton_, kit::styleFor(this).colors.primary);
  // The coroutine lambda captures nothing and takes the page as a parameter, because parameters
  // are copied into the coroutine frame while captures would die with the temporary lambda.
  // Running it in scope_ ties the install to the page's lifetime.
  connect(installButton_, &QPushButton::clicked, this, [this] {
    scope_.spawn([](NeuroLabPage* self) -> base::Task<> {
      auto installing = self->installPack();
      co_await installing;
    }(this), this);
  });
  ib->addWidget(installButton_);
  installRow->addWidget(installBox_);
  v->addLayout(installRow);

  auto* tabHolder = new QVBoxLayout();
  tabHolder->setContentsMargins(12, 0, 12, 0);
  QBoxLayout* tabRow = sideScrollRow(tabHolder, this);
  const QStringList labels = tabLabels();
  // i is captured by value, so each chip keeps its own index after the loop has moved on.
  for (int i = 0; i < labels.size(); ++i) {
    auto* tab = new ChoiceChip(labels[i], {}, {}, this);
    connect(tab, &QAbstractButton::clicked, this, [this, i] { setCurrentTab(i); });
    tabRow->addWidget(tab);
    tabs_.push_back(tab);
  }
  tabRow->addStretch(1);
  fitSideRow(tabRow);
  v->addLayout(tabHolder);
  v->addWidget(kit::thinDivider(this));

  stack_ = new QStackedWidget(this);
  // Pages go in the order of tabLabels(), since setCurrentTab uses one index for chip and page.
  // The first, fifth and sixth also get the service.
  stack_->addWidget(new AnatomyExplorerTab(deps_.service, stack_));
  stack_->addWidget(new PathwayLabTab(stack_));
  stack_->addWidget(new PupilMotilityTab(stack_));
  stack_->addWidget(new LesionSimulatorTab(stack_));
  stack_->addWidget(new LocalizerTab(deps_.service, stack_));
  stack_->addWidget(new ClinicalSimulatorTab(deps_.service, stack_));
  v->addWidget(stack_, 1);
  // Called after both the chips and the pages exist, because it checks the index against the stack
  // and then marks the chip.
  setCurrentTab(0);

  if (deps_.service) {
    // Connected before ensureInitialized, so a change signalled during that call is counted too.
    connect(deps_.service, &NeuroLabService::changed, this, [this] { ++updates_; });
    deps_.service->ensureInitialized();
  }
  refreshInstallBox();
}

// Without an install callback the answer is true, which hides the install box and lets practice
// open. Otherwise two things must agree: the pack is recorded as installed and the service finds
// its data marker. A recorded pack without the marker therefore still counts as absent.
bool NeuroLabPage::packPresent() const {
  if (!deps_.installPack) return true;
  // With no way to ask, the record is taken as present and the data marker alone decides.
  const bool installed = deps_.isPackInstalled ? deps_.isPackInstalled() : true;
  return installed && deps_.service && deps_.service->hasDataMarker();
}

// Brings the box in line with installing_ and packPresent(). During an install the box stays
// visible with its button disabled, and the text is left alone so that the percentage is not
// overwritten.
void NeuroLabPage::refreshInstallBox() {
  installBox_->setVisible(installing_ || !packPresent());
  installButton_->setEnabled(!installing_);
  if (!installing_) installText_->setText(QStringLiteral("「练一练」题库来自官方 NeuroLab 内容包，尚未安装；解剖、通路与定位工具无需下载即可使用。"));
}

// Returns true only when the install ended without an exception and the service accepted the new
// data. A second call during a running install returns false at once, as does a page without an
// install callback. Failures are shown in the install box and do not reach the caller as
// exceptions.
base::Task<bool> NeuroLabPage::installPack() {
  if (installing_ || !deps_.installPack) co_return false;
  installing_ = true;
  // The page can be destroyed while the coroutine waits or while a progress report is on its way,
  // so both check this guarded pointer before touching a member.
  QPointer<NeuroLabPage> self(this);
  installText_->setText(QStringLiteral("正在下载 NeuroLab 内容包… 0%"));
  refreshInstallBox();
  // Fractions are rounded to whole percent: 0.426 shows as 43%. Reports that come after the
  // install has ended are dropped, so they cannot replace the final message.
  std::function<void(double)> progress = [self](double fraction) {
    if (self && self->installing_)
      self->installText_->setText(QStringLiteral("正在下载 NeuroLab 内容包… %1%").arg(static_cast<int>(std::lround(fraction * 100))));
  };
  std::optional<QString> failure;
  // The try covers the call as well as the wait, so an exception from either becomes the failure
  // text.
  try {
    auto installing = deps_.installPack(std::move(progress));
    co_await installing;
  } catch (const std::exception& e) {
    failure = QString::fromUtf8(e.what());
  }
  // Nothing of the page may be read before this check, deps_ included.
  if (!self) co_return false;
  installing_ = false;
  const int revision = deps_.installRevision ? deps_.installRevision() : 0;
  // The service is asked to take up the pack only after a clean download; the && chain skips it on
  // failure or when there is no service.
  const bool ok = !failure && deps_.service && deps_.service->pluginInstalled(revision);
  // Must come before the error text: with installing_ cleared, this call writes the default
  // invitation into the same label.
  refreshInstallBox();
  if (!ok) {
    // Without an exception the failure means that the service did not accept the pack, hence the
    // fallback message about missing data.
    installText_->setText(QStringLiteral("内容包安装失败：") + failure.value_or(QStringLiteral("包内缺少 NeuroLab 数据")));
    installButton_->setText(QStringLiteral("重试"));
  } else if (deps_.toast) {
    deps_.toast(QStringLiteral("NeuroLab 内容包已安装，可以开始「练一练」"));
  }
  co_return ok;
}

NeuroLabPage::~NeuroLabPage() = default;

int NeuroLabPage::currentTab() const { return stack_->currentIndex(); }

// An index outside the stack is ignored and leaves the current tab as it is. Otherwise every chip
// is updated, so one stays selected.
void NeuroLabPage::setCurrentTab(int index) {
  if (index < 0 || index >= stack_->count()) return;
  stack_->setCurrentIndex(index);
  for (size_t i = 0; i < tabs_.size(); ++i) tabs_[i]->setSelected(static_cast<int>(i) == index);
}

QWidget* NeuroLabPage::tabPage(int index) const { return stack_->widget(index); }

// Refuses in two steps, each with a toast if one is available: first when there is no way to push
// pages, then when the pack is absent.
QWidget* NeuroLabPage::openPractice() {
  if (!deps_.push) {
    if (deps_.toast) deps_.toast(seams::notAvailableYet(QStringLiteral("练一练")));
    return nullptr;
  }
  if (!packPresent()) {
    if (deps_.toast) deps_.toast(QStringLiteral("「练一练」需要先下载 NeuroLab 内容包"));
    return nullptr;
  }
  PracticeSelectionPage::Deps d;
  d.service = deps_.service;
  d.installRevision = deps_.installRevision;
  d.commands = deps_.commands;
  d.toast = deps_.toast;
  // Copied out of deps_ so that the lambdas below own their callbacks and hold no pointer to this
  // page.
  auto push = deps_.push;
  auto pop = deps_.pop;
  // The selection page pushes its player through this wrapper, which first links the player's
  // close request to pop. Other widgets fail the cast and are pushed unchanged.
  d.push = [push, pop](QWidget* player) {
    if (auto* p = qobject_cast<PracticePlayerPage*>(player))
      QObject::connect(p, &PracticePlayerPage::closeRequested, p, [pop, p] {
        if (pop) pop(p);
      });
    push(player);
  };
  auto* page = new PracticeSelectionPage(std::move(d));
  connect(page, &PracticeSelectionPage::closeRequested, page, [pop, page] {
    if (pop) pop(page);
  });
  push(page);
  return page;
}

QWidget* NeuroLabPage::showGuide() {
  return kit::openAppGlassDialog(this, [](kit::GlassDialogRoute& route) -> QWidget* {
    auto* card = new Card();
    card->setMinimumWidth(420);
    auto* v = new QVBoxLayout(card);
    v->setContentsMargins(20, 20, 20, 16);
    v->setSpacing(10);
    v->addWidget(makeLabel(QStringLiteral("🧠 NeuroLab 设计哲学"), 17, 700, card));
    v->addWidget(makeLabel(QStringLiteral("衡知册 NeuroLab 旨在建立一条可交互、可视化和反复训练的神经认知闭环："), 13, 400, card));
    v->addWidget(new SectionBox(kit::styleFor(card).colors.primary,
                                QStringLiteral("解剖结构 → 神经通路 → 生理功能 → 病灶产生 → 功能障碍 → 症状与体征 → 神经定位 → 临床疾病"), {}, card));
    v->addWidget(makeLabel(QStringLiteral("💡 六大核心研读模式说明：\n"
                                          "① 解剖探索：高亮脑切面、内囊、脑干与脊髓传导束，打开结构的机制卡片。\n"
                                          "② 通路实验：展示皮质脊髓束、脊髓丘脑束、后索与视觉通路的冲动传导，切断节点即联动双眼视野缺损。\n"
                                          "③ 瞳孔与眼动：用手电分别照射两眼，模拟传入缺陷、相对性传入性瞳孔障碍、动眼神经麻痹、Horner 综合征与九方位复视。\n"
                                          "④ 病灶模拟：选择或点击病灶，规则引擎推导同侧与对侧体征并在体表图上高亮。\n"
                                          "⑤ 神经定位：从症状、视野与体征出发，沿逐层决策树完成定位。\n"
                                          "⑥ 临床病例：模拟急诊接诊，逐项神经查体揭示体征，最后提交定位复盘。"),
                           12.5, 400, card));
    auto* ok = new QPushButton(QStringLiteral("我知道了"), card);
    ok->setObjectName(QStringLiteral("guideOk"));
    // The route may be gone by the time the button is clicked, so the click goes through a guarded
    // pointer.
    QPointer<kit::GlassDialogRoute> r(&route);
    QObject::connect(ok, &QPushButton::clicked, card, [r] {
      if (r) r->close();
    });
    v->addWidget(ok, 0, Qt::AlignRight);
    return card;
  });
}

}  // namespace hz::neurolab::ui
