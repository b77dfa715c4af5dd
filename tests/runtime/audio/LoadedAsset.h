// An asset added to the audio engine as the data file adds one: made by name
// and kind, its bytes stored after their count where the engine reads them
// for its group, and its sound prepared. For the fixtures over the engine's
// interface.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "runtime/audio/zval/EngineState.h"
#include "runtime/audio/zval/Sound.h"
#include "runtime/audio/zval/api/ZVAL.h"

// `store` keeps the stored bytes for as long as the engine may read them
// (a container whose elements keep their buffers when it grows). Returns the
// asset's id.
template <typename Store>
int32_t AddLoadedAsset(Store& store, const std::string& name, int32_t kind, const std::vector<uint8_t>& bytes,
                       int32_t group, float duration) {
    const ZVAL_Asset asset{name.c_str(), nullptr, kind, 1.0f, group, int32_t(store.size()), duration};
    uint32_t id = 0;
    EXPECT_EQ(ZVAL_AudioCreate(&asset, &id), ZVAL_RESULT_OK);
    std::vector<uint8_t> data(4 + bytes.size());
    const uint32_t count = uint32_t(bytes.size());
    std::memcpy(data.data(), &count, sizeof count);
    std::memcpy(data.data() + 4, bytes.data(), bytes.size());
    store.push_back(std::move(data));
    EXPECT_EQ(ZVAL_WADLoadAssetAudioData(group, asset.dataIndex, store.back().data()), ZVAL_RESULT_OK);
    Audio_GetSound(int32_t(id))->Prepare();
    return int32_t(id);
}
