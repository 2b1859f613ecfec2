/*
 * Builds the chat's input area and keeps its widgets in step with the typed text, the pending
 * files and the active skill. A text edit refreshes the send button and the field height, and a
 * change of the file list rebuilds the tile strip before attachmentsChanged goes out. Clicks, and
 * Backspace in an empty input, leave that state alone and emit a command id; the new state comes
 * back through setters such as setActiveSkill. ComposerBox takes drags and drops, hands the paths
 * to its owner through addDropped, and paints its frame from an animated value between 0 and 1.
 */
#include "assistant/page_ui/composer.h"

#include "kit/core/app_colors.h"
#include "kit/core/kit_style.h"
#include "kit/ui/box_look.h"
#include "kit/ui/kit_paint.h"
#include "kit/ui/painted_widget.h"
#include "kit/ui/widget_style.h"

#include <QAbstractTextDocumentLayout>
#include <QDragEnterEvent>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QImageReader>
#include <QKeyEvent>
#include <QLabel>
#include <QMimeData>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QTextBlock>
#include <QToolButton>
#include <QUrl>
#include <QVariantAnimation>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace hz::assistant {

namespace {

// Side of the square picture area. pendingTile adds 4 pixels each way so the remove badge can
// overhang the face at the top right.
constexpr int kTile = 46;
constexpr double kInputFontPx = 15;

// Keeps the URLs that name a local file, in drag order. A null mime object or one without URLs
// gives an empty list, which the drag handlers read as "not for us". A drag holding a web link and
// one file yields one path.
QStringList localPathsOf(const QMimeData* mime) {
  QStringList paths;
  if (!mime || !mime->hasUrls()) return paths;
  for (const QUrl& url : mime->urls()) {
    if (url.isLocalFile() && !url.toLocalFile().isEmpty()) paths << url.toLocalFile();
  }
  return paths;
}

// A pending file: its picture or a file glyph over its extension, with a remove badge.
QWidget* pendingTile(Composer* owner, const QString& path, int index, QWidget* parent) {
  // The index is fixed when the tile is made, so a tile is valid only until the list changes.
  // rebuildStrip therefore remakes all tiles after a change, or a badge would ask for the removal
  // of the wrong file.
  auto* tile = new QWidget(parent);
  tile->setObjectName(QStringLiteral("pendingAttachment"));
  tile->setProperty("path", path);
  tile->setFixedSize(kTile + 4, kTile + 4);
  tile->setToolTip(kit::plainToolTip(QFileInfo(path).fileName()));
  auto* face = new QLabel(tile);
  face->setGeometry(0, 4, kTile, kTile);
  face->setAlignment(Qt::AlignCenter);
  const kit::KitColors c = kit::styleFor(owner).colors;
  if (Composer::tileShowsPicture(path)) {
    QImageReader reader(path);
    reader.setAutoTransform(true);
    // Asking the reader for the size first lets it scale while decoding, so a large photo need not
    // be held at full size. Expanding makes the short side 46: 4000 by 3000 becomes 61 by 46. Both
    // sides stay at least 46 when auto-transform turns the picture, which happens after scaling.
    const QSize size = reader.size();
    if (size.isValid()) reader.setScaledSize(size.scaled(kTile, kTile, Qt::KeepAspectRatioByExpanding));
    const QImage image = reader.read();
    if (!image.isNull()) {
      // Cuts the centre square out of the longer side: at 61 by 46 the copy starts at x = 7, y =
      // 0. QImage::copy fills any area outside the image, so negative offsets are allowed.
      const QImage cropped = image.copy((image.width() - kTile) / 2, (image.height() - kTile) / 2, kTile, kTile);
      face->setPixmap(QPixmap::fromImage(cropped));
    } else {
      face->setText(QStringLiteral("🖼"));
    }
    // Set from the file name alone, so it is true even when decoding failed and the face shows the
    // glyph.
    face->setProperty("picture", true);
  } else {
    face->setText(QStringLiteral("📄\n") + Composer::tileExtension(path));
    QFont f = kit::kitFont(10, 600);
    face->setFont(f);
    kit::setTextColor(face, c.textSecondary);
    face->setProperty("picture", false);
  }
  face->setObjectName(QStringLiteral("pendingAttachmentFace"));
  face->setAutoFillBackground(true);
  QPalette pal = face->palette();
  pal.setColor(QPalette::Window, kit::withAlpha(c.primary, 0.08));
  face->setPalette(pal);
  auto* badge = new QToolButton(tile);
  badge->setObjectName(QStringLiteral("pendingAttachmentRemove"));
  badge->setText(QStringLiteral("×"));
  badge->setToolTip(QStringLiteral("移除附件"));
  // Spans x 32 to 50 and y 0 to 18 in the 50-pixel tile, while the face covers 0 to 46 and starts
  // at y = 4.
  badge->setGeometry(kTile - 14, 0, 18, 18);
  badge->setCursor(Qt::PointingHandCursor);
  badge->setAutoRaise(true);
  // Passing owner as the context ends the connection with the composer. The click only asks for
  // the removal; the list changes when removeAttachment is called with this index.
  QObject::connect(badge, &QToolButton::clicked, owner,
                   [owner, index] { Q_EMIT owner->commandRequested(commands::kRemoveAttachment, index); });
  return tile;
}

QWidget* menuEntry(const QString& objectName, const QString& glyph, const QColor& accent, const QString& title,
                   const QString& subtitle, QWidget* parent) {
  // Must stay a QPushButton although the return type is QWidget, because buildAttachmentMenu casts
  // the result back with static_cast.
  auto* button = new QPushButton(parent);
  button->setObjectName(objectName);
  button->setFlat(true);
  button->setCursor(Qt::PointingHandCursor);
  // QPushButton takes its size hint from its own text and icon, not from a layout placed inside
  // it, so without a minimum the entry would be too low for its two text lines.
  button->setMinimumHeight(48);
  auto* row = new QHBoxLayout(button);
  row->setContentsMargins(8, 4, 8, 4);
  row->setSpacing(10);
  auto* icon = new QLabel(glyph, button);
  icon->setFixedSize(32, 32);
  icon->setAlignment(Qt::AlignCenter);
  icon->setAutoFillBackground(true);
  QPalette pal = icon->palette();
  pal.setColor(QPalette::Window, kit::withAlpha(accent, 0.15));
  icon->setPalette(pal);
  // The labels cover most of the button. Letting mouse events through them means a click on the
  // icon or the texts still presses the button.
  icon->setAttribute(Qt::WA_TransparentForMouseEvents);
  row->addWidget(icon);
  auto* texts = new QVBoxLayout;
  texts->setSpacing(0);
  auto* t = new QLabel(title, button);
  t->setFont(kit::kitFont(13.5, 600));
  t->setAttribute(Qt::WA_TransparentForMouseEvents);
  auto* s = new QLabel(subtitle, button);
  s->setFont(kit::kitFont(11));
  kit::setTextColor(s, QColor(0x94, 0xA3, 0xB8));
  s->setAttribute(Qt::WA_TransparentForMouseEvents);
  texts->addWidget(t);
  texts->addWidget(s);
  row->addLayout(texts, 1);
  return button;
}

// The menu card behind its entries.
class AttachmentMenuCard : public kit::PaintedWidget {
 public:
  using PaintedWidget::PaintedWidget;

