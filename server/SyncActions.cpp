// File sync: upload, the download list, removal, and the GET of account files.
#include "server/BoundedJson.h"
#include "server/Log.h"
#include "server/Service.h"
#include "server/SharedCourseFiles.h"
#include "server/SyncStamp.h"
#include "server/TeacherFlag.h"

#include <ctime>

namespace tovarin::server {
namespace {

constexpr std::string_view kAccountFile = "account.info";
// A reply item that makes the program download what follows it.
constexpr std::string_view kSyncDownload = "SYNC:DOWNLOAD";
// The list of a "download" reply, before its file names.
constexpr std::string_view kDownloadList = "DOWNLOAD:";
// The answer to an upload whose named base the service does not hold.
constexpr std::string_view kBaseUnknown = "UPLOADED:BASE UNKNOWN ";

}  // namespace

Reply Service::upload(const FormBody& body, const std::string& remote) {
  const auto url = body.get("url");
  const auto address = url ? parseFileAddress(*url) : std::nullopt;
  if (!address) return text("SYNC:NO ACCOUNT");
  Side side = Side::Student;
  const auto account = authenticate(address->account, remote, &side);
  if (!account) return text("SYNC:NO ACCOUNT");
  if (const std::string problem = fileNameProblem(address->file); !problem.empty()) {
    return text("UPLOADED:ERROR " + problem);
  }
  const auto escaped = body.get("text");
  if (!escaped) return text("UPLOADED:ERROR no text");
  // Sized before it is decoded: a refused text is never copied.
  const std::size_t size = unescapedSize(*escaped);
  if (size > config_.maxFileBytes) return text("UPLOADED:ERROR file too large");
  // Reading, merging and storing a large file takes a while: it is done on
  // the threads for large files, never on those that serve everyone's small
  // requests (nothing before this point changes anything).
  if (size > context().largestFile) waitForLargeFile();
  const std::string content = unescapeText(*escaped);
  // The service reads such files as JSON, and none of the application's
  // nests more than a few levels.
  if (looksLikeJson(content) && nestsTooDeep(content)) {
    return text("UPLOADED:ERROR file nested too deeply");
  }
  const std::string syncId(body.get("sync_id").value_or("").substr(0, 200));
  // "override" is always "true" from the client and decides nothing: the
  // stamps do, and for a file a teacher and the student both write, a merge
  // of what the writer changed into the stored copy.
  const std::optional<double> stamp = readSyncStamp(content);
  // The copy the writer's edit began from, named by its digest or, when the
  // service said it did not hold that copy, sent whole.
  UploadBase base;
  if (const auto digest = body.get("base")) base.digest = std::string(*digest);
  if (const auto escapedBase = body.get("base_text")) {
    const std::size_t baseSize = unescapedSize(*escapedBase);
    if (baseSize > config_.maxFileBytes) return text("UPLOADED:ERROR file too large");
    if (baseSize > context().largestFile) waitForLargeFile();
    base.text = unescapeText(*escapedBase);
  }
  bool merged = false;
  std::vector<std::string> doubts;
  bool storedIsLarge = false;
  const PutResult result =
      sharedFile(*account, side, address->file)
          ? store_->putSharedFile(
                account->id, address->file, syncId, std::time(nullptr),
                [&](const std::optional<StoredFile>& current, const std::vector<FileCopy>& copies) {
                  // A small upload merged into a large stored copy costs
                  // what the large copy does: decided nothing here, it is
                  // done again on the threads for large files.
                  storedIsLarge = current && current->content.size() > context().largestFile;
                  if (storedIsLarge) return SharedPut{};
                  SharedPut put = decideSharedUpload(side, content, stamp, base, current, copies);
                  merged = put.content && *put.content != content;
                  // The decision may run again (a store's retried transaction):
                  // only the last one's doubts are said.
                  doubts = put.doubts;
                  return put;
                })
          : store_->putFile(account->id, address->file, content, stamp, syncId, std::time(nullptr));
  if (storedIsLarge) waitForLargeFile();
  if (result == PutResult::Stored) {
    for (const std::string& doubt : doubts)
      logLine("merged " + address->file + " of " + account->name + ": " + doubt);
  }
  if (result == PutResult::KeptNewer)
    return text("UPLOADED:ERROR a newer copy of " + address->file + " is stored");
  // The program sends the same upload again with its base whole.
  if (result == PutResult::BaseUnknown) return text(std::string(kBaseUnknown) + address->file);
  // The student's program reads its courses only at sign-in: a copy merged
  // into something else (the teacher's grade beside the student's work) is
  // sent back at once, by asking the program to download that one file
  // (answered by download() below). The teacher's program reads the
  // students' files again whenever it shows them.
  if (merged && side == Side::Student)
    return text(std::string(kSyncDownload).append(*url).append(","));
  return text("UPLOADED:" + address->file);
}

Reply Service::download(const FormBody& body, const std::string& remote) {
  const auto url = body.get("url");
  // An account address lists the account's files; a file address (what a
  // "SYNC:DOWNLOAD" reply to a merged upload names) lists that one file.
  std::optional<AccountAddress> address = url ? parseAccountAddress(*url) : std::nullopt;
  std::optional<FileAddress> one;
  if (!address && url && (one = parseFileAddress(*url))) address = one->account;
  if (!address) return text("SYNC:NO ACCOUNT");
  if (const auto base = body.get("base"); one && base)
    return downloadIfChanged(*one, *base, remote);
  const auto account = authenticate(*address, remote);
  if (!account) return text("SYNC:NO ACCOUNT");
  std::string reply(kDownloadList);
  for (const std::string& name : store_->listFiles(account->id)) {
    if (!fileNameProblem(name).empty() || (one && name != one->file)) continue;
    reply += name;
    reply += ',';
  }
  return text(std::move(reply));
}

Reply Service::downloadIfChanged(const FileAddress& address, std::string_view base,
                                 const std::string& remote) {
  if (!fileNameProblem(address.file).empty()) return text("SYNC:NO ACCOUNT");
  // Read as a GET of the file is (one store round, answered from memory
  // while nothing changed), but only its digest leaves the service.
  const auto found =
      store_->findAccountAndFile(address.account.name, address.file, context().largestFile);
  std::optional<AccountRow> row;
  if (found) row = found->account;
  const auto account = authenticateFound(address.account, remote, std::move(row));
  if (!account) return text("SYNC:NO ACCOUNT");
  if (!found->file && !found->fileLeftOut) return text(std::string(kDownloadList));
  if (found->fileLeftOut || found->file->content.size() > context().largestFile) waitForLargeFile();
  if (fileDigests_.digestOf(found->file->content) == base) return text(std::string(kDownloadList));
  return text(std::string(kDownloadList) + address.file + ",");
}

Reply Service::remove(const FormBody& body, const std::string& remote) {
  const auto url = body.get("url");
  const auto address = url ? parseFileAddress(*url) : std::nullopt;
  if (!address) return text("SYNC:NO ACCOUNT");
  const auto account = authenticate(address->account, remote);
  if (!account) return text("SYNC:NO ACCOUNT");
  if (const std::string problem = fileNameProblem(address->file); !problem.empty()) {
    return text("REMOVED:ERROR " + problem);
  }
  store_->removeFile(account->id, address->file);
  return text("REMOVED:" + address->file);
}

Reply Service::accountFile(std::string_view rest, const std::string& remote) {
  Reply notFound = text("Not found");
  notFound.status = 404;
  // A password may not hold "/", but split on the last one all the same.
  const auto address = parseFileAddress(rest);
  if (!address || !fileNameProblem(address->file).empty()) return notFound;
  // The account and the file are read together (one store round per GET);
  // the file is answered only once the password is checked.
  const auto found =
      store_->findAccountAndFile(address->account.name, address->file, context().largestFile);
  std::optional<AccountRow> row;
  if (found) row = found->account;
  Side side = Side::Student;
  const auto account = authenticateFound(address->account, remote, std::move(row), &side);
  if (!account) {
    Reply refused = text("Forbidden");
    refused.status = 403;
    return refused;
  }
  if (!found->file && !found->fileLeftOut) return notFound;
  // Read (and an account file rewritten) off the threads that serve
  // everyone's small requests, once the credential has passed.
  if (found->fileLeftOut || found->file->content.size() > context().largestFile) {
    waitForLargeFile();
  }
  Reply reply;
  reply.contentType = "application/octet-stream";
  // The teacher flag is the service's own: whatever copy of the account file
  // was uploaded last (a stale client's included), it is handed out saying
  // what the flag says.
  if (address->file == kAccountFile) {
    AccountFileCopy copy = accountFileCopy(found->file->content, account->teacher);
    if (copy.kind == AccountFileCopy::Kind::Withheld) {
      logLine("withheld the account.info of " + account->name + ": it cannot be read");
      return notFound;
    }
    if (copy.kind == AccountFileCopy::Kind::Rewritten) {
      reply.body = std::move(copy.text);
      return reply;
    }
  }
  // A side handed a copy of a file it shares with the other may write it
  // back changed: the copy is remembered as one its writes may start from.
  if (sharedFile(*account, side, address->file)) {
    store_->noteCopyHad(account->id, address->file, copySide(side), found->file->content,
                        found->file->stamp);
  }
  // The stored bytes are sent as they are, shared with the store's copy.
  reply.sharedBody = std::shared_ptr<const std::string>(found, &found->file->content);
  return reply;
}

}  // namespace tovarin::server
