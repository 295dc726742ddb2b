// The whole-project merge on a small project P holding every kind it moves:
// content compared by names, paths, positions and texts (never keys), a
// project merged into itself, merged codings kept out of the project's
// coding actions, failures injected into the writes, and sources that must
// be refused with both files left byte for byte.

#include "exchange/exchangetesting.h"
#include "common/fakejetreader.h"
#include "common/filesizelimit.h"
#include "document/docfixture.h"
#include "document/documentids.h"
#include "document/listnotifyinfo.h"
#include "document/rowfields.h"
#include "document/memosandlinks.h"
#include "document/mediamarks.h"
#include "document/codings.h"
#include "exchange/projectmerge.h"
#include "foundation/orderedwork.h"
#include "foundation/programpaths.h"
#include "foundation/serialbuffer.h"
#include "store/projectschema.h"
#include "store/storeids.h"
#include "store/storedmodel.h"
#include "visual/modelimage.h"
#include "visual/modelreferences.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>

#include <algorithm>
#include <cstdio>
#include <tuple>

namespace {

using namespace doctest;

using testutil::FailingEngine;
using namespace exchangetest;

// The fixture holds one open project at a time, and every helper reads whichever project db()
// currently stands for. BuildP writes P and closes it, Describe turns the open project into sorted
// lines free of keys, so that two projects can be compared, and Dump lists it with its keys, so
// that one project can be compared with itself before and after. The member path must name the
// right file before NewProject or OpenCommand runs, so the tests set it first each time.
class ProjectMergeTest : public DocTest {
protected:
    void SetUp() override
    {
        DocTest::SetUp();
        // A stored model names its documents and codes by key, and those keys can change on the
        // way into another project. The mapper is what lets the merge rewrite them, and the model
        // lines of Describe depend on it.
        merge.SetModelReferenceMapper(&RemapModelReferences);
        doc.SetMergeService(&merge);
        source = dir.file(QStringLiteral("P.kv4"));
    }

    // ---- Building P ----------------------------------------------------------

    /// P: groups, a document of each kind (one outside any group), variables
    /// of each type, a code tree, codings with weight, comment and a PDF
    /// area, memos of each source, a link pair and an external link, a set,
    /// media marks, a code set and a stored model naming a document and a
    /// code.
    void BuildP()
    {
        // NewProject creates the file that path names, so path has to be set before it.
        path = source;
        NewProject();
        const qint32 interviews = doc.NewDocumentGroupNamed(QStringLiteral("Interviews"));
        const qint32 papers = doc.NewDocumentGroupNamed(QStringLiteral("Papers"));
        // The first paragraph has 54 characters, so the positions used below in Anna's text
        // (codings up to 20, the memo at 30, the second media mark at 40) lie inside it.
        const QByteArray longText = RtfOf({QStringLiteral("First paragraph of the interview with some words in it"),
                                           QStringLiteral("Second paragraph, longer than fifty characters for sure"),
                                           QStringLiteral("Third")});
        anna = doc.NewDocument(interviews, QStringLiteral("Anna"), longText, QStringLiteral("anna.mp3"));
        const qint32 ben = doc.NewDocument(interviews, QStringLiteral("Ben"), RtfOf({QStringLiteral("Ben speaks")}), {});
        pdf = doc.NewExternalDocument(papers, QStringLiteral("Paper"), QByteArray("%PDF-1.4 a paper", 16),
                                      DocumentKind::Pdf);
        const qint32 loose = doc.NewDocument(0, QStringLiteral("Loose"), RtfOf({QStringLiteral("No group")}), {});
        const qint32 picture = doc.NewExternalDocument(papers, QStringLiteral("Picture"), QByteArray(300, 'p'),
                                                       DocumentKind::Picture);
        // Each creating call gives the new key, and key 0 means none, so one zero among the five
        // stops the build here instead of spoiling what is built on it.
        ASSERT_TRUE(anna && ben && pdf && loose && picture);

        age = AddVariable(QStringLiteral("Age"), FieldType::Integer);
        AddVariable(QStringLiteral("City"), FieldType::ShortText);
        AddVariable(QStringLiteral("Score"), FieldType::Real);
        AddVariable(QStringLiteral("Seen"), FieldType::DateTime);
        AddVariable(QStringLiteral("Member"), FieldType::Boolean);
        SetValues(anna, {{QStringLiteral("Age"), QStringLiteral("42")},
                         {QStringLiteral("City"), QStringLiteral("Köln")},
                         {QStringLiteral("Score"), QStringLiteral("2.5")},
                         {QStringLiteral("Member"), QStringLiteral("1")}});
        // Ben gets a Score of 0 and no City, Seen or Member, and Loose gets no values at all. The
        // first test tells a stored 0 from a value never given by these two documents.
        SetValues(ben, {{QStringLiteral("Age"), QStringLiteral("7")}, {QStringLiteral("Score"), QStringLiteral("0")}});

        // The first value is the parent's key, 0 for a code at the root. Joy and Anger stand below
        // Emotions, so CodePath has more than one level to compare.
        emotions = doc.NewCode({0, QStringLiteral("Emotions"), 3, {}, {}});
        joy = doc.NewCode({emotions, QStringLiteral("Joy"), 0, {}, {}});
        const qint32 anger = doc.NewCode({emotions, QStringLiteral("Anger"), 5, {}, {}});
        const qint32 topics = doc.NewCode({0, QStringLiteral("Topics"), 0, {}, {}});
        ASSERT_TRUE(emotions && joy && anger && topics);

        // The codings 0-5 and 3-20 overlap in Anna but carry different codes, so both stay. With
        // Ben's coding and the PDF area P holds four codings, which is where the 4 in the end
        // message and the 8 rows of the self-merge test come from.
        Code(anna, joy, 0, 5, 80, QStringLiteral("laughs"));
        Code(anna, anger, 3, 20, 10, {});
        Code(ben, topics, 0, 4, 0, {});
        ASSERT_TRUE(AddPdfArea(doc, pdf, topics, 50));

        bool created = false;
        // The argument true lets a missing memo be made with the given text; the self-merge test
        // passes false at this place to look a memo up without making one.
        ASSERT_TRUE(doc.GetMemosAndLinks().GetObjectMemo(ObjectKind::Codes, joy, created, true, RtfOf({QStringLiteral("Joy memo")})));
        ASSERT_TRUE(doc.GetMemosAndLinks().GetObjectMemo(ObjectKind::Documents, anna, created, true, RtfOf({QStringLiteral("Anna memo")})));
        ASSERT_TRUE(doc.GetMemosAndLinks().GetObjectMemo(ObjectKind::DocumentGroups, interviews, created, true, RtfOf({QStringLiteral("Group memo")})));
        const qint32 free = doc.GetMemosAndLinks().NewMemo(QStringLiteral("Free"), QStringLiteral("me"), doc.Now(),
                                        RtfOf({QStringLiteral("Free memo")}));
        ASSERT_TRUE(free);
        // The free memo belongs to no object and carries a list of two code keys, which have to be
        // translated like any other reference when the codes get new keys.
        SetCodewords(free, {joy, anger});
        // This memo stands at position 30 on page 1 of Anna. The duplicate test finds it again by
        // that position.
        ASSERT_TRUE(doc.GetMemosAndLinks().NewDocumentMemo(anna, 1, 30, 2));
        ASSERT_TRUE(doc.GetMemosAndLinks().GetProjectMemo(created, true, RtfOf({QStringLiteral("Project memo")})));

        ASSERT_TRUE(AddLinks(doc, anna, ben));

        ASSERT_TRUE(doc.NewDocumentSet(QStringLiteral("Selection")));
        // The result of NewDocumentSet is only tested for success, and the key is taken from the
        // last one given. No other set may be created between the two lines.
        const qint32 set = db().GetLastKey(ObjectKind::DocumentSets);
        ASSERT_TRUE(doc.AddDocumentSetMember(anna, set, 0) && doc.AddDocumentSetMember(pdf, set, 1));
        bool setMemoCreated = false;
        // The set's memo is there to be left out: Describe skips it, and the first test checks
        // that no memo with a set arrives in the target.
        ASSERT_TRUE(doc.GetMemosAndLinks().GetObjectMemo(ObjectKind::DocumentSets, set, setMemoCreated, true, RtfOf({QStringLiteral("Set memo")})));

        // The first mark runs from 1.000 to 4.500 seconds, the second starts at 4.500 and has no
        // end, so both a closed and an open stretch go through the merge.
        ASSERT_TRUE(doc.GetMediaMarks().Add(anna, {{anna, 0, 0, QStringLiteral("00:00:01.000"), QStringLiteral("00:00:04.500")},
                                             {anna, 0, 40, QStringLiteral("00:00:04.500"), {}}}));
        const qint32 firstMark = db().GetLastKey(ObjectKind::MediaMarks);
        // The comment is put straight into the row of the second mark, the last one added. A merge
        // leaves mark comments out, and without this one the check for empty comments in the
        // target would prove nothing.
        RowBuffer mark;
        ASSERT_TRUE(db().ReadRow(ObjectKind::MediaMarks, firstMark, mark, false));
        ASSERT_TRUE(rowfields::SetText(mark, MediaMarkField::Comment, QStringLiteral("a comment")) &&
                    mark.Commit(RowBuffer::FieldsOnly));

        // Code sets are not merged. This one makes the later count of 0 code sets in the target a
        // real check.
        EXPECT_TRUE(doc.NewCodeSet(QStringLiteral("Code set")));

        // The model holds one reference to a document, one to a code and one object without a
        // reference. The third has topic 0 and key 0, so a mapping that touched it would show in
        // Describe, where it has to stay "free".
        StoredModel model;
        model.Name = QStringLiteral("Map");
        ModelContent content;
        ModelObject document;
        document.Id = 1;
        document.RefTopic = ObjectKind::Documents;
        document.RefId = anna;
        ModelObject code = document;
        code.Id = 2;
        code.RefTopic = ObjectKind::Codes;
        code.RefId = joy;
        ModelObject free2 = document;
        free2.Id = 3;
        free2.RefTopic = 0;
        free2.RefId = 0;
        free2.Label = QStringLiteral("Idea");
        content.Objects = {document, code, free2};
        // The last object id equals the highest Id given above, 3.
        content.LastObjectId = 3;
        // The content has to be packed into model.Data before the model is written, because
        // WriteModel is given only the packed form.
        ASSERT_TRUE(WriteModelImage(content, model.Data));
        ASSERT_TRUE(db().WriteModel(model));
        // P is closed here, so the tests can copy its file or open it as a merge source. The
        // fixture keeps only the keys, which stay good for P and for byte copies of it.
        frame.ExitCommand();
    }

