#pragma once

// Lines in scripts that the fonts an RTF names lack: DejaVu Serif has no
// Han, Thai or Arabic, Loma no Greek. The RTF names only those two fonts.

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

namespace browsertest {

struct ScriptSample {
    const char* script;
    int font;   ///< index into ScriptSampleFonts()
    QString text;
};

inline QStringList ScriptSampleFonts()
{
    return {QStringLiteral("DejaVu Serif"), QStringLiteral("Loma")};
}

inline QList<ScriptSample> ScriptSamples()
{
    return {
        {"Han", 0, QString::fromUtf8("中文字顖")},
        {"Thai", 0, QString::fromUtf8("ภาษาไทย")},
        {"Arabic", 0, QString::fromUtf8("العربية")},
        {"Greek", 1, QString::fromUtf8("Ελληνικά")},
    };
}

/// One paragraph a sample, "<script> <text>", each in its font.
inline QByteArray ScriptSamplesRtf()
{
    QByteArray rtf = "{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl{\\f0\\fnil\\fcharset0 DejaVu Serif;}"
                     "{\\f1\\fnil\\fcharset0 Loma;}}\n\\viewkind4\\uc1\n";
    for (const ScriptSample& sample : ScriptSamples()) {
        rtf += "\\pard\\f" + QByteArray::number(sample.font) + " " + sample.script + " ";
        for (const QChar ch : sample.text)
            rtf += "\\u" + QByteArray::number(qint16(ch.unicode())) + "?";
        rtf += "\\par\n";
    }
    return rtf + "}";
}

}  // namespace browsertest
