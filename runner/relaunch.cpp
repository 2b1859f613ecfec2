/*
 * Chains two processes through a pipe: the old one hands the read end to the program it spawns,
 * and that program blocks on it until the old one's exit closes the write end. The descriptor's
 * number travels as an extra last argument, which the new program strips before using the rest.
 */
#include "relaunch.h"

#include <QFile>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <unistd.h>

extern char** environ;

namespace hz::runner {

bool startAfterThisProcessEnds(const QString& program, const QStringList& arguments, QString* error) {
  const auto fail = [error](const char* what) {
    if (error) *error = QString::fromLatin1(what) + QStringLiteral(": ") + QString::fromLocal8Bit(std::strerror(errno));
    return false;
  };
  int fds[2];
  // Close-on-exec from the start, so that a program spawned meanwhile by another thread does not
  // inherit the write end and hold off the end of file.
  if (::pipe2(fds, O_CLOEXEC) != 0) return fail("pipe");
  // Only the read end goes to the new program; the write end stays here (close-on-exec),
  // unclosed until this process ends.
  if (::fcntl(fds[0], F_SETFD, 0) != 0) {
    ::close(fds[0]);
    ::close(fds[1]);
    return fail("fcntl");
  }

  std::vector<QByteArray> args;
  args.push_back(QFile::encodeName(program));
  for (const QString& a : arguments) args.push_back(a.toLocal8Bit());
  args.push_back(kAfterExitArgument.toLatin1() + QByteArray::number(fds[0]));
  std::vector<char*> argv;
  for (QByteArray& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);

  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  // An empty mask, or the new program would start with the signals this thread blocks.
  sigset_t none;
  sigemptyset(&none);
  posix_spawnattr_setsigmask(&attr, &none);
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGMASK);
  pid_t pid = 0;
  const int rc = ::posix_spawn(&pid, argv[0], nullptr, &attr, argv.data(), environ);
  posix_spawnattr_destroy(&attr);
  ::close(fds[0]);
  if (rc != 0) {
    ::close(fds[1]);
    // posix_spawn returns its error, while fail reads errno.
    errno = rc;
    return fail("posix_spawn");
  }
  return true;
}

QStringList waitForPredecessor(const QStringList& arguments) {
  QStringList out;
  for (const QString& a : arguments) {
    if (!a.startsWith(kAfterExitArgument)) {
      out << a;
      continue;
    }
    bool ok = false;
    const int fd = a.mid(kAfterExitArgument.size()).toInt(&ok);
    // Descriptors 0 to 2 are the standard streams; such a number is dropped without a wait.
    if (!ok || fd < 3) continue;
    char byte;
    for (;;) {
      const ssize_t n = ::read(fd, &byte, 1);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;  // end of file: the predecessor has ended
    }
    ::close(fd);
  }
  return out;
}

}  // namespace hz::runner