 protected:
  void paint(QPainter& p, const kit::KitStyle& style) override {
    const kit::KitColors& c = style.colors;
    // Inset by half a pixel because the pen is centred on the path; a 1-pixel outline then lies
    // inside the widget instead of being cut at its edge.
    const QPainterPath path = kit::roundedPath(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 16);
    p.fillPath(path, c.menu.fill);
    p.setPen(QPen(c.menu.border.color, c.menu.border.width));
    p.drawPath(path);
  }
};

}  // namespace

// ---- Composer ----

Composer::Composer(QWidget* parent) : QWidget(parent) {
  // Children are made from top to bottom: menu, box, disclaimer. The textChanged handler uses
  // send_, which is created after the input, so no text may be put into the input until the
  // constructor has made the button.
  setObjectName(QStringLiteral("chatComposer"));
  column_ = new QVBoxLayout(this);
  column_->setContentsMargins(0, 0, 0, 0);
  column_->setSpacing(8);

  attachMenu_ = buildAttachmentMenu();
  attachMenu_->hide();
  column_->addWidget(attachMenu_, 0, Qt::AlignLeft);

  box_ = new ComposerBox(this);
  auto* boxColumn = new QVBoxLayout(box_);
  boxColumn->setContentsMargins(10, 8, 10, 8);
  boxColumn->setSpacing(6);

  // Belongs to the composer but is shown and hidden by ComposerBox::setDragging, which reaches it
  // as a friend. It must exist before the box can receive a drag.
  dragHint_ = new QLabel(QStringLiteral("⇪ 释放文件以添加为对话附件"), box_);
  dragHint_->setObjectName(QStringLiteral("composerDropHint"));
  dragHint_->hide();
  boxColumn->addWidget(dragHint_);

  auto* stripScroll = new QScrollArea(box_);
  stripScroll->setObjectName(QStringLiteral("pendingAttachments"));
  stripScroll->setFrameShape(QFrame::NoFrame);
  stripScroll->setFixedHeight(50 + 4);
  stripScroll->setWidgetResizable(true);
  stripScroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  stripScroll->viewport()->setAutoFillBackground(false);
  strip_ = stripScroll;
  auto* stripBody = new QWidget;
  stripRow_ = new QHBoxLayout(stripBody);
  stripRow_->setContentsMargins(0, 0, 0, 0);
  stripRow_->setSpacing(8);
  stripScroll->setWidget(stripBody);
  stripBody->setAutoFillBackground(false);  // setWidget turns it on
  strip_->hide();
  boxColumn->addWidget(strip_);

  auto* row = new QHBoxLayout;
  row->setSpacing(8);
  plus_ = new QToolButton(box_);
  plus_->setObjectName(QStringLiteral("composerPlus"));
  plus_->setText(QStringLiteral("+"));
  plus_->setToolTip(QStringLiteral("添加附件"));
  plus_->setFixedSize(34, 34);
  plus_->setCursor(Qt::PointingHandCursor);
  {
    kit::BoxLook look;
    look.border = kit::fixedColor(QColor(0xCB, 0xD5, 0xE1));
    look.radius = 17;
    kit::useBoxLook(plus_, look);
    plus_->setFont(kit::kitFont(20));
  }
  // The -1 means that no tile is concerned. The page decides whether the menu opens or closes and
  // answers through setAttachmentMenuOpen.
  connect(plus_, &QToolButton::clicked, this, [this] { Q_EMIT commandRequested(commands::kAttachMenu, -1); });
  row->addWidget(plus_, 0, Qt::AlignBottom);

  skillChip_ = new QToolButton(box_);
  skillChip_->setObjectName(QStringLiteral("activeSkillChip"));
  skillChip_->setToolTip(QStringLiteral("点击移除技能，或输入框为空时按退格键直接删除"));
  skillChip_->setCursor(Qt::PointingHandCursor);
  skillChip_->hide();
  connect(skillChip_, &QToolButton::clicked, this, [this] { Q_EMIT commandRequested(commands::kClearSkill, -1); });
  row->addWidget(skillChip_, 0, Qt::AlignBottom);

  input_ = new QPlainTextEdit(box_);
  input_->setObjectName(QStringLiteral("chatInput"));
  input_->setFrameShape(QFrame::NoFrame);
  input_->setFont(kit::kitFont(kInputFontPx));
  input_->setTabChangesFocus(true);
  input_->setAcceptDrops(false);  // files dropped on the text go to the box
  input_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  input_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  input_->viewport()->setAutoFillBackground(false);
  kit::useBoxLook(input_, kit::BoxLook{});
  input_->installEventFilter(this);
  connect(input_, &QPlainTextEdit::textChanged, this, [this] {
    updateSendLook();
    updateInputHeight();
    Q_EMIT textChanged();
  });
  // Wrapping can change the number of lines without any edit, for instance when the field gets
  // narrower. textChanged does not fire then, so the height also follows the layout's own size
  // signal.
  connect(input_->document()->documentLayout(), &QAbstractTextDocumentLayout::documentSizeChanged, this,
          [this] { updateInputHeight(); });
  row->addWidget(input_, 1);

  sourceCount_ = new QLabel(box_);
  sourceCount_->setObjectName(QStringLiteral("composerSourceCount"));
  sourceCount_->setFont(kit::kitFont(12));
  sourceCount_->hide();
  row->addWidget(sourceCount_, 0, Qt::AlignBottom);

  send_ = new QPushButton(QStringLiteral("↑"), box_);
  send_->setObjectName(QStringLiteral("chatSend"));
  send_->setFixedSize(36, 36);
  send_->setCursor(Qt::PointingHandCursor);
  connect(send_, &QPushButton::clicked, this, [this] {
    if (canSend()) Q_EMIT commandRequested(commands::kSend, -1);
  });
  row->addWidget(send_, 0, Qt::AlignBottom);
  boxColumn->addLayout(row);
  column_->addWidget(box_);

  disclaimer_ = new QLabel(disclaimerText(), this);
  disclaimer_->setObjectName(QStringLiteral("composerDisclaimer"));
  disclaimer_->setAlignment(Qt::AlignCenter);
  disclaimer_->setWordWrap(true);
  disclaimer_->setFont(kit::kitFont(11));
  // Slate 400 reads only on the dark card; the light theme takes slate 500.
  kit::followTextColor(disclaimer_, [](const kit::KitStyle& st) {
    return st.colors.dark ? QColor(0x94, 0xA3, 0xB8) : QColor(0x64, 0x74, 0x8B);
  });
  column_->addWidget(disclaimer_);

  // First sync of what the handlers otherwise maintain: the empty input gives a disabled send
  // button and a field one line high.
  input_->setPlaceholderText(hintFor(skill_));
  updateSendLook();
  updateInputHeight();
}

