#pragma once

// A generated ".nvp" project for the benchmarks of its import: sources of
// 21 short paragraphs in folders, nodes of two levels and references
// spread over the sources. Written with the tests' fixture.

#include "common/nvpfixture.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace nvpsources {

struct Size {
    int folders = 20;
    int sources = 2000;
    int topNodes = 100;
    int children = 49;      ///< of each top-level node
    int references = 100000;
};

inline QByteArray SourceRtf(int n)
{
    QByteArray rtf = "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\fnil Arial;}}\\pard\\fs20 Interview " + QByteArray::number(n) +
                     "\\par\n";
    for (int p = 0; p < 20; ++p)
        rtf += "we talked about what the change meant for each of us and some said it was hard\\par\n";
    return rtf + "}";
}

inline void WriteProject(const QString& path, const Size& size)
{
    nvptest::Fixture f(path);
    QStringList sources;
    for (int folder = 0; folder < size.folders; ++folder) {
        const QString id = f.Item(QStringLiteral("Folder %1").arg(folder), 0);
        for (int i = 0; i < size.sources / size.folders; ++i) {
            const QString s = f.Item(QStringLiteral("Source %1").arg(sources.size()), 2);
            f.Content(s, nvptest::Deflate(SourceRtf(int(sources.size()))));
            f.Role(id, s, 1);
            sources.append(s);
        }
    }
    QStringList nodes;
    for (int top = 0; top < size.topNodes; ++top) {
        const QString n = f.Item(QStringLiteral("Theme %1").arg(top), 16, 0xFF336699u);
        f.Role(n, n, 2);
        nodes.append(n);
        for (int c = 0; c < size.children; ++c) {
            const QString m = f.Item(QStringLiteral("Aspect %1.%2").arg(top).arg(c), 16, 0xFF112233u);
            f.Role(n, m, 1);
            nodes.append(m);
        }
    }
    for (int r = 0; r < size.references; ++r)
        f.Reference(nodes[r % nodes.size()], sources[(r / 50) % sources.size()], (r % 50) * 20, (r % 50) * 20 + 15);
}

}  // namespace nvpsources
