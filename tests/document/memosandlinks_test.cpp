// The memos and links part on its own: built on the project's store and
// registry with services the test provides, so that what it asks of the
// rest of the document (the time, subcodes, a new document, a setting, the
// deletion of a link) is seen and can fail.

#include "objectstest.h"

#include "document/memosandlinks.h"
#include "document/rowfields.h"
#include "foundation/optionsrecord.h"
#include "store/storeids.h"

#include <QtEndian>

using namespace doctest;

namespace {

class MemosAndLinksTest : public ObjectsTest {
protected:
    // The base set-up must come first, since the rows need an open project. The log is emptied
    // last so that a test sees just the announcements it causes itself.
    void SetUp() override
    {
        ObjectsTest::SetUp();
        group = AddGroup(QStringLiteral("Interviews"));
        document = AddDocument(group, QStringLiteral("First"));
        code = AddCode(QStringLiteral("Joy"));
        subcode = AddCode(QStringLiteral("Glee"), code);
        ASSERT_TRUE(group && document && code && subcode);
        MemosAndLinks::Services services;
        // A fixed time lets a test recognise a date that came from this service rather than from
        // the system clock.
        services.now = [] { return QDateTime(QDate(2021, 2, 3), QTime(4, 5, 6)); };
        // Appends without clearing, so whatever the caller already holds in ids stays. A parent
        // other than code yields nothing but is still noted.
        services.collectSubcodes = [this](qint32 parent, QList<qint32>& ids) {
            asked.append(QStringLiteral("subcodes %1").arg(parent));
            if (parent == code)
                ids.append(subcode);
        };
        // No document is made; 77 is a marker that shows the service's answer is what the caller
        // gets back.
        services.newDocument = [this](const QString& name, const QByteArray& rtf) {
            asked.append(QStringLiteral("document ") + name);
            newDocumentRtf = rtf;
            return 77;
        };
        services.writeSetting = [this](const QString& key, const QString& value) {
            asked.append(key + QLatin1Char('=') + value);
            return settingWritten;
        };
        // Notes the request and reports success, but the link's row stays in the store.
        services.deleteLink = [this](qint32 link) {
            asked.append(QStringLiteral("delete link %1").arg(link));
            return true;
        };
        memos = std::make_unique<MemosAndLinks>(db(), doc.GetRegistry(), options, services);
        log.Take();
    }

    qint32 Int(qint32 topic, qint32 key, qint32 field) { return db().GetIntValue(topic, key, field); }
    qint32 Rows(qint32 topic)
    {
        QList<qint32> keys;
        db().GetAllKeys(topic, keys);
        return qint32(keys.size());
    }
    // The range ends four after its start, so a start of 30 gives 30 to 34. A partner of 0 marks
    // an end still waiting for one, and -1 an end that names a file.
    static LinkRecord LinkAt(qint32 inDocument, qint32 start, qint32 partner)
    {
        LinkRecord record;
        record.TextID = inDocument;
        record.StartChar = start;
        record.FinishChar = start + 4;
        record.LinkID = partner;
        record.Text = "anchor";
        return record;
    }

    OptionsRecord options;
    QStringList asked;
    QByteArray newDocumentRtf;
    // Set to false to have the setting refused, which must undo whatever was made for it.
    bool settingWritten = true;
    // Declared after options and asked so that it is destroyed before them: the part sees later
    // changes to options, and its services write to asked.
    std::unique_ptr<MemosAndLinks> memos;
    qint32 group = 0;
    qint32 document = 0;
    qint32 code = 0;
    qint32 subcode = 0;
};

}  // namespace

