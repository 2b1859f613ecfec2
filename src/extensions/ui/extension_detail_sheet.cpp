/*
 * Shows one extension as a rounded card with scrolling content, and turns taps into calls on the
 * manager or on callbacks handed in by the opener. Nothing is patched in place: when the manager
 * reports a change, the content is dropped and built again from its current state, so text,
 * buttons and progress stay in step. Which buttons appear depends on that state, on the item's
 * category and ownership, and on the callbacks that are set. The callbacks for the canvas, the
 * prompt editor and the submission run after the sheet was asked to close.
 */
#include "extensions/ui/extension_detail_sheet.h"

#include "extensions/core/extension_manager.h"
#include "extensions/ui/extension_visuals.h"
#include "kit/ui/painted_widget.h"
#include "kit/ui/tap_card.h"
#include "kit/ui/widget_style.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

namespace hz::extensions {

namespace {

// The small bar at the top of a bottom sheet.
class SheetHandle : public kit::PaintedWidget {
 public:
  // The bar is painted from y 4 to y 9, so a fixed 14 px leaves 5 px of air beneath it.
  explicit SheetHandle(QWidget* parent) : PaintedWidget(parent) { setFixedHeight(14); }

 protected:
  void paint(QPainter& p, const kit::KitStyle& s) override {
    p.setPen(Qt::NoPen);
    p.setBrush(kit::withAlpha(s.colors.text, 0.22));
    // Centred from the current width: at 480 px the 40 px bar starts at 240 - 20 = 220. The radius
    // is half its height, which makes the ends fully round.
    p.drawRoundedRect(QRectF(width() / 2.0 - 20, 4, 40, 5), 2.5, 2.5);
  }
};

// A box with a faint fill and a title over its text.
class SheetInfoBox : public kit::PaintedWidget {
 public:
  using PaintedWidget::PaintedWidget;

