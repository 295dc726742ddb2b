/*
 * Keeps the windows that list a project's objects, one slot per kind, together with the dictionary
 * window. A menu command goes through OnCommand and OpenListWindow to Open, which either refills
 * the window in the slot or makes a new one; other callers reach Open through ShowObjectList,
 * OpenDocumentsAtField and RefreshVariables. A new window must then pass through ShowNew once,
 * which creates, registers and shows it and arranges for WindowGone to run at its end. The
 * variable list has to be built in the document before Open, because Open reads its fields and
 * keys. A slot reads null once its window is deleted, and deleting first is how a caller forces a
 * fresh window.
 */
#include "app/listwindows.h"

#include "app/projectopen.h"
#include "dictionary/qntdicdlg.h"

#include "document/documentids.h"
#include "document/kordoc.h"
#include "document/objectlistregistry.h"
#include "document/projectqueries.h"
#include "document/rowfields.h"
#include "foundation/stringstore.h"
#include "foundation/waitwindow.h"
#include "panes/listids.h"
#include "panes/objectlistctrl.h"
#include "panes/objectlistwindow.h"
#include "store/fieldvalue.h"
#include "store/projectdataengine.h"
#include "store/rowbuffer.h"
#include "store/storeids.h"

#include <QObject>

namespace {

// Maps a command to the slot its window lives in. The three document and variable commands share
// the Variables slot, so they replace each other's window. The dictionary commands yield -1 like
// foreign ids, which is why the callers handle them before asking here.
int KindOf(int command)
{
    using namespace ListWindowCommand;
    switch (command) {
    case MemosList: return CListWindows::Memos;
    case SearchHitsList: return CListWindows::SearchHits;
    case CodingsList: return CListWindows::Codings;
    case CodesList: return CListWindows::Codes;
    case DocumentsList:
    case DocumentVariables:
    case CodeVariables: return CListWindows::Variables;
    case ListWindowCommand::WordList: return CListWindows::Words;
    case OverviewList: return CListWindows::Overview;
    case GeoLinkList: return CListWindows::GeoLinks;
    default: return -1;
    }
}

/// Counts the documents and groups of a codings list's rows.
ObjectListWindow::CodingSources CodingSourcesOf(CKorDoc& document)
{
    // The returned function holds a reference to the document, not a copy, so it must not be
    // called once the document is gone.
    return [&document](const QList<qint32>& codings) {
        qint32 documents = 0;
        qint32 groups = 0;
        document.CountCodingSources(codings, documents, groups);
        return std::pair<int, int>(documents, groups);
    };
}

}  // namespace

CListWindows::CListWindows(QWidget* parent, CKorDoc* document) : m_parent(parent), m_document(document) {}

// Each delete emits destroyed, which runs WindowGone on this object while its members still exist;
// WindowGone returns early on a null document, so clearing the pointer has to come first. Empty
// slots need no test, as deleting null does nothing.
CListWindows::~CListWindows()
{
    m_document = nullptr;   // the windows going now change nothing in it
    for (auto& window : m_windows)
        delete window.data();
    delete m_dictionary.data();
}

ObjectListWindow* CListWindows::Window(Kind kind) const
{
    return m_windows[kind].data();
}

void CListWindows::CloseAll()
{
    for (auto& window : m_windows)
        if (window)
            window->close();
    // The dictionary is written back to its file as its window closes.
    if (m_dictionary)
        m_dictionary->close();
}

// Replaces the open variables window by a new one with the same rows, origin, title and place, so
// that its columns match the rebuilt variable list. Does nothing when no such window is open.
void CListWindows::RefreshVariables()
{
    ObjectListWindow* open = m_windows[Variables];
    if (!open || !m_owner || !IsProjectOpen(m_document))
        return;
    // Everything the new window needs is read out now, because neither the old window nor its list
    // may be touched after the delete below.
    const qint32 topic = open->Topic();
    const ObjectListCtrl* rows = open->List1();
    const qint32 originKind = rows->ParentTopic();
    const qint32 originId = rows->ParentId();
    const QList<qint32> keys = rows->Model()->Keys();
    const QString title = open->Title();
    const bool variablesShown = open->VariablesShown();
    const QRect geometry = open->geometry();
    BeginWait();
    // Closed first, so that its column and window state are kept for the
    // new one; deleted at once, so that its slot is free.
    open->close();
    delete open;
    // Without the list topic the window opens empty.
    static_cast<void>(m_document->BuildVariableList(topic == ObjectKind::Codes));
    ObjectListWindow* window = Open(Variables, topic, keys, title, true, originKind, originId);
    window->SetVariablesShown(variablesShown);
    ShowNew(Variables, window);
    // Applied after ShowNew, so that the old position wins over any the window gets while it is
    // created and shown.
    window->setGeometry(geometry);
    EndWait();
}

