/*
 * Presents the records the caller has put into m_records as a plain four-column list in a
 * resizable dialog. The constructor only builds the widgets; the rows come later, when
 * OnInitDialog calls FillList, which formats each record with SizeText and StatusText. Column
 * widths depend on the viewport's real width, so they are set from showEvent, or by FillList
 * itself when the dialog is already visible. After a change to m_records FillList has to run
 * again, because the rows hold copies of the texts.
 */
#include "panes/externalfilesdlg.h"

#include "foundation/help.h"
#include "foundation/stringstore.h"
#include "panes/listids.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QStyle>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

namespace ExternalsText {
constexpr int Caption = 102292;
constexpr int Close = 100507;
constexpr int NameColumn = 102288;
constexpr int ReferenceColumn = 102289;
constexpr int SizeColumn = 102290;
constexpr int StatusColumn = 102291;
constexpr int FoundAtStoredPath = 102286;
constexpr int FoundInFolder = 102287;
}  // namespace ExternalsText

constexpr qint64 kKilobyte = 1024;
constexpr qint64 kMegabyte = 1024 * kKilobyte;
constexpr qint64 kGigabyte = 1024 * kMegabyte;
/// Distance of the list from the dialog's edges and from the Close button.
constexpr int kMargin = 8;
/// A narrow list still shows a little of the first two columns.
constexpr int kMinColumnWidth = 20;

}  // namespace

ExternalFilesDlg::ExternalFilesDlg(QWidget* parent) : CResizableDlgBase(kTemplateId, parent)
{
    setWindowTitle(TextKey(ExternalsText::Caption, "External files"));
    m_strSection = QStringLiteral("ExternalFiles");
    m_list = new QTreeWidget(this);
    SetControlId(m_list, kListId);
    m_list->setRootIsDecorated(false);
    // Lets the view measure one row and reuse its height; this holds because the rows are all
    // single lines of text.
    m_list->setUniformRowHeights(true);
    m_list->setAllColumnsShowFocus(true);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_list->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_list->setColumnCount(ColumnCount);
    m_list->setHeaderLabels({LoadString(ExternalsText::NameColumn), LoadString(ExternalsText::ReferenceColumn),
                             LoadString(ExternalsText::SizeColumn), LoadString(ExternalsText::StatusColumn)});
    m_list->headerItem()->setTextAlignment(SizeColumn, Qt::AlignRight | Qt::AlignVCenter);
    // Qt stretches a tree's last column by default, which would override the width SizeColumns
    // gives the status column.
    m_list->header()->setStretchLastSection(false);

    m_help = MakeIconButton(this, kHelpId, QStyle::SP_DialogHelpButton, HelpButtonTip);
    auto* close = new QPushButton(TextKey(ExternalsText::Close, "Close"), this);
    SetControlId(close, kCloseId);
    close->setDefault(true);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(m_help);
    buttons->addStretch(1);
    buttons->addWidget(close);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(kMargin, kMargin, kMargin, kMargin);
    layout->setSpacing(kMargin);
    layout->addWidget(m_list, 1);
    layout->addLayout(buttons);
    resize(sizeHint());

    // Close takes the same way out as Escape; there is nothing to accept, since the dialog changes
    // no data.
    connect(close, &QPushButton::clicked, this, &ExternalFilesDlg::reject);
    connect(m_help, &QPushButton::clicked, this, [] { ShowHelpTopic(int(HelpKind::Program), kHelpTopic); });
}

QString ExternalFilesDlg::SizeText(qint64 bytes)
{
    // The limits are inclusive: exactly 1 MiB still reads "1024.00 KB" and one byte more reads
    // "1.00 MB". 1536 bytes give "1.50 KB".
    if (bytes <= kMegabyte)
        return QString::asprintf("%.2f KB", double(bytes) / double(kKilobyte));
    if (bytes <= kGigabyte)
        return QString::asprintf("%.2f MB", double(bytes) / double(kMegabyte));
    return QString::asprintf("%.2f GB", double(bytes) / double(kGigabyte));
}

QString ExternalFilesDlg::StatusText(LinkLocation status)
{
    switch (status) {
    case LinkLocation::StoredPath: return LoadString(ExternalsText::FoundAtStoredPath);
    case LinkLocation::SearchFolder: return LoadString(ExternalsText::FoundInFolder);
    // Leaves the switch for the final return, so a value outside the enum also reads as not found.
    case LinkLocation::NotFound: break;
    }
    return LoadString(ListText::ExternalNotFound);
}

void ExternalFilesDlg::SizeColumns()
{
    const int width = m_list->viewport()->width();
    // The 100 and 120 pixels taken off here make room for the two fixed columns. With a viewport
    // of 700 the widths are 133, 346, 70 and 148, 697 in all. Below 360 the name column stops at
    // kMinColumnWidth.
    m_list->setColumnWidth(NameColumn, qMax(kMinColumnWidth, width / 3 - 100));
    m_list->setColumnWidth(ReferenceColumn, qMax(kMinColumnWidth, 2 * width / 3 - 120));
    m_list->setColumnWidth(SizeColumn, 70);
    m_list->setColumnWidth(StatusColumn, 148);
}

void ExternalFilesDlg::showEvent(QShowEvent* event)
{
    CResizableDlgBase::showEvent(event);
    // Runs at each show, so widths the user has dragged are replaced when the dialog is shown
    // again.
    SizeColumns();
}

bool ExternalFilesDlg::OnInitDialog()
{
    CResizableDlgBase::OnInitDialog();
    FillList();
    return true;
}

void ExternalFilesDlg::FillList()
{
    m_list->setUpdatesEnabled(false);
    m_list->clear();
    // The status texts are the same for many rows: looked up once.
    const QString statusTexts[] = {StatusText(LinkLocation::NotFound), StatusText(LinkLocation::StoredPath),
                                   StatusText(LinkLocation::SearchFolder)};
    QList<QTreeWidgetItem*> rows;
    rows.reserve(m_records.size());
    for (const ExternalFileRecord& record : std::as_const(m_records)) {
        auto* row = new QTreeWidgetItem;
        row->setText(NameColumn, record.fileName);
        row->setText(ReferenceColumn, record.reference);
        // An unknown size leaves the cell empty, so it can't be mistaken for a file of 0 bytes.
        if (record.sizeKnown)
            row->setText(SizeColumn, SizeText(record.size));
        row->setTextAlignment(SizeColumn, Qt::AlignRight | Qt::AlignVCenter);
        const int status = int(record.status);
        // The status number is the index into statusTexts, so that array must keep the order of
        // LinkLocation's values. A number outside 0 to 2 takes the first text, not found.
        row->setText(StatusColumn, statusTexts[status >= 0 && status <= 2 ? status : 0]);
        rows.append(row);
    }
    // The list takes ownership of the rows here, and adding them together costs the view one
    // insertion.
    m_list->addTopLevelItems(rows);
    // Once shown the list has its width; before that the columns wait.
    if (isVisible())
        SizeColumns();
    m_list->setUpdatesEnabled(true);
}
