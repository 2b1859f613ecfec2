/*
 * Checks how a shared object's needed libraries are read from its ELF data and loaded ahead of
 * time. Most inputs are tiny ELF images built in memory and written to a temporary folder, so each
 * can be damaged in one chosen place; the test program's own file serves as a real sample. The
 * preload test then asks the dynamic loader whether a system library has become resident. Its
 * steps must keep their order, since a library loaded early would make the later checks
 * meaningless.
 */
#include "library_preload.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

#include <dlfcn.h>
#include <elf.h>

#include <cstring>

#include <gtest/gtest.h>

using namespace hz::runner;

namespace {

// A small 64-bit shared object: one loaded segment holding the string table, and a dynamic
// section with the given entries after it.
struct FakeElf {
  // Starts with a zero byte, so offset 0 is the empty string, as ELF string tables require, and
  // the first added name gets offset 1.
  QByteArray strings = QByteArray("\0", 1);
  std::vector<Elf64_Dyn> dynamic;
  quint64 strtabAddress = 0x1000;  // where the string table lies once loaded

  quint64 addString(const QByteArray& s) {
    const quint64 at = static_cast<quint64>(strings.size());
    strings += s;
    strings += '\0';
    return at;
  }
  void add(Elf64_Sxword tag, quint64 value) {
    Elf64_Dyn d{};
    d.d_tag = tag;
    d.d_un.d_val = value;
    dynamic.push_back(d);
  }
  // Lays the file out as header, two program headers, strings, dynamic entries. With "liba.so.1"
  // as the only string, the strings start at 64 + 2 × 56 = 176 and take 1 + 9 + 1 = 11 bytes, so
  // the dynamic section starts at 187.
  QByteArray bytes() const {
    const quint64 phoff = sizeof(Elf64_Ehdr);
    const quint64 stroff = phoff + 2 * sizeof(Elf64_Phdr);
    const quint64 dynoff = stroff + static_cast<quint64>(strings.size());
    Elf64_Ehdr eh{};
    std::memcpy(eh.e_ident, ELFMAG, SELFMAG);
    eh.e_ident[EI_CLASS] = ELFCLASS64;
    eh.e_ident[EI_DATA] = ELFDATA2LSB;
    eh.e_ident[EI_VERSION] = EV_CURRENT;
    eh.e_type = ET_DYN;
    eh.e_machine = EM_X86_64;
    eh.e_phoff = phoff;
    eh.e_ehsize = sizeof(Elf64_Ehdr);
    eh.e_phentsize = sizeof(Elf64_Phdr);
    eh.e_phnum = 2;
    Elf64_Phdr load{};
    load.p_type = PT_LOAD;
    load.p_offset = stroff;
    // Maps address 0x1000 to the file offset of the strings. The dynamic section gives the table's
    // address, not its offset, so a reader has to translate it through this segment.
    load.p_vaddr = 0x1000;
    load.p_filesz = static_cast<quint64>(strings.size());
    Elf64_Phdr dyn{};
    dyn.p_type = PT_DYNAMIC;
    dyn.p_offset = dynoff;
    // One more than the added entries, for the zero entry that ends the section.
    dyn.p_filesz = (dynamic.size() + 1) * sizeof(Elf64_Dyn);
    QByteArray out;
    out.append(reinterpret_cast<const char*>(&eh), sizeof eh);
    out.append(reinterpret_cast<const char*>(&load), sizeof load);
    out.append(reinterpret_cast<const char*>(&dyn), sizeof dyn);
    out.append(strings);
    for (const Elf64_Dyn& d : dynamic) out.append(reinterpret_cast<const char*>(&d), sizeof d);
    const Elf64_Dyn end{};
    out.append(reinterpret_cast<const char*>(&end), sizeof end);
    return out;
  }
  // Names `names`; with a search path when `runpath` is not empty.
  static FakeElf naming(const QList<QByteArray>& names, const QByteArray& runpath = {}) {
    FakeElf e;
    for (const QByteArray& n : names) e.add(DT_NEEDED, e.addString(n));
    if (!runpath.isEmpty()) e.add(DT_RUNPATH, e.addString(runpath));
    // Kept last: a damaged-file test changes the final entry and relies on its being the string
    // table's address. It also means a reader meets the name offsets before it knows where the
    // strings are.
    e.add(DT_STRTAB, e.strtabAddress);
    return e;
  }
};

// The file is closed when the function returns, so its content is complete before the path is
// used. A failed open gives an empty path.
QString writeFile(const QTemporaryDir& dir, const QString& name, const QByteArray& bytes) {
  const QString path = dir.filePath(name);
  QFile f(path);
  if (!f.open(QIODevice::WriteOnly)) return {};
  f.write(bytes);
  return path;
}

}  // namespace