QString Composer::hintFor(const std::optional<ComposerSkill>& skill) {
  return skill ? QStringLiteral("输入关于") + skill->name + QStringLiteral("的问题...")
               : QStringLiteral("提问或键入 @ 选择 Skill 流程...");
}

// The match is case-sensitive: "scan.png" gets a preview, while "scan.PNG" gets the file glyph
// with "PNG" under it.
bool Composer::tileShowsPicture(const QString& path) {
  return path.endsWith(QLatin1String(".jpg")) || path.endsWith(QLatin1String(".jpeg")) ||
         path.endsWith(QLatin1String(".png"));
}

QString Composer::tileExtension(const QString& path) {
  // Cutting to the file name first keeps a dot in a folder name from counting.
  // "/a.b/report.tar.gz" gives "GZ", "/a.b/README" gives an empty string.
  const QString name = path.section(QLatin1Char('/'), -1);
  const int dot = name.lastIndexOf(QLatin1Char('.'));
  return dot < 0 ? QString() : name.mid(dot + 1).toUpper();
}

QString Composer::text() const { return input_->toPlainText(); }

void Composer::setText(const QString& text) {
  // Setting equal text would reset the cursor and the undo history and emit textChanged for
  // nothing. The page writes here from chat signals, so the user's cursor stays put when nothing
  // differs.
  if (input_->toPlainText() == text) return;
  input_->setPlainText(text);
  // setPlainText leaves the cursor at the start; moving it to the end lets the user type on after
  // the inserted text.
  QTextCursor cursor = input_->textCursor();
  cursor.movePosition(QTextCursor::End);
  input_->setTextCursor(cursor);
}

