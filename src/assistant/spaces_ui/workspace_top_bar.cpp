/*
 * Builds the workspace's top bar and ties its buttons to commands. A click runs a command id in
 * the page's scope of the window's registry; the command acts on the panels, the chat or the space
 * switcher, and the chat's signals bring the result back to the bar. What the bar says (title,
 * glyphs, tooltips) is refreshed by sync(), while what is shown and how large it is comes from
 * relayout(), which reads wide_ and the window's width. The constructor creates the widgets, then
 * the switcher, then the commands, then the connections, since the later steps use the earlier
 * ones.
 */
#include "assistant/spaces_ui/workspace_top_bar.h"

#include "ai/ui/ai_ui.h"
#include "assistant/chat/assistant_chat.h"
#include "assistant/spaces/subject_spaces.h"
#include "assistant/spaces_ui/subject_space_switcher.h"
#include "base/log.h"
#include "engine/command_registry.h"
#include "engine/ui/navigator.h"
#include "engine/ui/window_ui.h"
#include "kit/ui/app_toast.h"
#include "kit/ui/fit_text.h"
#include "kit/ui/kit_paint.h"
#include "platform/preference_store.h"

#include <stdexcept>
#include <QEvent>
#include <QHBoxLayout>
#include <QPainter>
#include <QVariantAnimation>

namespace hz::assistant {

namespace {

void logBar(const QString& text) { base::logLine(QStringLiteral("WorkspaceTopBar"), text); }

// Dock and Sidebar share one frame and divider; the Sidebar forms also fill the pane. sync() picks
// Sidebar while a panel is open and Dock once it is collapsed, and the Right forms mirror both.
enum class TopBarGlyph { Dock, Sidebar, DockRight, SidebarRight, Close, Settings };

// A square icon button of the bar.
class BarIconButton : public QAbstractButton {
 public:
  BarIconButton(TopBarGlyph glyph, QWidget* parent) : QAbstractButton(parent), glyph_(glyph) {
    setCursor(Qt::PointingHandCursor);
    // Makes Qt repaint the button when the pointer enters or leaves; the underMouse() test in
    // paintEvent relies on that.
    setAttribute(Qt::WA_Hover);
    setFixedSize(36, 36);
  }
  void setGlyph(TopBarGlyph g) {
    glyph_ = g;
    update();
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const bool dark = kit::isDark(this);
    if (underMouse()) {
      p.setPen(Qt::NoPen);
      p.setBrush(dark ? QColor(255, 255, 255, 24) : QColor(0, 0, 0, 12));
      p.drawPath(kit::roundedPath(QRectF(rect()).adjusted(1, 1, -1, -1), 10));
    }
    const QColor color = palette().color(QPalette::WindowText);
    // Derived from the widget, since relayout() changes the button's size: at 36 px the box is
    // 19.8 px wide and starts 8.1 px in.
    const double s = std::min(width(), height()) * 0.55;
    const QRectF box((width() - s) / 2, (height() - s) / 2, s, s);
    switch (glyph_) {
      case TopBarGlyph::Close: kit::paintKitIcon(p, kit::KitIcon::Close, box, color); return;
      case TopBarGlyph::Settings: kit::paintKitIcon(p, kit::KitIcon::Settings, box, color); return;
      default: break;
    }
    // A window with one side pane: drawn as a bar (sidebar) or an outline (dock).
    p.setPen(QPen(color, 1.6));
    p.setBrush(Qt::NoBrush);
    const QRectF frame = box.adjusted(0, s * 0.1, 0, -s * 0.1);
    p.drawRoundedRect(frame, 3, 3);
    const bool right = glyph_ == TopBarGlyph::DockRight || glyph_ == TopBarGlyph::SidebarRight;
    // The divider sits 35% in from the pane's side. With a 19.8 px frame that is about 6.9 px from
    // its left or right edge.
    const double x = right ? frame.right() - frame.width() * 0.35 : frame.left() + frame.width() * 0.35;
    p.drawLine(QPointF(x, frame.top()), QPointF(x, frame.bottom()));
    if (glyph_ == TopBarGlyph::Sidebar || glyph_ == TopBarGlyph::SidebarRight) {
      p.setPen(Qt::NoPen);
      p.setBrush(color);
      p.drawRect(right ? QRectF(x, frame.top(), frame.right() - x, frame.height())
                       : QRectF(frame.left(), frame.top(), x - frame.left(), frame.height()));
    }
  }

