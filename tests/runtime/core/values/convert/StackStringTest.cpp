// The interpreter's string operands read as doubles, on a hand-built value
// stack: the entry becomes the double or the frame fails, and the string
// record loses the stack's reference either way.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "runtime/core/code/VMExec.h"
#include "runtime/core/code/VMStringConvert.h"
#include "runtime/core/support/Error.h"
#include "runtime/core/values/NumberParse.h"
#include "runtime/core/values/String.h"

namespace {

constexpr uint8_t kTypeDouble = 0;
constexpr uint8_t kTypeString = 6;

// A value stack of 8-byte entries with a string record pushed on top; the
// test holds a second reference to watch the stack's one go.
class StackString : public ::testing::Test {
protected:
    void Push(const char* text) {
        record_ = new RefString(text);
        record_->inc();
        top_ = reinterpret_cast<uint8_t*>(&stack_[3]);
        std::memcpy(top_, &record_, sizeof record_);
    }
    void TearDown() override {
        if (record_) record_->dec();
        g_fSuppressErrors = 0;
        Code_Error_Occured = 0;
    }
    uint64_t stack_[4] = {};
    uint8_t* top_ = nullptr;
    RefString* record_ = nullptr;
    uint8_t type1_ = kTypeString, type2_ = kTypeString;
    VMExec exec_;
};

TEST_F(StackString, ANumberTextBecomesTheDoubleInTheSlot) {
    struct Case {
        const char* text;
        double value;
    };
    for (const Case& c : {Case{"2.5", 2.5}, Case{"0x10", 16.0}, Case{"0b1_01", 5.0}, Case{" -3e2", -300.0}}) {
        Push(c.text);
        // The slot is the string's own entry, as the arithmetic handlers use it.
        double* slot = reinterpret_cast<double*>(top_);
        ConvertStackEntryStringToDouble(&top_, slot, &type1_, &type2_, kTypeDouble, &exec_, "DoSub :: never shown");
        EXPECT_EQ(top_, reinterpret_cast<uint8_t*>(slot));
        EXPECT_EQ(*slot, c.value) << c.text;
        EXPECT_EQ(type1_, kTypeDouble);
        EXPECT_EQ(type2_, kTypeDouble);
        EXPECT_EQ(record_->m_refCount, 1) << "the stack's reference is gone";
        record_->dec();
        record_ = nullptr;
        type1_ = type2_ = kTypeString;
    }
}

TEST_F(StackString, TheStackPointerMovesToAnotherSlot) {
    Push("7");
    double* slot = reinterpret_cast<double*>(&stack_[2]);
    ConvertStackEntryStringToDouble(&top_, slot, &type1_, &type2_, kTypeDouble, &exec_, "DoSub");
    EXPECT_EQ(top_, reinterpret_cast<uint8_t*>(&stack_[2]));
    EXPECT_EQ(*slot, 7.0);
}

TEST_F(StackString, ATextThatIsNoNumberRaisesTheConversionErrorAndDropsTheReference) {
    Push("12abc");
    uint8_t* before = top_;
    std::string message;
    try {
        ConvertStackEntryStringToDouble(&top_, reinterpret_cast<double*>(top_), &type1_, &type2_, kTypeDouble, &exec_,
                                        "DoSub :: Execution Engine - Cannot operate on string type");
    } catch (const ZVKTLException& e) {
        message = e.message();
    }
    EXPECT_EQ(message, "unable to convert string \"12abc\" to float");
    EXPECT_EQ(record_->m_refCount, 1) << "dropped while the error unwound";
    EXPECT_EQ(top_, before);
    EXPECT_EQ(type1_, kTypeString);
}

TEST_F(StackString, WhileErrorsAreSuppressedTheFrameStops) {
    Push("");
    exec_.bufferSize = 64;
    exec_.offs = 8;
    exec_.retCount = 2;
    g_fSuppressErrors = 1;
    uint8_t* before = top_;
    ConvertStackEntryStringToDouble(&top_, reinterpret_cast<double*>(top_), &type1_, &type2_, kTypeDouble, &exec_,
                                    "DoDiv :1: Execution Engine - Cannot operate on string type");
    EXPECT_EQ(exec_.offs, 64) << "the frame's code offset is at its end";
    EXPECT_TRUE(exec_.stopped);
    EXPECT_EQ(Code_Error_Occured, 1);
    EXPECT_EQ(top_, before);
    EXPECT_EQ(record_->m_refCount, 1);
}

}  // namespace
