// Every dialog of the program, opened over a project in English: no text a
// user sees is still a raw "@STR" key, and no text comes from an id the
// language table lacks.

#include "framefixture.h"

#include "app/aboutdlg.h"
#include "app/codingoptionsdlg.h"
#include "app/startdlg.h"
#include "app/textviewerdlg.h"
#include "app/tipdlg.h"
#include "browser/bookmarksdlg.h"
#include "browser/codetoolbardlg.h"
#include "browser/displayoptionsdlg.h"
#include "browser/mpvideodlg.h"
#include "browser/pdfpagetarget.h"
#include "dictionary/codeselectdlg.h"
#include "dictionary/qntdicdlg.h"
#include "dictionary/stoplistdlg.h"
#include "dictionary/wordfrequencydlg.h"
#include "document/listnotifyinfo.h"
#include "exchange/exchangechoicedlg.h"
#include "exchange/importcolumnsdlg.h"
#include "foundation/propertylist.h"
#include "panes/colorfilterdlg.h"
#include "panes/externalfilesdlg.h"
#include "panes/logbookdlg.h"
#include "panes/memodlg.h"
#include "panes/newcodedlg.h"
#include "panes/spinoptionsdlg.h"
#include "retrieval/intercoderoptdlg.h"
#include "retrieval/logicalactivationdlg.h"
#include "retrieval/retrievalfunctiondlg.h"
#include "retrieval/searchdlg.h"
#include "store/storedmodel.h"
#include "ui/checkmessagedlg.h"
#include "ui/colorpicdlg.h"
#include "ui/confirmdlg.h"
#include "ui/listsearchpopup.h"
#include "ui/numberentrydlg.h"
#include "ui/propertiesdlg.h"
#include "ui/questiondlg.h"
#include "ui/richtextinputdlg.h"
#include "ui/titleeditpopup.h"
#include "ui/typologytabledlg.h"
#include "ui/usernamedlg.h"
#include "ui/weightrangedlg.h"
#include "visual/chartbrowserdlg.h"
#include "visual/chartoptiondlgs.h"
#include "visual/docpicdlg.h"
#include "visual/modelerdialogs.h"
#include "visual/modelerdlg.h"
#include "visual/modelkinds.h"

#include <QAbstractButton>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QPointer>
#include <QSet>
#include <QTabBar>

#include <functional>

