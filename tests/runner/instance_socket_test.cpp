// Where later launches find the running instance, and who may talk to it.
#include "app_delegate.h"
#include "instance_socket.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

using namespace hz::runner;

namespace {

// Sets an environment variable for one test and puts the old value back.
class EnvValue {
 public:
  // The old state is read in the initialisers, before the body changes the variable. Whether it
  // was set is kept apart from its value, so that an unset variable is not restored as an empty
  // one. Only the name's pointer is kept, so the name must outlive the object; the callers pass
  // literals.
  EnvValue(const char* name, const QByteArray& value) : name_(name), had_(qEnvironmentVariableIsSet(name)), old_(qgetenv(name)) {
    // A null array removes the variable, while an empty but non-null one would set it to an empty
    // value.
    if (value.isNull()) qunsetenv(name);
    else qputenv(name, value);
  }
  ~EnvValue() {
    if (had_) qputenv(name_, old_);
    else qunsetenv(name_);
  }

 private:
  const char* name_;
  bool had_;
  QByteArray old_;
};

// Uses lstat, so a link is reported as itself and not as its target. A path that can't be read
// gives 0, which fails a comparison with 0700.
mode_t modeOf(const QString& path) {
  struct stat st {};
  return ::lstat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_mode & 07777 : 0;
}

}  // namespace

TEST(InstanceSocket, LiesOnlyInAFolderNoOtherUserCanWriteTo) {
  QTemporaryDir root;
  const QString cache = root.filePath(QStringLiteral("cache"));
  const QString fallback = cache + QStringLiteral("/hengzhice-run");
  const QString ownerOnly = root.filePath(QStringLiteral("run-private"));
  const QString shared = root.filePath(QStringLiteral("run-shared"));
  const QString link = root.filePath(QStringLiteral("run-link"));
  QDir().mkpath(ownerOnly);
  QDir().mkpath(shared);
  ::chmod(QFile::encodeName(ownerOnly).constData(), 0700);
  ::chmod(QFile::encodeName(shared).constData(), 01777);
  // The link's target is the owner-only folder that is accepted directly, so falling back in that
  // case is due to the link alone.
  QFile::link(ownerOnly, link);
  // Keeps the fallback folder inside the temporary root, away from the user's real cache.
  EnvValue cacheHome("XDG_CACHE_HOME", QFile::encodeName(cache));

  struct Case {
    const char* name;
    QByteArray runtime;  // null: unset
    QString folder;
  };
  const Case cases[] = {
      {"an owner-only runtime folder", QFile::encodeName(ownerOnly), ownerOnly},
      {"a runtime folder others can write to", QFile::encodeName(shared), fallback},
      {"a runtime folder through a link", QFile::encodeName(link), fallback},
      {"a relative runtime folder", QByteArrayLiteral("run-private"), fallback},
      {"no runtime folder", QByteArray(), fallback},
  };
  for (const Case& c : cases) {
    // Lives for one pass of the loop, so each case starts from the original variable.
    EnvValue runtime("XDG_RUNTIME_DIR", c.runtime);
    // Asking for the path also creates the fallback folder when it is needed, so the mode check on
    // the next line has something to look at.
    EXPECT_EQ(instanceSocketPath(QStringLiteral("hengzhice-instance")), c.folder + QStringLiteral("/hengzhice-instance")) << c.name;
    EXPECT_EQ(modeOf(c.folder), 0700u) << c.name;
  }
  // A fallback folder left open is closed again before use.
  ::chmod(QFile::encodeName(fallback).constData(), 0755);
  EnvValue unset("XDG_RUNTIME_DIR", QByteArray());
  EXPECT_EQ(privateRuntimeDir(), fallback);
  EXPECT_EQ(modeOf(fallback), 0700u);
  // A name that would leave the folder gives an empty path instead of a socket elsewhere.
  EXPECT_TRUE(instanceSocketPath(QStringLiteral("../elsewhere")).isEmpty());
}

