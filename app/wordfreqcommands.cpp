// The word-frequency commands of the frame: the word counter, the count of
// dictionary words, the stop list and the tag cloud, and their "QNT" values.

#include "app/wordlistfiles.h"
#include "app/wordfreqcommands.h"
#include "foundation/sharedtexts.h"

#include "app/findcommands.h"
#include "app/projectopen.h"
#include "app/frameservices.h"
#include "app/frameviews.h"
#include "app/openlistwindows.h"
#include "app/textviewerdlg.h"
#include "app/refusedwrite.h"
#include "dictionary/codeselectdlg.h"
#include "dictionary/stoplistdlg.h"
#include "dictionary/wordfrequency.h"
#include "dictionary/wordfrequencydlg.h"
#include "document/documentedits.h"
#include "document/documentids.h"
#include "document/kordoc.h"
#include "document/lexicalservice.h"
#include "document/objectlistregistry.h"
#include "document/projectqueries.h"
#include "foundation/messageservice.h"
#include "foundation/options.h"
#include "foundation/richtexthelpers.h"
#include "foundation/searchsettings.h"
#include "foundation/searchsource.h"
#include "foundation/programpaths.h"
#include "foundation/segmentarray.h"
#include "foundation/stringstore.h"
#include "foundation/texthelpers.h"
#include "foundation/waitwindow.h"
#include "panes/idtreemodel.h"
#include "panes/listids.h"
#include "panes/objectlistwindow.h"
#include "panes/treepanewindow.h"
#include "platform/profile/privateprofile.h"
#include "platform/rtf/richeditctrlex.h"
#include "retrieval/documenttexts.h"
#include "retrieval/segmentsctrl.h"
#include "store/storeids.h"
#include "store/fieldvalue.h"
#include "store/rowbuffer.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>

#include <algorithm>

namespace {

// Runs the word-frequency commands: a command id reaches OnCommand, a dialog or the tree selection
// sets the scope, the document counts, and a signal carries the resulting row keys to whoever
// shows the list. The counting settings live in the document, while this class keeps the stop-list
// path, the recent files and the columns last shown. The word list in use is shared state: a count
// with another stop list saves the current list to its file, loads the other one, and loads the
// first again afterwards. The Mode of the open word window tells the stop-word methods whether the
// tag cloud's list or the current one is meant. ApplyModuleSettings and SaveSettings carry the
// values from and to the profile.
const QString kSection = QStringLiteral("QNT");
constexpr int kWordListTitle = 33092;
constexpr int kWaitMode = 12;
constexpr int kAllDocumentsText = SharedText::AllDocuments;
constexpr int kAllSetsText = SharedText::AllDocumentSets;
constexpr int kFrequencyRunning = 5766;
constexpr int kCodeFrequenciesTitle = 20123;
constexpr int kNoCloudWords = 212001;
const QString kCodesSetting = QStringLiteral("QntCodes");
const QString kDepthSetting = QStringLiteral("QntDepth");
/// Word rows: the stop-list mark, the word and the dictionary entry.
constexpr qint32 kWordMark = 1;
constexpr qint32 kWordText = 2;
constexpr qint32 kWordEntry = 6;

/// A code-frequency table is being made; a second one waits its turn.
bool g_frequenciesRunning = false;

/// The counter's unit of the dialog's counting mode.
qint32 UnitOfMode(int mode)
{
    // Mode 0 and anything other than 1 or 2 count over all documents together.
    return mode == 1 ? WordCountUnit::PerDocument : mode == 2 ? WordCountUnit::PerSet : WordCountUnit::All;
}

// Ties the wait cursor to a scope, so an early return restores it too. Qt stacks override cursors,
// so each set needs exactly one restore; a copy would restore a second time, hence the deleted
// copy operations.
struct BusyCursor {
    BusyCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~BusyCursor() { QApplication::restoreOverrideCursor(); }
    BusyCursor(const BusyCursor&) = delete;
    BusyCursor& operator=(const BusyCursor&) = delete;
};

}  // namespace

// The references are kept, not copied, so the services, views, word lists and windows must outlive
// this object.
CWordFreqCommands::CWordFreqCommands(CKorDoc* document, FrameServices& services, const FrameViews& views,
                                     WordListFiles& wordLists, const OpenListWindows& lists)
    : m_document(document), m_services(services), m_views(views), m_wordLists(wordLists), m_lists(lists)
{
    // Gives a usable path before ApplyModuleSettings has run. The default is built from
    // g_program.SettingsFolder at this moment, so the folder has to be set before this object is
    // made.
    SetStopListPath(QString());
}

