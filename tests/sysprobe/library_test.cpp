// The built library as outside callers use it: loaded by path, the five
// exports called in their documented order. A check always takes two
// seconds, so only three tests run one.

#include "common/eventwait.h"
#include "sysprobe/requirements.h"
#include "sysprobe/sysprobe.h"

#include "common/testutil.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QGuiApplication>
#include <QProcess>
#include <QScreen>
#include <QTimer>
#include <QWindow>

#include <dlfcn.h>

#include <functional>
#include <map>

namespace {

// Loads the built library with dlopen, looks its entry points up by name and checks the texts and
// states they give back. One handle serves the whole fixture suite, so the library's language and
// states carry over from test to test; each fixture test therefore begins with m_init, which puts
// all states back to 2. report() collects the getters' output, expectReport() checks that it
// agrees with itself, and expectedStates() recomputes the judgement through the sysprobe functions
// for comparison. The last test starts a separate process, because it needs a fresh load and a
// caller without a Qt application.
constexpr int kTextSize = SYSPROBE_TEXT_SIZE;
// Compared as a lower bound on the measured milliseconds, so a slow machine cannot fail the tests.
constexpr qint64 kRunMs = 2000;

// Shared by dlopen here and by the child process, so both exercise the same file. A name
// containing a slash makes dlopen open that file instead of searching the library path.
QString libraryPath()
{
    return QDir(QStringLiteral(KORVAN_BIN_DIR)).filePath(QStringLiteral("libSysprobe.so"));
}

/// The library's texts in one language, in the getters' order.
struct Language {
    const char* name;
    std::vector<std::string> hardwareNames;   // processor, memory, disk, monitor
    std::vector<std::string> softwareNames;   // system, libraries, reserve
    // Indexed by the worst state of the group: 0 for recommended, 1 for minimal, 2 for not even
    // minimal.
    std::array<std::string, 3> hardwareVerdicts;
    std::array<std::string, 3> softwareVerdicts;
};

// Compared byte for byte, so the wording and the order of the entries have to equal the library's
// output exactly.
const Language kGerman{
    "German",
    {"CPU", "RAM", "Freier Speicherplatz auf Laufwerk", "Monitor"},
    {"Betriebssystem", "System-Bibliotheken", "Reserve"},
    {"Die Hardware-Ressourcen entsprechen den empfohlenen Erfordernissen",
     "Die Hardware-Ressourcen entsprechen den minimalen Erfordernissen",
     "Die Hardware-Ressourcen entsprechen nicht den minimalen Erfordernissen"},
    {"Die Software-Ressourcen entsprechen den empfohlenen Erfordernissen",
     "Die Software-Ressourcen entsprechen den minimalen Erfordernissen",
     "Die Software-Ressourcen entsprechen nicht den minimalen Erfordernissen"},
};

const Language kEnglish{
    "English",
    {"CPU", "RAM", "Free space on drive", "Monitor"},
    {"Operating system", "System libraries", "Reserve"},
    {"Hardware resources conform the recommended requirements",
     "Hardware resources conform the minimal requirements",
     "Hardware resources conform not the minimal requirements"},
    {"Software resources conform the recommended requirements",
     "Software resources conform the minimal requirements",
     "Software resources conform not the minimal requirements"},
};

// The empty strings are counted entries: expectReport indexes four hardware names, three software
// names and three verdicts, so shorter lists would be read past their end.
const Language kNoTexts{"none", {"", "", "", ""}, {"", "", ""}, {"", "", ""}, {"", "", ""}};

/// What the three getters gave: names and states in pairs, then the verdict.
struct Report {
    // Names sit at the even indexes 0 to 6, their states at the odd ones 1 to 7, and the verdict
    // at 8.
    std::vector<std::string> hardware;   // 9 texts
    // Three pairs laid out the same way, with the verdict at 6.
    std::vector<std::string> software;   // 7 texts
    std::string overall;
};

// Feeds the trace message in expectReport. The quotes keep empty texts visible and the bars
// separate the two groups.
std::ostream& operator<<(std::ostream& out, const Report& r)
{
    for (const auto* list : {&r.hardware, &r.software}) {
        for (const std::string& t : *list)
            out << '"' << t << "\" ";
        out << "| ";
    }
    return out << r.overall;
}

// Accepts exactly one digit from 0 to 2. Other text is recorded as a failure and yields 0, so the
// result can still index the three verdicts and the test runs on.
int stateOf(const std::string& text)
{
    if (text == "0" || text == "1" || text == "2")
        return text[0] - '0';
    ADD_FAILURE() << "not a state: \"" << text << '"';
    return 0;
}

/// The texts and verdicts are the language's, the verdicts follow the
/// states, and the summaries are the worst of their parts.
void expectReport(const Report& r, const Language& language)
{
    SCOPED_TRACE(testing::Message() << language.name << ": " << r);
    // The sizes are asserted first because the fixed indexes below rely on them; a wrong size
    // leaves this function but not the calling test.
    ASSERT_EQ(r.hardware.size(), 9u);
    ASSERT_EQ(r.software.size(), 7u);
    int hardware = 0;
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(r.hardware[2 * i], language.hardwareNames[i]);
        // The worst part wins: states 0, 2, 1, 0 give 2, so the third hardware verdict is
        // expected.
        hardware = std::max(hardware, stateOf(r.hardware[2 * i + 1]));
    }
    int software = 0;
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(r.software[2 * i], language.softwareNames[i]);
        software = std::max(software, stateOf(r.software[2 * i + 1]));
    }
    EXPECT_EQ(r.hardware[8], language.hardwareVerdicts[size_t(hardware)]);
    EXPECT_EQ(r.software[6], language.softwareVerdicts[size_t(software)]);
    EXPECT_EQ(stateOf(r.overall), std::max(hardware, software));
}

