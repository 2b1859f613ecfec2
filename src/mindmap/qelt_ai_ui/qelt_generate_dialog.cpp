/*
 * Builds the generation dialog and turns the way it was left into an optional choice. The widgets
 * that follow the chosen kind sit in one shared parts object: the builder fills it, showKind
 * rewrites it on a kind click, and the closing buttons read it. The answer crosses the dialog
 * route as a map with the keys action, kind and request, with both enums stored as integers, and
 * is unpacked after the co_await. Writer and reader must therefore change together.
 */
#include "mindmap/qelt_ai_ui/qelt_generate_dialog.h"

#include "kit/ui/glass_dialog.h"
#include "kit/ui/widget_style.h"
#include "mindmap/qelt_ai/qelt_ai_prompts.h"

#include <QButtonGroup>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace hz::mindmap {

namespace {


// A pill in a kind's colour; the chosen kind's pill is checked.
void tintPill(QPushButton* b, const QColor& c) { kit::useButtonTextColor(b, c); }

// The dialog's changing parts: everything that follows the chosen kind.
struct QeltDialogParts {
  // Null until the builder has run; showKind uses title, request and chips without a check.
  QLabel* title = nullptr;
  QPlainTextEdit* request = nullptr;
  QWidget* chips = nullptr;
  // The pill at index i must stand for the kind whose integer value is i, because showKind finds
  // the chosen pill by that index.
  QList<QPushButton*> kinds;
  // The kind that is reported on closing; a pill click replaces the one the dialog was opened
  // with.
  QeltType kind = QeltType::vok;
};

// Switches the dialog to a kind and rebuilds its suggestion chips. Text already typed stays, since
// only the placeholder is replaced.
void showKind(QeltDialogParts& parts, QeltType kind) {
  parts.kind = kind;
  const QeltKindInfo& info = qeltKindInfo(kind);
  const QColor color = QColor::fromRgba(info.color);
  parts.title->setText(QStringLiteral("AI 生成") + info.label);
  kit::setTextColor(parts.title, color);
  parts.request->setPlaceholderText(info.hint);
  // A checkable button flips itself when clicked and no button group ties the pills together, so
  // all states are set here. Without this, a click on the chosen pill would leave none checked.
  for (int i = 0; i < parts.kinds.size(); ++i) parts.kinds[i]->setChecked(i == static_cast<int>(kind));
  auto* row = static_cast<QHBoxLayout*>(parts.chips->layout());
  // Empties the row, including the stretch at its end, whose widget() is null. A layout item does
  // not own its widget, so both are deleted.
  while (QLayoutItem* item = row->takeAt(0)) {
    delete item->widget();
    delete item;
  }
  int n = 0;
  for (const QString& suggestion : info.suggestions) {
    auto* chip = new QPushButton(QStringLiteral("+ ") + suggestion, parts.chips);
    // Numbering restarts at 0 for each kind, so a name refers to a position in the current row.
    chip->setObjectName(QStringLiteral("qeltChip_%1").arg(n++));
    tintPill(chip, color);
    chip->setCursor(Qt::PointingHandCursor);
    QPlainTextEdit* field = parts.request;
    // The suggestion is captured by value, and the field as context ends the connection if it goes
    // first.
    QObject::connect(chip, &QPushButton::clicked, field, [field, suggestion] {
      field->setPlainText(qeltRequestWithSuggestion(field->toPlainText(), suggestion));
    });
    row->addWidget(chip);
  }
  row->addStretch(1);
}

}  // namespace

// With "A" as the suggestion, a blank request becomes "A" and " B " becomes "B，A". A suggestion
// that is already there is appended again.
QString qeltRequestWithSuggestion(const QString& current, const QString& suggestion) {
  const QString trimmed = current.trimmed();
  return trimmed.isEmpty() ? suggestion : trimmed + QStringLiteral("，") + suggestion;
}

