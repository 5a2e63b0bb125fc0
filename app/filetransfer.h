#pragma once

#include <QString>
#include <QStringList>

#include <functional>

// How a sandboxed program reaches files dropped from outside: their paths there mean nothing in
// the sandbox, so the drag hands over a key of the file transfer portal instead, which gives
// paths that the sandbox sees. Kept behind this seam so that tests can answer in its place.
class FileTransfer
{
public:
    using Retrieved = std::function<void(const QStringList &paths)>;
    using Refused = std::function<void(const QString &reason)>;

    FileTransfer() = default;
    virtual ~FileTransfer() = default;
    FileTransfer(const FileTransfer &) = delete;
    FileTransfer &operator=(const FileTransfer &) = delete;

    // Whether the program runs in a sandbox, which sees no file of the host under its own path.
    virtual bool sandboxed() const = 0;
    // The paths of the files the key stands for, without blocking the event loop. Exactly one
    // callback runs, once; none once this object is destroyed.
    virtual void retrieve(const QString &key, Retrieved retrieved, Refused refused) = 0;
};
