/*
 * Holds the two pages of a practice session. The selection page lets the learner tick topics and
 * set a count, draws that many questions from the bank and hands them to a new player page. The
 * player steps through them, grades the first choice made on each, passes the result on to the
 * service and ends with a score dialog. Each page keeps its state in an object apart from its
 * widgets, run_ or selection_, and calls rebuild() after a change to write that state out again.
 * The cards and chips that depend on it are thrown away and made anew.
 */
#include "neurolab/ui/practice_pages.h"

#include "practice/ui/hand_in_ask.h"

#include "kit/ui/glass_dialog.h"
#include "kit/ui/kit_paint.h"
#include "kit/ui/page_header.h"
#include "kit/ui/widget_style.h"
#include "neurolab/core/neurolab_service.h"
#include "neurolab/ui/views.h"

#include <QAbstractButton>
#include <QBoxLayout>
#include <QCheckBox>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QKeyEvent>
#include <QToolButton>

namespace hz::neurolab::ui {

namespace {


// One option of a question: neutral, right (green, check) or the wrong choice (red, cross).
class OptionCard : public QAbstractButton {
 public:
  enum class Look { neutral, right, wrong };
  // The look and the bold face are fixed for the card's life; when the state changes, the player's
  // rebuild() makes new cards.
  OptionCard(const QString& text, Look look, bool chosen, QWidget* parent) : QAbstractButton(parent), look_(look), chosen_(chosen) {
    setText(text);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
  }
  Look look() const { return look_; }
  bool hasHeightForWidth() const override { return true; }
  // The numbers must match paintEvent(): 60 px of width are kept free for the left margin and the
  // mark, and 24 px are the 12 px above and below the text. At a width of 400 the text wraps at
  // 340. The font depends on chosen_ because bold text is wider and may need another line. The
  // 10000 only leaves the wrapped text room to grow downwards.
  int heightForWidth(int w) const override {
    const QFontMetrics fm(kit::kitFont(14, chosen_ ? 700 : 400));
    return fm.boundingRect(QRect(0, 0, std::max(40, w - 60), 10000), Qt::TextWordWrap, text()).height() + 24;
  }
  QSize sizeHint() const override { return QSize(400, heightForWidth(400)); }

 protected:
  void paintEvent(QPaintEvent*) override {
    const kit::KitStyle s = kit::styleFor(this);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The inset is half of the widest pen, 1.5 px, so the border is not clipped at the widget's
    // edge.
    const QRectF r = QRectF(rect()).adjusted(0.75, 0.75, -0.75, -0.75);
    // A neutral card gets the danger tone here too, but each use below first checks look_, so it
    // is not seen.
    const QColor tone = look_ == Look::right ? s.colors.success : s.colors.danger;
    const QColor fill = look_ == Look::neutral ? (underMouse() ? s.colors.subtle : s.colors.card)
                                               : kit::blendOver(kit::withAlpha(tone, s.colors.dark ? 0.2 : 0.08), s.colors.card);
    p.setPen(look_ == Look::neutral ? QPen(s.colors.dark ? QColor(0x47, 0x55, 0x69) : QColor(0xCB, 0xD5, 0xE1), 1) : QPen(tone, 1.5));
    p.setBrush(fill);
    p.drawRoundedRect(r, 10, 10);
    p.setFont(kit::kitFont(14, chosen_ ? 700 : 400));
    // The pen set here stays in force for the mark below, which therefore has the colour of the
    // text.
    p.setPen(look_ == Look::neutral ? s.colors.text : kit::readableOn(tone, fill));
    p.drawText(QRectF(14, 12, width() - 60, height() - 24), Qt::TextWordWrap | Qt::AlignVCenter, text());
    if (look_ != Look::neutral) {
      p.setFont(kit::kitFont(16, 700));
      // The mark's box begins at width() - 40, 6 px after the text's right edge at width() - 46,
      // so the two cannot overlap.
      p.drawText(QRectF(width() - 40, 0, 28, height()), Qt::AlignCenter, look_ == Look::right ? QStringLiteral("✔") : QStringLiteral("✘"));
    }
  }

