#pragma once

// A small project for the tests of codings, memos, links and media marks:
// one group with a rich-text document of three paragraphs and an empty
// second document, two top-level codes and a subcode, a recording
// retrieval service, and helpers that add codings through the document and
// take a snapshot of every row.

#include "objectstest.h"

#include "common/recordingretrieval.h"
#include "document/textcoding.h"
#include "document/documentids.h"
#include "document/codings.h"
#include "store/topicdatabase.h"

#include <algorithm>

namespace doctest {

/// How Joy's codings go to Fear: moved or inserted as the code's codings,
/// one of them moved, or their segments coded.
enum class Handover { Move, Insert, CodeSegments, MoveOne };

class CodingsTest : public ObjectsTest {
protected:
    /// "Alpha beta gamma." (0-16, paragraph end 17), "Second paragraph
    /// here." (18-39, end 40), "Third one." (41-50).
    static QByteArray Text()
    {
        return RtfOf({QStringLiteral("Alpha beta gamma."), QStringLiteral("Second paragraph here."),
                      QStringLiteral("Third one.")});
    }
    static constexpr qint32 kTextLength = 51;

    void SetUp() override
    {
        ObjectsTest::SetUp();
        doc.SetRetrievalService(&retrieval);
        group = doc.NewDocumentGroupNamed(QStringLiteral("Interviews"));
        document = doc.NewDocument(group, QStringLiteral("First"), Text(), QString());
        other = doc.NewDocument(group, QStringLiteral("Second"), Text(), QString());
        CodeRecord record;
        record.name = QStringLiteral("Joy");
        joy = doc.NewCode(record);
        record.name = QStringLiteral("Fear");
        fear = doc.NewCode(record);
        record.name = QStringLiteral("Dread");
        record.parent = fear;
        dread = doc.NewCode(record);
        ASSERT_TRUE(group && document && other && joy && fear && dread);
        ASSERT_EQ(db().GetIntValue(ObjectKind::Documents, document, DocumentField::Size), kTextLength);
        log.Take();
    }
    void TearDown() override
    {
        doc.SetRetrievalService(nullptr);
        ObjectsTest::TearDown();
    }
    void Reopen()
    {
        DocTest::Reopen();
        db().SetUserName(QStringLiteral("Ada"));
        log.Take();
    }

    /// The action as an earlier version stored it: without an undo record.
    void ForgetUndoRecord(qint32 action)
    {
        frame.ExitCommand();
        ASSERT_TRUE(ExecOnFile(path, {QStringLiteral("DELETE FROM [sys_CodingUndo] WHERE [Action]=%1;").arg(action)}));
        ASSERT_TRUE(frame.OpenCommand(path));
        db().SetUserName(QStringLiteral("Ada"));
        log.Take();
    }
    /// A text coding of the range, as the browser hands it over.
    CodingRecord Segment(qint32 code, qint32 start, qint32 finish, qint32 inDocument = 0) const
    {
        CodingRecord record = TextCoding(inDocument ? inDocument : document, code, start, finish);
        record.Weight = 50;
        record.Preview = QStringLiteral("preview");
        record.Text = "{\\rtf1 segment}";
        return record;
    }
    /// Adds the coding through the document (new action, overlap mode
    /// Replace, no browser to commit); its id, 0 when nothing was written.
    qint32 Code(qint32 code, qint32 start, qint32 finish, qint32 inDocument = 0)
    {
        CodingRecord record = Segment(code, start, finish, inDocument);
        qint32 action = 0;
        bool written = false;
        doc.GetCodings().AddCoding(record, action, OverlapMode::Replace, &written, false);
        return written ? record.ID : 0;
    }

    /// Hands Joy's codings to Fear as the command does; MoveOne moves `one`.
    void Hand(Handover command, qint32 one = 0)
    {
        switch (command) {
        case Handover::Move:
        case Handover::Insert:
            doc.GetCodings().SetPendingCodings(joy, command == Handover::Insert);
            ASSERT_EQ(doc.GetCodings().PastePendingCodings(fear), joy);
            break;
        case Handover::CodeSegments: {
            QList<qint32> codings;
            db().FindKeysByParent(ObjectKind::Codings, ObjectKind::Codes, joy, codings);
            std::sort(codings.begin(), codings.end());
            const CodingTally tally = doc.GetCodings().CodeSegments(codings, fear, 50);
            ASSERT_GT(tally.made + tally.joined, 0);
            break;
        }
        case Handover::MoveOne: ASSERT_TRUE(doc.GetCodings().MoveCodingToCode(one, fear)); break;
        }
    }

    /// Every row of the topic with every field, memory-only ones included,
    /// as "key: value|value|...".
    QStringList Rows(qint32 topic)
    {
        QStringList rows;
        TopicTable* table = db().GetTable(topic);
        QList<qint32> keys;
        db().GetAllKeys(topic, keys);
        for (const qint32 key : std::as_const(keys)) {
            QStringList values;
            for (int i = 0; i < table->Fields().Count(); ++i)
                values.append(ValueOf(db(), topic, key, table->Fields().GetAt(i)->ID));
            rows.append(QString::number(key) + QStringLiteral(": ") + values.join(QLatin1Char('|')));
        }
        return rows;
    }
    /// The rows of documents, codes, codings, memos, links and media marks.
    QStringList Snapshot()
    {
        QStringList all;
        for (const qint32 topic : {ObjectKind::Documents, ObjectKind::Codes, ObjectKind::Codings, ObjectKind::Memos,
                                   ObjectKind::Links, ObjectKind::MediaMarks})
            all += Rows(topic);
        return all;
    }
    QString Field(qint32 topic, qint32 key, qint32 field) { return Value(topic, key, field); }
    /// The broadcasts of a change: the pane, then the owner.
    static Calls Changed(qint64 topic, qint64 key)
    {
        const std::string args = "(" + N(topic) + "," + N(key) + ")";
        return {"pane.OnObjectChanged" + args, "owner.OnObjectChanged" + args};
    }
    static Calls Deleted(qint64 topic, qint64 key)
    {
        const std::string args = "(" + N(topic) + "," + N(key) + ")";
        return {"pane.OnObjectDeleted" + args, "owner.OnObjectDeleted" + args};
    }
    static Calls Join(std::initializer_list<Calls> parts)
    {
        Calls all;
        for (const Calls& part : parts)
            all.insert(all.end(), part.begin(), part.end());
        return all;
    }

    testutil::RecordingRetrieval retrieval;
    qint32 group = 0;
    qint32 document = 0;
    qint32 other = 0;
    qint32 joy = 0;
    qint32 fear = 0;
    qint32 dread = 0;
};

}  // namespace doctest
