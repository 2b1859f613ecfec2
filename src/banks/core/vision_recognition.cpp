/*
 * Turns one picture file into a classified result by asking a vision model and reading its JSON
 * answer. analyzeImage loads the channel settings, has preparePicture fit the file to the size
 * limits, then hands it to official or custom, which differ in request format and in how the
 * answer text is unwrapped. Both end in parseVisionReply, where keyword tables decide between ECG,
 * pathology and general imaging and supply the chapter keys and names. The tables are searched in
 * order against lower-cased text, so row order and lower-case keywords matter. Helpers signal
 * failure with an empty optional, which the coroutines turn into exceptions carrying a message for
 * the user.
 */
#include "banks/core/vision_recognition.h"

#include "base/json_depth.h"
#include "base/log.h"
#include "net/http_transport.h"

#include <QBuffer>
#include <QFile>
#include <QImageIOHandler>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QUrl>

#include <array>

namespace hz::banks {

using base::Json;

namespace {

const QString kTag = QStringLiteral("[AtlasAiVisionService]");

// The shift turns the byte limit into whole megabytes for the message, so a limit of 8388608 would
// read as 8.
QString tooLargeText(const QString& who) {
  return who + QStringLiteral("的应答过大（超过 %1 MB），已停止读取").arg(kLargestVisionAnswer >> 20);
}

// Pairs a stored key with the name shown for it. The names are also quoted in visionSystemPrompt,
// so a change here has to be made there too.
struct System {
  const char* key;
  const char16_t* name;
};
// The position of the respiratory row matters: resolveSystemDisplayName uses index 2 as its
// fallback.
constexpr System kSystems[] = {
    {"neuro_system", u"中枢神经系统"},         {"head_neck_system", u"头颈部"},
    {"respiratory_system", u"呼吸系统"},       {"cardiovascular_system", u"循环系统"},
    {"digestive_system", u"消化系统"},         {"urinary_system", u"泌尿生殖系统"},
    {"musculoskeletal_system", u"骨骼肌肉系统"}};

struct KeywordKey {
  const char16_t* keyword;
  const char* key;
};
// Consulted only when no full system name matches. The first hit wins: "颈椎骨折" contains both 骨 and
// 颈, and goes to musculoskeletal_system because 骨 stands earlier.
constexpr KeywordKey kSystemKeywords[] = {
    {u"脑", "neuro_system"},          {u"神经", "neuro_system"},         {u"颅", "neuro_system"},
    {u"肺", "respiratory_system"},    {u"气", "respiratory_system"},     {u"胸", "respiratory_system"},
    {u"心", "cardiovascular_system"}, {u"脉", "cardiovascular_system"},  {u"血管", "cardiovascular_system"},
    {u"胃", "digestive_system"},      {u"肠", "digestive_system"},       {u"肝", "digestive_system"},
    {u"胆", "digestive_system"},      {u"胰", "digestive_system"},       {u"肾", "urinary_system"},
    {u"尿", "urinary_system"},        {u"膀胱", "urinary_system"},       {u"生殖", "urinary_system"},
    {u"骨", "musculoskeletal_system"}, {u"关节", "musculoskeletal_system"}, {u"肌", "musculoskeletal_system"},
    {u"颈", "head_neck_system"},      {u"喉", "head_neck_system"},       {u"眼", "head_neck_system"},
    {u"耳", "head_neck_system"}};

// One row of a chapter table: any single keyword found in the text selects the row. Aggregate
// initialisation fills unused places with null, which chapterOf skips. A row holds at most eight
// keywords, and the digestive row already uses all of them.
struct Chapter {
  std::array<const char16_t*, 8> keywords;  // unused places are null
  const char16_t* key;
  const char16_t* name;
};

// Keywords are written in lower case (brugada, qt, st) because the text they are sought in has
// been lower-cased. Chapter 04 has no row, since it is what remains when nothing here matches. The
// names are the ones the prompt asks the model to choose from.
const Chapter kEcgChapters[] = {
    {{u"正常", u"测量", u"间期测量", u"电轴"}, u"01_正常心电图和电轴偏移", u"正常心电图与电轴测量"},
    {{u"肥厚", u"心室", u"心房", u"高电压"}, u"02_心房和心室异常", u"心房和心室异常"},
    {{u"缺血", u"梗死", u"心肌梗死", u"st抬高", u"前壁", u"下壁"}, u"03_心肌缺血和心肌梗死", u"心肌缺血与心肌梗死"},
    {{u"预激", u"brugada", u"长qt", u"短qt", u"j点"}, u"05_其他心电学异常", u"其他心电学异常与综合征"},
    {{u"钾", u"心肌病", u"心包炎", u"右位心", u"并行心律"}, u"06_电解质、心肌和心包病变", u"电解质异常与心肌心包病变"},
};
const Chapter kEcgFallback = {{}, u"04_心律失常", u"心律失常与传导异常"};

// Specific rows must stay above general ones. The tumour row contains the bare 癌 and therefore
// comes last: "肝癌" reaches the digestive row first, while a cancer not named in an earlier row
// falls through to 06_肿瘤.
const Chapter kPathologyChapters[] = {
    {{u"正常", u"对照"}, u"00_正常结构与对照", u"正常组织结构与对照"},
    {{u"水肿", u"脂肪变", u"玻璃样变", u"坏死", u"变性"}, u"01_细胞和组织的适应与损伤", u"细胞和组织的适应与损伤"},
    {{u"肉芽组织", u"瘢痕", u"创面修复"}, u"02_损伤的修复", u"损伤的修复与肉芽组织"},
    {{u"淤血", u"血栓", u"梗死", u"槟榔肝"}, u"03_局部血液循环障碍", u"局部血液循环障碍与梗死"},
    {{u"炎症", u"脓肿", u"蜂窝织", u"肉芽肿", u"嗜酸性", u"炎细胞"}, u"04_炎症", u"炎症类型与炎性病灶"},
    {{u"心血管", u"动脉粥样硬化", u"风湿", u"心肌炎", u"心内膜炎", u"绒毛心", u"颗粒性固缩肾"}, u"09_心血管系统疾病",
     u"心血管系统疾病病理"},
    {{u"大叶性肺炎", u"小叶性肺炎", u"矽肺", u"硅沉着", u"肺癌", u"肺鳞癌", u"肺腺癌"}, u"10_呼吸系统疾病",
     u"呼吸系统疾病病理"},
    {{u"胃溃疡", u"阑尾炎", u"肝硬化", u"肝炎", u"印戒细胞", u"萎缩性胃炎", u"食管癌", u"肝癌"}, u"11_消化系统疾病",
     u"消化系统疾病病理"},
    {{u"淋巴瘤", u"霍奇金"}, u"12_淋巴造血系统疾病", u"淋巴造血系统疾病病理"},
    {{u"肾小球", u"肾炎"}, u"13_泌尿系统疾病", u"泌尿系统疾病病理"},
    {{u"葡萄胎", u"绒癌", u"乳腺", u"纤维腺瘤"}, u"14_生殖系统和乳腺疾病", u"生殖系统和乳腺疾病病理"},
    {{u"甲状腺", u"甲状腺肿", u"乳头状癌"}, u"15_内分泌系统疾病", u"内分泌系统疾病病理"},
    {{u"脑膜炎", u"乙脑"}, u"16_神经系统疾病", u"神经系统疾病病理"},
    {{u"结核", u"血吸虫"}, u"18_传染病", u"常见传染病与寄生虫病"},
    {{u"肿瘤", u"纤维瘤", u"肉瘤", u"癌"}, u"06_肿瘤", u"肿瘤学总论与常见肿瘤"},
};
// Shares its key and name with the 04_炎症 row above, so unmatched pathology lands in the same
// chapter as inflammation. Keep the two in step.
const Chapter kPathologyFallback = {{}, u"04_炎症", u"炎症类型与炎性病灶"};

// Weak signs, of which detect wants two different ones. Latin letters have to be lower case here
// as well, or they could never match.
const char16_t* const kEcgKeywords[] = {u"心电图", u"ecg", u"ekg", u"导联", u"窦性", u"心律失常", u"早搏", u"房颤",
                                        u"室颤", u"房扑", u"室速", u"房速", u"传导阻滞", u"束支阻滞", u"st段", u"qrs",
                                        u"t波", u"qt间期", u"电轴", u"预激", u"逸搏", u"高钾血症", u"低钾血症"};
// Strong signs: one of these alone is enough for detect.
const char16_t* const kEcgDecisive[] = {u"心电图", u"ecg", u"导联"};
const char16_t* const kPathologyKeywords[] = {u"病理", u"切片", u"镜下", u"大体", u"he染色", u"染色", u"组织学", u"免疫组化",
                                              u"细胞异型", u"核分裂", u"肉芽肿", u"肉芽组织", u"干酪样", u"凝固性坏死",
                                              u"泡沫细胞", u"槟榔肝", u"假小叶", u"印戒细胞", u"癌巢", u"角化珠", u"砂粒体",
                                              u"朗汉斯"};
const char16_t* const kPathologyDecisive[] = {u"he染色", u"病理切片", u"镜下"};

QString q(const char16_t* s) { return QString::fromUtf16(s); }

// Returns the first row with a keyword inside the text, as key and name. For "急性前壁心肌梗死" the first
// two ECG rows have no match and 梗死 selects 03_心肌缺血和心肌梗死. The returned name comes from the table,
// not from the model's wording, so key and name belong together.
std::pair<QString, QString> chapterOf(const QString& text, const Chapter* rows, size_t count, const Chapter& fallback) {
  for (size_t i = 0; i < count; ++i)
    for (const char16_t* k : rows[i].keywords)
      if (k && text.contains(q(k))) return {q(rows[i].key), q(rows[i].name)};
  return {q(fallback.key), q(fallback.name)};
}

// Decides whether the reply is of one kind. A true flag settles it, but false, a missing flag or a
// non-boolean one does not rule the kind out, because the keywords are still tried. The array
// sizes are deduced, so the tables can grow without changes here.
template <size_t N, size_t M>
bool detect(const Json& reply, const char* flag, const QString& text, const char16_t* const (&keywords)[N],
            const char16_t* const (&decisive)[M]) {
  auto it = reply.find(flag);
  if (it != reply.end() && it->is_boolean() && it->get<bool>()) return true;
  int hits = 0;
  // Each keyword counts once however often it occurs. "房颤" alone gives one hit and is not enough,
  // whereas "房颤" together with "早搏" gives two.
  for (const char16_t* k : keywords) hits += text.contains(q(k)) ? 1 : 0;
  if (hits >= 2) return true;
  for (const char16_t* k : decisive)
    if (text.contains(q(k))) return true;
  return false;
}

// A text field of the reply; none when absent or null. Throws for another type.
std::optional<QString> field(const Json& reply, const char* key) {
  auto it = reply.find(key);
  if (it == reply.end() || it->is_null()) return std::nullopt;
  if (!it->is_string()) throw std::runtime_error(std::string(key) + " is not a text");
  return base::toQt(it->get<std::string>());
}

// Joins with spaces so that a keyword cannot arise across the border of two fields, and
// lower-cases the whole to suit the tables.
QString joinedLower(std::initializer_list<QString> parts) {
  QStringList list(parts);
  return list.join(QLatin1Char(' ')).toLower();
}

// An empty result means the format is not passed on as it is, and preparePicture then encodes the
// picture anew.
QByteArray mediaTypeOf(const QByteArray& format) {
  if (format == "jpeg" || format == "jpg") return "image/jpeg";
  if (format == "png") return "image/png";
  if (format == "webp") return "image/webp";
  if (format == "gif") return "image/gif";
  return {};
}

}  // namespace

// The field names here are the ones parseVisionReply looks up, and the chapter and system names
// come from the tables above, so they must change together. The prompt asks for no pathology flag
// or pathology chapter, so with this prompt that kind is normally recognised by its keywords. Only
// custom sends this text.
QString visionSystemPrompt() {
  return QStringLiteral(R"PROMPT(你是一位拥有20年临床经验的高级医学影像与心电生理专家。
请直接观察用户上传的真实医学切片或图像（包括：CT、MRI、X光、超声、病理切片，以及【心电图 ECG/节律条/波形】）。
结合用户给出的病史与线索，作出严谨的影像/心电特征提取、临床诊断，并确定归入的章节与复习单选题。

【智能多模态识别与心电图归类特殊规则】
1. 如果图像是【心电图 (ECG)】（包含12导联图、单导联描记条或心电示波）：
   - 请务必设置 "isEcg": true；
   - "ecgSystemDisplayName" 必须准确对应以下 6 大心电图系统之一：
     "正常心电图与电轴测量"、"心房和心室异常"、"心肌缺血与心肌梗死"、"心律失常与传导异常"、"其他心电学异常与综合征"、"电解质异常与心肌心包病变"；
   - "systemDisplayName" 建议填 "循环系统"；
   - "features" 必须描述心电图的核心波形改变（心律、P波、PR间期、QRS波群、ST-T改变、导联定位）；
   - "diagnosis" 为明确的心电图诊断结论（如：心房颤动、急性前壁心肌梗死、左心室肥厚等）。
2. 如果图像是常规影像（CT/MRI/X光/超声/病理）：
   - "isEcg": false；
   - "systemDisplayName" 必须精确为以下 7 个系统名称之一：中枢神经系统、头颈部、呼吸系统、循环系统、消化系统、泌尿生殖系统、骨骼肌肉系统。

【严格输出规范】
只输出合法有效的纯 JSON 字符串，禁止任何开场白、解释或 markdown 外的冗余字符。JSON 字段格式必须如下：
{
  "isEcg": false,
  "ecgSystemDisplayName": "若为心电图填6大心电图章节之一，否则留空",
  "systemDisplayName": "中枢神经系统、头颈部、呼吸系统、循环系统、消化系统、泌尿生殖系统、骨骼肌肉系统",
  "topicName": "具体病种或章节名称（如：大叶性肺炎、硬膜外血肿、肝血管瘤、心房颤动、急性前壁心肌梗死等）",
  "diagnosis": "明确具体的病理/影像学/心电诊断结论",
  "features": "切片呈现的核心影像征象或心电波形特征",
  "question": "基于该切片表现针对医学生的考查单选题",
  "options": [
    {"label": "A", "text": "正确答案"},
    {"label": "B", "text": "高拟真干扰项1"},
    {"label": "C", "text": "高拟真干扰项2"},
    {"label": "D", "text": "高拟真干扰项3"}
  ],
  "analysis": "名师深度读片解析，包括解剖/导联标志、特征机理及鉴别诊断要点（范围请统一使用～或至，严禁半角~）",
  "confidence": 0.95
})PROMPT");
}

// Maps free text from the model to a system key, first by full name, then by organ keyword, and
// finally to the respiratory system.
QString resolveSystemKey(const QString& displayName) {
  // Containment is tested both ways, so the shortened "循环" and a longer phrase around "循环系统" both
  // give cardiovascular_system.
  for (const System& s : kSystems)
    if (displayName.contains(q(s.name)) || q(s.name).contains(displayName)) return QLatin1String(s.key);
  for (const KeywordKey& k : kSystemKeywords)
    if (displayName.contains(q(k.keyword))) return QLatin1String(k.key);
  return QStringLiteral("respiratory_system");
}

// An unknown key gets the respiratory name, matching the fallback key of resolveSystemKey.
QString resolveSystemDisplayName(const QString& key) {
  for (const System& s : kSystems)
    if (key == QLatin1String(s.key)) return q(s.name);
  return q(kSystems[2].name);
}

// The caller must pass lower-cased text, as the search itself is case-sensitive.
std::pair<QString, QString> resolveEcgChapter(const QString& lowerText) {
  return chapterOf(lowerText, kEcgChapters, std::size(kEcgChapters), kEcgFallback);
}

std::pair<QString, QString> resolvePathologyChapter(const QString& lowerText) {
  return chapterOf(lowerText, kPathologyChapters, std::size(kPathologyChapters), kPathologyFallback);
}

// A field of the wrong type throws inside and is caught at the end, so one bad field rejects the
// whole reply, while a missing or null one gets a default. The order matters: the kind must be
// known before the chapter, the default question, the default options and the final system are
// chosen.
std::optional<VisionResult> parseVisionReply(const QString& reply) {
  try {
    QString text = reply.trimmed();
    // The longer fence is tested first. If only the bare one were removed, the word json would
    // stay at the front of the text.
    if (text.startsWith(QLatin1String("```json"))) text = text.mid(7);
    if (text.startsWith(QLatin1String("```"))) text = text.mid(3);
    if (text.endsWith(QLatin1String("```"))) text.chop(3);
    text = text.trimmed();
    // Cuts from the first opening to the last closing brace, which drops prose on either side:
    // "Result: {...} Done" becomes "{...}". Without such a pair the text goes to the parser
    // unchanged and fails there.
    const qsizetype open = text.indexOf(QLatin1Char('{'));
    const qsizetype close = text.lastIndexOf(QLatin1Char('}'));
    if (open >= 0 && close >= 0 && open < close) text = text.mid(open, close - open + 1);
    const std::optional<Json> read = base::parseJson(text);
    if (!read) {
      // The reply is about the user's own picture: it stays out of the log.
      base::logLine(kTag + QStringLiteral(" JSON 解析失败: 回复不是有效的 JSON"));
      return std::nullopt;
    }
    const Json& json = *read;
    if (!json.is_object()) throw std::runtime_error("the reply is not an object");

    VisionResult r;
    // Resolved before the kind is known, and replaced further down if the picture proves to be an
    // ECG.
    const QString systemKey = resolveSystemKey(field(json, "systemDisplayName").value_or(QStringLiteral("呼吸系统")));
    if (auto options = json.find("options"); options != json.end() && !options->is_null()) {
      if (!options->is_array()) throw std::runtime_error("options is not a list");
      for (const Json& o : *options) {
        // Entries that are not objects are skipped, but an object whose label or text has the
        // wrong type still rejects the reply.
        if (!o.is_object()) continue;
        r.options.push_back({field(o, "label").value_or(QString()), field(o, "text").value_or(QString())});
      }
    }
    r.diagnosis = field(json, "diagnosis").value_or(QStringLiteral("病变异常"));
    r.features = field(json, "features").value_or(QStringLiteral("典型病灶征象"));
    r.topicName = field(json, "topicName").value_or(QStringLiteral("医学切片"));
    // Built from the values after defaulting, plus two optional fields that add nothing when
    // absent. The same text serves both the ECG and the pathology test.
    const QString detectText = joinedLower({r.diagnosis, r.features, r.topicName, field(json, "systemDisplayName").value_or(QString()),
                                            field(json, "modality").value_or(QString())});
    // ECG is tested first and pathology only if that fails, so the two flags are never both true
    // and VisionResult::bank has a single answer.
    r.isEcg = detect(json, "isEcg", detectText, kEcgKeywords, kEcgDecisive);
    if (r.isEcg) {
      // The chapter name given by the model is only one more piece of text to search. It is not
      // adopted directly, and a keyword from the diagnosis or the findings can select the chapter
      // as well.
      const auto [key, name] = resolveEcgChapter(
          joinedLower({field(json, "ecgSystemDisplayName").value_or(QString()), r.diagnosis, r.features, r.topicName}));
      r.ecgSystemKey = key;
      r.ecgSystemDisplayName = name;
    } else {
      r.isPathology = detect(json, "isPathology", detectText, kPathologyKeywords, kPathologyDecisive);
      if (r.isPathology) {
        const auto [key, name] = resolvePathologyChapter(
            joinedLower({field(json, "pathologySystemDisplayName").value_or(QString()), r.diagnosis, r.features, r.topicName}));
        r.pathologySystemKey = key;
        r.pathologySystemDisplayName = name;
      }
    }
    const QString defaultQuestion = r.isEcg         ? QStringLiteral("结合该心电图表现，最明确的临床诊断是？")
                                    : r.isPathology ? QStringLiteral("根据该病理切片组织形态学改变，最明确的病理诊断为？")
                                                    : QStringLiteral("观察该影像切片，最可能的临床诊断为？");
    r.question = field(json, "question").value_or(defaultQuestion);
    // Also reached when the list was present but held no objects. The diagnosis becomes option A,
    // the place where the prompt asks for the correct answer.
    if (r.options.empty()) {
      r.options = {{QStringLiteral("A"), r.diagnosis},
                   {QStringLiteral("B"), r.isEcg ? QStringLiteral("正常窦性心律") : QStringLiteral("良性炎性结节")},
                   {QStringLiteral("C"), r.isEcg ? QStringLiteral("窦性心动过速") : QStringLiteral("纤维钙化增殖灶")},
                   {QStringLiteral("D"), r.isEcg ? QStringLiteral("非特异性ST-T改变") : QStringLiteral("正常解剖变异")}};
    }
    r.analysis = field(json, "analysis").value_or(QStringLiteral("根据该切片特征征象鉴别。"));
    // When the value is absent or null, the default of 0.95 from VisionResult stays. Whole numbers
    // are accepted too.
    if (auto c = json.find("confidence"); c != json.end() && !c->is_null()) {
      if (!c->is_number()) throw std::runtime_error("confidence is not a number");
      r.confidence = c->get<double>();
    }
    // An ECG belongs to the circulatory system whatever system the model named. The display name
    // is then derived from the key, so the two agree.
    r.systemKey = r.isEcg ? QStringLiteral("cardiovascular_system") : systemKey;
    r.systemDisplayName = resolveSystemDisplayName(r.systemKey);
    return r;
  } catch (const std::exception& e) {
    base::logLine(kTag + QStringLiteral(" JSON 解析失败: ") + QString::fromUtf8(e.what()));
  }
  return std::nullopt;
}

// Gives back the file's own bytes when they already meet the limits, and otherwise a scaled, newly
// encoded picture. Returns none if the file cannot be recognised, opened or decoded, or cannot be
// made small enough.
std::optional<PreparedPicture> preparePicture(const QString& file, int maxSide, qint64 maxBytes) {
  QImageReader reader(file);
  // Makes read() apply the orientation stored in the file, which a new encoding would otherwise
  // lose.
  reader.setAutoTransform(true);
  const QByteArray format = reader.format();
  const QSize size = reader.size();
  if (format.isEmpty() || !size.isValid()) return std::nullopt;
  const QByteArray type = mediaTypeOf(format);
  const bool fits = size.width() <= maxSide && size.height() <= maxSide && QFileInfo(file).size() <= maxBytes;
  // The original bytes are used only if no rotation or mirroring is recorded; otherwise the
  // receiver would have to honour the orientation itself. Formats without a known media type, such
  // as BMP, also go on to the encoding below.
  if (fits && !type.isEmpty() && reader.transformation() == QImageIOHandler::TransformationNone) {
    QFile in(file);
    if (!in.open(QIODevice::ReadOnly)) return std::nullopt;
    return PreparedPicture{in.readAll(), type, size};
  }
  // Scaled to the provider's limit and written again: PNG stays PNG, everything else JPEG.
  QSize target = size;
  // Keeps the proportions and never enlarges: with a limit of 2048, 4000 x 3000 becomes 2048 x
  // 1536. The limit is the same for both sides, so a later quarter turn cannot break it.
  if (target.width() > maxSide || target.height() > maxSide) target = size.scaled(maxSide, maxSide, Qt::KeepAspectRatio);
  reader.setScaledSize(target);
  QImage image = reader.read();
  if (image.isNull()) return std::nullopt;
  const bool png = format == "png";
  // JPEG is tried at quality 90, 75, 60, 45 and 30 before the picture is made smaller. PNG ignores
  // these steps and is halved after each failed attempt.
  for (int quality = 90;; quality -= 15) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, png ? "PNG" : "JPEG", png ? -1 : quality);
    if (qint64(bytes.size()) <= maxBytes) return PreparedPicture{bytes, png ? "image/png" : "image/jpeg", image.size()};
    if (png || quality <= 30) {
      // Too large still: halve the picture and try again.
      image = image.scaled(image.size() / 2, Qt::KeepAspectRatio, Qt::SmoothTransformation);
      // Ends the loop: a picture 2048 wide may shrink to 64, but the next halving to 32 gives up.
      if (image.width() < 64) return std::nullopt;
      // The loop's own step subtracts 15 next, so the smaller picture starts again at 90.
      quality = 105;
    }
  }
}

