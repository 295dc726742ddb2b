// The settings file (INI profile), as every window reads and writes its
// settings: what a write stores is what the next read finds, and a write
// leaves every other setting as it read before.
#include "fuzz/common/fuzzharness.h"
#include "fuzz/targets/fuzztargets.h"

#include "platform/profile/privateprofile.h"

#include <QHash>
#include <QSet>

namespace {

constexpr const char* kName = "profile";

struct Setting {
    QString section;
    QString key;
};

// The sections and keys the file names, as its lines spell them, each once
// whatever its case; a few the file does not hold join them.
QList<Setting> SettingsNamed(const QByteArray& bytes)
{
    QList<Setting> found;
    QSet<QString> seen;
    const auto add = [&](const QString& section, const QString& key) {
        const QString folded = section.toCaseFolded() + u'\n' + key.toCaseFolded();
        if (!seen.contains(folded) && found.size() < 16) {
            seen.insert(folded);
            found.append({section, key});
        }
    };
    QString section;
    for (const QByteArray& raw : bytes.split('\n')) {
        const QString line = QString::fromUtf8(raw).trimmed();
        if (line.startsWith(u'[')) {
            const qsizetype close = line.indexOf(u']');
            section = (close < 0 ? line.mid(1) : line.mid(1, close - 1)).trimmed();
            add(section, QStringLiteral("New"));
        } else if (const qsizetype equals = line.indexOf(u'='); equals > 0 && !line.startsWith(u';')) {
            add(section, line.left(equals).trimmed());
        }
    }
    add(QStringLiteral("Options"), QStringLiteral("Language"));
    return found;
}

QStringList Read(const PrivateProfile& profile, const QList<Setting>& settings)
{
    QStringList values;
    for (const Setting& s : settings)
        values.append(profile.GetString(s.section, s.key, QStringLiteral("<none>")));
    return values;
}

bool HoldsLineEnd(const QString& text)
{
    return text.contains(u'\n') || text.contains(u'\r');
}

}  // namespace

int FuzzProfile(const uint8_t* data, size_t size)
{
    fuzzing::Scratch scratch;
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const QString path = scratch.Write(QStringLiteral("KORVAN10.ini"), data, size);
    if (path.isEmpty())
        return 0;
    PrivateProfile profile(path);
    const QList<Setting> settings = SettingsNamed(bytes);
    QStringList before = Read(profile, settings);
    // Each setting in turn takes the value the next one held, and one that
    // only quotes keep whole.
    for (qsizetype i = 0; i < settings.size(); ++i) {
        const Setting& s = settings.at(i);
        for (const QString& value : {before.value((i + 1) % before.size()), QStringLiteral(" %1 \"%L2\"\t")}) {
            const QByteArray file = fuzzing::BytesOf(path);
            const bool refused = HoldsLineEnd(s.section) || HoldsLineEnd(s.key) || HoldsLineEnd(value);
            if (profile.WriteString(s.section, s.key, value) == refused) {
                fuzzing::Fail(kName, QStringLiteral("writing [%1] %2 was %3").arg(s.section, s.key,
                                                                               refused ? QStringLiteral("taken") : QStringLiteral("refused")));
                return 0;
            }
            if (refused) {
                if (fuzzing::BytesOf(path) != file)
                    fuzzing::Fail(kName, QStringLiteral("a refused write changed the file"));
                continue;
            }
            QStringList expected = before;
            expected[i] = value;
            const QStringList after = Read(profile, settings);
            if (after != expected) {
                for (qsizetype k = 0; k < after.size(); ++k) {
                    if (after.at(k) != expected.at(k)) {
                        fuzzing::Fail(kName, QStringLiteral("after writing [%1] %2, [%3] %4 reads \"%5\", not \"%6\"")
                                                 .arg(s.section, s.key, settings.at(k).section, settings.at(k).key,
                                                      after.at(k), expected.at(k)));
                        return 0;
                    }
                }
            }
            before = after;
        }
    }
    return 0;
}