    qint32 AddVariable(const QString& name, qint32 type) { return AddDocumentVariable(doc, name, type); }
    void SetValues(qint32 document, const QList<std::pair<QString, QString>>& values)
    {
        SetVariableValues(db(), document, values);
    }

    // Writes one coding and asserts through the out flag that a row was really made. The segment
    // text is built from the positions, such as "segment 0-5", so the text column in Describe also
    // tells the codings apart.
    void Code(qint32 document, qint32 code, qint32 start, qint32 finish, qint32 weight, const QString& comment)
    {
        CodingRecord record;
        record.TextID = document;
        record.WordID = code;
        record.StartChar = start;
        record.FinishChar = finish;
        record.Weight = weight;
        record.Comment = comment;
        record.Text = RtfOf({QStringLiteral("segment %1-%2").arg(start).arg(finish)});
        qint32 action = -1;
        bool written = false;
        doc.GetCodings().AddCoding(record, action, OverlapMode::Replace, &written, false);
        ASSERT_TRUE(written);
    }

    // Stores the codes as a plain run of 4-byte keys in the machine's byte order: two codes give a
    // blob of 8 bytes. Describe reads the list back in the same way. The row is committed with its
    // blobs, because the list is a blob field.
    void SetCodewords(qint32 memo, const QList<qint32>& codes)
    {
        RowBuffer row;
        ASSERT_TRUE(db().ReadRow(ObjectKind::Memos, memo, row, false));
        QByteArray bytes;
        for (const qint32 code : codes)
            bytes.append(reinterpret_cast<const char*>(&code), sizeof code);
        ASSERT_TRUE(rowfields::SetBlob(row, MemoField::Codewords, bytes) && row.Commit(RowBuffer::WithBlobs));
    }

    // ---- Describing a project without keys ----------------------------------

    QString Int(qint32 topic, qint32 key, qint32 field) { return QString::number(db().GetIntValue(topic, key, field)); }
    QString Text(qint32 topic, qint32 key, qint32 field) { return rowfields::TextOfKey(db(), topic, key, field); }
    QString Blob(qint32 topic, qint32 key, qint32 field) { return QString::fromLatin1(BlobOf(db(), topic, key, field).toHex()); }
    QList<qint32> Keys(qint32 topic) { return KeysOf(db(), topic); }
    QString CodePath(qint32 code) { return CodePathIn(db(), code); }
    // Gives the group and the name, such as "Interviews/Anna", and "-/Loose" for a document whose
    // group key is 0. The group is part of it so that a document landing in the wrong group is
    // noticed.
    QString DocumentName(qint32 document)
    {
        const qint32 group = db().GetIntValue(ObjectKind::Documents, document, DocumentField::GroupID);
        return (group ? Text(ObjectKind::DocumentGroups, group, GroupField::Name) : QStringLiteral("-")) + u'/' +
               Text(ObjectKind::Documents, document, DocumentField::Name);
    }
    // Key 0 means that the object has no memo and gives an empty string. Otherwise the title and
    // the text in hex stand for the memo, so an object pointing at the wrong memo differs even
    // though no key is shown.
    QString MemoText(qint32 memo)
    {
        return memo ? Text(ObjectKind::Memos, memo, MemoField::Title) + u':'
                          + Blob(ObjectKind::Memos, memo, MemoField::Text)
                    : QString();
    }
    // Names what a model object points at. Documents and codes are resolved to names and paths,
    // topic 0 is an object without a reference, and for other topics only the topic number is
    // given, since the key could not be compared between projects.
    QString Reference(qint32 topic, qint32 key)
    {
        switch (topic) {
        case ObjectKind::Documents: return QStringLiteral("document ") + DocumentName(key);
        case ObjectKind::Codes: return QStringLiteral("code ") + CodePath(key);
        case 0: return QStringLiteral("free");
        default: return QStringLiteral("topic %1").arg(topic);
        }
    }

