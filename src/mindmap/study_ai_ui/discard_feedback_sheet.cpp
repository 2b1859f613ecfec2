/*
 * Shows a sheet that asks why a generated map is being discarded and returns the answers to the
 * awaiting caller. The builder lambda lays out the reason chips, a comment box and two buttons;
 * the buttons close the route, and the value passed there is what the coroutine resumes with.
 * Leaving packs the answers into a QVariantMap, which is unpacked into a DiscardFeedbackChoice at
 * the end. Sending the feedback is left to the caller.
 */
#include "mindmap/study_ai_ui/discard_feedback_sheet.h"

#include "kit/ui/box_look.h"
#include "kit/ui/glass_dialog.h"
#include "kit/ui/kit_paint.h"
#include "mindmap/study_ai/map_feedback.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QVariantMap>
#include <QVBoxLayout>

namespace hz::mindmap {

namespace {

// Chips that wrap: three to a row.
QWidget* feedbackReasonChips(QList<QPushButton*>& chips) {
  // Has no parent yet; adding it to the sheet's layout hands over ownership. The chips are also
  // listed in the caller's `chips`, in the order of the reasons.
  auto* box = new QWidget;
  auto* column = new QVBoxLayout(box);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(6);
  QHBoxLayout* row = nullptr;
  for (const QString& reason : mapFeedbackReasons()) {
    // A new row starts once the current one holds two chips, so six reasons fill three rows.
    if (!row || row->count() == 2) {
      row = new QHBoxLayout;
      row->setSpacing(6);
      column->addLayout(row);
    }
    auto* chip = new QPushButton(reason, box);
    chip->setObjectName(QStringLiteral("FeedbackReason"));
    chip->setCheckable(true);
    chip->setCursor(Qt::PointingHandCursor);
    {
      kit::BoxLook look;
      look.border = kit::fixedColor(QColor(0xCB, 0xD5, 0xE1));
      look.radius = 14;
      look.padding = QMargins(10, 5, 10, 5);
      look.checkedBorder = kit::fixedColor(QColor(0xDC, 0x26, 0x26));
      look.checkedText = look.checkedBorder;
      kit::useBoxLook(chip, look);
    }
    // The captured reason restores the plain label when the chip is unchecked. The chip is also
    // the connection's context, so the lambda cannot run after it is gone.
    QObject::connect(chip, &QPushButton::toggled, chip, [chip, reason](bool on) {
      chip->setText(on ? QStringLiteral("✓ ") + reason : reason);
    });
    chips << chip;
    row->addWidget(chip);
  }
  return box;
}

}  // namespace

base::Task<std::optional<DiscardFeedbackChoice>> showDiscardFeedbackSheet(QWidget* context) {
  const std::optional<QVariant> result = co_await kit::showAppGlassModalPopup(context, [](kit::GlassSheetRoute& route) -> QWidget* {
    // The buttons' handlers run long after this builder has returned, so they hold a guarded
    // pointer and do nothing if the route is already gone.
    QPointer<kit::GlassSheetRoute> r(&route);
    auto* sheet = new QWidget;
    sheet->setObjectName(QStringLiteral("DiscardFeedbackSheet"));
    {
      // The sheet's own panel: the theme's card, in either theme.
      kit::BoxLook panel;
      panel.fill = [](const kit::KitStyle& st) { return st.colors.card; };
      panel.radius = kit::KitMetrics().sheet.radius;
      kit::useBoxLook(sheet, panel);
    }
    auto* column = new QVBoxLayout(sheet);
    column->setContentsMargins(20, 12, 20, 20);
    column->setSpacing(12);
    auto* title = new QLabel(QStringLiteral("⚑ 放弃保存 · 效果反馈"), sheet);
    title->setFont(kit::kitFont(17, 700));
    column->addWidget(title);
    auto* intro = new QLabel(QStringLiteral("您的反馈将帮助 AI 持续改进医学知识图谱的提炼精准度："), sheet);
    intro->setWordWrap(true);
    column->addWidget(intro);
    QList<QPushButton*> chips;
    column->addWidget(feedbackReasonChips(chips));
    auto* comment = new QPlainTextEdit(sheet);
    comment->setObjectName(QStringLiteral("FeedbackComment"));
    comment->setPlaceholderText(QStringLiteral("填写具体修改建议或错误之处（选填）..."));
    // Room for two lines of the box's own font plus 16 pixels for its frame and margins.
    comment->setFixedHeight(comment->fontMetrics().lineSpacing() * 2 + 16);
    column->addWidget(comment);
    auto* buttons = new QHBoxLayout;
    auto* stay = new QPushButton(QStringLiteral("留在此页"), sheet);
    auto* leave = new QPushButton(QStringLiteral("放弃并提交反馈"), sheet);
    kit::useFilledButton(leave, kit::fixedColor(QColor(0xDC, 0x26, 0x26)), 10, QMargins(8, 8, 8, 8), kit::fixedColor(Qt::white));
    buttons->addWidget(stay, 1);
    buttons->addWidget(leave, 1);
    column->addLayout(buttons);
    // Staying closes the sheet without a value, which sets it apart from leaving with an empty
    // form.
    QObject::connect(stay, &QPushButton::clicked, sheet, [r] {
      if (r) r->close();
    });
    // Captures `chips` by value because the list is a local of the builder; the buttons it points
    // to belong to the sheet, as the comment box does.
    QObject::connect(leave, &QPushButton::clicked, sheet, [r, chips, comment] {
      QStringList reasons;
      for (int i = 0; i < chips.size(); ++i)
        if (chips[i]->isChecked()) reasons << mapFeedbackReasons()[i];
      QVariantMap value;
      value[QStringLiteral("reasons")] = reasons;
      value[QStringLiteral("comment")] = comment->toPlainText();
      if (r) r->close(value);
    });
    return sheet;
  });
  // No result means the user did not choose to leave. Leaving with nothing filled in still gives a
  // choice, with no reasons and an empty comment.
  if (!result) co_return std::nullopt;
  const QVariantMap value = result->toMap();
  co_return DiscardFeedbackChoice{value.value(QStringLiteral("reasons")).toStringList(),
                                  value.value(QStringLiteral("comment")).toString()};
}

}  // namespace hz::mindmap
