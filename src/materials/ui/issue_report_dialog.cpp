#include "materials/ui/issue_report_dialog.h"

#include "base/describe_exception.h"
#include "base/log.h"
#include "kit/ui/glass_dialog.h"
#include "kit/ui/glass_text_field.h"
#include "kit/ui/kit_paint.h"
#include "kit/ui/widget_style.h"
#include "materials/ui/materials_widgets.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QImage>
#include <QImageReader>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QVBoxLayout>

namespace hz::materials {

namespace {

constexpr int kPictureBound = 1600;

// A chosen picture as it is sent: pictures over 1600 px are scaled to fit and stored as JPEG
// at quality 85, smaller ones are sent as they are.
QByteArray screenshotBytes(const QByteArray& raw) {
  QBuffer in;
  in.setData(raw);
  QImageReader reader(&in);
  const QSize size = reader.size();
  if (!size.isValid() || (size.width() <= kPictureBound && size.height() <= kPictureBound)) return raw;
  QImage image = reader.read();
  if (image.isNull()) return raw;
  image = image.scaled(kPictureBound, kPictureBound, Qt::KeepAspectRatio, Qt::SmoothTransformation);
  QByteArray out;
  QBuffer buffer(&out);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "JPEG", 85);
  return out;
}

QPushButton* pillButton(const QString& text, QWidget* parent, bool primary) { return new PillButton(text, parent, primary); }

}  // namespace

