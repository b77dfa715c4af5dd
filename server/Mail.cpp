/*
 * Builds mail text, delivers it as a file or over SMTP, and runs queued jobs on one worker thread.
 * Both transports take their text from formatMail, so headers and line ends are the same either
 * way, and both report failure by throwing std::runtime_error. The queue's mutex guards the job
 * list and its two flags, but is released while a job runs, so other threads can go on posting.
 */
#include "server/Mail.h"

#include "server/Log.h"

#include <curl/curl.h>
#include <fcntl.h>
#include <unistd.h>

#include <ctime>
#include <stdexcept>

namespace tovarin::server {
namespace {

// Header values never carry line breaks from outside input.
std::string oneLine(const std::string& text) {
  std::string out;
  // A line break in a subject or address would start a new header line. Each CR or LF becomes one
  // space, so the length stays the same.
  for (char c : text) out.push_back(c == '\r' || c == '\n' ? ' ' : c);
  return out;
}

std::string addressOnly(const std::string& from) {
  const auto open = from.find('<');
  // Searching from the "<" onward skips any earlier ">", which keeps the length taken below from
  // going negative. "Name <x>" gives "x"; a text without the pair is returned whole.
  const auto close = from.find('>', open == std::string::npos ? 0 : open);
  if (open != std::string::npos && close != std::string::npos)
    return from.substr(open + 1, close - open - 1);
  return from;
}

// Borrows the text, which must outlive the transfer; at counts the bytes already handed over.
struct Upload {
  const std::string* text;
  std::size_t at = 0;
};

// libcurl calls this until it returns 0, which ends the upload. With room for 16384 bytes, a text
// of 20000 goes out as 16384, then 3616, then 0.
size_t readUpload(char* buffer, size_t size, size_t count, void* user) {
  auto* upload = static_cast<Upload*>(user);
  const std::size_t room = size * count;
  const std::size_t left = upload->text->size() - upload->at;
  const std::size_t n = left < room ? left : room;
  upload->text->copy(buffer, n, upload->at);
  upload->at += n;
  return n;
}

}  // namespace

std::string formatMail(const std::string& from, const MailMessage& message) {
  char date[64];
  const std::time_t now = std::time(nullptr);
  std::tm parts{};
  gmtime_r(&now, &parts);
  std::strftime(date, sizeof date, "%a, %d %b %Y %H:%M:%S +0000", &parts);
  std::string body;
  for (std::size_t i = 0; i < message.body.size(); ++i) {
    // Only a bare LF gains a CR, so "a\nb\r\n" becomes "a\r\nb\r\n" and existing CRLF pairs are
    // not doubled.
    if (message.body[i] == '\n' && (i == 0 || message.body[i - 1] != '\r')) body.push_back('\r');
    body.push_back(message.body[i]);
  }
  return "Date: " + std::string(date) + "\r\nFrom: " + oneLine(from) +
         "\r\nTo: " + oneLine(message.to) + "\r\nSubject: " + oneLine(message.subject) +
         "\r\nMIME-Version: 1.0\r\nContent-Type: text/plain; charset=utf-8\r\n\r\n" + body + "\r\n";
}

FileMailTransport::FileMailTransport(std::string dir, std::string from)
    : dir_(std::move(dir)), from_(std::move(from)) {}

void FileMailTransport::send(const MailMessage& message) {
  std::string path;
  {
    // The lock covers only the naming, so files can be written side by side. The counter separates
    // messages of the same second, the process id separates processes.
    std::lock_guard lock(mutex_);
    path = dir_ + "/" + std::to_string(std::time(nullptr)) + "-" + std::to_string(++counter_) +
           "-" + std::to_string(getpid()) + ".eml";
  }
  const std::string text = formatMail(from_, message);
  // O_EXCL makes an existing name an error instead of overwriting that mail.
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd < 0) throw std::runtime_error("cannot write mail file in " + dir_);
  std::size_t done = 0;
  // write() may take fewer bytes than offered, so the rest is offered again.
  while (done < text.size()) {
    const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    if (n <= 0) {
      ::close(fd);
      throw std::runtime_error("cannot write mail file in " + dir_);
    }
    done += static_cast<std::size_t>(n);
  }
  ::close(fd);
}

