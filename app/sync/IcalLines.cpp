#include "app/sync/IcalLines.h"

namespace tovarin::sync {

std::vector<std::string> UnfoldedIcalLines(std::string_view text) {
    std::vector<std::string> lines;
    size_t at = 0;
    while (at < text.size()) {
        size_t end = text.find('\n', at);
        if (end == std::string_view::npos) end = text.size();
        std::string line(text.substr(at, end - at));
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (!line.empty() && (line[0] == ' ' || line[0] == '\t') && !lines.empty())
            lines.back() += line.substr(1);
        else
            lines.push_back(std::move(line));
        at = end + 1;
    }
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
    const size_t nameEnd = semi < colon ? semi : colon;
    return IcalProperty{line.substr(0, nameEnd), line.substr(nameEnd, colon - nameEnd), line.substr(colon + 1)};
}

std::string IcalParam(const std::string& params, const std::string& name) {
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

}  // namespace tovarin::sync
