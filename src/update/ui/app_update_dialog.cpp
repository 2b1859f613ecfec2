/*
 * Builds the update card once in the constructor and then keeps it in step with a controller. The
 * controller's changed signal runs refresh, which sets texts, visibility and enabled states from
 * the stage; the buttons run onUpgrade and onLaterPressed, which act through the controller and
 * the callbacks in params_. When a download page is set, the dialog just offers that page and
 * leaves the progress section hidden. applyColours runs again when the theme changes, and it is
 * also what gives the itemised notes their text. The card's height follows its width through the
 * layout, with the notes capped and scrolling.
 */
#include "update/ui/app_update_dialog.h"

#include "kit/ui/kit_paint.h"
#include "update/core/update_texts.h"
#include "update/ui/update_widgets.h"

#include <QDesktopServices>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>

namespace hz::update {

namespace {

QLabel* label(const kit::FontSpec& font, QWidget* parent) {
  auto* l = new QLabel(parent);
  // Texts are shown literally, so angle brackets in a title are not read as markup. The note items
  // switch to rich text themselves.
  l->setTextFormat(Qt::PlainText);
  l->setFont(kit::kitFont(font));
  l->setWordWrap(true);
  return l;
}

// A note line with its web addresses as links in the theme colour (rich text takes link
// colours from the application, so the colour is given with the link).
QString noteHtml(const QString& line, const QColor& linkColour) {
  QString html;
  for (const NoteSpan& s : linkifiedNote(line)) {
    // Escaped before it is used, because the piece goes into the markup both as the address and as
    // the visible text.
    const QString text = s.text.toHtmlEscaped();
    // The two-argument form of arg fills both places in one pass, so a sequence such as %20 inside
    // an address is not taken for another placeholder.
    html += s.link ? QStringLiteral("<a href=\"%1\"><font color=\"%2\">%1</font></a>").arg(text, linkColour.name()) : text;
  }
  return html;
}

// The notes: as high as their items at the given width, at most 180.
class NotesArea : public QScrollArea {
 public:
  using QScrollArea::QScrollArea;
  void setNotes(QWidget* body) {
    // The scroll area takes ownership of the body here and deletes it with itself.
    setWidget(body);
    body->installEventFilter(this);
  }
  bool eventFilter(QObject* watched, QEvent* e) override {
    // The notes' height changed (new texts, fonts): the dialog places itself again.
    if (watched == widget() && e->type() == QEvent::LayoutRequest) updateGeometry();
    return QScrollArea::eventFilter(watched, e);
  }
  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int w) const override {
    // A body that needs 120 at this width gets 120; one that needs 400 gets 180 and scrolls.
    return widget() ? std::min(180, widget()->heightForWidth(w)) : 0;
  }
  QSize sizeHint() const override { return QSize(360, heightForWidth(360)); }
  QSize minimumSizeHint() const override { return QSize(0, 0); }
};

}  // namespace

