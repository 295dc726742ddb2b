/*
 * SetUp builds the project from the top down, because documents need the id of their group, and
 * codings and memos need the ids of documents and codes. Open then reads the field ids and keys of
 * a topic from the database, builds a window on them and registers its listener with the document.
 * The static helpers let a test speak in field ids and rows, which they turn into columns and
 * points to click. TearDown deletes the windows before the base fixture ends the document they
 * work on.
 */
#pragma once

// A small project for the object lists: three documents in a group, four
// codes, six codings with weights, comments and dates, two memos; list
// windows opened on it as the frame opens them, with the requests answered
// by the document.

#include "common/eventwait.h"
#include "common/documentowner.h"
#include "document/docfixture.h"
#include "document/objectlistregistry.h"
#include "foundation/programpaths.h"
#include "panes/objectlistwindow.h"
#include "store/topicdatabase.h"

#include <QComboBox>
#include <QFont>
#include <QLineEdit>
#include <QHeaderView>
#include <QTest>

#include <memory>

namespace listtest {

class ListTest : public doctest::DocTest {
protected:
    // The base class is constructed first, so doc already exists when listOwner takes it.
    ListTest() : listOwner(doc) {}

    void SetUp() override
    {
        DocTest::SetUp();
        // The program paths are global and outlive the test, so the old value is kept for
        // TearDown.
        m_savedProfile = g_program.ProfilePath;
        g_program.ProfilePath = dir.file(QStringLiteral("KORVAN10.ini"));
        // A static setting, shared by all lists of the process; TearDown turns it on again.
        ObjectListCtrl::SetOpenExportedFiles(false);
        NewProject();
        group = AddGroup(QStringLiteral("Interviews"));
        docs = {AddDocument(group, QStringLiteral("Interview Anna"), doctest::RtfOf({"Databank and more", "second"})),
                AddDocument(group, QStringLiteral("Interview Bert"), doctest::RtfOf({"bank robbery"})),
                AddDocument(group, QStringLiteral("Zeitung"), doctest::RtfOf({"bankrupt firm"}))};
        // Three names contain "bank" in differing case, as do the three document texts, and one
        // name starts with an umlaut, which gives searching and sorting something to tell apart.
        codes = {AddCode(QStringLiteral("Bank"), 0, 1), AddCode(QStringLiteral("Databank"), 0, 2),
                 AddCode(QStringLiteral("bankrupt"), 0, 3), AddCode(QStringLiteral("Ärger"), 0, 4)};
        // Here doc and code are positions in docs and codes, not ids.
        struct C {
            int doc, code, start, end, weight;
            const char* comment;
            const char* date;
        };
        // The rows hold near ties for sorting: two dates on one day a minute apart, two empty
        // comments, and "Äpfel" beside "apple". Each document has two codings.
        const C codings[] = {
            {0, 0, 0, 8, 50, "zebra", "2021-03-04 10:00"},  {0, 1, 0, 4, 0, "", "2020-01-01 09:00"},
            {1, 2, 0, 4, 100, "Äpfel", "2022-07-08 12:30"}, {1, 3, 5, 12, 25, "apple", "2019-12-31 23:59"},
            {2, 0, 0, 8, 75, "banana", "2021-03-04 09:59"}, {2, 2, 0, 3, 10, "", "2023-05-06 08:00"},
        };
        for (const C& c : codings) {
            const QByteArray text = doctest::RtfOf({QStringLiteral("coded text of %1").arg(c.comment)});
            // The this-> is needed: the local array of the same name hides the member list.
            this->codings.append(AddCoding(docs[c.doc], codes[c.code], c.start, c.end,
                                           {{CodingField::Weight, c.weight},
                                            {CodingField::Comment, QString::fromUtf8(c.comment)},
                                            {CodingField::Date, QString::fromLatin1(c.date)},
                                            {CodingField::Preview, QStringLiteral("prev %1").arg(c.comment)},
                                            {CodingField::Text, text},
                                            {CodingField::IsText, 1}}));
        }
        memos = {AddMemo({{MemoField::Title, QStringLiteral("First memo")},
                          {MemoField::Document, docs[0]},
                          {MemoField::Text, doctest::RtfOf({"memo text one", "line two"})}}),
                 AddMemo({{MemoField::Title, QStringLiteral("Second memo")},
                          {MemoField::Code, codes[1]},
                          {MemoField::Text, doctest::RtfOf({"memo text two"})}})};
        // Comes after the last object is added and before any window is given the owner.
        listOwner.Take();
    }

