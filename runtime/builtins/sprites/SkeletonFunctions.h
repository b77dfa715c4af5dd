// The skeleton built-ins: animation tracks and frames, skins, attachments,
// bones and slot colours of the self instance's skeleton state; bounds and
// slot search; drawing skeletal sprites outside instance drawing; the blend
// switches; and the lists of a skeletal sprite's parts.
#pragma once

// Gives the skeleton built-ins one shared five-parameter signature by declaring them through a
// single macro. The answer goes out through the result reference, the calling pair comes in as
// self and other, and the arguments arrive as an array with its count. These two forward
// declarations are enough because the types appear here only behind pointers and references; a
// source file that looks inside them needs their full definitions.
struct RValue;
class CInstance;

// The expansion carries no semicolon, so the lines below supply their own: F_SkeletonDraw becomes
// void F_SkeletonDraw(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args).
// A definition with other parameter types would be a separate overload and leave the declared
// function undefined at link time, so change the list here and in the definitions together.
#define SKELETON_BUILTIN(name) void name(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args)
SKELETON_BUILTIN(F_SkeletonSetAnimation);
SKELETON_BUILTIN(F_SkeletonSetAnimationExt);
SKELETON_BUILTIN(F_SkeletonGetAnimation);
SKELETON_BUILTIN(F_SkeletonAnimationMix);
SKELETON_BUILTIN(F_SkeletonClearAnimation);
SKELETON_BUILTIN(F_SkeletonGetDuration);
SKELETON_BUILTIN(F_SkeletonGetFrames);
SKELETON_BUILTIN(F_SkeletonAnimationGetFrame);
SKELETON_BUILTIN(F_SkeletonAnimationSetFrame);
SKELETON_BUILTIN(F_SkeletonAnimationIsLooping);
SKELETON_BUILTIN(F_SkeletonAnimationIsFinished);
SKELETON_BUILTIN(F_SkeletonAnimationGetPosition);
SKELETON_BUILTIN(F_SkeletonAnimationSetPosition);
SKELETON_BUILTIN(F_SkeletonAnimationGetEventFrames);
SKELETON_BUILTIN(F_SkeletonSetSkin);
SKELETON_BUILTIN(F_SkeletonGetSkin);
SKELETON_BUILTIN(F_SkeletonCreateSkinFromSkins);
SKELETON_BUILTIN(F_SkeletonSetAttachment);
SKELETON_BUILTIN(F_SkeletonGetAttachment);
SKELETON_BUILTIN(F_SkeletonCreateAttachment);
SKELETON_BUILTIN(F_SkeletonCreateAttachmentCol);
SKELETON_BUILTIN(F_SkeletonReplaceAttachment);
SKELETON_BUILTIN(F_SkeletonReplaceAttachmentCol);
SKELETON_BUILTIN(F_SkeletonDestroyAttachment);
SKELETON_BUILTIN(F_SkeletonAttachmentExists);
SKELETON_BUILTIN(F_SkeletonGetBoneData);
SKELETON_BUILTIN(F_SkeletonSetBoneData);
SKELETON_BUILTIN(F_SkeletonGetBoneState);
SKELETON_BUILTIN(F_SkeletonSetBoneState);
SKELETON_BUILTIN(F_SkeletonSlotColourSet);
SKELETON_BUILTIN(F_SkeletonSlotColourGet);
SKELETON_BUILTIN(F_SkeletonSlotAlphaGet);
SKELETON_BUILTIN(F_SkeletonSlotDataInstance);
SKELETON_BUILTIN(F_SkeletonSetDrawCollision);
SKELETON_BUILTIN(F_SkeletonGetMinmax);
SKELETON_BUILTIN(F_SkeletonGetNumBounds);
SKELETON_BUILTIN(F_SkeletonGetBounds);
SKELETON_BUILTIN(F_SkeletonFindSlot);
SKELETON_BUILTIN(F_SkeletonDraw);
SKELETON_BUILTIN(F_SkeletonDrawTime);
SKELETON_BUILTIN(F_SkeletonDrawInstance);
SKELETON_BUILTIN(F_SkeletonDrawCollision);
SKELETON_BUILTIN(F_DrawEnableSkeletonBlendmodes);
SKELETON_BUILTIN(F_DrawGetEnableSkeletonBlendmodes);
SKELETON_BUILTIN(F_DrawEnableSkeletonBlendOverride);
SKELETON_BUILTIN(F_DrawGetEnableSkeletonBlendOverride);
SKELETON_BUILTIN(F_SkeletonAnimationList);
SKELETON_BUILTIN(F_SkeletonSkinList);
SKELETON_BUILTIN(F_SkeletonBoneList);
SKELETON_BUILTIN(F_SkeletonSlotList);
SKELETON_BUILTIN(F_SkeletonSlotData);
#undef SKELETON_BUILTIN