namespace {

using namespace frametest;

/// The language table, noting every id asked for that has no text.
class RecordingStringStore : public CStringStore {
public:
    // The base class does the lookup and its answer goes back unchanged, so a dialog gets the same
    // text as from a plain store. The noting is only a side effect.
    QString GetString(int id, int commandFlag = 0) override
    {
        QString text = CStringStore::GetString(id, commandFlag);
        // MapCommandId works on this copy, so id still holds what the caller passed. With
        // commandFlag 1 the set receives the mapped number, not the command id.
        int textId = id;
        if (commandFlag == 1)
            MapCommandId(textId);
        // Id 0 is never noted, whether it was passed in or came out of the mapping. For other ids
        // an empty text counts as missing, even if the table has an entry for it.
        if (text.isEmpty() && textId != 0)
            missing.insert(textId);
        return text;
    }
    // A set, so an id that a dialog asks for ten times is reported once. The test clears it before
    // it builds each dialog.
    QSet<int> missing;
};

// Stands in for the PDF view of CBookMarksDlg: there is no engine, and page jumps do nothing.
class NoPdf : public IPdfPageTarget {
public:
    PdfEngine* GetPdfEngine() override { return nullptr; }
    void GoToPage(int) override {}
};

// Reports its rows as loaded but answers -1 to every search, so ListSearchPopup opens over a list
// in which nothing is found.
class NoRows : public IRowFinder {
public:
    bool RowsLoaded() const override { return true; }
    int FindRow(int, int, const QString&) const override { return -1; }
    void ShowFoundRow(int, int) override {}
};

// Overrides nothing. The fixture holds one by value, so this compiles only while
// IChartBrowserOwner has no pure virtual methods; a new one there needs an empty body here.
class QuietChartOwner : public IChartBrowserOwner {};

// Answers every question with zero or an empty value, so CRetrievalFunctionDlg opens with no codes
// and no hits.
class QuietRetrievalHost : public IRetrievalFunctionHost {
public:
    qint32 CountRetrieval(const OptionsRecord&) override { return 0; }
    QString CodeName(qint32) override { return {}; }
    QList<qint32> ActivatedCodes() override { return {}; }
    QList<QPair<qint32, QString>> QuickCodes() override { return {}; }
};

// Only the start of the trimmed text counts, in any case: " @str12" is a key, "See @STR12" is not.
bool IsKey(const QString& text)
{
    return text.trimmed().startsWith(QLatin1String("@STR"), Qt::CaseInsensitive);
}

/// Every text a user reads in the dialog, each with what shows it.
QList<QPair<QString, QString>> VisibleTexts(QWidget* dialog)
{
    // The window title belongs to the dialog itself and not to a child, so it goes in first by
    // hand.
    QList<QPair<QString, QString>> texts{{QStringLiteral("title"), dialog->windowTitle()}};
    // findChildren searches the whole tree below the dialog and does not look at visibility, so
    // texts on hidden pages are collected too.
    for (QWidget* child : dialog->findChildren<QWidget*>()) {
        if (auto* button = qobject_cast<QAbstractButton*>(child))
            texts.append({QStringLiteral("button"), button->text()});
        else if (auto* label = qobject_cast<QLabel*>(child))
            texts.append({QStringLiteral("label"), label->text()});
        else if (auto* group = qobject_cast<QGroupBox*>(child))
            texts.append({QStringLiteral("group"), group->title()});
        else if (auto* tabs = qobject_cast<QTabBar*>(child)) {
            // Tab captions are not widgets of their own, so they are read from the bar by index.
            // The bar inside a QTabWidget is found as a child like any other.
            for (int i = 0; i < tabs->count(); ++i)
                texts.append({QStringLiteral("tab"), tabs->tabText(i)});
        } else if (auto* header = qobject_cast<QHeaderView*>(child); header && header->model()) {
            // Captions come from the model, for horizontal and vertical headers alike. A section
            // without a caption gives an empty string, which IsKey does not take for a key.
            for (int i = 0; i < header->count(); ++i)
                texts.append({QStringLiteral("column"),
                              header->model()->headerData(i, header->orientation(), Qt::DisplayRole).toString()});
        }
    }
    return texts;
}

// Opens a project in a shown frame, then puts the recording store in place of the global one, so
// that the lookups of the dialogs pass through it. It also owns the objects the dialogs are built
// on.
class DialogTextsTest : public FrameTest {
protected:
    void SetUp() override
    {
        FrameTest::SetUp();
        // The frame is shown and the project opened while the old store is still in place, so ids
        // they look up are not noted in the recorder.
        ShowFrame();
        OpenThroughMenu(MakeProject(QStringLiteral("Texts.kv4")));
        ASSERT_TRUE(document.GetEngine());
        // The recorder is a store of its own and has to load the table before it becomes the
        // global one. With no table loaded, the ids asked for would all look missing.
        ASSERT_TRUE(recorder.Open(testutil::StringTablePath(), 1));
        m_saved = g_pStringStore;
        g_pStringStore = &recorder;
    }
    void TearDown() override
    {
        // The recorder is a member and dies with the fixture, so the global pointer must leave it
        // first, before Close empties it for good.
        g_pStringStore = m_saved;
        recorder.Close();
        // Objects waiting after deleteLater are destroyed here, before the base class takes its
        // own part down.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        FrameTest::TearDown();
    }

