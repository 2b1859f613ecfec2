// Lecture documents through the stand-in's import routes: the text the parse route reads
// from a PDF or Word file, the knowledge tree built from it, and the study fields the
// stream writes for that tree. The documents were written by pandoc and LibreOffice (see
// documents/make_documents.sh); a fresh pandoc file is made at test time when pandoc is here.
#include "many_page_pdf.h"
#include "standin_fixture.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

using namespace hz;
using namespace hz::test;

namespace {

using DocumentImport = StandInTest;

// A stand-in that reads PDFs of at most 30 pages, and one whose requests have no time to read.
class FewPages : public StandInTest {
 protected:
  FewPages() : StandInTest({QStringLiteral("--document-pages"), QStringLiteral("30")}) {}
};
class NoReadingTime : public StandInTest {
 protected:
  NoReadingTime() : StandInTest({QStringLiteral("--document-seconds"), QStringLiteral("0")}) {}
};

QByteArray documentBytes(const QString& name) {
  QFile f(QStringLiteral(HZ_BACKEND_TEST_DOCUMENTS "/") + name);
  EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << name.toStdString();
  return f.readAll();
}

// "  " per level, the title, and "：" with the content when there is one.
std::string docOutline(const Json& nodes, int depth = 0) {
  std::string out;
  for (const Json& n : nodes) {
    out += std::string(static_cast<size_t>(depth) * 2, ' ') + n.value("title", std::string());
    const std::string content = n.value("content", std::string());
    if (!content.empty()) out += "：" + content;
    out += "\n";
    if (n.contains("children")) out += docOutline(n["children"], depth + 1);
  }
  return out;
}

class DocImporter {
 public:
  DocImporter(StandInBackend& server, Headers auth) : server_(server), auth_(std::move(auth)) {}

  Reply parse(const QString& fileName, const QByteArray& bytes) {
    const QByteArray boundary = "----hzdocumentboundary";
    QByteArray body = "--" + boundary + "\r\nContent-Disposition: form-data; name=\"file\"; filename=\"" + fileName.toUtf8() +
                      "\"\r\nContent-Type: application/octet-stream\r\n\r\n" + bytes + "\r\n--" + boundary + "--\r\n";
    Headers h = auth_;
    h.append(qMakePair(QByteArray("Content-Type"), "multipart/form-data; boundary=" + boundary));
    return server_.post(QStringLiteral("/api/parse_document"), body, h);
  }

  std::string text(const QString& fileName, const QByteArray& bytes) {
    const Reply r = parse(fileName, bytes);
    EXPECT_EQ(r.status, 200) << r.body.toStdString();
    const auto json = r.json();
    return json && json->contains("text") ? (*json)["text"].get<std::string>() : std::string();
  }

  // The tree of a server build job, polled until the job is done.
  Json tree(const std::string& text, const std::string& doc) {
    Headers h = auth_;
    h.append(qMakePair(QByteArray("Content-Type"), QByteArray("application/json")));
    const Reply submitted = server_.post(QStringLiteral("/api/build_tree_v2"),
                                         base::dumpJson(Json{{"text", text}, {"doc", doc}, {"specialty", "生理学"},
                                                             {"logic_mode", "textbook"}, {"async", true}}),
                                         h);
    const auto job = submitted.json();
    if (!job || !job->contains("job_id")) {
      ADD_FAILURE() << submitted.body.toStdString();
      return {};
    }
    const QString id = QString::fromStdString((*job)["job_id"].get<std::string>());
    for (int poll = 0; poll < 1000; ++poll) {
      const auto reply = server_.get(QStringLiteral("/api/build_tree_v2/result?id=") + id, auth_).json();
      if (!reply) break;
      if ((*reply).value("status", "") == "done") return (*reply)["tree"];
      if ((*reply).value("status", "") == "error") break;
    }
    ADD_FAILURE() << "the build of " << doc << " did not finish";
    return {};
  }

 private:
  StandInBackend& server_;
  Headers auth_;
};

Headers docBearer(const Account& a) { return {{"Authorization", "Bearer " + a.token}}; }

const char* const kDocLecture =
    "第一章 心脏的泵血功能\n"
    "  心脏是推动血液流动的器官（教学样例）。\n"
    "  一、心动周期\n"
    "    心房收缩期\n"
    "    心室收缩期\n"
    "      等容收缩期\n"
    "      射血期\n"
    "    心室舒张期\n"
    "  二、心输出量\n"
    "    每搏输出量乘以心率。\n"
    "第二章 血管生理\n"
    "  一、动脉血压\n"
    "    %s收缩压\n"
    "    %s舒张压\n"
    "  二、微循环\n"
    "    微动脉与微静脉之间的血液循环。\n"
    "第三章 心血管活动的调节\n"
    "  一、神经调节\n"
    "    压力感受性反射\n"
    "  二、体液调节\n"
    "    肾素-血管紧张素系统\n";

std::string docLecture(bool numbered) {
  std::string s = kDocLecture;
  for (const char* mark : {"1. ", "2. "}) s.replace(s.find("%s"), 2, numbered ? mark : "");
  return s;
}

}  // namespace