// The instructions travel inside the hint, because the official request has no field for a system
// prompt. A hint of only blanks counts as none.
QString officialClinicalHint(const std::optional<QString>& hint) {
  QString text = QStringLiteral("【医学切片识别需求】请仔细研读此医学图像（CT/MRI/X光/超声/病理，或心电图ECG）。若为心电图请输出isEcg=true及对应心电图章节。");
  if (hint && !hint->trimmed().isEmpty()) text += QStringLiteral(" 用户线索: ") + *hint;
  return text;
}

// A missing or blank hint is replaced by a fixed phrase, so the label in front of it is never left
// without a value.
QString customUserText(const std::optional<QString>& hint) {
  const QString given = hint && !hint->trimmed().isEmpty() ? hint->trimmed() : QStringLiteral("无特殊补充");
  return QStringLiteral("请仔细研读此医学影像切片。\n用户补充的临床病史/线索：") + given +
         QStringLiteral("\n\n请根据图中真实的影像解剖、密度/信号、边界及占位特征，分析并输出完整的归档 JSON：");
}

VisionRecognition::VisionRecognition(Deps deps) : deps_(std::move(deps)) {}

// The parameters are taken by value because they must outlive the suspension while the settings
// load. The picture is prepared before the channel is chosen, so a bad file is reported even when
// the custom channel is not configured.
base::Task<VisionResult> VisionRecognition::analyzeImage(QString file, std::optional<QString> hint) {
  auto reading = deps_.settings->config();
  const VisionChannelConfig config = co_await std::move(reading);
  if (!QFileInfo(file).isFile()) throw std::runtime_error("图片文件不存在或已损坏");
  std::optional<PreparedPicture> picture = preparePicture(file, kMaxSide, kMaxBytes);
  if (!picture) throw std::runtime_error("图片文件不存在或已损坏");
  if (config.useOfficialAi) {
    auto asking = official(std::move(*picture), hint);
    co_return co_await std::move(asking);
  }
  auto asking = custom(config, std::move(*picture), hint);
  co_return co_await std::move(asking);
}

