/*
 * Holds the accepted extensions as a fixed list in display order.
 */
#include "spreadsheet.h"

std::vector<std::string> Spreadsheet::getSupportedFileExtensions()
{
    return { "xlsx", "xlsm", "ods", "csv", "tsv" };
}
