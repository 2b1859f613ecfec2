/*
 * Shows one picture question at a time, with its image on a zoomable stage above and either answer
 * options or a reading area below. The practice run holds the position, the pick and the revealed
 * flag, while the page adds the mode and the state of the picture download. Moving to an item goes
 * through showItem, which resets that state, rebuilds the options and starts a fetch numbered by
 * showing_. Changes of state end in refresh, which derives what the widgets show from the run, the
 * mode and the download. Buttons in the bars and the arrow keys run named commands on the shell,
 * so the shell must exist before any input arrives. Progress is saved on opening, moving, leaving
 * and destruction.
 */
#include "banks/ui/bank_player_page.h"

#include "banks/core/bank_grading.h"
#include "banks/core/bank_library.h"
#include "banks/ui/bank_ai_panel.h"
#include "kit/ui/glass_dialog.h"
#include "kit/ui/kit_paint.h"
#include "kit/ui/page_parts.h"
#include "kit/ui/painted_widget.h"
#include "kit/ui/widget_style.h"
#include "media/pictures/picture_cache.h"
#include "media/pictures/picture_source.h"
#include "seams/core/not_available.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace hz::banks {

// The texts are function-local statics, built on the first call, so callers may keep the returned
// reference for as long as the program runs. The return after the switch covers a value outside
// the three named kinds.
const PlayerTexts& playerTexts(BankKind kind) {
  // The strings are matched to the struct's fields by position, so a field added or moved there
  // needs the same change in all three sets. In the first string, %1 is the placeholder and the
  // percent sign after it is printed, so 37 gives "37%".
  static const PlayerTexts ecg{
      QStringLiteral("正在调阅高清心电图 (%1%)..."), QStringLiteral("正在调阅心电图切片..."),
      QStringLiteral("暂未获取到心电图，请重试"), QStringLiteral("双指捏合/双击可放大心电图"), QStringLiteral("诊断："),
      QStringLiteral("点击揭晓心电诊断"), QStringLiteral("❓ 观察心电图并在下方作答"),
      QStringLiteral("⚠️ 心电图与AI解析仅供教学考试自测，不作为临床医疗诊断依据"), QStringLiteral("已加入心电收藏夹"),
      QStringLiteral("心电图谱 · "),
      QStringLiteral("本功能提供的全部心电图谱、病例数据、题库切片及 AI 智能心电精析，均仅用于医学教学考试与学术探讨参考，"
                     "不能替代临床执业医师的专业诊断或医疗决策。做出任何医疗决定之前，请务必咨询专业医疗机构及执业医生。")};
  static const PlayerTexts atlas{
      QStringLiteral("正在调阅云端高清切片 (%1%)..."), QStringLiteral("正在调阅影像切片..."),
      QStringLiteral("暂未获取到影像切片，请重试"), QStringLiteral("双指捏合/双击可放大切片"), QStringLiteral("病名："),
      QStringLiteral("点击揭晓病名"), QStringLiteral("❓ 观察切片并在下方作答"),
      QStringLiteral("⚠️ 影像切片与AI解析仅供教学考试自测，不作为临床医疗诊断依据"), QStringLiteral("已加入影像收藏夹"),
      QStringLiteral("医学影像学 · "),
      QStringLiteral("本功能提供的全部影像学图谱、病例数据、题库切片及 AI 智能阅片精析，均仅用于医学教学考试与学术探讨参考，"
                     "不能替代临床执业医师的专业诊断或医疗决策。做出任何医疗决定之前，请务必咨询专业医疗机构及执业医生。")};
  static const PlayerTexts pathology{
      QStringLiteral("正在调阅高清病理切片 (%1%)..."), QStringLiteral("正在调阅病理切片..."),
      QStringLiteral("暂未获取到病理切片，请重试"), QStringLiteral("双指捏合/双击可放大切片"), QStringLiteral("病理："),
      QStringLiteral("点击揭晓病理诊断"), QStringLiteral("❓ 观察切片并在下方作答"),
      QStringLiteral("⚠️ 病理切片与AI解析仅供教学考试自测，不作为临床医疗诊断依据"), QStringLiteral("已加入病理收藏夹"),
      QStringLiteral("病理图谱 · "),
      QStringLiteral("本功能提供的全部病理图谱、病例数据、题库切片及 AI 智能病理精析，均仅用于医学教学考试与学术探讨参考，"
                     "不能替代临床执业医师的专业诊断或医疗决策。做出任何医疗决定之前，请务必咨询专业医疗机构及执业医生。")};
  switch (kind) {
    case BankKind::Ecg: return ecg;
    case BankKind::Atlas: return atlas;
    case BankKind::Pathology: return pathology;
  }
  return ecg;
}

// The dark stage: the picture fitted and centred, zoomed and panned, decoded at the size it
// is drawn; over it the loading or no-picture text, the zoom hint, the reset button and the
// name label.
class PlayerStage : public kit::PaintedWidget {
 public:
  // Limits for the wheel zoom, as factors of the fitted size, where 1 means the whole picture just
  // fits the stage.
  static constexpr double kMinScale = 0.2;
  static constexpr double kMaxScale = 6.0;
  static constexpr double kDoubleTapScale = 2.2;
  // Pixels the picture may be dragged beyond the zoomed stage's overhang; it also allows some
  // panning at scale 1.
  static constexpr int kPanMargin = 80;

