#pragma once

namespace hz::base::detail {

// The frames recorded at the most recent throw of this thread.
int lastThrowFrames(void* const** frames);

}  // namespace hz::base::detail
