/*
 * Turns the lesion rules, pathways, visual field defects and structures into four-option questions
 * filed under the practice topics. generatedPracticeQuestions simulates a left lesion for each
 * site, then walks the other tables in turn; the helpers filter sign lines, and Builder::add picks
 * three wrong answers, places the right one and numbers the question. Questions with too few
 * distinct wrong answers are silently left out. Ids, positions and wrong choices hang on how many
 * questions came before, so the order of the add calls is part of the result. Nothing here draws
 * random numbers.
 */
#include "neurolab/core/practice_generator.h"

#include "neurolab/core/case_generator.h"
#include "neurolab/core/lesion_rules.h"
#include "neurolab/core/pathways.h"
#include "neurolab/core/structures.h"

#include <numeric>

namespace hz::neurolab {

namespace {

// UTF-8 bytes, so it has to go through fromUtf8 where it is used.
const char* kReference = "教学样例（由 NeuroLab 规则表生成）";

// Keeps what stands before the first " (": "A (B) (C)" gives "A", and a name without that mark
// comes back whole.
QString practiceShortName(const QString& name) { return name.section(QStringLiteral(" ("), 0, 0); }

// Collects the questions. The length of out_ is the one counter behind id, option slot and
// starting point in the pool, so a rejected question uses up no number.
class Builder {
 public:
  // An empty bank is enough here: the catalogue of groups and topics is wanted, not its question
  // counts.
  Builder() {
    for (const NeuroLabQuizSystemGroup& g : NeuroLabQuizBank().systemGroups())
      for (const NeuroLabQuizTopicItem& t : g.topics) groups_.push_back({t.id, t.name, g.id, g.name});
  }

  // Adds one question when three wrong answers can be found among `pool` (texts that differ
  // from the right one and from each other).
  void add(const QString& topic, const QString& title, const QString& stem, const QString& right, const QStringList& pool,
           const QString& explanation) {
    // Blank texts, repeats and the right answer itself drop out here, so callers may pass a whole
    // table column as the pool.
    QStringList candidates;
    for (const QString& p : pool)
      if (!p.isEmpty() && p != right && !candidates.contains(p)) candidates << p;
    // This has to come before the walk: with one or two candidates the picks would repeat, and
    // with none the search for a step would not end.
    if (candidates.size() < 3 || right.isEmpty()) return;
    // A walk through the pool that starts somewhere else for every question.
    const qsizetype n = candidates.size();
    // A step sharing no factor with n reaches n different places before it repeats, so the three
    // picks differ. For n = 6, steps 3 and 4 fail and 5 is taken; for n = 3 it is 4.
    qsizetype step = 3;
    while (std::gcd(step, n) != 1) ++step;
    QStringList options;
    // With n = 6, step 5 and two questions already made, the start is 10, and 10, 15 and 20 modulo
    // 6 pick candidates 4, 3 and 2.
    for (qsizetype k = 0; options.size() < 3; ++k) options << candidates[(out_.size() * 5 + k * step) % n];
    // Cycles through 0 to 3 so the right answer moves about. Slot 3 appends it after the three
    // wrong ones, and the same slot is stored as correctIndex.
    const int slot = static_cast<int>(out_.size() % 4);
    options.insert(slot, right);
    NeuroLabPracticeQuestion q;
    // Numbered from 1 and padded to three digits, as in nl_gen_001. The number is the question's
    // place in the output, so a row added to an early table shifts the ids after it.
    q.id = QStringLiteral("nl_gen_%1").arg(out_.size() + 1, 3, 10, QLatin1Char('0'));
    // The topic passed in must match a catalogue id, or the four topic and group fields stay
    // empty.
    for (const Group& g : groups_)
      if (g.topic == topic) {
        q.topicId = g.topic;
        q.topicName = g.topicName;
        q.groupId = g.group;
        q.groupName = g.groupName;
      }
    q.title = title;
    q.stem = stem;
    q.options = options;
    q.correctIndex = slot;
    q.explanation = explanation;
    q.textbookReference = QString::fromUtf8(kReference);
    out_.push_back(std::move(q));
  }

  // Moves the list out and with it the counter, so this is the last call on a builder.
  std::vector<NeuroLabPracticeQuestion> take() { return std::move(out_); }

