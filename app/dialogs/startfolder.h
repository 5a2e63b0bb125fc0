#pragma once

#include <QString>

// Where an open dialog starts: the last folder used while it still exists, else the home folder
// if it exists, else the root. Never the working directory, which is nobody's place to start.
QString startFolder(const QString &lastFolder);
