/*
 * Builds the settings page for network and sync, and runs the manual sync started from it. The
 * constructor lays out the rows, then colours the title and loads the stored values, which needs
 * the rows to exist. A tap on the manual row goes through handleManualSync(), which sets the busy
 * flag and the spinner, to runManualSync(), a task held by the engine. That task may outlive the
 * page, so it checks that the page is still there before it touches it again.
 */
#include "notes/ui/network_sync_page.h"

#include "base/log.h"
#include "engine/engine.h"
#include "engine/ui/navigator.h"
#include "engine/ui/window_ui.h"
#include "kit/ui/kit_paint.h"
#include "kit/ui/settings_rows.h"
#include "kit/ui/widget_style.h"
#include "net/backend_client.h"
#include "net/network_policy_service.h"
#include "notes/core/sync_service.h"
#include "platform/pref_keys.h"
#include "platform/preference_store.h"
#include "seams/core/shell_pages.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

#include <cmath>

namespace hz::notes {

namespace {

constexpr int kPageMargin = 16;
// The sync page's switches: a tinted track with a knob in the accent colour.
constexpr kit::SettingsSwitchStyle kSwitchStyle{QSize(51, 31), true};

enum class Glyph { Back, Restore, Sync };

// A small vector icon of this page, or the spinning ring while `spinning`.
class GlyphBox : public QWidget {
 public:
  GlyphBox(Glyph glyph, int size, QWidget* parent) : QWidget(parent), glyph_(glyph) { setFixedSize(size, size); }
  // The timer id doubles as the state: zero means at rest. Repeating the current state returns
  // early, so a second timer is not started over the first.
  void setSpinning(bool spinning) {
    if (spinning == (timer_ != 0)) return;
    if (spinning) timer_ = startTimer(16);
    else {
      killTimer(timer_);
      timer_ = 0;
    }
    update();
  }
  bool spinning() const { return timer_ != 0; }

 protected:
  void timerEvent(QTimerEvent*) override {
    // Eight degrees per 16 ms tick makes 360 / 8 = 45 ticks, about 0.7 seconds for a full turn.
    angle_ = (angle_ + 8) % 360;
    update();
  }
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const kit::KitColors colors = kit::styleFor(this).colors;
    const QColor color = glyph_ == Glyph::Back ? colors.text : colors.primary;
    // The inset leaves room for the pen's width and round caps. A 24 pixel icon gets a 20 pixel
    // box and a pen of 20 / 11, about 1.8; smaller boxes stop at 1.6.
    const QRectF box = QRectF(rect()).adjusted(2, 2, -2, -2);
    QPen pen(color, std::max(1.6, box.width() / 11), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    if (timer_) {
      const QRectF ring = box.adjusted(2, 2, -2, -2);
      // QPainter counts angles in sixteenths of a degree, anticlockwise from three o'clock. The
      // negated start makes the ring turn clockwise, and the 270 degree span leaves a quarter
      // open.
      p.drawArc(ring, -angle_ * 16, 270 * 16);
      return;
    }
    const QPointF c = box.center();
    const double r = box.width() / 2 - 1;
    switch (glyph_) {
      case Glyph::Back: {
        QPainterPath chevron;
        chevron.moveTo(c.x() + r * 0.25, c.y() - r * 0.6);
        chevron.lineTo(c.x() - r * 0.35, c.y());
        chevron.lineTo(c.x() + r * 0.25, c.y() + r * 0.6);
        p.drawPath(chevron);
        break;
      }
      case Glyph::Restore: {
        // A circular arrow round a clock's hands.
        const QRectF ring(c.x() - r * 0.8, c.y() - r * 0.8, r * 1.6, r * 1.6);
        // The arc runs from 200 to 490 degrees, that is to 130, and leaves a gap of 70 degrees at
        // the left.
        p.drawArc(ring, 200 * 16, 290 * 16);
        // This is the arc's start: at 200 degrees on a radius of 0.8 r the point lies about 0.27 r
        // below the centre. Both strokes of the arrowhead leave from here.
        const QPointF tip(ring.left() + r * 0.03, c.y() + r * 0.27);
        p.drawLine(tip, tip + QPointF(-r * 0.3, -r * 0.3));
        p.drawLine(tip, tip + QPointF(r * 0.35, -r * 0.2));
        p.drawLine(c, c + QPointF(0, -r * 0.45));
        p.drawLine(c, c + QPointF(r * 0.35, r * 0.2));
        break;
      }
      case Glyph::Sync: {
        // Two arrows chasing each other round a circle.
        const QRectF ring(c.x() - r * 0.75, c.y() - r * 0.75, r * 1.5, r * 1.5);
        // The arcs cover 30 to 170 and 210 to 350 degrees. The two gaps of 40 degrees keep the
        // arrows apart, and the heads below sit at the ends, 170 and 350.
        p.drawArc(ring, 30 * 16, 140 * 16);
        p.drawArc(ring, 210 * 16, 140 * 16);
        // Draws an arrowhead at an angle on the ring. Sines are negated because widget y grows
        // downwards; `dir` 1 points the head anticlockwise, the way the arcs are drawn. Each
        // stroke goes back along the tangent and a little to one side.
        auto head = [&](double degrees, double dir) {
          const double a = degrees * M_PI / 180;
          const QPointF tip(c.x() + std::cos(a) * r * 0.75, c.y() - std::sin(a) * r * 0.75);
          const double t = a + dir * M_PI / 2;
          const QPointF along(std::cos(t), -std::sin(t));
          const QPointF out(std::cos(a), -std::sin(a));
          p.drawLine(tip, tip - along * r * 0.35 + out * r * 0.2);
          p.drawLine(tip, tip - along * r * 0.35 - out * r * 0.2);
        };
        head(170, 1);
        head(350, 1);
        break;
      }
    }
  }