  // Keeps a reference to the cache, which must stay valid while the stage paints or sets a
  // picture. The three overlays are plain children without a layout, so placeChildren has to run
  // after a change of their text.
  PlayerStage(media::PictureCache& cache, QWidget* parent) : PaintedWidget(parent), cache_(cache) {
    setMinimumHeight(220);
    status_ = new QLabel(this);
    status_->setObjectName(QStringLiteral("playerStageText"));
    status_->setAlignment(Qt::AlignCenter);
    status_->setWordWrap(true);
    status_->setFont(kit::kitFont(13, 500));
    kit::setTextColor(status_, QColor(255, 255, 255, 190));
    hint_ = new QLabel(this);
    hint_->setObjectName(QStringLiteral("playerZoomHint"));
    hint_->setFont(kit::kitFont(11, 500));
    hint_->setMargin(6);
    kit::setTextColor(hint_, QColor(255, 255, 255, 220));
    reset_ = new QToolButton(this);
    reset_->setObjectName(QStringLiteral("playerZoomReset"));
    reset_->setText(QStringLiteral("⟲"));
    reset_->setToolTip(QStringLiteral("复位缩放"));
    reset_->setAutoRaise(true);
    reset_->setFixedSize(34, 34);
    {
      QPalette pal = reset_->palette();
      pal.setColor(QPalette::ButtonText, Qt::white);
      reset_->setPalette(pal);
    }
    connect(reset_, &QToolButton::clicked, this, [this] { resetView(); });
    name_ = new QPushButton(this);
    name_->setObjectName(QStringLiteral("playerFeatureLabel"));
    name_->setFlat(true);
    name_->setFont(kit::kitFont(13, 700));
    // The cache reports changes for any path, so signals for other pictures are dropped. The
    // status text and the painting both depend on the entry's state, hence both are renewed.
    connect(&cache_, &media::PictureCache::pictureChanged, this, [this](const QString& a) {
      if (a == path_) {
        refreshStatus();
        update();
      }
    });
  }

  QLabel* status() const { return status_; }
  QLabel* hint() const { return hint_; }
  QPushButton* nameButton() const { return name_; }
  double scale() const { return scale_; }
  QPointF offset() const { return offset_; }
  const QString& path() const { return path_; }
  // Whether the picture's pixels are drawn now.
  bool showsPicture() const { return shown_; }

  // An empty path means there is no file yet: the loading flag then chooses between the loading
  // text and the no-picture text. Zoom and offset are left alone, so a progress update or a theme
  // change does not disturb the learner's view.
  void setPicture(const QString& path, bool loading, const QString& loadingText, const QString& noPicture) {
    path_ = path;
    loading_ = loading;
    loadingText_ = loadingText;
    noPicture_ = noPicture;
    refreshStatus();
    update();
  }
  // The button stays enabled even when it is not tappable; just the cursor differs, and the page's
  // click handler decides by the mode whether a click counts.
  void setName(const QString& text, bool revealed, bool tappable) {
    name_->setText(text);
    revealed_ = revealed;
    name_->setEnabled(true);
    name_->setCursor(tappable ? Qt::PointingHandCursor : Qt::ArrowCursor);
    tappable_ = tappable;
    applyNameLook();
    placeChildren();
  }
  bool nameTappable() const { return tappable_; }
  void resetView() {
    scale_ = 1;
    offset_ = {};
    update();
  }
  // Zooms in only from the untouched view. Any other view, including one merely panned at scale 1,
  // goes back to the fitted one. The exact comparison with 1 works because resetView assigns
  // exactly that value.
  void toggleZoom() {
    if (scale_ == 1 && offset_.isNull()) {
      scale_ = kDoubleTapScale;
      offset_ = {};
    } else {
      resetView();
      return;
    }
    update();
  }

 protected:
  void resizeEvent(QResizeEvent*) override { placeChildren(); }
  // The name's colours are copied into its own palette, so they do not follow the theme unless
  // they are set again here.
  void changeEvent(QEvent* e) override {
    if (e->type() == QEvent::PaletteChange || e->type() == QEvent::StyleChange) applyNameLook();
    QWidget::changeEvent(e);
  }
  void paint(QPainter& p, const kit::KitStyle&) override {
    p.fillPath(kit::roundedPath(QRectF(rect()), 14), QColor(8, 8, 10));
    // The hint chip's dark pill.
    p.fillPath(kit::roundedPath(QRectF(hint_->geometry()), 10), QColor(255, 255, 255, 36));
    // Cleared before the early returns, so showsPicture is true only when the latest paint got as
    // far as drawing the image.
    shown_ = false;
    if (path_.isEmpty()) return;
    const media::PictureCache::Entry* e = cache_.peek(path_);
    // Without a valid natural size the picture cannot be fitted, so such an entry is treated like
    // one that is not ready. The status label shows over the dark background meanwhile.
    if (!e || e->state != media::PictureState::ready || !e->natural.isValid()) {
      if (!e) (void)cache_.lookup(path_);
      return;
    }
    // The largest size with the picture's proportions that fits the stage: 1000x500 on a 400x400
    // stage gives 400x200.
    const QSizeF fitted = QSizeF(e->natural).scaled(QSizeF(size()), Qt::KeepAspectRatio);
    const double dpr = devicePixelRatioF();
    // Decoded at the size drawn, in steps, so a zoom does not decode at every wheel notch.
    const double step = scale_ <= 1 ? 1 : scale_ <= 2.5 ? 2.5 : kMaxScale;
    // The request is in device pixels and uses the step, not the exact scale. With a fitted size
    // of 400x200, a pixel ratio of 2 and scale 2.2, the step is 2.5 and the request 2000x1000.
    // Scales from just above 1 up to 2.5 ask for the same size.
    const QSize want(int(std::ceil(fitted.width() * dpr * step)), int(std::ceil(fitted.height() * dpr * step)));
    const QImage image = cache_.pixels(path_, want);
    if (image.isNull()) return;
    const QSizeF drawn = fitted * scale_;
    // Centred first, then shifted by the pan. A drawn width of 880 on a 400 wide stage starts at x
    // = -240 plus the offset.
    const QRectF target(QPointF((width() - drawn.width()) / 2 + offset_.x(), (height() - drawn.height()) / 2 + offset_.y()),
                        drawn);
    p.save();
    // A zoomed picture is larger than the stage, so it is clipped to the same rounded shape as the
    // background.
    p.setClipPath(kit::roundedPath(QRectF(rect()), 14));
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.drawImage(target, image);
    p.restore();
    // The picture has just covered the first pill, so a darker one is painted over it. The hint
    // label is a child and draws its text on top afterwards.
    p.fillPath(kit::roundedPath(QRectF(hint_->geometry()), 10), QColor(0, 0, 0, 120));
    shown_ = true;
  }
  void mouseDoubleClickEvent(QMouseEvent* e) override {
    if (e->button() == Qt::LeftButton) toggleZoom();
  }
  void mousePressEvent(QMouseEvent* e) override { dragFrom_ = e->position(); }
  void mouseMoveEvent(QMouseEvent* e) override {
    if (!(e->buttons() & Qt::LeftButton)) return;
    // Adds the movement since the previous event, not since the press, so dragFrom_ must follow
    // the pointer on each move. After the pan hits its limit, dragging back therefore moves the
    // picture at once.
    offset_ += e->position() - dragFrom_;
    dragFrom_ = e->position();
    bound();
    update();
  }
  void wheelEvent(QWheelEvent* e) override {
    // An exponential factor makes opposite turns cancel out and repeated turns feel even. A usual
    // notch of 120 gives 1.0015^120, about 1.2, and -120 gives its inverse. The offset is not
    // rescaled, so the zoom works around the picture's centre, not the pointer.
    const double factor = std::pow(1.0015, e->angleDelta().y());
    scale_ = std::clamp(scale_ * factor, kMinScale, kMaxScale);
    // Zooming out shrinks the allowed pan, so the offset has to be clamped again or the picture
    // could stay stranded far off centre.
    bound();
    update();
  }