 private:
  TopBarGlyph glyph_;
};

// The gradient tile of the subject pill.
class GradientTile : public QWidget {
 public:
  explicit GradientTile(QWidget* parent) : QWidget(parent) {
    setFixedSize(24, 24);
    // The tile covers part of the pill, so it lets the mouse through; otherwise clicks on it would
    // not reach the pill. The title and the arrow do the same.
    setAttribute(Qt::WA_TransparentForMouseEvents);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const kit::HeroGradient hero = kit::colorsFor(this).heroGradient();
    QLinearGradient g(QPointF(0, 0), QPointF(width(), height()));
    g.setColorAt(0, hero.first);
    g.setColorAt(1, hero.second);
    p.setPen(Qt::NoPen);
    p.setBrush(g);
    p.drawRoundedRect(QRectF(rect()), 7, 7);
    p.setPen(QPen(Qt::white, 1.4));
    // In the 24 px tile this leaves a box 12 wide and 11 high, from (6, 7) to (18, 18), which is
    // outlined and split by a vertical line through its centre.
    const QRectF b = QRectF(rect()).adjusted(6, 7, -6, -6);
    p.drawLine(QPointF(b.center().x(), b.top()), QPointF(b.center().x(), b.bottom()));
    p.drawRoundedRect(b, 2, 2);
  }
};

class ArrowMark : public QWidget {
 public:
  explicit ArrowMark(QWidget* parent) : QWidget(parent) {
    setFixedSize(16, 16);
    setAttribute(Qt::WA_TransparentForMouseEvents);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    kit::paintKitIcon(p, kit::KitIcon::ExpandMore, QRectF(rect()), palette().color(QPalette::PlaceholderText));
  }
};

// The chip that shows the subject and opens the switcher.
class SubjectPill : public QAbstractButton {
 public:
  explicit SubjectPill(QWidget* parent) : QAbstractButton(parent) {
    setObjectName(QStringLiteral("tovikSubjectPill"));
    setCursor(Qt::PointingHandCursor);
    setAttribute(Qt::WA_Hover);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(6, 4, 8, 4);
    row->setSpacing(6);
    tile = new GradientTile(this);
    // The default subject is a first text; the bar's constructor ends with sync(), which puts the
    // current title here.
    title = new kit::AdaptiveTitleText(SubjectSpaces::kDefaultSubject, 14.5, 700, 1, 0.8, this);
    title->setAttribute(Qt::WA_TransparentForMouseEvents);
    title->setObjectName(QStringLiteral("tovikSubjectTitle"));
    row->addWidget(tile);
    row->addWidget(title, 1);
    row->addWidget(new ArrowMark(this));
    // Maximum lets the pill shrink below its size hint but not grow past it, so spare width goes
    // to the model slot, which has the row's stretch.
    setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
  }
  // Public because the bar keeps the pill as a plain button pointer and casts it back to set the
  // title and to hide the tile.
  GradientTile* tile;
  kit::AdaptiveTitleText* title;

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const bool dark = kit::isDark(this);
    const kit::AppColors c = kit::colorsFor(this);
    // The inset leaves room for the border and the shadow inside the widget, with more below than
    // above: a pill 36 px high paints a chip 31 px high.
    const QRectF r = QRectF(rect()).adjusted(1, 2, -1, -3);
    kit::paintBoxShadow(p, r, 18, QColor(0, 0, 0, dark ? 40 : 14), {0, 1}, 4);
    p.setPen(QPen(c.borderColor(dark), 0.8));
    QColor fill = c.cardBackground(dark);
    // A factor under 100 makes darker() lighten: 90 raises the brightness by about 11% in the dark
    // theme, and 104 lowers it by about 4% in the light one.
    if (underMouse()) fill = fill.darker(dark ? 90 : 104);
    p.setBrush(fill);
    p.drawPath(kit::roundedPath(r, 18));
  }
};

// The all-subjects chip (an icon square in compact mode); animates between its looks.
class AllSubjectsToggle : public QAbstractButton {
 public:
  explicit AllSubjectsToggle(QWidget* parent) : QAbstractButton(parent) {
    setObjectName(QStringLiteral("tovikAllSubjects"));
    setCursor(Qt::PointingHandCursor);
    setText(QStringLiteral("全科目问答"));
    anim_ = new QVariantAnimation(this);
    anim_->setDuration(180);
    // t_ is the blend between the off look (0) and the on look (1); paintEvent mixes fill, border,
    // ink and shadow by it.
    connect(anim_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
      t_ = v.toDouble();
      update();
    });
  }
  void setOn(bool on) {
    // sync() calls this on each chat change, so an unchanged state must return here or a running
    // animation would start over.
    if (on == on_) return;
    on_ = on;
    anim_->stop();
    // Starts from the blend reached so far, so a reversal does not jump: switched off at t_ = 0.4,
    // it runs from 0.4 to 0.
    anim_->setStartValue(t_);
    anim_->setEndValue(on ? 1.0 : 0.0);
    anim_->start();
  }
  bool isOn() const { return on_; }
  void setCompact(bool compact, int size) {
    compact_ = compact;
    size_ = size;
    if (compact) {
      setFixedSize(size, size);
    } else {
      // Measured in the heavier weight of the on look, so toggling does not change the width or
      // clip the text. The extra 46 px are the 34 px before the text, the 10 px kept free after it
      // and 2 px to spare.
      const int w = QFontMetrics(kit::kitFont(13, 700)).horizontalAdvance(text()) + 46;
      setFixedSize(w, 34);
    }
    update();
  }
  bool isCompactLook() const { return compact_; }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const bool dark = kit::isDark(this);
    const kit::AppColors c = kit::colorsFor(this);
    const QRectF r = QRectF(rect()).adjusted(1, 1, -1, -1);
    const double radius = compact_ ? 12 : r.height() / 2;
    const QColor offFill = c.cardBackground(dark);
    const QColor onFill = c.primaryAlpha(dark ? 0.28 : 0.14);
    const QColor fill = kit::AppColors::lerp(offFill, onFill, t_);
    const QColor border = kit::AppColors::lerp(c.borderColor(dark), c.primary(), t_);
    if (t_ > 0) kit::paintBoxShadow(p, r, radius, c.primaryAlpha(0.25 * t_), {0, 2}, 6);
    p.setPen(QPen(border, 0.9));
    p.setBrush(fill);
    p.drawPath(kit::roundedPath(r, radius));
    const QColor ink = kit::AppColors::lerp(palette().color(QPalette::WindowText), c.primary(), t_);
    const double s = 16;
    const QRectF icon = compact_ ? QRectF((width() - s) / 2, (height() - s) / 2, s, s)
                                 : QRectF(12, (height() - s) / 2, s, s);
    p.setPen(QPen(ink, 1.4));
    p.setBrush(Qt::NoBrush);
    // The icon and the text weight follow on_ and switch at once, while the colours fade with t_.
    if (on_) {
      // Infinity: two loops.
      QPainterPath path;
      const QPointF m = icon.center();
      path.moveTo(m);
      path.cubicTo(m + QPointF(3, -6), m + QPointF(9, -6), m + QPointF(8, 0));
      path.cubicTo(m + QPointF(9, 6), m + QPointF(3, 6), m);
      path.cubicTo(m + QPointF(-3, -6), m + QPointF(-9, -6), m + QPointF(-8, 0));
      path.cubicTo(m + QPointF(-9, 6), m + QPointF(-3, 6), m);
      p.drawPath(path);
    } else {
      // Globe: a circle with a meridian and the equator.
      p.drawEllipse(icon.adjusted(1, 1, -1, -1));
      p.drawEllipse(icon.adjusted(5, 1, -5, -1));
      p.drawLine(QPointF(icon.left() + 1, icon.center().y()), QPointF(icon.right() - 1, icon.center().y()));
    }
    if (compact_) return;
    p.setPen(ink);
    p.setFont(kit::kitFont(13, on_ ? 700 : 500));
    p.drawText(QRectF(34, 0, width() - 44, height()), Qt::AlignLeft | Qt::AlignVCenter, text());
  }

 private:
  QVariantAnimation* anim_;
  bool on_ = false;
  bool compact_ = false;
  int size_ = 38;
  double t_ = 0;
};

}  // namespace