 private:
  Look look_;
  bool chosen_;
};

// The thin bar of the run's progress.
class ProgressLine : public QWidget {
 public:
  explicit ProgressLine(QWidget* parent) : QWidget(parent) { setFixedHeight(4); }
  // The value is a share from 0 to 1 that paintEvent() multiplies by the width. It is not clamped,
  // so the caller keeps the range.
  void setValue(double v) {
    value_ = v;
    update();
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    const kit::KitStyle s = kit::styleFor(this);
    QPainter p(this);
    p.fillRect(rect(), kit::withAlpha(s.colors.primary, 0.15));
    p.fillRect(QRectF(0, 0, width() * value_, height()), s.colors.primary);
  }

 private:
  double value_ = 0;
};

}  // namespace

// The frame's results go to the learner's stored answers, by the question's own id.
class PracticePlayerPage::AnswerRecords : public practice::PracticeRecords {
 public:
  // The page owns this object and is held by reference, so the reference lasts as long as the
  // object does.
  explicit AnswerRecords(PracticePlayerPage& page) : page_(page) {}
  // In the run an item's id is its position as text, so "3" stands for questions_[3], whose own id
  // is what gets stored. Without a service, or with a position out of range, nothing is stored and
  // the run goes on.
  base::Task<> save(practice::PracticeResult result) override {
    const int position = result.itemId.toInt();
    if (page_.service_ && position >= 0 && position < page_.count())
      page_.service_->recordPracticeAnswer(page_.questions_[static_cast<size_t>(position)].id, result.correct);
    co_return;
  }

