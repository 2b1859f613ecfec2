/*
 * Reorganises groups of mind map topics through an AI call, in an optional pass that merges
 * duplicates and a second one that reorders. run() drops oversized groups, packs the rest into
 * batches and spawns workers that take batches from a shared counter until none is left. A batch
 * hands its topics from the first pass to the second and writes the outcome into its own groups.
 * Failures become warnings, and the last error is thrown when no group changed. The shared run has
 * no lock, so the workers must take turns on one thread.
 */
#include "mindmap/ai_rewrite/ai_restructure_service.h"

#include "base/async_scope.h"
#include "base/await.h"
#include "base/worker_latch.h"

#include <QHash>
#include <QRegularExpression>

#include <algorithm>
#include <memory>
#include <stdexcept>

namespace hz::mindmap {

namespace {

// What the workers of one run share.
struct RestructureRun {
  AiRewriteCall call;
  bool dedupe = false;
  std::vector<AiRewriteGroup> groups;  // those taking part, in input order
  // Indexes into `groups`. pack() puts a group into one batch, so two workers do not write the
  // same group.
  std::vector<std::vector<size_t>> batches;
  AiRestructureService::Progress onProgress;
  QStringList warnings;
  // Counted in passes over a batch, not in groups.
  int total = 0;
  int done = 0;
  size_t next = 0;
  // By index into `groups`; marks those whose `rewritten` is to be returned.
  std::vector<bool> changed;
  // The latest failure of either pass. A later success does not clear it, so run() also checks
  // that there is no result before it throws.
  std::exception_ptr lastError;

