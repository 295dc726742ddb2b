/*
 * Hands page requests from the owning thread to one worker thread and brings the images back as
 * queued calls. Request queues a job under m_mutex; Run takes it, draws it unlocked and posts
 * Deliver, which settles m_pending and emits Rendered. Open raises m_generation, which makes the
 * worker replace its document and Deliver discard images of the earlier one.
 */
#include "platform/pdf/pdfpagerenderer.h"

#include "platform/pdf/pdfengine.h"
#include "platform/pdf/pdfmemorydocument.h"

#include <QThread>

PdfPageRenderer::PdfPageRenderer(QObject* parent) : QObject(parent)
{
    m_worker.reset(QThread::create([this] { Run(); }));
    m_worker->setObjectName(QStringLiteral("PdfPageRenderer"));
    m_worker->start();
}

PdfPageRenderer::~PdfPageRenderer()
{
    {
        // Without the lock the worker could miss the change between testing m_stop and going to
        // sleep.
        const std::lock_guard lock(m_mutex);
        m_stop = true;
        m_queue.clear();
    }
    m_wake.notify_all();
    m_worker->wait();
    // Results posted meanwhile die with this object's posted events.
}

void PdfPageRenderer::Open(const QByteArray& bytes)
{
    {
        const std::lock_guard lock(m_mutex);
        m_bytes = bytes;
        ++m_generation;
        m_queue.clear();
    }
    m_pending.clear();
    m_wake.notify_all();
}

void PdfPageRenderer::Close()
{
    // With empty bytes Request returns early until the next Open.
    Open(QByteArray());
}

void PdfPageRenderer::Request(int page, QSize pageSize, const QRect& clip)
{
    Job job;
    job.id = m_nextId++;
    job.page = page;
    job.pageSize = pageSize;
    job.clip = clip;
    {
        const std::lock_guard lock(m_mutex);
        if (m_bytes.isEmpty())
            return;
        job.generation = m_generation;
        m_queue.removeIf([page](const Job& waiting) { return waiting.page == page; });
        m_queue.append(job);
    }
    // The worker may already be drawing, but Deliver runs from this thread's event loop, so it
    // finds the entry in place.
    m_pending.insert(page, job);
    m_wake.notify_one();
}

void PdfPageRenderer::DropOutside(int first, int last)
{
    const auto outside = [first, last](const Job& job) { return job.page < first || job.page > last; };
    {
        const std::lock_guard lock(m_mutex);
        // A job the worker has already taken is not in the queue: its image still arrives, though
        // Pending forgets it.
        m_queue.removeIf(outside);
    }
    m_pending.removeIf([&](const QHash<int, Job>::iterator it) { return outside(it.value()); });
}

bool PdfPageRenderer::Pending(int page, QSize& pageSize, QRect& clip) const
{
    const auto found = m_pending.constFind(page);
    if (found == m_pending.cend())
        return false;
    pageSize = found->pageSize;
    clip = found->clip;
    return true;
}

int PdfPageRenderer::RenderCount() const
{
    const std::lock_guard lock(m_mutex);
    return m_renders;
}

void PdfPageRenderer::Run()
{
    // The worker's own document, made, used and destroyed on this thread.
    std::unique_ptr<PdfMemoryDocument> pdf;
    quint64 loaded = 0;
    std::unique_lock lock(m_mutex);
    for (;;) {
        // The last condition wakes an idle worker that holds an outdated document; after the reset
        // pdf is null, so the wait blocks again instead of spinning.
        m_wake.wait(lock, [&] { return m_stop || !m_queue.isEmpty() || (pdf && loaded != m_generation); });
        if (m_stop)
            break;
        if (m_queue.isEmpty()) {
            // Closed or replaced: let the old document go now.
            lock.unlock();
            pdf.reset();
            lock.lock();
            continue;
        }
        const Job job = m_queue.takeFirst();
        QByteArray bytes;
        // Open swaps m_bytes and empties the queue under one lock, so m_bytes belongs to this
        // job's generation.
        if (!pdf || loaded != job.generation)
            bytes = m_bytes;
        ++m_renders;
        lock.unlock();
        if (!bytes.isNull()) {
            pdf.reset();
            pdf = std::make_unique<PdfMemoryDocument>(bytes);
            loaded = job.generation;
        }
        QImage image = RenderPdfPagePart(*pdf, job.page, job.pageSize, job.clip);
        QMetaObject::invokeMethod(
            this, [this, job, image = std::move(image)] { Deliver(job, image); }, Qt::QueuedConnection);
        lock.lock();
    }
    lock.unlock();
    pdf.reset();
}

void PdfPageRenderer::Deliver(const Job& job, const QImage& image)
{
    // m_generation is written on this thread only.
    if (job.generation != m_generation)
        return;
    const auto found = m_pending.constFind(job.page);
    // If request 8 for a page comes while 7 is being drawn, 7's image is still emitted but 8 stays
    // pending.
    if (found != m_pending.cend() && found->id == job.id)
        m_pending.erase(found);
    if (!image.isNull())
        emit Rendered(job.page, job.pageSize, job.clip, image);
}