 private:
  // The limits come from the scaled stage, not from the picture's drawn size. A width of 400 at
  // scale 2.2 allows (880 - 400) / 2 + 80 = 320 pixels either way; at scale 1 or below the first
  // part is zero and 80 remain.
  void bound() {
    // Panning stays within the stage widened by the margin on every side.
    const double limitX = std::max(0.0, (width() * scale_ - width()) / 2) + kPanMargin;
    const double limitY = std::max(0.0, (height() * scale_ - height()) / 2) + kPanMargin;
    offset_.setX(std::clamp(offset_.x(), -limitX, limitX));
    offset_.setY(std::clamp(offset_.y(), -limitY, limitY));
  }
  // Picks the overlay text from the path and the cache entry. A ready picture leaves the text
  // empty, which hides the label.
  void refreshStatus() {
    const media::PictureCache::Entry* e = path_.isEmpty() ? nullptr : cache_.peek(path_);
    // A path the cache has no entry for is looked up here, so e is set whenever the path is not
    // empty and the branches below may dereference it.
    if (!path_.isEmpty() && !e) e = &cache_.lookup(path_);
    QString text;
    if (path_.isEmpty()) text = loading_ ? loadingText_ : noPicture_;
    else if (e->state == media::PictureState::loading) text = loadingText_;
    else if (e->state != media::PictureState::ready) text = noPicture_;
    status_->setText(text);
    status_->setVisible(!text.isEmpty());
    placeChildren();
  }
  // The name sits on the theme's primary colour once revealed and on near-black while hidden.
  void applyNameLook() {
    const kit::KitColors c = kit::styleFor(this).colors;
    QPalette pal = name_->palette();
    const QColor fill = revealed_ ? c.primary : QColor(20, 20, 24, 230);
    pal.setColor(QPalette::Button, fill);
    pal.setColor(QPalette::ButtonText, Qt::white);
    name_->setPalette(pal);
    // A flat button draws no panel of its own, so the background fill is what makes the Button
    // colour visible.
    name_->setAutoFillBackground(true);
  }
  void placeChildren() {
    const QSize hs = hint_->sizeHint();
    hint_->setGeometry(12, 12, hs.width(), hs.height());
    reset_->move(width() - reset_->width() - 10, 10);
    const QSize ns = name_->sizeHint();
    // Leaves at least 12 pixels on either side: on a 300 wide stage a long name gets 276 at most.
    const int nw = std::min(width() - 24, ns.width() + 24);
    name_->setGeometry((width() - nw) / 2, height() - ns.height() - 14, nw, ns.height() + 4);
    status_->setGeometry(16, height() / 2 - 40, width() - 32, 80);
  }

  media::PictureCache& cache_;
  QLabel* status_ = nullptr;
  QLabel* hint_ = nullptr;
  QToolButton* reset_ = nullptr;
  QPushButton* name_ = nullptr;
  // Local file of the picture; empty while there is none.
  QString path_;
  bool loading_ = false;
  QString loadingText_;
  QString noPicture_;
  bool revealed_ = false;
  bool tappable_ = false;
  // Outcome of the latest paint, not of the latest setPicture call.
  bool shown_ = false;
  double scale_ = 1;
  // Pan in widget pixels from the centred position, independent of the scale.
  QPointF offset_;
  QPointF dragFrom_;
};

