// Teachers and students against the real server: creating students, the
// first-login welcome, the teacher's file list with per-link credentials, and removal.
#include "tests/server/ServerProcess.h"

#include "server/Protocol.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>

using tovarin::server::escapeText;
using tovarin::testing::ServerProcess;

namespace {

// An empty text gives false, although all_of is true over an empty range, so the "" that
// credentialOf returns for a missing entry fails this check too. The lambda takes unsigned char
// because isalnum is undefined for negative char values.
bool lettersAndDigits(const std::string& text) {
  return !text.empty() &&
         std::all_of(text.begin(), text.end(), [](unsigned char c) { return std::isalnum(c); });
}

// The credential in "<name>(<credential>):" of a DOWNLOAD_STUDENT_FILES reply, or "".
std::string credentialOf(const std::string& list, const std::string& name) {
  const auto at = list.find(name + "(");
  if (at == std::string::npos) return {};
  const auto start = at + name.size() + 1;
  const auto end = list.find("):", start);
  return end == std::string::npos ? std::string() : list.substr(start, end - start);
}

class Students : public ::testing::Test {
 protected:
  // A fatal failure in makeTeacher ends SetUp, and GoogleTest then skips the test body, so no test
  // runs without its teacher.
  void SetUp() override { ASSERT_NO_FATAL_FAILURE(s.makeTeacher("t@x.com", "teach1")); }

  // The defaults form a request that succeeds, so a test overrides just the field it is about. The
  // teacher's name is sent twice, as `teacher` and inside `account` with the password, and the two
  // can be made to disagree.
  std::string createStudent(const std::string& email, const std::string& welcome = "Hi",
                            const std::string& account = "t@x.com(teach1)",
                            const std::string& teacher = "t@x.com",
                            const std::string& noEmail = "FALSE") {
    return s.postFields(kStudents, {{"action", "create_student"},
                                    {"email", email},
                                    {"teacher", teacher},
                                    {"account", account},
                                    {"welcome", escapeText(welcome)},
                                    {"student_no_email", noEmail}});
  }
  // The password of a "CREATE_STUDENT:DONE<name>|<password>" reply.
  static std::string passwordOf(const std::string& reply, const std::string& name) {
    // The name must be given in lower case, as the server answers it, whatever case the request
    // used. rfind with position 0 is a starts-with test. EXPECT is used because ASSERT needs a
    // function returning void.
    const std::string prefix = "CREATE_STUDENT:DONE" + name + "|";
    EXPECT_EQ(reply.rfind(prefix, 0), 0u) << reply;
    // substr throws when its start lies past the end, so a reply shorter than the prefix yields ""
    // and the test goes on with the failure already recorded.
    return reply.size() > prefix.size() ? reply.substr(prefix.size()) : std::string();
  }
  std::string login(const std::string& address) {
    return s.postFields(kLogin, {{"action", "login"}, {"url", address}});
  }
  std::string upload(const std::string& fileAddress, const std::string& content) {
    return s.postFields(
        kSync, {{"action", "upload"}, {"url", fileAddress}, {"text", escapeText(content)}});
  }
  std::string studentFiles(const std::string& account) {
    return s.postFields(kStudents, {{"action", "download_student_files"}, {"account", account}});
  }

  ServerProcess s;
};

}  // namespace

TEST_F(Students, CreatedStudentGetsAPasswordAndTheWelcomeUntilItsAccountFile) {
  // The characters + & = % and the line break all have a meaning in form data or URLs, so this
  // text comes back intact only if escaping works in both directions.
  const std::string welcome = "Welcome to 9+1 & more = 100%!\nSee you.";
  const std::string reply = createStudent("Kid@X.com", welcome);
  const std::string password = passwordOf(reply, "kid@x.com");
  EXPECT_GE(password.size(), 10u);
  EXPECT_TRUE(lettersAndDigits(password)) << password;
  EXPECT_EQ(createStudent("kid@x.com"), "CREATE_STUDENT:ALREADY_EXISTS");

  EXPECT_EQ(login("kid@x.com(" + password + ")"), "LOGIN:" + escapeText(welcome));
  EXPECT_EQ(login("kid@x.com(" + password + ")"),
            "LOGIN:" + escapeText(welcome));  // until the wizard ends
  // Uploading some other file does not end the welcome; the upload of account.info does, after
  // which the reply is a bare "LOGIN".
  EXPECT_EQ(upload("kid@x.com(" + password + ")/view.info", "{}"), "UPLOADED:view.info");
  EXPECT_EQ(login("kid@x.com(" + password + ")"), "LOGIN:" + escapeText(welcome));
  EXPECT_EQ(upload("kid@x.com(" + password + ")/account.info", "{}"), "UPLOADED:account.info");
  EXPECT_EQ(login("kid@x.com(" + password + ")"), "LOGIN");
}

