#include "app/text/WordWrap.h"

#include <algorithm>
#include <array>

#include "app/text/TextChars.h"
#include "runtime/core/values/ZVRValue.h"

namespace tovarin::text {

namespace {

constexpr size_t kNone = std::string::npos;
constexpr std::array<std::string_view, 3> kMarkers = {"www.", "http://", "https://"};
// What ends an address: a space, a line feed or a double quote.
constexpr std::string_view kAddressEnds = " \n\"";
constexpr std::string_view kSeparators = " \n";
constexpr char kQuote = '"';

// An address found in the processed text (byte offsets into it, end one
// past the last byte), or a quoted label reported on its own (address "").
struct LinkRecord {
    std::string address;
    size_t start = 0, end = 0;
};

// The earliest marker at or after a position. Each marker's next occurrence
// is remembered while the text stays as it is, so a text is read once per
// marker however many addresses it holds.
class MarkerSearch {
public:
    explicit MarkerSearch(const std::string& text) : m_text(text) { TextChanged(); }
    void TextChanged() { m_next.fill(kUnknown); }
    size_t From(size_t from) {
        size_t best = kNone;
        for (size_t i = 0; i < kMarkers.size(); ++i) {
            if (m_next[i] == kUnknown || (m_next[i] != kNone && m_next[i] < from))
                m_next[i] = m_text.find(kMarkers[i], from);
            best = std::min(best, m_next[i]);
        }
        return best;
    }

private:
    static constexpr size_t kUnknown = kNone - 1;
    const std::string& m_text;
    std::array<size_t, kMarkers.size()> m_next{};
};

// Finds the addresses; in label mode an address followed by a quoted label
// is replaced in `text` by the label (and its record covers the label).
std::vector<LinkRecord> FindLinks(std::string& text, bool labelMode) {
    std::vector<LinkRecord> records;
    MarkerSearch search(text);
    for (size_t w = search.From(0); w != kNone;) {
        size_t v = text.find_first_of(kAddressEnds, w);
        if (v == kNone) v = text.size();
        // A label opens right after the address, or after one space.
        size_t quoteWidth = 0;
        if (v < text.size() && text[v] == kQuote)
            quoteWidth = 1;
        else if (v + 1 < text.size() && text[v] == ' ' && text[v + 1] == kQuote)
            quoteWidth = 2;
        const size_t close = quoteWidth > 0 ? text.find(kQuote, v + quoteWidth) : kNone;
        const bool label = close != kNone;
        LinkRecord record{text.substr(w, v - w), w, v};
        size_t next = v;
        if (labelMode) {
            if (label) {
                text.erase(close, 1);
                text.erase(v, quoteWidth);
                text.erase(w, v - w);
                record.end = w + (close - v - quoteWidth);
                search.TextChanged();
            }
            next = record.end;
            records.push_back(std::move(record));
        } else {
            records.push_back(std::move(record));
            if (label) records.push_back({"", v + quoteWidth, close});
        }
        w = search.From(next);
    }
    return records;
}

// A word or a part of one, as characters [from, to) of the processed text;
// `consumed` counts them and the separator after the word (none for the
// text's last word or a cut part).
struct Piece {
    size_t from = 0, to = 0;
    int consumed = 0;
    bool endsLine = false;
    bool measured = false;  // `run` holds the piece measured on its own
    WidthMeasure::Run run;
};

constexpr uint32_t kSpaceCode = ' ', kLineFeedCode = '\n';
// Room made at once for the pieces of a text of this many characters a word.
constexpr size_t kTypicalWordLength = 4;

// The longest prefix of an over-wide word that fits (at least one
// character): its last character dropped one at a time until it fits.
size_t FittingPrefix(const std::vector<int>& prefixWidths, double width) {
    size_t keep = prefixWidths.size() - 1;
    while (keep > 1 && ZVNumbersGreater(prefixWidths[keep - 1], width)) --keep;
    return keep;
}

void CutIntoPieces(const std::vector<uint32_t>& codes, double width, const WidthMeasure& measure,
                   std::vector<Piece>& pieces) {
    pieces.clear();
    if (codes.empty()) {
        pieces.push_back(Piece{});
        return;
    }
    const size_t size = codes.size();
    pieces.reserve(size / kTypicalWordLength + 1);
    for (size_t at = 0; at < size;) {
        size_t stop = at;
        while (stop < size && codes[stop] != kSpaceCode && codes[stop] != kLineFeedCode) ++stop;
        const bool endsLine = stop < size && codes[stop] == kLineFeedCode;
        size_t from = at;
        at = stop < size ? stop + 1 : size;
        // An over-wide word gives up its longest prefixes that fit.
        WidthMeasure::Run run = measure.Measure(codes.data() + from, stop - from);
        while (stop - from > 1 && ZVNumbersGreater(run.Width(), width)) {
            const size_t keep = FittingPrefix(measure.PrefixWidths(&codes[from], stop - from), width);
            pieces.push_back({from, from + keep, int(keep), false, false, {}});
            from += keep;
            run = measure.Measure(&codes[from], stop - from);
        }
        pieces.push_back({from, stop, int(stop - from) + (at < size ? 1 : 0), endsLine, true, run});
    }
}

// A line as the pieces it holds, before it becomes text.
struct PieceLine {
    size_t first = 0, last = 0;  // pieces [first, last]
    int start = 0;
    int length = 0;  // characters of the pieces joined by single spaces
};

// Each line starts with a piece and takes the following ones, one space
// apart, while they fit; a line feed ends a line.
void JoinIntoLines(const std::vector<Piece>& pieces, const std::vector<uint32_t>& codes, double width,
                   const WidthMeasure& measure, std::vector<PieceLine>& lines) {
    static const uint32_t kSpace[] = {kSpaceCode};
    const uint32_t* base = codes.data();
    lines.clear();
    int start = 0;
    for (size_t i = 0; i < pieces.size();) {
        PieceLine line{i, i, start, int(pieces[i].to - pieces[i].from)};
        int consumed = pieces[i].consumed;
        bool ended = pieces[i].endsLine;
        WidthMeasure::Run run =
            pieces[i].measured ? pieces[i].run : measure.Measure(base + pieces[i].from, pieces[i].to - pieces[i].from);
        for (++i; !ended && i < pieces.size(); ++i) {
            const Piece& next = pieces[i];
            const WidthMeasure::Run longer =
                measure.Extend(measure.Extend(run, kSpace, 1), base + next.from, next.to - next.from);
            if (!ZVNumbersLessEqual(longer.Width(), width)) break;
            run = longer;
            line.last = i;
            line.length += 1 + int(next.to - next.from);
            consumed += next.consumed;
            ended = next.endsLine;
        }
        lines.push_back(line);
        start += consumed;
    }
}

// The part of a link [s, e) (1-based positions in the processed text) on a
// line starting at `lineStart` whose text is `length` characters long.
bool PartOnLine(int s, int e, int lineStart, int length, int* first, int* end) {
    const int lineFirst = lineStart + 1, lineEnd = lineStart + length + 1;
    if (s >= lineFirst && e <= lineEnd) {  // inside the line
        *first = s - lineStart, *end = e - lineStart;
    } else if (s >= lineFirst && s <= lineEnd) {  // starts in the line
        *first = s - lineStart, *end = length + 1;
    } else if (s <= lineFirst && e >= lineEnd) {  // covers the line
        *first = 1, *end = length + 1;
    } else if (e >= lineFirst && e <= lineEnd) {  // ends in the line
        *first = 1, *end = e - lineStart;
    } else {
        return false;
    }
    return true;
}

// The character at which a byte offset of the processed text (a character
// start or its end) lies.
int CharacterAt(const DecodedText& decoded, size_t byte) {
    return int(std::lower_bound(decoded.starts.begin(), decoded.starts.end(), byte) - decoded.starts.begin());
}

std::vector<WrapLinkPart> PlaceLinks(const std::vector<LinkRecord>& records, const DecodedText& decoded,
                                     const std::vector<PieceLine>& lines) {
    std::vector<WrapLinkPart> parts;
    // A line holds a part of a link only when it starts before the link's
    // end and its text reaches the link's first position: the lines are
    // searched from the first whose text, or an earlier one's, reaches it.
    std::vector<int> reach(lines.size());
    for (size_t i = 0; i < lines.size(); ++i)
        reach[i] = std::max(i > 0 ? reach[i - 1] : 0, lines[i].start + lines[i].length + 1);
    for (size_t n = 0; n < records.size(); ++n) {
        const int s = CharacterAt(decoded, records[n].start) + 1, e = CharacterAt(decoded, records[n].end) + 1;
        const std::string target = LinkTarget(records[n].address);
        for (size_t i = size_t(std::lower_bound(reach.begin(), reach.end(), s) - reach.begin());
             i < lines.size() && lines[i].start < e; ++i) {
            int first = 0, end = 0;
            if (PartOnLine(s, e, lines[i].start, lines[i].length, &first, &end))
                parts.push_back({int(i), target, first, end, int(n)});
        }
    }
    return parts;
}

// The lines' texts: their pieces one space apart, then spaces up to where
// the next line begins (the last up to the text's end), so that the lines
// joined give back the whole text.
std::vector<WrapLine> LineTexts(const std::vector<PieceLine>& lines, const std::vector<Piece>& pieces,
                                const std::string& text, const DecodedText& decoded) {
    const int textLength = int(decoded.codes.size());
    std::vector<WrapLine> out;
    out.reserve(lines.size());
    int total = 0;  // characters of the lines so far
    for (size_t i = 0; i < lines.size(); ++i) {
        WrapLine line{"", lines[i].start};
        for (size_t k = lines[i].first; k <= lines[i].last && k < pieces.size(); ++k) {
            if (k > lines[i].first) line.text += ' ';
            const size_t from = decoded.starts[pieces[k].from], to = decoded.starts[pieces[k].to];
            line.text.append(text, from, to - from);
        }
        const int length = lines[i].length;
        const bool last = i + 1 == lines.size();
        const int missing = last ? textLength - (lines[i].start + length) : lines[i + 1].start - (total + length);
        if (missing > 0) line.text.append(size_t(missing), ' ');
        total += length + std::max(missing, 0);
        out.push_back(std::move(line));
    }
    return out;
}

}  // namespace

size_t FindAddressStart(std::string_view text, size_t from) {
    size_t best = kNone;
    for (std::string_view marker : kMarkers) best = std::min(best, text.find(marker, from));
    return best;
}

std::string LinkTarget(std::string_view address) {
    if (address.substr(0, 4) == "www.") return "https://" + std::string(address);
    return std::string(address);
}

bool OpensInBrowser(std::string_view target) {
    return target.substr(0, 7) == "http://" || target.substr(0, 8) == "https://";
}

Wrapped WrapWithLinks(std::string text, double width, bool labelMode, const WidthMeasure& measure) {
    // Working storage kept from call to call: the layout runs on the main
    // thread only, and many blocks are laid out a frame.
    static DecodedText decoded;
    static std::vector<Piece> pieces;
    static std::vector<PieceLine> lines;
    const std::vector<LinkRecord> records = FindLinks(text, labelMode);
    DecodeCharacters(text, decoded);
    CutIntoPieces(decoded.codes, width, measure, pieces);
    JoinIntoLines(pieces, decoded.codes, width, measure, lines);
    // A text that ends with a line feed ends with an empty line.
    if (pieces.back().endsLine) {
        const PieceLine& previous = lines.back();
        int consumed = 0;
        for (size_t k = previous.first; k <= previous.last; ++k) consumed += pieces[k].consumed;
        lines.push_back({pieces.size(), pieces.size(), previous.start + consumed + 1, 0});
    }
    Wrapped out;
    out.parts = PlaceLinks(records, decoded, lines);
    out.lines = LineTexts(lines, pieces, text, decoded);
    return out;
}

}  // namespace tovarin::text
