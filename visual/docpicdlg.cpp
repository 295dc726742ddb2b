/*
 * Shows a document as a grid of coloured cells in a window of its own. The window holds four pairs
 * of colour and coding tables, one for each setting of two switches, and lends the chosen pair to
 * the picture widget by pointer. The widget draws the cells and turns a click on a coded one into
 * a request for the sink. Toolbar commands go through RunCommand; switches and placement are read
 * from the profile at opening and written back on the way out. The window enters itself in the
 * caller's list and frees itself after closing.
 */
#include "visual/docpicdlg.h"

#include "document/listnotifyinfo.h"
#include "foundation/colorhelpers.h"
#include "foundation/filehelpers.h"
#include "foundation/help.h"
#include "foundation/messageservice.h"
#include "foundation/programpaths.h"
#include "foundation/stringstore.h"
#include "foundation/uiservices.h"
#include "foundation/waitwindow.h"
#include "panes/listids.h"
#include "platform/profile/privateprofile.h"
#include "store/storeids.h"
#include "ui/commandtoolbar.h"
#include "ui/treeimages.h"
#include "ui/windowpicture.h"
#include "ui/windowplacement.h"

#include <QAction>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QTimer>

#include <algorithm>

namespace {

constexpr int kCommandTextFlag = 1;
constexpr int kTitleText = 100587;
constexpr int kNoCodingsText = 214000;
constexpr int kPictureNotSaved = 207001;
constexpr int kHelpTopic = 1038;
constexpr int kPortraitLeft = 7;
constexpr int kPortraitTop = 29;
constexpr QRgb kFrameColour = 0xFFC0C0C0;
constexpr int kWindowIcon = 18;   // of the frame's image list
const QString kSection = QStringLiteral("dlgDocPic");
const QString kPlacementKey = QStringLiteral("WindowPos");

QIcon ToolIcon(int id)
{
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    const QColor ink(40, 40, 40);
    p.setPen(QPen(ink, 1));
    switch (id) {
    case SharedCommand::SaveToFile: p.drawRect(2, 2, 11, 11); p.fillRect(4, 4, 4, 4, ink); break;
    case DocPicDlg::FullView: p.drawRect(1, 1, 13, 13); break;
    case DocPicDlg::Intersect: p.drawRect(1, 4, 8, 8); p.drawRect(6, 1, 8, 8); break;
    case DocPicDlg::Circles: p.drawEllipse(2, 2, 11, 11); break;
    case SharedCommand::Help: p.drawText(QRect(0, 0, 16, 16), Qt::AlignCenter, QStringLiteral("?")); break;
    case SharedCommand::Close: p.drawLine(3, 3, 12, 12); p.drawLine(12, 3, 3, 12); break;
    default: break;
    }
    return QIcon(pixmap);
}

}  // namespace

// ---------------------------------------------------------------- mosaic

CDocPicWnd::CDocPicWnd(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("DocPicWnd"));
    // Qt no longer clears the background before painting, so paintEvent must cover the whole
    // widget; Render does so by starting from a white image.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void CDocPicWnd::SetTables(const QList<quint32>* colours, const QList<quint32>* codings)
{
    // The pointers are kept, not copies: the lists must live as long as they are set here, and a
    // change to their contents needs an update() to show.
    m_colours = colours;
    m_codings = codings;
    update();
}

void CDocPicWnd::SetCircles(bool on)
{
    m_circles = on;
    update();
}

bool CDocPicWnd::HasTables() const
{
    // The colour list must have exactly one entry per cell. The coding list is not tested here,
    // hence the size checks where it is read.
    return m_colours && m_colours->size() == kColumns * kRows;
}

int CDocPicWnd::CellSide() const
{
    // The smaller quotient keeps cells square and the grid inside the widget: room for 12 pixels
    // across and 9 down gives 9. A widget too small for one pixel per cell gives 0, which SliceAt
    // tests before dividing.
    return std::max(0, std::min(width() / kColumns, height() / kRows));
}

QPoint CDocPicWnd::GridOrigin() const
{
    const int a = CellSide();
    return {(width() - kColumns * a) / 2, (height() - kRows * a) / 2};
}

