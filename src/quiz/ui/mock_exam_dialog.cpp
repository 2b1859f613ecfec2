/*
 * Lets the user configure a mock exam, generates it and hands it to the player. The dialog keeps
 * its state in three values (system, question count, generating flag), and refreshConfig redraws
 * the view from them after each change. startExam passes copies of what it needs to the static
 * coroutine run, which may finish after the dialog is gone. For that reason run reaches the dialog
 * only through a QPointer and checks isShown before touching it. showMockExamDialog wraps the card
 * in a glass route and ends when that route closes.
 */
#include "quiz/ui/mock_exam_dialog.h"

#include "base/json.h"
#include "kit/ui/box_look.h"
#include "kit/ui/glass_dialog.h"
#include "kit/ui/glass_dropdown.h"
#include "kit/ui/kit_paint.h"
#include "kit/ui/tap_card.h"
#include "kit/ui/widget_style.h"
#include "quiz/core/mock_exam.h"
#include "quiz/core/quiz_service.h"
#include "seams/core/not_available.h"

#include <QLabel>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

#include <cmath>
#include <stdexcept>

namespace hz::quiz {

namespace {

// Text wraps by default so that long lines fit the card's limited width; callers pass false for
// glyphs and short names that should stay on one line.
QLabel* examLabel(const QString& text, int pixelSize, bool bold, QWidget* parent, bool wrap = true) {
  QLabel* l = kit::sizedLabel(text, pixelSize, bold, parent);
  l->setWordWrap(wrap);
  return l;
}

// Three dots bouncing one after the other, one cycle every 1400 ms.
class ExamBouncingDots : public QWidget {
 public:
  ExamBouncingDots(QColor color, QWidget* parent) : QWidget(parent), color_(color) {
    setFixedSize(36 * 2, 36);
    auto* timer = new QTimer(this);
    timer->setInterval(40);
    connect(timer, &QTimer::timeout, this, [this] {
      // Each 40 ms tick advances the phase by 40/1400, about 0.029, so 35 ticks make one cycle;
      // fmod keeps the phase below 1.
      phase_ = std::fmod(phase_ + 40.0 / 1400.0, 1.0);
      update();
    });
    timer->start();
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(color_);
    const double r = 36 / 6.0;
    for (int i = 0; i < 3; ++i) {
      // Each dot runs 0.16 of a cycle (224 ms) behind the one to its left. Adding 1 keeps the fmod
      // argument positive: at phase 0 the third dot gets 1 - 0.32 = 0.68, not -0.32.
      const double t = std::fmod(phase_ + 1.0 - i * 0.16, 1.0);
      // A dot swells during the first 40% of its cycle and rests for the remainder. At t = 0.2 the
      // sine peaks at 1 and the radius is the full 6 px; at rest it is 0.4 * 6 = 2.4 px.
      const double scale = t < 0.4 ? std::sin(t / 0.4 * M_PI) : 0.0;
      const double rr = r * (0.4 + 0.6 * scale);
      p.drawEllipse(QPointF(width() / 2.0 + (i - 1) * r * 3, height() / 2.0), rr, rr);
    }
  }

