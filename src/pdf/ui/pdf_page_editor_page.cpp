/*
 * Builds the screen that shows and annotates one PDF page at a time, and wires its buttons and
 * keys to a shared set of commands. A click or key press becomes a command id; the command changes
 * the canvas (tool, colours, zoom) or the document (strokes, masks, pictures, notes), and
 * refresh() then copies the resulting state back into the widgets. Opening is asynchronous:
 * loading_ and error_ hold back saving, inserting and page clearing until the renderer has
 * reported the page sizes. Text in an open note reaches the document only through
 * commitActiveNote(), so undo, saving, turning the page and leaving call it first. Background work
 * runs in scope_, which the destructor closes before anything else.
 */
#include "pdf/ui/pdf_page_editor_page.h"

#include "base/async_scope.h"
#include "base/task.h"
#include "engine/command_registry.h"
#include "kit/ui/app_toast.h"
#include "kit/ui/fit_text.h"
#include "kit/ui/glass_dialog.h"
#include "kit/ui/widget_style.h"
#include "pdf/core/pdf_page_editor_document.h"
#include "pdf/core/pdf_page_editor_store.h"
#include "pdf/ui/pdf_page_editor_canvas.h"
#include "pdf/ui/pdf_reader_page.h"
#include "pdf/ui/pdf_reader_ribbon.h"
#include "platform/preference_store.h"
#include "pdf/ui/pdf_tile_renderer.h"

#include <QBoxLayout>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QImageReader>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRandomGenerator>
#include <QToolButton>
#include <QUuid>

#include <algorithm>
#include <cmath>

