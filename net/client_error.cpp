#include "net/client_error.hpp"

#include <cerrno>

namespace qv::net {

std::string_view to_string(RequestFailureKind kind) {
  switch (kind) {
    case RequestFailureKind::Timeout: return "timeout";
    case RequestFailureKind::Connect: return "connect";
    case RequestFailureKind::Decode: return "decode";
    case RequestFailureKind::Body: return "body";
    case RequestFailureKind::Request: return "request";
    case RequestFailureKind::Other: return "other";
    case RequestFailureKind::HttpStatus: return "";
  }
  return "";
}

std::string_view io_kind_name(int e) {
  switch (e) {
    case E2BIG: return "ArgumentListTooLong";
    case EADDRINUSE: return "AddrInUse";
    case EADDRNOTAVAIL: return "AddrNotAvailable";
    case EBUSY: return "ResourceBusy";
    case ECONNABORTED: return "ConnectionAborted";
    case ECONNREFUSED: return "ConnectionRefused";
    case ECONNRESET: return "ConnectionReset";
    case EDEADLK: return "Deadlock";
    case EDQUOT: return "QuotaExceeded";
    case EEXIST: return "AlreadyExists";
    case EFBIG: return "FileTooLarge";
    case EHOSTUNREACH: return "HostUnreachable";
    case EINTR: return "Interrupted";
    case EINVAL: return "InvalidInput";
    case EISDIR: return "IsADirectory";
    case ELOOP: return "FilesystemLoop";
    case ENOENT: return "NotFound";
    case ENOMEM: return "OutOfMemory";
    case ENOSPC: return "StorageFull";
    case ENOSYS: return "Unsupported";
    case EMLINK: return "TooManyLinks";
    case ENAMETOOLONG: return "InvalidFilename";
    case ENETDOWN: return "NetworkDown";
    case ENETUNREACH: return "NetworkUnreachable";
    case ENOTCONN: return "NotConnected";
    case ENOTDIR: return "NotADirectory";
    case ENOTEMPTY: return "DirectoryNotEmpty";
    case EPIPE: return "BrokenPipe";
    case EROFS: return "ReadOnlyFilesystem";
    case ESPIPE: return "NotSeekable";
    case ESTALE: return "StaleNetworkFileHandle";
    case ETIMEDOUT: return "TimedOut";
    case ETXTBSY: return "ExecutableFileBusy";
    case EXDEV: return "CrossesDevices";
    case EINPROGRESS: return "InProgress";
    case EACCES:
    case EPERM: return "PermissionDenied";
    case EAGAIN: return "WouldBlock";
    default: return "Uncategorized";
  }
}

IoErrorInfo io_error_from_errno(int os_error) { return {io_kind_name(os_error), os_error}; }

RequestFailureKind failure_kind(const ClientError& e) {
  bool timeout = e.is_timeout;
  bool connect = e.is_connect;
  for (const auto& c : e.causes) {
    timeout = timeout || c.is_timeout || (c.io && c.io->kind == "TimedOut");
    connect = connect || c.is_connect;
  }
  if (timeout) return RequestFailureKind::Timeout;
  if (connect) return RequestFailureKind::Connect;
  switch (e.category) {
    case ClientErrorCategory::Request: return RequestFailureKind::Request;
    case ClientErrorCategory::Body: return RequestFailureKind::Body;
    case ClientErrorCategory::Decode: return RequestFailureKind::Decode;
    default: return RequestFailureKind::Other;
  }
}

}  // namespace qv::net