TEST_F(MemosAndLinksTest, ObjectMemosAreMadeForTheFourOwnersOnlyAndTakeTheTimeOfTheService)
{
    // Starts as true so that the false checked below proves the call resets it even when it makes
    // nothing.
    bool created = true;
    EXPECT_EQ(memos->GetObjectMemo(ObjectKind::Links, document, created, true, {}), 0);
    EXPECT_FALSE(created);
    // An owner without a row gets no memo either, although creation is asked for, and nothing is
    // stored or announced.
    EXPECT_EQ(memos->GetObjectMemo(ObjectKind::Documents, document + 50, created, true, {}), 0);
    EXPECT_EQ(Rows(ObjectKind::Memos), 0);
    EXPECT_EQ(log.Take(), Calls{});

    const qint32 memo = memos->GetObjectMemo(ObjectKind::Documents, document, created, true, "{\\rtf1 m}");
    ASSERT_NE(memo, 0);
    EXPECT_TRUE(created);
    EXPECT_EQ(Int(ObjectKind::Documents, document, DocumentField::MemoID), memo);
    EXPECT_EQ(Int(ObjectKind::Documents, document, DocumentField::Memos), 1);
    EXPECT_EQ(Int(ObjectKind::Memos, memo, MemoField::GroupID), group);
    EXPECT_EQ(Value(ObjectKind::Memos, memo, MemoField::Author), QStringLiteral("Ada"));
    EXPECT_TRUE(Value(ObjectKind::Memos, memo, MemoField::Date).contains(QLatin1String("2021")));
    // The document already names a memo, so it is returned as it is; the request to create one
    // applies just when there is none.
    EXPECT_EQ(memos->GetObjectMemo(ObjectKind::Documents, document, created, true, {}), memo);
    EXPECT_FALSE(created);

    // The document's memo count follows a memo the code takes over, as the
    // memo no longer names the document.
    RowBuffer row;
    // The handover is staged by hand: the code's row is pointed at the memo and the document's
    // pointer cleared, while the memo still names the document and the document's count still says
    // 1.
    ASSERT_TRUE(db().ReadRow(ObjectKind::Codes, code, row, false));
    ASSERT_TRUE(rowfields::SetInt(row, CodeField::MemoID, memo) && row.Commit(RowBuffer::FieldsOnly));
    log.Take();
    ASSERT_TRUE(db().ReadRow(ObjectKind::Documents, document, row, false));
    ASSERT_TRUE(rowfields::SetInt(row, DocumentField::MemoID, 0) && row.Commit(RowBuffer::FieldsOnly));
    // Creation is off, so the memo can only come from the code's own pointer. The call then brings
    // the other side into line: the memo names the code, its document becomes 0 and the count
    // falls from 1 to 0.
    EXPECT_EQ(memos->GetObjectMemo(ObjectKind::Codes, code, created, false, {}), memo);
    EXPECT_EQ(Int(ObjectKind::Memos, memo, MemoField::Code), code);
    EXPECT_EQ(Int(ObjectKind::Memos, memo, MemoField::Document), 0);
    EXPECT_EQ(Int(ObjectKind::Documents, document, DocumentField::Memos), 0);
    // The order is part of the check: memo, then the document that lost it, then the code that
    // took it, each told to the pane before the owner.
    EXPECT_EQ(log.Take(), (Calls{"pane.OnObjectChanged(11," + N(memo) + ")", "owner.OnObjectChanged(11," + N(memo) + ")",
                                 "pane.OnObjectChanged(5," + N(document) + ")",
                                 "owner.OnObjectChanged(5," + N(document) + ")",
                                 "pane.OnObjectChanged(8," + N(code) + ")", "owner.OnObjectChanged(8," + N(code) + ")"}));
}

TEST_F(MemosAndLinksTest, TheProjectMemoIsHeldByThePartAndStandsOrFallsWithItsSetting)
{
    bool created = true;
    // The memo's id has to exist before the setting can name it, so a refused setting must take a
    // stored row back again, with nothing announced.
    settingWritten = false;
    EXPECT_EQ(memos->GetProjectMemo(created, true, {}), 0);
    EXPECT_FALSE(created);
    EXPECT_EQ(memos->ProjectMemo(), 0);
    EXPECT_EQ(Rows(ObjectKind::Memos), 0) << "the memo went with the refused setting";
    EXPECT_EQ(log.Take(), Calls{});

    settingWritten = true;
    const qint32 memo = memos->GetProjectMemo(created, true, {});
    ASSERT_NE(memo, 0);
    EXPECT_TRUE(created);
    EXPECT_EQ(memos->ProjectMemo(), memo);
    EXPECT_EQ(asked.last(), QStringLiteral("ProjectMemo=%1").arg(memo));
    EXPECT_EQ(Int(ObjectKind::Memos, memo, MemoField::Source), MemoSource::Project);

    // A memo the project holds is not handed to an object that names it:
    // the object forgets it and, asked to, gets one of its own.
    RowBuffer row;
    ASSERT_TRUE(db().ReadRow(ObjectKind::Codes, code, row, false));
    ASSERT_TRUE(rowfields::SetInt(row, CodeField::MemoID, memo) && row.Commit(RowBuffer::FieldsOnly));
    // The code names the project's memo, yet that one must stay untouched, so the call makes a new
    // memo and repoints the code's row to it.
    const qint32 own = memos->GetObjectMemo(ObjectKind::Codes, code, created, true, {});
    EXPECT_NE(own, memo);
    EXPECT_TRUE(created);
    EXPECT_EQ(Int(ObjectKind::Codes, code, CodeField::MemoID), own);
    EXPECT_EQ(Int(ObjectKind::Memos, memo, MemoField::Code), 0);

    // One the part was told of (the settings read it) counts the same.
    memos->SetProjectMemo(own);
    EXPECT_EQ(memos->GetProjectMemo(created, true, {}), own);
    EXPECT_FALSE(created);
}

