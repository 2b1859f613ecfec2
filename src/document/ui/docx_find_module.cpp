/*
 * Builds the find and replace bar and keeps its match count in step with the search field. Typing
 * runs find, which only counts and labels; replaceAll hands the edit to the document and reports
 * through the toast signal. The commands and the close button all go through setShown, which tells
 * the command scope about the new state. The scope is known only once addCommands has run, and
 * leaving() disables both commands.
 */
#include "document/ui/docx_find_module.h"

#include "engine/command_registry.h"
#include "kit/ui/widget_style.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>

namespace hz::document {

DocxFindModule::DocxFindModule(DocxFindContext context) : context_(context) {
  bar_ = new QWidget(&context_.parent);
  bar_->setObjectName(QStringLiteral("DocxFindBar"));
  auto* row = new QHBoxLayout(bar_);
  row->setContentsMargins(12, 4, 12, 4);
  row->setSpacing(4);
  auto* glass = new QLabel(QStringLiteral("🔍"), bar_);
  glass->setTextFormat(Qt::PlainText);
  row->addWidget(glass);
  field_ = new QLineEdit(bar_);
  field_->setPlaceholderText(QStringLiteral("查找内容..."));
  field_->setFixedSize(220, 32);
  // Only the search field is wired: the replacement is read when the replace button is pressed.
  connect(field_, &QLineEdit::textChanged, this, [this](const QString& t) { find(t); });
  row->addWidget(field_);
  label_ = new QLabel(QStringLiteral("无匹配"), bar_);
  label_->setTextFormat(Qt::PlainText);
  QFont small = label_->font();
  small.setPixelSize(12);
  small.setBold(false);
  label_->setFont(small);
  row->addWidget(label_);
  replace_ = new QLineEdit(bar_);
  replace_->setPlaceholderText(QStringLiteral("替换为..."));
  replace_->setFixedSize(220, 32);
  row->addWidget(replace_);
  auto* all = new QToolButton(bar_);
  all->setText(QStringLiteral("全部替换"));
  all->setObjectName(QStringLiteral("DocxReplaceAll"));
  kit::useTintedPill(all, kit::styleFor(&context_.parent).colors.primary);
  connect(all, &QToolButton::clicked, this, [this] { replaceAll(); });
  row->addWidget(all);
  row->addStretch(1);
  auto* close = new QToolButton(bar_);
  close->setText(QStringLiteral("✕"));
  close->setAutoRaise(true);
  connect(close, &QToolButton::clicked, this, [this] { setShown(false); });
  row->addWidget(close);
  // Hidden directly, not through setShown, as there is no scope to notify yet.
  bar_->hide();
}

// Without the notice to the scope, a control showing the toggle's checked state would not learn
// that the bar was closed by its own button.
void DocxFindModule::setShown(bool shown) {
  bar_->setVisible(shown);
  if (shown) field_->setFocus(Qt::OtherFocusReason);
  if (scope_) scope_->notifyChanged();
}

// An empty text counts as no match without searching. With three places found the label reads "1 /
// 3 处匹配"; the 1 is fixed text.
void DocxFindModule::find(const QString& text) {
  // A drawn table's cells count as its rows do.
  count_ = text.isEmpty() ? 0 : static_cast<int>(DocxEditDocument::occurrences(context_.document.host().textWithAllCharacters(), text).size());
  label_->setText(count_ < 1 ? QStringLiteral("无匹配") : QStringLiteral("1 / %1 处匹配").arg(count_));
}

void DocxFindModule::replaceAll() {
  // The button stays clickable in a document that may not be edited, so the check is made here.
  if (!context_.document.editable()) return;
  const QString needle = field_->text().trimmed();
  if (needle.isEmpty()) return;
  // The replacement goes in as typed, without trimming, so spaces around it count.
  const int count = context_.document.replaceAll(needle, replace_->text());
  if (count < 1) {
    Q_EMIT toast(QStringLiteral("未找到匹配项"), kit::ToastKind::Normal);
    return;
  }
  // The search field did not change, so find does not run by itself; count and label are reset by
  // hand.
  count_ = 0;
  label_->setText(QStringLiteral("无匹配"));
  Q_EMIT toast(QStringLiteral("已完成批量替换，替换了 %1 处").arg(count), kit::ToastKind::Success);
}

void DocxFindModule::addCommands(engine::CommandScope& scope) {
  // Kept for setShown, so the scope has to stay alive as long as the bar can be shown or hidden.
  scope_ = &scope;
  engine::Command toggle;
  toggle.id = QStringLiteral("docx_find");
  toggle.label = QStringLiteral("查找替换");
  toggle.shortcuts = {QKeySequence(Qt::CTRL | Qt::Key_F)};
  toggle.run = [this] { setShown(!bar_->isVisible()); };
  toggle.enabled = [this] { return !left_; };
  toggle.checked = [this] { return bar_->isVisible(); };
  scope.add(std::move(toggle));
  engine::Command open;
  open.id = QStringLiteral("docx_find_open");
  open.label = QStringLiteral("查找与替换");
  // Unlike the toggle, this one leaves an already open bar open and puts the focus back in the
  // search field.
  open.run = [this] { setShown(true); };
  open.enabled = [this] { return !left_; };
  scope.add(std::move(open));
}

}  // namespace hz::document
