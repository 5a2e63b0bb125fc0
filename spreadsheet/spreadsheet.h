// The spreadsheet support library: which spreadsheet formats the program accepts.
#pragma once

#include "src/spreadsheet.h"