    /// Every merged object, sorted; counters as stored.
    QStringList Describe()
    {
        // One line is made for each object, and keys are used only to look things up, never
        // printed. Two projects with the same content under different keys therefore give equal
        // lists, and a difference shows as a line in one list that the other lacks.
        QStringList lines;
        for (const qint32 group : Keys(ObjectKind::DocumentGroups))
            lines << QStringLiteral("group %1 state %2 memo %3")
                         .arg(Text(ObjectKind::DocumentGroups, group, GroupField::Name),
                              Int(ObjectKind::DocumentGroups, group, GroupField::State),
                              MemoText(db().GetIntValue(ObjectKind::DocumentGroups, group, GroupField::MemoID)));
        // The variables are found by field id in the open project but written with their names,
        // because the ids may differ from project to project.
        QList<qint32> variables;
        db().GetUserFieldIds(ObjectKind::Documents, variables);
        for (const qint32 document : Keys(ObjectKind::Documents)) {
            QStringList values;
            for (const qint32 field : std::as_const(variables)) {
                FieldDescriptor descriptor;
                db().GetFieldDescriptor(ObjectKind::Documents, field, descriptor);
                values << descriptor.Name + u'=' + ValueOf(db(), ObjectKind::Documents, document, field);
            }
            // The order of the variables may differ between two projects, so the pairs are sorted
            // by text. For P that gives Age, City, Member, Score, Seen, which puts Seen at the end
            // of the line.
            values.sort();
            // The numbers of codes and memos are the stored counters, so a merge that moved the
            // rows and forgot the counters would not match P. All nine values go into one arg
            // call, which replaces them in a single pass: a "%1" inside a document name is not
            // filled in again.
            lines << QStringLiteral("document %1 kind %2 size %3 media %4 codes %5 memos %6 memo %7 text %8 %9")
                         .arg(DocumentName(document), Int(ObjectKind::Documents, document, DocumentField::DocType),
                              Int(ObjectKind::Documents, document, DocumentField::Size),
                              Text(ObjectKind::Documents, document, DocumentField::MediaFile),
                              Int(ObjectKind::Documents, document, DocumentField::Codes),
                              Int(ObjectKind::Documents, document, DocumentField::Memos),
                              MemoText(db().GetIntValue(ObjectKind::Documents, document, DocumentField::MemoID)),
                              Blob(ObjectKind::Documents, document, DocumentField::Text), values.join(u','));
        }
        for (const qint32 code : Keys(ObjectKind::Codes))
            lines << QStringLiteral("code %1 colour %2 codings %3 memo %4")
                         .arg(CodePath(code), Int(ObjectKind::Codes, code, CodeField::Type),
                              Int(ObjectKind::Codes, code, CodeField::Codes),
                              MemoText(db().GetIntValue(ObjectKind::Codes, code, CodeField::MemoID)));
        for (const qint32 coding : Keys(ObjectKind::Codings)) {
            QStringList fields;
            for (const qint32 field : {CodingField::StartChar, CodingField::FinishChar, CodingField::StartPara,
                                       CodingField::FinishPara, CodingField::Weight, CodingField::PosX1,
                                       CodingField::PosX2, CodingField::Page, CodingField::IsText})
                fields << Int(ObjectKind::Codings, coding, field);
            // A coding holds a group key of its own beside its document. The key cannot be
            // compared between projects, so the line only says whether it agrees with the group of
            // the coding's document; Anna's codings must say "of its document" on both sides.
            lines << QStringLiteral("coding %1 %2 %3 comment %4 group %5 text %6")
                         .arg(DocumentName(db().GetIntValue(ObjectKind::Codings, coding, CodingField::Document)),
                              CodePath(db().GetIntValue(ObjectKind::Codings, coding, CodingField::Code)),
                              fields.join(u' '), Text(ObjectKind::Codings, coding, CodingField::Comment),
                              Int(ObjectKind::Codings, coding, CodingField::Group)
                                      == Int(ObjectKind::Documents,
                                             db().GetIntValue(ObjectKind::Codings, coding, CodingField::Document),
                                             DocumentField::GroupID)
                                  ? QStringLiteral("of its document")
                                  : QStringLiteral("other"),
                              Blob(ObjectKind::Codings, coding, CodingField::Text));
        }
        for (const qint32 memo : Keys(ObjectKind::Memos)) {
            // The project memo and the memos of document sets stay behind in a merge. They are
            // dropped here so that P's description can equal the target's.
            if (db().GetIntValue(ObjectKind::Memos, memo, MemoField::Source) == MemoSource::Project ||
                db().GetIntValue(ObjectKind::Memos, memo, MemoField::SetID) != 0)
                continue;  // not merged
            QStringList codes;
            const QByteArray list = BlobOf(db(), ObjectKind::Memos, memo, MemoField::Codewords);
            // Steps through the keys four bytes at a time; a rest shorter than a key is not read.
            // The bytes are copied into the integer because a blob need not be aligned for one.
            // The codes are not sorted, so their order in the list counts too.
            for (qsizetype at = 0; at + 4 <= list.size(); at += 4) {
                qint32 code;
                std::memcpy(&code, list.constData() + at, 4);
                codes << CodePath(code);
            }
            const qint32 document = db().GetIntValue(ObjectKind::Memos, memo, MemoField::Document);
            lines << QStringLiteral("memo %1 of %2 pos %3 page %4 source %5 codes %6")
                         .arg(MemoText(memo), document ? DocumentName(document) : QStringLiteral("-"),
                              Int(ObjectKind::Memos, memo, MemoField::Pos),
                              Int(ObjectKind::Memos, memo, MemoField::Page),
                              Int(ObjectKind::Memos, memo, MemoField::Source), codes.join(u','));
        }
        for (const qint32 link : Keys(ObjectKind::Links)) {
            const qint32 partner = db().GetIntValue(ObjectKind::Links, link, LinkField::LinkID);
            // A positive LinkID is the key of the partner link, which is described by its document
            // and start, such as "Interviews/Ben@" and a position. Zero or a negative number names
            // no partner row and is printed as it is.
            const QString to = partner > 0
                                   ? DocumentName(db().GetIntValue(ObjectKind::Links, partner, LinkField::Document))
                                         + u'@' + Int(ObjectKind::Links, partner, LinkField::StartChar)
                                   : QString::number(partner);
            lines << QStringLiteral("link %1@%2-%3 to %4 text %5")
                         .arg(DocumentName(db().GetIntValue(ObjectKind::Links, link, LinkField::Document)),
                              Int(ObjectKind::Links, link, LinkField::StartChar),
                              Int(ObjectKind::Links, link, LinkField::FinishChar), to,
                              Blob(ObjectKind::Links, link, LinkField::Text));
        }
        for (const qint32 set : Keys(ObjectKind::DocumentSets)) {
            QStringList members;
            // The members of all sets share one topic, so each set looks through all of them for
            // its own. They are sorted by name, which means the order of members within a set is
            // not compared.
            for (const qint32 member : Keys(ObjectKind::DocumentSetMembers))
                if (db().GetIntValue(ObjectKind::DocumentSetMembers, member, SetMemberField::SetID) == set)
                    members << DocumentName(
                        db().GetIntValue(ObjectKind::DocumentSetMembers, member, SetMemberField::ObjectID));
            members.sort();
            lines << QStringLiteral("set %1: %2")
                         .arg(Text(ObjectKind::DocumentSets, set, GroupField::Name), members.join(u','));
        }
        // The mark's comment is missing from this line on purpose, because the merge does not
        // carry it over and P's description would otherwise never match.
        for (const qint32 mark : Keys(ObjectKind::MediaMarks))
            lines << QStringLiteral("mark %1@%2 %3-%4")
                         .arg(DocumentName(db().GetIntValue(ObjectKind::MediaMarks, mark, MediaMarkField::Document)),
                              Int(ObjectKind::MediaMarks, mark, MediaMarkField::StartChar),
                              Int(ObjectKind::MediaMarks, mark, MediaMarkField::Begin),
                              Int(ObjectKind::MediaMarks, mark, MediaMarkField::End));
        QList<qint32> models;
        QStringList names;
        EXPECT_TRUE(db().ListModels(models, names));
        // ReadModel finds the model by the ID set beforehand, and the image then has to be
        // unpacked to reach its objects. Only the references are compared, in the order of the
        // objects; their labels are not.
        for (const qint32 id : std::as_const(models)) {
            StoredModel model;
            model.ID = id;
            ModelContent content;
            EXPECT_TRUE(db().ReadModel(model) && ReadModelImage(model.Data, content));
            QStringList objects;
            for (const ModelObject& object : content.Objects)
                objects << Reference(object.RefTopic, object.RefId);
            lines << QStringLiteral("model %1: %2").arg(model.Name, objects.join(u','));
        }
        // Rows are visited in the order of their keys, which need not be the same in two projects.
        // Sorting takes that order out of the comparison.
        lines.sort();
        return lines;
    }

    /// Every row of every stored topic with its key and every field, and the
    /// field names: what memory holds.
    QStringList Dump()
    {
        QStringList lines;
        for (const qint32 topic : kStoredTopics) {
            const TopicTable* table = db().GetTable(topic);
            QStringList names;
            for (int i = 0; i < table->Fields().Count(); ++i)
                names << table->Fields().GetAt(i)->Name;
            // The field names stand in a line of their own for each topic. A column added by a
            // merge and not taken back would show here even in a topic without rows.
            lines << names.join(u'|');
            for (const qint32 key : Keys(topic)) {
                QStringList values;
                for (int i = 0; i < table->Fields().Count(); ++i)
                    values << ValueOf(db(), topic, key, table->Fields().GetAt(i)->ID);
                lines << QString::number(topic) + u':' + values.join(u'|');
            }
        }
        return lines;
    }

