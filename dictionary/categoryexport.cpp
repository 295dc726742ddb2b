/*
 * Turns a flat list of categories into tab-separated lines and saves text as UTF-16 behind a byte
 * order mark.
 */
#include "dictionary/categoryexport.h"

#include "foundation/filehelpers.h"
#include "platform/files/completesavefile.h"

#include <QHash>

QString BuildCategoryExportText(const QList<CategoryExportItem>& preorder)
{
    // The finished path of each category so far: with A\B stored, its child C becomes A\B\C in one
    // lookup, without climbing the tree.
    QHash<qint32, QString> paths;
    QString text;
    for (const CategoryExportItem& item : preorder) {
        const auto parent = paths.constFind(item.parent);
        const QString path =
            item.parent != 0 && parent != paths.constEnd() ? *parent + u'\\' + item.name : item.name;
        paths.insert(item.id, path);
        text += path + u'\t';
        if (item.words.isEmpty()) {
            text += QStringLiteral("\r\n");
            continue;
        }
        text += item.words.first() + QStringLiteral("\r\n");
        for (qsizetype i = 1; i < item.words.size(); ++i)
            text += u'\t' + item.words.at(i) + QStringLiteral("\r\n");
    }
    return text;
}

bool WriteUtf16TextFile(const QString& path, const QString& text, QString* error)
{
    CompleteSaveFile file(path);
    // Two bytes for each UTF-16 unit; size() does not count the closing null.
    const QByteArray bytes(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);
    // The chain stops at the first failure, so a partly written file is not committed.
    const bool written = file.open(QIODevice::WriteOnly) && WriteUtf16Bom(file) &&
                         file.write(bytes) == bytes.size() && file.CommitComplete();
    if (!written && error)
        *error = file.errorString();
    return written;
}
