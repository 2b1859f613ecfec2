/*
 * Shows one case at a time as a quiz and turns user actions into changes of a single
 * AbgTrainerState, from which rebuild() then makes the case widgets anew. Many buttons run
 * commands of shell_, so that a click and a command take the same path: change the state, then
 * rebuild. The question grid and the mentor panel lie over the page; the first hands back a
 * position, the second reads its conversation from the page's state by case id. Installing and
 * asking the mentor are coroutines in scope_, which the destructor closes.
 */
#include "trainers/ui/abg_quiz_page.h"

#include "kit/ui/box_look.h"
#include "trainers/ui/trainer_widgets.h"

#include "base/describe_exception.h"
#include "engine/ui/navigator.h"
#include "kit/ui/glass_dialog.h"
#include "kit/ui/kit_paint.h"
#include "kit/ui/medical_disclaimer_banner.h"
#include "kit/ui/page_header.h"
#include "kit/ui/painted_widget.h"
#include "kit/ui/tap_card.h"
#include "kit/ui/widget_style.h"
#include "practice/ui/player_shell.h"
#include "trainers/core/abg_lab_report.h"
#include "trainers/core/abg_training_service.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QAbstractButton>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace hz::trainers {

namespace {

// Labels made here wrap and can be selected with the mouse. A null name leaves the object name
// unset.
QLabel* text(const QString& t, int px, bool bold, QWidget* parent, const char* name = nullptr) {
  auto* l = kit::sizedLabel(t, px, bold, parent);
  l->setWordWrap(true);
  l->setTextInteractionFlags(Qt::TextSelectableByMouse);
  if (name) l->setObjectName(QLatin1String(name));
  return l;
}

// The small badge of an abnormal flag: its text on a tint of its tone.
class FlagBadge : public QLabel {
 public:
  FlagBadge(const QString& flag, QWidget* parent) : QLabel(flag, parent) {
    setObjectName(QStringLiteral("abgFlag"));
    const FlagTone tone = toneOf(flag);
    tone_ = tone == FlagTone::red ? QColor(0xEF, 0x44, 0x44) : tone == FlagTone::blue ? QColor(0x3B, 0x82, 0xF6) : QColor(0x10, 0xB9, 0x81);
    QFont f = font();
    f.setPixelSize(11);
    f.setBold(true);
    setFont(f);
    setAlignment(Qt::AlignCenter);
    // Measured after setFont(), so that the width fits the bold 11 px text; the extra 14 px leave
    // 7 on either side.
    setMinimumWidth(fontMetrics().horizontalAdvance(flag) + 14);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const kit::KitStyle s = kit::styleFor(this);
    // The tint is mixed with the card colour first, so that the text colour below is chosen
    // against the fill that is really painted behind it.
    const QColor fill = kit::blendOver(kit::withAlpha(tone_, 0.16), s.colors.card);
    p.setPen(Qt::NoPen);
    p.setBrush(fill);
    p.drawRoundedRect(QRectF(rect()).adjusted(1, 2, -1, -2), 8, 8);
    p.setPen(kit::readableOn(tone_, fill));
    p.drawText(rect(), Qt::AlignCenter, text());
  }

 private:
  QColor tone_;
};

QLabel* flagBadge(const QString& flag, QWidget* parent) { return new FlagBadge(flag, parent); }

// Steps 1 to 4 and 7 have one title for all categories; 5 and 6 depend on the category, and one
// that is neither water nor ions gets the blood gas titles. The step must be at least 1, since it
// indexes the table as step - 1.
QString sopTitle(const QString& category, int step) {
  static const char* common[] = {"一看 pH（判定酸碱血症）", "二看 PaCO₂ 与 AB（确立原发方向）", "三看 SB、BB、BE（辅助代谢成分）",
                                 "四比 AB 与 SB（辨析呼吸影响）"};
  if (step <= 4) return QString::fromUtf8(common[step - 1]);
  if (step == 7) return QStringLiteral("七结合临床病因（锁定诊断结论）");
  const bool water = category == QLatin1String("water_sodium");
  const bool ions = category == QLatin1String("potassium") || category == QLatin1String("calcium_magnesium");
  if (step == 5)
    return water ? QStringLiteral("五查渗透压与血钠（明确低渗/等渗/高渗）")
           : ions ? QStringLiteral("五核离子浓度（筛查高/低电解质危急值）")
                  : QStringLiteral("五查代偿公式（核算预计代偿）");
  // Reached for step 6, and for a step above 7 as well.
  return water ? QStringLiteral("六评容量与病理机制（辨析脱水与水过多）")
         : ions ? QStringLiteral("六查心电与神经机制（膜电位与跨壁离散度）")
                : QStringLiteral("六算 AG 与 ΔGap（寻找隐藏失衡）");
}

// Compares without regard to case, so "Female" also gives 女. A value that is neither word is shown
// as it came.
QString sexText(const QString& sex) {
  if (sex.toLower() == QLatin1String("female")) return QStringLiteral("女");
  if (sex.toLower() == QLatin1String("male")) return QStringLiteral("男");
  return sex;
}


// One numbered cell of the grid, painted by its look.
class GridCell : public QAbstractButton {
 public:
  GridCell(int number, AbgQuestionGrid::Cell cell, bool current, QWidget* parent)
      : QAbstractButton(parent), cell_(std::move(cell)), current_(current) {
    setText(QString::number(number));
    setObjectName(QStringLiteral("abgGridCell_%1").arg(number));
    // The two properties make readable from outside what is otherwise just painted.
    setProperty("favorite", cell_.favorite);
    setProperty("current", current);
    setCursor(Qt::PointingHandCursor);
    setFixedSize(46, 46);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    const kit::KitStyle s = kit::styleFor(this);
    const AbgGridCellLook look = abgGridCellLook(cell_.answer, current_, s.colors.dark, s.colors.primary);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // A pen is centred on the outline, so half its width falls outside the circle. A 2.5 px border
    // gives an inset of 2.25 px, which keeps it from being cut off at the widget's edge.
    const double inset = look.borderWidth / 2 + 1;
    const QRectF circle = QRectF(rect()).adjusted(inset, inset, -inset, -inset);
    p.setPen(QPen(look.border, look.borderWidth));
    p.setBrush(look.fill);
    p.drawEllipse(circle);
    QFont f = font();
    f.setPixelSize(14);
    f.setBold(look.bold);
    p.setFont(f);
    p.setPen(look.number);
    p.drawText(circle, Qt::AlignCenter, text());
    if (cell_.favorite) {
      QFont star = f;
      star.setPixelSize(11);
      p.setFont(star);
      p.setPen(QColor(0xFF, 0xB3, 0x00));
      // Drawn after the circle, so the star lies on top of it in the upper right corner.
      p.drawText(QRectF(width() - 16, 0, 16, 14), Qt::AlignCenter, QStringLiteral("★"));
    }
    p.setPen(Qt::NoPen);
    p.setBrush(cell_.category);
    // The category dot sits inside the circle near its lower edge: in a cell 46 px high its centre
    // is at y = 39.5.
    p.drawEllipse(QPointF(width() / 2.0, height() - 6.5), 2.5, 2.5);
  }