 protected:
  void paint(QPainter& p, const kit::KitStyle& s) override {
    p.setPen(Qt::NoPen);
    // The tint is the text colour at low alpha, so it stands out from the card in either theme; a
    // dark one gets 0.08 instead of 0.04.
    p.setBrush(kit::withAlpha(s.colors.text, s.colors.dark ? 0.08 : 0.04));
    p.drawRoundedRect(QRectF(rect()), 12, 12);
  }
};

QPushButton* sheetButton(const QString& text, const QColor& accent, QWidget* parent, const char* name) {
  auto* b = new QPushButton(text, parent);
  b->setObjectName(QLatin1String(name));
  b->setCursor(Qt::PointingHandCursor);
  b->setMinimumHeight(36);
  kit::useTintedPill(b, accent);
  return b;
}

}  // namespace

// The item and actions are the sheet's own, but the manager is kept by reference and has to
// outlive the sheet. `maxHeight` caps the size hint only.
ExtensionDetailSheet::ExtensionDetailSheet(ExtensionManager& manager, ExtensionItem item, Actions actions, int maxHeight,
                                           QWidget* parent)
    : QWidget(parent), manager_(manager), item_(std::move(item)), actions_(std::move(actions)), maxHeight_(maxHeight) {
  setObjectName(QStringLiteral("extensionDetailSheet"));
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  auto* scroll = new QScrollArea(this);
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  inner_ = new QWidget(scroll);
  inner_->setAutoFillBackground(false);
  body_ = new QVBoxLayout(inner_);
  body_->setContentsMargins(20, 6, 20, 20);
  body_->setSpacing(12);
  scroll->setWidget(inner_);
  scroll->viewport()->setAutoFillBackground(false);
  outer->addWidget(scroll);
  // With the sheet as receiver, Qt drops this connection when the sheet is destroyed.
  connect(&manager_, &ExtensionManager::changed, this, &ExtensionDetailSheet::rebuild);
  kit::onThemeChange(this, [this] { update(); });
  // The first build runs inside the constructor, before an opener can connect to rebuilt(), so the
  // opener gets a filled sheet without that first signal.
  rebuild();
}

// As tall as the content plus 4 px, up to the cap. With a cap of 680, content of 500 gives 504;
// content of 900 gives 680 and the rest is scrolled.
QSize ExtensionDetailSheet::sizeHint() const {
  const int wanted = inner_->sizeHint().height() + 4;
  return {480, std::min(wanted, maxHeight_)};
}

void ExtensionDetailSheet::paintEvent(QPaintEvent*) {
  const kit::KitStyle s = kit::styleFor(this);
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(Qt::NoPen);
  p.setBrush(s.colors.card);
  p.drawRoundedRect(QRectF(rect()), 20, 20);
}

// Calls `action` with the item after closing. `action` refers to a member of this sheet, so it and
// the item are copied to locals first, and no member is read once close() has run.
void ExtensionDetailSheet::leaveFor(const std::function<void(const ExtensionItem&)>& action) {
  const ExtensionItem item = item_;
  const auto run = action;  // closing may end this sheet
  if (actions_.close) actions_.close();
  if (run) run(item);
}

void ExtensionDetailSheet::rebuild() {
  // An own item may have been edited meanwhile; the sheet shows it as stored.
  if (isOwnItem(item_))
    for (const ExtensionItem& own : manager_.userCustomItems())
      if (own.id == item_.id) item_ = own;
  // The id and `enabled` are copied into the click handlers below. They need no updating there,
  // since a change replaces the buttons along with what they captured.
  const QString id = item_.id;
  const bool installed = manager_.isInstalled(id);
  const bool enabled = manager_.isEnabled(id);
  const QColor accent = accentOf(item_.category);
  // The click that led here may have come from one of these widgets, so they must not be deleted
  // while it is still being delivered.
  kit::clearLayoutLater(body_);

  body_->addWidget(new SheetHandle(inner_));
  auto* header = new QHBoxLayout();
  header->setSpacing(12);
  header->addWidget(new IconTile(accent, glyphOf(item_.category), 52, inner_), 0, Qt::AlignTop);
  auto* titles = new QVBoxLayout();
  titles->setSpacing(2);
  titles->addWidget(extensionLabel(item_.name + (isVerified(item_) ? QStringLiteral("  ✓") : QString()), 18, true, inner_,
                                   "detailName"));
  titles->addWidget(extensionCaption(QStringLiteral("v") + item_.version, 12, inner_, "detailVersion"));
  header->addLayout(titles, 1);
  body_->addLayout(header);

  auto* box = new SheetInfoBox(inner_);
  auto* boxColumn = new QVBoxLayout(box);
  boxColumn->setContentsMargins(14, 12, 14, 12);
  boxColumn->setSpacing(6);
  boxColumn->addWidget(extensionLabel(QStringLiteral("能力说明与边界规范"), 13, true, box));
  // An item without a description shows its summary instead.
  boxColumn->addWidget(
      extensionLabel(item_.description.isEmpty() ? item_.summary : item_.description, 13, false, box, "detailDescription"));
  body_->addWidget(box);

  if (!item_.tags.isEmpty()) {
    QStringList tags;
    // The tags "a" and "b" end up as one line, "#a  #b".
    for (const QString& t : item_.tags) tags << QStringLiteral("#") + t;
    auto* line = extensionLabel(tags.join(QStringLiteral("  ")), 12, false, inner_, "detailTags");
    kit::followTextColor(line, [line, accent](const kit::KitStyle&) { return kit::readableTextOn(line, accent); });
    body_->addWidget(line);
  }

  auto* actionRow = new QHBoxLayout();
  actionRow->setSpacing(8);
  // Installed is asked before downloading, so an installed item whose content is being fetched
  // again keeps its toggle and shows no percentage.
  if (installed) {
    auto* toggle = sheetButton(enabled ? QStringLiteral("⏸ 暂时停用") : QStringLiteral("▶ 激活启用"), accent, inner_, "detailToggle");
    ExtensionManager* m = &manager_;
    connect(toggle, &QPushButton::clicked, this, [m, id, enabled] { m->toggleExtension(id, !enabled); });
    actionRow->addWidget(toggle, 1);
    // Only an automation that is switched on can be run; a paused one has to be enabled first.
    if (enabled && item_.category == ExtensionCategory::automation && actions_.runAutomation) {
      auto* run = new QPushButton(QStringLiteral("开始学习流程"), inner_);
      run->setObjectName(QStringLiteral("detailRun"));
      run->setMinimumHeight(36);
      kit::useTintedPill(run, accent);
      const ExtensionItem copy = item_;
      connect(run, &QPushButton::clicked, this, [this, copy] { actions_.runAutomation(copy); });
      actionRow->addWidget(run, 1);
    }
    if (actions_.remove) {
      auto* remove = new QToolButton(inner_);
      remove->setObjectName(QStringLiteral("detailRemove"));
      remove->setText(QStringLiteral("🗑"));
      remove->setToolTip(QStringLiteral("移除"));
      remove->setAccessibleName(QStringLiteral("移除"));
      // The sheet is left open here, because the user can still decline the removal.
      connect(remove, &QToolButton::clicked, this, [this, id] { actions_.remove(id); });
      actionRow->addWidget(remove);
    }
  } else {
    auto* get = sheetButton(QStringLiteral("⤓ 获取"), accent, inner_, "detailGet");
    if (const std::optional<double> progress = manager_.getDownloadProgress(id)) {
      // The cast cuts off the fraction: 0.425 shows as 42%. The button is disabled meanwhile, so a
      // second fetch cannot be started from it.
      get->setText(QStringLiteral("⟳ 正在获取 ") + QString::number(static_cast<int>(*progress * 100)) + QStringLiteral("%"));
      get->setEnabled(false);
    } else {
      // Without a fetch callback the button stays visible but disabled. A disabled button emits no
      // clicked(), so the empty function is not called.
      get->setEnabled(static_cast<bool>(actions_.fetch));
      const ExtensionItem copy = item_;
      connect(get, &QPushButton::clicked, this, [this, copy] { actions_.fetch(copy); });
    }
    actionRow->addWidget(get, 1);
  }
  body_->addLayout(actionRow);

  // Offered whether or not the automation is installed or switched on.
  if (item_.category == ExtensionCategory::automation && actions_.editAutomation) {
    auto* b = sheetButton(QStringLiteral("进入自动化拼图画布查看与二次编辑"), accent, inner_, "extensionEditAutomation");
    b->setProperty("itemId", id);
    connect(b, &QPushButton::clicked, this, [this] { leaveFor(actions_.editAutomation); });
    body_->addWidget(b);
  }
  if (item_.category == ExtensionCategory::skill && isOwnItem(item_) && actions_.editPrompt) {
    auto* b = sheetButton(QStringLiteral("编辑此技能的指令与规则（同步芮可）"), accent, inner_, "detailEditPrompt");
    connect(b, &QPushButton::clicked, this, [this] { leaveFor(actions_.editPrompt); });
    body_->addWidget(b);
  }
  if (actions_.openDocs) {
    auto* b = sheetButton(QStringLiteral("在官网中查看"), accent, inner_, "detailDocs");
    connect(b, &QPushButton::clicked, this, [this, id] { actions_.openDocs(id); });
    body_->addWidget(b);
  }
  // Only the user's own skills and automations can be submitted.
  if (isOwnItem(item_) && item_.category != ExtensionCategory::plugin && actions_.submitReview) {
    auto* b = new QPushButton(QStringLiteral("⤒ 向官方提交收编"), inner_);
    b->setObjectName(QStringLiteral("detailSubmitReview"));
    b->setFlat(true);
    b->setCursor(Qt::PointingHandCursor);
    kit::followTextColor(b, [accent](const kit::KitStyle& s) { return kit::readableOn(accent, s.colors.card); });
    connect(b, &QPushButton::clicked, this, [this] { leaveFor(actions_.submitReview); });
    body_->addWidget(b, 0, Qt::AlignHCenter);
  }
  body_->addStretch(1);
  // The size hint follows the content just built, so the surrounding layout has to ask for it
  // again.
  updateGeometry();
  Q_EMIT rebuilt();
}

}  // namespace hz::extensions
