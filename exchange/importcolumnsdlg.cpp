/*
 * Lets the user tick the table columns to import and set the type of each new variable. An
 * assignment's sign carries its meaning: above 0 it is the key of an existing field of m_topic,
 * below 0 the negated type of a variable to be made, and 0 is no assignment. FillList copies the
 * assignments from the caller's records into m_assignments, TakeChoice changes the copy, and
 * done() writes it back on OK. ChooseColumns sets m_topic and m_columns before the modal run, as
 * OnInitDialog needs them.
 */
#include "exchange/importcolumnsdlg.h"

#include "exchange/exchangeids.h"
#include "foundation/stringstore.h"
#include "store/fielddescriptor.h"
#include "store/fieldvalue.h"
#include "store/storeids.h"
#include "store/topicdatabase.h"

#include <QDialogButtonBox>
#include <QEvent>
#include <QFocusEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

namespace Text {
constexpr int Title = 211011;
constexpr int Info = 211012;
constexpr int Sample = 211013;
constexpr int Column = 211014;
constexpr int Variable = 211015;
}  // namespace Text

constexpr int kChoiceRows = 20;

// The types a new variable may take, in the order of the store's list.
constexpr qint32 kNewTypes[] = {FieldType::Integer, FieldType::ShortText, FieldType::Real, FieldType::DateTime,
                                FieldType::Boolean};

}  // namespace

// Builds the widgets only. The store is kept as a plain pointer and must outlive the dialog; the
// rows wait for OnInitDialog, when the caller has set m_columns.
CImportColumnsDlg::CImportColumnsDlg(const TopicDatabase* db, QWidget* parent)
    : CInPlaceChoiceDlg(kTemplateId, parent), m_db(db)
{
    m_strTitle = LoadString(Text::Title);
    m_strSection = QStringLiteral("dlgImportColumns");
    auto* layout = new QVBoxLayout(this);
    m_info = new QLabel(QStringLiteral("  ") + LoadString(Text::Info), this);
    SetControlId(m_info, InfoText);
    m_info->setAlignment(Qt::AlignCenter);
    m_info->setWordWrap(true);
    layout->addWidget(m_info);

    m_list = new QTreeWidget(this);
    SetControlId(m_list, ColumnList);
    m_list->setColumnCount(3);
    m_list->setHeaderLabels({LoadString(Text::Column), LoadString(Text::Variable), LoadString(Text::Sample)});
    m_list->setRootIsDecorated(false);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_list->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_list->setAllColumnsShowFocus(true);
    m_list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_list->setMinimumSize(480, 220);
    layout->addWidget(m_list, 1);
    // The type box opens from the variable column alone; a double click on the name or the sample
    // does not open it.
    connect(m_list, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem* item, int column) {
        if (column == 1)
            EditRow(m_list->indexOfTopLevelItem(item));
    });

    auto* buttons = new QDialogButtonBox(this);
    QPushButton* ok = buttons->addButton(TextKey(ExchangeText::ImportButton), QDialogButtonBox::AcceptRole);
    QPushButton* cancel = buttons->addButton(TextKey(ExchangeText::CancelButton), QDialogButtonBox::RejectRole);
    SetControlId(ok, 1);
    SetControlId(cancel, 2);
    // Enter belongs to the type box and to moving on, not to OK.
    for (QPushButton* button : {ok, cancel}) {
        button->setAutoDefault(false);
        button->setDefault(false);
    }
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
}

CImportColumnsDlg::~CImportColumnsDlg() = default;

bool CImportColumnsDlg::OnInitDialog()
{
    CResizableDlgBase::OnInitDialog();
    // Without a store or a column list the dialog shows no rows.
    if (m_db && m_columns)
        FillList();
    return true;
}

// Turns an assignment into its cell text: 12 gives the name of field 12, or nothing if the store
// has no such field; the negated Real type gives that type's name in angle brackets; 0 gives an
// empty text. The brackets set new variables apart from existing ones.
QString CImportColumnsDlg::AssignmentText(qint32 assignment) const
{
    if (assignment > 0) {
        FieldDescriptor field;
        return m_db && m_db->GetFieldDescriptor(m_topic, assignment, field) ? field.Name : QString();
    }
    if (assignment < 0)
        return QStringLiteral("<%1>").arg(FieldTypeName(-assignment));
    return {};
}

// Makes one row per record and keeps m_assignments parallel to the rows: entry 3 belongs to row 3.
// Both are cleared together, and anything that reorders or removes rows would have to do the same
// to m_assignments.
void CImportColumnsDlg::FillList()
{
    m_list->clear();
    m_assignments.clear();
    for (int i = 0; i < m_columns->size(); ++i) {
        const ImportColumn& record = m_columns->at(i);
        auto* item = new QTreeWidgetItem(m_list, {record.name, AssignmentText(record.assignment), record.sample});
        // The record's index lets done() find the record to write back to.
        item->setData(0, Qt::UserRole, i);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        // The check box in the name column stands for the record's import flag and is read back in
        // done().
        item->setCheckState(0, record.import ? Qt::Checked : Qt::Unchecked);
        m_assignments.append(record.assignment);
    }
    // Three equal columns over the list's width.
    for (int c = 0; c < 3; ++c)
        m_list->header()->setSectionResizeMode(c, QHeaderView::Stretch);
    if (m_list->topLevelItemCount() > 0)
        m_list->setCurrentItem(m_list->topLevelItem(0));
}

