// The study-progress routes of the maker's REST API: the day's study report (answered with
// the XP, the league and new promotions), and the reward notices with their acknowledgement.
// With the test routes on, a test scripts the next report answers and adds notices.
#include "backend_api.h"
#include "backend_auth.h"
#include "backend_users.h"

#include <ctime>

namespace hzb {

namespace {

struct League {
  const char* id;
  std::int64_t minXp;
};
const League kLeagues[] = {{"bronze", 0},     {"silver", 200},   {"gold", 600},    {"sapphire", 1200}, {"ruby", 2000},
                           {"emerald", 3200}, {"amethyst", 4800}, {"pearl", 7000}, {"obsidian", 10000}, {"diamond", 14000}};

int leagueRank(const std::string& id) {
  for (size_t i = 0; i < std::size(kLeagues); ++i)
    if (id == kLeagues[i].id) return static_cast<int>(i);
  return 0;
}

std::string leagueForXp(std::int64_t xp) {
  const char* found = kLeagues[0].id;
  for (const League& l : kLeagues)
    if (l.minXp <= xp) found = l.id;
  return found;
}

std::string todayUtc() {
  const std::time_t t = std::time(nullptr);
  std::tm tm{};
  gmtime_r(&t, &tm);
  char buf[16];
  std::strftime(buf, sizeof buf, "%Y-%m-%d", &tm);
  return buf;
}

std::int64_t intField(const Json& body, const char* key) {
  auto it = body.find(key);
  if (it == body.end() || !it->is_number()) return 0;
  return it->is_number_float() ? static_cast<std::int64_t>(it->get<double>()) : it->get<std::int64_t>();
}

std::int64_t scalarInt(Database& db, const std::string& sql, const std::vector<DbValue>& params) {
  const auto v = db.scalar(sql, params);
  return v && std::holds_alternative<std::int64_t>(*v) ? std::get<std::int64_t>(*v) : 0;
}

// XP by the stated rule: +10 a day opened, +1 a minute up to 120 a day, +20 for the goal.
void handleStudyReport(Context& ctx, const Caller& caller, const httplib::Request& req, httplib::Response& res) {
  const auto body = jsonBody(req);
  if (!body || !body->is_object()) return sendJson(res, 400, Json{{"message", "the body is not a JSON object"}});
  const std::int64_t minutes = std::clamp<std::int64_t>(intField(*body, "today_minutes"), 0, 960);
  const std::int64_t goal = intField(*body, "daily_goal");
  Database& db = ctx.db();
  db.run("INSERT INTO study_days(user_id, day, minutes, goal) VALUES(?,?,?,?) ON CONFLICT(user_id, day) DO UPDATE SET "
         "minutes = max(study_days.minutes, excluded.minutes), goal = excluded.goal",
         {caller.userId, todayUtc(), minutes, goal});
  std::int64_t xp = scalarInt(db,
                              "SELECT coalesce(sum(10 + min(minutes, 120) + CASE WHEN goal >= 1 AND minutes >= goal "
                              "THEN 20 ELSE 0 END), 0) FROM study_days WHERE user_id = ?",
                              {caller.userId});
  std::string league = leagueForXp(xp);
  Json promotions = Json::array();
  // A scripted answer (test routes) replaces the computed one once.
  Statement st(db.handle(), "SELECT answer FROM study_scripts WHERE user_id = ?");
  st.bind(1, caller.userId);
  std::optional<Json> scripted;
  if (st.step()) scripted = Json::parse(st.getText(0), nullptr, false);
  if (scripted && scripted->is_object()) {
    db.run("DELETE FROM study_scripts WHERE user_id = ?", {caller.userId});
    Json answer = *scripted;
    if (answer.contains("xp") && answer["xp"].is_number()) xp = intField(answer, "xp");
    if (answer.contains("league") && answer["league"].is_string()) league = answer["league"].get<std::string>();
    if (answer.contains("new_promotions")) promotions = answer["new_promotions"];
    db.run("INSERT INTO study_leagues(user_id, league) VALUES(?,?) ON CONFLICT(user_id) DO UPDATE SET league = excluded.league",
           {caller.userId, league});
    Json reply = Json{{"xp", xp}, {"league", league}, {"new_promotions", promotions}};
    for (auto it = answer.begin(); it != answer.end(); ++it)
      if (!reply.contains(it.key())) reply[it.key()] = it.value();
    if (answer.contains("omit"))
      for (const auto& key : answer["omit"])
        if (key.is_string()) reply.erase(key.get<std::string>());
    reply.erase("omit");
    return sendJson(res, 200, reply);
  }
  std::string before = "bronze";
  {
    Statement prev(db.handle(), "SELECT league FROM study_leagues WHERE user_id = ?");
    prev.bind(1, caller.userId);
    if (prev.step()) before = prev.getText(0);
  }
  for (int r = leagueRank(before) + 1; r <= leagueRank(league); ++r) promotions.push_back(Json{{"id", kLeagues[r].id}});
  db.run("INSERT INTO study_leagues(user_id, league) VALUES(?,?) ON CONFLICT(user_id) DO UPDATE SET league = excluded.league",
         {caller.userId, league});
  sendJson(res, 200, Json{{"xp", xp}, {"league", league}, {"new_promotions", promotions}});
}

// The caller's notices not yet acknowledged by the caller: their own and the broadcasts.
void handleNotices(Context& ctx, const Caller& caller, const httplib::Request&, httplib::Response& res) {
  Json items = Json::array();
  Statement st(ctx.db().handle(),
               "SELECT n.id, n.raw_id, n.title, n.message, n.kind FROM reward_notices n WHERE (n.user_id = ? OR n.kind = "
               "'broadcast') AND NOT EXISTS (SELECT 1 FROM reward_acks a WHERE a.notice_id = n.id AND a.user_id = ?) "
               "ORDER BY n.id LIMIT 50");
  st.bind(1, caller.userId).bind(2, caller.userId);
  while (st.step()) {
    Json item = Json::object();
    item["id"] = st.isNull(1) ? Json(st.getInt(0)) : Json(st.getText(1));
    if (!st.isNull(2)) item["title"] = st.getText(2);
    item["message"] = st.getText(3);
    if (!st.isNull(4)) item["kind"] = st.getText(4);
    items.push_back(item);
  }
  sendJson(res, 200, Json{{"items", items}});
}

void handleAck(Context& ctx, const Caller& caller, const httplib::Request& req, httplib::Response& res) {
  const auto body = jsonBody(req);
  if (!body || !body->is_object() || !body->contains("ids") || !(*body)["ids"].is_array())
    return sendJson(res, 400, Json{{"message", "ids must be a list"}});
  int acked = 0;
  for (const auto& id : (*body)["ids"]) {
    if (!id.is_number_integer()) continue;
    // Only notices the caller may see: their own or a broadcast.
    if (!scalarInt(ctx.db(), "SELECT count(*) FROM reward_notices WHERE id = ? AND (user_id = ? OR kind = 'broadcast')",
                   {id.get<std::int64_t>(), caller.userId}))
      continue;
    acked += ctx.db().run("INSERT OR IGNORE INTO reward_acks(notice_id, user_id, acked_at) VALUES(?,?,?)",
                          {id.get<std::int64_t>(), caller.userId, isoNow()});
  }
  sendJson(res, 200, Json{{"success", true}, {"acked", acked}});
}

std::optional<std::string> userOfEmail(Context& ctx, const Json& body) {
  auto user = findUserByEmail(ctx.db(), normalizeEmail(textField(body, "email")));
  if (!user) return std::nullopt;
  return user->id;
}

}  // namespace

void registerProgressRoutes(httplib::Server& server, Context& ctx) {
  server.Post("/api/user/study_report", asApiUser(ctx, [&ctx](const Caller& c, const httplib::Request& req, httplib::Response& res) {
                handleStudyReport(ctx, c, req, res);
              }));
  server.Get("/api/user/reward_notifications",
             asApiUser(ctx, [&ctx](const Caller& c, const httplib::Request& req, httplib::Response& res) {
               handleNotices(ctx, c, req, res);
             }));
  server.Post("/api/user/reward_notifications/ack",
              asApiUser(ctx, [&ctx](const Caller& c, const httplib::Request& req, httplib::Response& res) {
                handleAck(ctx, c, req, res);
              }));
}

void registerProgressTestRoutes(httplib::Server& server, Context& ctx) {
  // The next study report of the user of {"email"} answers {"answer"} (xp, league,
  // new_promotions, other keys; "omit": keys left out).
  server.Post("/test/study_script", guarded(ctx, [&ctx](const httplib::Request& req, httplib::Response& res) {
    const auto body = jsonBody(req);
    if (!body || !body->is_object() || !body->contains("answer")) return sendJson(res, 400, Json{{"message", "answer missing"}});
    const auto user = userOfEmail(ctx, *body);
    if (!user) return sendJson(res, 404, Json{{"message", "no such user"}});
    ctx.db().run("INSERT INTO study_scripts(user_id, answer) VALUES(?,?) ON CONFLICT(user_id) DO UPDATE SET answer = excluded.answer",
                 {*user, (*body)["answer"].dump()});
    sendJson(res, 200, Json{{"ok", true}});
  }));
  // A notice for the user of {"email"} ({"kind": "broadcast"} for everyone): {"title"?,
  // "message", "raw_id"? (an id of another form, as some senders write it)}.
  server.Post("/test/reward_notice", guarded(ctx, [&ctx](const httplib::Request& req, httplib::Response& res) {
    const auto body = jsonBody(req);
    if (!body || !body->is_object()) return sendJson(res, 400, Json{{"message", "the body is not JSON"}});
    const std::string kind = textField(*body, "kind");
    std::optional<std::string> user;
    if (kind != "broadcast") {
      user = userOfEmail(ctx, *body);
      if (!user) return sendJson(res, 404, Json{{"message", "no such user"}});
    }
    const auto opt = [&](const char* key) -> DbValue {
      if (!body->contains(key) || !(*body)[key].is_string()) return nullptr;
      return (*body)[key].get<std::string>();
    };
    ctx.db().run("INSERT INTO reward_notices(user_id, raw_id, title, message, kind) VALUES(?,?,?,?,?)",
                 {user ? DbValue(*user) : DbValue(nullptr), opt("raw_id"), opt("title"), textField(*body, "message"),
                  kind.empty() ? DbValue(nullptr) : DbValue(kind)});
    const auto id = ctx.db().scalar("SELECT last_insert_rowid()");
    sendJson(res, 200, Json{{"id", id && std::holds_alternative<std::int64_t>(*id) ? std::get<std::int64_t>(*id) : 0}});
  }));
  // How often each notice of the user of {"email"} was acknowledged.
  server.Get("/test/reward_acks", guarded(ctx, [&ctx](const httplib::Request& req, httplib::Response& res) {
    const auto user = findUserByEmail(ctx.db(), normalizeEmail(req.get_param_value("email")));
    if (!user) return sendJson(res, 404, Json{{"message", "no such user"}});
    Json list = Json::array();
    Statement st(ctx.db().handle(), "SELECT notice_id FROM reward_acks WHERE user_id = ? ORDER BY notice_id");
    st.bind(1, user->id);
    while (st.step()) list.push_back(st.getInt(0));
    sendJson(res, 200, Json{{"acked", list}});
  }));
}

}  // namespace hzb