    // The member hides the helper of the same name, so the call has to name the helper's
    // namespace.
    void ExpectCountersRecounted() { exchangetest::ExpectCountersRecounted(db()); }

    // Gives false both when the source is refused on opening and when the merge itself fails. The
    // opened source dies on return, so whatever it kept for its lifetime is gone before the caller
    // makes its checks.
    bool Merge(const QString& file, bool replace)
    {
        std::unique_ptr<MergeSource> opened = doc.OpenMergeSource(file);
        return opened && doc.MergeProject(*opened, replace);
    }

    /// P's content as P holds it, with what a merge leaves out dropped.
    QStringList DescribeP()
    {
        // P must be closed before this call and is closed again after it. path still names P
        // afterwards, so a test has to set it anew before it creates its target.
        path = source;
        EXPECT_TRUE(frame.OpenCommand(source));
        QStringList lines = Describe();
        frame.ExitCommand();
        return lines;
    }

    // The document is given a pointer to this service, which is why it is a member and not a local
    // of SetUp.
    ProjectMerge merge;
    QString source;
    // BuildP sets these keys. They hold in P and in a byte copy of P; in a target merged from P
    // the same objects may have other keys, so there the tests search by name.
    qint32 anna = 0;
    qint32 pdf = 0;
    qint32 age = 0;
    qint32 emotions = 0;
    qint32 joy = 0;
};

// The target is empty, so no group, code or variable of it can meet one of P's. The description
// must then be equal line for line, counters included, and no names may change.
TEST_F(ProjectMergeTest, IntoAnEmptyProjectEverythingArrivesAsItWas)
{
    BuildP();
    const QStringList expected = DescribeP();
    // The bytes are taken after DescribeP, because closing a project stores its settings and can
    // change the file by itself.
    const QByteArray sourceBytes = BytesOf(source);
    // A number never given arrives as none, a 0 as 0.
    const QString ben = expected.filter(QRegularExpression(QStringLiteral("^document \\S*Ben "))).value(0);
    // "Seen=" followed by a comma or the end of the line means that no value is stored, while
    // Ben's 0 has to appear as "Score=0". If no line matched the name, value(0) would give an
    // empty string and the check would fail instead of reading past the list.
    EXPECT_TRUE(ben.contains(QStringLiteral("Score=0")) && ben.contains(QRegularExpression(QStringLiteral("Seen=(,|$)"))) &&
                expected.filter(QRegularExpression(QStringLiteral("^document \\S*Loose "))).value(0).contains(QRegularExpression(QStringLiteral("Age=(,|$)"))))
        << expected.join(u'\n').toStdString();

    path = dir.file(QStringLiteral("Target.kv4"));
    NewProject();
    ASSERT_TRUE(Merge(source, false)) << messages.texts.join(u'\n').toStdString();
    EXPECT_EQ(Describe(), expected);
    ExpectCountersRecounted();
    // Left out: code sets, the set's memo, the project memo, mark comments.
    EXPECT_EQ(db().GetRowCount(ObjectKind::CodeSets), 0);
    for (const qint32 memo : Keys(ObjectKind::Memos)) {
        EXPECT_NE(db().GetIntValue(ObjectKind::Memos, memo, MemoField::Source), MemoSource::Project);
        EXPECT_EQ(db().GetIntValue(ObjectKind::Memos, memo, MemoField::SetID), 0);
    }
    for (const qint32 mark : Keys(ObjectKind::MediaMarks))
        EXPECT_EQ(Text(ObjectKind::MediaMarks, mark, MediaMarkField::Comment), QString());
    // The windows start afresh once, after the commit.
    const std::vector<std::string> calls = log.Take();
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "pane.ResetContent()"), 1) << testing::PrintToString(calls);

    // What was merged is in the file, and the source was never written.
    const QStringList merged = Describe();
    // The description taken before the reopen comes from memory and the one after it from the
    // file. Their being equal shows that the commit wrote all that memory shows.
    Reopen();
    EXPECT_EQ(Describe(), merged);
    EXPECT_EQ(BytesOf(source), sourceBytes);
}

// Project and copy use the same keys for the same objects, so everything that is added needs a new
// key and every reference has to follow it. A reference left untranslated would still find a row,
// the old one, and the checks below look for just that.
TEST_F(ProjectMergeTest, ACopyMergedIntoItselfDoublesAllButTheCodes)
{
    BuildP();
    const QString copy = dir.file(QStringLiteral("Copy.kv4"));
    ASSERT_TRUE(QFile::copy(source, copy));
    // The copy's code memo differs, to tell which one stays.
    path = copy;
    ASSERT_TRUE(frame.OpenCommand(copy));
    bool created = false;
    // With the last argument false the memo is only looked up. joy can be used here because the
    // copy was made byte for byte from P.
    const qint32 copyMemo = doc.GetMemosAndLinks().GetObjectMemo(ObjectKind::Codes, joy, created, false);
    RowBuffer row;
    ASSERT_TRUE(copyMemo && db().ReadRow(ObjectKind::Memos, copyMemo, row, false));
    ASSERT_TRUE(rowfields::SetBlob(row, MemoField::Text, RtfOf({QStringLiteral("Copy's memo")})) && row.Commit(RowBuffer::WithBlobs));
    frame.ExitCommand();
    const QString pristine = dir.file(QStringLiteral("Pristine.kv4.bak"));
    // Each round of the loop changes the source by merging into it, so every round starts from
    // this untouched file.
    ASSERT_TRUE(QFile::copy(source, pristine));

    for (const bool replace : {false, true}) {
        SCOPED_TRACE(replace);
        // QFile::copy does not overwrite an existing file, so the project of the previous round
        // has to go first.
        QFile::remove(source);
        ASSERT_TRUE(QFile::copy(pristine, source));
        path = source;
        ASSERT_TRUE(frame.OpenCommand(source));
        const qint32 codes = db().GetRowCount(ObjectKind::Codes);
        const qint32 memos = db().GetRowCount(ObjectKind::Memos);
        const QList<qint32> oldDocuments = Keys(ObjectKind::Documents);
        const QList<qint32> oldLinks = Keys(ObjectKind::Links);
        // Messages from opening the project would upset the count of one, so the list starts empty
        // just before the merge.
        messages.texts.clear();
        ASSERT_TRUE(Merge(copy, replace)) << messages.texts.join(u'\n').toStdString();
        // The end says what was added, and that every document came in
        // beside one of the same group and name.
        ASSERT_EQ(messages.texts.size(), 1);
        // For P the numbers are 5 documents, 0 codes and 4 codings. The number of memos is taken
        // from the row count before and after, and the second sentence repeats the 5, because
        // every document has a namesake in a group of the same name.
        EXPECT_EQ(messages.texts.first(),
                  LoadString(DocumentText::MergeAdded)
                          .arg(oldDocuments.size())
                          .arg(0)
                          .arg(4)
                          .arg(db().GetRowCount(ObjectKind::Memos) - memos) +
                      u'\n' + LoadString(DocumentText::MergeNamesPresent).arg(oldDocuments.size()));
        EXPECT_GT(db().GetRowCount(ObjectKind::Memos), memos);

        EXPECT_EQ(db().GetRowCount(ObjectKind::Codes), codes);
        EXPECT_EQ(db().GetRowCount(ObjectKind::Documents), 2 * oldDocuments.size());
        // P's two groups are not joined with the ones of the same name: two more arrive and make
        // four. The one set with its two members and the two media marks double in the same way.
        EXPECT_EQ(db().GetRowCount(ObjectKind::DocumentGroups), 4);
        EXPECT_EQ(db().GetRowCount(ObjectKind::DocumentSets), 2);
        EXPECT_EQ(db().GetRowCount(ObjectKind::DocumentSetMembers), 4);
        EXPECT_EQ(db().GetRowCount(ObjectKind::MediaMarks), 4);
        EXPECT_EQ(db().GetRowCount(ObjectKind::Codings), 8);
        EXPECT_EQ(db().GetRowCount(ObjectKind::Links), 2 * oldLinks.size());
        ExpectCountersRecounted();
        // P codes Joy once, in Anna. The merged coding goes to the same code, so its counter has
        // to stand at 2.
        EXPECT_EQ(db().GetIntValue(ObjectKind::Codes, joy, CodeField::Codes), 2);

        // The new pair points at its new partner, the old one is untouched.
        for (const qint32 link : Keys(ObjectKind::Links)) {
            const qint32 partner = db().GetIntValue(ObjectKind::Links, link, LinkField::LinkID);
            if (partner <= 0)
                continue;
            // The two links of a pair are either both from before the merge or both new. A new
            // link that kept its old partner key would point at an old link, and the two sides of
            // this comparison would differ.
            EXPECT_EQ(oldLinks.contains(link), oldLinks.contains(partner)) << link;
            EXPECT_EQ(db().GetIntValue(ObjectKind::Links, partner, LinkField::LinkID), link);
        }
        // With replace the copy's memo text wins, without it the project's own.
        const qint32 memo = db().GetIntValue(ObjectKind::Codes, joy, CodeField::MemoID);
        // The code itself is not doubled, so there is one memo slot for two texts, and the replace
        // flag decides which text stays.
        EXPECT_EQ(BlobOf(db(), ObjectKind::Memos, memo, MemoField::Text),
                  RtfOf({replace ? QStringLiteral("Copy's memo") : QStringLiteral("Joy memo")}));

        // The new model names the new document and the same code.
        QList<qint32> models;
        QStringList names;
        ASSERT_TRUE(db().ListModels(models, names));
        ASSERT_EQ(models.size(), 2);
        StoredModel model;
        // The model listed last is taken as the merged one; the count of two before it makes sure
        // that a second model is there.
        model.ID = models.last();
        ModelContent content;
        ASSERT_TRUE(db().ReadModel(model) && ReadModelImage(model.Data, content));
        ASSERT_EQ(content.Objects.size(), 3u);
        EXPECT_EQ(content.Objects[0].RefTopic, ObjectKind::Documents);
        // An untranslated key would still lead to a document named Interviews/Anna, the old one,
        // so the name alone would not reveal it. The key also has to be one that did not exist
        // before the merge.
        EXPECT_FALSE(oldDocuments.contains(content.Objects[0].RefId));
        EXPECT_EQ(DocumentName(content.Objects[0].RefId), QStringLiteral("Interviews/Anna"));
        EXPECT_EQ(content.Objects[1].RefId, joy);
        EXPECT_EQ(content.Objects[2].RefTopic, 0);
        frame.ExitCommand();
    }
}

