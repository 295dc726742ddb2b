// The generator of the benchmarks' large project stores codings as the
// program would: paragraph numbers counted the program's way, not by
// corpus lines.

#include "bench/projectgenerator.h"
#include "common/testutil.h"
#include "document/documentids.h"
#include "foundation/richtexthelpers.h"
#include "platform/rtf/richeditctrlex.h"
#include "store/fieldvalue.h"
#include "store/projectdataengine.h"
#include "store/rowbuffer.h"
#include "store/topicdatabase.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace {

void Write(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
    file.write(bytes);
}

// Codings fields: StartChar 5, FinishChar 6, StartPara 7, FinishPara 8.
constexpr qint32 kStartChar = 5, kFinishChar = 6, kStartPara = 7, kFinishPara = 8;

TEST(ProjectGenerator, StoresTheParagraphNumbersTheProgramComputesForACodingsPosition)
{
    testutil::TempDir dir;
    const QString corpus = dir.path() + QStringLiteral("/corpus");
    ASSERT_TRUE(QDir().mkpath(corpus));
    // Empty lines before and between the paragraphs: the program numbers
    // only paragraphs with text.
    const QString text = QStringLiteral("\nIntro line\n\nWork is hard\n\n\nHome is far\nEnd");
    QJsonObject file{{"id", 1}, {"name", "Anna"}, {"text", text}, {"date", "2024-01-02 10:00:00"}, {"owner", "ann"}};
    Write(corpus + QStringLiteral("/files.jsonl"), QJsonDocument(file).toJson(QJsonDocument::Compact) + '\n');
    Write(corpus + QStringLiteral("/attribute_types.jsonl"), "{\"name\":\"Age\",\"valuetype\":\"numeric\"}\n");
    Write(corpus + QStringLiteral("/file_attributes.csv"), "fid,name,value\n1,Age,42\n");
    Write(corpus + QStringLiteral("/categories.jsonl"),
          "{\"catid\":1,\"supercatid\":0,\"name\":\"Topics\",\"owner\":\"ann\",\"date\":\"2024-01-02 10:00:00\",\"memo\":\"\"}\n");
    Write(corpus + QStringLiteral("/codes.jsonl"),
          "{\"cid\":1,\"catid\":1,\"name\":\"Work\",\"owner\":\"ann\",\"date\":\"2024-01-02 10:00:00\","
          "\"color\":\"#ff0000\",\"memo\":\"\"}\n");
    struct Case {
        qint32 start, finish;
        qint32 startPara, finishPara;   // as the browser numbers them
    };
    const QList<Case> cases = {
        {1, 11, 1, 1},    // "Intro line": corpus line 2
        {13, 17, 2, 2},   // "Work": line 4
        {13, 39, 2, 3},   // "Work is hard ... Home is far": lines 4 to 7
        {40, 43, 4, 4},   // "End", the last line without a paragraph end
    };
    QByteArray codings = "ctid,fid,cid,pos0,pos1,owner,date,important,memo\n";
    for (int i = 0; i < cases.size(); ++i)
        codings += QStringLiteral("%1,1,1,%2,%3,ann,2024-01-02 10:00:00,0,%4\n")
                       .arg(i + 1).arg(cases[i].start).arg(cases[i].finish)
                       .arg(i == 1 ? QStringLiteral("a memo") : QString())
                       .toUtf8();
    Write(corpus + QStringLiteral("/codings.csv"), codings);

    const QString project = dir.path() + QStringLiteral("/Synthetic.kv4");
    QString error;
    ASSERT_TRUE(GenerateProject(corpus, project, &error)) << error.toStdString();
    ASSERT_TRUE(CheckProject(corpus, project, &error)) << error.toStdString();

    ProjectDataEngine engine;
    TopicDatabase db;
    ASSERT_TRUE(engine.Open(project)) << engine.LastError().toStdString();
    db.SetEngine(&engine);
    for (const qint32 topic : {ObjectKind::Documents, ObjectKind::Codings, ObjectKind::Memos})
        ASSERT_TRUE(engine.LoadTopic(*db.CreateTable(topic)));
    // The program's paragraphs of the stored document, read as the browser reads it.
    RowBuffer row;
    FieldValue rtf;
    ASSERT_TRUE(db.ReadRow(ObjectKind::Documents, 1, row, true));
    ASSERT_TRUE(row.GetFieldValue(DocumentField::Text, rtf) && rtf.GetBlob());
    const std::unique_ptr<CRichEditCtrlEx> edit = CreateHiddenRichEdit();
    edit->StreamInRtf(rtf.GetBlob(), false);
    const ParagraphMap paragraphs = GetParagraphRanges(*edit);
    for (int i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(i);
        const qint32 coding = i + 1;
        const qint32 start = db.GetIntValue(ObjectKind::Codings, coding, kStartChar);
        const qint32 finish = db.GetIntValue(ObjectKind::Codings, coding, kFinishChar);
        EXPECT_EQ(db.GetIntValue(ObjectKind::Codings, coding, kStartPara),
                  ParagraphOfPosition(start, true, paragraphs));
        EXPECT_EQ(db.GetIntValue(ObjectKind::Codings, coding, kFinishPara),
                  ParagraphOfPosition(finish, false, paragraphs));
        EXPECT_EQ(db.GetIntValue(ObjectKind::Codings, coding, kStartPara), cases[i].startPara);
        EXPECT_EQ(db.GetIntValue(ObjectKind::Codings, coding, kFinishPara), cases[i].finishPara);
    }
    // The coding's memo stands at the coding's paragraph.
    QList<qint32> memos;
    ASSERT_TRUE(db.GetAllKeys(ObjectKind::Memos, memos));
    ASSERT_EQ(memos.size(), 1);
    EXPECT_EQ(db.GetIntValue(ObjectKind::Memos, memos.first(), 3), 2);
}

}  // namespace
