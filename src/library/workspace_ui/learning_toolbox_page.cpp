/*
 * Shows the study modules as a grid of cards and lets the user switch each one on or off.
 * Visibility is read from the preferences once, kept in a map, and written back on each change;
 * included() combines it with whether a module's plug-in is installed. rebuild() is the only place
 * that makes cards, and it notes the ids and lines it drew so that showEvent can tell when they
 * are out of date. Changes of width that alter the column count, and the switches of the customise
 * dialog, end in the same rebuild().
 */
#include "library/workspace_ui/learning_toolbox_page.h"

#include "kit/ui/box_look.h"
#include "kit/ui/glass_dialog.h"
#include "kit/ui/glass_route.h"
#include "kit/ui/widget_style.h"
#include "library/workspace_ui/plain_label.h"
#include "platform/preference_store.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QResizeEvent>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

namespace hz::library {

namespace {

// There is no default case, so a compiler that warns about unhandled enumerators can point here
// when a glyph is added. The return after the switch covers a value outside the enum.
QString moduleGlyph(ModuleGlyph g) {
  switch (g) {
    case ModuleGlyph::quill: return QStringLiteral("✒");
    case ModuleGlyph::book: return QStringLiteral("📖");
    case ModuleGlyph::table: return QStringLiteral("▦");
    case ModuleGlyph::plaster: return QStringLiteral("✚");
    case ModuleGlyph::translate: return QStringLiteral("文A");
    case ModuleGlyph::focus: return QStringLiteral("⌖");
    case ModuleGlyph::heart: return QStringLiteral("♥");
    case ModuleGlyph::microscope: return QStringLiteral("🔬");
    case ModuleGlyph::flask: return QStringLiteral("⚗");
    case ModuleGlyph::air: return QStringLiteral("≋");
    case ModuleGlyph::brain: return QStringLiteral("🧠");
  }
  return {};
}

// One module card: the tinted icon square, title and subtitle, and a chevron.
class ModuleCard : public QAbstractButton {
 public:
  ModuleCard(const QString& glyph, const QColor& accent, const QString& title, const QString& subtitle, const QString& badge,
             QWidget* parent)
      : QAbstractButton(parent) {
    setCursor(Qt::PointingHandCursor);
    setAccessibleName(title);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    const kit::KitColors c = kit::styleFor(this).colors;
    auto* h = new QHBoxLayout(this);
    h->setContentsMargins(14, 14, 12, 14);
    h->setSpacing(12);
    // The card's labels are transparent to the mouse, so a press anywhere on the card reaches the
    // button itself.
    auto* icon = plainLabel(glyph, this, 18, false, true);
    icon->setFixedSize(44, 44);
    icon->setAlignment(Qt::AlignCenter);
    kit::useTintedChip(icon, kit::fixedColor(accent), 12, QMargins(), c.dark ? 0.16 : 0.10);
    h->addWidget(icon);
    auto* texts = new QVBoxLayout();
    texts->setSpacing(3);
    auto* titleRow = new QHBoxLayout();
    // The title takes the spare width, which pushes the optional badge to the right edge.
    titleRow->addWidget(plainLabel(title, this, 15, true, true), 1);
    if (!badge.isEmpty()) {
      auto* b = plainLabel(badge, this, 10, false, true);
      b->setWordWrap(false);
      kit::BoxLook look;
      look.fill = [](const kit::KitStyle& st) { return st.colors.primary; };
      look.text = kit::fixedColor(Qt::white);
      look.radius = 6;
      look.padding = QMargins(6, 1, 6, 1);
      kit::useBoxLook(b, look);
      titleRow->addWidget(b);
    }
    texts->addLayout(titleRow);
    auto* sub = plainLabel(subtitle, this, 12, false, true);
    QPalette pal = sub->palette();
    pal.setColor(QPalette::WindowText, c.textCaption);
    sub->setPalette(pal);
    texts->addWidget(sub);
    h->addLayout(texts, 1);
    h->addWidget(plainLabel(QStringLiteral("›"), this, 20, false, true));
  }
  // The size policy fixes the height to this hint, so 76 is the least height and a card whose
  // layout asks for more grows.
  QSize sizeHint() const override { return {300, std::max(76, layout()->sizeHint().height())}; }