 private:
  AbgQuestionGrid::Cell cell_;
  bool current_;
};

// The sheet's handle: dragging it makes the sheet taller or shorter.
class GridHandle : public kit::PaintedWidget {
 public:
  // The grid is passed as the parent too, so grid_ is valid for as long as the handle lives.
  GridHandle(AbgQuestionGrid* grid, QWidget* parent) : PaintedWidget(parent), grid_(grid) {
    setObjectName(QStringLiteral("abgGridHandle"));
    setFixedHeight(18);
    setCursor(Qt::SizeVerCursor);
  }

 protected:
  void paint(QPainter& p, const kit::KitStyle& style) override {
    p.setPen(Qt::NoPen);
    p.setBrush(kit::withAlpha(style.colors.text, 0.25));
    p.drawRoundedRect(QRectF(width() / 2.0 - 20, 7, 40, 4), 2, 2);
  }
  // Global coordinates are needed because the handle moves along with the sheet's top edge; a
  // local position would shift under a pointer that stands still.
  void mousePressEvent(QMouseEvent* e) override { lastY_ = e->globalPosition().y(); }
  void mouseMoveEvent(QMouseEvent* e) override {
    const double y = e->globalPosition().y();
    // The distance since the last event, positive when the pointer moves down.
    grid_->dragBy(static_cast<int>(std::lround(y - lastY_)));
    lastY_ = y;
  }

 private:
  AbgQuestionGrid* grid_;
  double lastY_ = 0;
};

QWidget* legendItem(const QColor& color, const QString& label, QWidget* parent) {
  auto* l = new QLabel(QStringLiteral("● ") + label, parent);
  // The status colour, made to read on the sheet in either theme.
  kit::useReadableText(l, kit::fixedColor(color));
  return l;
}

}  // namespace

// The answer comes before the current mark: a right answer on the current question keeps its green
// fill, and only its border changes, to the primary colour at 2.5 px. An empty optional equals
// neither true nor false, so unanswered questions fall through to the last two cases.
AbgGridCellLook abgGridCellLook(std::optional<bool> answer, bool current, bool dark, const QColor& primary) {
  if (answer == true)
    return {dark ? QColor(0x06, 0x5F, 0x46) : QColor(0xC8, 0xE6, 0xC9), dark ? QColor(0x6E, 0xE7, 0xB7) : QColor(0x2E, 0x7D, 0x32),
            current ? primary : (dark ? QColor(0x10, 0xB9, 0x81) : QColor(0x66, 0xBB, 0x6A)), current ? 2.5 : 1, true};
  if (answer == false)
    return {dark ? QColor(0x7F, 0x1D, 0x1D) : QColor(0xFF, 0xCD, 0xD2), dark ? QColor(0xFC, 0xA5, 0xA5) : QColor(0xC6, 0x28, 0x28),
            current ? primary : (dark ? QColor(0xEF, 0x44, 0x44) : QColor(0xEF, 0x53, 0x50)), current ? 2.5 : 1, true};
  // Only an unanswered current question gets the full primary fill.
  if (current) return {primary, Qt::white, primary, 1.5, true};
  return {dark ? QColor(0x1E, 0x29, 0x3B) : QColor(0xEE, 0xEE, 0xEE), dark ? QColor(0xCB, 0xD5, 0xE1) : QColor(0x21, 0x21, 0x21),
          dark ? QColor(0x33, 0x41, 0x55) : QColor(0xE0, 0xE0, 0xE0), 0.8, false};
}

AbgQuestionGrid::AbgQuestionGrid(std::vector<Cell> cells, int current, std::function<void(int)> onJump, std::function<void()> close,
                                 int windowHeight, QWidget* parent)
    : QWidget(parent), onJump_(std::move(onJump)), close_(std::move(close)), windowHeight_(windowHeight) {
  setObjectName(QStringLiteral("abgQuestionGrid"));
  const int count = static_cast<int>(cells.size());
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(18, 4, 18, 16);
  column->setSpacing(10);
  // The first argument is the sheet to resize, the second the parent widget.
  column->addWidget(new GridHandle(this, this));
  auto* heading = text(QStringLiteral("题目导航 (%1 题)").arg(count), 17, true, this, "abgGridTitle");
  column->addWidget(heading);
  auto* legend = new QHBoxLayout();
  legend->setSpacing(14);
  legend->addWidget(legendItem(QColor(0x10, 0xB9, 0x81), QStringLiteral("正确"), this));
  legend->addWidget(legendItem(QColor(0xEF, 0x44, 0x44), QStringLiteral("错误"), this));
  legend->addWidget(legendItem(kit::styleFor(this).colors.primary, QStringLiteral("当前"), this));
  legend->addStretch(1);
  column->addLayout(legend);
  auto* scroll = new QScrollArea(this);
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setWidgetResizable(true);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  auto* holder = new QWidget(scroll);
  auto* grid = new QGridLayout(holder);
  grid->setSpacing(10);
  grid->setContentsMargins(0, 0, 0, 0);
  for (int i = 0; i < count; ++i) {
    // The cell shows i + 1, while i itself is the position passed to onJump_.
    auto* cell = new GridCell(i + 1, cells[static_cast<std::size_t>(i)], i == current, holder);
    connect(cell, &QAbstractButton::clicked, this, [this, i] {
      // One jump per sheet: a second click that arrives while the sheet is closing is ignored.
      if (done_) return;
      done_ = true;
      // Copied to a local because close_() may destroy this grid, and onJump_ with it, before the
      // jump is made. After close_() nothing here may touch a member.
      const auto jump = onJump_;
      if (close_) close_();
      if (jump) jump(i);
    });
    // Six cells to a row: index 7 lands in row 1, column 1.
    grid->addWidget(cell, i / 6, i % 6, Qt::AlignCenter);
  }
  // The empty row after the last one takes the spare height, so that a few cells stay together at
  // the top.
  grid->setRowStretch(grid->rowCount(), 1);
  scroll->setWidget(holder);
  scroll->viewport()->setAutoFillBackground(false);
  // setWidget() turns autoFillBackground on for the widget it takes, so this has to come after it.
  holder->setAutoFillBackground(false);
  column->addWidget(scroll, 1);
  // The sheet opens at 65 % of the window: 520 px for a window of 800. The integer division rounds
  // down.
  setFixedHeight(windowHeight_ * 65 / 100);
  resize(width(), windowHeight_ * 65 / 100);
  setAutoFillBackground(true);
}