int CDocPicWnd::SliceAt(const QPoint& point) const
{
    const int a = CellSide();
    if (!HasTables() || a <= 0)
        return -1;
    const QPoint origin = GridOrigin();
    const int dx = point.x() - origin.x();
    const int dy = point.y() - origin.y();
    // Tested before the division, which rounds toward zero: with a = 10 a dx of -3 would give
    // column 0 and count as a hit.
    if (dx < 0 || dy < 0)
        return -1;
    const int column = dx / a;
    const int row = dy / a;
    if (column >= kColumns || row >= kRows)
        return -1;
    // The cell's inner rectangle: its one-pixel border belongs to no cell.
    const int inX = dx - column * a;
    const int inY = dy - row * a;
    if (inX < 1 || inY < 1 || inX > a - 1 || inY > a - 1)
        return -1;
    return row * kColumns + column;
}

QImage CDocPicWnd::Render() const
{
    // At least one pixel, since a painter cannot work on the null image an empty size would make.
    QImage image(size().expandedTo(QSize(1, 1)), QImage::Format_ARGB32);
    image.fill(Qt::white);
    const int a = CellSide();
    if (!HasTables() || a <= 0)
        return image;
    QPainter p(&image);
    const QPoint origin = GridOrigin();
    p.setPen(QPen(QColor::fromRgba(kFrameColour), 1));
    p.setBrush(Qt::NoBrush);
    // A one-pixel pen draws one pixel beyond the given width and height, so this frame lies just
    // outside the grid and touches no cell.
    p.drawRect(origin.x() - 1, origin.y() - 1, kColumns * a + 1, kRows * a + 1);
    p.setPen(Qt::NoPen);
    bool coded = false;
    for (int k = 0; k < kColumns * kRows; ++k) {
        const quint32 c = m_colours->at(k);
        p.setBrush(QColor(RedOf(c), GreenOf(c), BlueOf(c)));
        // With a = 10 each cell is 8 pixels wide and starts 1 pixel in, which leaves a gap of 2
        // between neighbours.
        const QRect cell(origin.x() + (k % kColumns) * a + 1, origin.y() + (k / kColumns) * a + 1, a - 2, a - 2);
        if (m_circles)
            p.drawEllipse(cell);
        else
            p.fillRect(cell, p.brush());
        // One coding other than 0 is enough to keep the notice below away; a missing or short list
        // counts as uncoded.
        coded = coded || (m_codings && k < m_codings->size() && m_codings->at(k) != 0);
    }
    if (!coded) {
        p.setPen(QColor(128, 128, 128));
        p.drawText(QRect(origin, QSize(kColumns * a, kRows * a)), Qt::AlignCenter, LoadString(kNoCodingsText));
    }
    return image;
}

void CDocPicWnd::paintEvent(QPaintEvent*)
{
    QPainter(this).drawImage(0, 0, Render());
}

void CDocPicWnd::mousePressEvent(QMouseEvent* event)
{
    const int slice = event->button() == Qt::LeftButton ? SliceAt(event->position().toPoint()) : -1;
    if (slice >= 0 && m_codings && slice < m_codings->size() && m_codings->at(slice) != 0 && m_sink) {
        IdListNotifyInfo info(RequestCode::FollowItem);
        info.sender = this;
        info.controlId = kControlId;
        info.kind = ObjectKind::Codings;
        info.itemId = qint32(m_codings->at(slice));
        info.point = mapToGlobal(event->position().toPoint());
        info.modifierKeys = GetModifierKeys();
        m_sink(info);
    }
    QWidget::mousePressEvent(event);
}

// ---------------------------------------------------------------- window

DocPicDlg::DocPicDlg(QWidget* parent, QList<DocPicDlg*>* openPortraits, qint32 documentId)
    : CResizableDlgBase(kTemplateId, parent), m_openPortraits(openPortraits), m_documentId(documentId)
{
    setObjectName(QStringLiteral("DocPicDlg"));
    setModal(false);
    setWindowFlag(Qt::Window);
    // The placement is kept in its ten-number form here, not by the base.
    m_toolbar = new CommandToolBar(QString(), this);
    m_toolbar->setObjectName(QStringLiteral("DocPicToolBar"));
    SetControlId(m_toolbar, kToolBarId);
    m_toolbar->setIconSize(QSize(16, 16));
    m_toolbar->setToolButtonStyle(Qt::ToolButtonIconOnly);
    for (const int id : {SharedCommand::SaveToFile, int(FullView), int(Intersect), int(Circles), 0, SharedCommand::Help, SharedCommand::Close}) {
        if (id == 0) {
            m_toolbar->addSeparator();
            continue;
        }
        auto* action = new QAction(ToolIcon(id), QString(), m_toolbar);
        action->setData(id);
        action->setCheckable(id == FullView || id == Intersect || id == Circles);
        // The signal comes from a user's click and not from setChecked, so ticks can be set from
        // code without running a command.
        connect(action, &QAction::triggered, this, [this, id] { RunCommand(id); });
        m_toolbar->addAction(action);
    }
    m_portrait = new CDocPicWnd(this);
    SetControlId(m_portrait, CDocPicWnd::kControlId);
    // The caller's list may be null; otherwise it must outlive this window, since the destructor
    // takes the entry out again.
    if (m_openPortraits)
        m_openPortraits->append(this);
    resize(314, 436);
}

