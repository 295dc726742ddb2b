/*
 * Runs two modal search dialogs over one options record, one with an editable list of terms and
 * one with a fixed set of term boxes joined by operators. The shared base loads the last used
 * record from the settings folder; each derived constructor then builds its controls and fills
 * them from that record. While the dialog is open the controls hold the current state, and every
 * UpdateEnabling derives from them what may be used. done() reads the controls back into the
 * record and stores it, whether the dialog was confirmed or cancelled. Window position and default
 * folder go to the private profile instead.
 */
#include "retrieval/searchdlg.h"

#include "foundation/help.h"
#include "foundation/messageservice.h"
#include "foundation/programpaths.h"
#include "foundation/stringstore.h"
#include "platform/codepage/codepage.h"
#include "platform/files/completesavefile.h"
#include "platform/profile/privateprofile.h"
#include "ui/lineeditlimit.h"
#include "ui/treeimages.h"
#include "ui/windowplacement.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QFileInfo>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QIcon>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QScreen>
#include <QSpinBox>
#include <QStyledItemDelegate>
#include <QVBoxLayout>
#include <QtEndian>

#include <algorithm>

namespace {

// These section and key names are the address of settings already stored on users' machines;
// renaming one makes the stored value unreachable.
const QString kSearchSection = QStringLiteral("LookFor");
const QString kExtendedSection = QStringLiteral("SearchExt");
const QString kPlacementKey = QStringLiteral("WindowPos");
const QString kDefaultPathKey = QStringLiteral("DefaultPath");
// Index into the node images. An index past their end yields a null pixmap, and then no window
// icon is set.
constexpr int kWindowIcon = 4;
// Upper limit both for what the distance box accepts and for a distance that comes from a file.
constexpr int kMaxDistance = 10000;
// Far more than any list of terms needs: a bigger file is no settings file.
constexpr qint64 kMaxSearchFileBytes = 1 << 20;

/// A term as it may be typed: no "|", which separates the terms in the
/// settings text and could not be read back.
QValidator* MakeTermValidator(QObject* parent)
{
    // The validator matches the pattern against the whole input, so a single "|" anywhere, typed
    // or pasted, is refused, while empty text passes. The parent owns the validator.
    return new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[^|]*")), parent);
}

/// The in-place editor of the term list: at most 63 characters, no "|";
/// the text is taken trimmed, and only when it is not empty and no other
/// item has it.
class TermDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        // The base class picks the editor by the type of the data, so the cast below checks for a
        // line edit before it adds the limits.
        QWidget* editor = QStyledItemDelegate::createEditor(parent, option, index);
        if (auto* line = qobject_cast<QLineEdit*>(editor)) {
            line->setValidator(MakeTermValidator(line));
            LimitLineEdit(line, kMaxSearchTermLength);
        }
        return editor;
    }

    // Each early return leaves the model untouched, so the item keeps its former text. With "tax"
    // and "law" in the list, editing "law" to " tax " is dropped, because the trimmed text equals
    // the other row.
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override
    {
        auto* line = qobject_cast<QLineEdit*>(editor);
        if (!line)
            return;
        const QString text = line->text().trimmed();
        if (text.isEmpty())
            return;
        // The edited row is left out of the comparison; otherwise confirming an unchanged term
        // would count as a duplicate. The comparison is case-sensitive, so "Tax" and "tax" can
        // stand side by side.
        for (int row = 0; row < model->rowCount(); ++row)
            if (row != index.row() && model->index(row, 0).data().toString() == text)
                return;
        model->setData(index, text, Qt::EditRole);
    }
};

/// A distance box that never reads less than 1 once it loses the focus.
class DistanceBox : public QSpinBox {
public:
    explicit DistanceBox(QWidget* parent) : QSpinBox(parent)
    {
        setRange(1, kMaxDistance);
        setAccelerated(true);
    }

protected:
    // Qt calls this when editing ends on text that is not acceptable. An emptied box or "0"
    // becomes "1", so the box does not fall back to an earlier value.
    void fixup(QString& input) const override
    {
        bool ok = false;
        const int value = input.trimmed().toInt(&ok);
        if (!ok || value < 1)
            input = QStringLiteral("1");
        else if (value > kMaxDistance)
            input = QString::number(kMaxDistance);
    }
};

