#pragma once

// The page's dialogs and panels: tags and the tags overview, the floating find panel with its
// highlights, links, notes, attachments, voice memos, formulas and pictures, and the
// right-click menu of the topic text being typed.
#include "base/task.h"
#include "editing/ui/editor_module.h"
#include "mindmap/page_modules/map_page_context.h"

#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QStringList>

#include <memory>
#include <optional>

namespace hz::mindmap {

struct CanvasHooks;
struct EditorPageServices;
class DocumentFindEngine;
class MindMapFindReplacePanel;
enum class FindReplaceTab;

class MapPanelsModule : public QObject, public editing::EditorModule {
 public:
  struct Context {
    const MapPageContext& page;
    // The pickers, the link opener, the pictures and their uploads, the find panel's search.
    const EditorPageServices& services;
  };
  explicit MapPanelsModule(Context context);
  ~MapPanelsModule() override;

  // Find and replace, the tags, links, formulas, voice memos, attachments and pictures.
  void addCommands(engine::CommandScope& scope) override;
  void wireHooks(CanvasHooks& hooks);
  void editTags(const QString& nodeId);
  void applyLastAddedTags();
  void showTagsOverview();
  void showFindReplace(FindReplaceTab tab);
  MindMapFindReplacePanel* findPanel() const;
  // Keeps the find panel inside the page after a resize.
  void placeFindPanel();
  void editHyperlink(const QString& nodeId);
  void editTextNote(const QString& nodeId);
  void insertEquation(const QString& nodeId);
  // Paragraph settings for the topic, or for the whole selection when the topic is in it.
  void editParagraph(const QString& nodeId);
  void addImage(const QString& nodeId);
  void removeImage(const QString& nodeId);
  void addAttachment(const QString& nodeId);
  void addVoiceMemo(const QString& nodeId);
  // Opens the topic's link or attachment by the link rules.
  void openLink(const QString& nodeId);
  // The tags the tag dialog added last (the keys and the topic menu offer them again).
  const QStringList& lastAddedTags() const { return lastAddedTags_; }
  void setLastAddedTags(QStringList tags) { lastAddedTags_ = std::move(tags); }
  // What the canvas marks for the find panel: the found topics and the words.
  const QStringList& findHighlightIds() const { return findHighlightIds_; }
  const QStringList& findHighlightWords() const { return findHighlightWords_; }
  // Pictures the page stopped showing, deleted when it goes once nothing refers to them.
  QStringList releasedPictures() const { return releasedPictures_; }
  // Before the page goes: the find panel first, then the released pictures nothing refers to.
  void dispose();

 private:
  QString panelTarget(const QString& nodeId) const;
  void closeFindPanel();
  void setFindHighlights();
  void sweepReleasedPictures();
  base::Task<> pickImage(QString nodeId);
  base::Task<> uploadPicture(QString nodeId, QString local);
  // The canvas resized: the find panel stays inside the page.
  bool eventFilter(QObject* watched, QEvent* event) override;

  const MapPageContext& page_;
  const EditorPageServices& services_;
  QStringList lastAddedTags_;
  QPointer<MindMapFindReplacePanel> findPanel_;
  std::optional<QPoint> findPanelPos_;
  std::unique_ptr<DocumentFindEngine> findEngine_;
  QStringList findHighlightIds_;
  QStringList findHighlightWords_;
  QStringList releasedPictures_;
};

}  // namespace hz::mindmap