namespace {

// The bank's service keeps the latest answer of each question; a wrong one is what its
// mistake-book folder lists.
class ServiceRecords : public practice::PracticeRecords {
 public:
  explicit ServiceRecords(BankService& service) : service_(service) {}
  // The answer is written without waiting for anything; co_return makes the function the coroutine
  // that the interface's Task return type calls for.
  base::Task<> save(practice::PracticeResult result) override {
    service_.recordAnswer(result.itemId, result.correct);
    co_return;
  }

 private:
  BankService& service_;
};

// Takes the result by value so that it lives in the coroutine's frame, since the caller's copy is
// gone once choose returns. The run is held by reference and must outlive the task. The grading's
// bool result is dropped.
base::Task<> gradeAnswer(practice::PracticeRun& run, practice::PracticeResult result) {
  base::Task<bool> grading = run.grade(std::move(result));
  (void)co_await std::move(grading);
}

// The order is tied to the names array in setLook, which is indexed by the enum's value.
enum class RowLook { Neutral, Correct, Wrong, Faded };

// One answer option: a round badge with its label and its text; after the answer green,
// red or faded.
class OptionRow : public QAbstractButton {
 public:
  OptionRow(QString label, QString text, QWidget* parent) : QAbstractButton(parent), label_(std::move(label)) {
    setText(text);
    setCursor(Qt::PointingHandCursor);
    setFont(kit::kitFont(14, 500));
    // The label parameter has been moved from by now, so the name is built from the member.
    setObjectName(QStringLiteral("playerOption_") + label_);
  }
  const QString& label() const { return label_; }
  void setLook(RowLook look) {
    look_ = look;
    static const char* names[] = {"neutral", "correct", "wrong", "faded"};
    // Mirrors the look as a dynamic property, which makes it readable from outside through Qt's
    // property system.
    setProperty("look", QString::fromLatin1(names[int(look)]));
    update();
  }
  RowLook look() const { return look_; }
  // Before the first layout the width may be tiny, so at least 200 is assumed, or the text would
  // wrap into a very tall row.
  QSize sizeHint() const override {
    const QFontMetrics fm(font());
    const int w = std::max(200, width());
    const QRect r = fm.boundingRect(QRect(0, 0, w - 64, 1000), Qt::TextWordWrap, text());
    return {w, std::max(48, r.height() + 24)};
  }
  bool hasHeightForWidth() const override { return true; }
  // Lets the layout give wrapped text its full height. The 64 pixels are the 52 left of the text
  // in paintEvent plus 12 on the right, so the three places must change together. Text 20 pixels
  // high gives 44 and is raised to 48; 60 pixels gives 84.
  int heightForWidth(int w) const override {
    const QFontMetrics fm(font());
    return std::max(48, fm.boundingRect(QRect(0, 0, w - 64, 1000), Qt::TextWordWrap, text()).height() + 24);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const kit::KitColors c = kit::styleFor(this).colors;
    // Inset by one pixel so that the border, up to 1.5 wide, is not cut off at the widget's edge.
    const QPainterPath path = kit::roundedPath(QRectF(rect()).adjusted(1, 1, -1, -1), 12);
    QColor fill = c.subtle, border = c.dark ? c.cardBorder : QColor(0, 0, 0, 24), textColor = c.text,
           badge = c.disabledFill, badgeText = c.text;
    bool bold = false;
    const QColor green = c.dark ? QColor(74, 222, 128) : QColor(21, 128, 61);
    const QColor red = c.dark ? QColor(252, 165, 165) : QColor(185, 28, 28);
    switch (look_) {
      case RowLook::Neutral: break;
      case RowLook::Correct:
        fill = c.dark ? QColor(16, 185, 129, 40) : QColor(220, 252, 231);
        border = c.success;
        textColor = green;
        badge = c.dark ? QColor(16, 185, 129) : QColor(21, 128, 61);
        badgeText = Qt::white;
        bold = true;
        break;
      case RowLook::Wrong:
        fill = c.dark ? QColor(239, 68, 68, 40) : QColor(254, 226, 226);
        border = c.danger;
        textColor = red;
        badge = c.dark ? QColor(239, 68, 68) : QColor(185, 28, 28);
        badgeText = Qt::white;
        bold = true;
        break;
      // A faded row keeps the neutral badge; just its fill, border and text step back.
      case RowLook::Faded:
        fill = c.subtle;
        fill.setAlphaF(fill.alphaF() * 0.5);
        border = Qt::transparent;
        textColor = c.textSecondary;
        break;
    }
    p.fillPath(path, fill);
    if (border.alpha() > 0) p.strokePath(path, QPen(border, look_ == RowLook::Neutral ? 1 : 1.5));
    // A 28 pixel circle centred vertically: a 48 high row puts its top at 10. It ends at x = 40,
    // which leaves 12 pixels before the text.
    const QRectF b(12, height() / 2.0 - 14, 28, 28);
    p.setBrush(badge);
    p.setPen(Qt::NoPen);
    p.drawEllipse(b);
    p.setPen(badgeText);
    p.setFont(kit::kitFont(13, 700));
    p.drawText(b, Qt::AlignCenter, label_);
    p.setPen(textColor);
    p.setFont(kit::kitFont(14, bold ? 700 : 500));
    p.drawText(QRect(52, 0, width() - 64, height()), Qt::AlignVCenter | Qt::TextWordWrap, text());
    // Drawn last so that keyboard focus shows over the border of whichever look is set.
    if (hasFocus()) p.strokePath(path, QPen(c.primary, 1.5));
  }

