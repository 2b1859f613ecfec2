/*
 * Checks simulateLesion against a table with one row per lesion site, then against full texts,
 * fallback ids and the structure table it takes its names from. The table describes left lesions
 * only; the right side is derived from the left result, either as an identical copy or as its
 * mirror image. Later tests pin the side words in the texts and what an id without a rule returns.
 * The last test ties texts to regions: a facial palsy named in a sign must also be in the motor
 * region set.
 */
#include "neurolab/core/lesion_rules.h"
#include "neurolab/core/structures.h"

#include <gtest/gtest.h>

using namespace hz::neurolab;

namespace {

using R = BodyRegion;
// Short names keep each row of the site table readable: the first letter is the body part (face,
// upper limb, trunk, lower limb), the second the side.
constexpr R fL = R::faceLeft, fR = R::faceRight, uL = R::upperLimbLeft, uR = R::upperLimbRight, tL = R::trunkLeft, tR = R::trunkRight,
            lL = R::lowerLimbLeft, lR = R::lowerLimbRight;

// Flipping the lowest bit swaps sides only while the two sides of a part hold neighbouring values
// with the even one first, as 4 ^ 1 = 5 and 5 ^ 1 = 4. An enumerator inserted between or before
// such pairs would turn one body part into another here.
R mirror(R r) { return static_cast<R>(static_cast<int>(r) ^ 1); }
// Gives the regions expected of a right lesion from those of a left one: {fL, uR, lR} becomes {fR,
// uL, lL}. An empty set stays empty, and a set holding both sides of each of its parts maps to
// itself.
RegionSet mirrored(const RegionSet& s) {
  RegionSet out;
  for (R r : s) out.insert(mirror(r));
  return out;
}

// One row per site, for a LEFT lesion: the item counts of pathways, motor, sensory, cranial and
// autonomic, the three region sets, whether the site is bilateral, and its syndrome.
struct SiteCase {
  const char* id;
  // These count list entries, not separate deficits. The cn_7_facial row has 5 cranial entries, of
  // which the first is a heading line and the fourth a bullet beneath it.
  int pathways, motor, sensory, cranial, autonomic;
  RegionSet motorRegions, painRegions, deepRegions;
  // True when the result must be the same for either side, which also applies to sites without any
  // regions, such as wernicke_area. It selects which comparison the right lesion goes through.
  bool bilateral;
  // The complete text of the single syndrome expected; a second entry in the result would fail the
  // comparison.
  const char* syndrome;
};

const SiteCase kSites[] = {
    {"internal_capsule_posterior_limb", 3, 4, 1, 1, 0, {fR, uR, lR}, {fR, uR, tR, lR}, {uR, lR}, false,
     "内囊三偏综合征 (对侧偏瘫、对侧偏身感觉障碍、对侧同向偏盲)"},
    {"midbrain_crus_cerebri", 3, 2, 0, 3, 0, {fR, uR, lR}, {}, {}, false, "Weber 综合征 (中脑腹侧综合征 / 动眼神经交叉瘫)"},
    {"pons_basis_lateral", 3, 1, 0, 2, 0, {fL, uR, lR}, {}, {}, false, "Millard-Gubler 综合征 (脑桥腹外侧综合征)"},
    {"medulla_lateral_wallenberg", 6, 1, 3, 2, 1, {}, {fL, tR, uR, lR}, {}, false, "Wallenberg 综合征 (延髓背外侧综合征 / 小脑后下动脉闭塞)"},
    {"spinal_lateral_corticospinal", 3, 2, 2, 0, 0, {lL}, {lR}, {lL}, false, "Brown-Séquard 综合征 (脊髓半切综合征)"},
    {"anterior_white_commissure", 1, 0, 3, 0, 0, {}, {uL, uR}, {}, true, "脊髓空洞症 (Syringomyelia) / 脊髓中央管髓内病损"},
    {"medulla_medial_dejerine", 3, 2, 1, 1, 0, {fL, uR, lR}, {}, {uR, lR}, false, "延髓内侧综合征 (Dejerine 综合征 / 舌下神经交叉瘫)"},
    {"pons_basis_medial_foville", 4, 1, 0, 3, 0, {fL, uR, lR}, {}, {}, false, "Foville 综合征 (脑桥腹内侧综合征 / 凝视麻痹交叉瘫)"},
    {"pons_basis_bilateral_locked_in", 2, 2, 1, 1, 1, {fL, fR, uL, uR, tL, tR, lL, lR}, {}, {}, true, "闭锁综合征 (Locked-in Syndrome / 去传出状态)"},
    {"midbrain_tegmentum_benedikt", 4, 2, 1, 2, 0, {uR, lR}, {}, {uR, lR}, false,
     "Benedikt 综合征 (中脑被盖综合征 / 红核动眼神经交叉综合征)"},
    {"midbrain_tectum_parinaud", 3, 1, 1, 3, 0, {}, {}, {}, true, "Parinaud 综合征 (中脑顶盖综合征 / 帕里诺综合征 / 四叠体综合征)"},
    {"pons_tegmentum_one_and_a_half", 2, 0, 0, 3, 0, {}, {}, {}, false, "一个半综合征 (One-and-a-Half Syndrome / 脑桥背侧被盖综合征)"},
    {"internal_capsule_genu", 1, 3, 0, 1, 0, {fR}, {}, {}, false, "内囊膝部梗死 (单纯构音障碍-中枢性面舌瘫综合征)"},
    {"thalamus_vpl", 2, 2, 3, 0, 0, {}, {fR, tR, uR, lR}, {uR, lR}, false, "丘脑综合征 (Dejerine-Roussy Syndrome / 丘脑膝状体动脉梗死)"},
    {"broca_area", 1, 3, 0, 1, 0, {fR}, {}, {}, false, "Broca 运动性失语 (优势半球大脑中动脉皮质上支闭塞)"},
    {"wernicke_area", 1, 0, 3, 0, 0, {}, {}, {}, true, "Wernicke 感觉性失语 (优势半球大脑中动脉皮质下支闭塞)"},
    {"gerstmann_angular_gyrus", 1, 0, 0, 5, 0, {}, {}, {}, true, "Gerstmann 综合征 (优势半球顶下小叶角回综合征)"},
    {"spinal_cervical_enlargement", 5, 3, 1, 0, 2, {uL, uR, lL, lR}, {tL, tR, uL, uR, lL, lR}, {uL, uR, lL, lR}, true,
     "颈膨大横贯性损害 (C5-T2 脊髓压迫症 / 急性颈髓炎)"},
    {"spinal_thoracic_transverse", 3, 2, 2, 0, 1, {lL, lR}, {tL, tR, lL, lR}, {lL, lR}, true, "急性横贯性胸髓炎 (T4 平面截瘫 / 胸髓压迫症)"},
    {"spinal_subacute_combined_degeneration", 3, 1, 3, 0, 1, {lL, lR}, {}, {lL, lR}, true,
     "脊髓亚急性联合变性 (Subacute Combined Degeneration, SCD)"},
    {"spinal_anterior_horn", 1, 3, 1, 0, 1, {lL, lR}, {}, {}, true, "进行性脊肌萎缩症 (SMA) / 脊髓灰质炎 (小儿麻痹症)"},
    {"anterior_spinal_artery", 3, 1, 3, 0, 1, {lL, lR}, {tL, tR, lL, lR}, {}, true, "脊髓前动脉综合征 (Beck 综合征 / 脊髓腹侧 2/3 缺血性梗死)"},
    {"cn_7_facial", 1, 1, 1, 5, 0, {fL}, {}, {}, false, "特发性面神经麻痹 (Bell 麻痹 / 面神经炎)"},
    {"neuromuscular_junction_mg", 1, 3, 1, 2, 1, {fL, fR, uL, uR}, {}, {}, true, "重症肌无力 (Myasthenia Gravis, MG / 突触后膜 AChR 病变)"},
    {"peripheral_roots_gbs", 3, 3, 1, 1, 2, {uL, uR, lL, lR}, {lL, lR}, {}, true,
     "吉兰-巴雷综合征 (Guillain-Barré Syndrome, GBS / 急性炎症性脱髓鞘性多发性神经病)"},
    {"optic_chiasm", 1, 0, 0, 2, 0, {}, {}, {}, true, "垂体腺瘤视交叉压迫综合征"},
    {"optic_nerve", 1, 0, 0, 3, 0, {}, {}, {}, false, "视神经病变 / 视神经炎 (多发性硬化 MS)"},
    {"meyer_loop", 1, 0, 0, 1, 0, {}, {}, {}, false, "颞叶病变 / 颞叶癫痫术后视野并发症"},
    {"visual_cortex_v1", 1, 0, 0, 1, 0, {}, {}, {}, false, "大脑后动脉 (PCA) 梗死"},
};

TEST(LesionRules, EverySiteGivesItsDeficitsForEitherSide) {
  // Both sizes are fixed so that a site added to the rules fails here until it gets a row, and a
  // row added here fails until the rules know its id.
  ASSERT_EQ(std::size(kSites), 29u);
  ASSERT_EQ(lesionSiteIds().size(), 29);
  for (const SiteCase& c : kSites) {
    SCOPED_TRACE(c.id);
    const QString id = QString::fromLatin1(c.id);
    EXPECT_TRUE(lesionSiteIds().contains(id));
    const LesionSimulationResult left = simulateLesion(QStringLiteral("left"), id);
    const LesionSimulationResult right = simulateLesion(QStringLiteral("right"), id);
    // Has to stop the test on failure, since the next line dereferences the pointer.
    ASSERT_NE(findStructure(id), nullptr);
    EXPECT_EQ(left.structureName, findStructure(id)->name);
    EXPECT_EQ(left.sideLabel, QStringLiteral("左侧"));
    EXPECT_EQ(right.sideLabel, QStringLiteral("右侧"));
    EXPECT_EQ(left.affectedPathways.size(), c.pathways);
    EXPECT_EQ(left.motorDeficits.size(), c.motor);
    EXPECT_EQ(left.sensoryDeficits.size(), c.sensory);
    EXPECT_EQ(left.cranialNerveDeficits.size(), c.cranial);
    EXPECT_EQ(left.autonomicDeficits.size(), c.autonomic);
    EXPECT_EQ(left.motorRegions, c.motorRegions);
    EXPECT_EQ(left.painTemperatureRegions, c.painRegions);
    EXPECT_EQ(left.deepSensationRegions, c.deepRegions);
    EXPECT_EQ(left.syndromes, QStringList{QString::fromUtf8(c.syndrome)});
    EXPECT_TRUE(left.mechanism.startsWith(QStringLiteral("【第一性原理机制】\n")));
    EXPECT_TRUE(left.mechanism.endsWith(QLatin1Char('\n')));
    // A text made of the heading alone would pass both checks above with its one line break;
    // asking for two forces at least one line of explanation below it.
    EXPECT_GE(left.mechanism.count(QLatin1Char('\n')), 2);
    const QString all = (left.affectedPathways + left.motorDeficits + left.sensoryDeficits + left.cranialNerveDeficits +
                         left.autonomicDeficits + QStringList{left.mechanism})
                            .join(QLatin1Char('\n'));
    // The texts carry their side words in braces until they are filled in, so a brace in the
    // joined text means a substitution was missed.
    EXPECT_FALSE(all.contains(QLatin1Char('{'))) << "an unfilled side word";
    if (c.bilateral) {
      // Only the side label tells a left lesion from a right one.
      EXPECT_EQ(right.motorRegions, left.motorRegions);
      EXPECT_EQ(right.painTemperatureRegions, left.painTemperatureRegions);
      EXPECT_EQ(right.deepSensationRegions, left.deepSensationRegions);
      EXPECT_EQ(right.affectedPathways, left.affectedPathways);
      EXPECT_EQ(right.motorDeficits, left.motorDeficits);
      EXPECT_EQ(right.sensoryDeficits, left.sensoryDeficits);
      EXPECT_EQ(right.cranialNerveDeficits, left.cranialNerveDeficits);
      EXPECT_EQ(right.autonomicDeficits, left.autonomicDeficits);
      EXPECT_EQ(right.mechanism, left.mechanism);
    } else {
      // A one-sided site mirrors its regions and changes its side words.
      EXPECT_EQ(right.motorRegions, mirrored(left.motorRegions));
      EXPECT_EQ(right.painTemperatureRegions, mirrored(left.painTemperatureRegions));
      EXPECT_EQ(right.deepSensationRegions, mirrored(left.deepSensationRegions));
      // Joins what the reader sees but leaves out the side label. The label differs between left
      // and right in any case, so including it would make the comparison below pass for every
      // site.
      auto texts = [](const LesionSimulationResult& r) {
        return (r.affectedPathways + r.motorDeficits + r.sensoryDeficits + r.cranialNerveDeficits + r.autonomicDeficits +
                QStringList{r.mechanism})
            .join(QLatin1Char('\n'));
      };
      // Sites such as optic_nerve and meyer_loop have no regions at all, so their mirrored sets
      // are equal and only the wording can show that the side was taken into account.
      EXPECT_TRUE(right.motorRegions != left.motorRegions || right.painTemperatureRegions != left.painTemperatureRegions ||
                  texts(right) != texts(left))
          << "a one-sided site reads the same for both sides";
    }
  }
}

// The site table only counts lines; here selected ones are compared in full or by their opening
// words. The samples mix left and right lesions, so that swapped own and opposite sides would
// show.
TEST(LesionRules, TheTextsGivenInFullReadWithTheirSideWords) {
  const auto capsule = simulateLesion(QStringLiteral("left"), QStringLiteral("internal_capsule_posterior_limb"));
  EXPECT_EQ(capsule.affectedPathways, (QStringList{QStringLiteral("皮质脊髓束 (下行运动)"), QStringLiteral("丘脑上辐射 (浅深感觉投射)"),
                                                   QStringLiteral("视辐射 (视野传导)")}));
  // Four entries, as the motor count of this site's row demands. The last one names both sides:
  // the weak lower face is on the right, while the mouth is drawn to the left.
  EXPECT_EQ(capsule.motorDeficits, (QStringList{QStringLiteral("右侧上下肢中枢性偏瘫 (上运动神经元性 UMN 瘫痪)"),
                                                QStringLiteral("右侧腱反射亢进，出现折刀样肌张力增高"),
                                                QStringLiteral("右侧病理反射阳性 (Babinski 征、Chaddock 征 +)"),
                                                QStringLiteral("右侧中枢性面下部瘫痪 (口角歪向左侧) 与伸舌偏向右侧")}));
  EXPECT_EQ(capsule.sensoryDeficits, QStringList{QStringLiteral("右侧偏身所有感觉减退 (痛温觉与深感觉均受累)")});
  EXPECT_EQ(capsule.cranialNerveDeficits, QStringList{QStringLiteral("右侧同向偏盲 (视辐射受累)")});
  EXPECT_EQ(capsule.mechanism.count(QLatin1Char('\n')), 5);

  const auto wallenberg = simulateLesion(QStringLiteral("right"), QStringLiteral("medulla_lateral_wallenberg"));
  // The mirror of this site's row: {fL, tR, uR, lR} for a left lesion becomes the right face with
  // the left trunk and limbs. Face and body lie on opposite sides, which the sensory lines below
  // must say as well.
  EXPECT_EQ(wallenberg.painTemperatureRegions, (RegionSet{fR, tL, uL, lL}));
  EXPECT_TRUE(wallenberg.motorRegions.empty());
  EXPECT_TRUE(wallenberg.deepSensationRegions.empty());
  EXPECT_EQ(wallenberg.autonomicDeficits, QStringList{QStringLiteral("右侧 Horner 综合征：瞳孔缩小、眼裂变狭小、同侧面部少汗")});
  EXPECT_EQ(wallenberg.sensoryDeficits, (QStringList{QStringLiteral("右侧面部痛温觉减退消失 (三叉脊束核受累)"),
                                                     QStringLiteral("左侧躯干与四肢痛温觉减退消失 (脊髓丘脑束受累)"),
                                                     QStringLiteral("经典的【交叉性感觉障碍】！(触觉与深感觉相对保留)")}));
  EXPECT_EQ(wallenberg.cranialNerveDeficits.front(), QStringLiteral("右侧软腭瘫痪、悬雍垂偏向左侧、吞咽困难与声音嘶哑 (疑核受损)"));
  EXPECT_EQ(wallenberg.motorDeficits, QStringList{QStringLiteral("右侧肢体共济失调 (小脑下脚受累，四肢肌力正常无瘫痪)")});
  EXPECT_TRUE(wallenberg.mechanism.contains(QStringLiteral("1. 【为什么面部是同侧，而躯干是肢体对侧？】\n   - ")));

  // Motor loss and deep sensory loss both belong to the side of the lesion here, so one label has
  // to open both lines for either side. This matches the row, where lL is both the motor and the
  // deep region and only pain lies at lR.
  for (const char* side : {"left", "right"}) {
    const auto bs = simulateLesion(QString::fromLatin1(side), QStringLiteral("spinal_lateral_corticospinal"));
    const QString own = sideLabelOf(QString::fromLatin1(side));
    EXPECT_EQ(bs.motorDeficits.front(), own + QStringLiteral("病变平面 (T4 (乳头平面)) 以下上运动神经元性痉挛性瘫痪 (Babinski +)"));
    EXPECT_EQ(bs.sensoryDeficits.front(), own + QStringLiteral("病变平面以下深感觉 (位置觉、振动觉) 完全丧失 (后索受损)"));
  }

  // These lines give the relation to the lesion first and the actual side in brackets. Checking
  // both parts catches a side word filled in the wrong way round, which a check for the bracket
  // alone could miss.
  const auto dejerine = simulateLesion(QStringLiteral("left"), QStringLiteral("medulla_medial_dejerine"));
  EXPECT_TRUE(dejerine.cranialNerveDeficits.front().startsWith(QStringLiteral("同侧 (左侧) ")));
  EXPECT_TRUE(dejerine.motorDeficits.front().startsWith(QStringLiteral("对侧 (右侧) ")));
  // With the lesion on the right, entry 0 must speak of the right side and entry 1 of the left, so
  // the order of the entries matters too.
  const auto oneAndHalf = simulateLesion(QStringLiteral("right"), QStringLiteral("pons_tegmentum_one_and_a_half"));
  EXPECT_TRUE(oneAndHalf.cranialNerveDeficits[0].startsWith(QStringLiteral("病灶侧 (右侧) ")));
  EXPECT_TRUE(oneAndHalf.cranialNerveDeficits[1].startsWith(QStringLiteral("健侧 (左侧) ")));
  const auto facial = simulateLesion(QStringLiteral("left"), QStringLiteral("cn_7_facial"));
  EXPECT_EQ(facial.cranialNerveDeficits.front(), QStringLiteral("同侧 (左侧) 整侧表情肌下运动神经元瘫痪："));
  EXPECT_TRUE(facial.cranialNerveDeficits[3].startsWith(QStringLiteral("• 鼻唇沟平坦变浅，口角低垂并向健侧 (右侧) 歪斜")));
  // The two visual sites differ in side: a lesion of the right optic nerve blinds the right eye,
  // while one of the left visual cortex takes the right half of the field.
  const auto optic = simulateLesion(QStringLiteral("right"), QStringLiteral("optic_nerve"));
  EXPECT_EQ(optic.affectedPathways, QStringList{QStringLiteral("右侧视神经全部视网膜传入纤维")});
  EXPECT_EQ(optic.cranialNerveDeficits.front(), QStringLiteral("右侧眼完全失明 (单眼盲)"));
  const auto v1 = simulateLesion(QStringLiteral("left"), QStringLiteral("visual_cortex_v1"));
  EXPECT_EQ(v1.cranialNerveDeficits, QStringList{QStringLiteral("右侧同向偏盲，伴黄斑回避 (Macular Sparing)")});
}

// Covers ids that have no lesion rule. One found in the structure table gives a result built from
// that structure's own texts; an unknown one is answered with the precentral gyrus. Matching is
// exact, so the capital in "Optic_chiasm" and the trailing space in "thalamus_vpl " both make the
// id unknown. The side is just as strict: "LEFT" and an empty string are labelled as right.
TEST(LesionRules, OtherIdsFallBackOnTheStructureOrThePrecentralGyrus) {
  // Relies on the precentral gyrus being the first row, which the structure table test below
  // checks.
  const NeuroStructure& precentral = structures().front();
  struct Case {
    QString side, id, structureName, sideLabel;
  } cases[] = {
      {QStringLiteral("left"), QStringLiteral("precentral_gyrus"), precentral.name, QStringLiteral("左侧")},
      {QStringLiteral("LEFT"), QStringLiteral("no_such_site"), QStringLiteral("中央前回 (Primary Motor Cortex)"), QStringLiteral("右侧")},
      {QStringLiteral("left"), QStringLiteral("Optic_chiasm"), QStringLiteral("中央前回 (Primary Motor Cortex)"), QStringLiteral("左侧")},
      {QString(), QStringLiteral("thalamus_vpl "), QStringLiteral("中央前回 (Primary Motor Cortex)"), QStringLiteral("右侧")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id.toStdString());
    const auto r = simulateLesion(c.side, c.id);
    EXPECT_EQ(r.structureName, c.structureName);
    EXPECT_EQ(r.sideLabel, c.sideLabel);
    // This heading tells the fallback apart from a real rule, whose explanation opens with a
    // different one.
    EXPECT_TRUE(r.mechanism.startsWith(QStringLiteral("【解剖定位规律】\n")));
  }
  const auto pre = simulateLesion(QStringLiteral("left"), QStringLiteral("precentral_gyrus"));
  EXPECT_EQ(pre.sideLabel, QStringLiteral("左侧"));
  EXPECT_EQ(pre.affectedPathways, QStringList{precentral.name});
  EXPECT_EQ(pre.motorDeficits, QStringList{precentral.lesionPresentation});
  // The fallback passes on the whole list of conditions, whereas a site with a rule gives exactly
  // one syndrome.
  EXPECT_EQ(pre.syndromes, precentral.relatedConditions);
  EXPECT_EQ(pre.mechanism, QStringLiteral("【解剖定位规律】\n") + precentral.functionText + QStringLiteral("\n损伤后主要临床特征：") +
                               precentral.lesionPresentation + QStringLiteral("\n"));
  // The presentation is not sorted by kind: all of it goes into the motor list, and the other
  // lists and the region sets stay empty.
  EXPECT_TRUE(pre.sensoryDeficits.isEmpty() && pre.cranialNerveDeficits.isEmpty() && pre.autonomicDeficits.isEmpty());
  EXPECT_TRUE(pre.motorRegions.empty() && pre.painTemperatureRegions.empty() && pre.deepSensationRegions.empty());

  // A structure that is in the table but has no lesion rule keeps its own name instead of turning
  // into the precentral gyrus, and still gets the fallback heading.
  const auto broca = simulateLesion(QStringLiteral("left"), QStringLiteral("auditory_cortex_heschl"));
  EXPECT_EQ(broca.structureName, findStructure(QStringLiteral("auditory_cortex_heschl"))->name);
  EXPECT_TRUE(broca.mechanism.startsWith(QStringLiteral("【解剖定位规律】\n")));
}

TEST(StructureTable, HoldsFiftyUniqueRowsByRegion) {
  const auto& table = structures();
  ASSERT_EQ(table.size(), 50u);
  // Indexed by the subsystem's numeric value, so the enumerators must stay within 0 to 4; a sixth
  // one needs a larger array.
  int counts[5] = {};
  int crossing = 0;
  QSet<QString> ids;
  for (const NeuroStructure& s : table) {
    ++counts[static_cast<int>(s.subsystem)];
    if (s.crossingNote) ++crossing;
    ids.insert(s.id);
    EXPECT_FALSE(s.relatedConditions.isEmpty()) << s.id.toStdString();
    EXPECT_TRUE(s.coreFunctions.size() >= 1 && s.coreFunctions.size() <= 4) << s.id.toStdString();
    EXPECT_FALSE(s.lesionPresentation.isEmpty() || s.functionText.isEmpty() || s.location.isEmpty() || s.iconName.isEmpty());
    // Compares addresses, not contents: the lookup must return the row inside this table. A
    // repeated id would fail as well, because one lookup cannot point at two rows.
    EXPECT_EQ(findStructure(s.id), &s);
  }
  EXPECT_EQ(ids.size(), 50);
  // The five counts add up to the 50 rows (17 + 15 + 9 + 7 + 2), so a new structure changes both
  // the total and the count of its subsystem.
  EXPECT_EQ(counts[0], 17);
  EXPECT_EQ(counts[1], 15);
  EXPECT_EQ(counts[2], 9);
  EXPECT_EQ(counts[3], 7);
  EXPECT_EQ(counts[4], 2);
  EXPECT_EQ(crossing, 24);
  // Row order is part of what is checked. The first row matters most, as the fallback test takes
  // its expected texts from it.
  EXPECT_EQ(table.front().id, QStringLiteral("precentral_gyrus"));
  EXPECT_EQ(table.back().id, QStringLiteral("facial_motor_orbicularis"));
  EXPECT_EQ(table[19].id, QStringLiteral("optic_chiasm"));
  // The note is optional; with value_or a missing one becomes an empty string and fails the
  // comparison in the normal way.
  EXPECT_EQ(table.front().crossingNote.value_or(QString()), QStringLiteral("自发出的轴突下行在延髓锥体交叉处发生交叉 (对侧支配)"));
  EXPECT_EQ(findStructure(QStringLiteral("nope")), nullptr);
  EXPECT_EQ(subsystemText(NeuroSubsystem::spinalCord), QStringLiteral("NeuroSubsystem.spinalCord"));
  EXPECT_EQ(subsystemChipLabel(NeuroSubsystem::cranialNerves), QStringLiteral("十二对颅神经"));
  // This subsystem has no chip label, and an empty string is how that is reported.
  EXPECT_TRUE(subsystemChipLabel(NeuroSubsystem::peripheralNerves).isEmpty());
}

}  // namespace