IssueReportDialog::IssueReportDialog(IssueReportContext context, QString module, QString itemTitle, QWidget* parent)
    : QWidget(parent), ctx_(std::move(context)), module_(std::move(module)), itemTitle_(std::move(itemTitle)) {
  setObjectName(QStringLiteral("IssueReportDialog"));
  selectedType_ = issueTypes().front();
  setMaximumWidth(520);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(20, 18, 20, 18);
  column->setSpacing(10);

  // 1. Header.
  auto* head = new QHBoxLayout();
  head->addWidget(new GlyphBox(QStringLiteral("⚑"), this, QColor(0xFFF59E0B), 36));
  auto* titles = new QVBoxLayout();
  titles->setSpacing(2);
  titles->addWidget(themedLabel(QStringLiteral("报告问题与纠错"), this, 17, 700, TextRole::Title));
  const QString line = itemTitle_.isEmpty() ? module_ : module_ + QStringLiteral(" · ") + itemTitle_;
  header_ = themedLabel(line, this, 12, 500, TextRole::Caption);
  header_->setObjectName(QStringLiteral("issueHeaderLine"));
  header_->setWordWrap(true);
  header_->setMaximumHeight(header_->fontMetrics().lineSpacing() * 2 + 2);
  titles->addWidget(header_);
  head->addLayout(titles, 1);
  auto* closeButton = new QToolButton(this);
  closeButton->setObjectName(QStringLiteral("issueClose"));
  closeButton->setText(QStringLiteral("✕"));
  closeButton->setToolTip(QStringLiteral("关闭"));
  closeButton->setAutoRaise(true);
  connect(closeButton, &QToolButton::clicked, this, [this] { close(); });
  head->addWidget(closeButton, 0, Qt::AlignTop);
  column->addLayout(head);

  // 2. Type chips.
  column->addWidget(themedLabel(QStringLiteral("问题分类"), this, 13, 600, TextRole::Title));
  auto* chips = new QHBoxLayout();
  chips->setSpacing(6);
  for (const QString& type : issueTypes()) {
    auto* chip = new PillButton(type, this);
    chip->setObjectName(QStringLiteral("issueType"));
    chip->setCheckable(true);
    chip->setFont(kit::kitFont(12, 500));
    connect(chip, &QPushButton::clicked, this, [this, type] { selectType(type); });
    chips->addWidget(chip);
    chips_.push_back(chip);
  }
  chips->addStretch(1);
  column->addLayout(chips);

  // 3. Description.
  column->addWidget(themedLabel(QStringLiteral("详细说明"), this, 13, 600, TextRole::Title));
  kit::GlassTextFieldOptions descOptions;
  descOptions.hintText = QStringLiteral("请详细描述您遇到的问题、错别字或改进建议...");
  descOptions.maxLines = 3;
  description_ = new kit::AppGlassTextField(descOptions, this);
  description_->setObjectName(QStringLiteral("issueDescription"));
  column->addWidget(description_);

  // 4-5. Screenshot.
  auto* shotHead = new QHBoxLayout();
  shotHead->addWidget(themedLabel(QStringLiteral("问题截图（选填）"), this, 13, 600, TextRole::Title), 1);
  remove_ = new QPushButton(QStringLiteral("🗑 移除截图"), this);
  remove_->setObjectName(QStringLiteral("issueRemoveShot"));
  remove_->setFlat(true);
  remove_->setCursor(Qt::PointingHandCursor);
  kit::onThemeChange(remove_, [this] { kit::setTextColor(remove_, kit::readableTextOn(remove_, QColor(0xFFEF4444))); });
  connect(remove_, &QPushButton::clicked, this, [this] { removeScreenshot(); });
  shotHead->addWidget(remove_);
  column->addLayout(shotHead);
  pick_ = pillButton(QStringLiteral("🖼 上传屏幕截图（相册或本地图片）"), this, false);
  pick_->setObjectName(QStringLiteral("issuePickShot"));
  pick_->setMinimumHeight(56);
  connect(pick_, &QPushButton::clicked, this, [this] { pickScreenshot(); });
  column->addWidget(pick_);
  shotRow_ = new MaterialCard(CardFill::Tint, this);
  auto* shot = new QHBoxLayout(shotRow_);
  shot->setContentsMargins(8, 8, 8, 8);
  shotThumb_ = new QLabel(shotRow_);
  shotThumb_->setFixedSize(60, 60);
  shot->addWidget(shotThumb_);
  shotCaption_ = themedLabel(QString(), shotRow_, 12, 500, TextRole::Body);
  shotCaption_->setObjectName(QStringLiteral("issueShotCaption"));
  shot->addWidget(shotCaption_, 1);
  column->addWidget(shotRow_);

  // 6. Contact.
  column->addWidget(themedLabel(QStringLiteral("联系方式（选填，方便核实后向您同步进度）"), this, 13, 600, TextRole::Title));
  kit::GlassTextFieldOptions contactOptions;
  contactOptions.hintText = QStringLiteral("手机号 / 邮箱 / 微信号");
  contact_ = new kit::AppGlassTextField(contactOptions, this);
  contact_->setObjectName(QStringLiteral("issueContact"));
  if (ctx_.email) contact_->setText(ctx_.email());
  column->addWidget(contact_);

  // 7. Buttons.
  auto* actions = new QHBoxLayout();
  actions->addStretch(1);
  cancel_ = pillButton(QStringLiteral("取消"), this, false);
  cancel_->setObjectName(QStringLiteral("issueCancel"));
  connect(cancel_, &QPushButton::clicked, this, [this] { close(); });
  submit_ = pillButton(QStringLiteral("➤ 提交报告"), this, true);
  submit_->setObjectName(QStringLiteral("issueSubmit"));
  connect(submit_, &QPushButton::clicked, this, [this] { submit(); });
  actions->addWidget(cancel_);
  actions->addWidget(submit_);
  column->addLayout(actions);
  refresh();
}

kit::GlassDialogRoute* IssueReportDialog::open(QWidget* parent, IssueReportContext context, const QString& module,
                                               const QString& itemTitle) {
  kit::GlassDialogOptions options;
  options.maxWidth = 520;
  return kit::openAppGlassDialog(
      parent,
      [context, module, itemTitle](kit::GlassDialogRoute& route) -> QWidget* {
        auto* dialog = new IssueReportDialog(context, module, itemTitle);
        dialog->setRoute(&route);
        auto* card = new MaterialCard(CardFill::Plain, nullptr);
        auto* holder = new QVBoxLayout(card);
        holder->setContentsMargins(0, 0, 0, 0);
        holder->addWidget(dialog);
        card->setMaximumWidth(520);
        return card;
      },
      options);
}

QPushButton* IssueReportDialog::typeChip(const QString& type) const {
  for (QPushButton* chip : chips_)
    if (chip->text() == type) return chip;
  return nullptr;
}

void IssueReportDialog::selectType(const QString& type) {
  if (issueTypes().contains(type)) selectedType_ = type;
  refresh();
}