bool Composer::canSend() const { return !input_->toPlainText().trimmed().isEmpty(); }

void Composer::setAttachments(const QStringList& paths) {
  // This comparison ends the round trip with the page: attachmentsChanged makes the page update
  // the chat, and the page's sync then calls back here with the same list. Order counts, so the
  // same paths in another order rebuild the strip.
  if (paths == attachments_) return;
  attachments_ = paths;
  rebuildStrip();
  Q_EMIT attachmentsChanged();
}

void Composer::addPicked(const QString& path) {
  // The same path may end up in the list twice. That is why tiles are removed by index and not by
  // path.
  attachments_ << path;
  rebuildStrip();
  Q_EMIT attachmentsChanged();
}

int Composer::addDropped(const QStringList& paths) {
  int added = 0;
  for (const QString& p : paths) {
    // The list grows during the loop, so a path repeated within one drop is also added once. With
    // a.pdf pending, dropping a.pdf, b.pdf and b.pdf returns 1.
    if (attachments_.contains(p)) continue;
    attachments_ << p;
    ++added;
  }
  // One rebuild and one signal cover the whole drop, and a drop with nothing new causes neither.
  if (added > 0) {
    rebuildStrip();
    Q_EMIT attachmentsChanged();
  }
  return added;
}

void Composer::removeAttachment(int index) {
  // Accepts any number, since the index arrives through the page's command and may no longer match
  // a tile.
  if (index < 0 || index >= attachments_.size()) return;
  attachments_.removeAt(index);
  rebuildStrip();
  Q_EMIT attachmentsChanged();
}

