#pragma once

#include <QObject>
#include <QRectF>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <vector>

namespace hz::editing {

// The one selection of an open document, in ids of its nodes: every selected id in the order
// it was selected, the primary node (the target of single-node commands; it need not be among
// the ids), the node whose text is being edited in place, if any, and the range selected in
// the text being typed. The editor owns it; the views, commands and panels read and change it
// here. It holds ids, never pointers into the
// document, so it survives undo and any edit; keepOnly() drops ids that are gone.
// Each change emits its signal once; setting what is already held emits nothing. Inside a
// batch (a command that changes the selection while its document is half edited) the
// signals wait for the end of the outermost batch, and each then fires once when what it
// reports differs from what was held when the batch began.
class SelectionOwner : public QObject {
  Q_OBJECT
 public:
  explicit SelectionOwner(QObject* parent = nullptr) : QObject(parent) {}

  const QStringList& ids() const { return ids_; }
  const QString& primaryId() const { return primary_; }
  bool contains(const QString& id) const { return ids_.contains(id); }
  // Neither a selected id nor a primary node.
  bool isEmpty() const { return ids_.isEmpty() && primary_.isEmpty(); }

  // The node alone, and primary; an empty id clears the selection.
  void selectSingle(const QString& id);
  // Adds the node (kept where it was when selected already) and makes it primary.
  void extend(const QString& id);
  // Removes a selected node (the last one left becomes primary, whichever was) or adds one
  // (it becomes primary).
  void toggle(const QString& id);
  // Drops the node; when it was primary, the last one left becomes primary.
  void deselect(const QString& id);
  // The whole selection at once (a command's result); repeated ids are kept once.
  void set(const QStringList& ids, const QString& primary);
  void setPrimary(const QString& id);
  void clear();
  // Drops every id, the primary one included, for which `exists` is false (after an undo or
  // a delete). A primary node that went falls back to the last id left; a text range in a
  // node that went is dropped too. The text-editing node is left to the view that edits it,
  // which must close its editor.
  void keepOnly(const std::function<bool(const QString&)>& exists);

  // Taps add and remove nodes instead of replacing the selection.
  bool multiSelectMode() const { return multiSelect_; }
  void setMultiSelectMode(bool on);

  // The node whose text is being edited in place; empty: none. Set by the view that hosts
  // the text editor, which opens and closes it.
  const QString& editingId() const { return editing_; }
  void setEditingId(const QString& id);

  // The range selected in the text being typed, in characters from its start, `start` <=
  // `end`, with the id of the node (or card) whose text it is in; none when no range is
  // held. Set by the view whose field holds the text; the owner keeps it until it is set
  // again, cleared, or its node goes. One range at a time: a range in another node replaces it.
  struct TextRange {
    QString nodeId;
    int start = 0;
    int end = 0;
    bool operator==(const TextRange&) const = default;
  };
  const std::optional<TextRange>& textRange() const { return textRange_; }
  // The range held, when it is in this node's text; none for another node's.
  std::optional<TextRange> textRangeIn(const QString& nodeId) const;
  // The ends in either order. A range names its node: with an empty id none is held.
  void setTextRange(const QString& nodeId, int anchor, int position);
  void clearTextRange();

  // The regions selected on the pages of a paged document (a PDF): an area being clipped or
  // masked, or the lines of a text selection, each in its page's own coordinates (points
  // from the page's top-left) with its page (1-based). The selected notes, masks and pictures
  // are ids as above; a region names a part of a page that has no id. Set by the view that
  // draws them, in the order given; kept until set again or cleared, or their page goes.
  struct PageRegion {
    int page = 1;
    QRectF rect;
    bool operator==(const PageRegion&) const = default;
  };
  const std::vector<PageRegion>& pageRegions() const { return regions_; }
  // Those on one page, in order.
  std::vector<PageRegion> regionsOn(int page) const;
  // The whole set at once: each rectangle taken with its corners in either order; those of
  // no area, or of no page (below 1), are left out. An empty set clears.
  void setPageRegions(std::vector<PageRegion> regions);
  // One region alone.
  void setPageRegion(int page, const QRectF& rect) { setPageRegions({PageRegion{page, rect}}); }
  void clearPageRegions() { setPageRegions({}); }
  // Drops the regions of pages for which `exists` is false (a page deleted, another document).
  void keepPages(const std::function<bool(int page)>& exists);

  // Holds the signals until the matching endBatch(); batches nest.
  void beginBatch();
  void endBatch();
  bool inBatch() const { return batches_ > 0; }
  // A batch for the lifetime of a scope.
  class Batch {
   public:
    explicit Batch(SelectionOwner& owner) : owner_(owner) { owner_.beginBatch(); }
    ~Batch() { owner_.endBatch(); }
    Batch(const Batch&) = delete;
    Batch& operator=(const Batch&) = delete;

   private:
    SelectionOwner& owner_;
  };

 Q_SIGNALS:
  // The ids or the primary node changed.
  void selectionChanged();
  void multiSelectModeChanged(bool on);
  void editingChanged();
  void textRangeChanged();
  void pageRegionsChanged();

 private:
  // Stores and emits once when anything differs.
  void assign(QStringList ids, QString primary);

  QStringList ids_;
  QString primary_;
  QString editing_;
  bool multiSelect_ = false;
  std::optional<TextRange> textRange_;
  std::vector<PageRegion> regions_;
  // Open batches, and what was held when the outermost one began.
  int batches_ = 0;
  struct Held {
    QStringList ids;
    QString primary;
    QString editing;
    bool multiSelect = false;
    std::optional<TextRange> textRange;
    std::vector<PageRegion> regions;
  } held_;
};

}  // namespace hz::editing
