/*
 * Runs a floating list of codes in which ticking a row and clicking its name are separate actions.
 * The rows are built from the referenced code array when the dialog initialises; after that,
 * removals change rows and array together. Names and colours are fetched by sending a request to
 * the owner and reading the answer from the same object. Ticks live only in the list items, and
 * whatever changes rows or ticks also refreshes the remove button.
 */
#include "browser/codetoolbardlg.h"

#include "browser/browsertexts.h"
#include "document/listnotifyinfo.h"
#include "document/requestowner.h"
#include "foundation/help.h"
#include "foundation/stringstore.h"
#include "store/storeids.h"
#include "ui/colourchecklist.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

namespace {

// Item data slot of a row's tick. The tick disappears with its item and is never written to the
// code array.
constexpr int kTickedRole = Qt::UserRole + 1;

}  // namespace

CodeToolBarDlg::CodeToolBarDlg(QList<qint32>& codes, RequestOwner* owner, QWidget* parent)
    : CResizableDlgBase(kTemplateId, parent), m_codes(codes), m_owner(owner)
{
    setWindowFlag(Qt::Tool);
    setAttribute(Qt::WA_DeleteOnClose);
    setModal(false);
    setWindowTitle(TextKey(BrowserText::CodeToolCaption, "Codes"));
    m_strSection = QStringLiteral("CodeToolBar");
    m_list = new CColourCheckList(this);
    SetControlId(m_list, kListId);
    m_tickAll = MakeIconButton(this, kTickAllId, QStyle::SP_DialogApplyButton, BrowserText::TickAll);
    m_remove = MakeIconButton(this, kRemoveId, QStyle::SP_TrashIcon, BrowserText::RemoveTicked);
    m_help = MakeIconButton(this, kHelpId, QStyle::SP_DialogHelpButton, HelpButtonTip);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(m_tickAll);
    buttons->addWidget(m_remove);
    buttons->addStretch(1);
    buttons->addWidget(m_help);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(6, 6, 6, 6);
    layout->addWidget(m_list, 1);
    layout->addLayout(buttons);
    resize(180, 240);

    // The list calls back with a row number, which is turned into a code id at that moment, so the
    // callbacks stay right after rows are inserted or removed.
    m_list->SetColourOf([this](int row) { return CodeColour(m_list->RowData(row)); });
    m_list->SetCheckOf([this](int row) { return IsTicked(row) ? 1 : 0; });
    connect(m_list, &CColourCheckList::checkClicked, this, [this](int row) { SetTicked(row, !IsTicked(row)); });
    connect(m_list, &CColourCheckList::rowClicked, this,
            [this](int row) { emit CodeSelection(m_list->RowData(row)); });
    connect(m_tickAll, &QPushButton::clicked, this, [this] {
        for (int row = 0; row < m_list->count(); ++row)
            SetTicked(row, true);
        m_list->setFocus();
    });
    connect(m_remove, &QPushButton::clicked, this, &CodeToolBarDlg::RemoveTicked);
    connect(m_help, &QPushButton::clicked, this, [] { ShowHelpTopic(1, kHelpTopic); });
}

bool CodeToolBarDlg::OnInitDialog()
{
    CResizableDlgBase::OnInitDialog();
    // Emptying the list first keeps a repeated initialisation from doubling the rows. It also
    // drops earlier ticks, since new rows start unticked.
    m_list->clear();
    for (int row = 0; row < m_codes.size(); ++row)
        InsertRow(row, m_codes[row]);
    UpdateRemoveButton();
    return true;
}

// The answer is read as soon as Request returns, so the owner has to fill in info during the call.
// The query flag marks this as a question, and mask names the one detail wanted.
bool CodeToolBarDlg::AskCode(qint32 code, quint32 mask, ListNotifyInfo& info)
{
    info.itemId = code;
    info.topic = ObjectKind::Codes;
    info.mask = mask;
    info.query = true;
    info.sender = this;
    if (m_owner)
        m_owner->Request(info);
    return info.handled;
}

QString CodeToolBarDlg::CodeText(qint32 code)
{
    ListNotifyInfo info;
    return AskCode(code, ListNotifyMask::FullName, info) ? info.name : QString();
}

quint32 CodeToolBarDlg::CodeColour(qint32 code)
{
    ListNotifyInfo info;
    return AskCode(code, ListNotifyMask::Colour, info) ? info.colour : kNoColor;
}

// The name is asked for once, here, and stored as the row's text; a code the owner does not answer
// for gets an empty name.
void CodeToolBarDlg::InsertRow(int row, qint32 code)
{
    m_list->InsertRow(row, CodeText(code), code);
    m_list->item(row)->setData(kTickedRole, false);
}

bool CodeToolBarDlg::IsTicked(int row) const
{
    // A row out of range has no item and counts as unticked.
    const QListWidgetItem* item = m_list->item(row);
    return item && item->data(kTickedRole).toBool();
}

void CodeToolBarDlg::SetTicked(int row, bool ticked)
{
    if (QListWidgetItem* item = m_list->item(row)) {
        item->setData(kTickedRole, ticked);
        UpdateRemoveButton();
    }
}

QList<qint32> CodeToolBarDlg::RowCodes() const
{
    QList<qint32> codes;
    for (int row = 0; row < m_list->count(); ++row)
        codes.append(m_list->RowData(row));
    return codes;
}

// Adds a row only: m_codes is not written here, whereas both ways of removing a code edit the
// array too. The duplicate test likewise looks at the rows, not at the array.
void CodeToolBarDlg::AddCode(qint32 code)
{
    if (RowCodes().contains(code))
        return;
    InsertRow(0, code);
    UpdateRemoveButton();
}

void CodeToolBarDlg::RemoveCode(qint32 code)
{
    // Runs from the bottom up because taking a row out shifts those below it, which have been
    // checked by then.
    for (int row = m_list->count() - 1; row >= 0; --row)
        if (m_list->RowData(row) == code)
            delete m_list->takeItem(row);
    m_codes.removeOne(code);
    UpdateRemoveButton();
}

void CodeToolBarDlg::RefreshColours()
{
    // Colours are not kept in the rows, so a repaint is enough to have them asked for again.
    m_list->viewport()->update();
}

void CodeToolBarDlg::RemoveTicked()
{
    // The index moves on only past an unticked row, because after a removal the next row slides
    // into the same place. With A and B ticked in A, B, C, row 0 is removed twice, then C is
    // passed and the loop ends.
    for (int row = 0; row < m_list->count();) {
        if (!IsTicked(row)) {
            ++row;
            continue;
        }
        // The code id must be read before the item is taken out. takeItem hands the item over to
        // the caller, hence the delete.
        m_codes.removeOne(m_list->RowData(row));
        delete m_list->takeItem(row);
    }
    UpdateRemoveButton();
}

void CodeToolBarDlg::UpdateRemoveButton()
{
    // The search stops at the first tick; an empty list leaves the button disabled.
    bool any = false;
    for (int row = 0; row < m_list->count() && !any; ++row)
        any = IsTicked(row);
    m_remove->setEnabled(any);
}