void Composer::rebuildStrip() {
  // takeAt hands the layout item to the caller, so the item is deleted here. The final stretch is
  // an item without a widget, hence the null check.
  while (QLayoutItem* item = stripRow_->takeAt(0)) {
    if (QWidget* w = item->widget()) {
      // The badge that asked for this may still be emitting.
      w->hide();
      // Deletion waits for the event loop, so the old tile is hidden first; otherwise it would
      // stay on screen beside the new ones until then.
      w->deleteLater();
    }
    delete item;
  }
  for (int i = 0; i < attachments_.size(); ++i) stripRow_->addWidget(pendingTile(this, attachments_[i], i, strip_));
  // Pushes the tiles to the left, and must be added again because the loop above removed it with
  // everything else.
  stripRow_->addStretch(1);
  strip_->setVisible(!attachments_.isEmpty());
}

void Composer::setActiveSkill(std::optional<ComposerSkill> skill) {
  // The chip and the placeholder both derive from skill_, so it is stored first. An empty optional
  // hides the chip and brings back the general hint.
  skill_ = std::move(skill);
  updateSkillChip();
  input_->setPlaceholderText(hintFor(skill_));
}

void Composer::updateSkillChip() {
  if (!skill_) {
    skillChip_->hide();
    return;
  }
  skillChip_->setText(skill_->icon + QLatin1Char(' ') + skill_->name + QStringLiteral("  ×"));
  kit::useTintedChip(skillChip_, kit::fixedColor(QColor(0x7C, 0x3A, 0xED)), 12, QMargins(8, 4, 8, 4));
  skillChip_->show();
}

void Composer::setSourceCount(int count) {
  sourceCount_->setVisible(count > 0);
  sourceCount_->setText(QString::number(count) + QStringLiteral(" 个来源"));
}

// Asks for the explicit hidden flag, not isVisible(), which would report the menu as closed
// whenever the composer itself is not on screen.
bool Composer::isAttachmentMenuOpen() const { return !attachMenu_->isHidden(); }

void Composer::setAttachmentMenuOpen(bool open) {
  // Setting the current state again emits nothing, so listeners hear real changes only.
  if (open == isAttachmentMenuOpen()) return;
  attachMenu_->setVisible(open);
  Q_EMIT attachmentMenuToggled(open);
}

bool Composer::isDraggingFiles() const { return box_->isDragging(); }

void Composer::setMentionPopup(QWidget* popup) {
  if (mentionPopup_ == popup) return;
  // The old popup is taken out of the layout and hidden but not deleted; it remains a child of its
  // parent. mentionPopup_ is a QPointer, so a popup destroyed elsewhere reads as null here.
  if (mentionPopup_) {
    column_->removeWidget(mentionPopup_);
    mentionPopup_->hide();
  }
  mentionPopup_ = popup;
  if (popup) {
    popup->setParent(this);
    column_->insertWidget(0, popup);  // above the menu and the box
    // setParent hides a widget, so the popup has to be shown again after moving in.
    popup->show();
  }
}

