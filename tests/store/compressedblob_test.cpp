/*
 * Checks that a value survives CompressBlob and DecompressBlob unchanged, and that damaged stored
 * forms are refused. A compressed form is the marker *ZIP*, the value's length in four bytes, low
 * byte first, and then a zlib stream; other values are stored as they are. Two helpers supply
 * input that hardly shrinks and input that shrinks well. Some tests alter a good form or build one
 * with zlib directly, so they depend on this exact layout.
 */
#include "store/compressedblob.h"

#include <QRandomGenerator>

#define ZLIB_CONST
#include <zlib.h>

#include <gtest/gtest.h>

namespace {

// Evenly spread bytes give deflate nothing to shorten, and the fixed seed makes the same value on
// every run.
QByteArray Random(qsizetype size, quint32 seed)
{
    QRandomGenerator generator(seed);
    QByteArray bytes(size, Qt::Uninitialized);
    for (char& c : bytes)
        c = char(generator.bounded(256));
    return bytes;
}

// The body of a rich-text document: repetitive, like the texts projects hold.
QByteArray RichText(qsizetype size)
{
    QByteArray text = "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Tahoma;}}\\pard ";
    for (int i = 0; text.size() < size; ++i)
        text += "Interview " + QByteArray::number(i) + ": the respondent describes the \\b workshop\\b0 .\\par ";
    // The loop stops at or past the size, so the cut may fall inside a word or an RTF command; the
    // tests need only the exact length.
    text.truncate(size);
    return text;
}

bool IsCompressed(const QByteArray& stored)
{
    return stored.startsWith("*ZIP*");
}

}  // namespace

TEST(CompressedBlob, EverySizeClassReadsBackExactly)
{
    // The 49 and 50 byte rows pin the smallest size that is compressed. Random data stays raw
    // unless it starts with the marker. The UTF-16 row takes 23 units, 46 bytes, without the
    // terminator.
    const struct {
        const char* what;
        QByteArray value;
        bool compressed;
    } cases[] = {
        {"empty", QByteArray(), false},
        {"one byte", QByteArray("x"), false},
        {"49 bytes", QByteArray(49, 'a'), false},
        {"50 repeated bytes", QByteArray(50, 'a'), true},
        {"100 random bytes", Random(100, 1), false},
        {"1000 bytes of text", RichText(1000), true},
        {"1 MB of text", RichText(1 << 20), true},
        {"1 MB random", Random(1 << 20, 2), false},
        {"UTF-16 text", QByteArray(reinterpret_cast<const char*>(u"Zeile mit Umlauten äöü\r"), 46).repeated(40), true},
        // A raw value that begins with the marker must not be read as compressed.
        {"short with marker", QByteArray("*ZIP*hello"), true},
        {"random with marker", QByteArray("*ZIP*") + Random(200, 3), true},
    };
    for (const auto& c : cases) {
        QByteArray stored = c.value;
        CompressBlob(stored);
        EXPECT_EQ(IsCompressed(stored), c.compressed) << c.what;
        // Nine bytes are the header, five of marker and four of length. A value that starts with
        // the marker is compressed even when that makes it longer, so it gets more room.
        EXPECT_LE(stored.size(), c.value.size() + (c.value.startsWith("*ZIP*") ? 64 : 9)) << c.what;
        QByteArray back;
        QString error;
        ASSERT_TRUE(DecompressBlob(stored, back, &error)) << c.what << ": " << error.toStdString();
        EXPECT_EQ(back, c.value) << c.what;
        // Reading and writing back changes nothing.
        QByteArray again = back;
        CompressBlob(again);
        EXPECT_EQ(again, stored) << c.what;
    }
}

TEST(CompressedBlob, ValuesOfEightBytesOrLessAreRawEvenWithTheMarker)
{
    // The array of seven bytes starts with the marker but is too short for the nine-byte header,
    // so it must come back as it is.
    for (const QByteArray& stored : {QByteArray("*ZIP*"), QByteArray("*ZIP*\x01\x02", 7), QByteArray("*ZI")}) {
        QByteArray back;
        ASSERT_TRUE(DecompressBlob(stored, back));
        EXPECT_EQ(back, stored);
    }
}

