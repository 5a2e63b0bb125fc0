#pragma once

#include <string>
#include <vector>

class Spreadsheet
{
public:
    Spreadsheet() = delete;

    // File-name extensions of the accepted formats: lower case, without a dot, in the order the
    // program shows them. Every call returns a new list that the caller may change freely.
    static std::vector<std::string> getSupportedFileExtensions();
};
