// Every fuzz target over its committed seeds and the inputs that once found
// a fault, under the sanitizers of the test build: the fuzzers' findings
// stay fixed without a clang build. Inputs under fuzz/pending wait for a fix
// that is not merged yet and are not run.

#include "fuzz/common/fuzzharness.h"
#include "fuzz/targets/fuzztargets.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

namespace {

QStringList InputsOf(const char* target)
{
    QStringList inputs;
    for (const char* kind : {"corpus", "regressions"}) {
        const QDir folder(QStringLiteral(KORVAN_FUZZ_DIR "/%1/%2").arg(QLatin1String(kind), QLatin1String(target)));
        for (const QString& name : folder.entryList(QDir::Files, QDir::Name))
            inputs.append(folder.filePath(name));
    }
    return inputs;
}

class FuzzReplay : public ::testing::TestWithParam<fuzzing::Target> {
protected:
    void SetUp() override
    {
        fuzzing::SetFailureHandler([this](const char* target, const QString& what) {
            ADD_FAILURE() << target << " on " << m_input.toStdString() << ": " << what.toStdString();
        });
    }
    void TearDown() override { fuzzing::SetFailureHandler({}); }

    QString m_input;
};

TEST_P(FuzzReplay, SeedsAndRegressionsKeepEveryCheck)
{
    const fuzzing::Target target = GetParam();
    const QStringList inputs = InputsOf(target.name);
    EXPECT_FALSE(inputs.isEmpty()) << "no seeds for " << target.name;
    for (const QString& input : inputs) {
        m_input = input;
        QFile file(input);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << input.toStdString();
        const QByteArray bytes = file.readAll();
        SCOPED_TRACE(input.toStdString());
        target.run(reinterpret_cast<const uint8_t*>(bytes.constData()), size_t(bytes.size()));
    }
}

INSTANTIATE_TEST_SUITE_P(Targets, FuzzReplay, ::testing::ValuesIn(fuzzing::kTargets),
                         [](const ::testing::TestParamInfo<fuzzing::Target>& info) {
                             return std::string(info.param.name);
                         });

}  // namespace
