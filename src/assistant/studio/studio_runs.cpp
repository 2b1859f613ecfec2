/*
 * Runs the studio's text generators one at a time and supplies the kinds, prompts, subtitles and
 * opening places that the pane's artifacts need. A run checks the selection, takes the label
 * through a Hold, asks consent, prepares the material, calls the AI, and puts the artifact into
 * the stored space before announcing it by signal. The label is the single shared state: non-empty
 * means busy, and progress texts replace it for a while without freeing it. Failures end in a
 * toast and an empty result, not in an exception to the caller.
 */
#include "assistant/studio/studio_runs.h"

#include "assistant/notebooks/notebook_store.h"
#include "base/json.h"

#include <QRegularExpression>
#include <QUuid>

#include <exception>
#include <stdexcept>

namespace hz::assistant {

const std::vector<StudioKind>& studioActionKinds() {
  static const std::vector<StudioKind> kinds = {
      {QStringLiteral("quiz"), QStringLiteral("测验"), QStringLiteral("存题库"), 0xFF0D9488},
      {QStringLiteral("flashcard"), QStringLiteral("闪卡"), QStringLiteral("存闪卡"), 0xFFEA580C},
      {QStringLiteral("report"), QStringLiteral("报告"), std::nullopt, 0},
      {QStringLiteral("datatable"), QStringLiteral("数据表格"), std::nullopt, 0xFF3B82F6},
      {QStringLiteral("presentation"), QStringLiteral("演示文稿"), std::nullopt, 0xFF8B5CF6},
      {QStringLiteral("infographic"), QStringLiteral("信息图"), std::nullopt, 0xFFD97706},
  };
  return kinds;
}

// The table is searched first, so a report answers 0 from its own row, while a type outside the
// table gets the opaque slate at the end.
quint32 studioKindColor(const QString& type) {
  for (const StudioKind& k : studioActionKinds())
    if (k.type == type) return k.argb;
  return 0xFF475569;
}

// The prompt table decides, so a new text kind needs just a prompt there. Quiz and flashcard are
// listed as kinds but have no prompt, which keeps them out of generateText.
bool isStudioTextKind(const QString& type) { return !studioTextPrompt(type).isEmpty(); }

// Each prompt ends with the material heading and a line break, because generateText appends the
// material directly to it.
QString studioTextPrompt(const QString& type) {
  if (type == u"report")
    return QStringLiteral(
        "请基于以下框选的医学资料，撰写一份结构严谨、重点突出的《医学研读简报（Study Report）》。\n包含：\n1. "
        "**核心考纲与内容总览**\n2. **关键发病机制与病理生理链条**\n3. **临床表现、首选检查与诊断金标准**\n4. "
        "**鉴别诊断与一线治疗方案**\n5. **高频考点与临床避坑小结**\n\n资料内容：\n");
  if (type == u"datatable")
    return QStringLiteral(
        "请基于以下框选的医学资料，提炼并生成多张高价值的 **Markdown 鉴别对比数据表格（Data Tables）**。\n要求：\n1. "
        "横向对比易混淆疾病、分型、临床表现、特征性实验室检查、影像学特征及首选治疗药物；\n2. "
        "表格维度清晰、对比直观，全部使用标准 Markdown 表格语法输出。\n\n资料内容：\n");
  if (type == u"presentation")
    return QStringLiteral(
        "请基于以下框选的医学资料，生成一份完整的《医学教学演示文稿大纲（Presentation Deck）》：\n- 按 `### 第 X "
        "页：[幻灯片标题]` 逐页组织（共 8~12 页）\n- 每页包含 3~5 条核心讲授要点（Bullet Points）以及底部的 "
        "`[讲者备注]`。\n\n资料内容：\n");
  if (type == u"infographic")
    return QStringLiteral(
        "请基于以下框选的医学资料，提炼一份视觉化《医学核心速记信息图（Infographic Cards）》：\n1. "
        "**关键数字与流行病学特征速记**\n2. **临床诊疗路径图（Step 1 -> Step 2 -> Step 3）**\n3. "
        "**「三最一首选」核心记忆卡片**\n4. **危险信号（Red Flags）与急救指征**\n\n资料内容：\n");
  return {};
}

QString studioSystemPrompt() { return QStringLiteral("你是一位资深的医学教育专家。"); }

QString studioBaseName(const QString& sourceTitle) {
  QString name = sourceTitle;
  const qsizetype tag = name.indexOf(QStringLiteral("【导图】"));
  // The tag is four UTF-16 units long, brackets included. A second tag in the title stays.
  if (tag >= 0) name.remove(tag, 4);
  // Matches from the last dot to the end: "a.b.pdf" becomes "a.b", and a title without a dot is
  // left as it is.
  static const QRegularExpression ext(QStringLiteral("\\.[^.]+$"));
  name.remove(ext);
  return name;
}

// Whole units are rounded down: 3599 seconds give 59 minutes, and 90000 seconds give 25 hours,
// shown as 1 day. A creation time ahead of now yields a count below 1 and so reads as just now.
QString studioRelativeTime(const QDateTime& createdAt, const QDateTime& now) {
  const qint64 seconds = createdAt.secsTo(now);
  const qint64 minutes = seconds / 60;
  if (minutes < 1) return QStringLiteral("刚刚");
  if (minutes < 60) return QStringLiteral("%1 分钟前").arg(minutes);
  const qint64 hours = minutes / 60;
  if (hours < 24) return QStringLiteral("%1 小时前").arg(hours);
  return QStringLiteral("%1 天前").arg(hours / 24);
}

namespace {

// Tells "no readable list" (no value) from an empty list (0), so a quiz whose content is [] still
// shows a count of 0. Content that is no JSON array is not an error here.
std::optional<qsizetype> quizCount(const NotebookStudioArtifact& a) {
  if (a.type != u"quiz" || a.content.isEmpty()) return std::nullopt;
  const std::optional<base::Json> j = base::parseJson(a.content);
  if (!j || !j->is_array()) return std::nullopt;
  return static_cast<qsizetype>(j->size());
}

}  // namespace

QString studioArtifactSubtitle(const NotebookStudioArtifact& a, const QDateTime& now) {
  const QString age = studioRelativeTime(a.createdAt, now);
  const auto n = quizCount(a);
  // Quizzes with this exact title get the accumulating wording. When no count can be read, the
  // line shows 3.
  if (a.title == u"问答小测")
    return QStringLiteral("已归入：%1 · 动态累积 %2 题 · %3")
        .arg(a.bookTitle.value_or(QStringLiteral("当前科目")))
        .arg(n.value_or(3))
        .arg(age);
  if (a.bookTitle && !a.bookTitle->isEmpty()) {
    QString s = QStringLiteral("已归入：") + *a.bookTitle;
    if (n) s += QStringLiteral(" · 共 %1 题").arg(*n);
    return s + QStringLiteral(" · ") + age;
  }
  return QStringLiteral("%1 个来源 · %2").arg(a.sourceCount).arg(age);
}

namespace {

// Returns the first text that is present and not empty. The fallback is returned unchecked, so a
// place's node can still be empty when the artifact's title is.
QString firstOf(std::initializer_list<std::optional<QString>> texts, const QString& fallback) {
  for (const auto& t : texts)
    if (t && !t->isEmpty()) return *t;
  return fallback;
}

}  // namespace

// With no book on the artifact, a space titled "A" and a page on book "B", the quiz opens under
// "A": the artifact's own place wins, then its space, then the page.
StudioOpenPlace studioQuizPlace(const NotebookStudioArtifact& a, const std::optional<QString>& spaceTitle,
                                const QString& pageBook, const QString& pageChapter) {
  return {firstOf({a.bookTitle, spaceTitle, pageBook}, QStringLiteral("医学综合")),
          firstOf({a.chapterTitle, pageChapter}, QStringLiteral("默认章节")), firstOf({a.nodeTitle}, a.title)};
}

StudioOpenPlace studioFlashcardPlace(const NotebookStudioArtifact& a, const std::optional<QString>& spaceTitle) {
  return {firstOf({a.bookTitle, spaceTitle}, QStringLiteral("医学综合")), firstOf({a.chapterTitle}, QStringLiteral("默认章节")),
          firstOf({a.nodeTitle}, a.title)};
}

// The type is not checked, so any artifact whose content is a JSON array gets a list back. An
// empty array is returned as a list, not as missing.
std::optional<base::Json> studioQuizContent(const NotebookStudioArtifact& a) {
  if (a.content.isEmpty()) return std::nullopt;
  std::optional<base::Json> j = base::parseJson(a.content);
  if (!j || !j->is_array()) return std::nullopt;
  return j;
}

int removeStudioArtifact(std::vector<NotebookStudioArtifact>& artifacts, const QString& id) {
  return static_cast<int>(std::erase_if(artifacts, [&](const NotebookStudioArtifact& a) { return a.id == id; }));
}

// A released or moved-from Hold has no owner left, so its destruction can't clear the label of a
// run that started later.
StudioRuns::Hold::~Hold() {
  if (runs_) runs_->setLabel({});
}

// Testing and setting happen without a suspension between them, so two coroutines on one thread
// can't both get the label. An empty label is refused because it would read as idle.
StudioRuns::Hold StudioRuns::begin(const QString& label) {
  if (running() || label.isEmpty()) return Hold();
  setLabel(label);
  return Hold(this);
}

// The label is stored before the signal goes out, so a slot that asks label() or running() sees
// the new state. Repeating the same text emits nothing.
void StudioRuns::setLabel(const QString& label) {
  if (label_ == label) return;
  label_ = label;
  Q_EMIT labelChanged(label_);
}

base::Task<QString> StudioRuns::prepareStudioText(Notebook space) {
  // Progress overwrites the label, so the run's own text is kept here. If preparing throws, it is
  // not put back; the caller's Hold clears the label then.
  const QString remembered = label_;
  if (!deps_.prepare) throw std::runtime_error("资料整理不可用");
  // Held by name: GCC 12 destroys a capturing temporary of a co_await expression twice.
  const std::function<void(int, int)> progress = [this](int done, int total) {
    setLabel(QStringLiteral("整理资料 %1/%2").arg(done).arg(total));
  };
  const StudioPrepared prepared = co_await deps_.prepare(std::move(space), progress);
  setLabel(remembered);
  // The count is given in units of ten thousand characters with one decimal: 25000 becomes "2.5".
  if (prepared.condensed)
    toast(StudioToast::Info, QStringLiteral("所选资料约 %1 万字，已分段整理成要点后生成")
                                 .arg(QString::number(static_cast<double>(prepared.originalChars) / 10000.0, 'f', 1)));
  co_return prepared.text;
}

base::Task<std::optional<NotebookStudioArtifact>> StudioRuns::generateText(QString type, QString label) {
  // A first look that avoids store work and a selection warning while another run is busy. begin()
  // below decides for good, since another run may have started during the wait for the default
  // space.
  if (running()) co_return std::nullopt;
  const QString prompt = studioTextPrompt(type);
  if (prompt.isEmpty()) co_return std::nullopt;

  std::optional<Notebook> space = deps_.activeNotebook ? deps_.activeNotebook() : std::nullopt;
  const bool active = space.has_value();
  if (!active && deps_.store) {
    space = co_await deps_.store->getOrCreateDefaultWorkspaceNotebook();
  }
  // Only the active space's selection counts; without one there is nothing selected.
  const std::vector<NotebookSourceItem> selected = active ? space->selectedSources() : std::vector<NotebookSourceItem>{};
  if (selected.empty()) {
    toast(StudioToast::Warning, QStringLiteral("请先在左下角勾选至少 1 份资料再生成") + label);
    co_return std::nullopt;
  }

  // Declared outside the try block, so the label is still held while a failure's toast is shown,
  // and is cleared when the coroutine's locals go.
  Hold hold = begin(label);
  if (!hold.held()) co_return std::nullopt;
  try {
    // Consent comes before any material is read or uploaded.
    const bool granted = deps_.requestConsent ? co_await deps_.requestConsent(QStringLiteral("使用芮可生成") + label) : false;
    // A refusal ends the run without a toast. A missing consent callback counts as a refusal too.
    if (!granted) co_return std::nullopt;

    const QString material = co_await prepareStudioText(*space);
    if (material.trimmed().isEmpty()) {
      toast(StudioToast::Warning, QStringLiteral("所选资料内容为空"));
      co_return std::nullopt;
    }
    // The artifact is named after the first selected source alone; the check above guarantees
    // there is one.
    const QString base = studioBaseName(selected.front().title);
    // Asked after the material is ready, so a model changed during that wait is the one used.
    const QString model = deps_.selectedModel ? deps_.selectedModel() : QString();
    if (!deps_.textAi) throw std::runtime_error("AI 服务不可用");
    const QString reply = (co_await deps_.textAi(prompt + material, studioSystemPrompt(), model)).trimmed();
    if (reply.isEmpty()) {
      toast(StudioToast::Error, QStringLiteral("生成") + label + QStringLiteral("为空，请重试"));
      co_return std::nullopt;
    }

    NotebookStudioArtifact artifact;
    artifact.id = QUuid::createUuid().toString(QUuid::WithoutBraces);
    artifact.title = space->title + QStringLiteral(" · ") + base + u' ' + label;
    artifact.type = type;
    artifact.bookTitle = space->title;
    artifact.content = reply;
    artifact.sourceCount = static_cast<int>(selected.size());
    artifact.createdAt = QDateTime::currentDateTime();
    artifact.isUnread = true;

    // Stored into the list as it stands now, so a change made meanwhile is kept.
    bool found = false;
    const QString spaceId = space->id;
    // Captures by reference, which works because the lambda and what it touches are locals of this
    // coroutine and stay put while modify is awaited. It returns whether the space was there to
    // change.
    const NotebookChange change = [&](std::vector<Notebook>& list) {
      for (Notebook& n : list)
        if (n.id == spaceId) {
          // Newest first: the new artifact goes ahead of the older ones.
          n.artifacts.insert(n.artifacts.begin(), artifact);
          n.updatedAt = QDateTime::currentDateTime();
          found = true;
        }
      return found;
    };
    std::vector<Notebook> notebooks = co_await deps_.store->modify(change);
    // The space can be deleted while the AI is writing. The reply is then dropped and the user
    // gets the failure toast.
    if (!found) throw std::runtime_error("学习空间已不存在");
    notebooks = co_await deps_.store->loadNotebooks();
    // Starts from the copy taken before the run, so the signal still carries a space if the
    // reloaded list lacks it.
    Notebook stored = *space;
    for (const Notebook& n : notebooks)
      if (n.id == spaceId) stored = n;
    // Frees the label before the toast and the signal, so a slot sees the studio idle and can
    // begin another run at once. The Hold's destructor then has nothing left to do.
    hold.release();
    toast(StudioToast::Success, QStringLiteral("✅ 已生成「%1」并存入右下角超链接").arg(artifact.title));
    Q_EMIT artifactStored(notebooks, stored, artifact);
    co_return artifact;
  } catch (const std::exception& e) {
    toast(StudioToast::Error, QStringLiteral("生成") + label + QStringLiteral("失败: ") + QString::fromUtf8(e.what()));
  }
  co_return std::nullopt;
}

}  // namespace hz::assistant
