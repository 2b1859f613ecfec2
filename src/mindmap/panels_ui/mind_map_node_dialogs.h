#pragma once

// The small node dialogs of the editor (hyperlink, text note) and the opening of a topic's
// link or attachment by the rules of link_opening.h.
#include "base/task.h"
#include "mindmap/panels/link_opening.h"

#include <QPointer>
#include <QString>
#include <QUrl>
#include <QWidget>

#include <functional>
#include <optional>

namespace hz::mindmap {

// "设置超链接": the typed text on "确定" (untrimmed), nothing on "取消" or a tap outside.
// Enter in the field does not close it.
base::Task<std::optional<QString>> showHyperlinkDialog(QPointer<QWidget> context, QString current);

// "编辑文本备注": the field's text on "保存", nothing otherwise.
base::Task<std::optional<QString>> showTextNoteDialog(QPointer<QWidget> context, QString current);

// Hands an address to the desktop's default application. The default goes through
// QDesktopServices, which starts the desktop's opener with an argument list, never a shell.
using DesktopOpener = std::function<bool(const QUrl&)>;
DesktopOpener systemDesktopOpener();

// Opens a topic's link (a web address, or the local file of an attachment): web addresses at
// once; a local file or another scheme only after the user agreed; a file that would run as
// a program never. Shows a toast for a refusal or a failure.
base::Task<LinkOpenOutcome> openNodeLink(QPointer<QWidget> context, QString link,
                                         DesktopOpener opener = systemDesktopOpener());

}  // namespace hz::mindmap
