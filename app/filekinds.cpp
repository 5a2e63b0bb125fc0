#include "filekinds.h"

#if defined(Q_OS_UNIX) && !defined(Q_OS_DARWIN)

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstring>
#include <functional>
#include <unordered_map>
#include <utility>

namespace {

// Fewer files than this in one folder are looked up one by one: a folder is read in blocks of
// hundreds of entries, which cost more than a few look-ups.
constexpr std::size_t filesWorthReading = 64;
// How many entries of a folder are read for each of its files found there (and for the first
// filesWorthReading) before the rest are looked up one by one. An entry costs about a sixth of a
// look-up, so the reading goes on only while it saves look-ups, and a large folder that holds
// a few of the files costs at most about twice what looking up each would.
constexpr std::size_t entriesPerFile = 4;
// A large selection's name table is far larger than the processor's caches: its look-ups are
// asked of the memory this many at a time, step by step, so that the waits overlap.
constexpr std::size_t batchSize = 64;

// What stat() says of the path, relative to the folder `at` (or AT_FDCWD).
FileKind kindAt(int at, const char *path)
{
    struct stat status;
    if (::fstatat(at, path, &status, 0) != 0)
        return FileKind::Missing;
    return S_ISREG(status.st_mode) ? FileKind::Regular : FileKind::Other;
}

// One folder's files found by their names, by open addressing. A slot holds where its file's name
// is and a part of the name's hash, so that most slots are passed over without reading a name, and
// one that matches reads no other table; files that share a name are chained.
class NameTable
{
public:
    // `nameOf(file)`: the file's name, ended by a NUL.
    template<typename NameOf>
    NameTable(const std::vector<int> &files, NameOf nameOf, std::vector<int> &next)
        : _next(next)
    {
        std::size_t size = 16;
        while (size < 2 * files.size())
            size *= 2;
        _slots.assign(size, Slot { nullptr, 0, -1 });
        std::size_t hashes[batchSize];
        for (std::size_t from = 0; from < files.size(); from += batchSize) {
            const std::size_t count = std::min(batchSize, files.size() - from);
            for (std::size_t i = 0; i < count; ++i) {
                hashes[i] = hashOf(nameOf(files[from + i]));
                prefetchSlot(hashes[i]);
            }
            for (std::size_t i = 0; i < count; ++i)
                insert(files[from + i], nameOf(files[from + i]), hashes[i]);
        }
    }

    static std::size_t hashOf(std::string_view name) { return std::hash<std::string_view>()(name); }

    // A look-up is asked of the memory in two steps, each taken for a batch of names before the
    // next. First the name's slot;
    void prefetchSlot(std::size_t hash) const { __builtin_prefetch(&_slots[hash & mask()]); }
    // then, once that slot has come, what a match in it reads.
    void prefetchMatch(std::size_t hash) const
    {
        const Slot &slot = _slots[hash & mask()];
        if (slot.file >= 0) {
            __builtin_prefetch(slot.name);
            __builtin_prefetch(&_next[std::size_t(slot.file)]);
        }
    }

    // The first of the files with that name, or -1; the others follow in the chain.
    int find(std::string_view name, std::size_t hash) const
    {
        return _slots[slotOf(name, hash)].file;
    }

private:
    struct Slot
    {
        const char *name;
        std::uint32_t tag;
        int file;
    };

    void insert(int file, const char *name, std::size_t hash)
    {
        Slot &slot = _slots[slotOf(name, hash)];
        if (slot.file < 0) {
            slot = { name, tagOf(hash), file };
        } else {
            _next[std::size_t(file)] = _next[std::size_t(slot.file)];
            _next[std::size_t(slot.file)] = file;
        }
    }

    static std::uint32_t tagOf(std::size_t hash) { return std::uint32_t(hash >> 32); }
    std::size_t mask() const { return _slots.size() - 1; }
    // The name's slot, or the free one where it would go.
    std::size_t slotOf(std::string_view name, std::size_t hash) const
    {
        std::size_t at = hash & mask();
        while (_slots[at].file >= 0 && (_slots[at].tag != tagOf(hash) || !named(_slots[at], name)))
            at = (at + 1) & mask();
        return at;
    }
    static bool named(const Slot &slot, std::string_view name)
    {
        // The slot's name ends at its NUL, and no name holds one: it is read no further.
        return std::strncmp(slot.name, name.data(), name.size()) == 0
            && slot.name[name.size()] == '\0';
    }

    std::vector<int> &_next;
    std::vector<Slot> _slots;
};

} // namespace

std::string_view FileKinds::bytesOf(const Path &path) const
{
    return std::string_view(_bytes.constData() + path.start, std::size_t(path.size));
}

std::string_view FileKinds::nameOf(int file) const
{
    const Path &path = _paths[std::size_t(file)];
    return bytesOf(path).substr(std::size_t(path.nameAt));
}

void FileKinds::reserve(qsizetype files, qsizetype bytes)
{
    _paths.reserve(std::size_t(files));
    _bytes.reserve(bytes + files); // each ended by a NUL
}

void FileKinds::add(const QString &path, QByteArrayView bytes)
{
    Q_UNUSED(path);
    const qsizetype slash = bytes.lastIndexOf('/');
    _paths.push_back({ _bytes.size(), int(bytes.size()), int(slash + 1) });
    _bytes.append(bytes.data(), bytes.size());
    _bytes.append('\0');
}

