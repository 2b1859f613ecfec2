/*
 * Answers update checks and package downloads from one folder on disk. Each request for the
 * version record or the manifest scans the folder again through newest(), so a package put there
 * is offered without a restart; only digests are remembered between calls. The route handlers
 * share one UpdateFolder through a shared_ptr that their lambdas hold, so it lives as long as the
 * routes do. Downloads take another path: file() checks the requested name against the folder,
 * then the body is streamed in pieces.
 */
#include "backend_updates.h"

#include "backend_context.h"

#include <nlohmann/json.hpp>
#include <openssl/evp.h>

#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <regex>
#include <vector>

namespace hzb {

namespace {

using Json = nlohmann::ordered_json;
namespace fs = std::filesystem;

struct Package {
  std::string name;
  std::string version;
  long long build = 0;
  std::string sha256;
  std::string date;  // of the file, YYYY-MM-DD
};

// Dotted numbers compared by value.
int compareDotted(const std::string& a, const std::string& b) {
  std::vector<long long> x, y;
  for (auto* v : {&x, &y}) {
    const std::string& s = v == &x ? a : b;
    // The bound is <= so that an empty string or a trailing dot still yields a part, which atoll
    // reads as 0.
    size_t start = 0;
    while (start <= s.size()) {
      const size_t dot = s.find('.', start);
      v->push_back(std::atoll(s.substr(start, dot == std::string::npos ? std::string::npos : dot - start).c_str()));
      if (dot == std::string::npos) break;
      start = dot + 1;
    }
  }
  // Missing parts count as 0, so "1.2" equals "1.2.0"; "1.10" ranks above "1.9" because 10 > 9,
  // where a text comparison would say the opposite.
  for (size_t i = 0; i < std::max(x.size(), y.size()); ++i) {
    const long long p = i < x.size() ? x[i] : 0, q = i < y.size() ? y[i] : 0;
    if (p != q) return p < q ? -1 : 1;
  }
  return 0;
}

// Reads in 64 KiB pieces, so memory use does not grow with the package. Gives lower-case hex, or
// nullopt when the file cannot be opened.
std::optional<std::string> fileSha256(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> ctx(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
  EVP_DigestInit_ex(ctx.get(), EVP_sha256(), nullptr);
  std::vector<char> buffer(64 * 1024);
  while (in) {
    in.read(buffer.data(), static_cast<std::streamsize>(buffer.size()));
    // The last read usually comes up short and sets the fail state, so gcount, not the stream
    // state, tells how many bytes to hash.
    if (in.gcount() > 0) EVP_DigestUpdate(ctx.get(), buffer.data(), static_cast<size_t>(in.gcount()));
  }
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int len = 0;
  EVP_DigestFinal_ex(ctx.get(), digest, &len);
  static const char* hex = "0123456789abcdef";
  std::string out;
  for (unsigned int i = 0; i < len; ++i) {
    out += hex[digest[i] >> 4];
    out += hex[digest[i] & 15];
  }
  return out;
}

// mutex_ guards digests_ alone. folder_ is set once in the constructor, so versionRecord() and
// file() work without the lock.
class UpdateFolder {
 public:
  explicit UpdateFolder(std::string folder) : folder_(std::move(folder)) {}

  // The newest signed package; digests are kept while a file's size and time stay the same.
  std::optional<Package> newest() {
    // For "hengzhice-1.4.2+87-linux.zip" group 1 is "1.4.2" and group 2 is "87".
    static const std::regex pattern(R"(^hengzhice-([0-9]+(?:\.[0-9]+)*)\+([0-9]+)-linux\.(tar\.gz|zip)$)");
    // Held through the hashing too: requests that arrive together for a new package wait for one
    // digest instead of each computing it.
    std::lock_guard<std::mutex> lock(mutex_);
    std::optional<Package> best;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(folder_, ec)) {
      const std::string name = entry.path().filename().string();
      std::smatch m;
      if (!entry.is_regular_file() || !std::regex_match(name, m, pattern)) continue;
      // Put the signature in place after the package: until it is there, a package still being
      // copied is passed over.
      if (!fs::is_regular_file(entry.path().string() + ".sig")) continue;
      Package p;
      p.name = name;
      p.version = m[1];
      p.build = std::atoll(m[2].str().c_str());
      if (best) {
        const int c = compareDotted(p.version, best->version);
        // The build decides between equal versions, so 1.4.0+12 beats 1.4+11. When both are equal,
        // as with a tar.gz and a zip of one build, the first one listed stays.
        if (c < 0 || (c == 0 && p.build <= best->build)) continue;
      }
      best = p;
    }
    if (!best) return std::nullopt;
    const fs::path path = fs::path(folder_) / best->name;
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return std::nullopt;
    const std::string stamp = std::to_string(st.st_size) + ":" + std::to_string(st.st_mtim.tv_sec) + "." +
                              std::to_string(st.st_mtim.tv_nsec);
    auto& cached = digests_[best->name];
    // A name seen for the first time gets an empty stamp, which differs from any real one, so it
    // is hashed. If hashing fails the old entry stays and the next call tries again.
    if (cached.first != stamp) {
      const auto digest = fileSha256(path);
      if (!digest) return std::nullopt;
      cached = {stamp, *digest};
    }
    best->sha256 = cached.second;
    char date[16];
    std::tm tm {};
    localtime_r(&st.st_mtim.tv_sec, &tm);
    std::strftime(date, sizeof date, "%Y-%m-%d", &tm);
    best->date = date;
    return best;
  }

  // Top-level keys of release.json replace the defaults one by one, the version and build
  // included; a nested value is replaced whole, not merged.
  Json versionRecord(const Package& p) {
    Json record = {{"latestVersion", p.version},
                   {"latestBuild", p.build},
                   {"minSupportedVersion", "1.0.0"},
                   {"title", "发现新版本"},
                   {"releaseNotes", "体验与性能全面提升，欢迎更新。"},
                   {"isForce", false},
                   {"publishDate", p.date}};
    std::ifstream in(fs::path(folder_) / "release.json");
    if (in) {
      // Parsing without exceptions turns malformed text into a value that is no object, so the
      // defaults stand.
      const Json overlay = Json::parse(in, nullptr, false);
      if (overlay.is_object())
        for (auto it = overlay.begin(); it != overlay.end(); ++it) record[it.key()] = it.value();
    }
    return record;
  }

  // A file of the folder by its exact name: a package or its signature, nothing else.
  std::optional<fs::path> file(const std::string& name) {
    // The pattern admits no slash, so the joined path lies directly in folder_.
    static const std::regex allowed(R"(^hengzhice-[0-9.]+\+[0-9]+-linux\.(tar\.gz|zip)(\.sig)?$)");
    if (!std::regex_match(name, allowed)) return std::nullopt;
    const fs::path path = fs::path(folder_) / name;
    // symlink_status does not follow links, so a symbolic link is refused even when it points to a
    // regular file.
    if (!fs::is_regular_file(fs::symlink_status(path))) return std::nullopt;
    return path;
  }

 private:
  std::string folder_;
  std::mutex mutex_;
  std::map<std::string, std::pair<std::string, std::string>> digests_;
};

}  // namespace

void registerUpdateRoutes(httplib::Server& server, const std::string& folder) {
  auto updates = std::make_shared<UpdateFolder>(folder);
  const auto record = [updates](const httplib::Request&, httplib::Response& res) {
    const auto p = updates->newest();
    if (!p) return sendJson(res, 404, Json{{"message", "no release published"}});
    sendJson(res, 200, updates->versionRecord(*p));
  };
  server.Get("/api/app_version", record);
  server.Get("/public/app_config/version.json", record);
  server.Get("/product/solvane/releases/latest.json", [updates](const httplib::Request&, httplib::Response& res) {
    const auto p = updates->newest();
    if (!p) return sendJson(res, 404, Json{{"message", "no release published"}});
    const std::string version = p->version + "+" + std::to_string(p->build);
    // The url is relative to the manifest's own address, so "files/<name>" leads to the download
    // route below; keep the two paths in step.
    sendJson(res, 200,
             Json{{"platforms",
                   {{"linux",
                     {{"available", true},
                      {"version", version},
                      {"updatePackage",
                       {{"available", true}, {"version", version}, {"sha256", p->sha256}, {"url", "files/" + p->name}}}}}}}});
  });
  server.Get(R"(/product/solvane/releases/files/([^/]+))", [updates](const httplib::Request& req, httplib::Response& res) {
    const auto path = updates->file(req.matches[1]);
    if (!path) return sendJson(res, 404, Json{{"message", "no such file"}});
    std::error_code ec;
    const auto size = fs::file_size(*path, ec);
    if (ec) return sendJson(res, 404, Json{{"message", "no such file"}});
    auto in = std::make_shared<std::ifstream>(*path, std::ios::binary);
    // The handler returns before the body is sent, so the lambda's shared_ptr keeps the stream
    // open. Each call sends at most 64 KiB from the offset asked for.
    res.set_content_provider(static_cast<size_t>(size), "application/octet-stream",
                             [in](size_t offset, size_t length, httplib::DataSink& sink) {
                               std::vector<char> buffer(std::min<size_t>(length, 64 * 1024));
                               in->seekg(static_cast<std::streamoff>(offset));
                               in->read(buffer.data(), static_cast<std::streamsize>(buffer.size()));
                               const auto n = in->gcount();
                               // Nothing left to read before the announced size is reached, as
                               // when the file was cut short meanwhile, breaks off the transfer.
                               if (n <= 0) return false;
                               sink.write(buffer.data(), static_cast<size_t>(n));
                               return true;
                             });
  });
}

}  // namespace hzb
