// The audit's still pictures: a busy indicator moving is left out, so a window showing one
// holds still; any other change still tells the pictures apart.
#include "still_picture.h"

#include "kit/kit_test_host.h"

#include <QAbstractAnimation>
#include <QCoreApplication>
#include <QLabel>
#include <QPainter>
#include <QProgressBar>
#include <QTimerEvent>
#include <QVariantAnimation>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace still_picture {

// A spinner that turns a step at each tick of its own timer.
class TickingSpinner : public QWidget {
 public:
  explicit TickingSpinner(QWidget* parent) : QWidget(parent) { timer = startTimer(16); }
  void tick() {
    QTimerEvent e(timer);
    QCoreApplication::sendEvent(this, &e);
  }
  int timer = 0;

 protected:
  void timerEvent(QTimerEvent*) override {
    angle = (angle + 30) % 360;
    update();
  }
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(Qt::blue, 3));
    p.drawArc(rect().adjusted(3, 3, -3, -3), -angle * 16, 270 * 16);
  }
  int angle = 0;
};

// A dot whose shade an animation moves (`loops` -1: for as long as it is shown).
class Pulse : public QWidget {
 public:
  Pulse(QWidget* parent, int loops) : QWidget(parent) {
    anim = new QVariantAnimation(this);
    anim->setStartValue(0.0);
    anim->setEndValue(1.0);
    anim->setDuration(1000);
    anim->setLoopCount(loops);
    connect(anim, &QVariantAnimation::valueChanged, this, [this] { update(); });
    anim->start();
  }
  void step() { anim->setCurrentTime(anim->currentTime() + 400); }
  QVariantAnimation* anim;

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.fillRect(rect(), QColor::fromRgbF(0, 0, anim->currentValue().toDouble()));
  }
};

struct Case {
  const char* name;
  // Puts the widget on the page; gives back what moves it a step.
  std::function<std::function<void()>(QWidget* page)> make;
  bool busy;  // left out of the pictures
};

TEST(StillPicture, BusyIndicatorsAreLeftOutAndEveryOtherChangeIsSeen) {
  const Case cases[] = {
      {"a spinner ticking on its own timer",
       [](QWidget* page) -> std::function<void()> {
         auto* s = new TickingSpinner(page);
         s->setGeometry(20, 20, 40, 40);
         return [s] { s->tick(), s->tick(); };
       },
       true},
      {"a widget an endless animation moves",
       [](QWidget* page) -> std::function<void()> {
         auto* p = new Pulse(page, -1);
         p->setGeometry(20, 20, 40, 40);
         return [p] { p->step(); };
       },
       true},
      {"an indeterminate progress bar",
       [](QWidget* page) -> std::function<void()> {
         auto* bar = new QProgressBar(page);
         bar->setRange(0, 0);
         bar->setGeometry(20, 20, 300, 20);
         // Its stripes are the style's, moved by the style's animation of the bar.
         return [bar] {
           for (QAbstractAnimation* a : bar->findChildren<QAbstractAnimation*>()) a->setCurrentTime(a->currentTime() + 700);
           bar->repaint();
         };
       },
       true},
      {"a label's text",
       [](QWidget* page) -> std::function<void()> {
         auto* l = new QLabel(QStringLiteral("正在加载"), page);
         l->setGeometry(20, 20, 200, 30);
         return [l, n = 0]() mutable { l->setText(QStringLiteral("已加载 %1 项").arg(++n)); };
       },
       false},
      {"a progress bar with its pages counted",
       [](QWidget* page) -> std::function<void()> {
         auto* bar = new QProgressBar(page);
         bar->setRange(0, 10);
         bar->setValue(2);
         bar->setGeometry(20, 20, 300, 20);
         return [bar] { bar->setValue(bar->value() + 3); };
       },
       false},
      {"a widget an animation of an end moves",
       [](QWidget* page) -> std::function<void()> {
         auto* p = new Pulse(page, 1);
         p->setGeometry(20, 20, 40, 40);
         return [p] { p->step(); };
       },
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    hz::kit::test::Host host(false, QSize(400, 200));
    ASSERT_TRUE(host.exposed);
    auto* page = new QWidget(&host);
    page->setGeometry(host.rect());
    const std::function<void()> move = c.make(page);
    page->show();
    QCoreApplication::processEvents();

    hz::audit::StillPicture pictures(&host);
    // A first step (a spinner is known by its ticks).
    move();
    const QImage before = pictures.take();
    const QImage raw = host.grab().toImage();
    move();
    const QImage after = pictures.take();
    ASSERT_NE(raw, host.grab().toImage()) << "the step moved nothing";
    EXPECT_EQ(before == after, c.busy);
    EXPECT_EQ(pictures.busyIndicators().size(), c.busy ? 1u : 0u);
  }
}

}  // namespace still_picture
