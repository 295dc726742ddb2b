/*
 * Carries out two commands that start from a dialog: activating documents or codes by conditions
 * on their variables, and comparing how two documents were coded. OnConditionCommand picks the
 * function by id and OnUpdateConditionCommand gives the matching menu state. Both functions first
 * fetch the open project and return without a word if there is none, then act only on an accepted
 * dialog. Results leave through the scope's panes and services or through the callbacks in
 * InterCoderResults.
 */
#include "app/conditioncommands.h"

#include "app/frameservices.h"
#include "app/projectopen.h"
#include "browser/framebrowser.h"
#include "document/activation.h"
#include "document/documentids.h"
#include "document/kordoc.h"
#include "document/objectlistregistry.h"
#include "document/projectqueries.h"
#include "foundation/messageservice.h"
#include "foundation/programpaths.h"
#include "foundation/stringstore.h"
#include "foundation/texthelpers.h"
#include "foundation/waitwindow.h"
#include "panes/treepanewindow.h"
#include "platform/profile/privateprofile.h"
#include "retrieval/intercoderoptdlg.h"
#include "retrieval/logicalactivationdlg.h"
#include "store/storeids.h"
#include "ui/treeimages.h"

#include <QCoreApplication>

namespace {

const QString kInterCoderSection = QStringLiteral("InterCoder");
const QString kPercentKey = QStringLiteral("Percent");
constexpr int kDefaultPercent = 90;
// A set's name is cut where the store cuts names.
constexpr int kMaxSetName = 63;

/// What the user chose last in the inter-coder options, for this run.
struct InterCoderChoice {
    // Zero stands for no document chosen yet; RunInterCoderCheck compares nothing unless both ids
    // are above zero.
    qint32 first = 0;
    qint32 second = 0;
    qint32 kind = 0;
};
// Shared by all calls and lost at exit, unlike the percentage, which goes to the profile file.
InterCoderChoice g_lastInterCoder;

}  // namespace

// `codes` selects the whole branch: the variables offered, what is activated and which kind of set
// may be made. The activation is done before the set is created, because the set takes its members
// from it.
void ActivateByVariables(const ConditionScope& scope, bool codes)
{
    CKorDoc* document = DocumentIfOpen(scope.document);
    if (!document)
        return;
    const qint32 topic = codes ? ObjectKind::Codes : ObjectKind::Documents;
    const QList<qint32> fields = document->GetQueries().UserFieldIds(topic);
    CLogicalActivationDlg dialog(scope.services.Window(), &scope.requests, fields, TreeImages::NodeImages());
    dialog.m_mode = 0;
    dialog.m_topic = topic;
    if (dialog.exec() != QDialog::Accepted)
        return;
    // Lets the closed dialog disappear from the screen before the long step. User input stays
    // queued, so no second command can start in between.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    {
        WaitCursor wait;
        document->GetActivation().ActivateByVariables(dialog.Rows(), codes);
    }
    scope.services.UpdateStatus();
    if (codes && scope.browser)
        scope.browser->Refresh();
    // The conditions' text names a set of what they activated.
    const QString name = dialog.WantsDescription() ? CutToUnits(dialog.Description(), kMaxSetName) : QString();
    // No set is made when the description was not wanted or is empty. An 80-unit description gives
    // a name of at most 63 units.
    if (name.isEmpty())
        return;
    // A refused set brings a message, but the activation above stays.
    if (codes) {
        if (document->NewCodeSet(name))
            document->GetRegistry().NotifyChange(ObjectKind::CodeSetsRoot, 0);
        else
            ShowMessage(LoadString(RefusedWriteText::NewCodeSet), MessageKind::Error);
    } else if (!document->NewDocumentSet(name)) {
        ShowMessage(LoadString(RefusedWriteText::NewDocumentSet), MessageKind::Error);
    } else if (scope.documentTree) {
        scope.documentTree->UpdateAllItems();
    }
}

// Kind 1 shows whether codes occur in the two documents; the other kinds compare segments and end
// in two lists.
void RunInterCoderCheck(const ConditionScope& scope, const InterCoderResults& results)
{
    CKorDoc* document = DocumentIfOpen(scope.document);
    if (!document)
        return;
    const ProjectQueries& queries = document->GetQueries();
    CInterCoderOptDlg dialog(scope.services.Window());
    PrivateProfile profile(g_program.ProfilePath);
    dialog.m_percent = profile.GetInt(kInterCoderSection, kPercentKey, kDefaultPercent);
    dialog.m_documentIds = queries.Keys(ObjectKind::Documents);
    for (const qint32 id : std::as_const(dialog.m_documentIds))
        dialog.m_documentNames.append(queries.Title(ObjectKind::Documents, id, true));
    dialog.m_firstDocument = g_lastInterCoder.first;
    dialog.m_secondDocument = g_lastInterCoder.second;
    dialog.m_kind = g_lastInterCoder.kind;
    dialog.m_enableOnlyActivated = document->GetActivation().Count(ObjectKind::Codes) > 0;
    if (dialog.exec() != QDialog::Accepted)
        return;
    // Saved before the ids are checked, so an incomplete choice is offered again next time too.
    g_lastInterCoder = {dialog.m_firstDocument, dialog.m_secondDocument, dialog.m_kind};
    profile.WriteInt(kInterCoderSection, kPercentKey, dialog.m_percent);
    if (dialog.m_firstDocument <= 0 || dialog.m_secondDocument <= 0)
        return;
    document->OpenDocuments({dialog.m_firstDocument, dialog.m_secondDocument}, true);
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);

    if (dialog.m_kind == 1) {
        results.showCoderPresence(dialog.m_firstDocument, dialog.m_secondDocument, dialog.m_onlyActivated);
        return;
    }
    // Kinds 0 and 2 compare segments.
    results.closeLists();
    // Starts from all codes and, if asked, drops those not activated.
    QList<qint32> codes = queries.Keys(ObjectKind::Codes);
    if (dialog.m_onlyActivated)
        codes.removeIf([&](qint32 code) { return !document->GetActivation().IsCodeActivated(code); });
    bool compared = false;
    {
        WaitCursor wait;
        compared = document->CompareCoderSegments(dialog.m_firstDocument, dialog.m_secondDocument, codes,
                                                  dialog.m_percent);
    }
    if (!compared) {
        ShowMessage(LoadString(ConditionText::NotCompared), MessageKind::Warning);
        return;
    }
    // The keys are read after the comparison, so the lists show its results.
    results.showLists(queries.Keys(ObjectKind::CoderComparison), queries.Keys(ObjectKind::CoderAgreement));
}

bool OnConditionCommand(const ConditionScope& scope, const InterCoderResults& results, int id)
{
    switch (id) {
    case ConditionCommand::ActivateDocuments: ActivateByVariables(scope, false); return true;
    case ConditionCommand::InterCoder: RunInterCoderCheck(scope, results); return true;
    // False tells the caller that the id belongs to someone else, so it can be offered elsewhere.
    default: return false;
    }
}

// Has to name the same ids as OnConditionCommand; an id missing here would be reported as unknown.
bool OnUpdateConditionCommand(const CKorDoc* document, CCmdUI& ui)
{
    switch (ui.id) {
    case ConditionCommand::ActivateDocuments:
    case ConditionCommand::InterCoder: ui.Enable(IsProjectOpen(document)); return true;
    default: return false;
    }
}
