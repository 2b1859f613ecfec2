/*
 * Runs a list of auscultation items as one page: it plays the shown item's sound and lays out the
 * question, options, explanation and AI reading. The run's state lives in run_; handlers change it
 * and then call rebuild(), which redraws the controls and cards and hands the stethoscope view a
 * fresh snapshot through pushInputs(). The buttons along the top and bottom run named commands in
 * the shell, which is also offered key presses first. Audio files and AI replies arrive from
 * coroutines spawned in scope_, and an audio result is checked against the item now shown before
 * it is used.
 */
#include "trainers/ui/sound_quiz_page.h"

#include "engine/ui/navigator.h"
#include "kit/ui/page_header.h"
#include "kit/ui/tap_card.h"
#include "kit/ui/widget_style.h"
#include "practice/ui/player_shell.h"
#include "trainers/core/sound_bank_service.h"
#include "trainers/ui/stethoscope_view.h"
#include "trainers/ui/trainer_widgets.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

namespace hz::trainers {

namespace {

// Text wraps and can be selected with the mouse; the optional object name is set just where a
// caller passes one.
QLabel* label(const QString& t, int px, bool bold, QWidget* parent, const char* name = nullptr) {
  auto* l = kit::sizedLabel(t, px, bold, parent);
  l->setWordWrap(true);
  l->setTextInteractionFlags(Qt::TextSelectableByMouse);
  if (name) l->setObjectName(QLatin1String(name));
  return l;
}


}  // namespace

// The bank and player pointers in deps are dereferenced here without a check, so both must be set.
// The parameter is moved from in the initializer list, so the body reads deps_, not deps.
SoundQuizPage::SoundQuizPage(Deps deps, QWidget* parent)
    : QWidget(parent), deps_(std::move(deps)), scope_(base::AsyncScope::loggingAs(QStringLiteral("[SoundQuizPage] "))) {
  setObjectName(QStringLiteral("SoundQuizPage"));
  run_ = std::make_unique<AuscultationRun>(*deps_.bank, deps_.args);
  const bool heart = deps_.bank->spec().heart;
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  auto* bar = new QHBoxLayout();
  bar->setContentsMargins(8, 8, 12, 0);
  auto* back = kit::pageBackButton(this);
  // shell_ is still null when this is connected. The lambda reads it at click time, by which point
  // buildCommands() has created it; the other command buttons rely on the same thing.
  connect(back, &QToolButton::clicked, this, [this] { shell_->commands().run(kBack); });
  bar->addWidget(back);
  bar->addWidget(label(deps_.args.title, 17, true, this, "soundTitle"), 1);
  modeSwitch_ = new QPushButton(this);
  modeSwitch_->setObjectName(QStringLiteral("soundModeSwitch"));
  modeSwitch_->setVisible(!deps_.args.studyOnly);
  connect(modeSwitch_, &QPushButton::clicked, this, [this] { shell_->commands().run(kSwitchMode); });
  favorite_ = new QToolButton(this);
  favorite_->setObjectName(QStringLiteral("soundFavorite"));
  favorite_->setAutoRaise(true);
  connect(favorite_, &QToolButton::clicked, this, [this] { shell_->commands().run(kFavorite); });
  bar->addWidget(modeSwitch_);
  bar->addWidget(favorite_);
  column->addLayout(bar);
  auto* line = new QHBoxLayout();
  line->setContentsMargins(14, 0, 14, 0);
  progressText_ = label(QString(), 12, false, this, "soundProgress");
  progress_ = new QProgressBar(this);
  progress_->setTextVisible(false);
  progress_->setMaximumHeight(6);
  line->addWidget(progressText_);
  line->addWidget(progress_, 1);
  column->addLayout(line);

  auto* scroll = new QScrollArea(this);
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  auto* content = new QWidget(scroll);
  auto* v = new QVBoxLayout(content);
  v->setContentsMargins(12, 8, 12, 12);
  v->setSpacing(10);
  StethoscopeInputs in;
  if (const AuscultationQuestion* q = run_->current()) in.item = *q;
  // The view starts out as loading, so it shows its loading text instead of an idle player until
  // loadAudio() delivers a result.
  in.loading = true;
  in.heart = heart;
  view_ = new StethoscopeView(*deps_.player, in, deps_.lane, content);
  connect(view_, &StethoscopeView::notice, this, [this](const QString& t) {
    if (deps_.notice) deps_.notice(t);
  });
  v->addWidget(view_);
  cards_ = new QWidget(content);
  auto* cv = new QVBoxLayout(cards_);
  cv->setContentsMargins(0, 0, 0, 0);
  cv->setSpacing(10);
  v->addWidget(cards_);
  v->addStretch(1);
  scroll->setWidget(content);
  column->addWidget(scroll, 1);

  auto* bottom = new QHBoxLayout();
  bottom->setContentsMargins(12, 4, 12, 10);
  prev_ = new QPushButton(QStringLiteral("‹ 上一题"), this);
  prev_->setObjectName(QStringLiteral("soundPrev"));
  reveal_ = new QPushButton(QStringLiteral("直接看答案"), this);
  reveal_->setObjectName(QStringLiteral("soundReveal"));
  next_ = new QPushButton(QStringLiteral("下一题 ›"), this);
  next_->setObjectName(QStringLiteral("soundNext"));
  connect(prev_, &QPushButton::clicked, this, [this] { shell_->commands().run(kPrevious); });
  connect(next_, &QPushButton::clicked, this, [this] { shell_->commands().run(kNext); });
  connect(reveal_, &QPushButton::clicked, this, [this] { shell_->commands().run(kReveal); });
  bottom->addWidget(prev_);
  bottom->addWidget(reveal_);
  bottom->addWidget(next_);
  column->addLayout(bottom);
  // From here on the order matters: loadAudio() pushes inputs to view_, and rebuild() fills cards_
  // and asks run_ for its state, so these must already exist.
  buildCommands();
  kit::onThemeChange(this, [this] { rebuild(); });
  loadAudio();
  rebuild();
}

// Persisting here saves the run whichever way the page is closed. The scope is closed in the body
// because audioFile_ and shell_ are declared after scope_ and would be destroyed before it, while
// its coroutines use the page's members.
SoundQuizPage::~SoundQuizPage() {
  run_->persist();
  scope_.close();
}

// Fills the page with the palette's window colour, so that nothing beneath it shows through the
// gaps between the child widgets.
void SoundQuizPage::paintEvent(QPaintEvent*) { QPainter(this).fillRect(rect(), palette().window()); }

engine::CommandScope& SoundQuizPage::commands() { return shell_->commands(); }

// Gives the page's actions their ids, conditions and handlers. Previous and next depend on the
// run's position in the list; where the condition is left empty, the handler itself copes with the
// state it finds.
void SoundQuizPage::buildCommands() {
  shell_ = std::make_unique<practice::PlayerShell>(this, deps_.commands, QStringLiteral("sound_player"),
                                                    QStringLiteral("[SoundQuizPage] "));
  shell_->add(kPrevious, QStringLiteral("上一题"), {}, [this] { return run_->canGoBack(); }, [this] { move(-1); });
  shell_->add(kNext, QStringLiteral("下一题"), {}, [this] { return run_->canGoForward(); }, [this] { move(1); });
  shell_->add(kReveal, QStringLiteral("直接看答案"), {}, {}, [this] {
    run_->showAnswer();
    rebuild();
  });
  // The study-only condition is repeated here although the button is hidden in that case, because
  // a command can be run without its button.
  shell_->add(kSwitchMode, QStringLiteral("切换模式"), {}, [this] { return !deps_.args.studyOnly; }, [this] {
    run_->switchMode();
    rebuild();
  });
  shell_->add(kFavorite, QStringLiteral("收藏此题"), {}, {}, [this] { toggleFavorite(); });
  shell_->add(kBack, QStringLiteral("返回"), {}, {}, [this] { engine::ui::Navigator::popIfTop(this); });
}

// Keys the shell does not take go on to QWidget, which ignores them so that the parent widget gets
// its turn.
void SoundQuizPage::keyPressEvent(QKeyEvent* e) {
  if (shell_->handleKey(e)) return;
  QWidget::keyPressEvent(e);
}

// Audio is reloaded just when the run really moved, so a refused step leaves the current sound
// alone. loadAudio() comes before rebuild() because it drops the old file; the other way round,
// rebuild() would push the new item together with the previous item's audio.
void SoundQuizPage::move(int delta) {
  if (run_->move(delta)) loadAudio();
  rebuild();
}

void SoundQuizPage::toggleFavorite() {
  if (const AuscultationQuestion* q = run_->current()) {
    try {
      deps_.bank->toggleFavorite(q->id);
    } catch (const std::exception&) {
      // the mark stays as the bank holds it
    }
  }
  // The star is read back from the bank in rebuild(), not flipped here, so a failed toggle shows
  // the mark as it still is.
  rebuild();
}

// Study-only lists are not concealed, even if the run is in quiz mode. Asking for the answer lifts
// the concealment just as answering does, since both are read from revealed().
bool SoundQuizPage::concealed() const {
  return run_->mode() == AuscultationStudyMode::quiz && !deps_.args.studyOnly && !run_->revealed();
}

// Sends the full set of inputs on each call instead of a change, so the view cannot hold a mix of
// old and new values. Without a current item the item field keeps its default.
void SoundQuizPage::pushInputs() {
  StethoscopeInputs in;
  if (const AuscultationQuestion* q = run_->current()) in.item = *q;
  in.audioFile = audioFile_;
  in.loading = audioLoading_;
  in.downloadProgress = downloadProgress_;
  in.heart = deps_.bank->spec().heart;
  in.concealed = concealed();
  view_->setInputs(std::move(in));
}

// Starts fetching the current item's sound and first resets the view to loading with no file and
// zero progress. With no current item nothing is started.
void SoundQuizPage::loadAudio() {
  const AuscultationQuestion* q = run_->current();
  if (!q) return;
  audioLoading_ = true;
  audioFile_.reset();
  downloadProgress_ = 0;
  pushInputs();
  // A copy, because q points into the run's data and the fetch may outlast the item's time on
  // screen.
  const AuscultationQuestion target = *q;
  QPointer<SoundQuizPage> self(this);
  // The lambda captures nothing and takes its data as parameters: those are copied into the
  // coroutine's frame, while captures would die with the temporary lambda at the first suspension.
  // The QPointer turns null if the page is destroyed meanwhile.
  scope_.spawn([](QPointer<SoundQuizPage> self, AuscultationQuestion target) -> base::Task<> {
    const QString id = target.id;
    ByteProgress progress = [self, id](qint64 received, qint64 total) {
      // Reports are dropped when the page is gone, when another item is shown, or when the total
      // is unknown, which also avoids dividing by zero. Otherwise 300000 of 1200000 bytes gives
      // 0.25.
      if (!self || total <= 0 || !self->run_->current() || self->run_->current()->id != id) return;
      self->downloadProgress_ = std::clamp(double(received) / double(total), 0.0, 1.0);
      self->pushInputs();
    };
    auto fetching = self->deps_.bank->getOrFetchAudio(target, progress);
    const std::optional<QString> file = co_await fetching;
    // A late file of an item no longer shown is dropped.
    if (!self || !self->run_->current() || self->run_->current()->id != id) co_return;
    // An empty result also ends the loading state; the view then has no file. rebuilt() is emitted
    // because the page changed without going through rebuild().
    self->audioFile_ = file;
    self->audioLoading_ = false;
    self->pushInputs();
    Q_EMIT self->rebuilt();
  }(self, target));
}

// beginAi() decides whether a request may start, so a second press while one is refused has no
// effect. The first rebuild() shows the running line and disables the button before the reply
// arrives.
void SoundQuizPage::requestAi() {
  const AuscultationQuestion* q = run_->current();
  if (!q || !run_->beginAi(q->id)) return;
  rebuild();
  const QString prompt = run_->aiPrompt(*q);
  scope_.spawn([](SoundQuizPage* self, QString id, QString prompt) -> base::Task<> {
    std::optional<QString> content;
    bool failed = false;
    try {
      // A missing askAi throws into the same catch as a failed request, so both reach endAi()
      // below and the item does not stay marked as running.
      if (!self->deps_.askAi) throw std::runtime_error("AI 服务不可用");
      auto asking = self->deps_.askAi(prompt);
      content = co_await asking;
    } catch (...) {
      failed = true;
    }
    // The reply is filed under the id it was asked for, not under the current item. If the user
    // has moved on, rebuild() shows the state of the item now on screen and the reading waits in
    // the run.
    self->run_->endAi(id, content, failed);
    self->rebuild();
  }(this, q->id, prompt));
}

// Redraws everything from the run and the bank, so it can be called after any change and in any
// number. It neither reloads audio nor alters the run.
void SoundQuizPage::rebuild() {
  const kit::KitStyle s = kit::styleFor(this);
  const bool heart = deps_.bank->spec().heart;
  const AuscultationRun& r = *run_;
  const AuscultationQuestion* q = r.current();
  const int count = static_cast<int>(r.args().questions.size());
  progressText_->setText((heart ? QStringLiteral("心音听诊 第 ") : QStringLiteral("呼吸音听诊 第 ")) + QString::number(r.index() + 1) +
                         QStringLiteral(" / ") + QString::number(count) + QStringLiteral(" 题"));
  // The maximum is kept at 1 or more because a QProgressBar with a range of 0 to 0 turns into a
  // busy indicator. The index counts from zero: index 2 of 10 items reads 3 / 10 and fills the bar
  // to 3.
  progress_->setMaximum(std::max(1, count));
  progress_->setValue(r.index() + 1);
  const bool fav = q && deps_.bank->isFavorite(q->id);
  favorite_->setText(fav ? QStringLiteral("★") : QStringLiteral("☆"));
  favorite_->setToolTip(fav ? QStringLiteral("取消收藏") : QStringLiteral("收藏此题"));
  modeSwitch_->setText(r.mode() == AuscultationStudyMode::browse ? QStringLiteral("自测做题") : QStringLiteral("临床精读"));
  kit::useTintedPill(modeSwitch_, s.colors.primary);
  prev_->setEnabled(r.canGoBack());
  next_->setEnabled(r.canGoForward());
  reveal_->setVisible(!r.revealed());

  pushInputs();
  QLayout* cv = cards_->layout();
  // rebuild() can be called from a click on an option row or the AI button inside cards_, so the
  // clicked widget may still be running its handler and must not be deleted on the spot.
  kit::clearLayoutLater(cv);
  // Without an item the cards stay empty and rebuilt() is not emitted.
  if (!q) return;
  if (r.mode() == AuscultationStudyMode::quiz && !deps_.args.studyOnly) {
    auto* prompt = new TrainerCard(cards_);
    auto* pv = new QVBoxLayout(prompt);
    pv->setContentsMargins(14, 12, 14, 12);
    auto* head = new QHBoxLayout();
    // The sound's title names the answer: shown once the question is answered.
    const QString generic = heart ? QStringLiteral("临床听诊研判") : QStringLiteral("呼吸音临床判读");
    head->addWidget(label(q->title.isEmpty() || concealed() ? generic : q->title, 12, true, prompt, "soundTag"));
    head->addStretch(1);
    head->addWidget(label(QStringLiteral("听诊部位: ") + q->locationName, 12, false, prompt));
    pv->addLayout(head);
    pv->addWidget(label(q->question, 14, true, prompt, "soundStem"));
    cv->addWidget(prompt);
    const QString right = q->correctOptionLabel();
    for (const AuscultationOption& o : q->options) {
      TrainerOptionRow::Mark mark = TrainerOptionRow::Mark::neutral;
      // The right option is tested first, so a correct choice is not also marked wrong. If B is
      // right and A was chosen, B gets right, A gets wrong and the rest stay neutral; before the
      // reveal all are neutral.
      if (r.revealed() && o.label == right) mark = TrainerOptionRow::Mark::right;
      else if (r.revealed() && r.selected() == o.label) mark = TrainerOptionRow::Mark::wrong;
      // The label is copied into the handler because o is just a reference into the question. A
      // choice the run refuses causes no redraw.
      auto* row = new TrainerOptionRow(o.label, o.text, mark, [this, l = o.label] {
        if (run_->choose(l)) rebuild();
      }, cards_);
      row->setObjectName(QStringLiteral("soundOption_") + o.label);
      cv->addWidget(row);
    }
  }
  // Depends on revealed() alone, so the explanation serves both modes; in a self-test it appears
  // below the marked options.
  if (r.revealed()) {
    auto* explain = new TrainerCard(cards_);
    explain->setObjectName(QStringLiteral("soundExplanation"));
    auto* ev = new QVBoxLayout(explain);
    ev->setContentsMargins(14, 12, 14, 12);
    ev->addWidget(label(heart ? QStringLiteral("深度解析与听诊机理") : QStringLiteral("深度解析与病理生理机制"), 14, true, explain));
    auto* answer = label(QStringLiteral("【正确答案】：") + q->correctAnswerText, 13, true, explain, "soundAnswer");
    kit::setTextColor(answer, kit::readableTextOn(explain, QColor(0x10, 0xB9, 0x81)));
    ev->addWidget(answer);
    ev->addWidget(label(q->features, 13, false, explain, "soundFeatures"));
    cv->addWidget(explain);
    auto* ai = new TrainerCard(cards_, QColor(0x8B, 0x5C, 0xF6));
    ai->setObjectName(QStringLiteral("soundAi"));
    auto* av = new QVBoxLayout(ai);
    av->setContentsMargins(14, 12, 14, 12);
    av->addWidget(label(heart ? QStringLiteral("AI 心音五步精读") : QStringLiteral("AI 呼吸音五步精读"), 14, true, ai));
    av->addWidget(label(QStringLiteral("依据标准答案与题目解析，讲解机制、特征和鉴别要点。"), 12, false, ai));
    auto* button = new QPushButton(QStringLiteral("五步精读"), ai);
    button->setObjectName(QStringLiteral("soundAiButton"));
    button->setEnabled(!r.aiRunning(q->id));
    kit::useTintedPill(button, QColor(0x8B, 0x5C, 0xF6));
    connect(button, &QPushButton::clicked, this, [this] { requestAi(); });
    av->addWidget(button);
    // The running line takes precedence over a stored reading, so an earlier text is hidden while
    // a new request is under way.
    if (r.aiRunning(q->id)) av->addWidget(label(QStringLiteral("正在根据标准答案生成五步精读…"), 12, false, ai, "soundAiRunning"));
    else if (const auto reading = r.aiReading(q->id)) {
      auto* text = label(*reading, 13, false, ai, "soundAiReading");
      text->setTextFormat(Qt::MarkdownText);
      av->addWidget(text);
    }
    cv->addWidget(ai);
  }
  Q_EMIT rebuilt();
}

}  // namespace hz::trainers
