#pragma once

#include <QString>
#include <QStringList>

namespace hz::runner {

// The argument that makes a started Runner wait for its predecessor: the number of a pipe's
// read end whose write end only the predecessor holds.
inline const QString kAfterExitArgument = QStringLiteral("--after-exit-fd=");

// Starts `program` with `arguments` (an argument list, no shell) in a session of its own so
// that it begins only after this process has ended: the write end of a pipe stays here and
// closes with this process, and the new program waits for the end of the read end it was
// given. Returns false (with `error`) when it could not be started.
bool startAfterThisProcessEnds(const QString& program, const QStringList& arguments, QString* error = nullptr);

// In a started program: when the arguments carry the wait, waits until the predecessor has
// ended and returns the arguments without it.
QStringList waitForPredecessor(const QStringList& arguments);

}  // namespace hz::runner
