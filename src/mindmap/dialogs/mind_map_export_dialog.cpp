/*
 * Asks for a name and format for a mind map, renders it to bytes and writes them to a path picked
 * in the system's save dialog. show opens the dialog on a route and waits for it to close; Save
 * starts handleExport, which renders the bytes and passes them to executeExport for the file
 * dialog and the write. The outcome travels back through a shared result that is filled before the
 * route closes. While an export runs, setExporting locks the controls, and after each wait
 * handleExport checks that the dialog is still there and not closing.
 */
#include "mindmap/dialogs/mind_map_export_dialog.h"

#include "base/async_scope.h"
#include "base/await.h"
#include "base/log.h"
#include "kit/ui/app_toast.h"
#include "kit/ui/glass_dialog.h"
#include "kit/ui/glass_dropdown.h"
#include "kit/ui/glass_text_field.h"
#include "kit/ui/kit_paint.h"
#include "kit/ui/widget_style.h"
#include "mindmap/host/mind_map_save_panel.h"

#include <QAbstractButton>
#include <QDir>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QStandardPaths>
#include <QTimer>
#include <QVBoxLayout>

namespace hz::mindmap {

namespace {

// Qt may name a documents folder that does not exist on disk, so its existence is checked before
// it is used. The home folder is the fallback.
QString defaultSaveFolder() {
  const QString docs = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
  return !docs.isEmpty() && QDir(docs).exists() ? docs : QDir::homePath();
}

// The upload mark of the dialog's header: an arrow out of a tray.
class UploadMark : public QWidget {
 public:
  explicit UploadMark(QWidget* parent) : QWidget(parent) { setFixedSize(20, 20); }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const kit::KitStyle s = kit::styleFor(this);
    QPen pen(s.colors.primary, 1.8, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    p.setPen(pen);
    // The points are fixed for the 20 by 20 widget: a shaft from y 13 up to the tip at (10, 3),
    // then the arrow head and the open tray around its foot.
    p.drawLine(QPointF(10, 3), QPointF(10, 13));
    p.drawPolyline(QPolygonF({QPointF(6, 7), QPointF(10, 3), QPointF(14, 7)}));
    p.drawPolyline(QPolygonF({QPointF(3, 12), QPointF(3, 17), QPointF(17, 17), QPointF(17, 12)}));
  }
};

// A turning arc while the export runs.
class SmallSpinner : public QWidget {
 public:
  // 12 degrees every 30 ms makes a full turn in 0.9 seconds. The timer runs for the life of the
  // widget; setExporting only shows and hides it.
  explicit SmallSpinner(QWidget* parent) : QWidget(parent) {
    setFixedSize(14, 14);
    auto* timer = new QTimer(this);
    connect(timer, &QTimer::timeout, this, [this]() {
      angle_ = (angle_ + 12) % 360;
      update();
    });
    timer->start(30);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(kit::styleFor(this).colors.primary, 2, Qt::SolidLine, Qt::RoundCap));
    // Angles are in sixteenths of a degree and grow counter-clockwise, so the minus sign makes the
    // arc turn clockwise.
    p.drawArc(QRectF(rect()).adjusted(1.5, 1.5, -1.5, -1.5), -angle_ * 16, 270 * 16);
  }

 private:
  int angle_ = 0;
};

// A round icon button (the header's close button).
class IconButton : public QAbstractButton {
 public:
  IconButton(kit::KitIcon icon, QWidget* parent) : QAbstractButton(parent), icon_(icon) {
    setFixedSize(28, 28);
    setCursor(Qt::PointingHandCursor);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const kit::KitStyle s = kit::styleFor(this);
    QColor c = s.colors.textSecondary;
    // The dialog disables its close button during an export, and the fainter colour shows it.
    if (!isEnabled()) c = s.colors.textFaint;
    // An 18 pixel icon in a 28 pixel button leaves (28 - 18) / 2 = 5 on each side.
    kit::paintKitIcon(p, icon_, QRectF(5, 5, 18, 18), c);
  }

 private:
  kit::KitIcon icon_;
};

QLabel* rowLabel(const QString& text, const kit::KitStyle& s, QWidget* parent) {
  auto* label = new QLabel(text, parent);
  label->setTextFormat(Qt::PlainText);
  label->setFont(kit::kitFont(s.fonts.body));
  kit::setTextColor(label, s.colors.textSecondary);
  // One width for both labels makes the name field and the format button start at the same x.
  label->setFixedWidth(56);
  return label;
}

}  // namespace

