/*
 * Shows a PDF's outline as a tree and sends the viewer to the page of the chosen entry. Fill()
 * builds the tree from the viewer's engine, through AddBookmark() for a nested outline or straight
 * through NewItem() for a flat list of pages. Each entry holds its page index and picture number
 * as item data; clicks and Enter read the first, while MarkPage() compares it with the current
 * page and lets SetImage() update the second.
 */
#include "browser/bookmarksdlg.h"

#include "browser/browsertexts.h"
#include "browser/pdfpagetarget.h"
#include "foundation/stringstore.h"
#include "platform/pdf/pdfengine.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QStyle>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <QVBoxLayout>

namespace {

/// Margin between the window's edge and the tree, in pixels.
constexpr int kTreeMargin = 7;

}  // namespace

CBookMarksDlg::CBookMarksDlg(IPdfPageTarget* viewer, QWidget* parent)
    : CResizableDlgBase(kTemplateId, parent), m_viewer(viewer)
{
    setWindowFlag(Qt::Tool);
    setModal(false);
    setWindowTitle(TextKey(BrowserText::BookmarksCaption) + QStringLiteral("Bookmarks"));
    m_strSection = QStringLiteral("dlgPdfBookMarks");
    m_tree = new QTreeWidget(this);
    SetControlId(m_tree, kTreeId);
    m_tree->setHeaderHidden(true);
    m_tree->setColumnCount(1);
    m_tree->setRootIsDecorated(true);
    m_tree->setItemsExpandable(true);
    m_tree->setUniformRowHeights(true);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(kTreeMargin, kTreeMargin, kTreeMargin, kTreeMargin);
    layout->addWidget(m_tree);
    resize(220, 300);
    // m_viewer is read at the time of the click, so a target changed or cleared by SetTarget()
    // takes effect without connecting again.
    connect(m_tree, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* item) {
        if (item && m_viewer)
            m_viewer->GoToPage(item->data(0, kPageRole).toInt());
    });
}

bool CBookMarksDlg::OnInitDialog()
{
    CResizableDlgBase::OnInitDialog();
    setWindowIcon(style()->standardIcon(QStyle::SP_FileDialogDetailedView));
    Fill();
    return true;
}

void CBookMarksDlg::keyPressEvent(QKeyEvent* event)
{
    // The tree passes Enter on; it shows the selected entry's page.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        // Enter is handled here and not passed to the base class; OnOK() only turns the page and
        // does not close the window.
        OnOK();
        return;
    }
    CResizableDlgBase::keyPressEvent(event);
}

void CBookMarksDlg::OnOK()
{
    const QList<QTreeWidgetItem*> selected = m_tree->selectedItems();
    if (!selected.isEmpty() && m_viewer)
        m_viewer->GoToPage(selected.first()->data(0, kPageRole).toInt());
}

void CBookMarksDlg::Fill()
{
    // Cleared before the checks, so the entries of an earlier document vanish even when none is
    // open now.
    m_tree->clear();
    PdfEngine* engine = m_viewer ? m_viewer->GetPdfEngine() : nullptr;
    if (!engine || !engine->IsOpen())
        return;
    const QList<PdfBookmark> outline = engine->Bookmarks();
    if (!outline.isEmpty()) {
        for (const PdfBookmark& bookmark : outline)
            AddBookmark(bookmark, nullptr);
        return;
    }
    const QString word = LoadString(BrowserText::BookmarkPage);
    // The label counts from 1 and the stored index from 0: the first entry reads 1 but carries
    // page 0.
    for (int page = 0; page < engine->PageCount(); ++page)
        NewItem(QStringLiteral("%1 %2").arg(word, QString::number(page + 1)), page, nullptr);
}

void CBookMarksDlg::AddBookmark(const PdfBookmark& bookmark, QTreeWidgetItem* parent)
{
    // The entry is made before its children because they need it as their parent; the recursion
    // keeps the outline's order and depth.
    QTreeWidgetItem* item = NewItem(bookmark.title, bookmark.page, parent);
    for (const PdfBookmark& child : bookmark.children)
        AddBookmark(child, item);
}

QTreeWidgetItem* CBookMarksDlg::NewItem(const QString& text, int page, QTreeWidgetItem* parent)
{
    auto* item = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(m_tree);
    item->setText(0, text);
    item->setData(0, kPageRole, page);
    // Picture -1 matches no real one. Without it the unset role would read as 0, and
    // SetImage(item, 0) would return before giving the entry an icon.
    item->setData(0, kImageRole, -1);
    SetImage(item, 0);
    // Expanded once it has a parent in the tree.
    item->setExpanded(true);
    // The parent was expanded when it had no children yet, so this is repeated now that it has
    // one.
    if (parent)
        parent->setExpanded(true);
    return item;
}

void CBookMarksDlg::SetImage(QTreeWidgetItem* item, int image)
{
    // Leaves entries alone whose picture stays the same, so marking a page in a long list sets
    // only the icons that change.
    if (item->data(0, kImageRole).toInt() == image)
        return;
    item->setData(0, kImageRole, image);
    item->setIcon(0, style()->standardIcon(image == 1 ? QStyle::SP_ArrowRight : QStyle::SP_FileIcon));
}

void CBookMarksDlg::MarkPage(int page)
{
    // Visits entries at every depth, and several may share a page. Going from page 2 to 3 resets
    // all entries of page 2 and marks all those of page 3.
    for (QTreeWidgetItemIterator it(m_tree); *it; ++it)
        SetImage(*it, (*it)->data(0, kPageRole).toInt() == page ? 1 : 0);
}
