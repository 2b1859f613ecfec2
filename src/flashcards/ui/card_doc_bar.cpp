/*
 * Builds the card-document editor's title bar and registers the save, back and help commands. A
 * button holds no logic of its own: its click runs a command id on the frame, while the preview
 * and review ids are registered by another module. Labels are refreshed from outside events: the
 * reparser's signal updates the count, and session or read-only changes update the status. Work
 * that waits, such as saving, leaving or showing the help dialog, is spawned on the frame's work
 * object.
 */
#include "flashcards/ui/card_doc_bar.h"

#include "editing/ui/editor_page_frame.h"
#include "engine/command_registry.h"
#include "flashcards/core/card_document.h"
#include "flashcards/ui/card_doc_text.h"
#include "flashcards/ui/card_doc_widgets.h"
#include "kit/ui/flat_tool_button.h"
#include "kit/ui/glass_dialog.h"
#include "kit/ui/widget_style.h"

#include <QFont>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QToolButton>
#include <QVBoxLayout>

namespace hz::flashcards {

namespace {

// An empty name leaves the button without an object name, as for the back button.
QToolButton* barButton(QWidget* bar, const QString& text, const QString& tip, const QString& name,
                       editing::EditorPageFrame& frame, const QString& command) {
  QToolButton* b = kit::flatToolButton(text, tip, bar);
  if (!name.isEmpty()) b->setObjectName(name);
  // The guarded pointer turns a click into nothing once the frame has been destroyed.
  QPointer<editing::EditorPageFrame> f(&frame);
  QObject::connect(b, &QToolButton::clicked, b, [f, command] {
    if (f) f->commands().run(command);
  });
  return b;
}

}  // namespace

CardDocBar::CardDocBar(Context context) : c_(context) {
  auto* bar = new QWidget(&c_.frame);
  bar->setObjectName(QStringLiteral("CardDocAppBar"));
  auto* row = new QHBoxLayout(bar);
  row->setContentsMargins(8, 4, 8, 4);
  row->setSpacing(8);
  editing::EditorPageFrame& f = c_.frame;
  row->addWidget(barButton(bar, QStringLiteral("‹ 返回"), QStringLiteral("返回"), {}, f, commandIdBack()));
  // The category is read once, at construction. The two labels after it start empty and are filled
  // by showCount and showStatus.
  QLabel* category = cardDocLabel(c_.document.category(), bar, 12);
  category->setObjectName(QStringLiteral("CardDocCategory"));
  row->addWidget(category);
  count_ = cardDocLabel(QString(), bar, 12);
  count_->setObjectName(QStringLiteral("CardDocCount"));
  row->addWidget(count_);
  status_ = cardDocLabel(QString(), bar, 12);
  status_->setObjectName(QStringLiteral("CardDocStatus"));
  row->addWidget(status_);
  // The stretch keeps the labels at the left and pushes the buttons added after it to the right
  // edge.
  row->addStretch(1);
  save_ = barButton(bar, QStringLiteral("保存"), QStringLiteral("保存"), QStringLiteral("CardDocSave"), f, commandIdSave());
  row->addWidget(save_);
  row->addWidget(barButton(bar, QStringLiteral("?"), QStringLiteral("查看闪卡快捷语法"), QStringLiteral("CardDocHelp"), f,
                           commandIdHelp()));
  preview_ = barButton(bar, QStringLiteral("预览"), QStringLiteral("展开实时闪卡预览"), QStringLiteral("CardDocPreviewToggle"), f,
                       commandIdPreview());
  preview_->setCheckable(true);
  row->addWidget(preview_);
  review_ = barButton(bar, QStringLiteral("▶ 开始复习"), QStringLiteral("开始复习"), QStringLiteral("CardDocStartReview"), f,
                      commandIdReview());
  row->addWidget(review_);
  c_.frame.setSlot(editing::FrameSlot::titleBar, bar);
  connect(&c_.reparser, &CardDocReparser::cardsChanged, this, &CardDocBar::showCount);
  // The signal reports only later changes, so the first count is set by hand.
  showCount();
}

void CardDocBar::addCommands(engine::CommandScope&) {
  editing::EditorPageFrame& f = c_.frame;
  // Saving needs a page that is still open and writable. Back and help use the weaker test below,
  // so they stay available in a read-only document.
  const auto writable = [&f] { return !f.hasLeft() && !f.isReadOnly(); };
  const auto open = [&f] { return !f.hasLeft(); };
  f.addCommand(commandIdSave(), QStringLiteral("保存"), {QKeySequence(Qt::CTRL | Qt::Key_S)}, [this] {
    // The text is passed as a parameter, not captured. The lambda object is gone after this
    // statement, and captures read after a suspension would dangle, whereas parameters live in the
    // coroutine's frame. The referenced text itself must still outlive the save.
    c_.frame.work().spawn([](CardDocText& text) -> base::Task<> { co_await text.save(true); }(c_.text));
  }, writable);
  f.addCommand(commandIdBack(), QStringLiteral("返回"), {QKeySequence(Qt::ALT | Qt::Key_Left)}, [&f] {
    f.work().spawn([](editing::EditorPageFrame& frame) -> base::Task<> { co_await frame.handleExit(); }(f));
  }, open);
  f.addCommand(commandIdHelp(), QStringLiteral("查看闪卡快捷语法"), {QKeySequence(Qt::Key_F1)}, [this] { showSyntaxHelp(); },
               open);
}

// Tooltips are rebuilt from the scope so that they show the current shortcut. Each value is
// compared first, so a refresh without changes leaves the widgets alone.
void CardDocBar::showCommands(const engine::CommandScope& scope) {
  auto tip = [&scope](QToolButton* b, const QString& text, const QString& id) {
    const QString hint = scope.withShortcut(text, id);
    if (b->toolTip() != hint) b->setToolTip(hint);
  };
  tip(save_, QStringLiteral("保存"), commandIdSave());
  tip(review_, QStringLiteral("开始复习"), commandIdReview());
  // The preview's switch shows whether the drawer is open.
  const bool shown = scope.registry().isChecked(scope.id(), commandIdPreview());
  // A checkable button flips itself when clicked, before the command runs. Setting it from the
  // command's state keeps it in step with the drawer, also when that was opened by key or closed
  // by its own button.
  if (preview_->isChecked() != shown) preview_->setChecked(shown);
  const QString previewTip = shown ? QStringLiteral("收起闪卡预览") : QStringLiteral("展开实时闪卡预览");
  if (preview_->toolTip() != previewTip) preview_->setToolTip(previewTip);
}

void CardDocBar::showCount() {
  count_->setText(QString::number(c_.reparser.cards().size()) + QStringLiteral(" 张闪卡"));
}

// Gives the save state even for a read-only document, where the label shows the read-only text
// instead. Without a session it is empty.
QString CardDocBar::statusText() const {
  return c_.frame.hasSession() ? cardDocStatusText(cardDocStatus(c_.frame.session().statusInputs())) : QString();
}

void CardDocBar::showStatus() {
  if (!c_.frame.hasSession()) return;
  const CardDocStatus s = cardDocStatus(c_.frame.session().statusInputs());
  // The last mark covers every state not named before it.
  const QString mark = s == CardDocStatus::Saving      ? QStringLiteral("⟳ ")
                       : s == CardDocStatus::Editing   ? QStringLiteral("● ")
                       : s == CardDocStatus::AutoSaved ? QStringLiteral("☁ ")
                                                       : QStringLiteral("✓ ");
  const bool readOnly = c_.frame.isReadOnly();
  // Read-only replaces both mark and text, and the tooltip then gives the session's reason.
  // Outside read-only the tooltip is cleared, so an old reason does not linger.
  status_->setText(readOnly ? QStringLiteral("只读") : mark + cardDocStatusText(s));
  status_->setToolTip(readOnly ? c_.frame.session().readOnlyTooltip() : QString());
  const kit::KitStyle style = kit::styleFor(&c_.frame);
  // The colour follows the save state even when the read-only text is shown. It is passed through
  // readableTextOn with the label as its background.
  kit::setTextColor(status_, kit::readableTextOn(status_, s == CardDocStatus::Editing ? style.colors.warning
                                                   : s == CardDocStatus::Saved ? style.colors.primary
                                                                               : style.colors.textCaption));
}

void CardDocBar::showSyntaxHelp() {
  // The builder captures nothing, so it can run later, inside the dialog route, without depending
  // on this bar.
  kit::GlassDialogBuilder builder = [](kit::GlassDialogRoute& route) -> QWidget* {
    auto* body = new QWidget;
    body->setFixedWidth(480);
    auto* v = new QVBoxLayout(body);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(12);
    struct Item {
      QString heading, example, explanation;
    };
    const Item items[] = {
        {QStringLiteral("1. 单向闪卡 (== 或 >>)"), QStringLiteral("线粒体 == 细胞有氧呼吸能量工厂"),
         QStringLiteral("在词条后输入两次等号，自动将左侧作为正面，右侧作为反面。")},
        {QStringLiteral("2. 双向互考闪卡 (<=> 或 <>)"), QStringLiteral("hypertension <=> 高血压"),
         QStringLiteral("适用于单词、术语与英汉互译。一次录入，自动生成「英译汉」和「汉译英」两张卡片！")},
        {QStringLiteral("3. 填空挖空卡 ({{内容}})"), QStringLiteral("心肌梗死最常见的闭塞冠状动脉是{{前降支}}"),
         QStringLiteral("选中文本点击「挖空」或直接用双花括号包裹，复习时被挖空词将变为遮罩，支持单句多次挖空。")},
        {QStringLiteral("4. 大纲层级继承 (# 标题)"), QStringLiteral("# 循环系统 \\n## 冠心病"),
         QStringLiteral("系统自动将上方的大纲标题作为卡片的面包屑路径，复习时一目了然，再也不怕盲猜！")},
    };
    const QColor accent = kit::styleFor(&route).colors.primaryText;
    for (const Item& item : items) {
      v->addWidget(cardDocLabel(item.heading, body, 14, true));
      QLabel* example = cardDocLabel(item.example, body, 13);
      QFont mono = example->font();
      // The style hint lets Qt choose another fixed-width font where no family is called
      // "monospace".
      mono.setStyleHint(QFont::Monospace);
      mono.setFamily(QStringLiteral("monospace"));
      example->setFont(mono);
      kit::setTextColor(example, accent);
      v->addWidget(example);
      QLabel* explanation = cardDocLabel(item.explanation, body, 13);
      explanation->setWordWrap(true);
      v->addWidget(explanation);
    }
    // The button's action may outlive the route, so it checks the guarded pointer before closing.
    QPointer<kit::GlassDialogRoute> r(&route);
    auto* ok = new kit::AppGlassDialogAction(QStringLiteral("我知道了"), [r] {
      if (r) r->close();
    }, true);
    return new kit::AppGlassAlertDialog(QStringLiteral("📖 极速闪卡语法指南"), body, QList<QWidget*>{ok});
  };
  // Context and builder are parameters for the same reason as in addCommands. The context is a
  // guarded pointer, so no dialog is opened if the frame has gone by the time this runs.
  c_.frame.work().spawn([](QPointer<QWidget> context, kit::GlassDialogBuilder b) -> base::Task<> {
    if (!context) co_return;
    base::Task<std::optional<QVariant>> shown = kit::showAppGlassDialog(context, std::move(b));
    co_await std::move(shown);
  }(QPointer<QWidget>(&c_.frame), std::move(builder)));
}

}  // namespace hz::flashcards
