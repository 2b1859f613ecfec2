// hz_backend: the project's stand-in for the hosted backend, on 127.0.0.1 only.
//   hz_backend --port N --data DIR [--test-routes] [--jwt-secret S] [--jwt-expiry SECONDS]
//              [--storage-quota BYTES] [--updates DIR] [--allow-guest-ai]
//              [--textbooks DIR] [--model-calls-per-minute N] [--guest-ai-all-per-minute N]
//              [--lookups-all-per-minute N] [--feedback-attachment-bytes N]
//              [--document-pages N] [--document-seconds N]
//              [--llm-url URL [--llm-model ID] [--llm-key-file FILE]]
//   hz_backend --print-anon-key (--data DIR | --jwt-secret S)
//   hz_backend --print-release-key (--data DIR | --jwt-secret S)
// The signing secret is generated into DIR on first start and read from there after;
// --jwt-secret or HZ_BACKEND_JWT_SECRET replace it. The official packages' tickets are signed
// with a key derived from it, whose public half --print-release-key prints.
// Model calls are answered by the built-in deterministic generator unless --llm-url names an
// OpenAI-compatible server (e.g. http://127.0.0.1:8080/v1); its key is read from
// --llm-key-file or HZ_LLM_API_KEY, never from the command line.
#include "backend_api.h"
#include "backend_auth.h"
#include "backend_blobs.h"
#include "backend_content.h"
#include "backend_context.h"
#include "backend_document_text.h"
#include "backend_images.h"
#include "backend_llm.h"
#include "backend_qelt_stream.h"
#include "backend_rag.h"
#include "backend_rewrite.h"
#include "backend_rest.h"
#include "backend_server.h"
#include "backend_storage.h"
#include "backend_tree_build.h"
#include "backend_updates.h"

#include <atomic>
#include <cctype>
#include <csignal>
#include <fstream>
#include <cstdlib>
#include <iostream>
#include <set>

namespace hzb {
void registerTestRoutes(httplib::Server& server, Context& ctx);
void registerParseRoutes(httplib::Server& server, Context& ctx);
}

