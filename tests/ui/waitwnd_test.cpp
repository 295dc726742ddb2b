// The wait window keeps the user's keys and clicks out of the program while
// work runs, and still lets windows repaint and timers run.

#include "foundation/messageservice.h"
#include "foundation/uimessages.h"
#include "foundation/waitwindow.h"
#include "ui/messagebox.h"
#include "ui/waitwnd.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDialog>
#include <QImage>
#include <QPixmap>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPushButton>
#include <QTimer>
#include <QWindow>

#include <qpa/qwindowsysteminterface.h>

#include <gtest/gtest.h>

#include <functional>

namespace {

// The main window of the test: it counts the input it receives.
class Frame : public QWidget {
public:
    Frame()
    {
        setFocusPolicy(Qt::StrongFocus);
        resize(640, 480);
    }
    int keys = 0;
    int clicks = 0;

protected:
    void keyPressEvent(QKeyEvent*) override { ++keys; }
    void mousePressEvent(QMouseEvent*) override { ++clicks; }
};

// A click that arrives as a user's does, through the window system, where
// a mouse grab would take it.
void ClickAsUser(QWidget* target)
{
    QWindow* window = target->window()->windowHandle();
    ASSERT_NE(window, nullptr);
    const QPoint centre = target->rect().center();
    const QPointF local = target->mapTo(target->window(), centre);
    const QPointF global = target->mapToGlobal(centre);
    QWindowSystemInterface::handleMouseEvent(window, local, global, Qt::LeftButton, Qt::LeftButton,
                                             QEvent::MouseButtonPress);
    QWindowSystemInterface::handleMouseEvent(window, local, global, Qt::NoButton, Qt::LeftButton,
                                             QEvent::MouseButtonRelease);
    QCoreApplication::processEvents();
}

class WaitWndTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        frame.show();
        frame.activateWindow();
        frame.setFocus();
        QCoreApplication::processEvents();
        previous = SetWaitWindowHost(&host);
    }
    void TearDown() override { SetWaitWindowHost(previous); }

    Frame frame;
    CWaitWndHost host{&frame};
    IWaitWindowHost* previous = nullptr;
};

}  // namespace