AppUpdateDialog::AppUpdateDialog(Params params, QWidget* parent) : QWidget(parent), params_(std::move(params)) {
  setObjectName(QStringLiteral("AppUpdateDialog"));
  const kit::KitStyle style = kit::styleFor(this);
  const kit::KitFonts& fonts = style.fonts;
  setMaximumWidth(style.metrics.dialog.maxWidth);
  // Filled in once here, so the link and download page handlers can call openUrl without testing
  // it.
  if (!params_.openUrl) params_.openUrl = [](const QUrl& url) { QDesktopServices::openUrl(url); };
  // A controller passed in stays the caller's: own_ remains null and the destructor leaves it
  // running. One made here belongs to the dialog and is disposed of with it. With neither,
  // controller_ is null and refresh shows the idle state.
  if (params_.controller) {
    controller_ = params_.controller;
  } else if (params_.makeController) {
    own_ = params_.makeController();
    controller_ = own_.get();
  }

  auto* col = new QVBoxLayout(this);
  col->setContentsMargins(24, 22, 24, 20);
  col->setSpacing(0);

  // Header: rocket, title with the version chip, and one line below.
  auto* header = new QHBoxLayout;
  header->setSpacing(12);
  header->addWidget(new RocketMark(this), 0, Qt::AlignTop);
  auto* titles = new QVBoxLayout;
  titles->setSpacing(4);
  auto* titleRow = new QHBoxLayout;
  titleRow->setSpacing(8);
  title_ = label(fonts.dialog.title, this);
  title_->setText(params_.info.title);
  chip_ = new VersionChip(QStringLiteral("V") + params_.info.latestVersion, this);
  titleRow->addWidget(title_, 0, Qt::AlignVCenter);
  titleRow->addWidget(chip_, 0, Qt::AlignVCenter);
  titleRow->addStretch(1);
  titles->addLayout(titleRow);
  subtitle_ = label(fonts.caption, this);
  // The notice of a mandatory update takes the place of the date, and the general line is used
  // when the date is missing or empty.
  if (params_.isForce) subtitle_->setText(QStringLiteral("重要版本更新，请升级后继续使用"));
  else if (params_.info.publishDate && !params_.info.publishDate->isEmpty())
    subtitle_->setText(QStringLiteral("发布日期: ") + *params_.info.publishDate);
  else subtitle_->setText(QStringLiteral("探索衡知册全新特性与优化"));
  titles->addWidget(subtitle_);
  header->addLayout(titles, 1);
  col->addLayout(header);
  col->addSpacing(18);

  heading_ = label(kit::FontSpec{fonts.body.pixelSize, 600}, this);
  heading_->setText(QStringLiteral("本次更新内容："));
  col->addWidget(heading_);
  col->addSpacing(8);
  col->addWidget(buildNotes());

  // Progress: the bar, the stage's text and the error.
  section_ = new QWidget(this);
  auto* sec = new QVBoxLayout(section_);
  sec->setContentsMargins(0, 16, 0, 0);
  sec->setSpacing(8);
  bar_ = new UpdateProgressBar(section_);
  bar_->setObjectName(QStringLiteral("app-update-progress"));
  status_ = label(fonts.caption, section_);
  status_->setObjectName(QStringLiteral("app-update-status"));
  error_ = label(kit::FontSpec{fonts.caption.pixelSize, 500}, section_);
  error_->setObjectName(QStringLiteral("app-update-error"));
  sec->addWidget(bar_);
  sec->addWidget(status_);
  sec->addWidget(error_);
  col->addWidget(section_);

  if (params_.downloadPage) {
    devNote_ = label(fonts.caption, this);
    devNote_->setText(QStringLiteral("当前为开发构建，不能自动安装更新，请前往官网下载新版。"));
    col->addSpacing(16);
    col->addWidget(devNote_);
  }

  col->addSpacing(20);
  auto* buttons = new QHBoxLayout;
  buttons->setSpacing(8);
  buttons->addStretch(1);
  // A mandatory dialog offers no way to put the update off, so later_ stays null and must be
  // tested before use. A download page brings the button back even then, because this build cannot
  // install the update.
  if (!params_.isForce || params_.downloadPage) {
    later_ = new UpdateTextButton(this);
    connect(later_, &QAbstractButton::clicked, this, &AppUpdateDialog::onLaterPressed);
    buttons->addWidget(later_);
  }
  main_ = new UpdateMainButton(this);
  connect(main_, &QAbstractButton::clicked, this, &AppUpdateDialog::onUpgrade);
  buttons->addWidget(main_);
  col->addLayout(buttons);

  if (controller_) connect(controller_, &AppUpdateController::changed, this, &AppUpdateDialog::refresh);
  // Both calls touch the widgets made above, so they have to come last. Until applyColours has
  // run, the itemised notes are still blank.
  applyColours();
  refresh();
}

AppUpdateDialog::~AppUpdateDialog() {
  // Cut before dispose, so that a change reported during the shutdown cannot run refresh on a
  // dialog that is being destroyed.
  if (controller_) controller_->disconnect(this);
  if (own_) own_->dispose();
}

