#pragma once

#include "backend_tokens.h"

#include <memory>
#include <string>
#include <vector>

namespace hzb {

// One answer of a model provider, in the shape the AI routes send on.
struct LlmAnswer {
  int status = 200;
  // The reply text; null when `nullContent` (a model may answer without content).
  std::string content;
  bool nullContent = false;
  // For a status other than 200: the JSON error body sent to the client.
  Json errorBody = Json::object();
  // When not empty, sent as the whole body instead (any status), with this content type.
  std::string rawBody;
  std::string rawType = "application/json";
};

// Where the AI routes get their answers. The built-in generator answers from the request
// itself; the forwarding one asks a real OpenAI-compatible model server.
class LlmProvider {
 public:
  virtual ~LlmProvider() = default;
  // One completion for {model, messages, temperature, max_tokens?, response_format?}.
  virtual LlmAnswer complete(const Json& request) = 0;
  // One assistant turn for the chat route: the conversation as the client sent it.
  virtual LlmAnswer chat(const Json& messages, const std::string& modelId) = 0;
  // True when the answers come from a real model server.
  virtual bool forwards() const { return false; }
};

// The deterministic generator: dispatches on the system prompt and honours "#STANDIN:"
// markers in the user text (429, 500, SLOW, EMPTY, NULL, FENCED, THINK, BROKENJSON, ...).
std::unique_ptr<LlmProvider> makeStandInProvider();

struct ForwardingConfig {
  // The server's OpenAI-compatible base, e.g. http://127.0.0.1:8080/v1 (the path
  // /chat/completions is added).
  std::string url;
  // Replaces the client's model id when not empty.
  std::string model;
  std::string apiKey;
  int timeoutSeconds = 600;
};
std::unique_ptr<LlmProvider> makeForwardingProvider(ForwardingConfig config);

// Repairs model JSON the way the cloud patch does: bare quotes inside strings escaped,
// a cut-off text closed. Answers the input when nothing helps.
std::string salvageJson(const std::string& broken);

// `text` with `key` and anything shaped like an API key or bearer token replaced by "***".
std::string maskSecrets(std::string text, const std::string& key);

// Whether fault markers act (the test routes are on); off, takeMarkers() finds none and
// leaves texts as they are.
void setFaultMarkers(bool on);
bool faultMarkersOn();

// Removes every "#STANDIN:<word>" marker (up to the next blank) from `text`.
std::vector<std::string> takeMarkers(std::string& text);
bool hasMarker(const std::vector<std::string>& markers, const std::string& m);

}  // namespace hzb
