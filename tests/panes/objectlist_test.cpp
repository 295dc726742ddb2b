#include "panes/objectlistctrl.h"

#include "common/testutil.h"
#include "document/objectlistregistry.h"
#include "document/storeaccess.h"
#include "listfixture.h"
#include "panes/listheaderctrl.h"
#include "panes/listids.h"
#include "platform/profile/privateprofile.h"
#include "store/topicdatabase.h"
#include "ui/inplaceedit.h"
#include "ui/listsearchpopup.h"

#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QScrollBar>
#include <QTest>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <limits>

using listtest::ListTest;
using testing::ElementsAre;
using testing::UnorderedElementsAre;

namespace {

/// The order the document's own row comparison gives, as the sort request
/// would answer it.
QList<qint32> OracleOrder(CKorDoc& doc, qint32 topic, qint32 fieldId, QList<qint32> keys, bool ascending)
{
    std::sort(keys.begin(), keys.end(), [&](qint32 a, qint32 b) {
        const int c = doc.CompareRowField(topic, fieldId, a, b);
        return ascending ? c < 0 : c > 0;
    });
    return keys;
}

/// Types the keys into the widget one by one, letters beyond ASCII too; a
/// character of two units comes in one key, as a keyboard sends it.
void TypeKeys(QWidget* widget, const QString& keys)
{
    for (qsizetype i = 0; i < keys.size();) {
        const qsizetype units = keys.at(i).isHighSurrogate() && i + 1 < keys.size() ? 2 : 1;
        const QString text = keys.mid(i, units);
        const auto key = Qt::Key(units == 1 ? keys.at(i).toUpper().unicode() : int(Qt::Key_unknown));
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
        QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, text);
        QApplication::sendEvent(widget, &press);
        QApplication::sendEvent(widget, &release);
        i += units;
    }
}

/// Where the keyboard sends a key: the focus of an open popup, else the
/// focus widget.
QWidget* KeyboardFocus()
{
    if (QWidget* popup = QApplication::activePopupWidget())
        return popup->focusWidget() ? popup->focusWidget() : popup;
    return QApplication::focusWidget();
}

/// The writes of cell values in the owner's log.
QStringList CellWrites(testutil::DocumentOwner& owner)
{
    QStringList writes;
    for (const QString& entry : owner.Take())
        if (entry.startsWith(QLatin1String("set(")))
            writes.append(entry);
    return writes;
}

/// Runs queued calls and the deletions they asked for.
void Settle()
{
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

}  // namespace

TEST_F(ListTest, CodingsListShowsEveryCodingWithReferencesAndCount)
{
    ObjectListWindow* window = Open(ObjectKind::Codings);
    ObjectListCtrl* list = window->List1();
    EXPECT_EQ(list->RowCount(), 6);
    EXPECT_TRUE(window->PreviewShown());
    EXPECT_EQ(window->CountText(), "6 codings in 0 documents of 0 groups    ");
    window->SetCodingsCounts(3, 1);
    EXPECT_EQ(window->CountText(), "6 codings in 3 documents of 1 groups    ");

    const int row = int(list->Model()->RowOfKey(codings[2]));
    EXPECT_EQ(Text(list, row, CodingField::Document), "Interview Bert");
    EXPECT_EQ(Text(list, row, CodingField::Code), "bankrupt");
    EXPECT_EQ(Text(list, row, CodingField::Weight), "100");
    EXPECT_EQ(Text(list, row, CodingField::Comment), "Äpfel");
    // Without stored state the comment stands first, after the pinned colour column.
    const int colour = list->DisplayedColumns().value(0);
    EXPECT_TRUE(list->Columns().at(colour).IsColourColumn());
    EXPECT_EQ(list->DisplayedColumns().value(1), list->ColumnOfField(CodingField::Comment));
    EXPECT_EQ(list->horizontalHeader()->sectionSize(colour), ListLimit::ColourColumnWidth);
}

// Each kind of column sorts as the document compares its rows: integers,
// texts (collated, empty last), references by what they show, dates; a
// second click descends.
TEST_F(ListTest, SortingByEachColumnKindFollowsTheDocumentsComparison)
{
    ObjectListCtrl* list = Open(ObjectKind::Codings)->List1();
    const int requestsBefore = listOwner.requests;
    for (const qint32 field : {qint32(CodingField::Weight), qint32(CodingField::Comment),
                               qint32(CodingField::Document), qint32(CodingField::Code), qint32(CodingField::Date)}) {
        ClickHeader(list, field);
        EXPECT_EQ(list->SortColumn(), list->ColumnOfField(field));
        EXPECT_TRUE(list->Ascending());
        EXPECT_EQ(Rows(list), OracleOrder(doc, ObjectKind::Codings, field, codings, true)) << "field " << field;
        ClickHeader(list, field);
        EXPECT_FALSE(list->Ascending());
        EXPECT_EQ(Rows(list), OracleOrder(doc, ObjectKind::Codings, field, codings, false)) << "field " << field;
    }
    // Texts: case ignored, empty comments after all others.
    ClickHeader(list, CodingField::Comment);
    QStringList comments;
    for (int row = 0; row < list->RowCount(); ++row)
        comments.append(Text(list, row, CodingField::Comment));
    EXPECT_EQ(comments.indexOf("apple"), 0);
    EXPECT_LT(comments.indexOf("banana"), comments.indexOf("zebra"));
    EXPECT_THAT(comments.mid(4), ElementsAre("", ""));
    // Each row's key is read once per sort, never once per comparison.
    EXPECT_LT(listOwner.requests - requestsBefore, 200);
}

// Before 30.12.1899 a day counts back and its time forward: the list sorts
// dates as points in time (order worked out by hand).
TEST_F(ListTest, DatesBeforeDayZeroSortAsPointsInTime)
{
    const char* const dates[] = {"1848-03-18T10:00:00", "1848-03-18T08:00:00", "1848-03-18T09:00:00",
                                 "1848-03-17T23:00:00", "1848-03-19T00:30:00", "1900-01-01T00:00:00"};
    for (size_t i = 0; i < std::size(dates); ++i) {
        RowBuffer row;
        ASSERT_TRUE(db().ReadRow(ObjectKind::Codings, codings[qsizetype(i)], row, false));
        ASSERT_TRUE(row.SetFieldText(CodingField::Date, QString::fromLatin1(dates[i])));
    }
    ObjectListCtrl* list = Open(ObjectKind::Codings)->List1();
    ClickHeader(list, CodingField::Date);
    ASSERT_TRUE(list->Ascending());
    const QList<qint32> expected = {codings[3], codings[1], codings[2], codings[0], codings[4], codings[5]};
    EXPECT_EQ(Rows(list), expected);
    EXPECT_EQ(OracleOrder(doc, ObjectKind::Codings, CodingField::Date, codings, true), expected);
}