namespace hz::pdf {

namespace {

QToolButton* barButton(const QString& glyph, const QString& tip, const char* name, QWidget* parent) {
  auto* b = new QToolButton(parent);
  b->setText(glyph);
  b->setToolTip(tip);
  b->setAutoRaise(true);
  b->setMinimumSize(34, 34);
  b->setObjectName(QLatin1String(name));
  return b;
}

// These numbers are cast straight to EditorToolMode and are also positions in toolButtons_, where
// refresh() compares them with the canvas's tool. The enum, these constants and the order in which
// buildToolRow() appends its buttons must therefore change together.
constexpr int kPan = 0, kPen = 1, kHighlighter = 2, kEraser = 3, kMask = 4;

EditorToolMode toolOf(int t) { return static_cast<EditorToolMode>(t); }

}  // namespace

// The order matters: the canvas is built from references to the document and the tile renderer, so
// both exist before it. The status label and the canvas share the same stretch in the column; only
// the label shows until the file has opened, and after a failed opening it stays to carry the
// error text.
PdfPageEditorPage::PdfPageEditorPage(Deps deps, QWidget* parent)
    : QWidget(parent), d_(std::move(deps)), scope_(std::make_unique<base::AsyncScope>()) {
  setObjectName(QStringLiteral("pdfPageEditorPage"));
  doc_ = std::make_unique<PdfPageEditorDocument>(d_.itemId, *d_.store, d_.saveDelayMs);
  tiles_ = std::make_unique<PdfTileRenderer>();
  doc_->notesSaved = d_.indexNotes;

  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  auto* bar = new QWidget(this);
  buildTopBar(bar);
  column->addWidget(bar);
  column->addWidget(kit::thinDivider(this));
  buildCommands();
  auto* tools = new QWidget(this);
  buildToolRow(tools);
  column->addWidget(tools);
  auto* settings = new QWidget(this);
  buildSettingsRow(settings);
  column->addWidget(settings);
  column->addWidget(kit::thinDivider(this));
  status_ = new QLabel(QStringLiteral("正在全量渲染高清内容..."), this);
  status_->setObjectName(QStringLiteral("pdfEditorStatus"));
  status_->setAlignment(Qt::AlignCenter);
  status_->setWordWrap(true);
  column->addWidget(status_, 1);
  canvas_ = new PdfPageEditorCanvas(*doc_, *tiles_, this);
  canvas_->hide();
  column->addWidget(canvas_, 1);
  canvas_->noteEditor()->installEventFilter(this);

  connect(doc_.get(), &PdfPageEditorDocument::stateChanged, this, &PdfPageEditorPage::refresh);
  connect(canvas_, &PdfPageEditorCanvas::viewChanged, this, &PdfPageEditorPage::refresh);
  connect(canvas_, &PdfPageEditorCanvas::message, this, [this](const QString& m) { say(m); });
  // An empty size list is the failure signal. On success the document is loaded before its
  // pictures are listed, and the first page's size goes to the renderer and the canvas before
  // refresh(). Page numbers count from 1 while the renderer and sizes_ count from 0, hence page 1
  // with index 0.
  connect(tiles_.get(), &PdfTileRenderer::opened, this, [this](QList<QSizeF> sizes, QString error) {
    loading_ = false;
    if (sizes.isEmpty()) {
      error_ = QStringLiteral("加载大表失败: ") + error;
      status_->setText(error_);
      refresh();
      return;
    }
    sizes_ = sizes;
    doc_->load();
    // Pictures already in the document are remembered now, so that one deleted during this session
    // can have its file removed when the page closes.
    for (const PdfImageItem& i : doc_->annotations().images) knownPictures_ << i.localPath;
    status_->hide();
    canvas_->show();
    doc_->setPageNumber(1);
    tiles_->setPage(0, sizes_[0]);
    canvas_->setPageSize(sizes_[0]);
    refresh();
    // The coroutine gets the page as a parameter instead of capturing it. Parameters are copied
    // into the coroutine's frame, while captures live in the lambda object, a temporary that is
    // gone by the time a suspended task resumes.
    scope_->spawn([](PdfPageEditorPage* self) -> base::Task<> {
      base::Task<bool> checking = self->doc_->takeNewerCloudCopy();
      co_await std::move(checking);
    }(this), this);
  });
  // applyTheme() uses the title, badge, status label and canvas, so this is registered only after
  // all four have been created.
  kit::onThemeChange(this, [this] { applyTheme(); });
  loadWidths();

  // A missing file never reaches the renderer, so its opened signal cannot be relied on here;
  // loading_ and error_ are settled by hand instead.
  if (d_.pdfFilePath.isEmpty() || !QFileInfo(d_.pdfFilePath).isFile()) {
    loading_ = false;
    error_ = QStringLiteral("暂未在本地找到对应笔记/大表文件，请确认网络状态后重试。");
    status_->setText(error_);
  } else {
    tiles_->open(d_.pdfFilePath);
  }
  refresh();
}

// Closing the scope comes first, while the document and canvas its tasks point to still exist. The
// open note is committed before the flush so that its text is included, and unused pictures are
// removed last, when the annotation list is final.
PdfPageEditorPage::~PdfPageEditorPage() {
  scope_->close();
  canvas_->commitActiveNote();
  doc_->flushOnExit();
  removeUnusedPictures();
}

int PdfPageEditorPage::currentPage() const { return doc_->pageNumber(); }

// The buttons only run command ids, so a click takes the same path as the matching shortcut.
// commands_ is still null while this bar is built, which works because the handlers read it at
// click time and not here.
void PdfPageEditorPage::buildTopBar(QWidget* bar) {
  bar->setFixedHeight(46);
  auto* row = new QHBoxLayout(bar);
  row->setContentsMargins(14, 0, 14, 0);
  row->setSpacing(8);
  auto* back = barButton(QStringLiteral("←"), QStringLiteral("返回学科大表矩阵"), "pdfEditorBack", bar);
  connect(back, &QToolButton::clicked, this, [this] { commands_->run(commandBack()); });
  row->addWidget(back);
  badge_ = new QLabel(d_.subject, bar);
  badge_->setObjectName(QStringLiteral("pdfEditorSubject"));
  badge_->setContentsMargins(8, 3, 8, 3);
  badge_->setVisible(!d_.subject.isEmpty());
  row->addWidget(badge_);
  title_ = new kit::AdaptiveTitleText(d_.title, 14.5, QFont::Bold, 2, 0.8, bar);
  title_->setObjectName(QStringLiteral("pdfEditorTitle"));
  // Ignoring the title's own width keeps a long title from forcing the window wider; with the
  // stretch below, it takes whatever the fixed buttons leave.
  title_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  row->addWidget(title_, 1);
  pageChip_ = new QPushButton(bar);
  pageChip_->setObjectName(QStringLiteral("pdfEditorPageChip"));
  pageChip_->setFlat(true);
  pageChip_->setToolTip(QStringLiteral("跳转页面"));
  connect(pageChip_, &QPushButton::clicked, this, [this] { commands_->run(commandJump()); });
  row->addWidget(pageChip_);
  auto* prev = barButton(QStringLiteral("‹"), QStringLiteral("上一页 (快捷键 ←)"), "pdfEditorPrevious", bar);
  connect(prev, &QToolButton::clicked, this, [this] { commands_->run(commandPreviousPage()); });
  row->addWidget(prev);
  auto* next = barButton(QStringLiteral("›"), QStringLiteral("下一页 (快捷键 →)"), "pdfEditorNext", bar);
  connect(next, &QToolButton::clicked, this, [this] { commands_->run(commandNextPage()); });
  row->addWidget(next);
  undo_ = barButton(QStringLiteral("↶"), QStringLiteral("撤销 (Ctrl+Z / Cmd+Z)"), "pdfEditorUndo", bar);
  connect(undo_, &QToolButton::clicked, this, [this] { commands_->run(commandUndo()); });
  row->addWidget(undo_);
  redo_ = barButton(QStringLiteral("↷"), QStringLiteral("重做 (Ctrl+Y / Cmd+Shift+Z)"), "pdfEditorRedo", bar);
  connect(redo_, &QToolButton::clicked, this, [this] { commands_->run(commandRedo()); });
  row->addWidget(redo_);
  save_ = barButton(QStringLiteral("💾"), QStringLiteral("立即保存批注与遮挡并同步至云端 (Cmd+S)"), "pdfEditorSave", bar);
  connect(save_, &QToolButton::clicked, this, [this] { commands_->run(commandSave()); });
  row->addWidget(save_);
  switchView_ = barButton(QStringLiteral("📜"), QStringLiteral("切换为垂直连续平滑滚动模式（各自保存批注）"), "pdfEditorSwitchView", bar);
  connect(switchView_, &QToolButton::clicked, this, [this] { commands_->run(commandSwitchView()); });
  row->addWidget(switchView_);
}

// A checkable button flips its own state when clicked, so clicking the active tool again would
// leave it unchecked. The refresh() after the command sets the check marks from the canvas again.
// Some object names are more than labels: refresh() finds the two clearing buttons by theirs.
void PdfPageEditorPage::buildToolRow(QWidget* host) {
  auto* row = new QHBoxLayout(host);
  row->setContentsMargins(14, 4, 14, 4);
  row->setSpacing(6);
  auto button = [&](const char* name, const QString& label, const QString& tip, const QString& command, bool checkable) {
    auto* b = new QPushButton(label, host);
    b->setObjectName(QLatin1String(name));
    b->setToolTip(tip);
    b->setFlat(true);
    b->setCheckable(checkable);
    connect(b, &QPushButton::clicked, this, [this, command] { commands_->run(command); refresh(); });
    row->addWidget(b);
    return b;
  };
  toolButtons_ << button("pdfEditorPan", QStringLiteral("浏览平移"), QStringLiteral("浏览大表，双击即可打字批注 (快捷键 V)"), commandPan(), true);
  toolButtons_ << button("pdfEditorPen", QStringLiteral("钢笔画笔"), QStringLiteral("清晰墨水画笔 (快捷键 P)"), commandPen(), true);
  toolButtons_ << button("pdfEditorHighlighter", QStringLiteral("荧光笔"), QStringLiteral("半透明宽平头荧光笔 (快捷键 H)"), commandHighlighter(), true);
  toolButtons_ << button("pdfEditorEraser", QStringLiteral("橡皮擦"), QStringLiteral("橡皮擦 (快捷键 E)"), commandEraser(), true);
  toolButtons_ << button("pdfEditorMask", QStringLiteral("矩形遮挡"), QStringLiteral("在大表考点上按下并拖拽，松开即形成遮挡 (快捷键 M)"), commandMask(), true);
  button("pdfEditorInsertImage", QStringLiteral("插入图片"), QStringLiteral("插入考点图片/图表 (支持拖动、缩放，可在图上直接划线写字)"), commandInsertImage(), false);
  button("pdfEditorClearStrokes", QStringLiteral("清空笔画"), QStringLiteral("一键清空本页所有手绘与荧光笔迹（可按 Ctrl+Z 撤销）"), commandClearStrokes(), false);
  button("pdfEditorClearMasks", QStringLiteral("清空遮挡"), QStringLiteral("清空当前页的所有遮挡矩形（可按 Ctrl+Z 撤销）"), commandClearMasks(), false);
  button("pdfEditorClearPage", QStringLiteral("清空本页"), QStringLiteral("清空当前大表的所有批注、图片与手绘（可按 Ctrl+Z 撤销）"), commandClearPage(), false);
  row->addStretch(1);
  button("pdfEditorZoomOut", QStringLiteral("缩小 20%"), QStringLiteral("缩小 (Cmd + -)"), commandZoomOut(), false);
  zoomLabel_ = button("pdfEditorZoomLabel", QString(), QStringLiteral("适应屏幕 (Cmd + 0)"), commandZoomReset(), false);
  button("pdfEditorZoomIn", QStringLiteral("放大 20%"), QStringLiteral("放大 (Cmd + =)"), commandZoomIn(), false);
}

// Pairs a width in millimetres with its menu text. The number is what setStrokeWidth() applies and
// stores; the pixel figures appear only in the text and are not used here.
QList<std::pair<double, QString>> PdfPageEditorPage::widthChoices(bool highlighter) {
  if (highlighter)
    return {{1.0, QStringLiteral("1.0 毫米 (细高亮 24px)")}, {2.0, QStringLiteral("2.0 毫米 (标准覆盖 38px)")},
            {3.0, QStringLiteral("3.0 毫米 (加宽覆盖 52px)")}, {4.0, QStringLiteral("4.0 毫米 (特宽涂抹 68px)")},
            {5.0, QStringLiteral("5.0 毫米 (超宽遮罩 84px)")}};
  return {{0.25, QStringLiteral("0.25 毫米 (超细 1.5px)")}, {0.35, QStringLiteral("0.35 毫米 (精致 2.5px)")},
          {0.5, QStringLiteral("0.5 毫米 (标准硬笔 4px)")}, {0.7, QStringLiteral("0.7 毫米 (突出笔触 6px)")},
          {1.0, QStringLiteral("1.0 毫米 (签字粗笔 8.5px)")}};
}

void PdfPageEditorPage::buildSettingsRow(QWidget* host) {
  auto* row = new QHBoxLayout(host);
  row->setContentsMargins(14, 2, 14, 4);
  row->setSpacing(4);
  auto dot = [&](const char* name, Argb color, const QString& tip, const QString& command) {
    auto* b = new QPushButton(host);
    b->setObjectName(QLatin1String(name));
    b->setToolTip(tip);
    b->setFixedSize(22, 22);
    b->setFlat(true);
    b->setCheckable(true);
    QPixmap swatch(16, 16);
    swatch.fill(Qt::transparent);
    {
      // The painter has a block of its own so that it has finished with the swatch before the icon
      // is made from it.
      QPainter p(&swatch);
      p.setRenderHint(QPainter::Antialiasing);
      p.setPen(QPen(QColor(0x94, 0xA3, 0xB8), 1));
      p.setBrush(QColor::fromRgba(color));
      p.drawEllipse(QRectF(1, 1, 14, 14));
    }
    b->setIcon(QIcon(swatch));
    connect(b, &QPushButton::clicked, this, [this, command] { commands_->run(command); refresh(); });
    row->addWidget(b);
  };
  row->addWidget(new QLabel(QStringLiteral("墨迹颜色"), host));
  // The index links three things: the preset, the command id and the object name by which
  // refresh() finds the dot. The temporary string behind qPrintable lives until the call ends, and
  // dot() copies the name before then.
  for (int i = 0; i < 5; ++i)
    dot(qPrintable(QStringLiteral("pdfEditorInk%1").arg(i)), PdfReaderRibbon::kInkPresets[i].color,
        QString::fromUtf8(PdfReaderRibbon::kInkPresets[i].tooltip), commandInkColor(i));
  row->addSpacing(8);
  widthButton_ = new QPushButton(host);
  widthButton_->setObjectName(QStringLiteral("pdfEditorWidth"));
  widthButton_->setFlat(true);
  auto* menu = new QMenu(widthButton_);
  // The menu is refilled at every opening because the choices, and the width to tick, depend on
  // the tool in use at that moment.
  connect(menu, &QMenu::aboutToShow, this, [this, menu] {
    menu->clear();
    const bool highlighter = canvas_->tool() == EditorToolMode::highlighter;
    const double current = highlighter ? canvas_->highlighterWidthMm : canvas_->penWidthMm;
    for (const auto& [mm, label] : widthChoices(highlighter)) {
      QAction* a = menu->addAction(label, this, [this, value = mm] { setStrokeWidth(value); });
      a->setCheckable(true);
      // Widths are compared with a tolerance because they are floating point. The closest choices
      // are 0.1 apart (0.25 and 0.35), so 0.01 can never tick two rows; a stored width such as
      // 0.42 ticks none.
      a->setChecked(std::abs(mm - current) < 0.01);
    }
  });
  widthButton_->setMenu(menu);
  row->addWidget(widthButton_);
  eraserMode_ = new QPushButton(host);
  eraserMode_->setObjectName(QStringLiteral("pdfEditorEraserMode"));
  eraserMode_->setFlat(true);
  connect(eraserMode_, &QPushButton::clicked, this, [this] { commands_->run(commandEraserMode()); refresh(); });
  row->addWidget(eraserMode_);
  eraserSize_ = new QPushButton(host);
  eraserSize_->setObjectName(QStringLiteral("pdfEditorEraserSize"));
  eraserSize_->setFlat(true);
  connect(eraserSize_, &QPushButton::clicked, this, [this] { commands_->run(commandEraserSize()); refresh(); });
  row->addWidget(eraserSize_);
  row->addSpacing(8);
  row->addWidget(new QLabel(QStringLiteral("遮挡填充"), host));
  for (int i = 0; i < 5; ++i)
    dot(qPrintable(QStringLiteral("pdfEditorMask%1").arg(i)), PdfReaderRibbon::kMaskPresets[i].color,
        QString::fromUtf8(PdfReaderRibbon::kMaskPresets[i].tooltip), commandMaskColor(i));
  for (const auto& [name, label, tip, command] :
       {std::tuple{"pdfEditorNoteBigger", "A+", "加大正在编辑的批注字号", commandNoteBigger()},
        std::tuple{"pdfEditorNoteSmaller", "A−", "减小正在编辑的批注字号", commandNoteSmaller()}}) {
    auto* b = new QPushButton(QString::fromUtf8(label), host);
    b->setObjectName(QLatin1String(name));
    b->setToolTip(QString::fromUtf8(tip));
    b->setFlat(true);
    b->setFocusPolicy(Qt::NoFocus);  // the note keeps the focus
    connect(b, &QPushButton::clicked, this, [this, id = command] { commands_->run(id); refresh(); });
    row->addWidget(b);
  }
  reveal_ = new QPushButton(host);
  reveal_->setObjectName(QStringLiteral("pdfEditorReveal"));
  reveal_->setFlat(true);
  connect(reveal_, &QPushButton::clicked, this, [this] { commands_->run(commandToggleMasks()); refresh(); });
  row->addWidget(reveal_);
  row->addStretch(1);
}

// Runs after the canvas is made, since the widths live there. Without a preference store the
// canvas keeps the widths it started with.
void PdfPageEditorPage::loadWidths() {
  if (!d_.prefs) return;
  // A missing, zero, negative or unreadable value keeps the default.
  if (const auto pen = d_.prefs->getDouble(QString::fromLatin1(kPenWidthKey)); pen && *pen > 0) canvas_->penWidthMm = *pen;
  if (const auto hl = d_.prefs->getDouble(QString::fromLatin1(kHighlighterWidthKey)); hl && *hl > 0) canvas_->highlighterWidthMm = *hl;
}

// Only the highlighter tool directs the width to the highlighter; with any other tool it goes to
// the pen, and the pen becomes active. Choosing 0.5 while erasing, for example, sets the pen to
// 0.5 mm and leaves the eraser. The two widths are stored under separate keys, and without a
// preference store they last only as long as the canvas.
void PdfPageEditorPage::setStrokeWidth(double mm) {
  const bool highlighter = canvas_->tool() == EditorToolMode::highlighter;
  if (highlighter) canvas_->highlighterWidthMm = mm;
  else canvas_->penWidthMm = mm;
  setTool(highlighter ? kHighlighter : kPen);
  if (d_.prefs) d_.prefs->setDouble(QString::fromLatin1(highlighter ? kHighlighterWidthKey : kPenWidthKey), mm);
  refresh();
}

// Looks at the masks of the whole document, not just the current page. The check for an empty list
// is needed because all_of is true for no elements, which would make a document without masks
// count as fully revealed.
bool PdfPageEditorPage::allMasksRevealed() const {
  const auto& masks = doc_->annotations().masks;
  return !masks.empty() && std::all_of(masks.begin(), masks.end(), [](const PdfMaskRect& m) { return m.isRevealed; });
}

void PdfPageEditorPage::showPageJumpDialog() {
  const int count = pageCount();
  if (count < 2) return;
  const int current = currentPage();
  // The dialog's callback may run after this page has been destroyed, so it holds a guarded
  // pointer, which turns null then, instead of a plain this.
  QPointer<PdfPageEditorPage> self(this);
  openPdfPageJumpDialog(this, current, count, QStringLiteral("pdfEditorJumpDialog"), [self](int page) {
    if (self) self->goToPage(page);
  });
}

// Uses the caller's registry when there is one and otherwise owns a private one, so the commands
// work either way. The canvas does not exist yet when this runs: the lambdas may use canvas_ when
// they are called, but nothing here may touch it directly. The local ready and paged checks are
// copied into the commands, as they must outlive this method.
void PdfPageEditorPage::buildCommands() {
  if (!d_.commands) ownCommands_ = std::make_unique<engine::CommandRegistry>();
  engine::CommandRegistry& registry = d_.commands ? *d_.commands : *ownCommands_;
  commands_ = std::make_unique<engine::CommandScope>(registry, QStringLiteral("pdf_page_editor"));
  auto add = [this](QString id, QString label, QList<QKeySequence> keys, std::function<void()> run,
                    std::function<bool()> enabled = {}, std::function<bool()> checked = {}) {
    engine::Command c;
    c.id = std::move(id);
    c.label = std::move(label);
    c.shortcuts = std::move(keys);
    c.run = std::move(run);
    c.enabled = std::move(enabled);
    c.checked = std::move(checked);
    commands_->add(std::move(c));
  };
  const auto ready = [this] { return !loading_ && error_.isEmpty(); };
  const auto paged = [this] { return pageCount() > 1; };
  add(commandUndo(), QStringLiteral("撤销"), {QKeySequence(Qt::CTRL | Qt::Key_Z)}, [this] {
    canvas_->commitActiveNote();
    doc_->undo();
  });
  add(commandRedo(), QStringLiteral("重做"), {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z), QKeySequence(Qt::CTRL | Qt::Key_Y)}, [this] {
    canvas_->commitActiveNote();
    doc_->redo();
  });
  add(commandSave(), QStringLiteral("保存批注"), {QKeySequence(Qt::CTRL | Qt::Key_S)}, [this] { save(); }, ready);
  add(commandBack(), QStringLiteral("返回"), {}, [this] { leave(); });
  // The two zoom factors are inverses: from a scale of 1.0, zooming in asks for 1.25, and zooming
  // out from there asks for 1.25 / 1.25 = 1.0 again.
  add(commandZoomIn(), QStringLiteral("放大"), {QKeySequence(Qt::CTRL | Qt::Key_Equal), QKeySequence(Qt::CTRL | Qt::Key_Plus)},
      [this] { canvas_->zoomTo(canvas_->scale() * 1.25); });
  add(commandZoomOut(), QStringLiteral("缩小"), {QKeySequence(Qt::CTRL | Qt::Key_Minus)},
      [this] { canvas_->zoomTo(canvas_->scale() / 1.25); });
  add(commandZoomReset(), QStringLiteral("适应屏幕"), {QKeySequence(Qt::CTRL | Qt::Key_0)}, [this] { canvas_->fitToWidth(); });
  auto tool = [&](QString id, QString label, Qt::Key key, int t) {
    add(std::move(id), std::move(label), {QKeySequence(key)}, [this, t] { setTool(t); }, {},
        [this, t] { return canvas_->tool() == toolOf(t); });
  };
  tool(commandPan(), QStringLiteral("浏览平移"), Qt::Key_V, kPan);
  tool(commandPen(), QStringLiteral("钢笔画笔"), Qt::Key_P, kPen);
  tool(commandHighlighter(), QStringLiteral("荧光笔"), Qt::Key_H, kHighlighter);
  add(commandEraser(), QStringLiteral("橡皮擦"), {QKeySequence(Qt::Key_E)}, [this] { toggleEraser(); }, {},
      [this] { return canvas_->tool() == EditorToolMode::eraser; });
  add(commandMask(), QStringLiteral("矩形遮挡"), {QKeySequence(Qt::Key_M)}, [this] {
    setTool(kMask);
    say(QStringLiteral("已开启遮挡学习模式，按住拖动即可形成遮挡"));
  }, {}, [this] { return canvas_->tool() == EditorToolMode::mask; });
  // Enabled whenever there is more than one page, even on the first; goToPage() ignores a page
  // number out of range, so there it simply does nothing. The same holds for the next command on
  // the last page.
  add(commandPreviousPage(), QStringLiteral("上一页"), {QKeySequence(Qt::Key_Left), QKeySequence(Qt::Key_PageUp)},
      [this] { goToPage(currentPage() - 1); }, paged);
  add(commandNextPage(), QStringLiteral("下一页"), {QKeySequence(Qt::Key_Right), QKeySequence(Qt::Key_PageDown)},
      [this] { goToPage(currentPage() + 1); }, paged);
  add(commandInsertImage(), QStringLiteral("插入图片"), {}, [this] {
    canvas_->commitActiveNote();
    // A supplied picker replaces the file dialog. An empty path means that the user cancelled, and
    // it ends the command without a message.
    const QString file = d_.pickImage ? d_.pickImage(this)
                                      : QFileDialog::getOpenFileName(this, QStringLiteral("插入图片"), QString(),
                                                                     QStringLiteral("图片 (*.png *.jpg *.jpeg *.webp *.bmp *.gif)"));
    if (!file.isEmpty()) insertImage(file);
  }, ready);
  // Each clearing command acts on the page it names.
  add(commandClearStrokes(), QStringLiteral("清空笔画"), {}, [this] {
    if (doc_->clearPageStrokes()) say(QStringLiteral("已清空笔画 (可按 Ctrl+Z 撤销)"));
  }, [this] { return !doc_->currentStrokes().empty(); });
  add(commandClearMasks(), QStringLiteral("清空遮挡"), {}, [this] {
    if (doc_->clearPageMasks()) say(QStringLiteral("已清空当前页遮挡矩形 (可按 Ctrl+Z 撤销)"));
  }, [this] { return !doc_->currentMasks().empty(); });
  for (int i = 0; i < 5; ++i) {
    // The colour is copied in each round, so every command keeps its own preset for running and
    // for its check mark.
    const Argb ink = PdfReaderRibbon::kInkPresets[i].color;
    add(commandInkColor(i), QString::fromUtf8(PdfReaderRibbon::kInkPresets[i].tooltip), {}, [this, ink] { canvas_->setInkColor(ink); }, {},
        [this, ink] { return canvas_->inkColor == ink; });
    const Argb mask = PdfReaderRibbon::kMaskPresets[i].color;
    add(commandMaskColor(i), QString::fromUtf8(PdfReaderRibbon::kMaskPresets[i].tooltip), {}, [this, mask] {
      canvas_->maskColor = mask;
      say(QStringLiteral("已设置遮挡填充色"));
    }, {}, [this, mask] { return canvas_->maskColor == mask; });
  }
  add(commandEraserMode(), QStringLiteral("橡皮擦模式"), {}, [this] {
    canvas_->eraserCuts = !canvas_->eraserCuts;
    if (canvas_->tool() != EditorToolMode::eraser) setTool(kEraser);
  });
  add(commandEraserSize(), QStringLiteral("橡皮擦尺寸"), {}, [this] {
    // 8, 16, 28 and round again; a chosen size erases by cutting.
    const double r = canvas_->eraserRadius;
    // The limits lie between the sizes, so a radius that is none of the three still moves on: 8 is
    // below 12 and gives 16, 16 is below 22 and gives 28, 28 returns to 8, and a radius of 20
    // would give 28.
    canvas_->eraserRadius = r < 12 ? 16 : (r < 22 ? 28 : 8);
    canvas_->eraserCuts = true;
    if (canvas_->tool() != EditorToolMode::eraser) setTool(kEraser);
  });
  add(commandToggleMasks(), QStringLiteral("揭开对答案"), {}, [this] {
    // Some covered: reveal every mask of the document; all revealed: cover them again.
    const bool reveal = !allMasksRevealed();
    // The range expression is evaluated once, so edit() is called a single time for all masks and
    // is followed by one commit().
    for (PdfMaskRect& m : doc_->edit().masks) m.isRevealed = reveal;
    doc_->commit();
  }, [this] { return !doc_->annotations().masks.empty(); });
  add(commandJump(), QStringLiteral("跳转页面"), {}, [this] { showPageJumpDialog(); }, paged);
  const auto editingNote = [this] { return canvas_->activeNoteId().has_value(); };
  add(commandNoteBigger(), QStringLiteral("批注字号加大"), {}, [this] { canvas_->setNoteFontSize(canvas_->noteFontSize + 2); }, editingNote);
  add(commandNoteSmaller(), QStringLiteral("批注字号减小"), {}, [this] { canvas_->setNoteFontSize(canvas_->noteFontSize - 2); }, editingNote);
  add(commandSwitchView(), QStringLiteral("连续滚动模式"), {}, [this] {
    // This page's annotations are written first, in the store's own time; the reader keeps its own.
    canvas_->commitActiveNote();
    doc_->flushOnExit();
    if (d_.switchToReader) d_.switchToReader();
  }, [this, ready, paged] { return ready() && paged() && d_.switchToReader != nullptr; });
  add(commandClearPage(), QStringLiteral("清空本页"), {}, [this] {
    canvas_->commitActiveNote();
    // The selection is dropped before the page is cleared, so the canvas does not go on holding
    // the id of a picture that is about to disappear.
    canvas_->selectImage(std::nullopt);
    doc_->clearPage();
    say(QStringLiteral("已清除当前页批注与图片 (可按 Ctrl+Z 撤销)"));
  }, ready);
}