// Reports the present height instead of the layout's own, so that a layout asking for the hint
// keeps the height set by dragging.
QSize AbgQuestionGrid::sizeHint() const { return {QWidget::sizeHint().width(), height()}; }

void AbgQuestionGrid::dragBy(int dy) {
  // Dragging down makes the sheet shorter, hence the minus. In a window of 800 px the height stays
  // between 320 and 720; from 520, a drag of -50 gives 570.
  const int h = std::clamp(height() - dy, windowHeight_ * 40 / 100, windowHeight_ * 90 / 100);
  if (h == height()) return;
  // Read before setFixedHeight(), which already resizes the widget. QRect::bottom() is y + height
  // - 1, so the + 1 below restores the edge: y 280 and height 520 give 799, and a new height of
  // 570 puts the top at 230.
  const int bottom = geometry().bottom();
  setFixedHeight(h);
  // The sheet keeps its bottom edge where it floats; only its top moves.
  setGeometry(x(), bottom - h + 1, width(), h);
}

AbgQuizPage::AbgQuizPage(Deps deps, QWidget* parent)
    : QWidget(parent), deps_(std::move(deps)), scope_(base::AsyncScope::loggingAs(QStringLiteral("[AbgQuizPage] "))) {
  setObjectName(QStringLiteral("AbgQuizPage"));
  // deps_.service must be set, as it is dereferenced here and again when the page is drawn. The
  // state comes first because the handlers and rebuild() below read it.
  state_ = std::make_unique<AbgTrainerState>(*deps_.service, deps_.cases, deps_.mode);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(6);

  auto* bar = new QHBoxLayout();
  bar->setContentsMargins(8, 8, 12, 0);
  auto* back = kit::pageBackButton(this, QStringLiteral("abgBack"));
  // shell_ does not exist yet at this point. The handlers look it up when clicked, and
  // buildCommands() has made it by the time the constructor ends.
  connect(back, &QToolButton::clicked, this, [this] { shell_->commands().run(kBack); });
  auto* titles = new QVBoxLayout();
  title_ = text(deps_.title, 17, true, this, "abgTitle");
  counter_ = text(QString(), 12, false, this, "abgCounter");
  titles->addWidget(title_);
  titles->addWidget(counter_);
  quizMode_ = new QPushButton(QStringLiteral("自测"), this);
  quizMode_->setObjectName(QStringLiteral("abgModeQuiz"));
  browseMode_ = new QPushButton(QStringLiteral("精读"), this);
  browseMode_->setObjectName(QStringLiteral("abgModeBrowse"));
  for (QPushButton* b : {quizMode_, browseMode_}) kit::useChoiceButton(b, [](const kit::KitStyle& st) { return st.colors.primary; });
  connect(quizMode_, &QPushButton::clicked, this, [this] { shell_->commands().run(kQuizMode); });
  connect(browseMode_, &QPushButton::clicked, this, [this] { shell_->commands().run(kBrowseMode); });
  favorite_ = new QToolButton(this);
  favorite_->setObjectName(QStringLiteral("abgFavorite"));
  favorite_->setToolTip(QStringLiteral("收藏本题"));
  favorite_->setAutoRaise(true);
  connect(favorite_, &QToolButton::clicked, this, [this] { shell_->commands().run(kFavorite); });
  labSettings_ = new QToolButton(this);
  labSettings_->setObjectName(QStringLiteral("abgLabSettings"));
  labSettings_->setText(QStringLiteral("显示设置"));
  labSettings_->setToolTip(QStringLiteral("报告单显示设置"));
  labSettings_->setPopupMode(QToolButton::InstantPopup);
  auto* menu = new QMenu(labSettings_);
  // Both actions start without a text; aboutToShow writes it whenever the menu opens, so it tells
  // the present setting.
  QAction* ranges = menu->addAction(QString());
  QAction* flags = menu->addAction(QString());
  ranges->setData(QStringLiteral("range"));
  flags->setData(QStringLiteral("status"));
  connect(menu, &QMenu::aboutToShow, this, [this, ranges, flags] {
    ranges->setText(state_->showReferenceRanges ? QStringLiteral("参考范围：已显示") : QStringLiteral("参考范围：已隐藏"));
    flags->setText(state_->showAbnormalFlags ? QStringLiteral("异常状态标志：已显示") : QStringLiteral("异常状态标志：已隐藏"));
  });
  connect(ranges, &QAction::triggered, this, [this] {
    // labReport() reads this flag, so the change becomes visible through the rebuild that follows.
    state_->showReferenceRanges = !state_->showReferenceRanges;
    rebuild();
  });
  connect(flags, &QAction::triggered, this, [this] {
    state_->showAbnormalFlags = !state_->showAbnormalFlags;
    rebuild();
  });
  labSettings_->setMenu(menu);
  grid_ = new QToolButton(this);
  grid_->setObjectName(QStringLiteral("abgGrid"));
  grid_->setText(QStringLiteral("▦"));
  grid_->setToolTip(QStringLiteral("题目导航网格"));
  grid_->setAutoRaise(true);
  connect(grid_, &QToolButton::clicked, this, [this] { shell_->commands().run(kGrid); });
  report_ = new QToolButton(this);
  report_->setObjectName(QStringLiteral("abgReport"));
  report_->setText(QStringLiteral("⚑"));
  report_->setToolTip(QStringLiteral("纠错与反馈"));
  report_->setAutoRaise(true);
  connect(report_, &QToolButton::clicked, this, [this] { reportIssue(); });
  bar->addWidget(back);
  bar->addLayout(titles, 1);
  bar->addWidget(quizMode_);
  bar->addWidget(browseMode_);
  bar->addWidget(grid_);
  bar->addWidget(labSettings_);
  bar->addWidget(favorite_);
  bar->addWidget(report_);
  column->addLayout(bar);

  tabs_ = new QWidget(this);
  tabsLayout_ = new QHBoxLayout(tabs_);
  tabsLayout_->setContentsMargins(12, 0, 12, 0);
  column->addWidget(tabs_);

  stack_ = new QStackedWidget(this);
  loading_ = text(QStringLiteral("正在载入血气病例…"), 14, false, stack_, "abgLoading");
  loading_->setAlignment(Qt::AlignCenter);
  errorView_ = new QWidget(stack_);
  auto* ev = new QVBoxLayout(errorView_);
  ev->addStretch(1);
  errorText_ = text(QString(), 14, false, errorView_, "abgError");
  errorText_->setAlignment(Qt::AlignCenter);
  ev->addWidget(errorText_);
  auto* buttons = new QHBoxLayout();
  auto* retry = new QPushButton(QStringLiteral("重试"), errorView_);
  retry->setObjectName(QStringLiteral("abgRetry"));
  connect(retry, &QPushButton::clicked, this, [this] {
    state_->load();
    rebuild();
  });
  installButton_ = new QPushButton(QStringLiteral("下载官方血气题库"), errorView_);
  installButton_->setObjectName(QStringLiteral("abgInstall"));
  connect(installButton_, &QPushButton::clicked, this, [this] { install(); });
  auto* centre = new QPushButton(QStringLiteral("前往扩展中心下载"), errorView_);
  centre->setObjectName(QStringLiteral("abgExtensionCentre"));
  connect(centre, &QPushButton::clicked, this, [this] {
    // The callback is optional; without it the button does nothing.
    if (deps_.openExtensionCentre) deps_.openExtensionCentre(this);
  });
  for (auto* b : {retry, installButton_, centre}) {
    kit::useTintedPill(b, kit::styleFor(this).colors.primary);
    buttons->addWidget(b);
  }
  ev->addLayout(buttons);
  ev->addStretch(1);
  empty_ = text(QStringLiteral("当前筛选分类下暂无病例"), 14, false, stack_, "abgEmpty");
  empty_->setAlignment(Qt::AlignCenter);
  // caseColumn() fills caseHost_ through its reference parameter, so the host can be used only
  // after this call.
  caseScroll_ = caseColumn("abgCaseScroll", caseHost_);
  caseHost_->setObjectName(QStringLiteral("abgCase"));
  columns_ = new QWidget(stack_);
  columns_->setObjectName(QStringLiteral("abgCaseColumns"));
  auto* pair = new QHBoxLayout(columns_);
  pair->setContentsMargins(0, 0, 0, 0);
  pair->setSpacing(0);
  pair->addWidget(caseColumn("abgCaseLeft", leftHost_), 1);
  divider_ = new QWidget(columns_);
  divider_->setObjectName(QStringLiteral("abgCaseDivider"));
  divider_->setFixedWidth(1);
  // A plain QWidget paints its palette's window colour only with this on; rebuild() sets that
  // colour.
  divider_->setAutoFillBackground(true);
  pair->addWidget(divider_);
  pair->addWidget(caseColumn("abgCaseRight", rightHost_), 1);
  // A page must be in the stack before rebuild() can choose it. The casts give the braced list a
  // single element type, since the labels and the plain widgets differ.
  for (QWidget* w : {static_cast<QWidget*>(loading_), errorView_, static_cast<QWidget*>(empty_), caseScroll_, columns_})
    stack_->addWidget(w);
  // The width of the case area decides between one column and two.
  stack_->installEventFilter(this);
  column->addWidget(stack_, 1);

  bottom_ = new QWidget(this);
  auto* bb = new QHBoxLayout(bottom_);
  bb->setContentsMargins(12, 4, 12, 10);
  prev_ = new QPushButton(QStringLiteral("‹ 上一题"), bottom_);
  prev_->setObjectName(QStringLiteral("abgPrev"));
  next_ = new QPushButton(QStringLiteral("下一题 ›"), bottom_);
  next_->setObjectName(QStringLiteral("abgNext"));
  auto* mentor = new QPushButton(QStringLiteral("✦ AI 导师解析"), bottom_);
  mentor->setObjectName(QStringLiteral("abgMentor"));
  connect(prev_, &QPushButton::clicked, this, [this] { shell_->commands().run(kPrevious); });
  connect(next_, &QPushButton::clicked, this, [this] { shell_->commands().run(kNext); });
  connect(mentor, &QPushButton::clicked, this, [this] { openMentor(); });
  bb->addWidget(prev_, 3);
  bb->addWidget(next_, 3);
  bb->addWidget(mentor, 4);
  column->addWidget(bottom_);

  // The order matters: the commands need state_, and rebuild() needs all the widgets made above.
  // After load() the first rebuild() draws whatever the state then reports, be it loading, an
  // error or a case.
  buildCommands();
  kit::onThemeChange(this, [this] { rebuild(); });
  state_->load();
  rebuild();
}