DocPicDlg::~DocPicDlg()
{
    SaveSettings();
    if (m_openPortraits)
        m_openPortraits->removeAll(this);
}

void DocPicDlg::SetRequestSink(std::function<void(NotifyHead&)> sink)
{
    m_portrait->SetRequestSink(std::move(sink));
}

bool DocPicDlg::OnInitDialog()
{
    for (QAction* action : m_toolbar->actions()) {
        const int id = action->data().toInt();
        // Separators carry no id, so their data reads as 0.
        if (id <= 0)
            continue;
        QString tip = g_pStringStore->GetString(id, kCommandTextFlag);
        tip.remove(u'&');
        action->setToolTip(tip);
        action->setText(tip);
    }
    m_strTitle = QStringLiteral("%1: %2").arg(LoadString(kTitleText), m_documentName);
    LoadSettings();
    const QSize designed = size();
    CResizableDlgBase::OnInitDialog();
    setWindowIcon(QIcon(TreeImages::NodeImages().value(kWindowIcon)));
    m_shown = true;
    // The portrait is placed by hand, not by a layout: fitting the window to
    // its layout shrinks it to its toolbar, so without a saved placement it
    // opens at its own size.
    if (!RestoreWindowPos())
        resize(designed);
    // This comes after LoadSettings, since the two switches read there choose the tables.
    SelectTables();
    PlacePortrait();
    UpdateToolBar();
    return true;
}

void DocPicDlg::LoadSettings()
{
    if (g_program.ProfilePath.isEmpty())
        return;
    const PrivateProfile profile(g_program.ProfilePath);
    m_fullView = profile.GetInt(kSection, QStringLiteral("FullView"), 0) != 0;
    m_intersect = profile.GetInt(kSection, QStringLiteral("Intersect"), 0) != 0;
    m_portrait->SetCircles(profile.GetInt(kSection, QStringLiteral("Circles"), 0) != 0);
}

bool DocPicDlg::RestoreWindowPos()
{
    WindowPlacement placement;
    // No profile and an unreadable entry both return false, and OnInitDialog then falls back on
    // the built-in size.
    if (g_program.ProfilePath.isEmpty()
        || !WindowPlacement::Read(PrivateProfile(g_program.ProfilePath).GetString(kSection, kPlacementKey), placement))
        return false;
    QRect normal(placement.normal.topLeft(), placement.normal.size().expandedTo(minimumSize()));
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        normal = WindowPlacement::FitToScreen(normal, screen->availableGeometry());
    // Set before the maximised state, so that leaving that state has this rectangle to go back to.
    setGeometry(normal);
    // Minimised or hidden when it was closed, it opens normally: a portrait
    // asked for is shown.
    if (placement.showCommand == WindowPlacement::Maximised)
        setWindowState(windowState() | Qt::WindowMaximized);
    return true;
}

void DocPicDlg::SaveSettings() const
{
    if (g_program.ProfilePath.isEmpty())
        return;
    PrivateProfile profile(g_program.ProfilePath);
    // Only a window that was shown has a place worth keeping.
    if (m_shown) {
        WindowPlacement placement;
        placement.showCommand = isMaximized() ? WindowPlacement::Maximised : WindowPlacement::Normal;
        // For a maximised window the rectangle it had before is stored; the screen-filling one
        // would otherwise become its normal size.
        placement.normal = isMaximized() && normalGeometry().isValid() ? normalGeometry() : geometry();
        profile.WriteString(kSection, kPlacementKey, placement.ToText());
    }
    profile.WriteInt(kSection, QStringLiteral("FullView"), m_fullView ? 1 : 0);
    profile.WriteInt(kSection, QStringLiteral("Intersect"), m_intersect ? 1 : 0);
    profile.WriteInt(kSection, QStringLiteral("Circles"), m_portrait->Circles() ? 1 : 0);
}

