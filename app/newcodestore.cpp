/*
 * Runs the new-code dialog and treats an attempt as stored only when the code, its memo if one was
 * typed, and the commit have all succeeded.
 */
#include "app/newcodestore.h"

#include "app/refusedwrite.h"
#include "document/documentids.h"
#include "document/kordoc.h"
#include "document/memosandlinks.h"
#include "foundation/waitwindow.h"
#include "panes/newcodedlg.h"

qint32 ExecNewCodeUntilStored(CNewCodeDlg& dialog, CKorDoc& document, qint32 parent,
                              QByteArray (*memoRtf)(const QString& text))
{
    qint32 code = 0;
    // False from the lambda brings the dialog back. An empty name returns true, which ends the
    // loop with the id still 0.
    ExecUntilStored(dialog, RefusedWriteText::NewCode, [&] {
        if (dialog.m_name.isEmpty())
            return true;
        const WaitCursor wait;
        CodeRecord record;
        record.parent = parent;
        record.name = dialog.m_name;
        record.color = qint32(dialog.m_color);
        CKorDoc::Transaction transaction(document);
        code = transaction.IsActive() ? document.NewCode(record) : 0;
        bool stored = code > 0;
        if (stored && !dialog.m_memo.isEmpty()) {
            bool created = false;
            stored = document.GetMemosAndLinks().GetObjectMemo(ObjectKind::Codes, code, created, true, memoRtf(dialog.m_memo)) != 0;
        }
        stored = stored && transaction.Commit();
        // NewCode may already have given an id; without this reset, cancelling after a refused
        // attempt would return it.
        if (!stored)
            code = 0;
        return stored;
    });
    return code;
}