/// The states of a report in the order of sysprobe::States' parts.
std::vector<std::string> statesOf(const Report& r)
{
    // Kept as text, so that it compares directly with the other overload and a malformed state
    // shows up unchanged in the failure.
    return {r.hardware[1], r.hardware[3], r.hardware[5], r.hardware[7], r.software[1], r.software[3], r.software[5],
            r.overall};
}

std::vector<std::string> statesOf(const sysprobe::States& s)
{
    std::vector<std::string> out;
    // The hardware and software summaries are left out, since the getters report those as verdict
    // sentences and not as numbers.
    for (sysprobe::State state : {s.cpu, s.memory, s.disk, s.monitor, s.os, s.libraries, s.reserve, s.overall})
        out.push_back(std::to_string(static_cast<int>(state)));
    return out;
}

/// The judgement of this machine as the library makes it, from the same
/// sources; `withScreen` when the caller runs a GUI.
sysprobe::States expectedStates(bool withScreen)
{
    // Measured without a screen; the Qt version and, where asked for, the screen are added below
    // before Classify sees the figures.
    sysprobe::Measurement m = sysprobe::MeasureSystem(sysprobe::HomeFolder(), sysprobe::LibreOfficeFolders());
    m.qt = sysprobe::ParseVersion(qVersion());
    // Without this step the screen stays empty, and the monitor then counts as state 0 instead of
    // failing.
    if (withScreen) {
        const QSize size = QGuiApplication::primaryScreen()->size();
        m.screen = std::array<int, 2>{size.width(), size.height()};
    }
    return sysprobe::Classify(m);
}

// Finds windows made inside the library because both sides share one Qt in this process. Returns
// the first match by object name whether it is visible or not, and null if there is none; the
// caller does not own it.
QWindow* waitWindow()
{
    for (QWindow* window : QGuiApplication::topLevelWindows())
        if (window->objectName() == QLatin1String("SysprobeWaitWindow"))
            return window;
    return nullptr;
}