// A variable that holds no value (a number never given, NaN, a date that
// is null or day 0) sorts as the document compares it: after every value
// ascending, before them descending, ties by key. A built-in date of day 0
// is a day like any other.
TEST_F(ListTest, VariablesWithoutAValueSortAfterTheValuesAsTheDocumentComparesThem)
{
    docs.append(AddDocument(group, QStringLiteral("Zoe"), doctest::RtfOf({"late"})));
    struct Case {
        const char* name;
        qint32 type;
        std::function<void(FieldValue&)> values[4];   // one for each document
        QList<int> ascending;                          // the documents' order
    };
    const auto text = [](const char* given) { return [given](FieldValue& value) { value.Parse(QLatin1String(given)); }; };
    const auto none = [](FieldValue& value) { value.SetMissing(); };
    const auto dayZero = [](FieldValue& value) { value.SetDate({0, DateStatus::Valid}); };
    const auto nan = [](FieldValue& value) { value.SetReal(std::numeric_limits<double>::quiet_NaN()); };
    const Case cases[] = {
        {"integer", FieldType::Integer, {text("5"), none, text("0"), text("-3")}, {3, 2, 0, 1}},
        {"real", FieldType::Real, {text("2.5"), nan, text("0"), text("-1.5")}, {3, 2, 0, 1}},
        {"real never given", FieldType::Real, {none, text("1"), none, text("0.5")}, {3, 1, 0, 2}},
        {"date", FieldType::DateTime, {text("2021-03-04"), none, dayZero, text("1999-01-01")}, {3, 0, 1, 2}},
        {"dates of day 0 and one given", FieldType::DateTime, {dayZero, text("1950-06-01"), dayZero, none}, {1, 0, 2, 3}},
    };
    QList<qint32> fields;
    for (const Case& c : cases) {
        FieldDescriptor field;
        field.Name = QString::fromLatin1(c.name);
        field.Type = c.type;
        field.State = FieldState::UserVariable;
        ASSERT_TRUE(db().AddField(ObjectKind::Documents, field));
        fields.append(field.ID);
        for (int i = 0; i < 4; ++i) {
            RowBuffer row;
            FieldValue value;
            ASSERT_TRUE(db().ReadRow(ObjectKind::Documents, docs[i], row, false) && row.GetFieldValue(field.ID, value));
            c.values[i](value);
            ASSERT_TRUE(row.WriteBack());
        }
    }
    ObjectListCtrl* list = Open(ObjectKind::Documents, false, QSize(1200, 320))->List1();
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.name);
        const qint32 field = fields.at(qsizetype(i));
        QList<qint32> ascending;
        for (const int d : c.ascending)
            ascending.append(docs[d]);
        QList<qint32> descending(ascending.crbegin(), ascending.crend());
        list->ClearSort();
        ClickHeader(list, field);
        ASSERT_TRUE(list->Ascending());
        EXPECT_EQ(Rows(list), ascending);
        EXPECT_EQ(Rows(list), OracleOrder(doc, ObjectKind::Documents, field, docs, true));
        ClickHeader(list, field);
        ASSERT_FALSE(list->Ascending());
        EXPECT_EQ(Rows(list), descending);
        EXPECT_EQ(Rows(list), OracleOrder(doc, ObjectKind::Documents, field, docs, false));
    }
    // A built-in date of day 0 is the earliest day, as the document has it.
    RowBuffer row;
    FieldValue date;
    ASSERT_TRUE(db().ReadRow(ObjectKind::Codings, codings[2], row, false) && row.GetFieldValue(CodingField::Date, date));
    date.SetDate({0, DateStatus::Valid});
    ASSERT_TRUE(row.WriteBack());
    ObjectListCtrl* codingsList = Open(ObjectKind::Codings)->List1();
    ClickHeader(codingsList, CodingField::Date);
    ASSERT_TRUE(codingsList->Ascending());
    EXPECT_EQ(codingsList->KeyAt(0), codings[2]);
    EXPECT_EQ(Rows(codingsList), OracleOrder(doc, ObjectKind::Codings, CodingField::Date, codings, true));
}

TEST_F(ListTest, RowsAddedFromOutsideComeFirstAndLeaveTheListUnsorted)
{
    ObjectListWindow* window = Open(ObjectKind::Codings);
    ObjectListCtrl* list = window->List1();
    ClickHeader(list, CodingField::Weight);
    const qint32 added = AddCoding(docs[0], codes[3], 9, 12, {{CodingField::Weight, 60}});
    doc.GetRegistry().NotifyAdded(ObjectKind::Codings, added, -1, ObjectKind::Codes, codes[3], false);
    EXPECT_EQ(list->KeyAt(0), added);
    EXPECT_EQ(list->SortColumn(), -1);
    EXPECT_EQ(window->CountText().left(1), "7");
    // The same object announced again, alone or among others, adds no row.
    doc.GetRegistry().NotifyAdded(ObjectKind::Codings, added, -1, ObjectKind::Codes, codes[3], false);
    doc.GetRegistry().NotifyAddedMany(ObjectKind::Codings, {quint32(added), quint32(codings[0])}, 0, 0);
    EXPECT_EQ(list->RowCount(), 7);
    // Result rows of a retrieval run are no list's business.
    doc.GetRegistry().NotifyAddedMany(ObjectKind::Codings, {999}, ObjectKind::Codings, -1);
    EXPECT_FALSE(list->HasRow(999));
    // Deleted and changed objects.
    doc.GetRegistry().NotifyDeleted(ObjectKind::Codings, codings[1]);
    EXPECT_FALSE(list->HasRow(codings[1]));
    EXPECT_EQ(window->CountText().left(1), "6");
    doc.GetRegistry().NotifyDeleted(ObjectKind::Memos, codings[2]);   // another topic
    EXPECT_TRUE(list->HasRow(codings[2]));
}

TEST_F(ListTest, ListOfOneCodeTakesOnlyCodingsOfThatCode)
{
    QList<qint32> fieldIds;
    db().GetFieldIds(ObjectKind::Codings, fieldIds, true);
    ObjectListCtrl list(&listOwner, ListControl::List1);
    list.Init(ObjectKind::Codings, ObjectKind::Codes, codes[0], fieldIds, {codings[0], codings[4]});
    list.Setup(MakeColor(255, 224, 180), true);
    PaneListener listener;
    listener.SetHost(&list);
    doc.GetRegistry().Register(&listener);
    const qint32 other = AddCoding(docs[1], codes[1], 1, 2);
    const qint32 mine = AddCoding(docs[1], codes[0], 1, 2);
    doc.GetRegistry().NotifyAdded(ObjectKind::Codings, other, -1, ObjectKind::Codes, codes[1], false);
    doc.GetRegistry().NotifyAdded(ObjectKind::Codings, mine, -1, ObjectKind::Codes, codes[0], false);
    EXPECT_THAT(Rows(&list), ElementsAre(mine, codings[0], codings[4]));
    // A selection broadcast selects that row alone; an unknown key changes nothing.
    doc.GetRegistry().SelectObject(ObjectKind::Codings, codings[4], 0);
    EXPECT_EQ(list.GetSelectedItemData(), codings[4]);
    doc.GetRegistry().SelectObject(ObjectKind::Codings, codings[3], 0);
    EXPECT_EQ(list.GetSelectedItemData(), codings[4]);
    doc.GetRegistry().SelectObject(ObjectKind::Memos, memos[0], 0);
    EXPECT_EQ(list.GetSelectedItemData(), codings[4]);
    listener.LeaveRegistry();
}

