// The teacher flag as the application reads it from an account's
// "account.info": element 2 of its "main" list holds the account name
// (element 3) enciphered for a teacher's account and an empty text for a
// student's. The service's own flag decides it, so every copy of the file the
// service hands out says what the flag says, whatever the uploaded copy said.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace tovarin::server {

// Whether an account file proves a teacher's account to the application
// (element 2, unescaped and deciphered, equals element 3 unescaped); none
// when the text is no account file.
std::optional<bool> accountFileSaysTeacher(std::string_view content);

// The account file with element 2 set for the flag: `stored` (element 3
// unescaped, the name as the application typed it) enciphered and escaped,
// or "". Other members and their order stay. None when the text is no
// account file or already says what the flag says.
std::optional<std::string> accountFileWithFlag(std::string_view content, bool teacher);

}  // namespace tovarin::server