/// The library, loaded once per process as an outside caller loads it.
class SysprobeLibrary : public testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // RTLD_NOW resolves functions at load time, so a missing dependency fails here and not in
        // the middle of a test. RTLD_LOCAL keeps the library's symbols out of the lookup of
        // libraries loaded later.
        s_handle = dlopen(libraryPath().toLocal8Bit().constData(), RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(s_handle, nullptr) << dlerror();
    }
    static void TearDownTestSuite()
    {
        if (s_handle)
            dlclose(s_handle);
        s_handle = nullptr;
    }
    void SetUp() override
    {
        // With glibc a null handle means the default search scope, so dlsym could find symbols
        // from elsewhere in the process. A failed assertion here keeps the test body from running.
        ASSERT_NE(s_handle, nullptr);
        // decltype takes the signature from the header without using the function, so the test
        // needs no link-time reference to the export.
        m_init = symbol<decltype(&DllInit)>("DllInit");
        m_run = symbol<decltype(&DllRunCheck)>("DllRunCheck");
        m_hardware = symbol<decltype(&DllGetHardwareInfo)>("DllGetHardwareInfo");
        m_software = symbol<decltype(&DllGetSoftwareInfo)>("DllGetSoftwareInfo");
        m_system = symbol<decltype(&DllGetSystemState)>("DllGetSystemState");
    }

    template <typename F>
    F symbol(const char* name)
    {
        auto fn = reinterpret_cast<F>(dlsym(s_handle, name));
        // Not fatal, since a function that returns a value cannot use ASSERT; a missing export is
        // reported and its null pointer is still stored.
        EXPECT_NE(fn, nullptr) << name;
        return fn;
    }

    /// Calls the getters with buffers full of junk, checking that each text
    /// is terminated and the rest of its buffer zero-filled.
    Report report()
    {
        std::array<std::array<char, kTextSize>, 9> buffers;
        const auto take = [&](size_t count) {
            std::vector<std::string> texts;
            for (size_t i = 0; i < count; ++i) {
                const auto& b = buffers[i];
                // strnlen stops at the buffer's end, so an unterminated text gives the full size
                // and fails the next check. The zero-fill check then covers an empty range and
                // adds no second failure.
                const size_t length = strnlen(b.data(), b.size());
                EXPECT_LT(length, b.size());
                EXPECT_TRUE(std::all_of(b.begin() + std::ptrdiff_t(length), b.end(), [](char c) { return c == 0; }))
                    << "buffer " << i << " not zero-filled";
                texts.emplace_back(b.data(), length);
            }
            return texts;
        };
        Report r;
        for (auto& b : buffers)
            b.fill('\x7f');
        EXPECT_EQ(m_hardware(buffers[0].data(), buffers[1].data(), buffers[2].data(), buffers[3].data(),
                             buffers[4].data(), buffers[5].data(), buffers[6].data(), buffers[7].data(),
                             buffers[8].data()),
                  1);
        r.hardware = take(9);
        // Filled with junk again, so texts left over from the hardware call cannot pass for
        // software output.
        for (auto& b : buffers)
            b.fill('\x7f');
        EXPECT_EQ(m_software(buffers[0].data(), buffers[1].data(), buffers[2].data(), buffers[3].data(),
                             buffers[4].data(), buffers[5].data(), buffers[6].data()),
                  1);
        r.software = take(7);
        // Starts zeroed, unlike the others, so its padding is not tested here.
        std::array<char, kTextSize> overall{};
        EXPECT_EQ(m_system(overall.data()), 1);
        r.overall = overall.data();
        return r;
    }

    /// What a check run from inside a running event loop did: its result,
    /// whether the wait window was up during it and with which text, and
    /// how long it took.
    struct LoopRun {
        // The starting values are ones a finished check would not leave: -1 is neither of the
        // results the tests expect, and windowLeft is true until the search after the check clears
        // it.
        int result = -1;
        bool windowSeen = false;
        bool windowModal = false;
        bool windowOnScreen = false;
        QString windowText;
        qint64 elapsedMs = 0;
        bool windowLeft = true;
    };
    // Nests two timers. The outer one fires once loop.exec() runs and blocks in m_run(); the inner
    // one is already queued by then and can fire only if the check processes events while it
    // waits. If the check did not, windowSeen would stay false.
    LoopRun runInEventLoop()
    {
        LoopRun run;
        QEventLoop loop;
        QTimer::singleShot(0, &loop, [&] {
            // Fires inside the check, whose wait keeps the loop turning.
            QTimer::singleShot(0, &loop, [&] {
                // With no window the flags keep their false values, which the test for a language
                // without texts relies on.
                if (QWindow* w = waitWindow()) {
                    run.windowSeen = w->isVisible();
                    run.windowModal = w->modality() == Qt::ApplicationModal;
                    run.windowText = w->property("text").toString();
                    run.windowOnScreen = w->screen() && w->screen()->geometry().contains(w->geometry());
                }
            });
            // Started right before the call and read right after it, so the time covers the check
            // alone.
            QElapsedTimer clock;
            clock.start();
            run.result = m_run();
            run.elapsedMs = clock.elapsed();
            // Looked up by name and not by visibility, so a window that was merely hidden still
            // counts as left behind.
            run.windowLeft = waitWindow() != nullptr;
            loop.quit();
        });
        loop.exec();
        return run;
    }

    // Static because gtest makes a new fixture object for each test, while the library stays
    // loaded for the whole suite.
    static void* s_handle;
    decltype(&DllInit) m_init = nullptr;
    decltype(&DllRunCheck) m_run = nullptr;
    decltype(&DllGetHardwareInfo) m_hardware = nullptr;
    decltype(&DllGetSoftwareInfo) m_software = nullptr;
    decltype(&DllGetSystemState) m_system = nullptr;
};

