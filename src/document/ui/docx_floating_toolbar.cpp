/*
 * Shows a small bar of formatting buttons next to the selected text and turns each click into a
 * command id for the callback given at construction. The bar is a child of the editor's viewport,
 * so the cursor rectangles and its own position share one coordinate system. The constructor
 * connects only the vertical scroll bar to follow(); after a change of the selection follow() has
 * to be called from outside. Nothing here edits the text.
 */
#include "document/ui/docx_floating_toolbar.h"

#include "kit/ui/widget_style.h"

#include <QHBoxLayout>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QScrollBar>
#include <QTextEdit>
#include <QToolButton>

namespace hz::document {

DocxFloatingToolbar::DocxFloatingToolbar(QTextEdit& editor, std::function<void(const QString&)> run)
    : QWidget(editor.viewport()), editor_(editor), run_(std::move(run)) {
  setObjectName(QStringLiteral("DocxFloatingToolbar"));
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(6, 4, 6, 4);
  row->setSpacing(2);
  const auto button = [this, row](const QString& text, const QString& tip, const QString& id) {
    auto* b = new QToolButton(this);
    b->setText(text);
    b->setToolTip(tip);
    b->setAutoRaise(true);
    // A click must not take the focus from the editor, whose selection the command works on.
    b->setFocusPolicy(Qt::NoFocus);
    // A button without an id gets no click handler; numbering and alignment open a menu instead.
    if (!id.isEmpty()) connect(b, &QToolButton::clicked, this, [this, id] { run_(id); });
    row->addWidget(b);
    return b;
  };
  QFont bold = font();
  bold.setBold(true);
  button(QStringLiteral("B"), QStringLiteral("加粗"), QStringLiteral("docx_bold"))->setFont(bold);
  button(QStringLiteral("I"), QStringLiteral("斜体"), QStringLiteral("docx_italic"));
  button(QStringLiteral("U"), QStringLiteral("下划线"), QStringLiteral("docx_underline"));
  button(QStringLiteral("S"), QStringLiteral("删除线"), QStringLiteral("docx_strike"));
  button(QStringLiteral("A"), QStringLiteral("文字颜色"), QStringLiteral("docx_text_color"));
  button(QStringLiteral("▮"), QStringLiteral("文本高亮"), QStringLiteral("docx_highlight"));
  button(QStringLiteral("{{ }}"), QStringLiteral("闪卡挖空"), QStringLiteral("docx_cloze"));
  auto* numbering = button(QStringLiteral("1."), QStringLiteral("编号样式"), QString());
  auto* styles = new QMenu(numbering);
  for (const auto& [id, label] : {std::pair{"arabic_dot", "1. 2. 3."}, std::pair{"arabic_dun", "1、2、3、"},
                                  std::pair{"arabic_paren", "(1) (2) (3)"}, std::pair{"chinese_dun", "一、二、三、"},
                                  std::pair{"chinese_paren", "（一）（二）"}, std::pair{"alpha_dot", "a. b. c."},
                                  std::pair{"circle", "① ② ③"}, std::pair{"clear", "取消编号"}}) {
    // The ids in the list are only endings: "circle" becomes "docx_numbering_circle". Each action
    // captures its own copy, since the loop's variables end with each round.
    const QString cid = QStringLiteral("docx_numbering_") + QString::fromUtf8(id);
    styles->addAction(QString::fromUtf8(label), this, [this, cid] { run_(cid); });
  }
  numbering->setMenu(styles);
  numbering->setPopupMode(QToolButton::InstantPopup);
  auto* align = button(QStringLiteral("≡"), QStringLiteral("对齐"), QString());
  auto* aligns = new QMenu(align);
  for (const auto& [id, label] : {std::pair{"docx_align_left", "左对齐"}, std::pair{"docx_align_center", "居中对齐"},
                                  std::pair{"docx_align_right", "右对齐"}, std::pair{"docx_align_justify", "两端对齐"}}) {
    // The alignment ids are already complete and take no prefix.
    const QString cid = QString::fromUtf8(id);
    aligns->addAction(QString::fromUtf8(label), this, [this, cid] { run_(cid); });
  }
  align->setMenu(aligns);
  align->setPopupMode(QToolButton::InstantPopup);
  // Scrolling moves the selection in the viewport, so the place is worked out again at each step.
  connect(editor_.verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { follow(); });
  hide();
}

void DocxFloatingToolbar::follow() {
  const QTextCursor c = editor_.textCursor();
  if (!c.hasSelection()) {
    hide();
    return;
  }
  // Two cursors at the ends of the selection, since the caret itself may be at either end,
  // depending on the direction of selecting.
  QTextCursor start = c;
  start.setPosition(c.selectionStart());
  QTextCursor end = c;
  end.setPosition(c.selectionEnd());
  const QRect a = editor_.cursorRect(start);
  const QRect b = editor_.cursorRect(end);
  // The size must be settled first: the lines below place the bar by its width and height.
  adjustSize();
  const QRect area = editor_.viewport()->rect();
  int x = std::min(a.left(), b.left());
  int y = std::min(a.top(), b.top()) - height() - 8;
  // With a selection top of 100 and a bar 36 high, y is 100 - 36 - 8 = 56. A top of 20 gives -24,
  // so the bar goes 8 below the lower end instead.
  if (y < 0) y = std::max(a.bottom(), b.bottom()) + 8;
  // The inner max keeps the upper bound at 4 or more: in a viewport narrower than the bar it would
  // fall below the lower bound, which std::clamp does not allow.
  x = std::clamp(x, 4, std::max(4, area.width() - width() - 4));
  y = std::clamp(y, 4, std::max(4, area.height() - height() - 4));
  move(x, y);
  show();
  raise();
}

void DocxFloatingToolbar::paintEvent(QPaintEvent*) {
  const kit::KitColors c = kit::styleFor(this).colors;
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  QPainterPath path;
  // Half a pixel in on each side, so the outline, one wide, is not cut off at the widget's edge.
  path.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 10, 10);
  p.fillPath(path, c.card);
  p.setPen(QPen(c.textFaint, 1));
  p.drawPath(path);
}

}  // namespace hz::document