QPushButton* MakeButton(QWidget* parent, int id, int textId, const char* fallback, QStyle::StandardPixmap icon)
{
    auto* button = new QPushButton(TextKey(textId, fallback), parent);
    SetControlId(button, id);
    button->setIcon(parent->style()->standardIcon(icon));
    // Enter is the dialog's: it moves on, and only OK and Cancel act on it.
    button->setAutoDefault(false);
    return button;
}

// Control can be any button class with a constructor taking text and parent; here it serves radio
// buttons and check boxes.
template <typename Control>
Control* MakeChoice(QWidget* parent, int id, int textId, const char* fallback)
{
    auto* control = new Control(TextKey(textId, fallback), parent);
    SetControlId(control, id);
    return control;
}

/// The prompt of the save and load buttons, starting in the folder.
QString PromptForSearchFile(FilePromptKind kind, int titleId, const QString& folder)
{
    FilePrompt prompt;
    prompt.kind = kind;
    prompt.title = LoadString(titleId);
    prompt.filter = LoadString(SearchDlgText::FileFilter) + QStringLiteral(" (*.sea)");
    prompt.path = folder;
    prompt.defaultSuffix = QStringLiteral("sea");
    // value(0) gives an empty string when the list of paths is empty, which is what the callers
    // test for to stop without a message.
    return PromptForFiles(prompt).value(0);
}

}  // namespace

// Returns false with the reason in error, which may be null, and leaves options untouched in that
// case. Callers rely on this: the constructor keeps its defaults and LoadSettings keeps the
// current record.
bool ReadSearchFile(const QString& path, CSearchOptions& options, QString* error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        if (error)
            *error = file.errorString();
        return false;
    }
    // The size is tested before reading, so an oversized file is never taken into memory. Exactly
    // 1048576 bytes still passes.
    if (file.size() > kMaxSearchFileBytes) {
        if (error)
            *error = LoadString(SearchDlgText::TooLarge);
        return false;
    }
    const QByteArray bytes = file.readAll();
    // readAll returns whatever it got even when reading broke off, so only the error state tells a
    // partial text from a complete one.
    if (file.error() != QFileDevice::NoError) {
        if (error)
            *error = file.errorString();
        return false;
    }
    QString text = codepage::DecodeTextFile(bytes);
    // Writers that ended the text with a zero unit.
    while (text.endsWith(QChar(u'\0')))
        text.chop(1);
    // Parsing starts from a fresh record, so nothing of the caller's former options mixes with
    // what the file says.
    CSearchOptions read;
    read.Parse(text);
    options = read;
    return true;
}

// Writes UTF-16 in little-endian order behind a byte order mark: the text "A" becomes the four
// bytes FF FE 41 00. error may be null.
bool WriteSearchFile(const QString& path, const CSearchOptions& options, QString* error)
{
    const QString text = options.Format();
    // The length is given explicitly and covers just the two mark bytes; the text follows from
    // offset 2, two bytes for each UTF-16 unit.
    QByteArray bytes("\xFF\xFE", 2);
    bytes.resize(2 + text.size() * 2);
    // Converting unit by unit keeps the file the same on hosts of either byte order.
    qToLittleEndian<quint16>(text.utf16(), text.size(), bytes.data() + 2);
    CompleteSaveFile file(path);
    // The order matters: a failed open or a short write ends the chain before the commit. The
    // error text is taken before the writing is cancelled.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.CommitComplete()) {
        if (error)
            *error = file.errorString();
        file.cancelWriting();
        return false;
    }
    return true;
}

// Empty when there is no settings folder, and callers then skip the file. The folder is joined as
// it stands, so it has to bring its own trailing separator. The two names keep the dialogs from
// overwriting each other's record.
QString LastSearchFilePath(bool extended)
{
    if (g_program.SettingsFolder.isEmpty())
        return QString();
    return g_program.SettingsFolder + (extended ? QStringLiteral("LastExt.sea") : QStringLiteral("Last.sea"));
}

