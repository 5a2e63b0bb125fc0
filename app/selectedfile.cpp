#include "selectedfile.h"

#include <QStringList>

QString SelectedFile::toString() const
{
    return QLatin1String("File: '") + path + QLatin1Char('\'');
}

QString joinedTextForms(const QList<SelectedFile> &files)
{
    QStringList forms;
    forms.reserve(files.size());
    for (const SelectedFile &file : files)
        forms.append(file.toString());
    return forms.join(QLatin1String(", "));
}
