/*
 * Keeps a side drawer with one row per heading and moves the editor's caret to the heading whose
 * row is clicked. refresh() takes the headings from the document and stores each one's text offset
 * in its row; the click handler reads that offset back and checks it before it jumps. setShown()
 * refills the list ahead of showing it, and both the close button and the command from
 * addCommands() go through it.
 */
#include "document/ui/docx_outline_module.h"

#include "engine/command_registry.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>
#include <QToolButton>
#include <QVBoxLayout>

namespace hz::document {

DocxOutlineModule::DocxOutlineModule(DocxOutlineContext context) : context_(context) {
  drawer_ = new QWidget(&context_.parent);
  drawer_->setObjectName(QStringLiteral("DocxOutline"));
  drawer_->setFixedWidth(250);
  auto* v = new QVBoxLayout(drawer_);
  v->setContentsMargins(8, 8, 8, 8);
  auto* head = new QHBoxLayout;
  auto* title = new QLabel(QStringLiteral("文档大纲导航"), drawer_);
  title->setTextFormat(Qt::PlainText);
  QFont f = title->font();
  f.setPixelSize(14);
  f.setBold(true);
  title->setFont(f);
  head->addWidget(title, 1);
  auto* close = new QToolButton(drawer_);
  close->setText(QStringLiteral("✕"));
  close->setAutoRaise(true);
  connect(close, &QToolButton::clicked, this, [this] { setShown(false); });
  head->addWidget(close);
  v->addLayout(head);
  list_ = new QListWidget(drawer_);
  list_->setFrameShape(QFrame::NoFrame);
  list_->setWordWrap(true);
  connect(list_, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) {
    QTextEdit& editor = context_.editor;
    const int offset = item->data(Qt::UserRole).toInt();
    // Offsets date from the last refresh, so later deletions can leave one past the end.
    // characterCount() includes the closing paragraph separator: "abc" gives 4, so positions 0 to
    // 3 pass.
    if (offset < 0 || offset > editor.document()->characterCount() - 1) return;
    QTextCursor c(editor.document());
    c.setPosition(offset);
    editor.setTextCursor(c);
    editor.setFocus(Qt::OtherFocusReason);
  });
  v->addWidget(list_, 1);
  drawer_->hide();
}

void DocxOutlineModule::setShown(bool shown) {
  if (shown) refresh();
  drawer_->setVisible(shown);
  if (scope_) scope_->notifyChanged();
}

void DocxOutlineModule::refresh() {
  items_ = context_.document.outline();
  list_->clear();
  for (const DocxOutlineItem& item : items_) {
    // Two spaces for each level below the first: level 1 has none, level 3 has four.
    auto* row = new QListWidgetItem(QString((item.level - 1) * 2, QLatin1Char(' ')) + item.title, list_);
    row->setData(Qt::UserRole, item.offset);
    QFont f = list_->font();
    f.setBold(item.level == 1);
    row->setFont(f);
  }
  if (items_.empty()) {
    auto* row = new QListWidgetItem(QStringLiteral("文档暂无标题\n可在文本中输入 \"# 标题\" 生成大纲"), list_);
    row->setFlags(Qt::NoItemFlags);
    // -1 fails the click handler's range check, so this row, which has no entry in items_, cannot
    // jump.
    row->setData(Qt::UserRole, -1);
  }
}

void DocxOutlineModule::addCommands(engine::CommandScope& scope) {
  scope_ = &scope;
  engine::Command c;
  c.id = QStringLiteral("docx_outline");
  c.label = QStringLiteral("导航大纲");
  c.run = [this] { setShown(!drawer_->isVisible()); };
  // After leaving() the command stays registered but disabled.
  c.enabled = [this] { return !left_; };
  c.checked = [this] { return drawer_->isVisible(); };
  scope.add(std::move(c));
}

}  // namespace hz::document