TEST_F(ProjectMergeTest, MergedCodingsBelongToNoActionOfTheProject)
{
    // Two coding actions, then a copy of the file. The project and the copy
    // each code the segments once more, widening the first coding: the
    // copy's action ids are the project's numbers for other actions.
    path = source;
    NewProject();
    const qint32 document = doc.NewDocument(
        0, QStringLiteral("Interview"), RtfOf({QStringLiteral("First paragraph of the interview with some words in it")}),
        {});
    const qint32 code = doc.NewCode({0, QStringLiteral("Volunteer"), 0, {}, {}});
    ASSERT_TRUE(document && code);
    // The result is used as the key of the coding made by the first action; the test reads that
    // row again below to see it widened.
    const qint32 first = CodeAsAction(doc, document, code, 0, 5);
    ASSERT_TRUE(first && CodeAsAction(doc, document, code, 20, 30));
    frame.ExitCommand();
    const QString copy = dir.file(QStringLiteral("Copy.kv4"));
    ASSERT_TRUE(QFile::copy(source, copy));
    // Runs the same action in the project and in its copy. The segment 3-10 starts inside the
    // coding 0-5 and widens it to 0-10 without a new row, while 40-45 lies apart and makes one,
    // hence the count of 1. The lambda gives the id of the action just made.
    const auto codeTheSegments = [&](qint32 inDocument) {
        CodingRecord widening;
        widening.TextID = inDocument;
        widening.WordID = code;
        widening.StartChar = 3;
        widening.FinishChar = 10;
        CodingRecord apart = widening;
        apart.StartChar = 40;
        apart.FinishChar = 45;
        EXPECT_EQ(doc.GetCodings().CodeSegments(QList<CodingRecord>{widening, apart}, code, 60).made, 1);
        qint32 ofCode = 0;
        return doc.GetCodings().FindPreviousAction(ofCode, 0);
    };
    path = copy;
    ASSERT_TRUE(frame.OpenCommand(copy));
    const qint32 copyAction = codeTheSegments(document);
    frame.ExitCommand();

    path = source;
    ASSERT_TRUE(frame.OpenCommand(source));
    // These are the rows 0-5 and 20-30 as they stand before the last action, which is what the
    // undo at the end has to bring back.
    const QMap<qint32, QString> beforeLast = CodingRowsOf(db());
    const qint32 last = codeTheSegments(document);
    // The test only means something if both files gave the same number to different actions. Then
    // a merged coding that kept its number would pass for one made by the project's own last
    // action.
    ASSERT_EQ(last, copyAction);
    ASSERT_EQ(db().GetIntValue(ObjectKind::Codings, first, CodingField::FinishChar), 10);
    const QMap<qint32, QString> own = CodingRowsOf(db());
    const QStringList entries = UndoEntries(doc);
    // The three entries are the two actions made before the copy and the one made after it.
    ASSERT_EQ(entries.size(), 3);

    ASSERT_TRUE(Merge(copy, false)) << messages.texts.join(u'\n').toStdString();
    QMap<qint32, QString> merged = CodingRowsOf(db());
    // Taking each own coding out of the map checks that its row is unchanged and leaves only the
    // merged ones behind. The copy holds three codings like the project (0-10, 20-30 and 40-45),
    // so as many must be left as were taken.
    for (auto it = own.cbegin(); it != own.cend(); ++it)
        EXPECT_EQ(merged.take(it.key()), it.value()) << "own coding " << it.key();
    ASSERT_EQ(merged.size(), own.size());
    // An action number of 0 marks a coding that belongs to no action, so no undo of the project
    // can reach it.
    for (auto it = merged.cbegin(); it != merged.cend(); ++it)
        EXPECT_EQ(db().GetIntValue(ObjectKind::Codings, it.key(), kCodingAction), 0) << "merged coding " << it.key();
    EXPECT_EQ(UndoEntries(doc), entries);

    // The undo of the last action gives the project back its codings as
    // they were before it; the merged ones stay as they came.
    QString refusal;
    // The 0 asks for the last action to be undone. With a merged coding counted as part of it, the
    // undo would be refused or would remove that coding, and one of the next checks would fail.
    ASSERT_TRUE(doc.GetCodings().UndoCodingAction(0, &refusal)) << refusal.toStdString();
    QMap<qint32, QString> after = CodingRowsOf(db());
    for (auto it = merged.cbegin(); it != merged.cend(); ++it)
        EXPECT_EQ(after.take(it.key()), it.value()) << "merged coding " << it.key();
    // With the merged rows taken out, the rest has to be the state before the last action: the
    // first coding ends at 5 again and 40-45 is gone.
    EXPECT_EQ(after, beforeLast);
    // The newest entry stands first, so undoing it leaves the list from the second entry on.
    EXPECT_EQ(UndoEntries(doc), entries.mid(1));
    ExpectCountersRecounted();
}

