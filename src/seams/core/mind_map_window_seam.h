#pragma once

// Mind-map windows of their own, as the note lists open them. Provided by the shell's windows.
#include "base/task.h"

#include <QString>

#include <optional>

namespace hz::seams {

// Mind-map windows of their own, as the note lists open them.
class MindMapWindowSeam {
 public:
  virtual ~MindMapWindowSeam() = default;
  // Opens the map in a new window: a note by its address (with its text when known) or a
  // local file by its path. False when the window could not be opened.
  virtual base::Task<bool> openMindMapInNewWindow(QString title, std::optional<QString> bookTitle,
                                                  std::optional<QString> chapterTitle,
                                                  std::optional<QString> nodeTitle,
                                                  std::optional<QString> contentJson,
                                                  std::optional<QString> filePath, bool isLocal) = 0;
};

}  // namespace hz::seams