 private:
  QString label_;
  RowLook look_ = RowLook::Neutral;
};

QToolButton* barButton(const QString& name, const QString& glyph, const QString& tip, QWidget* parent) {
  auto* b = new QToolButton(parent);
  b->setObjectName(name);
  b->setText(glyph);
  b->setToolTip(tip);
  b->setAutoRaise(true);
  b->setFont(kit::kitFont(17, 600));
  return b;
}

// An imaging question that is only a picture's file name asks the plain question instead.
QString shownQuestion(const BankQuestion& q) {
  // Only the atlas bank is checked, and the suffix match is case-sensitive. Other questions are
  // returned as stored.
  if (q.kind == BankKind::Atlas && (q.question.endsWith(QLatin1String(".png")) || q.question.endsWith(QLatin1String(".jpg"))))
    return QStringLiteral("请观察上方切片影像，选择正确的征象或病变诊断：");
  return q.question;
}

}  // namespace

// The initialisers read request_ and deps_ after the parameters have been moved into them, so the
// class must declare both before service_, mode_ and records_. deps_.banks must not be null, as it
// is dereferenced here.
BankPlayerPage::BankPlayerPage(PlayerRequest request, std::vector<BankQuestion> questions, Deps deps, QWidget* parent)
    : QWidget(parent),
      request_(std::move(request)),
      questions_(std::move(questions)),
      deps_(std::move(deps)),
      service_(deps_.banks->service(request_.kind)),
      mode_(request_.initialMode),
      records_(std::make_unique<ServiceRecords>(service_)),
      pictureSource_(std::make_unique<media::PictureSource>(QString(), nullptr)),
      pictures_(std::make_unique<media::PictureCache>(*pictureSource_, 64ll << 20)) {
  setObjectName(QStringLiteral("BankPlayerPage"));
  // Without a supplied fetcher the bank's own image store is used. The lambda keeps a plain
  // pointer, so the store must outlive the page's fetches. It merely passes on the store's task
  // and is no coroutine itself, so its capture is not needed once the call has returned.
  if (!deps_.fetchImage) {
    BankImageStore* store = &deps_.banks->images(request_.kind);
    deps_.fetchImage = [store](BankQuestion q, BankImageStore::Progress progress) {
      return store->getOrFetchImage(std::move(q), std::move(progress));
    };
  }
  pictures_->setDecodeLane(deps_.decodeLane);
  // The run is given a raw pointer, so records_ has to stay alive as long as answers are graded.
  run_.setRecords(records_.get());
  QStringList ids;
  for (const BankQuestion& q : questions_) ids << q.id;
  // Converted to a signed type before subtracting; an empty list would otherwise wrap to a huge
  // number instead of giving -1.
  const qint64 last = qint64(questions_.size()) - 1;
  // A stored index may not fit this list: with 10 questions, 25 becomes 9 and -3 becomes 0. The
  // inner max keeps the upper bound from dropping below the lower one for an empty list, which
  // std::clamp does not permit.
  run_.setItems(ids, int(std::clamp<qint64>(request_.initialIndex, 0, std::max<qint64>(last, 0))));
  const PlayerTexts& texts = playerTexts(request_.kind);

  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(12, 8, 12, 10);
  column->setSpacing(8);

  // App bar.
  auto* bar = new QHBoxLayout();
  auto* back = barButton(QStringLiteral("playerBack"), QStringLiteral("‹"), QStringLiteral("返回"), this);
  // shell_ is created further down, in buildCommands. The handler reads the member when clicked,
  // by which time it is set.
  connect(back, &QToolButton::clicked, this, [this] { shell_->commands().run(kBack); });
  title_ = kit::cardText(request_.title, this, 16, 700);
  title_->setObjectName(QStringLiteral("playerTitle"));
  title_->setWordWrap(false);
  title_->setAlignment(Qt::AlignCenter);
  // An ignored width hint lets a long title be cut short instead of forcing the whole page wider.
  title_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  modeSwitch_ = barButton(QStringLiteral("playerMode"), QStringLiteral("⇄"), QString(), this);
  modeSwitch_->setVisible(!request_.studyOnly);
  connect(modeSwitch_, &QToolButton::clicked, this, [this] { shell_->commands().run(kSwitchMode); });
  favorite_ = barButton(QStringLiteral("playerFavorite"), QStringLiteral("☆"), QStringLiteral("收藏"), this);
  connect(favorite_, &QToolButton::clicked, this, [this] { shell_->commands().run(kFavorite); });
  auto* report = barButton(QStringLiteral("playerReport"), QStringLiteral("⚑"), QStringLiteral("报告切片问题"), this);
  connect(report, &QToolButton::clicked, this, [this] {
    if (!deps_.reportIssue) {
      message(seams::notAvailableYet(QStringLiteral("报告切片问题")));
      return;
    }
    const QString feature = currentQuestion().featureName;
    // An item without a feature name is reported by its position counted from one, so index 4
    // becomes "#5".
    deps_.reportIssue(this, playerTexts(request_.kind).reportPrefix + request_.title,
                      feature.isEmpty() ? QStringLiteral("切片 #%1").arg(currentIndex() + 1) : feature);
  });
  auto* info = barButton(QStringLiteral("playerDisclaimer"), QStringLiteral("ⓘ"), QStringLiteral("医学免责声明"), this);
  connect(info, &QToolButton::clicked, this, [this] {
    const QString text = playerTexts(request_.kind).disclaimer;
    // The text is captured by value, because the dialog may be built or shown after this handler's
    // local is gone.
    kit::openAppGlassDialog(this, [text](kit::GlassDialogRoute& route) -> QWidget* {
      auto* ok = new kit::AppGlassDialogAction(QStringLiteral("我知道了"), [r = &route] { r->close(); }, true);
      return new kit::AppGlassAlertDialog(QStringLiteral("医学专业免责声明"), text, {ok});
    });
  });
  bar->addWidget(back);
  bar->addWidget(title_, 1);
  bar->addWidget(modeSwitch_);
  bar->addWidget(favorite_);
  bar->addWidget(report);
  bar->addWidget(info);
  column->addLayout(bar);

  stage_ = new PlayerStage(*pictures_, this);
  stage_->setObjectName(QStringLiteral("playerStage"));
  stage_->hint()->setText(QStringLiteral("🔍 ") + texts.zoomHint);
  // In quiz mode the name is revealed by answering, so a click on it does nothing there.
  connect(stage_->nameButton(), &QPushButton::clicked, this, [this] {
    if (mode_ == StudyMode::Browse) toggleReveal();
  });
  column->addWidget(stage_, 5);

  // Lower half: the question and its options (quiz) or the reading area (browse).
  auto* scroll = new QScrollArea(this);
  scroll->setObjectName(QStringLiteral("playerLower"));
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  kit::useThinScrollBars(scroll);
  auto* lower = new QWidget(scroll);
  lower->setAutoFillBackground(false);
  auto* lowerColumn = new QVBoxLayout(lower);
  lowerColumn->setContentsMargins(0, 0, 0, 0);
  lowerColumn->setSpacing(8);
  quizArea_ = new QWidget(lower);
  auto* quizColumn = new QVBoxLayout(quizArea_);
  quizColumn->setContentsMargins(0, 0, 0, 0);
  quizColumn->setSpacing(8);
  question_ = kit::cardText(QString(), quizArea_, 15, 600);
  question_->setObjectName(QStringLiteral("playerQuestion"));
  quizColumn->addWidget(question_);
  optionsColumn_ = new QVBoxLayout();
  optionsColumn_->setSpacing(8);
  quizColumn->addLayout(optionsColumn_);
  lowerColumn->addWidget(quizArea_);
  // Without an AI sender both ai_ and aiPanel_ stay null and a placeholder label takes the reading
  // area's place. Code using either pointer has to test it, while browseArea_ is set in both
  // cases.
  if (deps_.sendAi) {
    ai_ = std::make_unique<BankAiChats>(deps_.sendAi);
    BankAiPanel::Deps ad;
    // The panel gets a plain pointer; the chats remain owned by the page.
    ad.chats = ai_.get();
    ad.modelName = deps_.modelName;
    ad.notify = [this](const QString& text) { message(text); };
    aiPanel_ = new BankAiPanel(request_.kind, std::move(ad), lower);
    browseArea_ = aiPanel_;
  } else {
    browseArea_ = kit::cardText(QStringLiteral("AI 阅片精析暂不可用"), lower, 13, 500, true);
  }
  browseArea_->setObjectName(QStringLiteral("playerReading"));
  lowerColumn->addWidget(browseArea_);
  lowerColumn->addStretch(1);
  scroll->setWidget(lower);
  column->addWidget(scroll, 4);
  // The viewport has its own copy of the page colour in its palette, so the colour is put in again
  // when the theme changes.
  kit::onThemeChange(scroll, [scroll] {
    QPalette pal = scroll->viewport()->palette();
    pal.setColor(QPalette::Window, kit::pageBackground(scroll));
    scroll->viewport()->setPalette(pal);
  });

  // Navigation and the footer note.
  auto* nav = new QHBoxLayout();
  previous_ = new QPushButton(QStringLiteral("上一张"), this);
  previous_->setObjectName(QStringLiteral("playerPrevious"));
  next_ = new QPushButton(QStringLiteral("下一张"), this);
  next_->setObjectName(QStringLiteral("playerNext"));
  for (QPushButton* b : {previous_, next_}) {
    b->setFont(kit::kitFont(14, 600));
    b->setMinimumHeight(40);
    // A click on these buttons leaves the keyboard focus where it was, so the arrow keys go on
    // working as before.
    b->setFocusPolicy(Qt::NoFocus);
  }
  connect(previous_, &QPushButton::clicked, this, [this] { shell_->commands().run(kPrevious); });
  connect(next_, &QPushButton::clicked, this, [this] { shell_->commands().run(kNext); });
  nav->addWidget(previous_, 1);
  nav->addWidget(next_, 1);
  column->addLayout(nav);
  auto* footer = kit::cardText(texts.footer, this, 11, 500, true);
  footer->setObjectName(QStringLiteral("playerFooter"));
  footer->setAlignment(Qt::AlignCenter);
  column->addWidget(footer);

  // The order matters: commands first, since the buttons run them, and showItem once all widgets
  // exist, since its refresh touches nearly all of them. The save that follows makes a just opened
  // bank resumable before the learner does anything.
  buildCommands();
  kit::onThemeChange(this, [this] { refresh(); });
  showItem();
  persist();
}