// Sends bare base64 without a media type and expects an object whose "content" holds the model's
// text.
base::Task<VisionResult> VisionRecognition::official(PreparedPicture picture, std::optional<QString> hint) {
  net::HttpRequest request;
  request.method = "POST";
  request.url = QUrl(deps_.backendBaseUrl + QStringLiteral("/api/llm/vision_chat"));
  request.headers = {{"Content-Type", "application/json"}};
  if (deps_.accessToken) {
    // Without a token, or with an empty one, the request goes out with no Authorization header
    // instead of an empty Bearer value.
    if (const auto token = deps_.accessToken(); token && !token->isEmpty())
      request.headers.append({"Authorization", "Bearer " + token->toUtf8()});
  }
  // Base64 adds a third to the size: a picture at the limit of 4194304 bytes becomes 5592408
  // characters.
  request.body = base::dumpJson(Json{{"image_base64", picture.bytes.toBase64().toStdString()},
                                     {"clinical_hint", base::toStd(officialClinicalHint(hint))}});
  request.timeoutMs = kTimeoutMs;
  request.maxBodyBytes = kLargestVisionAnswer;
  request.maxErrorBodyBytes = kLargestVisionError;
  auto sending = deps_.transport->send(std::move(request));
  const net::HttpResponse response = co_await std::move(sending);
  // These three checks depend on their order. An oversized successful answer gets its own message,
  // while an oversized error answer skips the network check and is reported by its status, which
  // says more about the cause.
  if (response.tooLarge && response.status == 200) throw std::runtime_error(tooLargeText(QStringLiteral("官方识图通道")).toStdString());
  if (response.networkError && !response.tooLarge)
    throw std::runtime_error(QString(QStringLiteral("无法连接到官方视觉识图加速服务: ") + response.errorText).toStdString());
  if (response.status != 200)
    throw std::runtime_error(QString(QStringLiteral("官方识图通道返回异常 (") + openAiErrorDetail(response) + ")").toStdString());
  const auto json = base::parseJson(response.body);
  if (!json) throw std::runtime_error("识图通道的应答不是有效的 JSON");
  if (!json->is_object()) throw std::runtime_error("解析官方识图结果异常: 应答不是对象");
  QString content;
  if (auto c = json->find("content"); c != json->end() && !c->is_null()) {
    if (!c->is_string()) throw std::runtime_error("解析官方识图结果异常: content 不是文本");
    content = base::toQt(c->get<std::string>());
  }
  // Catches a missing or null content as well as a blank one, since the text was left empty in
  // those cases.
  if (content.trimmed().isEmpty()) throw std::runtime_error("识图通道返回内容为空");
  auto result = parseVisionReply(content);
  if (!result) throw std::runtime_error("官方识图通道未返回有效的医学诊断结构化数据");
  co_return *result;
}

