/*
 * Shows the result of a finished exam: verdict, score on a scale of 600, counts, time used, advice
 * and the buttons that lead on. The free functions at the top turn raw counts and seconds into the
 * figures, and the constructor lays them out once from the inputs, without later updates. Every
 * button ends in choose, which closes the dialog and then runs the matching callback, for the
 * first click only. showExamReport wraps the widget in a dialog route and gives it the means to
 * close.
 */
#include "quiz/ui/exam_report_dialog.h"

#include "kit/ui/widget_style.h"
#include "kit/ui/box_look.h"
#include "kit/ui/glass_dialog.h"
#include "kit/ui/kit_paint.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

#include <cmath>

namespace hz::quiz {

namespace {

// QColor built from a QRgb ignores the alpha byte, so these four are opaque whatever it holds.
const QColor kReportGreen(0xFF2E7D32);
const QColor kReportOrange(0xFFEF6C00);
const QColor kReportRed(0xFFE53935);
const QColor kReportGrey(0xFF9E9E9E);

QLabel* reportLabel(const QString& text, const QString& name, int px, bool bold, QWidget* parent) {
  auto* l = new QLabel(text, parent);
  l->setObjectName(name);
  l->setWordWrap(true);
  QFont f = l->font();
  f.setPixelSize(px);
  f.setBold(bold);
  l->setFont(f);
  return l;
}

// The object name goes to the value label, not the caption, so a lookup by name finds the figure
// itself. Both colours pass through useReadableText instead of being set directly.
QWidget* reportStatItem(const QString& label, const QString& value, const QColor& colour, const QString& name,
                        QWidget* parent) {
  auto* cell = new QWidget(parent);
  auto* column = new QVBoxLayout(cell);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(2);
  auto* caption = reportLabel(label, QString(), 12, false, cell);
  caption->setAlignment(Qt::AlignCenter);
  kit::useReadableText(caption, [](const kit::KitStyle& st) { return st.colors.textCaption; });
  auto* v = reportLabel(value, name, 16, true, cell);
  v->setAlignment(Qt::AlignCenter);
  kit::useReadableText(v, kit::fixedColor(colour));
  column->addWidget(caption);
  column->addWidget(v);
  return cell;
}

QPushButton* reportButton(const QString& text, const QString& name, const kit::BoxLook& look, QWidget* parent) {
  auto* b = new QPushButton(text, parent);
  b->setObjectName(name);
  b->setMinimumHeight(42);
  b->setCursor(Qt::PointingHandCursor);
  kit::useBoxLook(b, look);
  return b;
}

// Takes a picker, not a colour, so the fill can depend on the style. The pressed fill calls the
// same picker and darkens its result, dividing the brightness by 1.15, and so needs no colour of
// its own.
kit::BoxLook filledLook(kit::ColorPick fill) {
  kit::BoxLook look;
  look.fill = fill;
  look.text = kit::fixedColor(Qt::white);
  look.radius = 12;
  look.pressedFill = [fill](const kit::KitStyle& st) { return fill(st).darker(115); };
  return look;
}

}  // namespace

// An exam without questions counts as 0 and never divides by zero. The cast comes before the
// division, which would otherwise cut everything below full marks to 0.
double examAccuracy(int correct, int total) { return total < 1 ? 0.0 : static_cast<double>(correct) / total; }

int examScore(int correct, int total) { return static_cast<int>(std::round(600.0 * examAccuracy(correct, total))); }

QString formatExamDuration(int seconds) {
  // A negative duration shows as 00:00. Minutes are not turned into hours: 125 seconds give 02:05
  // and 3725 give 62:05. Two digits are the minimum width, so 6000 gives 100:00.
  const int s = std::max(0, seconds);
  return QStringLiteral("%1:%2").arg(s / 60, 2, 10, QLatin1Char('0')).arg(s % 60, 2, 10, QLatin1Char('0'));
}

ExamReportDialog::ExamReportDialog(ExamReportInputs inputs, std::function<void()> close, QWidget* parent)
    : QWidget(parent), in_(std::move(inputs)), close_(std::move(close)) {
  setObjectName(QStringLiteral("examReport"));
  setMaximumWidth(480);
  const double accuracy = examAccuracy(in_.correct, in_.total);
  // The bound belongs to the passing side: 3 of 5 is exactly enough. The verdict comes from the
  // accuracy and not from the rounded score, and it selects the badge, headline, colours and
  // advice together.
  const bool passed = accuracy >= 0.6;
  const QColor tone = passed ? kReportGreen : kReportOrange;
  // Resolved once here from the parent, or from this widget when there is none. The duration
  // figure keeps this colour, while the buttons below take theirs from the style through a picker.
  const QColor primary = kit::colorsFor(parent ? parent : this).primary();

  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(24, 24, 24, 20);
  column->setSpacing(12);
  auto* badge = reportLabel(passed ? QStringLiteral("✔") : QStringLiteral("⏳"), QStringLiteral("examReportBadge"), 40, true, this);
  badge->setAlignment(Qt::AlignCenter);
  kit::useReadableText(badge, kit::fixedColor(tone));
  column->addWidget(badge);
  auto* headline = reportLabel(passed ? QStringLiteral("🎉 模考达标 · 成绩合格") : QStringLiteral("💪 仍需夯实 · 查漏补缺"),
                               QStringLiteral("examReportHeadline"), 20, true, this);
  headline->setAlignment(Qt::AlignCenter);
  column->addWidget(headline);
  auto* subtitle = reportLabel(in_.title + QStringLiteral(" · 执考真题水准测评"), QStringLiteral("examReportSubtitle"), 13, false, this);
  subtitle->setAlignment(Qt::AlignCenter);
  kit::useReadableText(subtitle, [](const kit::KitStyle& st) { return st.colors.textCaption; });
  column->addWidget(subtitle);

  // The score, the figures and the advice scroll between the headline and the buttons where
  // the window is not tall enough.
  auto* form = new QWidget(this);
  auto* body = new QVBoxLayout(form);
  body->setContentsMargins(0, 0, 0, 0);
  body->setSpacing(12);
  auto* panel = new QFrame(this);
  panel->setObjectName(QStringLiteral("examReportScorePanel"));
  kit::BoxLook panelLook;
  // Start and end colour of the panel's fill. The low alpha of 40 out of 255 lets the card show
  // through and leaves only a tint.
  panelLook.fill = kit::fixedColor(passed ? QColor(76, 175, 80, 40) : QColor(255, 152, 0, 40));
  panelLook.fillEnd = kit::fixedColor(passed ? QColor(0, 150, 136, 40) : QColor(230, 81, 0, 40));
  panelLook.radius = 16;
  kit::useBoxLook(panel, panelLook);
  auto* panelColumn = new QVBoxLayout(panel);
  panelColumn->setContentsMargins(16, 14, 16, 14);
  auto* caption = reportLabel(QStringLiteral("执考换算预估分"), QString(), 13, false, panel);
  caption->setAlignment(Qt::AlignCenter);
  panelColumn->addWidget(caption);
  auto* scoreRow = new QHBoxLayout();
  scoreRow->addStretch(1);
  auto* score = reportLabel(QString::number(examScore(in_.correct, in_.total)), QStringLiteral("examReportScore"), 44, true, panel);
  // reportLabel turns wrapping on; the score is one number beside its " / 600" and has to stay on
  // a single line.
  score->setWordWrap(false);
  kit::useReadableText(score, kit::fixedColor(tone));
  scoreRow->addWidget(score, 0, Qt::AlignBottom);
  scoreRow->addWidget(reportLabel(QStringLiteral(" / 600 分"), QString(), 15, false, panel), 0, Qt::AlignBottom);
  scoreRow->addStretch(1);
  panelColumn->addLayout(scoreRow);
  // Only %1 is a placeholder; the percent sign after it stays as text. With 27 of 40 correct the
  // figure reads 67.5.
  auto* line = reportLabel(QStringLiteral("国家执考合格线：360 分 (%1% 正确率)").arg(accuracy * 100.0, 0, 'f', 1),
                           QStringLiteral("examReportPassLine"), 12, false, panel);
  line->setAlignment(Qt::AlignCenter);
  panelColumn->addWidget(line);
  body->addWidget(panel);

  auto* stats = new QHBoxLayout();
  // The four items have equal stretch, so they share the row evenly whatever the length of their
  // values.
  stats->addWidget(reportStatItem(QStringLiteral("答对"), QStringLiteral("%1 题").arg(in_.correct), kReportGreen,
                                  QStringLiteral("examReportCorrect"), this), 1);
  stats->addWidget(reportStatItem(QStringLiteral("答错"), QStringLiteral("%1 题").arg(in_.wrong), kReportRed,
                                  QStringLiteral("examReportWrong"), this), 1);
  stats->addWidget(reportStatItem(QStringLiteral("未答"), QStringLiteral("%1 题").arg(in_.unanswered), kReportGrey,
                                  QStringLiteral("examReportUnanswered"), this), 1);
  stats->addWidget(reportStatItem(QStringLiteral("用时"), formatExamDuration(in_.durationSeconds), primary,
                                  QStringLiteral("examReportDuration"), this), 1);
  body->addLayout(stats);

  auto* advice = new QFrame(this);
  advice->setObjectName(QStringLiteral("examReportAdvicePanel"));
  kit::BoxLook adviceLook;
  adviceLook.fill = kit::fixedColor(QColor(127, 127, 127, 25));
  adviceLook.radius = 12;
  kit::useBoxLook(advice, adviceLook);
  auto* adviceColumn = new QVBoxLayout(advice);
  adviceColumn->addWidget(reportLabel(QStringLiteral("🧠 芮可 AI 考官建议"), QString(), 14, true, advice));
  // The title appears only in the passing text. It is joined by concatenation, so a percent sign
  // in a title is not mistaken for a placeholder.
  adviceColumn->addWidget(reportLabel(
      passed ? QStringLiteral("恭喜完成高难度全真模考！您在「") + in_.title +
                   QStringLiteral("」的临床逻辑与核心诊断指标掌握较为扎实。错题已自动归集至错题本，建议重点复盘鉴别诊断干扰项。")
             : QStringLiteral("本次模考主要失分点集中在典型病例鉴别与首选检查指征。建议点击下方“查看错题解析”，结合芮可 AI "
                              "逐题追问与思维导图进行针对性考点突击。"),
      QStringLiteral("examReportAdvice"), 13, false, advice));
  body->addWidget(advice);
  // This is the only entry of the column with a stretch factor, so it takes up spare height, and
  // the headline and buttons stay outside the scrolled part.
  column->addWidget(kit::scrollingDialogForm(form), 1);

  // Offered only when there is something to look at and a callback to show it. Without either the
  // button is left out, not disabled.
  if (!in_.wrongQuestions.empty() && in_.onReviewWrong) {
    // The list holds the unanswered questions too (they can be answered there): say so.
    const qsizetype listed = qsizetype(in_.wrongQuestions.size());
    // The count is limited to the length of the list so that neither number in the label turns
    // negative. A list of 12 with 5 unanswered reads 7 wrong and 5 unanswered; a reported 20 would
    // be cut to 12 and leave 0 wrong.
    const int unanswered = std::clamp<int>(in_.unanswered, 0, int(listed));
    const QString label = unanswered == 0
                              ? QStringLiteral("ⓧ 只看错题 (%1 题)").arg(listed)
                              : QStringLiteral("ⓧ 只看错题与未答 (错 %1 题 · 未答 %2 题)").arg(listed - unanswered).arg(unanswered);
    auto* onlyWrong = reportButton(label,
                                   QStringLiteral("examReportOnlyWrong"),
                                   filledLook(kit::fixedColor(kReportRed)), this);
    kit::setFontWeight(onlyWrong, QFont::DemiBold);
    connect(onlyWrong, &QPushButton::clicked, this, [this] { choose(in_.onReviewWrong); });
    column->addWidget(onlyWrong);
  }
  kit::BoxLook outline;
  outline.text = [](const kit::KitStyle& st) { return st.colors.primary; };
  // Copies the picker, so `text` has to be set before this line. Text and border then show the
  // same colour. No fill is set, which sets this button apart from the filled ones.
  outline.border = outline.text;
  outline.radius = 12;
  auto* all = reportButton(QStringLiteral("查看全卷解析"), QStringLiteral("examReportReviewAll"), outline, this);
  // This button and the next are added without checking for a callback. If theirs is empty, choose
  // still closes the report.
  connect(all, &QPushButton::clicked, this, [this] { choose(in_.onReviewAll); });
  column->addWidget(all);
  auto* done = reportButton(QStringLiteral("完成并退出"), QStringLiteral("examReportDone"),
                            filledLook([](const kit::KitStyle& st) { return st.colors.primary; }), this);
  connect(done, &QPushButton::clicked, this, [this] { choose(in_.onDone); });
  column->addWidget(done);
}

void ExamReportDialog::choose(const std::function<void()>& action) {
  // The buttons share one flag, so only the first click counts, even if another comes while the
  // dialog is closing.
  if (chosen_) return;
  chosen_ = true;
  // The action works on the page below, which the report must no longer cover; it may
  // also end this widget, so it is copied first.
  const std::function<void()> run = action;
  if (close_) close_();
  // An empty function is skipped, since calling an empty std::function throws.
  if (run) run();
}

void ExamReportDialog::paintEvent(QPaintEvent*) {
  QPainter p(this);
  // Painted by the widget itself; child widgets are drawn after their parent, so the card lies
  // behind the labels and buttons.
  kit::paintDialogCard(p, this, 20);
}

kit::GlassDialogRoute* showExamReport(QWidget* context, ExamReportInputs inputs) {
  kit::GlassDialogOptions options;
  // The same limit as setMaximumWidth in the constructor; change both together, or the smaller one
  // will decide.
  options.maxWidth = 480;
  return kit::openAppGlassDialog(
      context,
      [inputs = std::move(inputs)](kit::GlassDialogRoute& route) -> QWidget* {
        auto* r = &route;
        // `inputs` is const inside this lambda, so the dialog receives a copy. The route is both
        // its parent and the object its close function acts on.
        return new ExamReportDialog(inputs, [r] { r->close(); }, r);
      },
      options);
}

}  // namespace hz::quiz
