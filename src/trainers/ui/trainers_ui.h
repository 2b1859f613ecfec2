#pragma once

namespace hz::engine { class Engine; }
namespace hz::engine::ui { class WindowUi; }

namespace hz::trainers {

inline constexpr const char* kAbgQuizPage = "abg_quiz";
inline constexpr const char* kHeartSoundQuizPage = "heart_sound_quiz";
inline constexpr const char* kLungSoundQuizPage = "lung_sound_quiz";
inline constexpr const char* kSymptomPage = "symptom_knowledge";
inline constexpr const char* kHeartSoundCatalogPage = "heart_sound_catalog";
inline constexpr const char* kLungSoundCatalogPage = "lung_sound_catalog";

// The trainers' pages in a window's page table, their toolbox modules and their folder of the
// mistake book.
void registerUi(engine::Engine& engine, engine::ui::WindowUi& ui);

}  // namespace hz::trainers
