/*
 * Runs the window in which one rich text is edited, printed, exported as RTF and handed back on
 * closing. The opener fills m_log first; OnInitDialog turns those bytes into RTF through LogAsRtf,
 * streams them into the editor and empties m_log. From then on the editor holds the text, and its
 * change signal sets m_modified. closeEvent reads that flag: a changed text must pass through
 * StoreLog before the window may close. The character format is kept apart from the text, in the
 * profile, where closeEvent writes it and the next OnInitDialog reads it.
 */
#include "foundation/sharedtexts.h"
#include "panes/logbookdlg.h"

#include "foundation/help.h"
#include "foundation/messageservice.h"
#include "foundation/programpaths.h"
#include "foundation/stringstore.h"
#include "panes/listids.h"
#include "platform/files/completesavefile.h"
#include "platform/profile/privateprofile.h"
#include "ui/printengine.h"
#include "ui/richeditwnd.h"
#include "ui/richtexteditorwnd.h"

#include <QAction>
#include <QCloseEvent>
#include <QDate>
#include <QFileInfo>
#include <QLocale>
#include <QRegularExpression>
#include <QScrollBar>
#include <QTextDocument>
#include <QTimer>
#include <QToolBar>

namespace {

constexpr int kRtfFilter = SharedText::RtfFilter;
constexpr int kLogNotStored = 205002;
constexpr int kTextLimit = 10'000'000;
constexpr int kDefaultHeight = 200;
const QString kSection = QStringLiteral("dlgLog");
const QString kTextFormatKey = QStringLiteral("TextFormat");

/// Stored bytes that are UTF-16LE text: even length, no RTF head, and a
/// zero high byte in most characters.
bool LooksLikeUtf16(const QByteArray& bytes)
{
    if (bytes.size() < 2 || bytes.startsWith("{\\rtf"))
        return false;
    qsizetype zeros = 0;
    // Latin text in UTF-16LE has a zero in its second byte of each pair. "Hi" is stored as 48 00
    // 69 00, which gives 2 pairs and 2 zeros, and 4 >= 2 means UTF-16. The same word as the two
    // bytes 48 69 gives 1 pair and no zeros, so it is read as UTF-8.
    const qsizetype pairs = bytes.size() / 2;
    for (qsizetype i = 1; i < bytes.size(); i += 2)
        if (bytes[i] == 0)
            ++zeros;
    return zeros * 2 >= pairs;
}

}  // namespace

CLogbookDlg::CLogbookDlg(QWidget* parent) : CResizableDlgBase(kTemplateId, parent)
{
    setWindowFlag(Qt::Window);
    setModal(false);
    // Qt deletes the window once a close is accepted, so a pointer kept by the opener is dead
    // after that.
    setAttribute(Qt::WA_DeleteOnClose);
    m_strSection = kSection;
    m_bar = new QToolBar(this);
    m_bar->setIconSize(QSize(16, 16));
    // A 0 in this list stands for a separator; the other numbers are both the text id of the
    // button and the command id given to OnCommand.
    for (const int id : {5787, 5777, 5778, 0, 9, 8}) {
        if (id == 0) {
            m_bar->addSeparator();
            continue;
        }
        QAction* action = m_bar->addAction(LoadString(id));
        action->setData(id);
        // 5787 has no work in this window.
        action->setEnabled(id != 5787);
        connect(action, &QAction::triggered, this, [this, id] { OnCommand(id); });
    }
    m_editor = new RichTextEditorWnd(this);
    m_editor->ToolBar()->setObjectName(QStringLiteral("LogRtfBar"));
    SetControlId(m_editor->Editor(), kEditorId);
    resize(620, 480);
}

// Starts from a complete default format and overwrites it only after the whole string has passed
// the checks, so a bad number at the end cannot leave a half-read format behind.
RichEditCharFormat CLogbookDlg::ParseTextFormat(const QString& text)
{
    RichEditCharFormat format;
    format.mask = kCharMaskSize | kCharMaskColor | kCharMaskFace | kCharMaskBold | kCharMaskItalic
                  | kCharMaskUnderline | kCharMaskStrikeOut;
    format.faceName = QStringLiteral("Arial");
    format.height = kDefaultHeight;
    const qsizetype comma = text.indexOf(u',');
    // Covers an empty string and one without a comma, where indexOf gives -1, and also a string
    // that begins with the comma and so has no face name.
    if (comma <= 0)
        return format;
    const QStringList numbers = text.mid(comma + 1).split(u',');
    if (numbers.size() != 7)
        return format;
    int values[7];
    for (int i = 0; i < 7; ++i) {
        bool ok = false;
        values[i] = numbers[i].trimmed().toInt(&ok);
        if (!ok)
            return format;
    }
    if (values[0] <= 0)
        return format;
    format.faceName = text.left(comma).trimmed();
    format.height = values[0];
    // The three numbers are effect bits, not 0 or 1 flags. The mask drops any other bit a profile
    // entry might carry.
    format.effects = quint32(values[1] | values[2] | values[3]) & (kCharBold | kCharItalic | kCharUnderline);
    // Red lies in the low byte, green above it and blue on top. The values 255, 128, 0 give 255 +
    // 128 * 256 = 33023; a value of 300 is first clamped to 255, so it cannot spill into the next
    // colour.
    format.textColor = RichEditColor(std::clamp(values[4], 0, 255)) | RichEditColor(std::clamp(values[5], 0, 255)) << 8
                       | RichEditColor(std::clamp(values[6], 0, 255)) << 16;
    return format;
}