void PdfPageEditorPage::setTool(int t) {
  canvas_->setTool(toolOf(t));
  refresh();
}

// Remembers the tool in use when the eraser is switched on and returns to it on the next call.
// With the highlighter (2) active, the first call stores 2 and selects the eraser (3); the second
// call selects 2 again.
void PdfPageEditorPage::toggleEraser() {
  if (canvas_->tool() == EditorToolMode::eraser) {
    setTool(toolBeforeEraser_);
    say(QStringLiteral("已切回画笔模式"));
  } else {
    toolBeforeEraser_ = static_cast<int>(canvas_->tool());
    setTool(kEraser);
    say(QStringLiteral("已开启橡皮擦模式 (快捷键 E)"));
  }
}

// Takes a page number counted from 1 and does not wrap around at either end. The note is committed
// while the document is still on the old page; only then do the renderer, the document and the
// canvas move on, in that order. Page 3 uses index 2 for its tiles and size.
void PdfPageEditorPage::goToPage(int page) {
  if (page < 1 || page > pageCount() || page == currentPage()) return;
  canvas_->commitActiveNote();
  // The old page's tiles go before the new page is drawn.
  tiles_->setPage(page - 1, sizes_[page - 1]);
  doc_->setPageNumber(page);
  canvas_->setPageSize(sizes_[page - 1]);
  refresh();
}