std::function<QWidget*(QWidget* from)> aiSettingsOpener(engine::ui::WindowUi& ui) {
  // The returned function keeps this pointer, so the WindowUi must outlive it.
  engine::ui::WindowUi* w = &ui;
  return [w](QWidget* from) -> QWidget* {
    const QString name = QString::fromLatin1(ai::pages::kAiSettings);
    if (!w->hasPage(name)) {
      logBar(QStringLiteral("AI 设置 is not available"));
      return nullptr;
    }
    std::unique_ptr<QWidget> made = w->createPage(name);
    // Without a navigator the page is deleted at once.
    QPointer<QWidget> page = made.get();
    // Ownership leaves this function here. The QPointer was taken before the move and turns null
    // if the page is deleted during the call, so the caller gets a live page or nullptr.
    w->pushNear(from, std::move(made));
    return page.data();
  };
}

// Both structs are taken by value and moved into the members, so the code here reads args_ and
// deps_. A missing command scope throws std::invalid_argument; chat, spaces and the model pill
// builder may be null and are tested before use.
WorkspaceTopBar::WorkspaceTopBar(WorkspaceTopBarArgs args, WorkspaceTopBarDeps deps, QWidget* parent)
    : QWidget(parent), args_(std::move(args)), deps_(std::move(deps)), chat_(deps_.chat) {
  setObjectName(QStringLiteral("tovikTopBar"));
  setFixedHeight(kHeight);
  // The bar's commands live in its page's scope of the window's registry.
  if (!deps_.commands) throw std::invalid_argument("WorkspaceTopBar needs its page's command scope");
  commands_ = deps_.commands;
  registry_ = &commands_->registry();
  // The lifetime token and the scope's id are kept apart from commands_, so scopeAlive() can check
  // whether the registry and the scope still exist without touching either through a stale
  // pointer.
  registryAlive_ = registry_->lifetime();
  scopeId_ = commands_->id();

  row_ = new QHBoxLayout(this);
  row_->setSpacing(0);
  auto* left = new BarIconButton(TopBarGlyph::Sidebar, this);
  left->setObjectName(QStringLiteral("tovikToggleLeft"));
  leftToggle_ = left;
  auto* close = new BarIconButton(TopBarGlyph::Close, this);
  close->setObjectName(QStringLiteral("tovikClose"));
  close->setToolTip(QStringLiteral("关闭面板"));
  closeButton_ = close;
  subjectPill_ = new SubjectPill(this);
  gap_ = new QWidget(this);
  allSubjects_ = new AllSubjectsToggle(this);
  modelSlot_ = new QWidget(this);
  modelSlot_->setObjectName(QStringLiteral("tovikModelSlot"));
  modelSlot_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
  auto* slotRow = new QHBoxLayout(modelSlot_);
  slotRow->setContentsMargins(0, 0, 0, 0);
  // This stretch and the one after the pill centre it in whatever width the slot gets.
  slotRow->addStretch(1);
  if (deps_.buildModelPill) modelPill_ = deps_.buildModelPill(modelSlot_);
  if (modelPill_) slotRow->addWidget(modelPill_);
  slotRow->addStretch(1);
  // The slot's width depends on everything else in the row, so the model pill is fitted when the
  // slot is resized, in eventFilter().
  modelSlot_->installEventFilter(this);
  auto* settings = new BarIconButton(TopBarGlyph::Settings, this);
  settings->setObjectName(QStringLiteral("tovikSettings"));
  settings->setToolTip(QStringLiteral("AI 设置与技能管理"));
  settings_ = settings;
  auto* right = new BarIconButton(TopBarGlyph::SidebarRight, this);
  right->setObjectName(QStringLiteral("tovikToggleRight"));
  rightToggle_ = right;

  row_->addWidget(leftToggle_);
  row_->addWidget(closeButton_);
  row_->addWidget(subjectPill_);
  row_->addWidget(gap_);
  row_->addWidget(allSubjects_);
  row_->addWidget(modelSlot_, 1);
  row_->addWidget(settings_);
  row_->addWidget(rightToggle_);

  // Both are needed for a switcher. Without one, switcher_ stays null and the enabled tests of the
  // subject space commands return false.
  if (chat_ && deps_.spaces) {
    switcher_ = new SubjectSpaceSwitcher(subjectPill_, *chat_, *deps_.spaces, this);
    connect(deps_.spaces, &SubjectSpaces::toast, this, [this](ChatToastKind kind, const QString& text) {
      showToast(text, kind == ChatToastKind::success ? kit::ToastKind::Success
                      : kind == ChatToastKind::error ? kit::ToastKind::Error
                                                     : kit::ToastKind::Normal);
    });
  }
  // Must come after the switcher is made: it fills in the switcher's callbacks as well as the
  // registry.
  buildCommands();
  // Clicks go through the command id and not straight to a method, so a command the page
  // registered under the same id is the one that runs.
  connect(leftToggle_, &QAbstractButton::clicked, this, [this] { runCommand(commands::kToggleLeftPanel); });
  connect(rightToggle_, &QAbstractButton::clicked, this, [this] { runCommand(commands::kToggleRightPanel); });
  connect(closeButton_, &QAbstractButton::clicked, this, [this] { runCommand(commands::kClosePanel); });
  connect(subjectPill_, &QAbstractButton::clicked, this, [this] { runCommand(commands::kSubjectSpaces); });
  connect(allSubjects_, &QAbstractButton::clicked, this, [this] { runCommand(commands::kAllSubjects); });
  connect(settings_, &QAbstractButton::clicked, this, [this] { runCommand(commands::kAiSettings); });
  if (chat_) {
    // What the commands' enabled and checked states read may have changed.
    connect(chat_, &AssistantChat::changed, this, [this] { notifyCommands(); });
    connect(chat_, &AssistantChat::changed, this, &WorkspaceTopBar::sync);
    connect(chat_, &AssistantChat::notebooksChanged, this, &WorkspaceTopBar::sync);
  }
  // Gives the widgets their first text, glyphs and sizes. showEvent() lays out again, as the bar
  // may be in another window by then.
  sync();
  relayout();
}

