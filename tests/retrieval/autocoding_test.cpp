// Autocoding of the search hits: the extents (hit, sentence, paragraphs
// with their context, table cell), what a coding holds, and that a run is
// one coding action, one transaction and one retrieval.

#include "lexicalfixture.h"

#include "foundation/optionsrecord.h"
#include "foundation/orderedwork.h"
#include "platform/rtf/rtfreader.h"
#include "store/topicdatabase.h"
#include "document/activation.h"
#include "document/codings.h"

#include <QTextDocument>

#include <array>

namespace lexicaltest {
namespace {

class AutoCoding : public LexicalTest {
protected:
    /// The code's codings as "document:text" (report and table: the text
    /// coded; PDF: "P<page>:start-end"), in key order.
    QString Codings()
    {
        QList<qint32> keys;
        db().FindKeysByParent(ObjectKind::Codings, ObjectKind::Codes, code, keys);
        std::sort(keys.begin(), keys.end());
        QStringList parts;
        for (const qint32 key : std::as_const(keys)) {
            const qint32 document = Int(key, CodingField::Document);
            const qint32 start = Int(key, CodingField::StartChar);
            const qint32 end = Int(key, CodingField::FinishChar);
            if (document == report) {
                parts << QStringLiteral("R:") + reportText.mid(start, end - start).replace(u'\r', u'|');
            } else if (document == sheet) {
                parts << QStringLiteral("T(%1,%2):%3-%4")
                             .arg(Int(key, CodingField::PosX1))
                             .arg(Int(key, CodingField::Page))
                             .arg(start)
                             .arg(end);
            } else {
                parts << QStringLiteral("P%1:%2-%3").arg(Int(key, CodingField::Page)).arg(start).arg(end);
            }
        }
        return parts.join(QStringLiteral(" / "));
    }
    qint32 Int(qint32 coding, qint32 field) { return db().GetIntValue(ObjectKind::Codings, coding, field); }
    QList<qint32> CodingKeys()
    {
        QList<qint32> keys;
        db().FindKeysByParent(ObjectKind::Codings, ObjectKind::Codes, code, keys);
        std::sort(keys.begin(), keys.end());
        return keys;
    }
    /// Hits in the report (P1 "work", P2 both, P3, P5), the PDF's first
    /// page, the table's second row, a marked hit in paragraph 4.
    void AddHits()
    {
        ReportHit(1, 1);
        ReportHit(2, 2);
        ReportHit(3, 2);
        ReportHit(4, 3);
        ReportHit(5, 5);
        Hit(scan, 6, 10, 1, 1);
        Hit(sheet, 8, 12, 1, 2);
        const qint32 nothing = qint32(reportText.indexOf(QStringLiteral("Nothing")));
        Hit(report, nothing, nothing + 7, 1, 4, 1);
    }
};

TEST_F(AutoCoding, ExactHitsOfEveryKindInOneActionAndOneRetrieval)
{
    AddHits();
    doc.GetRetrievalSettings().hitExtent = 0;
    EXPECT_EQ(doc.GetLexical().AutoCodeSearchHits(doc, code), 7);
    EXPECT_EQ(Codings(), QStringLiteral("R:work / R:work / R:work / R:work / R:work / P1:6-10 / T(1,1):8-12"));
    EXPECT_EQ(retrieval.runs.size(), 1u);
    const QList<qint32> keys = CodingKeys();
    for (const qint32 key : keys) {
        EXPECT_EQ(Int(key, 1), keys.first()) << "one coding action";
        EXPECT_EQ(Value(ObjectKind::Codings, key, CodingField::Preview), QStringLiteral("work"));
    }
    // The table cell's coding in the stored form of cells.
    EXPECT_EQ(Int(keys.last(), CodingField::IsText), 2);
    EXPECT_EQ(Int(keys.last(), CodingField::StartPara), 2);
    // The report's third coding lies in paragraph 2 and holds its RTF.
    EXPECT_EQ(Int(keys[2], CodingField::StartPara), 2);
    EXPECT_EQ(Int(keys[2], CodingField::FinishPara), 2);
    QTextDocument segment;
    ASSERT_TRUE(rtf::ReadRtf(doctest::BlobOf(db(), ObjectKind::Codings, keys[2], CodingField::Text), segment).ok);
    EXPECT_EQ(segment.toPlainText(), QStringLiteral("work"));
    EXPECT_EQ(Value(ObjectKind::Codes, code, CodeField::Codes), QStringLiteral("7"));

    // Committed: they are there after reopening, counted in the file.
    Reopen();
    EXPECT_EQ(CodingKeys().size(), 7);
    EXPECT_EQ(Value(ObjectKind::Codes, code, CodeField::Codes), QStringLiteral("7"));
    EXPECT_EQ(Value(ObjectKind::Documents, report, DocumentField::Codes), QStringLiteral("5"));
    EXPECT_EQ(Value(ObjectKind::Documents, sheet, DocumentField::Codes), QStringLiteral("1"));
}

TEST_F(AutoCoding, ARunsCodingsTakeTheDocumentsTimeOnceAndTheUsersName)
{
    // A clock a minute later at every call: the run's codings share the
    // time read when it began, with or without a user's name.
    AddHits();
    doc.GetRetrievalSettings().hitExtent = 0;
    for (const QString& user : {QString(), QStringLiteral("Ada")}) {
        SCOPED_TRACE(user.toStdString());
        CodeRecord record;
        record.name = QStringLiteral("stamped ") + user;
        code = doc.NewCode(record);
        doc.SetUserName(user);
        int calls = 0;
        doc.SetClock([&calls] { return QDateTime(QDate(2024, 5, 6), QTime(7, 8, 9)).addSecs(60 * calls++); });
        ASSERT_EQ(doc.GetLexical().AutoCodeSearchHits(doc, code), 7);
        doc.SetClock({});
        for (const qint32 key : CodingKeys()) {
            EXPECT_EQ(Value(ObjectKind::Codings, key, CodingField::Date), QStringLiteral("6 May 2024 07:08"));
            EXPECT_EQ(Value(ObjectKind::Codings, key, CodingField::Author), user);
        }
    }
}

TEST_F(AutoCoding, SentencesThenThePdfHitsExactly)
{
    AddHits();
    doc.GetRetrievalSettings().hitExtent = 1;
    // The two hits of paragraph 2 lie in one sentence: one coding.
    EXPECT_EQ(doc.GetLexical().AutoCodeSearchHits(doc, code), 6);
    EXPECT_EQ(Codings(), QStringLiteral("R:Is it work? / R:A second paragraph with work and more work. / "
                                        "R:See the HYPERLINK \"http://example.org\"site for work. / R:Last work line / "
                                        "T(1,1):3-18 / P1:6-10"));
    EXPECT_EQ(retrieval.runs.size(), 1u);
}

TEST_F(AutoCoding, AnAbbreviationDoesNotEndTheSentence)
{
    const qint32 works = qint32(reportText.indexOf(QStringLiteral("works")));
    Hit(report, works, works + 5, 1, 1);
    bool pdfSeen = true;
    EXPECT_EQ(engine.AutoCodeHitSentences(doc, code, pdfSeen), 1);
    EXPECT_FALSE(pdfSeen);
    // Backwards the sentence starts after any "."; forwards "home." ends it.
    EXPECT_EQ(Codings(), QStringLiteral("R:Who works at home."));
}

TEST_F(AutoCoding, ParagraphsWithTheirContextMergedThenPdfAndCells)
{
    AddHits();
    doc.GetRetrievalSettings().hitExtent = 2;
    doc.GetRetrievalSettings().paragraphsAfter = 1;
    // Paragraphs 1-2, 2-3 (twice) and 3-4 merge into 1-4; 5 stays alone
    // (no paragraph after it); then the PDF hit and the table's cell.
    EXPECT_EQ(doc.GetLexical().AutoCodeSearchHits(doc, code), 4);
    const QString first = reportText.left(reportText.indexOf(QStringLiteral("\rLast")));
    EXPECT_EQ(Codings(), QStringLiteral("R:") + QString(first).replace(u'\r', u'|') +
                             QStringLiteral(" / R:Last work line / P1:6-10 / T(1,1):0-22"));
    const qint32 merged = CodingKeys().first();
    EXPECT_EQ(Int(merged, CodingField::StartPara), 1);
    EXPECT_EQ(Int(merged, CodingField::FinishPara), 4);
    EXPECT_EQ(retrieval.runs.size(), 1u);
}

TEST_F(AutoCoding, TheParagraphPassReportsWhatItLeftToTheOthers)
{
    AddHits();
    bool pdfSeen = false;
    bool tableSeen = false;
    EXPECT_EQ(engine.AutoCodeHitParagraphs(doc, code, pdfSeen, tableSeen), 4);
    EXPECT_TRUE(pdfSeen);
    EXPECT_TRUE(tableSeen);
    EXPECT_EQ(engine.AutoCodeHitsRemaining(doc, code), 1);
    EXPECT_EQ(engine.AutoCodeHits(doc, code, true), 1);
    EXPECT_EQ(retrieval.runs.size(), 3u);
}

TEST_F(AutoCoding, HitsOverlappingCodingsOfTheCodeMakeNoneAndNoRetrievalWithoutCodings)
{
    ReportHit(2, 2);
    ReportHit(3, 2);
    // Paragraph 2 is coded with the code already.
    CodingRecord existing;
    existing.TextID = report;
    existing.WordID = code;
    existing.StartChar = qint32(reportText.indexOf(QStringLiteral("A second")));
    existing.FinishChar = qint32(reportText.indexOf(QStringLiteral("See the")) - 1);
    qint32 action = 0;
    bool written = false;
    doc.GetCodings().AddCoding(existing, action, OverlapMode::Replace, &written, false);
    ASSERT_TRUE(written);
    const QByteArray before = doctest::BlobOf(db(), ObjectKind::Codings, existing.ID, CodingField::Text);

    EXPECT_EQ(engine.AutoCodeHits(doc, code, false), 0);
    EXPECT_EQ(CodingKeys(), QList<qint32>{existing.ID});
    EXPECT_EQ(Int(existing.ID, CodingField::StartChar), existing.StartChar);
    EXPECT_TRUE(retrieval.runs.empty());
    // Neither a missing code nor hits of missing documents code anything.
    Hit(9999, 0, 4, 1, 1);
    EXPECT_EQ(engine.AutoCodeHits(doc, 9999, false), 0);
    EXPECT_EQ(engine.AutoCodeHits(doc, code, false), 0);
    EXPECT_TRUE(retrieval.runs.empty());
}

TEST_F(AutoCoding, CountersEqualARecountWhetherARunCountsAloneOrInsideAnotherTransaction)
{
    // A run of its own puts the counters in their rows once at its commit;
    // inside another transaction it counts coding by coding. Both give the
    // counters a recount of the rows gives, in memory and in the file: the
    // code's, its parent's categorical variable, its own variable and the
    // documents'. The report held a coding of the code before the run; the
    // scan and the sheet get their first, and hits there that equal or lie
    // inside one coded earlier in the run make none, also when the
    // document's hits come in two runs.
    Activate(ObjectKind::Documents, report);
    QList<std::array<qint32, 4>> made[2];
    for (const bool inside : {false, true}) {
        SCOPED_TRACE(inside ? "inside" : "alone");
        CodeRecord record;
        record.name = QStringLiteral("Parent %1").arg(inside);
        record.parent = 0;
        const qint32 parent = doc.NewCode(record);
        record.name = QStringLiteral("Child %1").arg(inside);
        record.parent = parent;
        code = doc.NewCode(record);
        const qint32 mood = doc.CreateCodeVariable(parent, true);
        const qint32 count = doc.CreateCodeVariable(code, false);
        ASSERT_TRUE(mood && count);
        CodingRecord before;
        before.TextID = report;
        before.WordID = code;
        before.StartChar = 0;
        before.FinishChar = 2;
        qint32 action = 0;
        bool written = false;
        doc.GetCodings().AddCoding(before, action, OverlapMode::Drop, &written, false);
        ASSERT_TRUE(written);

        QList<qint32> old;
        db().GetAllKeys(ObjectKind::SearchHits, old);
        for (const qint32 key : std::as_const(old))
            db().RemoveRow(ObjectKind::SearchHits, key);
        AddHits();
        Hit(scan, 6, 10, 1, 1);
        Hit(scan, 7, 9, 1, 1);
        Hit(scan, 0, 5, 1, 1);
        Hit(scan, 6, 10, 2, 1);
        Hit(sheet, 8, 12, 1, 2);
        Hit(sheet, 9, 11, 1, 2);
        doc.GetRetrievalSettings().hitExtent = 0;
        if (inside) {
            CKorDoc::Transaction outer(doc);
            ASSERT_GT(doc.GetLexical().AutoCodeSearchHits(doc, code), 0);
            ASSERT_TRUE(outer.Commit());
        } else {
            ASSERT_GT(doc.GetLexical().AutoCodeSearchHits(doc, code), 0);
        }

        // The documents' count lives in memory only: not after reopening.
        const auto recount = [&](bool reopened) {
            std::map<qint32, qint32> ofCode;  // document -> codings of the code
            std::map<qint32, qint32> all;
            qint32 activated = 0;
            QList<qint32> keys;
            db().GetAllKeys(ObjectKind::Codings, keys);
            for (const qint32 key : std::as_const(keys)) {
                const qint32 document = Int(key, CodingField::Document);
                ++all[document];
                if (Int(key, CodingField::Code) == code) {
                    ++ofCode[document];
                    activated += doc.GetActivation().IsDocumentActivated(document) ? 1 : 0;
                }
            }
            qint32 codings = 0;
            for (const auto& [document, n] : ofCode)
                codings += n;
            EXPECT_EQ(Value(ObjectKind::Codes, code, CodeField::Codes), QString::number(codings));
            if (!reopened) {
                EXPECT_EQ(Value(ObjectKind::Codes, code, CodeFrequencyField::DocumentCount),
                          QString::number(ofCode.size()));
            }
            EXPECT_EQ(Value(ObjectKind::Codes, code, CodeField::ActiveCodes), QString::number(activated));
            for (const qint32 document : {report, scan, sheet}) {
                SCOPED_TRACE(document);
                EXPECT_EQ(Value(ObjectKind::Documents, document, DocumentField::Codes), QString::number(all[document]));
                EXPECT_EQ(Value(ObjectKind::Documents, document, count), QString::number(ofCode[document]));
                EXPECT_EQ(Value(ObjectKind::Documents, document, mood), record.name);
            }
        };
        recount(false);
        for (const qint32 key : CodingKeys())
            made[inside].append({Int(key, CodingField::Document), Int(key, CodingField::StartChar),
                                 Int(key, CodingField::FinishChar), Int(key, CodingField::Page)});
        Reopen();
        recount(true);
    }
    // The coding made before; the report's five "work" hits; the scan's
    // two on page 1 and one on page 2; the sheet's one.
    EXPECT_EQ(made[0].size(), 1 + 5 + 3 + 1);
    EXPECT_EQ(made[1], made[0]);
}

TEST_F(AutoCoding, AWriteTheFileRefusesUndoesTheWholeRunAndTellsNoPane)
{
    // Refused: every coding, one coding in the middle of the run, the
    // documents' counters and the code's counter written at its commit.
    // The hits live in memory only: each opening of the project gets them.
    const qint32 third = qint32(reportText.indexOf(QStringLiteral("work"), reportText.indexOf(QStringLiteral("more"))));
    const struct {
        const char* name;
        QString trigger;
    } cases[] = {
        {"every coding", RefuseInsert("Codings")},
        {"the third coding",
         QStringLiteral("CREATE TRIGGER [refuse] BEFORE INSERT ON [Codings] WHEN NEW.[StartChar]=%1 "
                        "BEGIN SELECT RAISE(ABORT, 'refused'); END;")
             .arg(third)},
        {"the documents' counters", RefuseUpdate("Texts")},
        {"the code's counter", RefuseUpdate("Codewords")},
    };
    for (const auto& [name, trigger] : cases) {
        SCOPED_TRACE(name);
        ExpectRefusedWrite(trigger, [&] {
            AddHits();
            doc.GetRetrievalSettings().hitExtent = 0;
            const QString reportCodes = Value(ObjectKind::Documents, report, DocumentField::Codes);
            const qint32 codings = db().GetRowCount(ObjectKind::Codings);
            EXPECT_EQ(doc.GetLexical().AutoCodeSearchHits(doc, code), 0);
            EXPECT_EQ(db().GetRowCount(ObjectKind::Codings), codings);
            EXPECT_EQ(Value(ObjectKind::Codes, code, CodeField::Codes), QStringLiteral("0"));
            EXPECT_EQ(Value(ObjectKind::Codes, code, CodeFrequencyField::DocumentCount), QStringLiteral("0"));
            EXPECT_EQ(Value(ObjectKind::Documents, report, DocumentField::Codes), reportCodes);
            EXPECT_EQ(Value(ObjectKind::Documents, sheet, DocumentField::Codes), QStringLiteral("0"));
            EXPECT_TRUE(retrieval.runs.empty());
            EXPECT_EQ(log.Take(), doctest::Calls{"frame.CommitDocumentEdits()"}) << "no pane heard of a coding";
        });
    }
    // The file takes the run once it is allowed to.
    AddHits();
    doc.GetRetrievalSettings().hitExtent = 0;
    EXPECT_EQ(doc.GetLexical().AutoCodeSearchHits(doc, code), 7);
    Reopen();
    EXPECT_EQ(CodingKeys().size(), 7);
    EXPECT_EQ(Value(ObjectKind::Codes, code, CodeField::Codes), QStringLiteral("7"));
    EXPECT_EQ(Value(ObjectKind::Documents, report, DocumentField::Codes), QStringLiteral("5"));
}

TEST_F(AutoCoding, HelperThreadsFindAndCodeWhatARunOneByOneDoes)
{
    // Reports of their own, one with a table (left to the calling thread),
    // between the PDF and the table document, each hit written as the find
    // command writes it.
    const QByteArray withTable = "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Arial;}}\\pard Some work first.\\par "
                                 "\\trowd\\cellx2000\\cellx4000\\pard\\intbl work one\\par work two\\cell more "
                                 "work\\cell\\row\\pard After work. And work.\\par}";
    for (int i = 0; i < 5; ++i)
        ASSERT_NE(doc.NewDocument(group, QStringLiteral("R%1").arg(i), i == 2 ? withTable : ReportRtf(), QString()), 0);
    const auto search = [&] {
        QList<std::array<qint32, 6>> hits;
        for (const SearchHit& h : FindWork())
            hits.append({h.objectId, h.start, h.end, h.page, h.paragraph, h.tableRow});
        return hits;
    };
    SetOrderedWorkThreadLimit(0);
    const auto alone = search();
    SetOrderedWorkThreadLimit(3);
    const auto helped = search();
    ASSERT_GT(alone.size(), 30);
    EXPECT_EQ(helped, alone);
    for (const auto& [document, start, end, page, paragraph, row] : alone)
        Hit(document, start, end, page, paragraph);

    // Each extent codes the hits once alone and once with helpers, with a
    // code of its own each time; the codings agree in everything but the
    // code.
    const auto codings = [&](qint32 of) {
        QList<qint32> keys;
        db().FindKeysByParent(ObjectKind::Codings, ObjectKind::Codes, of, keys);
        std::sort(keys.begin(), keys.end());
        QStringList rows;
        for (const qint32 key : std::as_const(keys)) {
            QStringList fields;
            for (const qint32 field : {CodingField::Document, CodingField::StartChar, CodingField::FinishChar,
                                       CodingField::StartPara, CodingField::FinishPara, CodingField::Page,
                                       CodingField::IsText, CodingField::PosX1, CodingField::Weight,
                                       CodingField::Area, CodingField::Coverage, CodingField::Preview})
                fields << Value(ObjectKind::Codings, key, field);
            fields << QString::fromLatin1(doctest::BlobOf(db(), ObjectKind::Codings, key, CodingField::Text).toHex());
            rows << fields.join(u'|');
        }
        return rows;
    };
    doc.GetRetrievalSettings().paragraphsBefore = 1;
    for (const qint32 extent : {0, 1, 2}) {
        SCOPED_TRACE(extent);
        doc.GetRetrievalSettings().hitExtent = extent;
        CodeRecord record;
        record.name = QStringLiteral("Alone %1").arg(extent);
        const qint32 first = doc.NewCode(record);
        record.name = QStringLiteral("Helped %1").arg(extent);
        const qint32 second = doc.NewCode(record);
        SetOrderedWorkThreadLimit(0);
        const qint32 made = doc.GetLexical().AutoCodeSearchHits(doc, first);
        SetOrderedWorkThreadLimit(3);
        EXPECT_EQ(doc.GetLexical().AutoCodeSearchHits(doc, second), made);
        EXPECT_GT(made, 5);
        EXPECT_EQ(codings(second), codings(first));
    }
    SetOrderedWorkThreadLimit(-1);
}

}  // namespace
}  // namespace lexicaltest
