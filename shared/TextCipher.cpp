#include "shared/TextCipher.h"

#include <cstdint>

namespace tovarin::shared {
namespace {

constexpr char kKey[] =
    "ENEd]l\\l0#M;Il/'\"(.y;Mb%Cp)1\"gk}V*L/>0\"}9V;e/ub#(SELBhl5!-\"`)I,T"
    "~+W:2eX&A[Uwl\?UzRcipvOmBp]P`N*,.e[8~\\>v,+E+38:L-oz*qz.yZXk,a!yoQ"
    "r0gwV\?a,7}}2>r-nmXZy\"~GW0V-Ox~X\?~0L#vh(Ko4;F`O;#&IcaaXp0P~:D{zOu"
    "Ak:+*`nR0/6PBhrK1>,JX-5qa\"]f9-\\,DUN<^}a&!4_@S\"Y+MrE7+@n2Eb*,*1.v"
    "Az9\\q&P{b\"i/.=G48l`hv)U:B3,4(cma^*X>.r@yh,yQ3Tk2J&6p!7HnLX'rE/45"
    "eF{6zQLcX}_c&x7Avf-.BwkSV8nQ/.-uD-B1_hHc\\QZ#Qxe==C$htM:yQx&4grX5"
    "k*&k`q;1$:M\\9s=`#$4j#309N\"Y:ZDWQbTf|kWh61Q;}zcl>(bO!Zc9cn)VEU:|k"
    "vS}E^#QZ=<cDp:T(UR;R#~ti\"[9v(6*ulp(et&qWHHMi\?PS0\\_wP3`.CeBz.IXP."
    "$'O;L&Cl7ev-N(w)PDCbrkPI*vLZSADBdPFDo{U4Sk*EMPEEq$=dNMzJCq/{cGC%"
    "v\\%]*oS:0(&Zt&CXT\"i`/.ip^H*UAzZN'>5>k_SA@E\\>)kpfT\\\"[|ZJ@!GE~zDiO"
    "{SiFVm}l-%KlOQEYyZVFtv~1atK1A>eec\?x;Nac[2F@1\"EAa;n2XS1Y.lq[sl.t)"
    "+e/,^:)K#dk}C+)1W)$4<6\\2\?N%[fsD\".*3i~7tr`LE@X:f\"--$/VdicAQ5IQ[8>"
    ".yRT%A8%stq5>SM@%e{aA\\^axo!m{aE\?[SjU3h_\"=4\"xvk,:]ALWF21*WAhWQ3VC"
    "WgvyUqe|:u\":[!]oRrvf/;PZQq74g8aL9,G-<j9d&z!3A3jfBvFO_*]0O^F}GS2|"
    "]t>jEX;bHtd^q/;^M\">0:x$1_q|U~B^4+>(SX*7XS&i~'xEgnD:XcD2LA7Zuzk'("
    "RJL'|.l){V&<\\]s/cA;R-q,n@O5D~s#";

static_assert(sizeof(kKey) - 1 == kCipherKeyLength, "the cipher key has 991 characters");

constexpr int kRangeLow = 32;
constexpr int kRangeHigh = 126;
constexpr int kRangeSize = kRangeHigh - kRangeLow + 1;  // 95

// Reads the next code point of a UTF-8 text. A malformed byte counts as one code
// point of its own above 126, so it still yields exactly one output character.
std::uint32_t nextCodePoint(std::string_view text, std::size_t& at) {
    const auto lead = static_cast<unsigned char>(text[at]);
    std::size_t length = 1;
    std::uint32_t cp = lead;
    if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        cp = lead & 0x07u;
    } else if (lead >= 0xE0) {
        length = 3;
        cp = lead & 0x0Fu;
    } else if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        cp = lead & 0x1Fu;
    } else {
        ++at;
        return lead;  // ASCII, or a stray byte (>= 0x80, so it clamps to 126)
    }
    if (at + length > text.size()) {
        ++at;
        return lead;
    }
    for (std::size_t i = 1; i < length; ++i) {
        const auto c = static_cast<unsigned char>(text[at + i]);
        if ((c & 0xC0u) != 0x80u) {
            ++at;
            return lead;
        }
        cp = (cp << 6) | (c & 0x3Fu);
    }
    at += length;
    return cp;
}

int clampToRange(std::uint32_t code) {
    if (code < kRangeLow) return 0;
    if (code > kRangeHigh) return kRangeHigh - kRangeLow;
    return static_cast<int>(code) - kRangeLow;
}

template <typename Shift>
std::string transform(std::string_view text, Shift shift) {
    std::string out;
    out.reserve(text.size());
    std::size_t at = 0;
    std::size_t position = 0;
    while (at < text.size()) {
        const int t = clampToRange(nextCodePoint(text, at));
        const int k = clampToRange(static_cast<unsigned char>(kKey[position % kCipherKeyLength]));
        out.push_back(static_cast<char>(shift(t, k) + kRangeLow));
        ++position;
    }
    return out;
}

}  // namespace

std::string_view cipherKey() { return {kKey, kCipherKeyLength}; }

std::string encipher(std::string_view text) {
    return transform(text, [](int t, int k) { return (t + k) % kRangeSize; });
}

std::string decipher(std::string_view text) {
    return transform(text, [](int t, int k) { return (kRangeSize + t - k) % kRangeSize; });
}

}  // namespace tovarin::shared