// Changes only the path. The words in use stay as they are until a caller loads the file, as
// ApplyModuleSettings does at its end.
void CWordFreqCommands::SetStopListPath(const QString& path)
{
    // The stop list always has a file: words put on it are never lost.
    m_stopListPath = path.isEmpty() ? QDir(g_program.SettingsFolder).filePath(QStringLiteral("StopList.txt")) : path;
}

void CWordFreqCommands::ApplyModuleSettings(const PrivateProfile& profile)
{
    WordCountSettings settings;
    // Values from the profile are forced into range: a MinCharsCount of 0 or -3 becomes 1, a
    // TypeCount of 7 becomes 2. UnitOfMode and the dialog therefore start from a mode between 0
    // and 2.
    settings.minChars = std::max(1, profile.GetInt(kSection, QStringLiteral("MinCharsCount"), 1));
    settings.typeCount = std::clamp(profile.GetInt(kSection, QStringLiteral("TypeCount"), 0), 0, 2);
    settings.onlyActivated = profile.GetInt(kSection, QStringLiteral("OnlyActTextsCount"), 0) != 0;
    // The stop list is the one switch that is on when its key is missing.
    settings.useStopList = profile.GetInt(kSection, QStringLiteral("UseStopList"), 1) != 0;
    settings.onlySegments = profile.GetInt(kSection, QStringLiteral("OnlyActSegmentsCount"), 0) != 0;
    if (m_document)
        m_document->SetWordCountSettings(settings);
    // A missing or empty value falls back to the default file, see SetStopListPath.
    SetStopListPath(profile.GetString(kSection, QStringLiteral("StopList")));
    m_recent.clear();
    // All ten keys are tried, so a gap does not end the list, and repeats are dropped: Path1 "a",
    // Path2 empty, Path3 "a", Path4 "b" gives "a", "b".
    for (int i = 1; i <= kMaxRecent; ++i) {
        const QString recent = profile.GetString(kSection, QStringLiteral("Path%1").arg(i));
        if (!recent.isEmpty() && !m_recent.contains(recent))
            m_recent.append(recent);
    }
    // Comes after SetStopListPath, so the file read is the one the profile names. Without a
    // document no words are loaded, but the path and the recent files are still kept.
    if (m_document)
        m_wordLists.LoadWordList(m_stopListPath);
}

bool CWordFreqCommands::SaveSettings(PrivateProfile& profile) const
{
    // The counting settings live in the document, so without one nothing is written, not even the
    // stop-list path.
    if (!m_document)
        return false;
    const WordCountSettings& settings = m_document->GetWordCountSettings();
    // The chain stops at the first write that fails; the keys after it, the recent files included,
    // are then not written and the result is false. In the loop below the keys count from 1 and
    // the list from 0, so Path1 takes m_recent.at(0).
    bool written = profile.WriteInt(kSection, QStringLiteral("MinCharsCount"), settings.minChars) &&
                   profile.WriteInt(kSection, QStringLiteral("TypeCount"), settings.typeCount) &&
                   profile.WriteInt(kSection, QStringLiteral("OnlyActTextsCount"), settings.onlyActivated) &&
                   profile.WriteInt(kSection, QStringLiteral("UseStopList"), settings.useStopList) &&
                   profile.WriteInt(kSection, QStringLiteral("OnlyActSegmentsCount"), settings.onlySegments) &&
                   profile.WriteString(kSection, QStringLiteral("StopList"), m_stopListPath);
    // Keys beyond the list stay as the file has them.
    for (int i = 1; written && i <= kMaxRecent && i <= m_recent.size(); ++i)
        written = profile.WriteString(kSection, QStringLiteral("Path%1").arg(i), m_recent.at(i - 1));
    return written;
}

// True means the id belongs to this class, even when the handler returned at once because no
// project is open.
bool CWordFreqCommands::OnCommand(int id)
{
    switch (id) {
    case WordFreqCommand::WordCounter: CountWords(false); return true;
    case WordFreqCommand::GoList: CountWords(true); return true;
    case WordFreqCommand::StopList: EditStopList(); return true;
    case WordFreqCommand::TagCloud: ShowTagCloud(); return true;
    case SharedCommand::FrequencyVariables: TransferFrequencyVariables(); return true;
    default: return false;
    }
}

