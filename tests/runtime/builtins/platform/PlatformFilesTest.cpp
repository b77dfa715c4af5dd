// The platform family's file names: digests and URLs of files resolve in the
// save area first, then the bundle.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "runtime/core/code/Exception.h"
#include "runtime/core/code/FunctionTable.h"
#include "runtime/core/code/VariableRegistry.h"
#include "runtime/core/support/Error.h"
#include "runtime/core/support/MainThread.h"
#include "runtime/core/values/String.h"
#include "runtime/platform/services/PlatformServices.h"
#include "runtime/platform/services/ZuvoFunctions.h"
#include "tests/support/builtins/BuiltinFileArea.h"

namespace {

std::vector<std::string>& Opened() {
    static std::vector<std::string> urls;
    return urls;
}

bool RecordLaunch(const char* const* argv) {
    Opened().emplace_back(argv[1]);
    return argv[2] == nullptr;
}

class PlatformFiles : public BuiltinFileArea {
protected:
    void SetUp() override {
        BuiltinFileArea::SetUp();
        Opened().clear();
        Platform_SetUrlLauncher(RecordLaunch);
    }
    void TearDown() override {
        Platform_SetUrlLauncher(nullptr);
        BuiltinFileArea::TearDown();
    }
    // The result's text, or "!" + the error text when the call raised.
    static std::string Text(BuiltinFn fn, const char* arg) {
        std::string error;
        RValue result = Run(fn, {Str(arg)}, &error);
        const std::string out = !error.empty()                    ? "!" + error
                                : KIND_OF(&result) == KIND_STRING ? RValueStringText(&result)
                                                                  : "<not text>";
        FREE_RValue(&result);
        return out;
    }
};

TEST_F(PlatformFiles, FileDigestsPreferTheSaveAreaCopy) {
    Put(Bundle() + "notes.txt", "abc");
    EXPECT_EQ(Text(F_MD5File, "notes.txt"), "900150983cd24fb0d6963f7d28e17f72");
    EXPECT_EQ(Text(F_SHA1File, "notes.txt"), "a9993e364706816aba3e25717850c26c9cd0d89d");
    // A save-area copy larger than one read chunk wins over the bundle's.
    const std::string big(5000, 'q');
    Put(Save() + "notes.txt", big);
    const std::string bigMd5 = Text(F_MD5StringUTF8, big.c_str());
    EXPECT_EQ(Text(F_MD5File, "notes.txt"), bigMd5);
    EXPECT_EQ(Text(F_SHA1File, "notes.txt"), Text(F_SHA1StringUTF8, big.c_str()));
}

TEST_F(PlatformFiles, AFileNameOpensAsAFileUrlOfItsFullPath) {
    Put(Bundle() + "help.html", "<p>");
    RValue a{};
    ZVCreateString(&a, "help.html");
    RValue result{};
    F_Zuvo_OpenURL(result, nullptr, nullptr, 1, &a);
    FREE_RValue(&a);
    ASSERT_EQ(Opened().size(), 1u);
    EXPECT_EQ(Opened()[0].rfind("file:///", 0), 0u) << Opened()[0];
    EXPECT_NE(Opened()[0].find("/bundle/help.html"), std::string::npos) << Opened()[0];
    // A name too long for a file URL is refused, not cut to another file.
    std::string longName;
    for (int i = 0; i < 60; ++i) longName += std::string(19, char('a' + i % 26)) + "/";
    longName += "page.html";
    Put(Save() + longName, "x");
    EXPECT_NE(Text(F_Zuvo_OpenURL, longName.c_str()).find("too long"), std::string::npos);
    EXPECT_EQ(Opened().size(), 1u);
}

}  // namespace
