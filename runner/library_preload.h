#pragma once

#include <QString>
#include <QStringList>

#include <thread>

namespace hz::runner {

// What the dynamic section of one ELF shared object or program names.
struct ElfLinkInfo {
  bool valid = false;
  QStringList needed;   // DT_NEEDED, in the file's order
  bool hasSearchPath = false;  // DT_RPATH or DT_RUNPATH
};

ElfLinkInfo readElfLinkInfo(const QString& path);

// Loads the libraries that `library` needs on a thread of its own while the window's thread
// does other work, so that loading `library` afterwards only maps and relocates the library
// itself. Only when neither the program nor the library carries a search path of its own:
// then a bare name resolves here as it would for the library. Failures are silent: the
// library's own load reports them.
class LibraryPreload {
 public:
  explicit LibraryPreload(const QString& library);
  LibraryPreload(const LibraryPreload&) = delete;
  LibraryPreload& operator=(const LibraryPreload&) = delete;
  ~LibraryPreload();  // waits; what was loaded stays loaded

  // Waits until every library has been tried.
  void wait();
  // The names handed to the loader (empty when nothing was preloaded).
  const QStringList& names() const { return names_; }

 private:
  QStringList names_;
  std::thread thread_;
};

}  // namespace hz::runner