// ---- CSearchDlgBase --------------------------------------------------------

CSearchDlgBase::CSearchDlgBase(int templateId, bool extended, QWidget* parent)
    : CResizableDlgBase(templateId, parent), m_extended(extended)
{
    setModal(true);
    // Only the record is loaded here. No controls exist until the derived constructor has made
    // them, and that one does the filling.
    const QString last = LastSearchFilePath(extended);
    // A missing or unreadable file leaves the defaults, without a word.
    if (!last.isEmpty())
        ReadSearchFile(last, m_options);
}

QString CSearchDlgBase::ProfileSection() const
{
    return m_extended ? kExtendedSection : kSearchSection;
}

// Has to run before the common controls are laid out, filled or read, since those methods use the
// pointers set here. The order of creation is also the default tab order, which the Enter key
// follows through focusNextChild.
void CSearchDlgBase::MakeCommonControls(int withinTextId, int unitTextId, int withinId, int unitId)
{
    using namespace SearchDlgIds;
    m_documents = MakeChoice<QRadioButton>(this, Documents, SearchDlgText::Documents, "In documents");
    m_memos = MakeChoice<QRadioButton>(this, Memos, SearchDlgText::Memos, "In memos");
    // Radio buttons with the same parent exclude one another unless grouped. Without its own group
    // this pair would share one choice with the "any term" and "all terms" pair.
    auto* where = new QButtonGroup(this);
    where->addButton(m_documents);
    where->addButton(m_memos);
    m_withinDistance = MakeChoice<QCheckBox>(this, withinId, withinTextId, "Within a distance of");
    m_distance = new DistanceBox(this);
    SetControlId(m_distance, Distance);
    m_distanceUnit = new QLabel(TextKey(unitTextId, "paragraphs"), this);
    SetControlId(m_distanceUnit, unitId);
    m_wholeWords = MakeChoice<QCheckBox>(this, WholeWords, SearchDlgText::WholeWords, "Whole words only");
    m_matchCase = MakeChoice<QCheckBox>(this, MatchCase, SearchDlgText::MatchCase, "Match case");
    m_onlyActivated = MakeChoice<QCheckBox>(this, OnlyActivated, SearchDlgText::OnlyActivated, "Only in activated documents");
    m_onlyRetrieved = MakeChoice<QCheckBox>(this, OnlyRetrieved, SearchDlgText::OnlyRetrieved, "Only in the retrieved segments");
    m_ok = MakeButton(this, Ok, SearchDlgText::Ok, "Search", QStyle::SP_DialogOkButton);
    m_cancel = MakeButton(this, Cancel, SearchDlgText::Cancel, "Cancel", QStyle::SP_DialogCancelButton);
    m_help = MakeIconButton(this, Help, QStyle::SP_DialogHelpButton, HelpButtonTip);
    const int topic = m_extended ? ExtendedHelpTopic : SearchHelpTopic;
    // The topic is captured by value because the local is gone by the time the button is clicked.
    connect(m_help, &QAbstractButton::clicked, this, [topic] { ShowHelpTopic(int(HelpKind::Program), topic); });
    connect(m_ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);

    // Watching one button of the exclusive pair is enough: it toggles on either choice.
    connect(m_memos, &QRadioButton::toggled, this, [this] { UpdateEnabling(); });
    connect(m_withinDistance, &QCheckBox::toggled, this, [this] { UpdateEnabling(); });
    connect(m_onlyActivated, &QCheckBox::toggled, this, [this] {
        // The second restriction needs the first: switching it starts over.
        m_onlyRetrieved->setChecked(false);
        UpdateEnabling();
    });
    connect(m_distance, &QSpinBox::editingFinished, this, &CSearchDlgBase::FixDistance);

    const QIcon icon(TreeImages::NodeImages().value(kWindowIcon));
    if (!icon.isNull())
        setWindowIcon(icon);
}