// ownedIds_ lists the commands this bar added itself, so any the page had registered under the
// same ids stay in place.
WorkspaceTopBar::~WorkspaceTopBar() {
  // The page's scope outlives the bar: its commands must not call into a bar that is gone.
  if (scopeAlive())
    for (const QString& id : ownedIds_) registry_->remove(scopeId_, id);
}

// The order matters: registry_ is a plain pointer and may be used for hasScope() once the token
// shows that the registry still exists.
bool WorkspaceTopBar::scopeAlive() const { return !registryAlive_.expired() && registry_->hasScope(scopeId_); }

// Returns false without running anything when the scope is gone; otherwise it passes on the
// registry's answer.
bool WorkspaceTopBar::runCommand(const QString& id) { return scopeAlive() && registry_->run(scopeId_, id); }

void WorkspaceTopBar::notifyCommands() {
  if (scopeAlive()) registry_->notifyChanged();
}

void WorkspaceTopBar::buildCommands() {
  auto add = [this](const QString& id, const QString& label, std::function<bool()> enabled,
                    std::function<bool()> checked, std::function<void()> run) {
    if (commands_->owns(id)) return;  // the page's own command stands
    engine::Command c;
    c.id = id;
    c.label = label;
    c.enabled = std::move(enabled);
    c.checked = std::move(checked);
    c.run = std::move(run);
    QString why;
    // An id is recorded after a successful add, so the destructor removes nothing the bar did not
    // register. A refusal is logged with its reason and the other commands are still added.
    if (commands_->add(std::move(c), &why)) ownedIds_ << id;
    else logBar(why);
  };
  // The setter runs first, so the signal carries the new state: from an open panel, leftCollapsed_
  // becomes true and true is emitted. The enabled test matches relayout(), which shows the toggle
  // while wide_ is set.
  add(commands::kToggleLeftPanel, QStringLiteral("收起/展开左侧栏"), [this] { return wide_; }, {}, [this] {
    setLeftPanelCollapsed(!leftCollapsed_);
    Q_EMIT leftPanelToggled(leftCollapsed_);
  });
  add(commands::kToggleRightPanel, QStringLiteral("收起/展开右侧 Studio 栏"), [this] { return wide_; }, {}, [this] {
    setRightPanelCollapsed(!rightCollapsed_);
    Q_EMIT rightPanelToggled(rightCollapsed_);
  });
  add(commands::kClosePanel, QStringLiteral("关闭面板"), {}, {}, [this] {
    // An onClose callback replaces the rest: closeRequested is not emitted and no page is popped.
    if (args_.onClose) {
      args_.onClose();
      return;
    }
    Q_EMIT closeRequested();
    // The page's route: the navigator's top page around this bar.
    auto* nav = engine::ui::Navigator::holding(this);
    // pop() takes the navigator's top page, so this checks that the bar is inside it; a page lying
    // over the bar's own is not closed by mistake.
    if (nav && nav->top() && nav->top()->isAncestorOf(this)) nav->pop();
  });
  add(commands::kSubjectSpaces, QStringLiteral("切换科目空间"), [this] { return switcher_ != nullptr; }, {},
      [this] { openSubjectSwitcher(); });
  add(commands::kAllSubjects, QStringLiteral("全科目问答"), [this] { return chat_ != nullptr; },
      [this] { return chat_ && chat_->isAllSubjectsMode(); }, [this] { toggleAllSubjects(); });
  add(commands::kAiSettings, QStringLiteral("AI 设置与技能管理"), {}, {}, [this] { openSettings(); });
  add(commands::kCreateSubjectSpace, QStringLiteral("新建科目空间"), [this] { return switcher_ != nullptr; }, {},
      [this] { switcher_->openCreateDialog(); });
  // Renaming needs an active space, and deleting also needs a second one: with a single space,
  // size() > 1 is false and the delete command is disabled.
  add(commands::kRenameSubjectSpace, QStringLiteral("重命名当前科目"),
      [this] { return switcher_ && chat_ && chat_->activeNotebook(); }, {}, [this] { switcher_->openRenameDialog(); });
  // A space to go to must remain.
  add(commands::kDeleteSubjectSpace, QStringLiteral("删除当前科目空间"),
      [this] { return switcher_ && chat_ && chat_->activeNotebook() && chat_->notebooks().size() > 1; }, {},
      [this] { switcher_->openDeleteDialog(); });
  // The popup's action lines come back through the registry, so they run the same commands as any
  // other caller of these ids.
  if (switcher_) {
    switcher_->onCreate = [this] { runCommand(commands::kCreateSubjectSpace); };
    switcher_->onRename = [this] { runCommand(commands::kRenameSubjectSpace); };
    switcher_->onDelete = [this] { runCommand(commands::kDeleteSubjectSpace); };
  }
}