// Lists the same five ids as OnCommand; a new command has to be added to both. The handlers test
// for an open project themselves and do not rely on this state.
bool CWordFreqCommands::OnUpdateCommand(CCmdUI& ui)
{
    switch (ui.id) {
    case WordFreqCommand::WordCounter:
    case WordFreqCommand::GoList:
    case WordFreqCommand::StopList:
    case WordFreqCommand::TagCloud:
    case SharedCommand::FrequencyVariables:
        ui.Enable(IsProjectOpen(m_document));
        return true;
    default: return false;
    }
}

void CWordFreqCommands::CountWords(bool goList)
{
    if (!IsProjectOpen(m_document))
        return;
    // A copy: the dialog's values go into it and reach the document only after the dialog was
    // accepted, so cancelling changes no setting.
    WordCountSettings settings = m_document->GetWordCountSettings();
    CWordFrequencyDlg dialog(m_services.Window());
    dialog.m_minChars = settings.minChars;
    dialog.m_unit = settings.typeCount;
    dialog.m_onlyActivated = settings.onlyActivated;
    dialog.m_onlySegments = settings.onlySegments;
    dialog.m_useStopList = settings.useStopList;
    dialog.m_goList = goList;
    // The dialog gets the list itself, not a copy, so what it changes there is what SaveSettings
    // writes later.
    dialog.m_recentStopLists = &m_recent;
    if (dialog.exec() != QDialog::Accepted)
        return;
    settings.minChars = dialog.m_minChars;
    settings.typeCount = dialog.m_unit;
    settings.onlyActivated = dialog.m_onlyActivated;
    settings.onlySegments = dialog.m_onlySegments;
    settings.useStopList = dialog.m_useStopList;
    m_document->SetWordCountSettings(settings);

    // A stop list chosen for this count serves it; the current one comes back after.
    const bool otherStopList = !dialog.m_stopListFile.isEmpty() && m_wordLists.SaveWordListText(m_stopListPath);
    // The save in the condition above has to come first, because loading replaces the words in use
    // and the reload after the count takes them from that file. If the save fails, the count runs
    // with the current list instead.
    if (otherStopList)
        m_wordLists.LoadWordList(dialog.m_stopListFile);

    {
        BusyCursor busy;
        // Remembers whether the wait window was shown here, so that only then it is closed at the
        // end.
        const bool waitShown = ShowWaitWindow();
        Q_UNUSED(kWaitMode);
        CSegmentArray segments;
        if (settings.onlySegments && m_views.segments)
            m_views.segments->GetRetrievedSegments(segments);
        // Brings the segments into document order and, within a document, into text order:
        // (document 2, start 10), (1, 50), (1, 5) becomes (1, 5), (1, 50), (2, 10). Rows equal in
        // both keep their order.
        std::stable_sort(segments.begin(), segments.end(), [](const CSegmentRow& a, const CSegmentRow& b) {
            return a.documentOrder != b.documentOrder ? a.documentOrder < b.documentOrder : a.start < b.start;
        });
        const qint32 unit = UnitOfMode(settings.typeCount);
        if (goList) {
            // The two limits are put into the lexical state before the search and the word total
            // is set back to 0, so that the title made by ShowWordList does not carry the total of
            // an earlier count.
            m_document->GetLexicalState().categoryActivatedOnly = settings.onlyActivated;
            m_document->GetLexicalState().categoryInSegmentsOnly = settings.onlySegments;
            m_document->SetTotalWordCount(0);
            // A null pointer is passed when the count is not limited to segments. With the limit
            // on, the array is passed even if it is empty, which is a different case.
            m_document->GetLexical().SearchCategoryWords(*m_document, unit,
                                                         settings.onlySegments ? &segments : nullptr);
            // The hits are finished only when the document's tally is a WordFrequencyCounter; a
            // null tally or one of another type makes the cast null and the step is skipped.
            if (auto* writer = dynamic_cast<dictionary::WordFrequencyCounter*>(m_document->GetWordTally()))
                writer->FinishWordHits(*m_document);
        } else {
            // Here the array is passed in both cases; it is empty unless the count is limited to
            // segments.
            m_document->GetWordCounter().CountWordsAll(*m_document, unit, &segments);
        }
        ShowWordList(0);
        if (otherStopList)
            m_wordLists.LoadWordList(m_stopListPath);
        if (waitShown)
            CloseWaitWindow();
    }
}

