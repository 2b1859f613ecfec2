/*
 * Shows suggested questions as a left-aligned column of chips and reports which one was tapped.
 * setQuestions() replaces the chips, and a click sends the chip's own text on through
 * questionTapped(). The column layout is the record of the current chips: chips() reads them back
 * from it. gather() is independent of the widget and only picks the questions to show.
 */
#include "assistant/panes_ui/suggested_questions.h"

#include "kit/ui/box_look.h"
#include "kit/core/theme_color_source.h"

#include <QEvent>
#include <QVBoxLayout>

namespace hz::assistant {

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

void SuggestedQuestionChip::restyle() {
  // The palette's highlight is the window's theme colour; the look follows its changes.
  kit::BoxLook look;
  // The colours are functions that read the palette when called, not values fixed at construction.
  look.fill = [this](const kit::KitStyle& st) { return tintFor(palette().color(QPalette::Highlight), st.colors.dark); };
  look.border = [this](const kit::KitStyle&) { return kit::withAlpha(palette().color(QPalette::Highlight), 0.3); };
  look.text = [this](const kit::KitStyle&) { return palette().color(QPalette::WindowText); };
  look.radius = 14;
  look.padding = QMargins(12, 6, 12, 6);
  look.textLeft = true;
  kit::useBoxLook(this, look);
}

SuggestedQuestions::SuggestedQuestions(QWidget* parent) : QWidget(parent), column_(new QVBoxLayout(this)) {
  setObjectName(QStringLiteral("suggestedQuestions"));
  column_->setContentsMargins(0, 0, 0, 0);
  column_->setSpacing(8);
}

void SuggestedQuestions::setQuestions(const QStringList& questions, int limit) {
  questions_ = limit >= 0 ? questions.mid(0, limit) : questions;
  // chips() returns a separate vector, so the layout can shrink inside the loop. deleteLater()
  // lets a chip whose click led here finish its signal first.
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

QStringList SuggestedQuestions::gather(const std::vector<NotebookSourceItem>& selected, int limit) {
  QStringList out;
  for (const NotebookSourceItem& s : selected)
    for (const QString& q : s.suggestedQuestions) {
      // Tested before the append: with a limit of 4, sources carrying 3 and 2 questions give 3 +
      // 1. A limit of 0 or less gives none, unlike in setQuestions().
      if (out.size() >= limit) return out;
      out << q;
    }
  return out;
}

}  // namespace hz::assistant
