/*
 * Runs the server as a child process, with its config, log and usually its data in a temporary
 * directory of its own. The constructors settle the settings, write them to the config file and
 * call start(), which learns the port from the server's first output line and builds the HTTP
 * client for it. Stopping or killing drops both the process id and the client, so requests need a
 * start() in between, while the files stay for the next run. Admin commands run the same
 * executable as a separate process on the same config.
 */
#include "tests/server/ServerProcess.h"

#include "server/Config.h"
#include "server/Protocol.h"
#include "server/Store.h"
#include "shared/ServiceDefaults.h"
#include "shared/TextCipher.h"
#include "tests/support/FirstLine.h"

#include <gtest/gtest.h>
#include <libpq-fe.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

namespace tovarin::testing {
namespace {

std::string makeTempRoot() {
  const char* base = std::getenv("TMPDIR");
  std::string pattern = std::string(base && *base ? base : "/tmp") + "/tovarin-server-test-XXXXXX";
  // mkdtemp replaces the X's inside the string's own buffer, so pattern then holds the real path.
  if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
  return pattern;
}

// Polls because waitpid has no time limit of its own. Success also reaps the child, so no zombie
// is left and the id must not be waited for again.
bool waitForExit(pid_t pid, std::chrono::milliseconds limit) {
  const auto end = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < end) {
    int status = 0;
    if (waitpid(pid, &status, WNOHANG) == pid) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return false;
}

}  // namespace

std::string accessKey() { return std::string(shared::kServiceAccessKey); }

bool testingPostgres() {
  const char* state = std::getenv("TOVARIN_TEST_PG_STATE");
  return state && *state;
}

std::string newTestDatabase() {
  const char* state = std::getenv("TOVARIN_TEST_PG_STATE");
  if (!state || !*state) throw std::runtime_error("TOVARIN_TEST_PG_STATE is not set");
  std::string socketDir = readFile(state);
  // The file's text goes into a connection string, so the line end after the directory has to go.
  while (!socketDir.empty() && (socketDir.back() == '\n' || socketDir.back() == ' '))
    socketDir.pop_back();
  if (socketDir.empty()) {
    throw std::runtime_error(
        std::string("no PostgreSQL test cluster: ") + state +
        " is missing or empty (did tests/server/postgres-cluster.sh start fail?)");
  }
  // The process id separates test processes running at once, the counter separates calls within
  // one, and the clock part makes a clash unlikely when an id comes round again on the same
  // cluster. A name looks like t_4242_0_123456.
  static std::atomic<int> counter{0};
  // Digits only, so the name needs no quoting.
  const std::string name =
      "t_" + std::to_string(getpid()) + "_" + std::to_string(counter++) + "_" +
      std::to_string(std::chrono::steady_clock::now().time_since_epoch().count() % 1000000);
  const std::string admin =
      "host=" + socketDir + " user=postgres dbname=postgres connect_timeout=10";
  PGconn* conn = PQconnectdb(admin.c_str());
  if (PQstatus(conn) != CONNECTION_OK) {
    // The message is copied first because PQfinish frees the connection that owns it.
    std::string message = PQerrorMessage(conn);
    PQfinish(conn);
    throw std::runtime_error("cannot reach the PostgreSQL test cluster: " + message);
  }
  // FILE_COPY has PostgreSQL copy the template database's files instead of logging each block.
  PGresult* result = PQexec(conn, ("CREATE DATABASE " + name + " STRATEGY = FILE_COPY").c_str());
  const bool ok = PQresultStatus(result) == PGRES_COMMAND_OK;
  std::string message = PQerrorMessage(conn);
  PQclear(result);
  PQfinish(conn);
  if (!ok) throw std::runtime_error("cannot create a test database: " + message);
  return "host=" + socketDir + " user=postgres dbname=" + name;
}

ServerProcess::ServerProcess(std::map<std::string, std::string> settings)
    : settings_(std::move(settings)) {
  root_ = makeTempRoot();
  dataDir_ = root_ + "/data";
  logPath_ = root_ + "/server.log";
  configPath_ = root_ + "/server.conf";
  // try_emplace leaves a value the caller gave as it is, so these are only defaults.
  settings_.try_emplace("hash_ops", "1");
  settings_.try_emplace("hash_memory_kib", "64");
  settings_.try_emplace("threads", "4");
  settings_.try_emplace("data", dataDir_);
  // A test that names its store keeps it even in the PostgreSQL run; otherwise each new server
  // gets an empty database.
  if (testingPostgres() && !settings_.count("store")) {
    settings_["store"] = "postgresql";
    settings_["database"] = newTestDatabase();
  }
  writeConfig();
  start();
}

ServerProcess::ServerProcess(const ServerProcess& other,
                             std::map<std::string, std::string> settings)
    : settings_(std::move(settings)) {
  root_ = makeTempRoot();
  // The data directory lies below the other server's root, which that object's destructor removes,
  // so `other` must outlive this one. The log and config stay separate.
  dataDir_ = other.dataDir_;
  logPath_ = root_ + "/server.log";
  configPath_ = root_ + "/server.conf";
  // Takes over each setting the caller did not give, including the store, database and data path,
  // which is what makes both servers share one store.
  for (const auto& [name, value] : other.settings_) settings_.try_emplace(name, value);
  writeConfig();
  start();
}

void ServerProcess::writeConfig() {
  std::ofstream config(configPath_);
  config << "# written by the test harness\n";
  for (const auto& [name, value] : settings_) config << name << " = " << value << "\n";
}

// Applies the same settings that went into the config file, so the test opens the store the server
// uses.
std::unique_ptr<server::Store> ServerProcess::openStore() const {
  server::ServerConfig config;
  for (const auto& [name, value] : settings_) server::applySetting(config, name, value);
  return server::openStore(config, 1);
}

ServerProcess::~ServerProcess() {
  // The server must be gone before its directory is removed, or it could still write there.
  // Removal errors are swallowed because a destructor must not throw.
  if (pid_ > 0) stop();
  std::error_code ignored;
  std::filesystem::remove_all(root_, ignored);
}

void ServerProcess::start() {
  int out[2];
  // Close-on-exec keeps the pipe's own descriptors out of the server; the copy dup2 makes on
  // standard output lacks the flag and stays open.
  if (pipe2(out, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
  // The death signal set in the child is tied to the thread that forks, not to the whole process,
  // so start() must be called from a thread that lives as long as the server is needed.
  const pid_t pid = fork();
  if (pid < 0) throw std::runtime_error("fork failed");
  if (pid == 0) {
    // The server goes with the test, also when the test is killed on a timeout.
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    dup2(out[1], STDOUT_FILENO);
    // Appending keeps the log of earlier runs when the server is started again.
    const int log = ::open(logPath_.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
    if (log >= 0) dup2(log, STDERR_FILENO);
    const char* args[] = {TOVARIN_SERVER_EXE, "--config",    configPath_.c_str(),
                          "--listen",         "127.0.0.1:0", nullptr};
    execv(args[0], const_cast<char* const*>(args));
    // Reached only when execv fails. _exit skips the exit handlers and buffered output that the
    // child copied from the test process.
    _exit(127);
  }
  // With this end left open, the read below would never see the end of the pipe if the server died
  // without a word.
  close(out[1]);
  // Set before the wait for the first line, so that kill() can end and reap a server that did not
  // start properly.
  pid_ = pid;
  // Bounds only a server that never starts reaches (a loaded machine with
  // the sanitizers starts it in seconds).
  const std::string line = ReadFirstLine(out[0], std::chrono::seconds(60));
  const std::string prefix = "listening on 127.0.0.1:";
  if (line.rfind(prefix, 0) != 0) {
    kill();
    throw std::runtime_error("server did not start: \"" + line + "\"; log: " + readFile(logPath_));
  }
  port_ = std::stoi(line.substr(prefix.size()));
  client_ = std::make_unique<httplib::Client>("127.0.0.1", port_);
  // Bounds only a server that never answers reaches: a loaded machine may
  // take seconds to read a large body.
  client_->set_connection_timeout(60, 0);
  client_->set_read_timeout(60, 0);
  client_->set_write_timeout(60, 0);
  client_->set_keep_alive(true);
  client_->set_tcp_nodelay(true);  // headers and body go out as two writes
}

void ServerProcess::stop() {
  if (pid_ <= 0) return;
  // Closes the kept-alive connection first, so the server does not shut down with this idle client
  // still attached.
  client_.reset();
  ::kill(pid_, SIGTERM);
  // A server that ignores SIGTERM for ten seconds is killed, so a hanging shutdown delays the test
  // but does not block it.
  if (!waitForExit(pid_, std::chrono::seconds(10))) {
    ::kill(pid_, SIGKILL);
    waitForExit(pid_, std::chrono::seconds(10));
  }
  pid_ = -1;
}

void ServerProcess::kill() {
  if (pid_ <= 0) return;
  ::kill(pid_, SIGKILL);
  waitForExit(pid_, std::chrono::seconds(10));
  pid_ = -1;
  client_.reset();
}

std::string ServerProcess::post(const std::string& path, const std::string& body) {
  auto result = client_->Post(path.c_str(), body, "application/x-www-form-urlencoded");
  // Failures come back as text in angle brackets, such as "<status 404>", so a comparison with the
  // expected body fails and shows the cause.
  if (!result) return "<no reply>";
  if (result->status != 200) return "<status " + std::to_string(result->status) + ">";
  return result->body;
}

std::string ServerProcess::postFields(
    const std::string& path, const std::vector<std::pair<std::string, std::string>>& fields) {
  std::string body;
  // Names and values go in as given, so a caller escapes a value that holds characters special to
  // a form. The single field action=new becomes "action=new&key=" and the key.
  for (const auto& [name, value] : fields) body += name + "=" + value + "&";
  body += "key=" + accessKey();
  return post(path, body);
}

httplib::Result ServerProcess::get(const std::string& path) { return client_->Get(path.c_str()); }

void ServerProcess::makeTeacher(const std::string& name, const std::string& password) {
  // The steps build on each other: the account must exist before its file is uploaded and before
  // the command promotes it. A failed ASSERT returns from this helper only; the calling test goes
  // on unless it checks for the failure.
  ASSERT_EQ(postFields("/php/login.php?",
                       {{"action", "new"}, {"argument0", name}, {"argument1", password}}),
            "USER CREATED");
  // The password is enciphered and escaped inside the file, and the upload below escapes the whole
  // file once more as a form value.
  const std::string file = "{\"sync_time\":[20265140800],\"main\":[1,\"Teacher\",\"\",\"" + name +
                           "\",\"" + server::escapeText(shared::encipher(password)) + "\",\"1\"]}";
  ASSERT_EQ(postFields("/php/sync.php?", {{"action", "upload"},
                                          {"url", name + "(" + password + ")/account.info"},
                                          {"text", server::escapeText(file)}}),
            "UPLOADED:account.info");
  std::string output;
  ASSERT_EQ(runCommand({"admin", "make-teacher", name}, &output), 0) << output;
}

void ServerProcess::makeStudent(const std::string& teacher, const std::string& teacherPassword,
                                const std::string& email, std::string* address) {
  const std::string created =
      postFields("/php/students.php?", {{"action", "create_student"},
                                        {"email", email},
                                        {"teacher", teacher},
                                        {"account", teacher + "(" + teacherPassword + ")"},
                                        {"welcome", "Hi"},
                                        {"student_no_email", "FALSE"}});
  // What follows the bar is the student's password: for s@x, "CREATE_STUDENT:DONEs@x|pw" gives the
  // address "s@x(pw)". If the check fails, `address` is left untouched.
  const std::string prefix = "CREATE_STUDENT:DONE" + email + "|";
  ASSERT_EQ(created.rfind(prefix, 0), 0u) << created;
  *address = email + "(" + created.substr(prefix.size()) + ")";
}

int ServerProcess::runCommand(const std::vector<std::string>& args, std::string* output) {
  // Bounded: a command that wrongly starts serving must not hang the test.
  std::string command =
      "timeout -s KILL 60 " + std::string(TOVARIN_SERVER_EXE) + " --config '" + configPath_ + "'";
  // Single quotes carry blanks and dollar signs through the shell unchanged, so an argument must
  // not contain a single quote itself.
  for (const auto& arg : args) command += " '" + arg + "'";
  command += " 2>&1";
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return -1;
  std::string text;
  char buffer[512];
  while (std::size_t n = fread(buffer, 1, sizeof buffer, pipe)) text.append(buffer, n);
  // pclose waits for the command and gives a wait status, not an exit code. -1 is returned when
  // there is no exit code, as after a death by signal.
  const int status = pclose(pipe);
  if (output) *output = text;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// A missing and an empty file look the same to the caller; newTestDatabase() reports both with one
// message.
std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

std::vector<std::string> filesBelow(const std::string& dir) {
  std::vector<std::string> out;
  std::error_code ec;
  // With the error code, a directory that cannot be opened gives an empty list instead of an
  // exception. The order of the paths is unspecified, so sort them before comparing.
  for (const auto& entry : std::filesystem::recursive_directory_iterator(dir, ec)) {
    if (entry.is_regular_file()) out.push_back(entry.path().string());
  }
  return out;
}

}  // namespace tovarin::testing
