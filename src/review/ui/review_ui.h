#pragma once

#include "engine/engine_fwd.h"
#include "seams/core/shell_pages.h"

#include <QString>

namespace hz::review {

// The association-card review of one subject: {bookTitle}.
inline const QString kVokReviewPage = seams::pages::kVokReview;

// Registers the home frame's 复习 tab and the association-card review. Needs the question bank and the quiz pages first.
void registerUi(engine::Engine& engine, engine::ui::WindowUi& ui);

}  // namespace hz::review
