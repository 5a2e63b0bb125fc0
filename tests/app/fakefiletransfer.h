#pragma once

#include <filetransfer.h>

#include <vector>

// A sandbox, or none, whose file transfer portal answers when the test says so.
class FakeFileTransfer final : public FileTransfer
{
public:
    struct Request
    {
        QString key;
        Retrieved retrieved;
        Refused refused;
    };

    explicit FakeFileTransfer(bool inSandbox)
        : _inSandbox(inSandbox)
    { }

    bool sandboxed() const override { return _inSandbox; }
    void retrieve(const QString &key, Retrieved retrieved, Refused refused) override
    {
        requests.push_back({ key, std::move(retrieved), std::move(refused) });
    }

    std::vector<Request> requests;

private:
    bool _inSandbox;
};
