#pragma once

// The picture banks' sample pictures as the build made them, for tests that serve them from a
// stand-in: copied, not drawn again, so that a test does not pay for drawing a hundred pictures.
#include <QString>

namespace hz::test {

// Copies every picture under `officialRoot`/<collection>/...; answers how many.
int copySampleMedia(const QString& officialRoot);
// The folder the build wrote them to.
QString sampleMediaRoot();

}  // namespace hz::test
