/*
 * Lets the user frame a picture in a circle and turns the result into a PNG file. The viewer holds
 * the scale and offset, and the slider and the viewer keep each other's zoom in step. The same
 * paintSquare routine draws the screen and the capture, so the saved square matches what was
 * framed. The static open() pushes the page and waits, and both confirming and cancelling end in
 * finish(), which delivers the answer it waits for.
 */
#include "accounts/ui/avatar_cropper_page.h"

#include "accounts/ui/account_widgets.h"
#include "base/atomic_file.h"
#include "base/log.h"
#include "engine/ui/navigator.h"
#include "kit/ui/kit_paint.h"
#include "platform/app_paths.h"

#include <QBuffer>
#include <QDateTime>
#include <QDir>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QSlider>
#include <QVBoxLayout>

namespace hz::accounts {

namespace {
constexpr double kMinScale = 0.5;
constexpr double kMaxScale = 4.0;
}  // namespace

CropViewer::CropViewer(QImage image, QWidget* parent) : QWidget(parent), image_(std::move(image)) {
  setFixedSize(kSide, kSide);
  setCursor(Qt::OpenHandCursor);
}

void CropViewer::setPureScale(double scale) {
  // This does not emit scaleChanged, so a slider move ends here instead of coming back to the
  // slider.
  scale_ = std::clamp(scale, kMinScale, kMaxScale);
  offset_ = {};
  update();
}

// A picture point q lands at offset_ + scale_ * q in the square. The clip is set before the
// translation and scaling, so the circle stays still while the picture moves under it.
void CropViewer::paintSquare(QPainter& p, bool clip) const {
  p.save();
  p.setRenderHint(QPainter::Antialiasing);
  p.setRenderHint(QPainter::SmoothPixmapTransform);
  const QRectF square(0, 0, kSide, kSide);
  p.setPen(Qt::NoPen);
  p.setBrush(Qt::black);
  p.drawEllipse(square);
  if (!image_.isNull()) {
    p.save();
    if (clip) {
      QPainterPath circle;
      circle.addEllipse(square);
      p.setClipPath(circle);
    }
    p.translate(offset_);
    p.scale(scale_, scale_);
    // Fits the whole picture and centres it: 1000 × 500 becomes 280 × 140, drawn from y = 70. The
    // disc shows through in the bands left over.
    const QSizeF fitted = QSizeF(image_.size()).scaled(square.size(), Qt::KeepAspectRatio);
    const QRectF target((kSide - fitted.width()) / 2, (kSide - fitted.height()) / 2, fitted.width(), fitted.height());
    p.drawImage(target, image_);
    p.restore();
  }
  p.setPen(QPen(QColor(255, 255, 255, 102), 2));
  p.setBrush(Qt::NoBrush);
  p.drawEllipse(square.adjusted(1, 1, -1, -1));
  p.restore();
}

void CropViewer::paintEvent(QPaintEvent*) {
  QPainter p(this);
  paintSquare(p, true);
}

void CropViewer::mousePressEvent(QMouseEvent* e) { lastPos_ = e->position(); }

void CropViewer::mouseMoveEvent(QMouseEvent* e) {
  // Without mouse tracking Qt sends moves only while a button is held, so lastPos_ has been set by
  // the press. Adding differences keeps the picture from jumping to the pointer.
  offset_ += e->position() - lastPos_;
  lastPos_ = e->position();
  update();
}

void CropViewer::wheelEvent(QWheelEvent* e) {
  // An exponential step makes equal turns in and out cancel: a delta of 120 multiplies the scale
  // by about 1.197, and -120 divides it by the same amount.
  const double factor = std::pow(1.0015, e->angleDelta().y());
  const double next = std::clamp(scale_ * factor, kMinScale, kMaxScale);
  const QPointF at = e->position();
  // Keeps the picture point under the pointer in place. From scale 1 and offset 0, zooming to 2 at
  // x = 140 gives offset -140, and -140 + 2 * 140 is 140 again. The ratio uses the clamped scale,
  // so at a limit it is 1 and nothing shifts. It needs the old scale_, hence the assignment
  // afterwards.
  offset_ = at - (at - offset_) * (next / scale_);
  scale_ = next;
  update();
  Q_EMIT scaleChanged(scale_);
}

AvatarCropperPage::AvatarCropperPage(QString imageFile, QWidget* parent) : QWidget(parent), imageFile_(std::move(imageFile)) {
  setAutoFillBackground(false);
  auto* v = new QVBoxLayout(this);
  v->setContentsMargins(12, 12, 12, 24);

  auto* bar = new QHBoxLayout;
  auto* close = new AccountButton({}, AccountButton::Style::Icon);
  close->setObjectName(QStringLiteral("cropClose"));
  close->setGlyph(AccountButton::Glyph::Close);
  close->setAccent(QColor(255, 255, 255, 30));
  connect(close, &QAbstractButton::clicked, this, [this]() { cancel(); });
  auto* title = new QLabel(QStringLiteral("调整头像"));
  title->setTextFormat(Qt::PlainText);
  title->setFont(kit::kitFont(17, 600));
  title->setAlignment(Qt::AlignCenter);
  confirm_ = new AccountButton(QStringLiteral("确定"), AccountButton::Style::Link);
  confirm_->setObjectName(QStringLiteral("cropConfirm"));
  connect(confirm_, &QAbstractButton::clicked, this, [this]() { saveCroppedImage(); });
  bar->addWidget(close);
  bar->addWidget(title, 1);
  bar->addWidget(confirm_);
  v->addLayout(bar);

  viewer_ = new CropViewer(QImage(imageFile_), this);
  v->addStretch(1);
  v->addWidget(viewer_, 0, Qt::AlignCenter);
  v->addStretch(1);

  auto* hint = new QLabel(QStringLiteral("可双指缩放或拖动调整头像位置"));
  hint->setTextFormat(Qt::PlainText);
  hint->setFont(kit::kitFont(13));
  hint->setAlignment(Qt::AlignCenter);
  v->addWidget(hint);
  auto* zoom = new QHBoxLayout;
  auto* out = new AccountButton({}, AccountButton::Style::Icon);
  out->setGlyph(AccountButton::Glyph::ZoomOut);
  slider_ = new QSlider(Qt::Horizontal);
  slider_->setRange(50, 400);
  slider_->setValue(100);
  slider_->setMaximumWidth(360);
  auto* in = new AccountButton({}, AccountButton::Style::Icon);
  in->setGlyph(AccountButton::Glyph::ZoomIn);
  // QSlider bounds the value to its range, so a step down from 60 stops at 50 and not at 35.
  connect(out, &QAbstractButton::clicked, this, [this]() { slider_->setValue(slider_->value() - 25); });
  connect(in, &QAbstractButton::clicked, this, [this]() { slider_->setValue(slider_->value() + 25); });
  zoom->addStretch(1);
  zoom->addWidget(out);
  zoom->addWidget(slider_, 1);
  zoom->addWidget(in);
  zoom->addStretch(1);
  v->addLayout(zoom);

  connect(slider_, &QSlider::valueChanged, this, [this](int value) { viewer_->setPureScale(value / 100.0); });
  connect(viewer_, &CropViewer::scaleChanged, this, [this](double s) {
    // Without the blocker the slider would call setPureScale, which clears the offset and loses
    // the position the wheel has just worked out.
    const QSignalBlocker block(slider_);
    slider_->setValue(qRound(std::clamp(s, kMinScale, kMaxScale) * 100));
  });

  // A black page: light texts on it in every theme.
  QPalette pal = palette();
  pal.setColor(QPalette::WindowText, Qt::white);
  pal.setColor(QPalette::Window, Qt::black);
  setPalette(pal);
  confirm_->setAccent(Qt::white);
}

base::Task<std::optional<QString>> AvatarCropperPage::open(engine::ui::Navigator* navPtr, QString imageFile) {
  QPointer<engine::ui::Navigator> nav(navPtr);
  if (!nav) co_return std::nullopt;
  // The page or the navigator may be destroyed during the wait, so both are held by QPointer and
  // tested again afterwards.
  QPointer<AvatarCropperPage> page(new AvatarCropperPage(imageFile));
  nav->push(page);
  const auto answer = co_await page->result();
  // Pops only while this page is on top; otherwise another page would be removed in its place.
  if (nav && page && nav->top() == page) nav->pop();
  if (!answer) co_return std::nullopt;
  co_return answer->toString();
}

QImage AvatarCropperPage::capture() const {
  const int side = qRound(CropViewer::kSide * kPixelRatio);
  QImage image(side, side, QImage::Format_ARGB32_Premultiplied);
  // A new QImage has undefined pixels. Corners that the picture does not cover stay transparent.
  image.fill(Qt::transparent);
  QPainter p(&image);
  p.scale(kPixelRatio, kPixelRatio);
  // Painted without the circular clip, so picture parts in the corners of the 840 × 840 square are
  // kept.
  viewer_->paintSquare(p, false);
  p.end();
  return image;
}

void AvatarCropperPage::saveCroppedImage() {
  // Blocks a second save while one runs. Each exit below goes through finish(), which clears the
  // flag again.
  if (saving_) return;
  saving_ = true;
  confirm_->setBusy(true);
  const QImage image = capture();
  if (image.isNull()) {
    finish(std::nullopt);
    return;
  }
  // The application's own temporary folder, owner-only like the file: never the shared one.
  const QString path = QDir(platform::AppPaths::tempDir())
                           .filePath(QStringLiteral("cropped_avatar_%1.png").arg(QDateTime::currentMSecsSinceEpoch()));
  QByteArray png;
  QBuffer buffer(&png);
  buffer.open(QIODevice::WriteOnly);
  // The PNG is encoded in memory first, so a failed encoding writes no file. Either failure
  // answers the original picture, which the caller can tell from a cancel, as that answers
  // nothing.
  if (!image.save(&buffer, "PNG") || !base::writeFileAtomic(path, png)) {
    base::logLine(QStringLiteral("Avatar cropping failed: cannot write ") + path);
    finish(imageFile_);
    return;
  }
  finish(path);
}

void AvatarCropperPage::cancel() { finish(std::nullopt); }

void AvatarCropperPage::finish(std::optional<QString> file) {
  saving_ = false;
  confirm_->setBusy(false);
  // The path travels as a QVariant and open() turns it back into a string; an empty optional means
  // no picture was chosen.
  result_->finish(file ? std::optional<QVariant>(*file) : std::nullopt);
}

void AvatarCropperPage::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), Qt::black);
}

}  // namespace hz::accounts

#include "moc_avatar_cropper_page.cpp"