// Takes the rows from the word-frequency table as the last count left it, so the count has to be
// complete before. The two numbers put into the title are the kept documents and the total word
// count.
void CWordFreqCommands::ShowWordList(int listMode)
{
    const ProjectQueries& queries = m_document->GetQueries();
    const QList<qint32> keys = queries.Keys(ObjectKind::WordFrequencies);
    const QString title =
        LoadString(kWordListTitle).arg(m_document->GetKeptDocuments().size()).arg(m_document->GetTotalWordCount());
    // The table's columns change with the counting unit: a window made for
    // other columns is made anew.
    const QList<qint32> fields = queries.FieldIds(ObjectKind::WordFrequencies, true);
    // The window has to be gone before the signal is sent, so that the receiver cannot reuse one
    // with the old columns. The lists are compared in order, so the same columns in another order
    // also count as a change. With equal columns the open window stays.
    if (ObjectListWindow* open = m_lists.Window(OpenListWindows::Words); open && fields != m_shownFields)
        delete open;
    m_shownFields = fields;
    emit WordListRequested(keys, title, listMode);
}

void CWordFreqCommands::EditStopList()
{
    if (!IsProjectOpen(m_document))
        return;
    // The dialog works on the recent files and the path themselves; the save below therefore goes
    // to the path as the dialog left it, which need not be the one it was opened with.
    CStopListDlg dialog(m_services.Window(), m_document, &m_recent, &m_stopListPath);
    if (dialog.exec() == CStopListDlg::kModified)
        m_wordLists.SaveWordListText(m_stopListPath);
}

// Turns the tree's selection into documents and sets the label in each case; ShowTagCloud uses the
// label as the viewer's title.
QList<qint32> CWordFreqCommands::TagCloudScope(QString& label) const
{
    const ProjectQueries& queries = m_document->GetQueries();
    TreePaneWindow* tree = m_views.documentTree;
    const TreeNode* node = tree ? tree->SelectedNode() : nullptr;
    // The node's number may be negative; the id is its absolute value, so -7 and 7 both mean 7.
    const qint32 id = node ? std::abs(node->data) : 0;
    QList<qint32> documents;
    // Without a tree or a selected node the kind is 0, which ends in the default: all documents of
    // the project.
    switch (node ? node->kind : 0) {
    case ObjectKind::DocumentGroups:
        label = queries.Title(ObjectKind::DocumentGroups, id);
        return tree->GetGroupDocuments(id);
    case ObjectKind::DocumentSets:
        label = queries.Title(ObjectKind::DocumentSets, id);
        return tree->GetSetDocuments(id);
    case ObjectKind::Documents:
        label = queries.Title(ObjectKind::Documents, id);
        return {id};
    case ObjectKind::DocumentSetMembers: {
        // The node stands for a membership row, not a document, so the document is looked up in
        // the row's ObjectID field.
        const qint32 document = queries.IntValue(ObjectKind::DocumentSetMembers, id, SetMemberField::ObjectID);
        label = queries.Title(ObjectKind::Documents, document);
        return {document};
    }
    case 3: {  // the document-sets root: the documents of every set, each once
        label = LoadString(kAllSetsText);
        for (const qint32 set : queries.Keys(ObjectKind::DocumentSets))
            for (const qint32 document : tree->GetSetDocuments(set))
                if (!documents.contains(document))
                    documents.append(document);
        return documents;
    }
    default:
        label = LoadString(kAllDocumentsText);
        return queries.Keys(ObjectKind::Documents);
    }
}

