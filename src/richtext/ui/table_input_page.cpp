/*
 * Edits one table on a full page and hands it back as JSON, or nothing when cancelled. Text typed
 * in the grid flows through signals straight into the model, while tools that change rows, columns
 * or colours alter the model first and then have the grid built again from it. The model's
 * selection, set when a cell gets the focus, tells the colour picker which cell to paint. Saving
 * and cancelling both complete the page's result once; the open() coroutine awaits it and then
 * takes the page off the navigator.
 */
#include "richtext/ui/table_input_page.h"

#include "base/log.h"
#include "engine/ui/navigator.h"
#include "kit/ui/app_toast.h"
#include "kit/ui/glass_dialog.h"
#include "kit/ui/kit_paint.h"
#include "richtext/core/markdown_table.h"
#include "richtext/ui/hsv_color_picker.h"
#include "richtext/ui/rich_text_icons.h"
#include "richtext/ui/richtext_ui_style.h"
#include "richtext/ui/table_cell_grid.h"
#include "richtext/ui/themed_label.h"
#include "seams/core/not_available.h"
#include "seams/core/table_seams.h"
#include "seams/ui/flashcard_preview_seam.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>

namespace hz::richtext {

namespace {

// The title bar in the page's header colour.
class TitleBar : public QWidget {
 public:
  // The colour is fixed at construction and does not follow the theme; the title's text uses the
  // role meant for a coloured ground.
  explicit TitleBar(QColor color) : color_(std::move(color)) {
    const RichTextUiStyle r;
    setFixedHeight(r.table.titleBarHeight);
    auto* row = new QHBoxLayout(this);
    auto* title = new ThemedLabel(QStringLiteral("编辑表格"), r.table.title, TextRole::OnPrimary);
    title->setAlignment(Qt::AlignCenter);
    row->addWidget(title);
  }

 protected:
  void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), color_); }

 private:
  QColor color_;
};

// A round icon button of the command row.
class IconButton : public QAbstractButton {
 public:
  IconButton(RichIcon icon, QColor color, const QString& tooltip) : icon_(icon), color_(std::move(color)) {
    setToolTip(tooltip);
    // The button paints an icon and has no text, so the tooltip also serves as the name that
    // assistive tools read out.
    setAccessibleName(tooltip);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::NoFocus);
    setFixedSize(40, 40);
  }

 protected:
  // Hover is read with underMouse() while painting, so crossing the edge has to trigger a repaint.
  void enterEvent(QEnterEvent*) override { update(); }
  void leaveEvent(QEvent*) override { update(); }
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    if (underMouse() || isDown()) {
      p.setPen(Qt::NoPen);
      p.setBrush(kit::styleFor(this).colors.menu.iconHover);
      p.drawEllipse(QRectF(rect()).adjusted(2, 2, -2, -2));
    }
    // An inset of 9 on a 40 px button leaves a 22 px icon, inside the 36 px hover circle.
    paintRichIcon(p, icon_, QRectF(rect()).adjusted(9, 9, -9, -9), color_);
  }

 private:
  RichIcon icon_;
  QColor color_;
};

class Divider : public QWidget {
 public:
  Divider() { setFixedHeight(1); }

 protected:
  void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), kit::styleFor(this).colors.menu.divider); }
};

}  // namespace

// ---- Tool button ----

TableToolButton::TableToolButton(RichIcon icon, const QString& label, std::optional<QColor> color, QWidget* parent)
    : QAbstractButton(parent), icon_(icon), color_(std::move(color)) {
  setText(label);
  setFont(kit::kitFont(RichTextUiStyle().table.tool));
  setCursor(Qt::PointingHandCursor);
  // The cell being edited keeps the focus (and with it the selection) while tools are used.
  setFocusPolicy(Qt::NoFocus);
}

QSize TableToolButton::sizeHint() const {
  const RichTextUiStyle r;
  // Adds up what paintEvent lays out from left to right: padding, icon, a gap of 6, the label,
  // padding. Both must change together or labels get clipped.
  return QSize(r.table.toolPaddingH * 2 + r.table.toolIcon + 6 + fontMetrics().horizontalAdvance(text()),
               r.table.toolHeight);
}

