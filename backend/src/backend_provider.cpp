// The stand-in for the Apple sign-in page. The browser lands here from the app; the page
// asks for an Apple ID and its password, as the provider would. The stand-in keeps these
// provider accounts itself and creates one the first time an Apple ID is used. A signed-in
// provider account owns one Apple identity; its address is a private relay address, so it
// never meets an e-mail account of this service.
#include "backend_auth.h"

namespace hzb {

namespace {

// The form must come back within this time of the first page. A page sent again after a mistake
// carries the same flow id and does not extend it.
constexpr std::int64_t kPageLifetimeSeconds = 600;
constexpr std::int64_t kProviderCodeLifetimeSeconds = 300;
// Failures allowed for one Apple ID; the next constant is the allowance for one remote address,
// across all the Apple IDs tried from it.
constexpr int kProviderFailures = 5;
constexpr int kProviderAddressFailures = 20;
constexpr size_t kLongestLogin = 254;

// What the page request leaves behind for the form: the PKCE challenge to tie the code to, and the
// redirect target that was already checked.
struct Flow {
  std::string challenge;
  std::string redirectTo;
};

// The site URL counts only as a whole prefix: the target must end there or go on with a slash or a
// question mark. A site URL followed by ".other" is refused, since a dot comes next. The size test
// comes first, so the index stays in range.
bool allowedRedirect(Context& ctx, const std::string& target) {
  if (target.rfind("qeltauth://", 0) == 0) return true;
  const std::string site = ctx.siteUrl();
  return target.size() >= site.size() && target.compare(0, site.size(), site) == 0 &&
         (target.size() == site.size() || target[site.size()] == '/' || target[site.size()] == '?');
}

// Both texts enter the HTML unescaped, so pass only fixed notices and a flow id that was just made
// or found in the table. An empty flow leaves the form out, as on the expired page.
void sendPage(httplib::Response& res, int status, const std::string& flow, const std::string& notice) {
  std::string html =
      "<!doctype html><html lang=\"zh-CN\"><head><meta charset=\"utf-8\"><title>使用 Apple 登录</title>"
      "<style>body{font-family:sans-serif;max-width:360px;margin:64px auto;color:#1d1d1f}"
      "input{display:block;width:100%;box-sizing:border-box;margin:8px 0 16px;padding:8px}"
      "button{width:100%;padding:10px;background:#000;color:#fff;border:0;border-radius:6px}"
      ".notice{color:#c00}</style></head><body><h2>使用 Apple 登录</h2>"
      "<p>本机替身服务的 Apple 登录页。首次使用的 Apple ID 会以所填密码创建。</p>";
  if (!notice.empty()) html += "<p class=\"notice\">" + notice + "</p>";
  if (!flow.empty()) {
    html += "<form method=\"post\" action=\"/auth/v1/authorize\"><input type=\"hidden\" name=\"flow\" value=\"" + flow +
            "\"><label>Apple ID<input name=\"apple_id\" autocomplete=\"username\" required></label>"
            "<label>密码<input name=\"password\" type=\"password\" autocomplete=\"current-password\" required></label>"
            "<button type=\"submit\">继续</button></form>";
  }
  html += "</body></html>";
  res.status = status;
  res.set_header("Cache-Control", "no-store");
  res.set_header("X-Frame-Options", "DENY");
  // The page carries its styles in a style element, hence the inline exception; scripts and
  // outside resources stay off.
  res.set_header("Content-Security-Policy", "default-src 'none'; style-src 'unsafe-inline'; form-action 'self'");
  res.set_content(html, "text/html; charset=utf-8");
}

// Call with the lock held. The row is looked up by the hash of the id and must expire later than
// now. Looking does not use it up, as the form handler looks twice.
std::optional<Flow> findFlow(Context& ctx, const std::string& flowId) {
  if (flowId.empty()) return std::nullopt;
  Statement st(ctx.db().handle(),
               "SELECT code_challenge, redirect_to FROM provider_flows WHERE flow_hash = ? AND expires_at > ?");
  st.bind(1, sha256Hex(flowId)).bind(2, nowSeconds());
  if (!st.step()) return std::nullopt;
  return Flow{st.getText(0), st.getText(1)};
}

// Derived from the account id alone, so an account gets the same address at every sign-in.
std::string relayAddress(const std::string& sub) { return sha256Hex(sub).substr(0, 12) + "@privaterelay.appleid.com"; }

void handleAuthorizePage(Context& ctx, const httplib::Request& req, httplib::Response& res) {
  if (req.get_param_value("provider") != "apple")
    return sendAuthError(res, 400, "validation_failed", "Unsupported provider: provider is not enabled");
  const std::string challenge = req.get_param_value("code_challenge");
  std::string method = req.get_param_value("code_challenge_method");
  // "S256" and "s256" both pass and a missing method is accepted, but "plain" is refused.
  for (char& c : method) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (challenge.empty() || (method != "s256" && !method.empty()))
    return sendAuthError(res, 400, "validation_failed", "PKCE flow requires code_challenge and code_challenge_method s256");
  std::string target = req.get_param_value("redirect_to");
  // An unknown target is no error: the browser is sent to the site's root instead.
  if (!allowedRedirect(ctx, target)) target = ctx.siteUrl() + "/";
  const std::string flow = randomHex(16);
  // Each new page clears out expired flows, so abandoned pages do not pile up.
  ctx.db().run("DELETE FROM provider_flows WHERE expires_at <= ?", {nowSeconds()});
  // Only the hash is stored; the id itself travels in the page's hidden field.
  ctx.db().run("INSERT INTO provider_flows(flow_hash, code_challenge, redirect_to, expires_at) VALUES(?,?,?,?)",
               {sha256Hex(flow), challenge, target, nowSeconds() + kPageLifetimeSeconds});
  sendPage(res, 200, flow, "");
}

// The provider's own sign-in: the password is derived without the lock held, and repeated
// failures for one Apple ID or from one address make the next try wait.
void handleAuthorizeForm(Context& ctx, const httplib::Request& req, httplib::Response& res) {
  const std::string flowId = req.get_param_value("flow");
  const std::string login = normalizeEmail(req.get_param_value("apple_id"));
  const std::string password = req.get_param_value("password");
  {
    // A first look, in a short lock of its own, turns away an expired page before any password
    // work.
    auto lock = ctx.lock();
    if (!findFlow(ctx, flowId)) return sendPage(res, 400, "", "登录页已过期，请回到应用重新开始。");
  }
  if (login.empty() || password.empty()) return sendPage(res, 400, flowId, "请输入 Apple ID 和密码。");
  // Both limits count bytes: 72 bytes hold 24 Chinese characters of three bytes each.
  if (login.size() > kLongestLogin || password.size() > 72) return sendPage(res, 400, flowId, "Apple ID 或密码过长。");
  const std::string accountKey = "apple:" + login;
  const std::string addressKey = "password-from:" + req.remote_addr;
  Limiter& limiter = ctx.limiter();
  // The longer of the two waits applies, so neither limit can be passed by satisfying the other.
  if (const auto wait = std::max(limiter.waitFor(accountKey), limiter.waitFor(addressKey)); wait > 0) {
    res.set_header("Retry-After", std::to_string(wait));
    return sendPage(res, 429, flowId, "尝试次数过多，请 " + std::to_string(wait) + " 秒后再试。");
  }

  // Copied out so that the lock can go before the slow password step. From here on an empty
  // accountId means a first use.
  std::string accountId, stored;
  {
    auto lock = ctx.lock();
    Statement st(ctx.db().handle(), "SELECT id, password_hash FROM provider_accounts WHERE login = ?");
    st.bind(1, login);
    if (st.step()) {
      accountId = st.getText(0);
      stored = st.getText(1);
    }
  }
  std::string newHash;
  if (accountId.empty()) {
    // The minimum length holds for new accounts only; an existing one is simply compared.
    if (password.size() < 6) return sendPage(res, 400, flowId, "新 Apple ID 的密码至少 6 位。");
    newHash = ctx.derivePasswordHash(password);
  } else if (!ctx.passwordMatches(password, stored)) {
    limiter.fail(accountKey, kProviderFailures);
    limiter.fail(addressKey, kProviderAddressFailures);
    return sendPage(res, 401, flowId, "Apple ID 或密码不正确。");
  }
  // Only the account's count is cleared. The address keeps its failures, so one good sign-in does
  // not wipe out those against other Apple IDs.
  limiter.succeed(accountKey);

  auto lock = ctx.lock();
  // The flow may have expired or been used while the lock was free, so it is looked up again.
  auto flow = findFlow(ctx, flowId);
  if (!flow) return sendPage(res, 400, "", "登录页已过期，请回到应用重新开始。");
  Transaction tx(ctx.db());
  if (accountId.empty()) {
    // Two first sign-ins can both find no account and both derive a hash; the later one ends here
    // instead of inserting the login twice.
    if (ctx.db().scalar("SELECT 1 FROM provider_accounts WHERE login = ?", {login}))
      return sendPage(res, 409, flowId, "这个 Apple ID 刚刚被创建，请再登录一次。");
    accountId = "stand-in-" + randomHex(12);
    ctx.db().run("INSERT INTO provider_accounts(id, login, password_hash, created_at) VALUES(?,?,?,?)",
                 {accountId, login, newHash, isoNow()});
  }
  // A flow serves one sign-in: submitting the same page again finds nothing.
  ctx.db().run("DELETE FROM provider_flows WHERE flow_hash = ?", {sha256Hex(flowId)});
  auto user = userForApple(ctx, accountId, relayAddress(accountId), std::nullopt, res);
  if (!user) return;
  const std::string code = newUuid();
  // The code is stored as a hash together with the challenge, so that the later exchange can check
  // the verifier against it.
  ctx.db().run("INSERT INTO flow_states(code_hash, user_id, code_challenge, provider, expires_at) VALUES(?,?,?,?,?)",
               {sha256Hex(code), user->id, flow->challenge, std::string("apple"), nowSeconds() + kProviderCodeLifetimeSeconds});
  tx.commit();
  std::string target = flow->redirectTo;
  // A target ending in "/" gets "?code=..."; one that already has "?x=1" gets "&code=...".
  target += (target.find('?') == std::string::npos ? "?" : "&");
  target += "code=" + code;
  res.set_redirect(target, 302);
}

}  // namespace

void registerProviderRoutes(httplib::Server& server, Context& ctx) {
  server.Get("/auth/v1/authorize", guarded(ctx, [&ctx](const httplib::Request& req, httplib::Response& res) {
               handleAuthorizePage(ctx, req, res);
             }));
  // This handler takes the lock itself, in separate stretches, so it is registered unlocked; the
  // page handler above takes none of its own.
  server.Post("/auth/v1/authorize", unlocked(ctx, [&ctx](const httplib::Request& req, httplib::Response& res) {
                handleAuthorizeForm(ctx, req, res);
              }));
}

}  // namespace hzb
