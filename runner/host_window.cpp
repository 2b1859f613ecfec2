#include "host_window.h"

#include "host_engine.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QIcon>
#include <QPainter>
#include <QPointer>
#include <QPropertyAnimation>
#include <QTimer>
#include <QVBoxLayout>
#include <QVariantAnimation>

namespace hz::runner {

LaunchCover::LaunchCover(QWidget* parent) : QWidget(parent) {
  setAttribute(Qt::WA_OpaquePaintEvent, false);
}

QRect LaunchCover::iconRect() const {
  // 15 above the centre (y grows downwards here).
  return QRect((width() - 140) / 2, (height() - 140) / 2 - 15, 140, 140);
}

void LaunchCover::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setOpacity(opacity_);
  p.fillRect(rect(), Qt::white);
  const QIcon icon = QGuiApplication::windowIcon();
  if (!icon.isNull()) icon.paint(&p, iconRect());
}

void LaunchCover::startFade(int delayMs, int fadeMs) {
  QTimer::singleShot(delayMs, this, [this, fadeMs]() {
    Q_EMIT revealed();
    auto* anim = new QVariantAnimation(this);
    anim->setStartValue(1.0);
    anim->setEndValue(0.0);
    anim->setDuration(fadeMs);
    connect(anim, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
      opacity_ = v.toDouble();
      update();
    });
    connect(anim, &QVariantAnimation::finished, this, &QObject::deleteLater);
    anim->start(QAbstractAnimation::DeleteWhenStopped);
  });
}

HostWindow::HostWindow(std::unique_ptr<HostEngine> engine, bool withCover) : engine_(std::move(engine)) {
  setAttribute(Qt::WA_DeleteOnClose);
  setAutoFillBackground(true);
  QPalette pal = palette();
  pal.setColor(QPalette::Window, Qt::white);
  setPalette(pal);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  if (QWidget* view = engine_->view()) {
    layout->addWidget(view);
    setWindowTitle(view->windowTitle());
    connect(view, &QWidget::windowTitleChanged, this, &QWidget::setWindowTitle);
  }
  if (withCover) {
    cover_ = new LaunchCover(this);
    cover_->setGeometry(rect());
    cover_->raise();
    // Nothing beneath the opaque cover paints or animates: the content shows when the fade
    // begins.
    if (QWidget* view = engine_->view()) {
      view->hide();
      QPointer<QWidget> guarded(view);
      connect(cover_, &LaunchCover::revealed, this, [guarded]() {
        if (guarded) guarded->show();
      });
    }
    cover_->startFade();
  }
}

HostWindow::~HostWindow() {
  Q_EMIT aboutToDestroyEngine(this);
  // The engine owns its view: destroy it before the window deletes its children.
  engine_.reset();
}

void HostWindow::resizeEvent(QResizeEvent* e) {
  QWidget::resizeEvent(e);
  if (cover_) cover_->setGeometry(rect());
}

void HostWindow::closeEvent(QCloseEvent* e) {
  if (exitConfirmed_) {
    e->accept();
    Q_EMIT willClose(this);
    return;
  }
  e->ignore();
  if (exitPending_) return;
  exitPending_ = true;
  QPointer<HostWindow> self(this);
  engine_->requestExit([self]() {
    if (!self) return;
    self->exitConfirmed_ = true;
    // The flush may finish inside this close event, where a nested close is ignored.
    QTimer::singleShot(0, self, [self]() {
      if (self) self->close();
    });
  });
}

}  // namespace hz::runner
