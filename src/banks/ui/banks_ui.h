#pragma once

// The picture banks in a window: their catalog pages (the toolbox's ECG, imaging and
// pathology modules) and their folders in the mistake book.
#include "banks/core/bank_kind.h"
#include "engine/engine_fwd.h"
#include "seams/core/extension_seam.h"

#include <QString>

class QWidget;

namespace hz::banks {

// The page of a bank's catalog ("ecg_catalog", ...).
QString catalogPageName(BankKind kind);
// The player over a bank's questions; its arguments are a PlayerRequest. Registered by the
// area that provides the player.
inline const QString kPlayerPage = QStringLiteral("picture_bank_player");
// The toolbox's and the mistake book's id of a bank ("ecg_recognition", ...).
QString moduleId(BankKind kind);

// The window command that opens the medical image archiver (while its plug-in is there).
inline constexpr const char* kImageArchiverCommand = seams::workspace_tools::kImageArchiver;
// Opens the archiver over `context`.
void openImageArchiver(engine::Engine& engine, engine::ui::WindowUi& ui, QWidget* context);

void registerUi(engine::Engine& engine, engine::ui::WindowUi& ui);

}  // namespace hz::banks
