// The game unit's registration, and its room, game, sleep and containment
// built-ins called through the function table.
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "runtime/builtins/world/GameFunctions.h"
#include "runtime/core/code/ExceptionHandling.h"
#include "runtime/core/support/Timing.h"
#include "runtime/data/FileHelpers.h"
#include "runtime/graphics/Matrix.h"
#include "runtime/graphics/opengl/GLStates.h"
#include "runtime/platform/Platform.h"
#include "runtime/run/rooms/GameCommands.h"
#include "runtime/world/RoomChangeCode.h"
#include "runtime/world/RoomList.h"
#include "tests/support/builtins/BuiltinCall.h"
#include "tests/support/core/TestEnvironment.h"

namespace {
namespace GameFunctionsTestLocal {

using namespace builtincall;

// Wraps a double as an RValue. The fixture below has a static Num of its own, which hides
// builtincall's Num inside its tests, so argument lists need this second name.
RValue Real(double d) { return Num(d); }

// InitGameFunctions is the only family named here, and the registration test relies on that when
// it expects the table to hold 100 entries and no more.
class GameFunctions : public builtincall::WithFamilies<BuiltinCallTest, InitGameFunctions> {
protected:
    // Gives null for a name the table lacks. The table is indexed only after the lookup succeeds,
    // because id starts at -1, which is no valid index.
    static BuiltinFn Fn(const char* name) {
        int id = -1;
        if (!Code_Function_Find(name, &id)) return nullptr;
        return the_functions[id].f_routine;
    }
    // Runs a built-in whose result is not read.
    static void Run(const char* name, std::vector<double> args) {
        std::vector<RValue> values;
        for (double d : args) values.push_back(Real(d));
        RValue r = Call(Fn(name), std::move(values));
        // The result is released although nobody looks at it, since a built-in may hand back a
        // value that owns memory.
        FREE_RValue(&r);
    }
    // The counterpart of Run for built-ins whose answer matters: the same argument conversion,
    // with the result read as a double.
    static double Num(const char* name, std::vector<double> args) {
        std::vector<RValue> values;
        for (double d : args) values.push_back(Real(d));
        return Number(Fn(name), std::move(values));
    }
};

TEST_F(GameFunctions, RegistersTheUnitInOrderWithItsCounts) {
    // Pairs of name and argument count, in registration order. A count of -1 marks a built-in that
    // takes a varying number: game_end, for one, is called below both with and without an
    // argument.
    const std::string table =
        "move_random 2 place_free 2 place_empty 2 place_meeting 3 place_snapped 2 move_snap 2 move_towards_point 3 "
        "move_contact_solid 2 move_contact_all 2 move_outside_solid 2 move_outside_all 2 move_and_collide 5 "
        "move_bounce_solid 1 move_bounce_all 1 move_wrap 3 motion_set 2 motion_add 2 distance_to_point 2 "
        "distance_to_object 1 sphere_is_visible 4 path_start 4 path_end 0 mp_linear_step 4 mp_linear_path 5 "
        "mp_linear_step_object 4 mp_linear_path_object 5 mp_potential_settings 4 mp_potential_step 4 "
        "mp_potential_path 6 mp_potential_step_object 4 mp_potential_path_object 6 mp_grid_create 6 "
        "mp_grid_destroy 1 mp_grid_clear_all 1 mp_grid_clear_cell 3 mp_grid_clear_rectangle 5 mp_grid_add_cell 3 "
        "mp_grid_get_cell 3 mp_grid_add_rectangle 5 mp_grid_add_instances 3 mp_grid_path 7 mp_grid_draw 1 "
        "mp_grid_to_ds_grid 2 collision_point 5 collision_point_list 7 collision_rectangle 7 "
        "collision_rectangle_list 9 collision_circle 6 collision_circle_list 8 collision_ellipse 7 "
        "collision_ellipse_list 9 collision_line 7 collision_line_list 9 instance_find 2 instance_exists 1 "
        "instance_number 1 instance_position 3 instance_position_list 5 instance_nearest 3 instance_furthest 3 "
        "instance_place 3 instance_place_list 5 instance_create_depth -1 instance_create_layer -1 instance_copy 1 "
        "instance_change 2 instance_destroy -1 position_empty 2 position_meeting 3 position_destroy 2 "
        "position_change 4 instance_id_get 1 instance_deactivate_all 1 instance_deactivate_object 1 "
        "instance_deactivate_region 6 instance_activate_all 0 instance_activate_object 1 instance_activate_region 5 "
        "room_goto 1 room_goto_previous 0 room_goto_next 0 room_previous 1 room_next 1 room_restart 0 game_end -1 "
        "game_restart 0 game_load 1 game_save 1 game_save_buffer 1 game_load_buffer 1 game_change 2 sleep 1 "
        "scheduler_resolution_set 1 scheduler_resolution_get 0 point_in_rectangle 6 point_in_triangle 8 "
        "point_in_circle 5 rectangle_in_rectangle 8 rectangle_in_triangle 10 rectangle_in_circle 7";
    std::istringstream in(table);
    std::string name;
    int count = 0, i = 0;
    while (in >> name >> count) {
        // An assertion rather than an expectation, so that a table that is too short stops the
        // test before an entry past its end is read.
        ASSERT_LT(i, the_numb) << name;
        EXPECT_STREQ(the_functions[i].f_name, name.c_str()) << "entry " << i;
        EXPECT_EQ(the_functions[i].f_argnumb, count) << name;
        EXPECT_NE(the_functions[i].f_routine, nullptr) << name;
        ++i;
    }
    // The two totals catch different slips: i counts the pairs in the text, while the_numb also
    // shows entries registered beyond the last pair, which the loop never reaches.
    EXPECT_EQ(i, 100);
    EXPECT_EQ(the_numb, 100);
}

TEST_F(GameFunctions, ContainmentTests) {
    struct Case {
        const char* fn;
        std::vector<double> args;
        double expected;
    };
    // The tested point or rectangle comes first and the shape after it. The rectangle tests answer
    // 0 for apart, 1 for wholly inside and 2 for a partial overlap. Borders count for circles:
    // (3,4) has 9 + 16 = 25, just the square of radius 5, while (3,4.01) gives about 25.08 and is
    // out. Reversed corners are put in order by rectangle_in_rectangle, as (12,12)-(8,8) shows,
    // but not by point_in_rectangle.
    const Case cases[] = {
        {"point_in_rectangle", {10, 0, 0, 0, 10, 10}, 1},
        {"point_in_rectangle", {5, 5, 10, 10, 0, 0}, 0},  // corners are not reordered
        {"point_in_triangle", {0, 5, 0, 0, 10, 0, 0, 10}, 1},
        {"point_in_triangle", {5, 5, 0, 0, 10, 0, 0, 10}, 0},  // on the far edge
        {"point_in_triangle", {0, 0, 0, 0, 10, 0, 0, 10}, 1},  // the first vertex
        {"point_in_triangle", {5, 0, 0, 0, 5, 0, 10, 0}, 0},   // a collinear triangle holds nothing
        {"point_in_triangle", {0, 0, 0, 0, 5, 0, 10, 0}, 0},
        {"point_in_circle", {3, 4, 0, 0, 5}, 1},
        {"point_in_circle", {3, 4.01, 0, 0, 5}, 0},
        {"rectangle_in_rectangle", {0, 0, 10, 10, 5, 5, 20, 20}, 2},
        {"rectangle_in_rectangle", {12, 12, 8, 8, 0, 0, 20, 20}, 1},
        {"rectangle_in_rectangle", {-5, 4, 15, 6, 0, 0, 10, 10}, 2},  // crossing, no corner inside
        {"rectangle_in_rectangle", {0, 0, 10, 10, 10, 10, 20, 20}, 2},
        {"rectangle_in_rectangle", {-1, -1, 30, 30, 0, 0, 10, 10}, 2},  // containing the destination
        {"rectangle_in_rectangle", {0, 0, 10, 10, 11, 0, 20, 10}, 0},
        {"rectangle_in_circle", {-1, -1, 1, 1, 0, 0, 2}, 1},
        {"rectangle_in_circle", {2, -1, 3, 1, 0, 0, 2}, 2},
        {"rectangle_in_circle", {3, 3, 4, 4, 0, 0, 2}, 0},
        {"rectangle_in_circle", {-3, -4, 3, 4, 0, 0, 5}, 1},  // inscribed
        {"rectangle_in_triangle", {1, 1, 2, 2, 0, 0, 10, 0, 0, 10}, 1},
        {"rectangle_in_triangle", {-1, -1, 1, 1, 0, 0, 10, 0, 0, 10}, 2},
        {"rectangle_in_triangle", {-2, -2, 20, 20, 0, 0, 10, 0, 0, 10}, 2},  // around the triangle
        {"rectangle_in_triangle", {6, 6, 9, 9, 0, 0, 10, 0, 0, 10}, 0},
        {"rectangle_in_triangle", {5, 5, 8, 8, 0, 0, 10, 0, 0, 10}, 0},   // touching the far edge only
        {"rectangle_in_triangle", {-5, 2, 0, 4, 0, 0, 10, 0, 0, 10}, 2},  // corners on an edge from the first point
    };
    for (const Case& c : cases) {
        std::string args;
        for (double d : c.args) args += std::to_string(d) + " ";
        EXPECT_EQ(Num(c.fn, c.args), c.expected) << c.fn << " " << args;
    }
    // With all three corners at (1,1) every edge has zero length, so each edge's cross product is
    // zero for any point. A test that only looked for differing signs would accept (0,0).
    EXPECT_FALSE(Point_In_Triangle(0, 0, 1, 1, 1, 1, 1, 1));
}

TEST_F(GameFunctions, GameEndWritesItsLineUnlessTheEndScriptsRun) {
    const int32_t savedCode = g_ReturnCode;
    // No room change is pending at the start, so the value checked after the call can only come
    // from game_end.
    New_Room = -1;
    Run("game_end", {7});
    EXPECT_EQ(g_ReturnCode, 7);
    EXPECT_EQ(New_Room, kRoomChangeEndGame);
    EXPECT_NE(Console().find("###game_end###7\n"), std::string::npos);
    // Twice in ordinary code: twice the line.
    Console().clear();
    // Without an argument the return code keeps its last value, which is why both lines still say
    // 7.
    Run("game_end", {});
    Run("game_end", {});
    EXPECT_EQ(Console(), "###game_end###7\n###game_end###7\n");
    // From a game-end script only the return code changes.
    Console().clear();
    New_Room = -1;
    // Set by hand to act as if the end scripts were running. It is cleared straight after the
    // call, so that the flag does not carry over into other tests.
    g_InEndGame = true;
    Run("game_end", {3});
    g_InEndGame = false;
    EXPECT_EQ(g_ReturnCode, 3);
    EXPECT_EQ(Console(), "");
    EXPECT_EQ(New_Room, -1);
    g_ReturnCode = savedCode;
}

// A 100 x 100 orthographic view around the origin, depth 0 to 100.
TEST_F(GameFunctions, SphereVisibilityAgainstTheViewFrustum) {
    // These pointers lead to the live matrices, so the test overwrites them in place and has to
    // copy the old contents back at the end.
    float* view = Graphics::GetMatrixPtr(MATRIX_VIEW);
    float* projection = Graphics::GetMatrixPtr(MATRIX_PROJECTION);
    float savedView[16], savedProjection[16];
    std::memcpy(savedView, view, sizeof savedView);
    std::memcpy(savedProjection, projection, sizeof savedProjection);
    zvMatrix identity, ortho;
    identity.SetIdentity();
    zvMatrix::OrthoLH(&ortho, 100, 100, 0, 100);
    std::memcpy(view, identity.m, sizeof identity.m);
    std::memcpy(projection, ortho.m, sizeof ortho.m);
    Graphics::m_ViewFrustumDirty = true;  // as setting them through the pipeline would
    struct Case {
        double x, y, z, r, visible;
    };
    // The view reaches from -50 to 50 in x and y, and a sphere counts as visible once part of it
    // is inside. At x = 55 with radius 10 it reaches in to 45, but at y = -61 only to -51. In
    // depth, z = -5 needs a radius above 5, and z = 104 with radius 5 still reaches 99.
    const Case cases[] = {
        {0, 0, 10, 1, 1}, {200, 0, 10, 1, 0}, {55, 0, 10, 10, 1}, {0, -61, 10, 10, 0},
        {0, 0, -5, 2, 0}, {0, 0, -5, 6, 1},   {0, 0, 104, 5, 1},  {0, 0, 110, 5, 0},
    };
    for (const Case& c : cases) {
        RValue r = Call(Fn("sphere_is_visible"), {Real(c.x), Real(c.y), Real(c.z), Real(c.r)});
        // A boolean, as the comparisons give, never a number.
        EXPECT_EQ(KIND_OF(&r), KIND_BOOL) << c.x << "," << c.y << "," << c.z;
        EXPECT_EQ(r.val, c.visible) << c.x << "," << c.y << "," << c.z;
        FREE_RValue(&r);
    }
    std::memcpy(view, savedView, sizeof savedView);
    std::memcpy(projection, savedProjection, sizeof savedProjection);
    // The frustum worked out from the test matrices is stale once the old ones are back, so it has
    // to be computed again on next use.
    Graphics::m_ViewFrustumDirty = true;
}

// A clock that never waits. It notes each requested sleep and moves its own time on by that much,
// so code that compares times before and after sees the wait as done.
class RecordingClock : public TimingClock {
public:
    int64_t NowMicros() override { return now; }
    void SleepMicros(int64_t micros) override {
        asked.push_back(micros);
        now += micros;
    }
    int64_t now = 0;
    std::vector<int64_t> asked;
};

TEST_F(GameFunctions, SleepIsCappedAtThreeSeconds) {
    RecordingClock clock;
    // The clock is a local object, so the previous one must be back in place before this function
    // returns.
    TimingClock* previous = Timing_SetClock(&clock);
    Run("sleep", {5000});
    Run("sleep", {20});
    Run("sleep", {0});
    // Beyond what a 64-bit count of microseconds holds: still the cap.
    Run("sleep", {1e16});
    Run("sleep", {std::numeric_limits<double>::infinity()});
    // Nothing to wait for.
    Run("sleep", {std::numeric_limits<double>::quiet_NaN()});
    Run("sleep", {-std::numeric_limits<double>::infinity()});
    Timing_SetClock(previous);
    // Seven calls leave four requests. 5000 ms is cut to 3,000,000 microseconds and 20 ms becomes
    // 20,000; 1e16 ms would be 1e19 microseconds, above the 64-bit limit of about 9.2e18, and is
    // cut like infinity. Zero, NaN and minus infinity ask for no sleep at all.
    EXPECT_EQ(clock.asked, (std::vector<int64_t>{3000000, 20000, 3000000, 3000000}));
    EXPECT_EQ(Num("scheduler_resolution_get", {}), -1.0);
}

TEST_F(GameFunctions, RoomPreviousAndNextStopAtTheEndsOfTheOrder) {
    Room_Init();
    for (int i = 0; i < 3; ++i) Room_Add();
    // The order differs from the numbering on purpose: the room after 2 is 0, and the one after 1
    // is none, so stepping the index by one would fail.
    Room_SetOrder({2, 0, 1});
    // The upper 32 bits of a reference hold its type tag and the lower 32 the index. The tag is
    // checked for the -1 answers too, so "no room" is still a room reference.
    auto ref = [&](const char* fn, int room) {
        RValue r = Call(Fn(fn), {Real(room)});
        EXPECT_EQ(KIND_OF(&r), uint32_t(KIND_REF));
        EXPECT_EQ(uint32_t(uint64_t(r.v64) >> 32), 0x1000003u);
        return r.v32;
    };
    EXPECT_EQ(ref("room_next", 2), 0);
    EXPECT_EQ(ref("room_next", 0), 1);
    EXPECT_EQ(ref("room_next", 1), -1);
    EXPECT_EQ(ref("room_previous", 1), 0);
    EXPECT_EQ(ref("room_previous", 2), -1);
    FINALIZE_Room_Main();
}

// What the fake spawner was handed; it confirms the start through the pipe
// the new runtime writes to once its window is up.
struct Spawned {
    // Copies of the strings, since the arrays passed to a spawn call need not outlive it.
    std::vector<std::string> argv, env;
    // An exit code of -1 means that the exit hook was not called, which keeps it apart from a real
    // exit with 0.
    int calls = 0, exitCode = -1;
} g_spawned;

// Starts no process: it records what it was given and reports success. Entries are appended, so
// g_spawned has to be reset before each new scenario.
int FakeSpawn(const char*, char* const argv[], char* const envp[], int, int* pid) {
    ++g_spawned.calls;
    for (int i = 0; argv[i]; ++i) g_spawned.argv.push_back(argv[i]);
    int notify = -1;
    for (int i = 0; envp[i]; ++i) {
        g_spawned.env.push_back(envp[i]);
        // The descriptor number travels as text in the environment; 25 is the length of the prefix
        // with its equals sign, so the digits begin there.
        if (std::strncmp(envp[i], "KESTOVA_EXEC_NOTIFY_PIPE=", 25) == 0) notify = std::atoi(envp[i] + 25);
    }
    EXPECT_GE(notify, 0);
    if (notify >= 0) {
        // One byte is enough, and it waits in the pipe until the launching side reads it after
        // this function has returned.
        EXPECT_EQ(write(notify, "1", 1), 1);
    }
    *pid = -1;
    return 0;
}

TEST_F(GameFunctions, GameChangeSpawnsWithAnArgumentVectorAndItsOwnEnvironment) {
    const std::filesystem::path bundle = std::filesystem::temp_directory_path() / "kestova-game-change";
    // Only the folder is created. The launch below goes ahead although there is no game.ios in it.
    std::filesystem::create_directories(bundle / "levels" / "two");
    Platform_SetBundleFolder(bundle.string() + "/");
    FileExecuteHooks hooks;
    hooks.spawn = FakeSpawn;
    // Without this hook a successful game_change would end the test process itself.
    hooks.exitProcess = [](int code) { g_spawned.exitCode = code; };
    File_SetExecuteHooks(hooks);
    g_spawned = Spawned{};
    test_env::Set("KESTOVA_INITIAL_WINDOW_X", "999");  // ours must not leak through

    RValue args[2] = {Undef(), Undef()};
    ZVCreateString(&args[0], "levels/two");
    // Shell syntax, spaces and quotes must arrive unchanged as one environment value. Passing them
    // through a shell would run or split them.
    ZVCreateString(&args[1], "-x $(id); `rm -rf ~` 'a b'");
    RValue r = Call(Fn("game_change"), {args[0], args[1]});
    FREE_RValue(&r);

    ASSERT_EQ(g_spawned.calls, 1);
    ASSERT_EQ(g_spawned.argv.size(), 3u);
    EXPECT_EQ(g_spawned.argv[1], "-game");
    EXPECT_EQ(g_spawned.argv[2], GetFilePrePend() + std::string("levels/two/game.ios"));
    // Counted rather than just found, because a second entry of the same name would leave it open
    // which one the new process reads.
    int launch = 0, windowX = 0;
    for (const std::string& e : g_spawned.env) {
        if (e == "KESTOVA_INITIAL_LAUNCH_PARAMETERS=-x $(id); `rm -rf ~` 'a b'") ++launch;
        if (e.rfind("KESTOVA_INITIAL_WINDOW_X=", 0) == 0) {
            ++windowX;
            EXPECT_EQ(e, "KESTOVA_INITIAL_WINDOW_X=0");
        }
    }
    EXPECT_EQ(launch, 1);
    EXPECT_EQ(windowX, 1);
    EXPECT_EQ(g_spawned.exitCode, 0);  // the new runtime confirmed: this one ends
    // Our own environment is left as it was.
    EXPECT_STREQ(std::getenv("KESTOVA_INITIAL_WINDOW_X"), "999");

    // A folder that does not exist, or lies outside the bundle: nothing starts.
    g_spawned = Spawned{};
    // The first folder was never created, and the second climbs out of the bundle with its leading
    // dots.
    for (const char* folder : {"levels/three", "../../etc"}) {
        RValue f = Undef(), p = Undef();
        ZVCreateString(&f, folder);
        ZVCreateString(&p, "");
        RValue none = Call(Fn("game_change"), {f, p});
        FREE_RValue(&none);
    }
    EXPECT_EQ(g_spawned.calls, 0);

    test_env::Unset("KESTOVA_INITIAL_WINDOW_X");
    // The hooks and the bundle folder are process-wide, so both go back to their defaults for the
    // tests that follow.
    File_SetExecuteHooks(FileExecuteHooks{});
    Platform_SetBundleFolder("");
    std::filesystem::remove_all(bundle);
}

}  // namespace GameFunctionsTestLocal
}  // namespace
