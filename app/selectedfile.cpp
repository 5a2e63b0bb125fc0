#include "selectedfile.h"

namespace {

// A file's text form is its path between these.
constexpr QLatin1String formStart("File: '");
constexpr QLatin1Char formEnd('\'');
constexpr QLatin1String separator(", ");

} // namespace

QString SelectedFile::toString() const
{
    return formStart + path + formEnd;
}

QString joinedTextForms(const QList<SelectedFile> &files)
{
    // Written in place, in one allocation: a selection may hold a million files.
    qsizetype size = files.isEmpty() ? 0 : (files.size() - 1) * separator.size();
    for (const SelectedFile &file : files)
        size += formStart.size() + file.path.size() + 1;
    QString text;
    text.reserve(size);
    for (const SelectedFile &file : files) {
        if (!text.isEmpty())
            text += separator;
        text += formStart;
        text += file.path;
        text += formEnd;
    }
    return text;
}