// The search of a column: "*" finds the rest anywhere, otherwise a cell must
// begin with the text; case never matters and empty cells never match.
TEST_F(ListTest, FindingRowsByColumnText)
{
    ObjectListCtrl* list = Open(ObjectKind::Codes)->List1();
    const int name = list->ColumnOfField(CodeField::Name);
    const auto names = [&](const QString& text) {
        QStringList found;
        for (int row = list->FindRow(0, name, text); row >= 0; row = list->FindRow(row + 1, name, text))
            found.append(Text(list, row, CodeField::Name));
        return found;
    };
    EXPECT_THAT(names("*bank"), UnorderedElementsAre("Bank", "bankrupt", "Databank"));
    EXPECT_THAT(names("Bank"), UnorderedElementsAre("Bank", "bankrupt"));
    EXPECT_THAT(names("*"), UnorderedElementsAre("Ärger", "Bank", "bankrupt", "Databank"));
    EXPECT_TRUE(names("").isEmpty());
    EXPECT_EQ(list->FindRow(-5, name, "Bank"), list->FindRow(0, name, "Bank"));

    // Find and select: every match selected and brought to the top, unsorted.
    ClickHeader(list, CodeField::Name);
    EXPECT_EQ(list->SelectMatches(name, "*bank"), 3);
    EXPECT_EQ(list->SortColumn(), -1);
    QList<qint32> selected;
    list->GetSelection(selected);
    EXPECT_EQ(selected.size(), 3);
    for (int row = 0; row < 3; ++row)
        EXPECT_TRUE(selected.contains(list->KeyAt(row)));
    EXPECT_EQ(list->KeyAt(3), codes[3]);
}

// A key typed on a row (in a cell that takes no text) selects the first
// row from the current one on (after it for a new text), going round, whose
// cell in the current column starts with what was typed, without regard to
// case: the rows in the order they stand, as the list opens or sorted.
TEST_F(ListTest, TypedKeysSelectTheNextRowWhoseCellInTheCurrentColumnStartsWithThem)
{
    const int interval = QApplication::keyboardInputInterval();
    // The keys of one text, however slow the machine.
    QApplication::setKeyboardInputInterval(std::numeric_limits<int>::max() / 2);
    ObjectListCtrl* list = Open(ObjectKind::Codings)->List1();
    const qint32 code = CodingField::Code;
    const qint32 document = CodingField::Document;
    struct Case {
        qint32 field;   // of the current cell
        int from;
        const char* keys;
        int row;        // current after the keys
        const char* text;
    };
    const auto walk = [&](std::initializer_list<Case> cases) {
        for (const Case& c : cases) {
            list->setCurrentIndex(Cell(list, c.from, c.field));
            list->setFocus();
            list->keyboardSearch({});   // the next key starts a new text
            TypeKeys(list, QString::fromUtf8(c.keys));
            const QModelIndex current = list->currentIndex();
            EXPECT_EQ(current.row(), c.row) << c.keys << " from " << c.from;
            EXPECT_EQ(current.column(), list->ColumnOfField(c.field)) << c.keys;
            EXPECT_EQ(Text(list, current.row(), c.field), QString::fromUtf8(c.text)) << c.keys;
            EXPECT_EQ(list->CellEditor(), nullptr) << c.keys;
            EXPECT_EQ(list->selectionModel()->selectedRows().size(), 1) << c.keys;
        }
    };

    // As opened, unsorted: codes Bank, Databank, bankrupt, Ärger, Bank,
    // bankrupt; documents Anna, Anna, Bert, Bert, Zeitung, Zeitung.
    ASSERT_EQ(list->SortColumn(), -1);
    ASSERT_EQ(Rows(list), codings);
    walk({
        {code, 0, "b", 2, "bankrupt"},
        {code, 2, "b", 4, "Bank"},
        {code, 5, "b", 0, "Bank"},   // going round
        {code, 0, "D", 1, "Databank"},
        {code, 1, "d", 1, "Databank"},   // ... to the current row
        {code, 0, "BANKR", 2, "bankrupt"},
        {code, 4, "ä", 3, "Ärger"},
        {code, 0, "bankx", 2, "bankrupt"},   // "bankx" starts no row: the row of "bank" stays
        {code, 3, "q", 3, "Ärger"},
        {document, 0, "i", 1, "Interview Anna"},
        {document, 1, "interview", 2, "Interview Bert"},
        {document, 1, "z", 4, "Zeitung"},
    });

    // Sorted by the document descending (ties by key, descending too).
    ClickHeader(list, document);
    ClickHeader(list, document);
    ASSERT_FALSE(list->Ascending());
    ASSERT_EQ(Rows(list), QList<qint32>({codings[5], codings[4], codings[3], codings[2], codings[1], codings[0]}));
    walk({
        {code, 0, "b", 1, "Bank"},
        {code, 1, "bankr", 3, "bankrupt"},
        {code, 3, "b", 5, "Bank"},
        {code, 5, "d", 4, "Databank"},
        {document, 0, "i", 2, "Interview Bert"},
        {document, 4, "z", 0, "Zeitung"},
        {document, 3, "i", 4, "Interview Anna"},
    });

    // A key after a change of the rows: sorted no more, a coding gone, a
    // code renamed.
    list->ClearSort();
    doc.GetRegistry().NotifyDeleted(ObjectKind::Codings, codings[4]);
    ASSERT_EQ(list->RowCount(), 5);
    const int bert = list->Model()->RowOfKey(codings[2]);
    walk({{code, list->Model()->RowOfKey(codings[1]), "b", list->Model()->RowOfKey(codings[0]), "Bank"}});
    ListNotifyInfo rename;
    rename.query = false;
    rename.topic = ObjectKind::Codes;
    rename.itemId = codes[1];
    rename.mask = ListNotifyMask::Name;
    rename.name = QStringLiteral("Bistro");
    listOwner.Request(rename);
    ASSERT_EQ(doctest::ValueOf(db(), ObjectKind::Codes, codes[1], CodeField::Name), "Bistro");
    const int bistro = list->Model()->RowOfKey(codings[1]);
    walk({{code, bert, "bi", bistro, "Bistro"}, {code, bert, "da", bert, "bankrupt"}});

    // Keys typed quickly make one text; after a pause a new one starts.
    list->setCurrentIndex(Cell(list, 0, document));
    list->keyboardSearch({});
    QTest::keyClicks(list, "intx");   // "int" finds the next row, "intx" none: it stays
    EXPECT_EQ(list->currentIndex().row(), 1);
    EXPECT_EQ(Text(list, 1, document), "Interview Bert");
    list->keyboardSearch({});
    QTest::keyClicks(list, "Z");
    EXPECT_EQ(Text(list, list->currentIndex().row(), document), "Zeitung");

    QApplication::setKeyboardInputInterval(interval);
}