 private:
  // One row per topic with its group's id and name copied in, so a topic id alone finds all four
  // values.
  struct Group {
    QString topic, topicName, group, groupName;
  };
  std::vector<Group> groups_;
  std::vector<NeuroLabPracticeQuestion> out_;
};

// The lines a site's rules list, without headings and summaries.
QStringList signLines(const QStringList& lines) {
  // A full-width colon at the end marks a heading; the tested openings mark summaries and list
  // items. What passes keeps its order, which matters to callers that take the first line.
  QStringList out;
  for (const QString& l : lines)
    if (!l.endsWith(QStringLiteral("：")) && !l.startsWith(QStringLiteral("形成")) && !l.startsWith(QStringLiteral("经典")) &&
        !l.startsWith(QStringLiteral("①")) && !l.startsWith(QStringLiteral("②")) && !l.startsWith(QStringLiteral("③")) &&
        !l.startsWith(QStringLiteral("④")) && !l.startsWith(QStringLiteral("•")))
      out << l;
  return out;
}

// Serves to rule out wrong answers, so lines about normal or spared functions stay in;
// distinctiveSigns drops them.
QStringList allSigns(const LesionSimulationResult& r) {
  return signLines(r.motorDeficits + r.sensoryDeficits + r.cranialNerveDeficits + r.autonomicDeficits);
}

// The words that name a finding: two lines sharing one may say the same thing in other words,
// so a line that shares one with what a lesion gives is no wrong answer for it.
const char* const kFindingWords[] = {"偏瘫", "截瘫", "四肢", "动眼", "滑车", "三叉", "展神经", "外展", "面瘫", "面神经", "面下部", "眩晕", "眼震",
                                     "吞咽", "软腭", "声音", "构音", "言语", "失语", "舌", "Horner", "偏盲", "象限", "失明", "视野", "颞侧",
                                     "凝视", "注视", "上视", "听力", "眼睑", "复视", "瞳孔", "共济", "偏身", "痛温", "深感觉", "位置觉", "节段",
                                     "平面", "手套", "麻木", "疼痛", "括约肌", "膀胱", "尿", "震颤", "不自主", "肌萎缩", "迟缓", "痉挛", "疲劳",
                                     "失认", "失写", "失算", "左右", "Babinski", "病理反射", "腱反射", "肌张力", "肌强直", "肌力", "呼吸肌", "下运动神经元", "上运动神经元", "前角"};

// A line that says something is normal or spared is true of many lesions: no wrong answer.
bool saysNormal(const QString& line) {
  return line.contains(QStringLiteral("正常")) || line.contains(QStringLiteral("保留")) || line.contains(QStringLiteral("无明显")) ||
         line.contains(QStringLiteral("无瘫痪"));
}

// True when one listed word occurs both in the line and in some line of the list: "左侧偏瘫" and
// "对侧偏瘫" meet in "偏瘫". A line holding none of the words shares nothing, whatever it says.
bool sharesFinding(const QString& line, const QStringList& lines) {
  for (const char* w : kFindingWords) {
    const QString word = QString::fromUtf8(w);
    if (!line.contains(word)) continue;
    for (const QString& other : lines)
      if (other.contains(word)) return true;
  }
  return false;
}

// The lines a lesion's rules list that are most its own: cranial and sensory before motor.
QStringList distinctiveSigns(const LesionSimulationResult& r) {
  QStringList out;
  for (const QString& l : signLines(r.cranialNerveDeficits + r.sensoryDeficits + r.autonomicDeficits + r.motorDeficits))
    if (!saysNormal(l)) out << l;
  return out;
}

// Where the limbs are weak, as an answer.
QString limbSide(const RegionSet& motor) {
  bool left = false, right = false;
  for (BodyRegion b : motor) {
    // The face is no limb. Of the rest, what is not one of the three left regions counts as right,
    // and weakness of the trunk alone is enough to name a side.
    if (b == BodyRegion::faceLeft || b == BodyRegion::faceRight) continue;
    const bool isLeft = b == BodyRegion::upperLimbLeft || b == BodyRegion::trunkLeft || b == BodyRegion::lowerLimbLeft;
    (isLeft ? left : right) = true;
  }
  if (left && right) return QStringLiteral("双侧肢体");
  if (left) return QStringLiteral("左侧肢体");
  if (right) return QStringLiteral("右侧肢体");
  return QStringLiteral("无肢体瘫痪");
}

// Makes one paragraph for the explanation: a first line opening with "【" is dropped, the others
// are trimmed and joined with nothing between them. An empty mechanism gives an empty text.
QString practiceMechanismText(const LesionSimulationResult& r) {
  QStringList lines = r.mechanism.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
  if (!lines.isEmpty() && lines.front().startsWith(QStringLiteral("【"))) lines.removeFirst();
  for (QString& l : lines) l = l.trimmed();
  return lines.join(QString());
}

}  // namespace

// Prefixes take in whole families of sites, and exact ids catch those named differently. Whatever
// matches nothing falls to the hemisphere topic, so a new site that belongs elsewhere needs its
// own test here.
QString practiceTopicOfSite(const QString& site) {
  if (site.startsWith(QLatin1String("midbrain_")) || site.startsWith(QLatin1String("pons_")) || site.startsWith(QLatin1String("medulla_")))
    return QStringLiteral("brainstem_syndromes");
  if (site.startsWith(QLatin1String("spinal_")) || site == QLatin1String("anterior_white_commissure") || site == QLatin1String("anterior_spinal_artery"))
    return QStringLiteral("spinal_syndromes");
  if (site.startsWith(QLatin1String("optic_")) || site == QLatin1String("meyer_loop") || site == QLatin1String("visual_cortex_v1"))
    return QStringLiteral("visual_pathway");
  if (site == QLatin1String("cn_7_facial") || site == QLatin1String("neuromuscular_junction_mg") || site == QLatin1String("peripheral_roots_gbs"))
    return QStringLiteral("paralysis_localization");
  return QStringLiteral("hemisphere_syndromes");
}

std::vector<NeuroLabPracticeQuestion> generatedPracticeQuestions() {
  Builder b;
  const QStringList sites = lesionSiteIds();
  // The simulated lesion is kept with the site because each site is compared with all the others
  // below.
  struct Site {
    QString id, name, syndrome, topic;
    LesionSimulationResult left;
  };
  std::vector<Site> all;
  // Each lesion site id must also name a structure, as the display name is read from there.
  for (const QString& id : sites)
    all.push_back({id, practiceShortName(findStructure(id)->name), simulateLesion(QStringLiteral("left"), id).syndromes.value(0), practiceTopicOfSite(id),
                   simulateLesion(QStringLiteral("left"), id)});
  QStringList names, syndromes;
  for (const Site& s : all) {
    names << s.name;
    syndromes << s.syndrome;
  }
  // The signs of a site; the site of its signs; the site of its syndrome; where its weakness lies.
  for (const Site& s : all) {
    const QStringList own = allSigns(s.left);
    // Wrong answers: what other lesions give that names nothing this one gives.
    QStringList others;
    for (const Site& o : all)
      for (const QString& line : allSigns(o.left))
        if (!own.contains(line) && !sharesFinding(line, own) && !saysNormal(line)) others << line;
    // The simulations use the left side, so the stem names the left unless caseSideOf calls the
    // site bilateral.
    const QString lesion = caseSideOf(s.id) == QLatin1String("bilateral") ? s.name : QStringLiteral("左侧") + s.name;
    // Up to three questions per site, one for each group of deficits with a usable line; the first
    // such line is the right answer. Weakness gets the limb question further down instead.
    for (const QStringList* group : {&s.left.cranialNerveDeficits, &s.left.sensoryDeficits, &s.left.autonomicDeficits}) {
      QStringList lines;
      for (const QString& l : signLines(*group))
        if (!saysNormal(l)) lines << l;
      if (lines.isEmpty()) continue;
      b.add(s.topic, s.name + QStringLiteral("病变的体征"), lesion + QStringLiteral("病变时，可出现下列哪一项？"), lines.front(), others,
            practiceMechanismText(s.left));
    }
    const QStringList signs = distinctiveSigns(s.left);
    // Two signs are needed to fill both places in the stem; a site with fewer gets no such
    // question.
    if (signs.size() >= 2) {
      // Wrong sites: those whose rules give neither sign in any words.
      QStringList sitesWithout;
      for (const Site& o : all)
        if (o.id != s.id && !sharesFinding(signs[0], allSigns(o.left)) && !sharesFinding(signs[1], allSigns(o.left))) sitesWithout << o.name;
      b.add(s.topic, QStringLiteral("由体征定位"), QStringLiteral("患者出现：%1；%2。病灶最可能位于：").arg(signs[0], signs[1]), s.name,
            sitesWithout, practiceMechanismText(s.left));
    }
    // The pool still holds the site's own name; add takes it out.
    b.add(s.topic, QStringLiteral("综合征的病灶"), s.syndrome + QStringLiteral("的病灶部位是："), s.name, names,
          QStringLiteral("病灶位于") + s.name + QStringLiteral("。") + practiceMechanismText(s.left));
    const QString limbs = limbSide(s.left.motorRegions);
    const QString topic = s.topic == QLatin1String("brainstem_syndromes") ? QStringLiteral("brainstem_cross_syndromes")
                                                                           : QStringLiteral("paralysis_localization");
    // The right answer is one of these four texts, so removing it leaves exactly three and the
    // question is not rejected for want of choices.
    b.add(topic, QStringLiteral("瘫痪的侧别"), lesion + QStringLiteral("病变时，肢体瘫痪出现在："), limbs,
          {QStringLiteral("左侧肢体"), QStringLiteral("右侧肢体"), QStringLiteral("双侧肢体"), QStringLiteral("无肢体瘫痪")},
          limbs == QStringLiteral("无肢体瘫痪") ? QStringLiteral("该部位病变不累及支配肢体的运动通路。") + practiceMechanismText(s.left)
                                                 : practiceMechanismText(s.left));
    if (!s.left.painTemperatureRegions.empty()) {
      // Sites with the same distribution give the same text and collapse in add, so only differing
      // distributions count towards the three.
      QStringList regionPool;
      for (const Site& o : all)
        if (!o.left.painTemperatureRegions.empty()) regionPool << regionsText(o.left.painTemperatureRegions);
      b.add(QStringLiteral("sensory_localization"), QStringLiteral("痛温觉障碍的分布"), lesion + QStringLiteral("病变时，痛温觉障碍的范围是："),
            regionsText(s.left.painTemperatureRegions), regionPool, practiceMechanismText(s.left));
    }
  }
  // The pathways: where each crosses, begins and ends.
  QStringList crossings, origins, ends;
  // The columns are gathered first because each question draws its wrong answers from all the
  // rows.
  for (const NeuroPathway& p : pathways()) {
    crossings << p.crossingNote;
    origins << p.origin;
    ends << p.termination;
  }
  for (const NeuroPathway& p : pathways()) {
    // Reflex pathways are split by "pupil" in the id. Whatever type remains is treated as sensory
    // and split by "dorsal".
    const QString topic = p.type == PathwayType::motorDescending   ? QStringLiteral("motor_downward")
                          : p.type == PathwayType::visualPathway   ? QStringLiteral("visual_pathway")
                          : p.type == PathwayType::cranialReflex   ? (p.id.contains(QLatin1String("pupil")) ? QStringLiteral("pupil_light_reflex")
                                                                                                           : QStringLiteral("oculomotor_mlf"))
                          : p.id.contains(QLatin1String("dorsal")) ? QStringLiteral("sensory_dorsal_column")
                                                                   : QStringLiteral("sensory_spinothalamic");
    const QString name = practiceShortName(p.name);
    b.add(topic, name + QStringLiteral("的交叉"), name + QStringLiteral("的纤维交叉情况是："), p.crossingNote, crossings, p.clinicalSignificance);
    // Wrong places that begin as the right one does (the upper and lower motor cortex) would be
    // right in other words.
    auto unlike = [](const QString& right, const QStringList& pool) {
      // Only the first four characters are compared: "ABCDE" as the right answer drops "ABCDX" but
      // keeps "ABXDE".
      QStringList out;
      for (const QString& s : pool)
        if (!s.startsWith(right.left(4))) out << s;
      return out;
    };
    b.add(topic, name + QStringLiteral("的起点"), name + QStringLiteral("起于："), p.origin, unlike(p.origin, origins), p.functionText);
    b.add(topic, name + QStringLiteral("的终点"), name + QStringLiteral("止于："), p.termination, unlike(p.termination, ends), p.functionText);
  }
  // The visual field defects of the visual pathway's stations.
  QStringList defects;
  for (const VisualFieldDefectResult& d : visualDefects()) defects << d.defectName;
  for (const VisualFieldDefectResult& d : visualDefects())
    b.add(QStringLiteral("visual_pathway"), QStringLiteral("视野缺损定位"), d.site + QStringLiteral("病变时出现的视野缺损是："), d.defectName, defects,
          d.mechanism + d.keyPoint);
  // The structures: where each lies.
  QStringList places;
  for (const NeuroStructure& s : structures()) places << s.location;
  for (const NeuroStructure& s : structures()) {
    // Subsystems other than the three named go to the cranial nerve topic.
    const QString topic = s.subsystem == NeuroSubsystem::cerebrum     ? QStringLiteral("cortex_internal_capsule")
                          : s.subsystem == NeuroSubsystem::brainstem  ? QStringLiteral("brainstem_sections")
                          : s.subsystem == NeuroSubsystem::spinalCord ? QStringLiteral("spinal_cross_section")
                                                                      : QStringLiteral("cranial_nerves_skull");
    // Structures with the very same location text offer it once, since add compares whole texts.
    b.add(topic, practiceShortName(s.name) + QStringLiteral("的位置"), practiceShortName(s.name) + QStringLiteral("位于："), s.location, places,
          s.functionText);
  }
  return b.take();
}

}  // namespace hz::neurolab