void CWordFreqCommands::ShowTagCloud()
{
    if (!IsProjectOpen(m_document))
        return;
    QString label;
    // The selection is read before any list is swapped or window opened.
    const QList<qint32> documents = TagCloudScope(label);
    // The tag cloud has a stop list of its own; the current one comes back after.
    const QString cloudList = g_program.TagCloudStopListPath;
    // The cloud's list is used only when it has a path, its file exists and the current list could
    // be saved. Otherwise the cloud is counted with the current list and nothing needs to be
    // loaded back.
    const bool otherStopList =
        !cloudList.isEmpty() && QFileInfo::exists(cloudList) && m_wordLists.SaveWordListText(m_stopListPath);
    if (otherStopList)
        m_wordLists.LoadWordList(cloudList);
    QByteArray rtf;
    {
        BusyCursor busy;
        const bool waitShown = ShowWaitWindow();
        m_document->GetWordCounter().CollectWords(*m_document, documents, rtf);
        if (waitShown)
            CloseWaitWindow();
    }
    // The current list comes back here, before the return for an empty result and before the
    // viewer opens, so neither way out leaves the cloud's list in use.
    if (otherStopList)
        m_wordLists.LoadWordList(m_stopListPath);
    if (rtf.isEmpty()) {
        // Nothing counted (no text, or every word left out): said, not silent.
        ShowMessage(LoadString(kNoCloudWords), MessageKind::Information);
        return;
    }
    // Deleting null does nothing, so no test for an open window is needed.
    delete m_lists.Window(OpenListWindows::Words);
    CTextViewerDlg viewer(m_services.Window(), label, CTextViewerDlg::SupportInformation);
    viewer.Buffer() = rtf;
    // Mode 2 marks the word window as belonging to the cloud; AddWordsToStopList and
    // ToggleStopWord read it back and then change the cloud's file instead of the current list's.
    if (viewer.exec() == CTextViewerDlg::SavedResult)
        ShowWordList(kTagCloudListMode);
}

namespace {

/// The documents of a document-tree node's scope, each once, in order.
QList<qint32> ScopeDocuments(CKorDoc& document, qint32 kind, qint32 id)
{
    const ProjectQueries& queries = document.GetQueries();
    QList<qint32> documents;
    // Ids of 0 or below are dropped and so are repeats. Members whose documents are 4, 4, 0 and 9
    // give 4 and 9.
    const auto addDocument = [&documents](qint32 item) {
        if (item > 0 && !documents.contains(item))
            documents.append(item);
    };
    // Members are rows that link a set to a document, so each is first turned into its document.
    // The same document in two sets gives two members but one entry.
    const auto addMembers = [&](const QList<qint32>& members) {
        for (const qint32 member : members)
            addDocument(queries.GetSetMemberDocument(member));
    };
    switch (kind) {
    case 2: documents = queries.KeysByParent(ObjectKind::Documents, ObjectKind::DocumentGroups, id); break;
    case 3: addMembers(queries.Keys(ObjectKind::DocumentSetMembers)); break;
    case 4: addMembers(queries.KeysByParent(ObjectKind::DocumentSetMembers, ObjectKind::DocumentSets, id)); break;
    case 5:
        // An id without a row gives an empty list rather than a document that does not exist.
        if (queries.HasRow(ObjectKind::Documents, id))
            documents.append(id);
        break;
    // Kind 1 and any unknown kind mean the whole project.
    default: documents = queries.Keys(ObjectKind::Documents); break;
    }
    return documents;
}

}  // namespace