engine::CommandScope& AbgQuizPage::commands() { return shell_->commands(); }

void AbgQuizPage::buildCommands() {
  shell_ = std::make_unique<practice::PlayerShell>(this, deps_.commands, QStringLiteral("abg_player"),
                                                    QStringLiteral("[AbgQuizPage] "));
  // The conditions for previous and next are the same calls that rebuild() uses to enable the two
  // buttons, so command and button agree at both ends of the list.
  shell_->add(kPrevious, QStringLiteral("上一题"), {}, [this] { return state_->canGoBack(); },
              [this] { goTo(state_->currentIndex() - 1); });
  shell_->add(kNext, QStringLiteral("下一题"), {}, [this] { return state_->canGoForward(); },
              [this] { goTo(state_->currentIndex() + 1); });
  shell_->add(kQuizMode, QStringLiteral("自测"), {}, {}, [this] { setMode(AbgStudyMode::quiz); });
  shell_->add(kBrowseMode, QStringLiteral("精读"), {}, {}, [this] { setMode(AbgStudyMode::browse); });
  shell_->add(kFavorite, QStringLiteral("收藏本题"), {}, {}, [this] {
    state_->toggleFavorite();
    rebuild();
  });
  shell_->add(kGrid, QStringLiteral("题目导航网格"), {}, {}, [this] { showQuestionGrid(); });
  shell_->add(kBack, QStringLiteral("返回"), {}, {}, [this] { engine::ui::Navigator::popIfTop(this); });
}

