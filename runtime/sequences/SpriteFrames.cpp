// The sprite-frames hooks of layers and instances.
#include "runtime/sequences/SpriteFrames.h"

#include "runtime/layers/LayerRuntimeData.h"
#include "runtime/sequences/SequenceKeys.h"
#include "runtime/sequences/SequenceMessages.h"
#include "runtime/sequences/SequenceTracks.h"
#include "runtime/sprites/Sprite.h"
#include "runtime/sprites/SpriteTable.h"
#include "runtime/world/SpriteCollision.h"

namespace {

// The keyframes of the first track of the sprite's own sequence when that
// track is a sprite-frames track, else null.
const CKeyFrameStoreBase* FramesStore(const CSprite* sprite) {
    const CSequence* sequence = sprite ? sprite->m_pSequence : nullptr;
    const CSequenceBaseTrack* first = sequence ? sequence->m_pTracks : nullptr;
    // The type is tested on the first track itself, but `getKeyframes` follows its link chain, so
    // a linked frames track yields the keyframes of the track at the end of the chain. Null also
    // comes back when that track has no store.
    return first && first->m_type == SEQ_TRACK_SPRITEFRAMES ? first->getKeyframes() : nullptr;
}

int KeyCount(const CSprite* sprite) {
    const CKeyFrameStoreBase* store = FramesStore(sprite);
    return store ? store->Count() : 0;
}

bool Key(const CSprite* sprite, int k, float* frame, float* length) {
    const CKeyFrameStoreBase* store = FramesStore(sprite);
    const Keyframe* key = store ? store->At(k) : nullptr;
    if (!key) return false;
    *frame = key->m_key;
    *length = key->m_length;
    return true;
}

// False means the sprite has no frames track. True with -1 means it has one but no keyframe holds
// the head: the index is then -1, for which `At` gives null.
bool FrameAtHead(const CSprite* sprite, float head, int* frame) {
    const CKeyFrameStoreBase* store = FramesStore(sprite);
    if (!store) return false;
    // A store was found, so the sprite and its sequence are known not to be null here.
    const int32_t index = store->GetKeyframeIndexAtFrame(head, sprite->m_pSequence->m_length);
    const CSpriteFramesTrackKey* key = CKeyFrameStore<const CSpriteFramesTrackKey*>::KeyOf(store->At(index));
    *frame = key ? key->m_imageIndex : -1;
    return true;
}

// `head` is a copy, wrapped in place and returned; `direction` is the caller's and may be turned
// round.
float WrapHead(const CSprite* sprite, float head, float* direction) {
    if (sprite && sprite->m_pSequence) HandleSequenceWrapping(sprite->m_pSequence, &head, direction, nullptr, nullptr);
    return head;
}

void Messages(const CSprite* sprite, int elementID, float fps, float direction, float from, float to) {
    if (!sprite || !sprite->m_pSequence) return;
    HandleSpriteMessageEvents(sprite->m_pSequence, elementID, fps, sprite->m_playbackSpeed, direction, from, to);
}

bool SequenceKeyframe(int spriteIndex, int index, float* start, float* length, int* count) {
    const CSprite* sprite = Sprite_Data(spriteIndex);
    const int keys = KeyCount(sprite);
    if (keys <= 0) return false;
    *count = keys;
    // `count` is already written when an index outside the keys makes this false.
    return Key(sprite, index, start, length);
}

}  // namespace

void SpriteFrames_Link() {
    // The current hooks are read first and handed back whole, so those not named here stay as they
    // were.
    LayerRuntimeHooks hooks = GetLayerRuntimeHooks();
    hooks.spriteFrameKeyCount = KeyCount;
    hooks.spriteFrameKey = Key;
    hooks.spriteFrameAtHead = FrameAtHead;
    hooks.wrapSequenceHead = WrapHead;
    hooks.spriteMessages = Messages;
    SetLayerRuntimeHooks(hooks);
    g_SpriteCollision.sequenceKeyframe = SequenceKeyframe;
}