// Fills rows downward from the given one. Starting at 6 with a non-empty afterWhere, the places
// take row 6, the extra controls 7, the distance 8, the four check boxes 9 to 12 and the buttons
// 13.
void CSearchDlgBase::LayOutCommonControls(QGridLayout* layout, int row, const QList<QWidget*>& afterWhere)
{
    // Rows of controls side by side, across both columns.
    const auto addRow = [layout, &row](const QList<QWidget*>& controls) {
        auto* line = new QHBoxLayout;
        for (QWidget* control : controls)
            line->addWidget(control);
        // The stretch takes the spare width, so the controls stay together at the left when the
        // dialog is widened.
        line->addStretch(1);
        layout->addLayout(line, row++, 0, 1, 2);
    };
    addRow({m_documents, m_memos});
    if (!afterWhere.isEmpty())
        addRow(afterWhere);
    addRow({m_withinDistance, m_distance, m_distanceUnit});
    for (QWidget* control : {m_wholeWords, m_matchCase, m_onlyActivated, m_onlyRetrieved})
        addRow({control});
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(m_help);
    buttons->addStretch(1);
    buttons->addWidget(m_ok);
    buttons->addWidget(m_cancel);
    layout->addLayout(buttons, row, 0, 1, 2);
}

// Callers must follow this with UpdateEnabling, because one toggle is blocked here and does not
// trigger it.
void CSearchDlgBase::FillCommonControls()
{
    // Unchecking the checked button of an exclusive group has no effect, so both lines are needed:
    // whichever of them passes true makes the switch.
    m_memos->setChecked(m_options.searchMemos);
    m_documents->setChecked(!m_options.searchMemos);
    m_withinDistance->setChecked(m_options.withinDistance);
    // The record may come from a file with any number in it: 0 is shown as 1, and 20000 as 10000.
    m_distance->setValue(std::clamp(m_options.distance, 1, kMaxDistance));
    m_wholeWords->setChecked(m_options.wholeWords);
    m_matchCase->setChecked(m_options.matchCase);
    {
        // Filling sets both restrictions as the record has them.
        const QSignalBlocker blocker(m_onlyActivated);
        m_onlyActivated->setChecked(m_options.onlyActivated);
    }
    m_onlyRetrieved->setChecked(m_options.onlyRetrieved);
}

// Checks are read from disabled controls too, so a restriction ticked for documents stays in the
// record after a switch to memos.
void CSearchDlgBase::ReadCommonControls(CSearchOptions& options) const
{
    options.searchMemos = m_memos->isChecked();
    options.withinDistance = m_withinDistance->isChecked();
    options.distance = std::max(m_distance->value(), 1);
    options.wholeWords = m_wholeWords->isChecked();
    options.matchCase = m_matchCase->isChecked();
    options.onlyActivated = m_onlyActivated->isChecked();
    options.onlyRetrieved = m_onlyRetrieved->isChecked();
}

void CSearchDlgBase::FixDistance()
{
    if (m_distance->value() < 1)
        m_distance->setValue(1);
}

// The size is fitted to the layout first; that is what remains when no stored placement can be
// applied.
bool CSearchDlgBase::OnInitDialog()
{
    CResizableDlgBase::OnInitDialog();
    adjustSize();
    RestoreSearchPlacement();
    return true;
}

void CSearchDlgBase::RestoreSearchPlacement()
{
    if (g_program.ProfilePath.isEmpty())
        return;
    WindowPlacement placement;
    // Only a placement of all ten numbers is applied.
    if (!WindowPlacement::Read(PrivateProfile(g_program.ProfilePath).GetString(ProfileSection(), kPlacementKey),
                               placement))
        return;
    QRect rect = placement.normal;
    // The screen under the centre of the window decides. If that point is on no screen, for
    // example after a monitor was removed, the primary screen is used. With no screen at all the
    // rectangle is applied unchanged.
    const QScreen* screen = QGuiApplication::screenAt(rect.center());
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (screen)
        rect = WindowPlacement::FitToScreen(rect, screen->availableGeometry());
    setGeometry(rect);
}

