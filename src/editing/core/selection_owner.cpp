/*
 * Holds a document's selection and announces each change to it. The methods that edit the ids or
 * the primary build the new values and pass them to assign(), which compares, stores and emits;
 * the other setters do the same for their own field. Inside a batch values are still stored at
 * once, so getters read the new state while the signals wait. endBatch() then compares against the
 * copy beginBatch() took, so a change that was reverted within the batch emits nothing.
 */
#include "editing/core/selection_owner.h"

#include <algorithm>
#include <utility>

namespace hz::editing {

namespace {

QString lastOf(const QStringList& ids) { return ids.isEmpty() ? QString() : ids.last(); }

}  // namespace

void SelectionOwner::assign(QStringList ids, QString primary) {
  // List equality includes order, so the same ids in another order count as a change.
  if (ids == ids_ && primary == primary_) return;
  ids_ = std::move(ids);
  primary_ = std::move(primary);
  if (batches_ == 0) Q_EMIT selectionChanged();
}

void SelectionOwner::selectSingle(const QString& id) {
  if (id.isEmpty()) return clear();
  assign(QStringList{id}, id);
}

void SelectionOwner::extend(const QString& id) {
  if (id.isEmpty()) return;
  QStringList next = ids_;
  if (!next.contains(id)) next.append(id);
  // With a and b selected and b primary, extend(a) leaves the order a, b and moves only the
  // primary to a.
  assign(std::move(next), id);
}

void SelectionOwner::toggle(const QString& id) {
  if (id.isEmpty()) return;
  QStringList next = ids_;
  if (next.contains(id)) {
    next.removeAll(id);
    // Taken before the call: next is moved from in the same argument list, whose evaluation order
    // is unspecified.
    QString primary = lastOf(next);
    assign(std::move(next), std::move(primary));
  } else {
    next.append(id);
    assign(std::move(next), id);
  }
}

void SelectionOwner::deselect(const QString& id) {
  QStringList next = ids_;
  next.removeAll(id);
  // A primary that is not the dropped id stays, unlike in toggle(): from a, b, c with primary a,
  // dropping b keeps a here, where toggle() makes c primary.
  QString primary = primary_ == id ? lastOf(next) : primary_;
  assign(std::move(next), std::move(primary));
}

void SelectionOwner::set(const QStringList& ids, const QString& primary) {
  QStringList next;
  next.reserve(ids.size());
  for (const QString& id : ids) {
    if (!id.isEmpty() && !next.contains(id)) next.append(id);
  }
  // The primary is stored as given, even when empty or not among the ids.
  assign(std::move(next), primary);
}

void SelectionOwner::setPrimary(const QString& id) { assign(ids_, id); }

void SelectionOwner::clear() { assign({}, {}); }

void SelectionOwner::keepOnly(const std::function<bool(const QString&)>& exists) {
  QStringList next;
  for (const QString& id : ids_) {
    if (exists(id)) next.append(id);
  }
  // The primary is tested by itself because it may lie outside the ids; an empty one is never
  // passed to exists.
  QString primary = primary_.isEmpty() || exists(primary_) ? primary_ : lastOf(next);
  assign(std::move(next), std::move(primary));
  if (textRange_ && !exists(textRange_->nodeId)) clearTextRange();
}

void SelectionOwner::setMultiSelectMode(bool on) {
  if (on == multiSelect_) return;
  multiSelect_ = on;
  if (batches_ == 0) Q_EMIT multiSelectModeChanged(on);
}

void SelectionOwner::setEditingId(const QString& id) {
  if (id == editing_) return;
  editing_ = id;
  if (batches_ == 0) Q_EMIT editingChanged();
}

std::optional<SelectionOwner::TextRange> SelectionOwner::textRangeIn(const QString& nodeId) const {
  if (!textRange_ || nodeId.isEmpty() || textRange_->nodeId != nodeId) return std::nullopt;
  return textRange_;
}

void SelectionOwner::setTextRange(const QString& nodeId, int anchor, int position) {
  if (nodeId.isEmpty()) return clearTextRange();
  // Anchor 9 with position 4 is held as 4 to 9; equal ends are held too, as an empty range.
  const TextRange range{nodeId, std::min(anchor, position), std::max(anchor, position)};
  if (textRange_ == range) return;
  textRange_ = range;
  if (batches_ == 0) Q_EMIT textRangeChanged();
}

void SelectionOwner::clearTextRange() {
  if (!textRange_) return;
  textRange_.reset();
  if (batches_ == 0) Q_EMIT textRangeChanged();
}

std::vector<SelectionOwner::PageRegion> SelectionOwner::regionsOn(int page) const {
  std::vector<PageRegion> out;
  for (const PageRegion& r : regions_)
    if (r.page == page) out.push_back(r);
  return out;
}

void SelectionOwner::setPageRegions(std::vector<PageRegion> regions) {
  std::vector<PageRegion> next;
  next.reserve(regions.size());
  for (PageRegion& r : regions) {
    // Normalized before the test below, since isEmpty() is also true for a negative width or
    // height: x 10 with width -4 becomes x 6 with width 4 and is kept.
    r.rect = r.rect.normalized();
    if (r.page >= 1 && !r.rect.isEmpty()) next.push_back(std::move(r));
  }
  if (next == regions_) return;
  regions_ = std::move(next);
  if (batches_ == 0) Q_EMIT pageRegionsChanged();
}

void SelectionOwner::keepPages(const std::function<bool(int page)>& exists) {
  std::vector<PageRegion> next;
  for (const PageRegion& r : regions_)
    if (exists(r.page)) next.push_back(r);
  setPageRegions(std::move(next));
}

void SelectionOwner::beginBatch() {
  // Only the outermost call copies the state; a nested one just raises the count.
  if (batches_++ == 0) held_ = {ids_, primary_, editing_, multiSelect_, textRange_, regions_};
}

void SelectionOwner::endBatch() {
  // An end without a begin is ignored, so the count never goes below zero.
  if (batches_ == 0 || --batches_ > 0) return;
  // Listeners see the final state; one of them may change it again, outside the batch.
  const Held before = std::exchange(held_, {});
  // Everything is compared before the first signal, so a change made by a listener does not alter
  // which signals follow.
  const bool selection = before.ids != ids_ || before.primary != primary_;
  const bool mode = before.multiSelect != multiSelect_;
  const bool editing = before.editing != editing_;
  const bool range = before.textRange != textRange_;
  const bool regions = before.regions != regions_;
  if (selection) Q_EMIT selectionChanged();
  if (mode) Q_EMIT multiSelectModeChanged(multiSelect_);
  if (editing) Q_EMIT editingChanged();
  if (range) Q_EMIT textRangeChanged();
  if (regions) Q_EMIT pageRegionsChanged();
}

}  // namespace hz::editing