// The texts keys look for are read once and then follow the rows: a
// refresh that changes no text (a referenced code told again with the same
// name, a count), a sort, a key in a sorted list read nothing again; a row
// told changed is read again alone.
TEST_F(ListTest, AKeyAfterARefreshReadsOnlyTheTextsThatChanged)
{
    const int interval = QApplication::keyboardInputInterval();
    QApplication::setKeyboardInputInterval(std::numeric_limits<int>::max() / 2);
    ObjectListCtrl* list = Open(ObjectKind::Codings)->List1();
    const auto type = [&](const char* keys) {
        list->setCurrentIndex(Cell(list, 0, CodingField::Code));
        list->setFocus();
        list->keyboardSearch({});
        TypeKeys(list, QString::fromUtf8(keys));
        QCoreApplication::processEvents();
        return Text(list, list->currentIndex().row(), CodingField::Code);
    };
    quint64 before = list->TypedReads();
    EXPECT_EQ(type("ä"), "Ärger");
    EXPECT_LE(list->TypedReads() - before, quint64(list->RowCount()));

    before = list->TypedReads();
    for (const qint32 code : codes)
        doc.NotifyChanged(ObjectKind::Codes, code);   // as a refresh of the counts tells them
    QCoreApplication::processEvents();
    EXPECT_EQ(type("data"), "Databank");
    EXPECT_EQ(type("zz"), "Bank");
    EXPECT_EQ(list->TypedReads(), before);

    ClickHeader(list, CodingField::Document);
    ClickHeader(list, CodingField::Code);
    EXPECT_EQ(type("ä"), "Ärger");
    EXPECT_EQ(list->TypedReads(), before);

    // The current cell passing through another column and back (as the
    // focus gives the first cell) finds the code column's texts again.
    list->setCurrentIndex(Cell(list, 0, CodingField::Document));
    EXPECT_EQ(type("ä"), "Ärger");
    EXPECT_EQ(list->TypedReads(), before);

    before = list->TypedReads();
    doc.NotifyChanged(ObjectKind::Codings, codings[3]);
    EXPECT_EQ(type("d"), "Databank");
    EXPECT_EQ(list->TypedReads(), before + 1);

    QApplication::setKeyboardInputInterval(interval);
}

// A cell edited in place reaches the texts the list keeps for typing to
// jump and the next sort: the new text is found, the old one no longer,
// and a sort puts the row where its new text belongs.
TEST_F(ListTest, AnEditedCellIsFoundByItsNewTextAndSortsByIt)
{
    const int interval = QApplication::keyboardInputInterval();
    QApplication::setKeyboardInputInterval(std::numeric_limits<int>::max() / 2);
    ObjectListCtrl* list = Open(ObjectKind::Codings)->List1();
    ClickHeader(list, CodingField::Comment);
    ASSERT_TRUE(list->Ascending());
    const int comment = list->ColumnOfField(CodingField::Comment);
    const bool categorial = list->CategorialCombo();
    // Keys look in the comment column: with editing off they find, not edit.
    const auto typeOn = [&](int row, const char* typed) {
        list->SetEditing(false, categorial);
        list->setCurrentIndex(list->model()->index(row, comment));
        list->setFocus();
        list->keyboardSearch({});
        QTest::keyClicks(list, typed);
        list->SetEditing(true, categorial);
        return list->KeyAt(list->currentIndex().row());
    };
    // The texts of the sort are in use before the edit.
    EXPECT_EQ(typeOn(0, "ze"), codings[0]);

    DoubleClick(list, Cell(list, list->Model()->RowOfKey(codings[0]), CodingField::Comment));
    QLineEdit* editor = EditorLine(list);
    ASSERT_TRUE(editor);
    editor->selectAll();
    QTest::keyClicks(editor, "abacus");
    QTest::keyClick(editor, Qt::Key_Return);
    if (list->HasCellEditor())
        QTest::keyClick(EditorLine(list), Qt::Key_Escape);
    QCoreApplication::processEvents();
    ASSERT_EQ(doctest::ValueOf(db(), ObjectKind::Codings, codings[0], CodingField::Comment), "abacus");

    const int last = list->RowCount() - 1;
    EXPECT_EQ(typeOn(last, "ab"), codings[0]);
    // "ze" starts no row now: the row typed on stays.
    EXPECT_EQ(typeOn(last, "ze"), list->KeyAt(last));

    ClickHeader(list, CodingField::Comment);
    ASSERT_FALSE(list->Ascending());
    EXPECT_EQ(Rows(list), OracleOrder(doc, ObjectKind::Codings, CodingField::Comment, codings, false));
    ClickHeader(list, CodingField::Comment);
    ASSERT_TRUE(list->Ascending());
    EXPECT_EQ(list->KeyAt(0), codings[0]);
    EXPECT_EQ(Rows(list), OracleOrder(doc, ObjectKind::Codings, CodingField::Comment, codings, true));
    EXPECT_EQ(typeOn(last, "ab"), codings[0]);

    QApplication::setKeyboardInputInterval(interval);
}

TEST_F(ListTest, SearchPopupFindsAsTheUserTypes)
{
    ObjectListCtrl* list = Open(ObjectKind::Codes)->List1();
    const int name = list->ColumnOfField(CodeField::Name);
    list->OnHeaderFilterClick(name);
    ListSearchPopup* popup = list->SearchPopup();
    ASSERT_TRUE(popup);
    EXPECT_EQ(list->SortColumn(), name);
    QTest::keyClicks(popup->Combo()->lineEdit(), "data");
    EXPECT_EQ(list->GetSelectedItemData(), codes[1]);
    QTest::keyClick(popup->Combo()->lineEdit(), Qt::Key_Escape);
    EXPECT_TRUE(ListSearchPopup::History().contains("data"));
}

