/*
 * Edits a working copy of a node's paragraph values and hands back a result on apply, or nothing
 * on cancel. Each control writes its field of that copy and calls refresh(), which pushes the
 * whole copy back into the controls and the preview, so controls sharing a field stay in step. The
 * opening function puts the form into a glass dialog and turns its callback into the closing of
 * the route; the coroutine on top of it waits for that answer and unpacks it.
 */
#include "richtext/ui/paragraph_settings_dialog.h"

#include "kit/ui/glass_dialog.h"
#include "kit/ui/glass_dropdown.h"
#include "kit/ui/kit_paint.h"
#include "kit/ui/painted_widget.h"
#include "richtext/ui/paragraph_controls.h"
#include "richtext/ui/richtext_ui_style.h"
#include "richtext/ui/themed_label.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>

namespace hz::richtext {

namespace {

const RichTextUiStyle::Paragraph& metrics() {
  static const RichTextUiStyle style;
  return style.paragraph;
}

// "恢复默认": a plain text button in the theme colour.
class TextButton : public QAbstractButton {
 public:
  explicit TextButton(const QString& text) {
    setText(text);
    setFont(kit::kitFont(kit::FontSpec{14, 600}));
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::NoFocus);
  }
  // Leaves 10 px on each side of the text. The hover plate is 4 px shorter at top and bottom, so
  // it is 32 px high within the 40.
  QSize sizeHint() const override { return QSize(fontMetrics().horizontalAdvance(text()) + 20, 40); }

 protected:
  // The look depends on underMouse(), so entering and leaving must each ask for a repaint.
  void enterEvent(QEnterEvent*) override { update(); }
  void leaveEvent(QEvent*) override { update(); }
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const kit::KitStyle s = kit::styleFor(this);
    if (underMouse() || isDown()) {
      p.setPen(Qt::NoPen);
      p.setBrush(kit::withAlpha(s.colors.primary, 0.1));
      p.drawRoundedRect(QRectF(rect()).adjusted(0, 4, 0, -4), 14, 14);
    }
    // The tint passed here is the one painted above, so the text colour is picked for the
    // background it really stands on.
    p.setPen(kit::readableTextOn(this, s.colors.primary, underMouse() || isDown() ? kit::withAlpha(s.colors.primary, 0.1) : Qt::transparent));
    p.setFont(font());
    p.drawText(rect(), Qt::AlignCenter, text());
  }
};

// The preview's box: 70 to 105 px high, a 12 px margin, scrolling when the text is longer.
class PreviewBox : public QScrollArea {
 public:
  explicit PreviewBox(ParagraphPreview* preview) : preview_(preview) {
    setFrameShape(QFrame::NoFrame);
    // The preview takes the viewport's width and wraps to it, which is why no horizontal bar is
    // needed.
    setWidgetResizable(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    const int pad = metrics().previewPadding;
    setViewportMargins(pad, pad, pad, pad);
    setAutoFillBackground(false);
    // The box and its viewport stay unfilled so that the panel painted by PreviewPanel shows
    // through.
    viewport()->setAutoFillBackground(false);
    kit::useThinScrollBars(this);
    setWidget(preview_);
    preview_->setAutoFillBackground(false);  // setWidget() turned it on
    fit();
  }
  // Sets the height from the wrapped text plus padding, held between the two limits. With padding
  // 12 and limits 70 and 105, text 40 px high gives 64 and is raised to 70, while text 120 px high
  // gives 144, is held at 105 and scrolls. Call it again whenever the preview's content changes.
  void fit() {
    const int pad = metrics().previewPadding;
    // 380 stands in while there is no width, and the text is measured at no less than 100 px.
    const int inner = qMax(100, (width() > 0 ? width() : 380) - 2 * pad);
    setFixedHeight(qBound(metrics().previewMinHeight, preview_->heightForWidth(inner) + 2 * pad,
                          metrics().previewMaxHeight));
  }

 protected:
  // A new width wraps the text differently and so needs a new height. Setting that height can
  // cause another resize, but the same width yields the same height, so it settles.
  void resizeEvent(QResizeEvent* e) override {
    QScrollArea::resizeEvent(e);
    fit();
  }

 private:
  ParagraphPreview* preview_;
};

// Paints the rounded panel behind the preview box.
class PreviewPanel : public kit::PaintedWidget {
 public:
  explicit PreviewPanel(QWidget* box) {
    auto* l = new QVBoxLayout(this);
    l->setContentsMargins(0, 0, 0, 0);
    l->addWidget(box);
  }

