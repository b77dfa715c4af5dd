// Teachers and their students: creating a student account, the teacher's list
// of students' files, and removing a student.
#include "server/Log.h"
#include "server/Service.h"

#include <sodium.h>

#include <ctime>

namespace tovarin::server {
namespace {

std::string generatedPassword() {
  static constexpr char kAlphabet[] = "ABCDEFGHJKLMNPQRSTUVWXYZabcdefghijkmnopqrstuvwxyz23456789";
  std::string out;
  for (int i = 0; i < 12; ++i) out.push_back(kAlphabet[randombytes_uniform(sizeof kAlphabet - 1)]);
  return out;
}

}  // namespace

Reply Service::createStudent(const FormBody& body, const std::string& remote) {
  // Every refusal names its reason after "CREATE_STUDENT:ERROR ", which the
  // application shows to the teacher.
  const auto refused = [](const std::string& reason) {
    return text("CREATE_STUDENT:ERROR " + reason);
  };
  const auto address = parseAccountAddress(body.get("account").value_or(""));
  if (!address)
    return refused("The teacher's account could not be verified. Please sign in again.");
  const auto teacher = authenticate(*address, remote);
  if (!teacher)
    return refused("The teacher's account could not be verified. Please sign in again.");
  // Teacher status is the service's own flag, never what an uploaded file claims.
  if (!teacher->teacher) return refused("Only a teacher's account can create student accounts.");
  if (canonicalName(body.get("teacher").value_or("")) != teacher->name) {
    return refused("The teacher's account could not be verified. Please sign in again.");
  }
  const std::string student = canonicalName(body.get("email").value_or(""));
  const auto hash = student.find('#');
  const bool byUsername = hash != std::string::npos;
  if (!byUsername && (student.size() > 254 || !isValidEmail(student, false))) {
    return refused("That is not a valid email address.");
  }
  if (byUsername && (student.size() > 254 || !isStudentUsername(student))) {
    return refused("A student's name may hold only letters and digits.");
  }
  if (byUsername && student.substr(0, hash) != teacher->name) {
    return refused("The student's name must begin with the teacher's account name.");
  }
  if (body.get("welcome").value_or("").size() > 65536)
    return refused("The welcome message is too long.");
  // A verified teacher's own allowance, apart from the anonymous
  // registrations of the address (a school's teachers may share one).
  if (!tryCountOnce(studentsByTeacher_, "teacher:" + std::to_string(teacher->id))) {
    logLine("refused a student account for " + teacher->name + ": allowance used up");
    return refused(
        "Too many student accounts were created from this account in a short time. Please try "
        "again in " +
        std::to_string((config_.failWindowSeconds + 59) / 60) + " minutes.");
  }

  const bool mailTeacher = byUsername || body.get("student_no_email").value_or("") == "TRUE";
  const std::string password = rememberOnce("student-password", generatedPassword);
  NewAccount account;
  account.name = student;
  account.kind = "student";
  account.mail = mailTeacher ? teacher->name : student;
  account.verifier = newVerifier(password);
  account.welcome = unescapeText(body.get("welcome").value_or(""));
  if (!store_->createStudent(account, teacher->id, randomHex(16), std::time(nullptr))) {
    return text("CREATE_STUDENT:ALREADY_EXISTS");
  }
  logLine("student " + student + " created by " + teacher->name);
  // The mail names the account; the password stays with the teacher, who is
  // shown it, so no mail or mail file ever holds it.
  MailMessage message;
  message.to = account.mail;
  message.subject = "Your Tovarin account";
  message.body =
      "The teacher " + teacher->name + " has made the Tovarin account " + student +
      ".\n\nThe teacher has its first password. Sign in with the account name and that password; "
      "you can choose a new password later with \"Forgot password\".\n";
  jobs_.post([this, message] { mail_->send(message); });
  return text("CREATE_STUDENT:DONE" + student + "|" + password);
}

Reply Service::downloadStudentFiles(const FormBody& body, const std::string& remote) {
  std::string reply = "DOWNLOAD_STUDENT_FILES:";
  const auto address = parseAccountAddress(body.get("account").value_or(""));
  if (!address) return text(reply);
  const auto teacher = authenticate(*address, remote);
  if (!teacher) return text(reply);
  for (const auto& link : store_->linksOfTeacher(teacher->id)) {
    reply += link.studentName + "(" + linkCredential(link) + "):";
    bool any = false;
    for (const std::string& name : store_->listFiles(link.studentId)) {
      if (!fileNameProblem(name).empty()) continue;
      // A student the teacher did not make keeps its account file (and the
      // password enciphered inside it) to itself.
      if (name == "account.info" && !link.createdStudent) continue;
      reply += name;
      reply += ',';
      any = true;
    }
    // Every header needs one item after it; a name without "." is skipped by the client.
    if (!any) reply += "none,";
  }
  return text(std::move(reply));
}

Reply Service::removeStudent(const FormBody& body, const std::string& remote) {
  const Reply error = text("ERROR:STUDENT");
  const auto teacherAddress = parseAccountAddress(body.get("teacher_url").value_or(""));
  const auto studentAddress = parseAccountAddress(body.get("student_url").value_or(""));
  if (!teacherAddress || !studentAddress) return error;
  const auto teacher = authenticate(*teacherAddress, remote);
  if (!teacher) return error;
  const auto student = store_->findAccount(studentAddress->name);
  if (!student) return error;
  std::optional<Store::StudentLink> link;
  for (const auto& l : store_->linksOfTeacher(teacher->id)) {
    if (l.studentId == student->id) link = l;
  }
  if (!link) return error;
  const std::string credential = linkCredential(*link);
  const bool holds =
      (credential.size() == studentAddress->password.size() &&
       sodium_memcmp(credential.data(), studentAddress->password.data(), credential.size()) == 0) ||
      checkPassword(student->verifier, studentAddress->password);
  if (!holds) return error;
  if (link->createdStudent) {
    store_->deleteAccount(student->id);
    logLine("student " + student->name + " deleted by " + teacher->name);
  } else {
    store_->unlink(teacher->id, student->id);
    logLine("student " + student->name + " unlinked from " + teacher->name);
  }
  return text("REMOVED:" + student->name);
}

}  // namespace tovarin::server