void IssueReportDialog::refresh() {
  for (QPushButton* chip : chips_) {
    const bool selected = chip->text() == selectedType_;
    chip->setChecked(selected);
  }
  const bool has = screenshot_.has_value();
  remove_->setVisible(has);
  pick_->setVisible(!has);
  pick_->setEnabled(!picking_);
  pick_->setText(picking_ ? QStringLiteral("正在选取图片...") : QStringLiteral("🖼 上传屏幕截图（相册或本地图片）"));
  shotRow_->setVisible(has);
  if (has) {
    QPixmap thumb;
    thumb.loadFromData(*screenshot_);
    if (!thumb.isNull())
      shotThumb_->setPixmap(thumb.scaled(60, 60, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation).copy(0, 0, 60, 60));
    const QString name = screenshotName_.isEmpty() ? QStringLiteral("已添加截图") : screenshotName_;
    shotCaption_->setText(name + QLatin1Char('\n') + QString::number(screenshot_->size() / 1024.0, 'f', 1) +
                          QStringLiteral(" KB · 将随工单同步至后台"));
  }
  submit_->setEnabled(!submitting_);
  submit_->setText(submitting_ ? QStringLiteral("正在提交...") : QStringLiteral("➤ 提交报告"));
  cancel_->setEnabled(!submitting_);
}

void IssueReportDialog::close() {
  if (route_) route_->close();
}

void IssueReportDialog::removeScreenshot() {
  screenshot_.reset();
  screenshotName_.clear();
  refresh();
}

void IssueReportDialog::pickScreenshot() {
  if (picking_ || !ctx_.pickPicture || !ctx_.spawn) return;
  picking_ = true;
  refresh();
  ctx_.spawn(runPick());
}

base::Task<> IssueReportDialog::runPick() {
  QPointer<IssueReportDialog> self(this);
  std::optional<QString> path;
  try {
    auto picking = ctx_.pickPicture(this);
    path = co_await picking;
  } catch (...) {
    base::logLine(QStringLiteral("[IssueReport] 选择截图异常: ") + base::describeException(std::current_exception()));
  }
  if (!self) co_return;
  if (path) {
    QFile f(*path);
    if (f.open(QIODevice::ReadOnly)) {
      screenshot_ = screenshotBytes(f.readAll());
      screenshotName_ = QFileInfo(*path).fileName();
    } else {
      base::logLine(QStringLiteral("[IssueReport] 选择截图异常: ") + f.errorString());
    }
  }
  picking_ = false;
  refresh();
}

void IssueReportDialog::submit() {
  if (submitting_) return;
  const QString description = description_->text().trimmed();
  if (description.isEmpty()) {
    if (ctx_.toast) ctx_.toast(QStringLiteral("请填写具体的问题描述"), kit::ToastKind::Warning);
    return;
  }
  submitting_ = true;
  refresh();
  IssueReportFields f;
  f.userId = ctx_.userId ? ctx_.userId() : QString();
  f.displayUid = ctx_.displayUid ? ctx_.displayUid() : QString();
  f.contact = contact_->text();
  f.module = module_;
  f.itemTitle = itemTitle_;
  f.issueType = selectedType_;
  f.description = description;
  f.clientVersion = ctx_.clientVersion;
  f.createdAt = ctx_.now ? ctx_.now() : QString();
  if (screenshot_) f.screenshotBase64 = QString::fromLatin1(screenshot_->toBase64());
  const bool withScreenshot = screenshot_.has_value();
  if (ctx_.spawn) ctx_.spawn(runSubmit(ctx_, std::move(f), withScreenshot));
}

base::Task<> IssueReportDialog::runSubmit(IssueReportContext context, IssueReportFields fields, bool withScreenshot) {
  QPointer<IssueReportDialog> self(this);
  const base::Json report = issueReportBody(fields);
  bool delivered = false;
  if (context.http && context.endpoint) {
    auto sending = deliverIssueReport(*context.http, context.endpoint(), report);
    delivered = co_await sending;
  }
  if (context.prefs) keepLocalIssueReport(*context.prefs, withoutScreenshot(report));
  if (!self) co_return;
  submitting_ = false;
  refresh();
  Q_EMIT submitted(delivered);
  QString message = QStringLiteral("反馈已记录并将在连网后同步，感谢支持！");
  if (delivered)
    message = withScreenshot ? QStringLiteral("问题报告与截图已成功提交至后台，感谢反馈！")
                             : QStringLiteral("问题报告已成功提交至后台，感谢您的反馈！");
  close();
  if (context.toast) context.toast(message, kit::ToastKind::Success);
}

}  // namespace hz::materials