// Opens the type box for a row that makes a new variable. Rows with an existing field or no
// assignment are refused, as their type is not chosen here; an index outside the list is refused
// too.
void CImportColumnsDlg::EditRow(int row)
{
    QTreeWidgetItem* item = m_list->topLevelItem(row);
    if (!item || m_assignments.value(row) >= 0)
        return;
    // Closing resets m_editRow to -1, so it has to happen before PlaceChoice sets the new row.
    CloseChoice();
    auto* box = new QComboBox(m_list->viewport());
    SetControlId(box, ChoiceBoxId);
    box->setFont(font());
    box->setMaxVisibleItems(kChoiceRows);
    box->installEventFilter(this);
    // PlaceChoice does nothing while m_choice is null, so the box is registered first.
    m_choice = box;
    PlaceChoice(row);
    connect(box, &QComboBox::activated, this, [this] { TakeChoice(); });
    box->show();
    box->setFocus();
}

// Moves the open box to a row and refills it; used for the first opening and for each step with
// Enter. The row is scrolled into view before its rectangle is read, otherwise the box would lie
// at the old position.
void CImportColumnsDlg::PlaceChoice(int row)
{
    QTreeWidgetItem* item = m_list->topLevelItem(row);
    if (!m_choice || !item)
        return;
    m_editRow = row;
    m_list->setCurrentItem(item);
    m_list->scrollToItem(item);
    const QRect cell = m_list->visualItemRect(item);
    const int x = m_list->header()->sectionViewportPosition(1);
    m_choice->setGeometry(x - 1, cell.top() - 1, m_list->columnWidth(1) + 2, cell.height() + 2);
    m_choice->blockSignals(true);
    m_choice->clear();
    // Each entry carries the negated type, the same form as in m_assignments, so it can be looked
    // up and stored without conversion.
    for (const qint32 type : kNewTypes)
        m_choice->addItem(AssignmentText(-type), -type);
    // A type that is not in kNewTypes is not found (-1), and the box then shows the first entry,
    // Integer.
    m_choice->setCurrentIndex(std::max(0, m_choice->findData(m_assignments.value(row))));
    m_choice->blockSignals(false);
}

// Stores the picked type in m_assignments and in the row's text; the caller's record stays
// untouched until done(). Without an open box it does nothing.
void CImportColumnsDlg::TakeChoice()
{
    QTreeWidgetItem* item = m_list->topLevelItem(m_editRow);
    if (!m_choice || !item || m_assignments.value(m_editRow) >= 0)
        return;
    const qint32 chosen = m_choice->currentData().toInt();
    // Only negative values name a new type. An empty box yields 0, which would turn the new
    // variable into no assignment, so it is ignored.
    if (chosen >= 0)
        return;
    m_assignments[m_editRow] = chosen;
    item->setText(1, AssignmentText(chosen));
}

void CImportColumnsDlg::CloseChoice()
{
    if (m_choice) {
        // The filter goes first, because hiding the box takes its focus away and that event would
        // come back to eventFilter. Deletion is deferred since the call may come from the box's
        // own event.
        m_choice->removeEventFilter(this);
        m_choice->hide();
        m_choice->deleteLater();
        m_choice = nullptr;
    }
    m_editRow = -1;
}

bool CImportColumnsDlg::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != m_choice)
        return CResizableDlgBase::eventFilter(watched, event);
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            // Confirm and go on to the next row of a new variable; past the
            // last one the box closes.
            TakeChoice();
            int next = m_editRow + 1;
            // Skips rows whose type cannot be chosen. With assignments -2, 5, 0, -3, Enter on row
            // 0 goes to row 3, and Enter there closes the box.
            while (next < m_list->topLevelItemCount() && m_assignments.value(next) >= 0)
                ++next;
            if (next >= m_list->topLevelItemCount()) {
                CloseChoice();
                m_list->setFocus();
            } else {
                PlaceChoice(next);
            }
            return true;
        }
        // Escape ends the editing, not the dialog, since the key is consumed. A type already
        // picked from the box stays, as it was stored at that moment.
        if (key == Qt::Key_Escape) {
            CloseChoice();
            m_list->setFocus();
            return true;
        }
    }
    if (LeaveChoice(event))
        return true;
    return CResizableDlgBase::eventFilter(watched, event);
}

// Writes ticks and assignments to the caller's records on OK; any other result leaves the records
// as they were.
void CImportColumnsDlg::done(int result)
{
    if (result == QDialog::Accepted && m_columns) {
        // Takes over the type in a box that is still open, before the rows are copied and the box
        // is closed.
        TakeChoice();
        for (int row = 0; row < m_list->topLevelItemCount(); ++row) {
            QTreeWidgetItem* item = m_list->topLevelItem(row);
            const int index = item->data(0, Qt::UserRole).toInt();
            if (index < 0 || index >= m_columns->size())
                continue;
            ImportColumn& record = (*m_columns)[index];
            record.import = item->checkState(0) == Qt::Checked ? 1 : 0;
            record.assignment = m_assignments.value(row);
        }
    }
    CloseChoice();
    CResizableDlgBase::done(result);
}

// Runs the dialog over the caller's list, which is changed in place when the result is true and
// left alone when it is false. The dialog lives only for this call, so its pointers to the store
// and the list stay valid throughout.
bool ImportColumnsDialogChooser::ChooseColumns(const TopicDatabase& db, qint32 topic, QList<ImportColumn>& columns)
{
    CImportColumnsDlg dialog(&db, m_parent);
    dialog.m_topic = topic;
    dialog.m_columns = &columns;
    return dialog.exec() == QDialog::Accepted;
}
