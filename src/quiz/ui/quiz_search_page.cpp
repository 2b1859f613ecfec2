/*
 * Turns the text of one field into a list of result rows and shows it as one of four stacked
 * views. Submitting or clearing the field leads to performSearch, which sets results_ and two
 * flags, rebuilds the rows and calls refreshView. The view is derived from those three members
 * through state(), so code that changes them has to call refreshView afterwards. The search is a
 * plain blocking call within the handler. A tapped row passes its own copy of the question on to
 * the player as a set of one.
 */
#include "quiz/ui/quiz_search_page.h"

#include "base/log.h"
#include "engine/ui/navigator.h"
#include "kit/ui/box_look.h"
#include "kit/ui/kit_paint.h"
#include "kit/ui/tap_card.h"
#include "kit/ui/fit_text.h"
#include "kit/ui/glass_text_field.h"
#include "quiz/core/quiz_service.h"
#include "quiz/ui/quiz_pages.h"
#include "seams/core/not_available.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QScrollArea>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace hz::quiz {


namespace {

QLabel* searchCentredLabel(const QString& text, const char* name, QWidget* parent) {
  auto* l = kit::sizedLabel(text, 14, false, parent);
  l->setObjectName(QLatin1String(name));
  l->setAlignment(Qt::AlignCenter);
  return l;
}

// A line of text that wraps to two lines at most and ends in "…".
kit::AdaptiveTitleText* searchTwoLines(const QString& text, int weight, double size, const char* name, QWidget* parent) {
  auto* t = new kit::AdaptiveTitleText(text, size, weight, 2, 1.0, parent);
  t->setObjectName(QLatin1String(name));
  // Ignoring the text's own width lets a row be narrower than a long stem, which would otherwise
  // widen the list. Height-for-width makes the layout ask for the height at the width really
  // given, as wrapped text needs.
  QSizePolicy p(QSizePolicy::Ignored, QSizePolicy::Preferred);
  p.setHeightForWidth(true);
  t->setSizePolicy(p);
  return t;
}

}  // namespace

