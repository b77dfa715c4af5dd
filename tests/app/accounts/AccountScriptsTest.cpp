// Registering the typed account (`sc_login`), the Google sign-in callback
// (`kt_callback_google_login`) and the account icon (`ob_account`), in
// running programs.
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/core/AppIndices.h"
#include "app/core/Scripts.h"
#include "shared/ServiceDefaults.h"
#include "tests/app/accounts/LoginTestSupport.h"
#include "tests/app/core/scripts/ScriptCalls.h"
#include "tests/app/harness/SaveArea.h"

namespace {

using namespace logintest;
using tovarin::rt::Global;
using tovarin::rt::Number;

// A field as text: a text as it is, a number or flag as its whole number.
std::string FieldText(const ZVRValue& v) {
    return KIND_OF(&v) == KIND_STRING ? TextOf(v) : std::to_string(int(Number(v)));
}

std::vector<Texts> AccountRowsNow() {
    std::vector<Texts> rows;
    const ZVRValue accounts = Global("accounts");
    for (int i = 0; i < tovarin::rt::Length(accounts); ++i) {
        Texts row;
        for (int f = 0; f < 6; ++f)
            row.push_back(FieldText(tovarin::rt::Element(tovarin::rt::Element(accounts, i), f)));
        rows.push_back(row);
    }
    return rows;
}

Texts Names() {
    Texts out;
    for (const Texts& row : AccountRowsNow()) out.push_back(row[3]);
    return out;
}

double Calendars() { return Number(apptest::Builtin("instance_number", {Num(kObjectCalendar)})); }

struct LoginCase {
    const char* name;
    std::string saved;  // the saved accounts, a JSON value
    int calls;
    Texts names;  // column 3 afterwards
};

TEST(RegisterAccount, TheTypedAccountBecomesRowZero) {
    const std::string three = "[" + Row("A", true, "a@q.org", "pa") + "," + Row("B", false, "b@q.org", "pb") + "," +
                              Row("C", true, "c@q.org", "pc") + "]";
    const LoginCase cases[] = {
        {"accounts no array", "0", 1, {"New@Q.org "}},
        {"no accounts", "[]", 1, {"New@Q.org "}},
        {"three saved", three, 1, {"New@Q.org ", "b@q.org", "c@q.org", "a@q.org"}},
        {"the same address twice", "[]", 2, {"New@Q.org ", "New@Q.org "}},
    };
    for (const LoginCase& c : cases) {
        SCOPED_TRACE(c.name);
        SaveArea area;
        Harness_Run(WithAccounts(c.saved), [&](const HarnessFrames&) {
            ASSERT_TRUE(Login());
            Type("username_id", "New@Q.org ");
            Type("password_id", "Pass 1");
            for (int i = 0; i < c.calls; ++i) apptest::Script(ktl_Script_sc_login);
            EXPECT_EQ(Names(), c.names);
            const Texts first = AccountRowsNow().at(0);
            EXPECT_EQ(first, (Texts{"1", "", "1", "New@Q.org ", "Pass 1", "1"}));
            EXPECT_EQ(tovarin::rt::Alarm(Login(), 0), 1);
            if (c.calls == 1 && c.saved == three) {
                // The rows between keep all their fields.
                EXPECT_EQ(AccountRowsNow().at(1), (Texts{"0", "B", "0", "b@q.org", "pb", "1"}));
                EXPECT_EQ(AccountRowsNow().at(3), (Texts{"0", "A", "1", "a@q.org", "pa", "1"}));
            }
        });
    }
}

TEST(RegisterAccount, CalendarsGoAndTheNextStepSavesAndLoads) {
    for (const bool withCalendars : {true, false}) {
        SCOPED_TRACE(withCalendars ? "calendars" : "none");
        SaveArea area;
        Harness_Run(WithAccounts("[]"), [&](const HarnessFrames& frames) {
            if (withCalendars)
                Harness_Act(R"([{"create": {"object": "ob_calendar", "layer": "la_10"}}, {"steps": 1}])");
            else
                apptest::Builtin("instance_destroy", {Num(kObjectCalendar)});
            ASSERT_EQ(Calendars() > 0, withCalendars);
            Type("username_id", "new@q.org");
            Type("password_id", "pass-1");
            apptest::Script(ktl_Script_sc_login);
            EXPECT_EQ(Calendars(), 0);
            EXPECT_FALSE(area.Has("new@q.org/account.info"));
            frames(2);
            EXPECT_TRUE(area.Has("new@q.org/account.info"));
        });
    }
}

TEST(RegisterAccount, WithoutALoginScreenNothingChanges) {
    SaveArea area;
    Harness_Run(R"({"globals": {"accounts": [[false, "A", true, "a@q.org", "pa", true]]}})",
                [&](const HarnessFrames& frames) {
                    ASSERT_FALSE(Login());
                    apptest::Script(ktl_Script_sc_login);
                    frames(2);
                    EXPECT_EQ(Names(), Texts{"a@q.org"});
                    EXPECT_FALSE(area.Has("a@q.org/account.info"));
                });
}

// ---- the Google sign-in callback --------------------------------------------

std::string Base64Url(const std::string& bytes) {
    static const char* kAlphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
    std::string out;
    size_t i = 0;
    for (; i + 2 < bytes.size(); i += 3) {
        const uint32_t v = uint8_t(bytes[i]) << 16 | uint8_t(bytes[i + 1]) << 8 | uint8_t(bytes[i + 2]);
        for (int s = 18; s >= 0; s -= 6) out += kAlphabet[(v >> s) & 63];
    }
    if (bytes.size() - i == 1) {
        const uint32_t v = uint8_t(bytes[i]) << 16;
        out += kAlphabet[(v >> 18) & 63], out += kAlphabet[(v >> 12) & 63];
    } else if (bytes.size() - i == 2) {
        const uint32_t v = uint8_t(bytes[i]) << 16 | uint8_t(bytes[i + 1]) << 8;
        out += kAlphabet[(v >> 18) & 63], out += kAlphabet[(v >> 12) & 63], out += kAlphabet[(v >> 6) & 63];
    }
    return out;
}

std::string Token(const std::string& payloadJson) { return "eyJhbGciOiJSUzI1NiJ9." + Base64Url(payloadJson) + ".c2ln"; }

const std::string kGoogleUrl = "http://127.0.0.1:9/php/login.php?";
std::string GoogleBody(const std::string& email) {
    return "action=login_from_google&email=" + email + "&key=" + std::string(tovarin::shared::kServiceAccessKey);
}

Texts GooglePosts() {
    Texts out;
    for (const HarnessRequest& r : Harness_Requests())
        if (r.kind == "post" && r.url == kGoogleUrl) out.push_back(r.body);
    return out;
}

std::string Held() { return TextOf(tovarin::rt::FieldOf(Login(), "username_hold_for_google")); }

int MapsAlive() {
    int n = 0;
    for (int id = 0; id < 200; ++id) n += tovarin::rt::Truthy(apptest::Builtin("ds_exists", {Num(id), Num(1)}));
    return n;
}

struct GoogleCase {
    const char* name;
    std::string token;
    Texts posts;       // bodies sent
    const char* held;  // username_hold_for_google afterwards
};

TEST(GoogleSignIn, ATokensVerifiedAddressIsAskedForOnce) {
    const std::string verified = R"({"email":"k+1@x.io","email_verified":true})";
    const std::string urlSafe = R"({"email":"ok@x.io","email_verified":true,"n":"???>>>~~~"})";
    ASSERT_NE(Base64Url(urlSafe).find_first_of("-"), std::string::npos);
    ASSERT_NE(Base64Url(urlSafe).find_first_of("_"), std::string::npos);
    const GoogleCase cases[] = {
        {"a sub-address", Token(verified), {GoogleBody("kQwErTy[PLUS]1@x.io")}, "k+1@x.io"},
        {"two parts only", "h." + Base64Url(verified), {GoogleBody("kQwErTy[PLUS]1@x.io")}, "k+1@x.io"},
        {"one part", Base64Url(verified), {}, "kept"},
        {"no email_verified", Token(R"({"email":"k@x.io"})"), {}, "kept"},
        {"email_verified false", Token(R"({"email":"k@x.io","email_verified":false})"), {}, "kept"},
        {"email_verified a text", Token(R"({"email":"k@x.io","email_verified":"true"})"), {}, "kept"},
        {"no email", Token(R"({"email_verified":true})"), {}, "kept"},
        {"URL-safe characters", Token(urlSafe), {GoogleBody("ok@x.io")}, "ok@x.io"},
        {"an empty payload", "h..s", {}, "kept"},
        {"a payload outside the alphabet", "h.!!!!.s", {}, "kept"},
        {"no JSON object", "h." + Base64Url("plain words") + ".s", {}, "kept"},
    };
    SaveArea area;
    Harness_Run(WithAccounts("[]"), [&](const HarnessFrames&) {
        ASSERT_TRUE(Login());
        for (const GoogleCase& c : cases) {
            SCOPED_TRACE(c.name);
            tovarin::rt::Set(Login(), "username_hold_for_google", Text("kept"));
            const size_t before = GooglePosts().size();
            const int maps = MapsAlive();
            apptest::Script(ktl_Script_kt_callback_google_login, {Text(c.token)});
            const Texts all = GooglePosts();
            EXPECT_EQ(Texts(all.begin() + long(before), all.end()), c.posts);
            EXPECT_EQ(Held(), c.held);
            // The decoded map is gone; a post's request keeps a map of its own
            // until it is answered.
            EXPECT_EQ(MapsAlive(), maps + int(c.posts.size()));
        }
    });
}

TEST(GoogleSignIn, ThePayloadIsPaddedToAMultipleOfFour) {
    struct Case {
        const char* payload;
        const char* decoded;
    };
    const Case cases[] = {
        {"abcde", "abcde==="}, {"abcdef", "abcdef=="}, {"abcdefg", "abcdefg="}, {"abcdefgh", "abcdefgh"}};
    SaveArea area;
    Harness_Run(WithAccounts("[]"), [&](const HarnessFrames&) {
        for (const Case& c : cases) {
            SCOPED_TRACE(c.payload);
            apptest::BuiltinSpy decode("buffer_base64_decode", true);
            apptest::Script(ktl_Script_kt_callback_google_login, {Text(std::string("h.") + c.payload + ".s")});
            EXPECT_EQ(decode.Calls(), Texts{c.decoded});
        }
    });
}

// ---- the account icon ----------------------------------------------------------

constexpr double kIconX = 200, kIconY = 150;

TEST(AccountIcon, ThePointerShowsTheFramedDescriptionAndLeavingHidesIt) {
    SaveArea area;
    const std::string twoLines = "Signed in as ida@q.org, the student account.";
    Harness_Run("{}", [&](const HarnessFrames& frames) {
        Harness_Act(R"([{"create": {"object": "ob_account", "x": 200, "y": 150}}, {"pointer": [600, 500]},
                        {"steps": 2}])");
        CInstance* icon = tovarin::rt::FirstInstance(1);
        ASSERT_TRUE(icon);
        EXPECT_FALSE(tovarin::rt::FlagField(icon, "show_description"));
        EXPECT_EQ(tovarin::rt::NumberField(icon, "w"), 250);
        EXPECT_EQ(tovarin::rt::NumberField(icon, "color"), Number(Global("accent")));
        const HarnessFrame plain = Harness_Frame();
        const uint32_t background = *plain.At(kIconX + 150, kIconY + 60);

        // The empty description: a box 250 wide, as high as the empty text.
        Harness_Act(R"([{"pointer": [210, 160]}, {"steps": 1}])");
        ASSERT_TRUE(tovarin::rt::FlagField(icon, "show_description"));
        const double emptyH = Number(apptest::Builtin("string_height_ext", {Text(""), Num(-1), Num(240)}));
        const HarnessFrame empty = Harness_Frame();
        empty.SavePNG("account_icon_empty");
        const std::optional<HarnessBox> emptyBox =
            empty.BoundingBox({int(kIconX) + 40, int(kIconY), int(kIconX) + 300, int(kIconY) + 100}, background);
        ASSERT_TRUE(emptyBox);
        // The outline lights the pixels of its corners: its right and bottom edges included.
        EXPECT_EQ(emptyBox->x2, kIconX + 10 + 250);
        EXPECT_EQ(emptyBox->y1, kIconY + 10);
        EXPECT_EQ(emptyBox->y2, kIconY + 10 + emptyH);

        tovarin::rt::Set(icon, "description", Text(twoLines));
        frames(1);
        const double H = Number(apptest::Builtin("string_height_ext", {Text(twoLines), Num(-1), Num(240)}));
        EXPECT_GT(H, emptyH);
        const HarnessFrame shown = Harness_Frame();
        shown.SavePNG("account_icon_hovered");
        const int left = int(kIconX) + 10, top = int(kIconY) + 10, right = left + 250, bottom = top + int(H);
        // The frame in the icon's colour, the text inside it, nothing beyond.
        EXPECT_EQ(shown.At(right, top + H / 2), uint32_t(Number(Global("accent"))));
        EXPECT_EQ(shown.At(right - 1, top + H / 2), uint32_t(Number(Global("primary"))));
        const std::optional<HarnessBox> all =
            shown.BoundingBox({int(kIconX) - 20, int(kIconY) - 20, right + 40, bottom + 40}, background);
        ASSERT_TRUE(all);
        EXPECT_GE(all->x1, int(kIconX) - 1);
        EXPECT_GE(all->y1, int(kIconY) - 1);
        EXPECT_EQ(all->x2, right);
        EXPECT_EQ(all->y2, bottom);
        const std::optional<HarnessBox> ink =
            shown.BoundingBox({left + 33, top + 2, right - 3, bottom - 3}, uint32_t(Number(Global("primary"))));
        ASSERT_TRUE(ink);
        EXPECT_GE(ink->y1, top);
        EXPECT_LE(ink->x2, right - 5);

        // Leaving hides the box in the frame the leave event runs in.
        Harness_Act(R"([{"pointer": [600, 500]}, {"steps": 1}])");
        EXPECT_FALSE(tovarin::rt::FlagField(icon, "show_description"));
        const HarnessFrame hidden = Harness_Frame();
        EXPECT_EQ(hidden.BoundingBox({int(kIconX) + 40, int(kIconY), right + 5, bottom + 5}, background), std::nullopt);
    });
}

}  // namespace