// Covers how memos are found by code: ids are stored with the memo unfiltered, and whether a code
// exists matters when memos are collected, not when they are read back.
TEST_F(MemosAndLinksTest, TheMemosOfACodeTakeSubcodesOnlyWithTheSwitchOn)
{
    const qint32 onCode = memos->NewMemo(QStringLiteral("on code"), QString(), QDateTime(), {});
    const qint32 onSubcode = memos->NewMemo(QStringLiteral("on subcode"), QString(), QDateTime(), {});
    const qint32 onGone = memos->NewMemo(QStringLiteral("on a code that went"), QString(), QDateTime(), {});
    ASSERT_TRUE(onCode && onSubcode && onGone);
    // The id code + 100 has no row. One memo has it beside a real code and one has it alone, which
    // separates the two cases in the last collection.
    const struct {
        qint32 memo;
        QList<qint32> codes;
    } links[] = {{onCode, {code}}, {onSubcode, {subcode, code + 100}}, {onGone, {code + 100}}};
    for (const auto& link : links) {
        MemoEdit edit;
        edit.ID = link.memo;
        edit.Title = QStringLiteral("t");
        edit.Codewords = link.codes;
        ASSERT_TRUE(memos->StoreMemo(edit));
        EXPECT_EQ(memos->GetMemoCodes(link.memo), link.codes);
    }
    // Stored as 32-bit little-endian ids.
    QByteArray bytes(4, '\0');
    qToLittleEndian<qint32>(code, bytes.data());
    EXPECT_EQ(BlobOf(db(), ObjectKind::Memos, onCode, MemoField::Codewords), bytes);

    // The -1 must vanish, which shows that the list is replaced and not added to. The same holds
    // for the later calls that reuse the list.
    QList<qint32> ids{-1};
    asked.clear();
    // With the switch off the subcode service is not even asked; with it on, one request for the
    // code brings in the subcode's memo.
    options.l4 = false;
    EXPECT_TRUE(memos->CollectMemosOfCode(code, ids));
    EXPECT_EQ(ids, QList<qint32>({onCode}));
    EXPECT_EQ(asked, QStringList());
    options.l4 = true;
    EXPECT_TRUE(memos->CollectMemosOfCode(code, ids));
    EXPECT_EQ(ids, QList<qint32>({onCode, onSubcode}));
    EXPECT_EQ(asked, QStringList({QStringLiteral("subcodes %1").arg(code)}));
    // One existing code is enough to be listed, so the memo with a real and a missing id stays,
    // while the one whose only id is missing drops out.
    EXPECT_TRUE(memos->CollectCodeMemos(ids));
    EXPECT_EQ(ids, QList<qint32>({onCode, onSubcode}));
    EXPECT_TRUE(memos->GetMemoCodes(onGone + 10).isEmpty());
    MemoEdit absent;
    absent.ID = onGone + 10;
    EXPECT_FALSE(memos->StoreMemo(absent));
}