// Ends in one of three ways: success with a path, cancelled, or an errorMessage. Failures derived
// from std::exception are turned into that message, so callers check the result. The arguments are
// taken by value because the coroutine runs on after the calling expression has ended, and context
// is a QPointer because its widget may be deleted.
base::Task<MindMapExportResult> executeExport(base::Lane* lane, QByteArray bytes, QPointer<QWidget> context,
                                              MindMapExportFormat format, QString title,
                                              std::optional<QString> dialogTitle) {
  MindMapExportResult result;
  result.format = format;
  const ExportFormatInfo& info = exportFormatInfo(format);
  try {
    if (!context) throw std::runtime_error("没有可用的窗口");
    // WA_DeleteOnClose lets the dialog delete itself, and it can also go with its parent window.
    // The QPointer turns null in both cases.
    QPointer<QFileDialog> dialog =
        new QFileDialog(context->window(), dialogTitle.value_or(QStringLiteral("存储思维导图为 ") + info.label));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowModality(Qt::WindowModal);
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    dialog->setFileMode(QFileDialog::AnyFile);
    dialog->setNameFilter(info.label + QStringLiteral(" (*.") + info.extension + QLatin1Char(')'));
    dialog->setDirectory(defaultSaveFolder());
    dialog->selectFile(suggestedExportFileName(title, format));
    // open returns at once, and the coroutine then waits for finished. No nested event loop runs,
    // as it would with exec.
    dialog->open();
    int answer = QDialog::Rejected;
    try {
      answer = co_await base::nextSignal(static_cast<QDialog*>(dialog.data()), &QDialog::finished);
    } catch (const base::AwaitedObjectGone&) {
      answer = QDialog::Rejected;  // closed with its window
    }
    // The dialog is tested again before it is read, since it may be gone by now. value(0) gives an
    // empty string when nothing is selected.
    const QString chosen = answer == QDialog::Accepted && dialog ? dialog->selectedFiles().value(0) : QString();
    // Set before the cancel check, so a cancelled result also says that the dialog was used.
    result.savedViaDialog = true;
    // Rejecting the dialog, losing it with its window and selecting nothing all count as
    // cancelling, not as errors.
    if (chosen.isEmpty()) {
      result.cancelled = true;
      co_return result;
    }
    const QString path = withExtension(chosen, format);
    co_await writeExportFileAsync(lane, path, bytes);
    // Reached only after the write has finished without throwing.
    result.success = true;
    result.path = path;
    // Qt separates paths with '/' on all platforms, so "/home/docs/map.pdf" gives "map.pdf".
    // Without a slash lastIndexOf returns -1, and mid(0) keeps the whole text.
    result.fileName = path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
    co_return result;
  } catch (const std::exception& e) {
    // There is no share sheet to fall back to here: the failure is the answer.
    base::logLine(QStringLiteral("[MindMapExportService] 保存对话框失败: ") + QString::fromUtf8(e.what()));
    // Starts from a blank result so that nothing set before the failure, such as savedViaDialog,
    // is left in it.
    result = MindMapExportResult{};
    result.format = format;
    result.errorMessage = QString::fromUtf8(e.what());
  }
  co_return result;
}

// The order here is the order of the dropdown's entries. The list is static, so the returned
// reference stays valid.
const std::vector<MindMapExportFormat>& MindMapDesktopExportDialog::menuFormats() {
  static const std::vector<MindMapExportFormat> formats = {MindMapExportFormat::pdf, MindMapExportFormat::qmind,
                                                           MindMapExportFormat::png, MindMapExportFormat::markdown,
                                                           MindMapExportFormat::json};
  return formats;
}

QString MindMapDesktopExportDialog::formatText(MindMapExportFormat format) {
  const ExportFormatInfo& info = exportFormatInfo(format);
  return info.label + QStringLiteral(" (") + info.extension + QLatin1Char(')');
}

