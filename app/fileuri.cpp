#include "fileuri.h"

#include "filekinds.h"

#include <QDir>

#include <algorithm>
#include <vector>

namespace {

int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// The bytes the percent-encoding stands for, in `bytes`; false where a % starts no escape.
bool percentDecode(QByteArrayView encoded, QByteArray &bytes)
{
    bytes.resize(0); // keeps its room for the next
    for (qsizetype i = 0; i < encoded.size(); ++i) {
        // The text up to the next escape is copied whole.
        const qsizetype escape = encoded.indexOf('%', i);
        bytes.append(encoded.sliced(i, (escape < 0 ? encoded.size() : escape) - i));
        if (escape < 0)
            break;
        i = escape;
        const int high = i + 2 < encoded.size() ? hexValue(encoded.at(i + 1)) : -1;
        const int low = high >= 0 ? hexValue(encoded.at(i + 2)) : -1;
        if (low < 0)
            return false;
        bytes.append(char(high * 16 + low));
        i += 2;
    }
    return true;
}

bool hasDotSegment(QByteArrayView path)
{
    const auto endsSegment = [&](qsizetype at) { return at == path.size() || path.at(at) == '/'; };
    for (qsizetype slash = path.indexOf('/'); slash >= 0; slash = path.indexOf('/', slash + 1)) {
        const qsizetype dots = path.sliced(slash + 1).startsWith("..") ? 2
            : path.sliced(slash + 1).startsWith('.')                   ? 1
                                                                       : 0;
        if (dots > 0 && endsSegment(slash + 1 + dots))
            return true;
    }
    return false;
}

bool hasExtension(const QString &path, const QStringList &extensions)
{
    return std::any_of(extensions.cbegin(), extensions.cend(), [&](const QString &extension) {
        const qsizetype dot = path.size() - extension.size() - 1;
        return dot >= 0 && path.at(dot) == u'.' && path.endsWith(extension, Qt::CaseInsensitive);
    });
}

UriFile refused(const char *why)
{
    return { QString(), QString::fromLatin1(why) };
}

// The path the URI names, with the bytes the file system knows it by in `bytes`, before its file
// is looked up; or why it names none.
UriFile pathOfUri(QByteArrayView uri, const QStringList &extensions, QByteArray &bytes)
{
    constexpr QByteArrayView scheme("file:");
    if (uri.size() < scheme.size() || qstrnicmp(uri.data(), scheme.data(), scheme.size()) != 0)
        return refused("it is not a file URI");
    QByteArrayView rest = uri.sliced(scheme.size());
    if (rest.contains('?') || rest.contains('#'))
        return refused("it has a query or a fragment");

    QByteArray host;
    if (rest.startsWith("//")) {
        rest = rest.sliced(2);
        const qsizetype slash = rest.indexOf('/');
        host = QByteArray(rest.data(), slash < 0 ? rest.size() : slash).toLower();
        rest = slash < 0 ? QByteArrayView() : rest.sliced(slash);
    }
    if (!rest.startsWith('/'))
        return refused("it names no absolute path");
    if (!percentDecode(rest, bytes))
        return refused("it holds a % that starts no escape");
    if (bytes.contains('\0'))
        return refused("its name holds a NUL byte");
    // A name cannot hold the separator: an encoded one would name a file in a subfolder.
    if (bytes.count('/') != rest.count('/'))
        return refused("a name in it holds an encoded /");
    if (hasDotSegment(bytes))
        return refused("its path holds . or .. segments");

    // File names are UTF-8 on every platform Qt 6 knows, and a name that does not decode exactly
    // would name another file.
    if (!bytes.isValidUtf8())
        return refused("its name is not valid UTF-8");
    QString path = QString::fromUtf8(bytes);
#ifdef Q_OS_WIN
    if (path.contains(u'\\'))
        return refused("a name in it holds a \\, which Windows reads as a separator");
    if (!host.isEmpty() && host != "localhost")
        path.prepend(QLatin1String("//") + QString::fromUtf8(host)); // a share of that host
    else if (path.size() >= 3 && path.at(2) == u':')
        path.remove(0, 1); // /C:/x
#else
    if (!host.isEmpty() && host != "localhost")
        return refused("it names a file on another host");
#endif
    if (!hasExtension(path, extensions))
        return refused("it is not an existing file of the accepted types");
    return { path, QString() };
}

// The files of the URIs, each looked up once its path is known, all together.
template<typename Uris, typename BytesOf>
QList<UriFile> filesOf(const Uris &uris, const QStringList &extensions, BytesOf bytesOf)
{
    QList<UriFile> files;
    files.reserve(uris.size());
    FileKinds kinds;
    std::vector<qsizetype> lookedUp; // the files whose kinds are asked for, in that order
    QByteArray bytes;
    for (const auto &uri : uris) {
        UriFile file = pathOfUri(bytesOf(uri), extensions, bytes);
        if (!file.path.isEmpty()) {
            kinds.add(file.path, bytes);
            lookedUp.push_back(files.size());
        }
        files.append(std::move(file));
    }
    const std::vector<FileKind> found = kinds.lookUp();
    for (std::size_t i = 0; i < found.size(); ++i) {
        UriFile &file = files[lookedUp[i]];
        if (found[i] == FileKind::Regular) {
            file.path = QDir::toNativeSeparators(file.path);
        } else {
            file = refused("it is not an existing file of the accepted types");
            file.missing = found[i] == FileKind::Missing;
        }
    }
    return files;
}

} // namespace

UriFile fileOfUri(QByteArrayView uri, const QStringList &extensions)
{
    return filesOf(QList<QByteArrayView> { uri }, extensions,
                   [](QByteArrayView bytes) { return bytes; })
        .constFirst();
}

QList<UriFile> filesOfUris(const QStringList &uris, const QStringList &extensions)
{
    return filesOf(uris, extensions, [](const QString &uri) { return uri.toUtf8(); });
}