void AbgQuizPage::keyPressEvent(QKeyEvent* e) {
  if (shell_->handleKey(e)) return;
  // The base class ignores keys it has no use for, which passes them on to the parent widget.
  QWidget::keyPressEvent(e);
}

void AbgQuizPage::goTo(int position) {
  state_->goTo(position);
  rebuild();
}

void AbgQuizPage::setMode(AbgStudyMode mode) {
  state_->setMode(mode);
  rebuild();
}

AbgQuizPage::~AbgQuizPage() {
  // Runs while state_ is still alive; members are destroyed after this body. The coroutines in
  // scope_ hold a plain pointer to the page, so the scope is closed before the members they use
  // are gone.
  state_->persistProgress();
  scope_.close();
}

void AbgQuizPage::paintEvent(QPaintEvent*) { QPainter(this).fillRect(rect(), palette().window()); }

void AbgQuizPage::install() {
  // The lambda captures nothing and gets the page as an argument. Arguments are copied into the
  // coroutine's frame, whereas captures would die with the lambda object at the end of this
  // statement, while the coroutine may still be waiting.
  scope_.spawn([](AbgQuizPage* self) -> base::Task<> {
    auto installing = self->state_->installAndLoad();
    // Drawn once before the wait and once after it, so the page follows the state on both sides of
    // the install.
    self->rebuild();
    co_await installing;
    self->rebuild();
  }(this));
}

void AbgQuizPage::reportIssue() {
  const AbgQuestion* c = state_->currentCase();
  // Needs a case on show and a callback; with either missing the click has no effect.
  if (!c || !deps_.reportIssue) return;
  deps_.reportIssue(this, QStringLiteral("血气和电解质紊乱专练"),
                    QStringLiteral("病例: ") + c->case_id + QStringLiteral(" (") + c->diagnosis_name + QStringLiteral(")"));
}

kit::GlassSheetRoute* AbgQuizPage::showQuestionGrid() {
  const AbgTrainerState& st = *state_;
  std::vector<AbgQuestionGrid::Cell> cells;
  // A snapshot in the order of visibleCases(), so the index of a cell is the position that goTo()
  // takes. Answers given later do not reach an open sheet.
  for (const AbgQuestion& c : st.visibleCases())
    cells.push_back({deps_.service->getAnswerResult(c.id), deps_.service->isFavorite(c.id), QColor(abgCategoryOf(c.category).color)});
  const int current = st.currentIndex();
  const int windowHeight = window() ? window()->height() : height();
  // The page and the route are held through weak pointers, because the callbacks may run after
  // either is gone.
  QPointer<AbgQuizPage> self(this);
  return kit::openAppGlassModalPopup(this, [cells = std::move(cells), current, windowHeight, self](kit::GlassSheetRoute& route) -> QWidget* {
    QPointer<kit::GlassSheetRoute> r(&route);
    return new AbgQuestionGrid(
        cells, current,
        [self](int position) {
          if (!self) return;
          self->state_->goTo(position);
          self->rebuild();
        },
        [r] {
          if (r) r->close();
        },
        windowHeight, &route);
  });
}

// Brings the whole page in line with state_. The case widgets are made anew, so nothing that must
// last may be kept in them. It is called from click handlers of the very tabs and option rows it
// removes, so those must not be deleted before their handler has returned.
void AbgQuizPage::rebuild() {
  const kit::KitStyle s = kit::styleFor(this);
  const AbgTrainerState& st = *state_;
  const AbgQuestion* c = st.currentCase();
  const int count = static_cast<int>(st.visibleCases().size());
  // Positions count from 0 and are shown from 1. With no visible case the counter is blank.
  counter_->setText(count > 0 ? QStringLiteral("第 %1/%2 题").arg(st.currentIndex() + 1).arg(count) : QString());
  // The chosen mode is filled, the other tinted.
  quizMode_->setChecked(st.mode() == AbgStudyMode::quiz);
  browseMode_->setChecked(st.mode() == AbgStudyMode::browse);
  favorite_->setVisible(c != nullptr);
  favorite_->setText(c && deps_.service->isFavorite(c->id) ? QStringLiteral("★") : QStringLiteral("☆"));
  labSettings_->setVisible(c != nullptr);

  kit::clearLayoutLater(tabsLayout_);
  // The tabs carry the number of cases in each category, so they stay hidden while loading and
  // after an error.
  const bool loaded = !st.isLoading() && !st.errorMessage();
  tabs_->setVisible(loaded);
  if (loaded) {
    for (const AbgCategory& cat : abgCategories()) {
      auto* b = new QPushButton(cat.label + QStringLiteral(" ") + QString::number(st.countOf(cat.id)), tabs_);
      b->setObjectName(QStringLiteral("abgTab_") + cat.id);
      // The chosen tab takes the primary colour, another one its category's colour, and a category
      // without a colour the caption colour.
      kit::useTintedPill(b, st.selectedCategory() == cat.id ? s.colors.primary : (cat.color.isEmpty() ? s.colors.textCaption : QColor(cat.color)));
      // The id is copied into the handler, which runs long after this loop has ended.
      connect(b, &QPushButton::clicked, this, [this, id = cat.id] {
        state_->selectCategory(id);
        rebuild();
      });
      tabsLayout_->addWidget(b);
    }
    tabsLayout_->addStretch(1);
  }

  // All three hosts are emptied, not just the one in use, so that a switch between one and two
  // columns leaves no old case behind.
  for (QWidget* host : {caseHost_, leftHost_, rightHost_}) kit::clearLayoutLater(host->layout());
  {
    QPalette pal = divider_->palette();
    // Set again at each rebuild, since a theme change arrives through here too.
    pal.setColor(QPalette::Window, s.colors.disabledFill);
    divider_->setPalette(pal);
  }
  // Kept in a member because eventFilter() compares it with the new width to see whether the
  // layout has to change.
  twoColumns_ = stack_->width() >= kTwoColumnWidth;
  // Loading comes before an error, and an error before an empty list: the later branches use the
  // case, which is known to exist only after the first three tests.
  if (st.isLoading()) stack_->setCurrentWidget(loading_);
  else if (st.errorMessage()) {
    errorText_->setText(*st.errorMessage());
    installButton_->setVisible(st.installOffered());
    stack_->setCurrentWidget(errorView_);
  } else if (!c) stack_->setCurrentWidget(empty_);
  else if (twoColumns_) {
    // The casts hold because caseColumn() gives each host a QVBoxLayout.
    buildCase(static_cast<QVBoxLayout*>(leftHost_->layout()), static_cast<QVBoxLayout*>(rightHost_->layout()), *c);
    stack_->setCurrentWidget(columns_);
  } else {
    auto* column = static_cast<QVBoxLayout*>(caseHost_->layout());
    // With one column both halves go into the same layout, the question below the report.
    buildCase(column, column, *c);
    stack_->setCurrentWidget(caseScroll_);
  }
  bottom_->setVisible(c != nullptr);
  prev_->setEnabled(st.canGoBack());
  next_->setEnabled(st.canGoForward());
  // An open panel stays with the case it was opened for, even when the page has moved on to
  // another.
  if (mentor_) mentor_->refresh();
  Q_EMIT rebuilt();
}