TEST_F(WaitWndTest, UserInputWaitsUntilTheWorkEnds)
{
    ASSERT_TRUE(ShowWaitWindow(QStringLiteral("Searching")));
    auto* wait = static_cast<CWaitWnd*>(GetWaitWindow());
    ASSERT_NE(wait, nullptr);
    EXPECT_EQ(wait->size(), QSize(400, 50));
    EXPECT_EQ(wait->geometry().center(), frame.frameGeometry().center());
    EXPECT_EQ(QWidget::mouseGrabber(), wait);

    // The user presses a key and clicks while the work runs; a timer is due.
    QWindow* window = frame.windowHandle();
    QWindowSystemInterface::handleKeyEvent(window, QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
    const QPointF point(20, 20);
    QWindowSystemInterface::handleMouseEvent(window, point, window->mapToGlobal(point), Qt::LeftButton, Qt::LeftButton,
                                             QEvent::MouseButtonPress);
    bool timerRan = false;
    QTimer::singleShot(0, &frame, [&] { timerRan = true; });
    for (int item = 1; item <= 3; ++item) {
        wait->SetText(QStringLiteral("Searching %1").arg(item));
        wait->Pump();
    }
    EXPECT_EQ(wait->Text(), QStringLiteral("Searching 3"));
    EXPECT_TRUE(timerRan);
    EXPECT_EQ(frame.keys, 0);
    EXPECT_EQ(frame.clicks, 0);

    CloseWaitWindow();
    EXPECT_EQ(GetWaitWindow(), nullptr);
    EXPECT_EQ(QWidget::mouseGrabber(), nullptr);
    QCoreApplication::processEvents();
    EXPECT_EQ(frame.keys, 1);
    EXPECT_EQ(frame.clicks, 1);
}

TEST_F(WaitWndTest, TheUserCannotCloseWindowsMeanwhileButTheProgramCan)
{
    ASSERT_TRUE(ShowWaitWindow());
    QWindowSystemInterface::handleCloseEvent(frame.windowHandle());
    GetWaitWindow()->Pump();
    EXPECT_TRUE(frame.isVisible());

    QWidget tool;
    tool.show();
    EXPECT_TRUE(tool.close());
    CloseWaitWindow();

    QWindowSystemInterface::handleCloseEvent(frame.windowHandle());
    QCoreApplication::processEvents();
    EXPECT_FALSE(frame.isVisible());
}

TEST_F(WaitWndTest, ANewWaitWindowReplacesTheShownOne)
{
    ASSERT_TRUE(ShowWaitWindow(QStringLiteral("first")));
    ASSERT_TRUE(ShowWaitWindow(QStringLiteral("second")));
    ASSERT_NE(GetWaitWindow(), nullptr);
    EXPECT_EQ(static_cast<CWaitWnd*>(GetWaitWindow())->Text(), QStringLiteral("second"));
    const auto windows = QApplication::topLevelWidgets();
    EXPECT_EQ(std::count_if(windows.begin(), windows.end(),
                            [](QWidget* w) { return qobject_cast<CWaitWnd*>(w) != nullptr; }),
              1);
    CloseWaitWindow();
    CloseWaitWindow();   // nothing left to close
    EXPECT_EQ(GetWaitWindow(), nullptr);
}

// The window is on the screen and painted with its line when the work that
// asked for it goes on: a window painted before the display mapped it
// would stay blank until the work ends.
TEST_F(WaitWndTest, TheWindowIsExposedAndPaintedBeforeTheWorkGoesOn)
{
    ASSERT_TRUE(ShowWaitWindow(QStringLiteral("Opening the project")));
    auto* window = static_cast<CWaitWnd*>(GetWaitWindow());
    ASSERT_NE(window, nullptr);
    ASSERT_NE(window->windowHandle(), nullptr);
    EXPECT_TRUE(window->windowHandle()->isExposed());
    // Its own backing store holds the painted gradient, not black.
    const QImage painted = window->grab().toImage();
    EXPECT_NE(painted.pixelColor(painted.width() / 2, 5), QColor(Qt::black));
    CloseWaitWindow();
}

// Work that goes on at once after showing the window may not get to the
// next repaint for a while: the first picture already holds the line.
TEST_F(WaitWndTest, TheFirstPictureHoldsTheLine)
{
    struct FirstLine : QObject {
        QStringList lines;
        bool eventFilter(QObject* watched, QEvent* event) override
        {
            if (event->type() == QEvent::Paint)
                if (auto* window = qobject_cast<CWaitWnd*>(watched))
                    lines.append(window->Text());
            return false;
        }
    } painted;
    qApp->installEventFilter(&painted);
    ASSERT_TRUE(ShowWaitWindow(QStringLiteral("Opening the project")));
    qApp->removeEventFilter(&painted);
    ASSERT_FALSE(painted.lines.isEmpty());
    EXPECT_EQ(painted.lines, QStringList(painted.lines.size(), QStringLiteral("Opening the project")));
    CloseWaitWindow();
}

// Work that fails under the wait window tells the user why: the box must
// take the click on its button, with the wait window out of the way, and
// the window comes back when the work goes on.
TEST_F(WaitWndTest, AMessageShownMeanwhileTakesTheUsersClick)
{
    CMessageBoxService service(&frame);
    IMessageService* previousService = SetMessageService(&service);
    const struct {
        const char* name;
        std::function<void()> ask;
    } cases[] = {
        {"message", [] { ShowMessage(QStringLiteral("The project could not be merged."), MessageKind::Error); }},
        {"question",
         [] {
             AskQuestion({QStringLiteral("Import"), QStringLiteral("Store the large file?"), QStringLiteral("Store"),
                          QString(), QStringLiteral("Skip")});
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(ShowWaitWindow(QStringLiteral("Merging")));
        auto* wait = static_cast<CWaitWnd*>(GetWaitWindow());
        ASSERT_EQ(QWidget::mouseGrabber(), wait);
        bool waitOutOfTheWay = false;
        bool closedByClick = false;
        QTimer poll;
        poll.setInterval(10);
        QObject::connect(&poll, &QTimer::timeout, [&] {
            auto* box = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            if (!box || !box->isVisible())
                return;
            poll.stop();
            waitOutOfTheWay = !wait->isVisible() && QWidget::mouseGrabber() != wait;
            QPushButton* button = nullptr;
            for (QPushButton* candidate : box->findChildren<QPushButton*>())
                if (!button && candidate->isVisible())
                    button = candidate;
            if (button)
                ClickAsUser(button);
            closedByClick = !box->isVisible();
            if (!closedByClick)
                box->done(QDialog::Rejected);   // the click was swallowed: end the box anyway
        });
        poll.start();
        c.ask();
        EXPECT_TRUE(waitOutOfTheWay);
        EXPECT_TRUE(closedByClick);

        // The work goes on: the window is back and holds the mouse again.
        wait->SetText(QStringLiteral("Merging 2"));
        EXPECT_TRUE(wait->isVisible());
        EXPECT_EQ(QWidget::mouseGrabber(), wait);
        CloseWaitWindow();
    }
    SetMessageService(previousService);
}

// A click on the Cancel stops the work at its next pump between items,
// whichever pump takes it: the work's own (which kept user input back and
// left the click waiting for the window's next repaint, or for the end of
// the work) or the window's. The release may come only in a later pump, or
// after the work: the press alone stops it.
TEST_F(WaitWndTest, AClickOnCancelStopsTheWorkAtItsNextPump)
{
    const struct {
        const char* name;
        bool released;                 // the release comes with the press
        std::function<void()> pump;    // what the work does between two items
    } cases[] = {
        {"the work's pump", true, [] { PumpUiMessages(); }},
        {"the window's repaint", true, [] { GetWaitWindow()->Pump(); }},
        {"press only, the work's pump", false, [] { PumpUiMessages(); }},
        {"press only, the window's repaint", false, [] { GetWaitWindow()->Pump(); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(ShowWaitWindow(QStringLiteral("Converting 1 of 6")));
        const WaitCancelScope cancellable;
        auto* wait = static_cast<CWaitWnd*>(GetWaitWindow());
        ASSERT_NE(wait->CancelButton(), nullptr);
        ASSERT_EQ(QWidget::mouseGrabber(), wait);

        // As the display sends it while the work runs: to the window that
        // holds the mouse, queued until the work pumps.
        QWindow* window = wait->windowHandle();
        const QPointF local = wait->CancelButton()->geometry().center();
        const QPointF global = wait->mapToGlobal(local);
        QWindowSystemInterface::handleMouseEvent(window, local, global, Qt::LeftButton, Qt::LeftButton,
                                                 QEvent::MouseButtonPress);
        if (c.released)
            QWindowSystemInterface::handleMouseEvent(window, local, global, Qt::NoButton, Qt::LeftButton,
                                                     QEvent::MouseButtonRelease);
        EXPECT_FALSE(WaitCancelAsked());
        c.pump();
        EXPECT_TRUE(WaitCancelAsked());
        EXPECT_EQ(frame.clicks, 0);

        CloseWaitWindow();
        if (!c.released) {
            const QPointF point(20, 20);
            QWindowSystemInterface::handleMouseEvent(frame.windowHandle(), point, frame.mapToGlobal(point),
                                                     Qt::NoButton, Qt::LeftButton, QEvent::MouseButtonRelease);
        }
        QCoreApplication::processEvents();
        EXPECT_EQ(frame.clicks, 0);
    }
}

// An export's line names its file before the count and is wider than the
// window: it was cut at both ends. It takes two lines, and a line too long
// for two loses its middle, keeping the start and the count.
TEST(WaitWndLine, ALineWiderThanTheWindowKeepsItsStartAndItsCount)
{
    QFont font = QApplication::font("QMenu");
    font.setWeight(QFont::Bold);
    const QFontMetrics metrics(font);
    // The text's place in a window that offers its Cancel.
    const QRect box(4, 4, 300, 42);
    const QString export_ = QStringLiteral("Writing the Codings list to Codings.xlsx: 12360 of 300001");
    const QString unbroken = QStringLiteral("Writing %1.xlsx: 12360 of 300001").arg(QString(80, u'x'));
    const struct {
        const char* name;
        QString text;
        bool whole;
        bool wrapped;
    } cases[] = {
        {"fits", QStringLiteral("Opening the project"), true, false},
        {"heading and count", export_, true, true},
        {"a name without blanks", unbroken, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const CWaitWnd::WaitLine line = CWaitWnd::LayOutLine(metrics, box, c.text);
        EXPECT_EQ(line.text == c.text, c.whole) << line.text.toStdString();
        EXPECT_EQ((line.flags & Qt::TextWordWrap) != 0, c.wrapped);
        const QRect drawn = metrics.boundingRect(box, line.flags, line.text);
        EXPECT_LE(drawn.width(), box.width());
        EXPECT_LE(drawn.height(), box.height());
        EXPECT_TRUE(line.text.startsWith(c.text.left(7))) << line.text.toStdString();
        EXPECT_TRUE(line.text.endsWith(c.text.right(14))) << line.text.toStdString();
    }
}