void TableToolButton::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const RichTextUiStyle r;
  // A tool without a colour of its own looks up the theme's text colour at each paint and so
  // follows a theme change; one given a colour keeps it. Border, fill, icon and label all derive
  // from this one value.
  const QColor c = color_.value_or(kit::styleFor(this).colors.text);
  const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
  p.setPen(QPen(kit::withAlpha(c, 0.2), 1));
  p.setBrush(kit::withAlpha(c, isDown() ? 0.14 : 0.05));
  p.drawRoundedRect(box, r.table.toolRadius, r.table.toolRadius);
  const double icon = r.table.toolIcon;
  paintRichIcon(p, icon_, QRectF(r.table.toolPaddingH, (height() - icon) / 2, icon, icon), c);
  p.setPen(c);
  p.setFont(font());
  p.drawText(QRectF(r.table.toolPaddingH + icon + 6, 0, width(), height()), Qt::AlignLeft | Qt::AlignVCenter, text());
}

// ---- Page ----

TableInputPage::TableInputPage(QColor headerColor, QString bookTitle, QString nodeTitle, TableInputServices services,
                               std::optional<QString> initialTable, QWidget* parent)
    : QWidget(parent),
      headerColor_(std::move(headerColor)),
      bookTitle_(std::move(bookTitle)),
      nodeTitle_(std::move(nodeTitle)),
      services_(services) {
  // A table handed in (one saved before) is edited again; anything else starts empty.
  if (initialTable) {
    // Text that fromJson cannot read leaves model_ in its default state, so the page still opens.
    if (auto loaded = TableInputModel::fromJson(*initialTable)) model_ = std::move(*loaded);
  }
  const RichTextUiStyle r;
  auto* col = new QVBoxLayout(this);
  col->setContentsMargins(0, 0, 0, 0);
  col->setSpacing(0);
  col->addWidget(new TitleBar(headerColor_));

  auto* commands = new QHBoxLayout;
  commands->setContentsMargins(8, 4, 8, 4);
  back_ = new IconButton(RichIcon::ArrowBack, QColor::fromRgba(0xFF9E9E9E), QStringLiteral("取消"));
  // The green is looked up here once, at construction, not at each paint.
  save_ = new IconButton(RichIcon::Check, richTextStyle(kit::styleFor(this)).green, QStringLiteral("保存"));
  commands->addWidget(back_);
  commands->addStretch(1);
  commands->addWidget(save_);
  col->addLayout(commands);
  col->addWidget(new Divider);

  auto* strip = new QWidget;
  auto* stripRow = new QHBoxLayout(strip);
  stripRow->setContentsMargins(16, 10, 16, 10);
  stripRow->setSpacing(r.table.toolSpacing);
  const RichTextUiStyle colours = richTextStyle(kit::styleFor(this));
  // The connections below address these buttons by position, 0 for the fill colour up to 5 for the
  // flashcards. Inserting or moving a tool means renumbering them.
  tools_ = {new TableToolButton(RichIcon::PaintBucket, QStringLiteral("单元格底色"), colours.green),
            new TableToolButton(RichIcon::Plus, QStringLiteral("添加列")),
            new TableToolButton(RichIcon::Plus, QStringLiteral("添加行")),
            new TableToolButton(RichIcon::Minus, QStringLiteral("删除列"), colours.red),
            new TableToolButton(RichIcon::Minus, QStringLiteral("删除行"), colours.red),
            new TableToolButton(RichIcon::Card, QStringLiteral("转对比闪卡"), colours.indigo)};
  for (auto* t : tools_) stripRow->addWidget(t);
  stripRow->addStretch(1);
  auto* stripScroll = new QScrollArea;
  stripScroll->setFrameShape(QFrame::NoFrame);
  stripScroll->setWidget(strip);  // turns filling on: off again below
  // Lets the strip grow to the full width when there is room, with the trailing stretch taking up
  // the rest; when the buttons need more, the strip scrolls sideways.
  stripScroll->setWidgetResizable(true);
  stripScroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // Area, viewport and strip must all stop filling, or one of them would cover the background that
  // the page paints itself. Doing this before setWidget would not last for the strip.
  stripScroll->setAutoFillBackground(false);
  stripScroll->viewport()->setAutoFillBackground(false);
  strip->setAutoFillBackground(false);
  kit::useThinScrollBars(stripScroll);
  // The 20 is the strip's top and bottom margin of 10 each; vertical scrolling has no bar, so a
  // lower height would cut the buttons.
  stripScroll->setFixedHeight(r.table.toolHeight + 20 + 4);
  col->addWidget(stripScroll);
  col->addWidget(new Divider);

  grid_ = new TableCellGrid;
  col->addWidget(grid_, 1);

  connect(back_, &QAbstractButton::clicked, this, &TableInputPage::cancel);
  connect(save_, &QAbstractButton::clicked, this, &TableInputPage::saveAndExit);
  connect(tools_[0], &QAbstractButton::clicked, this, [this] { showColorPicker(); });
  connect(tools_[1], &QAbstractButton::clicked, this, &TableInputPage::addColumn);
  connect(tools_[2], &QAbstractButton::clicked, this, &TableInputPage::addRow);
  connect(tools_[3], &QAbstractButton::clicked, this, &TableInputPage::removeLastColumn);
  connect(tools_[4], &QAbstractButton::clicked, this, &TableInputPage::removeLastRow);
  connect(tools_[5], &QAbstractButton::clicked, this, &TableInputPage::generateFlashcardsFromTable);
  // Typing stores at once and rebuilds nothing.
  connect(grid_, &TableCellGrid::headerEdited, this, [this](int c, const QString& t) { model_.setHeader(c, t); });
  // Rebuilding here would replace the very editor the user is typing in, so the model is updated
  // and the grid left alone.
  connect(grid_, &TableCellGrid::cellEdited, this, [this](int row, int c, const QString& t) { model_.updateCell(row, c, t); });
  // This keeps the selection that showColorPicker reads; the tool buttons take no focus, so using
  // them does not disturb it.
  connect(grid_, &TableCellGrid::cellFocused, this, [this](int row, int c) { model_.select({row, c}); });
  rebuild();
}

