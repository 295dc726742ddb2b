/*
 * Pairs the documents of an exchange store with project documents and asks which kinds of data to
 * merge. The constructor builds the widgets; OnInitDialog then loads the public fields into them,
 * so the caller sets those fields between construction and the modal run. m_assignment is the
 * shared state: Preassign fills it by name, FillList shows it, and TakeChoice writes each edit
 * into it at once. The checks and the mode are copied back in done(), on OK. One combo box at a
 * time lies over column 2, with m_editRow naming the row it serves.
 */
#include "exchange/exchangechoicedlg.h"

#include "exchange/exchangeids.h"
#include "foundation/stringstore.h"
#include "store/storeids.h"
#include "store/topicdatabase.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QEvent>
#include <QFocusEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QSet>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace {

namespace Text {
constexpr int Title = 100118;
constexpr int Variables = 100352;
constexpr int Memos = 100353;
constexpr int Codings = 100354;
constexpr int Info = 100355;
constexpr int Protocol = 100356;
constexpr int Links = 102136;
constexpr int FirstMode = 102132;  // to 102135
constexpr int ExchangeColumn = 3117;
constexpr int ProjectColumn = 3118;
constexpr int NotImported = 3119;
}  // namespace Text

// The mode list's entries carry the values 0 to 3 and take their texts from FirstMode + value, so
// mode 2 shows text 102134. A further mode needs a text at the next id.
constexpr int kModes = 4;
constexpr int kChoiceRows = 20;

}  // namespace

// Both stores are kept as plain pointers, so they must outlive the dialog. Either may be null:
// without an exchange store no rows are filled, and without a project store the project names come
// out empty.
CExchangeChoiceDlg::CExchangeChoiceDlg(const TopicDatabase* exchange, const TopicDatabase* project,
                                       const QString& sourceProject, QWidget* parent)
    : CInPlaceChoiceDlg(kTemplateId, parent), m_exchange(exchange), m_project(project), m_sourceProject(sourceProject)
{
    // The caption names the project that wrote the file.
    m_strTitle = QStringLiteral("%1  -  '%2'").arg(LoadString(Text::Title), sourceProject);
    m_strSection = QStringLiteral("dlgExchangeChoice");
    auto* layout = new QVBoxLayout(this);
    m_info = new QLabel(QStringLiteral("  ") + LoadString(Text::Info), this);
    SetControlId(m_info, InfoText);
    m_info->setAlignment(Qt::AlignCenter);
    m_info->setWordWrap(true);
    layout->addWidget(m_info);

    m_list = new QTreeWidget(this);
    SetControlId(m_list, DocumentList);
    m_list->setColumnCount(3);
    m_list->setHeaderLabels({QString(), LoadString(Text::ExchangeColumn), LoadString(Text::ProjectColumn)});
    // The hidden column shows nothing; its item data holds the exchange document's key, by which
    // the edit methods find the row's assignment.
    m_list->setColumnHidden(0, true);
    m_list->setRootIsDecorated(false);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_list->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_list->setAllColumnsShowFocus(true);
    m_list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_list->setMinimumSize(420, 200);
    layout->addWidget(m_list, 1);
    connect(m_list, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem* item, int column) {
        if (column == 2)
            EditRow(m_list->indexOfTopLevelItem(item));
    });

    auto* group = new QGroupBox(this);
    SetControlId(group, OptionsGroup);
    auto* grid = new QGridLayout(group);
    // The order variables, codings, memos, links, protocol is shared by these two arrays, by
    // values in OnInitDialog and by values in done(). Changing it in one place would tie a check
    // to the wrong field.
    const int checkIds[5] = {VariablesCheck, CodingsCheck, MemosCheck, LinksCheck, ProtocolCheck};
    const int checkTexts[5] = {Text::Variables, Text::Codings, Text::Memos, Text::Links, Text::Protocol};
    for (int i = 0; i < 5; ++i) {
        m_checks[i] = new QCheckBox(TextKey(checkTexts[i]), group);
        SetControlId(m_checks[i], checkIds[i]);
        // The last check spans both grid columns. Index 1, the codings check, shares its grid row
        // with the mode list added below.
        grid->addWidget(m_checks[i], i, 0, 1, i == 4 ? 2 : 1);
    }
    m_modeList = new QComboBox(group);
    SetControlId(m_modeList, ModeList);
    grid->addWidget(m_modeList, 1, 1);
    grid->setColumnStretch(1, 1);
    // The signal comes only when the check changes. A check that starts off and stays off sends
    // none, which is why OnInitDialog also sets the enabled state itself.
    connect(m_checks[1], &QCheckBox::toggled, m_modeList, &QWidget::setEnabled);
    layout->addWidget(group);

    auto* buttons = new QDialogButtonBox(this);
    QPushButton* ok = buttons->addButton(TextKey(ExchangeText::ImportButton), QDialogButtonBox::AcceptRole);
    QPushButton* cancel = buttons->addButton(TextKey(ExchangeText::CancelButton), QDialogButtonBox::RejectRole);
    SetControlId(ok, 1);
    SetControlId(cancel, 2);
    // Enter belongs to the list's choice box and to moving on, not to OK.
    for (QPushButton* button : {ok, cancel}) {
        button->setAutoDefault(false);
        button->setDefault(false);
    }
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
}