TEST_F(Students, AnEmptyWelcomeStillStartsTheWizard) {
  const std::string password = passwordOf(createStudent("kid@x.com", ""), "kid@x.com");
  const std::string reply = login("kid@x.com(" + password + ")");
  EXPECT_EQ(reply.rfind("LOGIN:", 0), 0u);
  // "LOGIN:" is 6 characters long, so something must follow the colon even though the teacher
  // wrote nothing.
  EXPECT_GT(reply.size(), 6u);
}

TEST_F(Students, CreationIsRefusedForAnythingButTheTeachersOwnRequest) {
  // The pupil must exist with this password, so that its attempt below fails for not being a
  // teacher and not for a wrong sign-in.
  ASSERT_EQ(s.postFields(
                kLogin, {{"action", "new"}, {"argument0", "pupil@x.com"}, {"argument1", "pupil1"}}),
            "USER CREATED");
  // Each refusal says why, after "CREATE_STUDENT:ERROR ".
  const struct {
    // The requests are sent while the array is being filled, in the order written; the loop
    // afterwards just checks the collected replies.
    std::string reply, reason;
  } refusals[] = {
      {createStudent("a@x.com", "Hi", "t@x.com(wrong1)"), "could not be verified"},  // bad password
      {createStudent("a@x.com", "Hi", "pupil@x.com(pupil1)", "pupil@x.com"), "Only a teacher"},
      {createStudent("a@x.com", "Hi", "t@x.com(teach1)", "other@x.com"), "could not be verified"},
      {createStudent("other@x.com#kid1"),
       "must begin with the teacher"},  // another teacher's prefix
      {createStudent("t@x.com#kid_1"), "only letters and digits"},
      {createStudent("t@x.com#"), "only letters and digits"},
      {createStudent("not an email"), "not a valid email address"},
      {createStudent("a@x.com", std::string(70000, 'w')), "too long"},
  };
  for (const auto& refusal : refusals) {
    EXPECT_EQ(refusal.reply.rfind("CREATE_STUDENT:ERROR ", 0), 0u) << refusal.reply;
    EXPECT_NE(refusal.reply.find(refusal.reason), std::string::npos) << refusal.reply;
  }
  // The username form for a student without e-mail.
  const std::string reply = createStudent("T@x.com#Kid1");
  EXPECT_EQ(reply.rfind("CREATE_STUDENT:DONEt@x.com#kid1|", 0), 0u) << reply;
}

TEST_F(Students, TeacherListsOnlyItsOwnStudentsWithWorkingCredentials) {
  const std::string kidPassword = passwordOf(createStudent("kid@x.com"), "kid@x.com");
  // Called for its check of the reply's prefix; the password itself is not needed.
  passwordOf(createStudent("t@x.com#solo", "Hi", "t@x.com(teach1)", "t@x.com", "TRUE"),
             "t@x.com#solo");
  ASSERT_EQ(upload("kid@x.com(" + kidPassword + ")/a.course", "kid's course"), "UPLOADED:a.course");
  ASSERT_EQ(upload("kid@x.com(" + kidPassword + ")/account.info", "{}"), "UPLOADED:account.info");
  // A second teacher without students, whose list must stay empty.
  ASSERT_NO_FATAL_FAILURE(s.makeTeacher("u@x.com", "teach2"));

  const std::string list = studentFiles("t@x.com(teach1)");
  const std::string kidCredential = credentialOf(list, "kid@x.com");
  const std::string soloCredential = credentialOf(list, "t@x.com#solo");
  EXPECT_TRUE(lettersAndDigits(kidCredential)) << list;
  EXPECT_TRUE(lettersAndDigits(soloCredential)) << list;
  EXPECT_NE(kidCredential, kidPassword);  // a per-link credential, not the password
  // Credentials are generated, so the expected list is rebuilt around the extracted ones. The rest
  // is compared exactly: files joined by commas, "none" for a student without files, and a
  // trailing comma.
  EXPECT_EQ(list, "DOWNLOAD_STUDENT_FILES:kid@x.com(" + kidCredential +
                      "):a.course,account.info,t@x.com#solo(" + soloCredential + "):none,");
  EXPECT_EQ(studentFiles("u@x.com(teach2)"), "DOWNLOAD_STUDENT_FILES:");
  EXPECT_EQ(studentFiles("t@x.com(wrong1)"), "DOWNLOAD_STUDENT_FILES:");

  // The credential opens the student's folder, and nothing else.
  auto r = s.get("/php/hidden/accounts/kid@x.com(" + kidCredential + ")/a.course");
  ASSERT_TRUE(r);
  EXPECT_EQ(r->body, "kid's course");
  EXPECT_EQ(upload("kid@x.com(" + kidCredential + ")/teacher_calendar.events", "{}"),
            "UPLOADED:teacher_calendar.events");
  // The same credential is tried on the teacher's account and on the teacher's other student; it
  // fits neither.
  EXPECT_EQ(upload("t@x.com(" + kidCredential + ")/x.events", "{}"), "SYNC:NO ACCOUNT");
  EXPECT_EQ(upload("t@x.com#solo(" + kidCredential + ")/x.events", "{}"), "SYNC:NO ACCOUNT");
}

