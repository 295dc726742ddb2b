/*
 * Gives dialogs a common life: controls are tagged with ids while they are built, texts are
 * translated and the placement restored at the first showing, and the placement is written back
 * when the dialog ends. setVisible starts this through OnInitDialog, done ends it through
 * SavePlacement, and m_initialised links the two. The free functions do the groundwork: ids live
 * in a widget property, and texts hold keys until TranslateKey replaces them. g_pStringStore must
 * be set before anything is translated; an empty g_program.ProfilePath means that no placement is
 * read or written.
 */
#include "ui/dlgbase.h"

#include "foundation/colorhelpers.h"
#include "foundation/programpaths.h"
#include "foundation/stringstore.h"
#include "platform/profile/privateprofile.h"

#include <QAbstractButton>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QTabBar>

namespace {

const char* const kControlIdProperty = "korvanControlId";
const QString kPlacementKey = QStringLiteral("WindowPos");
constexpr COLORREF kSchemeBorder = MakeColor(101, 147, 207);
constexpr int kMinimumWidth = 100;
constexpr int kMinimumHeight = 50;

// A saved rectangle is used only when enough of it lies on a screen that
// exists now to grab and move it; otherwise the dialog would open out of reach.
bool IsReachable(const QRect& rect)
{
    for (const QScreen* screen : QGuiApplication::screens()) {
        const QRect common = screen->availableGeometry().intersected(rect);
        // Each screen is tested alone, so two strips 30 pixels wide on neighbouring screens do not
        // add up to the 50 needed.
        if (common.width() >= 50 && common.height() >= 20)
            return true;
    }
    return false;
}

}  // namespace

void SetControlId(QWidget* control, int id)
{
    if (control)
        control->setProperty(kControlIdProperty, id);
}

int ControlId(const QWidget* control)
{
    // An unset property reads as 0, which is why 0 cannot serve as a real id.
    return control ? control->property(kControlIdProperty).toInt() : 0;
}

QWidget* FindControl(const QWidget* parent, int id)
{
    // Id 0 is refused because every untagged child reads as 0 and the first of them would match.
    if (!parent || id == 0)
        return nullptr;
    for (QWidget* child : parent->findChildren<QWidget*>())
        if (ControlId(child) == id)
            return child;
    return nullptr;
}

QPushButton* MakeIconButton(QWidget* parent, int id, QStyle::StandardPixmap icon, int tipTextId)
{
    auto* button = new QPushButton(parent);
    SetControlId(button, id);
    button->setIcon(parent->style()->standardIcon(icon));
    button->setFixedSize(24, 22);
    button->setToolTip(LoadString(tipTextId));
    button->setAutoDefault(false);
    return button;
}

QString TextKey(int textId)
{
    return QStringLiteral("@STR%1|").arg(textId);
}

QString TextKey(int textId, const char* fallback)
{
    // The number goes in first, so a "%1" inside the fallback stays as written. The fallback is
    // read as Latin-1.
    return QStringLiteral("@STR%1|%2").arg(textId).arg(QLatin1String(fallback));
}

QString ControlText(const QWidget* control)
{
    if (const auto* button = qobject_cast<const QAbstractButton*>(control))
        return button->text();
    if (const auto* label = qobject_cast<const QLabel*>(control))
        return label->text();
    if (const auto* group = qobject_cast<const QGroupBox*>(control))
        return group->title();
    if (const auto* edit = qobject_cast<const QLineEdit*>(control))
        return edit->text();
    return {};
}

void SetControlText(QWidget* control, const QString& text)
{
    if (auto* button = qobject_cast<QAbstractButton*>(control))
        button->setText(text);
    else if (auto* label = qobject_cast<QLabel*>(control))
        label->setText(text);
    else if (auto* group = qobject_cast<QGroupBox*>(control))
        group->setTitle(text);
    else if (auto* edit = qobject_cast<QLineEdit*>(control))
        edit->setText(text);
}

// Works on a copy, so the text is unchanged when the result is false. With an empty table entry
// "@STR12|Close" becomes "Close", while "@STR12|" has no fallback and becomes empty.
bool TranslateKey(QString& text)
{
    QString translated = text;
    if (!g_pStringStore->TranslateCaption(translated))
        return false;
    if (translated.isEmpty()) {
        // The key's own fallback beats an empty caption.
        const qsizetype bar = text.indexOf(u'|');
        if (bar >= 0)
            translated = text.mid(bar + 1).trimmed();
    }
    text = translated;
    return true;
}

void TranslateMenu(QMenu* menu)
{
    if (!menu)
        return;
    for (QAction* action : menu->actions()) {
        QString text = action->text();
        if (!TranslateKey(text))
            continue;
        action->setText(text);
        // An action without a sub-menu passes null, which the check at the top ends.
        TranslateMenu(action->menu());
    }
}

CResizableDlgBase::CResizableDlgBase(int templateId, QWidget* parent)
    : QDialog(parent), m_templateId(templateId)
{
}

CResizableDlgBase::~CResizableDlgBase() = default;

void CResizableDlgBase::AddTranslatedMenu(QMenu* menu)
{
    // The menu is also the connection's context, so the connection ends with the menu and the
    // captured pointer is not used after that.
    if (menu)
        connect(menu, &QMenu::aboutToShow, menu, [menu] { TranslateMenu(menu); });
}