// Writes the eight parts in the order ParseTextFormat reads them, so both must change together.
// The strings go into one arg call, which replaces all markers in a single pass; a percent sign in
// a face name is therefore not taken for a marker.
QString CLogbookDlg::FormatTextFormat(const RichEditCharFormat& format)
{
    return QStringLiteral("%1, %2, %3, %4, %5, %6, %7, %8")
        .arg(format.faceName, QString::number(format.height), QString::number(format.effects & kCharBold),
             QString::number(format.effects & kCharItalic), QString::number(format.effects & kCharUnderline),
             QString::number(format.textColor & 0xFF), QString::number((format.textColor >> 8) & 0xFF),
             QString::number((format.textColor >> 16) & 0xFF));
}

QString CLogbookDlg::DefaultTextFormat()
{
    return QStringLiteral("Arial, %1, 0, 0, 0, 0, 0, 0").arg(kDefaultHeight);
}

QByteArray CLogbookDlg::LogAsRtf(const QByteArray& stored)
{
    // An empty log has nothing to convert, and RTF is passed through byte for byte.
    if (stored.isEmpty() || stored.startsWith("{\\rtf"))
        return stored;
    QString text;
    if (LooksLikeUtf16(stored)) {
        text = QString::fromUtf16(reinterpret_cast<const char16_t*>(stored.constData()), stored.size() / 2);
        // Terminating zeros stored with the text would otherwise become characters of the logbook.
        while (text.endsWith(QChar(0)))
            text.chop(1);
    } else {
        text = QString::fromUtf8(stored);
    }
    // The plain text takes a detour through an editor control that is never shown, so that the
    // same RTF writer produces this text and the one StoreLog hands on.
    CRichEditCtrlEx plain;
    plain.GetDocument()->setPlainText(text);
    QByteArray rtf;
    plain.StreamOutRtf(&rtf, RtfOutOption::WithObjects);
    return rtf;
}

bool CLogbookDlg::OnInitDialog()
{
    CResizableDlgBase::OnInitDialog();
    setWindowTitle(LoadString(kTitleTextId));
    QString stored;
    if (!g_program.ProfilePath.isEmpty())
        stored = PrivateProfile(g_program.ProfilePath).GetString(kSection, kTextFormatKey);
    // Without a profile the string is still empty, and the parser answers with its default format.
    m_textFormat = ParseTextFormat(stored);
    CRichEditWnd* edit = m_editor->Editor();
    edit->LimitText(kTextLimit);
    edit->SetAutoUrlDetect(1);
    RichEditCharFormat base;
    base.mask = kCharMaskFace | kCharMaskSize;
    base.faceName = QStringLiteral("Verdana");
    base.height = kDefaultHeight;
    edit->SetDefaultCharFormat(base);
    edit->SetSelCharFormat2(m_textFormat);
    if (!m_log.isEmpty()) {
        const QByteArray rtf = LogAsRtf(m_log);
        edit->StreamInRtf(&rtf, false);
        // The editor owns the text from here on; m_log stays empty until StoreLog fills it again.
        m_log.clear();
    }
    edit->SetSel(0, 0);
    // The logbook is written by its users: editable, its format bar on.
    m_editor->SetEditable(true);
    // Connected only after the text has been streamed in, so that loading does not count as an
    // edit and closing an untouched logbook does not call the storer.
    connect(m_editor, &RichTextEditorWnd::TextChanged, this, [this] { m_modified = true; });
    connect(edit, &CRichEditWnd::LinkClicked, this, [this](const QString& target) {
        if (linkOpener)
            linkOpener(target);
    });
    m_modified = false;
    Layout();
    // The timer is bound to this window, so it does not fire if the window is destroyed within the
    // 50 milliseconds.
    QTimer::singleShot(50, this, [this] {
        m_editor->Editor()->setFocus();
        m_editor->UpdateCommandStates();
    });
    return true;
}

void CLogbookDlg::resizeEvent(QResizeEvent* event)
{
    CResizableDlgBase::resizeEvent(event);
    Layout();
}

