/*
 * Settles which medical subject a document belongs to before an import goes on. A preset found in
 * the list of choices skips recognition; otherwise a progress dialog with the spinner stays up
 * while the classifier is awaited. Both ways lead to one confirmation dialog, where a dropdown can
 * change the subject and the confirm action closes the route with the dropdown's current value.
 * That value travels back through the route's awaited result, and an empty result means no import.
 */
#include "ai/ui/specialty_confirm_dialog.h"

#include "kit/ui/glass_dialog.h"
#include "kit/ui/glass_dropdown.h"
#include "kit/ui/kit_paint.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QVBoxLayout>

namespace hz::ai {

// Built entirely from the kit.
using namespace hz::kit;

GlassSpinner::GlassSpinner(QWidget* parent) : QWidget(parent) {
  setFixedSize(22, 22);
  startTimer(16);
}

void GlassSpinner::timerEvent(QTimerEvent*) {
  // One step is 6 degrees per 16 ms tick, so a full turn takes 60 ticks, about a second. The
  // modulo keeps the angle in 0 to 354.
  angle_ = (angle_ + 6) % 360;
  update();
}

void GlassSpinner::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(colorsFor(this).primary(), 2.4, Qt::SolidLine, Qt::RoundCap));
  // The 1.2 inset is half the 2.4 pen width, so the stroke just fits the 22 px widget (22 - 2.4 =
  // 19.6). Qt counts arc angles in sixteenths of a degree, counter-clockwise; the negated start
  // makes the arc turn clockwise, and the 270 degree span leaves a quarter open.
  p.drawArc(QRectF(1.2, 1.2, 19.6, 19.6), -angle_ * 16, 270 * 16);
}

namespace {

QLabel* textLine(const QString& text, const FontSpec& font, const QColor& color) {
  auto* l = new QLabel(text);
  // Plain text keeps a subject name with angle brackets or ampersands from being read as markup.
  l->setTextFormat(Qt::PlainText);
  l->setWordWrap(true);
  l->setFont(kitFont(font));
  QPalette pal = l->palette();
  pal.setColor(QPalette::WindowText, color);
  l->setPalette(pal);
  return l;
}

// The confirmation's trigger: school icon, the pending choice, expand arrow.
class SpecialtyTrigger : public QWidget {
 public:
  explicit SpecialtyTrigger(QString text) : text_(std::move(text)) { setMinimumHeight(44); }
  void setText(const QString& t) {
    text_ = t;
    update();
  }
  QSize sizeHint() const override { return QSize(380, 44); }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor primary = colorsFor(this).primary();
    // The half-pixel inset centres the 1 px border on whole pixels, so it is drawn sharp and not
    // cut at the edge.
    const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    p.setPen(QPen(withAlpha(primary, 0.35), 1));
    p.setBrush(withAlpha(primary, 0.1));
    p.drawRoundedRect(r, 10, 10);
    const QRectF inner = QRectF(rect()).adjusted(14, 10, -14, -10);
    paintKitIcon(p, KitIcon::School, QRectF(inner.left(), inner.center().y() - 9, 18, 18), primary);
    p.setFont(kitFont(15, 600));
    p.setPen(styleFor(this).colors.text);
    // Leaves 18 px of icon plus an 8 px gap on the left, and 20 px of arrow plus 8 px on the
    // right. At the full width of 380 the inner area is 352, so the text gets 298 before it is
    // elided.
    const QRectF textRect(inner.left() + 26, inner.top(), inner.width() - 26 - 28, inner.height());
    p.drawText(textRect, Qt::AlignVCenter | Qt::AlignLeft,
               QFontMetrics(p.font()).elidedText(text_, Qt::ElideRight, static_cast<int>(textRect.width())));
    paintKitIcon(p, KitIcon::ExpandMore, QRectF(inner.right() - 20, inner.center().y() - 10, 20, 20), primary);
  }

 private:
  QString text_;
};

QWidget* progressContent(const KitStyle& style) {
  auto* w = new QWidget;
  auto* row = new QHBoxLayout(w);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(14);
  row->addWidget(new GlassSpinner, 0, Qt::AlignTop);
  row->addWidget(textLine(QStringLiteral("正在根据文档内容识别所属学科，请稍候，识别完成后需要您确认分类。"), style.fonts.body,
                          style.colors.textSecondary),
                 1);
  return w;
}

}  // namespace

