#pragma once

// When a picture a topic stopped showing may go. A replaced or removed picture can come back
// (undo, a draft, a backup, a copy on another topic), so its file is deleted only once
// nothing refers to it any longer; until then it is only listed as released.
#include "mindmap/model/mind_map_document.h"

#include <QString>
#include <QStringList>

#include <functional>

namespace hz::mindmap {

// Whether the document refers to the picture anywhere (topics of every tree, summary topics,
// sub-maps, annotations): its text holds the reference as a JSON string.
bool documentRefersTo(const MindMapDocument& doc, const QString& reference);
// The same for a stored document text (what the note holds).
bool documentTextRefersTo(const QByteArray& documentText, const QString& reference);

// Lists a picture the document stopped showing (a blank one is ignored, each once).
void releasePicture(QStringList& released, const QString& reference);

// The released pictures nothing refers to any longer; they leave the list, the others stay.
QStringList takeUnreferenced(QStringList& released, const std::function<bool(const QString&)>& referenced);

// Whether an upload that ends now still belongs on the topic: the topic still shows the
// local picture the upload was made of. A late upload never brings back a replaced picture.
bool uploadStillWanted(const MindMapDocument& doc, const QString& nodeId, const QString& local);

}  // namespace hz::mindmap