// Copies the file into the pictures folder, adds it to the current page and starts the upload if
// there is one. Returns true once the picture is in the document; the upload may still be running
// and does not affect the result.
bool PdfPageEditorPage::insertImage(const QString& file) {
  QImageReader reader(file);
  // Asks for the size without decoding the picture. The size is invalid when the file cannot be
  // read as an image, and also when its format does not report one, so both are refused here.
  const QSize natural = reader.size();
  if (!natural.isValid() || QFileInfo(file).size() == 0) {
    say(QStringLiteral("插入图片失败: ") + (reader.errorString().isEmpty() ? QStringLiteral("无法读取图片") : reader.errorString()), true);
    return false;
  }
  const double w0 = natural.width(), h0 = natural.height();
  // Widths strictly between 60 and 280 are kept, all others become 280, and the height follows the
  // proportions. A 100 x 50 picture stays 100 x 50, 1400 x 700 becomes 280 x 140, and a tiny 40 x
  // 20 is enlarged to 280 x 140.
  const double width = (w0 > 60 && w0 < 280) ? w0 : 280;
  // A valid QSize may still have a side of zero, so the ratio is computed only when both are
  // positive; otherwise 0.75 stands in.
  const double height = width * (w0 > 0 && h0 > 0 ? h0 / w0 : 0.75);
  const QSizeF page = canvas_->pageSize();
  // The middle of the canvas is converted to page coordinates, so the picture appears where the
  // user is looking, whatever the zoom or scroll position.
  const QPointF centre = canvas_->toPage(QPointF(canvas_->width() / 2.0, canvas_->height() / 2.0));
  PdfImageItem image;
  // The random part keeps two pictures inserted within the same millisecond apart. The id also
  // names the copied file, so it has to be unique in the folder too.
  image.id = QStringLiteral("img_%1_%2").arg(base::Timestamp::now().millis()).arg(QUuid::createUuid().toString(QUuid::WithoutBraces).left(8));
  image.pageNumber = currentPage();
  image.width = width;
  image.height = height;
  // Keeps the picture on the page. With a page 600 wide and a picture 280 wide, a centre at 100
  // gives -40 and becomes 0, and a centre at 550 gives 410 and becomes 320. The inner max matters
  // for a picture wider than the page: std::clamp is undefined when its upper limit is below the
  // lower one.
  image.x = std::clamp(centre.x() - width / 2, 0.0, std::max(0.0, page.width() - width));
  image.y = std::clamp(centre.y() - height / 2, 0.0, std::max(0.0, page.height() - height));
  QString ext = QFileInfo(file).suffix();
  if (ext.isEmpty()) ext = QStringLiteral("jpg");
  const QString target = QDir(d_.picturesFolder).filePath(image.id + QStringLiteral(".") + ext);
  // The annotation is added only after the copy has succeeded, so a failure leaves the document
  // unchanged. QFile::copy does not overwrite, so an existing file with the target name counts as
  // a failure as well.
  if (!QDir().mkpath(d_.picturesFolder) || !QFile::copy(file, target)) {
    say(QStringLiteral("插入图片失败: 无法复制图片"), true);
    return false;
  }
  image.localPath = target;
  // Remembered apart from the document, so the file can still be found for removal if the
  // insertion is undone or the picture deleted.
  knownPictures_ << target;
  doc_->edit().images.push_back(image);
  doc_->commit();
  canvas_->selectImage(image.id);
  say(QStringLiteral("图片已插入，可拖动位置与缩放大小"));
  if (d_.uploadPicture) {
    // Entered before the task starts, so that an upload that finishes at once still finds its id
    // to remove.
    canvas_->uploading.insert(image.id);
    scope_->spawn([](PdfPageEditorPage* self, QString id, QString path) -> base::Task<> {
      base::Task<std::optional<QString>> sending = self->d_.uploadPicture(path);
      const std::optional<QString> url = co_await std::move(sending);
      self->canvas_->uploading.remove(id);
      // Without a returned address the picture keeps only its local path. The mark is cleared in
      // both cases, and the update repaints the canvas without it.
      if (url) self->doc_->setImageCloudUrl(id, *url);
      self->canvas_->update();
    }(this, image.id, target), this);
  }
  return true;
}