// In-place editing: a changed comment is written to the project; a weight
// outside 0 to 100 is refused and leaves the project file as it was.
TEST_F(ListTest, CellsEditInPlaceAndRefusedValuesChangeNothing)
{
    ObjectListCtrl* list = Open(ObjectKind::Codings)->List1();
    const int row = list->Model()->RowOfKey(codings[0]);
    DoubleClick(list, Cell(list, row, CodingField::Comment));
    QLineEdit* editor = EditorLine(list);
    ASSERT_TRUE(editor);
    EXPECT_EQ(editor->text(), "zebra");
    editor->selectAll();
    QTest::keyClicks(editor, "  zebra crossing ");
    QTest::keyClick(editor, Qt::Key_Return);
    EXPECT_EQ(doctest::ValueOf(db(), ObjectKind::Codings, codings[0], CodingField::Comment), "zebra crossing");
    // Enter moved the editor to the next row of the same column.
    ASSERT_TRUE(list->CellEditor());
    QTest::keyClick(EditorLine(list), Qt::Key_Escape);
    QCoreApplication::processEvents();
    EXPECT_FALSE(list->HasCellEditor());

    const QByteArray fileBefore = testutil::ReadFile(path);
    const QByteArray walBefore = testutil::ReadFile(path + "-wal");
    DoubleClick(list, Cell(list, row, CodingField::Weight));
    editor = EditorLine(list);
    ASSERT_TRUE(editor);
    editor->selectAll();
    QTest::keyClicks(editor, "150");
    QTest::keyClick(editor, Qt::Key_Tab);   // commits and moves on to the next editable column
    EXPECT_EQ(doctest::ValueOf(db(), ObjectKind::Codings, codings[0], CodingField::Weight), "50");
    EXPECT_EQ(Text(list, row, CodingField::Weight), "50");
    EXPECT_EQ(testutil::ReadFile(path), fileBefore);
    EXPECT_EQ(testutil::ReadFile(path + "-wal"), walBefore);
    list->CloseCellEditor(false);

    // A column that is not editable asks the owner to open the object.
    listOwner.Take();
    DoubleClick(list, Cell(list, row, CodingField::Document));
    EXPECT_FALSE(list->HasCellEditor());
    EXPECT_TRUE(listOwner.Take().contains(
        QStringLiteral("open(%1,%2,%3)").arg(ObjectKind::Codings).arg(codings[0]).arg(CodingField::Document)));
}

// A text typed past what its cell's field holds was shown whole by the
// editor and stored cut, the rest lost unseen. The editor takes no more than
// the project keeps: what it shows is what is stored, and a character of
// two units that does not fit whole is left out, not cut in half.
TEST_F(ListTest, ACellEditorTakesNoMoreThanTheProjectKeeps)
{
    // A long text variable: its default value is held to what the variable's
    // field keeps, not to the size of its values.
    FieldDescriptor place;
    place.Name = "Place";
    place.Type = FieldType::LongText;
    place.State = FieldState::UserVariable;
    ASSERT_TRUE(db().AddField(ObjectKind::Documents, place));
    const qint32 mark = doctest::AddRow(db(), ObjectKind::MediaMarks,
                                        {{MediaMarkField::Document, docs[0]},
                                         {MediaMarkField::Begin, QStringLiteral("00:00:00.000")},
                                         {MediaMarkField::End, QStringLiteral("00:00:05.000")}});
    ASSERT_NE(mark, 0);
    const auto variable = [this, &place] {
        FieldDescriptor field;
        EXPECT_TRUE(db().GetFieldDescriptor(ObjectKind::Documents, place.ID, field));
        return field;
    };
    const auto valueOf = [this](qint32 topic, qint32 key, qint32 field) {
        return [this, topic, key, field] { return doctest::ValueOf(db(), topic, key, field); };
    };

    struct EditedCell {
        const char* name;
        qint32 topic;
        bool variables;   // the window's list of variables
        qint32 key;
        qint32 field;
        int units;        // what the project keeps of the text
        std::function<QString()> stored;
    };
    const EditedCell cells[] = {
        {"a coding's comment", ObjectKind::Codings, false, codings[0], CodingField::Comment, 127,
         valueOf(ObjectKind::Codings, codings[0], CodingField::Comment)},
        {"a media mark's comment", ObjectKind::MediaMarks, false, mark, MediaMarkField::Comment, 127,
         valueOf(ObjectKind::MediaMarks, mark, MediaMarkField::Comment)},
        {"a variable's name", ObjectKind::Documents, true, place.ID, VariableListField::Name, 63,
         [&] { return variable().Name; }},
        {"a variable's default value", ObjectKind::Documents, true, place.ID, VariableListField::DefaultValue, 63,
         [&] { return variable().DefaultValue; }},
    };
    const QString twoUnits = QString::fromUcs4(U"\U0001F600");
    struct Typing {
        const char* name;
        std::function<QString(int units)> keys;
        std::function<QString(int units)> shown;
    };
    const Typing typings[] = {
        {"letters past the end", [](int units) { return QString(units + 19, u'L') + QStringLiteral("TAIL"); },
         [](int units) { return QString(units, u'L'); }},
        {"a character of two units across the end",
         [&](int units) { return QString(units - 1, u'L') + twoUnits + QStringLiteral("TAIL"); },
         [](int units) { return QString(units - 1, u'L') + u'T'; }},
    };
    for (const EditedCell& cell : cells) {
        ObjectListWindow* window = Open(cell.topic, cell.variables);
        ObjectListCtrl* list = cell.variables ? window->List2() : window->List1();
        for (const Typing& typing : typings) {
            SCOPED_TRACE(std::string(cell.name) + ", " + typing.name);
            DoubleClick(list, Cell(list, list->Model()->RowOfKey(cell.key), cell.field));
            QLineEdit* editor = EditorLine(list);
            ASSERT_TRUE(editor);
            editor->selectAll();
            TypeKeys(editor, typing.keys(cell.units));
            const QString shown = editor->text();
            EXPECT_EQ(shown, typing.shown(cell.units));
            EXPECT_FALSE(testutil::HasHalfCharacter(shown));
            QTest::keyClick(editor, Qt::Key_Return);
            QCoreApplication::processEvents();
            EXPECT_EQ(cell.stored(), shown);
            EXPECT_EQ(Text(list, list->Model()->RowOfKey(cell.key), cell.field), shown);
            list->CloseCellEditor(false);
            QCoreApplication::processEvents();
        }
    }
}

TEST_F(ListTest, BooleansToggleAndCategorialValuesComeInAComboOfAtMost21Rows)
{
    FieldDescriptor flag;
    flag.Name = "Checked";
    flag.Type = FieldType::Boolean;
    flag.State = FieldState::UserVariable | FieldState::WeightComment;
    ASSERT_TRUE(db().AddField(ObjectKind::Documents, flag));
    FieldDescriptor place;
    place.Name = "Place";
    place.Type = FieldType::ShortText;
    place.State = FieldState::UserVariable | FieldState::WeightComment;
    ASSERT_TRUE(db().AddField(ObjectKind::Documents, place));
    for (int i = 0; i < 30; ++i)
        doctest::AddRow(db(), ObjectKind::Documents, {{DocumentField::Name, QStringLiteral("d%1").arg(i)},
                                                    {place.ID, QStringLiteral("place %1").arg(i, 2, 10, QLatin1Char('0'))}});

    ObjectListCtrl* list = Open(ObjectKind::Documents, false, QSize(900, 400))->List1();
    const int row = list->Model()->RowOfKey(docs[1]);
    DoubleClick(list, Cell(list, row, flag.ID));
    EXPECT_FALSE(list->HasCellEditor());
    EXPECT_EQ(doctest::ValueOf(db(), ObjectKind::Documents, docs[1], flag.ID), "1");
    EXPECT_EQ(Text(list, row, flag.ID), "1");
    DoubleClick(list, Cell(list, row, flag.ID));
    EXPECT_EQ(doctest::ValueOf(db(), ObjectKind::Documents, docs[1], flag.ID), "");

    DoubleClick(list, Cell(list, row, place.ID));
    auto* combo = qobject_cast<QComboBox*>(list->CellEditor());
    ASSERT_TRUE(combo);
    EXPECT_EQ(combo->count(), 30);
    EXPECT_EQ(combo->maxVisibleItems(), 21);
    combo->setCurrentIndex(combo->findText("place 07"));
    QTest::keyClick(combo, Qt::Key_Return);
    EXPECT_EQ(doctest::ValueOf(db(), ObjectKind::Documents, docs[1], place.ID), "place 07");
    list->CloseCellEditor(false);
}