CExchangeChoiceDlg::~CExchangeChoiceDlg() = default;

bool CExchangeChoiceDlg::OnInitDialog()
{
    CResizableDlgBase::OnInitDialog();
    const bool values[5] = {m_variables, m_codings, m_memos, m_links, m_protocol};
    for (int i = 0; i < 5; ++i)
        m_checks[i]->setChecked(values[i]);
    for (int mode = 0; mode < kModes; ++mode)
        m_modeList->addItem(LoadString(Text::FirstMode + mode), mode);
    const auto shown = qint32(m_mode);
    // A mode outside 0 to 3 selects nothing (-1) instead of a wrong entry; done() then turns the
    // missing choice into Replace.
    m_modeList->setCurrentIndex(shown >= 0 && shown < kModes ? shown : -1);
    m_modeList->setEnabled(m_codings);
    if (m_exchange) {
        // The names must be matched before the rows are made, because FillList writes each row's
        // project name from m_assignment.
        Preassign();
        FillList();
    }
    return true;
}

QString CExchangeChoiceDlg::ShortName(const TopicDatabase* db, qint32 document) const
{
    return db ? db->FormatRowDisplay(ObjectKind::Documents, document, false) : QString();
}

// Gives unassigned exchange documents a candidate of the same name, ignoring case. With candidates
// 7 and 9 both named "Talk" and exchange documents 1 and 2 named "talk", document 1 gets 9 and
// document 2 gets 7. A document without a match gets no entry and shows an empty cell.
void CExchangeChoiceDlg::Preassign()
{
    QList<qint32> free = m_candidates;
    QList<qint32> documents;
    m_exchange->GetAllKeys(ObjectKind::Documents, documents);
    for (const qint32 document : std::as_const(documents)) {
        // value() yields 0 for a missing key, so a document without an entry and one stored with 0
        // are both matched by name here.
        if (m_assignment.value(document))
            continue;
        const QString name = ShortName(m_exchange, document);
        // Of several candidates of that name the last one is taken; the
        // earlier ones stay free for other rows.
        qsizetype match = -1;
        for (qsizetype i = 0; i < free.size(); ++i)
            if (ShortName(m_project, free.at(i)).compare(name, Qt::CaseInsensitive) == 0)
                match = i;
        // takeAt removes the candidate from the local copy, so the next document of that name gets
        // another one; m_candidates itself stays whole for the choice box.
        if (match >= 0)
            m_assignment.insert(document, free.takeAt(match));
    }
}

void CExchangeChoiceDlg::FillList()
{
    m_list->clear();
    QList<qint32> documents;
    m_exchange->GetAllKeys(ObjectKind::Documents, documents);
    for (const qint32 document : std::as_const(documents)) {
        const qint32 assigned = m_assignment.value(document);
        auto* item = new QTreeWidgetItem(
            m_list, {QString(), ShortName(m_exchange, document), assigned ? ShortName(m_project, assigned) : QString()});
        item->setData(0, Qt::UserRole, document);
    }
    // Both named columns share the width, whatever size the dialog takes.
    m_list->header()->setStretchLastSection(false);
    m_list->header()->setSectionResizeMode(1, QHeaderView::Stretch);
    m_list->header()->setSectionResizeMode(2, QHeaderView::Stretch);
}

// Replaces any open box by a new one over the given row; a row index outside the list does
// nothing. The box is a child of the viewport because FillChoice places it in viewport
// coordinates.
void CExchangeChoiceDlg::EditRow(int row)
{
    QTreeWidgetItem* item = m_list->topLevelItem(row);
    if (!item)
        return;
    // This must come before m_editRow is set, since closing resets it to -1. It stores nothing
    // from the old box.
    CloseChoice();
    m_editRow = row;
    m_list->setCurrentItem(item);
    // Scrolling comes first because FillChoice reads the cell's position on screen.
    m_list->scrollToItem(item);
    auto* box = new QComboBox(m_list->viewport());
    SetControlId(box, ChoiceBoxId);
    box->setFont(font());
    box->setMaxVisibleItems(kChoiceRows);
    box->installEventFilter(this);
    // FillChoice returns at once while m_choice is null, so the box is registered before it is
    // filled.
    m_choice = box;
    FillChoice(row, false);
    // activated reports the user's picks, not index changes made by code, so filling the box
    // stores nothing.
    connect(box, &QComboBox::activated, this, [this] { TakeChoice(); });
    box->show();
    box->setFocus();
}