base::Task<std::optional<QString>> TableInputPage::open(engine::ui::Navigator* navPtr, QColor headerColor,
                                                         QString bookTitle, QString nodeTitle,
                                                         TableInputServices services,
                                                         std::optional<QString> initialTable) {
  // The navigator and the page can both go away while the coroutine is suspended, so both are held
  // by guarded pointers and tested again after the wait.
  QPointer<engine::ui::Navigator> nav(navPtr);
  if (!nav) co_return std::nullopt;
  QPointer<TableInputPage> page(
      new TableInputPage(std::move(headerColor), std::move(bookTitle), std::move(nodeTitle), services,
                         std::move(initialTable)));
  nav->push(page);
  // Suspends until finish() completes the result, whether by saving or by cancelling.
  const std::optional<QVariant> answer = co_await page->result();
  // Pops only if this page is still on top; otherwise the pop would remove some other page that
  // was opened above it.
  if (nav && page && nav->top() == page) nav->pop();
  // Empty means cancelled, and it stays distinct from a saved table, which always comes back as a
  // JSON string.
  if (!answer) co_return std::nullopt;
  co_return answer->toString();
}

// The grid is made from the model as it stands now, so a caller has to change model_ before
// calling this.
void TableInputPage::rebuild() { grid_->rebuild(model_); }

void TableInputPage::addColumn() {
  model_.addColumn();
  rebuild();
}

void TableInputPage::addRow() {
  model_.addRow();
  rebuild();
}

void TableInputPage::removeLastColumn() {
  // Removing a column can leave the selection pointing at a cell that no longer exists;
  // showColorPicker checks for that before it uses the position.
  model_.removeLastColumn();
  rebuild();
}

void TableInputPage::removeLastRow() {
  model_.removeLastRow();
  rebuild();
}