QWidget* Composer::buildAttachmentMenu() {
  auto* card = new AttachmentMenuCard(this);
  card->setObjectName(QStringLiteral("attachmentMenu"));
  card->setFixedWidth(195);
  auto* v = new QVBoxLayout(card);
  v->setContentsMargins(6, 6, 6, 6);
  v->setSpacing(2);
  struct Entry {
    const char* name;
    const char* glyph;
    QColor accent;
    const char* title;
    const char* subtitle;
    const QString& command;
  };
  const Entry entries[] = {
      {"attachAlbum", "🖼", QColor(0x3B, 0x82, 0xF6), "从相册选择", "图片识别与病案阅片", commands::kPickAlbum},
      {"attachCamera", "📷", QColor(0x10, 0xB9, 0x81), "拍摄照片", "拍照提取课本/化验单", commands::kPickCamera},
      {"attachDocument", "📄", QColor(0xF5, 0x9E, 0x0B), "上传文档/课件", "PDF / Word / PPTX / TXT", commands::kPickDocument},
  };
  for (const Entry& e : entries) {
    auto* button = static_cast<QPushButton*>(menuEntry(QString::fromLatin1(e.name), QString::fromUtf8(e.glyph), e.accent,
                                                       QString::fromUtf8(e.title), QString::fromUtf8(e.subtitle), card));
    // The lambda outlives the entries array, so it captures its own copy of the id instead of the
    // reference held in the entry.
    const QString id = e.command;
    connect(button, &QPushButton::clicked, this, [this, id] { Q_EMIT commandRequested(id, -1); });
    v->addWidget(button);
  }
  return card;
}

void Composer::updateInputHeight() {
  // One to four lines; taller text scrolls.
  // The plain-text layout measures its height in lines.
  const QFontMetricsF fm(input_->font());
  const double line = fm.lineSpacing();
  // An empty document still counts one line. With three lines, a line spacing of 18.4 and a
  // document margin of 4, the height is ceil(55.2) + 8 = 64 plus the contents margins; ten lines
  // are clamped to 4.
  const int lines =
      std::clamp(static_cast<int>(std::ceil(input_->document()->documentLayout()->documentSize().height())), 1, 4);
  const int margins = static_cast<int>(input_->document()->documentMargin() * 2) + input_->contentsMargins().top() +
                      input_->contentsMargins().bottom();
  const int h = static_cast<int>(std::ceil(lines * line)) + margins;
  // Past four lines the text scrolls.
  input_->setVerticalScrollBarPolicy(input_->document()->documentLayout()->documentSize().height() > 4
                                         ? Qt::ScrollBarAsNeeded
                                         : Qt::ScrollBarAlwaysOff);
  // One edit can arrive here through both textChanged and documentSizeChanged. Skipping an
  // unchanged height avoids another layout pass, and checking the minimum as well makes sure the
  // height has really been fixed once.
  if (input_->height() != h || input_->minimumHeight() != h) input_->setFixedHeight(h);
}

void Composer::updateSendLook() {
  const bool on = canSend();
  send_->setEnabled(on);
  // Made again only when the button turns on or off: this runs at every keystroke.
  const QVariant shown = send_->property("hzSendOn");
  if (shown.isValid() && shown.toBool() == on) return;
  send_->setProperty("hzSendOn", on);
  kit::BoxLook look;
  look.text = kit::fixedColor(Qt::white);
  look.radius = 18;
  if (on) {
    look.fill = [](const kit::KitStyle& st) { return st.colors.primary; };
    look.fillEnd = [](const kit::KitStyle& st) { return st.colors.primarySecond; };
  } else {
    look.fill = kit::fixedColor(QColor(0xCB, 0xD5, 0xE1));
  }
  kit::useBoxLook(send_, look);
  send_->setFont(kit::kitFont(18, 700));
}

