#include "fileuri.h"

#include <QDir>
#include <QFileInfo>

#if defined(Q_OS_UNIX) && !defined(Q_OS_DARWIN)
#include <sys/stat.h>
#endif

#include <algorithm>
#include <optional>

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

// The bytes the percent-encoding stands for; none where a % starts no escape.
std::optional<QByteArray> percentDecoded(QByteArrayView encoded)
{
    QByteArray bytes;
    bytes.reserve(encoded.size());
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
            return std::nullopt;
        bytes.append(char(high * 16 + low));
        i += 2;
    }
    return bytes;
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

enum class FileKind { Missing, Regular, Other };

// What the path names, links followed. Where file names are the bytes of their UTF-8 (Linux, the
// BSDs) those bytes are asked for as they are: a selection of a million files costs a million
// look-ups and nothing besides.
FileKind kindOf(const QString &path, const QByteArray &bytes)
{
#if defined(Q_OS_UNIX) && !defined(Q_OS_DARWIN)
    Q_UNUSED(path);
    struct stat status;
    if (::stat(bytes.constData(), &status) != 0)
        return FileKind::Missing;
    return S_ISREG(status.st_mode) ? FileKind::Regular : FileKind::Other;
#else
    Q_UNUSED(bytes);
    const QFileInfo file(path);
    return !file.exists() ? FileKind::Missing : file.isFile() ? FileKind::Regular : FileKind::Other;
#endif
}

UriFile refused(const char *why)
{
    return { QString(), QString::fromLatin1(why) };
}

} // namespace

UriFile fileOfUri(QByteArrayView uri, const QStringList &extensions)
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
    const std::optional<QByteArray> bytes = percentDecoded(rest);
    if (!bytes)
        return refused("it holds a % that starts no escape");
    if (bytes->contains('\0'))
        return refused("its name holds a NUL byte");
    // A name cannot hold the separator: an encoded one would name a file in a subfolder.
    if (bytes->count('/') != rest.count('/'))
        return refused("a name in it holds an encoded /");
    if (hasDotSegment(*bytes))
        return refused("its path holds . or .. segments");

    // File names are UTF-8 on every platform Qt 6 knows, and a name that does not decode exactly
    // would name another file.
    if (!bytes->isValidUtf8())
        return refused("its name is not valid UTF-8");
    QString path = QString::fromUtf8(*bytes);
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
    const FileKind kind = kindOf(path, *bytes);
    if (kind == FileKind::Missing) {
        UriFile missing = refused("it is not an existing file of the accepted types");
        missing.missing = true;
        return missing;
    }
    if (kind != FileKind::Regular)
        return refused("it is not an existing file of the accepted types");
    return { QDir::toNativeSeparators(path), QString() };
}