void PdfPageEditorPage::removeUnusedPictures() {
  // A copied picture whose annotation is gone for good (no undo can bring it back once the
  // page has closed) leaves the pictures folder with it.
  const QString folder = QDir(d_.picturesFolder).absolutePath();
  // An empty path must stop here: QDir would resolve it to the current working directory, and
  // files there could then pass the folder test below.
  if (d_.picturesFolder.isEmpty()) return;
  QSet<QString> used;
  for (const PdfImageItem& i : doc_->annotations().images) used.insert(QFileInfo(i.localPath).absoluteFilePath());
  // Only paths recorded in this session are considered, never the whole folder. If the PDF did not
  // open, nothing was recorded and nothing is removed.
  for (const QString& path : knownPictures_) {
    const QFileInfo info(path);
    // A file is kept if an annotation still uses it or if it does not lie directly in the pictures
    // folder. Both comparisons use absolute paths, so a relative path in an annotation still
    // matches its file.
    if (info.absolutePath() != folder || used.contains(info.absoluteFilePath())) continue;
    QFile::remove(info.absoluteFilePath());
  }
}

// Returns before the save has finished; the outcome arrives later as a message, shown as a warning
// when nothing was saved.
void PdfPageEditorPage::save() {
  canvas_->commitActiveNote();
  scope_->spawn([](PdfPageEditorPage* self) -> base::Task<> {
    base::Task<PdfPageEditorDocument::SaveOutcome> saving = self->doc_->saveNow(true);
    const PdfPageEditorDocument::SaveOutcome outcome = co_await std::move(saving);
    self->say(outcome.message, !outcome.saved);
  }(this), this);
}

