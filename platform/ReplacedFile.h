#pragma once
// A file replaced whole: the one way the programs write a file that may
// already stand at its name (exports, the recorder image, traces, the map
// image, report documents, the push-pin file and its copies, registry hives,
// downloaded translations).
//
// The new content goes to a new file beside the old one, created
// exclusively and never through a symbolic link; commit() writes out what
// is buffered, flushes it to the disk, checks that every byte is there,
// gives the new file the old one's permissions (and owner, where the
// program may), renames it over the name and flushes the folder. Until
// then the file at the name stays as it was: a full disk, a read-only
// folder or a failed write leave it untouched and are told (outcome(),
// errorString()); the temporary file is removed.
//
// A name taken by a symbolic link, or by anything but a plain file (a
// folder, a device), is refused: the bytes would land elsewhere, or in the
// place of something that is no file; so is a name the system calls would
// read as another (a NUL inside it; a name within a given folder that is
// empty or holds a slash). The folders on the way are taken as they are,
// links included (a user's documents folder may well be one). A new file
// gets 0666 less the umask, or 0600 when it is made private. From its
// creation on, the new file is never more open than the mode it takes; it
// keeps the replaced file's owner where the program may, and its group
// where the program may give that at least (a file shared through its
// group stays so), also in a set-group-id folder, which gives a new file
// its own group; where the group cannot be given back, the file loses its
// group's permissions rather than open itself to another group.
//
// The temporary file's name is ".", the name, "." and the door's own tag:
// "orvel-", the maker's process id in seven digits, "-", six random
// characters and six that check the rest (drawn from the whole name, the
// id and the random ones, so that no name of another form, of another
// file, or of a long name that shares its shortened beginning, passes for
// it); the maker holds it locked (flock) until it has its name. A program
// killed between its write and its rename leaves it; the next save of the
// name (or of its kept name) removes such a file, and only such a file:
// one whose name carries the tag made for that name, by a process id the
// system can give (1 to its pid_max) that no longer runs, that nobody holds
// locked, and that is a plain file of the program's own user. A file of
// the user's of any other name (".pins.xml.v1-2026121601", say) is never
// touched, whatever it looks like.
//
// keepReplacedAs() keeps the file that stands at the name when the new one
// takes its place under name + suffix (a plain file of the folder's own
// there is replaced, a link is replaced as a name and never followed). The
// kept file is the very file that stood at the name, under a second name;
// where the file system gives a file no second name (FAT), a copy of it
// with its mode and owner. A file with other names elsewhere (hard links)
// keeps them all, with the old content: only this name gets the new file.
// keepReplacedUnlessItHolds() does so only when that file's bytes are not
// the ones given: what was read earlier, so that a file changed on disk
// since (restored by hand, saved by another instance) is kept, and one left
// as it was costs the earlier copy nothing.
//
// onlyNew() turns the replacement into a creation: the new file takes the
// name only when nothing stands there at commit(), so no earlier file and no
// link there is replaced or written through. keepCopy() makes the copy of a
// damaged file so, before anything replaces the file.

#include <QByteArray>
#include <QIODevice>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>
#include <utility>

#include <sys/types.h>

class ReplacedFile : public QIODevice
{
public:
    enum class NewFile {
        AsUmask, // 0666 less the umask
        Private, // 0600: the owner's alone
    };
    enum class Outcome {
        Pending, // not committed yet
        Saved,
        Link,    // the name is a symbolic link
        Failed,  // anything else; errorString() says what
    };

    // The bytes a temporary name adds to the name: "." before it, "." and
    // the 26 characters of the tag after it. A longer name is shortened in
    // the temporary name (the tag's check still tells it from another).
    static constexpr int TemporaryNameExtraBytes = 28;

    explicit ReplacedFile(const QString &path, NewFile newFile = NewFile::AsUmask);
    // The file name in a folder already open (the descriptor is duplicated;
    // the caller keeps its own): name is exactly the bytes the system calls
    // get.
    ReplacedFile(int folder, const QByteArray &name, NewFile newFile = NewFile::AsUmask);
    ~ReplacedFile() override; // an uncommitted file is cancelled