 protected:
  void paint(QPainter& p, const kit::KitStyle& style) override {
    const RichTextUiStyle r = richTextStyle(style);
    p.setPen(QPen(r.panelBorder, 1));
    p.setBrush(r.panel);
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
  }
};

// The stretch after the caption pushes whatever the caller adds to the returned row to the right
// edge.
QHBoxLayout* captionRow(QVBoxLayout* body, const QString& caption) {
  auto* row = new QHBoxLayout;
  row->setSpacing(8);
  row->addWidget(new ThemedLabel(caption, metrics().caption, TextRole::Text));
  row->addStretch(1);
  body->addLayout(row);
  return row;
}

}  // namespace

// values_ is read from node_, because the parameter has been moved from; node_ must therefore be
// declared before values_ in the class. The handlers connected here run only on later changes, and
// the first full sync is the refresh() at the end.
ParagraphSettingsDialog::ParagraphSettingsDialog(ParagraphDialogNode node, int topicCount,
                                                 std::function<void(std::optional<ParagraphSettingsResult>)> close,
                                                 QWidget* parent)
    : QWidget(parent),
      node_(std::move(node)),
      topicCount_(topicCount),
      values_(ParagraphSettingsValues::fromNode(node_)),
      close_(std::move(close)) {
  const auto& m = metrics();
  auto* body = new QVBoxLayout(this);
  body->setContentsMargins(0, 0, 0, 0);
  body->setSpacing(m.rowSpacing);

  // 1. Alignment.
  alignFace_ = new DropdownFace(alignLabel(values_.textAlign), m.faceMinWidth);
  // The option ids are the very strings that values_.textAlign holds and the preview compares, so
  // they must be changed together.
  align_ = new kit::GlassDropdownButton(
      {{QStringLiteral("left"), QStringLiteral("左对齐"), kit::KitIcon::AlignLeft, {}, {}},
       {QStringLiteral("center"), QStringLiteral("居中对齐"), kit::KitIcon::AlignCenter, {}, {}},
       {QStringLiteral("right"), QStringLiteral("右对齐"), kit::KitIcon::AlignRight, {}, {}},
       {QStringLiteral("justify"), QStringLiteral("两端对齐"), kit::KitIcon::AlignJustify, {}, {}}},
      values_.textAlign, alignFace_);
  captionRow(body, QStringLiteral("对齐方式"))->addWidget(align_);
  connect(align_, &kit::GlassDropdownButton::changed, this, [this](const QVariant& v) {
    values_.textAlign = v.toString();
    refresh();
  });

  // 2. Direction.
  direction_ = new DirectionChip(values_.textDirection);
  captionRow(body, QStringLiteral("文本方向"))->addWidget(direction_);
  connect(direction_, &DirectionChip::changed, this, [this](const QString& v) {
    values_.textDirection = v;
    refresh();
  });

  // 3. First-line indent.
  indentFace_ = new DropdownFace(firstLineIndentFace(values_.firstLineIndent), m.faceMinWidth);
  // The ids are ints counting characters, read back with toInt() below.
  indent_ = new kit::GlassDropdownButton({{0, QStringLiteral("无缩进 (0 字符)"), {}, {}, {}},
                                          {2, QStringLiteral("首行缩进 (2 字符)"), {}, {}, {}}},
                                         values_.firstLineIndent, indentFace_);
  captionRow(body, QStringLiteral("首行缩进"))->addWidget(indent_);
  connect(indent_, &kit::GlassDropdownButton::changed, this, [this](const QVariant& v) {
    values_.firstLineIndent = v.toInt();
    refresh();
  });

  // 4. Line height: a choice and a stepper.
  lineHeightFace_ = new DropdownFace(lineHeightFace(values_.lineHeight), m.lineHeightFaceMinWidth);
  lineHeight_ = new kit::GlassDropdownButton({{1.0, QStringLiteral("1.0 倍 (紧凑)"), {}, {}, {}},
                                              {1.15, QStringLiteral("1.15 倍"), {}, {}, {}},
                                              {1.25, QStringLiteral("1.25 倍 (推荐)"), {}, {}, {}},
                                              {1.5, QStringLiteral("1.5 倍"), {}, {}, {}},
                                              {1.75, QStringLiteral("1.75 倍"), {}, {}, {}},
                                              {2.0, QStringLiteral("2.0 倍 (双倍)"), {}, {}, {}}},
                                             values_.lineHeight, lineHeightFace_);
  // Edits the same field as the list but reaches further: from 0.8 to 3, where the list runs from
  // 1.0 to 2.0.
  lineStepper_ = new NumberStepper(QStringLiteral("倍"), 0.8, 3, 0.1, values_.lineHeight);
  QHBoxLayout* lineRow = captionRow(body, QStringLiteral("行间距"));
  lineRow->addWidget(lineHeight_);
  lineRow->addWidget(lineStepper_);
  connect(lineHeight_, &kit::GlassDropdownButton::changed, this, [this](const QVariant& v) {
    values_.lineHeight = v.toDouble();
    refresh();
  });
  // refresh() passes the new height to the list's face, and also back to this stepper, whose
  // setValue() does not emit again.
  connect(lineStepper_, &NumberStepper::valueChanged, this, [this](double v) {
    values_.lineHeight = v;
    refresh();
  });

  // 5. Letter spacing.
  letterSpacingFace_ = new DropdownFace(letterSpacingFace(values_.letterSpacing), m.faceMinWidth);
  // The ids are doubles; the preview adds the chosen number of pixels between characters.
  letterSpacing_ = new kit::GlassDropdownButton({{0.0, QStringLiteral("标准 (0.0)"), {}, {}, {}},
                                                 {1.5, QStringLiteral("松散 (1.5)"), {}, {}, {}},
                                                 {3.0, QStringLiteral("特松 (3.0)"), {}, {}, {}}},
                                                values_.letterSpacing, letterSpacingFace_);
  captionRow(body, QStringLiteral("字间距"))->addWidget(letterSpacing_);
  connect(letterSpacing_, &kit::GlassDropdownButton::changed, this, [this](const QVariant& v) {
    values_.letterSpacing = v.toDouble();
    refresh();
  });

  // 6. Fixed width.
  auto* widthRow = new QHBoxLayout;
  widthTick_ = new TickBox(QStringLiteral("指定固定宽度"), RichTextUiStyle().tick);
  widthStepper_ = new NumberStepper(QStringLiteral("px"), 120, 800, 20, values_.customWidth);
  autoWidth_ = new ThemedLabel(QStringLiteral("自适应内容"), kit::FontSpec{13}, TextRole::Caption);
  widthRow->addWidget(widthTick_);
  widthRow->addStretch(1);
  // The stepper and the label share the right end of the row; refresh() shows one and hides the
  // other.
  widthRow->addWidget(widthStepper_);
  widthRow->addWidget(autoWidth_);
  body->addLayout(widthRow);
  // Only the flag changes. customWidth is kept while the box is unticked, so ticking it again
  // brings back the last width.
  connect(widthTick_, &QAbstractButton::toggled, this, [this](bool on) {
    values_.hasCustomWidth = on;
    refresh();
  });
  connect(widthStepper_, &NumberStepper::valueChanged, this, [this](double v) {
    values_.customWidth = v;
    refresh();
  });

  // 7. Preview.
  body->addSpacing(4);
  body->addWidget(new ThemedLabel(QStringLiteral("排版预览"), m.previewCaption, TextRole::Caption));
  preview_ = new ParagraphPreview;
  auto* box = new PreviewBox(preview_);
  // PreviewBox is local to this source file, so the class keeps a callable instead of a typed
  // pointer. The box is a child of the form, which keeps the captured pointer valid while the
  // form's controls exist.
  fitPreview_ = [box] { box->fit(); };
  body->addWidget(new PreviewPanel(box));

  // Actions.
  actionRow_ = new QWidget;
  auto* actions = new QHBoxLayout(actionRow_);
  actions->setContentsMargins(0, 0, 0, 0);
  actions->setSpacing(10);
  reset_ = new TextButton(QStringLiteral("恢复默认"));
  // Copied into both button callbacks. An empty close_ is allowed and makes the buttons do
  // nothing.
  auto finish = [this](std::optional<ParagraphSettingsResult> r) {
    if (close_) close_(std::move(r));
  };
  cancel_ = new kit::AppGlassDialogAction(QStringLiteral("取消"), [finish] { finish(std::nullopt); });
  // values_ is read through this at the click, so the result holds the latest edits and not the
  // state at construction.
  apply_ = new kit::AppGlassDialogAction(QStringLiteral("应用"), [this, finish] { finish(values_.result()); }, true);
  for (QAbstractButton* b : {cancel_, apply_}) {
    b->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    b->setMinimumWidth(88);
  }
  actions->addWidget(reset_);
  actions->addStretch(1);
  actions->addWidget(cancel_);
  actions->addWidget(apply_);
  connect(reset_, &QAbstractButton::clicked, this, &ParagraphSettingsDialog::resetToDefault);

  // Must come last, as it dereferences the controls built above. It also sets what they were not
  // given: the tick, the visible half of the width row and the preview text.
  refresh();
}