void CResizableDlgBase::setVisible(bool visible)
{
    if (visible && !m_initialised) {
        // Set before the call, so that a nested setVisible(true) from OnInitDialog does not run it
        // a second time.
        m_initialised = true;
        OnInitDialog();
    }
    QDialog::setVisible(visible);
}

void CResizableDlgBase::done(int result)
{
    // Saved first, while the dialog is still showing; QDialog::done hides it.
    SavePlacement();
    QDialog::done(result);
}

bool CResizableDlgBase::OnInitDialog()
{
    // Only raises the minimum: 200 × 30 set by a derived dialog becomes 200 × 50.
    setMinimumSize(minimumSize().expandedTo(QSize(kMinimumWidth, kMinimumHeight)));
    TranslateTexts();
    if (!m_strSection.isEmpty()) {
        // The layout fixes the size the translated texts need before a
        // saved placement may widen it.
        adjustSize();
        RestorePlacement();
    }
    return true;
}

void CResizableDlgBase::TranslateTexts()
{
    QString title = m_strTitle.isEmpty() ? windowTitle() : m_strTitle;
    // A title from m_strTitle is shown as it stands; only the built title goes through
    // translation.
    if (m_strTitle.isEmpty())
        TranslateKey(title);
    setWindowTitle(title);
    for (QWidget* child : findChildren<QWidget*>()) {
        const int id = ControlId(child);
        // The test uses the widget's own id: a header inside a table with id 40001 has no id
        // itself, so its column titles are still translated.
        if (id >= kFirstUntranslatedControlId)
            continue;
        // Labels, buttons and group titles that a layout made have no id
        // of their own but show keys all the same; an edit without an id
        // holds what the user typed.
        if (id < 1 && qobject_cast<QLineEdit*>(child))
            continue;
        QString text = ControlText(child);
        if (!text.isEmpty() && TranslateKey(text))
            SetControlText(child, text);
        if (auto* tabs = qobject_cast<QTabBar*>(child)) {
            for (int i = 0; i < tabs->count(); ++i) {
                QString tab = tabs->tabText(i);
                if (TranslateKey(tab))
                    tabs->setTabText(i, tab);
            }
        } else if (auto* header = qobject_cast<QHeaderView*>(child);
                   header && header->model() && header->orientation() == Qt::Horizontal) {
            // Column titles only: a row header may count thousands of rows.
            QAbstractItemModel* model = header->model();
            for (int i = 0; i < header->count(); ++i) {
                QString column = model->headerData(i, Qt::Horizontal, Qt::DisplayRole).toString();
                if (TranslateKey(column))
                    model->setHeaderData(i, Qt::Horizontal, column, Qt::DisplayRole);
            }
        }
    }
}

bool CResizableDlgBase::RestorePlacement()
{
    if (m_strSection.isEmpty() || g_program.ProfilePath.isEmpty())
        return false;
    const QStringList parts = PrivateProfile(g_program.ProfilePath)
                                  .GetString(m_strSection, kPlacementKey)
                                  .split(u',');
    // A missing entry fails here too, since splitting an empty text gives one part.
    if (parts.size() != 4)
        return false;
    int values[4];
    for (int i = 0; i < 4; ++i) {
        bool ok = false;
        values[i] = parts.at(i).trimmed().toInt(&ok);
        if (!ok)
            return false;
    }
    // The order is x, y, width, height, as SavePlacement writes it: "120,80,640,480" is a 640 ×
    // 480 dialog at (120, 80).
    QRect rect(values[0], values[1], values[2], values[3]);
    if (rect.width() <= 0 || rect.height() <= 0 || !IsReachable(rect))
        return false;
    // The limits may have changed since the size was saved, so it is fitted to the present ones;
    // the position stays.
    rect.setSize(rect.size().expandedTo(minimumSize()).boundedTo(maximumSize()));
    setGeometry(rect);
    return true;
}

void CResizableDlgBase::SavePlacement() const
{
    // A dialog that was never shown has no laid-out geometry worth keeping and must not overwrite
    // the saved one.
    if (m_strSection.isEmpty() || g_program.ProfilePath.isEmpty() || !m_initialised)
        return;
    // geometry() leaves out the window frame, just as setGeometry expects, so the dialog does not
    // creep with every save and restore.
    const QRect rect = geometry();
    PrivateProfile(g_program.ProfilePath)
        .WriteString(m_strSection, kPlacementKey,
                     QStringLiteral("%1,%2,%3,%4").arg(rect.x()).arg(rect.y()).arg(rect.width()).arg(rect.height()));
}

CPlainDlgBase::CPlainDlgBase(int templateId, QWidget* parent) : CResizableDlgBase(templateId, parent) {}

void CPlainDlgBase::paintEvent(QPaintEvent* event)
{
    CResizableDlgBase::paintEvent(event);
    if (!m_bDrawBorder)
        return;
    QPainter painter(this);
    painter.setPen(QColor(RedOf(kSchemeBorder), GreenOf(kSchemeBorder), BlueOf(kSchemeBorder)));
    // A one-pixel pen draws one pixel beyond the rectangle's width and height: a 200 pixel wide
    // dialog needs 199 here for the right line to fall on column 199.
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
}