bool Composer::eventFilter(QObject* watched, QEvent* e) {
  if (watched == input_ && e->type() == QEvent::KeyPress) {
    auto* key = static_cast<QKeyEvent*>(e);
    // The handler comes first so that an open popup can take keys such as the arrows or Enter
    // before the text field sees them. Returning true stops the event there.
    if (keyHandler_ && keyHandler_(key)) return true;
    // Tests the raw text, not the trimmed one: with a single space typed, Backspace deletes the
    // space and the skill stays. skill_ is not changed here, only the command is requested.
    if (key->key() == Qt::Key_Backspace && input_->toPlainText().isEmpty() && skill_) {
      Q_EMIT commandRequested(commands::kClearSkill, -1);
      return true;
    }
    // Enter stays a line break (the input's own handling); sending is the button's.
  }
  return QWidget::eventFilter(watched, e);
}

// ---- The box ----

ComposerBox::ComposerBox(Composer* owner) : QFrame(owner), owner_(owner) {
  setObjectName(QStringLiteral("composerBox"));
  setAcceptDrops(true);
  lookAnimation_ = new QVariantAnimation(this);
  lookAnimation_->setDuration(200);
  // The animation writes look_ and repaints; paintEvent reads nothing else about the drag, so the
  // frame can lag behind dragging_ by up to the 200 ms duration.
  connect(lookAnimation_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
    look_ = v.toDouble();
    update();
  });
}

void ComposerBox::setDragging(bool dragging) {
  // Repeated calls with the same state must not restart the fade.
  if (dragging_ == dragging) return;
  dragging_ = dragging;
  owner_->dragHint_->setVisible(dragging);
  lookAnimation_->stop();
  // Starts from the value now on screen, not from 0 or 1, so a drag that leaves halfway fades back
  // without a jump.
  lookAnimation_->setStartValue(look_);
  lookAnimation_->setEndValue(dragging ? 1.0 : 0.0);
  lookAnimation_->start();
}

void ComposerBox::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const kit::KitColors c = kit::styleFor(this).colors;
  // The outline grows from 1 to 2 pixels, and the path is inset by half of it to keep it inside
  // the widget. At look_ = 0.5 the border is 1.5, the inset 0.75 and the tint's alpha 0.04.
  const double border = 1.0 + look_;
  const QPainterPath path = kit::roundedPath(QRectF(rect()).adjusted(border / 2, border / 2, -border / 2, -border / 2), 24);
  p.fillPath(path, c.card);
  if (look_ > 0) p.fillPath(path, kit::withAlpha(c.primary, 0.08 * look_));
  p.setPen(QPen(kit::AppColors::lerp(c.field.border.color, c.primary, look_), border));
  p.drawPath(path);
}

void ComposerBox::dragEnterEvent(QDragEnterEvent* e) {
  // Returns without accepting when no local file is in the drag, so dragged text or web links
  // neither show the hint nor start the fade.
  if (localPathsOf(e->mimeData()).isEmpty()) return;
  e->acceptProposedAction();
  setDragging(true);
}

void ComposerBox::dragMoveEvent(QDragMoveEvent* e) {
  if (!localPathsOf(e->mimeData()).isEmpty()) e->acceptProposedAction();
}

void ComposerBox::dragLeaveEvent(QDragLeaveEvent*) { setDragging(false); }

void ComposerBox::dropEvent(QDropEvent* e) {
  // Qt sends no leave event after a drop, so the drag look has to end here, before the early
  // return for a drop without files.
  setDragging(false);
  const QStringList paths = localPathsOf(e->mimeData());
  if (paths.isEmpty()) return;
  e->acceptProposedAction();
  // addDropped emits attachmentsChanged before it returns, so listeners of filesDropped already
  // find the new files in the list. The count covers files added, not files dropped.
  const int added = owner_->addDropped(paths);
  if (added > 0) Q_EMIT owner_->filesDropped(added);
}

}  // namespace hz::assistant