// Speaks the chat completions format: the system prompt in one message, then the user's text and
// the picture in a second one.
base::Task<VisionResult> VisionRecognition::custom(VisionChannelConfig config, PreparedPicture picture,
                                                   std::optional<QString> hint) {
  // Checked before the request is built, so an incomplete configuration never reaches the network.
  if (!config.isValid()) throw VisionNotConfigured();
  net::HttpRequest request;
  request.method = "POST";
  request.url = QUrl(config.normalizedBaseUrl() + QStringLiteral("/chat/completions"));
  request.headers = {{"Content-Type", "application/json"}, {"Authorization", "Bearer " + config.apiKey.trimmed().toUtf8()}};
  // The picture travels inside the JSON as a data URL, so the media type must describe the bytes
  // actually sent, which may be newly encoded JPEG and not the file's own format.
  const std::string dataUrl = "data:" + picture.mediaType.toStdString() + ";base64," + picture.bytes.toBase64().toStdString();
  Json user = Json::array({Json{{"type", "text"}, {"text", base::toStd(customUserText(hint))}},
                           Json{{"type", "image_url"}, {"image_url", Json{{"url", dataUrl}}}}});
  request.body = base::dumpJson(Json{{"model", base::toStd(config.model.trimmed())},
                                     {"messages", Json::array({Json{{"role", "system"}, {"content", base::toStd(visionSystemPrompt())}},
                                                               Json{{"role", "user"}, {"content", std::move(user)}}})},
                                     {"temperature", 0.2}});
  request.timeoutMs = kTimeoutMs;
  request.maxBodyBytes = kLargestVisionAnswer;
  request.maxErrorBodyBytes = kLargestVisionError;
  auto sending = deps_.transport->send(std::move(request));
  const net::HttpResponse response = co_await std::move(sending);
  if (response.tooLarge && response.status == 200) throw std::runtime_error(tooLargeText(QStringLiteral("自选 AI 接口")).toStdString());
  if (response.networkError && !response.tooLarge)
    throw std::runtime_error(QString(QStringLiteral("网络请求超时或无法连接到您的自选 API 接口: ") + response.errorText).toStdString());
  if (response.status != 200)
    throw std::runtime_error(QString(QStringLiteral("自选 AI 接口返回错误 (") + openAiErrorDetail(response) + ")").toStdString());
  QString content;
  // Gathers every failure to read the envelope under one message, including the exception get
  // throws when content is not a string.
  try {
    base::JsonFault fault;
    // The view refers to the body without copying it, which holds because response lives until the
    // coroutine ends.
    const std::optional<Json> read =
        base::parseJsonReporting(std::string_view(response.body.constData(), static_cast<size_t>(response.body.size())), &fault);
    if (!read) throw std::runtime_error(fault.what);
    const Json& json = *read;
    if (!json.is_object()) throw std::runtime_error("not an object");
    auto choices = json.find("choices");
    // Only the first choice is used. A missing or empty list, or one without a message, is not an
    // error here: content stays empty and the check after the block reports it.
    if (choices != json.end() && choices->is_array() && !choices->empty()) {
      const Json& first = choices->front();
      auto message = first.find("message");
      if (message != first.end() && message->is_object()) {
        auto c = message->find("content");
        if (c != message->end() && !c->is_null()) content = base::toQt(c->get<std::string>());
      }
    }
  } catch (const std::exception& e) {
    throw std::runtime_error(QString(QStringLiteral("解析自选 AI 响应数据失败: ") + QString::fromUtf8(e.what())).toStdString());
  }
  if (content.trimmed().isEmpty()) throw std::runtime_error("自选 AI 返回内容为空");
  // The specific reason for a failure goes to the log inside parseVisionReply, and the user sees
  // the general message below.
  auto result = parseVisionReply(content);
  if (!result) throw std::runtime_error("自选 AI 返回的内容未能解析为有效的医学结构化 JSON");
  co_return *result;
}

}  // namespace hz::banks
