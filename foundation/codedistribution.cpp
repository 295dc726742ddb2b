#include "foundation/codedistribution.h"

#include <algorithm>
#include <array>
#include <vector>

namespace {

struct Laid {
    double from = 0;    // running offset of the first position
    double to = 0;      // one past the last
    qint32 owner = 0;
    COLORREF colour = kNoColor;
    bool white = false;
};

/// Channel sums of scaled colours, rounded once at the end.
struct Mix {
    std::array<double, 3> channel{};
    void Add(COLORREF colour, double share)
    {
        channel[0] += RedOf(colour) * share;
        channel[1] += GreenOf(colour) * share;
        channel[2] += BlueOf(colour) * share;
    }
    COLORREF Colour() const
    {
        const auto c = [this](int i) { return std::clamp(int(channel[size_t(i)] + 0.5), 0, 255); };
        return MakeColor(c(0), c(1), c(2));
    }
};

}  // namespace

bool SliceCodeDistribution(const SegmentRecordArray& records, int slices, bool codedOnly, bool blend,
                           QList<quint32>& colours, QList<quint32>& codings)
{
    if (slices <= 0)
        return false;
    // A slice no record touches stays 0: without codings and full view
    // there is no material, and the portrait paints it black.
    colours.fill(0, slices);
    codings.fill(0, slices);

    // One running offset, in double, for the records and for the slices.
    std::vector<Laid> laid;
    laid.reserve(size_t(records.GetSize()));
    // Coded only: the records follow each other on a running offset. The
    // whole document: each record stays at its place, so codings that
    // overlap (kept apart without blend) move nothing after them.
    double offset = 0;
    for (qsizetype i = 0; i < records.GetSize(); ++i) {
        const SegmentRecord& r = records[i];
        if (r.end < r.start)
            continue;
        const double length = double(r.end) - double(r.start) + 1.0;
        const double from = codedOnly ? offset : double(r.start);
        laid.push_back({from, from + length, r.owner, r.colour, r.owner == 0 && r.colour == kNoColor});
        offset = std::max(offset, from + length);
    }
    if (laid.empty())
        return true;
    const double sliceLength = offset / slices;
    const bool wholeBlend = blend && !codedOnly;

    size_t first = 0;   // the first record that ends after the slice's start
    for (int s = 0; s < slices; ++s) {
        const double from = s * sliceLength;
        const double to = s + 1 == slices ? offset : from + sliceLength;
        while (first < laid.size() && laid[first].to <= from)
            ++first;
        size_t end = first;   // one past the last record that starts before the slice's end
        bool holdsWhite = false;
        size_t touching = 0;
        while (end < laid.size() && laid[end].from < to) {
            if (laid[end].to > from) {
                holdsWhite = holdsWhite || laid[end].white;
                ++touching;
            }
            ++end;
        }
        if (touching == 0)
            continue;
        COLORREF chosen = kNoColor;
        bool chosenOn = false;
        bool anyChosen = false;
        quint32 coding = 0;
        Mix mix;
        if (wholeBlend && holdsWhite && touching <= 2) {
            // White and at most one coded record: that record's colour as it is.
            for (size_t i = first; i < end; ++i) {
                if (laid[i].to <= from)
                    continue;
                if (touching == 1 || !laid[i].white) {
                    chosen = laid[i].colour;
                    coding = laid[i].owner > 0 ? quint32(laid[i].owner) : 0;
                }
            }
            chosenOn = true;
        } else {
            for (size_t i = first; i < end; ++i) {
                const Laid& r = laid[i];
                if (r.to <= from)
                    continue;
                if (!blend) {
                    chosen = r.colour;
                    chosenOn = true;
                } else {
                    mix.Add(r.colour, (std::min(r.to, to) - std::max(r.from, from)) / sliceLength);
                    // Coded only: a slice of one colour shows it unscaled.
                    if (codedOnly && !anyChosen) {
                        chosen = r.colour;
                        chosenOn = true;
                        anyChosen = true;
                    } else if (codedOnly && r.colour != chosen) {
                        chosenOn = false;
                    }
                }
                if (r.owner > 0)
                    coding = quint32(r.owner);
            }
        }
        colours[s] = chosenOn ? chosen : mix.Colour();
        codings[s] = coding;
    }
    return true;
}
