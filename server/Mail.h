// Outgoing mail (a file per message in the data directory, or SMTP through
// libcurl) and the queue that runs mail jobs off the request threads.
#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

namespace tovarin::server {

struct MailMessage {
  std::string to;
  std::string subject;
  std::string body;
};

class MailTransport {
 public:
  virtual ~MailTransport() = default;
  // Throws std::runtime_error when the message could not be handed over.
  virtual void send(const MailMessage& message) = 0;
};

// Writes <dir>/<seconds>-<n>.eml (mode 0600), one file per message.
class FileMailTransport : public MailTransport {
 public:
  FileMailTransport(std::string dir, std::string from);
  void send(const MailMessage& message) override;

 private:
  std::string dir_;
  std::string from_;
  std::mutex mutex_;
  unsigned long counter_ = 0;
};

// SMTP through libcurl (e.g. smtp_url = smtps://mail.example.org:465).
class SmtpMailTransport : public MailTransport {
 public:
  SmtpMailTransport(std::string url, std::string user, std::string password, std::string from);
  void send(const MailMessage& message) override;

 private:
  std::string url_, user_, password_, from_;
};

// Formats a message with its headers (RFC 5322, CRLF line ends).
std::string formatMail(const std::string& from, const MailMessage& message);

// One worker thread running queued jobs in order; jobs that throw are logged.
class JobQueue {
 public:
  JobQueue();
  ~JobQueue();
  void post(std::function<void()> job);
  // Waits until every job posted so far has run.
  void drain();

 private:
  void run();

  std::mutex mutex_;
  std::condition_variable wake_, idle_;
  std::deque<std::function<void()>> jobs_;
  bool busy_ = false;
  bool stopping_ = false;
  std::thread worker_;
};

}  // namespace tovarin::server
