/*
 * Shows one dialog for both flashcards and quizzes and turns its fields into an optional
 * StudioSetChoice. The coroutine seeds a shared choice from the request, and the builder's widgets
 * write edits into that same object, so no field is read back on closing. The two buttons only
 * close the route with false or true. After the await, that answer and the survival of the context
 * widget decide whether the choice is returned.
 */
#include "assistant/studio_ui/studio_set_dialog.h"

#include "kit/ui/box_look.h"
#include "kit/ui/glass_dialog.h"
#include "kit/ui/glass_text_field.h"
#include "kit/ui/kit_paint.h"
#include "kit/ui/widget_style.h"

#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>
#include <QVariant>
#include <QWidget>

#include <memory>

namespace hz::assistant {

namespace {

// The row is created without a parent; the caller hands it to the alert dialog as its title.
QWidget* titleRow(const QString& icon, const QString& text) {
  auto* row = new QWidget;
  auto* h = new QHBoxLayout(row);
  h->setContentsMargins(0, 0, 0, 0);
  auto* badge = new QLabel(icon, row);
  badge->setAlignment(Qt::AlignCenter);
  badge->setFixedSize(36, 36);
  {
    kit::BoxLook look;
    look.fill = kit::fixedColor(QColor(0x63, 0x66, 0xF1));
    look.fillEnd = kit::fixedColor(QColor(0x8B, 0x5C, 0xF6));
    look.text = kit::fixedColor(Qt::white);
    look.radius = 10;
    kit::useBoxLook(badge, look);
  }
  auto* label = new QLabel(text, row);
  label->setObjectName(QStringLiteral("studioSetDialogTitle"));
  kit::setFontWeight(label, QFont::Bold);
  h->addWidget(badge);
  h->addWidget(label, 1);
  return row;
}

// Flashcards get the count only, a quiz also the titles: two sources A and B give "已勾选 2 份资料：A、B".
// The titles are appended after arg() has run, so a "%1" inside a title stays as typed.
QString selectedNote(const StudioSetDialogRequest& r) {
  const int n = static_cast<int>(r.selectedTitles.size());
  if (!r.forQuiz)
    return QStringLiteral("已勾选 %1 份资料，生成的闪卡将同步保存至【闪卡中心】与对应科目【导图卡库】").arg(n);
  return QStringLiteral("已勾选 %1 份资料：").arg(n) + r.selectedTitles.join(QStringLiteral("、"));
}

}  // namespace

// The request is taken by value because the coroutine uses it after the caller's own copy may be
// gone.
base::Task<std::optional<StudioSetChoice>> showStudioSetDialog(QWidget* context, StudioSetDialogRequest request) {
  // The context can be destroyed while the dialog is open; the QPointer then turns null and the
  // result is dropped.
  QPointer<QWidget> page(context);
  auto choice = std::make_shared<StudioSetChoice>();
  choice->subject = request.defaultSubject;
  choice->setTitle = request.defaultSetTitle;
  // Held by name: GCC 12 destroys a capturing temporary of a co_await expression twice.
  kit::GlassDialogBuilder builder = [choice, request](kit::GlassDialogRoute& route) -> QWidget* {
    // The button handlers run long after this builder has returned, so they copy a pointer to the
    // route and not a reference to the local parameter.
    auto* r = &route;
    const bool quiz = request.forQuiz;
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);

    auto* note = new QLabel(QStringLiteral("✓ ") + selectedNote(request), content);
    note->setObjectName(QStringLiteral("studioSetDialogNote"));
    note->setWordWrap(true);
    {
      kit::BoxLook look;
      look.fill = kit::fixedColor(QColor(16, 185, 129, 26));
      look.radius = 10;
      look.padding = QMargins(8, 8, 8, 8);
      kit::useBoxLook(note, look);
    }
    if (quiz) {
      // At most two lines, cut with an ellipsis.
      QFontMetrics fm(note->font());
      // The 16 covers the note's padding of 8 above and 8 below: a line spacing of 18 gives a cap
      // of 52 px.
      note->setMaximumHeight(fm.lineSpacing() * 2 + 16);
    }
    column->addWidget(note);

    auto* subjectRow = new QWidget(content);
    auto* sh = new QHBoxLayout(subjectRow);
    sh->setContentsMargins(0, 0, 0, 0);
    kit::GlassTextFieldOptions so;
    so.labelText = quiz ? QStringLiteral("保存至复习科目空间") : QStringLiteral("保存至闪卡科目分类");
    so.hintText = QStringLiteral("输入或从右侧选择科目");
    so.onChanged = [choice](const QString& s) { choice->subject = s; };
    auto* subject = new kit::AppGlassTextField(so, subjectRow);
    subject->setObjectName(QStringLiteral("studioSubjectField"));
    subject->setText(choice->subject);
    auto* pick = new QToolButton(subjectRow);
    pick->setObjectName(QStringLiteral("studioSubjectMenu"));
    pick->setText(QStringLiteral("选择科目"));
    pick->setPopupMode(QToolButton::InstantPopup);
    kit::useTintedPill(pick, kit::colorsFor(subjectRow).primary());
    auto* menu = new QMenu(pick);
    // The current entry follows the field; the menu is rebuilt each time it opens.
    QObject::connect(menu, &QMenu::aboutToShow, menu, [menu, subject, subjects = request.subjects] {
      menu->clear();
      // Trimmed for the comparison only, so a subject typed with stray spaces still ticks its
      // entry while the stored text keeps them.
      const QString current = subject->text().trimmed();
      for (const QString& s : subjects) {
        QAction* a = menu->addAction(QStringLiteral("📁 ") + s);
        a->setData(s);
        a->setCheckable(true);
        a->setChecked(s == current);
        // Picking an entry touches the field alone; the choice is reached through the field's
        // onChanged.
        QObject::connect(a, &QAction::triggered, subject, [subject, s] { subject->setText(s); });
      }
    });
    pick->setMenu(menu);
    sh->addWidget(subject, 1);
    sh->addWidget(pick, 0, Qt::AlignVCenter);
    column->addWidget(subjectRow);

    kit::GlassTextFieldOptions to;
    to.labelText = quiz ? QStringLiteral("专项题集 / 节点名称") : QStringLiteral("闪卡集 / 节点名称");
    to.hintText = quiz ? QStringLiteral("输入题集名称") : QStringLiteral("输入闪卡集名称");
    to.onChanged = [choice](const QString& s) { choice->setTitle = s; };
    auto* set = new kit::AppGlassTextField(to, content);
    set->setObjectName(QStringLiteral("studioSetTitleField"));
    set->setText(choice->setTitle);
    column->addWidget(set);

    if (quiz) {
      auto* countRow = new QWidget(content);
      auto* ch = new QHBoxLayout(countRow);
      ch->setContentsMargins(0, 0, 0, 0);
      ch->addWidget(new QLabel(QStringLiteral("生成题量："), countRow));
      std::vector<QPushButton*> buttons;
      for (int n : kStudioQuizCounts) {
        auto* b = new QPushButton(QStringLiteral("%1 题").arg(n), countRow);
        b->setObjectName(QStringLiteral("studioCount%1").arg(n));
        b->setCheckable(true);
        b->setAutoExclusive(true);
        // The default count of 5 is among the offered counts, so one button starts checked.
        // setChecked does not emit clicked, so only a user's click writes the count.
        b->setChecked(n == choice->count);
        QObject::connect(b, &QPushButton::clicked, b, [choice, n] { choice->count = n; });
        ch->addWidget(b);
      }
      ch->addStretch(1);
      column->addWidget(countRow);
    }

    auto* cancel = new kit::AppGlassDialogAction(QStringLiteral("取消"), [r] { r->close(QVariant(false)); });
    auto* go = new kit::AppGlassDialogAction(quiz ? QStringLiteral("生成并存至题目空间") : QStringLiteral("生成并存至闪卡空间"),
                                             [r] { r->close(QVariant(true)); }, true);
    QWidget* title = quiz ? titleRow(QStringLiteral("📝"), QStringLiteral("基于框选资料生成测验"))
                          : titleRow(QStringLiteral("🗂"), QStringLiteral("基于框选资料生成记忆闪卡"));
    return new kit::AppGlassAlertDialog(title, content, QList<QWidget*>{cancel, go});
  };
  const auto answer = co_await kit::showAppGlassDialog(context, builder);
  // Cancel arrives as false and closing without an answer as an empty optional; both end as
  // nullopt, as does a vanished context.
  if (!page || !answer || !answer->toBool()) co_return std::nullopt;
  // Returned as a copy, since the field handlers may still share the object.
  co_return *choice;
}

}  // namespace hz::assistant