    void TearDown() override
    {
        // A window that a test has already destroyed is null here, and deleting null does nothing.
        // The rest must go before the base TearDown.
        for (auto& window : windows)
            delete window.data();
        windows.clear();
        // Restored only after the windows are gone, so nothing they do while closing sees the real
        // profile path.
        g_program.ProfilePath = m_savedProfile;
        ObjectListCtrl::SetOpenExportedFiles(true);
        DocTest::TearDown();
    }

    /// A list window of all objects of the topic, as the frame opens it.
    ObjectListWindow* Open(qint32 topic, bool variablesShown = false, QSize size = QSize(700, 320))
    {
        QList<qint32> fieldIds;
        QList<qint32> keys;
        db().GetFieldIds(topic, fieldIds, true);
        db().GetAllKeys(topic, keys);
        VariableListContent variables;
        // Only documents and codes have a second list for their variables; the other topics pass
        // null for it.
        const bool withVariables = topic == ObjectKind::Documents || topic == ObjectKind::Codes;
        if (withVariables) {
            const qint32 list =
                topic == ObjectKind::Documents ? ObjectKind::DocumentVariables : ObjectKind::CodeVariables;
            // Must run before the two reads below, which fetch the fields and keys of the list it
            // builds. The argument is true for codes and false for documents.
            EXPECT_TRUE(doc.BuildVariableList(topic == ObjectKind::Codes));
            db().GetFieldIds(list, variables.fieldIds, true);
            db().GetAllKeys(list, variables.keys);
        }
        auto* window = new ObjectListWindow(&listOwner, topic, 0, 0, fieldIds, keys,
                                            LoadString(57715), withVariables ? &variables : nullptr);
        window->SetVariablesShown(variablesShown);
        // A fixed family and pixel size keep text widths from following the default font of the
        // machine.
        QFont font(QStringLiteral("DejaVu Sans"));
        font.setPixelSize(12);
        window->setFont(font);
        window->Create();
        doc.GetRegistry().Register(window->Listener());
        window->resize(size);
        window->show();
        // Only an EXPECT, as a function that returns a value cannot use ASSERT; the window is
        // still recorded below and deleted in TearDown.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(window, testutil::kEventWaitMs));
        windows.append(window);
        return window;
    }

    /// The keys of a list in row order.
    static QList<qint32> Rows(const ObjectListCtrl* list)
    {
        QList<qint32> keys;
        for (int row = 0; row < list->RowCount(); ++row)
            keys.append(list->KeyAt(row));
        return keys;
    }
    static QModelIndex Cell(const ObjectListCtrl* list, int row, qint32 fieldId)
    {
        return list->model()->index(row, list->ColumnOfField(fieldId));
    }
    static QString Text(const ObjectListCtrl* list, int row, qint32 fieldId)
    {
        // A column outside the row's texts gives an empty string instead of a failed access.
        return list->RowTexts(list->KeyAt(row)).value(list->ColumnOfField(fieldId));
    }
    /// Clicks a column's header.
    static void ClickHeader(ObjectListCtrl* list, qint32 fieldId)
    {
        QHeaderView* header = list->horizontalHeader();
        const int column = list->ColumnOfField(fieldId);
        // Brings the column into view first, since the position is measured in the viewport. The
        // click then goes to the middle of the section, away from the edges where a drag resizes
        // it.
        list->scrollTo(list->model()->index(0, column));
        const QPoint point(header->sectionViewportPosition(column) + header->sectionSize(column) / 2,
                           header->height() / 2);
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, point);
    }
    /// The text field of the open cell editor (a line edit, or a combo
    /// box's); null when none is open.
    static QLineEdit* EditorLine(const ObjectListCtrl* list)
    {
        if (auto* edit = qobject_cast<QLineEdit*>(list->CellEditor()))
            return edit;
        // With no editor open both casts give null, and so does the function.
        auto* combo = qobject_cast<QComboBox*>(list->CellEditor());
        return combo ? combo->lineEdit() : nullptr;
    }
    static void DoubleClick(ObjectListCtrl* list, const QModelIndex& index)
    {
        list->scrollTo(index);
        // Measured after the scrolling, which moves the cell.
        const QPoint point = list->visualRect(index).center();
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, point);
        QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, point);
    }

    testutil::DocumentOwner listOwner;
    qint32 group = 0;
    QList<qint32> docs, codes, codings, memos;
    // Guarded pointers, so a window destroyed during a test leaves null and not a dangling
    // address.
    QList<QPointer<ObjectListWindow>> windows;

private:
    QString m_savedProfile;
};

}  // namespace listtest