// The first merge finds the name taken by a variable of another type and brings its own in as "Age
// (1)". The second merge has to recognise that one by name and type; if it only saw that "Age" is
// taken, it would add "Age (2)".
TEST_F(ProjectMergeTest, AVariableRenamedOnceIsReusedByTheNextMerge)
{
    BuildP();
    path = dir.file(QStringLiteral("Target.kv4"));
    NewProject();
    // A text variable named like P's integer one.
    AddFieldNotifyInfo info;
    info.topic = ObjectKind::Documents;
    // The name differs from P's "Age" in its case only, and still counts as the same name.
    info.field.Name = QStringLiteral("age");
    info.field.Type = FieldType::ShortText;
    info.field.State = FieldState::UserVariable;
    doc.HandleAddField(info);
    ASSERT_TRUE(info.result);

    ASSERT_TRUE(Merge(source, false));
    ASSERT_TRUE(Merge(source, false));
    FieldDescriptor field;
    ASSERT_TRUE(db().FindFieldByName(ObjectKind::Documents, QStringLiteral("Age (1)"), field));
    EXPECT_EQ(field.Type, FieldType::Integer);
    // The descriptor filled by the search before is passed into one that is expected to fail, and
    // its ID is used in the loop below. The loop therefore rests on a failed search leaving the
    // descriptor as it was.
    EXPECT_FALSE(db().FindFieldByName(ObjectKind::Documents, QStringLiteral("Age (2)"), field));
    QStringList values;
    for (const qint32 document : Keys(ObjectKind::Documents))
        if (Text(ObjectKind::Documents, document, DocumentField::Name) == QStringLiteral("Anna"))
            values << ValueOf(db(), ObjectKind::Documents, document, field.ID);
    // Each merge adds a document Anna with the value 42. Both values being in one field shows that
    // the second merge filled the column of the first.
    EXPECT_EQ(values, QStringList({QStringLiteral("42"), QStringLiteral("42")}));
    // The new field survives a reopen: it was part of the committed merge.
    Reopen();
    EXPECT_TRUE(db().FindFieldByName(ObjectKind::Documents, QStringLiteral("Age (1)"), field));
}

TEST_F(ProjectMergeTest, AFailingWriteLeavesMemoryWindowsAndFileAsBefore)
{
    BuildP();
    const QString target = dir.file(QStringLiteral("Target.kv4"));
    path = target;
    NewProject();
    // A variable the merge must add, so that rolling back takes a column.
    AddFieldNotifyInfo info;
    info.topic = ObjectKind::Documents;
    info.field.Name = QStringLiteral("Age");
    info.field.Type = FieldType::ShortText;
    info.field.State = FieldState::UserVariable;
    doc.HandleAddField(info);
    ASSERT_TRUE(info.result);
    // The target needs content of its own, so that a rollback which emptied too much would show in
    // the dump.
    ASSERT_NE(doc.NewDocumentGroupNamed(QStringLiteral("Own group")), 0);
    frame.ExitCommand();
    const QString pristine = dir.file(QStringLiteral("Target.kv4.bak"));
    ASSERT_TRUE(QFile::copy(target, pristine));

    // Puts a fresh copy of the pristine file in place of the target and opens it with an engine
    // that fails at the given write. With 0 no write fails and the engine only counts.
    const auto openFailing = [&](qint32 failAt) { return OpenFailingCopy(doc, pristine, target, failAt); };
    // How many writes a whole merge makes.
    FailingEngine* counting = openFailing(0);
    ASSERT_TRUE(Merge(source, false));
    // The counter is read while the project is still open, before the engine goes out of use with
    // it.
    const qint32 total = counting->writes;
    // More than twenty writes keep the three points of failure apart: with 21 they would be the
    // writes 1, 10 and 21.
    ASSERT_GT(total, 20);
    frame.ExitCommand();

    // The first write fails before anything has changed, the middle one with rows and the new
    // column half done, and the last one when nearly everything is written. The result has to be
    // the same for all three.
    for (const qint32 failAt : {1, total / 2, total}) {
        SCOPED_TRACE(failAt);
        // Opening and closing can change the file by itself, so the bytes to compare with come
        // from a round without a merge. The memory is dumped in a second such round, and the
        // failing run starts from the same pristine file.
        openFailing(0);
        frame.ExitCommand();
        const QByteArray before = BytesOf(target);
        openFailing(0);
        const QStringList memory = Dump();
        frame.ExitCommand();

        FailingEngine* failing = openFailing(failAt);
        log.Take();
        messages.texts.clear();
        EXPECT_FALSE(Merge(source, false));
        // The counter stops at the write that failed, so the merge gives up there and does not go
        // on writing.
        EXPECT_EQ(failing->writes, failAt);
        EXPECT_EQ(messages.texts.size(), 1) << messages.texts.join(u'\n').toStdString();
        // The windows hear nothing of a merge that failed, since they are told only after the
        // commit; an entry here would mean that they showed rows which no longer exist.
        EXPECT_EQ(log.Take(), std::vector<std::string>());
        // The dump has the field names in it, so this also proves that the added column was taken
        // out again.
        EXPECT_EQ(Dump(), memory);
        frame.ExitCommand();
        EXPECT_EQ(BytesOf(target), before);
    }
}

// The disk fills while the merge is written: the message gives the
// store's reason, never an empty one.
TEST_F(ProjectMergeTest, AFullDiskIsReportedWithTheStoresReason)
{
    BuildP();
    const QString target = dir.file(QStringLiteral("Target.kv4"));
    path = target;
    NewProject();
    frame.ExitCommand();
    const QByteArray before = BytesOf(target);

    // Every page the merge writes goes to the log at the commit, and the
    // log may not grow past one page.
    constexpr qint64 kDiskRoom = 4096;
    // The reason is left empty to get the fixed part of the store's sentence. The test looks for
    // that part in the message and then checks that a reason follows it.
    const QString storeSays = LoadString(StoreText::CannotWrite).arg(QStringLiteral("Target.kv4"), QString());
    // It is declared outside because the first step fills it and the second one merges from it and
    // frees it.
    std::unique_ptr<MergeSource> opened;
    // The first step opens both projects and the second merges. The answer is an optional, so a
    // run that gave none fails the comparison with true just as a false does.
    const std::optional<bool> reported = testutil::RunWithFileSizeLimit(
        kDiskRoom,
        [&] {
            opened = frame.OpenCommand(target) ? doc.OpenMergeSource(source) : nullptr;
            return opened != nullptr;
        },
        [&] {
            messages.texts.clear();
            const bool merged = doc.MergeProject(*opened, false);
            // The child ends without unwinding: the source's private folder
            // goes here or stays behind.
            opened.reset();
            if (merged || messages.texts.size() != 1)
                return false;
            const QString text = messages.texts.first();
            // The store's sentence, with the database's or the system's words after it.
            const qsizetype at = text.indexOf(storeSays);
            // The sentence has to be there, no pair of brackets may be empty, and the text from
            // the end of the sentence up to the next closing bracket must hold more than blanks.
            const bool given = at >= 0 && !text.contains(QLatin1String("()")) &&
                               !text.mid(at + storeSays.size()).section(u')', 0, 0).trimmed().isEmpty();
            if (!given)
                std::fprintf(stderr, "%s\n", qPrintable(text));
            return given;
        });
    EXPECT_EQ(reported, std::optional<bool>(true));
    EXPECT_EQ(BytesOf(target), before);
}