// Both steps need the members, so they belong in the body, which runs before members are
// destroyed. Closing the scope here keeps running tasks from meeting a destroyed run or service.
BankPlayerPage::~BankPlayerPage() {
  persist();
  scope_.close();
}

QLabel* BankPlayerPage::stageText() const { return stage_->status(); }
QPushButton* BankPlayerPage::featureButton() const { return stage_->nameButton(); }
QWidget* BankPlayerPage::stage() const { return stage_; }
bool BankPlayerPage::showsPicture() const { return stage_->showsPicture(); }

// An empty result means the current question is unanswered; choose and refresh both rely on that.
QString BankPlayerPage::selectedLabel() const {
  const QStringList picks = run_.picks(run_.currentId());
  return picks.isEmpty() ? QString() : picks.front();
}

void BankPlayerPage::buildCommands() {
  shell_ = std::make_unique<practice::PlayerShell>(this, deps_.commands, QStringLiteral("bank_player"),
                                                    QStringLiteral("[BankPlayerPage] "));
  practice::KeyRouting keys;
  keys.ignoreAutoRepeat = true;
  keys.skipWhileTyping = true;
  // Just these two commands are given key sequences below. The keypad modifier separates keypad
  // digits from the ordinary digit row.
  keys.only = {kPrevious, kNext};
  shell_->setKeyRouting(std::move(keys));
  shell_->add(kPrevious, QStringLiteral("上一张"),
              {QKeySequence(Qt::Key_Left), QKeySequence(Qt::Key_Up), QKeySequence(Qt::KeypadModifier | Qt::Key_4),
               QKeySequence(Qt::KeypadModifier | Qt::Key_8)},
              {}, [this] { goToPrevious(); });
  shell_->add(kNext, QStringLiteral("下一张"),
              {QKeySequence(Qt::Key_Right), QKeySequence(Qt::Key_Down), QKeySequence(Qt::KeypadModifier | Qt::Key_6),
               QKeySequence(Qt::KeypadModifier | Qt::Key_2)},
              {}, [this] { goToNext(); });
  shell_->add(kFavorite, QStringLiteral("收藏切片"), {}, {}, [this] { toggleFavorite(); });
  // The condition covers study-only pages, where the button is hidden as well; switchMode tests it
  // once more for direct calls.
  shell_->add(kSwitchMode, QStringLiteral("切换模式"), {}, [this] { return !request_.studyOnly; }, [this] { switchMode(); });
  shell_->add(kBack, QStringLiteral("返回"), {}, {}, [this] { leave(); });
}