// Restores the last choice of codes and depth, lets the user change it, stores it, has the
// document build the overview table and sends its rows on with the depth used.
void CWordFreqCommands::ShowCodeFrequencies(qint32 kind, qint32 id)
{
    if (!IsProjectOpen(m_document))
        return;
    // A call made while a table is being built ends here with a message; it is not queued, so the
    // user has to ask again. The flag is shared by all objects of this class.
    if (g_frequenciesRunning) {
        ShowMessage(LoadString(kFrequencyRunning), MessageKind::Information);
        return;
    }
    const ProjectQueries& queries = m_document->GetQueries();
    const QList<qint32> documents = ScopeDocuments(*m_document, kind, id);

    QString chosen;
    // A choice never kept leaves the dialog at its defaults.
    static_cast<void>(m_document->ReadSetting(kCodesSetting, chosen));
    // Without a kept depth the codes themselves are counted (1).
    QString depthText;
    if (!m_document->ReadSetting(kDepthSetting, depthText) || depthText.isEmpty())
        depthText = QStringLiteral("1");
    CodeSelItemArray items;
    for (const qint32 code : queries.Keys(ObjectKind::Codes)) {
        // Only codes without a parent code are offered; codes below another code are skipped.
        if (queries.ParentKey(ObjectKind::Codes, code, ObjectKind::Codes) != 0)
            continue;
        CodeSelItem item;
        item.codeId = code;
        // The kept choice is text such as "[3][17]". The brackets are part of the search, so code
        // 1 is not found in "[17]".
        item.checked = chosen.contains(QStringLiteral("[%1]").arg(code));
        item.level = queries.GetMinLeafDepth(code, 1);
        item.name = CutToUnits(queries.Title(ObjectKind::Codes, code), CodeSelItem::kNameUnits);
        items.Add(item);
    }
    CodeSelectDlg dialog(m_services.Window());
    // The dialog gets pointers to the items and ticks them in place; the loop after it reads the
    // ticks from the same array, which therefore has to outlive the dialog.
    dialog.m_items = &items;
    // toInt gives 0 for text that is not a number.
    dialog.m_depth = depthText.toInt();
    for (const qint32 document : std::as_const(documents))
        dialog.m_documents.append(
            {document, queries.IntValue(ObjectKind::Documents, document, DocumentField::GroupID)});
    if (dialog.exec() != QDialog::Accepted)
        return;
    // Builds the choice in two forms: codes 3 and 17 ticked give the text "[3][17]" for the
    // setting and the list 3, 17 for the count. With nothing ticked both are empty and the table
    // is still built.
    QString tokens;
    QList<qint32> picked;
    for (const CodeSelItem& item : items) {
        if (!item.checked)
            continue;
        tokens += QStringLiteral("[%1]").arg(item.codeId);
        picked.append(item.codeId);
    }
    // Stored only after the dialog was accepted, and before the count. A setting that cannot be
    // written is passed to LogChoiceNotKept and does not stop the count.
    LogChoiceNotKept(m_document->WriteSettingString(kDepthSetting, QString::number(dialog.m_depth)), kDepthSetting);
    LogChoiceNotKept(m_document->WriteSettingString(kCodesSetting, tokens), kCodesSetting);

    // Set only now, so an open dialog does not block another call. There is no return between here
    // and the reset below; one added there would leave the flag set and refuse every later table.
    g_frequenciesRunning = true;
    {
        BusyCursor busy;
        const bool waitShown = ShowWaitWindow();
        // The overview list shows what was counted.
        static_cast<void>(m_document->BuildOverviewTable(dialog.m_depth, documents, picked));
        if (waitShown)
            CloseWaitWindow();
    }
    g_frequenciesRunning = false;
    // Read after the build, since the keys are those of the new table.
    const QList<qint32> rows = queries.Keys(ObjectKind::OverviewTable);
    // The table's columns follow the dictionary: the window is made anew.
    delete m_lists.Window(OpenListWindows::Overview);
    emit OverviewListRequested(rows, LoadString(kCodeFrequenciesTitle), dialog.m_depth);
}

void CWordFreqCommands::TransferFrequencyVariables()
{
    if (!IsProjectOpen(m_document))
        return;
    // A table of depth 0 holds no rows (the overviews go to the validation
    // file): its transfer would write 0 into every document. The rows of any
    // other depth are summed per document.
    const ObjectListWindow* window = m_lists.Window(OpenListWindows::Overview);
    // The open overview window is needed as well as the rows: with the window closed nothing is
    // transferred, even if the table still has rows.
    if (!window || m_document->GetQueries().RowCount(ObjectKind::OverviewTable) == 0)
        return;
    BusyCursor busy;
    // A variable of the name but another type is left alone; the columns
    // not transferred are named.
    QStringList skipped;
    // A message appears only when the transfer reports failure and names columns; each skipped
    // column goes on its own line.
    if (!m_document->TransferTableVariables(&skipped) && !skipped.isEmpty())
        ShowMessage(LoadString(RefusedWriteText::ColumnsNotTransferred).arg(skipped.join(QLatin1Char('\n'))),
                    MessageKind::Warning);
}