void CLogbookDlg::Layout()
{
    m_bar->setGeometry(0, 0, width(), 28);
    // The editor keeps 7 pixels free at the left and right and 6 below. At 620 by 480 it gets 606
    // by 444; the lower bound of 0 keeps a tiny window from producing negative sizes.
    m_editor->setGeometry(7, 30, std::max(0, width() - 14), std::max(0, height() - 36));
}

// m_log holds the current text afterwards even when the storer refuses. The flag m_modified is
// left alone; closeEvent clears it after a success.
bool CLogbookDlg::StoreLog()
{
    m_log.clear();
    m_editor->Editor()->StreamOutRtf(&m_log, RtfOutOption::WithObjects);
    return storer && storer(m_log);
}

void CLogbookDlg::OnCommand(int id)
{
    switch (id) {
    case 5777: Print(); break;
    case 5778: SaveRtf(); break;
    case 9: ShowHelpTopic(int(HelpKind::Program), kHelpTopic); break;
    case 8: close(); break;
    default: break;
    }
}

void CLogbookDlg::Print()
{
    CRichEditWnd* edit = m_editor->Editor();
    int start = 0;
    int end = 0;
    // The selection is noted here and set again after printing, so the user carries on at the same
    // place.
    edit->GetSel(start, end);
    CPrintEngine engine(LoadString(kTitleTextId), QLocale().toString(QDate::currentDate(), QLocale::ShortFormat),
                        this);
    engine.Print(edit);
    edit->SetSel(start, end);
    edit->setFocus();
}

// Exports a copy only: m_modified stays as it was, and closing still offers a changed text to the
// storer. Selection, scroll position and focus are put back whether the user saved or cancelled.
void CLogbookDlg::SaveRtf()
{
    CRichEditWnd* edit = m_editor->Editor();
    int start = 0;
    int end = 0;
    edit->GetSel(start, end);
    const int scroll = edit->verticalScrollBar()->value();
    QString path;
    if (savePrompt) {
        path = savePrompt(QString());
    } else {
        FilePrompt prompt;
        prompt.kind = FilePromptKind::SaveFile;
        prompt.title = LoadString(ListText::ExportTitle);
        prompt.filter = LoadString(kRtfFilter) + QStringLiteral(" (*.rtf)");
        prompt.defaultSuffix = QStringLiteral("rtf");
        // A cancelled prompt gives an empty list, value(0) turns that into an empty path, and the
        // export below is skipped.
        path = PromptForFiles(prompt).value(0);
    }
    if (!path.isEmpty()) {
        QByteArray rtf;
        edit->StreamOutRtf(&rtf, RtfOutOption::WithObjects);
        CompleteSaveFile file(path);
        // The order counts: the commit is reached only when the file opened and every byte was
        // accepted, so a short write ends in the error message instead.
        if (!file.open(QIODevice::WriteOnly) || file.write(rtf) != rtf.size() || !file.CommitComplete())
            ShowMessage(LoadString(SharedText::ExportNotWritten).arg(QFileInfo(path).fileName(), file.errorString()),
                        MessageKind::Error);
    }
    edit->SetSel(start, end);
    edit->verticalScrollBar()->setValue(scroll);
    edit->setFocus();
}

// Stores the text first and the character format second, and only then lets the base class decide.
// A refused store returns early, so the profile is not touched either.
void CLogbookDlg::closeEvent(QCloseEvent* event)
{
    // A changed logbook that the project refused stays open with its text.
    if (m_modified && !StoreLog()) {
        ShowMessage(LoadString(kLogNotStored), MessageKind::Error);
        event->ignore();
        return;
    }
    // If the base class keeps the window open after all, the next close does not store the same
    // text twice.
    m_modified = false;
    if (!g_program.ProfilePath.isEmpty()) {
        RichEditCharFormat format;
        m_editor->GetSelectionCharFormat(format);
        // The colour is taken from the text cursor and replaces whatever the call above put into
        // textColor. Text without a colour of its own reads as black.
        const QColor colour = m_editor->Editor()->textCursor().charFormat().foreground().color();
        format.textColor = RichEditColor(colour.red()) | RichEditColor(colour.green()) << 8
                           | RichEditColor(colour.blue()) << 16;
        // ParseTextFormat rejects a height of 0 or less and an empty face, which would throw away
        // the other parts as well; these two defaults keep the entry readable.
        if (format.height <= 0)
            format.height = kDefaultHeight;
        if (format.faceName.isEmpty())
            format.faceName = QStringLiteral("Arial");
        PrivateProfile(g_program.ProfilePath).WriteString(kSection, kTextFormatKey, FormatTextFormat(format));
    }
    CResizableDlgBase::closeEvent(event);
    if (event->isAccepted() && parentWidget())
        parentWidget()->activateWindow();
}