// The close callback comes last, after the flush, so this method touches no member once the owner
// has been told to close the page.
void PdfPageEditorPage::leave() {
  canvas_->commitActiveNote();
  doc_->flushOnExit();
  if (d_.close) d_.close();
}

void PdfPageEditorPage::say(const QString& text, bool warning) {
  lastMessage_ = text;
  if (warning) kit::AppToast::showWarning(this, text);
  else kit::AppToast::showSuccess(this, text);
}

// The commands are active only while the page is visible. The registry can be shared with other
// parts of the window, so a hidden page must not keep its single-letter shortcuts in force.
void PdfPageEditorPage::showEvent(QShowEvent* e) {
  QWidget::showEvent(e);
  commands_->activate();
}

void PdfPageEditorPage::hideEvent(QHideEvent* e) {
  QWidget::hideEvent(e);
  commands_->deactivate();
}

void PdfPageEditorPage::keyPressEvent(QKeyEvent* e) {
  // Repeats from a held key are swallowed before the lookup, so holding the right arrow turns one
  // page, not many. Accepting them also keeps them from reaching the parent widget.
  if (e->isAutoRepeat()) {
    e->accept();
    return;
  }
  const QString id = commands_->commandForKey(e->keyCombination());
  if (!id.isEmpty()) {
    commands_->run(id);
    refresh();
    e->accept();
    return;
  }
  QWidget::keyPressEvent(e);
}