void CWordFreqCommands::AddWordsToStopList(const QList<qint32>& rows)
{
    if (!IsProjectOpen(m_document) || rows.isEmpty())
        return;
    const ObjectListWindow* window = m_lists.Window(OpenListWindows::Words);
    // Decides which list is changed. For a cloud the current list is saved and the cloud's loaded,
    // the words are added and written, and the current list is loaded again.
    const bool tagCloud = window && window->Mode() == kTagCloudListMode;
    const QString cloudList = g_program.TagCloudStopListPath;
    if (tagCloud) {
        m_wordLists.SaveWordListText(m_stopListPath);
        // Without its file the tag cloud's list starts empty, not as a copy of the current one.
        if (!m_wordLists.LoadWordList(cloudList))
            m_document->SetWordList(QString(), false);
    }
    const ProjectQueries& queries = m_document->GetQueries();
    bool added = false;
    for (const qint32 id : rows) {
        RowBuffer row;
        // A row that cannot be read is passed over and the others are still handled.
        if (!queries.ReadRow(ObjectKind::WordFrequencies, id, row, false))
            continue;
        FieldValue mark;
        FieldValue word;
        // Rows already marked are skipped, so choosing them again does not add their words a
        // second time.
        if (!row.GetFieldValue(kWordMark, mark) || !row.GetFieldValue(kWordText, word) || mark.GetInt() != 0)
            continue;
        // Lower-cased there unit by unit, as the stop-list test compares.
        m_document->FindWordPosition(word.GetText());
        // Only a mark that was really set counts as a change; without one no stop-list file is
        // written after the loop.
        if (m_document->SetWordFrequencyMark(id, true))
            added = true;
    }
    if (tagCloud) {
        // The cloud's words have to be written before the next load replaces them. That load runs
        // even when nothing was added, because the lists were swapped before the loop.
        if (added)
            m_wordLists.SaveWordListText(cloudList);
        m_wordLists.LoadWordList(m_stopListPath);
    } else if (added) {
        m_wordLists.SaveWordListText(m_stopListPath);
    }
}

void CWordFreqCommands::ToggleStopWord(qint32 id)
{
    if (!IsProjectOpen(m_document))
        return;
    RowBuffer row;
    FieldValue mark;
    FieldValue word;
    // The row and both fields are read before any list is swapped, so a failure here leaves the
    // words in use untouched.
    if (!m_document->GetQueries().ReadRow(ObjectKind::WordFrequencies, id, row, false)
        || !row.GetFieldValue(kWordMark, mark)
        || !row.GetFieldValue(kWordText, word))
        return;
    const ObjectListWindow* window = m_lists.Window(OpenListWindows::Words);
    const bool tagCloud = window && window->Mode() == kTagCloudListMode;
    const QString cloudList = g_program.TagCloudStopListPath;
    if (tagCloud) {
        if (!m_stopListPath.isEmpty())
            m_wordLists.SaveWordListText(m_stopListPath);
        if (!m_wordLists.LoadWordList(cloudList))
            m_document->SetWordList(QString(), false);
    }
    // The new state is the opposite of the mark: 0 becomes on, anything else off.
    const bool on = mark.GetInt() == 0;
    // FindWordPosition is called for its effect, not its result: it puts the word on the list, the
    // counterpart of RemoveWord.
    if (on)
        m_document->FindWordPosition(word.GetText());
    else
        m_document->RemoveWord(word.GetText());
    // The frequency list lives in memory only: no file refuses the mark (the
    // stop list's file tells its own refusal), and the row was read above.
    static_cast<void>(m_document->SetWordFrequencyMark(id, on));
    // The change is written to the cloud's file first and the other list loaded after it; the
    // other way round the wrong words would go into the cloud's file.
    if (tagCloud) {
        m_wordLists.SaveWordListText(cloudList);
        // The project's own list comes back; without a file it stays empty.
        if (m_stopListPath.isEmpty() || !m_wordLists.LoadWordList(m_stopListPath))
            m_document->SetWordList(QString(), false);
    } else if (!m_stopListPath.isEmpty()) {
        m_wordLists.SaveWordListText(m_stopListPath);
    }
}

