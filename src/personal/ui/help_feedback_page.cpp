/*
 * Builds the feedback form and sends one report from it. The chips go through selectType, and
 * chosen files go through addFiles, which replaces the attachment list and has the tiles rebuilt
 * from it. send checks the description, locks the button and spawns runSend, a coroutine that
 * gathers account and session data, packs the form into one JSON body and awaits the transport.
 * The sending flag and the disabled button span that wait, and the result comes back as the sent
 * signal and a toast.
 */
#include "personal/ui/help_feedback_page.h"

#include "accounts/core/current_account.h"
#include "base/describe_exception.h"
#include "base/log.h"
#include "engine/engine.h"
#include "engine/ui/window_ui.h"
#include "kit/ui/glass_text_field.h"
#include "kit/ui/kit_paint.h"
#include "kit/ui/page_parts.h"
#include "kit/ui/painted_widget.h"
#include "kit/ui/widget_style.h"
#include "net/backend_client.h"
#include "net/client_info.h"
#include "net/http_transport.h"
#include "personal/ui/settings_scaffold.h"
#include "platform/preference_store.h"

#include <QAbstractButton>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace hz::personal {

namespace {

// A chip of the type row, in the theme colour when chosen.
class TypeChip : public QAbstractButton {
 public:
  // The chip is checkable, so a click first flips it by itself; the page's selectType then sets
  // the state of every chip from the chosen type, which keeps a second click on the chosen chip
  // from leaving the row without a choice.
  TypeChip(const QString& text, QWidget* parent) : QAbstractButton(parent) {
    setText(text);
    setCheckable(true);
    setCursor(Qt::PointingHandCursor);
    setFont(kit::kitFont(13, 500));
  }
  QSize sizeHint() const override { return {fontMetrics().horizontalAdvance(text()) + 28, 32}; }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const kit::KitColors c = kit::styleFor(this).colors;
    QColor fill = isChecked() ? c.primary : c.card;
    if (isChecked()) fill.setAlphaF(0.16);
    QColor border = isChecked() ? c.primary : c.textFaint;
    p.setPen(QPen(border, isChecked() ? 1.6 : 1));
    p.setBrush(fill);
    p.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 16, 16);
    p.setPen(isChecked() ? kit::readableTextOn(this, c.primary, fill) : c.text);
    QFont f = font();
    f.setWeight(isChecked() ? QFont::Bold : QFont::Medium);
    p.setFont(f);
    p.drawText(rect(), Qt::AlignCenter, text());
  }
};

// One attachment: its picture (or its name) with a remove cross.
class AttachmentTile : public kit::PaintedWidget {
 public:
  // A picture is decoded once here, not at each paint. Where decoding fails, image_ stays null and
  // paint falls back to the file name, the same as for a file that is no image.
  AttachmentTile(const FeedbackAttachment& a, std::function<void()> remove, QWidget* parent) : PaintedWidget(parent), name_(a.filename) {
    setFixedSize(112, 100);
    setObjectName(QStringLiteral("attachmentTile"));
    if (a.isImage()) image_.loadFromData(a.bytes);
    auto* close = new QPushButton(QStringLiteral("×"), this);
    close->setObjectName(QStringLiteral("removeAttachment"));
    close->setFixedSize(22, 22);
    // Needs the fixed size set above: 112 - 24 = 88, so the 22 px button ends at 110, 2 px short
    // of the right edge.
    close->move(width() - 24, 2);
    close->setCursor(Qt::PointingHandCursor);
    connect(close, &QPushButton::clicked, this, [remove] { remove(); });
  }