// Two profiles of one user (their own data folders, one runtime folder): each its own instance.
TEST(InstanceSocket, EachProfileListensAtItsOwnName) {
  QTemporaryDir root;
  const QString runDir = root.filePath(QStringLiteral("run"));
  QDir().mkpath(runDir);
  ::chmod(QFile::encodeName(runDir).constData(), 0700);
  EnvValue runtime("XDG_RUNTIME_DIR", QFile::encodeName(runDir));
  // The runtime folder stays the same for each call and only the data folder changes, so a
  // difference in the result comes from the profile. The variable is restored when the lambda
  // returns.
  auto socketOf = [&](const char* profile) {
    EnvValue data("XDG_DATA_HOME", QFile::encodeName(root.filePath(QString::fromLatin1(profile))));
    return profileInstanceSocketPath();
  };
  const QString a = socketOf("profileA"), b = socketOf("profileB");
  EXPECT_NE(a, b);
  // The name must be repeatable, or a second launch of the same profile would not find the first.
  EXPECT_EQ(socketOf("profileA"), a);
  for (const QString& s : {a, b}) {
    EXPECT_EQ(QFileInfo(s).absolutePath(), runDir) << s.toStdString();
    EXPECT_TRUE(QFileInfo(s).fileName().startsWith(QStringLiteral("hengzhice-instance"))) << s.toStdString();
  }
}

TEST(InstanceSocket, AListenerBoundFirstInASharedPlaceGetsNothing) {
  QTemporaryDir root;
  const QString shared = root.filePath(QStringLiteral("run-shared"));
  QDir().mkpath(shared);
  ::chmod(QFile::encodeName(shared).constData(), 01777);
  EnvValue cacheHome("XDG_CACHE_HOME", QFile::encodeName(root.filePath(QStringLiteral("cache"))));
  EnvValue runtime("XDG_RUNTIME_DIR", QFile::encodeName(shared));
  // Another account got there first: in the shared runtime folder and at the old fixed name
  // in the temporary folder.
  QLocalServer inRuntime, inTemp;
  ASSERT_TRUE(inRuntime.listen(shared + QStringLiteral("/hengzhice-instance")));
  const QString oldName = QDir::tempPath() + QStringLiteral("/hengzhice-%1").arg(::getuid());
  // If something already exists at that path it is left alone. The listener then never starts, and
  // the last check is skipped.
  if (!QFile::exists(oldName)) {
    ASSERT_TRUE(inTemp.listen(oldName));
  }

  // The shared folder is passed over, so the path lies in the new cache folder, where nobody
  // listens, and forwarding reports false.
  EXPECT_FALSE(AppDelegate::forwardToRunningInstance(instanceSocketPath(QStringLiteral("hengzhice-instance")),
                                                     {QStringLiteral("qeltapp://login-callback?code=secret")}));
  EXPECT_FALSE(inRuntime.waitForNewConnection(100));
  if (inTemp.isListening()) {
    EXPECT_FALSE(inTemp.waitForNewConnection(100));
  }
}

TEST(InstanceSocket, ALaunchTalksOnlyToAListenerOfItsOwnUser) {
  // The two ids must be equal: user 0 gets no exception, and an unknown id is refused.
  EXPECT_TRUE(isTrustedPeer(::getuid(), ::getuid()));
  EXPECT_FALSE(isTrustedPeer(::getuid() + 1, ::getuid()));
  EXPECT_FALSE(isTrustedPeer(0, 1000));
  EXPECT_FALSE(isTrustedPeer(std::nullopt, ::getuid()));
  // An invalid descriptor yields no id at all.
  EXPECT_FALSE(peerUid(-1));

  QTemporaryDir root;
  const QString name = root.filePath(QStringLiteral("s"));
  QLocalServer server;
  ASSERT_TRUE(server.listen(name));
  struct Case {
    const char* name;
    uid_t owner;
    bool handed;
  };
  const Case cases[] = {{"a listener of another user", ::getuid() + 1, false}, {"a listener of the same user", ::getuid(), true}};
  for (const Case& c : cases) {
    // The last argument is the user id the listener is expected to have. The server here really
    // runs as the current user, so expecting that id plus one makes it look like another user's.
    const bool handed = AppDelegate::forwardToRunningInstance(name, {QStringLiteral("/home/u/map.qmind")}, c.owner);
    // A connection arrives in both cases, because the listener's owner can only be checked once
    // connected. What differs is whether any data follows.
    ASSERT_TRUE(server.waitForNewConnection(1000)) << c.name;
    QLocalSocket* peer = server.nextPendingConnection();
    ASSERT_NE(peer, nullptr);
    EXPECT_EQ(peerUid(peer->socketDescriptor()), std::optional<uid_t>(::getuid())) << c.name;
    // The result is ignored on purpose: in the refused case nothing arrives and the wait ends
    // without data.
    peer->waitForReadyRead(200);
    const QByteArray got = peer->readAll();
    EXPECT_EQ(handed, c.handed) << c.name;
    EXPECT_EQ(got.contains("map.qmind"), c.handed) << c.name;
    delete peer;
  }
}
