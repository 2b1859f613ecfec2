// Paths from data stay inside their folder: hostile media keys and user files.
#include "banks/core/bank_paths.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace hz::banks;

// Refusal covers more than the shape of the key: "escape/a.png" is as plain as "topic/a.png", and
// just the symbolic link on disk tells them apart.
TEST(BankPaths, HostileMediaKeysNameNoFile) {
  QTemporaryDir dir;
  const QString media = dir.filePath(QStringLiteral("ecg_images"));
  QDir().mkpath(media + "/topic");
  QDir().mkpath(dir.filePath("outside"));
  // The link lies inside the media folder but leads to its sibling, so a check on the key's text
  // alone would let "escape/a.png" through.
  QFile::link(dir.filePath("outside"), media + "/escape");
  const QString hostile[] = {
      "", "/etc/passwd", "../secret.png", "topic/../../secret.png", "topic/./a.png", "./a.png", "topic//a.png",
      "topic/", "a\\..\\b.png", QStringLiteral("a") + QChar(0) + "b", QString(256, 'x') + ".png",
      QString(1025, 'y'), "escape/a.png", "..",
  };
  for (const QString& key : hostile) EXPECT_FALSE(fileUnder(media, key)) << key.toStdString();
  // None of these files exist, nor does "new/sub", so a key is accepted before anything is
  // written. Two dots inside a longer name do not make a parent step.
  const QString fine[] = {"a.png", "topic/a.png", "new/sub/a.png", "..a.png", "a..png", "心律失常/房颤.png"};
  for (const QString& key : fine) EXPECT_EQ(fileUnder(media, key), media + "/" + key) << key.toStdString();
}

TEST(BankPaths, UserFilesMustLieBelowTheirFolder) {
  QTemporaryDir dir;
  const QString own = dir.filePath("custom_ecg_slices");
  QDir().mkpath(own);
  // Its name starts with the whole of the user folder's name, which would fool a bare prefix
  // comparison without the separator.
  QDir().mkpath(dir.filePath("custom_ecg_slices_other"));
  struct Case {
    QString path;
    bool inside;
  } cases[] = {
      {own + "/a.png", true},
      {own + "/sub/a.png", true},
      {own, false},
      {own + "/", false},
      {own + "/../a.png", false},
      {dir.filePath("custom_ecg_slices_other/a.png"), false},
      {"relative/a.png", false},
      {"/etc/passwd", false},
      {"", false},
  };
  for (const Case& c : cases) EXPECT_EQ(isInsideFolder(own, c.path), c.inside) << c.path.toStdString();
}