// Brings an existing window to the front. A plain show() would leave a minimized window minimized,
// hence showNormal(); any other window keeps its state, such as maximized.
void CListWindows::Raise(ObjectListWindow* window)
{
    if (window->isMinimized())
        window->showNormal();
    else
        window->show();
    window->raise();
    window->activateWindow();
}

// Returns the window of the kind, filled with the given rows. When the slot is taken, only origin,
// rows and title are passed on: topic and withVariables have no effect, so a caller that needs
// other columns must delete the old window first. A new window comes back stored in its slot but
// not yet created or shown; that is left to ShowNew.
ObjectListWindow* CListWindows::Open(Kind kind, qint32 topic, const QList<qint32>& keys, const QString& title,
                                     bool withVariables, qint32 originKind, qint32 originId)
{
    if (ObjectListWindow* open = m_windows[kind]) {
        open->SetContent(originKind, originId, keys, title);
        Raise(open);
        return open;
    }
    const ProjectQueries& queries = m_document->GetQueries();
    const QList<qint32> fieldIds = queries.FieldIds(topic, true);
    VariableListContent variables;
    if (withVariables) {
        // Any topic other than Documents takes the code variables, so withVariables makes sense
        // only for documents and codes.
        const qint32 list = topic == ObjectKind::Documents ? ObjectKind::DocumentVariables : ObjectKind::CodeVariables;
        variables.fieldIds = queries.FieldIds(list, true);
        variables.keys = queries.Keys(list);
    }
    // The variables are a local of this method, so the pointer to them is valid only while the
    // constructor runs.
    auto* window = new ObjectListWindow(m_owner, topic, originKind, originId, fieldIds, keys, title,
                                        withVariables ? &variables : nullptr, m_parent);
    m_windows[kind] = window;
    return window;
}

// Answers true for each id this class handles, even when the command ends up disabled; false
// leaves the id to other targets.
bool CListWindows::OnUpdateCommand(CCmdUI& ui)
{
    if (ui.id == ListWindowCommand::Dictionary) {
        ui.Enable(m_owner && IsProjectOpen(m_document));
        return true;
    }
    if (ui.id == ListWindowCommand::WordsToCategory) {
        // Needs three things at once: the dictionary window, a category selected in it and an open
        // word list to take the words from.
        ui.Enable(m_dictionary && m_dictionary->GetSelectedId() > 0 && m_windows[Words]);
        return true;
    }
    if (KindOf(ui.id) < 0)
        return false;
    const bool open = m_owner && IsProjectOpen(m_document);
    // Lists of results are offered only while there is a result to show.
    qint32 results = 0;
    switch (ui.id) {
    case ListWindowCommand::SearchHitsList: results = ObjectKind::SearchHits; break;
    case ListWindowCommand::WordList: results = ObjectKind::WordFrequencies; break;
    case ListWindowCommand::OverviewList: results = ObjectKind::OverviewTable; break;
    default: break;
    }
    // Zero in results marks a list that doesn't depend on a result. With a project open, the word
    // list is disabled while there are 0 word frequency rows, whereas the memo list stays enabled
    // even without memos.
    ui.Enable(open && (results == 0 || m_document->GetQueries().RowCount(results) > 0));
    return true;
}

// A command of this class counts as handled even when no project is open and nothing happens, so
// true doesn't mean that a window was opened.
bool CListWindows::OnCommand(int id)
{
    using namespace ListWindowCommand;
    if (id == Dictionary) {
        if (m_owner && IsProjectOpen(m_document))
            OpenDictionary();
        return true;
    }
    if (id == WordsToCategory) {
        AddSelectedWordsToCategory();
        return true;
    }
    const int kindIndex = KindOf(id);
    if (kindIndex < 0)
        return false;
    if (!m_owner || !IsProjectOpen(m_document))
        return true;
    const Kind kind = Kind(kindIndex);
    // Windows that are only brought back while they exist.
    if ((kind == Words || kind == Overview) && m_windows[kind]) {
        Raise(m_windows[kind]);
        return true;
    }
    BeginWait();
    // Handed on by reference: OpenListWindow resets it to false when it deletes the old window,
    // and the replacement then gets its ShowNew.
    bool wasOpen = m_windows[kind];
    ObjectListWindow* window = OpenListWindow(id, kind, wasOpen);
    // A reused window must not pass through ShowNew again, which would register its listener and
    // connect its destroyed signal a second time.
    if (window && !m_windows[kind].isNull() && !wasOpen)
        ShowNew(kind, window);
    EndWait();
    return true;
}

