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
  // Opaque until it fades: nothing beneath is painted, while it is laid out as it will show.
  setAttribute(Qt::WA_OpaquePaintEvent, true);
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
    setAttribute(Qt::WA_OpaquePaintEvent, false);
    // What lies beneath shows through from now on.
    update();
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

HostWindow::HostWindow(bool withCover) {
  setAttribute(Qt::WA_DeleteOnClose);
  setAutoFillBackground(true);
  QPalette pal = palette();
  pal.setColor(QPalette::Window, Qt::white);
  setPalette(pal);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  if (withCover) {
    cover_ = new LaunchCover(this);
    cover_->setGeometry(rect());
    cover_->raise();
    // The content beneath is laid out at its size at once (pages made meanwhile are made for
    // it), but nothing of it paints until the fade begins.
    cover_->startFade();
  }
}

HostWindow::HostWindow(std::unique_ptr<HostEngine> engine, bool withCover) : HostWindow(withCover) {
  attachEngine(std::move(engine));
}

void HostWindow::attachEngine(std::unique_ptr<HostEngine> engine) {
  engine_ = std::move(engine);
  if (QWidget* view = engine_->view()) {
    layout()->addWidget(view);
    setWindowTitle(view->windowTitle());
    connect(view, &QWidget::windowTitleChanged, this, &QWidget::setWindowTitle);
  }
  if (cover_) cover_->raise();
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
  if (exitConfirmed_ || !engine_) {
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