// A key the shell does not take goes to QWidget, which lets it travel on to the parent.
void BankPlayerPage::keyPressEvent(QKeyEvent* e) {
  if (shell_->handleKey(e)) return;
  QWidget::keyPressEvent(e);
}

void BankPlayerPage::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), kit::pageBackground(this));
}

// Whether an item's name is visible as soon as it is shown. The atlas hides it in browse mode too,
// until it is tapped; the other banks show it there. In a quiz it starts hidden for all banks, and
// study-only pages always show it.
bool BankPlayerPage::revealRule() const {
  if (request_.kind == BankKind::Atlas) return request_.studyOnly;
  return request_.studyOnly || mode_ == StudyMode::Browse;
}

void BankPlayerPage::showItem() {
  // Every showing starts unanswered, at full view, with the name by the bank's rule.
  const quint64 showing = ++showing_;
  // A pick left from an earlier visit would make choose refuse a new answer.
  run_.clearPicks(run_.currentId());
  if (revealRule()) run_.reveal();
  else run_.conceal();
  // Dropping the old file at once puts the loading text on the stage instead of the previous
  // item's picture.
  imageFile_.clear();
  imageLoading_ = true;
  downloadProgress_ = 0;
  stage_->resetView();
  // Must come before refresh, which compares the rows in options_ with the current question.
  rebuildOptions();
  refresh();
  // Started last, so that even a fetch finishing at once finds the item's state already reset.
  scope_.spawn(fetchPicture(showing, currentQuestion()));
}

// The question is taken by value, as the coroutine can outlast the caller's reference. The page
// may be gone or on another item when the await ends, so self is tested before any member is
// touched.
base::Task<> BankPlayerPage::fetchPicture(quint64 showing, BankQuestion question) {
  QPointer<BankPlayerPage> self(this);
  BankImageStore::Progress progress = [self, showing](qint64 received, qint64 total) {
    // An unknown total size leaves the progress at 0, and the plain loading text stays without a
    // percentage.
    if (!self || self->showing_ != showing || total <= 0) return;
    self->downloadProgress_ = std::clamp(double(received) / double(total), 0.0, 1.0);
    self->refresh();
  };
  base::Task<std::optional<QString>> fetching = deps_.fetchImage(std::move(question), std::move(progress));
  std::optional<QString> file = co_await std::move(fetching);
  // The learner moved on meanwhile: this picture belongs to an item no longer shown.
  if (!self || showing_ != showing) co_return;
  // No file turns into an empty path; together with the cleared loading flag this makes the stage
  // show the no-picture text.
  imageFile_ = file.value_or(QString());
  imageLoading_ = false;
  refresh();
}

void BankPlayerPage::rebuildOptions() {
  // Deletion waits for the event loop, so the rows are also taken out of the layout right away, or
  // the new ones would line up below them. Clearing the list keeps refresh from touching the dying
  // rows.
  for (QAbstractButton* b : options_) b->deleteLater();
  for (QAbstractButton* b : options_) optionsColumn_->removeWidget(b);
  options_.clear();
  const BankQuestion& q = currentQuestion();
  question_->setText(QStringLiteral("ⓘ ") + shownQuestion(q));
  for (const BankOption& o : q.options) {
    auto* row = new OptionRow(o.label, o.text, quizArea_);
    // Copied for the handler, because o is just a loop reference.
    const QString label = o.label;
    connect(row, &QAbstractButton::clicked, this, [this, label] { choose(label); });
    optionsColumn_->addWidget(row);
    options_ << row;
  }
}

