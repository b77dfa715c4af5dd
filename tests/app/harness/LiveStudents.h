// A teacher's own student made on a real service, as the teacher's program
// asks for it, for the harness runs that sign the student in.
#pragma once

#include <string>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "app/sync/SyncStamp.h"
#include "shared/TextCipher.h"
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

// A student's account file as her program writes it, stamped early, with the
// name she shows and her password enciphered. Written by a JSON encoder: the
// cipher's output may hold a backslash or a quote, which a text pasted into
// the file's quotes would turn into another password (or no file at all) on
// reading.
inline std::string StudentAccountFile(const std::string& name, const std::string& password, const std::string& shown) {
    nlohmann::ordered_json file;
    file["sync_time"] = {202600000100};
    file["main"] = {1, shown, "", name, tovarin::sync::SafeForServer(tovarin::shared::encipher(password)), "1"};
    return file.dump();
}

}  // namespace livetest