 private:
  Glyph glyph_;
  int angle_ = 0;
  int timer_ = 0;
};

class BackButton : public QAbstractButton {
 public:
  explicit BackButton(QWidget* parent) : QAbstractButton(parent) {
    setFixedSize(40, 40);
    setCursor(Qt::PointingHandCursor);
    setAccessibleName(QStringLiteral("返回"));
    auto* glyph = new GlyphBox(Glyph::Back, 24, this);
    // Centres the icon: (40 - 24) / 2 = 8.
    glyph->move(8, 8);
    // Without this the icon would take the presses meant for the button beneath it.
    glyph->setAttribute(Qt::WA_TransparentForMouseEvents);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    // The button itself paints just the pressed disc; the arrow is a child widget and is drawn on
    // top.
    if (!isDown()) return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(kit::styleFor(this).colors.menu.iconHover);
    p.drawEllipse(QRectF(rect()));
  }
};

}  // namespace

NetworkSyncPage::NetworkSyncPage(engine::Engine& engine, engine::ui::WindowUi& ui, QWidget* parent)
    : QWidget(parent), engine_(engine), ui_(ui) {
  setObjectName(QStringLiteral("NetworkSyncPage"));
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  outer->setSpacing(0);

  // Title bar.
  auto* bar = new QWidget(this);
  bar->setFixedHeight(56);
  auto* barRow = new QHBoxLayout(bar);
  barRow->setContentsMargins(8, 8, 8, 8);
  auto* back = new BackButton(bar);
  back_ = back;
  connect(back, &QAbstractButton::clicked, this, [this] {
    // Pops the nearest enclosing navigator. When the page sits in none, the click does nothing.
    for (QWidget* w = parentWidget(); w; w = w->parentWidget()) {
      if (auto* nav = qobject_cast<engine::ui::Navigator*>(w)) {
        nav->pop();
        return;
      }
    }
  });
  title_ = new QLabel(QStringLiteral("网络与同步"), bar);
  title_->setTextFormat(Qt::PlainText);
  title_->setFont(kit::kitFont(17, 600));
  title_->setAlignment(Qt::AlignCenter);
  barRow->addWidget(back);
  barRow->addWidget(title_, 1);
  // An empty stretch as wide as the back button balances it, so the title is centred on the whole
  // bar.
  barRow->addSpacing(back->width());
  outer->addWidget(bar);

  auto* scroll = new QScrollArea(this);
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setWidgetResizable(true);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  kit::useThinScrollBars(scroll);
  auto* content = new QWidget;
  // Neither the content nor the viewport fills its background, so the one painted in paintEvent()
  // shows through.
  content->setAutoFillBackground(false);
  scroll->viewport()->setAutoFillBackground(false);
  // On a wide window the groups keep a readable width, centred.
  auto* centring = new QHBoxLayout(content);
  centring->setContentsMargins(0, 0, 0, 0);
  auto* columnHolder = new QWidget(content);
  columnHolder->setMaximumWidth(760);
  centring->addWidget(columnHolder);
  auto* column = new QVBoxLayout(columnHolder);
  column->setContentsMargins(kPageMargin, 4, kPageMargin, 24);
  column->setSpacing(8);

  // 本地保护
  column->addWidget(kit::settingsSectionTitle(QStringLiteral("本地保护"), columnHolder));
  auto* local = new kit::SettingsGroup(columnHolder);
  backupsRow_ = local->addRow(QStringLiteral("思维导图本地备份"), QStringLiteral(".qmind 格式 · 无需联网即可预览和恢复"));
  backupsRow_->setTrailing(new GlyphBox(Glyph::Restore, 24, nullptr));
  backupsRow_->setAction([this] {
    engine::ui::Navigator* nav = ui_.rootNavigator();
    // Nothing is pushed when the page could not be created or there is no root navigator.
    if (auto page = ui_.createPage(seams::pages::kMindMapBackups); page && nav) nav->push(std::move(page));
  });
  backupsRow_->setChevron(false);  // its clock icon says where it leads
  column->addWidget(local);
  column->addSpacing(8);

  // 同步设置
  column->addWidget(kit::settingsSectionTitle(QStringLiteral("同步设置"), columnHolder));
  auto* syncGroup = new kit::SettingsGroup(columnHolder);
  autoSyncRow_ = syncGroup->add(switchRow(QStringLiteral("自动同步"), QStringLiteral("打开和退出应用时自动同步最新笔记和导图"),
                                          platform::prefs::kAutoSync));
  wifiOnlyRow_ = syncGroup->add(switchRow(QStringLiteral("仅在 Wi-Fi 下同步"),
                                          QStringLiteral("开启后，在使用移动网络时将暂停图片和附件等大文件的同步"),
                                          platform::prefs::kWifiOnlySync));
  auto* indicator = new GlyphBox(Glyph::Sync, 22, nullptr);
  // Kept as a plain QWidget because GlyphBox is local to this source file. The static_casts
  // further down rely on this being the one place that sets it.
  syncIndicator_ = indicator;
  // The subtitle is a placeholder until loadAllSettings() runs at the end of the constructor.
  manualSyncRow_ = syncGroup->addRow(QStringLiteral("立即手动同步"), QStringLiteral("上次同步：未同步"));
  manualSyncRow_->setTrailing(indicator);
  manualSyncRow_->setAction([this] { handleManualSync(); });
  manualSyncRow_->setChevron(false);
  column->addWidget(syncGroup);
  column->addSpacing(8);

  // 实验性功能
  column->addWidget(kit::settingsSectionTitle(QStringLiteral("实验性功能"), columnHolder));
  auto* lab = new kit::SettingsGroup(columnHolder);
  serverBuildRow_ = lab->add(switchRow(QStringLiteral("服务端整棵树建树（灰度）"),
                                       QStringLiteral("骨架来自课本、内容来自课件——建树全程放到服务端做，比原来更慢但结构更有逻辑；"
                                                      "大课件可能需要几分钟，遇到问题可以随时关掉切回原来的方式"),
                                       platform::prefs::kServerTreeBuild));
  column->addWidget(lab);
  column->addStretch(1);
  scroll->setWidget(content);
  outer->addWidget(scroll, 1);

  applyColours();
  loadAllSettings();
}

kit::SwitchRow* NetworkSyncPage::switchRow(const QString& title, const QString& subtitle, const platform::PrefKey<bool>& key) {
  auto* row = new kit::SwitchRow(title, subtitle, kSwitchStyle);
  row->bind(engine_.preferences(), key);
  return row;
}

void NetworkSyncPage::loadAllSettings() {
  for (kit::SwitchRow* row : {autoSyncRow_, wifiOnlyRow_, serverBuildRow_}) row->reload();
  updateLastSyncText();
}

// These three answer from the switches on the page, not from the preference store.
bool NetworkSyncPage::autoSync() const { return autoSyncRow_->isOn(); }
bool NetworkSyncPage::wifiOnly() const { return wifiOnlyRow_->isOn(); }
bool NetworkSyncPage::serverBuild() const { return serverBuildRow_->isOn(); }

QString NetworkSyncPage::lastSyncText(const std::optional<QString>& stored, base::Timestamp now) {
  // A missing or empty value means that no sync has been recorded, while text that cannot be
  // parsed gives "未知" below.
  if (!stored || stored->isEmpty()) return QStringLiteral("未同步");
  const auto at = base::Timestamp::parse(*stored);
  if (!at) return QStringLiteral("未知");
  const auto elapsed = std::chrono::duration_cast<std::chrono::seconds>(now - *at).count();
  // A stored time later than `now` gives a negative number and also ends up here.
  if (elapsed < 60) return QStringLiteral("刚刚");
  // Integer division rounds down: 119 seconds give 1 minute and 3599 give 59. From 3600 seconds
  // the hours take over, up to 23.
  if (elapsed < 3600) return QStringLiteral("%1分钟前").arg(elapsed / 60);
  if (elapsed < 24 * 3600) return QStringLiteral("%1小时前").arg(elapsed / 3600);
  const QString local = at->toLocalIso8601();  // YYYY-MM-DDTHH:MM:…
  // toInt() drops the leading zeros of month and day: "2024-03-07T09:05:…" becomes "3月7日 09:05".
  // The year is left out.
  return QStringLiteral("%1月%2日 %3").arg(local.mid(5, 2).toInt()).arg(local.mid(8, 2).toInt()).arg(local.mid(11, 5));
}

void NetworkSyncPage::updateLastSyncText() {
  lastSyncText_ = lastSyncText(engine_.preferences().getString(platform::prefs::kLastSync.key()), base::Timestamp::now());
  manualSyncRow_->setSubtitle(QStringLiteral("上次同步：") + lastSyncText_);
}

void NetworkSyncPage::handleManualSync() {
  // Further taps are ignored while a sync started here is running, so one page does not start two
  // at once.
  if (syncing_) return;
  syncing_ = true;
  static_cast<GlyphBox*>(syncIndicator_)->setSpinning(true);
  // Not owned by the page: a sync still running when the page closes finishes on its own.
  engine_.spawn(runManualSync());
}

base::Task<> NetworkSyncPage::runManualSync() {
  // The page can be destroyed during the await. What is needed across it is therefore held in
  // locals, and `self` tells afterwards whether members may be used.
  QPointer<NetworkSyncPage> self(this);
  engine::ui::WindowUi* ui = &ui_;
  auto& sync = engine_.get<SyncService>();
  auto& policy = engine_.get<net::NetworkPolicyService>();
  QString error;
  bool heldBack = false;
  try {
    // Without a session the full sync does nothing: that is no success to report.
    if (!engine_.get<net::BackendClient>().currentSession())
      throw std::runtime_error("未检测到登录会话或登录已失效，无法同步至云端");
    co_await sync.fullSync();
    // Asked after the sync, so the toast goes by the connection at its end. The pause is mentioned
    // just for a cellular connection on which the policy refuses large files.
    const bool allowLarge = policy.shouldAllowLargeMediaSync();
    heldBack = policy.getCurrentConnectionType() == net::NetworkConnectionType::cellular && !allowLarge;
  } catch (const std::exception& e) {
    error = QString::fromUtf8(e.what());
  }
  if (!self) co_return;
  // A popped page lives on until its deferred deletion: it no longer speaks to the user.
  if (auto* stack = qobject_cast<QStackedWidget*>(self->parentWidget()); stack && stack->indexOf(self) < 0) co_return;
  if (error.isEmpty()) {
    // Reads the stored time again; this page does not write it itself.
    updateLastSyncText();
    ui->showToast(heldBack ? QStringLiteral("数据同步完成（蜂窝网络下已按设置暂停大文件同步）") : QStringLiteral("数据同步完成"),
                  kit::ToastKind::Success);
  } else {
    ui->showToast(QStringLiteral("同步出现异常: ") + error, kit::ToastKind::Error);
  }
  // The flag and the spinner are reset before the signal, so a listener finds isSyncing() false
  // and may start another sync.
  syncing_ = false;
  static_cast<GlyphBox*>(syncIndicator_)->setSpinning(false);
  Q_EMIT manualSyncFinished();
}

void NetworkSyncPage::applyColours() {
  const kit::KitColors colors = kit::styleFor(this).colors;
  kit::setTextColor(title_, colors.text);
}

void NetworkSyncPage::changeEvent(QEvent* e) {
  QWidget::changeEvent(e);
  // A new parent can bring another inherited palette, so it counts as a colour change too.
  if (e->type() == QEvent::PaletteChange || e->type() == QEvent::ParentChange) applyColours();
}

void NetworkSyncPage::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), kit::pageBackground(this));
}

}  // namespace hz::notes