// Returns the scroll area for the caller to place and passes the inner widget out through host.
// The layout made here is the one that rebuild() later clears and fills.
QWidget* AbgQuizPage::caseColumn(const char* name, QWidget*& host) {
  auto* scroll = new QScrollArea(stack_);
  scroll->setObjectName(QLatin1String(name));
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  host = new QWidget(scroll);
  host->setAutoFillBackground(false);
  new QVBoxLayout(host);
  scroll->setWidget(host);
  scroll->viewport()->setAutoFillBackground(false);
  return scroll;
}

bool AbgQuizPage::eventFilter(QObject* watched, QEvent* event) {
  // Rebuilds only when the width crosses kTwoColumnWidth; other resizes are left to the layouts.
  // rebuild() updates twoColumns_, so one crossing causes one rebuild.
  if (watched == stack_ && event->type() == QEvent::Resize && (stack_->width() >= kTwoColumnWidth) != twoColumns_)
    rebuild();
  return QWidget::eventFilter(watched, event);
}

// The first layout takes the history and the lab report, the second the question and, once
// revealed, the explanation. Both arguments may be the same layout. The cards are created under
// caseHost_, and addWidget() moves them to the host of the layout they end up in.
void AbgQuizPage::buildCase(QVBoxLayout* into, QVBoxLayout* right, const AbgQuestion& c) {
  for (QVBoxLayout* column : {into, right}) {
    column->setContentsMargins(12, 4, 12, 12);
    column->setSpacing(10);
  }
  into->addWidget(new kit::MedicalDisclaimerBanner(kit::MedicalDisclaimerBanner::learningText(), {}, caseHost_));
  auto* history = new TrainerCard(caseHost_);
  auto* hv = new QVBoxLayout(history);
  hv->setContentsMargins(14, 12, 14, 12);
  const AbgCategory& cat = abgCategoryOf(c.category);
  hv->addWidget(text(QStringLiteral("临床病史与体格检查 · ") + cat.label + QStringLiteral(" · ") + QString::number(c.age) +
                         QStringLiteral("岁 · ") + sexText(c.sex) + QStringLiteral(" · ") + c.difficultyLabel(),
                     14, true, history, "abgHistoryHead"));
  hv->addWidget(text(c.case_history, 13, false, history, "abgHistory"));
  into->addWidget(history);
  into->addWidget(labReport(c));
  right->addWidget(questionCard(c));
  // The derivation and the key point would give the answer away, so they wait until the state
  // counts the case as revealed.
  if (state_->isRevealed()) {
    right->addWidget(sopCard(c));
    if (!c.clinical_pearl.isEmpty()) {
      auto* pearl = new TrainerCard(caseHost_, QColor(0x8B, 0x5C, 0xF6));
      auto* pv = new QVBoxLayout(pearl);
      pv->setContentsMargins(14, 12, 14, 12);
      auto* head = text(QStringLiteral("💡 记忆要点"), 14, true, pearl);
      kit::setTextColor(head, kit::readableTextOn(pearl, QColor(0x8B, 0x5C, 0xF6)));
      pv->addWidget(head);
      pv->addWidget(text(c.clinical_pearl, 13, false, pearl, "abgPearl"));
      right->addWidget(pearl);
    }
  }
  into->addStretch(1);
  // A shared column already has its stretch from the line above.
  if (right != into) right->addStretch(1);
}