// Collects the rows and title for a command and hands them to Open. The caller must have checked
// that a project is open, and must call ShowNew when wasOpen is false on return.
ObjectListWindow* CListWindows::OpenListWindow(int id, Kind kind, bool& wasOpen)
{
    using namespace ListWindowCommand;
    const ProjectQueries& queries = m_document->GetQueries();
    const auto allKeys = [&queries](qint32 topic) { return queries.Keys(topic); };
    ObjectListWindow* window = nullptr;
    switch (id) {
    case MemosList:
        window = Open(kind, ObjectKind::Memos, allKeys(ObjectKind::Memos), LoadString(ListText::AllObjects), false);
        break;
    case SearchHitsList: {
        const QList<qint32> keys = allKeys(ObjectKind::SearchHits);
        // Titled with the documents the last find hit, as the find left it.
        window = Open(kind, ObjectKind::SearchHits, keys,
                      LoadString(ListText::FoundHits).arg(m_document->GetLexicalState().searchHitDocuments), false);
        break;
    }
    case CodingsList: {
        // Codings of no code are the retrieval's or left behind: not listed.
        QList<qint32> keys;
        for (const qint32 key : allKeys(ObjectKind::Codings))
            if (queries.IntValue(ObjectKind::Codings, key, CodingField::Code) != 0)
                keys.append(key);
        window = Open(kind, ObjectKind::Codings, keys, LoadString(ListText::AllObjects), false);
        window->SetCodingSources(CodingSourcesOf(*m_document));
        break;
    }
    case CodesList:
        // Open only refills a window that exists, so the variable list and the counting are set up
        // just for a new one.
        if (!wasOpen) {
            // Without the list topic the window opens empty.
            static_cast<void>(m_document->BuildVariableList(true));
            // The list's frequency columns count as codings come and go.
            m_document->SetAutoFrequencies(true);
        }
        window = Open(kind, ObjectKind::Codes, allKeys(ObjectKind::Codes), LoadString(ListText::AllObjects), true);
        break;
    case DocumentsList:
    case DocumentVariables:
    case CodeVariables: {
        // One variables window: an open one is replaced.
        delete m_windows[kind].data();
        wasOpen = false;
        const bool codes = id == CodeVariables;
        // Without the list topic the window opens empty.
        static_cast<void>(m_document->BuildVariableList(codes));
        const qint32 topic = codes ? ObjectKind::Codes : ObjectKind::Documents;
        window = Open(kind, topic, allKeys(topic), LoadString(ListText::AllObjects), true);
        // The documents list and the document variables show the same rows and differ only here:
        // DocumentsList gives topic Documents with the variables hidden, DocumentVariables the
        // same topic with them shown, CodeVariables topic Codes with them shown.
        window->SetVariablesShown(id != DocumentsList);
        break;
    }
    case ListWindowCommand::WordList:
        // The first arg() fills the lowest numbered place of the text with the number of kept
        // documents, the second the next one with the total word count.
        window = Open(kind, ObjectKind::WordFrequencies, allKeys(ObjectKind::WordFrequencies),
                      LoadString(33092).arg(m_document->GetKeptDocuments().size()).arg(m_document->GetTotalWordCount()),
                      false);
        break;
    case OverviewList:
        window = Open(kind, ObjectKind::OverviewTable, allKeys(ObjectKind::OverviewTable), QString(), false);
        break;
    case GeoLinkList:
        // The overview is rebuilt from the project's links before it is shown.
        m_document->GetExports().BuildLinkTable(*m_document, 0, false);
        window = Open(kind, ObjectKind::MapLinks, allKeys(ObjectKind::MapLinks), QString(), false);
        break;
    default: break;
    }
    return window;
}