TEST_F(MemosAndLinksTest, AStoredEditWritesOnlyItsPartsAndLeavesTheRestAsStored)
{
    // Each part alone: the row takes it, every other field keeps its value.
    const QDateTime before(QDate(2020, 1, 2), QTime(3, 4, 5));
    const QDateTime after(QDate(2024, 6, 7), QTime(8, 9, 10));
    const struct {
        quint32 part;
        qint32 field;
    } cases[] = {
        {MemoEdit::TitlePart, MemoField::Title}, {MemoEdit::AuthorPart, MemoField::Author},
        {MemoEdit::TypePart, MemoField::Type},   {MemoEdit::DatePart, MemoField::Date},
        {MemoEdit::TextPart, MemoField::Text},   {MemoEdit::CodesPart, MemoField::Codewords},
    };
    const qint32 fields[] = {MemoField::Title, MemoField::Author, MemoField::Type,
                             MemoField::Date,  MemoField::Text,   MemoField::Codewords};
    // Text and codes are stored as bytes, so they are compared in hex; the other fields are
    // compared as text.
    const auto value = [this](qint32 memo, qint32 field) {
        return field == MemoField::Text || field == MemoField::Codewords
                   ? QString::fromLatin1(BlobOf(db(), ObjectKind::Memos, memo, field).toHex())
                   : ValueOf(db(), ObjectKind::Memos, memo, field);
    };
    for (const auto& c : cases) {
        // A fresh memo for each part keeps one case's change from hiding a mistake in the next.
        const qint32 memo = memos->NewMemo(QStringLiteral("Old title"), QStringLiteral("Old author"), before,
                                           "{\\rtf1 old}");
        ASSERT_GT(memo, 0);
        QMap<qint32, QString> stored;
        for (const qint32 field : fields)
            stored.insert(field, value(memo, field));
        // Each value in the edit differs from the stored one, so a field written without its part
        // being named shows up as a change.
        MemoEdit edit;
        edit.ID = memo;
        edit.Parts = c.part;
        edit.Title = QStringLiteral("New title");
        edit.Author = QStringLiteral("New author");
        edit.Type = 7;
        edit.Date = after;
        edit.Text = "{\\rtf1 new}";
        edit.Codewords = {code};
        ASSERT_TRUE(memos->StoreMemo(edit)) << c.part;
        for (const qint32 field : fields) {
            const QString now = value(memo, field);
            if (field == c.field)
                EXPECT_NE(now, stored.value(field)) << c.part << " field " << field;
            else
                EXPECT_EQ(now, stored.value(field)) << c.part << " field " << field;
        }
    }
    // An edit of no part writes nothing and still answers for the memo.
    const qint32 memo = memos->NewMemo(QStringLiteral("Kept"), QString(), before, {});
    // The title is filled in although no part is named, so the memo must keep its old one. The
    // result still depends on the row: true for this memo, false for an id without one.
    MemoEdit nothing;
    nothing.ID = memo;
    nothing.Parts = 0;
    nothing.Title = QStringLiteral("Not this");
    EXPECT_TRUE(memos->StoreMemo(nothing));
    EXPECT_EQ(ValueOf(db(), ObjectKind::Memos, memo, MemoField::Title), QStringLiteral("Kept"));
    nothing.ID = memo + 100;
    EXPECT_FALSE(memos->StoreMemo(nothing));
}

TEST_F(MemosAndLinksTest, AMemoBecomesADocumentThroughTheDocumentService)
{
    // A memo that does not exist gives 0 before the document service is asked.
    EXPECT_EQ(memos->NewDocumentFromMemo(12345), 0);
    EXPECT_EQ(asked, QStringList());
    const qint32 memo = memos->NewMemo(QStringLiteral("Field notes"), QStringLiteral("Bo"), QDateTime(),
                                       RtfOf({QStringLiteral("Body text")}));
    EXPECT_EQ(memos->NewDocumentFromMemo(memo), 77);
    EXPECT_EQ(asked, QStringList({QStringLiteral("document Field notes")}));
    // The memo's title is used twice, as the new document's name and inside its text, where it
    // stands ahead of the body together with the author.
    EXPECT_TRUE(newDocumentRtf.contains("Field notes"));
    EXPECT_TRUE(newDocumentRtf.contains("Bo"));
    EXPECT_TRUE(newDocumentRtf.contains("Body text"));
    EXPECT_LT(newDocumentRtf.indexOf("Field notes"), newDocumentRtf.indexOf("Body text"));
}