 protected:
  void paintEvent(QPaintEvent*) override {
    const kit::KitColors c = kit::styleFor(this).colors;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r = QRectF(rect()).adjusted(1, 1, -1, -1);
    // Light themes get a soft shadow, the same shape drawn 2 px lower before the card covers it;
    // dark themes get a border line instead.
    if (!c.dark) {
      p.setPen(Qt::NoPen);
      p.setBrush(QColor(0, 0, 0, 14));
      p.drawRoundedRect(r.translated(0, 2), 16, 16);
    }
    p.setPen(c.dark ? QPen(c.cardBorder, 1) : Qt::NoPen);
    p.setBrush(c.card);
    p.drawRoundedRect(r, 16, 16);
  }
};

}  // namespace

LearningToolboxPage::LearningToolboxPage(Deps deps, QWidget* parent) : QWidget(parent), deps_(std::move(deps)) {
  setObjectName(QStringLiteral("LearningToolboxPage"));
  // Has to come before rebuild() at the end, which reads the map. Without a preference store the
  // map stays empty, and included() then takes each module as switched on.
  if (deps_.prefs) visibility_ = LearningModulesPreferences::allVisibility(*deps_.prefs);
  auto* v = new QVBoxLayout(this);
  v->setContentsMargins(24, 16, 24, 16);
  auto* bar = new QHBoxLayout();
  bar->addWidget(plainLabel(QStringLiteral("学习工具集"), this, 20, true, true), 1);
  auto* tune = new QToolButton(this);
  tune->setText(QStringLiteral("⚙"));
  tune->setAutoRaise(true);
  tune->setToolTip(QStringLiteral("自定义矩阵卡片展示"));
  connect(tune, &QToolButton::clicked, this, [this] { showCustomiseDialog(); });
  bar->addWidget(tune);
  v->addLayout(bar);
  auto* scroll = new QScrollArea(this);
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  gridHolder_ = new QWidget(scroll);
  scroll->viewport()->setAutoFillBackground(false);
  auto* holderLayout = new QVBoxLayout(gridHolder_);
  holderLayout->setContentsMargins(0, 8, 0, 8);
  grid_ = new QGridLayout();
  grid_->setSpacing(10);
  holderLayout->addLayout(grid_);
  holderLayout->addStretch(1);
  scroll->setWidget(gridHolder_);
  // setWidget turned it on: the grid would paint the palette's window colour over the page's.
  gridHolder_->setAutoFillBackground(false);
  // The holder, not the page, is watched, because its width is the one the columns are worked out
  // from.
  gridHolder_->installEventFilter(this);
  v->addWidget(scroll, 1);
  rebuild();
}

// A module without a stored choice counts as visible. One that belongs to a plug-in also needs
// pluginInstalled to be set and to answer true, so with that callback unset the plug-in modules
// stay out.
bool LearningToolboxPage::included(const LearningModule& m) const {
  if (!visibility_.value(m.id, true)) return false;
  return m.pluginId.isEmpty() || (deps_.pluginInstalled && deps_.pluginInstalled(m.pluginId));
}

QStringList LearningToolboxPage::shownModules() const {
  QStringList out;
  for (const LearningModule& m : learningModules())
    if (included(m)) out << m.id;
  return out;
}

bool LearningToolboxPage::eventFilter(QObject* watched, QEvent* e) {
  // The grid's width decides its columns once the scroll view has laid it out.
  if (watched == gridHolder_ && e->type() == QEvent::Resize && toolboxColumns(gridHolder_->width()) != columns_) rebuild();
  return QWidget::eventFilter(watched, e);
}

// The first that applies wins: the not-open-yet line, then a non-empty counted line, then the
// module's own subtitle. An unset `available` means the page exists, and an unknown id gives an
// empty string.
QString LearningToolboxPage::subtitleOf(const QString& id) const {
  if (deps_.available && !deps_.available(id)) return notYetSubtitle();
  if (deps_.countLine)
    if (const QString counted = deps_.countLine(id); !counted.isEmpty()) return counted;
  for (const LearningModule& m : learningModules())
    if (m.id == id) return m.subtitle;
  return {};
}

// Runs in step with shownModules(), so entry i is the line of module i. showEvent compares both
// lists with what was drawn.
QStringList LearningToolboxPage::shownLines() const {
  QStringList out;
  for (const QString& id : shownModules()) out << subtitleOf(id);
  return out;
}

void LearningToolboxPage::showEvent(QShowEvent* e) {
  // A pack may have been installed or removed, or the user's own items changed, while
  // another page covered this one.
  if (shownModules() != drawn_ || shownLines() != drawnLines_) rebuild();
  QWidget::showEvent(e);
}

void LearningToolboxPage::rebuild() {
  drawn_ = shownModules();
  drawnLines_ = shownLines();
  // Deleted later, because a rebuild can start while events for these widgets are still being
  // handled.
  for (QWidget* w : cells_) w->deleteLater();
  cells_.clear();
  cards_.clear();
  // The count is used as a divisor below, so it must be at least 1; the stretch loop covers three
  // columns, so it must be at most 3.
  columns_ = toolboxColumns(gridHolder_->width());
  // Columns beyond the count are set back to 0: after going from three columns to two, the third
  // would otherwise keep its share of the width.
  for (int c = 0; c < 3; ++c) grid_->setColumnStretch(c, c < columns_ ? 1 : 0);
  const QColor primary = kit::styleFor(this).colors.primary;
  int index = 0;
  // Fills row by row: with 3 columns, index 4 goes to row 1, column 1.
  auto place = [&](QWidget* w) {
    grid_->addWidget(w, index / columns_, index % columns_);
    cells_ << w;
    ++index;
  };
  for (const LearningModule& m : learningModules()) {
    if (!included(m)) continue;
    auto* card = new ModuleCard(moduleGlyph(m.glyph), m.accent.isValid() ? m.accent : primary, m.title, subtitleOf(m.id), QString(),
                                gridHolder_);
    const QString id = m.id;
    connect(card, &QAbstractButton::clicked, this, [this, id] {
      if (deps_.open) deps_.open(id);
    });
    place(card);
    cards_ << card;
  }
  auto* more = new ModuleCard(QStringLiteral("+"), QColor(0x94, 0xA3, 0xB8), QStringLiteral("获取更多专项工具"),
                              QStringLiteral("血气、心肺听诊、神经定位等，按需获取"), QStringLiteral("扩展中心"), gridHolder_);
  connect(more, &QAbstractButton::clicked, this, [this] {
    if (deps_.open) deps_.open(extensionCenterId());
  });
  place(more);
  cards_ << more;
  // The last row is filled with empty cells, so its cards keep the width of the others.
  while (index % columns_ != 0) {
    auto* filler = new QWidget(gridHolder_);
    place(filler);
  }
}

// The map is changed before the rebuild, which reads it. The choice holds for this page even
// without a preference store.
void LearningToolboxPage::setModuleVisible(const QString& id, bool visible) {
  visibility_[id] = visible;
  if (deps_.prefs) LearningModulesPreferences::setModuleVisible(*deps_.prefs, id, visible);
  rebuild();
}

void LearningToolboxPage::setAllVisible(bool visible) {
  // Covers modules whose plug-in is not installed too, so the choice already applies when the
  // plug-in arrives.
  for (const LearningModule& m : learningModules()) visibility_[m.id] = visible;
  if (deps_.prefs) LearningModulesPreferences::saveAllVisibility(*deps_.prefs, visibility_);
  for (auto it = switches_.cbegin(); it != switches_.cend(); ++it) {
    if (it.value()) {
      // Without the blocker each box would emit toggled and call setModuleVisible, saving and
      // rebuilding once per module.
      QSignalBlocker block(it.value());
      it.value()->setChecked(visible);
    }
  }
  rebuild();
}

// The dialog works on the page directly: each switch takes effect at once, and the last button
// only closes it. The callbacks hold the page and the route through QPointer, since either may be
// gone when they run.
QWidget* LearningToolboxPage::showCustomiseDialog() {
  QPointer<LearningToolboxPage> self(this);
  switches_.clear();
  QWidget* content = nullptr;
  kit::GlassDialogOptions options;
  options.maxWidth = 440;
  kit::openAppGlassDialog(
      this,
      [self, &content](kit::GlassDialogRoute& route) -> QWidget* {
        QPointer<kit::GlassDialogRoute> r(&route);
        auto* list = new QWidget();
        auto* v = new QVBoxLayout(list);
        v->setContentsMargins(0, 0, 0, 0);
        v->addWidget(plainLabel(QStringLiteral("按需开启或隐藏核心矩阵卡片，支持隐藏部分或全部隐藏。"), list, 13, false, true));
        for (const LearningModule& m : learningModules()) {
          // A module whose plug-in is missing gets no switch, because switching it on would not
          // make its card appear.
          if (!m.pluginId.isEmpty() && !(self->deps_.pluginInstalled && self->deps_.pluginInstalled(m.pluginId))) continue;
          auto* row = new QCheckBox(m.title + QStringLiteral("  ·  ") + self->subtitleOf(m.id), list);
          // Set before toggled is connected, so showing the stored state does not write it back.
          row->setChecked(self->visibility_.value(m.id, true));
          const QString id = m.id;
          QObject::connect(row, &QCheckBox::toggled, list, [self, id](bool on) {
            if (self) self->setModuleVisible(id, on);
          });
          self->switches_.insert(m.id, row);
          v->addWidget(row);
        }
        auto* allOn = new kit::AppGlassDialogAction(QStringLiteral("全部开启"), [self] {
          if (self) self->setAllVisible(true);
        });
        auto* allOff = new kit::AppGlassDialogAction(QStringLiteral("全部隐藏"), [self] {
          if (self) self->setAllVisible(false);
        });
        auto* done = new kit::AppGlassDialogAction(QStringLiteral("完成"), [r] {
          if (r) r->close();
        }, true);
        auto* dialog = new kit::AppGlassAlertDialog(QStringLiteral("⚙ 自定义矩阵卡片展示"), list, {allOn, allOff, done});
        content = dialog;
        return dialog;
      },
      options);
  return content;
}

}  // namespace hz::library
