/*
 * Shows text for reading and tells a RichViewOwner when it moves or is clicked. TextScrolled is
 * sent from two places: the scroll bar's signal, if m_scrollSync is set, and keyPressEvent after
 * navigation keys, whatever that flag says. Context menu requests go out through SendRequest with
 * the control's id.
 */
#include "ui/textpaneex.h"

#include "store/storeids.h"
#include "ui/richviewowner.h"

#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QScrollBar>

namespace {

constexpr int kTextLimit = 100'000'000;

}  // namespace

CTextPaneEx::CTextPaneEx(QWidget* parent) : CRichEditWnd(parent)
{
    LimitText(kTextLimit);
    RichEditCharFormat format;
    format.mask = kCharMaskFace | kCharMaskSize | kCharMaskBold | kCharMaskUnderline;
    format.faceName = QStringLiteral("Arial");
    format.height = 200;
    SetDefaultCharFormat(format);
    connect(verticalScrollBar(), &QScrollBar::valueChanged, this, [this] {
        // The flag is read at each scroll, so switching it takes effect at once without
        // reconnecting.
        if (m_scrollSync && m_owner)
            m_owner->TextScrolled();
    });
    // Scrolling alone does not refresh this value; it stays at -1 until the selection first
    // changes.
    connect(this, &QTextEdit::selectionChanged, this, [this] { m_firstVisibleChar = CharFromPos(QPoint(0, 0)); });
}

bool CTextPaneEx::Create(const QRect& rect, QWidget* parent, int id)
{
    return CRichEditWnd::Create(kStyleChild | kStyleVisible | kStyleVScroll | kStyleMultiline | kStyleAutoVScroll
                                    | kStyleReadOnly,
                                rect, parent, id);
}

void CTextPaneEx::keyPressEvent(QKeyEvent* event)
{
    // The base class moves the text first, so the owner finds it at its new position. With
    // m_scrollSync on, one key can report twice, through the scroll bar and below.
    CRichEditWnd::keyPressEvent(event);
    switch (event->key()) {
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_Left:
    case Qt::Key_Right:
        if (m_owner)
            m_owner->TextScrolled();
        break;
    default: break;
    }
}

void CTextPaneEx::mousePressEvent(QMouseEvent* event)
{
    if (m_owner)
        m_owner->Activate();
    CRichEditWnd::mousePressEvent(event);
}

void CTextPaneEx::contextMenuEvent(QContextMenuEvent* event)
{
    // Only a selection has a menu: the segments it covers.
    if (!textCursor().hasSelection())
        return;
    IdListNotifyInfo info(RequestCode::ContextMenu);
    info.kind = ObjectKind::SegmentText;
    info.point = event->reason() == QContextMenuEvent::Mouse ? event->globalPos() : mapToGlobal(QPoint(0, 0));
    // A controlId property that was not set reads as 0.
    SendRequest(m_owner, this, property("controlId").toInt(), info);
}