// Turns the dictionary hits that pass the test into search-hit rows, replaces the stored search
// hits with them and announces the new keys. BuildWordTable and BuildParagraphWordTable differ
// only in the hits and the test they hand over.
void CWordFreqCommands::ShowLexicalHits(const LexicalHitList& hits, const std::function<bool(const LexicalHit&)>& take)
{
    const ProjectQueries& queries = m_document->GetQueries();
    BusyCursor busy;
    // The hidden control serves the loader, which needs it to find paragraphs. It is declared
    // before the loader and so destroyed after it; keep that order.
    std::unique_ptr<CRichEditCtrlEx> edit = CreateHiddenRichEdit();
    std::unique_ptr<retrieval::HitTextLoader> loader;
    if (edit)
        loader = std::make_unique<retrieval::HitTextLoader>(queries, *edit);
    QList<SearchHitRow> rows;
    for (const LexicalHit& hit : hits) {
        if (!take(hit))
            continue;
        // Hit positions count from the hit's base: base 1000, start 20 and end 26 give the stored
        // range 1020 to 1026.
        const qint32 start = hit.base + hit.start;
        // The paragraph stays 1 when there is no control or the text cannot be loaded; the hit is
        // listed all the same.
        qint32 paragraph = 1;
        if (loader) {
            retrieval::HitRow text;
            text.document = hit.document;
            text.page = hit.page;
            text.start = start;
            if (loader->Load(text))
                paragraph = ParagraphOfPosition(start, true, loader->Paragraphs());
        }
        rows.append({hit.document, start, hit.base + hit.end, hit.page, paragraph, hit.category,
                     CutToUnits(queries.FieldText(ObjectKind::DictionaryEntries, hit.entry, EntryField::Text),
                                kMaxHitWordLength)});
    }
    QList<qint32> documents;
    // Returns the keys of the new rows and fills the list of documents, whose size goes into the
    // lexical state and the title.
    const QList<qint32> keys = m_document->ReplaceSearchHits(rows, true, &documents);
    m_document->GetLexicalState().searchHitDocuments = qint32(documents.size());
    emit SearchHitsReady(keys, LoadString(ListText::FoundHits).arg(documents.size()));
}

void CWordFreqCommands::BuildWordTable(qint32 document, qint32 code, qint32 category)
{
    if (!IsProjectOpen(m_document))
        return;
    // A 0 leaves that column open, and the others must all match: document 0, code 12, category 0
    // takes each hit of code 12, while 5, 12, 0 takes only those in document 5.
    ShowLexicalHits(m_document->GetLexicalState().overviewHits, [&](const LexicalHit& hit) {
        return (document == 0 || hit.document == document) && (code == 0 || hit.code == code) &&
               (category == 0 || hit.category == category);
    });
}

void CWordFreqCommands::BuildParagraphWordTable(qint32 row)
{
    if (!IsProjectOpen(m_document))
        return;
    // The dictionary entry is read once from the word row; the hits are then compared by entry,
    // not by the word's text.
    const qint32 entry = m_document->GetQueries().IntValue(ObjectKind::WordFrequencies, row, kWordEntry);
    ShowLexicalHits(m_document->GetLexicalState().categoryHits,
                    [entry](const LexicalHit& hit) { return hit.entry == entry; });
}

void CWordFreqCommands::SearchDictionaryWords()
{
    if (!IsProjectOpen(m_document))
        return;
    ObjectListWindow* window = m_lists.Window(OpenListWindows::Words);
    const ProjectQueries& queries = m_document->GetQueries();
    // Nothing is searched without an open word window or when the project has no search-hit table
    // to take the result.
    if (!window || !queries.HasTopic(ObjectKind::SearchHits))
        return;
    QList<qint32> selected;
    window->List1()->GetSelection(selected);
    if (selected.isEmpty())
        return;
    CSearchOptions options;
    // Each selected row gives one search term. The texts are copied here, so clearing the
    // selection below does not affect the search.
    for (const qint32 id : std::as_const(selected))
        options.terms.append(queries.FieldText(ObjectKind::WordFrequencies, id, kWordText));
    options.wholeWords = true;
    options.matchCase = g_dictioOptions.GetBool(DictioOption::CaseSensitive);
    window->List1()->clearSelection();
    CSegmentArray rows;
    // Uses the segment limit of the last accepted count, so the search covers the same kind of
    // scope as the list it starts from.
    const bool inSegments = m_document->GetWordCountSettings().onlySegments && m_views.segments;
    if (inSegments) {
        m_views.segments->GetRetrievedSegments(rows);
        m_document->GetRetrieval().SortRetrievedSegments(&m_document->GetRetrievalSettings(), rows, 1);
    }
    // The search gets only a plain pointer to the source, so the source is declared first and
    // outlives it.
    const std::unique_ptr<SearchSource> source = queries.TextSearchSource();
    CSearchSettings search(options, source.get(), false);
    {
        BusyCursor busy;
        // A null pointer searches without a limit to segments. When the search returns false, the
        // stored hits stay as they were and no signal is sent.
        if (!search.SearchProject(inSegments ? &rows : nullptr))
            return;
    }
    // The hits are stored before their keys are read for the signal; the returned number of
    // documents goes into the title.
    const qint32 documents = StoreSearchHits(*m_document, search);
    emit SearchHitsReady(queries.Keys(ObjectKind::SearchHits), LoadString(ListText::FoundHits).arg(documents));
}
