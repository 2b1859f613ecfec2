/*
 * Keeps the text of each message shown, and raises a toast only while the attached page exists.
 */
#include "pdf/view/pdf_page_messages.h"

#include "kit/ui/app_toast.h"

namespace hz::pdf {

void PdfPageMessages::show(const QString& text, kit::ToastKind kind) {
  last_ = text;
  if (page_) kit::AppToast::showKind(page_, text, kind);
}

}  // namespace hz::pdf
