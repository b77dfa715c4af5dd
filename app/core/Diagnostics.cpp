// Debug-only messages and the small value tests the rest of the application
// leans on. Messages go nowhere in a normal run, so users never see them.
#include <cstdint>
#include <string>

#include "app/core/Calls.h"
#include "app/core/Scripts.h"

using namespace tovarin::rt;

namespace {

constexpr int kMinuteBits = 60;  // one bit per minute of an hour

bool DebugRun() { return Truthy(BuiltinVariable("debug_mode"_held)); }

// A day-mask word as the 64-bit integer it stands for.
uint64_t Word(const ZVRValue& value) {
    if (KIND_OF(&value) == KIND_INT64) return uint64_t(value.v64);
    if (KIND_OF(&value) == KIND_INT32) return uint64_t(int64_t(value.v32));
    const double d = Number(value, 0);
    // Out-of-range reals have no integer form; they read as no minutes.
    if (!(d >= -9.2e18 && d <= 9.2e18)) return 0;
    return uint64_t(int64_t(d));
}

}  // namespace

TOVARIN_SCRIPT_SIGNATURE(ktl_Script_sc_show_message) {
    (void)other;
    if (DebugRun()) Call(g_Func_show_message, {Argument(argc, args, 0)}, self);
    return result;
}
TOVARIN_GLOBAL_SCRIPT(sc_show_message)

TOVARIN_SCRIPT_SIGNATURE(ktl_Script_sc_show_debug_message) {
    (void)other;
    if (DebugRun()) Call(g_Func_show_debug_message, {Argument(argc, args, 0)}, self);
    return result;
}
TOVARIN_GLOBAL_SCRIPT(sc_show_debug_message)

TOVARIN_SCRIPT_SIGNATURE(ktl_Script_sc_array_length) {
    (void)self, (void)other;
    return Return(result, ZVRValue{double(Length(Argument(argc, args, 0)))});
}
TOVARIN_GLOBAL_SCRIPT(sc_array_length)

TOVARIN_SCRIPT_SIGNATURE(ktl_Script_sc_show_bits) {
    (void)other;
    const ZVRValue& words = Argument(argc, args, 0);
    std::string bits;
    const int count = Length(words);
    for (int w = 0; w < count; ++w) {
        const uint64_t word = Word(Element(words, w));
        for (int b = 0; b < kMinuteBits; ++b) bits += ((word >> b) & 1) ? '1' : '0';
    }
    const std::string text = bits + " (length=" + std::to_string(bits.size()) + ")";
    RunScript(ktl_Script_sc_show_message, self, {Text(text)});
    return result;
}
TOVARIN_GLOBAL_SCRIPT(sc_show_bits)

// The set minutes of a day mask (its words' low 60 bits).
TOVARIN_SCRIPT_SIGNATURE(ktl_Script_sc_bit_count) {
    (void)self, (void)other;
    const ZVRValue& words = Argument(argc, args, 0);
    int set = 0;
    const int count = Length(words);
    const uint64_t minutes = (uint64_t{1} << kMinuteBits) - 1;
    for (int w = 0; w < count; ++w) set += __builtin_popcountll(Word(Element(words, w)) & minutes);
    return Return(result, ZVRValue{double(set)});
}
TOVARIN_GLOBAL_SCRIPT(sc_bit_count)
