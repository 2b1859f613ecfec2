#pragma once

// The viewer of a studio text artifact (report, data tables, presentation, infographic,
// notes): its kind tile and title, the Markdown body (tables included) and copy/close.
#include "assistant/notebooks/notebook.h"

#include <QColor>
#include <QWidget>

#include <functional>

class QToolButton;
class QAbstractButton;

namespace hz::kit { class AdaptiveTitleText; class GlassDialogRoute; }
namespace hz::richtext { class ColoredMarkdownBody; }

namespace hz::assistant {

// The kind colour of an artifact type (the primary colour for reports).
QColor studioKindQColor(const QString& type, const QWidget* w);
// The kind icon as a glyph: quiz sheet, card stack, mosaic, table chart, slideshow, bar
// chart; a sticky note for any other type.
QString studioKindGlyph(const QString& type);

class ArtifactViewer : public QWidget {
  Q_OBJECT
 public:
  // `copied` runs after the content went to the clipboard; `close` dismisses the dialog.
  ArtifactViewer(const NotebookStudioArtifact& artifact, std::function<void()> copied, std::function<void()> close,
                 QWidget* parent = nullptr);

  kit::AdaptiveTitleText* title() const { return title_; }
  QToolButton* copyButton() const { return copy_; }
  QToolButton* closeButton() const { return closeX_; }
  QAbstractButton* footerClose() const { return footer_; }
  richtext::ColoredMarkdownBody* body() const { return body_; }

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  kit::AdaptiveTitleText* title_ = nullptr;
  QToolButton* copy_ = nullptr;
  QToolButton* closeX_ = nullptr;
  QAbstractButton* footer_ = nullptr;
  richtext::ColoredMarkdownBody* body_ = nullptr;
};

// Opens the viewer as a glass dialog over `context`.
kit::GlassDialogRoute* openArtifactViewer(QWidget* context, const NotebookStudioArtifact& artifact,
                                          std::function<void()> copied);

}  // namespace hz::assistant