base::Task<std::optional<QString>> confirmImportSpecialty(QWidget* contextWidget, QString documentText,
                                                          std::optional<QString> preset,
                                                          SpecialtyClassifier classifier) {
  // The coroutine suspends while dialogs are up, and the widget may be deleted meanwhile. The
  // guarded pointer turns null then, so it is tested again after the classifier's wait.
  QPointer<QWidget> context(contextWidget);
  if (!context) co_return std::nullopt;
  const QStringList choices = specialtyChoices();
  QString detected;
  // A preset that is not in the list counts as no preset and goes through recognition.
  const bool fromPreset = preset && choices.contains(*preset);
  if (fromPreset) {
    detected = *preset;
  } else {
    const KitStyle style = styleFor(context);
    QPointer<GlassDialogRoute> progress = openAppGlassDialog(
        context,
        [style](GlassDialogRoute&) -> QWidget* {
          return new AppGlassAlertDialog(QStringLiteral("正在识别学科分类"), progressContent(style), {});
        },
        false);
    detected = co_await classifySpecialty(std::move(classifier), documentText);
    // The progress route may already be gone when the classifier answers, so it is closed through
    // a guarded pointer.
    if (progress) progress->close();
    // An answer outside the list falls back to general medicine, so the dropdown below starts on
    // one of its own items.
    if (!choices.contains(detected)) detected = kGeneralMedicine;
  }
  if (!context) co_return std::nullopt;

  const KitStyle style = styleFor(context);
  GlassDialogRoute* route = openAppGlassDialog(
      context,
      [&](GlassDialogRoute& r) -> QWidget* {
        auto* content = new QWidget;
        content->setObjectName(QStringLiteral("SpecialtyConfirmContent"));
        content->setFixedWidth(380);
        auto* col = new QVBoxLayout(content);
        col->setContentsMargins(0, 0, 0, 0);
        col->setSpacing(0);
        // The wording tells the user where the subject came from: the current subject's preset or
        // the recognition.
        const QString first = fromPreset && *preset == detected
                                  ? QStringLiteral("将按所在科目「%1」生成知识树，并据此匹配课本骨架和教材资料。").arg(detected)
                                  : QStringLiteral("AI 识别该文档属于「%1」，将据此匹配课本骨架和教材资料。").arg(detected);
        auto* firstLine = textLine(first, style.fonts.body, style.colors.textSecondary);
        firstLine->setObjectName(QStringLiteral("specialtyFirstLine"));
        col->addWidget(firstLine);
        col->addSpacing(6);
        col->addWidget(textLine(QStringLiteral("分类正确请点「继续」；不对可以在下面改成正确的学科再继续。"), style.fonts.caption,
                                style.colors.textCaption));
        col->addSpacing(14);

        QList<GlassDropdownItem> items;
        for (const QString& name : choices) items << GlassDropdownItem{name, name, std::nullopt, std::nullopt, std::nullopt};
        auto* trigger = new SpecialtyTrigger(detected);
        GlassDropdownOptions opts;
        opts.menuWidth = 160;
        opts.itemHeight = 32;
        opts.matchButtonWidth = true;
        opts.maxMenuHeight = 320;
        auto* dropdown = new GlassDropdownButton(items, detected, trigger, std::nullopt, opts);
        dropdown->setObjectName(QStringLiteral("specialtyDropdown"));
        col->addWidget(dropdown);

        auto* route = &r;
        // Closing without a value leaves the awaited result empty, which the caller receives as
        // nullopt.
        auto* cancel = new AppGlassDialogAction(QStringLiteral("取消"), [route] { route->close(std::nullopt); });
        auto* confirm = new AppGlassDialogAction(QStringLiteral("继续"), {}, true);
        confirm->setObjectName(QStringLiteral("specialtyConfirm"));
        confirm->setEnabled(true);
        // The value is read at the click, not when the dialog is built, so the latest pick is the
        // one returned. With the route as context object the connection ends when the route is
        // destroyed.
        QObject::connect(confirm, &QAbstractButton::clicked, route, [route, dropdown] {
          route->close(QVariant(dropdown->value().toString()));
        });
        // Stores the pick in the dropdown, where the confirm action reads it, then brings the
        // trigger and the button label in line. With A detected, picking B labels the button as a
        // change to B; picking A again restores the plain label.
        QObject::connect(dropdown, &GlassDropdownButton::changed, confirm, [dropdown, trigger, confirm, detected](const QVariant& v) {
          dropdown->setValue(v);
          const QString choice = v.toString();
          trigger->setText(choice);
          confirm->setText(choice == detected ? QStringLiteral("继续") : QStringLiteral("改为「%1」并继续").arg(choice));
          confirm->update();
        });
        return new AppGlassAlertDialog(QStringLiteral("请确认学科分类"), content, {cancel, confirm});
      },
      false);
  const std::optional<QVariant> answer = co_await route->result();
  if (!answer) co_return std::nullopt;
  co_return answer->toString();
}

}  // namespace hz::ai

#include "moc_specialty_confirm_dialog.cpp"