TEST_F(Students, RemovingACreatedStudentDeletesItsAccount) {
  const std::string password = passwordOf(createStudent("kid@x.com"), "kid@x.com");
  ASSERT_EQ(upload("kid@x.com(" + password + ")/a.course", "x"), "UPLOADED:a.course");
  const std::string list = studentFiles("t@x.com(teach1)");
  const std::string credential = credentialOf(list, "kid@x.com");
  ASSERT_TRUE(lettersAndDigits(credential)) << list;
  // Both addresses carry a credential: the teacher's password, and for the student the per-link
  // credential from the list, not the student's password.
  auto removeStudent = [&](const std::string& teacher, const std::string& student) {
    return s.postFields(
        kStudents,
        {{"action", "remove_student"}, {"teacher_url", teacher}, {"student_url", student}});
  };
  EXPECT_EQ(removeStudent("t@x.com(wrong1)", "kid@x.com(" + credential + ")"), "ERROR:STUDENT");
  EXPECT_EQ(removeStudent("t@x.com(teach1)", "kid@x.com(wrongcredential)"), "ERROR:STUDENT");
  // Neither refused attempt removed the account. A prefix is compared because the welcome still
  // follows, no account.info having been uploaded; "NO LOGIN" contains the word but does not start
  // with it.
  EXPECT_EQ(login("kid@x.com(" + password + ")").rfind("LOGIN", 0), 0u);
  EXPECT_EQ(removeStudent("t@x.com(teach1)", "kid@x.com(" + credential + ")"), "REMOVED:kid@x.com");
  EXPECT_EQ(login("kid@x.com(" + password + ")"), "NO LOGIN");
  EXPECT_EQ(studentFiles("t@x.com(teach1)"), "DOWNLOAD_STUDENT_FILES:");
  auto r = s.get("/php/hidden/accounts/kid@x.com(" + credential + ")/a.course");
  ASSERT_TRUE(r);
  // The link credential stops working together with the account, even for a file that was there
  // before.
  EXPECT_EQ(r->status, 403);
}

TEST_F(Students, ATeacherCreatesAClassOfFortyFromOneAddressInOneSitting) {
  // More than the address's allowance of anonymous registrations.
  for (int i = 0; i < 40; ++i) {
    const std::string name = "kid" + std::to_string(i) + "@x.com";
    const std::string reply = createStudent(name);
    // ASSERT ends the test at the first refusal, and the index shows how many students were
    // accepted before it.
    ASSERT_EQ(reply.rfind("CREATE_STUDENT:DONE" + name + "|", 0), 0u) << i << ": " << reply;
  }
  // Registrations from the same address keep their own allowance.
  EXPECT_EQ(s.postFields(kLogin,
                         {{"action", "new"}, {"argument0", "new@x.com"}, {"argument1", "pupil1"}}),
            "USER CREATED");
}

TEST(StudentAllowance, AFloodPastTheTeachersAllowanceIsRefusedWithItsReason) {
  // A plain TEST, since the fixture's server takes no settings. The address allowance of 2 is
  // below the 5 students, so the creations below succeed only if they are not counted against it.
  ServerProcess s({{"students_per_teacher", "5"}, {"account_actions_per_address", "2"}});
  ASSERT_NO_FATAL_FAILURE(s.makeTeacher("t@x.com", "teach1"));
  ASSERT_NO_FATAL_FAILURE(s.makeTeacher("u@x.com", "teach2"));
  const auto create = [&](const std::string& teacher, const std::string& password,
                          const std::string& name) {
    return s.postFields(kStudents, {{"action", "create_student"},
                                    {"email", name},
                                    {"teacher", teacher},
                                    {"account", teacher + "(" + password + ")"},
                                    {"welcome", "Hi"},
                                    {"student_no_email", "FALSE"}});
  };
  // a0 to a4 use up the allowance of 5, which makes a5 the first one refused.
  for (int i = 0; i < 5; ++i)
    ASSERT_EQ(create("t@x.com", "teach1", "a" + std::to_string(i) + "@x.com")
                  .rfind("CREATE_STUDENT:DONE", 0),
              0u);
  const std::string refused = create("t@x.com", "teach1", "a5@x.com");
  EXPECT_EQ(refused.rfind("CREATE_STUDENT:ERROR Too many student accounts", 0), 0u) << refused;
  EXPECT_NE(refused.find("15 minutes"), std::string::npos) << refused;
  // Refused, the account was not made: nobody signs in to it.
  EXPECT_EQ(s.postFields(kLogin, {{"action", "login"}, {"url", "a5@x.com(x)"}}), "NO LOGIN");
  // The allowance is the teacher's own: another teacher at the same address goes on.
  EXPECT_EQ(create("u@x.com", "teach2", "b0@x.com").rfind("CREATE_STUDENT:DONE", 0), 0u);
}