// The pointers in deps are kept, not owned: the question service and the pages table must outlive
// this page.
QuizSearchPage::QuizSearchPage(Deps deps, QWidget* parent) : QWidget(parent), deps_(std::move(deps)) {
  setObjectName(QStringLiteral("QuizSearchPage"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);

  auto* bar = new QHBoxLayout();
  bar->setContentsMargins(8, 8, 12, 8);
  auto* back = new QToolButton(this);
  back->setObjectName(QStringLiteral("quizSearchBack"));
  back->setText(QStringLiteral("‹"));
  back->setToolTip(QStringLiteral("返回"));
  connect(back, &QToolButton::clicked, this, [this] { engine::ui::Navigator::popIfTop(this); });
  kit::useFlatTextButton(back);
  back->setFont(kit::kitFont(16));
  auto* clear = new QToolButton();
  clear->setObjectName(QStringLiteral("quizSearchClear"));
  clear->setText(QStringLiteral("✕"));
  clear->setToolTip(QStringLiteral("清除"));
  clear->setAutoRaise(true);
  connect(clear, &QToolButton::clicked, this, [this] { clearSearch(); });
  kit::GlassTextFieldOptions o;
  o.hintText = QStringLiteral("搜索题干或选项...");
  o.prefixIcon = kit::KitIcon::Search;
  o.suffix = clear;
  o.maxLines = 1;
  o.autofocus = false;
  // The submitted text is ignored because performSearch reads the field itself, so submitting and
  // clearing share one path.
  o.onSubmitted = [this](const QString&) { performSearch(); };
  field_ = new kit::AppGlassTextField(o, this);
  field_->setObjectName(QStringLiteral("quizSearchField"));
  bar->addWidget(back);
  bar->addWidget(field_, 1);
  column->addLayout(bar);

  stack_ = new QStackedWidget(this);
  prompt_ = searchCentredLabel(QStringLiteral("输入关键词即可搜索题库"), "quizSearchPrompt", stack_);
  loadingView_ = searchCentredLabel(QStringLiteral("搜索中…"), "quizSearchLoading", stack_);
  empty_ = searchCentredLabel(QStringLiteral("未找到相关题目"), "quizSearchEmpty", stack_);
  auto* scroll = new QScrollArea(stack_);
  scroll->setObjectName(QStringLiteral("quizSearchResults"));
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  list_ = new QWidget(scroll);
  listLayout_ = new QVBoxLayout(list_);
  listLayout_->setContentsMargins(0, 8, 0, 8);
  listLayout_->setSpacing(0);
  scroll->setWidget(list_);
  // The order matters: the scroll area comes last and so gets index 3, which refreshView uses to
  // show the results. The cast gives the braced list a single element type.
  for (QWidget* w : {prompt_, loadingView_, empty_, static_cast<QWidget*>(scroll)}) stack_->addWidget(w);
  column->addWidget(stack_, 1);
  kit::useTransparentScroll(scroll);
  refreshView();
}

void QuizSearchPage::paintEvent(QPaintEvent*) { QPainter(this).fillRect(rect(), palette().window()); }

// Loading wins over the rest. hasSearched_ tells an empty list before the first search (Prompt)
// from one that a search left empty (NoResults).
QuizSearchPage::State QuizSearchPage::state() const {
  if (loading_) return State::Loading;
  if (!hasSearched_) return State::Prompt;
  return results_.empty() ? State::NoResults : State::Results;
}

void QuizSearchPage::refreshView() {
  switch (state()) {
    case State::Prompt: stack_->setCurrentWidget(prompt_); break;
    case State::Loading: stack_->setCurrentWidget(loadingView_); break;
    case State::NoResults: stack_->setCurrentWidget(empty_); break;
    // The scroll area has no member of its own; 3 is its place in the order the constructor added
    // the views.
    case State::Results: stack_->setCurrentIndex(3); break;
  }
}

// Options A "4" and B "5" give "A. 4  B. 5", with two spaces between options; a question without
// options gives an empty string.
QString QuizSearchPage::optionsLine(const QuizQuestion& question) {
  QStringList parts;
  for (const QuizOption& o : question.options) parts << o.label + QStringLiteral(". ") + o.text;
  return parts.join(QStringLiteral("  "));
}

// Emptying the field first sends performSearch down its empty-text branch, which drops the results
// and returns to the prompt.
void QuizSearchPage::clearSearch() {
  field_->setText(QString());
  performSearch();
}

void QuizSearchPage::performSearch() {
  const QString text = field_->text().trimmed();
  if (text.isEmpty()) {
    results_.clear();
    hasSearched_ = false;
    rebuildRows();
    refreshView();
    Q_EMIT searched();
    return;
  }
  loading_ = true;
  // Set before the search runs, so a first search that throws ends in NoResults, not in Prompt.
  hasSearched_ = true;
  refreshView();
  try {
    if (deps_.quiz) {
      // results_ is assigned only once the call has returned, so after an exception the old
      // results and the old rows still belong together.
      results_ = deps_.quiz->searchQuestions(text);
      rebuildRows();
    }
  } catch (const std::exception& e) {
    // The earlier results stay.
    base::logLine(QStringLiteral("Search error: ") + QString::fromUtf8(e.what()));
  }
  // Reached after a logged failure as well; otherwise state() would go on reporting Loading.
  loading_ = false;
  refreshView();
  Q_EMIT searched();
}

void QuizSearchPage::rebuildRows() {
  // Emptied first, so rows() never hands out widgets that are about to be deleted.
  rows_.clear();
  while (QLayoutItem* item = listLayout_->takeAt(0)) {
    // Taking an item from a layout does not free its widget, so widget and item are disposed of
    // separately. deleteLater lets a row finish an event it may still be handling.
    if (QWidget* w = item->widget()) w->deleteLater();
    delete item;
  }
  bool first = true;
  for (const QuizQuestion& q : results_) {
    // A divider goes before each row but the first: three results get two dividers.
    if (!first) {
      auto* divider = new QFrame(list_);
      divider->setFrameShape(QFrame::HLine);
      divider->setFixedHeight(1);
      listLayout_->addWidget(divider);
    }
    first = false;
    // The lambda owns a copy of q, so a tap does not depend on results_, which the next search
    // replaces.
    auto* row = new kit::TapCard([this, q] { openQuestion(q); }, list_);
    row->setObjectName(QStringLiteral("quizSearchRow"));
    kit::useBoxLook(row, kit::BoxLook{});
    auto* v = new QVBoxLayout(row);
    v->setContentsMargins(16, 10, 16, 10);
    v->setSpacing(4);
    v->addWidget(searchTwoLines(q.questionText, 700, 15, "quizSearchRowQuestion", row));
    v->addWidget(searchTwoLines(optionsLine(q), 400, 12, "quizSearchRowOptions", row));
    listLayout_->addWidget(row);
    rows_ << row;
  }
  // Keeps a short list at the top. This item has no widget, which is one reason the clearing loop
  // tests for null.
  listLayout_->addStretch(1);
}

// Needs both the pages table and its openPlayer function; without either it only shows a notice,
// if a toast function was given.
void QuizSearchPage::openQuestion(const QuizQuestion& question) {
  if (!deps_.pages || !deps_.pages->openPlayer) {
    if (deps_.toast) deps_.toast(seams::notAvailableYet(QStringLiteral("搜索结果详情")), kit::ToastKind::Normal);
    return;
  }
  QuizPlayerArgs args;
  args.questions = {question};
  args.title = QStringLiteral("搜索结果详情");
  args.initialIndex = 0;
  args.examMinutes = 60;
  deps_.pages->openPlayer(this, std::move(args));
}

}  // namespace hz::quiz