TEST_F(DocumentImport, LecturesKeepTheirChaptersSectionsAndLists) {
  const Account ann = signUp(QStringLiteral("lectures@example.com"));
  DocImporter importer(server, docBearer(ann));
  struct Case {
    const char* what;
    QString fixture;
    QString uploadAs;
    std::string want;
  };
  const std::vector<Case> cases = {
      // Heading 1/2 styles under a title paragraph, bullet lists two levels deep.
      {"pandoc docx", QStringLiteral("lecture_pandoc.docx"), QStringLiteral("心血管内科讲义.docx"), docLecture(false)},
      // The same lecture printed to PDF: headings by size and weight, a page a chapter.
      {"LibreOffice pdf", QStringLiteral("lecture_office.pdf"), QStringLiteral("心血管内科讲义.pdf"), docLecture(true)},
      // Styles of its own with outline levels, no heading names; a nested list.
      {"LibreOffice docx", QStringLiteral("outline_office.docx"), QStringLiteral("肾脏.docx"),
       "肾脏的结构（教学样例）\n"
       "  肾单位\n"
       "    肾小体\n"
       "      肾小球\n"
       "      肾小囊\n"
       "    肾小管\n"
       "  集合管\n"
       "    集合管参与尿液浓缩。\n"
       "肾脏的功能（教学样例）\n"
       "  肾小球滤过\n"
       "    滤过膜由三层构成。\n"
       "  肾小管重吸收\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string text = importer.text(c.uploadAs, documentBytes(c.fixture));
    const Json tree = importer.tree(text, c.uploadAs.toStdString());
    ASSERT_TRUE(tree.is_object());
    EXPECT_EQ(tree.value("root_title", ""), QFileInfo(c.uploadAs).completeBaseName().toStdString());
    EXPECT_EQ(docOutline(tree["nodes"]), c.want) << text;
  }

  // A Word file pandoc writes now, from the lecture's source.
  const QString pandoc = QStandardPaths::findExecutable(QStringLiteral("pandoc"));
  if (pandoc.isEmpty()) return;
  QTemporaryDir dir;
  const QString out = dir.filePath(QStringLiteral("fresh.docx"));
  QProcess run;
  run.start(pandoc, {QStringLiteral(HZ_BACKEND_TEST_DOCUMENTS "/lecture.md"), QStringLiteral("-o"), out});
  ASSERT_TRUE(run.waitForFinished(60000));
  ASSERT_EQ(run.exitCode(), 0) << run.readAllStandardError().toStdString();
  QFile fresh(out);
  ASSERT_TRUE(fresh.open(QIODevice::ReadOnly));
  const std::string text = importer.text(QStringLiteral("心血管内科讲义.docx"), fresh.readAll());
  EXPECT_EQ(docOutline(importer.tree(text, "心血管内科讲义.docx")["nodes"]), docLecture(false)) << text;
}

TEST_F(DocumentImport, PageTextWithoutFontsStillGivesItsNumberedHeadings) {
  // What a PDF over the upload cap gives when read on the device: page markers, a running
  // foot on every page, numbered headings in plain lines.
  const Account ann = signUp(QStringLiteral("pages@example.com"));
  DocImporter importer(server, docBearer(ann));
  const std::string text =
      "--- Page 1 ---\n心血管内科讲义\n第一章 心脏的泵血功能\n一、心动周期\n心房收缩期\n（一）等容收缩期\n射血期\n"
      "二、心输出量\n讲义 · 第 1 页\n\n"
      "--- Page 2 ---\n第二章 血管生理\n第一节 动脉血压\n1.1 收缩压\n1.2 舒张压\n讲义 · 第 2 页\n\n"
      "--- Page 3 ---\n第三章 心血管活动的调节\n一、神经调节\n讲义 · 第 3 页\n\n";
  const Json tree = importer.tree(text, "03_心血管内科讲义_v2.pdf");
  EXPECT_EQ(tree.value("root_title", ""), "心血管内科讲义");
  EXPECT_EQ(docOutline(tree["nodes"]),
            "第一章 心脏的泵血功能\n"
            "  一、心动周期\n"
            "    心房收缩期\n"
            "    （一）等容收缩期\n"
            "      射血期\n"
            "  二、心输出量\n"
            "第二章 血管生理\n"
            "  第一节 动脉血压\n"
            "    1.1 收缩压\n"
            "    1.2 舒张压\n"
            "第三章 心血管活动的调节\n"
            "  一、神经调节\n");
}

TEST_F(DocumentImport, StudyFieldsOfAnImportedTreeSayWhatItsTopicsHold) {
  const Account ann = signUp(QStringLiteral("fields@example.com"));
  DocImporter importer(server, docBearer(ann));
  const std::string text = importer.text(QStringLiteral("心血管内科讲义.pdf"), documentBytes(QStringLiteral("lecture_office.pdf")));
  const Json tree = importer.tree(text, "心血管内科讲义.pdf");
  ASSERT_TRUE(tree.is_object());
  // The client's form of the tree: the root with ids on every node.
  Json root{{"id", "n0"}, {"title", tree["root_title"]}, {"content", ""}, {"children", tree["nodes"]}};
  std::map<std::string, std::string> idOf;
  std::vector<Json*> todo{&root};
  int next = 0;
  while (!todo.empty()) {
    Json* n = todo.back();
    todo.pop_back();
    (*n)["id"] = "n" + std::to_string(next++);
    idOf[(*n)["title"].get<std::string>()] = (*n)["id"].get<std::string>();
    for (Json& c : (*n)["children"]) todo.push_back(&c);
  }
  Headers h = docBearer(ann);
  h.append(qMakePair(QByteArray("Content-Type"), QByteArray("application/json")));
  const Reply streamed = server.post(QStringLiteral("/api/generate_qelt_rag"),
                                     base::dumpJson(Json{{"treeJson", root.dump()}, {"specialty", "生理学"},
                                                         {"bookTitle", "心血管内科讲义"}, {"stream", true}}),
                                     h);
  ASSERT_EQ(streamed.status, 200);
  Json result;
  for (const QByteArray& line : streamed.body.split('\n')) {
    const auto j = base::parseJson(line);
    if (j && j->value("type", "") == "final") result = (*j)["result"];
  }
  ASSERT_TRUE(result.is_object()) << streamed.body.toStdString();

  struct Case {
    std::string topic;
    std::string table;
    std::optional<std::string> mnemonic;
  };
  const std::vector<Case> cases = {
      {"心血管内科讲义",
       "| 要点 | 说明 |\n| --- | --- |\n"
       "| 第一章 心脏的泵血功能 | 心脏是推动血液流动的器官（教学样例）。、一、心动周期、二、心输出量 |\n"
       "| 第二章 血管生理 | 一、动脉血压、二、微循环 |\n"
       "| 第三章 心血管活动的调节 | 一、神经调节、二、体液调节 |\n",
       "口诀：心血心（心脏的泵血功能、血管生理、心血管活动的调节）"},
      {"第二章 血管生理",
       "| 要点 | 说明 |\n| --- | --- |\n| 一、动脉血压 | 1. 收缩压、2. 舒张压 |\n| 二、微循环 | 微动脉与微静脉之间的血液循环。 |\n",
       "口诀：动微（动脉血压、微循环）"},
      // Sub-topics that say nothing more are listed, not tabulated.
      {"一、动脉血压", "- 1. 收缩压\n- 2. 舒张压", "口诀：收舒（收缩压、舒张压）"},
      // A leaf says only its title: no mnemonic is made of it.
      {"心房收缩期", "- 心房收缩期", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.topic);
    ASSERT_TRUE(idOf.count(c.topic));
    const Json& fields = result[idOf[c.topic]];
    EXPECT_EQ(fields.value("tesk", ""), c.table);
    if (c.mnemonic) EXPECT_EQ(fields.value("kivrel", ""), *c.mnemonic);
    else EXPECT_FALSE(fields.contains("kivrel")) << fields.dump();
  }
}

// Any signed-in user could hand the route a PDF of 100,000 pages and hold a worker for
// minutes. Past the page limit the answer says so at once, before a page is read.
TEST_F(FewPages, APdfOfMorePagesThanTheLimitIsRefusedWithAMessage) {
  const Account ann = signUp(QStringLiteral("pages@example.com"));
  DocImporter importer(server, docBearer(ann));
  const Reply refused = importer.parse(QStringLiteral("讲义.pdf"), QByteArray::fromStdString(hz::test::manyPagePdf(31)));
  EXPECT_EQ(refused.status, 422);
  const auto body = refused.json();
  ASSERT_TRUE(body && body->contains("error")) << refused.body.toStdString();
  EXPECT_EQ((*body)["error"], "文档共 31 页，超过可读取的上限 30 页，请拆分后再上传");
  const std::string text = importer.text(QStringLiteral("讲义.pdf"), QByteArray::fromStdString(hz::test::manyPagePdf(30)));
  EXPECT_NE(text.find("--- Page 30 ---"), std::string::npos);
}

// A reading past its time ends, and the worker it held answers the next request.
TEST_F(NoReadingTime, AReadingPastItsTimeEndsAndItsWorkerServesTheNext) {
  const Account ann = signUp(QStringLiteral("budget@example.com"));
  DocImporter importer(server, docBearer(ann));
  const Reply late = importer.parse(QStringLiteral("讲义.pdf"), QByteArray::fromStdString(hz::test::manyPagePdf(20)));
  EXPECT_EQ(late.status, 503);
  const auto body = late.json();
  ASSERT_TRUE(body && body->contains("error")) << late.body.toStdString();
  EXPECT_EQ((*body)["error"], "文档解析超过 0 秒，已停止，请拆分后再上传");
  EXPECT_EQ(importer.text(QStringLiteral("a.txt"), "心衰"), "心衰");
}