 private:
  PracticePlayerPage& page_;
};

PracticePlayerPage::PracticePlayerPage(QString title, std::vector<NeuroLabPracticeQuestion> questions, NeuroLabService* service,
                                       engine::CommandRegistry* commands, QWidget* parent)
    : QWidget(parent), service_(service), questions_(std::move(questions)), records_(std::make_unique<AnswerRecords>(*this)) {
  // The run must exist before the widgets and commands below: index(), the counts and rebuild()
  // use run_ without a null check.
  startRun();
  auto* v = kit::pageColumn(this);
  auto* header = new QHBoxLayout();
  header->setContentsMargins(12, 10, 12, 8);
  auto* back = kit::pageBackButton(this);
  back->setFont(kit::kitFont(22, 500));
  connect(back, &QToolButton::clicked, this, [this] { Q_EMIT closeRequested(); });
  header->addWidget(back);
  header->addWidget(makeLabel(title, 16, 700, this), 1);
  score_ = makeLabel(QString(), 13, 700, this, false);
  header->addWidget(score_);
  auto* hand = new QPushButton(QStringLiteral("交卷"), this);
  hand->setFlat(true);
  // handIn() may wait for the learner's reply to a dialog, so it is spawned in the page's scope
  // and the click returns at once.
  connect(hand, &QPushButton::clicked, this, [this] { scope_.spawn(handIn()); });
  header->addWidget(hand);
  v->addLayout(header);
  auto* bar = new ProgressLine(this);
  // rebuild() casts progress_ back to ProgressLine, so no other kind of widget may be stored in
  // it.
  progress_ = bar;
  v->addWidget(bar);

  // Only the holder scrolls; the header, the progress bar and the bottom buttons are laid out
  // outside it and stay in view.
  auto* holder = new QWidget(this);
  QWidget* body = scrollBody(holder);
  auto* bv = static_cast<QVBoxLayout*>(body->layout());
  auto* chips = new QHBoxLayout();
  position_ = makeColoredLabel(QString(), 12, 700, kit::styleFor(this).colors.primary, body, false);
  kit::followTextColor(position_, [](const kit::KitStyle& s) { return kit::readableOn(s.colors.primary, s.colors.card); });
  topic_ = makeLabel(QString(), 12, 500, body, false);
  kit::followTextColor(topic_, [](const kit::KitStyle& s) { return s.colors.textCaption; });
  chips->addWidget(position_);
  chips->addSpacing(10);
  chips->addWidget(topic_);
  chips->addStretch(1);
  bv->addLayout(chips);
  heading_ = makeLabel(QString(), 17, 700, body);
  bv->addWidget(heading_);
  auto* stemCard = new Card(body);
  auto* sv = new QVBoxLayout(stemCard);
  sv->setContentsMargins(14, 12, 14, 12);
  stem_ = makeLabel(QString(), 14.5, 400, stemCard);
  sv->addWidget(stem_);
  bv->addWidget(stemCard);
  options_ = new QVBoxLayout();
  options_->setSpacing(8);
  bv->addLayout(options_);
  explanation_ = new QWidget(body);
  // A layout made with a widget as its argument installs itself there and is owned by it; it is
  // reached later through explanation_->layout().
  new QVBoxLayout(explanation_);
  explanation_->layout()->setContentsMargins(0, 0, 0, 0);
  bv->addWidget(explanation_);
  bv->addStretch(1);
  v->addWidget(holder, 1);

  auto* bottom = new QHBoxLayout();
  bottom->setContentsMargins(12, 8, 12, 12);
  prev_ = new QPushButton(QStringLiteral("‹ 上一题"), this);
  next_ = new QPushButton(this);
  next_->setMinimumHeight(40);
  prev_->setMinimumHeight(40);
  connect(prev_, &QPushButton::clicked, this, [this] { previous(); });
  connect(next_, &QPushButton::clicked, this, [this] { next(); });
  bottom->addWidget(prev_, 1);
  bottom->addWidget(next_, 2);
  v->addLayout(bottom);

  // The page's actions as commands of its scope, with their keys.
  shell_ = std::make_unique<practice::PlayerShell>(this, commands, QStringLiteral("NeuroLabPracticePlayer"),
                                                   QStringLiteral("[NeuroLabPracticePlayer] "));
  // The condition matches the state of prev_ in rebuild(): there is nothing to go back to from the
  // first question.
  shell_->add(QStringLiteral("neurolab.practice.previous"), QStringLiteral("上一题"), {QKeySequence(Qt::Key_Left)},
              [this] { return index() > 0; }, [this] { previous(); });
  // This is enabled on the last question too, because next() then leads to handing in.
  shell_->add(QStringLiteral("neurolab.practice.next"), QStringLiteral("下一题"), {QKeySequence(Qt::Key_Right)}, [] { return true; },
              [this] { next(); });
  shell_->add(QStringLiteral("neurolab.practice.finish"), QStringLiteral("交卷"), {}, [] { return true; },
              [this] { scope_.spawn(handIn()); });
  // Keys 1 to 4 choose options 0 to 3; a further option could only be clicked. In the condition
  // count() > 0 has to come first, since currentQuestion() indexes the list without a check.
  for (int i = 0; i < 4; ++i)
    shell_->add(QStringLiteral("neurolab.practice.option%1").arg(i + 1), QStringLiteral("选择第 %1 项").arg(i + 1),
                {QKeySequence(Qt::Key_1 + i)}, [this, i] { return count() > 0 && !answered(index()) && i < currentQuestion().options.size(); },
                [this, i] { selectOption(i); });
  rebuild();
}

// AnswerRecords is a complete type only in this source, so a destructor that deletes one has to be
// compiled here.
PracticePlayerPage::~PracticePlayerPage() = default;

// Replaces the run, which drops the picks and results but keeps the questions and their order. The
// items are named by position, so three questions give "0", "1" and "2". The run gets a bare
// pointer to records_, which must outlive it.
void PracticePlayerPage::startRun() {
  run_ = std::make_unique<practice::PracticeRun>();
  run_->setRecords(records_.get());
  QStringList ids;
  for (int i = 0; i < count(); ++i) ids << QString::number(i);
  run_->setItems(ids);
}

int PracticePlayerPage::index() const { return run_->index(); }
// There is no range check: with an empty list this would read past the end, so callers test
// count() first.
const NeuroLabPracticeQuestion& PracticePlayerPage::currentQuestion() const { return questions_[static_cast<size_t>(index())]; }
// A question counts as answered once the run holds a result for it; a pick alone is not enough.
bool PracticePlayerPage::answered(int position) const { return run_->resultOf(QString::number(position)) != nullptr; }
int PracticePlayerPage::rightCount() const { return run_->correctCount(); }
int PracticePlayerPage::wrongCount() const { return run_->wrongCount(); }
engine::CommandScope& PracticePlayerPage::commands() { return shell_->commands(); }

// The time runs from the first showing, not from construction. Showing the page again does not
// restart a running clock, and frozenMs_ keeps it stopped after the score has been shown.
void PracticePlayerPage::showEvent(QShowEvent* e) {
  QWidget::showEvent(e);
  if (!clock_.isValid() && frozenMs_ < 0) clock_.start();
}

// A key that no command takes goes to QWidget, which ignores it and so lets it travel on to the
// parent.
void PracticePlayerPage::keyPressEvent(QKeyEvent* e) {
  if (!shell_ || !shell_->handleKey(e)) QWidget::keyPressEvent(e);
}

// The result is taken by value because the coroutine can outlive the caller's variable. The
// rebuild after the wait brings the finished result into the cards.
base::Task<> PracticePlayerPage::grade(practice::PracticeResult result) {
  base::Task<bool> grading = run_->grade(std::move(result));
  co_await std::move(grading);
  rebuild();
}

// The first answer is final: a graded question is refused, and so is a second click while grading
// is still under way. The option range is checked here because the method can be called with any
// number.
void PracticePlayerPage::selectOption(int option) {
  if (count() == 0 || answered(index()) || run_->isGrading()) return;
  const NeuroLabPracticeQuestion& q = currentQuestion();
  if (option < 0 || option >= q.options.size()) return;
  const QString id = QString::number(index());
  // The option is kept as its index in text form; rebuild() turns result->given back into a number
  // to find the chosen card.
  run_->setPick(id, QString::number(option));
  practice::PracticeResult result;
  result.itemId = id;
  result.given = QString::number(option);
  result.correct = option == q.correctIndex;
  scope_.spawn(grade(std::move(result)));
  // This refresh does not wait for the spawned grading; grade() rebuilds again when that is done.
  rebuild();
}

void PracticePlayerPage::previous() {
  if (run_->previous()) rebuild();
}

// When the run cannot move on, the same button and key lead to handing in. No answer is demanded
// here before moving on.
void PracticePlayerPage::next() {
  if (!run_->next()) {
    scope_.spawn(handIn());
    return;
  }
  rebuild();
}

// Practises the same questions again with an empty run. The clock is started by hand, because the
// page may already be visible and then gets no new showEvent().
void PracticePlayerPage::retry() {
  startRun();
  frozenMs_ = -1;
  clock_.start();
  rebuild();
}

// With 10 questions and 7 graded this gives 3; the lower bound keeps the number from going
// negative.
int PracticePlayerPage::unansweredCount() const { return std::max(0, count() - run_->gradedCount()); }

// Asks for confirmation only when questions are left open, otherwise it goes straight to the
// score.
base::Task<> PracticePlayerPage::handIn() {
  if (const int left = unansweredCount(); left > 0) {
    // The page can be destroyed while the dialog is open, so self is tested after the wait and
    // before a member is touched.
    QPointer<PracticePlayerPage> self(this);
    const QString text = QStringLiteral("您还有 %1 道题尚未作答，未作答的题按答错计分，确定现在交卷吗？").arg(left);
    const bool confirmed = co_await practice::askHandIn(this, text);
    if (!self || !confirmed) co_return;
  }
  finish();
}

// Builds the score dialog and returns it. The time is frozen at the first call, so opening the
// score again shows the same duration until retry() sets frozenMs_ back to -1. A page that was
// never shown has no running clock and reports 0.
QWidget* PracticePlayerPage::finish() {
  if (frozenMs_ < 0) frozenMs_ = clock_.isValid() ? clock_.elapsed() : 0;
  // This has to follow the reading of elapsed() above, as an invalidated clock has no usable time.
  clock_.invalidate();
  // The base is the whole set and not just the answered part: 6 right out of 10 with 2 left open
  // is rated as 6 of 10.
  const int accuracy = practiceAccuracy(rightCount(), count());
  QString line = QStringLiteral("正确率 (%1 / %2 题)").arg(rightCount()).arg(count());
  if (const int left = unansweredCount(); left > 0) line += QStringLiteral("，未作答 %1 题").arg(left);
  const QString time = practiceDurationText(frozenMs_ / 1000);
  const QString advice = practiceAdviceText(accuracy);
  QPointer<PracticePlayerPage> self(this);
  // The texts are captured by value and the page through a QPointer, so the builder and its
  // buttons do not depend on this call's locals or on the page still being there.
  return kit::openAppGlassDialog(this, [self, accuracy, line, time, advice](kit::GlassDialogRoute& route) -> QWidget* {
    auto* card = new Card();
    card->setObjectName(QStringLiteral("practiceScore"));
    auto* v = new QVBoxLayout(card);
    v->setContentsMargins(20, 20, 20, 16);
    v->setSpacing(10);
    v->addWidget(makeColoredLabel(QStringLiteral("🏆 练一练成绩单"), 17, 700, kit::styleFor(card).colors.warning, card));
    // Only %1 is replaced and the second percent sign stays, so 80 becomes "80%".
    auto* box = new SectionBox(kit::styleFor(card).colors.primary, QStringLiteral("%1%").arg(accuracy), line + QLatin1Char('\n') + time, card);
    box->setObjectName(QStringLiteral("practiceScoreBox"));
    v->addWidget(box);
    auto* adviceLabel = makeLabel(advice, 13, 500, card);
    adviceLabel->setAlignment(Qt::AlignCenter);
    v->addWidget(adviceLabel);
    auto* row = new QHBoxLayout();
    auto* leave = new QPushButton(QStringLiteral("返回专题选择"), card);
    auto* again = new QPushButton(QStringLiteral("重练本组题目"), card);
    row->addWidget(leave);
    row->addWidget(again);
    v->addLayout(row);
    QPointer<kit::GlassDialogRoute> r(&route);
    // The dialog is closed before the page asks to be closed, as that request may lead to the
    // page's end. Both pointers are tested at the click because either object may be gone by then.
    QObject::connect(leave, &QPushButton::clicked, card, [r, self] {
      if (r) r->close();
      if (self) Q_EMIT self->closeRequested();
    });
    QObject::connect(again, &QPushButton::clicked, card, [r, self] {
      if (r) r->close();
      if (self) self->retry();
    });
    return card;
  });
}

QString PracticePlayerPage::scoreText() const { return score_->text(); }
QString PracticePlayerPage::mainButtonText() const { return next_->text(); }
// isHidden() reflects what rebuild() set, even when the page itself is not on screen.
bool PracticePlayerPage::explanationShown() const { return !explanation_->isHidden(); }

// Reads the looks back from the cards in the layout, in option order; a neutral card gives an
// empty string.
QStringList PracticePlayerPage::optionStates() const {
  QStringList out;
  for (int i = 0; i < options_->count(); ++i) {
    auto* card = dynamic_cast<OptionCard*>(options_->itemAt(i)->widget());
    if (!card) continue;
    out << (card->look() == OptionCard::Look::right ? QStringLiteral("right") : card->look() == OptionCard::Look::wrong ? QStringLiteral("wrong") : QString());
  }
  return out;
}

// Writes the run's state into the widgets. With no questions it stops after the score, which
// avoids a division by zero in the progress and an index into an empty list.
void PracticePlayerPage::rebuild() {
  score_->setText(QStringLiteral("✔ %1   ✘ %2").arg(rightCount()).arg(wrongCount()));
  if (count() == 0) return;
  // The current question is counted in: the first of 10 gives 0.1 and the last gives 1. The cast
  // to double prevents integer division.
  static_cast<ProgressLine*>(progress_)->setValue(double(index() + 1) / count());
  const NeuroLabPracticeQuestion& q = currentQuestion();
  position_->setText(QStringLiteral("第 %1 / %2 题").arg(index() + 1).arg(count()));
  topic_->setText(q.groupName + QStringLiteral(" · ") + q.topicName);
  heading_->setText(q.title);
  stem_->setText(q.stem);
  clearLayout(options_);
  const practice::PracticeResult* result = run_->resultOf(QString::number(index()));
  // This stays empty until the question has a result, and the colours, the bold face and the
  // explanation all depend on it.
  const std::optional<int> chosen = result ? std::optional<int>(result->given.toInt()) : std::nullopt;
  for (int i = 0; i < q.options.size(); ++i) {
    OptionCard::Look look = OptionCard::Look::neutral;
    // The right option is marked even if another was chosen. With correctIndex 2 and a choice of
    // 0, card 2 is right, card 0 is wrong and the others stay neutral; with a choice of 2, this
    // branch wins and no card is wrong.
    if (chosen && i == q.correctIndex)
      look = OptionCard::Look::right;
    else if (chosen && i == *chosen)
      look = OptionCard::Look::wrong;
    auto* card = new OptionCard(q.options[i], look, chosen == i, options_->parentWidget());
    connect(card, &QAbstractButton::clicked, this, [this, i] { selectOption(i); });
    options_->addWidget(card);
    card->show();
  }
  clearLayout(explanation_->layout());
  explanation_->setVisible(chosen.has_value());
  if (chosen) {
    const bool right = result->correct;
    auto* box = new SectionBox(right ? kit::styleFor(this).colors.success : kit::styleFor(this).colors.warning, right ? QStringLiteral("✔ 回答正确！机制深度剖析") : QStringLiteral("💡 第一性原理推导解析"),
                               q.explanation + QStringLiteral("\n\n📘 出处：") + q.textbookReference, explanation_);
    explanation_->layout()->addWidget(box);
    box->show();
  }
  prev_->setEnabled(index() > 0);
  // On the last of 10 questions index() + 1 is 10, so the button announces the score, in line with
  // what next() does there.
  next_->setText(index() + 1 >= count() ? QStringLiteral("✔ 查看成绩") : QStringLiteral("下一题 ›"));
}

PracticeSelectionPage::PracticeSelectionPage(Deps deps, QWidget* parent)
    : QWidget(parent), deps_(std::move(deps)), emptyBank_(std::make_unique<NeuroLabQuizBank>()) {
  // Without a service the selection works on the page's own empty bank, so the code below can use
  // selection_ without a null check.
  selection_ = std::make_unique<PracticeSelection>(deps_.service ? deps_.service->bank() : *emptyBank_);
  auto* v = kit::pageColumn(this);
  auto* header = new QHBoxLayout();
  header->setContentsMargins(12, 10, 12, 6);
  auto* back = kit::pageBackButton(this);
  back->setFont(kit::kitFont(22, 500));
  connect(back, &QToolButton::clicked, this, [this] { Q_EMIT closeRequested(); });
  header->addWidget(back);
  auto* titles = new QVBoxLayout();
  titles->addWidget(makeLabel(QStringLiteral("神经系统靶向练一练"), 18, 700, this, false));
  auto* sub = makeLabel(QStringLiteral("自编教学样例 · 自定义题量精准组卷"), 12, 400, this, false);
  kit::followTextColor(sub, [](const kit::KitStyle& s) { return s.colors.textCaption; });
  titles->addWidget(sub);
  header->addLayout(titles, 1);
  v->addLayout(header);

  auto* holder = new QWidget(this);
  QWidget* body = scrollBody(holder);
  auto* bv = static_cast<QVBoxLayout*>(body->layout());
  auto* summaryCard = new Card(body);
  auto* sh = new QHBoxLayout(summaryCard);
  sh->setContentsMargins(14, 12, 14, 12);
  summary_ = makeLabel(QString(), 13.5, 600, summaryCard);
  sh->addWidget(summary_, 1);
  selectAll_ = new QPushButton(summaryCard);
  selectAll_->setFlat(true);
  connect(selectAll_, &QPushButton::clicked, this, [this] {
    selection_->toggleSelectAll();
    rebuild();
  });
  sh->addWidget(selectAll_);
  bv->addWidget(summaryCard);
  groups_ = new QVBoxLayout();
  groups_->setSpacing(10);
  bv->addLayout(groups_);
  bv->addStretch(1);
  v->addWidget(holder, 1);

  v->addWidget(kit::thinDivider(this));
  auto* panel = new QVBoxLayout();
  panel->setContentsMargins(12, 8, 12, 12);
  counts_ = new QVBoxLayout();
  panel->addLayout(counts_);
  auto* startRow = new QHBoxLayout();
  planned_ = makeLabel(QString(), 13, 600, this);
  startRow->addWidget(planned_, 1);
  start_ = new QPushButton(this);
  start_->setMinimumHeight(40);
  connect(start_, &QPushButton::clicked, this, [this] { start(); });
  startRow->addWidget(start_);
  panel->addLayout(startRow);
  v->addLayout(panel);
  // This comes last because it ends in rebuild(), which needs the labels, buttons and layouts made
  // above.
  reloadBank();
}

// The order matters: the service loads the bank, the selection then takes up its content, and only
// then are the widgets redrawn. Without an installRevision callback the revision passed is 0.
void PracticeSelectionPage::reloadBank() {
  if (deps_.service) deps_.service->loadQuiz(deps_.installRevision ? deps_.installRevision() : 0);
  selection_->reload();
  rebuild();
}

// A given seed makes the generator's sequence repeatable; without one it is seeded from
// random_device. The result is null when the pool or the draw is empty, and only the empty pool is
// reported by a toast.
PracticePlayerPage* PracticeSelectionPage::start(std::optional<std::uint32_t> seed) {
  if (selection_->poolSize() == 0) {
    if (deps_.toast) deps_.toast(QStringLiteral("请至少勾选一个专题模块开始练习"));
    return nullptr;
  }
  std::mt19937 rng{seed.value_or(std::random_device{}())};
  std::vector<NeuroLabPracticeQuestion> drawn = selection_->draw(rng);
  if (drawn.empty()) return nullptr;
  // The title has to be made before the next statement, which moves drawn away and with it the
  // count.
  const QString title = QStringLiteral("神经系统精粹专项自测 (%1题)").arg(drawn.size());
  // The player is made without a parent and handed to push; if no push is set, the caller has it
  // only through the returned pointer.
  auto* player = new PracticePlayerPage(title, std::move(drawn), deps_.service, deps_.commands);
  if (deps_.push) deps_.push(player);
  return player;
}

QString PracticeSelectionPage::summaryText() const { return summary_->text(); }
QString PracticeSelectionPage::startText() const { return start_->text(); }
bool PracticeSelectionPage::startEnabled() const { return start_->isEnabled(); }

// Redraws the page from selection_. The group cards and the count row are rebuilt whole, while the
// labels and buttons of the frame only get new texts and states.
void PracticeSelectionPage::rebuild() {
  const PracticeSelection& s = *selection_;
  summary_->setText(QStringLiteral("🧠 已选 %1 / %2 个专题\n当前已选知识池储备 %3 道自编练习题").arg(s.selected().size()).arg(s.allTopicsCount()).arg(s.poolSize()));
  selectAll_->setText(s.allSelected() ? QStringLiteral("清空全选") : QStringLiteral("一键全选"));

  clearLayout(groups_);
  for (const NeuroLabQuizSystemGroup& g : s.groups()) {
    auto* card = new Card(groups_->parentWidget());
    auto* cv = new QVBoxLayout(card);
    cv->setContentsMargins(14, 12, 14, 12);
    cv->setSpacing(6);
    auto* head = new QHBoxLayout();
    head->addWidget(makeColoredLabel(QStringLiteral("● ") + g.name, 15, 700, g.color, card, false));
    // The caption depends on all topics of the group being ticked, the highlight on at least one:
    // with 2 of 5 ticked the chip is highlighted and still offers to select the group.
    auto* pill = new ChoiceChip(s.groupAllSelected(g) ? QStringLiteral("取消本类") : QStringLiteral("全选本类"), {}, {}, card);
    pill->setAccent(g.color);
    pill->setSelected(s.groupAnySelected(g));
    // The id is copied so that the handler does not hold on to the loop's reference.
    const QString gid = g.id;
    connect(pill, &QAbstractButton::clicked, this, [this, gid] {
      selection_->toggleGroup(gid);
      rebuild();
    });
    head->addWidget(pill);
    head->addStretch(1);
    cv->addLayout(head);
    auto* subtitle = makeLabel(QStringLiteral("%1 个核心专题 · 题库储备 %2 题").arg(g.topics.size()).arg(g.totalQuestions()), 12, 400, card);
    kit::followTextColor(subtitle, [](const kit::KitStyle& st) { return st.colors.textCaption; });
    cv->addWidget(subtitle);
    for (const NeuroLabQuizTopicItem& t : g.topics) {
      auto* row = new QHBoxLayout();
      auto* box = new QCheckBox(t.name, card);
      box->setObjectName(QStringLiteral("topic_") + t.id);
      // The tick is set before the signal is connected; the other way round, filling in the page
      // would itself call setTopic() and queue another rebuild.
      box->setChecked(s.selected().contains(t.id));
      box->setFont(kit::kitFont(13.5, box->isChecked() ? 700 : 400));
      const QString tid = t.id;
      connect(box, &QCheckBox::toggled, this, [this, tid](bool on) {
        selection_->setTopic(tid, on);
        // The rebuild is queued because it clears the very check box that is sending this signal;
        // it runs once control is back in the event loop.
        QMetaObject::invokeMethod(this, [this] { rebuild(); }, Qt::QueuedConnection);
      });
      row->addWidget(box);
      auto* description = makeLabel(t.description, 11.5, 400, card, false);
      description->setMaximumWidth(420);
      // The text is cut to the label's maximum width of 420 px. That needs the label's own font,
      // so the label is made first and its text replaced.
      description->setText(QFontMetrics(description->font()).elidedText(t.description, Qt::ElideRight, 420));
      kit::followTextColor(description, [](const kit::KitStyle& st) { return st.colors.textCaption; });
      row->addWidget(description, 1);
      row->addWidget(makeColoredLabel(QStringLiteral("储备 %1 题").arg(t.questionCount), 11.5, 600, g.color, card, false));
      cv->addLayout(row);
    }
    groups_->addWidget(card);
    card->show();
  }

  // The count row is a layout nested in counts_, so clearLayout() must go down into child layouts,
  // or the old chips would stay on the page.
  clearLayout(counts_);
  auto* countRow = new QHBoxLayout();
  // Collects the row's new widgets so that they can be shown together at the end, when the row
  // already has its place in counts_.
  std::vector<QWidget*> fresh;
  auto* countLabel = makeLabel(QStringLiteral("本次出题量："), 13, 600, this, false);
  countRow->addWidget(countLabel);
  fresh.push_back(countLabel);
  for (const PracticeSelection::Preset& p : s.presets()) {
    auto* chip = new ChoiceChip(QStringLiteral("%1 题").arg(p.value), {}, {}, this);
    chip->setSelected(p.selected);
    chip->setEnabled(p.enabled);
    const int value = p.value;
    connect(chip, &QAbstractButton::clicked, this, [this, value] {
      selection_->setDesiredCount(value);
      rebuild();
    });
    countRow->addWidget(chip);
    fresh.push_back(chip);
  }
  const int pool = s.poolSize();
  auto* all = new ChoiceChip(QStringLiteral("全部 (%1题)").arg(pool), {}, {}, this);
  // Without the test for pool > 0, an empty pool with a count of 0 would show this chip as
  // selected.
  all->setSelected(pool > 0 && s.desiredCount() == pool);
  all->setEnabled(pool > 0);
  // The pool size is read at the click and not captured.
  connect(all, &QAbstractButton::clicked, this, [this] {
    selection_->setDesiredCount(selection_->poolSize());
    rebuild();
  });
  countRow->addWidget(all);
  fresh.push_back(all);
  countRow->addStretch(1);
  auto* minus = new QPushButton(QStringLiteral("−"), this);
  minus->setObjectName(QStringLiteral("countMinus"));
  // Lowering is possible from 2 up, so a count of 1 stays; raising stops at the pool, so with 8
  // questions and a count of 8 the plus button is off.
  minus->setEnabled(s.desiredCount() >= 2);
  connect(minus, &QPushButton::clicked, this, [this] {
    selection_->decrement();
    rebuild();
  });
  auto* plus = new QPushButton(QStringLiteral("+"), this);
  plus->setObjectName(QStringLiteral("countPlus"));
  plus->setEnabled(s.desiredCount() < pool);
  connect(plus, &QPushButton::clicked, this, [this] {
    selection_->increment();
    rebuild();
  });
  countRow->addWidget(minus);
  auto* count = makeColoredLabel(QString::number(s.desiredCount()), 15, 700, kit::styleFor(this).colors.primary, this, false);
  countRow->addWidget(count);
  countRow->addWidget(plus);
  counts_->addLayout(countRow);
  fresh.insert(fresh.end(), {minus, count, plus});
  for (QWidget* w : fresh) w->show();

  planned_->setText(QStringLiteral("已设定抽题 %1 题\n来自 %2 个专题 (知识池共 %3 题)").arg(s.desiredCount()).arg(s.selected().size()).arg(pool));
  start_->setText(QStringLiteral("▶ 开始做题 (%1题)").arg(s.desiredCount()));
  // Whether a start is possible is decided by the selection alone; start() still checks the pool,
  // since it can be called without the button.
  start_->setEnabled(s.canStart());
}

}  // namespace hz::neurolab::ui