QWidget* AppUpdateDialog::buildNotes() {
  auto* scroll = new NotesArea(this);
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setWidgetResizable(true);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  kit::useThinScrollBars(scroll);
  scroll->setAutoFillBackground(false);
  scroll->viewport()->setAutoFillBackground(false);
  auto* body = new QWidget;
  body->setAutoFillBackground(false);
  auto* list = new QVBoxLayout(body);
  list->setContentsMargins(0, 0, 0, 0);
  list->setSpacing(6);
  const auto open = [this](const QString& link) { params_.openUrl(QUrl(link)); };
  const QStringList items = releaseNoteItems(params_.info.releaseNotes);
  if (items.isEmpty()) {
    // Nothing but blank lines: the notes as they are, one paragraph.
    if (!params_.info.releaseNotes.trimmed().isEmpty()) {
      auto* l = label(kit::styleFor(this).fonts.caption, body);
      l->setText(params_.info.releaseNotes);
      l->setTextFormat(Qt::PlainText);
      l->setTextInteractionFlags(Qt::TextSelectableByMouse);
      notes_ << l;
      list->addWidget(l);
    }
  }
  for (const QString& item : items) {
    auto* row = new QHBoxLayout;
    row->setSpacing(8);
    auto* l = label(kit::styleFor(this).fonts.caption, body);
    l->setTextFormat(Qt::RichText);
    // The raw line is kept because the finished markup contains the link colour. applyColours
    // builds the text from this property, first in the constructor and again after a theme change;
    // a label without the property keeps its plain text.
    l->setProperty("hzNote", item);
    l->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::LinksAccessibleByMouse);
    // The label reports a clicked link through linkActivated instead of opening it, so that it
    // goes through params_.openUrl.
    l->setOpenExternalLinks(false);
    connect(l, &QLabel::linkActivated, this, open);
    notes_ << l;
    // The dot sits on the middle of the item's first line.
    auto* dotBox = new QVBoxLayout;
    dotBox->setContentsMargins(0, QFontMetrics(l->font()).height() / 2 - 3, 0, 0);
    dotBox->addWidget(new NoteDot(body));
    dotBox->addStretch(1);
    row->addLayout(dotBox);
    row->addWidget(l, 1);
    list->addLayout(row);
  }
  scroll->setNotes(body);
  // The scroll area fills its widget by default; the card shows through.
  body->setAutoFillBackground(false);
  QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
  policy.setHeightForWidth(true);
  scroll->setSizePolicy(policy);
  return scroll;
}

bool AppUpdateDialog::mayCloseByGesture() const {
  // Tested first, so that even a mandatory dialog can be left when all it can do is point to a
  // page.
  if (params_.downloadPage) return true;
  if (params_.isForce) return false;
  return !controller_ || !controller_->busy();
}

void AppUpdateDialog::refresh() {
  // With a download page the contents do not depend on the stage, so the controller is not
  // consulted.
  if (params_.downloadPage) {
    section_->hide();
    main_->setText(QStringLiteral("前往官网下载"));
    main_->setEnabled(true);
    if (later_) later_->setText(QStringLiteral("稍后再说"));
    updateGeometry();
    return;
  }
  // controller_ is a QPointer: a controller that has been deleted reads as null, and the dialog
  // falls back to the idle stage.
  const AppUpdateController* c = controller_;
  const AppUpdateStage stage = c ? c->stage() : AppUpdateStage::Idle;
  const bool busy = c && c->busy();
  const DownloadView view = c ? DownloadView::of(*c) : DownloadView{};
  // An error message keeps the section visible even when the stage is Idle.
  section_->setVisible(stage != AppUpdateStage::Idle || (c && c->errorMessage()));
  bar_->setVisible(busy);
  // An empty value stands for an unknown fraction: a stage other than Downloading, or a total
  // below 1 such as the default -1.
  bar_->setProgress(stage == AppUpdateStage::Downloading && view.totalKnown() ? c->progress() : std::nullopt);
  const QString status = stageStatusText(view);
  status_->setText(status);
  status_->setVisible(!status.isEmpty());
  error_->setText(c && c->errorMessage() ? *c->errorMessage() : QString());
  error_->setVisible(c && c->errorMessage());
  if (later_) {
    later_->setText(busy ? QStringLiteral("取消下载") : QStringLiteral("稍后再说"));
    // The button reads as cancel while the controller is busy, but an install that has begun
    // cannot be cancelled from here.
    later_->setEnabled(stage != AppUpdateStage::Installing);
    later_->updateGeometry();
  }
  main_->setText(mainButtonLabel(stage));
  // Disabled while work is running or the system is being waited for, so a second click cannot
  // reach onUpgrade.
  main_->setEnabled(!busy && stage != AppUpdateStage::WaitingForSystem);
  main_->updateGeometry();
  updateGeometry();
}