void* SysprobeLibrary::s_handle = nullptr;

}  // namespace

TEST_F(SysprobeLibrary, InitChoosesTheLanguageByItsLeadingNumber)
{
    struct Case {
        const char* id;
        const Language* language;
    };
    // The leading number decides, after an optional blank or plus sign and regardless of trailing
    // letters, so " 1031abc" acts like "1031". Ids without texts are accepted as well: m_init
    // returns 1 and the texts come back empty.
    const std::vector<Case> cases = {
        {"1031", &kGerman},
        {" 1031abc", &kGerman},
        {"1033", &kEnglish},
        {"+1033", &kEnglish},
        {"1034", &kNoTexts},      // in the table, but without texts
        {"1049", &kNoTexts},      // the table's last entry
        {"4242", &kNoTexts},      // not in the table
        {"-1", &kNoTexts},        // the table's end mark is no language
        {"abc", &kNoTexts},       // no number converts to 0
        {"", &kNoTexts},
        {"99999999999999999999", &kNoTexts},
    };
    // All cases run on one loaded library, so they also show that a new id replaces the texts of
    // the one before: "1034" must clear the English left by "+1033".
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        EXPECT_EQ(m_init(c.id), 1);
        const Report r = report();
        expectReport(r, *c.language);
        // Nothing is confirmed before the check has run.
        for (const std::string& state : statesOf(r))
            EXPECT_EQ(state, "2");
    }
}

TEST_F(SysprobeLibrary, InitWithoutLanguageChangesNothing)
{
    // A known language is set first, so that a change made by the rejected null would be visible.
    ASSERT_EQ(m_init("1033"), 1);
    EXPECT_EQ(m_init(nullptr), 0);
    expectReport(report(), kEnglish);
}

TEST_F(SysprobeLibrary, GettersSkipMissingBuffers)
{
    ASSERT_EQ(m_init("1031"), 1);
    std::array<char, kTextSize> verdict{};
    EXPECT_EQ(m_hardware(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, verdict.data()), 1);
    // Index 2 because no check has run since m_init. The verdict is written although the eight
    // buffers before it are null.
    EXPECT_EQ(std::string(verdict.data()), kGerman.hardwareVerdicts[2]);
    EXPECT_EQ(m_software(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr), 1);
    EXPECT_EQ(m_system(nullptr), 1);
}