 protected:
  void paint(QPainter& p, const kit::KitStyle& style) override {
    const kit::KitColors& c = style.colors;
    const QRectF r = QRectF(rect()).adjusted(1, 1, -1, -1);
    p.setPen(QPen(c.textFaint, 1));
    p.setBrush(c.card);
    p.drawRoundedRect(r, 10, 10);
    if (!image_.isNull()) {
      QPainterPath clip;
      clip.addRoundedRect(r, 10, 10);
      p.setClipPath(clip);
      // Scaled to cover the tile, then centred so that the overhang is cut equally on both sides.
      // A 1120x500 picture is scaled by the larger factor, 0.2, to 224x100 and drawn from x = (112
      // - 224) / 2 = -56; the clip hides the rest.
      const QImage s = image_.scaled(size(), Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
      p.drawImage(QPointF((width() - s.width()) / 2.0, (height() - s.height()) / 2.0), s);
      return;
    }
    p.setPen(c.text);
    p.setFont(kit::kitFont(12, 400));
    // The inner box is 94 px wide, so a name elided to 180 px takes about two lines, wrapped at
    // any character because a file name may have no spaces; cutting the middle keeps the extension
    // in view.
    p.drawText(r.adjusted(8, 8, -8, -8), Qt::AlignCenter | Qt::TextWrapAnywhere,
               p.fontMetrics().elidedText(name_, Qt::ElideMiddle, 180));
  }

 private:
  QString name_;
  QImage image_;
};

}  // namespace

HelpFeedbackPage::HelpFeedbackPage(engine::Engine& engine, engine::ui::WindowUi& ui, QWidget* parent)
    : QWidget(parent), engine_(engine), ui_(ui), type_(feedbackTypes().front()) {
  setObjectName(QStringLiteral("HelpFeedbackPage"));
  // The default picker opens Qt's file dialog; setFilePicker swaps it for another source.
  // Cancelling gives an empty list, which addFiles ignores.
  picker_ = [](QWidget* parent) {
    return QFileDialog::getOpenFileNames(
        parent, QStringLiteral("添加截图或文件"), QString(),
        QStringLiteral("截图与文件 (*.png *.jpg *.jpeg *.webp *.gif *.heic *.pdf *.txt *.md *.log *.json *.csv *.doc *.docx *.xls *.xlsx *.zip)"));
  };
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  auto* frame = new SettingsScaffold(QStringLiteral("帮助与反馈"), this);
  outer->addWidget(frame);
  QWidget* holder = frame->columnWidget();
  QVBoxLayout* column = frame->column();

  column->addWidget(kit::pageText(QStringLiteral("直接连接开发与运营团队"), holder, 16, 700, false));
  column->addWidget(kit::pageText(QStringLiteral("您的每一条意见都会被录入后台独立看板并尽快核实处理。"), holder, 13, 400, true));
  column->addSpacing(8);

  column->addWidget(kit::pageText(QStringLiteral("反馈类型"), holder, 14, 600, false));
  auto* chips = new QWidget(holder);
  auto* chipRow = new QHBoxLayout(chips);
  chipRow->setContentsMargins(0, 0, 0, 0);
  chipRow->setSpacing(8);
  for (const QString& t : feedbackTypes()) {
    auto* chip = new TypeChip(t, chips);
    chip->setObjectName(QStringLiteral("typeChip"));
    connect(chip, &QAbstractButton::clicked, this, [this, t] { selectType(t); });
    chipRow->addWidget(chip);
    typeChips_ << chip;
  }
  chipRow->addStretch(1);
  column->addWidget(chips);
  // Called once the chips exist, because selectType marks the chosen one by walking typeChips_.
  selectType(type_);

  column->addWidget(kit::pageText(QStringLiteral("问题或建议描述 *"), holder, 14, 600, false));
  kit::GlassTextFieldOptions d;
  d.hintText = QStringLiteral("请详细描述您遇到的问题、操作步骤或改进建议，以便我们准确定位…");
  d.maxLines = 6;
  d.minLines = 4;
  description_ = new kit::AppGlassTextField(d, holder);
  description_->setObjectName(QStringLiteral("descriptionField"));
  column->addWidget(description_);

  column->addWidget(kit::pageText(QStringLiteral("附带截图 / 文件（可选，最多 3 个）"), holder, 14, 600, false));
  tiles_ = new QWidget(holder);
  tileRow_ = new QHBoxLayout(tiles_);
  tileRow_->setContentsMargins(0, 0, 0, 0);
  tileRow_->setSpacing(10);
  column->addWidget(tiles_);
  auto* add = new kit::WideButton(holder);
  add->setObjectName(QStringLiteral("addAttachment"));
  add->setFixedHeight(40);
  add->setCursor(Qt::PointingHandCursor);
  add_ = add;
  connect(add, &QAbstractButton::clicked, this, [this] {
    if (static_cast<int>(attachments_.size()) >= kMaxFeedbackAttachments) {
      ui_.showToast(QStringLiteral("最多支持上传 %1 个文件，如需添加更多请发送邮件至 ").arg(kMaxFeedbackAttachments) + kSupportEmail,
                    kit::ToastKind::Warning);
      return;
    }
    const QStringList paths = picker_ ? picker_(this) : QStringList();
    std::vector<PickedFile> files;
    for (const QString& p : paths) files.push_back({QFileInfo(p).fileName(), std::nullopt, p});
    addFiles(files);
  });
  column->addWidget(add);
  column->addWidget(kit::pageText(QStringLiteral("最多可上传 %1 个文件（支持图片、PDF、文档等）；如需添加更多文件，请直接发邮件至 ")
                                     .arg(kMaxFeedbackAttachments) +
                                 kSupportEmail,
                             holder, 12, 400, true));

  const auto* account = engine_.find<accounts::CurrentAccount>();
  const QString uid = account ? account->displayUid() : QString();
  column->addWidget(kit::pageText(uid.isEmpty() ? QStringLiteral("未登录，反馈将不关联账号")
                                           : QStringLiteral("账号 UID：") + uid + QStringLiteral("（自动附带）"),
                             holder, 13, 400, true));

  column->addWidget(kit::pageText(QStringLiteral("联系邮箱（选填，用于答复进展）"), holder, 14, 600, false));
  kit::GlassTextFieldOptions c;
  c.hintText = QStringLiteral("如需反馈处理结果，请留下您的邮箱");
  contact_ = new kit::AppGlassTextField(c, holder);
  contact_->setObjectName(QStringLiteral("contactField"));
  if (const auto* client = engine_.find<net::BackendClient>())
    if (const auto user = client->currentUser()) contact_->setText(user->email);
  column->addWidget(contact_);

  column->addSpacing(12);
  auto* submit = new kit::WideButton(QStringLiteral("提交反馈至后台"), holder);
  submit->setObjectName(QStringLiteral("submitFeedback"));
  submit->setFixedSize(260, 48);
  submit->setCursor(Qt::PointingHandCursor);
  submit_ = submit;
  connect(submit, &QAbstractButton::clicked, this, &HelpFeedbackPage::send);
  column->addWidget(submit, 0, Qt::AlignHCenter);
  column->addWidget(kit::pageText(kSupportEmail, holder, 12, 400, true), 0, Qt::AlignHCenter);
  column->addStretch(1);
  // Runs last, since it fills the tile row and gives the add button its text, both of which have
  // to exist by then.
  redrawAttachments();
}

