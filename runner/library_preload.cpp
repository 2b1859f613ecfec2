#include "library_preload.h"

#include <QCoreApplication>
#include <QFile>
#include <QSysInfo>

#include <dlfcn.h>
#include <elf.h>

#include <cstring>
#include <optional>
#include <system_error>
#include <vector>

namespace hz::runner {

namespace {

template <typename T>
bool readAt(const uchar* data, qint64 size, quint64 offset, T* out) {
  if (offset > static_cast<quint64>(size) || sizeof(T) > static_cast<quint64>(size) - offset) return false;
  std::memcpy(out, data + offset, sizeof(T));
  return true;
}

// A NUL-terminated text of the mapped file at `offset`, or nothing when it runs past the end.
bool textAt(const uchar* data, qint64 size, quint64 offset, QString* out) {
  if (offset >= static_cast<quint64>(size)) return false;
  const auto* start = reinterpret_cast<const char*>(data + offset);
  const void* end = std::memchr(start, '\0', static_cast<size_t>(static_cast<quint64>(size) - offset));
  if (!end) return false;
  *out = QString::fromLocal8Bit(start, static_cast<const char*>(end) - start);
  return true;
}

}  // namespace

ElfLinkInfo readElfLinkInfo(const QString& path) {
  ElfLinkInfo info;
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return info;
  const qint64 size = file.size();
  // Mapped, not read: only the headers and the dynamic section are touched.
  const uchar* data = file.map(0, size);
  if (!data) return info;
  Elf64_Ehdr eh;
  if (!readAt(data, size, 0, &eh) || std::memcmp(eh.e_ident, ELFMAG, SELFMAG) != 0 ||
      eh.e_ident[EI_CLASS] != ELFCLASS64 ||
      eh.e_ident[EI_DATA] != (QSysInfo::ByteOrder == QSysInfo::LittleEndian ? ELFDATA2LSB : ELFDATA2MSB) ||
      eh.e_phentsize != sizeof(Elf64_Phdr))
    return info;
  std::vector<Elf64_Phdr> loads;
  Elf64_Phdr dynamic{};
  bool hasDynamic = false;
  for (quint64 i = 0; i < eh.e_phnum; ++i) {
    Elf64_Phdr ph;
    if (!readAt(data, size, eh.e_phoff + i * sizeof(Elf64_Phdr), &ph)) return info;
    if (ph.p_type == PT_LOAD) loads.push_back(ph);
    if (ph.p_type == PT_DYNAMIC) {
      dynamic = ph;
      hasDynamic = true;
    }
  }
  info.valid = true;
  if (!hasDynamic) return info;
  std::vector<quint64> neededAt;
  quint64 strtab = 0;
  bool hasStrtab = false;
  for (quint64 at = dynamic.p_offset; at + sizeof(Elf64_Dyn) <= dynamic.p_offset + dynamic.p_filesz;
       at += sizeof(Elf64_Dyn)) {
    Elf64_Dyn d;
    if (!readAt(data, size, at, &d) || d.d_tag == DT_NULL) break;
    if (d.d_tag == DT_NEEDED) neededAt.push_back(d.d_un.d_val);
    if (d.d_tag == DT_RPATH || d.d_tag == DT_RUNPATH) info.hasSearchPath = true;
    if (d.d_tag == DT_STRTAB) {
      strtab = d.d_un.d_ptr;
      hasStrtab = true;
    }
  }
  if (neededAt.empty()) return info;
  // The string table is named by its address once loaded: the segment holding it gives its place in the file.
  std::optional<quint64> strtabOffset;
  for (const Elf64_Phdr& ph : loads) {
    if (hasStrtab && strtab >= ph.p_vaddr && strtab < ph.p_vaddr + ph.p_filesz) strtabOffset = strtab - ph.p_vaddr + ph.p_offset;
  }
  if (!strtabOffset) {
    info.valid = false;
    return info;
  }
  for (quint64 at : neededAt) {
    QString name;
    if (!textAt(data, size, *strtabOffset + at, &name)) {
      info.valid = false;
      info.needed.clear();
      return info;
    }
    info.needed << name;
  }
  return info;
}

LibraryPreload::LibraryPreload(const QString& library) {
  const ElfLinkInfo lib = readElfLinkInfo(library);
  const ElfLinkInfo program = readElfLinkInfo(QCoreApplication::applicationFilePath());
  if (!lib.valid || !program.valid || lib.hasSearchPath || program.hasSearchPath) return;
  names_ = lib.needed;
  std::vector<QByteArray> names;
  for (const QString& n : std::as_const(names_)) names.push_back(QFile::encodeName(n));
  // Bound at once, as the library itself is: what this thread resolves is then done.
  try {
    thread_ = std::thread([names = std::move(names)]() {
      for (const QByteArray& n : names) dlopen(n.constData(), RTLD_NOW | RTLD_LOCAL);
    });
  } catch (const std::system_error&) {
    // No thread to be had: the library's own load does it all, as without this.
    names_.clear();
  }
}

LibraryPreload::~LibraryPreload() { wait(); }

void LibraryPreload::wait() {
  if (thread_.joinable()) thread_.join();
}

}  // namespace hz::runner