// Resets the working copy only; nothing reaches the caller until apply is pressed. node_ is
// untouched, so the preview keeps the node's text and font.
void ParagraphSettingsDialog::resetToDefault() {
  values_ = ParagraphSettingsValues();
  refresh();
}

// Writes the working copy into the controls regardless of which one changed. A new control needs a
// line here, and its setter must not call back into refresh().
void ParagraphSettingsDialog::refresh() {
  alignFace_->setText(alignLabel(values_.textAlign));
  align_->setValue(values_.textAlign);
  direction_->setValue(values_.textDirection);
  indentFace_->setText(firstLineIndentFace(values_.firstLineIndent));
  indent_->setValue(values_.firstLineIndent);
  lineHeightFace_->setText(lineHeightFace(values_.lineHeight));
  lineHeight_->setValue(values_.lineHeight);
  lineStepper_->setValue(values_.lineHeight);
  letterSpacingFace_->setText(letterSpacingFace(values_.letterSpacing));
  letterSpacing_->setValue(values_.letterSpacing);
  {
    // setChecked() emits toggled when the state changes, and that handler calls refresh(). Without
    // the blocker a reset that changes the tick would start a second refresh inside this one.
    const QSignalBlocker quiet(widthTick_);
    widthTick_->setChecked(values_.hasCustomWidth);
  }
  widthStepper_->setValue(values_.customWidth);
  widthStepper_->setVisible(values_.hasCustomWidth);
  autoWidth_->setVisible(!values_.hasCustomWidth);
  // The indent goes in through the text, since the preview's layout uses spacing, alignment and
  // direction but not firstLineIndent.
  preview_->setContent(paragraphPreviewText(node_.text, values_.firstLineIndent), node_, values_);
  // Has to follow setContent(), because the height is measured from the new text and values.
  if (fitPreview_) fitPreview_();
  // A new label can change a face's width. The widget that holds the face is told too, so that the
  // row makes room for it.
  for (QWidget* face : {static_cast<QWidget*>(alignFace_), static_cast<QWidget*>(indentFace_),
                        static_cast<QWidget*>(lineHeightFace_), static_cast<QWidget*>(letterSpacingFace_)})
    face->parentWidget()->updateGeometry();
}