// An unknown type is ignored and the former choice stays. Each chip's state comes from comparing
// its text, so the chip labels have to be the type strings themselves.
void HelpFeedbackPage::selectType(const QString& type) {
  if (!feedbackTypes().contains(type)) return;
  type_ = type;
  for (QAbstractButton* chip : typeChips_) chip->setChecked(chip->text() == type);
}

void HelpFeedbackPage::addFiles(const std::vector<PickedFile>& files) {
  if (files.empty()) return;
  const AttachmentIntake intake = takeAttachments(attachments_, files);
  attachments_ = intake.list;
  redrawAttachments();
  const QString warning = intakeWarning(intake);
  if (!warning.isEmpty()) ui_.showToast(warning, kit::ToastKind::Warning);
}

// An index outside the list is ignored. The redraw has to follow the erase, because later entries
// move down by one while their tiles still hold the old index.
void HelpFeedbackPage::removeAttachment(int index) {
  if (index < 0 || index >= static_cast<int>(attachments_.size())) return;
  attachments_.erase(attachments_.begin() + index);
  redrawAttachments();
}

// Throws away the whole row and builds it anew, so that the index held by each tile matches the
// list: after entry 0 of three is removed, the other two get tiles 0 and 1.
void HelpFeedbackPage::redrawAttachments() {
  while (QLayoutItem* item = tileRow_->takeAt(0)) {
    // deleteLater, not delete: a remove button's own click leads here, and its tile has to outlive
    // that signal. takeAt hands over the layout item but leaves the widget to be disposed of
    // separately.
    if (QWidget* w = item->widget()) w->deleteLater();
    delete item;
  }
  for (int i = 0; i < static_cast<int>(attachments_.size()); ++i) {
    QPointer<HelpFeedbackPage> self(this);
    tileRow_->addWidget(new AttachmentTile(attachments_[static_cast<size_t>(i)], [self, i] {
      if (self) self->removeAttachment(i);
    }, tiles_));
  }
  tileRow_->addStretch(1);
  tiles_->setVisible(!attachments_.empty());
  const int left = kMaxFeedbackAttachments - static_cast<int>(attachments_.size());
  add_->setVisible(left > 0);
  add_->setText(attachments_.empty() ? QStringLiteral("点击添加截图或文件（最多 3 个，方便排查）")
                                     : QStringLiteral("继续添加文件（还可添加 %1 个）").arg(left));
}