// ---- State ----

void WorkspaceTopBar::setWide(bool wide) {
  if (wide_ == wide) return;
  wide_ = wide;
  relayout();
  // The enabled state of both panel toggles reads wide_, so the registry has to announce it as
  // well.
  notifyCommands();
}

// Updates the glyph and tooltip without emitting leftPanelToggled; the toggle command does the
// emitting. An owner can therefore set the state from outside without getting a signal back. The
// right panel works the same way.
void WorkspaceTopBar::setLeftPanelCollapsed(bool collapsed) {
  leftCollapsed_ = collapsed;
  sync();
}

void WorkspaceTopBar::setRightPanelCollapsed(bool collapsed) {
  rightCollapsed_ = collapsed;
  sync();
}

// Measures the whole window, not the bar, which may be narrower. A window exactly kCompactBelow
// wide is not compact.
bool WorkspaceTopBar::isCompact() const { return window()->width() < kCompactBelow; }

// The button side for compact mode: 38 at a window width of 360, 34 at 359. Outside compact mode
// relayout() uses a fixed 36.
int WorkspaceTopBar::buttonSize() const { return window()->width() >= 360 ? 38 : 34; }

QString WorkspaceTopBar::subjectTitle() const {
  // Without a chat the title is the one for no active space.
  return SubjectSpaces::shownTitle(chat_ ? chat_->activeNotebook() : std::nullopt);
}