// result is shared with show, which reads it after the dialog has closed. lane is kept as a plain
// pointer, so it must outlive the dialog and a write still running on it.
MindMapDesktopExportDialog::MindMapDesktopExportDialog(kit::GlassDialogRoute& route, base::Lane* lane, RavelNode root,
                                                       QString initialTitle, QString documentJson,
                                                       std::shared_ptr<std::optional<MindMapExportResult>> result,
                                                       std::shared_ptr<const MapDrawing> drawing)
    : route_(&route),
      lane_(lane),
      root_(std::move(root)),
      documentJson_(std::move(documentJson)),
      result_(std::move(result)),
      drawing_(std::move(drawing)) {
  setObjectName(QStringLiteral("MindMapDesktopExportDialog"));
  setFixedWidth(440);
  // The dialog is not yet inside a window here, so the theme is taken from the route.
  const kit::KitStyle s = kit::styleFor(&route);

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(20, 16, 20, 18);
  layout->setSpacing(14);

  auto* header = new QHBoxLayout();
  header->setSpacing(8);
  header->addWidget(new UploadMark(this));
  auto* title = new QLabel(QStringLiteral("存储为"), this);
  title->setTextFormat(Qt::PlainText);
  title->setFont(kit::kitFont(kit::FontSpec{16, 700}));
  kit::setTextColor(title, s.colors.text);
  header->addWidget(title);
  header->addStretch(1);
  auto* close = new IconButton(kit::KitIcon::Close, this);
  close->setObjectName(QStringLiteral("exportDialogClose"));
  connect(close, &QAbstractButton::clicked, this, [this]() {
    // Closing is refused during an export, here and in the cancel action, in addition to the
    // buttons being disabled.
    if (!exporting_ && route_) route_->close();
  });
  close_ = close;
  header->addWidget(close);
  layout->addLayout(header);

  QString start = initialTitle.trimmed();
  // The first non-empty name wins: the given title, the root node's text, then the default. A
  // title of only spaces is empty after trimming, so a root called "Plan" would supply the name.
  if (start.isEmpty()) start = root_.text;
  if (start.isEmpty()) start = kDefaultMapTitle;
  auto* nameRow = new QHBoxLayout();
  nameRow->addWidget(rowLabel(QStringLiteral("保存为:"), s, this));
  kit::GlassTextFieldOptions nameOptions;
  nameOptions.borderRadius = 10;
  name_ = new kit::AppGlassTextField(nameOptions, this);
  name_->setText(start);
  nameRow->addWidget(name_, 1);
  layout->addLayout(nameRow);

  auto* formatRow = new QHBoxLayout();
  formatRow->addWidget(rowLabel(QStringLiteral("格式:"), s, this));
  // The visible part of the dropdown button. It belongs to this dialog, so selectFormat has to
  // update its label itself.
  auto* face = new QWidget(this);
  auto* faceLayout = new QHBoxLayout(face);
  faceLayout->setContentsMargins(12, 8, 10, 8);
  formatFace_ = new QLabel(formatText(format_), face);
  formatFace_->setTextFormat(Qt::PlainText);
  formatFace_->setFont(kit::kitFont(s.fonts.body));
  kit::setTextColor(formatFace_, s.colors.text);
  faceLayout->addWidget(formatFace_, 1);
  auto* chevron = new QLabel(face);
  chevron->setTextFormat(Qt::PlainText);
  chevron->setPixmap(kit::kitIconPixmap(kit::KitIcon::ExpandMore, 18, s.colors.textSecondary, devicePixelRatioF()));
  faceLayout->addWidget(chevron);
  QList<kit::GlassDropdownItem> items;
  // Each entry carries the format's enum value as an int, which the changed handler casts back.
  for (MindMapExportFormat f : menuFormats()) items << kit::GlassDropdownItem{static_cast<int>(f), formatText(f)};
  kit::GlassDropdownOptions dropdownOptions;
  dropdownOptions.matchButtonWidth = true;
  dropdownOptions.itemHeight = 30;
  formatButton_ = new kit::GlassDropdownButton(items, static_cast<int>(format_), face, std::nullopt, dropdownOptions, this);
  connect(formatButton_, &kit::GlassDropdownButton::changed, this, [this](const QVariant& v) {
    if (exporting_) {
      // A choice that arrives during an export is undone, so the button keeps showing the format
      // in use.
      formatButton_->setValue(static_cast<int>(format_));
      return;
    }
    selectFormat(static_cast<MindMapExportFormat>(v.toInt()));
  });
  formatRow->addWidget(formatButton_, 1);
  layout->addLayout(formatRow);

  auto* actions = new QHBoxLayout();
  actions->setSpacing(10);
  spinner_ = new SmallSpinner(this);
  spinner_->hide();
  actions->addWidget(spinner_);
  status_ = new QLabel(this);
  status_->setTextFormat(Qt::PlainText);
  status_->setFont(kit::kitFont(s.fonts.caption));
  kit::setTextColor(status_, s.colors.textCaption);
  actions->addWidget(status_, 1);
  cancel_ = new kit::AppGlassDialogAction(QStringLiteral("取消"), [this]() {
    if (!exporting_ && route_) route_->close();
  });
  // The task is spawned with this dialog as its context. A second press is harmless because
  // handleExport returns while exporting_ is set.
  save_ = new kit::AppGlassDialogAction(QStringLiteral("保存"), [this]() { scope_.spawn(handleExport(), this); }, true);
  cancel_->setParent(this);
  save_->setParent(this);
  actions->addWidget(cancel_);
  actions->addWidget(save_);
  layout->addLayout(actions);
}

// Keeps three things in step: format_, which the export reads, the button's value and the label on
// its face. Code that changes the format should go through here.
void MindMapDesktopExportDialog::selectFormat(MindMapExportFormat format) {
  if (exporting_) return;
  format_ = format;
  formatButton_->setValue(static_cast<int>(format));
  formatFace_->setText(formatText(format));
}

