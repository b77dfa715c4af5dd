// A teacher's own student made on a real service, as the teacher's program
// asks for it, for the harness runs that sign the student in.
#pragma once

#include <string>

#include <gtest/gtest.h>

#include "app/sync/SyncStamp.h"
#include "tests/server/ServerProcess.h"

namespace livetest {

// The new student's password; empty, with a failure recorded, when the
// service did not make it.
inline std::string CreateStudent(tovarin::testing::ServerProcess& server, const std::string& teacher,
                                 const std::string& teacherPassword, const std::string& student,
                                 const std::string& welcome) {
    const std::string reply =
        server.postFields("/php/students.php?", {{"action", "create_student"},
                                                 {"account", teacher + "(" + teacherPassword + ")"},
                                                 {"teacher", teacher},
                                                 {"email", student},
                                                 {"welcome", tovarin::sync::SafeForServer(welcome)}});
    const std::string done = "CREATE_STUDENT:DONE" + student + "|";
    EXPECT_EQ(reply.substr(0, done.size()), done) << reply;
    return reply.size() > done.size() ? reply.substr(done.size()) : "";
}

}  // namespace livetest
