#pragma once

#include <QByteArrayView>
#include <QList>
#include <QString>
#include <QStringList>

#include <utility>

// What one URI of a drop or of the portal's answer names.
struct UriFile
{
    QString path; // with native separators; empty when the URI is not taken
    QString refusal; // why not, in words for a warning
    bool missing = false; // a local file of the accepted types that does not exist here
};

// The existing regular file, with one of the extensions in any letter case, that a file URI
// names (file:///p, file://localhost/p or file:/p). The percent-encoding is read as bytes, and a
// name whose bytes are not exactly those of a string (invalid UTF-8, a NUL) is refused, so no
// other file whose name reads alike is ever taken; so are a name holding an encoded separator
// (%2F, and on Windows %5C), which would name a file in a subfolder, a query, a fragment, another
// host, and "." or ".." segments, whose file depends on the links on the way.
UriFile fileOfUri(QByteArrayView uri, const QStringList &extensions);

// What many URIs name, each as fileOfUri() takes it: the paths of the files taken, in the URIs'
// order, and each URI refused by its place among them. The files are looked up together
// (FileKinds), so that a selection of many files in one folder costs little more than one
// reading of that folder.
struct UriFiles
{
    QStringList paths;
    QList<std::pair<qsizetype, UriFile>> refused;
};
UriFiles filesOfUris(const QStringList &uris, const QStringList &extensions);