 private:
  QColor color_;
  double phase_ = 0;
};

const QString kExamFailurePrefix = QStringLiteral("组卷失败: ");

}  // namespace

MockExamDialog::MockExamDialog(MockExamDeps deps, QWidget* from, QWidget* parent)
    : QWidget(parent), deps_(std::move(deps)), from_(from), system_(examSystems().front()) {
  setObjectName(QStringLiteral("mockExamDialog"));
  setMaximumWidth(520);
  auto* v = new QVBoxLayout(this);
  v->setContentsMargins(24, 20, 24, 20);
  views_ = new QStackedWidget(this);
  // The order of these two calls fixes the stack indexes that refreshConfig relies on: 0 for the
  // configuration, 1 for the generating view.
  views_->addWidget(buildConfigView());
  views_->addWidget(buildGeneratingView());
  v->addWidget(views_);
  // Has to come after both views are built, because it writes to the labels, cards and start
  // button they create.
  refreshConfig();
}

QWidget* MockExamDialog::buildConfigView() {
  auto* view = new QWidget(this);
  view->setObjectName(QStringLiteral("mockExamConfig"));
  auto* v = new QVBoxLayout(view);
  v->setContentsMargins(0, 0, 0, 0);
  v->setSpacing(12);

  auto* header = new QHBoxLayout();
  header->addWidget(examLabel(QStringLiteral("📝"), 26, false, view, false));
  auto* titles = new QVBoxLayout();
  titles->addWidget(examLabel(QStringLiteral("国家执业医师 · 全真模考"), 18, true, view));
  titles->addWidget(examLabel(QStringLiteral("AI 基于国家机考大纲原创命制 · 结构化全真考场"), 12, false, view));
  header->addLayout(titles, 1);
  close_ = new QPushButton(QStringLiteral("✕"), view);
  close_->setObjectName(QStringLiteral("mockExamClose"));
  close_->setFlat(true);
  close_->setCursor(Qt::PointingHandCursor);
  connect(close_, &QPushButton::clicked, this, &MockExamDialog::closeRequested);
  header->addWidget(close_, 0, Qt::AlignTop);
  v->addLayout(header);

  v->addWidget(examLabel(QStringLiteral("考查系统与专科"), 13, true, view));
  auto* trigger = new QWidget(view);
  auto* th = new QHBoxLayout(trigger);
  th->setContentsMargins(12, 8, 12, 8);
  systemLabel_ = examLabel(system_, 14, true, trigger, false);
  systemLabel_->setObjectName(QStringLiteral("mockExamSystem"));
  th->addWidget(systemLabel_, 1);
  th->addWidget(examLabel(QStringLiteral("⌄"), 14, false, trigger, false));
  // Each system name serves as both value and caption, so the value the dropdown reports can go
  // straight to setSelectedSystem.
  QList<kit::GlassDropdownItem> items;
  for (const QString& s : examSystems()) items.push_back({s, s, std::nullopt, std::nullopt, std::nullopt});
  kit::GlassDropdownOptions options;
  options.matchButtonWidth = true;
  dropdown_ = new kit::GlassDropdownButton(items, system_, trigger, std::nullopt, options, view);
  dropdown_->setObjectName(QStringLiteral("mockExamSystems"));
  connect(dropdown_, &kit::GlassDropdownButton::changed, this,
          [this](const QVariant& value) { setSelectedSystem(value.toString()); });
  v->addWidget(dropdown_);

  v->addWidget(examLabel(QStringLiteral("试卷规格与时长"), 13, true, view));
  auto* sizes = new QHBoxLayout();
  // Matched by position with kExamSizes in the loop below, so a size added there needs a caption
  // here, or the index runs past the array.
  const QString captions[] = {QStringLiteral("考点速测"), QStringLiteral("系统冲刺"), QStringLiteral("标准单元卷")};
  int i = 0;
  for (int size : kExamSizes) sizes->addWidget(buildCountCard(size, QStringLiteral("%1 题").arg(size), captions[i++]));
  v->addLayout(sizes);

  start_ = new QPushButton(view);
  start_->setObjectName(QStringLiteral("mockExamStart"));
  start_->setCursor(Qt::PointingHandCursor);
  kit::useFilledButton(start_, [](const kit::KitStyle& st) { return st.colors.primary; }, 12, QMargins(10, 10, 10, 10));
  kit::setFontWeight(start_, QFont::DemiBold);
  connect(start_, &QPushButton::clicked, this, &MockExamDialog::startExam);
  v->addWidget(start_);
  return view;
}

QWidget* MockExamDialog::buildCountCard(int count, const QString& label, const QString& caption) {
  // The card starts as a child of the dialog; Qt moves it to the configuration view once the row
  // holding it is added to that view's layout.
  auto* card = new kit::TapCard([this, count] { setQuestionCount(count); }, this);
  card->setObjectName(QStringLiteral("mockExamSize_%1").arg(count));
  auto* v = new QVBoxLayout(card);
  auto* l = examLabel(label, 15, true, card, false);
  // refreshConfig finds this label by its object name to recolour it, so the two strings must stay
  // the same.
  l->setObjectName(QStringLiteral("mockExamSizeLabel"));
  l->setAlignment(Qt::AlignCenter);
  auto* cap = examLabel(caption, 11, false, card, false);
  cap->setAlignment(Qt::AlignCenter);
  v->addWidget(l);
  v->addWidget(cap);
  sizeCards_.emplace_back(count, card);
  return card;
}

QWidget* MockExamDialog::buildGeneratingView() {
  const kit::KitColors c = kit::styleFor(this).colors;
  auto* view = new QWidget(this);
  view->setObjectName(QStringLiteral("mockExamGenerating"));
  auto* v = new QVBoxLayout(view);
  v->setSpacing(14);
  v->addWidget(new ExamBouncingDots(c.primary, view), 0, Qt::AlignHCenter);
  auto* title = examLabel(QStringLiteral("国家执考 AI 考官正在命题中"), 17, true, view);
  title->setAlignment(Qt::AlignCenter);
  v->addWidget(title);
  progressLabel_ = examLabel(QString(), 13, false, view);
  progressLabel_->setObjectName(QStringLiteral("mockExamProgressLabel"));
  progressLabel_->setAlignment(Qt::AlignCenter);
  v->addWidget(progressLabel_);
  bar_ = new QProgressBar(view);
  bar_->setObjectName(QStringLiteral("mockExamProgress"));
  bar_->setFixedHeight(6);
  bar_->setTextVisible(false);
  // Hidden until setProgress reports a batch count, since there is nothing to measure before that.
  bar_->setVisible(false);
  v->addWidget(bar_);
  auto* foot = examLabel(QStringLiteral("严格依据机考标准参数化生成 A1/A2 题型，请稍候…"), 11, false, view);
  foot->setAlignment(Qt::AlignCenter);
  v->addWidget(foot);
  return view;
}

QWidget* MockExamDialog::sizeCard(int count) const {
  for (const auto& [n, card] : sizeCards_)
    if (n == count) return card;
  return nullptr;
}

// Names outside examSystems() are ignored, so system_ is always one of the listed systems. The
// value is also written back to the dropdown, which keeps it in step when the call comes from code
// and not from the user.
void MockExamDialog::setSelectedSystem(const QString& system) {
  if (!examSystems().contains(system)) return;
  system_ = system;
  dropdown_->setValue(system);
  refreshConfig();
}

void MockExamDialog::setQuestionCount(int count) {
  count_ = count;
  refreshConfig();
}

// Derives the whole view from system_, count_ and generating_, so it can be called after any
// change and as often as needed. Both the chosen and the unchosen look are set in full, because a
// card that loses the selection must also lose its tint and thick border.
void MockExamDialog::refreshConfig() {
  systemLabel_->setText(system_);
  for (const auto& [n, card] : sizeCards_) {
    const bool chosen = n == count_;
    card->setProperty("selected", chosen);
    kit::BoxLook look;
    look.radius = 12;
    if (chosen) {
      look.border = [](const kit::KitStyle& st) { return st.colors.primary; };
      look.borderWidth = 1.8;
      look.fill = [](const kit::KitStyle& st) { return kit::withAlpha(st.colors.primary, 0.08); };
    } else {
      look.border = [](const kit::KitStyle& st) { return st.colors.textFaint; };
    }
    kit::useBoxLook(card, look);
    if (auto* label = card->findChild<QLabel*>(QStringLiteral("mockExamSizeLabel")))
      kit::followTextColor(label, [label, chosen](const kit::KitStyle& st) {
        // The chosen card's number, on the card's tint.
        return chosen ? kit::readableTextOn(label, st.colors.primary, kit::withAlpha(st.colors.primary, 0.08)) : st.colors.text;
      });
  }
  // The minutes come from the same function that sets the player's time limit in run, so the
  // button promises the time the exam really gets.
  start_->setText(QStringLiteral("▶ 立即开始模考 (%1 分钟)").arg(examMinutesFor(count_)));
  views_->setCurrentIndex(generating_ ? 1 : 0);
}

void MockExamDialog::setProgress(int batch, int batches, const QString& label) {
  progressLabel_->setText(label);
  // A count below 1 leaves only the text: QProgressBar would show a range of 0 to 0 as an endless
  // busy indicator.
  bar_->setVisible(batches >= 1);
  if (batches >= 1) {
    // The range goes first because QProgressBar ignores a value outside its current range. Batch 2
    // of 5 then fills 40% of the bar.
    bar_->setRange(0, batches);
    bar_->setValue(batch);
  }
}

// Walks up the parents to the glass route that holds the card. A closing route can still exist for
// a while, so a live QPointer alone does not prove that the user still sees the dialog. A card
// placed outside any route counts as shown.
bool MockExamDialog::isShown() const {
  for (QWidget* w = parentWidget(); w; w = w->parentWidget())
    if (auto* route = qobject_cast<kit::GlassRoute*>(w)) return !route->isClosing();
  return true;
}

void MockExamDialog::startExam() {
  // A second click while a paper is being written must not start another one. The flag is set
  // before the work is spawned, so run can clear it again even if it starts at once.
  if (generating_) return;
  generating_ = true;
  refreshConfig();
  if (!deps_.spawn) return;
  deps_.spawn(run(QPointer<MockExamDialog>(this), deps_, from_, system_, count_));
}

// Static, with every parameter taken by value: the coroutine frame owns its copies, so nothing
// here depends on the dialog surviving the wait. Failures end up in `error` and are reported after
// the try block, whichever step threw.
base::Task<> MockExamDialog::run(QPointer<MockExamDialog> self, MockExamDeps deps, QPointer<QWidget> from,
                                 QString system, int count) {
  QString error;
  try {
    // Both the generator and the question bank are needed, as a paper that cannot be stored is not
    // worth generating. The dialog returns to its configuration view so that the user can go on.
    if (!deps.generate || !deps.quizzes) {
      if (self && self->isShown()) {
        self->generating_ = false;
        self->refreshConfig();
        if (deps.toast) deps.toast(seams::notAvailableYet(QStringLiteral("AI 命题")), kit::ToastKind::Normal);
      }
      co_return;
    }
    // Progress may arrive after the dialog has closed; the captured QPointer turns such calls into
    // no-ops.
    ai::ExamProgress progress = [self](int batch, int batches, const QString& label) {
      if (self && self->isShown()) self->setProgress(batch, batches, label);
    };
    const std::vector<base::Json> items = co_await deps.generate(count, progress, system);
    if (items.empty()) throw std::runtime_error("AI 命制试卷异常，未能获取题目");
    // Every item is read before anything is stored: a malformed one leaves no half paper.
    const ExamPaper paper = buildExamPaper(items, system, deps.now(), deps.newId);
    // Stored before the check below, so that a paper finished after closing is kept in the bank,
    // though no player opens for it.
    deps.quizzes->insertQuestions(paper.questions, paper.set);
    if (!self || !self->isShown()) co_return;
    // Closes the dialog before the player opens. From here on the steps use only the coroutine's
    // own copies, because the dialog may be on its way out.
    Q_EMIT self->closeRequested();
    if (deps.toast) deps.toast(QStringLiteral("🎉 执考全真考卷命制就绪，考场已为您开启！"), kit::ToastKind::Success);
    if (!deps.openPlayer) {
      if (deps.toast) deps.toast(seams::notAvailableYet(QStringLiteral("执考考场")), kit::ToastKind::Normal);
      co_return;
    }
    QuizPlayerArgs args;
    args.questions = paper.questions;
    args.title = paper.set.name;
    args.collectionId = paper.set.id;
    args.initialIndex = 0;
    args.readOnly = false;
    args.freshStart = true;
    args.workflowMode = false;
    args.examMode = true;
    args.examMinutes = examMinutesFor(count);
    // `from` is tracked by a QPointer, so the player gets null if that widget was destroyed during
    // the generation.
    deps.openPlayer(from.data(), std::move(args));
  } catch (const std::exception& e) {
    // what() is read as UTF-8 because the message thrown above for an empty result is Chinese text
    // that ends up in the toast.
    error = QString::fromUtf8(e.what());
  }
  // A failure is shown only to a user who is still waiting in the dialog; after closing it ends
  // silently. Otherwise the flag is cleared so that the start button works again.
  if (error.isEmpty() || !self || !self->isShown()) co_return;
  self->generating_ = false;
  self->refreshConfig();
  if (deps.toast) deps.toast(kExamFailurePrefix + error, kit::ToastKind::Error);
}

void MockExamDialog::paintEvent(QPaintEvent*) {
  QPainter p(this);
  kit::paintDialogCard(p, this, 20);
}

base::Task<> showMockExamDialog(QWidget* from, MockExamDeps deps) {
  kit::GlassDialogOptions options;
  options.maxWidth = 520;
  options.shadowRadius = 20;
  QPointer<QWidget> context(from);
  // Named before the wait: a temporary inside the awaited expression would not outlive it safely.
  kit::GlassDialogBuilder builder = [deps = std::move(deps), context](kit::GlassDialogRoute& route) -> QWidget* {
    // The route becomes the card's parent, which ties their lifetimes together and gives isShown
    // its starting point.
    auto* dialog = new MockExamDialog(deps, context.data(), &route);
    QPointer<kit::GlassDialogRoute> r(&route);
    // The card only asks to be closed, by its close button or after a finished paper; the route
    // does the closing. The QPointer covers a request that comes when the route is already gone.
    QObject::connect(dialog, &MockExamDialog::closeRequested, dialog, [r] {
      if (r) r->close();
    });
    return dialog;
  };
  co_await kit::showAppGlassDialog(from, std::move(builder), options);
}

}  // namespace hz::quiz