SmtpMailTransport::SmtpMailTransport(std::string url, std::string user, std::string password,
                                     std::string from)
    : url_(std::move(url)),
      user_(std::move(user)),
      password_(std::move(password)),
      from_(std::move(from)) {}

void SmtpMailTransport::send(const MailMessage& message) {
  CURL* curl = curl_easy_init();
  if (!curl) throw std::runtime_error("libcurl failed to start");
  const std::string text = formatMail(from_, message);
  Upload upload{&text};
  curl_slist* recipients = curl_slist_append(nullptr, ("<" + oneLine(message.to) + ">").c_str());
  curl_easy_setopt(curl, CURLOPT_URL, url_.c_str());
  if (!user_.empty()) {
    curl_easy_setopt(curl, CURLOPT_USERNAME, user_.c_str());
    curl_easy_setopt(curl, CURLOPT_PASSWORD, password_.c_str());
  }
  curl_easy_setopt(curl, CURLOPT_USE_SSL, static_cast<long>(CURLUSESSL_TRY));
  // The envelope takes the bare address, while the From header keeps the display name. libcurl
  // copies string options, so the temporary may go.
  curl_easy_setopt(curl, CURLOPT_MAIL_FROM, ("<" + oneLine(addressOnly(from_)) + ">").c_str());
  // The list is not copied: it must stay allocated until the transfer is over.
  curl_easy_setopt(curl, CURLOPT_MAIL_RCPT, recipients);
  curl_easy_setopt(curl, CURLOPT_READFUNCTION, readUpload);
  curl_easy_setopt(curl, CURLOPT_READDATA, &upload);
  curl_easy_setopt(curl, CURLOPT_UPLOAD, 1L);
  curl_easy_setopt(curl, CURLOPT_TIMEOUT, 60L);
  // Keeps libcurl from using signals for timeouts, which is unsuitable in a process with several
  // threads.
  curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
  const CURLcode rc = curl_easy_perform(curl);
  curl_slist_free_all(recipients);
  curl_easy_cleanup(curl);
  // Checked after the cleanup, so a failed delivery frees the handle and list too.
  if (rc != CURLE_OK)
    throw std::runtime_error(std::string("SMTP delivery failed: ") + curl_easy_strerror(rc));
}

JobQueue::JobQueue() : worker_([this] { run(); }) {}

// Jobs still queued are run before the join returns, because run() leaves only when the list is
// empty.
JobQueue::~JobQueue() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_all();
  worker_.join();
}

void JobQueue::post(std::function<void()> job) {
  {
    std::lock_guard lock(mutex_);
    jobs_.push_back(std::move(job));
  }
  wake_.notify_one();
}

void JobQueue::drain() {
  std::unique_lock lock(mutex_);
  // A running job has already left the list, so an empty list alone does not mean that the work is
  // done.
  idle_.wait(lock, [this] { return jobs_.empty() && !busy_; });
}

void JobQueue::run() {
  std::unique_lock lock(mutex_);
  while (true) {
    wake_.wait(lock, [this] { return stopping_ || !jobs_.empty(); });
    if (jobs_.empty()) return;  // stopping, nothing left
    // Moved out under the lock, since post() may change the deque once it is released.
    auto job = std::move(jobs_.front());
    jobs_.pop_front();
    busy_ = true;
    lock.unlock();
    try {
      job();
    } catch (const std::exception& e) {
      logLine(std::string("job failed: ") + e.what());
    }
    lock.lock();
    busy_ = false;
    if (jobs_.empty()) idle_.notify_all();
  }
}

}  // namespace tovarin::server