    ReplacedFile(const ReplacedFile &) = delete;
    ReplacedFile &operator=(const ReplacedFile &) = delete;

    // Before commit(): see the header's comment.
    void keepReplacedAs(const QString &suffix);
    void keepReplacedUnlessItHolds(const QString &suffix, const QByteArray &readBefore);
    // The same for several contents: the file is kept unless it holds one
    // of them (what was read, say, and nothing: an empty file holds nothing
    // worth the earlier copy).
    void keepReplacedUnlessItHoldsAny(const QString &suffix, const QList<QByteArray> &contents);
    // The new file's permissions (bits of 0777), in place of the replaced
    // file's or those NewFile gives a new one.
    void setPermissions(mode_t permissions);
    // The name is taken only when nothing stands there: a file or a link
    // there fails open() or commit() (systemError() EEXIST) and stays.
    void onlyNew();

    // Only QIODevice::WriteOnly (Text and Unbuffered are ignored). False,
    // with outcome() and errorString() set, when the name is refused or the
    // temporary file cannot be made.
    bool open(OpenMode mode = QIODevice::WriteOnly) override;
    bool isSequential() const override { return true; }

    // Puts the new file in place; true when it is there whole. A write that
    // failed earlier fails the commit.
    bool commit();
    // Drops the new file; the old one stays as it was.
    void cancel();

    Outcome outcome() const { return m_outcome; }
    // errno of the failure (0 when none).
    int systemError() const { return m_errno; }
    // The path as given (or the name in its folder).
    QString path() const { return m_path; }

    // The whole content in one go; errorString receives the reason when it
    // is not Saved.
    static Outcome save(const QString &path, const QByteArray &bytes, NewFile newFile = NewFile::AsUmask,
                        QString *errorString = nullptr);

    // A copy of bytes read from the file at path (a damaged file, kept
    // before anything replaces it), under the first of names at which
    // nothing stands, made whole before it takes that name (onlyNew()), with
    // the permissions of the file at path (0600 when no file stands there).
    // A plain file at one of the names holding the very same bytes (the copy
    // of an earlier reading) serves again; a link at a name is passed over.
    // The copy's name; empty when none could be made, and errorString then
    // receives the name that failed and the reason.
    static QString keepCopy(const QString &path, const QByteArray &bytes, const QStringList &names,
                            QString *errorString = nullptr);

    // The temporary name a save of name (the bytes in its folder) made by
    // process maker takes with these six random characters ([0-9a-z]): what
    // a save killed before its rename leaves. Empty when maker or random
    // cannot be in such a name.
    static QByteArray temporaryName(const QByteArray &name, qint64 maker, const QByteArray &random);

protected:
    qint64 readData(char *data, qint64 maxSize) override;
    qint64 writeData(const char *data, qint64 size) override;

private:
    void close() override; // commit() or cancel() end a file
    bool fail(Outcome outcome, int error, const QString &what);
    bool flushBuffer();
    bool keepReplaced();
    bool copyTo(const QByteArray &name, mode_t permissions, std::pair<uid_t, gid_t> owner);
    bool takeFreeName();
    bool holdTemporary();
    int holdSecondName(const QByteArray &second);
    void dropTemporary();
    void releaseLock();
    void dropStaleTemporaries();

    QString m_path;
    QByteArray m_name;     // in m_folder
    int m_folder = -1;     // -1 until open() (or given)
    bool m_givenFolder = false;
    int m_fd = -1;
    // The temporary file's lock from the close of m_fd to the rename.
    int m_lockFd = -1;
    QByteArray m_temporary;
    QByteArray m_buffer;
    NewFile m_newFile;
    Outcome m_outcome = Outcome::Pending;
    int m_errno = 0;
    bool m_writeFailed = false;
    qint64 m_written = 0;
    QString m_keepSuffix;
    std::optional<QList<QByteArray>> m_readBefore;
    std::optional<mode_t> m_permissions;
    // The new file's owner and group, in place of the replaced file's (a
    // copy of a file takes that file's).
    std::optional<std::pair<uid_t, gid_t>> m_owner;
    bool m_onlyNew = false;
    // A file stood at the name at open(): its permissions and owner, as
    // they stand at commit(), go on.
    bool m_replaces = false;
};