// Shows a chosen set of objects, listed under the object they come from, in the window of the
// given kind. Returns null when no project is open. The keys are a copy of its own, so removing
// dead codings from them leaves the caller's list as it was.
ObjectListWindow* CListWindows::ShowObjectList(Kind kind, qint32 topic, qint32 originKind, qint32 originId,
                                               QList<qint32> keys, const QString& title)
{
    if (!m_owner || !IsProjectOpen(m_document))
        return nullptr;
    BeginWait();
    const bool documents = topic == ObjectKind::Documents;
    if (documents) {
        // The variables columns are laid out for this list: never reused.
        delete m_windows[kind].data();
        // Without the list topic the window opens empty.
        static_cast<void>(m_document->BuildVariableList(false));
    }
    if (topic == ObjectKind::Codings)
        m_document->RemoveDeadCodings(keys);
    // Read after the delete above, so it is false for documents even if a window was open before,
    // and the new one gets its ShowNew.
    const bool wasOpen = m_windows[kind];
    const bool codes = topic == ObjectKind::Codes;
    if (codes && !wasOpen) {
        // As the list of all codes: laid out with the code variables, its
        // frequency columns counting as codings come and go.
        static_cast<void>(m_document->BuildVariableList(true));
        m_document->SetAutoFrequencies(true);
    }
    ObjectListWindow* window = Open(kind, topic, keys, title, documents || codes, originKind, originId);
    if (documents)
        window->SetVariablesShown(false);
    if (topic == ObjectKind::Codings) {
        window->SetCodingSources(CodingSourcesOf(*m_document));
    }
    if (!wasOpen)
        ShowNew(kind, window);
    EndWait();
    return window;
}

// Opens the list of all documents as the documents command does, but starting at one field. A
// variables window already open is replaced, and the field is set before ShowNew, so the window
// knows it when it is created.
ObjectListWindow* CListWindows::OpenDocumentsAtField(qint32 fieldId)
{
    if (!m_owner || !IsProjectOpen(m_document))
        return nullptr;
    delete m_windows[Variables].data();
    BeginWait();
    // Without the list topic the window opens empty.
    static_cast<void>(m_document->BuildVariableList(false));
    const QList<qint32> keys = m_document->GetQueries().Keys(ObjectKind::Documents);
    ObjectListWindow* window = Open(Variables, ObjectKind::Documents, keys, LoadString(ListText::AllObjects), true);
    window->SetVariablesShown(false);
    window->SetInitialField(fieldId);
    ShowNew(Variables, window);
    EndWait();
    return window;
}

CQntDicDlg* CListWindows::DictionaryWindow() const
{
    return m_dictionary.data();
}

// One dictionary window at a time: an open one is only brought forward, so its listeners are
// registered once, when it is made.
void CListWindows::OpenDictionary()
{
    if (CQntDicDlg* open = m_dictionary) {
        if (open->isMinimized())
            open->showNormal();
        open->raise();
        open->activateWindow();
        return;
    }
    auto* window = new CQntDicDlg(m_owner, m_document, m_parent);
    m_dictionary = window;
    window->Create();
    window->show();
    for (CPaneWnd* listener : window->Listeners())
        m_document->GetRegistry().Register(listener);
}

// Adds the words selected in the word list to the category selected in the dictionary. Without
// both windows and a category id above 0 nothing happens and the selection stays; otherwise it is
// cleared afterwards, so that repeating the command doesn't add the same words again.
void CListWindows::AddSelectedWordsToCategory()
{
    ObjectListWindow* words = m_windows[Words];
    const qint32 category = m_dictionary ? m_dictionary->GetSelectedId() : 0;
    if (!words || category <= 0)
        return;
    QList<qint32> selected;
    words->List1()->GetSelection(selected);
    AddWordsToCategory(category, selected);
    words->List1()->clearSelection();
}

// Passes a change in the dictionary on to its open window: a category is selected through the
// registry and shown, an entry has its display refreshed. Other kinds are ignored.
void CListWindows::FollowDictionary(qint32 kind, qint32 id)
{
    CQntDicDlg* window = m_dictionary;
    if (!window || !m_document)
        return;
    if (kind == ObjectKind::DictionaryCategories) {
        m_document->GetRegistry().SelectObject(ObjectKind::DictionaryCategories, id, 0);
        window->ShowCategory(id);
    } else if (kind == ObjectKind::DictionaryEntries) {
        window->RefreshEntries(id);
    }
}

// Call once for each new window, after Open has put it in its slot.
void CListWindows::ShowNew(Kind kind, ObjectListWindow* window)
{
    window->Create();
    m_document->GetRegistry().Register(window->Listener());
    // Kept here because WindowGone needs the topic when the window can no longer be asked for it.
    m_topics[kind] = window->Topic();
    QObject::connect(window, &QObject::destroyed, window, [this, kind] { WindowGone(kind); });
    window->show();
}

