/*
 * Gathers wrongly answered questions from the question bank and the trainers into folders, shows
 * them as cards and opens them for practice. loadMistakeFolders() merges, orders and filters the
 * sources, and the book page builds its cards from the result. A card pushes a folder page, whose
 * cards open a player or trainer page. The way back runs on destruction: when the practice page is
 * gone the folder page closes itself, and that makes the book load again. Both pages build on
 * MistakePage, which owns the command scope and the title bar.
 */
#include "quiz/ui/mistake_book_page.h"

#include "base/await.h"
#include "base/log.h"
#include "engine/command_registry.h"
#include "engine/window_registry.h"
#include "engine/ui/area_registries.h"
#include "engine/ui/navigator.h"
#include "kit/ui/widget_style.h"
#include "kit/ui/box_look.h"
#include "kit/ui/tap_card.h"
#include "seams/core/not_available.h"
#include "seams/ui/trainer_mistake_seams.h"

#include <QGraphicsOpacityEffect>
#include <QKeyEvent>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>
#include <map>

namespace hz::quiz {

namespace {

namespace trainer = seams::trainer_modules;
using TrainerModule = QString;

// The buttons run these ids through the command scope, so a click and its shortcut take the same
// path.
const QString kMistakeRefreshCommand = QStringLiteral("mistake_book_refresh");
const QString kMistakeBackCommand = QStringLiteral("mistake_book_back");

// What a folder shows before its mistakes are known. With `alwaysShow` false the folder is listed
// only once it holds at least one mistake.
struct MistakeFolderLook {
  QString title;
  QString subtitle;
  QString icon;
  QRgb color;
  bool alwaysShow;
};

// The trainer folders the book knows how to show, in the order it reads them: each shows as
// "not available" until its module registers it. `upper` ones are listed after the question
// bank's own folders, the others after the exam and automation folders, each part by `place`.
struct KnownTrainer {
  TrainerModule module;
  MistakeFolderLook look;
  bool upper;
  // Compared only within the same part, so an upper and a lower folder may share a number.
  int place;
};
// Built on the first call and kept for the whole program, so the pointers knownTrainer() returns
// stay valid. Reading order is not display order: the neurology lab is read fifth but, with place
// 0, shown first among the upper trainers.
const std::vector<KnownTrainer>& knownTrainers() {
  static const std::vector<KnownTrainer> known = {
      {trainer::kAtlas, {QStringLiteral("影像学图谱"), QStringLiteral("看图识病答错的影像"), QStringLiteral("🔍"), 0xFF0284C7, true}, true, 1},
      {trainer::kPathology, {QStringLiteral("病理学图谱"), QStringLiteral("看图识病答错的病理图"), QStringLiteral("🔬"), 0xFFDB2777, true}, true, 2},
      {trainer::kEcg, {QStringLiteral("心电图"), QStringLiteral("看图识病答错的心电图"), QStringLiteral("💓"), 0xFFEF4444, true}, true, 3},
      {trainer::kBloodGas, {QStringLiteral("血气分析"), QStringLiteral("血气与电解质紊乱专练"), QStringLiteral("🧪"), 0xFF10B981, true}, true, 4},
      {trainer::kNeuroLab, {QStringLiteral("神经系统"), QStringLiteral("神经系统学习 · 练一练"), QStringLiteral("🧠"), 0xFF6366F1, true}, true, 0},
      {trainer::kHeartSound, {QStringLiteral("心音听诊"), QStringLiteral("心音听诊专练"), QStringLiteral("♡"), 0xFFB86B77, false}, false, 0},
      {trainer::kLungSound, {QStringLiteral("肺音听诊"), QStringLiteral("肺音与呼吸音专练"), QStringLiteral("🌬"), 0xFF64748B, false}, false, 1},
  };
  return known;
}
// Null marks a trainer without a built-in look, which then takes its look from its registry entry
// and its place after the known ones.
const KnownTrainer* knownTrainer(const TrainerModule& m) {
  for (const KnownTrainer& k : knownTrainers())
    if (k.module == m) return &k;
  return nullptr;
}

MistakeFolderLook sourceLook(QuizMistakeSource s) {
  const QString title = mistakeSourceTitle(s);
  switch (s) {
    case QuizMistakeSource::mindMap: return {title, QStringLiteral("导图里生成的单选、多选与病例分析题"), QStringLiteral("🌳"), 0xFF2563EB, true};
    case QuizMistakeSource::tovikQa: return {title, QStringLiteral("芮可回答后附带的 3 道小测"), QStringLiteral("💬"), 0xFF8B5CF6, true};
    case QuizMistakeSource::notebook: return {title, QStringLiteral("研读空间的工作室里生成的测验"), QStringLiteral("📘"), 0xFF0EA5E9, true};
    case QuizMistakeSource::exam: return {title, QStringLiteral("执业医师模拟考试"), QStringLiteral("📋"), 0xFFF59E0B, false};
    case QuizMistakeSource::automation: return {title, QStringLiteral("自动化流程生成的题与错题变式"), QStringLiteral("⚡"), 0xFF14B8A6, false};
  }
  // Reached only by a value without a case above. Leaving out a default lets compilers warn when a
  // new source has no look.
  return {};
}

MistakeFolder emptyFolder(const MistakeFolderLook& look) {
  MistakeFolder f;
  f.title = look.title;
  f.subtitle = look.subtitle;
  f.icon = look.icon;
  // fromRgba keeps the alpha byte, which QColor's QRgb constructor ignores. The built-in colours
  // carry 0xFF there and are opaque.
  f.color = QColor::fromRgba(look.color);
  f.alwaysShow = look.alwaysShow;
  return f;
}

// The blood-gas trainer names its groups by case category; the neurology lab by group name.
QString trainerGroupTitle(const TrainerModule& m, const QString& raw) {
  if (m == trainer::kBloodGas) {
    if (raw == QStringLiteral("water_sodium")) return QStringLiteral("水钠代谢");
    if (raw == QStringLiteral("potassium")) return QStringLiteral("钾代谢紊乱");
    if (raw == QStringLiteral("calcium_magnesium")) return QStringLiteral("钙镁代谢紊乱");
    // Any other category, the empty one included, lands here. Different raw names can thus get the
    // same title, which is why trainerFolder() merges groups by title.
    return QStringLiteral("血气酸碱");
  }
  if (m == trainer::kNeuroLab && raw.isEmpty()) return QStringLiteral("综合");
  return raw;
}

// The opener owns copies of the callbacks and the questions, so it still works after the deps and
// folders it was made from have been replaced.
MistakePracticeOpener playerOpener(const MistakeBookDeps& deps, QString title, std::vector<QuizQuestion> questions) {
  auto openPlayer = deps.openPlayer;
  auto toast = deps.toast;
  return [openPlayer, toast, title, questions](QWidget* from) -> QWidget* {
    if (!openPlayer) {
      if (toast) toast(seams::notAvailableYet(QStringLiteral("刷题")), kit::ToastKind::Normal);
      return nullptr;
    }
    QuizPlayerArgs args;
    // Copied, not moved, so that the same opener can start the practice again.
    args.questions = questions;
    args.title = title;
    args.initialIndex = 0;
    // The stored wrong answers are not shown: every mistake starts unanswered, and the new
    // answer replaces the stored one.
    args.workflowMode = true;
    return openPlayer(from, std::move(args));
  };
}

// Makes one group per subject and one opener for the whole source. Three questions in one subject
// and two in another give groups of 3 and 2 and an `openAll` with 5. An empty list sets no
// `openAll`, and the folder page then has no button for it.
MistakeFolder quizFolder(const MistakeBookDeps& deps, QuizMistakeSource source, const std::vector<QuizQuestion>& questions) {
  MistakeFolder f = emptyFolder(sourceLook(source));
  for (auto& [subject, list] : MistakeBookService::groupBySubject(questions))
    f.groups.push_back({subject, static_cast<int>(list.size()),
                        playerOpener(deps, kMistakeBookPrefix + f.title + QStringLiteral(" · ") + subject, list)});
  if (!questions.empty()) f.openAll = playerOpener(deps, kMistakeBookPrefix + f.title, questions);
  return f;
}

// The look of a registered folder the book does not know: the one its entry names.
MistakeFolderLook entryLook(const engine::ui::TrainerFolderEntry& entry) {
  return {entry.title, entry.subtitle, entry.icon, entry.color.rgba(), entry.alwaysShow};
}

// The arguments are taken by value because the coroutine is suspended while the trainer collects
// its groups, and references could dangle by then.
base::Task<MistakeFolder> trainerFolder(MistakeBookDeps deps, TrainerModule module) {
  const engine::ui::TrainerFolderEntry* source = deps.trainers ? deps.trainers->find(module) : nullptr;
  const KnownTrainer* known = knownTrainer(module);
  MistakeFolder f = emptyFolder(known ? known->look : entryLook(*source));
  // The folder is returned without groups but with a reason, which the book adds to the subtitle
  // of its disabled card.
  if (!source || !source->wrongGroups) {
    f.unavailableReason = kTrainerMissingReason;
    co_return f;
  }
  std::vector<engine::ui::TrainerMistakeGroup> merged;
  for (engine::ui::TrainerMistakeGroup& g : co_await source->wrongGroups()) {
    const QString title = trainerGroupTitle(module, g.title);
    // Groups with the same shown title become one. Two blood-gas groups with unlisted categories,
    // holding 2 and 3 ids, end as a single group of 5.
    auto it = std::find_if(merged.begin(), merged.end(), [&](const auto& m) { return m.title == title; });
    if (it == merged.end()) merged.push_back({title, {}});
    // Searched again because push_back may move the vector's storage, which makes the earlier
    // iterator invalid.
    it = std::find_if(merged.begin(), merged.end(), [&](const auto& m) { return m.title == title; });
    it->questionIds.insert(it->questionIds.end(), g.questionIds.begin(), g.questionIds.end());
  }
  // Copied out of the registry entry, so the openers do not need that entry later.
  auto open = source->openPractice;
  auto opener = [open](QString title, std::vector<QString> ids) -> MistakePracticeOpener {
    return [open, title, ids](QWidget* from) { return open ? open(from, title, ids) : nullptr; };
  };
  std::vector<QString> all;
  for (const auto& g : merged) {
    // A group without ids gets no card, and so no opener with an empty question list.
    if (g.questionIds.empty()) continue;
    f.groups.push_back({g.title, static_cast<int>(g.questionIds.size()),
                        opener(kMistakeBookPrefix + f.title + QStringLiteral(" · ") + g.title, g.questionIds)});
    all.insert(all.end(), g.questionIds.begin(), g.questionIds.end());
  }
  if (!all.empty()) f.openAll = opener(kMistakeBookPrefix + f.title, all);
  co_return f;
}

// A folder or group row: icon badge, title and subtitle, count badge, chevron. A disabled
// card ignores taps and is drawn faded.
class MistakeFolderCard : public kit::TapCard {
 public:
  MistakeFolderCard(const QString& icon, QColor color, const QString& title, const QString& subtitle, int count,
                    bool enabled, bool compact, std::function<void()> onTap, QWidget* parent)
      : kit::TapCard(enabled ? std::move(onTap) : std::function<void()>(), parent) {
    setObjectName(QStringLiteral("mistakeCard"));
    setFrameShape(QFrame::StyledPanel);
    if (!enabled) unsetCursor();
    auto* h = new QHBoxLayout(this);
    auto* badge = kit::sizedLabel(icon, compact ? 16 : 20, false, this);
    const int size = compact ? 34 : 44;
    badge->setFixedSize(size, size);
    badge->setAlignment(Qt::AlignCenter);
    kit::useTintedChip(badge, kit::fixedColor(color), size / 2.0, QMargins(), 0.14);
    h->addWidget(badge);
    auto* texts = new QVBoxLayout();
    auto* t = kit::sizedLabel(title, compact ? 14 : 16, true, this);
    t->setObjectName(QStringLiteral("mistakeCardTitle"));
    auto* s = kit::sizedLabel(subtitle, 12, false, this);
    s->setObjectName(QStringLiteral("mistakeCardSubtitle"));
    s->setWordWrap(true);
    texts->addWidget(t);
    texts->addWidget(s);
    h->addLayout(texts, 1);
    // Without mistakes there is no count badge, rather than one showing 0.
    if (count >= 1) {
      auto* n = kit::sizedLabel(QString::number(count), 12, true, this);
      n->setObjectName(QStringLiteral("mistakeCardCount"));
      n->setAlignment(Qt::AlignCenter);
      n->setMinimumWidth(24);
      n->setFixedHeight(20);
      kit::useFilledButton(n, kit::fixedColor(color), 10, QMargins(6, 2, 6, 2), kit::fixedColor(Qt::white));
      // Without a cursor of its own the badge shows the card's.
      n->unsetCursor();
      h->addWidget(n);
    }
    auto* chevron = kit::sizedLabel(QStringLiteral("›"), 18, false, this);
    h->addWidget(chevron);
    if (!enabled) {
      // Dimmed: the badge and the chevron at 55 % opacity, the texts in the caption colour,
      // which still reads on the card.
      for (QWidget* w : {static_cast<QWidget*>(badge), static_cast<QWidget*>(chevron)}) {
        // A widget owns its graphics effect and an effect serves one widget only, so each needs
        // its own.
        auto* fade = new QGraphicsOpacityEffect(w);
        fade->setOpacity(0.55);
        w->setGraphicsEffect(fade);
      }
      for (QWidget* w : {static_cast<QWidget*>(t), static_cast<QWidget*>(s)})
        kit::followTextColor(w, [](const kit::KitStyle& k) { return k.colors.textCaption; });
    }
  }
};

// Gives the first card with that title, or null. Titles are the only key, so folders that share
// one cannot be told apart here.
QWidget* cardIn(const std::vector<std::pair<QString, QWidget*>>& cards, const QString& title) {
  for (const auto& [t, card] : cards)
    if (t == title) return card;
  return nullptr;
}

}  // namespace

int MistakeFolder::count() const {
  int n = 0;
  // A folder's size is the sum of its groups, so one without groups counts 0, which disables its
  // card and can hide the folder.
  for (const MistakeGroup& g : groups) n += g.count;
  return n;
}

// Resumes once the page has been destroyed, not merely hidden. The page is itself the object being
// waited on, so its end may arrive as the signal or as AwaitedObjectGone, and both mean closed. A
// null page counts as closed at once.
base::Task<> pageClosed(QWidget* page) {
  if (!page) co_return;
  QPointer<QWidget> watched(page);
  try {
    co_await base::nextSignal(static_cast<QObject*>(watched.data()), &QObject::destroyed);
  } catch (const base::AwaitedObjectGone&) {
  }
}

base::Task<std::vector<MistakeFolder>> loadMistakeFolders(MistakeBookDeps deps) {
  MistakesBySource bySource;
  if (deps.quizMistakes) bySource = co_await deps.quizMistakes();
  // A source with no entry gives an empty list, so its folder is still built and `alwaysShow`
  // decides whether it appears.
  auto questionsOf = [&bySource](QuizMistakeSource s) {
    for (const auto& [source, list] : bySource)
      if (source == s) return list;
    return std::vector<QuizQuestion>{};
  };
  // The folders the book knows, then every other folder the window's registry holds (a
  // trainer added later), read one after the other in that order.
  std::vector<TrainerModule> modules;
  for (const KnownTrainer& k : knownTrainers()) modules.push_back(k.module);
  if (deps.trainers)
    for (const QString& id : deps.trainers->ids())
      if (!knownTrainer(id)) modules.push_back(id);
  std::vector<std::pair<int, MistakeFolder>> upper, lower;
  for (const TrainerModule& m : modules) {
    MistakeFolder f = co_await trainerFolder(deps, m);
    const KnownTrainer* known = knownTrainer(m);
    // A folder the book does not know comes after its own, in the registry's order.
    auto& part = known && known->upper ? upper : lower;
    // Unknown trainers are numbered past every known place. With 7 known trainers and the two
    // known lower ones already in the part, the first newcomer gets 7 + 2 = 9 and the next 10.
    // This relies on the known modules being read first.
    part.emplace_back(known ? known->place : int(knownTrainers().size() + part.size()), std::move(f));
  }
  for (auto* part : {&upper, &lower})
    std::stable_sort(part->begin(), part->end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  std::vector<MistakeFolder> all;
  for (QuizMistakeSource s : {QuizMistakeSource::mindMap, QuizMistakeSource::tovikQa, QuizMistakeSource::notebook})
    all.push_back(quizFolder(deps, s, questionsOf(s)));
  for (auto& [place, f] : upper) all.push_back(std::move(f));
  for (QuizMistakeSource s : {QuizMistakeSource::exam, QuizMistakeSource::automation})
    all.push_back(quizFolder(deps, s, questionsOf(s)));
  for (auto& [place, f] : lower) all.push_back(std::move(f));
  std::vector<MistakeFolder> shown;
  // Filtering comes last, after the order is settled, so a folder that appears with its first
  // mistake does not change the order of the others.
  for (MistakeFolder& f : all)
    if (f.alwaysShow || f.count() >= 1) shown.push_back(std::move(f));
  co_return shown;
}

// Uses the same loader as the book, so both totals agree. The folders filtered out there have a
// count of 0 and cannot change the sum.
base::Task<int> countAllMistakes(MistakeBookDeps deps) {
  int total = 0;
  for (const MistakeFolder& f : co_await loadMistakeFolders(std::move(deps))) total += f.count();
  co_return total;
}

// ---- The pages ----

MistakePage::MistakePage(engine::CommandRegistry* commands, const QString& scopeName, const QString& title,
                         QWidget* parent)
    : QWidget(parent) {
  // Lets the page itself take the focus by click or Tab, so that key presses reach
  // keyPressEvent().
  setFocusPolicy(Qt::StrongFocus);
  commands_ = std::make_unique<engine::CommandScope>(engine::windowRegistry(commands, "MistakePage"), scopeName);
  engine::Command back;
  back.id = kMistakeBackCommand;
  back.label = QStringLiteral("返回");
  back.shortcuts = {QKeySequence(Qt::ALT | Qt::Key_Left)};
  back.run = [this] { closePage(); };
  commands_->add(std::move(back));

  auto* v = new QVBoxLayout(this);
  // Kept as a member because the book page adds its refresh button at the right end.
  bar_ = new QHBoxLayout();
  auto* backButton = new QPushButton(QStringLiteral("‹"), this);
  backButton->setObjectName(QStringLiteral("mistakeBack"));
  backButton->setFlat(true);
  // Comes after the command has been added, since the hint text is made from the command's
  // shortcut.
  keyHint(backButton, QStringLiteral("返回"), kMistakeBackCommand);
  connect(backButton, &QPushButton::clicked, this, [this] { commands_->run(kMistakeBackCommand); });
  bar_->addWidget(backButton);
  bar_->addStretch(1);
  bar_->addWidget(kit::sizedLabel(title, 18, true, this));
  bar_->addStretch(1);
  v->addLayout(bar_);
}

MistakePage::~MistakePage() = default;

void MistakePage::keyHint(QAbstractButton* button, const QString& text, const QString& id) {
  hints_.push_back(Hint{button, text, id});
  // Bound once, with the first hint. The callback rewrites the tips of all the buttons, so later
  // hints need no binding of their own.
  if (!hintBinding_.bound()) hintBinding_.bind(&commands_->registry(), commands_->id(), [this] { showKeyHints(); });
  showKeyHints();
}

void MistakePage::showKeyHints() {
  for (const Hint& h : hints_) {
    if (!h.button) continue;
    const QString tip = commands_->withShortcut(h.text, h.id);
    // Set only when the text differs, which spares the button a needless tooltip change event.
    if (h.button->toolTip() != tip) h.button->setToolTip(tip);
  }
}

void MistakePage::closePage() { engine::ui::Navigator::popIfTop(this); }

void MistakePage::showEvent(QShowEvent* e) {
  QWidget::showEvent(e);
  // The scope follows visibility: a page that is hidden, for instance under another one, gives up
  // its shortcuts until it is shown again. Both kinds of page use the same back command id, each
  // in its own scope.
  commands_->activate();
}

void MistakePage::hideEvent(QHideEvent* e) {
  QWidget::hideEvent(e);
  commands_->deactivate();
}

void MistakePage::keyPressEvent(QKeyEvent* e) {
  // Commands come first. Other keys go to QWidget, which ignores them so that they travel on to
  // the parent.
  if (commands_->takeKey(e)) return;
  QWidget::keyPressEvent(e);
}

// ---- The book ----

MistakeBookPage::MistakeBookPage(MistakeBookDeps deps, QWidget* parent)
    : MistakePage(deps.commands, QStringLiteral("mistake_book"), QStringLiteral("错题本"), parent),
      deps_(std::move(deps)),
      scope_(base::AsyncScope::loggingAs(QStringLiteral("[MistakeBook] 读取错题失败: "))) {
  setObjectName(QStringLiteral("mistakeBook"));
  // The cast holds because the MistakePage constructor has already installed a QVBoxLayout. Both
  // derived pages depend on that.
  auto* v = static_cast<QVBoxLayout*>(layout());
  engine::Command refresh;
  refresh.id = kMistakeRefreshCommand;
  refresh.label = QStringLiteral("刷新错题本");
  refresh.shortcuts = {QKeySequence(Qt::Key_F5)};
  refresh.run = [this] { reload(); };
  commands().add(std::move(refresh));
  auto* refreshButton = new QPushButton(QStringLiteral("刷新"), this);
  refreshButton->setObjectName(QStringLiteral("mistakeRefresh"));
  refreshButton->setFlat(true);
  keyHint(refreshButton, QStringLiteral("刷新错题本"), kMistakeRefreshCommand);
  connect(refreshButton, &QPushButton::clicked, this, [this] { commands().run(kMistakeRefreshCommand); });
  bar()->addWidget(refreshButton);

  auto* spinner = new QProgressBar(this);
  // An empty range turns the bar into a busy indicator without a percentage.
  spinner->setRange(0, 0);
  spinner->setTextVisible(false);
  spinner->setMaximumWidth(160);
  spinner_ = spinner;
  v->addWidget(spinner_, 0, Qt::AlignCenter);

  auto* scroll = new QScrollArea(this);
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  list_ = new QWidget(scroll);
  listLayout_ = new QVBoxLayout(list_);
  summary_ = kit::sizedLabel(QString(), 13, false, list_);
  summary_->setObjectName(QStringLiteral("mistakeSummary"));
  listLayout_->addWidget(summary_);
  // The stretch stays last and the summary first; rebuild() inserts the cards between them.
  listLayout_->addStretch(1);
  scroll->setWidget(list_);
  v->addWidget(scroll, 1);
  // Hidden until the first load has finished; rebuild() then swaps the spinner for the list.
  scroll->setVisible(false);
  reload();
}

// Closed while the members that the running loads use still exist; they are destroyed only after
// this body.
MistakeBookPage::~MistakeBookPage() { scope_.close(); }

void MistakeBookPage::reload() { scope_.spawn(load()); }

base::Task<> MistakeBookPage::load() {
  // Only the newest load may change the page. After two quick refreshes the loads hold 1 and 2
  // while the counter is 2, so the first is dropped whichever finishes earlier.
  const int serial = ++loadSerial_;
  QPointer<MistakeBookPage> self(this);
  std::vector<MistakeFolder> folders = co_await loadMistakeFolders(deps_);
  // `self` has to be tested first, since loadSerial_ is a member and cannot be read once the page
  // is gone.
  if (!self || serial != loadSerial_) co_return;
  folders_ = std::move(folders);
  ++loads_;
  rebuild();
  Q_EMIT loaded();
}

QString MistakeBookPage::summaryText() const {
  int total = 0;
  if (folders_)
    for (const MistakeFolder& f : *folders_) total += f.count();
  return total != 0 ? QStringLiteral("共 %1 道错题 · 答对后自动移出").arg(total) : QStringLiteral("目前没有错题，继续保持！");
}

void MistakeBookPage::rebuild() {
  spinner_->setVisible(false);
  // QScrollArea places its widget inside a viewport, so the scroll area is the list's grandparent,
  // not its parent.
  if (auto* scroll = list_->parentWidget() ? qobject_cast<QScrollArea*>(list_->parentWidget()->parentWidget()) : nullptr)
    scroll->setVisible(true);
  // Deleting a widget also takes it out of its layout, so afterwards only the summary and the
  // stretch remain.
  for (auto& [title, card] : cards_) delete card;
  cards_.clear();
  summary_->setText(summaryText());
  // Index 0 is the summary.
  int at = 1;
  for (const MistakeFolder& f : *folders_) {
    const int n = f.count();
    QString subtitle = f.subtitle;
    if (n == 0) subtitle += QStringLiteral(" · 暂无错题");
    if (!f.unavailableReason.isEmpty()) subtitle += QStringLiteral("（") + f.unavailableReason + QStringLiteral("）");
    // The tap handler keeps the title, not the folder, because a reload replaces `folders_`.
    // openFolder() looks the title up again and so works on the current data.
    const QString title = f.title;
    auto* card = new MistakeFolderCard(f.icon, f.color, f.title, subtitle, n, n > 0, false,
                                       [this, title] { openFolder(title); }, list_);
    listLayout_->insertWidget(at++, card);
    cards_.emplace_back(f.title, card);
  }
}

QWidget* MistakeBookPage::folderCard(const QString& title) const { return cardIn(cards_, title); }

void MistakeBookPage::openFolder(const QString& title) {
  if (!folders_) return;
  for (const MistakeFolder& f : *folders_)
    if (f.title == title && f.count() > 0) {
      // Passed as a copy, so a reload while the folder page is open cannot change or free what it
      // shows.
      scope_.spawn(runFolder(f));
      return;
    }
}

base::Task<> MistakeBookPage::runFolder(MistakeFolder folder) {
  QPointer<MistakeBookPage> self(this);
  auto* page = new MistakeFolderPage(std::move(folder), deps_.commands);
  if (deps_.push) deps_.push(this, page);
  else delete page;
  co_await pageClosed(page);
  // Counts follow the answers just given.
  if (self) reload();
}

// ---- One folder ----

MistakeFolderPage::MistakeFolderPage(MistakeFolder folder, engine::CommandRegistry* commands, QWidget* parent)
    : MistakePage(commands, QStringLiteral("mistake_folder"), folder.title, parent), folder_(std::move(folder)) {
  // The base class read the title before the folder was moved into `folder_`, because bases are
  // initialised before members.
  setObjectName(QStringLiteral("mistakeFolder"));
  auto* v = static_cast<QVBoxLayout*>(layout());
  auto* scroll = new QScrollArea(this);
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  auto* body = new QWidget(scroll);
  auto* list = new QVBoxLayout(body);
  // Set only when the folder holds questions, so an empty folder has no button to practise
  // everything.
  if (folder_.openAll) {
    auto* all = new QPushButton(QStringLiteral("⟲ 全部重练（%1 题）").arg(folder_.count()), body);
    all->setObjectName(QStringLiteral("mistakePractiseAll"));
    all->setCursor(Qt::PointingHandCursor);
    kit::useFilledButton(all, kit::fixedColor(folder_.color), 12, QMargins(10, 10, 10, 10), kit::fixedColor(Qt::white));
    kit::setFontWeight(all, QFont::DemiBold);
    connect(all, &QPushButton::clicked, this, [this] { scope_.spawn(practise(folder_.openAll)); });
    list->addWidget(all);
    all_ = all;
  }
  for (const MistakeGroup& g : folder_.groups) {
    // Copied for the handler, because `g` is a reference that ends with this pass of the loop.
    auto open = g.open;
    auto* card = new MistakeFolderCard(folder_.icon, folder_.color, g.title, QStringLiteral("共 %1 道错题").arg(g.count),
                                       g.count, true, true, [this, open] { scope_.spawn(practise(open)); }, body);
    list->addWidget(card);
    cards_.emplace_back(g.title, card);
  }
  if (!folder_.groups.empty()) {
    auto* foot = kit::sizedLabel(QStringLiteral("重练时答对的题会移出错题本。"), 11, false, body);
    foot->setAlignment(Qt::AlignCenter);
    list->addWidget(foot);
  }
  list->addStretch(1);
  scroll->setWidget(body);
  v->addWidget(scroll, 1);
}

QWidget* MistakeFolderPage::groupCard(const QString& title) const { return cardIn(cards_, title); }

// Opens one practice and waits for its page to go. When nothing was opened the folder page stays,
// so the user can pick another group. Otherwise it closes itself, as its counts date from before
// the practice.
base::Task<> MistakeFolderPage::practise(MistakePracticeOpener open) {
  QPointer<MistakeFolderPage> self(this);
  QWidget* page = open ? open(this) : nullptr;
  if (!page) co_return;
  co_await pageClosed(page);
  // Back to the book, which reloads.
  if (self) self->closePage();
}

}  // namespace hz::quiz
