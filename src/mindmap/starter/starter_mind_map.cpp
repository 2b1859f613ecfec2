/*
 * Puts a guide mind map into the current account as a pinned note. ensureStarterMindMapInjected
 * looks for a record of an earlier gift, loads the note of that title and leaves it alone if its
 * map was changed; otherwise it saves the text mapText gives. mapText tries the cache, then
 * download, then the built-in tree, and a text from the first two must pass isValidStarterMapText.
 * The comparison with the cached text has to come before mapText, which may replace that text.
 */
#include "mindmap/starter/starter_mind_map.h"

#include "base/describe_exception.h"
#include "base/json.h"
#include "base/json_depth.h"
#include "base/log.h"
#include "base/time.h"
#include "mindmap/model/document_reader.h"
#include "net/http_transport.h"
#include "notes/core/storage_service.h"
#include "platform/preference_store.h"

#include <QStringConverter>

#ifndef HZ_STARTER_MAP_URL
// Must be a string literal even when the build sets nothing, because configuredDownloadUrl() puts
// it inside QStringLiteral.
#define HZ_STARTER_MAP_URL ""
#endif

namespace hz::mindmap {

namespace {

const QString kTag = QStringLiteral("StarterMindMapService");

struct GuideNode {
  const char* id;
  const char* text;
  const char* content;
};

struct GuideBranch {
  GuideNode head;
  std::vector<GuideNode> leaves;
};

base::Json node(const GuideNode& n, int colorIndex) {
  return base::Json{{"id", n.id}, {"text", n.text}, {"content", n.content}, {"isExpanded", true}, {"colorIndex", colorIndex}};
}

// Built on the first call and shared afterwards. isUntouchedGuide() compares stored notes with the
// exact text made from these words, so after an edit here a note with the former text counts as
// changed by the user, unless the cache holds that text.
const std::vector<GuideBranch>& branches() {
  static const std::vector<GuideBranch> all = {
      {{"branch_workspace", "📖 1. 工作台 (Workplace) · 研学创作中枢", "所有医学知识沉淀的起点，支持从零构建或导入外部海量资料"},
       {{"ws_new_doc", "【新建文档】：零起点构建医学思维簿",
         "点击工作台左侧大按钮，可直接新建思维导图或富文本病历笔记。可归属专业学科，也可作为单机离线文档保存。"},
        {"ws_import_doc", "【导入文档】：医学 AI 一键解析建树",
         "点击工作台右侧大按钮导入外部课程资料（PDF、Word、Markdown 等格式），AI 将自动构建层级分明的结构化思维导图与记忆闪卡。"},
        {"ws_recents", "【近期研学】：毫秒级断点接续", "主页下方清晰呈现近期编辑过的导图与文档，支持多维度排序与星标置顶。"}}},
      {{"branch_review", "📅 2. 智能复习 (Review) · 艾宾浩斯抗遗忘闭环", "科学抗遗忘算法与真题实战演练的结合"},
       {{"rev_quiz", "【题库中心】：右上角紫色试卷入口",
         "很多同学找不到刷题入口！就在复习界面右上角的紫色试卷图标，收录海量医学统考与期末真题，支持考点测验与模拟考试。"},
        {"rev_calendar", "【智能日历】：艾宾浩斯记忆排程",
         "系统根据德国心理学家艾宾浩斯遗忘曲线，将您学过的知识点自动推送到第 1、2、4、7、15 天，点击当日即可开始复习！"},
        {"rev_flashcard", "【记忆闪卡与错题集】", "支持正反面翻转速记，错题自动收录并进行针对性靶向攻坚。"}}},
      {{"branch_tovik", "🤖 3. 芮可助手 (Tovik AI) · 专属医学导师", "基于医学大模型的全天候随身带教与答疑专家"},
       {{"tk_modes", "【四大专科实战大按钮】",
         "主界面包含：临床病例实战推演（接诊模拟）、执考考官对练（抓题眼避坑）、机制深度剖析（因果图解）、记忆口诀速记。"},
        {"tk_rag", "【全库笔记联动】：RAG 真实考点溯源",
         "芮可已自动挂载你在工作台创建的所有思维导图与教材笔记，回答有据可依并附带直接跳转卡片。"},
        {"tk_notebook", "【资料研读空间】：多篇文献精读",
         "点击顶栏书本图标进入研读空间，可上传大篇幅专科指南与外文文献多篇对比研读。"}}},
      {{"branch_valuable_table", "📊 4. 增值学科大表 (Tables) · 专科全景研读", "超大高清对比矩阵与专属背诵神器"},
       {{"vt_mask", "【遮挡学习】(Mask)：医学考点背诵神器",
         "框选考点即刻纯白遮盖，默背后点击方块掀开看答案，支持一键全部掀开与遮盖！"},
        {"vt_drawing", "【手绘批注与荧光笔】", "原笔迹手写划线、半透明荧光笔考点高亮，双击就地打字插入便签。"},
        {"vt_export", "【单篇专属导出】：数字手写签约与水印",
         "签署手写法律防扩散承诺书后，生成带不可篡改防伪水印的单篇离线 PDF。"}}},
      {{"branch_editor_guide", "⚡ 5. 思维导图编辑器 · 核心快捷指南", "熟练掌握常用快捷键与高级功能，让医学笔记效率提升 300%"},
       {{"ed_shortcuts", "【键盘快捷键秘籍】",
         "• Tab：插入子主题\n• Enter：插入同级主题\n• Space / 双击：快速编辑文字\n• Delete / Backspace：删除选中节点\n"
         "• Ctrl+Z / Cmd+Z：无限次历史撤销"},
        {"ed_ai", "【选中节点呼叫芮可 AI】", "选中任意节点，点击芮可 AI 可一键进行考点扩写、通俗精简或翻译。"},
        {"ed_quiz", "【一键生成随堂测验与闪卡】",
         "点击顶栏「学习」选项卡，可基于当前选中的知识树一键命题，实战检验掌握程度。"},
        {"ed_style", "【多种图谱结构与彩虹分支】",
         "支持自由切换向右逻辑图、经典思维导图、时间轴或鱼骨图，配备专业医学配色主题。"}}},
  };
  return all;
}

}  // namespace

// The root has colour index 0 and the branches count up from 1, each handing its number to its
// leaves: "branch_review" comes second, so it and its three leaves get 2.
QString StarterMindMapService::buildStarterMindMapJson() {
  base::Json root = node({"root_qelt_starter_guide", kNoteTitle,
                          "欢迎来到衡知册！本导图详细梳理了本软件的核心架构与高效研学闭环，助您快速上手。"},
                         0);
  base::Json children = base::Json::array();
  int colorIndex = 0;
  for (const GuideBranch& b : branches()) {
    ++colorIndex;
    base::Json branch = node(b.head, colorIndex);
    base::Json leaves = base::Json::array();
    for (const GuideNode& leaf : b.leaves) leaves.push_back(node(leaf, colorIndex));
    branch["children"] = std::move(leaves);
    children.push_back(std::move(branch));
  }
  root["children"] = std::move(children);
  const base::Json wrapper{{"format", "qmind"},
                           {"version", 1},
                           {"mindMap", base::Json{{"rootNode", std::move(root)}, {"layout", "balancedRight"}}}};
  return base::dumpJsonText(wrapper);
}

// The checks run from cheap to costly and the first to fail sets `why`, which may be null and is
// left untouched on success.
bool StarterMindMapService::isValidStarterMapText(const QString& text, QString* why) {
  auto fail = [why](const QString& reason) {
    if (why) *why = reason;
    return false;
  };
  const QByteArray utf8 = text.toUtf8();
  if (utf8.isEmpty()) return fail(QStringLiteral("empty"));
  // Counted in UTF-8 bytes, not characters: a text of exactly 512 * 1024 = 524288 bytes still
  // passes, and a common Chinese character takes three of them.
  if (utf8.size() > kMaxDownloadBytes) return fail(QStringLiteral("too large"));
  const auto json = base::parseDocumentJson(utf8);
  if (!json || !json->is_object()) return fail(QStringLiteral("not a JSON object"));
  const auto format = json->find("format");
  const auto map = json->find("mindMap");
  if (format == json->end() || *format != "qmind" || map == json->end() || !map->is_object() || !map->contains("rootNode"))
    return fail(QStringLiteral("not a mind-map file"));
  // The strict reader: a map it refuses is never cached nor given to anyone.
  const ReadResult<OpenedDocument> opened = openDocument(utf8, OpenOptions{});
  if (!opened) return fail(opened.error().message());
  if (!opened->qmindWrapper || opened->shape != OpenedShape::document) return fail(QStringLiteral("not a mind-map file"));
  return true;
}

QString StarterMindMapService::scopedFlagKey(const QString& scope) {
  return QStringLiteral("qelt_starter_gift_injected_v2_") + scope;
}

// An unset or empty variable falls back to the build's address. A variable of spaces only is not
// empty, so it wins, is trimmed to nothing and gives an empty QUrl, which download() takes as no
// download.
QUrl StarterMindMapService::configuredDownloadUrl() {
  const QByteArray env = qgetenv("HZ_STARTER_MAP_URL");
  const QString text = env.isEmpty() ? QStringLiteral(HZ_STARTER_MAP_URL) : QString::fromUtf8(env);
  return text.trimmed().isEmpty() ? QUrl() : QUrl(text.trimmed());
}

// The comparison is exact, so one changed character or other spacing counts as an edit. The cached
// text is accepted as well because a note made from a download equals the cache, not the built-in
// tree.
bool StarterMindMapService::isUntouchedGuide(const QString& ravel) const {
  if (ravel == buildStarterMindMapJson()) return true;
  const auto cached = d_.prefs->getString(QString::fromLatin1(kCacheKey));
  return cached && !cached->isEmpty() && ravel == *cached;
}

base::Task<std::optional<QString>> StarterMindMapService::download() {
  if (!d_.http || d_.downloadUrl.isEmpty()) co_return std::nullopt;
  net::HttpRequest request;
  request.url = d_.downloadUrl;
  request.timeoutMs = kTimeoutMs;
  request.maxBodyBytes = kMaxDownloadBytes;
  const net::HttpResponse response = co_await d_.http->send(request);
  if (response.networkError || response.status >= 400 || response.status == 0) {
    const QString error = response.errorText.isEmpty() ? QStringLiteral("HTTP %1").arg(response.status) : response.errorText;
    base::logLine(QStringLiteral("[StarterMindMapService] 阿里云 OSS 访问跳过或离线，回退本地内置模板: ") + error);
    co_return std::nullopt;
  }
  // Other statuses below 400, such as 204 or 302, and a 200 without a body end here with no log
  // line.
  if (response.status != 200 || response.body.isEmpty()) co_return std::nullopt;
  QStringDecoder decode(QStringDecoder::Utf8);
  const QString text = decode(response.body);
  QString why;
  // hasError() means something only after the decoding above. When it is set, the validity test is
  // skipped and `why` stays empty, so the log line needs its own reason.
  if (decode.hasError() || !isValidStarterMapText(text, &why)) {
    base::logLine(kTag, QStringLiteral("downloaded map refused, the built-in one is used: ") +
                            (decode.hasError() ? QStringLiteral("not UTF-8") : why));
    co_return std::nullopt;
  }
  d_.prefs->setString(QString::fromLatin1(kCacheKey), text);
  base::logLine(QStringLiteral("[StarterMindMapService] ☁️ 已成功从阿里云 OSS 拉取并写入本地持久化缓存"));
  co_return text;
}

// A cached text is checked at each use, not just when written. The built-in text is not cached, so
// until a download succeeds each later call asks download() again.
base::Task<QString> StarterMindMapService::mapText() {
  const QString cacheKey = QString::fromLatin1(kCacheKey);
  if (const auto cached = d_.prefs->getString(cacheKey); cached && !cached->isEmpty()) {
    QString why;
    if (isValidStarterMapText(*cached, &why)) {
      base::logLine(QStringLiteral("[StarterMindMapService] 💾 直接读取本地持久化缓存，0 网络请求"));
      co_return *cached;
    }
    // Left by an earlier version that cached whatever came: dropped, fetched again.
    base::logLine(kTag, QStringLiteral("cached map dropped: ") + why);
    d_.prefs->remove(cacheKey);
  }
  if (auto downloaded = co_await download()) co_return *downloaded;
  co_return buildStarterMindMapJson();
}

// Without `force`, the set in memory is asked first and the stored flag second; a flag found set
// is copied into the set to spare the next lookup. `force` skips both, but not the comparison with
// the stored note.
base::Task<> StarterMindMapService::ensureStarterMindMapInjected(bool force) {
  // An exception while loading or saving jumps past the lines that record the gift, so a later
  // call tries again.
  try {
    const QString scope = d_.currentScope();
    if (!force && injectedScopes_.contains(scope)) co_return;
    if (!force && d_.prefs->getBool(scopedFlagKey(scope)).value_or(false)) {
      injectedScopes_.insert(scope);
      co_return;
    }
    const QString title = QString::fromUtf8(kNoteTitle);
    // A guide note the user changed stays as it is, whoever asks (a password reset gives
    // the map with `force`; another computer gives it once more).
    const auto stored = co_await d_.notes->loadContent(QString(), QString(), title);
    // Writing is the default: it happens with no stored note and with a missing or null "ravel". A
    // "ravel" that is not a string is kept, since it cannot equal a guide text.
    bool keep = false;
    if (stored && stored->is_object()) {
      const auto ravel = stored->find("ravel");
      keep = ravel != stored->end() && !ravel->is_null() &&
             !(ravel->is_string() && isUntouchedGuide(base::toQt(ravel->get<std::string>())));
    }
    if (keep) {
      base::logLine(kTag, QStringLiteral("the guide note was edited; it is kept as it is"));
    } else {
      const QString text = co_await mapText();
      notes::NoteContent content;
      content.ravel = base::toStd(text);
      content.hasRavel = true;
      content.isPinned = true;
      content.updatedAt = base::Timestamp::now().toLocalIso8601();
      co_await d_.notes->saveContent(QString(), QString(), title, std::move(content));
    }
    d_.prefs->setBool(scopedFlagKey(d_.currentScope()), true);
    injectedScopes_.insert(scope);
    base::logLine(QStringLiteral("[StarterMindMapService] 已成功为用户 [") + scope + QStringLiteral("] 注入官方介绍全景思维导图"));
  } catch (...) {
    base::logLine(QStringLiteral("[StarterMindMapService] 注入新手导图异常: ") + base::describeException(std::current_exception()));
  }
}

}  // namespace hz::mindmap
