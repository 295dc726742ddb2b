#pragma once

// Draws PDF pages on a worker thread, so that no paint waits for one.

#include <QByteArray>
#include <QHash>
#include <QImage>
#include <QList>
#include <QObject>
#include <QRect>
#include <QSize>

#include <condition_variable>
#include <memory>
#include <mutex>

class QThread;

/// @short Renders pages of one PDF at a time on its own thread.
///
/// The worker reads its own document from the same bytes (QtPdf serialises
/// every call into the library, so the GUI thread's text calls stay
/// correct while it draws). One worker means one render at a time, so a page
/// is never drawn twice at once; a new request of a page still waiting
/// replaces the old one. Results arrive through Rendered on the thread that
/// owns the renderer; those of a document closed or replaced meanwhile never
/// arrive, and dropped requests are never drawn. Destroying the renderer
/// waits for the render in progress (one page) and drops the rest.
class PdfPageRenderer : public QObject {
    Q_OBJECT
public:
    explicit PdfPageRenderer(QObject* parent = nullptr);
    ~PdfPageRenderer() override;

    /// Renders from these bytes from now on; waiting requests are dropped.
    void Open(const QByteArray& bytes);
    /// Drops every waiting request and the document.
    void Close();
    /// Asks for the part `clip` of the page drawn at `pageSize`.
    void Request(int page, QSize pageSize, const QRect& clip);
    /// Drops waiting requests of pages outside first..last.
    void DropOutside(int first, int last);
    /// The part asked for a page whose image has not arrived yet.
    bool Pending(int page, QSize& pageSize, QRect& clip) const;
    bool HasPending() const { return !m_pending.isEmpty(); }
    /// Renders started since the renderer was made (for tests).
    int RenderCount() const;

signals:
    /// `image` holds the part `clip` of `page` drawn at `pageSize`.
    void Rendered(int page, QSize pageSize, QRect clip, QImage image);

private:
    struct Job {
        quint64 id = 0;
        quint64 generation = 0;
        int page = 0;
        QSize pageSize;
        QRect clip;
    };

    void Run();
    void Deliver(const Job& job, const QImage& image);

    // Shared with the worker, under m_mutex.
    mutable std::mutex m_mutex;
    std::condition_variable m_wake;
    QList<Job> m_queue;
    QByteArray m_bytes;
    quint64 m_generation = 0;
    bool m_stop = false;
    int m_renders = 0;

    // GUI thread only: what was asked and has not arrived, by page.
    QHash<int, Job> m_pending;
    quint64 m_nextId = 1;

    std::unique_ptr<QThread> m_worker;
};