// Brings the widgets in line with the current state and changes no pick, position or mode itself,
// so it may be called at any time after construction, including for each progress report.
void BankPlayerPage::refresh() {
  const BankQuestion& q = currentQuestion();
  const PlayerTexts& texts = playerTexts(request_.kind);
  const bool quiz = mode_ == StudyMode::Quiz;
  const QString chosen = selectedLabel();
  QString loading = texts.loading;
  // Rounded down, so 100% appears only when the download is complete: 0.459 shows as 45.
  if (downloadProgress_ > 0) loading = texts.loadingPercent.arg(int(std::floor(downloadProgress_ * 100)));
  stage_->setPicture(imageFile_, imageLoading_, loading, texts.noPicture);
  const bool revealed = run_.isRevealed();
  QString name;
  if (quiz) name = revealed ? texts.labelPrefix + q.featureName : texts.quizPrompt;
  else name = revealed ? texts.labelPrefix + q.featureName + QStringLiteral(" (点击隐藏)") : texts.browseHidden;
  stage_->setName((revealed ? QStringLiteral("👁 ") : QStringLiteral("◌ ")) + name, revealed, !quiz);
  quizArea_->setVisible(quiz);
  // In a quiz the reading area appears only after the answer, and only if there is an AI panel;
  // the placeholder label is confined to browse mode.
  browseArea_->setVisible(!quiz || (aiPanel_ && !chosen.isEmpty()));
  if (aiPanel_)
    aiPanel_->setContext(q, quiz ? ExplanationKind::Quiz : ExplanationKind::Browse, chosen,
                         !chosen.isEmpty() && isCorrectAnswer(q, chosen));
  for (QAbstractButton* b : options_) {
    // The cast holds because rebuildOptions puts nothing but OptionRow objects into options_.
    auto* row = static_cast<OptionRow*>(b);
    RowLook look = RowLook::Neutral;
    if (!chosen.isEmpty()) {
      const bool right = isCorrectAnswer(q, row->label());
      // With B correct and C chosen, B turns green, C red and the rest faded. If B itself was
      // chosen, no row is red.
      look = right ? RowLook::Correct : row->label() == chosen ? RowLook::Wrong : RowLook::Faded;
    }
    row->setLook(look);
    row->setCursor(chosen.isEmpty() ? Qt::PointingHandCursor : Qt::ArrowCursor);
  }
  // The first item has no previous and the last no next; a single question disables both buttons.
  previous_->setEnabled(run_.index() > 0);
  next_->setEnabled(run_.index() < run_.size() - 1);
  const bool fav = service_.isFavorite(q.id);
  favorite_->setText(fav ? QStringLiteral("★") : QStringLiteral("☆"));
  favorite_->setToolTip(fav ? QStringLiteral("取消收藏") : QStringLiteral("收藏"));
  modeSwitch_->setToolTip(quiz ? QStringLiteral("切换到浏览模式") : QStringLiteral("切换到测验模式"));
}

void BankPlayerPage::goToPrevious() {
  // At the first item nothing is redone; running showItem there would wipe the answer and fetch
  // the picture again. goToNext does the same at the other end.
  if (!run_.previous()) return;
  showItem();
  persist();
}

void BankPlayerPage::goToNext() {
  if (!run_.next()) return;
  showItem();
  persist();
}

void BankPlayerPage::choose(const QString& label) {
  if (mode_ != StudyMode::Quiz || !selectedLabel().isEmpty()) return;  // one answer per showing
  const BankQuestion& q = currentQuestion();
  // The pick is stored and the name revealed before refresh, which reads both to colour the rows
  // and fill in the name.
  run_.setPick(q.id, label);
  run_.reveal();
  practice::PracticeResult result;
  result.itemId = q.id;
  result.given = label;
  result.correct = isCorrectAnswer(q, label);
  // Saved before the result is moved into the task, as it is needed again below.
  const bool correct = result.correct;
  // Recording runs as its own task, so the colours on screen do not wait for it.
  scope_.spawn(gradeAnswer(run_, std::move(result)));
  refresh();
  // The imaging atlas explains at once; the others offer it.
  if (ai_ && request_.kind == BankKind::Atlas) ai_->explain(q, ExplanationKind::Quiz, label, correct);
}

// Reached from the name button in browse mode. The change lasts until the item is shown again,
// when revealRule decides anew.
void BankPlayerPage::toggleReveal() {
  if (run_.isRevealed()) run_.conceal();
  else run_.reveal();
  refresh();
}

void BankPlayerPage::switchMode() {
  if (request_.studyOnly) return;
  mode_ = mode_ == StudyMode::Browse ? StudyMode::Quiz : StudyMode::Browse;
  // The atlas keeps the name as the learner left it when the mode changes. The other banks work it
  // out again: shown in browse mode, and in a quiz only if the question is already answered. The
  // pick itself survives the switch.
  if (request_.kind != BankKind::Atlas) {
    const bool reveal = mode_ == StudyMode::Browse || !selectedLabel().isEmpty();
    if (reveal) run_.reveal();
    else run_.conceal();
  }
  refresh();
}

void BankPlayerPage::toggleFavorite() {
  // Returns the new state, which selects the message; refresh asks the service again for the star.
  const bool on = service_.toggleFavorite(currentQuestion().id);
  refresh();
  message(on ? playerTexts(request_.kind).favoriteAdded : QStringLiteral("已移出收藏夹"));
}

void BankPlayerPage::leave() {
  // Saved before control passes to the callback, and no member is touched after it.
  persist();
  if (deps_.back) deps_.back();
}

// Stores the index together with the question list in its present order, since the index has
// meaning only within that order. An empty list is not saved. A study-only page is stored as
// "study" whatever mode_ says.
void BankPlayerPage::persist() {
  if (questions_.empty()) return;
  const QString mode = request_.studyOnly ? QStringLiteral("study")
                       : mode_ == StudyMode::Quiz ? QStringLiteral("quiz")
                                                  : QStringLiteral("browse");
  service_.saveProgress(run_.index(), mode, questions_, request_.title, request_.scope);
}

void BankPlayerPage::message(const QString& text) {
  // Without a toast callback the message is dropped silently.
  if (deps_.toast) deps_.toast(text, kit::ToastKind::Normal);
}

}  // namespace hz::banks
