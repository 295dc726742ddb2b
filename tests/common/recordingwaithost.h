#pragma once

// A wait-window host for tests: it records every line shown and can refuse
// to show a window.

#include "foundation/ids.h"
#include "foundation/stringstore.h"
#include "foundation/waitwindow.h"

#include <QRegularExpression>
#include <QStringList>

#include <functional>
#include <memory>

namespace testutil {

/// A wait line without the seconds TimedWaitText adds to it.
inline QString Untimed(const QString& line)
{
    const QString format = LoadString(FoundationText::WaitTimeSoFar);
    const qsizetype text = format.indexOf(u"%1");
    const qsizetype seconds = format.indexOf(u"%2");
    if (text < 0 || seconds < text)
        return line;
    const QRegularExpression timed(u'^' + QRegularExpression::escape(format.left(text)) + QStringLiteral("(.*)")
                                   + QRegularExpression::escape(format.mid(text + 2, seconds - text - 2))
                                   + QStringLiteral("\\d+") + QRegularExpression::escape(format.mid(seconds + 2))
                                   + u'$');
    const QRegularExpressionMatch match = timed.match(line);
    return match.hasMatch() ? match.captured(1) : line;
}

/// The lines without their seconds, in order.
inline QStringList Untimed(const QStringList& lines)
{
    QStringList plain;
    for (const QString& line : lines)
        plain.append(Untimed(line));
    return plain;
}

/// Installs itself for its lifetime and restores the previous host after.
class RecordingWaitHost : public IWaitWindowHost {
public:
    RecordingWaitHost() : m_previous(SetWaitWindowHost(this)) {}
    ~RecordingWaitHost() override { SetWaitWindowHost(m_previous); }
    RecordingWaitHost(const RecordingWaitHost&) = delete;
    RecordingWaitHost& operator=(const RecordingWaitHost&) = delete;

    IWaitWindow* OpenWaitWindow(const QString& text) override
    {
        if (refuse)
            return nullptr;
        ++opened;
        m_window = std::make_unique<Window>(this);
        m_window->SetText(text);
        return m_window.get();
    }
    void CloseWaitWindow(IWaitWindow* window) override
    {
        if (window == m_window.get()) {
            ++closed;
            m_window.reset();
        }
    }

    bool refuse = false;   ///< OpenWaitWindow fails
    bool cancelOffered = false;  ///< the shown window offers its Cancel
    bool cancel = false;   ///< the user asked the offered Cancel to stop
    QString cancelAt;      ///< the user asks the Cancel as this line is shown
    /// Called with each line as it is shown, as a user would watch it.
    std::function<void(const QString&)> onText;
    int opened = 0;
    int closed = 0;
    int pumps = 0;         ///< repaints asked for without a new line
    QStringList texts;     ///< every line shown, in order

private:
    class Window : public IWaitWindow {
    public:
        explicit Window(RecordingWaitHost* host) : m_host(host) {}
        int SetText(const QString& text) override
        {
            m_host->texts.append(text);
            if (!m_host->cancelAt.isEmpty() && text == m_host->cancelAt)
                m_host->cancel = true;
            if (m_host->onText)
                m_host->onText(text);
            return 0;
        }
        int Pump() override
        {
            ++m_host->pumps;
            return 0;
        }
        void OfferCancel(bool offered) override { m_host->cancelOffered = offered; }
        bool CancelAsked() const override { return m_host->cancelOffered && m_host->cancel; }

    private:
        RecordingWaitHost* m_host;
    };

    std::unique_ptr<Window> m_window;
    IWaitWindowHost* m_previous;
};

}  // namespace testutil
