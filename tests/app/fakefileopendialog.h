#pragma once

#include <fileopendialog.h>

#include <vector>

// Keeps every request open until the test answers it, in any order it likes.
class FakeFileOpenDialog final : public FileOpenDialog
{
public:
    struct Request
    {
        FileTypeGroup group;
        Chosen chosen;
        Failed failed;
    };

    void open(const FileTypeGroup &group, Chosen chosen, Failed failed) override
    {
        requests.push_back({ group, std::move(chosen), std::move(failed) });
    }

    std::vector<Request> requests;
};