QWidget* AbgQuizPage::labReport(const AbgQuestion& c) {
  auto* card = new TrainerCard(caseHost_);
  card->setObjectName(QStringLiteral("abgLab"));
  auto* v = new QVBoxLayout(card);
  v->setContentsMargins(14, 12, 14, 12);
  v->addWidget(text(QStringLiteral("动脉血气及生化报告单"), 14, true, card));
  const bool ranges = state_->showReferenceRanges;
  const bool flags = state_->showAbnormalFlags;
  const kit::KitStyle s = kit::styleFor(this);
  // One grid for every block (the dividers span it), so each column lines up down the report.
  auto* grid = new QGridLayout();
  grid->setHorizontalSpacing(8);
  int row = 0;
  bool firstBlock = true;
  for (const auto& block : abgLabBlocks(c.lab_values)) {
    // A divider takes a row of its own across the four columns, between blocks and not before the
    // first.
    if (!firstBlock) grid->addWidget(kit::thinDivider(card), row++, 0, 1, 4);
    firstBlock = false;
    for (const AbgLabRow& r : block) {
      // Hiding the flags also drops the bold type and the amber value, which would otherwise still
      // point out the abnormal rows.
      const bool highlight = flags && r.highlight;
      auto* label = text(r.label, 13, highlight, card, "abgLabLabel");
      auto* value = text(r.valueText, 13, highlight, card, "abgLabValue");
      if (highlight) kit::setTextColor(value, kit::readableTextOn(card, QColor(0xFF, 0xA0, 0x00)));
      grid->addWidget(label, row, 0);
      grid->addWidget(value, row, 1);
      if (ranges) {
        auto* range = text(r.rangeText, 12, false, card, "abgLabRange");
        kit::setTextColor(range, s.colors.textCaption);
        grid->addWidget(range, row, 2);
      }
      // A row whose range text is "-" gets no badge, even when it carries a flag.
      if (flags && r.flag && r.rangeText != QLatin1String("-")) grid->addWidget(flagBadge(*r.flag, card), row, 3, Qt::AlignRight);
      ++row;
    }
  }
  // The spare width is shared 4:3:3 with the ranges shown and 6:4 without them. The badge column
  // has no stretch and stays as wide as its content.
  grid->setColumnStretch(0, ranges ? 4 : 6);
  grid->setColumnStretch(1, ranges ? 3 : 4);
  if (ranges) grid->setColumnStretch(2, 3);
  v->addLayout(grid);
  return card;
}

QWidget* AbgQuizPage::questionCard(const AbgQuestion& c) {
  auto* card = new TrainerCard(caseHost_);
  auto* v = new QVBoxLayout(card);
  v->setContentsMargins(14, 12, 14, 12);
  v->setSpacing(8);
  v->addWidget(text(c.question, 14, true, card, "abgQuestion"));
  const bool revealed = state_->isRevealed();
  for (const AbgQuestionOption& o : c.options) {
    TrainerOptionRow::Mark mark = TrainerOptionRow::Mark::neutral;
    // Correctness is tested first, so a right choice is marked right. With B correct and C chosen,
    // B is marked right, C wrong and the others stay neutral. Before the reveal all are neutral.
    if (revealed && c.isCorrectLabel(o.label)) mark = TrainerOptionRow::Mark::right;
    else if (revealed && state_->selectedLabel() == o.label) mark = TrainerOptionRow::Mark::wrong;
    // The label is copied because the handler outlives the loop variable. When selectOption()
    // returns false the page is not redrawn.
    auto* row = new TrainerOptionRow(o.label, o.text, mark, [this, label = o.label] {
      if (state_->selectOption(label)) rebuild();
    }, card);
    row->setObjectName(QStringLiteral("abgOption_") + o.label);
    v->addWidget(row);
  }
  return card;
}

QWidget* AbgQuizPage::sopCard(const AbgQuestion& c) {
  auto* card = new TrainerCard(caseHost_);
  card->setObjectName(QStringLiteral("abgSop"));
  auto* v = new QVBoxLayout(card);
  v->setContentsMargins(14, 12, 14, 12);
  // The same grouping as in sopTitle(); a new category has to be added in both places, or the
  // card's title and its step titles disagree.
  const bool water = c.category == QLatin1String("water_sodium");
  const bool ions = c.category == QLatin1String("potassium") || c.category == QLatin1String("calcium_magnesium");
  v->addWidget(text(water ? QStringLiteral("水钠代谢与渗透压 SOP 标准化推导")
                    : ions ? QStringLiteral("电解质紊乱与心电机制 SOP 标准化推导")
                           : QStringLiteral("血气分析 SOP 七步标准化推导"),
                    15, true, card, "abgSopTitle"));
  const AbgSopAnalysis& a = c.sop_analysis;
  const QString steps[] = {a.step1_ph, a.step2_primary, a.step3_sb_bb_be, a.step4_ab_vs_sb, a.step5_compensation, a.step6_ag_deltagap,
                           a.step7_conclusion};
  for (int i = 0; i < 7; ++i) {
    // An empty step is left out but the others keep their numbers: with only steps 1 and 4 filled,
    // the card shows "1." and "4.".
    if (steps[i].isEmpty()) continue;
    v->addWidget(text(QString::number(i + 1) + QStringLiteral(". ") + sopTitle(c.category, i + 1), 13, true, card, "abgSopStep"));
    v->addWidget(text(steps[i], 13, false, card));
  }
  return card;
}

void AbgQuizPage::openMentor() {
  const AbgQuestion* c = state_->currentCase();
  if (!c) return;
  // One panel at a time: opening it again replaces the old one, also when the case is the same.
  if (mentor_) mentor_->deleteLater();
  mentor_ = new AbgMentorPanel(*this, *c, this);
  // Covers the lower three quarters of the page. The height is what remains below the top, so
  // rounding leaves no gap: a page of 801 px gives a top of 200 and a height of 601.
  mentor_->setGeometry(0, height() / 4, width(), height() - height() / 4);
  mentor_->show();
  mentor_->raise();
}

// The reply is filed under the case id, so it reaches the right conversation even if the panel has
// been closed or now shows another case.
void AbgQuizPage::sendMentor(const AbgQuestion& c, const QString& question) {
  const QString prompt = state_->beginMentorRequest(c, question);
  if (mentor_) mentor_->refresh();
  // Id and prompt are passed by value into the coroutine's frame. The question c belongs to the
  // panel, which may be deleted before the answer comes.
  scope_.spawn([](AbgQuizPage* self, QString id, QString prompt) -> base::Task<> {
    try {
      // Thrown inside the try block, so that a missing service takes the same path as a failed
      // request.
      if (!self->deps_.askMentor) throw std::runtime_error("AI 服务不可用");
      auto asking = self->deps_.askMentor(prompt);
      const std::optional<QString> reply = co_await asking;
      self->state_->endMentorRequest(id, reply);
    } catch (...) {
      self->state_->failMentorRequest(id, base::describeException(std::current_exception()));
    }
    // Tested again after the wait, during which the user may have closed or replaced the panel.
    if (self->mentor_) {
      self->mentor_->refresh();
      Q_EMIT self->mentor_->replied();
    }
  }(this, c.id, prompt));
}

