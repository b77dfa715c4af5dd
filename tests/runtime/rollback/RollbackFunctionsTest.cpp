// The rollback_ built-ins called through the function table: creating games
// of each kind, the checks before creation, the player information and
// preferences, and the service host.
#include <string>
#include <vector>

#include "runtime/builtins/rollback/RollbackFunctions.h"
#include "runtime/core/code/BuiltinVariableValues.h"
#include "runtime/core/code/BuiltinVariables.h"
#include "runtime/core/code/FunctionTable.h"
#include "runtime/core/code/VariableAccess.h"
#include "runtime/core/objects/ObjectBase.h"
#include "runtime/core/support/Random.h"
#include "runtime/core/values/String.h"
#include "runtime/rollback/InputDefinition.h"
#include "runtime/rollback/MultiplayerRuntime.h"
#include "runtime/rollback/RollbackVariables.h"
#include "runtime/rollback/netplay/Session.h"
#include "runtime/run/startup/CommandLine.h"
#include "runtime/world/InstanceCommands.h"
#include "tests/runtime/rollback/RollbackFixture.h"
#include "tests/support/core/MadeValues.h"

using namespace rollback_test;

namespace {

using madevalues::Bool;
using madevalues::Text;

// Calls the rollback built-ins by name, as a script would, and checks the error text, the returned
// value and the multiplayer variables they leave behind. Call finds the routine in the function
// table that the base set-up filled; Error wraps it to catch the raised text, and Run wraps it to
// drop the result. The multiplayer variables are global, so the tests that loop over cases reset
// the game state after each one. No test here steps the frame loop: one that needs a running game
// sets the flag through Running.
class RollbackFunctions : public MultiplayerTest {
protected:
    void TearDown() override {
        // api_env stands outside multiplayerVars, so the base tear-down's fresh struct does not
        // restore it, and rollback_create_game can change it from a launch parameter.
        Rollback::api_env = Rollback::prod_api_env;
        MultiplayerTest::TearDown();
    }
    // Calls the built-in; the result is the caller's.
    RValue Call(const char* name, std::vector<RValue> args, CInstance* self = nullptr) {
        int id = -1;
        EXPECT_TRUE(Code_Function_Find(name, &id)) << name;
        RValue result{};
        result.kind = KIND_UNDEFINED;
        // The arguments are freed also when the built-in raises an error.
        struct FreeArgs {
            std::vector<RValue>& args;
            ~FreeArgs() {
                for (RValue& a : args) FREE_RValue(&a);
            }
        } freeArgs{args};
        // A failed EXPECT_TRUE does not end the call, so an id still at -1 must be kept from
        // indexing the table; the result then stays undefined.
        if (id >= 0) the_functions[id].f_routine(result, self, nullptr, int(args.size()), args.data());
        return result;
    }
    std::string Error(const char* name, std::vector<RValue> args) {
        return ErrorOf([&] {
            // Call releases the arguments on both paths, so only the result is freed here, and
            // only when the built-in returned without an error.
            RValue r = Call(name, args);
            FREE_RValue(&r);
        });
    }
    // For calls that are expected to succeed: a raised error is not caught here and leaves the
    // test body.
    void Run(const char* name, std::vector<RValue> args) {
        RValue r = Call(name, std::move(args));
        FREE_RValue(&r);
    }
    // Starts the running game as the session's running event does.
    void Running() { Rollback::multiplayerVars.gameRunning = true; }
};

TEST_F(RollbackFunctions, CreateGameChoosesTheSessionByPlayersAndSyncTestFlag) {
    struct Case {
        std::vector<double> players;
        int syncTestArg;  // -1: not given
        int mode;
        std::string error;
    };
    // One player without the flag gives a sync test, and the same player with the flag false a
    // single-player game. Two players with the flag false mean an online game, which fails here
    // because no relay is named. In the rows with an error the mode is not compared.
    const Case cases[] = {
        {{1}, -1, Rollback::kModeSyncTest, ""},
        {{1}, 0, Rollback::kModeSinglePlayer, ""},
        {{3}, 1, Rollback::kModeSyncTest, ""},
        {{2},
         0,
         Rollback::kModeOnline,
         "rollback_create_game: an online game needs a relay server: give the launch parameter "
         "relay_address=HOST:PORT."},
        {{0},
         -1,
         Rollback::kModeSyncTest,
         "rollback_create_game, number of players set to 0 but must be in the range 1 to 4."},
        {{5},
         -1,
         Rollback::kModeSyncTest,
         "rollback_create_game, number of players set to 5 but must be in the range 1 to 4."},
    };
    for (const Case& c : cases) {
        std::vector<RValue> args = {Number(c.players[0])};
        // With -1 the argument is left off altogether, so the built-in sees one argument and picks
        // its own default; 0 passes false and 1 passes true.
        if (c.syncTestArg >= 0) args.push_back(Bool(c.syncTestArg == 1));
        EXPECT_EQ(Error("rollback_create_game", args), c.error) << c.players[0];
        if (c.error.empty()) {
            EXPECT_EQ(Rollback::multiplayerVars.sessionMode, c.mode) << c.players[0];
            EXPECT_NE(Rollback::multiplayer, nullptr);
            EXPECT_EQ(Rollback::multiplayerVars.localPlayer, 0);
        }
        // This holds for the refused rows as well: the flag is expected to be set even when the
        // call raised an error, so each case needs the reset that follows.
        EXPECT_TRUE(Rollback::multiplayerVars.gameCreated);
        Rollback::reset_game_state();
    }
}

TEST_F(RollbackFunctions, AnOnlineGameStartsThroughTheRelayItsLaunchParametersName) {
    struct Case {
        const char* what;
        std::vector<std::string> parameters;
        bool join;
        std::string error;
    };
    // The test starts no relay on port 7000, so the rows without an error show that a session is
    // made before anyone answers. Port 70000 is above 65535, the highest a port can be. Each
    // message begins with the built-in that was called, which the join flag chooses.
    const Case cases[] = {
        {"created", {"relay_address=127.0.0.1:7000"}, false, ""},
        {"joined, in a room, with a token",
         {"relay_address=127.0.0.1:7000", "relay_room=42", "player_token=01234567-89ab-cdef-0123-456789ABCDEF"},
         true,
         ""},
        {"no port",
         {"relay_address=127.0.0.1"},
         false,
         "rollback_create_game: the relay server 127.0.0.1 is not a reachable HOST:PORT."},
        {"port out of range",
         {"relay_address=127.0.0.1:70000"},
         true,
         "rollback_join_game: the relay server 127.0.0.1:70000 is not a reachable HOST:PORT."},
        {"room 0",
         {"relay_address=127.0.0.1:7000", "relay_room=0"},
         false,
         "rollback_create_game: relay_room must be a number from 1 to 4294967295."},
        {"room not a number",
         {"relay_address=127.0.0.1:7000", "relay_room=x1"},
         true,
         "rollback_join_game: relay_room must be a number from 1 to 4294967295."},
        {"token not a UUID",
         {"relay_address=127.0.0.1:7000", "player_token=player-one"},
         false,
         "rollback_create_game: player_token must be a UUID text."},
    };
    for (const Case& c : cases) {
        // Lives for one round of the loop, so the next case starts from the program's own
        // arguments again.
        LaunchParameters launch(c.parameters);
        std::string error;
        bool joined = false;
        if (c.join) {
            error = ErrorOf([&] {
                RValue r = Call("rollback_join_game", {});
                // Stays false when the built-in raises an error, so one comparison with
                // c.error.empty() below covers both outcomes.
                joined = KIND_OF(&r) == KIND_BOOL && r.val != 0;
            });
        } else {
            error = Error("rollback_create_game", {Number(2), Bool(false)});
        }
        EXPECT_EQ(error, c.error) << c.what;
        EXPECT_EQ(Rollback::multiplayer != nullptr, c.error.empty()) << c.what;
        // Expected in the refused rows too, where no session object exists: the mode alone does
        // not tell that a game was made.
        EXPECT_EQ(Rollback::multiplayerVars.sessionMode, Rollback::kModeOnline) << c.what;
        if (c.join) {
            EXPECT_EQ(joined, c.error.empty()) << c.what;
        }
        if (c.error.empty()) {
            // The relay, not this machine, says which player this is.
            EXPECT_EQ(Rollback::multiplayerVars.localPlayer, -1) << c.what;
            EXPECT_EQ(Rollback::multiplayer->get_last_confirmed_frame(), -1) << c.what;
            // With the local player still unknown, chat must raise an error instead of being
            // silently dropped.
            EXPECT_EQ(Error("rollback_chat", {Text("too soon")}),
                      "Could not call rollback_chat before fully connected to the game. Try waiting for the "
                      "rollback_game_info event.")
                << c.what;
        }
        Rollback::reset_game_state();
    }
}

TEST_F(RollbackFunctions, ChatInALocalGameComesBackAsAnEvent) {
    Run("rollback_create_game", {Number(2)});
    // Drops what creating the game may have printed, so that only the chat lines are searched.
    Console().clear();
    // The second argument names the receiver, here a player other than the local player 0; without
    // it the line goes to everyone.
    Run("rollback_chat", {Text("hello"), Number(1)});
    Run("rollback_chat", {Text("everyone")});
    bool toOne = false, toAll = false;
    for (const std::string& line : Console()) {
        toOne = toOne || line.find("to 1: \"hello\"") != std::string::npos;
        toAll = toAll || line.find("to everyone: \"everyone\"") != std::string::npos;
    }
    EXPECT_TRUE(toOne);
    EXPECT_TRUE(toAll);
}

// Preferences set before the start travel through the session and come back
// as that player's received preferences; a player without any reads undefined.
TEST_F(RollbackFunctions, PreferencesSetInASinglePlayerGameAreReadBack) {
    Run("rollback_use_player_prefs", {});
    Run("rollback_create_game", {Number(1), Bool(false)});
    ASSERT_EQ(Rollback::multiplayerVars.sessionMode, Rollback::kModeSinglePlayer);
    // Nothing has been set yet, so even the local player reads undefined.
    RValue none = Call("rollback_get_player_prefs", {Number(0)});
    EXPECT_EQ(KIND_OF(&none), KIND_UNDEFINED);
    Run("rollback_set_player_prefs", {Text("red")});
    // Without an argument the built-in reads the local player's preferences.
    RValue mine = Call("rollback_get_player_prefs", {});
    ASSERT_EQ(KIND_OF(&mine), KIND_STRING);
    EXPECT_STREQ(RValueStringText(&mine), "red");
    FREE_RValue(&mine);
    // Player 1 does not exist in a one-player game; the answer is undefined, not an error.
    RValue other = Call("rollback_get_player_prefs", {Number(1)});
    EXPECT_EQ(KIND_OF(&other), KIND_UNDEFINED);
}

TEST_F(RollbackFunctions, InfoOfAThreePlayerSyncTest) {
    Run("rollback_create_game", {Number(3)});
    // Creating the game does not set the running flag, and rollback_get_info refuses to answer
    // without it.
    Running();
    struct Case {
        int player;
        const char* name;
        const char* type;
    };
    // Player 0 is the local one and reads as User; player 2 stands for the others, which read as
    // Guest.
    for (const Case& c : {Case{0, "player 0", "User"}, Case{2, "player 2", "Guest"}}) {
        RValue info = Call("rollback_get_info", {Number(c.player)});
        ASSERT_EQ(KIND_OF(&info), KIND_STRUCT);
        EXPECT_STREQ(RValueStringText(Var(info.pObj, "player_name")), c.name);
        EXPECT_STREQ(RValueStringText(Var(info.pObj, "player_type")), c.type);
        FREE_RValue(&info);
    }
    // Ids count from 0, so with three players 3 is the first one out of range.
    EXPECT_EQ(Error("rollback_get_info", {Number(3)}), "Info player_id 3 is out of range.");
}

TEST_F(RollbackFunctions, ReadingBeforeTheGameRunsIsAnError) {
    Run("rollback_create_game", {Number(2)});
    EXPECT_EQ(Error("rollback_get_info", {Number(0)}),
              "Do not read player info before the game has started. Call to rollback_get_info().");
    EXPECT_EQ(Error("rollback_get_input", {Number(0)}),
              "Do not read player input before the game has started. Call to rollback_get_input().");
}

TEST_F(RollbackFunctions, ConfigurationAfterCreationIsRefused) {
    Run("rollback_define_player", {Number(kManaged)});
    Run("rollback_create_game", {Number(1)});
    EXPECT_EQ(Error("rollback_define_player", {Number(kManaged)}), "");  // the same object again
    EXPECT_EQ(Error("rollback_define_player", {Number(kManagedOther)}),
              "rollback_define_player must be called before rollback_create_game and rollback_join_game.");
    EXPECT_EQ(Error("rollback_use_late_join", {}),
              "rollback_use_late_join must be called before rollback_create_game and rollback_join_game.");
    // The refused call for the other object must not have replaced the first definition.
    EXPECT_EQ(Rollback::multiplayerVars.playerObject, kManaged);
}

TEST_F(RollbackFunctions, DisplayEventsDefaultsToOn) {
    // Turned off first, so that the call without an argument has a change to show.
    Run("rollback_display_events", {Bool(false)});
    EXPECT_FALSE(Rollback::multiplayerVars.displayEvents);
    Run("rollback_display_events", {});
    EXPECT_TRUE(Rollback::multiplayerVars.displayEvents);
}

TEST_F(RollbackFunctions, PreferencesLongerThanAPeerTakesAreRefused) {
    Run("rollback_use_player_prefs", {});
    // A string is its kind word and its bytes with a NUL: 801 bytes in all.
    const std::string fits(800 - 4 - 1, 'p');
    const std::string tooLong(801 - 4 - 1, 'p');
    RValue r = Call("rollback_set_player_prefs", {Text(fits.c_str())});
    EXPECT_NE(KIND_OF(&r), KIND_NUMBER);
    EXPECT_TRUE(Rollback::multiplayerVars.defaultPlayerPrefs.valid);
    EXPECT_EQ(Rollback::multiplayerVars.defaultPlayerPrefs.length, 800u);
    r = Call("rollback_set_player_prefs", {Text(tooLong.c_str())});
    // Too long a value is reported by a returned number, not by a raised error, so the kind tells
    // the two outcomes apart.
    ASSERT_EQ(KIND_OF(&r), KIND_NUMBER);
    EXPECT_EQ(r.val, 14);
    EXPECT_EQ(Rollback::multiplayerVars.defaultPlayerPrefs.length, 800u);  // kept
}

TEST_F(RollbackFunctions, ApiServerComesFromTheLaunchParameter) {
    // The decoy api_envx begins with the key but has no equals sign after it, and it comes first:
    // a lookup that compared only the beginning would stop there.
    char program[] = "kestova", other[] = "api_envx", param[] = "api_env=h.example";
    char* argv[] = {program, other, param};
    char** savedArgv = g_pArgV;
    const int savedArgc = g_nArgC;
    g_pArgV = argv;
    g_nArgC = 3;
    EXPECT_EQ(Rollback::GetParameterByKey("api_env"), "h.example");
    Run("rollback_create_game", {Number(1)});
    // Creating a game is what copies the launch parameter into api_env.
    EXPECT_EQ(Rollback::api_env, "h.example");
    g_pArgV = savedArgv;
    g_nArgC = savedArgc;
    // With the program's own arguments back the key is absent, and the lookup gives an empty
    // string.
    EXPECT_EQ(Rollback::GetParameterByKey("api_env"), "");
}

// The read-only variables scripts see, before and after a game is made.
TEST_F(RollbackFunctions, VariablesWithoutAGameAndInASyncTest) {
    // Registers the variables only if an earlier test has not already done so.
    if (Variable_BuiltIn_Find("rollback_confirmed_frame") < 0) Rollback::InitMultiplayerVariables();
    auto read = [](const char* name) {
        RValue v{};
        const int id = Variable_BuiltIn_Find(name);
        EXPECT_GE(id, 0) << name;
        EXPECT_TRUE(Variable_GetBuiltIn_Direct(nullptr, id, ARRAY_INDEX_NO_INDEX, &v)) << name;
        return v;
    };
    RValue confirmed = read("rollback_confirmed_frame");
    // No game has been made, so there is no session to ask and the variable reads -1.
    EXPECT_EQ(REAL_RValue(&confirmed), -1);
    RValue running = read("rollback_game_running");
    EXPECT_EQ(KIND_OF(&running), KIND_BOOL);
    EXPECT_EQ(running.val, 0);
    RValue server = read("rollback_api_server");
    EXPECT_EQ(std::string(RValueStringText(&server)), "https://" + Rollback::api_env);
    FREE_RValue(&server);

    Run("rollback_create_game", {Number(1)});
    Running();
    // Read again because the earlier value is a copy from before the game was made.
    running = read("rollback_game_running");
    EXPECT_EQ(running.val, 1);
    confirmed = read("rollback_confirmed_frame");
    EXPECT_GE(REAL_RValue(&confirmed), -1);  // the session's answer, not the missing-game one
    RValue current = read("rollback_current_frame");
    EXPECT_EQ(REAL_RValue(&current), double(Rollback::multiplayerVars.currentFrame));
}

}  // namespace