void CSearchDlgBase::SaveSearchPlacement() const
{
    if (g_program.ProfilePath.isEmpty())
        return;
    WindowPlacement placement;
    placement.showCommand = WindowPlacement::Normal;
    // geometry() leaves out the window frame, as setGeometry does on restoring, so the window does
    // not creep with each opening.
    placement.normal = geometry();
    PrivateProfile(g_program.ProfilePath).WriteString(ProfileSection(), kPlacementKey, placement.ToText());
}

// QDialog sends both accept and reject through here, so edits are kept in m_options even after
// Cancel; only the result tells the caller which it was.
void CSearchDlgBase::done(int result)
{
    FixDistance();
    // Starting from a copy of the current record carries over whatever the controls do not show.
    CSearchOptions options = m_options;
    ReadControls(options);
    m_options = options;
    // This has to precede the base call, which hides the dialog: after it the window would no
    // longer count as visible and its position would not be saved.
    if (isVisible())
        SaveSearchPlacement();
    // Kept for the next opening whichever way the dialog ends; a file that
    // cannot be written costs only that.
    const QString last = LastSearchFilePath(m_extended);
    if (!last.isEmpty())
        WriteSearchFile(last, m_options);
    KeepProfileSettings();
    CResizableDlgBase::done(result);
}

void CSearchDlgBase::keyPressEvent(QKeyEvent* event)
{
    const int key = event->key();
    // Enter on the number pad carries the keypad modifier. Removing it lets both Enter keys act
    // alike, while Shift or Ctrl with Enter still goes to the base class.
    const Qt::KeyboardModifiers modifiers = event->modifiers() & ~Qt::KeyboardModifiers(Qt::KeypadModifier);
    if ((key == Qt::Key_Return || key == Qt::Key_Enter) && modifiers == Qt::NoModifier) {
        QWidget* focus = focusWidget();
        if (focus == m_ok || focus == m_cancel)
            static_cast<QPushButton*>(focus)->click();
        else
            focusNextChild();
        // The event ends here, so QDialog's own handling of Enter cannot press a default button as
        // well.
        event->accept();
        return;
    }
    CResizableDlgBase::keyPressEvent(event);
}

// ---- CSearchDlg ------------------------------------------------------------

