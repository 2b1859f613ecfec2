#pragma once

#include "engine/engine_fwd.h"
#include "materials/ui/issue_report_dialog.h"
#include "materials/ui/materials_context.h"

#include <QString>

namespace hz::materials {

// The summary-table catalog's home in the window's page table (no arguments).
inline const QString kValuableSubjectHierarchyPage = QStringLiteral("valuable_subject_hierarchy");
// The page editor, opened by name with {"pdfFilePath", "itemId", "title", "subject", "item"}.
inline const QString kPdfPageEditorPage = QStringLiteral("pdf_page_editor");

// The context of the window's pages, and of its issue report.
MaterialsContext materialsContext(engine::Engine& engine, engine::ui::WindowUi& ui);
IssueReportContext issueReportContext(engine::Engine& engine, engine::ui::WindowUi& ui);

// Registers the catalog pages, their toolbox entries and the summary tables' seed import
// after the first frame.
void registerUi(engine::Engine& engine, engine::ui::WindowUi& ui);

}  // namespace hz::materials