    // The dialogs are handed pointers to several of these members, so they live in the fixture and
    // outlast each dialog, which the test deletes before it builds the next.
    RecordingStringStore recorder;
    NoPdf pdf;
    NoRows rows;
    QuietChartOwner chartOwner;
    QuietRetrievalHost retrievalHost;
    QList<qint32> toolCodes;
    QList<DocPicDlg*> portraits;
    CPropertyList properties;
    QStringList stopListRecent;
    QString stopListPath;

private:
    CStringStore* m_saved = nullptr;
};

// Each row is built, shown, read and deleted in turn. Faults are gathered, so one run reports on
// all the dialogs; only a row that yields no dialog stops the test.
TEST_F(DialogTextsTest, EveryDialogShowsTranslatedTexts)
{
    QWidget* f = frame.get();
    using Make = std::function<QWidget*()>;
    const QString folder = g_program.ProgramFolder;
    // The returned function runs long after this call has ended, so kind is captured by value. A
    // reference to the parameter would dangle; the same goes for variant and mode below.
    const auto kindDialog = [f](qint32 kind) { return Make([f, kind] { return new CModelKindDlg(kind, f); }); };
    const auto chart = [this, f](ChartVariant variant) {
        return Make([this, f, variant] { return new CChartBrowserDlg(f, &chartOwner, int(variant)); });
    };
    const auto condition = [this, f](qint32 mode) {
        return Make([this, f, mode] {
            auto* dialog = new CLogicalActivationDlg(f, frame.get(), {}, {});
            // The mode is set after the constructor and before show, so the constructor runs with
            // the default mode and only later steps see this one.
            dialog->m_mode = mode;
            return dialog;
        });
    };
    // The rows hold functions, not finished dialogs. Each dialog is thus created after the
    // recorder was cleared for it, and its lookups are counted under its own name. A new dialog
    // needs only a row here.
    const struct {
        // Starts every fault line of the row. Where one class has several rows, the name also
        // tells the mode or variant.
        const char* name;
        Make make;
    } dialogs[] = {
        {"CAboutDlg", [f] { return new CAboutDlg(f); }},
        {"CCodingOptionsDlg", [f] { return new CCodingOptionsDlg(f, true); }},
        {"CStartDlg", [f] { return new CStartDlg(f); }},
        {"CTextViewerDlg shortcuts", [f, folder] { return new CTextViewerDlg(f, folder, CTextViewerDlg::Shortcuts); }},
        {"CTextViewerDlg table import", [f, folder] { return new CTextViewerDlg(f, folder, CTextViewerDlg::TableImport); }},
        {"CTextViewerDlg support", [f] { return new CTextViewerDlg(f, QStringLiteral(" 10.0"), CTextViewerDlg::SupportInformation); }},
        {"CTipDlg", [f, folder] { return new CTipDlg(f, folder); }},
        {"CBookMarksDlg", [this, f] { return new CBookMarksDlg(&pdf, f); }},
        {"CodeToolBarDlg", [this, f] { return new CodeToolBarDlg(toolCodes, frame.get(), f); }},
        {"DisplayOptionsDlg221", [f] { return new DisplayOptionsDlg221(nullptr, f); }},
        {"CMPVideoDlg", [f] { return new CMPVideoDlg(f, nullptr); }},
        {"CodeSelectDlg", [f] { return new CodeSelectDlg(f); }},
        {"ReportCodeSelectDlg", [f] { return new ReportCodeSelectDlg(f); }},
        {"CQntDicDlg", [this, f] { return new CQntDicDlg(frame.get(), &document, f); }},
        {"CStopListDlg", [this, f] { return new CStopListDlg(f, &document, &stopListRecent, &stopListPath); }},
        {"CWordFrequencyDlg", [f] { return new CWordFrequencyDlg(f); }},
        {"CExchangeChoiceDlg", [this, f] { return new CExchangeChoiceDlg(&db(), &db(), QStringLiteral("Team.kv4"), f); }},
        {"CImportColumnsDlg", [this, f] { return new CImportColumnsDlg(&db(), f); }},
        {"ColorFilterDlg", [f] { return new ColorFilterDlg(f); }},
        {"ExternalFilesDlg", [f] { return new ExternalFilesDlg(f); }},
        {"CLogbookDlg", [f] { return new CLogbookDlg(f); }},
        {"CNewCodeDlg", [f] { return new CNewCodeDlg(f); }},
        {"CMemoDlg", [f] { return new CMemoDlg(f); }},
        {"SpinOptionsDlg", [f] { return new SpinOptionsDlg(f); }},
        {"CInterCoderOptDlg", [f] { return new CInterCoderOptDlg(f); }},
        {"CLogicalActivationDlg activation", condition(0)},
        {"CLogicalActivationDlg crosstab", condition(1)},
        {"CLogicalActivationDlg quote matrix", condition(2)},
        {"CLogicalActivationDlg typology", condition(3)},
        {"CRetrievalFunctionDlg",
         [this, f] { return new CRetrievalFunctionDlg(&retrievalHost, &document.GetRetrievalSettings(), f); }},
        {"CSearchDlg", [f] { return new CSearchDlg(f); }},
        {"CSearchExtDlg", [f] { return new CSearchExtDlg(f); }},
        {"CTypologyTableDlg typology", [f] { return new CTypologyTableDlg(f, true, true, true); }},
        {"CTypologyTableDlg columns", [f] { return new CTypologyTableDlg(f, false, false, false); }},
        {"CheckMessageDlg", [f] { return new CheckMessageDlg(f); }},
        {"ColorPicDlg", [f] { return new ColorPicDlg(f); }},
        {"CConfirmDlg",
         [f] {
             // The texts are loaded inside the function, so the lookups take place in this row's
             // turn and not while the table is being set up.
             ConfirmPrompt prompt;
             prompt.point = f->mapToGlobal(QPoint(100, 100));
             prompt.okText = LoadString(102370);
             prompt.cancelText = LoadString(102371);
             prompt.message = LoadString(102372);
             return new CConfirmDlg(prompt, f);
         }},
        {"ListSearchPopup", [this, f] { return new ListSearchPopup(&rows, 0, -1, 10, 300, 150, f); }},
        {"NumberEntryDlg", [f] { return new NumberEntryDlg(5, 0, f); }},
        {"CPropertiesDlg",
         [this, f] {
             auto* dialog = new CPropertiesDlg(f, 1, 1056, 102059, 102293);
             // The list must be set before the dialog is shown. Nothing in this test fills it, so
             // the dialog appears without properties.
             dialog->SetList(&properties);
             return dialog;
         }},
        {"CQuestionDlg",
         [f] {
             QuestionPrompt prompt;
             prompt.caption = LoadString(102372);
             prompt.message = LoadString(102372);
             prompt.firstButton = LoadString(190805);
             prompt.secondButton = LoadString(190806);
             prompt.thirdButton = LoadString(102371);
             return new CQuestionDlg(prompt, f);
         }},
        {"CRichTextInputDlg", [f] { return new CRichTextInputDlg(f); }},
        {"CRichTextInputDlg2", [f] { return new CRichTextInputDlg2(f); }},
        {"CTitleEditPopup",
         [f] {
             CTitleEditPopup::Placement placement;
             // The popup takes its parent from the placement, not as a separate argument.
             placement.parent = f;
             placement.x = 100;
             placement.y = 100;
             return new CTitleEditPopup(placement);
         }},
        {"CUserNameDlg", [f] { return new CUserNameDlg({QStringLiteral("Ann")}, QStringLiteral("Ann"), f); }},
        {"CWeightRangeDlg", [f] { return new CWeightRangeDlg(f, 0, 100); }},
        {"CChartBrowserDlg code matrix", chart(ChartVariant::CodeMatrix)},
        {"CChartBrowserDlg code relations", chart(ChartVariant::CodeRelations)},
        {"CChartBrowserDlg sequence", chart(ChartVariant::Sequence)},
        {"CChartBrowserDlg comparison", chart(ChartVariant::Comparison)},
        {"CChartBrowserDlg crosstab", chart(ChartVariant::Crosstab)},
        {"CChartBrowserDlg typology", chart(ChartVariant::Typology)},
        {"CCOBrowserOptionsDlg", [f] { return new CCOBrowserOptionsDlg(f); }},
        {"CCOBrowserDlg", [f] { return new CCOBrowserDlg(f); }},
        {"CSeqBrowserOptDlg", [f] { return new CSeqBrowserOptDlg(f); }},
        {"DocPicDlg", [this, f] { return new DocPicDlg(f, &portraits, 0); }},
        {"CModelerObjectDlg", [f] { return new CModelerObjectDlg(f); }},
        {"CModelerLinkDlg", [f] { return new CModelerLinkDlg(f); }},
        {"CModelerDlg", [this, f] { return new CModelerDlg(f, &document, frame.get(), false, 0); }},
        {"CModelerDlg model list", [this, f] { return new CModelerDlg(f, &document, frame.get(), true, 0); }},
        {"CModelKindDlg document", kindDialog(ModelKind::DocumentModel)},
        {"CModelKindDlg code segments", kindDialog(ModelKind::CodeSegmentModel)},
        {"CModelKindDlg code tree", kindDialog(ModelKind::CodeTreeModel)},
        {"CModelKindDlg co-occurrence", kindDialog(ModelKind::CooccurrenceModel)},
        {"CModelKindDlg subcodes", kindDialog(ModelKind::SubcodeModel)},
    };

    QStringList faults;
    for (const auto& entry : dialogs) {
        // Must come before make, because constructors already look up texts. Ids left from the row
        // before would otherwise be charged to this dialog.
        recorder.missing.clear();
        // A QPointer becomes null when its widget is destroyed, which is how the check after
        // showing can tell that the dialog is gone. A plain pointer would dangle there.
        QPointer<QWidget> dialog = entry.make();
        ASSERT_NE(dialog, nullptr) << entry.name;
        // show returns at once, where exec would wait for a user. The events handled next let the
        // dialog finish work it put off until it was shown.
        dialog->show();
        QCoreApplication::processEvents();
        if (!dialog) {
            faults << QStringLiteral("%1: closed itself on showing").arg(QLatin1String(entry.name));
            continue;
        }
        // A label still reading "@STR12" in CTipDlg gives the line: CTipDlg: label "@STR12".
        for (const auto& [kind, text] : VisibleTexts(dialog))
            if (IsKey(text))
                faults << QStringLiteral("%1: %2 \"%3\"").arg(QLatin1String(entry.name), kind, text);
        // A QSet has no fixed order, so the ids are sorted to keep the report the same from run to
        // run.
        QList<int> missing = recorder.missing.values();
        std::sort(missing.begin(), missing.end());
        for (const int id : std::as_const(missing))
            faults << QStringLiteral("%1: text %2 is not in the language table").arg(QLatin1String(entry.name)).arg(id);
        // Deleted at once, and then the objects that asked for deleteLater go too. Nothing of this
        // dialog is left to look up texts during the next row.
        delete dialog.data();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    EXPECT_TRUE(faults.isEmpty()) << faults.join(u'\n').toStdString();
}

}  // namespace