CSearchDlg::CSearchDlg(QWidget* parent) : CSearchDlgBase(SearchDlgIds::SearchTemplate, false, parent)
{
    using namespace SearchDlgIds;
    setWindowTitle(TextKey(SearchDlgText::SearchTitle, "Text search"));
    auto* termsLabel = new QLabel(TextKey(SearchDlgText::TermsLabel, "Search terms:"), this);
    SetControlId(termsLabel, TermsLabel);
    m_terms = new QListWidget(this);
    SetControlId(m_terms, SearchDlgIds::TermList);
    m_terms->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_terms->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed);
    m_terms->setItemDelegate(new TermDelegate(m_terms));
    // The filter sees the Delete key before the list handles it.
    m_terms->installEventFilter(this);
    termsLabel->setBuddy(m_terms);
    m_add = MakeButton(this, Add, SearchDlgText::Add, "&Add", QStyle::SP_FileDialogNewFolder);
    m_delete = MakeButton(this, Delete, SearchDlgText::Delete, "&Delete", QStyle::SP_TrashIcon);
    m_load = MakeButton(this, Load, SearchDlgText::Load, "&Load...", QStyle::SP_DialogOpenButton);
    m_save = MakeButton(this, Save, SearchDlgText::Save, "&Save...", QStyle::SP_DialogSaveButton);
    m_anyTerm = MakeChoice<QRadioButton>(this, AnyTerm, SearchDlgText::AnyTerm, "Any term (OR)");
    m_allTerms = MakeChoice<QRadioButton>(this, AllTerms, SearchDlgText::AllTerms, "All terms (AND)");
    auto* howMany = new QButtonGroup(this);
    howMany->addButton(m_anyTerm);
    howMany->addButton(m_allTerms);
    // Called after the term controls are made, so that the tab order leads from the terms down to
    // the common controls.
    MakeCommonControls(SearchDlgText::WithinDistance, SearchDlgText::DistanceUnit, WithinDistance, DistanceUnit);

    auto* layout = new QGridLayout(this);
    layout->addWidget(termsLabel, 0, 0, 1, 2);
    // The list spans rows 1 to 5 and the buttons take 1 to 4. The empty row 5 gets the spare
    // height, so the buttons keep together at the top.
    layout->addWidget(m_terms, 1, 0, 5, 1);
    layout->addWidget(m_add, 1, 1);
    layout->addWidget(m_delete, 2, 1);
    layout->addWidget(m_load, 3, 1);
    layout->addWidget(m_save, 4, 1);
    layout->setRowStretch(5, 1);
    LayOutCommonControls(layout, 6, {m_anyTerm, m_allTerms});

    connect(m_add, &QPushButton::clicked, this, &CSearchDlg::AddTerm);
    connect(m_delete, &QPushButton::clicked, this, &CSearchDlg::DeleteSelectedTerms);
    connect(m_load, &QPushButton::clicked, this, &CSearchDlg::LoadSettings);
    connect(m_save, &QPushButton::clicked, this, &CSearchDlg::SaveSettings);
    connect(m_allTerms, &QRadioButton::toggled, this, [this] { UpdateEnabling(); });
    // Rows come and go through adding, deleting and refilling, and the number of terms decides
    // which controls are usable.
    connect(m_terms->model(), &QAbstractItemModel::rowsInserted, this, [this] { UpdateEnabling(); });
    connect(m_terms->model(), &QAbstractItemModel::rowsRemoved, this, [this] { UpdateEnabling(); });

    if (!g_program.ProfilePath.isEmpty())
        m_defaultPath = PrivateProfile(g_program.ProfilePath).GetString(kSearchSection, kDefaultPathKey);
    // Comes last, because filling sends signals whose handlers use all the controls.
    FillControls();
}

void CSearchDlg::FillControls()
{
    m_terms->clear();
    for (const QString& term : std::as_const(m_options.terms)) {
        // Constructing the item with the list as parent already inserts it. List items are not
        // editable by default, so without the flag a double click would open no editor.
        auto* item = new QListWidgetItem(term, m_terms);
        item->setFlags(item->flags() | Qt::ItemIsEditable);
    }
    m_allTerms->setChecked(m_options.allTerms);
    m_anyTerm->setChecked(!m_options.allTerms);
    FillCommonControls();
    UpdateEnabling();
}

// Terms keep the order of the rows. The incoming list is cleared first, since the caller passes a
// copy that still has the old terms.
void CSearchDlg::ReadControls(CSearchOptions& options) const
{
    options.terms.clear();
    for (int row = 0; row < m_terms->count(); ++row)
        options.terms.append(m_terms->item(row)->text());
    options.allTerms = m_allTerms->isChecked();
    ReadCommonControls(options);
}

// The number of terms drives most of this. With none, nearly everything is disabled; with one, OK
// works but the choice between any and all stays disabled; from two on, that choice opens, and the
// distance with it if all terms are required.
void CSearchDlg::UpdateEnabling()
{
    const int count = m_terms->count();
    const bool any = count > 0;
    const bool several = count > 1;
    const bool documents = !m_memos->isChecked();
    for (QWidget* control : std::initializer_list<QWidget*>{m_ok, m_save, m_wholeWords, m_matchCase, m_documents, m_memos})
        control->setEnabled(any);
    m_onlyActivated->setEnabled(any && documents);
    m_anyTerm->setEnabled(several);
    m_allTerms->setEnabled(several);
    m_withinDistance->setEnabled(several && m_allTerms->isChecked());
    // Reads the enabled state set on the line above, so the box and its unit follow both that
    // state and the tick.
    const bool distance = m_withinDistance->isEnabled() && m_withinDistance->isChecked();
    m_distance->setEnabled(distance);
    m_distanceUnit->setEnabled(distance);
    m_onlyRetrieved->setEnabled(any && documents && m_onlyActivated->isChecked());
    m_delete->setEnabled(any);
}

