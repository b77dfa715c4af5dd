// The benchmark skeleton: 50 bones, 40 slots, two keyed animations.
#pragma once

#include <string>

namespace skeleton_bench {

constexpr int kBones = 50;
// Slot i hangs off bone i + 10, so kSlots + 10 must not exceed kBones: the last slot, 39, uses
// bone 49.
constexpr int kSlots = 40;

// A tree of bones (each hangs off bone i / 2), a region or a bounding box
// per slot, and two looping animations keying every bone.
inline std::string MakeSkeleton() {
    std::string json = "{\"bones\": [{\"name\": \"b0\"}";
    // Starts at 1 because the root b0 has no parent. As i / 2 is less than i, a parent is always
    // listed before its children, as the reader requires. Bone 7, for example, gets parent b3 and
    // rotation 49.
    for (int i = 1; i < kBones; ++i)
        json += ", {\"name\": \"b" + std::to_string(i) + "\", \"parent\": \"b" + std::to_string(i / 2) +
                "\", \"x\": 12, \"rotation\": " + std::to_string(i * 7 % 360) + "}";
    json += "], \"slots\": [";
    for (int i = 0; i < kSlots; ++i)
        json += std::string(i ? ", " : "") + "{\"name\": \"s" + std::to_string(i) + "\", \"bone\": \"b" +
                std::to_string(i + 10) + "\", \"attachment\": \"a" + std::to_string(i) + "\"}";
    json += "], \"skins\": [{\"name\": \"default\", \"attachments\": {";
    for (int i = 0; i < kSlots; ++i) {
        json += std::string(i ? ", " : "") + "\"s" + std::to_string(i) + "\": {\"a" + std::to_string(i) + "\": ";
        // Slots 7, 15, 23, 31 and 39 become boxes, the other 35 regions. Both branches close the
        // attachment and its slot.
        json += i % 8 == 7 ? "{\"type\": \"boundingbox\", \"vertices\": [-5, -5, 5, -5, 5, 5, -5, 5]}}"
                           : "{\"path\": \"part\", \"width\": 16, \"height\": 16}}";
    }
    json += "}}], \"animations\": [";
    for (int a = 0; a < 2; ++a) {
        json += std::string(a ? ", " : "") + "{\"name\": \"" + (a ? "run" : "walk") + "\", \"bones\": {";
        for (int i = 0; i < kBones; ++i) {
            json += std::string(i ? ", " : "") + "\"b" + std::to_string(i) + "\": {\"rotate\": [";
            // Keys fall at 0, 0.25, 0.5, 0.75 and 1 second. The even ones have angle 0, so the
            // rotation loops without a jump; the odd ones have 10 + i + a * 5, which is 18 for
            // bone 3 in "run", and a curve.
            for (int k = 0; k <= 4; ++k)
                json += std::string(k ? ", " : "") + "{\"time\": " + std::to_string(k * 0.25) +
                        ", \"angle\": " + std::to_string((k % 2) * (10 + i + a * 5)) +
                        (k % 2 ? ", \"curve\": [0.25, 0, 0.75, 1]" : "") + "}";
            json += "], \"translate\": [{\"time\": 0}, {\"time\": 1, \"x\": 3, \"y\": 1}]}";
        }
        json += "}}";
    }
    return json + "]}";
}

}  // namespace skeleton_bench
