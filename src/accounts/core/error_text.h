#pragma once

#include <QString>

#include <exception>

namespace hz::accounts {

// The message of a failed backend call as a user or a log line should read it.
QString errorText(std::exception_ptr e);

}  // namespace hz::accounts
