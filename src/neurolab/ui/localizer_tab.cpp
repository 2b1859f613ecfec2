/*
 * Presents a case with its key signs and lets the user work out the lesion site through a series
 * of choices, then judges the answer. The session holds the case, the choices and the verdict;
 * each action changes the session and then calls rebuild(), which copies its state to the widgets.
 * The choice chips are made once in the constructor, because the steps are derived from the whole
 * case list and not from the current case.
 */
#include "kit/ui/widget_style.h"
#include "neurolab/core/neurolab_service.h"
#include "neurolab/ui/tabs.h"
#include "neurolab/ui/views.h"

#include <QBoxLayout>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>

namespace hz::neurolab::ui {

// The initialisers depend on one another: steps_ reads the cases out of session_, so session_ must
// be declared first. Without a service the built-in localizerCases() are used.
LocalizerTab::LocalizerTab(NeuroLabService* service, QWidget* parent)
    : QWidget(parent), service_(service), session_(service ? service->localizerCaseList() : localizerCases()),
      steps_(localizerStepsFor(session_.cases())) {
  QWidget* body = scrollBody(this);
  auto* v = static_cast<QVBoxLayout*>(body->layout());
  head_ = addStepHead(v, body, QStringLiteral("题"), [this] { goBack(); }, [this] { goForward(); });

  auto* caseCard = new Card(body);
  auto* cv = new QVBoxLayout(caseCard);
  cv->setContentsMargins(14, 12, 14, 12);
  cv->setSpacing(8);
  caseTitle_ = makeColoredLabel(QString(), 13, 700, kit::styleFor(this).colors.primary, caseCard);
  // The colour is worked out again when the theme changes, against the background the label then
  // has.
  kit::followTextColor(caseTitle_, [this](const kit::KitStyle& s) { return kit::readableTextOn(caseTitle_, s.colors.primary); });
  cv->addWidget(caseTitle_);
  history_ = makeLabel(QString(), 13.5, 400, caseCard);
  cv->addWidget(history_);
  cv->addWidget(makeLabel(QStringLiteral("🔍 关键神经查体体征："), 13, 700, caseCard));
  signs_ = makeColoredLabel(QString(), 12.5, 700, kit::styleFor(this).colors.danger, caseCard);
  cv->addWidget(signs_);
  fields_ = new BinocularFieldView(100, caseCard);
  cv->addWidget(fields_);
  v->addWidget(caseCard);

  auto* tree = new Card(body);
  auto* tv = new QVBoxLayout(tree);
  tv->setContentsMargins(14, 12, 14, 12);
  tv->setSpacing(6);
  tv->addWidget(makeLabel(QStringLiteral("🎯 神经定位推断决策树 (逐层选择)："), 14, 700, tree));
  const auto& steps = steps_;
  for (size_t i = 0; i < steps.size(); ++i) {
    tv->addWidget(makeLabel(steps[i].header, 13, 700, tree));
    auto* sub = makeLabel(steps[i].subHeader, 11.5, 400, tree);
    kit::followTextColor(sub, [](const kit::KitStyle& s) { return s.colors.textCaption; });
    tv->addWidget(sub);
    // A long list of structures wraps into rows, where one scrolling row would hide most of it.
    const bool wrap = steps[i].choices.size() > 8;
    QBoxLayout* row = wrap ? nullptr : sideScrollRow(tv, tree);
    auto* grid = wrap ? new QGridLayout() : nullptr;
    if (grid) {
      grid->setSpacing(6);
      tv->addLayout(grid);
    }
    std::vector<ChoiceChip*> chips;
    for (const LocalizerChoice& c : steps[i].choices) {
      auto* chip = new ChoiceChip(c.label, {}, {}, tree);
      const int step = static_cast<int>(i);
      const QString value = c.value;
      connect(chip, &QAbstractButton::clicked, this, [this, step, value] { choose(step, value); });
      // The cell comes from the number of chips made so far, four to a row, so it must be computed
      // before push_back. With 9 choices, chips 0 to 3 fill row 0, 4 to 7 fill row 1, and chip 8
      // starts row 2.
      if (grid) grid->addWidget(chip, static_cast<int>(chips.size()) / 4, static_cast<int>(chips.size()) % 4);
      else row->addWidget(chip);
      chips.push_back(chip);
    }
    if (row) {
      row->addStretch(1);
      fitSideRow(row);
    }
    // Keeps the chips in the same order as the steps and their choices; rebuild() relies on
    // stepChips_[i][k] belonging to steps_[i].choices[k].
    stepChips_.push_back(chips);
  }
  v->addWidget(tree);

  submit_ = new QPushButton(QStringLiteral("✔ 提交定位推导诊断"), body);
  submit_->setMinimumHeight(48);
  connect(submit_, &QPushButton::clicked, this, [this] { submit(); });
  v->addWidget(submit_);

  verdict_ = new Card(body);
  auto* vv = new QVBoxLayout(verdict_);
  vv->setContentsMargins(14, 12, 14, 12);
  verdictTitle_ = makeLabel(QString(), 16, 700, verdict_);
  // Reads the result when it runs, not when it is set up, so a theme change after a submission
  // picks the tone of the latest verdict.
  kit::followTextColor(verdictTitle_, [this](const kit::KitStyle& s) {
    const QColor tone = session_.lastResultRight() ? s.colors.success : s.colors.danger;
    return kit::readableOn(tone, Card::tintedFill(tone, s));
  });
  vv->addWidget(verdictTitle_);
  verdictBody_ = makeLabel(QString(), 13, 400, verdict_);
  verdictBody_->setTextInteractionFlags(Qt::TextSelectableByMouse);
  vv->addWidget(verdictBody_);
  auto* again = new QPushButton(QStringLiteral("⟲ 重新推导这道题"), verdict_);
  again->setFlat(true);
  connect(again, &QPushButton::clicked, this, [this] { reset(); });
  vv->addWidget(again, 0, Qt::AlignRight);
  v->addWidget(verdict_);
  v->addStretch(1);
  rebuild();
}

void LocalizerTab::choose(int step, const QString& value) {
  session_.choose(step, value);
  rebuild();
}

// An empty result means that the session did not accept the submission, and nothing is shown or
// recorded. Otherwise right and wrong attempts alike are reported under the case's id, after the
// page has been updated.
void LocalizerTab::submit() {
  const std::optional<bool> right = session_.submit();
  if (!right) return;
  const QString id = session_.currentCase().id;
  rebuild();
  if (service_) service_->recordQuizAttempt(*right, id);
}

void LocalizerTab::reset() {
  session_.reset();
  rebuild();
}

void LocalizerTab::goBack() {
  session_.goBack();
  rebuild();
}

void LocalizerTab::goForward() {
  session_.goForward();
  rebuild();
}

QString LocalizerTab::headerText() const { return head_.header->text(); }
QString LocalizerTab::verdictText() const { return verdict_->isHidden() ? QString() : verdictTitle_->text(); }
bool LocalizerTab::fieldsShown() const { return !fields_->isHidden(); }
bool LocalizerTab::submitEnabled() const { return !submit_->isHidden() && submit_->isEnabled(); }

// Sets every part that depends on the session, so callers need not know which widgets their change
// affects.
void LocalizerTab::rebuild() {
  const NeuroLocalizerQuestion& q = session_.currentCase();
  head_.header->setText(session_.headerText());
  head_.back->setEnabled(session_.canGoBack());
  head_.forward->setEnabled(session_.canGoForward());
  caseTitle_->setText(q.title);
  history_->setText(q.history);
  QStringList signs;
  for (const QString& s : q.keySigns) signs << QStringLiteral("+ ") + s;
  signs_->setText(signs.join(QLatin1Char('\n')));
  // The field charts are for cases with visual signs. They are simulated from the case's correct
  // site, not from the user's choices, since they serve as a finding to reason from.
  const bool visual = caseShowsVisualFields(q);
  fields_->setVisible(visual);
  if (visual) {
    const VisualFieldDefectResult& d = simulateVisualDefect(q.answerSiteId);
    fields_->setFields(d.leftEye, d.rightEye, QStringLiteral("患者双眼客观视野检查结果 (Perimetry)"), QStringLiteral("请观察左右眼盲区分布，结合神经解剖交叉定位"));
  }
  const auto& steps = steps_;
  for (size_t i = 0; i < steps.size(); ++i)
    for (size_t k = 0; k < steps[i].choices.size(); ++k) {
      stepChips_[i][k]->setSelected(session_.choice(static_cast<int>(i)) == steps[i].choices[k].value);
      // The choices are locked while the session counts as submitted, so the marked chips stay the
      // ones that were judged.
      stepChips_[i][k]->setEnabled(!session_.submitted());
    }
  submit_->setVisible(!session_.submitted());
  submit_->setEnabled(session_.canSubmit());
  verdict_->setVisible(session_.submitted());
  if (session_.submitted()) {
    const bool right = session_.lastResultRight();
    verdictTitle_->setText(right ? QStringLiteral("🎉 定位推断完全正确！") : QStringLiteral("❌ 定位有偏差，请复盘解剖规律"));
    const QColor c = right ? kit::styleFor(this).colors.success : kit::styleFor(this).colors.danger;
    // The cast holds because the constructor creates verdict_ as a Card. The tint and title colour
    // are set here because a new verdict can arrive without a theme change.
    static_cast<Card*>(verdict_)->setTint(c);
    kit::setTextColor(verdictTitle_, kit::readableOn(c, Card::tintedFill(c, kit::styleFor(this))));  // and after a theme change, above
    // The empty strings become blank lines once joined, setting the conclusion, the explanation
    // and the principles apart.
    QStringList body{session_.conclusionText(), QString(), q.explanation, QString(), QStringLiteral("📚 核心推导原则：")};
    for (const QString& p : q.principles) body << QStringLiteral("• ") + p;
    verdictBody_->setText(body.join(QLatin1Char('\n')));
  }
}

}  // namespace hz::neurolab::ui
