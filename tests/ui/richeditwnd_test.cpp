// The visible rich-edit control: one document and selection with the
// window-less control, its menu, clipboard, zoom and address detection.
#include "ui/richeditwnd.h"

#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>

#include <gtest/gtest.h>

#include <memory>

namespace {

// Checks that the visible control shares text, selection and commands with the rich-edit interface
// around it. Positions count units of the TextMap text, in which a link's hidden instruction takes
// up room as well, so they differ from what is seen on screen. The clipboard is shared by the
// whole process: tests that depend on it set or clear it themselves and clear it when done.
QList<int> MenuIds(CRichEditWnd& edit)
{
    QList<int> ids;
    // The caller owns the menu, and a null one, when there is nothing to offer, gives an empty
    // list.
    std::unique_ptr<QMenu> menu(edit.BuildContextMenu());
    if (menu)
        for (QAction* action : menu->actions())
            ids << action->data().toInt();
    return ids;
}

TEST(RichEditWnd, SharesDocumentAndSelection)
{
    CRichEditWnd edit;
    ASSERT_TRUE(edit.Create(kStyleChild | kStyleBorder | kStyleVScroll, QRect(0, 0, 400, 200), nullptr, 506));
    EXPECT_EQ(edit.property("controlId").toInt(), 506);
    const QByteArray rtf("{\\rtf1\\ansi a {\\field{\\*\\fldinst{HYPERLINK \"u\"}}{\\fldrslt b}} c\\par}");
    edit.StreamInRtf(&rtf, false);
    EXPECT_EQ(edit.GetDocument(), edit.document());
    EXPECT_EQ(edit.TextMap().text(), QStringLiteral("a HYPERLINK \"u\"b c"));
    // The instruction HYPERLINK "u" is 13 units long and fills 2 to 14; the visible b is at 15, so
    // the end 16 takes in both.
    edit.SetSel(2, 16);
    EXPECT_EQ(edit.textCursor().selectedText(), QStringLiteral("HYPERLINK \"u\"b"));
    QTextCursor cursor = edit.textCursor();
    cursor.setPosition(0);
    edit.setTextCursor(cursor);
    // Starting at -1 shows that GetSel really wrote the zeros checked below.
    int start = -1;
    int end = -1;
    edit.GetSel(start, end);
    EXPECT_EQ(start, 0);
    EXPECT_EQ(end, 0);
}

TEST(RichEditWnd, ContextMenuOffersWhatCanAct)
{
    CRichEditWnd edit;
    edit.SetText(QStringLiteral("some text"));
    QApplication::clipboard()->clear();
    EXPECT_TRUE(MenuIds(edit).isEmpty()) << "not enabled";
    edit.ContextMenuEnabled = true;
    edit.SetSel(0, 0);
    EXPECT_TRUE(MenuIds(edit).isEmpty()) << "no selection, nothing to paste";
    edit.SetSel(0, 4);
    // With a selection but an empty clipboard, Copy stands alone; Cut joins it once there is text
    // to paste.
    EXPECT_EQ(MenuIds(edit), QList<int>{kCommandCopy});
    QApplication::clipboard()->setText(QStringLiteral("pasted"));
    EXPECT_EQ(MenuIds(edit), (QList<int>{kCommandCut, kCommandCopy, kCommandPaste}));
    edit.SetSel(0, 0);
    EXPECT_EQ(MenuIds(edit), QList<int>{kCommandPaste});
    QApplication::clipboard()->clear();
}

TEST(RichEditWnd, ClipboardKeepsHiddenLinkAndLimit)
{
    CRichEditWnd edit;
    const QByteArray rtf("{\\rtf1\\ansi x{\\field{\\*\\fldinst{HYPERLINK \"u\"}}{\\fldrslt b}}\\par}");
    edit.StreamInRtf(&rtf, false);
    // Here x is at 0, the hidden instruction at 1 to 13 and b at 14, so 1 to 15 is the whole link
    // without x.
    edit.SetSel(1, 15);
    edit.copy();
    ASSERT_TRUE(QApplication::clipboard()->mimeData()->hasFormat(QStringLiteral("text/rtf")));
    edit.SetSel(0, 0);
    edit.paste();
    // The copy went in at 0, before x, and brought its hidden instruction along.
    EXPECT_EQ(edit.TextMap().text(), QStringLiteral("HYPERLINK \"u\"bxHYPERLINK \"u\"b"));

    edit.SetText(QStringLiteral("abc"));
    edit.LimitText(5);
    edit.SetSel(3, 3);
    QApplication::clipboard()->setText(QStringLiteral("defgh"));
    edit.paste();
    // Three units are there and five allowed, so only "de" of the pasted text fits.
    EXPECT_EQ(edit.TextMap().text(), QStringLiteral("abcde"));
    QApplication::clipboard()->clear();
}

TEST(RichEditWnd, TypingStopsAtTheTextLimit)
{
    CRichEditWnd edit;
    edit.SetText(QStringLiteral("abc"));
    edit.LimitText(3);
    edit.SetSel(3, 3);
    auto press = [&edit](int key, const QString& text) {
        QKeyEvent event(QEvent::KeyPress, key, Qt::NoModifier, text);
        QApplication::sendEvent(&edit, &event);
    };
    press(Qt::Key_X, QStringLiteral("x"));
    EXPECT_EQ(edit.TextMap().text(), QStringLiteral("abc"));
    press(Qt::Key_Backspace, QString());   // keys that insert nothing still work
    EXPECT_EQ(edit.TextMap().text(), QStringLiteral("ab"));
    press(Qt::Key_X, QStringLiteral("x"));
    EXPECT_EQ(edit.TextMap().text(), QStringLiteral("abx"));
    // The limit counts what remains after the replacement: 3 - 1 + 1 is still 3, so the key is let
    // through although the text is full.
    edit.SetSel(0, 1);   // typing over a selection replaces it
    press(Qt::Key_Y, QStringLiteral("y"));
    EXPECT_EQ(edit.TextMap().text(), QStringLiteral("ybx"));
}

TEST(RichEditWnd, PositionsZoomAndAddresses)
{
    CRichEditWnd edit;
    edit.resize(300, 200);
    edit.show();
    edit.SetText(QStringLiteral("see www.example.org/x, then mailto:a@b.c\rsecond line"));
    const QPoint first = edit.PosFromChar(0);
    // The position after the paragraph mark is the first of the second line.
    const QPoint second = edit.PosFromChar(int(edit.TextMap().text().indexOf(u'\r')) + 1);
    EXPECT_GT(second.y(), first.y());
    // Turns the point back into the position it came from; the small offset puts it inside the
    // character.
    EXPECT_EQ(edit.CharFromPos(second + QPoint(1, 2)), int(edit.TextMap().text().indexOf(u'\r')) + 1);

    const qreal normal = edit.document()->size().height();
    edit.SetZoomStep(32);
    const qreal zoomed = edit.document()->size().height();
    EXPECT_GT(zoomed, normal * 1.5);
    edit.SetZoomStep(0);
    // Step 0 must bring the normal size back, so zooming leaves no lasting change in the layout.
    EXPECT_NEAR(edit.document()->size().height(), normal, 1.0);

    edit.SetAutoUrlDetect(1);
    // Pairs of start and end, the end not included. The first address begins at 4 and is 17 units
    // long, so it ends at 21, before the comma; the second runs from 28 for 12 units, up to the
    // paragraph mark.
    const QList<QPair<int, int>> expected{{4, 21}, {28, 40}};
    EXPECT_EQ(edit.DetectedUrls(), expected);
    // The call returns the colour it replaces, here white.
    EXPECT_EQ(edit.SetBackgroundColor(0x00C0C0C0), 0x00FFFFFFu);
    EXPECT_EQ(edit.palette().color(QPalette::Base), QColor(192, 192, 192));
}

// Cells copied over several cells are the cells selected, in a table of
// their own, as the plain text Qt copies holds them.
TEST(RichEditWnd, CellsCopiedAreTheCellsSelected)
{
    const QByteArray rtf("{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Arial;}}\\f0\\fs20 Before\\par"
                         "\\trowd\\cellx2000\\cellx4000\\intbl Alpha one\\cell Beta two\\cell\\row"
                         "\\trowd\\cellx2000\\cellx4000\\intbl Gamma three\\cell Delta\\cell\\row"
                         "\\pard After\\par}");
    // In the rich-edit text a table row stands between these two marks, each followed by a
    // paragraph mark, and each cell ends with \a.
    const QString rowStart = QStringLiteral("\uFFF9\r");
    const QString rowEnd = QStringLiteral("\uFFFB\r");
    struct Case {
        const char* name;
        // Words that mark the cells where the selection starts and ends. In the last case the
        // anchor comes later in the text, so the selection runs backwards.
        const char* anchor;
        const char* position;
        QString copied;  // the rich-edit text of the RTF on the clipboard
    };
    const Case cases[] = {
        {"along a row", "Alpha", "Beta", rowStart + QStringLiteral("Alpha one\aBeta two\a") + rowEnd},
        {"down a column", "Alpha", "Gamma",
         rowStart + QStringLiteral("Alpha one\a") + rowEnd + rowStart + QStringLiteral("Gamma three\a") + rowEnd},
        {"up the other column", "Delta", "Beta",
         rowStart + QStringLiteral("Beta two\a") + rowEnd + rowStart + QStringLiteral("Delta\a") + rowEnd},
    };
    CRichEditWnd edit;
    edit.StreamInRtf(&rtf, false);
    const QString text = edit.TextMap().text();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Two units in, both ends lie inside their cell's text, so the selection crosses a cell
        // border and Qt selects whole cells.
        edit.SetSel(int(text.indexOf(QLatin1String(c.anchor))) + 2, int(text.indexOf(QLatin1String(c.position))) + 2);
        ASSERT_TRUE(edit.textCursor().hasComplexSelection());
        edit.copy();
        const QMimeData* data = QApplication::clipboard()->mimeData();
        ASSERT_TRUE(data && data->hasFormat(QStringLiteral("text/rtf")));
        // The window-less control reads the clipboard's RTF back, so the check covers the table's
        // structure and not just its words. Down a column, that means two rows of one cell each.
        CRichEditCtrlEx copied;
        const QByteArray bytes = data->data(QStringLiteral("text/rtf"));
        copied.StreamInRtf(&bytes, false);
        EXPECT_EQ(copied.TextMap().text(), c.copied);
    }
    QApplication::clipboard()->clear();
}

}  // namespace