// Accepting ShortcutOverride makes Qt deliver the key as ordinary input to the focused widget
// instead of firing a shortcut, so V typed in a note is a letter and not the pan tool. The event
// still goes on to the base class, so nothing is withheld from the editor.
bool PdfPageEditorPage::eventFilter(QObject* watched, QEvent* event) {
  // Typing in a note is never taken over by the editor's keys.
  if (event->type() == QEvent::ShortcutOverride && watched == canvas_->noteEditor()) event->accept();
  return QWidget::eventFilter(watched, event);
}

// Derives the widgets' state afresh from the document and the canvas, so it can be called at any
// time and as often as needed, even before a file has opened. It runs on every stateChanged and
// viewChanged signal, so it should only read the document: a change made here could call it again.
void PdfPageEditorPage::refresh() {
  const bool ready = !loading_ && error_.isEmpty();
  pageChip_->setVisible(pageCount() > 1);
  pageChip_->setText(QStringLiteral("📖 %1 / %2").arg(currentPage()).arg(pageCount()));
  for (QToolButton* b : {undo_, redo_, save_}) b->setVisible(ready);
  switchView_->setVisible(ready && pageCount() > 1 && d_.switchToReader);
  undo_->setEnabled(doc_->canUndo());
  redo_->setEnabled(doc_->canRedo());
  save_->setEnabled(!doc_->isSaving());
  for (int i = 0; i < toolButtons_.size(); ++i) toolButtons_[i]->setChecked(static_cast<int>(canvas_->tool()) == i);
  zoomLabel_->setText(QStringLiteral("%1%").arg(std::lround(canvas_->scale() * 100)));
  const bool highlighter = canvas_->tool() == EditorToolMode::highlighter;
  const double mm = highlighter ? canvas_->highlighterWidthMm : canvas_->penWidthMm;
  widthButton_->setText(QStringLiteral("%1 粗细 %2mm").arg(highlighter ? QStringLiteral("荧光笔") : QStringLiteral("画笔")).arg(mm));
  widthButton_->setToolTip(QStringLiteral("选择") + (highlighter ? QStringLiteral("荧光笔") : QStringLiteral("画笔")) +
                           QStringLiteral("粗细（普通画笔与荧光笔各自独立保存）"));
  eraserMode_->setText(canvas_->eraserCuts ? QStringLiteral("局部擦") : QStringLiteral("整笔擦"));
  eraserSize_->setText(QStringLiteral("擦除 %1px").arg(canvas_->eraserRadius));
  reveal_->setText(allMasksRevealed() ? QStringLiteral("重新遮挡") : QStringLiteral("揭开对答案"));
  reveal_->setEnabled(!doc_->annotations().masks.empty());
  for (int i = 0; i < 5; ++i) {
    // The dots are looked up by object name because they are not kept in members. A colour that
    // matches no preset leaves all five unchecked.
    if (auto* b = findChild<QPushButton*>(QStringLiteral("pdfEditorInk%1").arg(i))) b->setChecked(canvas_->inkColor == PdfReaderRibbon::kInkPresets[i].color);
    if (auto* b = findChild<QPushButton*>(QStringLiteral("pdfEditorMask%1").arg(i))) b->setChecked(canvas_->maskColor == PdfReaderRibbon::kMaskPresets[i].color);
  }
  for (QPushButton* b : findChildren<QPushButton*>()) {
    if (b->objectName() == QStringLiteral("pdfEditorClearStrokes")) b->setEnabled(!doc_->currentStrokes().empty());
    if (b->objectName() == QStringLiteral("pdfEditorClearMasks")) b->setEnabled(!doc_->currentMasks().empty());
  }
  // Comes last, so that whatever listens to the registry learns of the change once this page's own
  // widgets are up to date.
  commands_->notifyChanged();
}

void PdfPageEditorPage::applyTheme() {
  const kit::KitStyle style = kit::styleFor(this);
  const bool dark = style.colors.dark;
  const QColor page = dark ? QColor(0xFF0F172A) : QColor(0xFFF1F5F9);
  setAutoFillBackground(true);
  QPalette pal = palette();
  pal.setColor(QPalette::Window, page);
  for (const QPalette::ColorRole role : {QPalette::WindowText, QPalette::ButtonText, QPalette::Text})
    pal.setColor(role, style.colors.pageText);
  // Must follow the loop above: setting a role without a group also sets it for the disabled
  // state, which would overwrite this fainter colour and make disabled buttons look enabled.
  pal.setColor(QPalette::Disabled, QPalette::ButtonText, style.colors.pageTextFaint);
  pal.setColor(QPalette::Highlight, style.colors.primary);
  setPalette(pal);
  for (QWidget* w : {static_cast<QWidget*>(title_), static_cast<QWidget*>(status_), static_cast<QWidget*>(badge_)})
    kit::setTextColor(w, style.colors.pageText);
  canvas_->update();
}

}  // namespace hz::pdf