void AppUpdateDialog::onUpgrade() {
  if (params_.downloadPage) {
    params_.openUrl(*params_.downloadPage);
    if (params_.close) params_.close();
    return;
  }
  if (!controller_) return;
  // One button serves two steps: in the Ready stage it installs what was downloaded, otherwise it
  // starts the download.
  if (controller_->stage() == AppUpdateStage::Ready) {
    controller_->install();
    return;
  }
  controller_->start();
  // The download is started before the dialog is sent away, and nothing touches the dialog after
  // this call. A mandatory dialog stays open and shows the progress itself.
  if (!params_.isForce && params_.onBackground) params_.onBackground();
}

void AppUpdateDialog::onLaterPressed() {
  // Asked before closing, while the dialog still has its controller. When nothing is running, the
  // shared controller is left alone.
  if (controller_ && controller_->busy() && params_.cancelBackground) params_.cancelBackground();
  // The later action runs after the dialog has closed.
  const auto onLater = params_.onLater;
  // Closing may destroy the dialog and params_ with it, so from here on only the copied callback
  // is used.
  if (params_.close) params_.close();
  if (onLater) onLater();
}

void AppUpdateDialog::applyColours() {
  const kit::KitColors c = kit::styleFor(this).colors;
  kit::setTextColor(title_, c.text);
  kit::setTextColor(heading_, c.text);
  kit::setTextColor(subtitle_, params_.isForce ? c.danger : c.textCaption);
  kit::setTextColor(status_, c.textCaption);
  kit::setTextColor(error_, c.danger);
  if (devNote_) kit::setTextColor(devNote_, c.textCaption);
  for (QLabel* l : notes_) {
    kit::setTextColor(l, c.textSecondary);
    const QVariant item = l->property("hzNote");
    if (item.isValid()) l->setText(noteHtml(item.toString(), c.primary));
  }
}

void AppUpdateDialog::changeEvent(QEvent* e) {
  // The style is looked up through the widget, so a new parent is treated like a new palette.
  if (e->type() == QEvent::ParentChange || e->type() == QEvent::PaletteChange) applyColours();
  QWidget::changeEvent(e);
}

// The height is the one that belongs to a width of 420, so longer texts give a taller hint.
QSize AppUpdateDialog::sizeHint() const { return QSize(420, heightForWidth(420)); }

int AppUpdateDialog::heightForWidth(int w) const { return layout() ? layout()->totalHeightForWidth(w) : 0; }

void AppUpdateDialog::paintEvent(QPaintEvent*) {
  // The card of the kit's dialogs: its fill over the frosted backdrop, a border in dark.
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const kit::KitStyle s = kit::styleFor(this);
  const double radius = s.metrics.dialog.radius;
  const QRectF r(rect());
  const QPainterPath path = kit::roundedPath(r, radius);
  kit::paintGlassBackdrop(p, this, path, s.metrics.dialog.backdropBlur);
  p.setPen(Qt::NoPen);
  p.setBrush(s.colors.dialog.fill);
  p.drawPath(path);
  if (s.colors.dark) {
    const kit::Stroke border = s.colors.dialog.border;
    p.setPen(QPen(border.color, border.width));
    p.setBrush(Qt::NoBrush);
    // A stroke lies half on each side of its path, so the rectangle shrinks by half the width to
    // keep the border inside the widget: a border 1 wide moves each edge in by 0.5.
    p.drawRoundedRect(r.adjusted(border.width / 2, border.width / 2, -border.width / 2, -border.width / 2), radius, radius);
  }
}

}  // namespace hz::update

#include "moc_app_update_dialog.cpp"