// Offers "not imported", then the documents no other row holds. With candidates 4, 5 and 6, where
// this row has 5 and another has 6, the entries are none, 4 and 5. The row's own document stays on
// offer because its key is left out of the taken set.
void CExchangeChoiceDlg::FillChoice(int row, bool allDocuments)
{
    QTreeWidgetItem* item = m_list->topLevelItem(row);
    if (!m_choice || !item)
        return;
    const QRect cell = m_list->visualItemRect(item);
    const int x = m_list->header()->sectionViewportPosition(2);
    // The box overlaps the cell by one pixel on each side: a cell at x 100 and 80 wide gets a box
    // at 99, 82 wide.
    m_choice->setGeometry(x - 1, cell.top() - 1, m_list->columnWidth(2) + 2, cell.height() + 2);
    const qint32 document = item->data(0, Qt::UserRole).toInt();
    const qint32 own = m_assignment.value(document);
    QSet<qint32> taken;
    for (auto it = m_assignment.cbegin(); it != m_assignment.cend(); ++it)
        if (it.key() != document && it.value())
            taken.insert(it.value());
    QList<qint32> offered = m_candidates;
    if (allDocuments && m_project)
        m_project->GetAllKeys(ObjectKind::Documents, offered);
    m_choice->blockSignals(true);
    m_choice->clear();
    m_choice->addItem(LoadString(Text::NotImported), 0);
    for (const qint32 key : std::as_const(offered))
        if (!taken.contains(key))
            m_choice->addItem(ShortName(m_project, key), key);
    // A row without a document finds the first entry, whose data is 0. If the row's document is
    // not on offer, findData gives -1 and the first entry is shown as well.
    m_choice->setCurrentIndex(std::max(0, m_choice->findData(own)));
    m_choice->blockSignals(false);
    // Set anew on each move, so Escape takes back the current row and not those confirmed before
    // it.
    m_original = own;
}

// Writes the pick to the map and to the row's text together, so that they agree. Without an open
// box it does nothing, so done() can call it unasked. "Not imported" is stored as an entry with 0,
// not removed from the map.
void CExchangeChoiceDlg::TakeChoice()
{
    QTreeWidgetItem* item = m_list->topLevelItem(m_editRow);
    if (!m_choice || !item)
        return;
    const qint32 chosen = m_choice->currentData().toInt();
    m_assignment.insert(item->data(0, Qt::UserRole).toInt(), chosen);
    item->setText(2, chosen ? ShortName(m_project, chosen) : QString());
}

// Takes the box away without storing its choice; callers that want it kept call TakeChoice first.
void CExchangeChoiceDlg::CloseChoice()
{
    if (m_choice) {
        // Hiding a focused box makes it lose the focus. With the filter gone, that event no longer
        // reaches eventFilter and closing does not start over.
        m_choice->removeEventFilter(this);
        m_choice->hide();
        // The close may be running inside one of the box's own events, so the box is deleted
        // later, while m_choice is cleared at once.
        m_choice->deleteLater();
        m_choice = nullptr;
    }
    m_editRow = -1;
}

bool CExchangeChoiceDlg::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != m_choice)
        return CResizableDlgBase::eventFilter(watched, event);
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            // Confirm and go on with the next row; the last row ends editing.
            TakeChoice();
            const int next = m_editRow + 1;
            if (next >= m_list->topLevelItemCount()) {
                CloseChoice();
                m_list->setFocus();
                return true;
            }
            m_editRow = next;
            QTreeWidgetItem* item = m_list->topLevelItem(next);
            m_list->setCurrentItem(item);
            m_list->scrollToItem(item);
            // The same box moves on to the next row and from here offers all project documents,
            // not just the candidates.
            FillChoice(next, true);
            return true;
        }
        if (key == Qt::Key_Escape) {
            // The row gets back what it had when the box came to it.
            if (QTreeWidgetItem* item = m_list->topLevelItem(m_editRow)) {
                // A pick in the box has already been stored by TakeChoice, so Escape must write
                // the old value back to the map and the cell.
                m_assignment.insert(item->data(0, Qt::UserRole).toInt(), m_original);
                item->setText(2, m_original ? ShortName(m_project, m_original) : QString());
            }
            CloseChoice();
            m_list->setFocus();
            // Consuming the key keeps Escape from reaching the dialog, where it would cancel the
            // whole import.
            return true;
        }
    }
    if (LeaveChoice(event))
        return true;
    return CResizableDlgBase::eventFilter(watched, event);
}

void CExchangeChoiceDlg::done(int result)
{
    if (result == QDialog::Accepted) {
        // An open box is read before CloseChoice drops it, so OK keeps a choice still being
        // edited.
        TakeChoice();
        const QVariant mode = m_modeList->currentData();
        // No choice in the list counts as the first mode.
        m_mode = mode.isValid() ? OverlapMode(mode.toInt()) : OverlapMode::Replace;
        bool* values[5] = {&m_variables, &m_codings, &m_memos, &m_links, &m_protocol};
        for (int i = 0; i < 5; ++i)
            *values[i] = m_checks[i]->isChecked();
    }
    CloseChoice();
    CResizableDlgBase::done(result);
}
