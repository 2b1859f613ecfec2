#pragma once

#include <QString>

namespace hz::editing {

class EditorSaveSession;

// What the save chip shows, from the editor's save and sync state.
struct SaveStatusInputs {
  bool isOnline = true;
  bool isSaved = false;
  bool hasUnsavedChanges = false;
  bool isSaving = false;
  bool syncFailed = false;
  bool cloudSynced = false;
  bool isSyncing = false;
  bool lastSaveWasAuto = false;
  bool isLocalFile = false;
  bool operator==(const SaveStatusInputs&) const = default;
};

enum class SaveStatusIcon { WifiOff, Save, Edit, CloudOff, CloudUpload, CloudDone };

// The chip's label: the first matching state wins.
QString saveStatusLabel(const SaveStatusInputs& in);
SaveStatusIcon saveStatusIcon(const SaveStatusInputs& in);

// The inputs of one page now: its save session, whether the document differs from the
// stored one, and the connectivity value.
SaveStatusInputs saveStatusInputs(const EditorSaveSession& session, bool hasUnsavedChanges, bool isOnline);

}  // namespace hz::editing