TEST(ElfLinkInfo, ReadsTheNamesAndWhetherTheFileCarriesASearchPath) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const ElfLinkInfo plain =
      readElfLinkInfo(writeFile(dir, "plain.so", FakeElf::naming({"liba.so.1", "libb.so.2"}).bytes()));
  EXPECT_TRUE(plain.valid);
  EXPECT_EQ(plain.needed, (QStringList{QStringLiteral("liba.so.1"), QStringLiteral("libb.so.2")}));
  EXPECT_FALSE(plain.hasSearchPath);

  const ElfLinkInfo withPath =
      readElfLinkInfo(writeFile(dir, "path.so", FakeElf::naming({"liba.so.1"}, "$ORIGIN/../lib").bytes()));
  EXPECT_TRUE(withPath.valid);
  EXPECT_EQ(withPath.needed, QStringList{QStringLiteral("liba.so.1")});
  EXPECT_TRUE(withPath.hasSearchPath);

  // A real program: this test's own, which the C library is linked into.
  const ElfLinkInfo self = readElfLinkInfo(QCoreApplication::applicationFilePath());
  EXPECT_TRUE(self.valid);
  EXPECT_TRUE(self.needed.contains(QStringLiteral("libc.so.6"))) << self.needed.join(' ').toStdString();
}

TEST(ElfLinkInfo, DamagedOrForeignFilesGiveNoNames) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QByteArray good = FakeElf::naming({"liba.so.1"}).bytes();

  FakeElf outside = FakeElf::naming({"liba.so.1"});
  // The only loaded segment starts at 0x1000 and is a few bytes long, so 0x9000 can't be
  // translated to a file offset.
  outside.dynamic.back().d_un.d_ptr = 0x9000;  // the string table in no loaded segment
  FakeElf pastEnd;
  pastEnd.add(DT_NEEDED, 4096);  // a name beyond the string table and the file
  pastEnd.add(DT_STRTAB, pastEnd.strtabAddress);
  QByteArray thirtyTwoBit = good;
  // Only the class byte changes; the rest keeps its 64-bit layout, so the refusal has to come from
  // that byte.
  thirtyTwoBit[EI_CLASS] = ELFCLASS32;
  QByteArray unterminated = FakeElf::naming({"liba.so.1"}).bytes();
  // Keeps 176 + 4 = 180 bytes: the leading zero and "lib". The dynamic section, which lay after
  // the strings, is cut off too.
  unterminated.truncate(static_cast<int>(sizeof(Elf64_Ehdr) + 2 * sizeof(Elf64_Phdr) + 4));  // inside the name

  const struct {
    const char* name;
    QByteArray bytes;
  } cases[] = {
      {"empty", QByteArray()},
      {"text", QByteArray("not an object file at all, just some text")},
      {"header only", good.left(sizeof(Elf64_Ehdr))},
      {"32-bit", thirtyTwoBit},
      {"table outside", outside.bytes()},
      {"name past end", pastEnd.bytes()},
      {"cut in a name", unterminated},
  };
  for (const auto& c : cases) {
    const ElfLinkInfo info = readElfLinkInfo(writeFile(dir, QString::fromLatin1(c.name), c.bytes));
    // A damaged file may count as valid or not, as long as it yields no names.
    EXPECT_FALSE(info.valid && !info.needed.isEmpty()) << c.name;
  }
  EXPECT_FALSE(readElfLinkInfo(dir.filePath("missing.so")).valid);
}

TEST(LibraryPreload, LoadsWhatTheLibraryNeedsUnlessASearchPathCouldChooseOtherCopies) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  // A library of the system this program does not load by itself.
  const char* wanted = "libzip.so.4";
  // With RTLD_NOLOAD the call loads nothing and returns a handle only for a library already
  // present. If it is, later checks could not tell who loaded it, so the test is skipped.
  if (dlopen(wanted, RTLD_NOW | RTLD_NOLOAD)) GTEST_SKIP() << wanted << " is loaded already";
  // A search path in the program itself also turns preloading off, so the expected result depends
  // on how this test was linked.
  const bool programHasPath = readElfLinkInfo(QCoreApplication::applicationFilePath()).hasSearchPath;

  {
    LibraryPreload withPath(writeFile(dir, "path.so", FakeElf::naming({wanted}, "/opt/elsewhere").bytes()));
    EXPECT_TRUE(withPath.names().isEmpty());
    // Waiting must also return when there was nothing to load.
    withPath.wait();
    EXPECT_EQ(dlopen(wanted, RTLD_NOW | RTLD_NOLOAD), nullptr);
  }
  // The missing library comes first on purpose, to show that a failed load does not stop the ones
  // after it.
  LibraryPreload preload(writeFile(dir, "plain.so", FakeElf::naming({"libhz-none-such.so.9", wanted}).bytes()));
  preload.wait();
  if (programHasPath) {
    EXPECT_TRUE(preload.names().isEmpty());
    return;
  }
  // The list holds the names taken from the file, in its order, including the one that could not
  // be loaded.
  EXPECT_EQ(preload.names(), (QStringList{QStringLiteral("libhz-none-such.so.9"), QString::fromLatin1(wanted)}));
  // A missing library is passed over; the next one is loaded.
  EXPECT_NE(dlopen(wanted, RTLD_NOW | RTLD_NOLOAD), nullptr);
}
