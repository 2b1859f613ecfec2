/*
 * Builds the editor's title bar as one row of controls and keeps their state in step with the
 * page. A click does no work here: it runs a command id on the frame's command registry. The
 * loading and document signals all lead to refresh(), which reads the state afresh instead of
 * taking it from the signal. showCommands() is handed a command scope and renews from it the key
 * tips and the switch button's visibility.
 */
#include "pdf/page_editor/pdf_page_editor_bar.h"

#include "editing/ui/editor_page_frame.h"
#include "engine/command_registry.h"
#include "kit/ui/fit_text.h"
#include "kit/ui/widget_style.h"
#include "pdf/core/pdf_page_editor_document.h"
#include "pdf/page_editor/pdf_page_editor_commands.h"
#include "pdf/page_editor/pdf_page_editor_loading.h"
#include "pdf/view/pdf_ribbon_parts.h"

#include <QBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>

namespace hz::pdf {

namespace {

// The name is a plain Latin-1 literal that becomes the object name, by which the button can be
// found. The 34 pixel minimum fits the bar's fixed height of 46.
QToolButton* barButton(const QString& glyph, const QString& tip, const char* name, QWidget* parent) {
  auto* b = new QToolButton(parent);
  b->setText(glyph);
  b->setToolTip(tip);
  b->setAutoRaise(true);
  b->setMinimumSize(34, 34);
  b->setObjectName(QLatin1String(name));
  return b;
}

}  // namespace

// The controls are children of bar_ and bar_ is a child of the frame, so Qt's parent ownership
// deletes them. refresh() comes last because it uses nearly every control made above it.
PdfPageEditorBar::PdfPageEditorBar(Context context) : c_(std::move(context)) {
  using C = PdfPageEditorCommands;
  editing::EditorPageFrame& frame = c_.frame;
  bar_ = new QWidget(&frame);
  bar_->setFixedHeight(46);
  auto* row = new QHBoxLayout(bar_);
  row->setContentsMargins(14, 0, 14, 0);
  row->setSpacing(8);
  // Capturing `frame` by reference binds to the frame itself, not to the local name, so the click
  // handler still works after the constructor has returned. The button is also the connection's
  // context, which ends the connection with it.
  const auto runs = [&frame](QAbstractButton* b, QString id) {
    connect(b, &QAbstractButton::clicked, b, [&frame, id] { frame.commands().run(id); });
  };
  auto* back = barButton(QStringLiteral("‹"), QStringLiteral("返回学科大表矩阵"), "pdfEditorBack", bar_);
  runs(back, C::commandBack());
  row->addWidget(back);
  badge_ = new QLabel(c_.subject, bar_);
  badge_->setObjectName(QStringLiteral("pdfEditorSubject"));
  badge_->setContentsMargins(8, 3, 8, 3);
  badge_->setVisible(!c_.subject.isEmpty());
  row->addWidget(badge_);
  title_ = new kit::AdaptiveTitleText(c_.title, 14.5, QFont::Bold, 2, 0.8, bar_);
  title_->setObjectName(QStringLiteral("pdfEditorTitle"));
  // An ignored width hint with stretch 1 gives the title whatever the buttons leave, so a long
  // title cannot push them out of the row.
  title_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  row->addWidget(title_, 1);
  frame.addSessionChips(row);
  pageChip_ = new QPushButton(bar_);
  pageChip_->setObjectName(QStringLiteral("pdfEditorPageChip"));
  pageChip_->setFlat(true);
  pageChip_->setToolTip(QStringLiteral("跳转页面"));
  runs(pageChip_, C::commandJump());
  row->addWidget(pageChip_);
  undo_ = barButton(QStringLiteral("↶"), QStringLiteral("撤销"), "pdfEditorUndo", bar_);
  runs(undo_, C::commandUndo());
  row->addWidget(undo_);
  redo_ = barButton(QStringLiteral("↷"), QStringLiteral("重做"), "pdfEditorRedo", bar_);
  runs(redo_, C::commandRedo());
  row->addWidget(redo_);
  save_ = barButton(QStringLiteral("💾"), QStringLiteral("立即保存批注与遮挡并同步至云端"), "pdfEditorSave", bar_);
  runs(save_, C::commandSave());
  row->addWidget(save_);
  export_ = new QPushButton(QStringLiteral("📄 导出"), bar_);
  export_->setObjectName(QStringLiteral("pdfEditorExport"));
  export_->setToolTip(QStringLiteral("导出带专属水印的 PDF"));
  runs(export_, C::commandExport());
  row->addWidget(export_);
  switchView_ = barButton(QStringLiteral("📜"), QStringLiteral("切换为垂直连续平滑滚动模式（各自保存批注）"), "pdfEditorSwitchView", bar_);
  runs(switchView_, C::commandSwitchView());
  row->addWidget(switchView_);

  connect(&c_.loading, &PdfPageEditorLoading::changed, this, &PdfPageEditorBar::refresh);
  connect(&c_.doc, &PdfPageEditorDocument::stateChanged, this, &PdfPageEditorBar::refresh);
  connect(&c_.doc, &PdfPageEditorDocument::annotationsChanged, this, &PdfPageEditorBar::refresh);
  kit::onThemeChange(bar_, [this] { applyTheme(); });
  refresh();
}

void PdfPageEditorBar::showCommands(const engine::CommandScope& scope) {
  using C = PdfPageEditorCommands;
  const engine::CommandScope& commands = scope;
  tipWithKey(commands, undo_, QStringLiteral("撤销"), C::commandUndo());
  tipWithKey(commands, redo_, QStringLiteral("重做"), C::commandRedo());
  tipWithKey(commands, save_, QStringLiteral("立即保存批注与遮挡并同步至云端"), C::commandSave());
  switchView_->setVisible(scope.isEnabled(C::commandSwitchView()));
}

// `ready` decides what is visible, the document what is enabled. With 12 pages and the third shown
// the chip reads 3 / 12; with one page or none it is hidden.
void PdfPageEditorBar::refresh() {
  const PdfPageEditorLoading& loading = c_.loading;
  const bool ready = loading.ready();
  const int pages = loading.pageCount();
  pageChip_->setVisible(pages > 1);
  pageChip_->setText(QStringLiteral("📖 %1 / %2").arg(loading.currentPage()).arg(pages));
  for (QToolButton* b : {undo_, redo_, save_}) b->setVisible(ready);
  export_->setVisible(ready);
  undo_->setEnabled(c_.doc.canUndo());
  redo_->setEnabled(c_.doc.canRedo());
  // Greyed while a save runs, so that a second click cannot start another one.
  save_->setEnabled(!c_.doc.isSaving());
  // The same question as in showCommands(), asked here of the frame's registry, since the answer
  // may change with the page's state.
  switchView_->setVisible(c_.frame.commands().isEnabled(PdfPageEditorCommands::commandSwitchView()));
}

void PdfPageEditorBar::applyTheme() {
  const kit::KitStyle style = kit::styleFor(bar_);
  // The casts give the list one element type; without them the two different widget classes could
  // not stand in the same braces.
  for (QWidget* w : {static_cast<QWidget*>(title_), static_cast<QWidget*>(badge_)}) kit::setTextColor(w, style.colors.pageText);
}

}  // namespace hz::pdf