// A categorial cell's editor, a combo box of the column's values, put the
// rest of another row's value over what was typed: a comment typed at the
// start of a held one lost the held text, an emoji typed into an empty
// comment took another comment whole, and keys that reached its line edit
// found Enter taken by that completion, so nothing was written. What is
// typed is what the editor shows and what Enter stores, once, wherever in
// the editor the keys arrive.
TEST_F(ListTest, ACategorialCellStoresWhatIsTypedNotAnotherRowsValue)
{
    const QString grin = QString::fromUcs4(U"\U0001F600");
    const QString party = QString::fromUcs4(U"\U0001F389");
    // Another row whose comment begins with what is typed; weight 25 and
    // comment "apple" are among the fixture's rows.
    AddCoding(docs[2], codes[3], 1, 4, {{CodingField::Comment, grin + QStringLiteral("zebra crossing")}});
    ObjectListWindow* window = Open(ObjectKind::Codings);
    QApplication::setActiveWindow(window);
    ASSERT_TRUE(QTest::qWaitForWindowActive(window, testutil::kEventWaitMs));
    ObjectListCtrl* list = window->List1();

    struct Case {
        const char* name;
        qint32 coding;
        qint32 field;
        QString held;
        bool home;   // the caret to the start; else typing replaces the held text, selected as the editor opens
        QString typed;
        Qt::Key end;
        QString shown;   // before the last key
        QString stored;
    };
    const Case cases[] = {
        {"typed at the start of a held comment", codings[0], CodingField::Comment, "zebra", true, grin + party,
         Qt::Key_Return, grin + party + "zebra", grin + party + "zebra"},
        {"an emoji alone into an empty comment", codings[1], CodingField::Comment, "", false, grin, Qt::Key_Return,
         grin, grin},
        {"a comment another row has in other letters", codings[1], CodingField::Comment, "", false, "APPLE",
         Qt::Key_Return, "APPLE", "APPLE"},
        {"a weight another row's begins with", codings[1], CodingField::Weight, "0", false, "2", Qt::Key_Return, "2",
         "2"},
        {"Escape keeps the held comment", codings[0], CodingField::Comment, "zebra", true, grin, Qt::Key_Escape,
         grin + "zebra", "zebra"},
    };
    struct Delivery {
        const char* name;
        std::function<QWidget*(QComboBox*)> receiver;
    };
    const Delivery deliveries[] = {
        {"keys from the keyboard", [](QComboBox*) { return KeyboardFocus(); }},
        {"keys sent to the line edit", [](QComboBox* combo) { return static_cast<QWidget*>(combo->lineEdit()); }},
    };
    for (const Delivery& delivery : deliveries) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(delivery.name) + ", " + c.name);
            FieldValueNotifyInfo held;
            held.topic = ObjectKind::Codings;
            held.itemId = c.coding;
            held.fieldId = c.field;
            held.text = c.held;
            doc.SetItemFieldValue(held);
            doc.NotifyChanged(ObjectKind::Codings, c.coding);
            ASSERT_EQ(doctest::ValueOf(db(), ObjectKind::Codings, c.coding, c.field), c.held);
            listOwner.Take();

            DoubleClick(list, Cell(list, list->Model()->RowOfKey(c.coding), c.field));
            QPointer<QComboBox> combo = qobject_cast<QComboBox*>(list->CellEditor());
            ASSERT_TRUE(combo);   // the column is categorial
            ASSERT_EQ(combo->currentText(), c.held);
            QWidget* keys = delivery.receiver(combo);
            ASSERT_TRUE(keys == combo || keys == combo->lineEdit());
            if (c.home)
                QTest::keyClick(keys, Qt::Key_Home);
            TypeKeys(keys, c.typed);
            EXPECT_EQ(combo->currentText(), c.shown);
            QTest::keyClick(keys, c.end);
            Settle();
            EXPECT_TRUE(combo.isNull());   // this cell's editor closed
            EXPECT_EQ(doctest::ValueOf(db(), ObjectKind::Codings, c.coding, c.field), c.stored);
            // Enter goes on to the next row's cell, which Escape leaves as it was.
            if (list->HasCellEditor()) {
                QTest::keyClick(KeyboardFocus(), Qt::Key_Escape);
                Settle();
            }
            EXPECT_FALSE(list->HasCellEditor());
            QStringList written;
            if (c.end == Qt::Key_Return)
                written.append(QStringLiteral("set(%1,%2,%3,%4)=1")
                                   .arg(ObjectKind::Codings)
                                   .arg(c.coding)
                                   .arg(c.field)
                                   .arg(c.stored));
            EXPECT_EQ(CellWrites(listOwner), written);
        }
    }
}

// The column's values stay to be picked: Enter in the open list puts the
// value into the editor, and the next Enter stores it, once.
TEST_F(ListTest, AValuePickedFromACategorialCellsListIsStoredByTheNextEnter)
{
    ObjectListWindow* window = Open(ObjectKind::Codings);
    QApplication::setActiveWindow(window);
    ASSERT_TRUE(QTest::qWaitForWindowActive(window, testutil::kEventWaitMs));
    ObjectListCtrl* list = window->List1();
    listOwner.Take();
    DoubleClick(list, Cell(list, list->Model()->RowOfKey(codings[1]), CodingField::Comment));
    QPointer<QComboBox> combo = qobject_cast<QComboBox*>(list->CellEditor());
    ASSERT_TRUE(combo);
    QTest::keyClick(KeyboardFocus(), Qt::Key_Down, Qt::AltModifier);
    ASSERT_TRUE(QTest::qWaitFor([&] { return combo->view()->isVisible(); }, testutil::kEventWaitMs));
    TypeKeys(KeyboardFocus(), QStringLiteral("b"));   // the list's "banana"
    QTest::keyClick(KeyboardFocus(), Qt::Key_Return);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !combo || !combo->view()->isVisible(); }, testutil::kEventWaitMs));
    ASSERT_TRUE(combo);
    EXPECT_EQ(combo->currentText(), "banana");
    EXPECT_EQ(doctest::ValueOf(db(), ObjectKind::Codings, codings[1], CodingField::Comment), "");

    QTest::keyClick(KeyboardFocus(), Qt::Key_Return);
    Settle();
    EXPECT_TRUE(combo.isNull());
    EXPECT_EQ(doctest::ValueOf(db(), ObjectKind::Codings, codings[1], CodingField::Comment), "banana");
    list->CloseCellEditor(false);
    Settle();
    EXPECT_EQ(CellWrites(listOwner), QStringList{QStringLiteral("set(%1,%2,%3,banana)=1")
                                                .arg(ObjectKind::Codings)
                                                .arg(codings[1])
                                                .arg(CodingField::Comment)});
}

