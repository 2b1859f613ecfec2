/*
 * Shows a text artifact as a card with its kind tile, title, scrolling Markdown body and copy and
 * close buttons, and opens that card in a glass dialog. The widget knows nothing of the dialog
 * around it: both close buttons call one callback, which the opening function ties to the dialog's
 * route. Colours come from the studio's kind table, with the theme's primary colour standing in
 * for 0.
 */
#include "assistant/studio_ui/artifact_viewers.h"

#include "assistant/studio/studio_runs.h"
#include "kit/ui/box_look.h"
#include "kit/core/app_colors.h"
#include "kit/ui/fit_text.h"
#include "kit/ui/glass_dialog.h"
#include "kit/ui/kit_paint.h"
#include "richtext/ui/rich_text_views.h"

#include <QApplication>
#include <algorithm>
#include <QClipboard>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

namespace hz::assistant {

// The widget is needed just for the theme lookup. The table's values carry their alpha in the top
// byte, which fromRgba keeps.
QColor studioKindQColor(const QString& type, const QWidget* w) {
  const quint32 argb = studioKindColor(type);
  return argb ? QColor::fromRgba(argb) : kit::colorsFor(w).primary();
}

QString studioKindGlyph(const QString& type) {
  if (type == u"quiz") return QStringLiteral("📝");
  if (type == u"flashcard") return QStringLiteral("🗂");
  if (type == u"report") return QStringLiteral("🧩");
  if (type == u"datatable") return QStringLiteral("📊");
  if (type == u"presentation") return QStringLiteral("🖥");
  if (type == u"infographic") return QStringLiteral("📈");
  return QStringLiteral("🗒");
}

ArtifactViewer::ArtifactViewer(const NotebookStudioArtifact& artifact, std::function<void()> copied,
                               std::function<void()> close, QWidget* parent)
    : QWidget(parent) {
  setObjectName(QStringLiteral("studioArtifactViewer"));
  // A ceiling on height means long content scrolls inside the body instead of growing the card.
  setMaximumHeight(580);
  setMaximumWidth(680);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(22, 20, 22, 20);
  column->setSpacing(14);
  auto* head = new QHBoxLayout;
  auto* tile = new QLabel(studioKindGlyph(artifact.type), this);
  tile->setAlignment(Qt::AlignCenter);
  tile->setFixedSize(30, 30);
  const QColor c = studioKindQColor(artifact.type, this);
  kit::BoxLook tileLook;
  tileLook.fill = kit::fixedColor(kit::withAlpha(c, 0.14));
  tileLook.radius = 8;
  kit::useBoxLook(tile, tileLook);
  head->addWidget(tile);
  title_ = new kit::AdaptiveTitleText(artifact.title, 16.5, 700, 2, 0.8, this);
  head->addWidget(title_, 1);
  copy_ = new QToolButton(this);
  copy_->setText(QStringLiteral("📋"));
  copy_->setAutoRaise(true);
  copy_->setToolTip(QStringLiteral("复制全文"));
  head->addWidget(copy_);
  closeX_ = new QToolButton(this);
  closeX_->setText(QStringLiteral("✕"));
  closeX_->setAutoRaise(true);
  head->addWidget(closeX_);
  column->addLayout(head);

  auto* scroll = new QScrollArea(this);
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::StyledPanel);
  // Created without a parent because setWidget hands it to the scroll area, which then owns it.
  body_ = new richtext::ColoredMarkdownBody(artifact.content, true);
  body_->setContentsMargins(12, 10, 12, 10);
  scroll->setWidget(body_);
  // The stretch gives spare height to the body, so the header and footer keep their own size.
  column->addWidget(scroll, 1);

  footer_ = new kit::AppGlassDialogAction(QStringLiteral("关闭"), [close] {
    if (close) close();
  }, false, false, this);
  column->addWidget(footer_);

  // The handler keeps its own copy of the raw Markdown, since the artifact reference may be gone
  // by the time of the click.
  const QString content = artifact.content;
  connect(copy_, &QToolButton::clicked, this, [content, copied] {
    QApplication::clipboard()->setText(content);
    if (copied) copied();
  });
  connect(closeX_, &QToolButton::clicked, this, [close] {
    if (close) close();
  });
}

// Paints the card's background here; the child widgets draw themselves on top.
void ArtifactViewer::paintEvent(QPaintEvent*) {
  QPainter p(this);
  kit::paintDialogCard(p, this, 20);
}

kit::GlassDialogRoute* openArtifactViewer(QWidget* context, const NotebookStudioArtifact& artifact,
                                          std::function<void()> copied) {
  // 680 wide where the window allows, else 20 from its sides.
  const int room = context && context->window() ? context->window()->width() - 40 : 680;
  kit::GlassDialogOptions options;
  // A 500 wide window gives 460, a 1000 wide one is capped at 680, and a 210 wide one would give
  // 170 but is raised to 200. Without a context the width is 680.
  options.maxWidth = std::clamp(room, 200, 680);
  return kit::openAppGlassDialog(
      context,
      [artifact, copied, width = *options.maxWidth](kit::GlassDialogRoute& route) -> QWidget* {
        // The viewer may call back after the route has been destroyed; the guarded pointer turns
        // that click into nothing.
        QPointer<kit::GlassDialogRoute> r(&route);
        auto* viewer = new ArtifactViewer(artifact, copied, [r] {
          if (r) r->close();
        });
        // Equals the dialog's maximum, so short content doesn't shrink the card. It stays within
        // the viewer's own limit of 680.
        viewer->setMinimumWidth(width);
        return viewer;
      },
      options);
}

}  // namespace hz::assistant
