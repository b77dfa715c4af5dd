// The input queue: frame delay with padding and dropping, its clamping and
// stepping, prediction and the first wrong frame, generations, and the checks
// that keep a peer's input from breaking the queue.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "runtime/rollback/netplay/InputQueue.h"
#include "tests/support/rollback/NetplayTestSupport.h"

namespace {

using Rollback::GameInput;
using Rollback::InputQueue;

constexpr int kSize = 2;

// Only the first byte carries the test's value; the second stays as Empty left it. A test can
// therefore tell inputs apart by bits[0] alone.
GameInput Input(int generation, int frame, uint8_t value) {
    GameInput input = GameInput::Empty(kSize);
    input.generation = generation;
    input.frame = frame;
    input.bits[0] = value;
    return input;
}

// A delay of 0 skips SetFrameDelay, because that call turns 0 into 1. Only a queue left as Init
// made it stores an input at its own frame, which the prediction tests rely on: AddFrames(queue,
// 0, 5) then fills exactly frames 0 to 4.
InputQueue MakeQueue(int delay = 0) {
    InputQueue queue;
    queue.Init(0, kSize);
    if (delay) queue.SetFrameDelay(delay);
    return queue;
}

// Adds frames [from, to) of generation 0, each input's value its frame.
void AddFrames(InputQueue& queue, int from, int to, int generation = 0) {
    for (int f = from; f < to; f++) {
        // AddInput takes its argument by reference and writes the delayed frame back into it, so
        // each round builds a fresh input. With delay 2, the input made for frame 0 comes back
        // holding frame 2.
        GameInput input = Input(generation, f, static_cast<uint8_t>(f));
        queue.AddInput(input);
    }
}

std::vector<int> Frames(const std::vector<GameInput>& inputs) {
    std::vector<int> frames;
    for (const GameInput& input : inputs) frames.push_back(input.frame);
    return frames;
}

TEST(InputQueue, FirstInputIsPaddedUpToTheDelay) {
    InputQueue queue = MakeQueue(2);
    GameInput input = Input(0, 0, 9);
    const std::vector<GameInput> stored = queue.AddInput(input);
    EXPECT_EQ(Frames(stored), (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(input.frame, 2);
    // The padding before the first input has no earlier input to copy, so it is zero, but it
    // already carries the generation of the input that caused it.
    for (int f = 0; f < 2; f++) {
        EXPECT_EQ(stored[f].bits[0], 0) << f;
        EXPECT_EQ(stored[f].generation, 0);
    }
    GameInput out;
    EXPECT_TRUE(queue.GetInput(0, 2, out));
    EXPECT_EQ(out.bits[0], 9);
    EXPECT_EQ(queue.GetLastConfirmedFrame(), 2);
}

TEST(InputQueue, RaisingTheDelayRepeatsTheLastInput) {
    InputQueue queue = MakeQueue(2);
    AddFrames(queue, 0, 10);  // stored at 2..11, frame 9's value at 11
    queue.SetFrameDelay(5);
    // Frame 10 with delay 5 belongs at 15, while the last stored frame is 11. The queue may have
    // no holes, so 12, 13 and 14 are filled before the input itself goes in.
    GameInput input = Input(0, 10, 10);
    const std::vector<GameInput> stored = queue.AddInput(input);
    EXPECT_EQ(Frames(stored), (std::vector<int>{12, 13, 14, 15}));
    for (int i = 0; i < 3; i++) EXPECT_EQ(stored[i].bits[0], 9) << "padding copies the input at 11";
    EXPECT_EQ(stored[3].bits[0], 10);
}

TEST(InputQueue, LoweringTheDelayDropsInputsUntilCaughtUp) {
    InputQueue queue = MakeQueue(5);
    AddFrames(queue, 0, 10);  // stored at 5..14
    queue.SetFrameDelay(2);
    rollback_test::LogCapture capture;
    std::vector<std::vector<int>> stored;
    // With delay 2, inputs 10, 11 and 12 would land at 12, 13 and 14, which are already taken, so
    // each returns an empty list. Input 13 lands at 15, the first free frame, and is stored.
    for (int f = 10; f < 14; f++) {
        GameInput input = Input(0, f, static_cast<uint8_t>(f));
        stored.push_back(Frames(queue.AddInput(input)));
    }
    const std::string log = capture.take();
    EXPECT_EQ(stored, (std::vector<std::vector<int>>{{}, {}, {}, {15}}));
    EXPECT_EQ(rollback_test::CountOccurrences(log, "Dropping input frame"), 3) << log;
    EXPECT_NE(log.find("Dropping input frame 12 (expected next frame to be 15).\n"), std::string::npos);
}

// A negative request becomes 5, 0 becomes 1 and anything above 20 becomes 20. The queue starts at
// 3, so a result of 5 can't be mistaken for a request that was ignored.
TEST(InputQueue, SetFrameDelayClamps) {
    struct Case {
        int requested;
        int delay;
    } cases[] = {{-3, 5}, {-1, 5}, {25, 20}, {33, 20}, {20, 20}, {7, 7}, {0, 1}, {1, 1}};
    for (const Case& c : cases) {
        InputQueue queue = MakeQueue(3);
        queue.SetFrameDelay(c.requested);
        EXPECT_EQ(queue.GetFrameDelay(), c.delay) << c.requested;
    }
    InputQueue queue = MakeQueue(7);
    // The capture begins after the queue has taken its delay of 7, so it sees only the second
    // call, which changes nothing and must log nothing.
    rollback_test::LogCapture capture;
    queue.SetFrameDelay(7);
    EXPECT_EQ(capture.take(), "");
}

// A gap below three leaves the delay alone, and a larger one moves it by at most five: 10 towards
// 13 gives 13, but 4 towards 12 gives 9. The limits apply to the result of the step, not to the
// target: 18 towards 30 steps to 23 and ends at 20, and 3 towards -4 steps to -2, which as a
// negative delay becomes 5.
TEST(InputQueue, AdjustFrameDelayMovesInStepsOfThreeToFive) {
    struct Case {
        int from;
        int target;
        int delay;
    } cases[] = {{10, 12, 10}, {10, 13, 13}, {10, 2, 5}, {10, 8, 10},  {10, 7, 7},
                 {4, 5, 4},    {4, 6, 4},    {4, 12, 9}, {18, 30, 20}, {3, -4, 5}};
    for (const Case& c : cases) {
        InputQueue queue = MakeQueue(c.from);
        queue.AdjustFrameDelay(c.target);
        EXPECT_EQ(queue.GetFrameDelay(), c.delay) << c.from << " -> " << c.target;
    }
}

TEST(InputQueue, PredictionRepeatsTheLastInputAndMarksTheFirstWrongFrame) {
    InputQueue queue = MakeQueue();
    AddFrames(queue, 0, 5);  // value of frame 4 is 4
    GameInput out;
    // False means the answer is a guess. The guess copies the last input's bits but carries the
    // frame that was asked for, so a caller must look at the result and not at out.frame.
    EXPECT_FALSE(queue.GetInput(0, 5, out));
    EXPECT_EQ(out.bits[0], 4);
    EXPECT_EQ(out.frame, 5);
    EXPECT_FALSE(queue.GetInput(0, 6, out));
    EXPECT_EQ(queue.GetFirstIncorrectFrame(), -1);

    GameInput wrong = Input(0, 5, 50);
    queue.AddInput(wrong);
    EXPECT_EQ(queue.GetFirstIncorrectFrame(), 5);
    GameInput also_wrong = Input(0, 6, 60);
    queue.AddInput(also_wrong);
    EXPECT_EQ(queue.GetFirstIncorrectFrame(), 5) << "recorded once";

    // The mark stays until this call clears it. Afterwards the same read of frame 5 that guessed 4
    // gives the stored 50.
    queue.ResetPredictionAfter(5);
    EXPECT_EQ(queue.GetFirstIncorrectFrame(), -1);
    EXPECT_TRUE(queue.GetInput(0, 5, out));
    EXPECT_EQ(out.bits[0], 50);
}

TEST(InputQueue, CorrectPredictionEndsPredicting) {
    InputQueue queue = MakeQueue();
    AddFrames(queue, 0, 3);
    GameInput out;
    EXPECT_FALSE(queue.GetInput(0, 3, out));
    // Frame 2 held the value 2, so 2 was the guess for frame 3. A real input equal to the guess
    // leaves no wrong frame, and the queue answers from stored input again without
    // ResetPredictionAfter.
    GameInput same = Input(0, 3, 2);  // what was predicted
    queue.AddInput(same);
    EXPECT_EQ(queue.GetFirstIncorrectFrame(), -1);
    EXPECT_TRUE(queue.GetInput(0, 3, out));
}

TEST(InputQueue, PredictionOfAGenerationWithoutInputIsEmpty) {
    InputQueue queue = MakeQueue();
    AddFrames(queue, 0, 3);
    GameInput out;
    // The last input, with value 2, belongs to generation 0 and must not leak into generation 7,
    // so the guess is blank.
    EXPECT_FALSE(queue.GetInput(7, 8, out));
    EXPECT_EQ(out.generation, 7);
    EXPECT_EQ(out.bits[0], 0);
}

TEST(InputQueue, FramesBeforeTheFirstValidOneGetNothing) {
    InputQueue queue = MakeQueue();
    queue.SetLastAddedFrame(10);
    // The output is filled beforehand to show that the queue leaves it untouched. This false
    // differs from a prediction's false, where the output is written.
    GameInput out = Input(3, 3, 33);
    EXPECT_FALSE(queue.GetInput(0, 5, out));
    EXPECT_EQ(out.frame, 3);
    EXPECT_EQ(out.bits[0], 33);
    EXPECT_EQ(queue.GetFirstValidFrame(), 11);
    EXPECT_EQ(queue.GetLastConfirmedFrame(), 10);
}

TEST(InputQueue, DiscardFramesStartsAGeneration) {
    InputQueue queue = MakeQueue(3);
    AddFrames(queue, 0, 102);  // stored at 3..104 with generation 0
    queue.DiscardFrames(100, 100);
    GameInput out;
    // The delay of 3 makes 100 to 102 blank frames of the new generation. The old inputs at 103
    // and 104 stop counting as confirmed, although the last added frame still says 104.
    for (int f = 100; f < 103; f++) {
        ASSERT_TRUE(queue.GetConfirmedInput(f, out)) << f;
        EXPECT_EQ(out.generation, 100);
        EXPECT_EQ(out.bits[0], 0);
    }
    EXPECT_FALSE(queue.GetConfirmedInput(103, out));
    EXPECT_FALSE(queue.GetConfirmedInput(104, out));
    EXPECT_TRUE(queue.GetConfirmedInput(99, out)) << "earlier frames stay";
    EXPECT_EQ(queue.GetLastConfirmedFrame(), 104) << "the last added frame is not changed";

    // The generation's first input is padded from the generation's start.
    GameInput input = Input(100, 100, 7);
    EXPECT_EQ(Frames(queue.AddInput(input)), (std::vector<int>{100, 101, 102, 103}));
    EXPECT_TRUE(queue.GetInput(100, 103, out));
    EXPECT_EQ(out.bits[0], 7);
}

TEST(InputQueue, CheckInputNamesWhatAPeersInputWouldBreak) {
    InputQueue queue = MakeQueue();
    AddFrames(queue, 0, 4);
    EXPECT_EQ(queue.CheckInput(Input(0, 4, 1)), nullptr);
    EXPECT_EQ(queue.CheckInput(Input(0, 3, 1)), nullptr) << "an old frame is dropped, which breaks nothing";
    // The last frame added is 3, so 4 is the highest frame accepted and 9 would leave a hole. The
    // result is the text of the broken condition, or null when the input is sound.
    EXPECT_STREQ(queue.CheckInput(Input(0, 9, 1)), "input.frame <= _last_user_added_frame + 1");
    EXPECT_NE(queue.CheckInput(Input(0, -2, 1)), nullptr);
    GameInput wide = GameInput::Empty(kSize + 1);
    wide.generation = 0;
    wide.frame = 4;
    EXPECT_STREQ(queue.CheckInput(wide), "input.size == _prediction.size");
    // A later generation that starts right after the last frame is sound.
    EXPECT_EQ(queue.CheckInput(Input(4, 4, 1)), nullptr);

    // A generation that would start where the queue holds no frame before it.
    InputQueue joined = MakeQueue();
    joined.SetLastAddedFrame(10);
    EXPECT_STREQ(joined.CheckInput(Input(6, 6, 1)), "frame == 0 || frame == _inputs[last_index].frame + 1");
}

TEST(InputQueueDeathTest, LocalContractStopsTheProcess) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    InputQueue queue = MakeQueue();
    AddFrames(queue, 0, 2);
    GameInput ahead = Input(0, 9, 1);
    // AddInput ends the process on the condition that CheckInput merely names. The exit code is 0,
    // which EXPECT_DEATH would not accept, hence EXPECT_EXIT.
    EXPECT_EXIT(queue.AddInput(ahead), testing::ExitedWithCode(0),
                "Assertion: input.frame <= _last_user_added_frame \\+ 1 @ runtime/rollback/netplay/InputQueue:");
}

TEST(InputQueue, WriteQueueToLogMarksTheQueuesFrames) {
    InputQueue queue = MakeQueue();
    AddFrames(queue, 0, 3);
    GameInput out;
    queue.GetInput(0, 2, out);
    rollback_test::LogCapture capture;
    queue.WriteQueueToLog();
    const std::string log = capture.take();
    EXPECT_NE(log.find("InputQueue content id: 0.\n"), std::string::npos);
    // Each byte is printed lowest bit first, so the value 2 reads 01000000.
    EXPECT_NE(log.find("  2: (gen: 0, frame: 2, size: 2, bits: 01000000 00000000) + u ->\n"), std::string::npos) << log;
    EXPECT_NE(log.find("prediction: (gen: -1, frame: -1, size: 2,"), std::string::npos);
}

}  // namespace