kit::GlassDialogRoute* TableInputPage::showColorPicker() {
  const std::optional<TableCellPosition> at = model_.selection();
  // contains() guards the indexing below: with no selection, or with one outside the present rows
  // and columns, the user gets a hint and the caller a null route.
  if (!at || !model_.contains(*at)) {
    kit::AppToast::show(this, QStringLiteral("请先点击选中一个数据单元格"));
    return nullptr;
  }
  const TableInputCell& cell = model_.rows()[at->row][at->column];
  const std::optional<QRgb> current = cell.color ? parseTableCellColor(*cell.color) : std::nullopt;
  // Shared by the picker, which writes each change into it, and the confirm button, which reads it
  // at the end. A cell with no colour, or with one that cannot be parsed, starts at white, so
  // confirming without touching the picker stores white.
  auto pending = std::make_shared<QColor>(current ? QColor::fromRgba(*current) : QColor(Qt::white));
  QPointer<TableInputPage> self(this);
  // Copied by value, so the colour goes to the cell that was selected when the dialog opened even
  // if the selection moves meanwhile.
  const TableCellPosition cellAt = *at;
  return kit::openAppGlassDialog(this, [self, pending, cellAt](kit::GlassDialogRoute& route) -> QWidget* {
    kit::GlassDialogRoute* r = &route;
    auto* holder = new QWidget;
    auto* row = new QHBoxLayout(holder);
    row->setContentsMargins(0, 0, 0, 0);
    auto* picker = new HsvColorPicker(*pending, RichTextUiStyle().table.pickerWidth);
    picker->setObjectName(QStringLiteral("cellColorPicker"));
    row->addStretch(1);
    row->addWidget(picker);
    row->addStretch(1);
    // The picker is also the connection's context object, so the connection and its hold on the
    // shared colour end with the picker.
    QObject::connect(picker, &HsvColorPicker::colorChanged, picker, [pending](const QColor& c) { *pending = c; });
    // An empty text clears the colour.
    auto apply = [self, cellAt](const QString& color) {
      // The page may be destroyed while the dialog is open; the choice is then dropped.
      if (!self) return;
      self->model_.setCellColor(cellAt, color.isEmpty() ? std::nullopt : std::optional<QString>(color));
      self->rebuild();
    };
    return new kit::AppGlassAlertDialog(
        QStringLiteral("选择底色"), holder,
        {new kit::AppGlassDialogAction(QStringLiteral("清除颜色"),
                                       [r, apply] {
                                         apply(QString());
                                         r->close();
                                       },
                                       false, true),
         new kit::AppGlassDialogAction(QStringLiteral("取消"), [r] { r->close(); }),
         new kit::AppGlassDialogAction(QStringLiteral("确定"),
                                       [r, apply, pending] {
                                         // Dragging in the picker changes just the pending colour;
                                         // the model is touched here for the first time, which is
                                         // why cancelling needs no undo.
                                         apply(formatTableCellColor(pending->rgba()));
                                         r->close();
                                       },
                                       true)});
  });
}

void TableInputPage::saveAndExit() {
  // finish() has the same test, but it comes too late for the indexing call: without this one a
  // second click would index the table again.
  if (isFinished()) return;
  const QString json = model_.toJson();
  // Indexing runs on without the page; its answer is not awaited.
  if (services_.vectors) {
    // Without an index service the table is still saved; just the indexing is skipped, with a line
    // in the log.
    services_.vectors->saveTableVectors(bookTitle_, model_.headers(), nodeTitle_, model_.cellRows());
  } else {
    base::logLine(QStringLiteral("[TableInputPage] 不可用，跳过: 表格向量索引"));
  }
  finish(json);
}

void TableInputPage::generateFlashcardsFromTable() {
  TableInputModel::Flashcards made = model_.flashcards(bookTitle_, nodeTitle_, base::Timestamp::now());
  // The table's own problems are reported before the service is looked for, so the user hears
  // about them even where no preview is available.
  if (!made.warning.isEmpty()) {
    kit::AppToast::show(this, made.warning, kit::ToastKind::Warning);
    return;
  }
  if (!services_.flashcards) {
    kit::AppToast::show(this, seams::notAvailableYet(QStringLiteral("转对比闪卡")));
    return;
  }
  // The preview runs in the page's task scope and the page stays open beneath it with its result
  // still pending, so the table can be edited further and saved afterwards.
  scope_.spawn(services_.flashcards->showFlashcardPreview(this, std::move(made.cards), bookTitle_, nodeTitle_));
}

// Edits live in model_ alone until they are saved, so ending with an empty result discards them,
// without a question to the user.
void TableInputPage::cancel() { finish(std::nullopt); }

void TableInputPage::finish(std::optional<QString> json) {
  // The result may be completed once. Save and cancel both arrive here, and whichever comes second
  // is ignored.
  if (isFinished()) return;
  result_->finish(json ? std::optional<QVariant>(*json) : std::nullopt);
}

// This is the background seen through the tool strip, which has its own filling switched off.
void TableInputPage::paintEvent(QPaintEvent*) { QPainter(this).fillRect(rect(), kit::pageBackground(this)); }

}  // namespace hz::richtext

#include "moc_table_input_page.cpp"
