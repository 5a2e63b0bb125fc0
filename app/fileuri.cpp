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

// The bytes the percent-encoding stands for, in `bytes`, and whether an escape stood for the
// separator; false where a % starts no escape.
bool percentDecode(QByteArrayView encoded, QByteArray &bytes, bool &decodedSlash)
{
    bytes.resize(0); // keeps its room for the next
    decodedSlash = false;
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
        const char decoded = char(high * 16 + low);
        decodedSlash = decodedSlash || decoded == '/';
        bytes.append(decoded);
        i += 2;
    }
    return true;
}

// Whether a segment between separators is . or .., in one pass: a path is read for each file.
bool hasDotSegment(QByteArrayView path)
{
    qsizetype segment = 0; // where the current one starts
    for (qsizetype i = 0; i <= path.size(); ++i) {
        if (i < path.size() && path.at(i) != '/')
            continue;
        const QByteArrayView name = path.sliced(segment, i - segment);
        if (name == "." || name == "..")
            return true;
        segment = i + 1;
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
    bool decodedSlash = false;
    if (!percentDecode(rest, bytes, decodedSlash))
        return refused("it holds a % that starts no escape");
    if (bytes.contains('\0'))
        return refused("its name holds a NUL byte");
    // A name cannot hold the separator: an encoded one would name a file in a subfolder.
    if (decodedSlash)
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

// The URI's UTF-8 in `bytes`, which keeps its room for the next. A URI is nearly always ASCII,
// each character its own byte.
QByteArrayView utf8Of(const QString &uri, QByteArray &bytes)
{
    bytes.resize(uri.size());
    char *out = bytes.data();
    const char16_t *in = QStringView(uri).utf16();
    char16_t all = 0;
    for (qsizetype i = 0; i < uri.size(); ++i) {
        all |= in[i];
        out[i] = char(in[i]);
    }
    if (all >= 0x80)
        bytes = uri.toUtf8();
    return bytes;
}

// The files of the URIs, each looked up once its path is known, all together.
template<typename Uris, typename BytesOf>
UriFiles filesOf(const Uris &uris, const QStringList &extensions, BytesOf bytesOf)
{
    UriFiles files;
    files.paths.reserve(uris.size());
    // About the paths' bytes: an escape decodes shorter, only a letter left unencoded longer.
    qsizetype bytes = 0;
    for (const auto &uri : uris)
        bytes += uri.size();
    FileKinds kinds;
    kinds.reserve(uris.size(), bytes);
    std::vector<qsizetype> indexes; // of the URIs whose files are looked up, in that order
    indexes.reserve(std::size_t(uris.size()));
    QByteArray decoded;
    qsizetype index = 0;
    for (const auto &uri : uris) {
        UriFile file = pathOfUri(bytesOf(uri), extensions, decoded);
        if (file.path.isEmpty()) {
            files.refused.append({ index, std::move(file) });
        } else {
            kinds.add(file.path, decoded);
            indexes.push_back(index);
            files.paths.append(std::move(file.path));
        }
        ++index;
    }

    const std::vector<FileKind> found = kinds.lookUp();
    const qsizetype refusedBefore = files.refused.size();
    qsizetype kept = 0;
    for (std::size_t i = 0; i < found.size(); ++i) {
        if (found[i] == FileKind::Regular) {
            files.paths[kept++] = QDir::toNativeSeparators(files.paths.at(qsizetype(i)));
        } else {
            UriFile file = refused("it is not an existing file of the accepted types");
            file.missing = found[i] == FileKind::Missing;
            files.refused.append({ indexes[i], std::move(file) });
        }
    }
    files.paths.resize(kept);
    // Both parts of the refused are in the URIs' order already.
    const auto byIndex = [](const auto &one, const auto &other) { return one.first < other.first; };
    std::inplace_merge(files.refused.begin(), files.refused.begin() + refusedBefore,
                       files.refused.end(), byIndex);
    return files;
}

} // namespace

UriFile fileOfUri(QByteArrayView uri, const QStringList &extensions)
{
    const UriFiles files = filesOf(QList<QByteArrayView> { uri }, extensions,
                                   [](QByteArrayView bytes) { return bytes; });
    if (files.paths.isEmpty())
        return files.refused.constFirst().second;
    return { files.paths.constFirst(), QString() };
}

UriFiles filesOfUris(const QStringList &uris, const QStringList &extensions)
{
    QByteArray encoded;
    return filesOf(uris, extensions,
                   [&encoded](const QString &uri) { return utf8Of(uri, encoded); });
}
