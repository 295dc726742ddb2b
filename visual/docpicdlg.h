#pragma once

#include "foundation/commandids.h"
#include "ui/dlgbase.h"

#include <QList>
#include <QString>
#include <QWidget>

#include <functional>

class CommandToolBar;
struct NotifyHead;

/// @short The mosaic of a document portrait: 30 by 40 cells in reading
/// order, each filled with its slice's colour. A click on a cell with a
/// coding sends a follow request (-204, kind coding) to the owner.
class CDocPicWnd : public QWidget {
    Q_OBJECT
public:
    static constexpr int kColumns = 30;
    static constexpr int kRows = 40;
    static constexpr int kControlId = 13101;

    explicit CDocPicWnd(QWidget* parent = nullptr);

    /// Tables of kColumns × kRows entries (not owned); any other size
    /// paints nothing and ignores clicks.
    void SetTables(const QList<quint32>* colours, const QList<quint32>* codings);
    void SetCircles(bool on);
    bool Circles() const { return m_circles; }
    /// Where the requests go; none sends nothing.
    void SetRequestSink(std::function<void(NotifyHead&)> sink) { m_sink = std::move(sink); }

    /// Side of a cell and the grid's top-left corner for the current size.
    int CellSide() const;
    QPoint GridOrigin() const;
    /// The slice under a point of the window, or -1.
    int SliceAt(const QPoint& point) const;
    /// The picture as painted.
    QImage Render() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    bool HasTables() const;

    const QList<quint32>* m_colours = nullptr;
    const QList<quint32>* m_codings = nullptr;
    bool m_circles = false;
    std::function<void(NotifyHead&)> m_sink;
};

/// @short The document portrait window: the mosaic of one document under a
/// toolbar that saves it as PNG and switches between the whole document and
/// the coded material, blended colours and circles. Modeless; it deletes
/// itself when closed and leaves the frame's list of open portraits.
class DocPicDlg : public CResizableDlgBase {
    Q_OBJECT
public:
    static constexpr int kTemplateId = 3121;
    static constexpr int kToolBarId = 245;
    static constexpr int kSlices = CDocPicWnd::kColumns * CDocPicWnd::kRows;

    enum Command : int { FullView = 6200, Intersect = 6201, Circles = 6202 };

    /// `openPortraits` is the frame's list (not owned; may be null).
    DocPicDlg(QWidget* parent, QList<DocPicDlg*>* openPortraits, qint32 documentId);
    ~DocPicDlg() override;

    qint32 DocumentId() const { return m_documentId; }
    QString m_documentName;
    /// Colours and codings by (full view, intersect): index full view + 2 × intersect.
    QList<quint32> m_colours[4];
    QList<quint32> m_codings[4];

    void SetRequestSink(std::function<void(NotifyHead&)> sink);
    CDocPicWnd* Portrait() const { return m_portrait; }
    CommandToolBar* ToolBar() const { return m_toolbar; }
    bool FullViewOn() const { return m_fullView; }
    bool IntersectOn() const { return m_intersect; }

    /// Runs a toolbar command as its button does.
    bool RunCommand(int id);
    /// Saves the mosaic as a PNG picture; false after a message.
    bool SavePicture(const QString& path);
    /// The name the PNG export proposes.
    QString ProposedPictureName() const;

protected:
    bool OnInitDialog() override;
    void done(int result) override;
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void LoadSettings();
    void SaveSettings() const;
    /// Applies a kept "WindowPos" of ten numbers; false for anything else.
    bool RestoreWindowPos();
    void SelectTables();
    void UpdateToolBar();
    void PlacePortrait();

    QList<DocPicDlg*>* m_openPortraits;
    qint32 m_documentId;
    bool m_fullView = false;
    bool m_intersect = false;
    bool m_shown = false;
    CDocPicWnd* m_portrait = nullptr;
    CommandToolBar* m_toolbar = nullptr;
};