TEST(CompressedBlob, DamagedValuesFailWithAReason)
{
    QByteArray good = RichText(5000);
    CompressBlob(good);
    ASSERT_TRUE(IsCompressed(good));
    // Replaces only the length field and leaves the stream intact: 4999 is 0x1387 and goes in as
    // 87 13 00 00.
    auto withLength = [&](quint32 length) {
        QByteArray damaged = good;
        for (int i = 0; i < 4; ++i)
            damaged[5 + i] = char((length >> (8 * i)) & 0xFF);
        return damaged;
    };
    QByteArray flipped = good;
    // XOR with a nonzero value is certain to change the byte.
    flipped[good.size() / 2] = char(flipped.at(good.size() / 2) ^ 0x55);
    const struct {
        const char* what;
        QByteArray stored;
    } cases[] = {
        {"stream cut short", good.left(good.size() - 20)},
        {"header only", good.left(9)},
        {"byte flipped", flipped},
        {"length too small", withLength(4999)},
        {"length too large", withLength(5001)},
        {"length absurd", withLength(0xFFFFFFFF)},
        {"bytes after the stream", good + "tail"},
        {"not a stream", QByteArray("*ZIP*\x10\0\0\0", 9) + QByteArray(16, 'q')},
    };
    for (const auto& c : cases) {
        // Starts with content, so the emptiness check below proves that a failed call clears the
        // output.
        QByteArray out("left over");
        QString error;
        EXPECT_FALSE(DecompressBlob(c.stored, out, &error)) << c.what;
        EXPECT_TRUE(out.isEmpty()) << c.what;
        EXPECT_TRUE(error.startsWith(QStringLiteral("Damaged"))) << c.what << ": " << error.toStdString();
    }
}

TEST(CompressedBlob, APreparedFormServesOnlyTheArrayItWasMadeFrom)
{
    QByteArray value(500, 'a');
    const PreparedBlob prepared(value);
    const QVariant* stored = prepared.StoredFormOf(value);
    ASSERT_NE(stored, nullptr);
    EXPECT_EQ(stored->toByteArray(), StoredBlobValue(value).toByteArray());
    const QByteArray copy = value;  // shares the data
    EXPECT_NE(prepared.StoredFormOf(copy), nullptr);
    // The match goes by the array's identity, not by comparing its bytes.
    EXPECT_EQ(prepared.StoredFormOf(QByteArray(500, 'a')), nullptr);  // equal, but another array
    value[0] = 'b';  // detaches from the prepared array
    EXPECT_EQ(prepared.StoredFormOf(value), nullptr);
    EXPECT_EQ(PreparedBlob().StoredFormOf(QByteArray()), nullptr);
}

// Values stored by other writers may use any level and window: each reads
// back as zlib reads it, whichever inflater decodes it.
TEST(CompressedBlob, StreamsOfEveryLevelAndWindowReadBackExactly)
{
    const QByteArray values[] = {RichText(300), RichText(70000), Random(5000, 4), QByteArray(40000, '\0')};
    for (const QByteArray& value : values) {
        // Levels 0, 3, 6 and 9 with windows 9, 12 and 15 give twelve streams for each value; level
        // 0 stores without compressing.
        for (int level = 0; level <= 9; level += 3) {
            for (int windowBits = 9; windowBits <= 15; windowBits += 3) {
                z_stream stream{};
                ASSERT_EQ(deflateInit2(&stream, level, Z_DEFLATED, windowBits, 8, Z_DEFAULT_STRATEGY), Z_OK);
                // deflateBound covers the worst case for these settings, so a single deflate call
                // with Z_FINISH can reach the end of the stream.
                QByteArray body(qsizetype(deflateBound(&stream, uLong(value.size()))), Qt::Uninitialized);
                stream.next_in = reinterpret_cast<const Bytef*>(value.constData());
                stream.avail_in = uInt(value.size());
                stream.next_out = reinterpret_cast<Bytef*>(body.data());
                stream.avail_out = uInt(body.size());
                ASSERT_EQ(deflate(&stream, Z_FINISH), Z_STREAM_END);
                // The unused rest of the buffer must go, because bytes after the stream count as
                // damage.
                body.truncate(qsizetype(stream.total_out));
                deflateEnd(&stream);
                QByteArray stored("*ZIP*");
                for (int i = 0; i < 4; ++i)
                    stored += char((quint32(value.size()) >> (8 * i)) & 0xFF);
                stored += body;
                QByteArray back;
                QString error;
                ASSERT_TRUE(DecompressBlob(stored, back, &error))
                    << value.size() << " level " << level << " window " << windowBits << ": " << error.toStdString();
                EXPECT_EQ(back, value) << value.size() << " level " << level << " window " << windowBits;
            }
        }
    }
}