  void tick() {
    ++done;
    if (onProgress) onProgress(done, total);
  }
};

// Visits a topic before its children, depth first.
void restructurePreorder(const std::vector<RavelNode>& nodes, const std::function<void(const RavelNode&)>& visit) {
  for (const RavelNode& n : nodes) {
    visit(n);
    restructurePreorder(n.children, visit);
  }
}

// The batch's groups with the working topics as theirs.
std::vector<AiRewriteGroup> restructureDerive(const RestructureRun& run, const std::vector<size_t>& batch,
                                              const std::vector<std::vector<RavelNode>>& working) {
  std::vector<AiRewriteGroup> out;
  for (size_t k = 0; k < batch.size(); ++k) {
    const AiRewriteGroup& g = run.groups[batch[k]];
    AiRewriteGroup d;
    d.id = g.id;
    d.rootNodeId = g.rootNodeId;
    d.rootTitle = g.rootTitle;
    d.path = g.path;
    // `working` runs parallel to `batch`: entry k holds the topics of group batch[k]. The id
    // copied above is what matches an answer to its group again.
    d.nodes = working[k];
    out.push_back(std::move(d));
  }
  return out;
}

// Null when the answer left the group out. The pointer leads into `result`, which has to outlive
// it.
const AiRewriteGroup* restructureFind(const AiRewriteResult& result, const QString& id) {
  for (const AiRewriteGroup& g : result.groups)
    if (g.id == id) return &g;
  return nullptr;
}

// Each pass has its own fallback: without a usable merge the original topics are reordered, and
// without a usable order the merged topics are returned. A group that got neither stays unmarked.
base::Task<> restructureBatch(std::shared_ptr<RestructureRun> run, size_t b) {
  const std::vector<size_t>& batch = run->batches[b];
  std::vector<std::vector<RavelNode>> working;
  // True where `working` holds merged topics in place of the original ones.
  std::vector<bool> replaced(batch.size(), false);
  for (size_t i : batch) working.push_back(run->groups[i].nodes);

  if (run->dedupe) {
    try {
      // Tasks are named before they are awaited: no temporary lives across the wait.
      base::Task<AiRewriteResult> pass = run->call(restructureDerive(*run, batch, working), AiRestructureService::dedupeInstruction());
      const AiRewriteResult r = co_await std::move(pass);
      for (const QString& w : r.warnings) run->warnings << QStringLiteral("去重：") + w;
      for (size_t k = 0; k < batch.size(); ++k) {
        if (const AiRewriteGroup* g = restructureFind(r, run->groups[batch[k]].id)) {
          working[k] = g->rewritten;
          replaced[k] = true;
        }
      }
    } catch (...) {
      // The error is kept and the batch goes on, since groups without a merged answer still have
      // their original topics in `working`.
      run->lastError = std::current_exception();
      run->warnings << QStringLiteral("去重这一步失败（%1），这几组直接做重排").arg(AiRewriteService::errorText(run->lastError));
    }
    // Outside the try block, so a failed pass counts too and the progress can reach the total.
    run->tick();
  }

  try {
    base::Task<AiRewriteResult> pass = run->call(restructureDerive(*run, batch, working), AiRestructureService::orderInstruction());
    const AiRewriteResult r = co_await std::move(pass);
    for (const QString& w : r.warnings) run->warnings << QStringLiteral("重排：") + w;
    for (size_t k = 0; k < batch.size(); ++k) {
      AiRewriteGroup& group = run->groups[batch[k]];
      const AiRewriteGroup* got = restructureFind(r, group.id);
      if (!got) {
        // Left out of the order answer: a merged group is still returned in its merged form, an
        // untouched one is not reported as changed.
        if (!replaced[k]) continue;
        group.rewritten = working[k];
        run->changed[batch[k]] = true;
        continue;
      }
      // Compared with the input of this pass, so a title that the merge removed on purpose is not
      // reported. Missing titles add a warning, but the new order is still taken.
      const QStringList missing = AiRestructureService::missingTitles(working[k], got->rewritten);
      if (!missing.isEmpty()) {
        QString w = QStringLiteral("「%1」重排后找不到这些主题：%2")
                        .arg(AiRestructureService::label(group), missing.mid(0, 8).join(QStringLiteral("、")));
        // Names eight and then gives the full count: with 11 missing, eight titles are followed by
        // the number 11.
        if (missing.size() > 8) w += QStringLiteral(" 等 %1 个").arg(missing.size());
        run->warnings << w;
      }
      group.rewritten = got->rewritten;
      run->changed[batch[k]] = true;
    }
  } catch (...) {
    run->lastError = std::current_exception();
    QStringList labels;
    for (size_t i : batch) labels << AiRestructureService::label(run->groups[i]);
    run->warnings << QStringLiteral("重排失败（%1）：%2")
                         .arg(AiRewriteService::errorText(run->lastError), labels.join(QStringLiteral("、")));
    // The merge that succeeded is not lost with the failed order pass; groups without one stay
    // unchanged.
    for (size_t k = 0; k < batch.size(); ++k) {
      if (!replaced[k]) continue;
      run->groups[batch[k]].rewritten = working[k];
      run->changed[batch[k]] = true;
    }
  }
  run->tick();
}

base::Task<> restructureWorker(std::shared_ptr<RestructureRun> run, std::shared_ptr<base::WorkerLatch> latch) {
  while (run->next < run->batches.size()) {
    // Taken and advanced with no wait in between, so no two workers get the same batch. A worker
    // that finishes early simply takes the next one.
    const size_t b = run->next++;
    base::Task<> batch = restructureBatch(run, b);
    co_await std::move(batch);
  }
  // run() waits on this latch, which was made for the number of workers, so a worker reports once,
  // after its last batch.
  latch->workerDone();
}

}  // namespace

// Counts all levels: a topic with two leaf children gives 3.
int AiRestructureService::countNodes(const std::vector<RavelNode>& nodes) {
  int n = 0;
  for (const RavelNode& node : nodes) n += 1 + countNodes(node.children);
  return n;
}

// Measured on the JSON text of the topics, children included as nodeToJson() writes them. The
// title and path of the group are not counted.
int AiRestructureService::groupSize(const AiRewriteGroup& group) {
  base::Json list = base::Json::array();
  for (const RavelNode& n : group.nodes) list.push_back(AiRewriteService::nodeToJson(n));
  return static_cast<int>(base::dumpJsonText(list).size());
}

// Fills batches greedily and keeps the input order. If the limit were 100, sizes of 60, 30 and 20
// would give {0, 1} and {2}; a sum that equals the limit still fits. A size above the limit gets a
// batch of its own.
std::vector<std::vector<size_t>> AiRestructureService::pack(const std::vector<int>& sizes) {
  std::vector<std::vector<size_t>> batches;
  int current = 0;
  for (size_t i = 0; i < sizes.size(); ++i) {
    if (batches.empty() || (!batches.back().empty() && current + sizes[i] > kMaxBatchChars)) {
      batches.emplace_back();
      current = 0;
    }
    batches.back().push_back(i);
    current += sizes[i];
  }
  return batches;
}

// Drops all white space, so a title that was merely wrapped or spaced differently compares as
// equal.
QString AiRestructureService::norm(const QString& text) {
  static const QRegularExpression space(QStringLiteral("\\s+"));
  QString out = AiRewriteService::plainText(text);
  out.remove(space);
  return out;
}

QString AiRestructureService::label(const AiRewriteGroup& group) {
  const QString plain = AiRewriteService::plainText(group.rootTitle);
  return plain.size() > 16 ? plain.left(16) : plain;
}

// Searches for the old titles in the new titles and contents. A title counts as found when it is
// part of a longer text, so "Dose" is found in "Dose 5 mg", or when it moved into a content.
// Titles that are empty after norm() are skipped.
QStringList AiRestructureService::missingTitles(const std::vector<RavelNode>& old, const std::vector<RavelNode>& fresh) {
  QString haystack;
  // Put between the texts so that no match runs across two of them: "ab" and "cd" do not contain
  // "bc".
  const QChar mark(0x0001);
  restructurePreorder(fresh, [&](const RavelNode& n) {
    haystack += norm(n.text);
    haystack += mark;
    haystack += norm(n.content);
    haystack += mark;
  });
  QStringList missing;
  restructurePreorder(old, [&](const RavelNode& n) {
    const QString key = norm(n.text);
    if (!key.isEmpty() && !haystack.contains(key)) missing << AiRewriteService::plainText(n.text);
  });
  return missing;
}

// This pass may merge topics, so its answer is not run through missingTitles().
QString AiRestructureService::dedupeInstruction() {
  return QStringList{
      QStringLiteral("【本次只做去重整合，不调整结构和顺序】"),
      QStringLiteral("每组是导图里某个固定节点下面的全部内容。找出意思相同或高度重叠的节点：同一知识点在不同位置重复出现、换个说法重复、子节点复述父节点。把它们合并成一个节点，放在最合适的那一处；合并时各处独有的信息（数值、单位、条件、例外、否定）都要保留下来，写进合并后的节点或它的子节点。"),
      QStringLiteral("没有重复的节点原样保留：标题文字、层级、顺序都不要动，也不要改写措辞。"),
      QStringLiteral("本次不适用第 4～7 条的格式要求（不要改成键值对、不要拆分标题）。找不到重复就把整组原样输出。")}
      .join(QLatin1Char('\n'));
}

// The demand that titles stay word for word is what lets missingTitles() check the answer by text.
QString AiRestructureService::orderInstruction() {
  return QStringList{
      QStringLiteral("【本次只做逻辑重排和重新归属，不删减、不改写】"),
      QStringLiteral("每组是导图里某个固定节点下面的全部内容。按复习时最好背的逻辑重新组织：先分哪几块、每块再分哪几块，让人能顺着逻辑说出来。"),
      QStringLiteral("可以做的：整体调换顺序；把放错位置的节点挪到更合适的上级下面；新建概括性的分组父节点（名称简短，只概括其下已有的内容）；去掉没有意义、只套了一层的中间层。"),
      QStringLiteral("硬约束：每个原有节点的标题文字一字不改、恰好出现一次，不删除任何节点；content 原样跟着它所属的节点走。"),
      QStringLiteral("本次不适用第 4～7 条的格式要求（不要改成键值对、不要拆分标题）。如果原来的组织已经合乎逻辑，保持原样即可。")}
      .join(QLatin1Char('\n'));
}

// The arguments are taken by value, since the coroutine may run on after the caller's expression
// has ended.
base::Task<AiRewriteResult> AiRestructureService::run(AiRewriteCall call, bool dedupe, std::vector<AiRewriteGroup> groups,
                                                      Progress onProgress) {
  auto run = std::make_shared<RestructureRun>();
  run->call = std::move(call);
  run->dedupe = dedupe;
  run->onProgress = std::move(onProgress);
  std::vector<int> sizes;
  for (size_t i = 0; i < groups.size(); ++i) {
    const int size = groupSize(groups[i]);
    if (size > kMaxGroupChars) {
      run->warnings << QStringLiteral("「%1」下面内容太多，单次放不下，已跳过；可以把固定层级调深一级再试").arg(label(groups[i]));
      continue;
    }
    // Sizes are added together with the groups that stay, so the indexes from pack() refer to
    // run->groups. If the second of three inputs is skipped, the third has index 1.
    sizes.push_back(size);
    run->groups.push_back(std::move(groups[i]));
  }
  // Nothing fits or nothing was given: the warnings go back without a call or a progress report.
  if (run->groups.empty()) co_return AiRewriteResult{{}, run->warnings};
  run->batches = pack(sizes);
  run->changed.assign(run->groups.size(), false);
  // Three batches with merging make 6 steps, without it 3.
  run->total = static_cast<int>(run->batches.size()) * (dedupe ? 2 : 1);
  if (run->onProgress) run->onProgress(0, run->total);

  // More workers than batches would find nothing to take.
  const int workers = std::min<int>(kWorkers, static_cast<int>(run->batches.size()));
  auto latch = std::make_shared<base::WorkerLatch>(workers);
  {
    // The workers end with this frame: a dropped run takes its requests along.
    base::AsyncScope scope([](std::exception_ptr) {});
    for (int w = 0; w < workers; ++w) scope.spawn(restructureWorker(run, latch));
    co_await base::nextSignal(latch.get(), &base::WorkerLatch::opened, [l = latch.get()] { return l->isOpen(); });
  }
  AiRewriteResult result;
  // Unchanged groups are left out and the others keep their input order. They can be moved,
  // because the workers are done by now.
  for (size_t i = 0; i < run->groups.size(); ++i)
    if (run->changed[i]) result.groups.push_back(std::move(run->groups[i]));
  // If at least one group changed, failures show up as warnings alone, so a partial result is not
  // thrown away.
  if (result.groups.empty() && run->lastError) std::rethrow_exception(run->lastError);
  result.warnings = run->warnings;
  co_return result;
}

}  // namespace hz::mindmap