// Keeps its own copy of the case, so that a change of case on the page does not alter an open
// conversation.
AbgMentorPanel::AbgMentorPanel(AbgQuizPage& page, AbgQuestion c, QWidget* parent)
    : QWidget(parent), page_(page), case_(std::move(c)) {
  setObjectName(QStringLiteral("abgMentorPanel"));
  auto* v = new QVBoxLayout(this);
  v->setContentsMargins(14, 12, 14, 12);
  auto* head = new QHBoxLayout();
  head->addWidget(text(QStringLiteral("✦ AI 临床导师 · 血气深度剖析"), 15, true, this), 1);
  auto* close = new QToolButton(this);
  close->setObjectName(QStringLiteral("abgMentorClose"));
  close->setText(QStringLiteral("✕"));
  close->setAutoRaise(true);
  // Deferred, because the click comes from a button inside the panel that is to be deleted.
  connect(close, &QToolButton::clicked, this, [this] { deleteLater(); });
  head->addWidget(close);
  v->addLayout(head);
  auto* chips = new QHBoxLayout();
  const std::pair<const char*, const char*> prompts[] = {
      {"用通俗易懂的语言讲讲这道题", "请用通俗易懂、生动的大白话为我讲解本题的代偿机制与诊断逻辑"},
      {"Winter公式如何计算代偿极限？", "请详细解释本题中Winter代偿公式的计算步骤和生理代偿极限判断"},
      {"该病例若合并呕吐会变成什么？", "如果该患者在此基础上进一步并发剧烈频繁呕吐，血气指标会发生哪些演变？"}};
  int n = 0;
  for (const auto& [label, question] : prompts) {
    auto* chip = new QPushButton(QString::fromUtf8(label), this);
    chip->setObjectName(QStringLiteral("abgMentorChip%1").arg(n++));
    kit::useTintedPill(chip, QColor(0x8B, 0x5C, 0xF6));
    // The first text of a pair is the chip's label; the second, longer one is what gets sent.
    connect(chip, &QPushButton::clicked, this, [this, q = QString::fromUtf8(question)] { send(q); });
    chips->addWidget(chip);
  }
  chips->addStretch(1);
  v->addLayout(chips);
  auto* scroll = new QScrollArea(this);
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  auto* list = new QWidget(scroll);
  messages_ = new QVBoxLayout(list);
  scroll->setWidget(list);
  v->addWidget(scroll, 1);
  waiting_ = text(QStringLiteral("AI 导师正在深入剖析..."), 12, false, this, "abgMentorWaiting");
  v->addWidget(waiting_);
  auto* row = new QHBoxLayout();
  input_ = new QLineEdit(this);
  input_->setObjectName(QStringLiteral("abgMentorInput"));
  input_->setPlaceholderText(QStringLiteral("输入关于本病例的追问..."));
  // Restored before textChanged is connected, so filling the field does not write the draft back.
  input_->setText(page_.state().mentorDraft(case_.id));
  // mentorDraft() gives a reference into the page's state. Each edit is stored there by case id,
  // so an unsent question is back when the panel is opened again.
  connect(input_, &QLineEdit::textChanged, this, [this](const QString& t) { page_.state().mentorDraft(case_.id) = t; });
  connect(input_, &QLineEdit::returnPressed, this, [this] {
    const QString q = input_->text().trimmed();
    if (q.isEmpty()) return;
    // Clearing the field fires textChanged, which empties the stored draft as well; the text is
    // therefore taken out first.
    input_->clear();
    send(q);
  });
  sendButton_ = new QPushButton(QStringLiteral("发送"), this);
  sendButton_->setObjectName(QStringLiteral("abgMentorSend"));
  connect(sendButton_, &QPushButton::clicked, this, [this] {
    const QString q = input_->text().trimmed();
    if (q.isEmpty()) return;
    input_->clear();
    send(q);
  });
  row->addWidget(input_, 1);
  row->addWidget(sendButton_);
  v->addLayout(row);
  refresh();
}

void AbgMentorPanel::send(const QString& question) { page_.sendMentor(case_, question); }

// Draws the conversation anew from the page's state, which is the only place where messages are
// kept. It is called on opening, after a question is sent, when the request ends and at each
// rebuild of the page.
void AbgMentorPanel::refresh() {
  kit::clearLayoutLater(messages_);
  const auto& history = page_.state().mentorHistory(case_.id);
  if (history.empty()) {
    auto* hint = text(QStringLiteral("可选择上方快捷问题或直接提问\nAI 导师将结合本病例的血气报告为您详细剖析"), 13, false, this, "abgMentorHint");
    hint->setAlignment(Qt::AlignCenter);
    messages_->addWidget(hint);
  }
  for (const MentorMessage& m : history) {
    auto* bubble = text(m.content, 13, false, this, m.role == QLatin1String("user") ? "abgMentorUser" : "abgMentorReply");
    // The user's words appear exactly as typed, with any markup characters left visible, while a
    // reply is rendered as Markdown.
    bubble->setTextFormat(m.role == QLatin1String("user") ? Qt::PlainText : Qt::MarkdownText);
    bubble->setAlignment(m.role == QLatin1String("user") ? Qt::AlignRight : Qt::AlignLeft);
    messages_->addWidget(bubble);
  }
  messages_->addStretch(1);
  const bool waiting = page_.state().mentorWaiting(case_.id);
  waiting_->setVisible(waiting);
  // Waiting is tracked per case, so a request for another case leaves this button enabled.
  sendButton_->setEnabled(!waiting);
}

void AbgMentorPanel::paintEvent(QPaintEvent*) {
  const kit::KitStyle s = kit::styleFor(this);
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(Qt::NoPen);
  p.setBrush(s.colors.dark ? QColor(0x1E, 0x21, 0x28) : QColor(Qt::white));
  // The shape reaches 20 px below the widget, where it is clipped, so that only the upper corners
  // look rounded.
  p.drawRoundedRect(QRectF(rect()).adjusted(0, 0, 0, 20), 20, 20);
}

}  // namespace hz::trainers
