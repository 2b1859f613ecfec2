/*
 * Plays one clinical case at a time: the user clicks examination chips to uncover findings,
 * submits, and then reads the review. The ClinicalSession holds what has been revealed and
 * submitted, while the widgets just mirror it. reveal(), submit() and reset() change the session
 * first and then call rebuild(), which redraws the parts that depend on progress. showCase()
 * replaces the session and fills the texts that stay fixed for a case before it calls rebuild()
 * too.
 */
#include "kit/ui/widget_style.h"
#include "neurolab/core/neurolab_service.h"
#include "neurolab/ui/tabs.h"
#include "neurolab/ui/views.h"

#include <QBoxLayout>
#include <QLabel>
#include <QPushButton>

namespace hz::neurolab::ui {

// Without a service the built-in clinicalCases() are used, so the tab also works alone. Members
// are initialised in declaration order, so cases_ has to be declared before session_, which starts
// from its first element. The list must hold at least one case.
ClinicalSimulatorTab::ClinicalSimulatorTab(NeuroLabService* service, QWidget* parent)
    : QWidget(parent),
      service_(service),
      cases_(service ? service->clinicalCaseList() : clinicalCases()),
      session_(cases_.front()) {
  QWidget* body = scrollBody(this);
  auto* v = static_cast<QVBoxLayout*>(body->layout());
  head_ = addStepHead(v, body, QStringLiteral("例"), [this] { goBack(); }, [this] { goForward(); });
  auto* caseCard = new Card(body);
  auto* cv = new QVBoxLayout(caseCard);
  cv->setContentsMargins(14, 12, 14, 12);
  cv->setSpacing(6);
  auto* top = new QHBoxLayout();
  top->addWidget(makeColoredLabel(QStringLiteral("急诊神经科接诊模拟"), 12, 700, kit::styleFor(this).colors.danger, caseCard, false));
  top->addStretch(1);
  counter_ = makeLabel(QString(), 12, 600, caseCard, false);
  top->addWidget(counter_);
  cv->addLayout(top);
  title_ = makeLabel(QString(), 15, 700, caseCard);
  patient_ = makeLabel(QString(), 13, 400, caseCard);
  complaint_ = makeColoredLabel(QString(), 13, 700, kit::styleFor(this).colors.danger, caseCard);
  history_ = makeLabel(QString(), 13, 400, caseCard);
  for (QLabel* l : {title_, patient_, complaint_, history_}) cv->addWidget(l);
  v->addWidget(caseCard);

  v->addWidget(makeLabel(QStringLiteral("🩺 点击进行神经查体项目 (逐步获取体征发现)："), 13.5, 700, body));
  auto* grid = new QVBoxLayout();
  grid->setSpacing(6);
  for (const NeuroExamItem& e : examItems()) {
    auto* chip = new ChoiceChip(e.name, {}, {}, body);
    // The id is stored on the chip so that rebuild() can ask the session about this chip without a
    // second table.
    chip->setProperty("examId", e.id);
    const QString id = e.id;
    connect(chip, &QAbstractButton::clicked, this, [this, id] { reveal(id); });
    grid->addWidget(chip, 0, Qt::AlignLeft);
    examChips_.push_back(chip);
  }
  v->addLayout(grid);
  recordsHead_ = makeLabel(QStringLiteral("📋 客观查体发现记录："), 13.5, 700, body);
  v->addWidget(recordsHead_);
  records_ = new QVBoxLayout();
  records_->setSpacing(6);
  v->addLayout(records_);
  submit_ = new QPushButton(QStringLiteral("➤ 完成查体并提交病例定位复盘"), body);
  submit_->setMinimumHeight(44);
  connect(submit_, &QPushButton::clicked, this, [this] { submit(); });
  v->addWidget(submit_);
  const QColor accent = kit::styleFor(this).colors.primary;
  review_ = new SectionBox(accent, QStringLiteral("📘 病例定位与病因深度复盘"), QString(), body);
  auto* again = new QPushButton(QStringLiteral("⟲ 重置重新练习该病例"), review_);
  again->setFlat(true);
  connect(again, &QPushButton::clicked, this, [this] { reset(); });
  static_cast<QVBoxLayout*>(review_->layout())->addWidget(again, 0, Qt::AlignRight);
  v->addWidget(review_);
  v->addStretch(1);
  // Has to come last, because it writes into the labels, chips and buttons made above.
  showCase(0);
}

void ClinicalSimulatorTab::showCase(int index) {
  // Stepping past either end lands on the end case: from index 0, goBack() passes -1 and gets 0;
  // with 5 cases, 5 becomes 4. A new session is built each time, so returning to a case starts it
  // afresh.
  index_ = std::clamp(index, 0, caseCount() - 1);
  session_ = ClinicalSession(cases_[static_cast<size_t>(index_)]);
  const ClinicalCase& c = session_.currentCase();
  head_.header->setText(headerText());
  head_.back->setEnabled(index_ > 0);
  head_.forward->setEnabled(index_ + 1 < caseCount());
  title_->setText(c.title);
  patient_->setText(QStringLiteral("👤 患者信息：") + c.patientInfo);
  complaint_->setText(QStringLiteral("🚨 主诉：") + c.chiefComplaint);
  history_->setText(QStringLiteral("📖 现病史：") + c.presentHistory);
  // The answer is written in while the box is still hidden; rebuild() reveals it once the session
  // counts as submitted.
  review_->setBody(QStringLiteral("🎯 确切解剖定位：") + c.localization + QStringLiteral("\n🏥 最终临床诊断：") + c.diagnosis + QStringLiteral("\n\n") +
                   c.explanation);
  rebuild();
}

void ClinicalSimulatorTab::goBack() { showCase(index_ - 1); }
void ClinicalSimulatorTab::goForward() { showCase(index_ + 1); }
QString ClinicalSimulatorTab::headerText() const { return QStringLiteral("临床病例 (%1/%2)").arg(index_ + 1).arg(caseCount()); }

void ClinicalSimulatorTab::reveal(const QString& examId) {
  if (session_.reveal(examId)) rebuild();
}

// A refused submission changes nothing and is not recorded. An accepted one is shown first and
// then reported to the service, if there is one.
void ClinicalSimulatorTab::submit() {
  if (!session_.submit()) return;
  rebuild();
  if (service_) service_->recordClinicalCaseDone();
}

void ClinicalSimulatorTab::reset() {
  session_.reset();
  rebuild();
}

QString ClinicalSimulatorTab::counterText() const { return counter_->text(); }
// isHidden() reads the widget's own flag, as set in rebuild(). isVisible() would also be false
// whenever the tab or a parent is not on screen.
bool ClinicalSimulatorTab::reviewShown() const { return !review_->isHidden(); }
bool ClinicalSimulatorTab::submitEnabled() const { return !submit_->isHidden() && submit_->isEnabled(); }

QStringList ClinicalSimulatorTab::recordTexts() const {
  QStringList out;
  for (int i = 0; i < records_->count(); ++i)
    if (auto* box = qobject_cast<SectionBox*>(records_->itemAt(i)->widget())) out << box->title();
  return out;
}

// Brings the widgets in line with the session and can be called at any time after construction.
// The record boxes are made anew on each call, in the order session_.revealed() gives.
void ClinicalSimulatorTab::rebuild() {
  counter_->setText(session_.counterText());
  for (ChoiceChip* chip : examChips_) {
    const QString id = chip->property("examId").toString();
    chip->setSelected(session_.isRevealed(id));
    chip->setAccent(session_.showsAbnormal(id) ? kit::styleFor(this).colors.danger : kit::styleFor(this).colors.success);
  }
  clearLayout(records_);
  for (const QString& id : session_.revealed()) {
    const NeuroExamItem* item = findExamItem(id);
    const CaseExamFinding* f = session_.currentCase().findingFor(id);
    SectionBox* box;
    // A case lists findings just for some examinations. For the others the item's standard normal
    // finding appears in a grey box without reasoning; a listed finding gets a red or green box
    // with its reasoning below.
    if (!f)
      box = new SectionBox(QColor(0x64, 0x74, 0x8B), item->name + QStringLiteral("：") + item->normalFinding, {}, records_->parentWidget());
    else
      box = new SectionBox(f->abnormal ? kit::styleFor(this).colors.danger : kit::styleFor(this).colors.success,
                           (f->abnormal ? QStringLiteral("⚠ ") : QStringLiteral("✔ ")) + item->name + QStringLiteral("：") + f->finding,
                           QStringLiteral("💡 临床推理：") + f->reasoning, records_->parentWidget());
    records_->addWidget(box);
    // A child made after its parent is on screen starts out hidden, so it is shown explicitly.
    box->show();
  }
  recordsHead_->setVisible(!session_.revealed().empty());
  // The submit button and the review take turns: one is shown exactly when the other is hidden.
  submit_->setVisible(!session_.submitted());
  submit_->setEnabled(session_.canSubmit());
  review_->setVisible(session_.submitted());
}

}  // namespace hz::neurolab::ui