TEST_F(ProjectMergeTest, DuplicateLinksAndMemosOfADocumentAreFound)
{
    BuildP();
    path = source;
    ASSERT_TRUE(frame.OpenCommand(source));
    // P's link pair starts at 2-6 in Anna, on page 1; its memo at 30 is on page 1.
    EXPECT_FALSE(doc.GetMemosAndLinks().IsLinkPlaceFree(anna, 1, 2, 6, 0, 0));
    // Each tuple changes one value of the taken place: the page to 2, the start to 3, the finish
    // to 7, then the x position to 1. One difference is enough to make the place free.
    for (const auto& [page, start, finish, x1] : {std::tuple{2, 2, 6, 0}, {1, 3, 6, 0}, {1, 2, 7, 0}, {1, 2, 6, 1}})
        EXPECT_TRUE(doc.GetMemosAndLinks().IsLinkPlaceFree(anna, page, start, finish, x1, 0)) << start << finish << x1;
    EXPECT_TRUE(doc.GetMemosAndLinks().IsLinkPlaceFree(pdf, 1, 2, 6, 0, 0));
    qint32 positionMemo = 0;
    for (const qint32 memo : Keys(ObjectKind::Memos))
        if (db().GetIntValue(ObjectKind::Memos, memo, MemoField::Pos) == 30)
            positionMemo = memo;
    ASSERT_NE(positionMemo, 0);
    // The title is part of a memo's place. It is read from the row, so that the check does not
    // depend on how such a memo is named when it is created.
    const QString title = Text(ObjectKind::Memos, positionMemo, MemoField::Title);
    EXPECT_FALSE(doc.GetMemosAndLinks().IsMemoPlaceFree(anna, 1, 30, title, &db()));
    EXPECT_TRUE(doc.GetMemosAndLinks().IsMemoPlaceFree(anna, 2, 30, title));
    EXPECT_TRUE(doc.GetMemosAndLinks().IsMemoPlaceFree(anna, 1, 31, title));
    // The same position with one letter more in the title is free, so two memos may stand at one
    // place if their titles differ.
    EXPECT_TRUE(doc.GetMemosAndLinks().IsMemoPlaceFree(anna, 1, 30, title + u'x'));
    frame.ExitCommand();
}

// The name is used twice, in the trace of a failing check and in the name of the spoilt file.
// spoil works on a copy of P, never on P, so the cases do not affect each other.
struct RefusedCase {
    const char* name;
    std::function<void(const QString& file)> spoil;
};

TEST_F(ProjectMergeTest, RefusedSourcesLeaveBothFilesAsTheyWere)
{
    AllowInconsistentProject();  // the spoilt copies
    BuildP();
    const QString version = QLatin1String(schema::kVersionKey);
    const QList<RefusedCase> cases = {
        {"truncated", [](const QString& file) { QFile f(file); ASSERT_TRUE(f.resize(f.size() / 2)); }},
        {"cut blob",
         [](const QString& file) {
             // The row stays and only its text is cut to the first 12 bytes. The table can still
             // be read, so the refusal has to come from looking at the content of the blob.
             ASSERT_TRUE(projecttest::ExecOnFile(file, {QStringLiteral("UPDATE [Texts] SET [Text]=substr([Text],1,12) WHERE [Name]='Anna';")}));
         }},
        {"missing table",
         [](const QString& file) { ASSERT_TRUE(projecttest::ExecOnFile(file, {QStringLiteral("DROP TABLE [Codings];")})); }},
        // Key 0 is "none": a code 0 read with parent 0 stood below itself.
        {"code key 0",
         [](const QString& file) {
             ASSERT_TRUE(projecttest::ExecOnFile(file, {QStringLiteral("UPDATE [Codewords] SET [ID]=0 WHERE rowid=1;")}));
         }},
        {"code key NULL",
         [](const QString& file) {
             ASSERT_TRUE(projecttest::ExecOnFile(file, {QStringLiteral("UPDATE [Codewords] SET [ID]=NULL WHERE rowid=1;")}));
         }},
        {"newer schema",
         [version](const QString& file) {
             ASSERT_TRUE(projecttest::ExecOnFile(file, {QStringLiteral("UPDATE [sys_Setup] SET [Value]='999999' WHERE [Key]='%1';").arg(version)}));
         }},
        {"exchange file",
         [](const QString& file) {
             ASSERT_TRUE(projecttest::ExecOnFile(file, {QStringLiteral("UPDATE [sys_Setup] SET [Value]='EXCHANGE' WHERE [Key]='%1';").arg(QLatin1String(schema::kDataTypeKey))}));
         }},
        {"no project",
         [](const QString& file) {
             // The file is closed when f goes out of scope at the end of the lambda, so its text
             // is on disk before the test reads the bytes.
             QFile f(file);
             ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
             f.write("just some text\n");
         }},
    };
    const QString target = dir.file(QStringLiteral("Target.kv4"));
    path = target;
    NewProject();
    ASSERT_NE(doc.NewDocumentGroupNamed(QStringLiteral("Own group")), 0);
    frame.ExitCommand();
    // Closing stores the settings, so the target is compared with the same
    // open and close without a merge.
    const QString pristine = dir.file(QStringLiteral("Target.kv4.bak"));
    ASSERT_TRUE(QFile::copy(target, pristine));
    // The target is removed before it is copied anew, because QFile::copy leaves an existing file
    // alone.
    const auto restore = [&] {
        QFile::remove(target);
        ASSERT_TRUE(QFile::copy(pristine, target));
    };
    restore();
    ASSERT_TRUE(frame.OpenCommand(target));
    frame.ExitCommand();
    const QByteArray targetBytes = BytesOf(target);
    for (const RefusedCase& refused : cases) {
        SCOPED_TRACE(refused.name);
        const QString file = dir.file(QStringLiteral("Spoilt %1.kv4").arg(QLatin1String(refused.name)));
        ASSERT_TRUE(QFile::copy(source, file));
        refused.spoil(file);
        // The bytes are read after the spoiling, so the later comparison shows what the refused
        // opening did to the file and not what the case did.
        const QByteArray spoilt = BytesOf(file);
        restore();
        ASSERT_TRUE(frame.OpenCommand(target));
        messages.texts.clear();
        log.Take();
        // The refusal comes from opening the source, before MergeProject has been called, so
        // nothing can have been written to the target yet.
        EXPECT_FALSE(doc.OpenMergeSource(file));
        EXPECT_EQ(messages.texts.size(), 1);
        EXPECT_EQ(log.Take(), std::vector<std::string>());
        frame.ExitCommand();
        EXPECT_EQ(BytesOf(file), spoilt);
        EXPECT_EQ(BytesOf(target), targetBytes);
        // SQLite may put -wal and -shm files beside a database it opens. None may be left next to
        // the source or the target after a refusal.
        EXPECT_EQ(QDir(dir.path()).entryList({QStringLiteral("*-wal"), QStringLiteral("*-shm")}, QDir::Files), QStringList());
    }

    // The open project itself, and one that another program holds open.
    ASSERT_TRUE(frame.OpenCommand(target));
    // The project that is open serves as its own source here and must be refused like a damaged
    // file, with one message.
    messages.texts.clear();
    EXPECT_FALSE(doc.OpenMergeSource(target));
    EXPECT_EQ(messages.texts.size(), 1);
    // A second engine stands for the other program. It writes a value and stays open, so it is
    // really using the file and has not just opened it while the merge asks for it.
    ProjectDataEngine holder;
    ASSERT_TRUE(holder.Open(source));
    ASSERT_TRUE(holder.SetSetupValue(QStringLiteral("Held"), QStringLiteral("1")));
    messages.texts.clear();
    EXPECT_FALSE(doc.OpenMergeSource(source));
    EXPECT_EQ(messages.texts.size(), 1);
    holder.Close();
}

