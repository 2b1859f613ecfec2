/*
 * Shows suggested questions as a column of chips and reports the one clicked. gather picks
 * questions from the selected sources, setQuestions replaces the chips, and a click emits
 * questionTapped with the chip's text. The chips derive their style sheet from the palette and
 * renew it when that changes.
 */
#include "assistant/ui/suggested_questions.h"

#include "kit/core/theme_color_source.h"

#include <QEvent>
#include <QVBoxLayout>

namespace hz::assistant {

namespace {

// Written out because QColor::name() drops the alpha by default: (99, 102, 241) at 0.08 becomes
// "rgba(99,102,241,0.080)".
QString rgba(const QColor& c) {
  return QStringLiteral("rgba(%1,%2,%3,%4)").arg(c.red()).arg(c.green()).arg(c.blue()).arg(c.alphaF(), 0, 'f', 3);
}

}  // namespace

SuggestedQuestionChip::SuggestedQuestionChip(const QString& question, QWidget* parent)
    : QPushButton(question, parent), question_(question) {
  setObjectName(QStringLiteral("suggestedQuestionChip"));
  setCursor(Qt::PointingHandCursor);
  setFlat(true);
  restyle();
}

QColor SuggestedQuestionChip::tintFor(const QColor& primary, bool dark) {
  QColor c = primary;
  c.setAlphaF(dark ? 0.18f : 0.08f);
  return c;
}

void SuggestedQuestionChip::changeEvent(QEvent* e) {
  QPushButton::changeEvent(e);
  if (e->type() == QEvent::PaletteChange) restyle();
}

void SuggestedQuestionChip::restyle() {
  const QColor primary = palette().color(QPalette::Highlight);
  QColor border = primary;
  border.setAlphaF(0.3f);
  const QString sheet = QStringLiteral("QPushButton{background:%1;border:1px solid %2;border-radius:14px;"
                                       "padding:6px 12px;text-align:left;color:%3;}")
                            .arg(rgba(tintFor(primary, kit::themeIsDark(this))), rgba(border),
                                 palette().color(QPalette::WindowText).name());
  // Setting a style sheet can raise change events that lead back here; the comparison ends that
  // cycle.
  if (styleSheet() != sheet) setStyleSheet(sheet);
}

SuggestedQuestions::SuggestedQuestions(QWidget* parent) : QWidget(parent), column_(new QVBoxLayout(this)) {
  setObjectName(QStringLiteral("suggestedQuestions"));
  column_->setContentsMargins(0, 0, 0, 0);
  column_->setSpacing(8);
}

// A negative limit keeps all questions and 0 keeps none, which hides the widget.
void SuggestedQuestions::setQuestions(const QStringList& questions, int limit) {
  questions_ = limit >= 0 ? questions.mid(0, limit) : questions;
  // chips() returns a separate vector, so the layout can be changed during the loop.
  for (SuggestedQuestionChip* c : chips()) {
    column_->removeWidget(c);
    c->deleteLater();
  }
  for (const QString& q : questions_) {
    auto* chip = new SuggestedQuestionChip(q, this);
    connect(chip, &QPushButton::clicked, this, [this, q] { Q_EMIT questionTapped(q); });
    column_->addWidget(chip, 0, Qt::AlignLeft);
  }
  setVisible(!questions_.isEmpty());
}

std::vector<SuggestedQuestionChip*> SuggestedQuestions::chips() const {
  std::vector<SuggestedQuestionChip*> out;
  for (int i = 0; i < column_->count(); ++i)
    if (auto* c = qobject_cast<SuggestedQuestionChip*>(column_->itemAt(i)->widget())) out.push_back(c);
  return out;
}

// Fills in source order: with a limit of 3, sources holding 2 and 4 questions give both of the
// first and one of the second. Duplicates stay, and unlike in setQuestions a negative limit gives
// nothing.
QStringList SuggestedQuestions::gather(const std::vector<NotebookSourceItem>& selected, int limit) {
  QStringList out;
  for (const NotebookSourceItem& s : selected)
    for (const QString& q : s.suggestedQuestions) {
      if (out.size() >= limit) return out;
      out << q;
    }
  return out;
}

}  // namespace hz::assistant