base::Task<std::optional<QeltDialogChoice>> showQeltGenerateDialog(QWidget* context, QeltType kind,
                                                                     QString plainNodeText) {
  // Shared, because the builder, the pill handlers and the closing buttons all hold on to it.
  auto parts = std::make_shared<QeltDialogParts>();
  kit::GlassDialogBuilder builder = [parts, kind, plainNodeText](kit::GlassDialogRoute& route) -> QWidget* {
    // As wide as the dialog's card leaves inside its padding: the field never reaches past it.
    const kit::KitMetrics::Dialog& dm = kit::styleFor(&route).metrics.dialog;
    const int width = dm.maxWidth - dm.padding.left() - dm.padding.right();
    auto* content = new QWidget;
    content->setFixedWidth(width);
    auto* v = new QVBoxLayout(content);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(10);

    auto* kinds = new QHBoxLayout;
    kinds->setSpacing(6);
    for (QeltType k : {QeltType::vok, QeltType::tesk, QeltType::kivrel, QeltType::ravel}) {
      auto* b = new QPushButton(qeltKindInfo(k).label, content);
      b->setObjectName(QStringLiteral("qeltKind_") + qeltTypeName(k));
      b->setCursor(Qt::PointingHandCursor);
      b->setCheckable(true);
      tintPill(b, QColor::fromRgba(qeltKindInfo(k).color));
      QObject::connect(b, &QPushButton::clicked, content, [parts, k] { showKind(*parts, k); });
      parts->kinds << b;
      kinds->addWidget(b);
    }
    kinds->addStretch(1);
    v->addLayout(kinds);

    auto* target = new QLabel(content);
    target->setObjectName(QStringLiteral("qeltTarget"));
    target->setText(QStringLiteral("🔖 目标节点：") + plainNodeText);
    // Plain text, so that markup characters in a topic appear as typed.
    target->setTextFormat(Qt::PlainText);
    target->setMinimumWidth(10);
    // Cut after the text is set, as the label's own text is what gets measured; 24 pixels of the
    // width stay spare.
    target->setText(target->fontMetrics().elidedText(target->text(), Qt::ElideRight, width - 24));
    v->addWidget(target);

    v->addWidget(new QLabel(QStringLiteral("您的定制要求（选填）："), content));
    parts->request = new QPlainTextEdit(content);
    parts->request->setObjectName(QStringLiteral("qeltRequest"));
    const int line = parts->request->fontMetrics().lineSpacing();
    // Room for three lines: a line spacing of 18 gives 18 * 3 + 16 = 70 pixels.
    parts->request->setFixedHeight(line * 3 + 16);
    v->addWidget(parts->request);

    parts->chips = new QWidget(content);
    auto* chipRow = new QHBoxLayout(parts->chips);
    chipRow->setContentsMargins(0, 0, 0, 0);
    chipRow->setSpacing(6);
    v->addWidget(parts->chips);

    parts->title = new QLabel;
    parts->title->setObjectName(QStringLiteral("qeltTitle"));
    QFont titleFont = parts->title->font();
    titleFont.setBold(true);
    titleFont.setPixelSize(16);
    parts->title->setFont(titleFont);
    // Has to come after the pills, the field, the chip row and the title exist, since it writes to
    // all of them.
    showKind(*parts, kind);

    // Becomes null when the route is destroyed, which turns a late button press into a no-op.
    QPointer<kit::GlassDialogRoute> r(&route);
    const auto closeWith = [r, parts](QeltDialogChoice::Action action) {
      if (!r) return;
      QVariantMap answer;
      answer[QStringLiteral("action")] = static_cast<int>(action);
      answer[QStringLiteral("kind")] = static_cast<int>(parts->kind);
      answer[QStringLiteral("request")] = parts->request->toPlainText().trimmed();
      r->close(answer);
    };
    // Closes without an answer, which ends as nullopt below.
    auto* cancel = new kit::AppGlassDialogAction(QStringLiteral("取消"), [r] { if (r) r->close(); });
    auto* manual = new kit::AppGlassDialogAction(QStringLiteral("自己手写"),
                                                 [closeWith] { closeWith(QeltDialogChoice::Action::manual); });
    auto* start = new kit::AppGlassDialogAction(
        QStringLiteral("开始生成"), [closeWith] { closeWith(QeltDialogChoice::Action::start); }, true);
    return new kit::AppGlassAlertDialog(parts->title, content, QList<QWidget*>{cancel, manual, start});
  };
  const auto answer = co_await kit::showAppGlassDialog(context, std::move(builder));
  // Anything but the map from closeWith counts as cancelled.
  if (!answer || !answer->canConvert<QVariantMap>()) co_return std::nullopt;
  const QVariantMap map = answer->toMap();
  QeltDialogChoice choice;
  choice.action = static_cast<QeltDialogChoice::Action>(map.value(QStringLiteral("action")).toInt());
  choice.kind = static_cast<QeltType>(map.value(QStringLiteral("kind")).toInt());
  choice.request = map.value(QStringLiteral("request")).toString();
  co_return choice;
}

}  // namespace hz::mindmap