// Sets the kinds of the folder's files that its listing tells, as far as reading it pays.
void FileKinds::readFolder(const std::string &folder, const std::vector<int> &files,
                           std::vector<FileKind> &kinds, std::vector<bool> &known) const
{
    const int descriptor = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (descriptor < 0)
        return;
    DIR *listing = ::fdopendir(descriptor);
    if (!listing) {
        ::close(descriptor);
        return;
    }
    std::vector<int> next(_paths.size(), -1);
    const NameTable table(files, [this](int file) { return nameOf(file).data(); }, next);

    // Entries are taken in batches, each step of their look-ups asked of the memory first.
    struct Entry
    {
        char name[NAME_MAX + 1];
        std::size_t size;
        unsigned char type;
        std::size_t hash;
        std::string_view view() const { return std::string_view(name, size); }
    };
    Entry batch[batchSize];
    std::size_t left = files.size();
    std::size_t entries = 0;
    const auto paysToRead
        = [&] { return entries < entriesPerFile * (files.size() - left + filesWorthReading); };
    bool searchable = false;
    bool ended = false;
    while (!ended && left > 0 && paysToRead()) {
        std::size_t taken = 0;
        while (taken < batchSize && paysToRead()) {
            const dirent *read = ::readdir(listing);
            if (!read) {
                ended = true;
                break;
            }
            ++entries;
            // A name longer than an entry holds is left to the look-up of its file.
            const std::size_t size = std::strlen(read->d_name);
            if (size > NAME_MAX)
                continue;
            Entry &entry = batch[taken++];
            entry.size = size;
            std::memcpy(entry.name, read->d_name, entry.size + 1);
            entry.type = read->d_type;
            entry.hash = table.hashOf(entry.view());
            table.prefetchSlot(entry.hash);
        }
        for (std::size_t i = 0; i < taken; ++i)
            table.prefetchMatch(batch[i].hash);
        for (std::size_t i = 0; i < taken && left > 0; ++i) {
            const Entry &entry = batch[i];
            const int first = table.find(entry.view(), entry.hash);
            if (first < 0 || known[std::size_t(first)])
                continue;
            // Links are followed, and a type the listing does not know is asked for.
            const bool typed = entry.type != DT_LNK && entry.type != DT_UNKNOWN;
            FileKind kind = entry.type == DT_REG ? FileKind::Regular : FileKind::Other;
            // A listing needs the right to read the folder, a look-up the right to search it:
            // the first file is looked up, and without that right each is, and finds nothing.
            if (!typed || !searchable) {
                kind = kindAt(descriptor, entry.name);
                if (!searchable && kind == FileKind::Missing) {
                    ended = true;
                    break;
                }
                searchable = true;
            }
            for (int file = first; file >= 0; file = next[std::size_t(file)]) {
                kinds[std::size_t(file)] = kind;
                known[std::size_t(file)] = true;
                --left;
            }
        }
    }
    ::closedir(listing);
}

std::vector<FileKind> FileKinds::lookUp() const
{
    // The files by folder. Those of one dialog come folder by folder: the last folder is tried
    // first.
    std::vector<std::pair<std::string, std::vector<int>>> folders;
    std::unordered_map<std::string_view, std::size_t> folderIndexes;
    for (std::size_t i = 0; i < _paths.size(); ++i) {
        const Path &path = _paths[i];
        // A path that stat() refuses as too long is looked up alone, whatever its folder holds.
        if (path.nameAt == 0 || path.nameAt == path.size || path.size >= PATH_MAX)
            continue;
        const std::string_view folder
            = bytesOf(path).substr(0, std::size_t(std::max(path.nameAt - 1, 1)));
        std::size_t index = folders.size();
        if (!folders.empty() && folders.back().first == folder) {
            index = folders.size() - 1;
        } else if (const auto found = folderIndexes.find(folder); found != folderIndexes.end()) {
            index = found->second;
        } else {
            folderIndexes.emplace(folder, index);
            folders.emplace_back(std::string(folder), std::vector<int>());
        }
        folders[index].second.push_back(int(i));
    }

    std::vector<FileKind> kinds(_paths.size(), FileKind::Missing);
    std::vector<bool> known(_paths.size(), false);
    for (const auto &[folder, files] : folders) {
        if (files.size() >= filesWorthReading)
            readFolder(folder, files, kinds, known);
    }
    for (std::size_t i = 0; i < _paths.size(); ++i) {
        if (!known[i])
            kinds[i] = kindAt(AT_FDCWD, _bytes.constData() + _paths[i].start);
    }
    return kinds;
}

#else

#include <QFileInfo>

void FileKinds::reserve(qsizetype files, qsizetype bytes)
{
    Q_UNUSED(bytes);
    _paths.reserve(files);
}

void FileKinds::add(const QString &path, QByteArrayView bytes)
{
    Q_UNUSED(bytes);
    _paths.append(path);
}

std::vector<FileKind> FileKinds::lookUp() const
{
    std::vector<FileKind> kinds;
    kinds.reserve(std::size_t(_paths.size()));
    for (const QString &path : _paths) {
        const QFileInfo file(path);
        kinds.push_back(!file.exists()      ? FileKind::Missing
                            : file.isFile() ? FileKind::Regular
                                            : FileKind::Other);
    }
    return kinds;
}

#endif