void CSearchDlg::AddTerm()
{
    const QString name = LoadString(SearchDlgText::NewTerm);
    const auto taken = [this](const QString& text) {
        for (int row = 0; row < m_terms->count(); ++row)
            if (m_terms->item(row)->text() == text)
                return true;
        return false;
    };
    // Counting starts after the present number of items and skips names in use. With two items
    // numbered 1 and 3 it begins at 3, finds that taken and settles on 4.
    int number = m_terms->count() + 1;
    while (taken(QStringLiteral("%1 %2").arg(name, QString::number(number))))
        ++number;
    auto* item = new QListWidgetItem(QStringLiteral("%1 %2").arg(name, QString::number(number)));
    item->setFlags(item->flags() | Qt::ItemIsEditable);
    m_terms->addItem(item);
    m_terms->setCurrentItem(item);
    m_terms->setFocus();
    // The editor opens at once on the generated name. If the user empties it or types a duplicate,
    // the delegate refuses and that name stays.
    m_terms->editItem(item);
}

void CSearchDlg::DeleteSelectedTerms()
{
    const QList<QListWidgetItem*> selected = m_terms->selectedItems();
    // The row is looked up anew for each item because every removal shifts those below. takeItem
    // hands over ownership, so the item has to be deleted here.
    for (QListWidgetItem* item : selected)
        delete m_terms->takeItem(m_terms->row(item));
    UpdateEnabling();
}

// Only keys sent to the list itself arrive here. During in-place editing the line edit has the
// focus, so Delete removes characters there and not the term.
bool CSearchDlg::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_terms && event->type() == QEvent::KeyPress
        && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Delete) {
        DeleteSelectedTerms();
        return true;
    }
    return CSearchDlgBase::eventFilter(watched, event);
}

// The record and the default folder change only after the file was written; after a prompt without
// a choice or a failed write both stay as they were.
void CSearchDlg::SaveSettings()
{
    const QString path = PromptForSearchFile(FilePromptKind::SaveFile, SearchDlgText::SaveTitle, m_defaultPath);
    if (path.isEmpty())
        return;
    FixDistance();
    CSearchOptions options = m_options;
    ReadControls(options);
    QString error;
    if (!WriteSearchFile(path, options, &error)) {
        ShowMessage(LoadString(SearchDlgText::NotWritten).arg(path, error), MessageKind::Warning);
        return;
    }
    m_options = options;
    // absolutePath drops the file name and ends without a slash, so "/data/a.sea" is kept as
    // "/data/".
    m_defaultPath = QFileInfo(path).absolutePath() + u'/';
}

void CSearchDlg::LoadSettings()
{
    const QString path = PromptForSearchFile(FilePromptKind::OpenFile, SearchDlgText::LoadTitle, m_defaultPath);
    if (path.isEmpty())
        return;
    // Reading goes into a separate record, so a failure leaves both the dialog and its record
    // alone. On success the file's settings replace whatever was entered in the controls.
    CSearchOptions options;
    QString error;
    if (!ReadSearchFile(path, options, &error)) {
        ShowMessage(LoadString(SearchDlgText::NotRead).arg(path, error), MessageKind::Warning);
        return;
    }
    m_options = options;
    m_defaultPath = QFileInfo(path).absolutePath() + u'/';
    FillControls();
}

// Loading and saving change the default folder only in memory. done() calls this to carry it over
// to the next opening, also after Cancel.
void CSearchDlg::KeepProfileSettings() const
{
    if (!g_program.ProfilePath.isEmpty())
        PrivateProfile(g_program.ProfilePath).WriteString(kSearchSection, kDefaultPathKey, m_defaultPath);
}

// ---- CSearchExtDlg ---------------------------------------------------------