// Being public, it can be called without the button, so the flag is what stops a second report
// while one is under way. A blank description returns before the flag is set, leaving the form
// usable.
void HelpFeedbackPage::send() {
  if (sending_) return;
  if (description_->text().trimmed().isEmpty()) {
    ui_.showToast(QStringLiteral("请输入反馈或建议内容"), kit::ToastKind::Warning);
    return;
  }
  sending_ = true;
  submit_->setEnabled(false);
  submit_->setText(QStringLiteral("正在提交…"));
  engine_.spawn(runSend(), this);
}

// The lookups are optional: without a backend client, a session or an account the matching fields
// stay at their defaults and the report is still put together.
base::Task<> HelpFeedbackPage::runSend() {
  QPointer<HelpFeedbackPage> self(this);
  FeedbackSender sender;
  FeedbackEndpoint endpoint;
  if (auto* client = engine_.find<net::BackendClient>()) {
    endpoint.baseUrl = client->config().baseUrl;
    endpoint.anonKey = client->config().anonKey;
    if (const auto user = client->currentUser()) {
      sender.userId = user->id;
      sender.email = user->email;
      sender.phone = user->phone;
    }
  }
  if (auto* auth = engine_.find<net::ApiAuth>()) endpoint.accessToken = auth->accessToken();
  if (const auto* account = engine_.find<accounts::CurrentAccount>()) sender.displayUid = account->displayUid();
  // The body is complete before the wait, so edits made to the form while the request runs do not
  // reach it. The version string is joined from literals at compile time; "1.2" and "34" would
  // give "1.2+34".
  const base::Json body = feedbackBody(sender, contact_->text(), type_, description_->text(), attachments_,
                                       QStringLiteral(HZ_VERSION "+" HZ_BUILD_NUMBER));
  // Stays false when the transport throws, so an exception and a refused report end in the same
  // way below; only the exception is logged here.
  bool ok = false;
  try {
    ok = co_await sendFeedback(engine_.get<net::HttpTransport>(), endpoint, body);
  } catch (...) {
    base::logLine(QStringLiteral("[HelpFeedback] 提交失败: ") + base::describeException(std::current_exception()));
  }
  keepLocalReport(engine_.preferences(), localCopy(body));
  // The page may be closed during the wait, and what follows touches its widgets.
  if (!self) co_return;
  sending_ = false;
  submit_->setEnabled(true);
  submit_->setText(QStringLiteral("提交反馈至后台"));
  Q_EMIT sent(ok);
  // After a failure the page stays with its text and files untouched, ready for another try.
  if (!ok) {
    ui_.showToast(QStringLiteral("网络连接受阻，反馈已暂存本地，请稍后重试"), kit::ToastKind::Error);
    co_return;
  }
  ui_.showToast(QStringLiteral("感谢您的宝贵建议，反馈已成功提交至后台！"), kit::ToastKind::Success);
  for (QWidget* w = parentWidget(); w; w = w->parentWidget())
    if (auto* frame = findChild<SettingsScaffold*>()) {
      frame->goBack();
      break;
    }
}

}  // namespace hz::personal
