#pragma once

// Pictures the user inserts into a Word note travel with the note: the line in the text names
// the picture by a reference to its bytes ("![name](hz-picture:<id>)"), and the bytes are kept
// in the document's image block of that line, so the note shows it on any computer. A local
// path would mean nothing on another one.
#include "document/core/docx_document.h"

#include <QByteArray>
#include <QString>

#include <map>
#include <optional>

namespace hz::document {

inline constexpr QLatin1StringView kPictureScheme("hz-picture:");

struct PictureLine {
  QString name;
  QString ref;  // "hz-picture:<id>"
};

// The picture a line of the text shows, when the whole line is a picture reference.
std::optional<PictureLine> pictureLineOf(const QString& line);
// The reference of a picture's bytes (the same bytes, the same reference).
QString pictureRefOf(const QByteArray& bytes);
// The line the text holds for an inserted picture.
QString pictureLine(const QString& name, const QString& ref);

// The pictures a document keeps for its picture lines, by reference.
using KeptPictures = std::map<QString, QByteArray>;
KeptPictures keptPicturesOf(const DocxDocument& document);
// Every paragraph whose line is a picture reference with kept bytes becomes that picture's
// image block (its line stays its text).
void keepPictures(DocxDocument& document, const KeptPictures& pictures);
// The block is an inserted picture's (its text is a picture line).
bool isPictureLineBlock(const DocxBlock& block);

}  // namespace hz::document
