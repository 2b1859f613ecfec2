#pragma once

#include <QString>

namespace hz::editing {

// How a text loaded into an open editor relates to the store.
enum class LoadedAs {
  Draft,          // a crash draft: unsaved work over what the store holds
  StoredVersion,  // a newer version the store now holds (from another device)
};

// What the editing frame needs of one document editor. The editor implements it; the
// document session calls it, and the editor only shows state and forwards input.
class EditedDocument {
 public:
  virtual ~EditedDocument() = default;

  // The document's stored form as last recorded (without text still being typed).
  virtual QString recordedText() = 0;
  // The stored form with the text still open in an editor brought in (the edit stays open).
  virtual QString liveText() = 0;
  // Recorded changes differ from what the store was last told it holds.
  virtual bool isModified() const = 0;
  // The store now holds `savedText`; the editor stays modified when its document differs.
  virtual void markSaved(const QString& savedText) = 0;
  // Brings text still in an editor into the document; `finishEditing` also ends the edit.
  virtual void flushPendingText(bool finishEditing) = 0;
  // A text is being typed in one of the editor's fields.
  virtual bool isEditingText() const = 0;
  // Shows `text` instead of the open document; throws when it cannot be read.
  virtual void loadText(const QString& text, LoadedAs as) = 0;

  // The title bar's title, and a rename of the note made elsewhere.
  virtual QString title() const = 0;
  virtual void setTitle(const QString& title) = 0;
  // The name the leave dialog asks about.
  virtual QString displayName() const = 0;
  // A stable name of the open document when it has no title (the draft's id falls back to it).
  virtual QString identity() const = 0;
};

}  // namespace hz::editing
