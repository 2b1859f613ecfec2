// hz_package_sign: the release signing of update packages (Ed25519, libsodium).
//   hz_package_sign keygen <secret-key-file> <public-key-file>
//   hz_package_sign sign <secret-key-file> <package> [<signature-file>]   (default <package>.sig)
//   hz_package_sign verify <public-key-file> <package> [<signature-file>]
// Keys are base64 text; the secret key file is created owner-only and never overwritten.
// A signature is the 64 raw bytes of the detached signature over the package's bytes.
#include <sodium.h>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>
#include <vector>

namespace {

// Exit status 2 sets a wrong call apart from a failed operation or an invalid signature, which
// return 1.
int usage() {
  std::cerr << "usage: hz_package_sign keygen <secret-key-file> <public-key-file>\n"
               "       hz_package_sign sign <secret-key-file> <package> [<signature-file>]\n"
               "       hz_package_sign verify <public-key-file> <package> [<signature-file>]\n";
  return 2;
}

// Trailing line ends and spaces are cut because keygen ends its files with a newline, which the
// strict base64 decoding in decodeKey would reject.
bool readText(const std::string& path, std::string& out) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  while (!out.empty() && (out.back() == '\n' || out.back() == '\r' || out.back() == ' ')) out.pop_back();
  return true;
}

// Succeeds only when the text decodes to exactly `size` bytes. Longer input does not fit the
// buffer and fails in the decoder; shorter input decodes but leaves `len` below `size`. The null
// end pointer makes any leftover character an error too.
bool decodeKey(const std::string& path, std::vector<unsigned char>& key, size_t size) {
  std::string text;
  if (!readText(path, text)) return false;
  key.assign(size, 0);
  size_t len = 0;
  return sodium_base642bin(key.data(), key.size(), text.c_str(), text.size(), nullptr, &len, nullptr,
                           sodium_base64_VARIANT_ORIGINAL) == 0 &&
         len == size;
}

std::string encode(const unsigned char* bytes, size_t size) {
  // The encoded length counts the closing NUL: 32 bytes need 44 characters, so 45 are reserved and
  // the resize below brings the string back to 44.
  std::string out(sodium_base64_encoded_len(size, sodium_base64_VARIANT_ORIGINAL), '\0');
  sodium_bin2base64(out.data(), out.size(), bytes, size, sodium_base64_VARIANT_ORIGINAL);
  out.resize(std::strlen(out.c_str()));
  return out;
}

bool writeNew(const std::string& path, const std::string& data, mode_t mode) {
  // O_EXCL makes the open fail when the path already exists, so an existing key is left untouched.
  // The mode applies from creation, less whatever the umask removes.
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
  if (fd < 0) return false;
  const bool ok = ::write(fd, data.data(), data.size()) == static_cast<ssize_t>(data.size());
  // close comes first in the condition so that the descriptor is released even after a failed or
  // short write.
  return ::close(fd) == 0 && ok;
}

// The package's bytes, mapped.
struct Mapped {
  explicit Mapped(const std::string& path) {
    fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    struct stat st {};
    if (fd < 0 || ::fstat(fd, &st) != 0) return;
    size = static_cast<size_t>(st.st_size);
    // mmap refuses a length of zero, so an empty file counts as readable with `data` left null;
    // users of the bytes must handle that.
    if (size == 0) {
      ok = true;
      return;
    }
    void* p = ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
    if (p == MAP_FAILED) return;
    data = static_cast<const unsigned char*>(p);
    ok = true;
  }
  // Runs after the constructor's early returns as well, so each resource is released only if it
  // was obtained.
  ~Mapped() {
    if (data) ::munmap(const_cast<unsigned char*>(data), size);
    if (fd >= 0) ::close(fd);
  }
  int fd = -1;
  size_t size = 0;
  const unsigned char* data = nullptr;
  bool ok = false;
};

}  // namespace

int main(int argc, char** argv) {
  // sodium_init must come before the other libsodium calls; it returns 1 when already initialised,
  // so only a negative value is a failure.
  if (argc < 2 || sodium_init() < 0) return usage();
  const std::string command = argv[1];
  if (command == "keygen" && argc == 4) {
    unsigned char pk[crypto_sign_PUBLICKEYBYTES];
    unsigned char sk[crypto_sign_SECRETKEYBYTES];
    crypto_sign_keypair(pk, sk);
    // The public key is written only after the secret key file was created, so an existing secret
    // key file stops keygen before it touches the second path.
    const bool ok = writeNew(argv[2], encode(sk, sizeof sk) + "\n", 0600) && writeNew(argv[3], encode(pk, sizeof pk) + "\n", 0644);
    sodium_memzero(sk, sizeof sk);
    if (!ok) std::cerr << "hz_package_sign: cannot write the key files (they must not exist yet)\n";
    return ok ? 0 : 1;
  }
  if ((command == "sign" || command == "verify") && (argc == 4 || argc == 5)) {
    const std::string package = argv[3];
    // Without a fifth argument, "a.pkg" gets "a.pkg.sig".
    const std::string sigPath = argc == 5 ? argv[4] : package + ".sig";
    Mapped bytes(package);
    if (!bytes.ok) {
      std::cerr << "hz_package_sign: cannot read " << package << "\n";
      return 1;
    }
    // Gives an empty package a valid address to go with its length of 0, for signing and verifying
    // alike.
    static const unsigned char empty = 0;
    const unsigned char* message = bytes.data ? bytes.data : &empty;
    if (command == "sign") {
      std::vector<unsigned char> sk;
      if (!decodeKey(argv[2], sk, crypto_sign_SECRETKEYBYTES)) {
        std::cerr << "hz_package_sign: not a secret key: " << argv[2] << "\n";
        return 1;
      }
      unsigned char sig[crypto_sign_BYTES];
      crypto_sign_detached(sig, nullptr, message, bytes.size, sk.data());
      sodium_memzero(sk.data(), sk.size());
      // Unlike the key files, an existing signature file is replaced, so a package can be signed
      // again.
      std::ofstream out(sigPath, std::ios::binary | std::ios::trunc);
      out.write(reinterpret_cast<const char*>(sig), sizeof sig);
      return out.good() ? 0 : 1;
    }
    std::vector<unsigned char> pk;
    if (!decodeKey(argv[2], pk, crypto_sign_PUBLICKEYBYTES)) {
      std::cerr << "hz_package_sign: not a public key: " << argv[2] << "\n";
      return 1;
    }
    std::ifstream in(sigPath, std::ios::binary);
    // A signature file that cannot be opened yields no bytes here and is reported as invalid by
    // the size test below.
    std::vector<char> sig((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The size is tested first because the verify call takes no signature length and reads
    // crypto_sign_BYTES from the pointer.
    const bool valid = sig.size() == crypto_sign_BYTES &&
                       crypto_sign_verify_detached(reinterpret_cast<const unsigned char*>(sig.data()), message, bytes.size,
                                                   pk.data()) == 0;
    std::cout << (valid ? "signature valid" : "signature INVALID") << std::endl;
    return valid ? 0 : 1;
  }
  // Reached for an unknown command and for a known one with the wrong number of arguments.
  return usage();
}
