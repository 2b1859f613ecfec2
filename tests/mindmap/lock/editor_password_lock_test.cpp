#include "mindmap/lock/editor_password_lock.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

using hz::mindmap::EditorPasswordLock;
using hz::mindmap::PasswordLockTexts;

namespace {

// The FIPS 180-2 example for the message "abc".
const QString kAbcDigest = QStringLiteral("ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");

TEST(PasswordLock, DigestIsTheStoredFormat) {
  EXPECT_EQ(hz::mindmap::passwordDigest(QStringLiteral("abc")), kAbcDigest);
  EXPECT_EQ(hz::mindmap::passwordDigest(QStringLiteral(" \tabc \n")), kAbcDigest);
  const QString d = hz::mindmap::passwordDigest(QStringLiteral("心脏病学"));
  EXPECT_EQ(d.size(), 64);
  EXPECT_EQ(d, d.toLower());
  EXPECT_NE(d, hz::mindmap::passwordDigest(QStringLiteral("心脏病")));
}

TEST(PasswordLock, NewPasswordRules) {
  struct Case {
    QString password;
    QString confirmation;
    std::optional<QString> warning;  // nothing: accepted
  };
  const Case cases[] = {
      {QStringLiteral("abc"), QStringLiteral("abc"), PasswordLockTexts::tooShort()},
      {QStringLiteral("abcd"), QStringLiteral("abcd"), std::nullopt},
      {QStringLiteral("      "), QStringLiteral("      "), PasswordLockTexts::tooShort()},
      {QStringLiteral("  ab c  "), QStringLiteral("ab c"), std::nullopt},
      {QStringLiteral("abcd"), QStringLiteral("abce"), PasswordLockTexts::mismatch()},
      {QStringLiteral("abcd"), QStringLiteral("ABCD"), PasswordLockTexts::mismatch()},
      {QStringLiteral("abc"), QStringLiteral("abcd"), PasswordLockTexts::tooShort()},
      // Counted in UTF-16 code units: two characters outside the basic plane make four.
      {QString::fromUtf8("😀😀"), QString::fromUtf8("😀😀"), std::nullopt},
      {QString::fromUtf8("😀a"), QString::fromUtf8("😀a"), PasswordLockTexts::tooShort()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.password.toStdString());
    int applied = 0;
    EditorPasswordLock lock([&](std::optional<QString>) { ++applied; });
    const auto check = lock.lock(c.password, c.confirmation);
    if (c.warning) {
      EXPECT_EQ(check.warning, *c.warning);
      EXPECT_FALSE(check.digest);
      EXPECT_FALSE(lock.locked());
      EXPECT_EQ(applied, 0);
    } else {
      ASSERT_TRUE(check.digest);
      EXPECT_EQ(*check.digest, hz::mindmap::passwordDigest(c.password));
      EXPECT_TRUE(lock.locked());
      EXPECT_EQ(applied, 1);
      // The same password typed later without the spaces opens it; others do not.
      EXPECT_TRUE(hz::mindmap::passwordOpens(c.password.trimmed(), *check.digest));
      EXPECT_FALSE(hz::mindmap::passwordOpens(c.password.trimmed() + QLatin1Char('x'), *check.digest));
    }
  }
  EXPECT_FALSE(hz::mindmap::passwordOpens(QString(), QString()));
  EXPECT_TRUE(hz::mindmap::passwordOpens(QStringLiteral("abc"), kAbcDigest.toUpper()));
}

// The document with an undo history of snapshots, each carrying the lock of its moment.
struct LockedDocument {
  struct Snapshot {
    int content;
    std::optional<QString> hash;
  };
  int content = 0;
  std::optional<QString> hash;
  bool modified = false;
  std::vector<Snapshot> undo{{0, std::nullopt}};
  std::vector<Snapshot> redo;
  EditorPasswordLock lock{[this](std::optional<QString> h) {
    hash = std::move(h);
    modified = true;
  }};

  void edit() {
    ++content;
    undo.push_back({content, hash});
    redo.clear();
  }
  void restore(const Snapshot& s) {
    content = s.content;
    hash = lock.hashAfterRestore(s.hash);
  }
  void undoOnce() {
    if (undo.size() < 2) return;
    redo.push_back(undo.back());
    undo.pop_back();
    restore(undo.back());
  }
  void redoOnce() {
    if (redo.empty()) return;
    undo.push_back(redo.back());
    redo.pop_back();
    restore(undo.back());
  }
};

TEST(PasswordLock, UndoAndRedoKeepTheCurrentLock) {
  LockedDocument doc;
  doc.edit();
  ASSERT_TRUE(doc.lock.lock(QStringLiteral("abcd"), QStringLiteral("abcd")).digest);
  EXPECT_TRUE(doc.modified);
  const auto digest = doc.hash;
  // Locking records no undo step; an undo right after it restores the edit before, and the
  // lock stays.
  EXPECT_EQ(doc.undo.size(), 2u);
  doc.undoOnce();
  EXPECT_EQ(doc.content, 0);
  EXPECT_EQ(doc.hash, digest);
  doc.redoOnce();
  EXPECT_EQ(doc.content, 1);
  EXPECT_EQ(doc.hash, digest);

  // Unlocking is not undone either: restoring snapshots taken while locked keeps it open.
  doc.edit();
  doc.edit();
  doc.lock.unlock();
  EXPECT_FALSE(doc.hash);
  doc.undoOnce();
  doc.undoOnce();
  EXPECT_FALSE(doc.hash);
  EXPECT_EQ(doc.content, 1);

  // Another document brings its own lock.
  doc.lock.adoptLoaded(QStringLiteral("00ff"));
  EXPECT_TRUE(doc.lock.locked());
  doc.lock.adoptLoaded(QString());
  EXPECT_FALSE(doc.lock.locked());
}

}  // namespace
