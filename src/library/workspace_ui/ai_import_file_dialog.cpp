/*
 * Builds and paints the AI import's file dialog, a card whose drop zone is also a button. A click
 * on the zone leaves as pickRequested and a dropped file as fileDropped; the dialog passes both on
 * and neither opens nor checks the file, so the receiver decides on the format. The zone keeps one
 * piece of state, whether a drag is over it, and its icon, headline and painted border follow
 * that. The format tags are display only, laid out from the list that formats() returns.
 */
#include "library/workspace_ui/ai_import_file_dialog.h"

#include "kit/ui/widget_style.h"
#include "library/workspace_ui/plain_label.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QMimeData>
#include <QPainter>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

namespace hz::library {

namespace {

// Centred and wrapped, as the dialog's lines are.
QLabel* dialogLabel(const QString& text, QWidget* parent, int px, bool bold = false) {
  QLabel* l = plainLabel(text, parent, px, bold, true);
  l->setAlignment(Qt::AlignCenter);
  return l;
}

}  // namespace

// The labels let mouse events through, so a press on the icon or text still clicks the button.
// Without setAcceptDrops Qt would deliver none of the drag events handled below.
ImportDropZone::ImportDropZone(QWidget* parent) : QAbstractButton(parent) {
  setAcceptDrops(true);
  setCursor(Qt::PointingHandCursor);
  auto* v = new QVBoxLayout(this);
  v->setContentsMargins(16, 24, 16, 24);
  v->setSpacing(6);
  icon_ = dialogLabel(QStringLiteral("⇪"), this, 30);
  headline_ = dialogLabel(QStringLiteral("点击或将文件拖拽至此处"), this, 15, true);
  v->addWidget(icon_);
  v->addWidget(headline_);
  v->addWidget(dialogLabel(QStringLiteral("支持各类医学课件、指南规范、教材专著等资料解析"), this, 12));
}

QSize ImportDropZone::sizeHint() const { return layout()->sizeHint(); }

// The one place the flag changes, so the texts and the painted frame cannot disagree. The labels
// repaint themselves; update() is for the frame, which paintEvent draws from the flag.
void ImportDropZone::setDragOver(bool on) {
  dragOver_ = on;
  icon_->setText(on ? QStringLiteral("⇩") : QStringLiteral("⇪"));
  headline_->setText(on ? QStringLiteral("释放以立即添加此资料") : QStringLiteral("点击或将文件拖拽至此处"));
  update();
}

void ImportDropZone::paintEvent(QPaintEvent*) {
  const kit::KitColors c = kit::styleFor(this).colors;
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  QColor fill = c.primary;
  fill.setAlphaF(dragOver_ ? 0.12 : 0.05);
  QPen pen(dragOver_ ? c.primary : c.textFaint, dragOver_ ? 2.0 : 1.5, Qt::DashLine);
  p.setPen(pen);
  p.setBrush(fill);
  // The 2 px inset keeps the dashed pen, up to 2 px wide and centred on the path, inside the
  // widget.
  p.drawRoundedRect(QRectF(rect()).adjusted(2, 2, -2, -2), 14, 14);
}

void ImportDropZone::dragEnterEvent(QDragEnterEvent* e) {
  // A drag without URLs, such as selected text, is left unaccepted, so Qt sends no drop for it and
  // the highlight stays off.
  if (!e->mimeData()->hasUrls()) return;
  e->acceptProposedAction();
  setDragOver(true);
}

void ImportDropZone::dragLeaveEvent(QDragLeaveEvent*) { setDragOver(false); }

void ImportDropZone::dropEvent(QDropEvent* e) {
  // Qt sends no drag-leave after a drop, so the highlight has to be taken off here.
  setDragOver(false);
  const QList<QUrl> urls = e->mimeData()->urls();
  // Only the first of several files is taken.
  for (const QUrl& u : urls) {
    // A web address dragged from a browser is passed over: with an https link first and a local
    // file second, the file is the one emitted.
    if (!u.isLocalFile()) continue;
    e->acceptProposedAction();
    const QString path = u.toLocalFile();
    Q_EMIT fileDropped(path, QFileInfo(path).fileName());
    return;
  }
}

const QList<QPair<QString, QString>>& AiImportFileDialog::formats() {
  static const QList<QPair<QString, QString>> kFormats = {
      {QStringLiteral("PDF"), QStringLiteral(".pdf")},     {QStringLiteral("Word"), QStringLiteral(".docx")},
      {QStringLiteral("PPT"), QStringLiteral(".pptx")},    {QStringLiteral("Markdown"), QStringLiteral(".md")},
      {QStringLiteral("文本"), QStringLiteral(".txt")},    {QStringLiteral("Excel"), QStringLiteral(".xlsx / .xls")},
  };
  return kFormats;
}

AiImportFileDialog::AiImportFileDialog(QWidget* parent) : mindmap::DocDialogCard(parent) {
  setObjectName(QStringLiteral("AiImportFileDialog"));
  auto* v = new QVBoxLayout(this);
  v->setContentsMargins(24, 20, 24, 24);
  v->setSpacing(12);
  auto* head = new QHBoxLayout();
  auto* titles = new QVBoxLayout();
  auto* title = dialogLabel(QStringLiteral("✦ AI 生成导图"), this, 18, true);
  // dialogLabel centres its text; the two header lines are set back to the left.
  title->setAlignment(Qt::AlignLeft);
  titles->addWidget(title);
  auto* line = dialogLabel(QStringLiteral("上传或拖入医学资料，AI 将自动分析并构建导图"), this, 12);
  line->setAlignment(Qt::AlignLeft);
  titles->addWidget(line);
  head->addLayout(titles, 1);
  auto* close = new QToolButton(this);
  close->setText(QStringLiteral("✕"));
  close->setAutoRaise(true);
  close->setToolTip(QStringLiteral("关闭"));
  connect(close, &QToolButton::clicked, this, &AiImportFileDialog::closeRequested);
  head->addWidget(close, 0, Qt::AlignTop);
  v->addLayout(head);
  zone_ = new ImportDropZone(this);
  connect(zone_, &QAbstractButton::clicked, this, &AiImportFileDialog::pickRequested);
  connect(zone_, &ImportDropZone::fileDropped, this, &AiImportFileDialog::fileDropped);
  v->addWidget(zone_);
  v->addWidget(dialogLabel(QStringLiteral("✓ 支持上传的文件格式："), this, 12, true));
  // The tags wrap into rows of three, centred.
  QHBoxLayout* tags = nullptr;
  int inRow = 0;
  for (const auto& [name, ext] : formats()) {
    // A full row is closed with a trailing stretch when the next tag arrives. With six formats the
    // fourth tag opens row two, and the stretch after the loop closes that one.
    if (!tags || inRow == 3) {
      if (tags) tags->addStretch(1);
      tags = new QHBoxLayout();
      tags->setSpacing(8);
      tags->addStretch(1);
      v->addLayout(tags);
      inRow = 0;
    }
    auto* tag = new QLabel(this);
    tag->setTextFormat(Qt::RichText);
    // The extension in the theme's secondary text, which reads on the card in either theme.
    kit::onThemeChange(tag, [tag, name = name, ext = ext] {
      // Rich text, so both parts are escaped. They are copied into the callback because it
      // outlives this loop pass.
      tag->setText(QStringLiteral("<b>%1</b> <span style='font-size:10px;color:%3'>%2</span>")
                       .arg(name.toHtmlEscaped(), ext.toHtmlEscaped(), kit::styleFor(tag).colors.textSecondary.name()));
    });
    tags->addWidget(tag);
    ++inRow;
  }
  if (tags) tags->addStretch(1);
  v->addWidget(dialogLabel(QStringLiteral("（注：Word与PPT需为 .docx / .pptx 格式，暂不支持老旧 .doc / .ppt 与图片）"), this, 11));
}

}  // namespace hz::library
