#pragma once

#include <QImage>
#include <QSize>
#include <QString>

namespace hz::kit { struct KitColors; }

namespace hz::document {

// What stands where a picture is withheld, in the text's pixels.
inline constexpr QSize kDocxPlaceholderSize{460, 64};

// A framed box on the paper that says why the picture is not shown, in the paper's colours.
QImage docxPicturePlaceholder(const QString& reason, const kit::KitColors& colors, qreal pixelRatio);

}  // namespace hz::document
