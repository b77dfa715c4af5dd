/*
 * Cuts calendar text into logical lines, and each line into name, parameters and value. The reader
 * moves one position through a view it does not own, so the text must outlive it, while the lines
 * it hands out are copies. The parameter text SplitIcalLine gives is the form IcalParam searches,
 * and Field relies on Digits having checked the same range first.
 */
#include "app/sync/IcalLines.h"

namespace tovarin::sync {

std::string_view IcalLineReader::Physical() {
    // A line feed, then a carriage return before it (a line ending in one,
    // or ended by one alone): two scans of the line, not one per character.
    size_t end = text_.find('\n', at_);
    // Looks only before the line feed found above: in "a\rb\n" the end moves from 3 back to 1, and
    // "b" becomes the next line.
    const size_t cr = text_.substr(at_, end == std::string_view::npos ? std::string_view::npos : end - at_).find('\r');
    if (cr != std::string_view::npos) end = at_ + cr;
    std::string_view line;
    if (end == std::string_view::npos) {
        line = text_.substr(at_);
        at_ = text_.size();
    } else {
        line = text_.substr(at_, end - at_);
        at_ = end + 1;
        // Steps over both characters of a pair, or its line feed would count as an empty line and
        // shift later line numbers.
        if (text_[end] == '\r' && at_ < text_.size() && text_[at_] == '\n') ++at_;
    }
    ++physical_;
    return line;
}

bool IcalLineReader::Next(std::string* line) {
    if (at_ >= text_.size()) return false;
    // Taken before any folded lines are joined: after four physical lines this is 5, even if the
    // line runs on over 6 and 7.
    lineNumber_ = physical_ + 1;
    line->assign(Physical());
    while (at_ < text_.size() && (text_[at_] == ' ' || text_[at_] == '\t')) line->append(Physical().substr(1));
    return true;
}

std::vector<std::string> UnfoldedIcalLines(std::string_view text) {
    std::vector<std::string> lines;
    IcalLineReader reader(text);
    std::string line;
    while (reader.Next(&line)) lines.push_back(line);
    return lines;
}

std::optional<IcalProperty> SplitIcalLine(const std::string& line) {
    bool quoted = false;
    size_t colon = std::string::npos;
    for (size_t i = 0; i < line.size(); ++i) {
        if (line[i] == '"') quoted = !quoted;
        if (line[i] == ':' && !quoted) {
            colon = i;
            break;
        }
    }
    if (colon == std::string::npos) return std::nullopt;
    const size_t semi = line.find(';');
    // A ";" in the value lies past the colon, and npos is larger than any position, so both leave
    // the parameters empty: "SUMMARY:a;b" has 9 against 7.
    const size_t nameEnd = semi < colon ? semi : colon;
    return IcalProperty{line.substr(0, nameEnd), line.substr(nameEnd, colon - nameEnd), line.substr(colon + 1)};
}

std::string IcalParam(const std::string& params, const std::string& name) {
    // The leading ";" and the "=" make the whole name match, so "TZID" is not found in ";X-TZID=".
    const std::string key = ";" + name + "=";
    // The key itself may stand inside another parameter's quoted value.
    bool quoted = false;
    size_t at = std::string::npos;
    for (size_t i = 0; i < params.size(); ++i) {
        if (params[i] == '"') quoted = !quoted;
        if (!quoted && params.compare(i, key.size(), key) == 0) {
            at = i + key.size();
            break;
        }
    }
    if (at == std::string::npos) return "";
    size_t end = at;
    quoted = false;
    for (; end < params.size(); ++end) {
        if (params[end] == '"') quoted = !quoted;
        if (params[end] == ';' && !quoted) break;
    }
    std::string value = params.substr(at, end - at);
    if (value.size() >= 2 && value.front() == '"' && value.back() == '"') value = value.substr(1, value.size() - 2);
    return value;
}

std::string UnescapeIcalText(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        // Pairs are consumed together, so an escaped backslash before an "n" stays a backslash and
        // an "n". A backslash before another character, or at the end, is kept.
        if (text[i] == '\\' && i + 1 < text.size()) {
            const char next = text[i + 1];
            if (next == 'n' || next == 'N') {
                out += '\n';
                ++i;
                continue;
            }
            if (next == ',' || next == ';' || next == '\\') {
                out += next;
                ++i;
                continue;
            }
        }
        out += text[i];
    }
    return out;
}

bool Digits(const std::string& text, size_t from, size_t count) {
    if (text.size() < from + count) return false;
    for (size_t i = from; i < from + count; ++i)
        if (text[i] < '0' || text[i] > '9') return false;
    return true;
}

// Checks neither bounds nor characters; nine digits still fit an int.
int Field(const std::string& text, size_t from, size_t count) {
    int v = 0;
    for (size_t i = from; i < from + count; ++i) v = v * 10 + (text[i] - '0');
    return v;
}

}  // namespace tovarin::sync
