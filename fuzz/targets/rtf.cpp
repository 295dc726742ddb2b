// Import of a rtf file as a document, and the same bytes pasted into a
// table cell of a text being edited.
#include "fuzz/targets/documentimport.h"
#include "fuzz/targets/fuzztargets.h"

#include "platform/rtf/rtfreader.h"
#include "platform/rtf/rtfwriter.h"

#include <QTextCursor>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextTable>

namespace {

/// A table inside a cell is shown but cannot be stored: a paste into a
/// cell must flatten whatever tables it brings, and the text written must
/// read again.
void PasteIntoACell(const uint8_t* data, size_t size)
{
    QTextDocument document;
    QTextCursor cursor(&document);
    cursor.insertText(QStringLiteral("Before"));
    QTextTable* table = cursor.insertTable(2, 2);
    QTextCursor cell = table->cellAt(0, 1).firstCursorPosition();
    cell.insertText(QStringLiteral("Bb"));
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    if (!rtf::InsertRtf(bytes, cell).ok)
        return;
    for (QTextFrame* frame : document.rootFrame()->childFrames())
        for (QTextFrame* inner : frame->childFrames())
            if (qobject_cast<QTextTable*>(inner))
                fuzzing::Fail("rtf", QStringLiteral("a paste into a cell made a table in the cell"));
    QTextDocument again;
    if (!rtf::ReadRtf(rtf::WriteRtf(document), again).ok)
        fuzzing::Fail("rtf", QStringLiteral("the text after a paste into a cell does not read again"));
}

}  // namespace

int FuzzRtf(const uint8_t* data, size_t size)
{
    PasteIntoACell(data, size);
    return fuzzing::ImportOneDocument("rtf", QStringLiteral("Input.rtf"), data, size);
}
