#pragma once

// Opening a local file from the library's pages: the editor of its kind, or a plain message
// when the file is gone or no editor takes it.
#include "base/task.h"
#include "kit/core/toast_kind.h"

#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>

namespace hz::engine::ui {
class DocumentTypeRegistry;
class Navigator;
}  // namespace hz::engine::ui

namespace hz::library {

struct LocalFileOpening {
  const engine::ui::DocumentTypeRegistry* types = nullptr;  // none: no editor takes a file
  std::function<engine::ui::Navigator*()> navigator;
  std::function<void(const QString& text, kit::ToastKind kind)> toast;
  // Keeps a new local file among the recent ones.
  std::function<void(const QString& path)> record;
};

// True when an editor was opened.
base::Task<bool> openLocalDocument(LocalFileOpening how, QPointer<QWidget> context, QString path);

}  // namespace hz::library
