/*
 * Holds an export back until an agreement stands behind it. The entry function opens the signing
 * dialog, which shows a placeholder, looks up a stored agreement for the user, and then swaps in
 * either a confirmation page or a new signing page. On the signing page the full text must be read
 * in a second dialog before the consent box can be ticked, and both must hold before the agreement
 * is recorded. Answers travel back through the dialog routes: a bool from the reader, the
 * agreement as JSON from the signing dialog, and nothing when the user gives up. Waiting steps run
 * as coroutines in a scope that the dialog closes on destruction.
 */
#include "pdf/view/pdf_export_agreement_dialog.h"

#include "base/async_scope.h"
#include "kit/ui/box_look.h"
#include "kit/ui/glass_dialog.h"
#include "kit/ui/widget_style.h"

#include <QBoxLayout>
#include <QCheckBox>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTextCursor>
#include <QTextDocument>

#include <algorithm>
#include <cmath>

namespace hz::pdf {

namespace {

// Plain text format keeps a document title such as "<b>x</b>" as typed instead of rendering it as
// markup. Pixel sizes are whole numbers in Qt, so halves round up: 11.5 gives 12 and 12.5 gives
// 13.
QLabel* label(const QString& text, QWidget* parent, double px = 12, QFont::Weight weight = QFont::Normal) {
  auto* l = new QLabel(text, parent);
  l->setWordWrap(true);
  l->setTextFormat(Qt::PlainText);
  QFont f = l->font();
  f.setPixelSize(static_cast<int>(std::round(px)));
  f.setWeight(weight);
  l->setFont(f);
  return l;
}

// The export is the PDF as stored: the student is told before it runs that their marks stay out.
QLabel* leftOutNote(QWidget* parent) {
  QLabel* l = label(QStringLiteral("ℹ️ 导出的是原始 PDF：您的手绘、批注、遮挡与插入的图片不会包含在导出文件中"), parent, 11.5);
  l->setObjectName(QStringLiteral("pdfAgreementLeftOut"));
  return l;
}

// The object name is passed as Latin-1, so it must stay within that range. The minimum height of
// 40 is a default that callers raise for buttons holding several lines.
QPushButton* button(const QString& text, const char* name, QWidget* parent) {
  auto* b = new QPushButton(text, parent);
  b->setObjectName(QLatin1String(name));
  b->setMinimumHeight(40);
  return b;
}

// The dialog card behind the content: the kit's dialog fill and radius, its border in dark.
void paintCard(QWidget* w) {
  const kit::KitStyle style = kit::styleFor(w);
  QPainter p(w);
  p.setRenderHint(QPainter::Antialiasing);
  // The half pixel inset puts a one pixel border on pixel centres and keeps the stroke inside the
  // widget; without it the outer half would be clipped.
  const QRectF r = QRectF(w->rect()).adjusted(0.5, 0.5, -0.5, -0.5);
  p.setPen(style.colors.dark ? QPen(style.colors.dialog.border.color, style.colors.dialog.border.width) : QPen(Qt::NoPen));
  p.setBrush(style.colors.dialog.fill);
  p.drawRoundedRect(r, style.metrics.dialog.radius, style.metrics.dialog.radius);
}

// The agreement's type: headings bold at 16, 14 and 12.5, body 12 with a line height of 1.6,
// bold words dark red (light amber in the dark theme), quotes 11.5 in the theme colour as text
// that reads on the dialog.
void styleAgreementText(QTextDocument* doc, const kit::KitStyle& style, double dpi) {
  const QColor strong = style.colors.dark ? QColor(0xFFFCD34D) : QColor(0xFFB91C1C);
  // Each block gets its size from its heading level and quote level, not from its present font. A
  // second run after a theme change therefore leaves the layout as it was and only swaps the
  // colours.
  for (QTextBlock block = doc->begin(); block.isValid(); block = block.next()) {
    const QTextBlockFormat bf = block.blockFormat();
    const int heading = bf.headingLevel();
    const bool quote = bf.intProperty(QTextFormat::BlockQuoteLevel) > 0;
    double px = 12;
    if (heading == 1) px = 16;
    else if (heading == 2) px = 14;
    else if (heading == 3) px = 12.5;
    else if (quote) px = 11.5;
    QTextCursor c(block);
    QTextBlockFormat line = bf;
    // 160 is a percentage of the natural line height, so body text and quotes get 1.6 while
    // headings keep their own spacing.
    if (!heading) line.setLineHeight(160, QTextBlockFormat::ProportionalHeight);
    c.setBlockFormat(line);
    for (auto it = block.begin(); !it.atEnd(); ++it) {
      const QTextFragment f = it.fragment();
      QTextCharFormat cf = f.charFormat();
      // Taken before headings are forced to bold, so it tells which words the Markdown itself
      // emphasised.
      const bool bold = cf.fontWeight() >= QFont::DemiBold;
      QFont font = cf.font();
      // The size is set in points, worked out from the pixel size and the view's resolution: 12 px
      // at 96 dpi is 12 * 72 / 96 = 9 pt.
      font.setPointSizeF(px * 72.0 / dpi);
      if (heading) font.setWeight(QFont::Bold);
      // Writes only the properties the font has set explicitly, so the rest still come from the
      // document's defaults.
      cf.setFont(font, QTextCharFormat::FontPropertiesSpecifiedOnly);
      cf.clearProperty(QTextFormat::FontSizeAdjustment);  // the heading's own step would win
      // The quote colour is tested first, so bold words inside a quote take the theme colour and
      // not the warning colour. Text that is neither quoted nor bold keeps the colour it has.
      if (quote) cf.setForeground(style.colors.primaryText);
      else if (bold && !heading) cf.setForeground(strong);
      // A cursor of its own selects exactly this fragment, position to position plus length, so
      // the format does not spill into the neighbouring runs of the block.
      QTextCursor fc(doc);
      fc.setPosition(f.position());
      fc.setPosition(f.position() + f.length(), QTextCursor::KeepAnchor);
      fc.setCharFormat(cf);
    }
  }
}

}  // namespace

void PdfAgreementFullReader::paintEvent(QPaintEvent*) { paintCard(this); }
void PdfExportAgreementDialog::paintEvent(QPaintEvent*) { paintCard(this); }

// ---- the full-text reader

PdfAgreementFullReader::PdfAgreementFullReader(const QString& markdown, kit::GlassDialogRoute& route,
                                               std::function<void(const QString&, int kind)> toast, QWidget* parent)
    : QWidget(parent), route_(route), toast_(std::move(toast)) {
  setObjectName(QStringLiteral("pdfAgreementReader"));
  // 680 × 800, shorter in a lower window (the text scrolls in any case).
  setFixedWidth(680);
  setMinimumHeight(360);
  setMaximumHeight(800);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(20, 18, 20, 18);
  auto* head = new QHBoxLayout;
  auto* titles = new QVBoxLayout;
  titles->addWidget(label(QStringLiteral("📄 协议法定条款全文"), this, 16, QFont::Bold));
  titles->addWidget(label(QStringLiteral("请仔细阅读并向下滑动至底部以激活签署确认"), this, 11.5));
  head->addLayout(titles, 1);
  chip_ = label(QString(), this, 11.5, QFont::DemiBold);
  chip_->setObjectName(QStringLiteral("pdfAgreementProgress"));
  head->addWidget(chip_);
  close_ = button(QStringLiteral("✕"), "pdfAgreementReaderClose", this);
  close_->setFlat(true);
  head->addWidget(close_);
  column->addLayout(head);
  body_ = new QTextBrowser(this);
  body_->setObjectName(QStringLiteral("pdfAgreementText"));
  // A click on a link must not load another page into the browser, since that would replace the
  // agreement text whose scrolling is being measured.
  body_->setOpenLinks(false);
  body_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  body_->setMarkdown(markdown);
  column->addWidget(body_, 1);
  footer_ = button(QString(), "pdfAgreementReaderFooter", this);
  column->addWidget(footer_);
  connect(body_->verticalScrollBar(), &QScrollBar::valueChanged, this, &PdfAgreementFullReader::onScroll);
  // The range changes when the text is laid out or the window is resized, with no scrolling by the
  // user. Listening to it as well keeps the percentage and the end test in step with the new
  // height.
  connect(body_->verticalScrollBar(), &QScrollBar::rangeChanged, this, &PdfAgreementFullReader::onScroll);
  // Before the end was reached this answers false, which the signing dialog treats like no answer;
  // afterwards the close button counts as a confirmation, the same as the footer.
  connect(close_, &QPushButton::clicked, this, [this] { route_.close(QVariant(reachedEnd_)); });
  connect(footer_, &QPushButton::clicked, this, [this] {
    if (reachedEnd_) {
      route_.close(QVariant(true));
      return;
    }
    // Before the end is reached the button scrolls instead of closing. With no start value the
    // animation runs from the current position, and every step goes through onScroll, so arriving
    // at the bottom unlocks the footer and a second click confirms. The bar is the animation's
    // parent, so the animation cannot outlive it.
    QScrollBar* bar = body_->verticalScrollBar();
    auto* anim = new QPropertyAnimation(bar, "value", bar);
    anim->setDuration(600);
    anim->setEasingCurve(QEasingCurve::OutCubic);
    anim->setEndValue(bar->maximum());
    anim->start(QAbstractAnimation::DeleteWhenStopped);
  });
  // The text's colours follow the theme of the window it is shown in.
  kit::onThemeChange(this, [this] {
    styleAgreementText(body_->document(), kit::styleFor(this), body_->logicalDpiY());
    showProgress();
  });
}

void PdfAgreementFullReader::keyPressEvent(QKeyEvent* e) {
  if (e->key() != Qt::Key_Escape) {
    QWidget::keyPressEvent(e);
    return;
  }
  // Accepting the event stops Escape from travelling on to a parent widget, which could otherwise
  // act on it while the text is still unread.
  e->accept();
  // Closes without a value, so leaving by Escape does not mark the agreement as read even when the
  // end was reached. The user has to use the footer or the close button for that.
  if (reachedEnd_) route_.close();
  else if (toast_) toast_(QStringLiteral("请向下滑动至协议最底部，方可完成确认"), 1);
}

void PdfAgreementFullReader::onScroll() {
  const QScrollBar* bar = body_->verticalScrollBar();
  const int extent = bar->maximum();
  // Without a scroll range there is no position to measure, and the division below would be by
  // zero.
  if (extent <= 0) return;
  const int offset = bar->value();
  progress_ = std::clamp(static_cast<double>(offset) / extent, 0.0, 1.0);
  // The 35 px of slack spare the user the last pixels: with an extent of 2000, an offset of 1965
  // is enough. An extent of 35 or less passes at once, as the offset 0 already lies within the
  // slack.
  if (offset >= extent - 35) reachedEnd_ = true;  // never returns to false
  showProgress();
}

void PdfAgreementFullReader::showProgress() {
  // The cast drops the fraction, so 0.999 shows as 99%. Once the end was reached the percentage is
  // no longer shown, even if the user scrolls back up and progress_ falls again.
  const int percent = static_cast<int>(progress_ * 100);
  chip_->setText(reachedEnd_ ? QStringLiteral("已读到底部 ✓") : QStringLiteral("已读 %1%").arg(percent));
  footer_->setText(reachedEnd_ ? QStringLiteral("✓ 我已完整阅读至协议最底部 · 返回确认")
                               : QStringLiteral("↓ 请向下滑动至协议最底部以确认 (%1%)").arg(percent));
  const kit::KitStyle style = kit::styleFor(this);
  kit::setTextColor(footer_, reachedEnd_ ? style.colors.primaryText : style.colors.textFaint);
  kit::setTextColor(chip_, reachedEnd_ ? style.colors.success : style.colors.textCaption);
}

// ---- the signing dialog

PdfExportAgreementDialog::PdfExportAgreementDialog(Deps deps, kit::GlassDialogRoute& route, QWidget* parent)
    : QWidget(parent), d_(std::move(deps)), route_(route), scope_(std::make_unique<base::AsyncScope>()) {
  setObjectName(QStringLiteral("pdfAgreementDialog"));
  setFixedWidth(580);
  setMaximumHeight(720);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(22, 20, 22, 20);
  buildLoading();
  // Both pages print this number, so it is set before the coroutine that builds one of them is
  // started.
  number_ = PdfExportAgreementService::format8DigitUid(d_.userId, d_.accountNumber);
  // The theme callback may fire while the placeholder or the confirmation page is showing;
  // refreshNewSigning returns early then, because tile_ exists only on the signing page.
  kit::onThemeChange(this, [this] { refreshNewSigning(); });
  // The coroutine gets the dialog as a parameter and captures nothing. The lambda object dies at
  // the end of this statement, so a capture would dangle after the first suspension, while
  // parameters are kept in the coroutine frame.
  scope_->spawn([](PdfExportAgreementDialog* self) -> base::Task<> {
    // Without a user id or a service there is nothing to look up, existing_ stays empty and the
    // signing page is built.
    if (!self->d_.userId.isEmpty() && self->d_.service) {
      base::Task<std::optional<PdfExportAgreement>> reading = self->d_.service->getSignedAgreement(self->d_.userId);
      std::optional<PdfExportAgreement> found = co_await std::move(reading);
      self->existing_ = std::move(found);
    }
    self->loading_ = false;
    if (self->existing_) self->buildExisting();
    else self->buildNewSigning();
  }(this), this);
}

// The running coroutines hold a bare pointer to this dialog, so the scope is closed here, before
// any member is destroyed.
PdfExportAgreementDialog::~PdfExportAgreementDialog() { scope_->close(); }

void PdfExportAgreementDialog::toast(const QString& text, int kind) {
  if (d_.toast) d_.toast(text, kind);
}

void PdfExportAgreementDialog::buildLoading() {
  body_ = new QWidget(this);
  auto* v = new QVBoxLayout(body_);
  auto* spinner = label(QStringLiteral("⏳"), body_, 22);
  spinner->setAlignment(Qt::AlignCenter);
  v->addWidget(spinner);
  layout()->addWidget(body_);
}

void PdfExportAgreementDialog::buildNewSigning() {
  // Removes the loading placeholder at once, and with it its place in the layout. A direct delete
  // fits because the loading coroutine makes this call; from a signal of a widget inside body_ it
  // would destroy the sender in the middle of its own click.
  delete body_;
  body_ = new QWidget(this);
  body_->setObjectName(QStringLiteral("pdfAgreementNewSigning"));
  auto* v = new QVBoxLayout(body_);
  v->setContentsMargins(0, 0, 0, 0);
  v->setSpacing(12);
  auto* head = new QHBoxLayout;
  auto* titles = new QVBoxLayout;
  titles->addWidget(label(QStringLiteral("⚖️ 数字知识产权保护与个人研学授权协议"), body_, 17, QFont::Bold));
  titles->addWidget(label(QStringLiteral("根据《民法典》《著作权法》《电子签名法》依法确权"), body_, 11.5));
  head->addLayout(titles, 1);
  close_ = button(QStringLiteral("✕"), "pdfAgreementClose", body_);
  close_->setFlat(true);
  connect(close_, &QPushButton::clicked, this, [this] { route_.close(); });
  head->addWidget(close_, 0, Qt::AlignTop);
  v->addLayout(head);
  v->addWidget(label(QStringLiteral("👤 被授权人 UID: ") + number_, body_, 13, QFont::DemiBold));
  v->addWidget(label(QStringLiteral("即将导出文档：《") + d_.documentTitle + QStringLiteral("》"), body_, 12));
  if (d_.annotationsLeftOut) v->addWidget(leftOutNote(body_));
  auto* warningHead = label(QStringLiteral("⚠️ 个人研学使用特别警示"), body_, 13, QFont::Bold);
  kit::useReadableText(warningHead, [](const kit::KitStyle& st) { return st.colors.danger; });
  v->addWidget(warningHead);
  // A student's own file stays theirs (or its author's): only our study materials are ours.
  const QString first = d_.ownDocument
                            ? QStringLiteral("1. 【仅限个人自用】：导出文档仅限您本人在自有设备用于日常研学，文档内容的权利归其原作者所有；\n")
                            : QStringLiteral("1. 【仅限个人自用】：导出文档仅限您本人在自有设备用于日常研学，知识产权归属于上海澜岳数联科技有限公司；\n");
  v->addWidget(label(first + QStringLiteral(
                                    "2. 【严禁扩散牟利】：严禁将文档发送至微信群、QQ群、百度网盘、闲鱼、小红书等平台分享、拼单或转售；\n"
                                    "3. 【全页面数字溯源】：文档深度烧录您的专属 8 位 UID、显性防伪光栅与隐形盲水印，任何外流侵权将直接锁定源头并追究法律责任。"),
                     body_, 11.5));
  tile_ = button(QString(), "pdfAgreementTile", body_);
  // The tile's text lives in labels laid out inside the button. Plain labels leave mouse presses
  // unhandled, so a click on them still reaches the tile.
  auto* tileRow = new QVBoxLayout(tile_);
  tileRow->addWidget(label(PdfExportAgreementService::agreementTitle(), tile_, 13, QFont::Bold));
  tileLine_ = label(QString(), tile_, 11.5);
  tileRow->addWidget(tileLine_);
  tileChip_ = label(QString(), tile_, 11.5, QFont::DemiBold);
  tileChip_->setObjectName(QStringLiteral("pdfAgreementTileChip"));
  tileRow->addWidget(tileChip_);
  // A push button takes its size hint from its own text and icon, not from a layout placed in it,
  // so room for the three lines has to be given by hand.
  tile_->setMinimumHeight(86);
  connect(tile_, &QPushButton::clicked, this, &PdfExportAgreementDialog::openFullAgreementReader);
  v->addWidget(tile_);
  auto* checkRow = new QHBoxLayout;
  check_ = new QCheckBox(body_);
  check_->setObjectName(QStringLiteral("pdfAgreementCheck"));
  checkRow->addWidget(check_, 0, Qt::AlignTop);
  statement_ = button(QStringLiteral("我已审慎阅读并完全理解上述协议内容，自愿承担侵犯著作权之法律责任，所确认信息代表本人真实意思表示并认可其法定证据效力。"),
                      "pdfAgreementStatement", body_);
  statement_->setFlat(true);
  statement_->setMinimumHeight(56);
  // A flat button that wraps: its text lives in a label inside it.
  auto* statementText = label(statement_->text(), statement_, 11.5);
  statement_->setText(QString());
  (new QVBoxLayout(statement_))->addWidget(statementText);
  checkRow->addWidget(statement_, 1);
  v->addLayout(checkRow);
  // The box takes a click only once the text has been read; before that the click opens it.
  connect(check_, &QCheckBox::clicked, this, [this](bool on) {
    // The box has already toggled itself when clicked arrives, so it is set back to agreed_, which
    // is still false while the text is unread.
    if (!read_) {
      const QSignalBlocker quiet(check_);
      check_->setChecked(agreed_);
      toast(QStringLiteral("请先点击上方协议并滑至最底部阅读完毕"), 1);
      openFullAgreementReader();
      return;
    }
    agreed_ = on;
    refreshNewSigning();
  });
  connect(statement_, &QPushButton::clicked, this, [this] {
    if (!read_) {
      toast(QStringLiteral("请先点击上方协议并滑至最底部阅读完毕"), 1);
      openFullAgreementReader();
      return;
    }
    // The statement has no checked state of its own: it flips agreed_, and the refresh carries
    // that over to the box.
    agreed_ = !agreed_;
    refreshNewSigning();
  });
  auto* foot = new QHBoxLayout;
  giveUp_ = button(QStringLiteral("放弃导出"), "pdfAgreementGiveUp", body_);
  connect(giveUp_, &QPushButton::clicked, this, [this] { route_.close(); });
  foot->addWidget(giveUp_);
  submit_ = button(QStringLiteral("我已同意并导出 PDF"), "pdfAgreementSubmit", body_);
  connect(submit_, &QPushButton::clicked, this, [this] {
    // The button stays enabled while the agreement is being recorded, so this test keeps a second
    // click from recording it twice.
    if (submitting_) return;
    if (!read_) {
      toast(QStringLiteral("请先点击协议并滑到最底部阅读"), 1);
      openFullAgreementReader();
      return;
    }
    if (!agreed_) {
      toast(QStringLiteral("请先勾选我已同意协议条款"), 1);
      return;
    }
    submit();
  });
  foot->addWidget(submit_, 1);
  v->addLayout(foot);
  layout()->addWidget(body_);
  refreshNewSigning();
}

void PdfExportAgreementDialog::refreshNewSigning() {
  // Nothing to refresh until the signing page exists. The other widgets used below are created
  // together with the tile, so this one test covers them too.
  if (!tile_) return;
  const kit::KitStyle style = kit::styleFor(this);
  tileLine_->setText(read_ ? QStringLiteral("✅ 您已通读全文至最底部，满足法定签署前提")
                           : QStringLiteral("📖 根据合规要求，必须点击进入查阅并滑动至最底部"));
  // The tile's lines lie on the button the style draws for it.
  kit::setTextColor(tileLine_, kit::readableButtonText(tile_, read_ ? style.colors.primary : style.colors.textCaption));
  tileChip_->setText(read_ ? QStringLiteral("已通读 ✓") : QStringLiteral("点击通读全文"));
  kit::setTextColor(tileChip_, kit::readableButtonText(tile_, read_ ? style.colors.success : style.colors.primary));
  {
    const QSignalBlocker quiet(check_);
    // agreed_ holds the state and the box mirrors it, which is how a click on the statement or a
    // finished reading ticks the box as well.
    check_->setChecked(agreed_);
  }
  // Being ready changes the look of the button but does not enable or disable it: an early click
  // must still get through, so that its handler can tell the user which step is lacking.
  const bool ready = read_ && agreed_;
  submit_->setText(submitting_ ? QStringLiteral("⏳") : QStringLiteral("我已同意并导出 PDF"));
  if (ready) kit::useTintedPill(submit_, style.colors.primary);
  kit::setTextColor(submit_, ready ? style.colors.primaryText : style.colors.textFaint);
  // While the agreement is being recorded the dialog's own ways out are blocked, so that its
  // answer does not come from a cancel button halfway through. A failed recording enables them
  // again.
  giveUp_->setEnabled(!submitting_);
  close_->setEnabled(!submitting_);
}

void PdfExportAgreementDialog::buildExisting() {
  delete body_;
  body_ = new QWidget(this);
  body_->setObjectName(QStringLiteral("pdfAgreementExisting"));
  auto* v = new QVBoxLayout(body_);
  v->setContentsMargins(0, 0, 0, 0);
  v->setSpacing(12);
  auto* head = new QHBoxLayout;
  auto* titles = new QVBoxLayout;
  titles->addWidget(label(QStringLiteral("🛡️ 版权存证已就绪 · 单篇导出确认"), body_, 17, QFont::Bold));
  titles->addWidget(label(QStringLiteral("依据《中华人民共和国著作权法》与个人研学授权协议"), body_, 11.5));
  head->addLayout(titles, 1);
  close_ = button(QStringLiteral("✕"), "pdfAgreementClose", body_);
  close_->setFlat(true);
  connect(close_, &QPushButton::clicked, this, [this] { route_.close(); });
  head->addWidget(close_, 0, Qt::AlignTop);
  v->addLayout(head);
  auto* doc = label(QStringLiteral("📄 本次导出文档: ") + d_.documentTitle, body_, 12.5, QFont::DemiBold);
  // Limits a long title to about two lines, with 4 px to spare, so it cannot push the buttons out
  // of the dialog.
  doc->setMaximumHeight(doc->fontMetrics().lineSpacing() * 2 + 4);
  v->addWidget(doc);
  if (d_.annotationsLeftOut) v->addWidget(leftOutNote(body_));
  v->addWidget(kit::thinDivider(body_));
  v->addWidget(label(QStringLiteral("授权研学者 UID: ") + number_, body_, 12));
  // Reading existing_ without a test relies on the caller: this page is built only when the lookup
  // found an agreement.
  auto* date = label(QStringLiteral("协议签署存证日: %1 (版本 %2)")
                         .arg(existing_->signedAt.date().toString(QStringLiteral("yyyy-MM-dd")), existing_->agreementVersion),
                     body_, 12);
  date->setObjectName(QStringLiteral("pdfAgreementSignedDate"));
  v->addWidget(date);
  auto* note = label(QStringLiteral("🛡️ 导出的 PDF 将深度植入您的专属 8 位 UID 与抗涂抹盲水印，严禁在网络社群、网盘或二手平台扩散转售。"), body_, 11.5);
  kit::setTextColor(note, kit::styleFor(this).colors.primaryText);
  v->addWidget(note);
  auto* again = button(QStringLiteral("再次查看协议全文"), "pdfAgreementReadAgain", body_);
  again->setFlat(true);
  connect(again, &QPushButton::clicked, this, &PdfExportAgreementDialog::openFullAgreementReader);
  v->addWidget(again, 0, Qt::AlignRight);
  auto* foot = new QHBoxLayout;
  auto* giveUp = button(QStringLiteral("放弃导出"), "pdfAgreementGiveUp", body_);
  connect(giveUp, &QPushButton::clicked, this, [this] { route_.close(); });
  foot->addWidget(giveUp);
  auto* go = button(QStringLiteral("⬇ 生成并导出 PDF"), "pdfAgreementExport", body_);
  kit::useTintedPill(go, kit::styleFor(this).colors.primary);
  // Answers with the stored agreement in the same JSON form as a fresh signing, so the entry
  // function needn't know which page was used. Nothing new is recorded on this path.
  connect(go, &QPushButton::clicked, this, [this] { route_.close(QVariant::fromValue(existing_->toJson())); });
  foot->addWidget(go, 1);
  v->addLayout(foot);
  layout()->addWidget(body_);
}

void PdfExportAgreementDialog::openFullAgreementReader() {
  // The text is built anew at each opening, dated by the service's clock where there is a service
  // and by the local clock otherwise.
  const QString text = PdfExportAgreementService::personalizedAgreementText(
      d_.userId, d_.accountNumber, d_.service ? d_.service->now() : QDateTime::currentDateTime());
  scope_->spawn([](PdfExportAgreementDialog* self, QString text) -> base::Task<> {
    kit::GlassDialogOptions options;
    options.barrierDismissible = false;
    options.maxWidth = 680;
    kit::GlassDialogBuilder build = [self, text](kit::GlassDialogRoute& route) -> QWidget* {
      // The reader keeps the toast callback for its own lifetime, so it holds a guarded pointer
      // and drops the message if the signing dialog has gone.
      QPointer<PdfExportAgreementDialog> dialog(self);
      return new PdfAgreementFullReader(text, route, [dialog](const QString& message, int kind) {
        if (dialog) dialog->toast(message, kind);
      });
    };
    base::Task<std::optional<QVariant>> showing = kit::showAppGlassDialog(self, std::move(build), options);
    const std::optional<QVariant> answer = co_await std::move(showing);
    // No answer (Escape) and false (closed before the end) both leave read_ and agreed_ as they
    // were, so reopening the text and backing out does not undo an earlier reading.
    if (!answer || !answer->toBool()) co_return;
    self->read_ = true;
    self->agreed_ = true;
    // Does nothing when the text was opened from the confirmation page, which has no tile or box
    // to update; only the toast appears there.
    self->refreshNewSigning();
    self->toast(QStringLiteral("已完整通读协议条款并确认"), 0);
  }(this, text), this);
}

void PdfExportAgreementDialog::submit() {
  submitting_ = true;
  refreshNewSigning();
  scope_->spawn([](PdfExportAgreementDialog* self) -> base::Task<> {
    try {
      base::Task<PdfExportAgreement> recording = self->d_.service->recordAgreementAck(self->d_.userId);
      const PdfExportAgreement a = co_await std::move(recording);
      self->toast(QStringLiteral("授权存证已生效，正在导出个人专属文档..."), 0);
      // The close hands over the result and may end the dialog's life, so the toast comes before
      // it and the coroutine returns without touching the dialog again.
      self->route_.close(QVariant::fromValue(a.toJson()));
      co_return;
    } catch (const std::exception& e) {
      self->toast(QStringLiteral("存证生效失败: ") + QString::fromUtf8(e.what()), 2);
    }
    // Reached only after a failure. read_ and agreed_ are kept, so the user can try again with one
    // click.
    self->submitting_ = false;
    self->refreshNewSigning();
  }(this), this);
}

base::Task<std::optional<PdfExportAgreement>> showPdfExportAgreementDialog(QWidget* context,
                                                                           PdfExportAgreementDialog::Deps deps) {
  kit::GlassDialogOptions options;
  options.barrierDismissible = false;
  options.maxWidth = 580;
  kit::GlassDialogBuilder build = [deps](kit::GlassDialogRoute& route) -> QWidget* {
    return new PdfExportAgreementDialog(deps, route);
  };
  base::Task<std::optional<QVariant>> showing = kit::showAppGlassDialog(context, std::move(build), options);
  const std::optional<QVariant> answer = co_await std::move(showing);
  // No answer means the user gave up, so the caller gets no agreement and must not export.
  // Otherwise the JSON put into the route by either page is turned back into an agreement.
  if (!answer) co_return std::nullopt;
  co_return PdfExportAgreement::fromJson(answer->toString());
}

}  // namespace hz::pdf