bool WorkspaceTopBar::subjectTileShown() const {
  // isVisibleTo() asks whether the tile would show along with the pill, so the answer also holds
  // while the window is hidden.
  return static_cast<SubjectPill*>(subjectPill_)->tile->isVisibleTo(subjectPill_);
}

// Reads all it needs from the chat and the two collapsed flags, so it can be called at any time
// and repeatedly. It leaves visibility to relayout().
void WorkspaceTopBar::sync() {
  static_cast<SubjectPill*>(subjectPill_)->title->setText(subjectTitle());
  auto* toggle = static_cast<AllSubjectsToggle*>(allSubjects_);
  const bool on = chat_ && chat_->isAllSubjectsMode();
  toggle->setOn(on);
  toggle->setToolTip(on ? kAllSubjectsOnTip : kAllSubjectsOffTip);
  static_cast<BarIconButton*>(leftToggle_)->setGlyph(leftCollapsed_ ? TopBarGlyph::Dock : TopBarGlyph::Sidebar);
  leftToggle_->setToolTip(leftCollapsed_ ? QStringLiteral("展开左侧历史与资料栏") : QStringLiteral("收起左侧栏"));
  static_cast<BarIconButton*>(rightToggle_)->setGlyph(rightCollapsed_ ? TopBarGlyph::DockRight : TopBarGlyph::SidebarRight);
  rightToggle_->setToolTip(rightCollapsed_ ? QStringLiteral("展开右侧 Studio 栏") : QStringLiteral("收起右侧 Studio 栏"));
  // A new title can change the pill's size hint; this makes the row ask for it again.
  subjectPill_->updateGeometry();
}

