#pragma once

#include <QString>

#include <optional>

#include <sys/types.h>

namespace hz::runner {

// Where this user's running instance listens for later launches. Only this user may create
// anything there: $XDG_RUNTIME_DIR when it is a real folder of this user closed to others,
// else an owner-only folder "hengzhice-run" in the user's cache folder. Empty when no such
// folder can be had (then no launch is handed over).
QString instanceSocketPath(const QString& name);

// Where this profile's running instance listens: one name per data folder, so that a second
// profile of the same user starts its own instance instead of handing over to the first.
QString profileInstanceSocketPath();

// The folder `instanceSocketPath` uses; empty when there is none.
QString privateRuntimeDir();

// Whether `path` is a real folder (no link) owned by `owner` with no access for others.
bool isOwnerOnlyDir(const QString& path, uid_t owner);

// The user id of the process at the other end of a connected local socket.
std::optional<uid_t> peerUid(qintptr socketDescriptor);

// Files and links go only to and from a process of the same user.
bool isTrustedPeer(std::optional<uid_t> peer, uid_t owner);

}  // namespace hz::runner
