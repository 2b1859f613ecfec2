#pragma once

#include "engine/engine_fwd.h"

#include <QString>

namespace hz::review {

// The study archives page (学习档案) and the command that opens it.
inline const QString kStudyArchivesPage = QStringLiteral("study_archives");
inline const QString kOpenStudyArchivesCommand = QStringLiteral("open_study_archives");

// Registers the page, the command and the window's celebrations. Needs the progress core.
void registerProgressUi(engine::Engine& engine, engine::ui::WindowUi& ui);

}  // namespace hz::review
