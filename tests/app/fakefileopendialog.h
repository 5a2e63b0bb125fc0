#pragma once

#include <fileopendialog.h>

#include <vector>

// Keeps every request open until the test answers it, in any order it likes.
class FakeFileOpenDialog final : public FileOpenDialog
{
public:
    struct Request
    {
        QWindow *window;
        FileTypeGroup group;
        Chosen chosen;
        Failed failed;
    };

    void show(QWindow *window, const FileTypeGroup &group, Chosen chosen, Failed failed) override
    {
        requests.push_back({ window, group, std::move(chosen), std::move(failed) });
    }

    std::vector<Request> requests;
};
