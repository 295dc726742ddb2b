// The browser's caption buttons and the printing of the shown document.

#include "browser/textcoderwindow.h"
#include "browser/textcoderwindow_p.h"

#include "foundation/stringstore.h"
#include "document/listnotifyinfo.h"
#include "document/requestowner.h"
#include "store/storeids.h"
#include "ui/sidecolumng.h"

#include <QCursor>

namespace {

namespace CaptionCommand {
constexpr int PaneMenu = 20113;
constexpr int SaveText = 614;
}  // namespace CaptionCommand

constexpr int kPrintTextTip = 193200;

}  // namespace

// The position in the array is the button slot: pane menu, save and print stand in slots 2 to 4,
// and the other slots hold 0.
std::array<int, IPaneCaption::kButtonSlots> TextCoderWindow::CaptionCommands() const
{
    return {0, 0, CaptionCommand::PaneMenu, CaptionCommand::SaveText, SharedCommand::PrintDocument, 0, 0};
}

void TextCoderWindow::OnCaptionCommand(int commandId)
{
    // Only the pane menu is handled here; every other id, save and print included, goes on to the
    // owner through the signal.
    if (commandId != CaptionCommand::PaneMenu) {
        emit CaptionCommandForOwner(commandId);
        return;
    }
    // At the cursor's x and the top of the caption, which the hosting view
    // draws above this window.
    const QWidget* host = parentWidget() ? parentWidget() : this;
    IdListNotifyInfo info(RequestCode::ContextMenu);
    info.kind = ObjectKind::Codings;
    info.itemId = 0;
    info.point = QPoint(QCursor::pos().x(), host->mapToGlobal(QPoint(0, 0)).y());
    SendRequest(GetOwner(), this, 0, info);
}

QString TextCoderWindow::CaptionTip(int commandId) const
{
    return commandId == SharedCommand::PrintDocument ? LoadString(kPrintTextTip) : QString();
}

CodedTextPrintSource TextCoderWindow::Private::PrintSource()
{
    CodedTextPrintSource source;
    source.text = m_text->document();
    source.toDocument = [text = m_text](int position) { return text->ToDocumentPosition(position); };
    // Paragraph numbers run from 1, so the count itself is the last valid number.
    for (int n = 1; n <= q->GetParagraphCount(); ++n)
        source.paragraphStarts.append(q->GetParagraphStart(n));
    const int length = q->GetTextLength();
    for (int n = 0; n < q->GetStripeCount(); ++n) {
        // The overlap test shuts out stripes that start at its upper end, hence length + 1: in a
        // text of 100 a coding that starts at 100 would fail against 100 but passes against 101.
        // Filtered and deleted stripes give 0 and are not printed.
        if (!GetStripeOverlap(n, 0, length + 1))
            continue;
        const StripeItem& stripe = m_stripes.at(n);
        source.codings.append({stripe.row.StartChar, stripe.row.FinishChar, stripe.lane, stripe.colour,
                               GetStripeLabel(n)});
    }
    source.laneCount = q->GetStripeLaneCount();
    for (const InTextMemoItem& memo : std::as_const(m_memos))
        if (memo.visible && !(memo.editFlags & EditFlag::Deleted) && memo.row.Pos >= 0)
            source.memoPositions.append(memo.row.Pos);
    source.title = q->GetDocumentTitle();
    return source;
}

bool TextCoderWindow::PrintCodedText(bool withCodes)
{
    if (d->m_kind == RichText) {
        FlushLayout();
        CCodedTextPrintEngine engine(d->PrintSource(), withCodes, this);
        return engine.Print();
    }
    if (d->m_kind == Table)
        return d->PrintTable(withCodes);
    // The other kinds print through their viewers.
    return HasDocument() && d->m_viewer && d->m_viewer->Print(GetDocumentTitle(), withCodes);
}
