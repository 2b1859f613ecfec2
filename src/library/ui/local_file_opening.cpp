/*
 * Checks that the path names an existing file, finds the document type for it and awaits that
 * type's open function. A file that cannot be opened gets a toast, if one is set, and the answer
 * false.
 */
#include "library/ui/local_file_opening.h"

#include "engine/ui/document_types.h"
#include "engine/ui/navigator.h"
#include "seams/core/not_available.h"

#include <QFileInfo>

namespace hz::library {

base::Task<bool> openLocalDocument(LocalFileOpening how, QPointer<QWidget> context, QString path) {
  auto say = [&how](const QString& text, kit::ToastKind kind) {
    if (how.toast) how.toast(text, kind);
  };
  if (path.trimmed().isEmpty() || !QFileInfo(path).isFile()) {
    say(QStringLiteral("未找到对应文件: ") + path, kit::ToastKind::Error);
    co_return false;
  }
  const engine::ui::DocumentType* type = how.types ? how.types->typeFor(path) : nullptr;
  // No registry, no matching type and a type without an opener end alike: "a.pdf" is reported as
  // "PDF 文档".
  if (!type || !type->open) {
    say(seams::notAvailableYet(QFileInfo(path).suffix().toUpper() + QStringLiteral(" 文档")), kit::ToastKind::Normal);
    co_return false;
  }
  engine::ui::DocumentOpenRequest request;
  request.path = path;
  if (how.navigator) request.navigator = how.navigator();
  request.context = context;
  // Built before the wait: temporaries inside an awaited call are not safe with every compiler.
  const bool opened = co_await type->open(std::move(request));
  co_return opened;
}

}  // namespace hz::library