// Sets both the compact and the normal value of each size, because the same widgets switch back
// and forth as the window is resized; a limit left over from one mode would distort the other.
void WorkspaceTopBar::relayout() {
  const bool compact = isCompact();
  const int button = buttonSize();
  const int screen = window()->width();
  row_->setContentsMargins(compact ? 8 : 14, 0, compact ? 8 : 14, 0);
  leftToggle_->setVisible(wide_);
  // The close button and the panel toggles exclude each other through wide_. A floating panel, or
  // one that is not embedded, does not show it.
  closeButton_->setVisible(!wide_ && args_.isEmbedded && !args_.isFloating);
  rightToggle_->setVisible(wide_);

  auto* pill = static_cast<SubjectPill*>(subjectPill_);
  pill->tile->setVisible(!compact);
  pill->title->setMaximumWidth(wide_ ? 160 : 120);
  if (compact) {
    pill->setMinimumHeight(button);
    pill->setMaximumHeight(button);
    // The cap is cut to whole pixels: a compact window 390 px wide allows 140 px, from 140.4.
    pill->setMaximumWidth(static_cast<int>(screen * 0.36));
  } else {
    pill->setMinimumHeight(36);
    pill->setMaximumHeight(36);
    // Lifts the cap that compact mode may have set earlier.
    pill->setMaximumWidth(QWIDGETSIZE_MAX);
  }
  gap_->setFixedWidth(compact ? 4 : 8);
  static_cast<AllSubjectsToggle*>(allSubjects_)->setCompact(compact, button);
  // These margins reduce contentsRect(), from which eventFilter() takes the model pill's room: 8
  // px less in compact mode.
  modelSlot_->setContentsMargins(compact ? 4 : 0, 0, compact ? 4 : 0, 0);
  for (auto* b : {leftToggle_, closeButton_, settings_, rightToggle_})
    b->setFixedSize(compact ? button : 36, compact ? button : 36);
  if (modelPill_) modelPill_->setMinimumHeight(compact ? button : 0);
}

// ---- Actions ----

