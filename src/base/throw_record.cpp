// Records where each exception of the application's code is thrown, so that the crash
// log can show the thrower's stack after the exception was caught at the event loop.
#include "base/throw_record.h"

#include <cxxabi.h>
#include <dlfcn.h>
#include <execinfo.h>

#include <typeinfo>


namespace {

constexpr int kMaxFrames = 256;
thread_local void* tlsFrames[kMaxFrames];
thread_local int tlsCount = 0;

}  // namespace

namespace hz::base::detail {

int lastThrowFrames(void* const** frames) {
  *frames = tlsFrames;
  return tlsCount;
}

}  // namespace hz::base::detail

#if !defined(__SANITIZE_ADDRESS__)
// Declared as the ABI header declares it (noreturn there), so every compiler takes this for
// the same function.
extern "C" void __cxa_throw(void* object, std::type_info* type, void (*destructor)(void*)) {
  using Throw = void (*)(void*, std::type_info*, void (*)(void*));
  static Throw real = reinterpret_cast<Throw>(dlsym(RTLD_NEXT, "__cxa_throw"));
  tlsCount = ::backtrace(tlsFrames, kMaxFrames);
  real(object, type, destructor);
  __builtin_unreachable();
}
#endif