QString MindMapDesktopExportDialog::statusText() const { return status_->text(); }

// The one place that switches between editing and exporting. The flag and the controls change
// together, so neither can be left locked by itself.
void MindMapDesktopExportDialog::setExporting(bool on, const QString& status) {
  exporting_ = on;
  status_->setText(status);
  spinner_->setVisible(on);
  name_->setEnabled(!on);
  close_->setEnabled(!on);
  cancel_->setEnabled(!on);
  save_->setEnabled(!on);
  formatButton_->setEnabled(!on);
  update();
}

// Runs one export from the current name and format. Success and cancelling close the dialog; a
// failure unlocks it again with the name and format kept, so the user can retry.
base::Task<> MindMapDesktopExportDialog::handleExport() {
  if (exporting_) co_return;
  QString title = name_->text().trimmed();
  // The field can be edited down to nothing or to spaces, so the default applies here again.
  if (title.isEmpty()) title = kDefaultMapTitle;
  const MindMapExportFormat format = format_;
  // Must come before the first co_await: from here on exporting_ turns away a second call.
  setExporting(true, QStringLiteral("正在生成 ") + exportFormatInfo(format).label + QStringLiteral("..."));
  QPointer<MindMapDesktopExportDialog> self(this);
  try {
    // Let the status show before the picture is drawn.
    co_await base::sleepFor(std::chrono::milliseconds(0));
    // The dialog may have been destroyed or begun closing during the wait. self is tested first,
    // because route_ is a member.
    if (!self || !route_ || route_->isClosing()) co_return;
    const bool dark = kit::styleFor(this).colors.dark;
    // Rendering is an ordinary call that blocks until the bytes are ready, so the spinner stands
    // still meanwhile. Only the file write is given the lane.
    QByteArray bytes = exportBytes(format, documentJson_, title, root_, dark, drawing_.get());
    status_->setText(QStringLiteral("正在打开系统保存窗口..."));
    const MindMapExportResult result = co_await executeExport(lane_, std::move(bytes), QPointer<QWidget>(this), format, title);
    if (!self || !route_ || route_->isClosing()) co_return;
    // Cancelling the system dialog also ends this one, instead of returning the user to the name
    // and format.
    if (result.success || result.cancelled) {
      *result_ = result;
      // The result has to be stored before this call, since closing lets show continue and read
      // it.
      route_->close(QVariant(true));
      co_return;
    }
    setExporting(false);
    kit::AppToast::showError(this, QStringLiteral("导出失败: ") + result.errorMessage.value_or(QStringLiteral("未知错误")));
  } catch (const std::exception& e) {
    // Catches what rendering throws; executeExport reports its own failures through errorMessage
    // above.
    if (!self || !route_ || route_->isClosing()) co_return;
    setExporting(false);
    kit::AppToast::showError(this, QStringLiteral("导出失败: ") + QString::fromUtf8(e.what()));
  }
}

void MindMapDesktopExportDialog::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const kit::KitStyle s = kit::styleFor(this);
  QPainterPath card;
  // The half pixel inset keeps a one pixel outline, which is centred on the path, from being cut
  // off at the widget's edge.
  card.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 18, 18);
  p.fillPath(card, s.colors.dialog.fill);
  // Only the dark theme draws an outline; in the light theme the fill stands alone.
  if (s.colors.dark) p.strokePath(card, QPen(s.colors.dialog.border.color, s.colors.dialog.border.width));
}

// Returns nullopt when the dialog could not open or was closed before an export ended. Cancelling
// in the system's save dialog is different: that gives a result with cancelled set.
base::Task<std::optional<MindMapExportResult>> MindMapDesktopExportDialog::show(QPointer<QWidget> context,
                                                                                base::Lane* lane, QString documentJson, QString title,
                                                                                RavelNode root,
                                                                                std::shared_ptr<const MapDrawing> drawing) {
  // Held by both the dialog and this coroutine, so it is still valid here after the dialog has
  // been deleted.
  auto result = std::make_shared<std::optional<MindMapExportResult>>();
  kit::GlassDialogRoute* route = kit::openAppGlassDialog(
      context,
      [&](kit::GlassDialogRoute& r) { return new MindMapDesktopExportDialog(r, lane, root, title, documentJson, result, drawing); },
      true);
  if (!route) co_return std::nullopt;
  const std::optional<QVariant> closed = co_await route->result();
  if (!closed) co_return std::nullopt;
  // Still empty unless handleExport stored a result, so a plain close gives nullopt here too.
  co_return *result;
}

}  // namespace hz::mindmap
