// The frame's print commands: each prints the content of one pane, or the
// project's statistics.

#include "app/printcontroller.h"

#include "app/appids.h"
#include "app/frameservices.h"
#include "app/frameviews.h"
#include "app/projectopen.h"
#include "browser/textcoderwindow.h"
#include "document/kordoc.h"
#include "foundation/messageservice.h"
#include "foundation/stringstore.h"
#include "panes/objtreectrl.h"
#include "panes/treepanewindow.h"
#include "retrieval/segmentsctrl.h"
#include "store/projectdataengine.h"
#include "ui/printengine.h"

namespace {

namespace PrintCommandText {
constexpr int CodesInMargin = 3123;      ///< yes/no: the document with its codes
}  // namespace PrintCommandText

// Both OnCommand and OnUpdateCommand test this closed range, so a print id added outside 600 to
// 610 needs the bounds moved too, or its case is not reached.
constexpr int kFirstPrintCommand = 600;
constexpr int kLastPrintCommand = 610;

}  // namespace

PrintController::PrintController(CKorDoc* document, FrameServices& services, const FrameViews& views)
    : m_document(document), m_services(services), m_views(views)
{
}

PrintController::~PrintController() = default;

bool PrintController::OnCommand(int id)
{
    // Export and table ids are finished here; an id they decline falls through to the print range
    // below.
    if (OnExportCommand(id))
        return true;
    if (id < kFirstPrintCommand || id > kLastPrintCommand)
        return false;
    CKorDoc* document = DocumentIfOpen(m_document);
    // With no project open the command still counts as handled, so a print id does nothing and is
    // not offered elsewhere.
    if (!document)
        return true;
    const QString path = document->GetEngine()->GetPath();
    switch (id) {
    case 600:
    case 601:
        if (m_views.documentTree)
            m_views.documentTree->CTreePaneBase::Print(path, false);
        break;
    case 602:
    case 603:
        if (m_views.codeTree)
            m_views.codeTree->CTreePaneBase::Print(path, AskYesNo(LoadString(AppText::CodeMemosToo)));
        break;
    case 604:
    case 605:
        if (TextCoderWindow* browser = m_views.browser) {
            const qint32 kind = browser->GetDocKind();
            // The kind is tested before the question, so the user is asked about codes for rich
            // text and tables; other kinds print with `withCodes` false.
            const bool withCodes = (kind == TextCoderWindow::RichText || kind == TextCoderWindow::Table)
                                   && AskYesNo(LoadString(PrintCommandText::CodesInMargin));
            browser->PrintCodedText(withCodes);
        }
        break;
    case 606:
    case 607:
        if (m_views.segments)
            m_views.segments->Print(path, false, nullptr);
        break;
    case 608:
    case 609:
        // 608 and 609 differ from 606 and 607 in the flag and in handing over the document.
        if (m_views.segments)
            m_views.segments->Print(path, true, document);
        break;
    // The braces give `engine` its own scope; without them the jump to `default` would cross its
    // initialisation, which C++ forbids.
    case 610: {
        CPrintEngine engine(PrintTitle(path), PrintDateText(), m_services.Window());
        // Without a project the page prints without its counts.
        static_cast<void>(document->WriteProjectStatistics(engine.RichEdit()));
        engine.Print();
        break;
    }
    default: break;
    }
    return true;
}

bool PrintController::OnUpdateCommand(CCmdUI& ui)
{
    // Same order as in OnCommand, so an id is enabled by the part that will carry it out.
    if (OnUpdateExportCommand(ui))
        return true;
    if (ui.id < kFirstPrintCommand || ui.id > kLastPrintCommand)
        return false;
    // Always offered; without a project they do nothing.
    ui.Enable(true);
    return true;
}