namespace {

constexpr size_t kShortestSecret = 32;

std::atomic<httplib::Server*> g_server = nullptr;

void stop(int) {
  if (httplib::Server* s = g_server.load()) s->stop();
}

int usage() {
  std::cerr << "usage: hz_backend --port N --data DIR [--test-routes] [--jwt-secret S] [--jwt-expiry SECONDS]\n"
               "                  [--storage-quota BYTES] [--updates DIR] [--allow-guest-ai] [--textbooks DIR]\n"
               "                  [--model-calls-per-minute N] [--guest-ai-all-per-minute N] [--lookups-all-per-minute N]\n"
               "                  [--feedback-attachment-bytes N] [--document-pages N] [--document-seconds N]\n"
               "                  [--llm-url URL [--llm-model ID] [--llm-key-file FILE]]\n"
               "       hz_backend --print-anon-key (--data DIR | --jwt-secret S)\n"
               "       hz_backend --print-release-key (--data DIR | --jwt-secret S)\n";
  return 2;
}

bool parseCount(const char* text, long long* out) {
  if (!text || !*text) return false;
  char* end = nullptr;
  const long long v = std::strtoll(text, &end, 10);
  if (*end != '\0' || v < 0) return false;
  *out = v;
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  hzb::Database::prepareLibrary();
  hzb::Config config;
  const char* envSecret = std::getenv("HZ_BACKEND_JWT_SECRET");
  std::string secretOverride = envSecret ? envSecret : "";
  bool printAnonKey = false;
  bool printReleaseKey = false;
  std::string updatesDir;  // update packages to publish
  std::string textbooksDir;  // <book>/<book>.txt texts the retrieval serves
  hzb::ForwardingConfig llm;
  std::string llmKeyFile;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    auto next = [&]() -> const char* { return i + 1 < argc ? argv[++i] : nullptr; };
    long long n = 0;
    if (a == "--port") {
      if (!parseCount(next(), &n)) return usage();
      config.port = static_cast<int>(std::min(n, 65536ll));
    } else if (a == "--data") {
      const char* v = next();
      if (!v || !*v) return usage();
      config.dataDir = v;
    } else if (a == "--jwt-secret") {
      const char* v = next();
      if (!v || !*v) return usage();
      secretOverride = v;
    } else if (a == "--jwt-expiry") {
      if (!parseCount(next(), &n)) return usage();
      config.jwtExpirySeconds = static_cast<int>(std::clamp(n, 1ll, 365ll * 24 * 3600));
    } else if (a == "--feedback-attachment-bytes") {
      if (!parseCount(next(), &n) || n < 1) return usage();
      config.feedbackAttachmentBytes = n;
    } else if (a == "--document-pages") {
      if (!parseCount(next(), &n)) return usage();
      config.documentPages = n;
    } else if (a == "--document-seconds") {
      if (!parseCount(next(), &n)) return usage();
      config.documentSeconds = static_cast<int>(std::min(n, 24ll * 3600));
    } else if (a == "--storage-quota") {
      if (!parseCount(next(), &n)) return usage();
      config.storageQuota = n;
    } else if (a == "--model-calls-per-minute" || a == "--guest-ai-all-per-minute" || a == "--lookups-all-per-minute") {
      if (!parseCount(next(), &n) || n < 1) return usage();
      const int limit = static_cast<int>(std::min(n, 1000000ll));
      (a == "--model-calls-per-minute"    ? config.modelCallsPerMinute
       : a == "--guest-ai-all-per-minute" ? config.guestAiAllPerMinute
                                          : config.lookupsAllPerMinute) = limit;
    } else if (a == "--updates") {
      const char* v = next();
      if (!v) return usage();
      updatesDir = v;
    } else if (a == "--textbooks") {
      const char* v = next();
      if (!v || !*v) return usage();
      textbooksDir = v;
    } else if (a == "--llm-url" || a == "--llm-model" || a == "--llm-key-file") {
      const char* v = next();
      if (!v || !*v) return usage();
      (a == "--llm-url" ? llm.url : a == "--llm-model" ? llm.model : llmKeyFile) = v;
    } else if (a == "--allow-guest-ai") {
      config.allowGuestAi = true;
    } else if (a == "--test-routes") {
      config.testRoutes = true;
    } else if (a == "--print-anon-key") {
      printAnonKey = true;
    } else if (a == "--print-release-key") {
      printReleaseKey = true;
    } else {
      return usage();
    }
  }
  if (!secretOverride.empty() && secretOverride.size() < kShortestSecret) {
    std::cerr << "[hz_backend] the signing secret must have at least " << kShortestSecret << " characters" << std::endl;
    return 2;
  }
  if (secretOverride.empty() && config.dataDir.empty()) return usage();
  try {
    config.jwtSecret = !secretOverride.empty() ? secretOverride : hzb::loadOrCreateSecret(config.dataDir);
  } catch (const std::exception& e) {
    std::cerr << "[hz_backend] cannot keep the signing secret: " << e.what() << std::endl;
    return 1;
  }
  if (printAnonKey) {
    std::cout << hzb::anonKeyFor(config.jwtSecret) << std::endl;
    return 0;
  }
  if (printReleaseKey) {
    std::cout << hzb::releasePublicKeyFor(config.jwtSecret) << std::endl;
    return 0;
  }
  if (config.dataDir.empty() || config.port <= 0 || config.port > 65535) return usage();

  // Fault markers in requests ("#STANDIN:…") act only for tests.
  hzb::setFaultMarkers(config.testRoutes);
  std::unique_ptr<hzb::LlmProvider> provider;
  if (llm.url.empty()) {
    provider = hzb::makeStandInProvider();
  } else {
    if (llm.url.rfind("http://", 0) != 0 && llm.url.rfind("https://", 0) != 0) return usage();
    if (!llmKeyFile.empty()) {
      std::ifstream in(llmKeyFile);
      if (!in) {
        std::cerr << "[hz_backend] cannot read the model key file" << std::endl;
        return 1;
      }
      std::getline(in, llm.apiKey);
      while (!llm.apiKey.empty() && std::isspace(static_cast<unsigned char>(llm.apiKey.back()))) llm.apiKey.pop_back();
    } else if (const char* key = std::getenv("HZ_LLM_API_KEY")) {
      llm.apiKey = key;
    }
    provider = hzb::makeForwardingProvider(llm);
  }

  std::unique_ptr<hzb::Context> ctx;
  try {
    ctx = std::make_unique<hzb::Context>(config);
    hzb::sweepUnreferencedBlobs(*ctx);
  } catch (const std::exception& e) {
    std::cerr << "[hz_backend] cannot open the data folder: " << e.what() << std::endl;
    return 1;
  }