void WorkspaceTopBar::toggleAllSubjects() {
  if (!chat_) return;
  // Taken once, before the mode changes; asking the chat again below would give the new mode, not
  // the one to switch to.
  const bool on = !chat_->isAllSubjectsMode();
  chat_->setAllSubjectsMode(on);
  // The session's scope follows the mode: no subject for all subjects, otherwise the active
  // space's title, or the default subject when no space is active.
  if (on) {
    chat_->setSessionScope(std::nullopt, true);
  } else {
    const auto& active = chat_->activeNotebook();
    chat_->setSessionScope(active ? active->title : SubjectSpaces::kDefaultSubject, false);
  }
  // The all-subjects command's checked state reads the mode just changed.
  notifyCommands();
  if (on) showToast(QStringLiteral("已进入全科目问答模式"), kit::ToastKind::Success);
  else showToast(QStringLiteral("已恢复单科研读模式 (") + subjectTitle() + QStringLiteral(")"), kit::ToastKind::Normal);
}

void WorkspaceTopBar::openSubjectSwitcher() {
  if (switcher_) switcher_->open();
}

void WorkspaceTopBar::openSettings() {
  // Without an opener, or when it returns no page, nothing more happens.
  QWidget* page = deps_.openSettings ? deps_.openSettings(this) : nullptr;
  if (!page) return;
  // Read again once the settings page is gone, while this bar (and its page) lives.
  connect(page, &QObject::destroyed, this, [this] {
    if (!chat_) return;
    // Counts as on when there is no preference store or the preference has not been set.
    const bool quiz = deps_.prefs ? deps_.prefs->getBool(AssistantChat::kPrefAutoQuiz).value_or(true) : true;
    chat_->setAutoGenerateQuiz(quiz);
  });
}

void WorkspaceTopBar::showToast(const QString& text, kit::ToastKind kind) {
  // A toast handler given by the owner replaces the app's own toast.
  if (deps_.toast) deps_.toast(text, kind);
  else kit::AppToast::showKind(this, text, kind);
}

// ---- Events ----

void WorkspaceTopBar::paintEvent(QPaintEvent*) {
  QPainter p(this);
  const bool dark = kit::isDark(this);
  p.fillRect(QRectF(0, height() - 0.8, width(), 0.8), kit::colorsFor(this).borderColor(dark));
}

void WorkspaceTopBar::resizeEvent(QResizeEvent*) { relayout(); }

void WorkspaceTopBar::showEvent(QShowEvent*) {
  // The compact rule reads the window's width, so follow the window's size.
  if (watchedWindow_ != window()) {
    // The bar can be shown in another window than before, so the filter moves along and the old
    // window stops triggering layouts.
    if (watchedWindow_) watchedWindow_->removeEventFilter(this);
    watchedWindow_ = window();
    // If the bar is itself the window, its own resizeEvent() already does the layout.
    if (watchedWindow_ != this) watchedWindow_->installEventFilter(this);
  }
  relayout();
}

bool WorkspaceTopBar::eventFilter(QObject* watched, QEvent* e) {
  // Resizes are observed and not consumed; each event goes on to the base class at the end.
  if (e->type() == QEvent::Resize) {
    if (watched == watchedWindow_) {
      relayout();
    } else if (watched == modelSlot_ && modelPill_) {
      // In compact mode the pill's arrow needs 66 pixels of room.
      const int room = modelSlot_->contentsRect().width();
      // In compact mode a slot 80 px wide has 72 px of room after its margins and keeps the arrow;
      // one 70 px wide has 62 and drops it.
      const bool arrow = !isCompact() || room >= 66;
      // An unset property also reads as false, so isValid() is tested too: the first pass then
      // writes the value even when the arrow is off. Later passes repaint the pill when the value
      // changes.
      if (modelPill_->property("showArrow").toBool() != arrow || !modelPill_->property("showArrow").isValid()) {
        modelPill_->setProperty("showArrow", arrow);
        modelPill_->update();
      }
      // In compact mode the pill may not outgrow the slot; the lower bound of 0 keeps a negative
      // width out of the limit. Otherwise the limit is lifted again.
      if (isCompact()) modelPill_->setMaximumWidth(std::max(0, room));
      else modelPill_->setMaximumWidth(QWIDGETSIZE_MAX);
    }
  }
  return QWidget::eventFilter(watched, e);
}

}  // namespace hz::assistant
