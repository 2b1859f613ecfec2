#pragma once

// What the study-material pages need from their window: the services, toasts, the page
// stack, the editor and reader openers and the issue report.
#include "base/json.h"
#include "base/task.h"
#include "kit/core/toast_kind.h"
#include "materials/core/valuable_pdf_item.h"

#include <QString>

#include <functional>

namespace hz::base { class Lane; }

class QObject;
class QWidget;

namespace hz::materials {

class ValuablePdfService;

struct MaterialsContext {
  ValuablePdfService* valuable = nullptr;
  std::function<void(const QString&, kit::ToastKind)> toast;
  // Puts a page over `from`; pops `from`.
  std::function<void(QWidget* from, QWidget* page)> push;
  std::function<void(QWidget* from)> back;
  // Opens the page editor (or the continuous reader) on a local PDF (may be empty: the editor
  // prepares it from `source`, which also serves a fresh download); the page it pushed, or
  // nullptr when none could be opened.
  using Opener = std::function<QWidget*(QWidget* from, const ValuablePdfItem& item, const QString& pdfPath,
                                        const base::Json& source)>;
  Opener openEditor;
  Opener openReader;
  // Opens the content issue report for a module and an optional item title.
  std::function<void(QWidget* from, const QString& module, const QString& itemTitle)> report;
  // Runs page work; it ends with the owner.
  std::function<void(base::Task<>, QObject* owner)> spawn;
  // Where work off the window's thread runs (local-copy scans); on this thread without.
  base::Lane* lane = nullptr;
};

}  // namespace hz::materials
