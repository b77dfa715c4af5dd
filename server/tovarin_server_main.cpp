// tovarin-server: Tovarin's web service, and its operator commands.
#include "server/Admin.h"
#include "server/Config.h"
#include "server/HttpServer.h"
#include "server/Log.h"
#include "server/Service.h"
#include "server/StoreCopy.h"

#include <pthread.h>
#include <csignal>
#include <cstdio>
#include <iostream>
#include <thread>

using namespace tovarin::server;

namespace {

void usage() {
  std::cerr
      << "usage: tovarin-server [--config FILE] [--listen ADDR:PORT] [--data DIR] [--key KEY]\n"
         "       tovarin-server [--config FILE] [--data DIR] admin make-teacher NAME\n"
         "       tovarin-server [--config FILE] [--data DIR] admin make-student NAME\n"
         "       tovarin-server [--config FILE] [--data DIR] admin restore-course COURSE_ID\n"
         "       tovarin-server [--config FILE] [--data DIR] admin copy-to-postgresql\n"
         "         (copies <data>/tovarin.sqlite into the empty database of the setting "
         "database)\n";
}

// A missing setting returns 2; an exception from the copy reaches main, which returns 1.
int copyToPostgres(const ServerConfig& config) {
  if (config.database.empty()) {
    std::cerr << "tovarin-server: admin copy-to-postgresql needs the setting database (a libpq "
                 "connection string of an empty database)\n";
    return 2;
  }
  const std::string source = sqliteStorePath(config);
  const auto copied = copySqliteToPostgres(source, config.database, databasePassword(config));
  std::cout << "copied " << source << " into PostgreSQL; rows on both sides:\n";
  for (const auto& table : copied) {
    std::cout << "  " << table.name << " " << table.rows;
    if (table.bytes > 0) std::cout << " (" << table.bytes << " bytes of contents)";
    std::cout << "\n";
  }
  return 0;
}

int runAdmin(const CommandLine& cmd) {
  // main has checked that rest[0] is "admin", so rest[1] is the command. The copy takes no further
  // argument and runs before openStore below is reached.
  if (cmd.rest.size() == 2 && cmd.rest[1] == "copy-to-postgresql")
    return copyToPostgres(cmd.config);
  if (cmd.rest.size() != 3 || (cmd.rest[1] != "make-teacher" && cmd.rest[1] != "make-student" &&
                               cmd.rest[1] != "restore-course")) {
    usage();
    return 2;
  }
  ServerConfig config = cmd.config;
  const auto opened = openStore(config, 1);
  Store& store = *opened;
  if (cmd.rest[1] == "restore-course") {
    if (!store.restoreCourse(cmd.rest[2], std::time(nullptr))) {
      std::cerr << "tovarin-server: no removed library course " << cmd.rest[2] << "\n";
      return 1;
    }
    std::cout << cmd.rest[2] << " is back in the library\n";
    return 0;
  }
  if (cmd.rest[1] == "make-student") {
    const auto stamp = makeStudent(store, cmd.rest[2], std::time(nullptr));
    std::cout << canonicalName(cmd.rest[2]) << " is no longer a teacher";
    // A zero stamp is left out of the message.
    if (stamp) std::cout << " (account.info stamp " << stamp << ")";
    std::cout << "\n";
    return 0;
  }
  // Only make-teacher gets here; the check at the top refused any other word.
  const auto stamp = makeTeacher(store, cmd.rest[2], std::time(nullptr));
  std::cout << canonicalName(cmd.rest[2]) << " is now a teacher (account.info stamp " << stamp
            << ")\n";
  return 0;
}

int runServer(const ServerConfig& config) {
  // Signals are taken by one thread with sigwait, so no handler runs inside the server's threads.
  sigset_t signals;
  sigemptyset(&signals);
  sigaddset(&signals, SIGINT);
  sigaddset(&signals, SIGTERM);
  // Threads inherit the mask of the thread that starts them, so the signals are blocked before
  // Service and HttpServer are built. A thread with SIGTERM unblocked could take it and end the
  // process before sigwait sees it.
  pthread_sigmask(SIG_BLOCK, &signals, nullptr);
  // Writing to a connection the client has closed would otherwise raise SIGPIPE and end the
  // process; ignored, the write returns an error.
  std::signal(SIGPIPE, SIG_IGN);

  Service service(config);
  HttpServer http(service, config);
  const int port = http.bind();
  // Checked before the waiter starts: returning with a std::thread still joinable would call
  // std::terminate.
  if (port < 0) {
    logLine("cannot listen on " + config.host + ":" + std::to_string(config.port));
    return 1;
  }
  // Set before run(), with the port bind() returned rather than config.port.
  if (config.publicUrl.empty())
    service.setPublicBase("http://" + config.host + ":" + std::to_string(port));
  std::thread waiter([&] {
    int signal = 0;
    sigwait(&signals, &signal);
    logLine("stopping on signal " + std::to_string(signal));
    http.stop();
  });
  std::cout << "listening on " << config.host << ":" << port << std::endl;
  const bool ok = http.run();
  // joinable() stays true until join(), even once the waiter has returned, so a stop by signal
  // passes through here too. SIGTERM is blocked in the waiter, so it ends the sigwait and not the
  // process.
  if (waiter.joinable()) {
    // run() ended without a signal (an error): wake the waiter so it can finish.
    pthread_kill(waiter.native_handle(), SIGTERM);
    waiter.join();
  }
  // Posted jobs, such as the mail of createStudent, hold a pointer to the service, so they are
  // drained while it still exists; the log is flushed after them.
  service.drainJobs();
  flushLog();
  return ok ? 0 : 1;
}

}  // namespace

// Exit status: 0 on success, 1 when the work fails, 2 for a wrong command line or setting.
int main(int argc, char** argv) {
  try {
    const CommandLine cmd = parseCommandLine(argc, argv);
    if (!cmd.rest.empty() && cmd.rest[0] == "admin") return runAdmin(cmd);
    if (!cmd.rest.empty()) {
      usage();
      return 2;
    }
    return runServer(cmd.config);
  } catch (const ConfigError& e) {
    std::cerr << "tovarin-server: " << e.what() << "\n";
    usage();
    return 2;
  } catch (const std::exception& e) {
    std::cerr << "tovarin-server: " << e.what() << "\n";
    return 1;
  }
}