void DocPicDlg::SelectTables()
{
    // Full view adds 1 and intersect 2, so the index runs from 0 to 3: intersect alone gives 2,
    // both give 3.
    const int index = (m_fullView ? 1 : 0) + (m_intersect ? 2 : 0);
    m_portrait->SetTables(&m_colours[index], &m_codings[index]);
}

void DocPicDlg::UpdateToolBar()
{
    m_toolbar->CheckCommand(FullView, m_fullView);
    m_toolbar->CheckCommand(Intersect, m_intersect);
    m_toolbar->CheckCommand(Circles, m_portrait->Circles());
}

void DocPicDlg::PlacePortrait()
{
    m_toolbar->setGeometry(0, 0, width(), m_toolbar->sizeHint().height());
    // At the starting size of 314 by 436 the portrait gets 314 - 14 = 300 by 436 - 29 - 7 = 400
    // pixels. A window smaller than its margins gives 0, not a negative size.
    m_portrait->setGeometry(kPortraitLeft, kPortraitTop, std::max(0, width() - 2 * kPortraitLeft),
                            std::max(0, height() - kPortraitTop - kPortraitLeft));
}

void DocPicDlg::resizeEvent(QResizeEvent* event)
{
    CResizableDlgBase::resizeEvent(event);
    PlacePortrait();
}

bool DocPicDlg::RunCommand(int id)
{
    switch (id) {
    case FullView:
        m_fullView = !m_fullView;
        SelectTables();
        break;
    case Intersect:
        m_intersect = !m_intersect;
        SelectTables();
        break;
    case Circles:
        m_portrait->SetCircles(!m_portrait->Circles());
        break;
    case SharedCommand::SaveToFile: {
        FilePrompt prompt;
        prompt.kind = FilePromptKind::SaveFile;
        prompt.title = LoadString(ListText::ExportTitle);
        prompt.filter = QStringLiteral("PNG (*.png)");
        prompt.path = ProposedPictureName();
        prompt.defaultSuffix = QStringLiteral("png");
        const QStringList chosen = PromptForFiles(prompt);
        if (!chosen.isEmpty())
            SavePicture(chosen.first());
        break;
    }
    case SharedCommand::Help:
        ShowHelpTopic(1, kHelpTopic);
        break;
    case SharedCommand::Close:
        // Put off to the event loop, so the click's handler has returned before closing starts.
        QTimer::singleShot(0, this, &QWidget::close);
        break;
    default:
        return false;
    }
    // A click has already flipped the button's own tick; this sets the three ticks again from the
    // stored state.
    UpdateToolBar();
    return true;
}

QString DocPicDlg::ProposedPictureName() const
{
    const qsizetype slash = m_documentName.indexOf(u'\\');
    // The text up to the first backslash is dropped: Group\Paper gives DocPic_Paper.png. The
    // suffix is added after cleaning.
    QString name = QStringLiteral("DocPic_") + (slash >= 0 ? m_documentName.mid(slash + 1) : m_documentName);
    SanitizeFileName(name);
    return name + QStringLiteral(".png");
}

bool DocPicDlg::SavePicture(const QString& path)
{
    // Lets waiting repaints run before the picture is taken, while user input stays queued and
    // cannot start another command in between.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    const WaitCursor wait;
    QString why;
    if (SaveWindowAsPng(m_portrait, path, &why))
        return true;
    ShowMessage(JoinedReason(LoadString(kPictureNotSaved).arg(path), why), MessageKind::Error);
    return false;
}

void DocPicDlg::done(int result)
{
    SaveSettings();
    CResizableDlgBase::done(result);
    // The window frees itself once control is back in the event loop, so it must be created with
    // new, and a pointer kept past that point is dead.
    deleteLater();
}

void DocPicDlg::closeEvent(QCloseEvent* event)
{
    SaveSettings();
    CResizableDlgBase::closeEvent(event);
    // A close may also pass through done; Qt deletes the object once, however often deleteLater is
    // called.
    deleteLater();
}
