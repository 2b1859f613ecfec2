/*
 * Shows a glass dialog with a forward and a reverse tile and hands the choice back to the awaiting
 * caller. The builder given to showAppGlassDialog makes the widgets. A tile closes the route with
 * the name of its direction in a QVariant, while cancel closes it with no value. When the wait
 * ends, the coroutine turns the name back into a ReviewDirection or returns nothing.
 */
#include "flashcards/ui/review_direction.h"

#include "kit/ui/widget_style.h"
#include "kit/ui/box_look.h"
#include "kit/ui/glass_dialog.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace hz::flashcards {

namespace {

// The tile is made without a parent: the layout it is added to hands it to that layout's widget,
// which then deletes it. It is also the context of the click connection, so onTap goes away with
// it.
QPushButton* directionTile(const QString& name, const QColor& colour, const QString& arrow, const QString& heading,
                           const QString& tag, const QString& detail, std::function<void()> onTap) {
  auto* tile = new QPushButton(arrow + QStringLiteral("  ") + heading + QStringLiteral("  「") + tag +
                               QStringLiteral("」\n") + detail);
  tile->setObjectName(name);
  tile->setFocusPolicy(Qt::NoFocus);
  tile->setCursor(Qt::PointingHandCursor);
  tile->setMinimumHeight(84);
  kit::BoxLook look;
  look.textLeft = true;
  look.padding = QMargins(14, 10, 14, 10);
  look.radius = 14;
  look.border = kit::fixedColor(colour);
  // The same hue at about a tenth of full opacity (26 of 255) leaves a faint tint inside the
  // border, and the text takes a shade darkened by a factor of 1.3 to stand out on it.
  look.fill = kit::fixedColor(kit::withAlpha(colour, 26 / 255.0));
  look.text = kit::fixedColor(colour.darker(130));
  kit::useBoxLook(tile, look);
  QObject::connect(tile, &QPushButton::clicked, tile, std::move(onTap));
  return tile;
}

}  // namespace

base::Task<std::optional<ReviewDirection>> showFlashcardDirectionDialog(QWidget* context, QString title) {
  // Held by name: GCC 12 destroys a capturing temporary of a co_await expression twice.
  kit::GlassDialogBuilder builder = [title](kit::GlassDialogRoute& route) {
    // The button callbacks keep this pointer, so the route has to outlive the dialog's buttons.
    auto* r = &route;
    auto* head = new QWidget;
    auto* headRow = new QHBoxLayout(head);
    headRow->setContentsMargins(0, 0, 0, 0);
    auto* icon = new QLabel(QStringLiteral("⇄"));
    icon->setAlignment(Qt::AlignCenter);
    icon->setFixedSize(32, 32);
    kit::BoxLook iconLook;
    iconLook.fill = kit::fixedColor(QColor(0x3B, 0x82, 0xF6));
    iconLook.text = kit::fixedColor(Qt::white);
    iconLook.radius = 16;
    kit::useBoxLook(icon, iconLook);
    kit::setFontWeight(icon, QFont::DemiBold);
    auto* text = new QLabel(title);
    text->setObjectName(QStringLiteral("directionTitle"));
    text->setWordWrap(true);
    QFont f = text->font();
    f.setBold(true);
    f.setPixelSize(17);
    text->setFont(f);
    headRow->addWidget(icon);
    headRow->addWidget(text, 1);

    auto* body = new QWidget;
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    auto* intro = new QLabel(QStringLiteral("检测到待复习内容中包含双向互考卡（<=>），请选择本次复习考向模式："));
    intro->setTextFormat(Qt::PlainText);
    intro->setWordWrap(true);
    column->addWidget(intro);
    column->addWidget(directionTile(QStringLiteral("directionForward"), QColor(0x10B981), QStringLiteral("➔"),
                                    QStringLiteral("正向复习"), QStringLiteral("遮挡后方"),
                                    QStringLiteral("看符号前方文字 ➔ 遮挡回忆后方文字\n例如：看【英文单词】回忆【中文释义】"),
                                    [r] { r->close(QVariant(directionName(ReviewDirection::forward))); }));
    column->addWidget(directionTile(QStringLiteral("directionReverse"), QColor(0x8B5CF6), QStringLiteral("⬅"),
                                    QStringLiteral("反向复习"), QStringLiteral("遮挡前方"),
                                    QStringLiteral("看符号后方文字 ➔ 遮挡回忆前方文字\n例如：看【中文释义】回忆【英文单词】"),
                                    [r] { r->close(QVariant(directionName(ReviewDirection::reverse))); }));
    auto* cancel = new kit::AppGlassDialogAction(QStringLiteral("取消"), [r] { r->close(); });
    cancel->setObjectName(QStringLiteral("directionCancel"));
    return new kit::AppGlassAlertDialog(head, body, QList<QWidget*>{cancel});
  };
  const auto answer = co_await kit::showAppGlassDialog(context, std::move(builder));
  // Cancelling leaves no text in the answer, so it ends here as nullopt; a tile's answer is a name
  // that directionFromName maps back.
  if (!answer || !answer->canConvert<QString>()) co_return std::nullopt;
  co_return directionFromName(answer->toString());
}

}  // namespace hz::flashcards
