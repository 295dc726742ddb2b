// Document groups, documents and document sets: each creation takes the
// next key, writes the file first and announces as the windows expect; a
// refused write changes nothing; the imports' lookup by names; set members.

#include "objectstest.h"

#include "foundation/richtexthelpers.h"
#include "foundation/tabledata.h"
#include "foundation/texthelpers.h"
#include "platform/rtf/richeditctrlex.h"
#include "store/topicdatabase.h"
#include "document/activation.h"
#include "document/projectqueries.h"

using namespace doctest;

// Checks how doc creates, duplicates, looks up, collects into sets and opens documents, by
// comparing the rows in the store and the calls that the pane and the owner receive. The usual
// path is to call doc, read the greatest key from db() to learn which row is new, then compare its
// fields and the strings from log.Take(). Take also empties the log, so it has to run between the
// setup and the step under test. Reopen shows what really reached the file. The first test runs a
// table of creations, where each row builds on the keys left by the rows before it.
TEST_F(ObjectsTest, EachCreationTakesTheNextKeyAndIsAnnouncedUnderItsParent)
{
    const qint32 group = doc.NewDocumentGroupNamed(QStringLiteral("  Interviews  "));
    ASSERT_NE(group, 0);
    // A deleted greatest key is never given again.
    const qint32 gone = doc.NewDocumentGroupNamed(QStringLiteral("gone"));
    ASSERT_TRUE(db().RemoveRow(ObjectKind::DocumentGroups, gone));
    log.Take();

    // Two paragraphs of two characters: 2 + 1 for the break + 2 gives the Size of 5 expected
    // below, which is far less than the bytes of the RTF.
    const QByteArray rtf = RtfOf({QStringLiteral("ab"), QStringLiteral("cd")});
    const struct {
        const char* name;
        std::function<qint32()> create;
        qint32 topic;
        // A function of the key, which is known only after create has run. In OnObjectAdded the
        // kind and key come first, then the place (0 is first, -1 is last, another value is the
        // sibling it follows), then the parent's kind and key.
        std::function<Calls(qint32 id)> calls;
        std::vector<std::pair<qint32, QString>> fields;  // field, value; "%1" stands for the key
    } cases[] = {
        {"a group offered for renaming",
         [&] { return doc.NewDocumentGroup() ? db().GetLastKey(ObjectKind::DocumentGroups) : 0; },
         ObjectKind::DocumentGroups,
         [](qint32 id) {
             // The pane must know the group before it can edit its label, so the order of the two
             // calls matters. The group made by name gets no BeginEditLabel.
             return Calls{"pane.OnObjectAdded(2," + N(id) + ",0,1,0,1)", "pane.BeginEditLabel(2," + N(id) + ")"};
         },
         {{GroupField::Name, QStringLiteral("Document group %1")}, {GroupField::State, QStringLiteral("1")}}},
        {"a named group", [&] { return doc.NewDocumentGroupNamed(QString(70, QLatin1Char('g'))); },
         ObjectKind::DocumentGroups, [](qint32 id) { return Calls{"pane.OnObjectAdded(2," + N(id) + ",0,1,0,1)"}; },
         {{GroupField::Name, QString(63, QLatin1Char('g'))}}},
        {"a rich-text document measured as the control counts",
         [&] { return doc.NewDocument(group, QString(), rtf, QStringLiteral(" talk.mp3 ")); }, ObjectKind::Documents,
         [group](qint32 id) { return Calls{"pane.OnObjectAdded(5," + N(id) + ",0,2," + N(group) + ",1)"}; },
         {{DocumentField::Name, QStringLiteral("Document %1")},
          {DocumentField::Size, QStringLiteral("5")},
          {DocumentField::GroupID, QString::number(group)},
          {DocumentField::MediaFile, QStringLiteral("talk.mp3")},
          {DocumentField::Author, QStringLiteral("Ada")},
          {DocumentField::DocType, QStringLiteral("0")},
          {DocumentField::State, QStringLiteral("0")}}},
        {"an empty document at the end of the top level",
         [&] { return doc.NewTableDocument(0, QStringLiteral("Notes"), QString(), NewDocumentOption::Append, 0, 0); },
         ObjectKind::Documents, [](qint32 id) { return Calls{"pane.OnObjectAdded(5," + N(id) + ",-1,2,0,1)"}; },
         {{DocumentField::Name, QStringLiteral("Notes")}, {DocumentField::DocType, QStringLiteral("0")}}},
        {"a table document",
         [&] { return doc.NewTableDocument(group, QString(), QString(), NewDocumentOption::WithTable, 2, 3); },
         ObjectKind::Documents,
         [group](qint32 id) { return Calls{"pane.OnObjectAdded(5," + N(id) + ",0,2," + N(group) + ",1)"}; },
         {{DocumentField::Name, QStringLiteral("Document %1")}, {DocumentField::DocType, QStringLiteral("3")}}},
        {"a PDF measured in bytes",
         [&] { return doc.NewExternalDocument(0, QStringLiteral(" P "), QByteArray(1234, 'x'), DocumentKind::Pdf); },
         ObjectKind::Documents, [](qint32 id) { return Calls{"pane.OnObjectAdded(5," + N(id) + ",0,2,0,1)"}; },
         {{DocumentField::Name, QStringLiteral("P")},
          {DocumentField::Size, QStringLiteral("1234")},
          {DocumentField::DocType, QStringLiteral("1")}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The removed group still counts. If the first two groups had the keys 1 and 2 and 2 was
        // removed, the next must be 3, although the greatest key left in the store is 1.
        const qint32 highest = std::max(db().GetLastKey(c.topic), c.topic == ObjectKind::DocumentGroups ? gone : 0);
        const qint32 id = c.create();
        EXPECT_EQ(id, highest + 1);
        EXPECT_EQ(log.Take(), c.calls(id));
        // Only values with a placeholder go through arg, since Qt prints a warning when there is
        // nothing to replace.
        for (const auto& [field, value] : c.fields)
            EXPECT_EQ(Value(c.topic, id, field), value.contains(QLatin1String("%1")) ? value.arg(id) : value)
                << "field " << field;
    }
    // The PDF is the last row of the table and the table document the one before it, so its key is
    // one less than the greatest. A new case after them would shift this.
    const qint32 table = db().GetLastKey(ObjectKind::Documents) - 1;
    CTableData data;
    ASSERT_TRUE(data.LoadFromBytes(BlobOf(db(), ObjectKind::Documents, table, DocumentField::Text)));
    EXPECT_EQ(data.GetRowCount(), 2);
    EXPECT_EQ(data.GetColumnCount(), 3);

    // Everything reached the file.
    Reopen();
    // The group made at the start plus the two from the table make three, as the removed one does
    // not come back; four of the cases made documents.
    EXPECT_EQ(db().GetRowCount(ObjectKind::DocumentGroups), 3);
    EXPECT_EQ(db().GetRowCount(ObjectKind::Documents), 4);
}

TEST_F(ObjectsTest, NewObjectsOpenAgainWhereTheyWereAnnounced)
{
    // Each goes where its announcement puts it among the objects of its
    // parent, and the next open announces them in that order.
    const qint32 group = doc.NewDocumentGroupNamed(QStringLiteral("G"));
    const qint32 a = doc.NewDocument(group, QStringLiteral("A"), {}, {});
    const qint32 b = doc.NewDocument(group, QStringLiteral("B"), {}, {});
    const qint32 c = doc.NewTableDocument(group, QStringLiteral("C"), QString(), NewDocumentOption::Append, 0, 0);
    ASSERT_TRUE(doc.DuplicateDocument(a, ObjectKind::Documents, a));
    const qint32 copy = db().GetLastKey(ObjectKind::Documents);
    const qint32 e = doc.NewExternalDocument(group, QStringLiteral("E"), "%PDF", DocumentKind::Pdf);
    const qint32 second = doc.NewDocumentGroupNamed(QStringLiteral("H"));
    CodeRecord record;
    record.name = QStringLiteral("T1");
    const qint32 t1 = doc.NewCode(record);
    record.name = QStringLiteral("T2");
    const qint32 t2 = doc.NewCode(record);
    const qint32 t3 = doc.AddCodeByPath(0, QStringLiteral("T3"), true, nullptr, 0, nullptr, nullptr, 0, -1);
    ASSERT_TRUE(doc.NewCodeSet(QStringLiteral("S")));
    const qint32 set = db().GetLastKey(ObjectKind::CodeSets);
    ASSERT_TRUE(doc.AddCodeSetMember(t1, set, -1));
    const qint32 m1 = db().GetLastKey(ObjectKind::CodeSetMembers);
    ASSERT_TRUE(doc.AddCodeSetMember(t2, set, 0));
    const qint32 m2 = db().GetLastKey(ObjectKind::CodeSetMembers);
    // A refused creation gives 0, and comparing lists with zeros in them would say nothing about
    // the order.
    ASSERT_TRUE(a && b && c && e && second && t1 && t2 && t3);

    // Among numbered documents a new first one is the only row written.
    QMap<qint32, QString> before;
    // Taken before F goes to the front. If that insertion numbered its siblings again, at least
    // one of these values would differ afterwards.
    for (const qint32 document : {a, b, c, copy, e})
        before.insert(document, Value(ObjectKind::Documents, document, DocumentField::Index));
    const qint32 f = doc.NewDocument(group, QStringLiteral("F"), {}, {});
    for (auto it = before.cbegin(); it != before.cend(); ++it)
        EXPECT_EQ(Value(ObjectKind::Documents, it.key(), DocumentField::Index), it.value()) << it.key();

    // Drops the calls of the creations, so that the search below sees only what opening the
    // project announces.
    log.Take();
    Reopen();
    const Calls calls = log.Take();
    const auto announced = [&calls](const std::string& call) {
        return std::find(calls.cbegin(), calls.cend(), call) != calls.cend();
    };
    const auto list = [](std::initializer_list<qint32> ids) {
        std::string text;
        for (const qint32 id : ids)
            text += (text.empty() ? "" : ",") + N(id);
        return "[" + text + "]";
    };
    std::string shown;
    for (const std::string& call : calls)
        shown += call + '\n';
    // Step by step: A; B before it; C at the end because of Append; the copy right after A; E at
    // the front; then F at the front. That gives F, E, B, A, copy, C.
    EXPECT_TRUE(announced("pane.OnObjectsAdded(5," + list({f, e, b, a, copy, c}) + ",2," + N(group) + ")")) << shown;
    EXPECT_TRUE(announced("pane.OnObjectsAdded(2," + list({second, group}) + ",1,0)")) << shown;
    // NewCode puts T2 before T1, while the last argument -1 of AddCodeByPath puts T3 at the end.
    EXPECT_TRUE(announced("pane.OnObjectsAdded(8," + list({t2, t1, t3}) + ",7,0)")) << shown;
    // The first member was added with -1, the second with 0, so the second comes first although
    // its key is greater.
    EXPECT_TRUE(announced("pane.OnObjectsAdded(25," + list({m2, m1}) + ",24," + N(set) + ")")) << shown;
}

// The expected count is not written down but asked of a hidden control loaded with the same RTF,
// so the stored Size is held to the control's own way of counting.
TEST_F(ObjectsTest, TheSizeOfANewDocumentIsTheControlsCharacterCount)
{
    // Hidden link instructions and table marks take positions too.
    const QByteArray rtf = "{\\rtf1\\ansi{\\field{\\*\\fldinst HYPERLINK \"http://a.b\"}{\\fldrslt link}}\\par"
                           "\\trowd\\cellx1000\\cellx2000 x\\cell y\\cell\\row end}";
    const std::unique_ptr<CRichEditCtrlEx> edit = CreateHiddenRichEdit();
    edit->StreamInRtf(&rtf, false);
    const qint32 document = doc.NewDocument(0, QStringLiteral("T"), rtf, QString());
    EXPECT_EQ(Value(ObjectKind::Documents, document, DocumentField::Size), QString::number(edit->GetTextLength()));
    // The visible letters are only nine (link, x, y, end). It is the 22 characters of the
    // HYPERLINK instruction that carry the count past 20, so this shows that hidden text is part
    // of it.
    EXPECT_GT(edit->GetTextLength(), 20);
}

TEST_F(ObjectsTest, ARefusedCreationChangesNothingAndAnnouncesNothing)
{
    const qint32 group = doc.NewDocumentGroupNamed(QStringLiteral("G"));
    const qint32 document = doc.NewDocument(group, QStringLiteral("D"), RtfOf({QStringLiteral("x")}), QString());
    log.Take();
    // Absent parents are refused before anything is written.
    EXPECT_EQ(doc.NewDocument(group + 7, QStringLiteral("D"), {}, QString()), 0);
    EXPECT_EQ(doc.NewTableDocument(group + 7, QStringLiteral("D"), QString(), NewDocumentOption::None, 0, 0), 0);
    EXPECT_FALSE(doc.NewDocumentSetFromGroup(group + 7));
    EXPECT_FALSE(doc.DuplicateDocument(document, ObjectKind::DocumentGroups, group + 7));
    EXPECT_FALSE(doc.DuplicateDocument(document, ObjectKind::DocumentSets, 0));
    EXPECT_FALSE(doc.DuplicateDocument(document + 9, ObjectKind::DocumentGroups, group));
    EXPECT_EQ(log.Take(), Calls{});

    // With inserts into Texts refused, three ways of making a document must each report failure,
    // and the one document made above must remain the only one.
    ExpectRefusedWrite(RefuseInsert("Texts"), [&] {
        EXPECT_EQ(doc.NewDocument(group, QStringLiteral("D2"), RtfOf({QStringLiteral("y")}), QString()), 0);
        EXPECT_EQ(doc.NewExternalDocument(group, QStringLiteral("P"), "%PDF", DocumentKind::Pdf), 0);
        EXPECT_FALSE(doc.DuplicateDocument(document, ObjectKind::Documents, document));
        EXPECT_EQ(db().GetRowCount(ObjectKind::Documents), 1);
    });
    ExpectRefusedWrite(RefuseInsert("Textgroups"), [&] {
        EXPECT_FALSE(doc.NewDocumentGroup());
        EXPECT_EQ(doc.NewDocumentGroupNamed(QStringLiteral("H")), 0);
        EXPECT_EQ(db().GetRowCount(ObjectKind::DocumentGroups), 1);
    });
    // A set whose member cannot be written is not kept either.
    Activate(ObjectKind::Documents, document);
    ExpectRefusedWrite(RefuseInsert("Textlinks"), [&] {
        Activate(ObjectKind::Documents, document);
        EXPECT_FALSE(doc.NewDocumentSet(QStringLiteral("S")));
        // Only the member's insert is refused, not that of the set, so a count of zero means the
        // set was taken back.
        EXPECT_EQ(db().GetRowCount(ObjectKind::DocumentSets), 0);
    });
}

TEST_F(ObjectsTest, ADuplicateStartsWithoutCodingsMemosOrMemo)
{
    const qint32 group = doc.NewDocumentGroupNamed(QStringLiteral("G"));
    const qint32 other = doc.NewDocumentGroupNamed(QStringLiteral("H"));
    const QByteArray rtf = RtfOf({QStringLiteral("text")});
    // Sixty characters leave three of the 63 that a name may have, so even the shortest suffix,
    // such as " (3)" with four, does not fit whole.
    const qint32 source = doc.NewDocument(group, QString(60, QLatin1Char('n')), rtf, QString());
    const qint32 target = doc.NewDocument(other, QStringLiteral("T"), {}, QString());
    AddCoding(source, AddCode(QStringLiteral("C")), 0, 2);
    const qint32 memo = AddMemo({});
    RowBuffer row;
    ASSERT_TRUE(db().ReadRow(ObjectKind::Documents, source, row, false));
    // Set by hand so that the source differs from a fresh document: a copy that took the row over
    // unchanged would show 1 and the memo's key where 0 is expected.
    ASSERT_TRUE(row.SetFieldText(DocumentField::Codes, QStringLiteral("1")));
    ASSERT_TRUE(row.SetFieldText(DocumentField::MemoID, QString::number(memo)));
    row.Release();
    log.Take();

    // With a document as target the copy goes right behind it and into its group, here H, and not
    // into the group of the source.
    ASSERT_TRUE(doc.DuplicateDocument(source, ObjectKind::Documents, target));
    const qint32 copy = db().GetLastKey(ObjectKind::Documents);
    EXPECT_EQ(log.Take(), Calls{"pane.OnObjectAdded(5," + N(copy) + "," + N(target) + ",2," + N(other) + ",1)"});
    // The suffix is added first and the whole then cut: 60 + 4 = 64 units with a one-digit key, so
    // the closing bracket is lost.
    EXPECT_EQ(Value(ObjectKind::Documents, copy, DocumentField::Name),
              CutToUnits(QString(60, QLatin1Char('n')) + QStringLiteral(" (%1)").arg(copy), 63));
    for (const qint32 field : {DocumentField::Codes, DocumentField::Memos, DocumentField::MemoID})
        EXPECT_EQ(Value(ObjectKind::Documents, copy, field), QStringLiteral("0"));
    EXPECT_EQ(Value(ObjectKind::Documents, copy, DocumentField::GroupID), QString::number(other));
    EXPECT_EQ(BlobOf(db(), ObjectKind::Documents, copy, DocumentField::Text), rtf);

    // With a group as target the copy becomes the first of that group, hence the 0 in the call. It
    // takes the key after the first copy.
    ASSERT_TRUE(doc.DuplicateDocument(source, ObjectKind::DocumentGroups, group));
    EXPECT_EQ(log.Take(), Calls{"pane.OnObjectAdded(5," + N(copy + 1) + ",0,2," + N(group) + ",1)"});

    // The copy's name is the source's as it stands, "%1" and all.
    const qint32 percent = doc.NewDocument(group, QStringLiteral("Up 5%1 of %2"), rtf, QString());
    ASSERT_TRUE(doc.DuplicateDocument(percent, ObjectKind::DocumentGroups, group));
    const qint32 percentCopy = db().GetLastKey(ObjectKind::Documents);
    // The expected name is joined with plus signs because arg would fill the %1 that belongs to
    // the name.
    EXPECT_EQ(Value(ObjectKind::Documents, percentCopy, DocumentField::Name),
              QStringLiteral("Up 5%1 of %2 (") + QString::number(percentCopy) + u')');
}

TEST_F(ObjectsTest, ImportsFindDocumentsByTrimmedNamesWithoutCase)
{
    // Stored names end after 63 units, so the group is found by its 70 letters only if the lookup
    // cuts the name it is given in the same way.
    const QString longGroup(70, QLatin1Char('G'));
    const qint32 group = doc.NewDocumentGroupNamed(longGroup);
    const qint32 document = doc.NewDocument(group, QStringLiteral("Interview 1"), {}, QString());
    const qint32 top = doc.NewDocument(0, QStringLiteral("Top"), {}, QString());
    log.Take();
    const struct {
        const char* name;
        QString group;
        QString document;
        bool create;
        // The result and the row are separate answers: when asked to create a document that
        // exists, the call returns false and still hands over the existing row.
        bool result;
        qint32 found;  // -1: a new document
    } cases[] = {
        {"found", longGroup.toLower() + QStringLiteral("  "), QStringLiteral(" interview 1 "), false, true, document},
        {"top level", QString(), QStringLiteral("TOP"), false, true, top},
        {"an existing document is not made twice", longGroup, QStringLiteral("Interview 1"), true, false, document},
        {"missing document", longGroup, QStringLiteral("Interview 2"), false, false, 0},
        {"missing group", QStringLiteral("Other"), QStringLiteral("Interview 1"), false, false, 0},
        {"made in its group", longGroup, QStringLiteral("Interview 2"), true, true, -1},
    };
    // The order of the cases matters: Interview 2 has to be looked up in vain before the last case
    // makes it.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RowBuffer row;
        EXPECT_EQ(doc.FindOrCreateDocument(c.group, c.document, row, c.create), c.result);
        // Read after the call, so that for a new document the greatest key is already its own.
        const qint32 expected = c.found < 0 ? db().GetLastKey(ObjectKind::Documents) : c.found;
        EXPECT_EQ(row.IsEmpty() ? 0 : row.GetKey(), expected);
    }
    EXPECT_EQ(db().GetRowCount(ObjectKind::DocumentGroups), 1);
    const qint32 made = db().GetLastKey(ObjectKind::Documents);
    EXPECT_EQ(doc.GetQueries().IntValue(ObjectKind::Documents, made, DocumentField::GroupID), group);
    // Six lookups and one announcement: finding or failing to find tells the windows nothing. An
    // imported document goes to the end of its group, where NewDocument would put it first.
    EXPECT_EQ(log.Take(), Calls{"pane.OnObjectAdded(5," + N(made) + ",-1,2," + N(group) + ",1)"});

    // Names of new groups are stored trimmed.
    RowBuffer row;
    ASSERT_TRUE(doc.FindOrCreateDocument(QStringLiteral(" New "), QStringLiteral("D"), row, true));
    const qint32 newGroup = db().GetLastKey(ObjectKind::DocumentGroups);
    EXPECT_EQ(Value(ObjectKind::DocumentGroups, newGroup, GroupField::Name), QStringLiteral("New"));
    // The group comes first because the document names it as its parent. Its last argument is 0
    // here, while NewDocumentGroupNamed announces with 1.
    EXPECT_EQ(log.Take(), (Calls{"pane.OnObjectAdded(2," + N(newGroup) + ",0,1,0,0)",
                                 "pane.OnObjectAdded(5," + N(row.GetKey()) + ",-1,2," + N(newGroup) + ",1)"}));
}

TEST_F(ObjectsTest, SetsTakeTheActivatedDocumentsAndRefuseASecondMembership)
{
    const qint32 group = doc.NewDocumentGroupNamed(QStringLiteral("G"));
    const qint32 a = doc.NewDocument(group, QStringLiteral("A"), {}, QString());
    const qint32 b = doc.NewDocument(0, QStringLiteral("B"), {}, QString());
    const qint32 c = doc.NewDocument(group, QStringLiteral("C"), {}, QString());
    // Activated in the reverse of the expected order of members, so the test would fail if the set
    // followed the order of activation. B stays inactive and must not become a member.
    Activate(ObjectKind::Documents, c);
    Activate(ObjectKind::Documents, a);
    log.Take();

    ASSERT_TRUE(doc.NewDocumentSet(QString()));
    const qint32 set = db().GetLastKey(ObjectKind::DocumentSets);
    // Both members are written in one go and have neighbouring keys, so last - 1 is the first of
    // them.
    const qint32 last = db().GetLastKey(ObjectKind::DocumentSetMembers);
    EXPECT_EQ(Value(ObjectKind::DocumentSets, set, GroupField::Name), QStringLiteral("Set %1").arg(set));
    // Store order: a before c.
    EXPECT_EQ(log.Take(), (Calls{"pane.OnObjectAdded(4," + N(set) + ",0,3,0,1)",
                                 "pane.OnObjectsAdded(6,[" + N(last - 1) + "," + N(last) + "],4," + N(set) + ")",
                                 "pane.OnObjectChanged(4," + N(set) + ")", "owner.OnObjectChanged(4," + N(set) + ")",
                                 "pane.OnObjectChanged(3,0)", "owner.OnObjectChanged(3,0)"}));
    EXPECT_EQ(db().GetIntValue(ObjectKind::DocumentSetMembers, last - 1, SetMemberField::ObjectID), a);
    EXPECT_EQ(db().GetIntValue(ObjectKind::DocumentSetMembers, last, SetMemberField::ObjectID), c);

    EXPECT_FALSE(doc.AddDocumentSetMember(a, set, 0));       // already a member
    EXPECT_FALSE(doc.AddDocumentSetMember(b + 10, set, 0));  // no such document
    EXPECT_FALSE(doc.AddDocumentSetMember(b, set + 1, 0));   // no such set
    EXPECT_EQ(log.Take(), Calls{});
    ASSERT_TRUE(doc.AddDocumentSetMember(b, set, -1));
    EXPECT_EQ(log.Take(), (Calls{"pane.OnObjectAdded(6," + N(last + 1) + ",-1,4," + N(set) + ",1)",
                                 "pane.OnObjectChanged(4," + N(set) + ")", "owner.OnObjectChanged(4," + N(set) + ")",
                                 "pane.OnObjectChanged(3,0)", "owner.OnObjectChanged(3,0)"}));

    // G holds A and C but not B, which lies at the top level, so the new set has two members. That
    // A and C are in the first set already does not matter, as membership is unique only within a
    // set.
    ASSERT_TRUE(doc.NewDocumentSetFromGroup(group));
    const qint32 fromGroup = db().GetLastKey(ObjectKind::DocumentSets);
    QList<qint32> members;
    db().FindKeysByParent(ObjectKind::DocumentSetMembers, ObjectKind::DocumentSets, fromGroup, members);
    EXPECT_EQ(members.size(), 2);

    // Without activated documents the set is empty and still announced.
    doc.DeleteContents();
    Reopen();
    log.Take();
    ASSERT_TRUE(doc.NewDocumentSet(QStringLiteral("Empty")));
    const qint32 empty = db().GetLastKey(ObjectKind::DocumentSets);
    // The first call announces the set, the second its members. The second comes even with an
    // empty list.
    EXPECT_EQ(log.Take().at(1), "pane.OnObjectsAdded(6,[],4," + N(empty) + ")");

    // Opening a set member opens its document.
    ASSERT_TRUE(doc.OpenSetMemberDocument(last, OpenMode::NewTab));
    EXPECT_EQ(doc.GetShownDocument(), c);
    EXPECT_FALSE(doc.OpenSetMemberDocument(last + 100, OpenMode::NewTab));
}

TEST_F(ObjectsTest, OpeningAListMakesTheFirstCurrentAndOnlyItCarriesTheMark)
{
    const qint32 a = doc.NewDocument(0, QStringLiteral("A"), {}, QString());
    const qint32 b = doc.NewDocument(0, QStringLiteral("B"), {}, QString());
    const qint32 c = doc.NewDocument(0, QStringLiteral("C"), {}, QString());
    // B is open beforehand, so the mark has to be taken from it and given to A; with nothing open
    // the test would not show that it moves.
    ASSERT_TRUE(doc.SetOpenDocument(b, OpenMode::NewTab));
    log.Take();
    doc.OpenDocuments({a, b, c}, true);
    EXPECT_EQ(doc.GetShownDocument(), a);
    const Calls calls = log.Take();
    EXPECT_EQ(calls.front(), "pane.OnObjectDeleted(27,0)");
    // The mode tells the documents apart: the first of the list is shown with 1 and the others
    // with 2, each exactly once.
    const auto shown = [&calls](qint32 id, int mode) {
        return std::count(calls.begin(), calls.end(), "pane.ShowDocument(5," + N(id) + "," + N(mode) + ")");
    };
    EXPECT_EQ(shown(c, 2), 1);
    EXPECT_EQ(shown(b, 2), 1);
    EXPECT_EQ(shown(a, 1), 1);
    for (const qint32 document : {a, b, c})
        EXPECT_EQ(Value(ObjectKind::Documents, document, DocumentField::State),
                  document == a ? QStringLiteral("2") : QStringLiteral("0"));
    // The document shown after opening comes from the stored State, so this also shows that the
    // mark was written to the file.
    Reopen();
    EXPECT_EQ(doc.GetShownDocument(), a);
    log.Take();
    // An empty list does nothing, although A is open: no tab is closed and no window is told.
    doc.OpenDocuments({}, true);
    EXPECT_EQ(log.Take(), Calls{});
}

TEST_F(ObjectsTest, DocumentQueriesAnswerZeroForAbsentDocuments)
{
    const qint32 group = doc.NewDocumentGroupNamed(QStringLiteral("G"));
    const qint32 document = doc.NewDocument(group, QStringLiteral("A"), {}, QString());
    RowBuffer row;
    ASSERT_TRUE(db().ReadRow(ObjectKind::Documents, document, row, false));
    ASSERT_TRUE(row.SetFieldText(DocumentField::ExtLink2, QStringLiteral("http://x")));
    // A number that no default would give, so that finding 7 in index proves it was read from this
    // row.
    ASSERT_TRUE(row.SetFieldText(DocumentField::Index, QStringLiteral("7")));
    row.Release();
    qint32 index = -1;
    // False here means not activated, and index is filled all the same. For an absent document the
    // result is also false but index keeps its -1, so a caller can tell the two apart.
    EXPECT_FALSE(doc.GetActivation().IsDocumentActivated(document, &index));
    EXPECT_EQ(index, 7);
    Activate(ObjectKind::Documents, document);
    EXPECT_TRUE(doc.GetActivation().IsDocumentActivated(document, &index));
    index = -1;
    EXPECT_FALSE(doc.GetActivation().IsDocumentActivated(document + 1, &index));
    EXPECT_EQ(index, -1);  // an absent document has no Index to give
    EXPECT_EQ(doc.GetQueries().IntValue(ObjectKind::Documents, document, DocumentField::GroupID), group);
    EXPECT_EQ(doc.GetQueries().IntValue(ObjectKind::Documents, document + 1, DocumentField::GroupID), 0);
    // The text shows whether an argument was written: on success the empty first link replaces it,
    // on failure it stays.
    QString one = QStringLiteral("kept"), two, three;
    EXPECT_TRUE(doc.GetDocumentSourceInfo(document, one, two, three));
    EXPECT_EQ(one, QString());
    EXPECT_EQ(two, QStringLiteral("http://x"));
    one = QStringLiteral("kept");
    EXPECT_FALSE(doc.GetDocumentSourceInfo(document + 1, one, two, three));
    EXPECT_EQ(one, QStringLiteral("kept"));
}