// Column state: widths, order, hidden columns, categorial flags and the
// sorting are stored under the window's section and come back; hiding the
// sort column leaves the list unsorted and ascending.
TEST_F(ListTest, ColumnStateIsStoredAndRestored)
{
    ObjectListWindow* window = Open(ObjectKind::Codings);
    ObjectListCtrl* list = window->List1();
    const int weight = list->ColumnOfField(CodingField::Weight);
    const int author = list->ColumnOfField(CodingField::Author);
    ClickHeader(list, CodingField::Weight);
    ClickHeader(list, CodingField::Weight);
    list->horizontalHeader()->resizeSection(weight, 77);
    list->horizontalHeader()->resizeSection(author, 10);   // never narrower than 45
    EXPECT_EQ(list->horizontalHeader()->sectionSize(author), ListLimit::MinColumnWidth);
    list->HideColumn(author);
    window->close();
    QCoreApplication::processEvents();

    const PrivateProfile profile(g_program.ProfilePath);
    EXPECT_EQ(profile.GetString("dlgObjList10", "Sorting"), QStringLiteral("%1,0").arg(weight));
    EXPECT_TRUE(profile.GetString("dlgObjList10", QStringLiteral("Field%1").arg(CodingField::Weight)).contains(",77,"));
    EXPECT_EQ(profile.GetString("dlgObjList10", QStringLiteral("Field%1").arg(CodingField::Author)), "0,0,45,1");

    ObjectListCtrl* again = Open(ObjectKind::Codings)->List1();
    EXPECT_EQ(again->SortColumn(), weight);
    EXPECT_FALSE(again->Ascending());
    EXPECT_EQ(again->horizontalHeader()->sectionSize(weight), 77);
    EXPECT_TRUE(again->horizontalHeader()->isSectionHidden(author));
    EXPECT_EQ(Rows(again), OracleOrder(doc, ObjectKind::Codings, CodingField::Weight, codings, false));
    again->HideColumn(weight);
    EXPECT_EQ(again->SortColumn(), -1);
    EXPECT_TRUE(again->Ascending());
}

TEST_F(ListTest, DamagedStoredStateFallsBackToDefaults)
{
    PrivateProfile profile(g_program.ProfilePath);
    profile.WriteString("dlgObjList10", "Sorting", "99,1");
    profile.WriteString("dlgObjList10", QStringLiteral("Field%1").arg(CodingField::Weight), "1,x,40");
    profile.WriteString("dlgObjList10", "WindowPos", "1,2,3");
    ObjectListWindow* window = Open(ObjectKind::Codings);
    ObjectListCtrl* list = window->List1();
    EXPECT_EQ(list->SortColumn(), -1);
    EXPECT_FALSE(list->horizontalHeader()->isSectionHidden(list->ColumnOfField(CodingField::Weight)));
    EXPECT_EQ(list->horizontalHeader()->sectionSize(list->ColumnOfField(CodingField::Weight)),
              ListLimit::DefaultColumnWidth);
}

TEST_F(ListTest, ColumnMenuOffersWhatTheColumnAllows)
{
    ObjectListCtrl* list = Open(ObjectKind::Codings)->List1();
    const auto ids = [](QMenu* menu) {
        QList<int> result;
        for (QAction* action : menu->actions())
            if (!action->isSeparator())
                result.append(action->data().toInt());
        delete menu;
        return result;
    };
    EXPECT_THAT(ids(list->BuildColumnMenu(-1)), ElementsAre(ListCommand::ChooseColumns));
    EXPECT_THAT(ids(list->BuildColumnMenu(0)), ElementsAre(ListCommand::ChooseColumns));
    EXPECT_THAT(ids(list->BuildColumnMenu(list->ColumnOfField(CodingField::Document))),
                ElementsAre(ListCommand::ValuePopup, ListCommand::FindAndSelect, ListCommand::HideColumn,
                            ListCommand::ChooseColumns));
    EXPECT_THAT(ids(list->BuildColumnMenu(list->ColumnOfField(CodingField::Comment))),
                ElementsAre(ListCommand::ValuePopup, ListCommand::FindAndSelect, ListCommand::HideColumn,
                            ListCommand::ToggleCategorial, ListCommand::ChooseColumns));
}

TEST_F(ListTest, ColumnWidthsAreMeasuredOffTheUiThreadFromASnapshot)
{
    ObjectListCtrl* list = Open(ObjectKind::Codes)->List1();
    list->WaitForMeasuring();
    const int name = list->ColumnOfField(CodeField::Name);
    EXPECT_GE(list->MeasuredWidth(name), list->fontMetrics().horizontalAdvance("Databank"));
    // A divider double click fits the column to what was measured.
    QHeaderView* header = list->horizontalHeader();
    const int right = header->sectionViewportPosition(name) + header->sectionSize(name) - 1;
    QTest::mouseDClick(header->viewport(), Qt::LeftButton, {}, QPoint(right, header->height() / 2));
    EXPECT_EQ(header->sectionSize(name), std::max(list->MeasuredWidth(name) + 10, ListLimit::MinColumnWidth));
    // Changing rows stops a pass and starts another; a list going away joins it.
    for (int i = 0; i < 20; ++i)
        list->Fill(0, 0, codes);
}

TEST_F(ListTest, RowsChangedOneByOneAreMeasuredInOnePass)
{
    // A project's codes arriving one broadcast each once cost a snapshot and
    // a thread per row.
    ObjectListCtrl* list = Open(ObjectKind::Codes)->List1();
    list->WaitForMeasuring();
    const quint64 before = list->MeasuringPasses();
    for (int round = 0; round < 50; ++round) {
        for (const qint32 code : codes) {
            ASSERT_TRUE(list->DeleteRowById(code));
            list->AddRow(code);
        }
    }
    EXPECT_EQ(list->MeasuringPasses(), before);
    list->WaitForMeasuring();
    EXPECT_EQ(list->MeasuringPasses(), before + 1);
    EXPECT_GE(list->MeasuredWidth(list->ColumnOfField(CodeField::Name)),
              list->fontMetrics().horizontalAdvance("Databank"));
}

