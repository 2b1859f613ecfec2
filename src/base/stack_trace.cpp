#include "base/stack_trace.h"
#include "base/throw_record.h"

#include <QFileInfo>

#include <cxxabi.h>
#include <dlfcn.h>
#include <execinfo.h>

#include <cstdlib>
#include <typeinfo>

namespace hz::base {

namespace {

constexpr int kMaxFrames = 256;


// "/x/libApp.so" gives "App"; a null path gives "?".
QString moduleName(const char* path) {
  QString name = QFileInfo(QString::fromLocal8Bit(path ? path : "?")).fileName();
  const int so = name.indexOf(QStringLiteral(".so"));
  if (so > 0) name.truncate(so);
  if (name.startsWith(QStringLiteral("lib")) && name.size() > 3) name.remove(0, 3);
  return name;
}

QString symbolName(const char* mangled) {
  if (!mangled) return QStringLiteral("??");
  int status = 0;
  char* demangled = abi::__cxa_demangle(mangled, nullptr, nullptr, &status);
  // Names that do not demangle, such as plain C ones, are shown raw.
  QString out = QString::fromLatin1(status == 0 && demangled ? demangled : mangled);
  // The demangler allocates its result with malloc, so it must be released with free.
  std::free(demangled);
  return out;
}

// Numbering restarts at 00 after the skipped frames; a count not above `skip` gives an empty list.
QStringList describe(void* const* frames, int count, int skip) {
  QStringList lines;
  for (int i = skip; i < count; ++i) {
    Dl_info info{};
    QString line = QStringLiteral("#%1 ").arg(i - skip, 2, 10, QLatin1Char('0'));
    if (dladdr(frames[i], &info) != 0) {
      line += moduleName(info.dli_fname) + QLatin1Char('/') + symbolName(info.dli_sname);
      if (info.dli_saddr) {
        const auto off = reinterpret_cast<const char*>(frames[i]) - reinterpret_cast<const char*>(info.dli_saddr);
        line += QStringLiteral(" +0x%1").arg(static_cast<qulonglong>(off), 0, 16);
      }
    } else {
      line += QStringLiteral("?/?? [0x%1]").arg(reinterpret_cast<quintptr>(frames[i]), 0, 16);
    }
    lines << line;
  }
  return lines;
}

}  // namespace

QStringList captureStackTrace(int skipFrames) {
  void* frames[kMaxFrames];
  const int count = ::backtrace(frames, kMaxFrames);
  // The extra one drops this function's own frame.
  return describe(frames, count, skipFrames + 1);
}

QStringList lastThrowStackTrace() {
  void* const* frames = nullptr;
  const int count = detail::lastThrowFrames(&frames);
  // Frame 0 is the throw hook that recorded the stack.
  return describe(frames, count, 1);
}

}  // namespace hz::base

