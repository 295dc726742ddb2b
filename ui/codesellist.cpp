/*
 * Shows codes as a list of tick boxes and reads the ticks back into the caller's array. Fill sorts
 * that array in place before it builds the rows, so row i and items[i] stand for the same code,
 * and TakeChecks relies on this match by index alone.
 */
#include "ui/codesellist.h"

#include "foundation/texthelpers.h"

#include <algorithm>

CCodeSelList::CCodeSelList(QWidget* parent) : TypeAheadListWidget(parent)
{
    setSelectionMode(QAbstractItemView::SingleSelection);
    setUniformItemSizes(true);
    setFrameShape(QFrame::StyledPanel);
}

void CCodeSelList::Fill(CodeCheckItemArray& items)
{
    std::stable_sort(items.begin(), items.end(), [](const CodeCheckItem& a, const CodeCheckItem& b) {
        return a.order != b.order ? a.order < b.order : a.id < b.id;
    });
    clear();
    for (const CodeCheckItem& item : items) {
        auto* row = new QListWidgetItem(CutToUnits(item.name, CodeCheckItem::kNameUnits), this);
        row->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
        row->setCheckState(item.checked ? Qt::Checked : Qt::Unchecked);
        row->setData(Qt::UserRole, item.id);
    }
}

void CCodeSelList::SetAllChecked(bool checked)
{
    for (int i = 0; i < count(); ++i)
        item(i)->setCheckState(checked ? Qt::Checked : Qt::Unchecked);
}

void CCodeSelList::TakeChecks(CodeCheckItemArray& items) const
{
    // The shorter of list and array sets the limit: with 5 rows and 3 items, just items 0 to 2 are
    // written.
    const int rows = int(std::min<qsizetype>(count(), items.size()));
    for (int i = 0; i < rows; ++i)
        items[i].checked = item(i)->checkState() == Qt::Checked;
}