// Lists the media marks of one document, which is given as the origin of the rows. It fills its
// slot itself instead of using Open, and calls ShowNew only for a new window; an open one is
// refilled and raised.
ObjectListWindow* CListWindows::OpenMediaMarks(qint32 document, const QList<qint32>& keys, const QString& title)
{
    if (!m_owner || !IsProjectOpen(m_document))
        return nullptr;
    if (ObjectListWindow* open = m_windows[MediaMarks]) {
        open->SetContent(ObjectKind::Documents, document, keys, title);
        Raise(open);
        return open;
    }
    const QList<qint32> fieldIds = m_document->GetQueries().FieldIds(ObjectKind::MediaMarks, true);
    auto* window = new ObjectListWindow(m_owner, ObjectKind::MediaMarks, ObjectKind::Documents, document, fieldIds,
                                        keys, title, nullptr, m_parent);
    m_windows[MediaMarks] = window;
    ShowNew(MediaMarks, window);
    return window;
}

// Refills the window without raising it, so an update doesn't take the focus. Nothing is opened
// when the window is closed.
void CListWindows::UpdateMediaMarks(qint32 document, const QList<qint32>& keys, const QString& title)
{
    if (ObjectListWindow* open = m_windows[MediaMarks])
        open->SetContent(ObjectKind::Documents, document, keys, title);
}

void CListWindows::CloseMediaMarks()
{
    if (ObjectListWindow* open = m_windows[MediaMarks])
        open->close();
}

// Stops the automatic frequency counting when the last window listing codes is gone. With a code
// list and a code variables window both open, closing one leaves the counting on and closing the
// other ends it.
void CListWindows::WindowGone(Kind kind)
{
    // The window is only a QObject by now: it is known by its kind.
    if (m_topics[kind] != ObjectKind::Codes || !m_document)
        return;
    // The topics of closed windows stay in m_topics, so a slot counts only while its window
    // exists.
    for (int other = 0; other < KindCount; ++other)
        if (other != kind && !m_windows[other].isNull() && m_topics[other] == ObjectKind::Codes)
            return;
    m_document->SetAutoFrequencies(false);
}

// Returns how many rows the document reports for the words, or 0 when no project is open, the
// category id isn't positive or there are no words.
int CListWindows::AddWordsToCategory(qint32 category, const QList<qint32>& wordIds)
{
    if (!IsProjectOpen(m_document) || category <= 0 || wordIds.isEmpty())
        return 0;
    return int(m_document->AddWordRowsToCategory(category, wordIds).size());
}

// Does nothing without a dictionary window or a selected category. A negative id passes the test
// here but is turned down by AddWordsToCategory.
void CListWindows::AddWordToChosenCategory(qint32 wordId)
{
    if (const CQntDicDlg* dictionary = m_dictionary.data())
        if (const qint32 category = dictionary->GetSelectedId(); category != 0)
            AddWordsToCategory(category, {wordId});
}

// Selects the comparison rows that stand behind one cell of the agreement table. The row gives the
// code; the column decides between agreeing rows and, for any column other than Agreements, the
// ones that don't agree.
void CListWindows::SelectAgreementRows(qint32 row, qint32 column)
{
    CKorDoc* document = DocumentIfOpen(m_document);
    ObjectListWindow* comparison = m_windows[CoderComparison].data();
    if (!document || !comparison)
        return;
    const WaitCursor wait;
    const ProjectQueries& queries = document->GetQueries();
    RowBuffer agreement;
    if (!queries.ReadRow(ObjectKind::CoderAgreement, row, agreement, false))
        return;
    const qint32 code = rowfields::IntOf(agreement, AgreementField::Code);
    const bool agreeing = column == AgreementField::Agreements;
    const QList<qint32> keys = queries.Keys(ObjectKind::CoderComparison);
    QList<qint32> rows;
    // The flag is reduced to true or false before it is compared, so any non-zero value counts as
    // agreement. If three rows of the code hold 1, 0 and 1, the Agreements column selects the
    // first and third, another column the second.
    for (const qint32 key : keys)
        if (queries.IntValue(ObjectKind::CoderComparison, key, ComparisonField::Code) == code
            && (queries.IntValue(ObjectKind::CoderComparison, key, ComparisonField::Agreement) != 0) == agreeing)
            rows.append(key);
    comparison->List1()->SelectIds(rows);
}