// Deleting many selected rows once told the owner of the selection, and
// walked the selection, for every row that went: quadratic in the rows.
// Rows in one run go in one removal, rows scattered over many in a reset
// that keeps the rows still selected and the current cell; either way the
// selection is told once.
TEST_F(ListTest, ManyDeletedRowsGoInOneStepAndTheSelectionIsToldOnce)
{
    for (int i = 0; i < 100; ++i)
        codings.append(AddCoding(docs[i % 3], codes[i % 4], i, i + 2, {{CodingField::IsText, 1}}));
    struct Case {
        const char* name;
        bool scattered;   // every other row deleted, else the first 50 in a run
    };
    for (const Case& c : {Case{"one run", false}, Case{"scattered", true}}) {
        SCOPED_TRACE(c.name);
        ObjectListWindow* window = Open(ObjectKind::Codings);
        ObjectListCtrl* list = window->List1();
        const QList<qint32> rows = Rows(list);
        QList<qint32> gone;
        QList<qint32> left;
        for (int row = 0; row < rows.size(); ++row)
            ((c.scattered ? row % 2 == 0 : row < 50) ? gone : left).append(rows.at(row));
        // Everything selected, the focus on a cell of a row that stays.
        list->SelectAllRows();
        const int column = list->ColumnOfField(CodingField::Code);
        list->selectionModel()->setCurrentIndex(list->model()->index(list->Model()->RowOfKey(left.at(1)), column),
                                                QItemSelectionModel::NoUpdate);
        listOwner.Take();
        ASSERT_TRUE(doc.DeleteCodings(gone));
        EXPECT_EQ(Rows(list), left);
        QList<qint32> selected;
        EXPECT_EQ(list->GetSelection(selected), left.at(1));
        EXPECT_EQ(selected, left);
        EXPECT_EQ(list->currentIndex().column(), column);   // where typed keys search
        const QStringList told = listOwner.Take().filter(QStringLiteral("follow("));
        EXPECT_EQ(told.size(), 1) << told.join(u' ').toStdString();
        EXPECT_EQ(window->CountText().left(3), QString::number(left.size()) + u' ');
        window->close();
        codings = left;
    }
}

namespace {

/// A word table counted per document as the word counter lays it out: the
/// word columns and one count column per document, `documents` of them.
/// Each word's counts go to the first count columns; a count left out is
/// an empty cell of the sparse table. The keys in the words' order.
QList<qint32> FillWordTable(CKorDoc& doc, int documents, const QList<std::pair<QString, QList<int>>>& words)
{
    constexpr qint32 kFirstCount = 100000000 + 5000;
    QList<qint32> ids;
    for (int i = 0; i < documents; ++i)
        ids.append(5000 + i);
    doc.PrepareWordTable(ids, ObjectKind::Documents);
    QList<qint32> keys;
    for (const auto& [word, counts] : words) {
        doctest::FieldValues values = {{1, 0}, {2, word}, {3, int(word.size())}};
        for (int i = 0; i < counts.size(); ++i)
            if (counts.at(i) >= 0)
                values.push_back({kFirstCount + i, counts.at(i)});
        keys.append(doctest::AddRow(StoreAccess::Writable(doc), ObjectKind::WordFrequencies, values));
    }
    return keys;
}

}  // namespace

// Ties keep the key order (reversed when descending), counts sort as
// numbers and words as collated texts (a word of digits too), an empty
// count cell reads 0 and an empty word stands last ascending.
TEST_F(ListTest, AWordTableSortsCountsAsNumbersWordsAsTextsAndTiesByKey)
{
    const QList<qint32> k = FillWordTable(doc, 3, {{"beta", {3, 0}},
                                                   {"10", {1, 7}},
                                                   {"", {3, 2}},
                                                   {"Alpha", {-1, 2}},
                                                   {"9", {3, 1}},
                                                   {"alpha", {1, -1}}});
    ASSERT_EQ(k.size(), 6);
    ASSERT_FALSE(k.contains(0));
    ObjectListCtrl* list = Open(ObjectKind::WordFrequencies)->List1();
    ASSERT_EQ(list->RowCount(), 6);
    const qint32 first = 100005000;
    EXPECT_EQ(Text(list, list->Model()->RowOfKey(k[3]), first), QStringLiteral("0"));
    struct Case {
        qint32 field;
        QList<qint32> ascending;
        QList<qint32> descending;
    };
    const Case cases[] = {
        {first, {k[3], k[1], k[5], k[0], k[2], k[4]}, {k[4], k[2], k[0], k[5], k[1], k[3]}},
        {first + 1, {k[0], k[5], k[4], k[2], k[3], k[1]}, {k[1], k[3], k[2], k[4], k[5], k[0]}},
        {2, {k[1], k[4], k[3], k[5], k[0], k[2]}, {k[2], k[0], k[5], k[3], k[4], k[1]}},
    };
    for (const Case& c : cases) {
        list->ClearSort();
        ClickHeader(list, c.field);
        ASSERT_TRUE(list->Ascending());
        EXPECT_EQ(Rows(list), c.ascending) << "field " << c.field;
        ClickHeader(list, c.field);
        ASSERT_FALSE(list->Ascending());
        EXPECT_EQ(Rows(list), c.descending) << "field " << c.field;
    }
}

// A list of hundreds of columns measures what the view shows; columns
// scrolled into view are measured when they arrive, and a sort measures
// anew only what is in view.
TEST_F(ListTest, AWideListMeasuresTheColumnsInViewAndThoseScrolledIn)
{
    FillWordTable(doc, 300, {{"wordlongerthanacolumnisdefaultwide", {1, 22, 333}}, {"b", {4444}}});
    ObjectListCtrl* list = Open(ObjectKind::WordFrequencies)->List1();
    list->WaitForMeasuring();
    const int word = list->ColumnOfField(2);
    const int last = list->ColumnOfField(100005000 + 299);
    ASSERT_GE(last, 0);
    EXPECT_GE(list->MeasuredWidth(word), list->fontMetrics().horizontalAdvance("wordlongerthanacolumnisdefaultwide"));
    EXPECT_EQ(list->MeasuredWidth(last), 0);
    EXPECT_GE(list->MeasuredWidth(list->ColumnOfField(100005000)), list->fontMetrics().horizontalAdvance("4444"));

    list->horizontalScrollBar()->setValue(list->horizontalScrollBar()->maximum());
    list->WaitForMeasuring();
    EXPECT_GT(list->MeasuredWidth(last), 0);
    // The start of the list, out of view now, keeps its widths.
    EXPECT_GE(list->MeasuredWidth(word), list->fontMetrics().horizontalAdvance("wordlongerthanacolumnisdefaultwide"));
    // A divider double click on a column scrolled in fits it.
    QHeaderView* header = list->horizontalHeader();
    const int right = header->sectionViewportPosition(last) + header->sectionSize(last) - 1;
    QTest::mouseDClick(header->viewport(), Qt::LeftButton, {}, QPoint(right, header->height() / 2));
    EXPECT_EQ(header->sectionSize(last), std::max(list->MeasuredWidth(last) + 10, ListLimit::MinColumnWidth));
}