TEST_F(SysprobeLibrary, CheckInAnEventLoopShowsTheWaitWindowAndJudgesTheMachine)
{
    ASSERT_EQ(m_init("1031"), 1);
    const LoopRun run = runInEventLoop();
    // The result tells whether the wait window was shown, not how the machine was judged; the
    // silent runs return 0 and still fill in the states.
    EXPECT_EQ(run.result, 1);
    EXPECT_TRUE(run.windowSeen);
    EXPECT_TRUE(run.windowModal);
    EXPECT_TRUE(run.windowOnScreen);
    EXPECT_EQ(run.windowText, QStringLiteral("Bitte warten, die Hard- und Software-Ressourcen Ihres PC werden überprüft!"));
    EXPECT_FALSE(run.windowLeft);
    EXPECT_GE(run.elapsedMs, kRunMs);

    const Report r = report();
    expectReport(r, kGerman);
    // The caller runs a GUI, so the screen is judged too.
    EXPECT_EQ(statesOf(r), statesOf(expectedStates(true)));
}

TEST_F(SysprobeLibrary, CheckForALanguageWithoutTextsShowsNoWindow)
{
    ASSERT_EQ(m_init("4242"), 1);
    const LoopRun run = runInEventLoop();
    EXPECT_EQ(run.result, 0);
    EXPECT_FALSE(run.windowSeen);
    // The waiting time is the same with no window to show.
    EXPECT_GE(run.elapsedMs, kRunMs);

    const Report r = report();
    expectReport(r, kNoTexts);
    EXPECT_EQ(statesOf(r), statesOf(expectedStates(true)));
}

TEST(SysprobeOutsideCaller, WithoutQtTheCheckRunsSilentlyAndLeavesTheMonitorUnjudged)
{
    // This process already has a Qt GUI application and may have used the library, so neither the
    // fresh state nor the run without Qt could be seen here.
    QProcess caller;
    caller.start(QStringLiteral(SYSPROBE_CALLER), {libraryPath(), QStringLiteral("1033")});
    ASSERT_TRUE(caller.waitForFinished(testutil::kEventWaitMs)) << caller.errorString().toStdString();
    // Checked before the exit code, which is meaningful only after a normal exit.
    EXPECT_EQ(caller.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(caller.exitCode(), 0) << caller.readAllStandardError().toStdString();

    std::map<std::string, std::vector<std::string>> lines;
    for (const QByteArray& line : caller.readAllStandardOutput().split('\n')) {
        if (line.isEmpty())
            continue;
        // Splitting keeps empty fields, so empty texts still count: a hardware line gives a label,
        // a result and nine texts, which is ten fields before the label is taken off.
        std::vector<std::string> fields;
        for (const QByteArray& field : line.split('\t'))
            fields.push_back(field.toStdString());
        const std::string key = fields.front();
        fields.erase(fields.begin());
        lines[key] = fields;
    }
    // The prefix tells the report before init ("before.") from the one after the check ("").
    // Element 0 is the call's result and the texts follow. A missing line gives an empty vector,
    // on which at() throws before the iterator arithmetic below is reached.
    const auto reportOf = [&](const std::string& prefix) {
        Report r;
        for (const char* part : {"hardware", "software", "system"})
            EXPECT_EQ(lines[prefix + part].at(0), "1") << prefix << part;
        r.hardware.assign(lines[prefix + "hardware"].begin() + 1, lines[prefix + "hardware"].end());
        r.software.assign(lines[prefix + "software"].begin() + 1, lines[prefix + "software"].end());
        r.overall = lines[prefix + "system"].at(1);
        return r;
    };

    // A fresh load has no texts yet and judges nothing.
    const Report before = reportOf("before.");
    expectReport(before, kNoTexts);
    for (const std::string& state : statesOf(before))
        EXPECT_EQ(state, "0");

    EXPECT_EQ(lines["init"], std::vector<std::string>{"1"});
    EXPECT_EQ(lines["run"], std::vector<std::string>{"0"});
    const Report after = reportOf("");
    expectReport(after, kEnglish);
    // No screen is known without a GUI, so the monitor's state is 0 and does not pull the hardware
    // verdict down.
    EXPECT_EQ(after.hardware[7], "0");
    EXPECT_EQ(statesOf(after), statesOf(expectedStates(false)));
}