// What the texts say is weak is what the body map colours: a facial palsy the motor or
// cranial signs name lies on the face of the side they name.
TEST(LesionRules, EveryFacialPalsyTheSignsNameColoursThatSideOfTheFace) {
  // Runs all sites for both sides, because the side words and the regions are switched separately
  // from each other in the result and could disagree for one side only.
  for (const QString& id : lesionSiteIds())
    for (const char* side : {"left", "right"}) {
      const LesionSimulationResult r = simulateLesion(QString::fromLatin1(side), id);
      for (const QString& sign : r.motorDeficits + r.cranialNerveDeficits) {
        // Three wordings count as a facial palsy. A sign phrased in another way is skipped, so a
        // new wording has to be added here to be covered.
        if (!sign.contains(QStringLiteral("面瘫")) && !sign.contains(QStringLiteral("面下部瘫")) && !sign.contains(QStringLiteral("面舌瘫")))
          continue;
        // A side counts only at the start of the sign or alone in brackets. For a left capsule
        // lesion the sign opens with the right side and mentions the left inside a longer bracket,
        // "(口角歪向左侧)", so only the right face is required. A sign that names no side in these ways
        // requires nothing.
        const bool left = sign.startsWith(QStringLiteral("左侧")) || sign.contains(QStringLiteral("(左侧)"));
        const bool right = sign.startsWith(QStringLiteral("右侧")) || sign.contains(QStringLiteral("(右侧)"));
        // The check runs from text to regions only: a face region without a matching sign does not
        // fail here.
        if (left) EXPECT_TRUE(r.motorRegions.contains(BodyRegion::faceLeft)) << id.toStdString() << " " << side << ": " << sign.toStdString();
        if (right) EXPECT_TRUE(r.motorRegions.contains(BodyRegion::faceRight)) << id.toStdString() << " " << side << ": " << sign.toStdString();
      }
    }
}