  hzb::StandInServer server;
  hzb::registerAuthRoutes(server, *ctx);
  hzb::registerRestRoutes(server, *ctx);
  hzb::registerStorageRoutes(server, *ctx);
  hzb::registerContentRoutes(server, *ctx);
  hzb::registerOfficialRoutes(server, *ctx);
  hzb::registerApiRoutes(server, *ctx);
  hzb::registerProgressRoutes(server, *ctx);
  hzb::registerImageRoutes(server, *ctx);
  hzb::registerLlmRoutes(server, *ctx, *provider);
  hzb::registerTreeBuildRoutes(server, *ctx, *provider);
  hzb::registerParseRoutes(server, *ctx);
  hzb::registerQeltStreamRoutes(server, *ctx, *provider, !llm.url.empty());
  hzb::registerRewriteRoutes(server, *ctx);
  hzb::registerRagRoutes(server, *ctx, textbooksDir);
  if (config.testRoutes) hzb::registerTestRoutes(server, *ctx);
  if (config.testRoutes) hzb::registerProgressTestRoutes(server, *ctx);
  if (!updatesDir.empty()) hzb::registerUpdateRoutes(server, updatesDir);
  // Every route's body is limited before it is read; routes not named here take 64 KiB.
  for (const char* path : {"/api/llm/chat", "/api/llm/vision_chat", "/api/fix_json_cloud_patch", "/api/ai_chat", "/api/chat_session/save", "/api/rewrite_nodes",
                           "/api/content", "/api/save_note", "/api/notebook/ingest", "/api/save_table_vectors",
                           "/api/build_tree_v2", "/api/build_plan", "/api/enforce_key_value", "/api/generate_qelt_rag",
                           "/api/pdf_annotation/upload_image", "/api/pdf_annotation/save", "/api/content/note", "/api/content/media"})
    server.limitBody(path, hzb::kLargestNoteBody);
  // A document of the largest size the parse route reads, with its form around it.
  server.limitBody("/api/parse_document", hzb::kLargestDocument + 64 * 1024);
  // A report with three attachments of 15 MiB, in Base64, and its texts.
  server.limitBody("/api/feedback", 64ull * 1024 * 1024);
  // Sign-up, sign-in and profile bodies: small, with room for what a client adds.
  server.limitBodiesUnder("/auth/v1/", 1024 * 1024);
  // Table rows may hold whole notes; objects are streamed to disk.
  server.limitBodiesUnder("/rest/v1/", hzb::kLargestNoteBody);
  server.limitBodiesUnder("/storage/v1/object/", 64ull * 1024 * 1024);
  if (config.testRoutes) server.limitBodiesUnder("/test/", 64ull * 1024 * 1024);
  // Larger bodies are read only for a caller whose key or token verifies, or a guest where
  // guests may call.
  server.admitBodies([&ctx](const httplib::Request& req) {
    static const std::set<std::string> kGuestRoutes = {"/api/parse_document", "/api/build_tree_v2", "/api/build_plan",
                                                       "/api/enforce_key_value", "/api/generate_qelt_rag",
                                                       "/api/fix_json_cloud_patch"};
    if (ctx->config().allowGuestAi && kGuestRoutes.count(req.path)) return true;
    if (ctx->config().testRoutes && req.path.rfind("/test/", 0) == 0) return true;
    return hzb::credentialVerifies(*ctx, req);
  });
  server.set_logger([](const httplib::Request& req, const httplib::Response& res) {
    // Paths only: query strings may carry codes and tokens.
    hzb::logLine(std::cout, "[hz_backend] " + req.method + " " + req.path + " " + std::to_string(res.status));
  });

  if (!server.bindExclusively(config.port)) {
    std::cerr << "[hz_backend] cannot listen on 127.0.0.1:" << config.port << ": the port is in use" << std::endl;
    return 1;
  }
  g_server = &server;
  std::signal(SIGINT, stop);
  std::signal(SIGTERM, stop);
  std::cout << "[hz_backend] listening on http://127.0.0.1:" << config.port << " data=" << config.dataDir
            << (config.testRoutes ? " (test routes on)" : "")
            << (llm.url.empty() ? " models=stand-in" : " models=" + llm.url) << std::endl;
  const bool served = server.listen_after_bind();
  // A late signal must not reach the server while it is being destroyed.
  g_server = nullptr;
  return served ? 0 : 1;
}
