#pragma once

// Pages the shell opens by name; their areas register them in the window's page table.
#include <QString>

namespace hz::seams {

namespace pages {
inline const QString kHandwrittenNotesCatalog = QStringLiteral("handwritten_notes_catalog");
inline const QString kAutomationRunHistory = QStringLiteral("automation_run_history");
inline const QString kAbgQuiz = QStringLiteral("abg_quiz");
// The flashcard centre: {category?} (absent or empty: every category).
inline const QString kFlashcardHub = QStringLiteral("flashcard_hub");
// The one card review screen: a note, a card document, an explicit card list or, with none
// of them, today's queue. {bookTitle, chapterTitle, nodeTitle} for a note's due cards (an
// empty chapter is looked up); {docId} for every card of a card document; {cards: [card
// maps]} for an explicit list; {reviewAhead: true} with no other key for the cards not yet
// due; {direction: "forward" | "reverse"} to skip the question of two-way cards. Every key
// optional.
inline const QString kFlashcardReview = QStringLiteral("flashcard_review");
// A card document to write, or a new one: {doc: a card document object (id, title, category,
// content, …), stored or not yet} or {docId: a stored document's id} or {category: the
// category of a new document, "未分类" when absent}.
inline const QString kFlashcardDocEditor = QStringLiteral("flashcard_doc_editor");
// Generated cards to look over before they are stored: {cards: [review item maps, keys as
// the card record writes them], bookTitle, nodeTitle}; the ticked ones join the review plan.
inline const QString kFlashcardPreview = QStringLiteral("flashcard_preview");
// The association cards of one subject's notes reviewed with their own scheduler: {bookTitle}.
inline const QString kVokReview = QStringLiteral("vok_review");
// The subjects whose notes hold cards or questions: {kind: "flashcard" | "quiz"}.
inline const QString kReviewSubjectList = QStringLiteral("review_subject_list");
inline const QString kFeaturedNotesCatalog = QStringLiteral("featured_notes_catalog");
inline const QString kMistakeBook = QStringLiteral("mistake_book");
// The entry page of the question bank.
inline const QString kQuizHub = QStringLiteral("quiz_hub");
// The question search of the bank.
inline const QString kQuizSearch = QStringLiteral("quiz_search");
// One note's own question list: {bookTitle, chapterTitle, nodeTitle}, and optionally
// {title (default: the node title), questions: the list as the opener holds it (absent: read
// from the note), displayLastN: show only the newest N, embedded: true inside a window of its
// own (no back arrow)}.
inline const QString kQuizSheet = QStringLiteral("quiz_sheet");
// {bookTitle}
inline const QString kFolderDetail = QStringLiteral("folder_detail");
inline const QString kSettings = QStringLiteral("settings");
inline const QString kAbout = QStringLiteral("about");
// The privacy settings (隐私与安全).
inline const QString kPrivacySecurity = QStringLiteral("privacy_security");
// The network and sync settings (网络与同步).
inline const QString kNetworkSync = QStringLiteral("network_sync");
// The account's mind-map backup versions.
inline const QString kMindMapBackups = QStringLiteral("mind_map_backups");
}  // namespace pages

}  // namespace hz::seams
