#pragma once

namespace hz::platform {

// Hands the heap's free pages back to the system (the allocator keeps what a start freed
// for later use otherwise). Answers whether the allocator could do so here.
bool returnFreeHeapToSystem();

}  // namespace hz::platform