CSearchExtDlg::CSearchExtDlg(QWidget* parent) : CSearchDlgBase(SearchDlgIds::ExtendedTemplate, true, parent)
{
    using namespace SearchDlgIds;
    setWindowTitle(TextKey(SearchDlgText::ExtendedTitle, "Extended text search"));
    auto* termsLabel = new QLabel(TextKey(SearchDlgText::TermsLabel, "Search terms:"), this);
    SetControlId(termsLabel, ExtendedTermsLabel);
    auto* layout = new QGridLayout(this);
    layout->addWidget(termsLabel, 0, 0, 1, 2);
    for (int k = 0; k < kTermCount; ++k) {
        // An operator stands to the left of each box but the first and joins it to the box above,
        // so there is one operator fewer than boxes, and operator k - 1 belongs to box k.
        if (k > 0) {
            auto* operators = new QComboBox(this);
            SetControlId(operators, OperatorLists[k - 1]);
            m_operators.append(operators);
            layout->addWidget(operators, k + 1, 0);
        }
        auto* box = new QLineEdit(this);
        SetControlId(box, TermBoxes[k]);
        box->setValidator(MakeTermValidator(box));
        LimitLineEdit(box, kMaxSearchTermLength);
        m_termBoxes.append(box);
        layout->addWidget(box, k + 1, 1);
        // UpdateEnabling uses the common controls, which are made only after this loop, so no box
        // may be given text before then.
        connect(box, &QLineEdit::textChanged, this, [this] { UpdateEnabling(); });
    }
    termsLabel->setBuddy(m_termBoxes.first());
    layout->setColumnStretch(1, 1);
    MakeCommonControls(SearchDlgText::ExtendedWithinDistance, SearchDlgText::ExtendedDistanceUnit,
                       ExtendedWithinDistance, ExtendedDistanceUnit);
    LayOutCommonControls(layout, kTermCount + 1, {});
    FillControls();
}

void CSearchExtDlg::FillControls()
{
    // value(k) gives an empty string past the end, which clears the boxes that have no term in the
    // record.
    for (int k = 0; k < kTermCount; ++k)
        m_termBoxes[k]->setText(m_options.terms.value(k));
    for (int k = 0; k < m_operators.size(); ++k) {
        QComboBox* list = m_operators[k];
        // This also runs on a list filled before; without clearing it first the three entries
        // would pile up.
        list->clear();
        for (int op = 0; op < 3; ++op) {
            QString text = TextKey(SearchDlgText::FirstOperator + op, op == 0 ? "or" : op == 1 ? "and" : "and not");
            TranslateKey(text);
            list->addItem(text, op);
        }
        // Going through quint8 keeps the number from turning negative. A missing operator, or a
        // number such as 7, falls back to 0, the first entry.
        const int stored = k < m_options.operators.size() ? int(quint8(m_options.operators[k])) : 0;
        list->setCurrentIndex(stored == 1 || stored == 2 ? stored : 0);
    }
    FillCommonControls();
    UpdateEnabling();
}

// Terms are taken up to the first box that is empty after trimming: "a", "", "c" yields only "a".
// The operators are all stored, including those beyond the last term, so their choice is kept.
void CSearchExtDlg::ReadControls(CSearchOptions& options) const
{
    options.terms.clear();
    for (const QLineEdit* box : m_termBoxes) {
        const QString term = box->text().trimmed();
        if (term.isEmpty())
            break;
        options.terms.append(term);
    }
    options.operators.clear();
    // The item data holds the operator's number, so the record does not depend on the wording
    // shown.
    for (const QComboBox* list : m_operators)
        options.operators.append(char(quint8(list->currentData().toInt())));
    ReadCommonControls(options);
}

// Unlike in the term list dialog, the distance depends only on its own tick, not on how many terms
// there are.
void CSearchExtDlg::UpdateEnabling()
{
    const bool documents = !m_memos->isChecked();
    const bool distance = m_withinDistance->isChecked();
    m_distance->setEnabled(distance);
    m_distanceUnit->setEnabled(distance);
    m_onlyActivated->setEnabled(documents);
    m_onlyRetrieved->setEnabled(documents && m_onlyActivated->isChecked());
    // Without a first term there is nothing to search for.
    m_ok->setEnabled(!m_termBoxes.first()->text().trimmed().isEmpty());
}