TEST_F(ProjectMergeTest, TheBlobsOfManyRowsAreCheckedAndCopiedInReadOrder)
{
    AllowInconsistentProject();  // codings added in the file leave the counters behind
    BuildP();
    // A thousand more codings like P's first, each holding Anna's compressed
    // text: blocks of a few hundred go to the helpers that check them.
    const QString columns = QStringLiteral(
        "[TAID],[Type],[TextID],[WordID],[StartChar],[FinishChar],[StartPara],[FinishPara],[Weight],[Preview],"
        "[Author],[Date],[CommentL],[GroupID],[PosX1],[PosX2],[Page],[IsText],[Area],[Coverage]");
    // Makes 1000 rows with the IDs 100001 to 101000, far above the keys P gave out. All the
    // columns come from the coding with the lowest ID except the text, which is Anna's. The "%1"
    // stands in the statement twice, and one arg call fills both places.
    ASSERT_TRUE(ExecOnFile(source, {QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i+1 FROM n WHERE i<1000) "
                                                   "INSERT INTO [Codings]([ID],%1,[Text]) SELECT 100000+i,%1,"
                                                   "(SELECT [Text] FROM [Texts] WHERE [Name]='Anna') FROM n,[Codings] "
                                                   "WHERE [Codings].[ID]=(SELECT min([ID]) FROM [Codings]);")
                                        .arg(columns)}));
    path = dir.file(QStringLiteral("Target.kv4"));
    NewProject();
    ASSERT_TRUE(Merge(source, false)) << messages.texts.join(u'\n').toStdString();
    // The document has a key of its own in the target, so it is searched for by name.
    qint32 annaText = 0;
    for (const qint32 document : Keys(ObjectKind::Documents))
        if (Text(ObjectKind::Documents, document, DocumentField::Name) == QStringLiteral("Anna"))
            annaText = document;
    const QString text = Blob(ObjectKind::Documents, annaText, DocumentField::Text);
    ASSERT_FALSE(text.isEmpty());
    qsizetype copied = 0;
    for (const qint32 coding : Keys(ObjectKind::Codings))
        copied += Blob(ObjectKind::Codings, coding, CodingField::Text) == text;
    // Only the added codings hold Anna's text; P's own four have texts of their own. A blob that
    // was lost or given to the wrong row makes the number differ from 1000.
    EXPECT_EQ(copied, 1000);
    frame.ExitCommand();

    // Two damaged in blocks of their own: the first read is the one told,
    // with helpers and without.
    ASSERT_TRUE(ExecOnFile(source, {QStringLiteral("UPDATE [Codings] SET [Text]=substr([Text],1,12) WHERE [ID] IN (100300,100900);")}));
    const QByteArray spoilt = BytesOf(source);
    // The limit applies to the whole program. The destructor sets it back to -1 even when an
    // ASSERT leaves the test early.
    struct Limit {
        ~Limit() { SetOrderedWorkThreadLimit(-1); }
    } limit;
    // The run with -1 lets helpers work, the one with 0 does without them. Both have to report the
    // same row.
    for (const int helpers : {-1, 0}) {
        SCOPED_TRACE(helpers);
        SetOrderedWorkThreadLimit(helpers);
        ASSERT_TRUE(frame.OpenCommand(path));
        messages.texts.clear();
        EXPECT_FALSE(doc.OpenMergeSource(source));
        ASSERT_EQ(messages.texts.size(), 1);
        // The message has to name 100300, the damaged row that is read first, even if a helper
        // finds the damage in 100900 earlier.
        EXPECT_TRUE(messages.texts.first().contains(QStringLiteral("Codings 100300:"))) << messages.texts.first().toStdString();
        frame.ExitCommand();
    }
    EXPECT_EQ(BytesOf(source), spoilt);
}

/// Points the private folders of a merge at folder while it lives.
class TempFolderIn {
public:
    // The variable holds for the whole program, so the object should live only around the call
    // that needs it. The old value is saved before the new one is set.
    explicit TempFolderIn(const QString& folder) : m_saved(qgetenv("TMPDIR")) { qputenv("TMPDIR", folder.toLocal8Bit()); }
    // A null value means that the variable was not set, and it is removed again. A variable set to
    // an empty text is not null and gets its empty text back.
    ~TempFolderIn() { m_saved.isNull() ? qunsetenv("TMPDIR") : qputenv("TMPDIR", m_saved); }

private:
    // Null when TMPDIR was not set at the time of construction.
    QByteArray m_saved;
};

// A Jet project is converted in a private folder that goes afterwards;
// nothing is written beside it, and the old file stays as it was.
TEST_F(ProjectMergeTest, AJetSourceIsConvertedInAPrivateCopyThatGoesAfterwards)
{
    BuildP();
    const QStringList expected = DescribeP();
    const QString old = dir.file(QStringLiteral("P 2009.kv3"));
    // The old file holds only a header that marks it as Jet. Its content comes from the fake
    // reader, which serves the tables of P, so the converted project can be compared with P's own
    // description.
    ASSERT_TRUE(testutil::WriteJetHeader(old));
    const testutil::FakeJetReader reader = testutil::ServeSqliteAsJet(source);
    // The document keeps this function, which refers to locals of the test, so it may only be
    // called while the test runs. Each call gets a reader of its own, copied from the prepared
    // one, and the check makes sure that the original file is the one asked for.
    doc.SetJetOpener([&](const QString& opened, QString*) -> std::unique_ptr<JetReader> {
        EXPECT_EQ(opened, old);
        return std::make_unique<testutil::FakeJetReader>(reader);
    });
    const QByteArray oldBytes = BytesOf(old);
    const QString temp = dir.file(QStringLiteral("temp"));
    ASSERT_TRUE(QDir().mkpath(temp));

    path = dir.file(QStringLiteral("Target.kv4"));
    NewProject();
    {
        // Merge both opens and frees its source inside this block, so the private folder is made
        // and removed while TMPDIR points at temp.
        const TempFolderIn folder(temp);
        ASSERT_TRUE(Merge(old, false)) << messages.texts.join(u'\n').toStdString();
    }
    EXPECT_EQ(Describe(), expected);
    ExpectCountersRecounted();
    frame.ExitCommand();
    EXPECT_EQ(BytesOf(old), oldBytes);
    // Hidden entries are listed too, so nothing the conversion left in the folder can be
    // overlooked.
    EXPECT_EQ(QDir(temp).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList());
    // This is the name a conversion beside the old file would be expected to give the new project.
    EXPECT_FALSE(QFileInfo::exists(dir.file(QStringLiteral("P 2009.kv4"))));
}

// Jet files the helper program reads for real: a database that is no
// project, and one that cannot be read at all, are refused with one message
// before the first write and stay byte for byte as they were.
TEST_F(ProjectMergeTest, JetFilesThatAreNoProjectAreRefusedUnchanged)
{
    // The program's paths are global, so they are saved here and put back at the end for the tests
    // that follow.
    const ProgramPaths savedProgram = g_program;
    // The folder with the built programs is set so that the helper which reads Jet files can be
    // found there.
    g_program.ProgramFolder = QStringLiteral(KORVAN_BIN_DIR "/");
    // An empty opener takes away any replacement for the reader, so the real helper does the work
    // in this test.
    doc.SetJetOpener({});
    const QString readable = dir.file(QStringLiteral("nwind.mdb"));
    ASSERT_TRUE(QFile::copy(testutil::DataPath(QStringLiteral("jet/nwind.mdb")), readable));
    const QString unreadable = dir.file(QStringLiteral("header only.mdb"));
    ASSERT_TRUE(testutil::WriteJetHeader(unreadable));
    const QString temp = dir.file(QStringLiteral("temp"));
    ASSERT_TRUE(QDir().mkpath(temp));

    path = dir.file(QStringLiteral("Target.kv4"));
    NewProject();
    ASSERT_NE(doc.NewDocumentGroupNamed(QStringLiteral("Own group")), 0);
    // Both refusals are compared with this one dump, since neither may change anything in the open
    // project.
    const QStringList memory = Dump();
    for (const QString& file : {readable, unreadable}) {
        SCOPED_TRACE(file.toStdString());
        const QByteArray bytes = BytesOf(file);
        messages.texts.clear();
        log.Take();
        {
            // TMPDIR is set back at the end of the block, before the checks look into the folder.
            const TempFolderIn folder(temp);
            EXPECT_FALSE(doc.OpenMergeSource(file));
        }
        ASSERT_EQ(messages.texts.size(), 1);
        // The message has to name the file that was refused, so it must carry the name of the Jet
        // file and not that of a private copy.
        EXPECT_TRUE(messages.texts.first().contains(QFileInfo(file).fileName())) << messages.texts.first().toStdString();
        EXPECT_EQ(log.Take(), std::vector<std::string>());
        EXPECT_EQ(Dump(), memory);
        EXPECT_EQ(BytesOf(file), bytes);
        EXPECT_EQ(QDir(temp).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList());
    }
    // P is not built in this test, so the target is the only .kv4 file that may exist; another one
    // would be a conversion left behind.
    EXPECT_EQ(QDir(dir.path()).entryList({QStringLiteral("*.kv4")}, QDir::Files), QStringList{QStringLiteral("Target.kv4")});
    frame.ExitCommand();
    g_program = savedProgram;
}

}  // namespace