// The order is alignment, indent, line height, letter spacing. The direction has no face and is
// left out.
QStringList ParagraphSettingsDialog::faceTexts() const {
  return {alignFace_->text(), indentFace_->text(), lineHeightFace_->text(), letterSpacingFace_->text()};
}

// The builder captures copies of the node and the count, so it does not depend on the caller's
// reference. The form's callback keeps a plain pointer to the route, which must outlive the form.
kit::GlassDialogRoute* openParagraphSettingsDialog(QWidget* context, const ParagraphDialogNode& node, int topicCount) {
  return kit::openAppGlassDialog(context, [node, topicCount](kit::GlassDialogRoute& route) -> QWidget* {
    kit::GlassDialogRoute* r = &route;
    auto* dialog = new ParagraphSettingsDialog(node, topicCount, [r](std::optional<ParagraphSettingsResult> result) {
      // Cancel closes the route with no value; apply wraps the result in a QVariant, which
      // showParagraphSettingsDialog() unwraps.
      r->close(result ? std::optional<QVariant>(QVariant::fromValue(*result)) : std::nullopt);
    });
    return new kit::AppGlassAlertDialog(dialog->title(), dialog, {dialog->actionRow()});
  });
}

// The node is taken by value so that the coroutine owns it across the wait. Returns nullopt if no
// dialog could be opened.
base::Task<std::optional<ParagraphSettingsResult>> showParagraphSettingsDialog(QWidget* context,
                                                                              ParagraphDialogNode node, int topicCount) {
  kit::GlassDialogRoute* route = openParagraphSettingsDialog(context, node, topicCount);
  if (!route) co_return std::nullopt;
  const std::optional<QVariant> answer = co_await route->result();
  // An answer that is absent or of another type counts as a cancel, so the caller has a single
  // case for "nothing to apply".
  if (!answer || !answer->canConvert<ParagraphSettingsResult>()) co_return std::nullopt;
  co_return answer->value<ParagraphSettingsResult>();
}

}  // namespace hz::richtext

#include "moc_paragraph_settings_dialog.cpp"