TEST_F(MemosAndLinksTest, LinkEndsPairOldestFirstAndTheWaitingOneIsDeletedThroughTheDocument)
{
    asked.clear();
    // With no end waiting there is nothing to delete, so the service must not be called.
    EXPECT_FALSE(memos->DeleteFirstLink());
    EXPECT_EQ(asked, QStringList());

    LinkRecord absent = LinkAt(document + 50, 0, 0);
    EXPECT_FALSE(memos->AddLink(absent));
    // Added in this order, the file end is passed over, first waits, second finds it and the two
    // point at each other, and third waits since no open end is left.
    LinkRecord file = LinkAt(document, 0, -1);
    LinkRecord first = LinkAt(document, 10, 0);
    LinkRecord second = LinkAt(document, 20, 0);
    LinkRecord third = LinkAt(document, 30, 0);
    for (LinkRecord* record : {&file, &first, &second, &third})
        ASSERT_TRUE(memos->AddLink(*record));
    EXPECT_EQ(file.LinkID, -1) << "an end naming a file never pairs";
    EXPECT_EQ(Int(ObjectKind::Links, first.ID, LinkField::LinkID), second.ID);
    EXPECT_EQ(Int(ObjectKind::Links, second.ID, LinkField::LinkID), first.ID);
    EXPECT_EQ(second.LinkID, first.ID);
    EXPECT_EQ(Int(ObjectKind::Links, third.ID, LinkField::LinkID), 0);
    // The caller's record comes back with its text emptied, so text must be set again before the
    // record is used for an update, as happens below.
    EXPECT_TRUE(third.Text.isEmpty());

    // The number after the document is part of the place: the same range is taken under 1 and free
    // under 2.
    EXPECT_FALSE(memos->IsLinkPlaceFree(document, 1, 30, 34, 0, 0));
    EXPECT_TRUE(memos->IsLinkPlaceFree(document, 2, 30, 34, 0, 0));
    // The end stays at 34, so the link now covers 31 to 34. The range 30 to 34 still counts as
    // free afterwards, since a place is matched exactly and not by overlap.
    third.StartChar = 31;
    third.Text = "moved";
    EXPECT_TRUE(memos->UpdateLink(third));
    EXPECT_TRUE(memos->IsLinkPlaceFree(document, 1, 30, 34, 0, 0));
    EXPECT_EQ(BlobOf(db(), ObjectKind::Links, third.ID, LinkField::Text), QByteArray("moved"));

    asked.clear();
    // Of the four ends just third still has partner 0; the file end's -1 does not count as
    // waiting.
    EXPECT_TRUE(memos->DeleteFirstLink());
    EXPECT_EQ(asked, QStringList({QStringLiteral("delete link %1").arg(third.ID)}));
}

TEST_F(MemosAndLinksTest, AMemoAtAPlaceCountsForItsDocumentAndTakesThePlace)
{
    EXPECT_EQ(memos->NewDocumentMemo(document + 50, 1, 5, 0), 0);
    const qint32 memo = memos->NewDocumentMemo(document, 2, 5, 1);
    ASSERT_NE(memo, 0);
    EXPECT_EQ(Int(ObjectKind::Documents, document, DocumentField::Memos), 1);
    EXPECT_EQ(Int(ObjectKind::Memos, memo, MemoField::GroupID), group);
    EXPECT_EQ(Int(ObjectKind::Memos, memo, MemoField::Source), MemoSource::DocumentPosition);
    // The default title carries the memo's own id, so memo 4 is called "Memo 4". A place counts as
    // taken only when position and title both match, hence the two free answers below.
    const QString title = QStringLiteral("Memo %1").arg(memo);
    EXPECT_FALSE(memos->IsMemoPlaceFree(document, 2, 5, title));
    EXPECT_TRUE(memos->IsMemoPlaceFree(document, 2, 5, QStringLiteral("other")));
    EXPECT_TRUE(memos->IsMemoPlaceFree(document, 1, 5, title));

    // A memo at a place is held by its document: no object takes it over.
    RowBuffer row;
    ASSERT_TRUE(db().ReadRow(ObjectKind::Codes, code, row, false));
    ASSERT_TRUE(rowfields::SetInt(row, CodeField::MemoID, memo) && row.Commit(RowBuffer::FieldsOnly));
    bool created = true;
    // Unlike the memo taken over from a document in the first test, this one is held by its
    // position. The code's pointer is cleared to 0 and the memo keeps its document.
    EXPECT_EQ(memos->GetObjectMemo(ObjectKind::Codes, code, created, false, {}), 0);
    EXPECT_EQ(Int(ObjectKind::Codes, code, CodeField::MemoID), 0);
    EXPECT_EQ(Int(ObjectKind::Memos, memo, MemoField::Document), document);
}
