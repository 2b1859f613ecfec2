/*
 * Builds the form for a new set of questions and returns what was chosen. showQuizGenerateDialog
 * wraps the form in a glass alert dialog with a cancel and a start action. Start reads request()
 * and closes the route with a variant map, which the waiting coroutine turns back into a
 * QuizGenerationRequest. Closing without a map gives nullopt, so the caller can tell a cancel from
 * a request with default values.
 */
#include "quiz/ui/quiz_generate_dialog.h"

#include "kit/ui/glass_dialog.h"
#include "kit/ui/glass_text_field.h"

#include <QButtonGroup>
#include <QHBoxLayout>
#include <QLabel>
#include <QSlider>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace hz::quiz {

namespace {

// `type` is the value that ends up in the request and in the button's object name; label and icon
// are just shown.
struct QuizKindSegment {
  const char* type;
  const char* label;
  const char* icon;
};
// The constructor stores one button per entry in segments_, which has three places, so the table
// and that array must keep the same length.
constexpr QuizKindSegment kQuizKindSegments[] = {
    {"single", "单选题", "◉"}, {"multi", "多选题", "☐"}, {"caseStudy", "案例题", "✚"}};

QLabel* quizDialogLabel(const QString& text, QWidget* parent) {
  auto* l = new QLabel(text, parent);
  QFont f = l->font();
  f.setPixelSize(13);
  f.setBold(true);
  l->setFont(f);
  return l;
}

QString countLineText(int count) { return QStringLiteral("生成数量：%1 题").arg(count); }

}  // namespace

QuizGenerateDialog::QuizGenerateDialog(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("QuizGenerateDialog"));
  // As wide as the card leaves it: a low window scrolls the card's body, whose scroll bar
  // then takes its width from the column instead of covering a segment.
  QWidget* column = this;
  auto* v = new QVBoxLayout(column);
  v->setContentsMargins(0, 0, 0, 0);
  v->setSpacing(10);

  v->addWidget(quizDialogLabel(QStringLiteral("试题类型："), column));
  auto* row = new QHBoxLayout();
  row->setSpacing(0);
  auto* group = new QButtonGroup(this);
  // Checking one button unchecks the others, so setKind has just the new one to set.
  group->setExclusive(true);
  int i = 0;
  for (const QuizKindSegment& s : kQuizKindSegments) {
    auto* b = new QToolButton(column);
    b->setObjectName(QStringLiteral("quizKind_") + QLatin1String(s.type));
    b->setText(QString::fromUtf8(s.icon) + QLatin1Char(' ') + QString::fromUtf8(s.label));
    b->setCheckable(true);
    b->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    b->setToolButtonStyle(Qt::ToolButtonTextOnly);
    group->addButton(b);
    row->addWidget(b, 1);
    const QString type = QLatin1String(s.type);
    connect(b, &QToolButton::clicked, this, [this, type] { setKind(type); });
    segments_[i++] = b;
  }
  v->addLayout(row);

  // The first text is written by hand: the slider gets its 5 before valueChanged is connected, so
  // that change does not reach the line. Both numbers must be the same.
  countLine_ = quizDialogLabel(countLineText(5), column);
  countLine_->setObjectName(QStringLiteral("quizCountLine"));
  v->addWidget(countLine_);
  slider_ = new QSlider(Qt::Horizontal, column);
  slider_->setObjectName(QStringLiteral("quizCount"));
  // The slider keeps its value within this range, which is what holds the request's count to 1 to
  // 20.
  slider_->setRange(1, 20);
  slider_->setSingleStep(1);
  slider_->setPageStep(1);
  slider_->setValue(5);
  connect(slider_, &QSlider::valueChanged, this, [this](int n) { countLine_->setText(countLineText(n)); });
  v->addWidget(slider_);

  v->addWidget(quizDialogLabel(QStringLiteral("自定义命题要求 (可选):"), column));
  kit::GlassTextFieldOptions o;
  o.hintText = QStringLiteral("例如：聚焦诊断与鉴别诊断陷阱，提高命题难度...");
  o.maxLines = 2;
  o.minLines = 2;
  prompt_ = new kit::AppGlassTextField(o, column);
  prompt_->setObjectName(QStringLiteral("quizPrompt"));
  v->addWidget(prompt_);
  v->addStretch();
  // Comes after the loop, because setKind finds the button among the segments already stored.
  setKind(QStringLiteral("single"));
}

void QuizGenerateDialog::setKind(const QString& type) {
  type_ = type;
  // Exactly one segment stays chosen: tapping the chosen one again changes nothing.
  if (QAbstractButton* b = kindSegment(type)) b->setChecked(true);
}

// Finds a button by its object name, so "multi" matches the one named "quizKind_multi". An unknown
// type gives null.
QAbstractButton* QuizGenerateDialog::kindSegment(const QString& type) const {
  for (QAbstractButton* b : segments_) {
    if (b && b->objectName() == QStringLiteral("quizKind_") + type) return b;
  }
  return nullptr;
}

// A requirement of nothing but spaces is trimmed to an empty string, the same as no requirement.
QuizGenerationRequest QuizGenerateDialog::request() const {
  return QuizGenerationRequest{type_, slider_->value(), prompt_->text().trimmed()};
}

base::Task<std::optional<QuizGenerationRequest>> showQuizGenerateDialog(QWidget* context) {
  kit::GlassDialogBuilder builder = [](kit::GlassDialogRoute& route) {
    auto* content = new QuizGenerateDialog();
    auto* r = &route;
    auto* cancel = new kit::AppGlassDialogAction(QStringLiteral("取消"), [r] { r->close(); });
    auto* start = new kit::AppGlassDialogAction(
        QStringLiteral("开始生成"),
        [r, content] {
          // The form is read before the route closes, while its widgets are sure to exist.
          const QuizGenerationRequest req = content->request();
          r->close(QVariant(QVariantMap{{QStringLiteral("type"), req.type},
                                        {QStringLiteral("count"), req.count},
                                        {QStringLiteral("prompt"), req.prompt}}));
        },
        true);
    start->setObjectName(QStringLiteral("quizGenerateStart"));
    return new kit::AppGlassAlertDialog(QStringLiteral("✨ AI 智能出题"), content, QList<QWidget*>{cancel, start});
  };
  const auto answer = co_await kit::showAppGlassDialog(context, std::move(builder));
  // The cancel action closes without a value and so ends here, as does an answer of some other
  // type. The keys read below must match those written by the start action.
  if (!answer || answer->typeId() != QMetaType::QVariantMap) co_return std::nullopt;
  const QVariantMap m = answer->toMap();
  co_return QuizGenerationRequest{m.value(QStringLiteral("type")).toString(), m.value(QStringLiteral("count")).toInt(),
                                  m.value(QStringLiteral("prompt")).toString()};
}

}  // namespace hz::quiz
